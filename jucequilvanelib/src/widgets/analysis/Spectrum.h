#pragma once
// "spectrum": the live magnitude spectrum of one or more audio streams of the
// engine. Every pull period the streams' readers hand their new samples to
// the widget; each full frame is Hann-windowed, transformed by the real FFT
// of the platform layer, reduced to one level per display point (one per
// pixel column) on a logarithmic or linear frequency axis, tilted, scaled,
// smoothed over time and turned into decibels. The levels, the grid and the
// display range reach the render thread as one published frame; the OpenGL
// pass draws the grid and the curves in one of five modes, the 2D paint the
// labels. Over an opaque background the widget keeps its last picture and
// copies it while nothing it is drawn from has changed (between two new
// spectra, several frames of the editor's).

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "Utils/PublishedFrame.h"
#include "Utils/StreamReader.h"
#include "Utils/TimerWhileShowing.h"
#include "graphics/KeptPicture.h"

#include <juce_events/juce_events.h>
#include <rapidxml/rapidxml.hpp>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct IppsFFTSpec_R_32f;

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class WidgetRegistry;
}

enum class SpectrumDisplayMode : int
{
    Curve = 0,
    Gradient = 1,
    PlainCurve = 2,
    CurveGradient = 3,
    PlainCurveOutlined = 4
};

/** The forward real FFT of one size, over the platform layer: the set-up and
    work buffers made once, aligned; a transform allocates nothing. */
class RealFFT
{
public:
    explicit RealFFT(std::size_t size);
    ~RealFFT();
    RealFFT(const RealFFT&) = delete;
    RealFFT& operator=(const RealFFT&) = delete;
    bool IsValid() const { return mSetup != nullptr; }
    /** N samples to N + 2 floats, re0, im0, re1, im1, ... (unscaled). */
    void Forward(const float* input, float* output) const;

private:
    ::IppsFFTSpec_R_32f* mSetup = nullptr;
    unsigned char* mSetupMemory = nullptr;
    unsigned char* mWork = nullptr;
};

class Spectrum : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled, protected juce::Timer
{
public:
    static constexpr float kSilentDb = -300.0f;

    Spectrum(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
             std::vector<unsigned>&& paramIds, float alphaMappingOrder, std::size_t streamCount = ~std::size_t{0});
    ~Spectrum() override;

    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    /** Reads the element's attributes (element first, then its style). */
    virtual void SetSpecificAttributes(const rapidxml::xml_node<>* element, const std::string& id,
                                       DeclarativeUI::SShared& shared, std::size_t streamCount);

    void UpdateViewFromModel(int index) override;
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;
    void LayoutChildren() override;
    void resized() override;
    void mouseDown(const juce::MouseEvent& event) override;
    void paint(juce::Graphics& g) override { PaintBackground(g); }
    void PaintBackground(juce::Graphics& g) override;
    void RenderOpenGLWithinParentContext() override;
    /** True while the widget keeps its picture over an opaque background: it
        fills that background itself. */
    bool DrawsWithBackgroundColour() const override;
    /** Releases the kept picture's frame buffer (its context is current). */
    void OnOpenGLContextClosing() override;
    /** Whether clean frames copy the kept picture (the default) or every
        frame draws the widget directly. */
    void SetKeepsPicture(bool keeps) { mKeepsPicture = keeps; }
    /** How many times the render thread has drawn the kept picture. */
    unsigned GetPictureCount() const { return mPicture.GetDrawCount(); }

    /** Rebuilds what depends on the rate, the window and the display points. */
    void PrepareAnalysis(float sampleRate);
    void ResizeDisplayPoints(std::size_t count);
    /** Takes every stream's new samples through its reader and runs the frames
        they complete; answers whether a frame ran. */
    bool PullStreams();
    /** One pull period's work, as the timer does it. */
    void Tick() { timerCallback(); }
    /** Whether the pull timer runs (only while the widget shows). */
    bool IsPulling() const { return isTimerRunning(); }

    // Read-outs of the analysis (message thread).
    std::size_t GetFftSize() const { return mFftSize; }
    std::size_t GetHopSize() const { return mHopSize; }
    std::size_t GetNbPoints() const { return mNbPoints; }
    float GetSampleRate() const { return mSampleRate; }
    float GetSmoothingCoef() const { return mSmoothingCoef; }
    float GetBinWidth() const { return mBinWidth; }
    const std::vector<float>& GetPointFrequencies() const { return mPointFrequencies; }
    const std::vector<float>& GetBandEdges() const { return mBandEdges; }
    const std::vector<float>& GetDbLevels(std::size_t stream) const { return mStreams[stream]->mDbLevels; }
    bool HasData(std::size_t stream) const { return mStreams[stream]->mHasData; }
    bool IsBound() const;
    std::size_t GetStreamCount() const { return mStreams.size(); }
    float GetMinDb() const { return mMinDb; }
    float GetMaxDb() const { return mMaxDb; }
    const std::vector<std::string>& GetLabelTexts() const { return mLabelTexts; }
    const std::vector<float>& GetMinorLines() const { return mMinorLineX; }
    const std::vector<float>& GetMinorLineShort() const { return mMinorLineShort; }

    /** The fast logarithms of the band edges and the grid. */
    static float FastLog2(float x);
    static float FastLog10(float x) { return 0.30103f * FastLog2(x); }

protected:
    void timerCallback() override;
    /** A new size: the display points (one per column of the plot), then the analysis. */
    virtual void ApplyWidth();
    /** The drawn dB range (top, bottom). */
    std::pair<float, float> DrawnRange(float minDb, float maxDb) const;
    /** The label height: the text style's font height (14 by default) at the GUI's scale. Message thread. */
    float LabelHeight() const;
    int DbLinesInterval() const { return mDbLinesInterval; }
    /** Publishes the levels, the grid and the range for the render thread. */
    void PublishFrame();
    /** The widget's drawing in the current target and viewport (render thread). */
    virtual void DrawPicture();
    /** Appends the values the picture is drawn from (render thread): a
        change of any of them draws the kept picture again. */
    virtual void CollectPictureState(std::vector<std::uint32_t>& state);
    /** The projection a drawing of the picture leaves for what a subclass
        draws after it: the curves' (mirrored with "flip-curve"). */
    void LeaveCurveProjection();
    /** The bits of a float, for CollectPictureState. */
    static std::uint32_t Bits(float value);

    /** What the render thread draws. */
    struct Frame
    {
        std::vector<std::vector<float>> mDbLevels;
        std::vector<char> mDrawn;
        std::vector<float> mMinorLineX, mMinorLineShort, mLabelX;
        float mMinDb = -160.0f, mMaxDb = 0.0f;
        std::size_t mNbPoints = 0;
        float mLabelHeight = 14.0f;
        int mWidth = 0, mHeight = 0;
        /** Moves with every frame published. */
        std::uint32_t mSerial = 0;
    };

    std::size_t mNbPoints = 0;
    float mPaddingRatio = 0.0f;
    float mSampleRate = 0.0f;
    float mMinFrequency = 1.0f, mMaxFrequency = 22050.0f;
    float mFLow = 1.0f, mFHigh = 22050.0f;
    bool mLogFrequencyAxis = true;
    std::vector<float> mPointFrequencies;
    int mPullPeriodMs = 10;

private:
    /** One analysed stream: its reader and the frame being filled. */
    struct Stream : StreamReader::Listener
    {
        Spectrum* mOwner = nullptr;
        std::size_t mIndex = 0;
        std::shared_ptr<StreamReader> mReader;
        std::vector<float> mFrame;
        std::size_t mFill = 0;
        std::vector<float> mOverlap;
        std::vector<float> mSmoothed;
        std::vector<float> mDbLevels;
        bool mShown = true;
        bool mHasData = false;
        bool mRan = false;
        juce::Colour mCurveColour{0xFFFFE4C4u};
        juce::Colour mOutlineColour{0xFFFFE4C4u};
        void OnStreamValues(const float* values, std::uint32_t count) override;
    };

    void Bind(std::size_t stream);
    void RunFrame(Stream& stream);
    void ComputeBandEdges();
    void ComputeGrid();
    void BuildCurveGeometry(std::size_t stream, const Frame& frame, float bottom, float top);

    DeclarativeUI::IParameterControllerGenerator* mGenerator;
    std::vector<std::unique_ptr<Stream>> mStreams;
    float mAlphaOrder = 4.0f;

    std::size_t mWindowSizeSamples = 16384;
    std::size_t mFftSize = 0;
    std::size_t mHopSize = 0;
    float mOverlapFactor = -1.0f;
    float mHopSizeMs = -1.0f;
    float mTimeAverageMs = 70.0f;
    float mSmoothingCoef = 1.0f;
    bool mWindowFollowsSampleRate = false;
    std::unique_ptr<RealFFT> mFft;
    float* mFftInput = nullptr;
    float* mFftOutput = nullptr;
    std::size_t mFftBufferSize = 0;
    std::vector<float> mWindow;
    float mWindowGain = 1.0f;
    float mBinWidth = 0.0f;
    std::vector<float> mBinMagnitudes;
    std::vector<float> mBandEdges;
    std::vector<float> mBandValues;
    float mTiltAmount = 0.0f;
    float mTiltCenterFrequency = 1000.0f;
    std::vector<float> mTiltGains;

    SpectrumDisplayMode mDisplayMode = SpectrumDisplayMode::Curve;
    float mMinDb = -160.0f, mMaxDb = 0.0f;
    bool mDbAutoScale = false;
    int mDbLinesInterval = 12;
    bool mExpAlphaMapping = false;
    float mCurveThickness = 4.0f;
    bool mClipCurveInBounds = true;
    bool mFlipCurve = false;
    bool mFillPrettyAlpha = false;
    bool mShowFrequencyLabels = true, mShowVerticalLines = true, mShowAmplitudeLabels = true;
    bool mFrequencyLabelsOnTop = true;
    juce::Colour mGridColour{0xFF4F4F4Fu}, mGridHighlightColour{0xFF717171u}, mBoldLinesColour{0xFF717171u},
        mAmplitudeLabelsColour{0xFF717171u};

    std::vector<float> mMinorLineX, mMinorLineShort, mLabelX;
    std::vector<std::string> mLabelTexts;

    PublishedFrame<Frame> mFrame{[](Frame&) {}};
    std::uint32_t mPublished = 0;
    KeptPicture mPicture;
    /** The pull timer, running while the widget shows. */
    TimerWhileShowing mPulling{*this, *this};
    std::atomic<bool> mKeepsPicture{true};
    /** Render thread only: what the kept picture was drawn from, and its number. */
    std::vector<std::uint32_t> mPictureState, mDrawnState;
    std::uint64_t mPictureSource = 0;
    /** Render thread only: the geometry rebuilt each OpenGL frame. */
    std::vector<juce::Point<float>> mCurvePoints;
    std::vector<float> mCurveStrip, mFillPolygon, mAlphaLevels;
};

} // namespace Quilvane::JuceQuilvaneLib
