#pragma once
// The collection's creator chain: the product's widget factory hands it every
// element it does not know. The arpeggiator views and the modulation source
// panel are answered first, every other tag goes to the effect-screen factory.
// Both answer null for a tag they do not know; a creator's exception passes
// through unchanged.

#include "DeclarativeUI/SmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class SShared;
}

namespace Quilvane::JuceQuilvaneLib::QzCommon
{
/** "arp-rhythm-visualizer", "arp-gate-visualizer", "arp-keyboard" and
    "source-panel" (exact, case-sensitive); any other tag through CreateFXScreen. */
std::unique_ptr<DeclarativeUI::SmartComponent>
CreateCommonWidget(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

/** The effect screens and the wavetable frame view by their classes' tags
    (exact, case-sensitive); null for any other tag. */
std::unique_ptr<DeclarativeUI::SmartComponent> CreateFXScreen(const rapidxml::xml_node<>* element,
                                                              const std::string& name, DeclarativeUI::SShared& shared);
/** The frame view of the builder's sample memory whose index is the
    element's (or its style's) required "memory-index"; with no memory of
    that index, a view of none. */
std::unique_ptr<DeclarativeUI::SmartComponent> CreateFrameView(const rapidxml::xml_node<>* element,
                                                               const std::string& name, DeclarativeUI::SShared& shared);
} // namespace Quilvane::JuceQuilvaneLib::QzCommon
