#pragma once
// The segment handle of the curve and envelope editors: a small child placed
// in the middle of a curve segment. Dragging it up or down bends the segment
// (changes its tension) and a double click straightens it. Like the point
// handle it reports every gesture to its owner, which stores the tension in
// its model and places the handle again.

#include "DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class BendableSegment : public DeclarativeUI::SmartComponent
{
public:
    /** What an editor that owns segment handles implements. Positions are
        the mouse event's own, relative to the handle. */
    class Owner
    {
    public:
        virtual ~Owner() = default;
        /** The vertical centre, in pixels, of the owner's point. */
        virtual int GetPointScreenY(int pointIndex) = 0;
        virtual int GetSegmentQuery(int /*index*/) { return 0; }
        virtual void OnSegmentTensionChanged(int /*index*/) {}
        /** Takes the segment's tension into the owner's model. */
        virtual void SyncSegmentTension(int index) = 0;
        /** Re-reads and stores the segment and places the handle again. */
        virtual void OnSegmentChanged(int index) = 0;
        virtual void OnSegmentReset(int /*index*/, bool /*straightened*/) {}
        /** The largest absolute tension allowed. */
        virtual float GetMaxTension() = 0;
        virtual void OnSegmentDragged(BendableSegment* segment, int index, juce::Point<int> position,
                                      const juce::MouseEvent& event) = 0;
        virtual void OnSegmentReleased(BendableSegment*, int, juce::Point<int>, const juce::MouseEvent&) {}
        virtual void OnSegmentPressed(BendableSegment* segment, int index, juce::Point<int> position,
                                      const juce::MouseEvent& event) = 0;
        virtual void OnSegmentEntered(int /*index*/) {}
        virtual void OnSegmentExited(int /*index*/) {}
        virtual void OnSegmentSelected(int /*index*/) {}
    };

    static constexpr int kDefaultWidth = 26;
    static constexpr int kDefaultHeight = 38;

    BendableSegment(const std::string& name, Owner* owner, int index);

    /** One step of a bend drag: the vertical distance from the press since
        the last step bends the segment (a tenth as much when fine), upwards
        on screen raising the curve; the tension stays within the owner's
        maximum. Owners call it from OnSegmentDragged. */
    void ApplyBendDrag(bool fine, float dragDistanceY);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override;

    juce::Colour mColour{0x00000000u};
    Owner* mOwner = nullptr;
    /** The segment runs from the owner's point mIndex to the next one. */
    std::int32_t mIndex = 0;
    /** 0 is straight. */
    float mTension = 0.0f;
    /** The vertical drag distance already applied. */
    float mLastDragY = 0.0f;
    bool mArrowsOnHoverOnly = false;
};
} // namespace Quilvane::JuceQuilvaneLib
