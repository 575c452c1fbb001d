#pragma once
// "samplewaveformviewer": the waveform of the sound file a data parameter
// names (an impulse response, a user sample), drawn with OpenGL lines: a
// faint centre line, the waveform as a line through the values or as a
// minimum/maximum envelope, and a soft glow. The message thread reads the
// file once per new path, computes the lines of the visible range whenever
// the file, the zoom or the size changed and publishes them; the render pass
// draws the latest published lines. A new file grows in from silence.

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "Utils/PublishedFrame.h"

#include <juce_events/juce_events.h>
#include <rapidxml/rapidxml.hpp>

#include <atomic>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class WidgetRegistry;
}

class SampleWaveformViewer : public DeclarativeUI::SmartComponent,
                             public DeclarativeUI::IViewControlled,
                             public juce::MultiTimer
{
public:
    static constexpr int kLoadTimer = 0;
    static constexpr int kAnimationTimer = 1;

    SampleWaveformViewer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                         unsigned paramId);
    ~SampleWaveformViewer() override;

    /** "param" (the path parameter), "curve-color" and "glow-color". */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    void UpdateViewFromModel(int index) override;
    void timerCallback(int timerId) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;
    void RenderOpenGLWithinParentContext() override;
    void LayoutChildren() override;

    /** Reads the whole file; false (no values) when it cannot. */
    bool LoadSampleFile(const std::string& path);
    void NewZoom(double visibleFraction, double startFraction);
    /** Computes the lines of the visible range and publishes them. */
    void ComputeWaveform();

    void SetColours(juce::Colour curve, juce::Colour glow);
    const std::vector<float>& GetValues() const { return mValues; }
    double GetFrames() const { return mFrames; }
    bool IsPointMode() const { return mPointMode; }
    const std::vector<float>& GetPoints() const { return mPoints; }
    const std::vector<float>& GetTops() const { return mTops; }
    const std::vector<float>& GetBottoms() const { return mBottoms; }
    float GetAmplitude() const { return mAmplitude.load(std::memory_order_relaxed); }
    const std::string& GetPath() const { return mPath; }

private:
    struct Lines
    {
        bool mPointMode = false;
        std::vector<float> mPoints;
        std::vector<float> mTops;
        std::vector<float> mBottoms;
        float mWidth = 0.0f;
        float mHeight = 0.0f;
    };
    void EmitLength();

    std::string mPath;
    std::string mLoadedPath;
    std::vector<float> mValues;
    double mZoomStart = 0.0;
    double mZoomEnd = 1.0;
    double mFrames = 0.0;
    double mSampleRate = 0.0;
    float mProgress = 1.0f;
    std::atomic<float> mAmplitude{1.0f};
    bool mZoomPending = true;
    bool mPointMode = false;
    std::vector<float> mPoints;
    std::vector<float> mTops;
    std::vector<float> mBottoms;
    std::atomic<std::uint32_t> mCurveColour{0};
    std::atomic<std::uint32_t> mGlowColour{0};
    PublishedFrame<Lines> mLines{[](Lines& lines) {
        lines.mPoints.reserve(8192);
        lines.mTops.reserve(4096);
        lines.mBottoms.reserve(4096);
    }};
    DeclarativeUI::SignalOf<void(double, double)> mZoomChanged;
    DeclarativeUI::SignalOf<void(double)> mLengthChanged;
    DeclarativeUI::SignalOf<void(int)> mSampleLength;
    DeclarativeUI::SignalOf<void(double, double)> mSampleLengthAndSR;
    DeclarativeUI::SignalOf<void(int)> mEmptySample;
    DeclarativeUI::SignalOf<void()> mClickOnEmpty;
};

void RegisterSampleWaveformViewer(DeclarativeUI::WidgetRegistry& registry);
} // namespace Quilvane::JuceQuilvaneLib
