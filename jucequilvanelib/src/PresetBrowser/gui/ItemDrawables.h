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

/** A new drawable of the same type with the same values; an unknown type
    throws CException "Can't copy drawable <name>: Unknown drawable type." */
std::unique_ptr<IDrawable> CopyDrawable(const IDrawable& drawable);
} // namespace Quilvane::JuceQuilvaneLib
