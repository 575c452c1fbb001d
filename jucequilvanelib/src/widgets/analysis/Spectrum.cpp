#include "widgets/analysis/Spectrum.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "graphics/OpenGLGraphicalUtility.h"
#include "graphics/QuilvaneContext.h"

#include "CException.h"

#include <ipps.h>
#include <juce_opengl/juce_opengl.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr const char* kSpectrumSource = "jucequilvanelib/src/widgets/analysis/Spectrum";
constexpr double kSpectrumFloatMax = std::numeric_limits<float>::max();
/** The highest rate the engine runs at: a hop must hold a sample there. */
constexpr float kHighestRate = 192000.0f;

bool IsPowerOfTwo(std::size_t n)
{
    return n != 0 && (n & (n - 1)) == 0;
}

int OrderOf(std::size_t n)
{
    int order = 0;
    while ((std::size_t{1} << order) < n)
        ++order;
    return order;
}
} // namespace

// ---------------------------------------------------------------- RealFFT

RealFFT::RealFFT(std::size_t size)
{
    if (!IsPowerOfTwo(size) || size < 2)
        return;
    const int order = OrderOf(size);
    int setupSize = 0;
    int initSize = 0;
    int workSize = 0;
    if (ippsFFTGetSize_R_32f(order, IPP_FFT_NODIV_BY_ANY, ippAlgHintNone, &setupSize, &initSize, &workSize) !=
        ippStsNoErr)
        return;
    mSetupMemory = ippsMalloc_8u(std::max(setupSize, 1));
    Ipp8u* init = initSize > 0 ? ippsMalloc_8u(initSize) : nullptr;
    mWork = ippsMalloc_8u(std::max(workSize, 1));
    IppsFFTSpec_R_32f* setup = nullptr;
    if (mSetupMemory != nullptr && mWork != nullptr &&
        ippsFFTInit_R_32f(&setup, order, IPP_FFT_NODIV_BY_ANY, ippAlgHintNone, mSetupMemory, init) == ippStsNoErr)
        mSetup = setup;
    ippsFree(init);
}

RealFFT::~RealFFT()
{
    ippsFree(mWork);
    ippsFree(mSetupMemory);
}

void RealFFT::Forward(const float* input, float* output) const
{
    if (mSetup != nullptr)
        ippsFFTFwd_RToCCS_32f(input, output, mSetup, mWork);
}

// ---------------------------------------------------------------- Spectrum

float Spectrum::FastLog2(float x)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &x, sizeof(bits));
    const auto exponent = static_cast<float>(static_cast<int>((bits >> 23) & 0xffu) - 127);
    bits = (bits & 0x007fffffu) | 0x3f800000u;
    float mantissa = 0.0f;
    std::memcpy(&mantissa, &bits, sizeof(bits));
    const float m = mantissa - 1.0f;
    return exponent + m * (1.442695f + m * (-0.6067376f + m * 0.16404256f));
}

Spectrum::Spectrum(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                   std::vector<unsigned>&& paramIds, float alphaMappingOrder, std::size_t streamCount)
    : SmartComponent(name), IViewControlled(generator, paramIds, this, 0), mGenerator(generator),
      mAlphaOrder(alphaMappingOrder)
{
    mRendersWithOpenGL = true;
    // The first entries are the streams; a subclass binds its own after them.
    for (std::size_t k = 0; k < std::min(streamCount, paramIds.size()); ++k)
    {
        auto stream = std::make_unique<Stream>();
        stream->mOwner = this;
        stream->mIndex = k;
        mStreams.push_back(std::move(stream));
    }
}

Spectrum::~Spectrum()
{
    stopTimer();
    for (const auto& stream : mStreams)
        if (stream->mReader)
            stream->mReader->RemoveListener(stream.get());
    ippsFree(mFftInput);
    ippsFree(mFftOutput);
}

std::unique_ptr<DeclarativeUI::SmartComponent> Spectrum::Create(const rapidxml::xml_node<>* element,
                                                                const std::string& name, DeclarativeUI::SShared& shared)
{
    std::vector<unsigned> ids = DeclarativeUI::AddMultipleParameterNodes(element, "param", shared);
    if (ids.empty())
        throw CException(name + ": Stream parameter ID is mandatory.", kSpectrumSource, __LINE__);
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const auto order = static_cast<float>(
        XMLUtils::GetDoubleAttributeMax("alpha-mapping-order", element, style, shared, 4.0, kSpectrumFloatMax));
    if (order == 0.0f)
        throw CException(name + ": Exponential mapping can't have 0 order (not defined)", kSpectrumSource, __LINE__);
    const std::size_t count = ids.size();
    auto spectrum = std::make_unique<Spectrum>(name, shared.mParamGenerator, std::move(ids), order);
    spectrum->SetSpecificAttributes(element, name, shared, count);
    return spectrum;
}

void Spectrum::SetSpecificAttributes(const rapidxml::xml_node<>* element, const std::string& id,
                                     DeclarativeUI::SShared& shared, std::size_t streamCount)
{
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const auto number = [&](const char* name, double fallback) {
        return static_cast<float>(
            XMLUtils::GetDoubleAttributeMax(name, element, style, shared, fallback, kSpectrumFloatMax));
    };
    const auto flag = [&](const char* name, bool fallback) {
        return XMLUtils::GetBoolAttribute(name, element, style, shared, fallback);
    };
    const auto colour = [&](const std::string& name, juce::Colour fallback) {
        return AColour::FindColourAttribute(name, element, style, shared).value_or(fallback);
    };
    const auto text = [&](const char* name) {
        return XMLUtils::GetExpandedAttribute(element, name, shared, std::string(), style);
    };
    const bool shown = flag("display-spectrum", true);
    for (std::size_t k = 0; k < mStreams.size(); ++k)
    {
        const std::string suffix = streamCount == 1 ? std::string() : "-" + std::to_string(k + 1);
        mStreams[k]->mShown = shown;
        mStreams[k]->mCurveColour = colour("spectrum-color" + suffix, juce::Colour(0xFFFFE4C4u));
        mStreams[k]->mOutlineColour = colour("spectrum-outline-color" + suffix, juce::Colour(0xFFFFE4C4u));
    }
    mGridColour = colour("grid-color", juce::Colour(0xFF4F4F4Fu));
    mGridHighlightColour = colour("grid-highlight-color", juce::Colour(0xFF717171u));
    mBoldLinesColour = colour("bold-lines-highlight-color", mGridHighlightColour);
    mAmplitudeLabelsColour = colour("amplitude-labels-color", mGridHighlightColour);
    const int window = XMLUtils::GetIntAttributeMax("window-size-samples", element, style, shared, 16384, INT_MAX);
    // A window of fewer than two points has no frame to transform.
    if (window < 2 || !IsPowerOfTwo(static_cast<std::size_t>(window)))
        throw CException(id + ": Parameter window-size-samples must be a power of two." +
                             (window < 2 ? " It must hold at least 2 points." : ""),
                         kSpectrumSource, __LINE__);
    mWindowSizeSamples = static_cast<std::size_t>(window);
    mDbAutoScale = flag("db-auto-scale", false);
    if (mDbAutoScale)
    {
        mMinDb = std::numeric_limits<float>::max();
        mMaxDb = -std::numeric_limits<float>::max();
    }
    else
    {
        mMinDb = number("min-db", -160.0);
        mMaxDb = number("max-db", 0.0);
    }
    mExpAlphaMapping = flag("want-exp-alpha-mapping", false);
    const std::string axis = text("frequency-axis");
    if (!axis.empty())
    {
        if (axis != "log" && axis != "lin")
            throw CException(id + ": Parameter frequency-axis has unknown value: " + axis + ". Can only be log or lin",
                             kSpectrumSource, __LINE__);
        mLogFrequencyAxis = axis == "log";
    }
    mOverlapFactor = number("overlap-factor", -1.0);
    mHopSizeMs = number("hop-size-ms", -1.0);
    if (mOverlapFactor > 0.0f && mHopSizeMs > 0.0f)
        throw CException(id + ": hop-size and overlap-factor are exclusive.", kSpectrumSource, __LINE__);
    // A hop must be at least one sample and at most the window.
    if (mOverlapFactor >= 0.0f && mOverlapFactor < 1.0f)
        throw CException(id +
                             ": Parameter overlap-factor must be at least 1 (a hop between one sample and the window).",
                         kSpectrumSource, __LINE__);
    if (mHopSizeMs >= 0.0f && mHopSizeMs * 0.001f * kHighestRate < 1.0f)
        throw CException(id + ": Parameter hop-size-ms is shorter than one sample.", kSpectrumSource, __LINE__);
    mPaddingRatio = number("padding-ratio", 0.0);
    if (mPaddingRatio < 0.0f || mPaddingRatio >= 0.5f)
        throw CException(id + ": Parameter padding-ratio must lie between 0 and 0.5 (fewer than 2 display points).",
                         kSpectrumSource, __LINE__);
    const std::string mode = text("display-mode");
    if (!mode.empty())
    {
        static const char* const kModes[] = {"curve", "gradient", "plain-curve", "curve-gradient",
                                             "plain-curve-outlined"};
        const auto found = std::find(std::begin(kModes), std::end(kModes), mode);
        if (found == std::end(kModes))
            throw CException(id + ": Parameter display-mode has unknown value: " + mode +
                                 ". Can only be curve, curve-gradient or gradient",
                             kSpectrumSource, __LINE__);
        mDisplayMode = static_cast<SpectrumDisplayMode>(found - std::begin(kModes));
    }
    mFillPrettyAlpha = flag("fill-pretty-alpha", false);
    mShowFrequencyLabels = flag("display-frequency-labels", true);
    mShowVerticalLines = flag("display-vertical-lines", true);
    mShowAmplitudeLabels = flag("display-amplitude-labels", true);
    mFrequencyLabelsOnTop = flag("frequency-labels-on-top", true);
    mFlipCurve = flag("flip-curve", false);
    mMinFrequency = std::max(1.0f, number("min-frequency", 1.0));
    const int interval = XMLUtils::GetIntAttributeMax("db-lines-interval", element, style, shared, 12, INT_MAX);
    if (interval < 1)
        throw CException(id + ": Parameter db-lines-interval must be at least 1: " + std::to_string(interval),
                         kSpectrumSource, __LINE__);
    mDbLinesInterval = interval;
    mClipCurveInBounds = flag("clip-curve-in-bounds", true);
    mMaxFrequency = std::min(22050.0f, number("max-frequency", 22050.0));
    mTimeAverageMs = number("time-avg-ms", 70.0);
    mPullPeriodMs = XMLUtils::GetIntAttributeMax("pull-period-ms", element, style, shared, 10, INT_MAX);
    mCurveThickness = number("spectrum-curve-thickness", 4.0);
    mWindowFollowsSampleRate = flag("window-size-follows-sample-rate", false);
    mTiltAmount = number("tilt-amount", 0.0);
    mTiltCenterFrequency = number("tilt-center-frequency", 1000.0);
}

bool Spectrum::IsBound() const
{
    return !mStreams.empty() && std::all_of(mStreams.begin(), mStreams.end(),
                                            [](const std::unique_ptr<Stream>& s) { return s->mReader != nullptr; });
}

void Spectrum::Bind(std::size_t k)
{
    Stream& stream = *mStreams[k];
    if (stream.mReader)
        return;
    // The ring comes from the controller, by the stream parameter's id.
    stream.mReader =
        StreamReader::For(mGenerator != nullptr ? mGenerator->GetStreamFifo(GetParamIdFromIdx(k)) : nullptr);
    if (!stream.mReader)
        return;
    stream.mReader->AddListener(&stream);
    const float rate = stream.mReader->GetSampleRate();
    if (rate > 0.0f && rate != mSampleRate)
        PrepareAnalysis(rate);
}

void Spectrum::UpdateViewFromModel(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= mStreams.size())
        return;
    Bind(static_cast<std::size_t>(index));
    mPulling.Start(mPullPeriodMs);
}

void Spectrum::UpdateAfterChildrenLoading()
{
    for (std::size_t k = 0; k < mStreams.size(); ++k)
        UpdateViewFromModel(static_cast<int>(k));
}

void Spectrum::InitAfterAllGUILoaded(DeclarativeUI::SShared& /*shared*/)
{
    mPulling.Start(mPullPeriodMs);
}

void Spectrum::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    ApplyWidth();
}

void Spectrum::resized()
{
    SmartComponent::resized();
    ApplyWidth();
}

void Spectrum::ApplyWidth()
{
    ResizeDisplayPoints(static_cast<std::size_t>(
        std::max(0, static_cast<int>((1.0f - 2.0f * mPaddingRatio) * static_cast<float>(getWidth())))));
    PrepareAnalysis(mSampleRate);
}

void Spectrum::mouseDown(const juce::MouseEvent& /*event*/)
{
    if (!mDbAutoScale)
        return;
    mMinDb = std::numeric_limits<float>::max();
    mMaxDb = -std::numeric_limits<float>::max();
    PublishFrame();
    repaint();
}

void Spectrum::ResizeDisplayPoints(std::size_t count)
{
    mNbPoints = count;
    for (const auto& stream : mStreams)
    {
        stream->mDbLevels.assign(count, kSilentDb);
        stream->mSmoothed.assign(count, 0.0f);
    }
    mCurvePoints.reserve(count);
    mCurveStrip.reserve(14 * count + 28);
    mFillPolygon.reserve(2 * count + 8);
    mAlphaLevels.reserve(count);
}

void Spectrum::PrepareAnalysis(float sampleRate)
{
    if (sampleRate <= 0.0f)
        return;
    mSampleRate = sampleRate;
    std::size_t n = mWindowSizeSamples;
    if (mWindowFollowsSampleRate)
    {
        const int k = static_cast<int>(std::lround(std::log2(sampleRate / 44100.0f)));
        n <<= std::max(0, k);
    }
    if (n != mFftSize || !mFft)
    {
        mFftSize = n;
        mFft = std::make_unique<RealFFT>(n);
        ippsFree(mFftInput);
        ippsFree(mFftOutput);
        mFftInput = ippsMalloc_32f(static_cast<int>(n));
        mFftOutput = ippsMalloc_32f(static_cast<int>(n + 4));
        ippsZero_32f(mFftInput, static_cast<int>(n));
        ippsZero_32f(mFftOutput, static_cast<int>(n + 4));
        mWindow.resize(n);
        double sum = 0.0;
        for (std::size_t i = 0; i < n; ++i)
        {
            mWindow[i] = static_cast<float>(0.5 - 0.5 * std::cos(2.0 * juce::MathConstants<double>::pi *
                                                                 static_cast<double>(i) / static_cast<double>(n - 1)));
            sum += mWindow[i];
        }
        mWindowGain = static_cast<float>(static_cast<double>(n) / sum);
    }
    // The hop lies between one sample and the window, whatever the attributes.
    std::size_t hop = n / 2;
    if (mOverlapFactor >= 0.0f)
        hop = static_cast<std::size_t>(static_cast<float>(n) / mOverlapFactor);
    else if (mHopSizeMs >= 0.0f)
        hop = std::min(n, static_cast<std::size_t>(sampleRate * mHopSizeMs * 0.001f));
    mHopSize = std::clamp<std::size_t>(hop, 1, n);
    for (const auto& stream : mStreams)
    {
        stream->mFrame.resize(2 * n, 0.0f);
        stream->mOverlap.resize(n - mHopSize);
        stream->mFill = std::min(stream->mFill, n - 1);
    }
    // The hop's duration: the one given, else the real one.
    const float hopMs = mHopSizeMs >= 0.0f ? mHopSizeMs : 1000.0f * static_cast<float>(mHopSize) / sampleRate;
    mSmoothingCoef = mTimeAverageMs > 0.0f ? 1.0f - std::exp(-2.2f * hopMs / mTimeAverageMs) : 1.0f;
    mBinMagnitudes.assign(n / 2 + 1, 0.0f);
    mBandValues.assign(mNbPoints, 0.0f);
    mTiltGains.assign(mNbPoints, 1.0f);
    mBinWidth = (sampleRate / 2.0f) / static_cast<float>(n / 2);
    mFLow = mMinFrequency;
    mFHigh = std::min(mMaxFrequency, sampleRate / 2.0f - std::ceil(mBinWidth));
    const std::size_t p = mNbPoints;
    mPointFrequencies.assign(p, mFLow);
    if (p >= 2)
    {
        const double last = static_cast<double>(p - 1);
        const double ratio = std::pow(10.0, (std::log10(mFHigh) - std::log10(mFLow)) / last);
        for (std::size_t i = 0; i < p; ++i)
            mPointFrequencies[i] = mLogFrequencyAxis
                                       ? static_cast<float>(mFLow * std::pow(ratio, static_cast<double>(i)))
                                       : static_cast<float>(mFLow + static_cast<double>(i) * (mFHigh - mFLow) / last);
        mPointFrequencies[p - 1] = mFHigh;
    }
    ComputeBandEdges();
    if (mTiltAmount != 0.0f)
        for (std::size_t i = 0; i < p; ++i)
            mTiltGains[i] =
                std::exp2(std::log2(mPointFrequencies[i] / mTiltCenterFrequency) * mTiltAmount * 0.1660964f);
    ComputeGrid();
    PublishFrame();
}

void Spectrum::ComputeBandEdges()
{
    const std::size_t p = mNbPoints;
    mBandEdges.assign(p + 1, 0.0f);
    if (p < 2)
        return;
    const float topLimit = mSampleRate / 2.0f - std::ceil(mBinWidth);
    const float u = FastLog10(mFHigh / mFLow) / static_cast<float>(p);
    const float d = (mFHigh - mFLow) / static_cast<float>(p - 1);
    const float half = std::pow(10.0f, u / 2.0f);
    float first = mLogFrequencyAxis ? mFLow / half : mFLow - d / 2.0f;
    float last = mLogFrequencyAxis ? mFHigh * half : mFHigh + d / 2.0f;
    std::size_t start = 0;
    std::size_t m = p + 1;
    if (first < 0.0f)
    {
        mBandEdges[0] = 0.0f;
        first = mFLow + d / 2.0f;
        start = 1;
        m = p;
    }
    if (last > topLimit)
    {
        mBandEdges[p] = topLimit;
        last = mLogFrequencyAxis ? mFHigh / half : mFHigh - d / 2.0f;
        --m;
    }
    for (std::size_t j = 0; j < m; ++j)
    {
        const float t = m > 1 ? static_cast<float>(j) / static_cast<float>(m - 1) : 0.0f;
        mBandEdges[start + j] = mLogFrequencyAxis ? first * std::pow(last / first, t) : first + (last - first) * t;
    }
}

void Spectrum::ComputeGrid()
{
    mMinorLineX.clear();
    mMinorLineShort.clear();
    mLabelX.clear();
    mLabelTexts.clear();
    const std::size_t p = mNbPoints;
    if (p < 2)
        return;
    if (mLogFrequencyAxis)
    {
        const float a = static_cast<float>(p - 1) * 0.30103f / FastLog10(mFHigh / mFLow);
        const float b = FastLog2(1.0f / mFLow) * a;
        const auto x = [&](float f) { return FastLog2(f) * a + b; };
        const int count = static_cast<int>(std::floor(mFHigh * 0.0001f - 1.0f)) -
                          static_cast<int>(std::ceil(mFLow * 0.1f - 1.0f)) + 27;
        long g = static_cast<long>(std::ceil(mFLow * 0.1f + 0.000001f)) * 10;
        long decade = 100;
        long step = 10;
        for (int i = 0; i < count; ++i)
        {
            long f = g;
            if (g >= decade)
            {
                f = 2 * decade;
                step *= 10;
                decade *= 10;
            }
            mMinorLineX.push_back(x(static_cast<float>(f)));
            const long q = f / step;
            mMinorLineShort.push_back(q == 8 || q == 9 ? 1.0f : 0.0f);
            g = f + step;
        }
        for (const float f : {100.0f, 1000.0f, 10000.0f})
        {
            mLabelX.push_back(x(f));
            mLabelTexts.push_back(f < 1000.0f ? std::to_string(static_cast<unsigned>(f)) + "Hz"
                                              : std::to_string(static_cast<unsigned>(f * 0.001f)) + "kHz");
        }
        return;
    }
    const int span = static_cast<int>(std::floor(mFHigh * 0.001f)) - static_cast<int>(std::floor(mFLow * 0.001f));
    const int labels = static_cast<int>(std::floor(0.2f * static_cast<float>(span)));
    const auto x = [&](float f) { return (f - mFLow) * static_cast<float>(p) / (mFHigh - mFLow); };
    float f = 1000.0f;
    for (int i = 0; i < span - labels; ++i)
    {
        mMinorLineX.push_back(x(f));
        mMinorLineShort.push_back(0.0f);
        f += std::fmod((f + 1000.0f) * 0.001f, 5.0f) < 0.5f ? 2000.0f : 1000.0f;
    }
    for (int i = 0; i < labels; ++i)
    {
        const float at = 5000.0f * static_cast<float>(i + 1);
        mLabelX.push_back(x(at));
        mLabelTexts.push_back(std::to_string(static_cast<unsigned>(at * 0.001f)) + "kHz");
    }
}

void Spectrum::Stream::OnStreamValues(const float* values, std::uint32_t count)
{
    const std::size_t n = mOwner->mFftSize;
    if (n == 0 || mFrame.size() < n)
        return;
    while (count > 0)
    {
        const std::size_t c = std::min<std::size_t>(count, n - mFill);
        std::copy(values, values + c, mFrame.begin() + static_cast<std::ptrdiff_t>(mFill));
        mFill += c;
        values += c;
        count -= static_cast<std::uint32_t>(c);
        if (mFill >= n)
            mOwner->RunFrame(*this);
    }
}

void Spectrum::RunFrame(Stream& stream)
{
    const std::size_t n = mFftSize;
    const std::size_t h = mHopSize;
    float* frame = stream.mFrame.data();
    std::copy(frame + h, frame + n, stream.mOverlap.begin());
    float sum = 0.0f;
    for (std::size_t i = 0; i < n; ++i)
    {
        frame[i] *= mWindow[i];
        sum += frame[i];
    }
    const std::size_t p = mNbPoints;
    const std::size_t bins = n / 2;
    if (sum != 0.0f && stream.mShown && mFft && mFft->IsValid() && p >= 2)
    {
        ippsCopy_32f(frame, mFftInput, static_cast<int>(n));
        mFft->Forward(mFftInput, mFftOutput);
        for (std::size_t b = 0; b <= bins; ++b)
        {
            const float re = mFftOutput[2 * b];
            const float im = mFftOutput[2 * b + 1];
            mBinMagnitudes[b] = std::sqrt(re * re + im * im);
        }
        const auto at = [&](float x, std::size_t i) {
            const std::size_t next = std::min(i + 1, bins);
            return mBinMagnitudes[i] + (mBinMagnitudes[next] - mBinMagnitudes[i]) * (x - static_cast<float>(i));
        };
        float peak = 0.0f;
        for (std::size_t j = 0; j < p; ++j)
        {
            const float x0 = std::max(0.0f, mBandEdges[j] / mBinWidth);
            const float x1 = std::max(0.0f, mBandEdges[j + 1] / mBinWidth);
            const std::size_t i0 = std::min(static_cast<std::size_t>(x0), bins);
            const std::size_t i1 = std::min(static_cast<std::size_t>(x1), bins);
            float g = std::max(at(x0, i0), at(x1, i1));
            for (std::size_t i = i0 + 1; i <= i1; ++i)
                g = std::max(g, mBinMagnitudes[i]);
            peak = std::max(peak, g);
            mBandValues[j] = mTiltAmount != 0.0f ? g * mTiltGains[j] : g;
        }
        const float scale = mWindowGain / static_cast<float>(n / 2);
        for (std::size_t j = 0; j < p; ++j)
        {
            float& level = stream.mSmoothed[j];
            level += (mBandValues[j] * scale - level) * mSmoothingCoef;
            stream.mDbLevels[j] = level > 0.0f ? 20.0f * std::log10(level) : kSilentDb;
        }
        stream.mHasData = true;
    }
    else if (stream.mShown)
    {
        bool any = false;
        for (std::size_t j = 0; j < stream.mSmoothed.size(); ++j)
        {
            float& level = stream.mSmoothed[j];
            level *= 1.0f - mSmoothingCoef;
            stream.mDbLevels[j] = level > 0.0f ? 20.0f * std::log10(level) : kSilentDb;
            any = any || stream.mDbLevels[j] > kSilentDb;
        }
        stream.mHasData = any;
    }
    std::copy(stream.mOverlap.begin(), stream.mOverlap.end(), stream.mFrame.begin());
    stream.mFill -= h;
    std::fill(stream.mFrame.begin() + static_cast<std::ptrdiff_t>(n), stream.mFrame.end(), 0.0f);
    stream.mRan = true;
}

bool Spectrum::PullStreams()
{
    bool ran = false;
    for (const auto& stream : mStreams)
        if (stream->mReader)
            stream->mReader->Pull();
    // A reader shared with another widget may have handed this one values
    // during the other's pull: those frames count too.
    for (const auto& stream : mStreams)
    {
        ran = ran || stream->mRan;
        stream->mRan = false;
    }
    if (ran)
        PublishFrame();
    return ran;
}

void Spectrum::timerCallback()
{
    for (std::size_t k = 0; k < mStreams.size(); ++k)
        Bind(k);
    if (!isShowing() || !IsBound())
        return;
    if (!PullStreams())
        return;
    if (mDisplayMode != SpectrumDisplayMode::Gradient && mShowAmplitudeLabels)
        repaint(0, 0, std::min(getWidth(), static_cast<int>(3.0f * LabelHeight())), getHeight());
    RequestOpenGLRepaint();
}

void Spectrum::PublishFrame()
{
    Frame& frame = mFrame.Back();
    frame.mDbLevels.resize(mStreams.size());
    frame.mDrawn.resize(mStreams.size());
    for (std::size_t k = 0; k < mStreams.size(); ++k)
    {
        const Stream& stream = *mStreams[k];
        frame.mDbLevels[k].assign(stream.mDbLevels.begin(), stream.mDbLevels.end());
        frame.mDrawn[k] = stream.mHasData && stream.mShown ? 1 : 0;
        if (mDbAutoScale && frame.mDrawn[k] != 0)
            for (const float d : stream.mDbLevels)
            {
                mMinDb = std::max(std::min(mMinDb, d), -280.0f);
                mMaxDb = std::min(std::max(mMaxDb, d), 36.0f);
            }
    }
    frame.mMinorLineX.assign(mMinorLineX.begin(), mMinorLineX.end());
    frame.mMinorLineShort.assign(mMinorLineShort.begin(), mMinorLineShort.end());
    frame.mLabelX.assign(mLabelX.begin(), mLabelX.end());
    frame.mMinDb = mMinDb;
    frame.mMaxDb = mMaxDb;
    frame.mNbPoints = mNbPoints;
    frame.mLabelHeight = LabelHeight();
    frame.mWidth = getWidth();
    frame.mHeight = getHeight();
    frame.mSerial = ++mPublished;
    mFrame.Publish();
}

std::pair<float, float> Spectrum::DrawnRange(float minDb, float maxDb) const
{
    if (maxDb == -std::numeric_limits<float>::max() || minDb == std::numeric_limits<float>::max())
        return {-180.0f, -220.0f};
    return {std::min(maxDb, 36.0f), std::max(minDb, -280.0f)};
}

float Spectrum::LabelHeight() const
{
    // The text style's size (14 when none is set), read on the message thread.
    const float font = GetDrawable().GetTextPart().GetFontSize();
    return font > 0.0f ? font : 14.0f;
}

void Spectrum::PaintBackground(juce::Graphics& g)
{
    const float h = LabelHeight();
    const int height = getHeight();
    g.setFont(GetDrawable().GetTextPart().GetFont().withHeight(h));
    if (mShowFrequencyLabels)
    {
        g.setColour(mGridHighlightColour);
        for (std::size_t i = 0; i < mLabelX.size(); ++i)
        {
            const float x = mLabelX[i];
            if (mFrequencyLabelsOnTop)
                g.drawText(mLabelTexts[i], static_cast<int>(x - 50.0f), 0, 100, static_cast<int>(h),
                           juce::Justification::centred, false);
            else
                g.drawText(mLabelTexts[i], static_cast<int>(x - 50.0f),
                           static_cast<int>(static_cast<float>(height) - 0.8f * h), 100, static_cast<int>(h),
                           juce::Justification::centredBottom, false);
        }
    }
    if (mDisplayMode == SpectrumDisplayMode::Gradient || !mShowAmplitudeLabels)
        return;
    g.setColour(mAmplitudeLabelsColour);
    const auto [top, bottom] = DrawnRange(mMinDb, mMaxDb);
    if (!(top > bottom))
        return;
    const int t = static_cast<int>(top);
    const int b = static_cast<int>(bottom);
    for (int v = t - t % mDbLinesInterval; v > b; v -= mDbLinesInterval)
    {
        if (v == t)
            continue;
        const float y = (top - static_cast<float>(v)) * static_cast<float>(height) / (top - bottom);
        if (y <= 1.1f * h)
            continue;
        const float rowTop = mFlipCurve ? static_cast<float>(height) - (y - h / 2.0f + h) : y - h / 2.0f;
        g.drawText(std::to_string(v) + "dB", 0, static_cast<int>(rowTop), static_cast<int>(3.0f * h),
                   static_cast<int>(h), juce::Justification::centredRight, false);
    }
}

void Spectrum::BuildCurveGeometry(std::size_t k, const Frame& frame, float bottom, float top)
{
    const std::vector<float>& levels = frame.mDbLevels[k];
    const auto height = static_cast<float>(frame.mHeight);
    const float range = top - bottom;
    mCurvePoints.clear();
    mAlphaLevels.clear();
    for (std::size_t i = 0; i < levels.size(); ++i)
    {
        const float d = levels[i];
        if (mDisplayMode == SpectrumDisplayMode::Gradient)
        {
            const float y = range > 0.0f ? (std::clamp(d, bottom, top) - bottom) / range : 0.0f;
            mAlphaLevels.push_back(
                mExpAlphaMapping ? (std::exp(y * mAlphaOrder) - 1.0f) / (std::exp(mAlphaOrder) - 1.0f) : y);
            continue;
        }
        float y = mClipCurveInBounds ? std::clamp(d, bottom, top) : d;
        y = range > 0.0f ? (y - bottom) * height / range : 0.0f;
        mCurvePoints.emplace_back(static_cast<float>(i), y);
        // The fill's columns take their opacity from the curve's height.
        mAlphaLevels.push_back(height > 0.0f ? std::clamp(y / height, 0.0f, 1.0f) : 0.0f);
    }
    if (mDisplayMode == SpectrumDisplayMode::Gradient)
        return;
    if (mDisplayMode == SpectrumDisplayMode::Curve || mDisplayMode == SpectrumDisplayMode::PlainCurveOutlined)
        OpenGLGraphicalUtility::PathToVertices(mCurvePoints, mCurveStrip, GetRenderScale() * mCurveThickness);
    if (mDisplayMode != SpectrumDisplayMode::Curve)
    {
        mFillPolygon.clear();
        for (const juce::Point<float>& point : mCurvePoints)
        {
            mFillPolygon.push_back(point.x);
            mFillPolygon.push_back(point.y);
        }
        mFillPolygon.insert(mFillPolygon.end(), {static_cast<float>(frame.mNbPoints), 0.0f, 0.0f, 0.0f});
    }
}

bool Spectrum::DrawsWithBackgroundColour() const
{
    return mKeepsPicture.load() && !mPicture.HasFailed() && GetCurrentDrawable().GetBackground().GetColour().isOpaque();
}

void Spectrum::OnOpenGLContextClosing()
{
    mPicture.Release();
    SmartComponent::OnOpenGLContextClosing();
}

std::uint32_t Spectrum::Bits(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

void Spectrum::CollectPictureState(std::vector<std::uint32_t>& state)
{
    state.push_back(mFrame.Latest().mSerial);
    state.push_back(Bits(GetRenderScale()));
    for (const juce::Colour colour : {mGridColour, mBoldLinesColour})
        state.push_back(colour.getARGB());
    for (const auto& stream : mStreams)
    {
        state.push_back(stream->mCurveColour.getARGB());
        state.push_back(stream->mOutlineColour.getARGB());
    }
}

void Spectrum::RenderOpenGLWithinParentContext()
{
    if (GetRenderingContext() == nullptr)
        return;
    // While the picture is kept the widget fills its own background (the
    // views' pass then does not): the copy covers the whole viewport.
    if (DrawsWithBackgroundColour())
    {
        static const std::string kDefault = "common/Default";
        GetRenderingContext()->UseShaderProgram(kDefault);
        const juce::Colour background = GetCurrentDrawable().GetBackground().GetColour();
        mPictureState.clear();
        CollectPictureState(mPictureState);
        if (mPictureState != mDrawnState)
        {
            mDrawnState = mPictureState;
            ++mPictureSource;
        }
        // A copied frame leaves the projection a drawn one does.
        if (mPicture.Show(mPictureSource, background, [this] { DrawPicture(); }))
        {
            LeaveCurveProjection();
            return;
        }
        KeptPicture::FillViewport(background);
    }
    DrawPicture();
}

namespace
{
/** Sets the pixel projection over a frame of that size; false, setting
    nothing, for a frame without one. */
bool ProjectOverFrame(int width, int height)
{
    if (width <= 0 || height <= 0)
        return false;
    OpenGLGraphicalUtility::SetPixelProjection(static_cast<float>(width), static_cast<float>(height));
    return true;
}
} // namespace

void Spectrum::LeaveCurveProjection()
{
    using namespace juce::gl;
    const Frame& frame = mFrame.Latest();
    if (!ProjectOverFrame(frame.mWidth, frame.mHeight))
        return;
    const auto width = static_cast<float>(frame.mWidth);
    const auto height = static_cast<float>(frame.mHeight);
    if (mFlipCurve)
    {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, width, height, 0, -1, 1);
    }
    glMatrixMode(GL_PROJECTION);
}

void Spectrum::DrawPicture()
{
    using namespace juce::gl;
    const Frame& frame = mFrame.Latest();
    if (!ProjectOverFrame(frame.mWidth, frame.mHeight))
        return;
    const auto width = static_cast<float>(frame.mWidth);
    const auto height = static_cast<float>(frame.mHeight);
    const float s = GetRenderScale();
    const float h = frame.mLabelHeight;
    const auto p = static_cast<float>(frame.mNbPoints);
    const auto [top, bottom] = DrawnRange(frame.mMinDb, frame.mMaxDb);
    if (mDisplayMode != SpectrumDisplayMode::Gradient && top > bottom)
    {
        OpenGLGraphicalUtility::SetColour(mGridColour);
        const float margin = mShowAmplitudeLabels ? 3.2f * h : 0.0f;
        const int t = static_cast<int>(top);
        const int b = static_cast<int>(bottom);
        for (int v = t - t % mDbLinesInterval; v > b; v -= mDbLinesInterval)
        {
            if (v == t)
                continue;
            const float y = (static_cast<float>(v) - bottom) * height / (top - bottom);
            if (height - y <= 1.1f * h)
                continue;
            if (mFlipCurve)
                glRectf(margin, height - y, p, height - y - s);
            else
                glRectf(margin, y, p, y + s);
        }
    }
    if (mShowVerticalLines)
    {
        const float band = mShowFrequencyLabels ? h : 0.0f;
        OpenGLGraphicalUtility::SetColour(mGridColour);
        for (std::size_t i = 0; i < frame.mMinorLineX.size(); ++i)
        {
            const float x = frame.mMinorLineX[i];
            const float cut = frame.mMinorLineShort[i] * band;
            if (mFrequencyLabelsOnTop)
                glRectf(x, 0.0f, x + s, height - cut);
            else
                glRectf(x, cut, x + s, height);
        }
        OpenGLGraphicalUtility::SetColour(mBoldLinesColour);
        for (const float x : frame.mLabelX)
        {
            if (mFrequencyLabelsOnTop)
                glRectf(x, 0.0f, x + 2.0f * s, height - band);
            else
                glRectf(x, band, x + 2.0f * s, height);
        }
    }
    if (mFlipCurve)
    {
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, width, height, 0, -1, 1);
        glMatrixMode(GL_MODELVIEW);
    }
    const auto columns = [&](juce::Colour colour) {
        for (std::size_t j = 0; j < mAlphaLevels.size(); ++j)
        {
            OpenGLGraphicalUtility::SetColour(colour.withAlpha(static_cast<juce::uint8>(
                std::min(255.0f, std::round(static_cast<float>(colour.getAlpha()) * mAlphaLevels[j])))));
            glRectf(static_cast<float>(j), 0.0f, static_cast<float>(j) + 1.0f, height);
        }
    };
    const auto gradient = [&](juce::Colour colour) {
        glBegin(GL_QUADS);
        OpenGLGraphicalUtility::SetColour(colour.withAlpha(static_cast<juce::uint8>(0)));
        glVertex2f(0.0f, 0.0f);
        glVertex2f(width, 0.0f);
        OpenGLGraphicalUtility::SetColour(colour);
        glVertex2f(width, height);
        glVertex2f(0.0f, height);
        glEnd();
    };
    const auto strip = [&](juce::Colour colour) { OpenGLGraphicalUtility::DrawStrip(mCurveStrip, colour); };
    const juce::Rectangle<float> area(0.0f, 0.0f, width, height);
    for (std::size_t k = 0; k < frame.mDbLevels.size() && k < mStreams.size(); ++k)
    {
        const juce::Colour colour = mStreams[k]->mCurveColour;
        if (frame.mDrawn[k] == 0 || (mDisplayMode != SpectrumDisplayMode::PlainCurveOutlined && colour.getAlpha() == 0))
            continue;
        BuildCurveGeometry(k, frame, bottom, top);
        const auto vertices = static_cast<int>(mFillPolygon.size() / 2);
        switch (mDisplayMode)
        {
        case SpectrumDisplayMode::Curve:
            strip(colour);
            break;
        case SpectrumDisplayMode::Gradient:
            columns(colour);
            break;
        case SpectrumDisplayMode::PlainCurve:
            if (mFillPrettyAlpha)
                OpenGLGraphicalUtility::FillStencil(
                    mFillPolygon.data(), vertices, 0, 0, [&] { columns(colour); }, GL_TRIANGLE_FAN);
            else
                OpenGLGraphicalUtility::FillPath(mFillPolygon, area, colour, GL_TRIANGLE_FAN);
            break;
        case SpectrumDisplayMode::CurveGradient:
            OpenGLGraphicalUtility::FillStencil(
                mFillPolygon.data(), vertices, 0, 0, [&] { gradient(colour); }, GL_TRIANGLE_FAN);
            break;
        case SpectrumDisplayMode::PlainCurveOutlined:
            if (mFillPrettyAlpha)
                OpenGLGraphicalUtility::FillStencil(
                    mFillPolygon.data(), vertices, 0, 0, [&] { gradient(colour); }, GL_TRIANGLE_FAN);
            else
                OpenGLGraphicalUtility::FillPath(mFillPolygon, area, colour, GL_TRIANGLE_FAN);
            strip(mStreams[k]->mOutlineColour);
            break;
        }
    }
    glMatrixMode(GL_PROJECTION);
}
} // namespace Quilvane::JuceQuilvaneLib
