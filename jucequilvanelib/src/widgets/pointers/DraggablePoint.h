#pragma once
// The point handle of the curve and envelope editors: a round or square
// child component that the user drags, hovers, double-clicks and wheels
// over. It never moves itself: every gesture goes to its owner (the editor),
// which changes its model and places the handle again. The owner also holds
// the look (PointStyle) that each new point takes on.

#include "DeclarativeUI/SmartComponent.h"
#include "widgets/painting/PaintCache.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
/** The look of an editor's points. */
struct PointStyle
{
    std::int32_t mShape = 0; // 0 circle, 1 square; any other value draws no body
    bool mFilled = false;
    juce::Colour mColour{0xFFFFFFFFu};
    /** Transparent white stands for the main colour. */
    juce::Colour mFillColour{0x00FFFFFFu};
    juce::Colour mCircleColour{0x00FFFFFFu};
    bool mCircled = false;
    std::string mImageName;
    bool mDisplayImage = false;
    bool mDisplayOnHover = false;
    bool mShadow = false;
    juce::Colour mShadowColour{0xFF000000u};
    float mShadowSize = 0.0f;
    float mShadowX = 0.0f;
    float mShadowY = 0.0f;
    float mBorderThickness = 2.0f;
    juce::Colour mDotColour{0x00000000u};
    float mDotSize = 0.0f;
    bool mFlatDesign = false;

    /** The look of a point no style was applied to. */
    static PointStyle Blank();
    bool operator==(const PointStyle& other) const;

    /** Reads the "pt-" attributes of a widget's node, with its predefined
        style as fallback; throws CException for values out of range. */
    void LoadFromXml(const rapidxml::xml_node<>* node, DeclarativeUI::SShared& shared);
};

class DraggablePoint : public DeclarativeUI::SmartComponent, private juce::Timer
{
public:
    /** What an editor that owns points implements; positions are in the
        owner's coordinates, clamped to its size. The owner must also be a
        SmartComponent. */
    class Owner
    {
    public:
        virtual ~Owner() = default;
        virtual void OnPointDragged(DraggablePoint* point, int index, juce::Point<int> position,
                                    const juce::MouseEvent& event) = 0;
        virtual void OnPointReleased(DraggablePoint*, int, juce::Point<int>, const juce::MouseEvent&) {}
        virtual void OnPointPressed(DraggablePoint*, int, juce::Point<int>, const juce::MouseEvent&) {}
        virtual void OnPointDoubleClicked(DraggablePoint*, int, const juce::MouseEvent&) {}
        virtual void OnPointEntered(DraggablePoint*, int, const juce::MouseEvent&) {}
        virtual void OnPointExited(DraggablePoint*, int, const juce::MouseEvent&) {}
        virtual void OnPointWheelMoved(DraggablePoint*, int, const juce::MouseEvent&, const juce::MouseWheelDetails&) {}
        virtual float GetHorizontalFraction() { return 0.0f; }

        PointStyle mPointStyle;
    };

    static constexpr int kAnimationPeriodMs = 20;

    DraggablePoint(const std::string& name, Owner* owner, int index, juce::Point<int> centre, int baseSize);
    ~DraggablePoint() override;

    void ApplyPointStyle(const PointStyle& style);
    void SetFilled(bool filled);
    void SetFillColour(juce::Colour colour);
    void SetCircled(bool circled);
    /** Shows the point's text as its label (hidden at construction). */
    void SetLabelVisible(bool visible);

    /** The target of a drag event: the centre at the press plus the pointer's
        offset (a quarter of it with Ctrl), clamped to the owner. */
    juce::Point<int> DragTarget(const juce::MouseEvent& event) const;
    /** One step of the hover animation (the timer calls it). */
    void AnimationTick();
    bool IsAnimating() const { return isTimerRunning(); }
    /** The rest diameter for the current height. */
    float RestDiameter() const;

    bool hitTest(int x, int y) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    /** The point, its image and its label, in place of the component's look
        and background image (the image is drawn into the point). */
    void PaintBackground(juce::Graphics& g) override;
    void LayoutChildren() override;
    void resized() override;

    Owner* mOwner = nullptr;
    std::int32_t mIndex = 0;
    /** The centre in the owner at the last press: the origin of a drag. */
    juce::Point<int> mMouseDownCentre;
    juce::Point<float> mRelativePosition{1.0f, 1.0f};
    std::int32_t mBaseSize = 26;
    float mDiameter = 10.4f;
    /** The look, a copy of the owner's style; until one is applied its
        colours are transparent black and its flags off. */
    PointStyle mStyle = PointStyle::Blank();
    bool mGrowing = false;
    bool mShrinking = false;
    /** Takes the pointer while it or an ancestor is disabled. */
    bool mReactWhenDisabled = false;

private:
    void timerCallback() override { AnimationTick(); }
    juce::Point<int> CentreInOwner() const;
    juce::Point<int> ClampToOwner(juce::Point<int> position) const;
    bool IsHoveredOrDragged() const;
    void PaintBody(juce::Graphics& g);

    /** The values the point's picture is drawn from. */
    struct Look
    {
        PointStyle mStyle;
        juce::Image mImage;
        std::string mLabel;
        int mWidth = 0;
        int mHeight = 0;
        std::int32_t mBaseSize = 0;
        float mDiameter = 0.0f;
        bool mHovered = false;
        bool mLabelVisible = false;
    };

    bool mLabelVisible = false;
    /** The point drawn once per change of its look: an editor's paint
        without edits fills each handle's kept drawing again. */
    PaintCache mPicture;
    Look mPaintedLook;
};
} // namespace Quilvane::JuceQuilvaneLib
