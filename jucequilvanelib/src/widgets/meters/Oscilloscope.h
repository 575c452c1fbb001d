#pragma once
// "oscilloscope" and "opengl_oscilloscope": a live, triggered waveform of an
// audio stream of the engine. The first bound parameter is the stream (read
// through the stream's reader, every 20 ms once bound), the second a data
// parameter holding a list of frequencies whose periods choose the window
// shown (at most 80 ms). Every bound scope that shows steps on one shared
// 20 ms timer, so the scopes of a page ask for one frame together; a hidden
// scope leaves its samples in the stream's ring (its first step once it shows
// again takes what waited there), and with no scope showing the timer stops. A level crossing
// triggers the frame; one window of samples is resampled to one value per
// pixel column. The plain scope paints
// the curve and its rate and period in 2D; the OpenGL one draws a glowing
// line with an envelope band in its parent's OpenGL pass.

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "Utils/PublishedFrame.h"
#include "Utils/StreamReader.h"

#include <juce_events/juce_events.h>
#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class WidgetRegistry;
}

class Oscilloscope : public DeclarativeUI::SmartComponent,
                     public DeclarativeUI::IViewControlled,
                     private StreamReader::Listener
{
public:
    static constexpr int kTickMs = 20;
    static constexpr int kBindRetryMs = 100;
    static constexpr float kDefaultWindowSeconds = 0.02f;
    static constexpr float kLongestWindowSeconds = 0.08f;
    /** Columns the frames handed to the render thread hold before growing. */
    static constexpr std::size_t kColumns = 2048;

    Oscilloscope(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<unsigned>& paramIds);
    ~Oscilloscope() override;

    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    /** The window of a list of frequencies: the shortest span that holds a
        whole number of each period (within 5%), at most 80 ms; unset (a
        negative value) when the list holds no positive frequency. */
    static float WindowOf(const std::vector<float>& frequencies);

    /** "zoom": the vertical gain of the curve. */
    void SetZoom(float zoom) { mZoom = zoom; }
    /** Refuses a frequency parameter that is not a data parameter and sizes
        the frequency list to its block. */
    void CheckFrequencyParameter();

    void UpdateViewFromModel(int index) override;
    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    /** A new size empties the pixel columns (a flat line until the next frame). */
    void resized() override;
    /** Showing again redraws the next frame even when it is silent. */
    void visibilityChanged() override;
    void paint(juce::Graphics& g) override { PaintBackground(g); }
    void PaintBackground(juce::Graphics& g) override;

    /** One 20 ms step: takes the new samples and, with a full window after
        the trigger, resamples it into the pixel columns. */
    void Tick() { Step(); }
    bool IsBound() const { return mReader != nullptr; }
    /** Whether the shared timer steps this scope (bound and showing). */
    bool IsStepping() const;

    const std::vector<float>& GetPixels() const { return mPixels; }
    float GetWindowSeconds() const { return mWindowSeconds; }
    int GetWindowSamples() const { return mWindowSamples; }
    float GetStreamRate() const { return mStreamRate; }
    float GetTriggerOffset() const { return mTriggerOffset; }
    float GetZoom() const { return mZoom; }

protected:
    /** What the render thread draws: the pixel columns and the height. */
    struct Frame
    {
        std::vector<float> mColumns;
        int mHeight = 0;
    };

    void Step();
    /** Render thread: the latest frame. */
    const Frame& LatestFrame() { return mFrame.Latest(); }

private:
    /** Retries binding the stream until its reader exists. */
    class BindTimer : public juce::Timer
    {
    public:
        explicit BindTimer(Oscilloscope& owner) : mOwner(owner) {}
        void timerCallback() override;

    private:
        Oscilloscope& mOwner;
    };

    /** The one timer that steps every bound scope that shows. */
    class Ticker;
    /** Follows whether the scope shows (its own visibility, its parents', its window). */
    class ShowingWatch;
    /** On the shared timer while bound and showing, off it otherwise. */
    void UpdateStepping();

    void OnStreamValues(const float* values, std::uint32_t count) override;
    void BindStream();
    void PrepareForRate(float rate);
    void ComputeWindow();
    void Resample();
    /** Sample m of the window, 0 outside it. */
    float SampleAt(std::int64_t m) const;
    void PublishPixels();

    DeclarativeUI::IParameterControllerGenerator* mGenerator;
    std::shared_ptr<StreamReader> mReader;
    BindTimer mBindTimer;
    std::unique_ptr<ShowingWatch> mShowingWatch;
    std::vector<float> mPixels;
    PublishedFrame<Frame> mFrame{[](Frame& frame) { frame.mColumns.reserve(kColumns); }};
    float mZoom = 1.0f;
    bool mLastAllZero = false;
    bool mForceRedraw = false;
    float mStreamRate = 44100.0f;
    float mWindowSeconds = 0.0f;
    int mWindowSamples = 0;
    std::vector<float> mFrequencies;
    bool mFrequenciesChanged = false;
    float mTriggerOffset = 0.0f;
    std::uint64_t mSearchStart = 0;
    bool mConsumePending = false;
    /** Samples taken since the last step (then: taken at the last step). */
    int mNewSamples = 0;
    int mReceived = 0;
    int mNeededSamples = 0;
    std::vector<float> mSamples;
    std::size_t mSamplesLimit = 0;

    friend class OpenGLOscilloscope;
};

class OpenGLOscilloscope : public Oscilloscope
{
public:
    OpenGLOscilloscope(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                       const std::vector<unsigned>& paramIds);

    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    /** Only the background drawables: the curve is drawn by the OpenGL pass. */
    void PaintBackground(juce::Graphics& g) override;
    /** Render thread: the glowing curve of the latest frame. */
    void RenderOpenGLWithinParentContext() override;

private:
    struct Lists
    {
        std::vector<float> mCore, mUpperGlow, mLowerGlow, mUpperEdge, mLowerEdge, mTop, mBottom, mMiddle;
        void Clear();
    };
    /** Adds the quads between two point lists, fading from the first's
        colour to the second's, to the frame's one strip of client-side
        vertices. */
    void AddBand(const std::vector<float>& outer, juce::uint32 outerArgb, const std::vector<float>& inner,
                 juce::uint32 innerArgb);
    /** Draws the frame's strip in one call. */
    void DrawBands();

    /** Render thread only. */
    Lists mLists;
    std::vector<float> mStrip;
    std::vector<float> mStripColours;
};

/** Registers "oscilloscope" and "opengl_oscilloscope". */
void RegisterOscilloscopes(DeclarativeUI::WidgetRegistry& registry);
} // namespace Quilvane::JuceQuilvaneLib
