#pragma once
// Shared set-up of the drawable tests: the toolkit for fonts, XML elements
// parsed from text, the GUI build's shared data, and painting a drawable into
// an image whose pixels the tests read.

#include "graphics/QuilvaneContext.h"
#include "Utils/SShared.h"
#include "graphics/IDrawable.h"

#include "../GuiToolkitEnvironment.h"
#include "CException.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <vector>

namespace drawablestest
{
namespace ui = Quilvane::JuceQuilvaneLib::DeclarativeUI;
using namespace Quilvane::JuceQuilvaneLib;
using Quilvane::CException;

/** One XML element parsed from text; its first child is the style when the
    text holds a "<style .../>" child. */
class XmlElement
{
public:
    explicit XmlElement(const std::string& text) : mBuffer(text.begin(), text.end())
    {
        mBuffer.push_back('\0');
        mDocument.parse<0>(mBuffer.data());
    }
    const rapidxml::xml_node<>* Node() const { return mDocument.first_node(); }
    const rapidxml::xml_node<>* Style() const { return Node()->first_node("style"); }

private:
    std::vector<char> mBuffer;
    rapidxml::xml_document<> mDocument;
};

/** The message of the CException that `f` throws; fails when it throws none. */
template <class F>
std::string ErrorOf(F f)
{
    try
    {
        f();
    }
    catch (const CException& error)
    {
        return error.what();
    }
    ADD_FAILURE() << "no CException thrown";
    return {};
}

/** A transparent ARGB image with the drawable painted into it. */
inline juce::Image Render(IDrawable& drawable, int width, int height)
{
    juce::Image image(juce::Image::ARGB, width, height, true);
    juce::Graphics g(image);
    drawable.Paint(g);
    return image;
}

/** Whether every channel of a lies within `tolerance` of b's. */
inline bool Near(juce::Colour a, juce::Colour b, int tolerance)
{
    return std::abs(a.getRed() - b.getRed()) <= tolerance && std::abs(a.getGreen() - b.getGreen()) <= tolerance &&
           std::abs(a.getBlue() - b.getBlue()) <= tolerance && std::abs(a.getAlpha() - b.getAlpha()) <= tolerance;
}

/** Counts the pixels of the rectangle whose colour is near `colour`. */
inline int CountNear(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 8)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            if (Near(image.getPixelAt(x, y), colour, tolerance))
                ++count;
        }
    return count;
}

MATCHER_P2(IsColourNear, colour, tolerance, "")
{
    const juce::Colour c = arg;
    *result_listener << "colour " << c.toDisplayString(true);
    return Near(c, colour, tolerance);
}

/** The colours the tests paint with. */
const juce::Colour kRed(0xFFFF0000u);
const juce::Colour kGreen(0xFF00FF00u);
const juce::Colour kBlue(0xFF0000FFu);
const juce::Colour kClear(0x00000000u);

/** Counts notifications. */
class RecordingHandler : public IDrawable::RepaintHandler
{
public:
    void OnDrawableChanged(IDrawable& changed) override { mChanged.push_back(&changed); }
    std::vector<IDrawable*> mChanged;
};
} // namespace drawablestest
