#pragma once
// The editor of one delay-attack-decay-sustain-release envelope: five point
// handles (start, end of the delay, attack peak, sustain, end of the
// release) and up to three tension handles on the curved segments, each
// bound to its parameters by role. Dragging a point writes its time and
// level, dragging a tension handle bends its segment; the whole press to
// release is one step of the edit history. A marker shows the stage and the
// position of the voice the engine reports. Without a feedback type the
// editor paints itself; with one it draws through the OpenGL pass and the
// "common/FunctionTracer" shader, from a frame the message thread publishes.

#include "DeclarativeUI/IViewControlledWithParamList.h"
#include "DeclarativeUI/SmartComponent.h"
#include "Utils/PublishedFrame.h"
#include "widgets/curves/EditGesture.h"
#include "widgets/functions/CurveFrame.h"
#include "widgets/functions/FrameClock.h"
#include "widgets/functions/FunctionTracer.h"
#include "widgets/pointers/BendableSegment.h"
#include "widgets/pointers/DraggablePoint.h"
#include "widgets/pointers/IMouseBoundsScrollComp.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class IUIPresetManager;
class SShared;
} // namespace DeclarativeUI

/** The envelope curve law shared by the envelope editors: the height at
    u (0 to 1) of a segment from y0 to y1 with tension t (0 is straight). */
float EnvelopeCurveAt(float y0, float y1, float tension, float u);

class ADSREnvelope : public DeclarativeUI::SmartComponent,
                     public DeclarativeUI::IViewControlledWithParamList,
                     public DraggablePoint::Owner,
                     public BendableSegment::Owner,
                     public IMouseBoundsScrollComp,
                     private juce::Timer
{
public:
    /** The parameter roles, in the order of their entries. */
    enum Slot : int
    {
        kAttack = 0,
        kDecay,
        kSustain,
        kRelease,
        kDelay,
        kAttackCurve,
        kDecayCurve,
        kReleaseCurve,
        kPeak,
        kInitialPeak,
        kReleaseLevel,
        kFeedbackStage,
        kFeedbackPosition,
        kEditedPoint,
        kAmplitudeStart,
        kFeedbackValue,
        kSlotCount
    };
    enum class SustainStyle : std::int32_t
    {
        None = 0,
        Image = 1,
        Line = 2
    };
    enum FeedbackType : std::int32_t
    {
        SmoothScanner = 0,
        HardScanner = 1,
        VerticalBar = 2,
        NoFeedback = 3
    };
    static constexpr float kUnplaced = 3.4028235e38f;
    static constexpr std::uint64_t kMaxHorizontalGrid = 254;
    static constexpr std::uint64_t kMaxVerticalGrid = 255;
    static constexpr std::size_t kVertexPadding = CurveFrame::kVertexPadding;

    /** What the OpenGL pass draws, published by the message thread. */
    struct Frame : CurveFrame
    {
        juce::Point<float> mFeedbackPosition;
        juce::Colour mBackground;
        juce::Colour mCurve;
        juce::Colour mFeedback;
        juce::Colour mGrid;
        std::uint64_t mHorizontalGrid = 1;
        std::uint64_t mVerticalGrid = 1;
        float mThickness = 4.0f;
        float mGlow = 0.0f;
        float mFeedbackWidth = 0.0f;
        std::int32_t mFeedbackType = NoFeedback;
    };

    ADSREnvelope(const std::string& name, const DeclarativeUI::ParametersAttributes& declared);
    ~ADSREnvelope() override;

    /** The "adsrenvelope" creator: throws CException for a missing "attack",
        "decay", "sustain" or "release", both feedback sources, a stage
        parameter that is not discrete and an unknown "feedback-type". */
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::IUIPresetManager* presets,
                                                                 DeclarativeUI::SShared& shared);

    // SmartComponent
    bool hitTest(int x, int y) override;
    void UpdateAfterChildrenLoading() override;
    void PaintBackground(juce::Graphics& g) override;
    void RenderOpenGLWithinParentContext() override;
    /** Render thread, context current: the curve's texture goes. */
    void OnOpenGLContextClosing() override;
    void LayoutChildren() override;
    /** A new size lays the children out again. */
    void resized() override;

    // IViewControlled: the entry index is the slot.
    void UpdateViewFromModel(int index) override;

    // DraggablePoint::Owner
    void OnPointDragged(DraggablePoint* point, int index, juce::Point<int> position,
                        const juce::MouseEvent& event) override;
    void OnPointReleased(DraggablePoint* point, int index, juce::Point<int> position,
                         const juce::MouseEvent& event) override;
    void OnPointPressed(DraggablePoint* point, int index, juce::Point<int> position,
                        const juce::MouseEvent& event) override;
    float GetHorizontalFraction() override;

    // BendableSegment::Owner
    void OnSegmentDragged(BendableSegment* segment, int index, juce::Point<int> position,
                          const juce::MouseEvent& event) override;
    void OnSegmentPressed(BendableSegment* segment, int index, juce::Point<int> position,
                          const juce::MouseEvent& event) override;
    void OnSegmentReleased(BendableSegment* segment, int index, juce::Point<int> position,
                           const juce::MouseEvent& event) override;
    void OnSegmentTensionChanged(int index) override;
    void SyncSegmentTension(int index) override;
    void OnSegmentChanged(int index) override;
    void OnSegmentReset(int, bool) override {}
    int GetPointScreenY(int pointIndex) override;
    float GetMaxTension() override;

    // IMouseBoundsScrollComp
    DraggablePoint* GetDraggedHandle(int index) override;

    void SetStatus(int status);
    void SetPresetManager(DeclarativeUI::IUIPresetManager* presets) { mGesture.SetPresetManager(presets); }

    // Geometry (message thread).
    /** Recomputes the slot's cached pixel value; whether it changed. */
    bool ComputeParamPosition(int slot);
    /** The time axis' unit: a time parameter at its full fraction spans one. */
    float Unit() const;
    int TimeSegmentCount() const { return mHasDelay ? 4 : 3; }
    juce::Point<int> PointCentre(int index) const;
    /** The curve from point 0 to the last point, in screen orientation. */
    void BuildCurve(std::vector<juce::Point<float>>& out) const;
    /** The marker's position; false where the stage shows none. */
    bool FeedbackPosition(juce::Point<float>& position) const;
    /** The tension a segment is drawn with (0 to 2: attack, decay, release). */
    float SegmentTension(int segment) const;
    /** The stage the marker shows (0 idle, 1 delay ... 5 release). */
    int FeedbackStage() const;
    DraggablePoint* GetPoint(int index) const { return mPoints[static_cast<std::size_t>(index)].get(); }
    BendableSegment* GetSegment(int index) const { return mSegments[static_cast<std::size_t>(index)]; }
    /** Rebuilds the OpenGL frame when the curve or the marker changed. */
    void PublishFrame();
    /** The frame the next OpenGL pass draws (render thread). */
    const Frame& LatestFrame() { return mFrame.Latest(); }
    /** The time the voice's marker pulses by. */
    FrameClock& FeedbackClock() { return mFeedbackClock; }
    bool IsCurveDirty() const { return mCurveDirty; }
    void MarkCurveDirty();

    std::int32_t mStatus = 3;
    juce::Colour mDefaultColour{0x4C6551D0u};
    juce::Colour mHighlightColour{0x0000A8FFu};
    bool mDrawGlow = true;
    bool mFillBelow = true;
    bool mPrettyAlpha = false;
    float mPrettyAlphaAmount = 0.3f;
    float mFakeDecayReleaseCurve = 0.0f;
    float mFakeReleaseCurve = 0.0f;
    float mLineThickness = 4.0f;
    std::int32_t mEnvelopeIndex = -1;
    std::int32_t mReferenceHeight = 1;
    float mSegmentOriginX = 0.0f;
    float mWidgetsScale = 1.0f;
    std::array<float, kSlotCount> mParamPositions{};
    juce::Colour mSegmentPointColour{0x00FFFFFFu};
    bool mUsingRates = false;
    bool mLinearTime = true;
    bool mHasDelay = true;
    bool mHasAmplitudeStart = false;
    /** The bound stage counts no delay stage (0 idle, 1 attack ... 4
        release): non-zero stages are shifted even with a delay bound. */
    bool mStagesWithoutDelay = false;
    SustainStyle mSustainStyle = SustainStyle::None;
    float mSustainSize = 0.0f;
    float mSustainWidth = 0.0f;
    bool mAllowCurveEdition = false;
    juce::Colour mGridColour{0x00FFFFFFu};
    std::uint64_t mHorizontalGrid = 1;
    std::uint64_t mVerticalGrid = 1;
    float mFeedbackWidth = -1.0f;
    float mFeedbackPointSize = 25.6f;
    float mPointSize = 64.0f;
    juce::Colour mFeedbackColour{0xFFFFFFFFu};
    FeedbackType mFeedbackType = NoFeedback;
    bool mShiftDragEnabled = false;
    bool mBipolar = false;
    DeclarativeUI::SignalOf<void(double)> mLastPointSignal;

protected:
    bool RegisterSlotImpl(const std::string& name) override;

private:
    void timerCallback() override;
    void ReadAttributes(const rapidxml::xml_node<>* node, DeclarativeUI::SShared& shared);
    /** Moves every handle to the cached positions. */
    void PlaceHandles();
    void PlacePoint(int index, juce::Point<int> centre);
    void EmitLastPointPosition();
    float LevelOffset(bool top) const;
    /** plain(x) of a slot's parameter and its value at the full fraction. */
    float Plain(int slot, float position) const;
    float PlainEnd(int slot) const;
    /** The normalised value of a time fraction for a time slot. */
    float TimeValue(int slot, float fraction) const;
    /** One write of a drag: the parameter's edit, then the view follows. */
    void WriteSlot(int slot, float value);
    bool IsBound(int slot) const { return GetParamController(static_cast<std::size_t>(slot)) != nullptr; }
    juce::Colour MainColour() const;
    juce::Colour CurveColour(bool software) const;
    bool DisabledColour(juce::Colour& colour) const;

    std::array<std::unique_ptr<DraggablePoint>, 5> mPoints;
    std::array<BendableSegment*, 3> mSegments{};
    bool mCurveDirty = true;
    /** A tension handle is pressed: its bends belong to the press's gesture. */
    bool mSegmentHeld = false;
    PublishedFrame<Frame> mFrame{[](Frame& frame) { frame.mVertices.reserve(2048 + kVertexPadding / 2); }};
    /** Render thread only. */
    FrameClock mFeedbackClock;
    /** The curve's picture between frames (render thread). */
    FunctionTracerCache mTracerCache;
    EditGesture mGesture;
};
} // namespace Quilvane::JuceQuilvaneLib
