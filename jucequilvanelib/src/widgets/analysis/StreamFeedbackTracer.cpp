#include "widgets/analysis/StreamFeedbackTracer.h"

#include "NumberText.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "graphics/OpenGLGraphicalUtility.h"
#include "widgets/analysis/BoundedAttribute.h"

#include "CException.h"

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
constexpr const char* kStreamTracerSource = "jucequilvanelib/src/widgets/StreamFeedbackTracer";
constexpr double kTracerFloatMax = std::numeric_limits<float>::max();
constexpr int kMaxStreams = 32;
constexpr float kMaxSecondsShown = 3600.0f;
// No real stream comes near the rate at which a history's pair would stand for more values.
constexpr double kMaxFold = 1.0e12;

std::vector<std::string> StreamRoles(std::size_t audio, std::size_t values)
{
    std::vector<std::string> roles;
    for (std::size_t i = 0; i < audio; ++i)
        roles.push_back("AudioStream" + std::to_string(i));
    for (std::size_t j = 0; j < values; ++j)
        roles.push_back("ValStream" + std::to_string(j));
    return roles;
}

void Vertex(juce::Colour colour, float x, float y)
{
    OpenGLGraphicalUtility::SetColour(colour);
    juce::gl::glVertex2f(x, y);
}

/** A quad strip over the component shaded by the rows' alpha factors (bottom, [middle,] top). */
void CoverShaded(juce::Colour colour, float w, float h, const float (*alphas)[2], int rows)
{
    using namespace juce::gl;
    glBegin(GL_QUAD_STRIP);
    for (int r = 0; r < rows; ++r)
    {
        const float y = rows == 3 ? h * 0.5f * static_cast<float>(r) : h * static_cast<float>(r);
        Vertex(AColour::WithAlphaTimes(colour, alphas[r][0]), 0.0f, y);
        Vertex(AColour::WithAlphaTimes(colour, alphas[r][1]), w, y);
    }
    glEnd();
}

} // namespace

StreamFeedbackTracer::StreamFeedbackTracer(const std::string& name,
                                           DeclarativeUI::IParameterControllerGenerator* generator,
                                           const DeclarativeUI::ParametersAttributes& declared, float secondsShown,
                                           std::size_t nbAudioStreams, std::size_t nbValStreams,
                                           std::vector<std::string>&& roles)
    : SmartComponent(name), IViewControlledWithParamList(generator, declared, roles, this), mSecondsShown(secondsShown),
      mGenerator(generator), mNbAudioStreams(nbAudioStreams), mNbValStreams(nbValStreams)
{
    mRendersWithOpenGL = true;
    for (std::size_t k = 0; k < nbAudioStreams + nbValStreams; ++k)
    {
        auto stream = std::make_unique<Stream>();
        stream->mOwner = this;
        stream->mAudio = k < nbAudioStreams;
        stream->mColour = juce::Colour(stream->mAudio ? 0xFFFFE4C4u : 0xFFFF0000u);
        mStreams.push_back(std::move(stream));
    }
}

StreamFeedbackTracer::~StreamFeedbackTracer()
{
    stopTimer();
    for (const auto& stream : mStreams)
        if (stream->mReader)
            stream->mReader->RemoveListener(stream.get());
}

std::unique_ptr<DeclarativeUI::SmartComponent> StreamFeedbackTracer::Create(const rapidxml::xml_node<>* element,
                                                                            const std::string& name,
                                                                            DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param", style);
    const auto seconds = static_cast<float>(
        XMLUtils::GetDoubleAttributeMax("nb-seconds-shown", element, style, shared, 3.0, kTracerFloatMax));
    const auto streams = [&](const char* attribute) {
        return static_cast<std::size_t>(
            GetBoundedIntAttribute(name, attribute, element, style, shared, 0, 0, kMaxStreams));
    };
    const std::size_t audio = streams("nb-audio-streams");
    const std::size_t values = streams("nb-val-streams");
    if (audio == 0 && values == 0)
        throw CException(name + ": You must specify at least one stream", kStreamTracerSource, __LINE__);
    // The history's length divides into the width's columns.
    if (!(seconds > 0.0f))
        throw CException(name + ": nb-seconds-shown must be above 0", kStreamTracerSource, __LINE__);
    if (!(seconds <= kMaxSecondsShown))
        throw CException(name + ": nb-seconds-shown must be at most " +
                             std::to_string(static_cast<int>(kMaxSecondsShown)) + ".",
                         kStreamTracerSource, __LINE__);
    auto tracer = std::make_unique<StreamFeedbackTracer>(name, shared.mParamGenerator, declared, seconds, audio, values,
                                                         StreamRoles(audio, values));
    for (std::size_t k = 0; k < audio + values; ++k)
        tracer->RequireParameter(name, k);
    tracer->RequireStreamData();
    tracer->SetSpecificAttributes(element, name, shared);
    return tracer;
}

void StreamFeedbackTracer::RequireStreamData() const
{
    for (std::size_t k = 0; k < mStreams.size(); ++k)
    {
        const DeclarativeUI::IParameterController* controller = GetParamController(k);
        if (controller == nullptr || !controller->IsData())
            throw CException("StreamFeedbackTracer : " +
                                 (controller != nullptr ? controller->GetName() : std::to_string(GetRoleParamId(k))) +
                                 " param must be a stream data.",
                             kStreamTracerSource, __LINE__);
    }
}

void StreamFeedbackTracer::SetSpecificAttributes(const rapidxml::xml_node<>* element, const std::string& name,
                                                 DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const ElementAttributes attributes{element, style, shared};
    const auto number = [&](const std::string& attribute, double fallback) {
        return attributes.Number(attribute, fallback);
    };
    const auto flag = [&](const std::string& attribute, bool fallback) { return attributes.Flag(attribute, fallback); };
    const auto colour = [&](const std::string& attribute, juce::Colour fallback) {
        return attributes.Colour(attribute, fallback);
    };
    const auto text = [&](const std::string& attribute) {
        return XMLUtils::GetExpandedAttribute(element, attribute, shared, std::string(), style);
    };
    mBipolar = !text("bipolar").empty() && number("bipolar", 0.0) != 0.0;
    const double padding = number("y-relative-padding", 0.05);
    if (!(padding >= 0.0 && padding < 0.5))
        throw CException("StreamFeedbackTracer: y-relative-padding attribute's value must be 0 <= x < 0.5, but is " +
                             Quilvane::FormatFixed(static_cast<float>(padding)),
                         kStreamTracerSource, __LINE__);
    mYRelativePadding = static_cast<float>(padding);
    for (std::size_t k = 0; k < mStreams.size(); ++k)
    {
        Stream& s = *mStreams[k];
        const std::string prefix =
            s.mAudio ? "AudioStream" + std::to_string(k) : "ValStream" + std::to_string(k - mNbAudioStreams);
        s.mColour = colour(prefix + "-color", s.mColour);
        if (s.mAudio)
        {
            s.mPlain = flag(prefix + "-plain", false);
            s.mLineColour = colour(prefix + "-line-color", s.mLineColour);
            s.mLineThickness = static_cast<float>(number(prefix + "-line-thickness", 2.0));
            s.mDefault = static_cast<float>(number(prefix + "-default", 0.0));
            s.mInvert = flag(prefix + "-invert", false);
            s.mMirror = flag(prefix + "-mirror", false);
            continue;
        }
        s.mDefault = static_cast<float>(number(prefix + "-default", 0.0));
        s.mInvert = flag(prefix + "-invert", false);
        s.mLineThickness = static_cast<float>(number(prefix + "-line-thickness", 2.0));
        s.mHasGradient = flag(prefix + "-gradient", false);
        s.mGradientAlpha = static_cast<float>(number(prefix + "-gradient-alpha", 0.7));
        s.mMirror = flag(prefix + "-mirror", false);
        const std::string attribute = prefix + "-value-computing-type";
        const std::string type = text(attribute);
        if (type == "min")
            s.mType = ValueComputingType::Min;
        else if (type == "max")
            s.mType = ValueComputingType::Max;
        else if (type.empty() || type == "middle")
            s.mType = ValueComputingType::Middle;
        else
            throw CException("StreamFeedbackTracer: Attribute " + attribute + " - value '" + type + "' not expected.",
                             kStreamTracerSource, __LINE__);
    }
    mGridLinesColour = colour("grid-lines-color", mGridLinesColour);
    mGridLinesThickness = static_cast<float>(number("grid-lines-thickness", 1.0));
    for (const auto& [attribute, lines] : {std::pair<const char*, std::vector<float>*>{"x-grid-lines", &mXGridLines},
                                           std::pair<const char*, std::vector<float>*>{"y-grid-lines", &mYGridLines}})
    {
        const std::string list = text(attribute);
        if (list.empty())
            continue;
        juce::StringArray items;
        items.addTokens(juce::String(list), ",", "");
        for (const juce::String& item : items)
            try
            {
                lines->push_back(static_cast<float>(XMLUtils::GetDoubleConstant(item.toStdString(), shared)));
            }
            catch (const std::exception&)
            {
                throw CException("Cannot convert " + item.toStdString() + " to float in attribute " + attribute,
                                 kStreamTracerSource, __LINE__);
            }
    }
    (void)name;
}

bool StreamFeedbackTracer::RegisterSlotImpl(const std::string& name)
{
    using namespace DeclarativeUI;
    if (name == "ClearDisplayBuffers")
        RegisterSlot(name, e_void_void, SlotFunction<void()>([this] { ClearDisplayBuffers(); }));
    else if (name == "ShowStream")
        RegisterSlot(name, e_void_int_int,
                     SlotFunction<void(int, int)>([this](int stream, int show) { ShowStream(stream, show); }));
    else
        return SmartComponent::RegisterSlotImpl(name);
    return true;
}

void StreamFeedbackTracer::ClearDisplayBuffers()
{
    for (const auto& stream : mStreams)
        std::fill(stream->mHistory.begin(), stream->mHistory.end(), stream->mDefault);
    mNewColumns = static_cast<std::size_t>(std::max(0, getWidth()));
    BuildGeometry();
}

void StreamFeedbackTracer::ShowStream(int stream, int show)
{
    if (stream < 0 || static_cast<std::size_t>(stream) >= mStreams.size())
        return;
    mStreams[static_cast<std::size_t>(stream)]->mShown = (show & 0xFF) != 0;
    BuildGeometry();
}

void StreamFeedbackTracer::Stream::OnStreamValues(const float* values, std::uint32_t count)
{
    if (mHistory.empty())
        return;
    if (mFold <= 1)
    {
        Append(values, count);
        return;
    }
    // A long span: each run of mFold values becomes its least and its greatest,
    // so that every peak stays in its column.
    constexpr std::size_t kPairs = 128;
    float pairs[2 * kPairs];
    std::size_t made = 0;
    for (std::uint32_t n = 0; n < count; ++n)
    {
        const float value = values[n];
        mFoldLo = mFolded == 0 ? value : std::min(mFoldLo, value);
        mFoldHi = mFolded == 0 ? value : std::max(mFoldHi, value);
        if (++mFolded < mFold)
            continue;
        mFolded = 0;
        pairs[made++] = mFoldLo;
        pairs[made++] = mFoldHi;
        if (made == 2 * kPairs)
        {
            Append(pairs, made);
            made = 0;
        }
    }
    Append(pairs, made);
}

void StreamFeedbackTracer::Stream::Append(const float* values, std::size_t count)
{
    if (count == 0)
        return;
    // Only the newest history's worth is ever kept.
    const std::size_t room = mPending.capacity();
    if (count >= room)
    {
        mPending.assign(values + (count - room), values + count);
        return;
    }
    if (mPending.size() + count > room)
        mPending.erase(mPending.begin(),
                       mPending.begin() + static_cast<std::ptrdiff_t>(mPending.size() + count - room));
    mPending.insert(mPending.end(), values, values + count);
}

bool StreamFeedbackTracer::AllBound() const
{
    return std::all_of(mStreams.begin(), mStreams.end(),
                       [](const std::unique_ptr<Stream>& s) { return s->mReader != nullptr; });
}

void StreamFeedbackTracer::Bind(std::size_t k)
{
    Stream& stream = *mStreams[k];
    if (stream.mReader)
        return;
    const int id = GetRoleParamId(k);
    stream.mReader = StreamReader::For(
        mGenerator != nullptr && id >= 0 ? mGenerator->GetStreamFifo(static_cast<unsigned>(id)) : nullptr);
    if (!stream.mReader)
        return;
    stream.mReader->AddListener(&stream);
    const float rate = stream.mReader->GetSampleRate();
    if (rate != mStreamRate)
        ResetBuffers(rate);
}

void StreamFeedbackTracer::ResetBuffers(float rate)
{
    if (!(rate > 0.0f))
        return;
    mStreamRate = rate;
    // The streams' histories together hold at most kMaxHistorySamples values,
    // whatever the rate: a span of more keeps a least-and-greatest pair of each
    // run of `fold` values, so the whole span still crosses the width.
    const double wanted = static_cast<double>(mSecondsShown) * static_cast<double>(rate);
    const double most = static_cast<double>(kMaxHistorySamples / std::max<std::size_t>(1, mStreams.size()));
    double fold = 1.0;
    double kept = wanted;
    if (wanted > most)
    {
        fold = std::min(std::ceil(2.0 * wanted / most), kMaxFold);
        kept = std::min(most, 2.0 * std::floor(wanted / fold));
    }
    const auto capacity = static_cast<std::size_t>(kept);
    for (const auto& stream : mStreams)
    {
        stream->mHistory.assign(capacity, stream->mDefault);
        stream->mFold = static_cast<std::size_t>(fold);
        stream->mFolded = 0;
        stream->mPending.clear();
        stream->mPending.reserve(capacity + StreamReader::kChunk);
    }
    mNewColumns = static_cast<std::size_t>(std::max(0, getWidth()));
}

void StreamFeedbackTracer::UpdateViewFromModel(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= mStreams.size())
        return;
    Bind(static_cast<std::size_t>(index));
}

void StreamFeedbackTracer::UpdateAfterChildrenLoading()
{
    for (std::size_t k = 0; k < GetParamCount(); ++k)
        UpdateViewFromModel(static_cast<int>(k));
    startTimer(100);
}

void StreamFeedbackTracer::timerCallback()
{
    stopTimer();
    if (AllBound() && isShowing())
    {
        Fetch();
        startTimer(20);
    }
    else
    {
        for (std::size_t k = 0; k < mStreams.size(); ++k)
            Bind(k);
        startTimer(100);
    }
}

void StreamFeedbackTracer::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    const auto w = static_cast<std::size_t>(std::max(0, getWidth()));
    mYPadding = mYRelativePadding * static_cast<float>(getHeight());
    mDrawHeight = static_cast<float>(getHeight()) - 2.0f * mYPadding;
    mNewColumns = w;
    for (const auto& stream : mStreams)
    {
        const std::size_t points = stream->mAudio ? 2 * w : w;
        stream->mPoints.assign(points, {0.0f, 0.0f});
        stream->mFill.reserve(2 * points + 2);
        stream->mGradient.reserve(2 * points + 4);
        stream->mLine.reserve(8 * points + 16);
    }
    BuildGeometry();
}

void StreamFeedbackTracer::resized()
{
    SmartComponent::resized();
    LayoutChildren();
}

void StreamFeedbackTracer::visibilityChanged()
{
    SmartComponent::visibilityChanged();
    mNewColumns = static_cast<std::size_t>(std::max(0, getWidth()));
    // What queued while hidden is dropped: the trace starts again from now.
    if (isVisible())
    {
        ResetBuffers(mStreamRate);
        mDrainRequested = true;
    }
}

void StreamFeedbackTracer::Fetch()
{
    for (const auto& stream : mStreams)
        if (stream->mReader)
            stream->mReader->Pull();
    if (mDrainRequested)
    {
        for (const auto& stream : mStreams)
            stream->mPending.clear();
        mDrainRequested = false;
    }
    const auto w = static_cast<std::size_t>(std::max(0, getWidth()));
    if (w == 0 || mStreams.empty() || mStreams[0]->mHistory.empty())
        return;
    std::size_t avail = std::numeric_limits<std::size_t>::max();
    for (const auto& stream : mStreams)
        avail = std::min(avail, stream->mPending.size());
    const std::size_t length = mStreams[0]->mHistory.size();
    const auto per = static_cast<std::size_t>(static_cast<float>(length) / static_cast<float>(w));
    // Fewer values than columns: every value is taken and every column redrawn.
    const std::size_t columns = per == 0 ? w : avail / per;
    const std::size_t take = per == 0 ? avail : columns * per;
    if (take == 0)
        return;
    for (const auto& stream : mStreams)
    {
        std::vector<float>& history = stream->mHistory;
        std::vector<float>& pending = stream->mPending;
        const std::size_t m = std::min(take, history.size());
        std::memmove(history.data(), history.data() + m, (history.size() - m) * sizeof(float));
        std::copy(pending.begin() + static_cast<std::ptrdiff_t>(take - m),
                  pending.begin() + static_cast<std::ptrdiff_t>(take), history.end() - static_cast<std::ptrdiff_t>(m));
        if (stream->mInvert)
            for (auto it = history.end() - static_cast<std::ptrdiff_t>(m); it != history.end(); ++it)
                *it = 1.0f - *it;
        pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(take));
    }
    mNewColumns = std::min(mNewColumns + columns, w);
    BuildGeometry();
}

float StreamFeedbackTracer::Interpolate(const std::vector<float>& h, float position)
{
    const auto n = static_cast<long>(std::floor(position));
    const float x = position - static_cast<float>(n);
    const auto at = [&h](long i) {
        return i >= 0 && static_cast<std::size_t>(i) < h.size() ? h[static_cast<std::size_t>(i)] : 0.0f;
    };
    const float a = at(n - 1), b = at(n), c = at(n + 1), d = at(n + 2);
    const float c0 = b;
    const float c1 = (c - a) / 2.0f;
    const float c2 = (a + c) / 2.0f - b;
    const float c3 = 4.5f * (c - b) - 1.5f * (d - a);
    const float c4 = -7.5f * (c - b) + 2.5f * (d - a);
    const float c5 = (a - d) + 3.0f * (c - b);
    return ((((c5 * x + c4) * x + c3) * x + c2) * x + c1) * x + c0;
}

void StreamFeedbackTracer::BuildStream(Stream& stream, std::size_t k)
{
    const auto w = static_cast<std::size_t>(std::max(0, getWidth()));
    const auto height = static_cast<float>(getHeight());
    const std::vector<float>& history = stream.mHistory;
    const std::size_t count = history.size();
    std::vector<juce::Point<float>>& points = stream.mPoints;
    if (count == 0 || w == 0 || points.size() != (stream.mAudio ? 2 * w : w))
    {
        stream.mFill.clear();
        stream.mGradient.clear();
        stream.mLine.clear();
        return;
    }
    const float s = GetRenderScale();
    const float t = stream.mLineThickness;
    const auto kf = static_cast<float>(k);
    if (k < w)
    {
        std::move(points.begin() + static_cast<std::ptrdiff_t>(k), points.begin() + static_cast<std::ptrdiff_t>(w),
                  points.begin());
        if (stream.mAudio)
            std::move_backward(points.begin() + static_cast<std::ptrdiff_t>(w),
                               points.begin() + static_cast<std::ptrdiff_t>(2 * w - k), points.end());
        for (juce::Point<float>& point : points)
            point.x -= kf;
    }
    const auto y = [&](float u) {
        return mBipolar ? std::clamp(u, -1.0f, 1.0f) * mDrawHeight / 2.0f + height / 2.0f
                        : std::clamp(u, 0.0f, 1.0f) * mDrawHeight;
    };
    const float v = static_cast<float>(count) / static_cast<float>(w);
    float p = 0.0f;
    const std::size_t first = k >= w ? 0 : w - k;
    for (std::size_t c = 0; c < w; ++c, p += v)
    {
        if (c < first)
            continue;
        const std::size_t start = std::min(count, static_cast<std::size_t>(p));
        const std::size_t end = std::min(count, static_cast<std::size_t>(p + v));
        float lo = 0.0f;
        float hi = 0.0f;
        if (v >= 1.0f)
        {
            // An empty column (float rounding at the history's end) repeats the last value.
            if (end > start)
            {
                const auto [mn, mx] = std::minmax_element(history.begin() + static_cast<std::ptrdiff_t>(start),
                                                          history.begin() + static_cast<std::ptrdiff_t>(end));
                lo = *mn;
                hi = *mx;
            }
            else
                lo = hi = history[std::min(start, count - 1)];
        }
        else
            lo = hi = Interpolate(history, p);
        const auto x = static_cast<float>(c);
        if (stream.mAudio)
        {
            const float top = y(std::max(hi, 0.0f));
            points[c] = {x, top};
            points[2 * w - 1 - c] = {x, std::min(y(std::min(lo, 0.0f)), top - s * t)};
        }
        else
        {
            const float value = stream.mType == ValueComputingType::Min   ? lo
                                : stream.mType == ValueComputingType::Max ? hi
                                                                          : (lo + hi) / 2.0f;
            points[c] = {x, y(value)};
        }
    }
    stream.mFill.clear();
    if (stream.mAudio)
    {
        for (const juce::Point<float>& point : points)
            OpenGLGraphicalUtility::AddVertex(stream.mFill, point);
        OpenGLGraphicalUtility::AddVertex(stream.mFill, points.front());
        stream.mLine.clear();
        if (stream.mLineColour.getAlpha() != 0)
        {
            mEdge.assign(points.begin(), mBipolar ? points.end() : points.begin() + static_cast<std::ptrdiff_t>(w));
            OpenGLGraphicalUtility::PathToVertices(mEdge, stream.mLine, s * t);
        }
    }
    else
        OpenGLGraphicalUtility::PathToVertices(points, stream.mFill, s * t);
    stream.mGradient.clear();
    if (stream.mHasGradient)
    {
        const float base = mBipolar ? height / 2.0f : 0.0f;
        for (const juce::Point<float>& point : points)
            OpenGLGraphicalUtility::AddVertex(stream.mGradient, point);
        OpenGLGraphicalUtility::AddVertex(stream.mGradient, {static_cast<float>(w), base});
        OpenGLGraphicalUtility::AddVertex(stream.mGradient, {points.front().x, base});
    }
}

void StreamFeedbackTracer::BuildGeometry()
{
    Frame& frame = mFrame.Back();
    frame.mStreams.resize(mStreams.size());
    for (std::size_t i = 0; i < mStreams.size(); ++i)
    {
        Stream& stream = *mStreams[i];
        BuildStream(stream, mNewColumns);
        DrawnStream& drawn = frame.mStreams[i];
        drawn.mFill.assign(stream.mFill.begin(), stream.mFill.end());
        drawn.mGradient.assign(stream.mGradient.begin(), stream.mGradient.end());
        drawn.mLine.assign(stream.mLine.begin(), stream.mLine.end());
        drawn.mShown = stream.mShown;
    }
    mNewColumns = 0;
    frame.mWidth = getWidth();
    frame.mHeight = getHeight();
    frame.mBaseline = GetForeground().GetColour();
    mFrame.Publish();
    RequestOpenGLRepaint();
}

void StreamFeedbackTracer::PaintBackground(juce::Graphics& g)
{
    SmartComponent::PaintBackground(g);
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    g.setColour(mGridLinesColour);
    const float lw = std::round(mGridLinesThickness * GetRenderScale());
    for (const float u : mXGridLines)
        g.fillRect(juce::Rectangle<float>(std::floor(u * w / mSecondsShown), 0.0f, lw, h));
    const float b = mBipolar ? -1.0f : 0.0f;
    const float m = mBipolar ? 0.5f : 1.0f;
    for (const float u : mYGridLines)
        g.fillRect(
            juce::Rectangle<float>(0.0f, std::floor((b - u) * m * mDrawHeight + mYPadding + mDrawHeight), w, lw));
}

juce::Point<int> StreamFeedbackTracer::RenderStreams()
{
    using namespace juce::gl;
    const Frame& frame = mFrame.Latest();
    if (frame.mWidth <= 0 || frame.mHeight <= 0 || frame.mStreams.size() != mStreams.size())
        return {};
    const auto w = static_cast<float>(frame.mWidth);
    const auto h = static_cast<float>(frame.mHeight);
    const float s = GetRenderScale();
    OpenGLGraphicalUtility::SetPixelProjection(w, h);
    const juce::Colour base = frame.mBaseline;
    if (mBipolar)
        OpenGLGraphicalUtility::FillRectangle({0.0f, h / 2.0f - s, w, 2.0f * s}, base);
    else
        OpenGLGraphicalUtility::FillRectangle({0.0f, 0.0f, w, 2.0f * s}, base);
    static const float kBipolarRamp[3][2] = {{0.4f, 0.8f}, {0.5f, 1.0f}, {0.4f, 0.8f}};
    static const float kUnipolarRamp[2][2] = {{0.5f, 1.0f}, {0.4f, 0.8f}};
    // The polygon filled through the stencil, shaded by the rows of its ramp.
    const auto fillShaded = [&](const std::vector<float>& polygon, juce::Colour colour, const float(*bipolar)[2],
                                const float(*unipolar)[2]) {
        OpenGLGraphicalUtility::FillStencil(
            polygon.data(), static_cast<int>(polygon.size() / 2), 0, 0,
            [&] { CoverShaded(colour, w, h, mBipolar ? bipolar : unipolar, mBipolar ? 3 : 2); }, GL_TRIANGLE_FAN);
    };
    const auto draw = [&](std::size_t i) {
        const Stream& stream = *mStreams[i];
        const DrawnStream& drawn = frame.mStreams[i];
        if (stream.mAudio)
        {
            if (!drawn.mFill.empty())
            {
                if (stream.mPlain)
                    OpenGLGraphicalUtility::FillPath(drawn.mFill, {0.0f, 0.0f, w, h}, stream.mColour, GL_TRIANGLE_FAN);
                else
                    fillShaded(drawn.mFill, stream.mColour, kBipolarRamp, kUnipolarRamp);
            }
            OpenGLGraphicalUtility::DrawStrip(drawn.mLine, stream.mLineColour);
            return;
        }
        if (stream.mHasGradient && !drawn.mGradient.empty())
        {
            const float a = stream.mGradientAlpha;
            const float bipolarRamp[3][2] = {{a, a}, {0.0f, 0.0f}, {a, a}};
            const float unipolarRamp[2][2] = {{a, a}, {0.0f, 0.0f}};
            fillShaded(drawn.mGradient, stream.mColour, bipolarRamp, unipolarRamp);
        }
        OpenGLGraphicalUtility::DrawStrip(drawn.mFill, stream.mColour);
    };
    for (std::size_t i = 0; i < mStreams.size(); ++i)
    {
        if (!frame.mStreams[i].mShown)
            continue;
        draw(i);
        if (mStreams[i]->mMirror)
        {
            glMatrixMode(GL_PROJECTION);
            glPushMatrix();
            glLoadIdentity();
            glOrtho(0.0, static_cast<double>(w), static_cast<double>(h), 0.0, -1.0, 1.0);
            draw(i);
            glPopMatrix();
            glMatrixMode(GL_MODELVIEW);
        }
    }
    return {frame.mWidth, frame.mHeight};
}

void StreamFeedbackTracer::RenderOpenGLWithinParentContext()
{
    if (GetRenderingContext() == nullptr)
        return;
    RenderStreams();
}

} // namespace Quilvane::JuceQuilvaneLib
