#pragma once
// What every parameter-bound button reads first from its element: its one
// parameter, its predefined style and its toggle attributes.

#include "widgets/buttons/Button.h"

#include <rapidxml/rapidxml.hpp>

#include <string>

namespace Quilvane::JuceQuilvaneLib
{
struct BoundButtonStart
{
    unsigned mParamId = 0;
    const rapidxml::xml_node<>* mStyle = nullptr;
    ButtonToggleAttributes mToggle;
};

/** Throws CException when the element names no known parameter. */
BoundButtonStart ReadBoundButtonStart(const rapidxml::xml_node<>* element, const std::string& name,
                                      DeclarativeUI::SShared& shared);
} // namespace Quilvane::JuceQuilvaneLib
