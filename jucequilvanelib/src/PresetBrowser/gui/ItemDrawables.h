#pragma once
// The free drawables of a grid's "graphics" element ("drawable", "line" and
// "drawable-image" children): the grid draws none of them itself, every item
// it makes draws a copy of each over its own rectangle.

#include "graphics/IDrawable.h"

#include <juce_graphics/juce_graphics.h>
#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
}

using DrawableList = std::vector<std::unique_ptr<IDrawable>>;

/** One drawable per child of the element's "graphics" child, named after the
    child's "title", with the style its "predefined-style" names, given the
    area and then loaded with its bounds (so that its coordinates are taken
    relative to the area). A child of another name throws CException
    "Unknown drawable type : <child> for drawable <component>". */
DrawableList ReadGraphicsDrawables(const rapidxml::xml_node<>* element, const DeclarativeUI::SShared& shared,
                                   juce::Rectangle<float> area, const std::string& componentName);

/** A new drawable of the same type with the same values; an unknown type
    throws CException "Can't copy drawable <name>: Unknown drawable type." */
std::unique_ptr<IDrawable> CopyDrawable(const IDrawable& drawable);
} // namespace Quilvane::JuceQuilvaneLib
