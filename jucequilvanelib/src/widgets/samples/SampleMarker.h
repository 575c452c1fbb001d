#pragma once
// "samplemarker": a transparent overlay over a sample view that shows and
// edits the trim markers (sample start and end, triangles at the top) and
// the loop markers (loop start and end, at the bottom) of a sample, each
// bound to a parameter by its declared name. The markers keep their order,
// a minimum gap and the loop inside the trimmed part, also when a value
// comes from elsewhere. A drag is one host gesture per parameter it moves.
// The message thread rebuilds the shapes and publishes them with the
// positions; the render pass draws the latest published set.

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "Utils/PublishedFrame.h"

#include <rapidxml/rapidxml.hpp>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class WidgetRegistry;
}

class SampleMarker : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    enum Marker
    {
        kSampleStart = 0,
        kSampleEnd = 1,
        kLoopStart = 2,
        kLoopEnd = 3,
        kNone = 4
    };
    enum Role
    {
        kRoleLoopActive = 4,
        kRoleTunePosition = 5,
        kRoleFeedback = 6,
        kRoleCount = 7
    };
    /** The declared names of the roles, in role order. */
    static const std::array<const char*, kRoleCount> kRoleNames;

    SampleMarker(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<unsigned>& paramIds, const std::vector<std::string>& names);
    ~SampleMarker() override;

    /** "param" (the roles by name), "min-loop-w" or "min-loop-w-in-ms",
        "marker-height-ratio", the colours and flags; throws CException. */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    void UpdateViewFromModel(int index) override;
    void LayoutChildren() override;
    void resized() override;
    void RenderOpenGLWithinParentContext() override;
    bool hitTest(int x, int y) override;
    void mouseMove(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void mouseDoubleClick(const juce::MouseEvent& event) override;

    /** The marker under a point; kNone when none. */
    int FindMarkerAt(juce::Point<float> point) const;
    /** Reads the attributes of "samplemarker" into a marker made from the
        element (a creator of a marker class of its own calls it). */
    static void ReadAttributes(SampleMarker& marker, const rapidxml::xml_node<>* element, const std::string& name,
                               DeclarativeUI::SShared& shared);
    /** Moves the hovered marker to the position under x (a drag step). */
    void DragTo(float x);
    /** Where a dragged position marker goes for the position under the
        pointer (0..1); the base keeps it, clamped. */
    virtual float SnapPosition(float position);
    /** A value from elsewhere, kept consistent with the other markers. */
    void ApplyMarkerValue(int index, float value, bool forceWrite);
    void NewZoom(double length, double start);
    void SetSampleLength(int frames);
    void SetSampleLengthAndRate(double frames, double rate);
    void SetHovered(int marker) { mHovered = marker; }

    float GetPosition(int marker) const { return mPositions[static_cast<std::size_t>(marker)]; }
    float GetMinimumGap() const { return mMinGap; }
    float XOf(float position) const;
    float PositionOf(float x) const;
    int GetHovered() const { return mHovered; }
    bool IsLoopActive() const { return mLoopActive; }
    const std::vector<float>& GetShape(int marker) const { return mShapes[static_cast<std::size_t>(marker)]; }
    using DeclarativeUI::SmartComponent::GetShape;

    int mMinLoopFrames = 0;
    float mMinLoopMs = 1.0f;
    float mHeightRatio = 0.15f;
    bool mFillOutside = true;
    bool mHideLoopWhenInactive = false;
    bool mPreserveLoopSize = false;
    bool mWithBottomLine = false;
    bool mFullLoopShape = false;
    juce::Colour mSampleColour{0xFFFFFFFFu};
    juce::Colour mLoopColour{0xFFFFFFFFu};
    juce::Colour mHoverColour{0x00FFFFFFu};
    juce::Colour mLoopFillColour{0x00FFFFFFu};

private:
    struct Frame
    {
        std::array<float, 4> mX{};
        std::array<std::vector<float>, 4> mShapes;
        std::array<juce::Colour, 4> mColours;
        float mWidth = 0.0f;
        float mHeight = 0.0f;
        float mTuneX = 0.0f;
        float mFeedbackX = 0.0f;
        bool mTune = false;
        bool mFeedback = false;
        bool mLoopVisible = true;
        bool mLoopActive = false;
        juce::Colour mOutside;
    };
    void UpdateShape(int marker);
    void UpdateAllShapes();
    void Publish();
    /** Stores and writes a marker's new position (only when it changed). */
    void Set(int marker, float value);
    void Write(int marker, float value);
    void Read();
    int IndexOf(int role) const { return mRoles[static_cast<std::size_t>(role)]; }
    bool IsUnbound(int role) const { return IndexOf(role) < 0; }
    bool LoopVisible() const { return mLoopActive || !mHideLoopWhenInactive; }

    std::array<float, 4> mPositions{0.0f, 1.0f, 0.0f, 1.0f};
    std::array<std::vector<float>, 4> mShapes;
    std::array<int, kRoleCount> mRoles{-1, -1, -1, -1, -1, -1, -1};
    int mHovered = kNone;
    float mTunePosition = 0.5f;
    float mFeedbackPosition = 0.0f;
    float mMargin = 0.0f;
    float mDrawingWidth = 0.0f;
    float mZoomStart = 0.0f;
    float mZoomLength = 1.0f;
    float mMinGap = 0.0f;
    bool mLoopActive = false;
    bool mUpdateLock = false;
    /** While a value from the model is shown: nothing is written back. */
    bool mShowingModel = false;
    bool mLoopPushed = false;
    bool mConstraintsOff = false;
    bool mDragging = false;
    float mSavedLoopLength = 1.0f;
    PublishedFrame<Frame> mFrame{[](Frame& frame) {
        for (auto& shape : frame.mShapes)
            shape.reserve(6);
    }};
    DeclarativeUI::SignalOf<void(double, double)> mOptimalZoom;
};

void RegisterSampleMarker(DeclarativeUI::WidgetRegistry& registry);
} // namespace Quilvane::JuceQuilvaneLib
