#pragma once
// "feedbacktracer": the recent history of one feedback value the engine sends
// as a data parameter (a block of floats or bytes per update), drawn as a
// curve that scrolls in from the right over a grid with graduation lines.
// The history is kept as a run-length polyline; the message thread turns it
// into the curve's vertices and publishes them, the OpenGL pass draws them
// through the "common/FeedbackTracer" program.

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "Utils/PublishedFrame.h"

#include <rapidxml/rapidxml.hpp>

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class FeedbackTracer : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    /** A history point: the samples since the previous point, and the value here. */
    struct TracePoint
    {
        float mRun = 0.0f;
        float mValue = 0.0f;
    };
    static constexpr std::size_t kMaxVertices = 1024;

    FeedbackTracer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                   std::vector<unsigned>&& paramIds);

    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    void UpdateViewFromModel(int index) override;
    void UpdateMapping(std::size_t index, int paramId) override;
    void UpdateAfterChildrenLoading() override;
    void resized() override;
    void paint(juce::Graphics& g) override { PaintBackground(g); }
    void PaintBackground(juce::Graphics& g) override;
    void RenderOpenGLWithinParentContext() override;

    /** Appends the values to the history, compressing runs of one slope. */
    void AppendValues(const float* values, std::size_t count);
    void SetBipolar(bool bipolar);
    void ShowFeedback(bool show);

    /** How strongly vertical grid line i of `columns` divisions shows (1 full). */
    static float GridEmphasis(std::uint64_t line, std::uint64_t columns);

    const std::deque<TracePoint>& GetHistory() const { return mHistory; }
    std::uint64_t GetSampleCount() const { return mSampleCount; }
    std::uint64_t GetHistorySize() const { return mHistorySize; }
    float GetFlatValue() const { return mFlatValue; }
    bool IsBipolar() const { return mBipolar; }
    /** The vertices last published for the render pass (message thread). */
    const std::vector<juce::Point<float>>& GetVertices() const { return mVertices; }

protected:
    bool RegisterSlotImpl(const std::string& name) override;

private:
    struct Frame
    {
        std::vector<juce::Point<float>> mVertices;
        int mWidth = 0, mHeight = 0;
        float mLineWidth = 1.0f;
        juce::Colour mColour;
        bool mBipolar = false;
    };

    /** The line thickness in pixels: relative to the width, or at the render scale. */
    float LineWidth() const;
    /** Rebuilds the vertices from the history and hands them to the render pass. */
    void PublishVertices();
    void Clear();

    juce::Colour mFeedbackColour{0xFFFF0000u};
    juce::Colour mCentreColour{0x00FFFFFFu};
    juce::Colour mGridColour{0x00FFFFFFu};
    juce::Colour mGraduationColour{0x00FFFFFFu};
    float mLineThickness = 1.0f;
    bool mThicknessRelativeToWidth = true;
    float mPulsePhase = 0.0f;
    bool mByteData = false;
    std::uint64_t mSampleCount = 0;
    std::deque<TracePoint> mHistory;
    std::uint64_t mHistorySize = 0;
    float mFlatValue = -1.0f;
    bool mPretty = true;
    bool mPrettyDoubleGradient = false;
    bool mBipolar = false;
    bool mShowFeedback = true;
    bool mWithAlpha = false;
    bool mWithAlphaDoubleGradient = false;
    bool mGraduationGradient = false;
    float mGlowSize = 0.0f;
    bool mPulse = false;
    std::uint64_t mColumns = 1;
    std::uint64_t mRows = 1;

    /** Message thread: the new values of an update and the vertices being built. */
    std::vector<float> mIncoming;
    std::vector<juce::Point<float>> mVertices;
    PublishedFrame<Frame> mFrame{[](Frame& frame) { frame.mVertices.reserve(kMaxVertices + 1); }};
    /** Render thread only. */
    std::chrono::steady_clock::time_point mPreviousFrameTime = std::chrono::steady_clock::now();
    float mElapsedSeconds = 0.0f;
};
} // namespace Quilvane::JuceQuilvaneLib
