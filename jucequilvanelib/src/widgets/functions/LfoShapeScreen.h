#pragma once
// The screen of one LFO: its waveform drawn through the OpenGL pass and the
// "common/FunctionTracer" shader, with the morph between two neighbouring
// waveforms of its list (the sample and hold as a few held levels), the
// symmetry warp, the phase offset, the smoothing (the cycle it settles on),
// the unipolar axis and the fade-in overlay, and the running LFO's phase and
// value as the engine reports them. A vertical drag edits the shape, a
// horizontal one the symmetry. The message thread computes the curve and
// publishes what the render thread draws.

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "Utils/PublishedFrame.h"
#include "widgets/functions/CurveFrame.h"
#include "widgets/functions/FrameClock.h"
#include "widgets/functions/FunctionTracer.h"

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
class SShared;
}

class LfoShapeScreen : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    enum Role : std::size_t
    {
        kShape = 0,
        kSymmetry,
        kShapeEdit,
        kSymmetryEdit,
        kUnipolar,
        kPhase,
        kSetting,
        kSmooth,
        kKeyTrack,
        kFade,
        kPhaseFeedback,
        kValueFeedback,
        kRoleCount
    };
    enum Waveform : std::uint32_t
    {
        kSine = 0,
        kTriangle,
        kSquare,
        kSampleAndHold,
        kSaw,
        kRamp,
        kWaveformCount
    };
    enum FeedbackType : std::int32_t
    {
        SmoothScanner = 0,
        HardScanner = 1,
        VerticalBar = 2,
        Point = 3
    };
    static constexpr unsigned kNoRole = 0xFFFFFFFFu;
    static constexpr std::size_t kVertexPadding = CurveFrame::kVertexPadding;

    /** What the OpenGL pass draws, published by the message thread. */
    struct Frame : CurveFrame
    {
        bool mDrawCurve = true;
        bool mUnipolar = false;
        float mMarginBottom = 0.0f;
        float mAmplitude = 0.0f;
        float mLineThickness = 1.0f;
        juce::Colour mLine;
        juce::Colour mBand;
        juce::Colour mFeedback;
        juce::Colour mFadeColour;
        float mFeedbackX = 0.0f;
        /** The feedback point's height (y up); negative: no point. */
        float mFeedbackPointY = -1.0f;
        float mFeedbackPointRadius = 0.0f;
        float mFeedbackWidth = 0.0f;
        float mGlow = 0.0f;
        std::int32_t mFeedbackType = Point;
        /** The fade-in length, a fraction of the width. */
        float mFadeLength = 0.0f;
        bool mFadeShown = false;
    };

    LfoShapeScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                   std::vector<unsigned> paramIds, const std::vector<std::string>& paramNames);
    ~LfoShapeScreen() override;

    /** The "lfoscreen" creator. */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    /** A waveform's value at b (0 .. 1 of a cycle), -1 .. 1. */
    static float WaveformValue(Waveform waveform, float b);
    /** The columns the morph of w0 into w1 at fraction f shifts the tables
        by, for a curve of `length` columns. */
    static float MorphOffset(std::uint32_t w0, std::uint32_t w1, float f, float length);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void UpdateAfterChildrenLoading() override;
    void PaintBackground(juce::Graphics&) override {}
    void RenderOpenGLWithinParentContext() override;
    /** Render thread, context current: the curve's texture goes. */
    void OnOpenGLContextClosing() override;
    void LayoutChildren() override;
    /** A new size lays the children out again. */
    void resized() override;
    void LoadSpecificAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                DeclarativeUI::SShared& shared) override;
    void UpdateViewFromModel(int index) override;

    /** Recomputes the curve when dirty and publishes the frame (message thread). */
    void PublishFrame();
    const Frame& LatestFrame() { return mFrame.Latest(); }
    /** The time the voice's marker pulses by. */
    FrameClock& FeedbackClock() { return mFeedbackClock; }
    /** The marker's x in pixels (the running phase after the offset). */
    float FeedbackX() const;
    const std::vector<float>& GetCurve() const { return mCurve; }
    bool IsCurveDirty() const { return mCurveDirty; }

    std::array<unsigned, kRoleCount> mRoleParamIds{};
    float mShapePosition = 0.0f;
    float mSymmetry = 0.5f;
    bool mUnipolar = false;
    std::vector<std::uint32_t> mWaveformOrder{kSine, kTriangle, kSquare, kSampleAndHold};
    float mSampleAndHoldWeight = 0.0f;
    float mPhaseFeedback = 0.0f;
    float mValueFeedback = 0.0f;
    float mPhase = 0.0f;
    std::int32_t mSetting = 0;
    float mSmooth = 0.0f;
    float mFade = 0.0f;
    bool mFadeCurveShown = false;
    juce::Colour mFadeColour{0xFFFFFFFFu};
    std::array<std::vector<float>, kWaveformCount> mWaveTables;
    std::vector<float> mCurve;
    bool mDrawGlow = true;
    bool mDrawSampleAndHold = true;
    float mMarginBottom = 0.0f;
    float mAmplitude = 1.0f;
    float mLineThickness = 1.0f;
    float mFeedbackWidth = -1.0f;
    juce::Colour mFeedbackColour{0xFFFFFFFFu};
    float mFeedbackPointRadius = 0.05f;
    std::int32_t mFeedbackType = Point;
    bool mCurveDirty = false;
    juce::Point<int> mDragAnchor;
    bool mHorizontalDrag = false;
    bool mVerticalDrag = false;

private:
    /** The entry index of a role's parameter; -1 when the role has none. */
    int RoleEntry(std::size_t role) const;
    /** The role of an entry; kRoleCount when it has none. */
    std::size_t EntryRole(int entry) const;
    float RoleValue(std::size_t role) const;
    void ComputeCurve();
    /** Publishes a new frame, with the curve recomputed when `curve` says so. */
    void MarkDirty(bool curve = true);

    PublishedFrame<Frame> mFrame{[](Frame& frame) { frame.mVertices.reserve(2048 + kVertexPadding / 2); }};
    /** Render thread only. */
    FrameClock mFeedbackClock;
    /** The curve's picture between frames (render thread). */
    FunctionTracerCache mTracerCache;
};
} // namespace Quilvane::JuceQuilvaneLib
