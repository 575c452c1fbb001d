#pragma once
// The loop pins of the loopable envelope and function editors: a draggable
// square at the loop start (kind 0) or the loop end (kind 1). A pin never
// moves itself; its owner snaps it to a point and places it. The pins'
// attributes and the drawing of the loop region between them are shared by
// the editors that have pins.

#include "DeclarativeUI/SmartComponent.h"
#include "widgets/painting/KeptShape.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class LooperPin : public DeclarativeUI::SmartComponent
{
public:
    class Owner
    {
    public:
        virtual ~Owner() = default;
        virtual void PinPressed(int pinKind) = 0;
        virtual void PinReleased(int pinKind) = 0;
        /** x, y: the pin's dragged left edge and top in the owner. */
        virtual void PinDragged(int pinKind, int x, int y) = 0;
    };

    LooperPin(const std::string& name, int pinKind, Owner* owner);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

    int mPinKind;
    Owner* mPinOwner;
    juce::Point<int> mDragOrigin;
};

/** The pins' look and rules, read from the editor's attributes. */
struct LooperPinAttributes
{
    /** Side of the square pins as a fraction of the editor height. */
    float mPinSize = 0.07f;
    juce::Colour mPinColour{0xFFFFFFFFu};
    juce::Colour mLoopColour{0xFFFF0000u};
    bool mSupportEmptyLoop = false;
    bool mLoopOnLastPoint = false;
    float mPinLineSize = 1.77f;

    /** "pin-size", "pin-color", "loop-color", "support-empty-loop",
        "loop-on-last-point", "pin-line-size" (style fallback). */
    void ReadPinAttributes(const rapidxml::xml_node<>* node, DeclarativeUI::SShared& shared);
    /** The loop region from the start pin's left edge to the end pin's right
        edge, the two pin lines and their flags. */
    void DrawLoop(const juce::Component& start, const juce::Component& end, juce::Graphics& g, int height,
                  int yOffset) const;

private:
    /** The flags' triangles of the last loop drawn (storage kept between paints)
        and their fill, taken again only when they move. */
    mutable juce::Path mFlags;
    mutable KeptShape mFlagsFill;
};
} // namespace Quilvane::JuceQuilvaneLib
