#include "widgets/meters/Oscilloscope.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "NumberText.h"
#include "Utils/SShared.h"

#include "CException.h"

#include <juce_opengl/juce_opengl.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr const char* kSource = "jucequilvanelib/src/widgets/meters/Oscilloscope";

/** Drops every later period that divides an earlier one exactly, until one remains. */
void RemoveMultiples(std::vector<float>& periods)
{
    for (std::size_t i = 0; i < periods.size() && periods.size() > 1; ++i)
        for (std::size_t j = i + 1; j < periods.size() && periods.size() > 1;)
        {
            if (std::fmod(periods[i], periods[j]) == 0.0f)
                periods.erase(periods.begin() + static_cast<std::ptrdiff_t>(j));
            else
                ++j;
        }
}

/** How far x is from a whole number of u. */
float Misfit(float x, float u)
{
    const float r = std::fmod(x, u);
    return r < u / 2.0f ? r : u - r;
}

/** The column after `from` (at most `last`) that the curve y keeps: the
    farthest whose straight line from `from` passes within `tolerance` of
    every column between them. */
template <class Curve>
int NextKeptColumn(const Curve& y, int from, int last, float tolerance)
{
    const float start = y(from);
    // The distance across a steep line is shorter than the one along a column.
    const float slope = y(from + 1) - start;
    tolerance *= std::sqrt(1.0f + slope * slope);
    float lowest = -std::numeric_limits<float>::infinity();
    float highest = std::numeric_limits<float>::infinity();
    int kept = from + 1;
    for (int j = from + 1; j <= last; ++j)
    {
        const auto run = static_cast<float>(j - from);
        const float rise = y(j) - start;
        if (rise < lowest * run || rise > highest * run)
            break;
        kept = j;
        lowest = std::max(lowest, (rise - tolerance) / run);
        highest = std::min(highest, (rise + tolerance) / run);
    }
    return kept;
}
} // namespace

/** Steps the bound scopes in the order they bound, on the message thread;
    runs while one is bound. */
/** Steps the bound scopes in the order they bound, on the message thread;
    exists while a scope is bound. */
class Oscilloscope::Ticker : private juce::Timer
{
public:
    static void Add(Oscilloscope& scope)
    {
        std::unique_ptr<Ticker>& ticker = Instance();
        if (ticker == nullptr)
        {
            ticker = std::make_unique<Ticker>();
            ticker->startTimer(kTickMs);
        }
        std::vector<Oscilloscope*>& scopes = ticker->mScopes;
        if (std::find(scopes.begin(), scopes.end(), &scope) == scopes.end())
            scopes.push_back(&scope);
    }

    static void Remove(Oscilloscope& scope)
    {
        std::unique_ptr<Ticker>& ticker = Instance();
        if (ticker == nullptr)
            return;
        std::vector<Oscilloscope*>& scopes = ticker->mScopes;
        scopes.erase(std::remove(scopes.begin(), scopes.end(), &scope), scopes.end());
        if (scopes.empty())
            ticker.reset();
    }

    static bool Contains(const Oscilloscope& scope)
    {
        const std::unique_ptr<Ticker>& ticker = Instance();
        return ticker != nullptr &&
               std::find(ticker->mScopes.begin(), ticker->mScopes.end(), &scope) != ticker->mScopes.end();
    }

    ~Ticker() override { stopTimer(); }

private:
    static std::unique_ptr<Ticker>& Instance()
    {
        static std::unique_ptr<Ticker> ticker;
        return ticker;
    }

    void timerCallback() override
    {
        // A step neither binds nor destroys a scope: the list stays as it is.
        for (Oscilloscope* scope : mScopes)
            scope->Step();
    }

    std::vector<Oscilloscope*> mScopes;
};

class Oscilloscope::ShowingWatch : private juce::ComponentMovementWatcher
{
public:
    explicit ShowingWatch(Oscilloscope& scope) : juce::ComponentMovementWatcher(&scope), mScope(scope) {}

private:
    void componentMovedOrResized(bool /*wasMoved*/, bool /*wasResized*/) override {}
    void componentPeerChanged() override { mScope.UpdateStepping(); }
    void componentVisibilityChanged() override { mScope.UpdateStepping(); }
    using juce::ComponentMovementWatcher::componentMovedOrResized;
    using juce::ComponentMovementWatcher::componentVisibilityChanged;

    Oscilloscope& mScope;
};

Oscilloscope::Oscilloscope(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                           const std::vector<unsigned>& paramIds)
    : SmartComponent(name), IViewControlled(generator, paramIds, this, 0), mGenerator(generator), mBindTimer(*this),
      mShowingWatch(std::make_unique<ShowingWatch>(*this))
{
    GetDrawable().SetTextColour(juce::Colour(0xffaaaaaau));
    setInterceptsMouseClicks(false, false);
}

Oscilloscope::~Oscilloscope()
{
    mBindTimer.stopTimer();
    mShowingWatch.reset();
    Ticker::Remove(*this);
    if (mReader)
        mReader->RemoveListener(this);
}

template <class Scope>
std::unique_ptr<DeclarativeUI::SmartComponent> CreateScope(const rapidxml::xml_node<>* element, const std::string& name,
                                                           DeclarativeUI::SShared& shared)
{
    const std::vector<unsigned> ids = DeclarativeUI::AddMultipleParameterNodes(element, "param", shared);
    if (ids.size() < 2)
        throw CException("Oscilloscope " + name +
                             " needs two parameters: the stream and the data parameter of its frequencies",
                         kSource, __LINE__);
    auto scope = std::make_unique<Scope>(name, shared.mParamGenerator, ids);
    scope->CheckFrequencyParameter();
    if (const rapidxml::xml_attribute<>* zoom = element->first_attribute("zoom"))
        scope->SetZoom(Quilvane::ParseFloat(zoom->value(), nullptr));
    return scope;
}

std::unique_ptr<DeclarativeUI::SmartComponent>
Oscilloscope::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    return CreateScope<Oscilloscope>(element, name, shared);
}

float Oscilloscope::WindowOf(const std::vector<float>& frequencies)
{
    std::vector<float> periods;
    for (const float f : frequencies)
        if (f > 0.0f)
            periods.push_back(1.0f / f);
    if (periods.empty())
        return -1.0f;
    std::sort(periods.begin(), periods.end(), std::greater<>());
    RemoveMultiples(periods);
    while (periods.size() > 1)
    {
        RemoveMultiples(periods);
        if (periods.size() == 1)
            break;
        const float x = periods.front();
        // The period that fits the first worst, the larger of equal misfits.
        const auto worst = std::max_element(periods.begin() + 1, periods.end(), [x](float a, float b) {
            const float da = Misfit(x, a);
            const float db = Misfit(x, b);
            return da != db ? da < db : a < b;
        });
        const float y = *worst;
        const float k = std::ceil((Misfit(x, y) - 0.05f * x) / (0.05f * y));
        periods.front() = x + std::max(k, 0.0f) * y;
        periods.erase(worst);
    }
    return std::min(periods.front(), kLongestWindowSeconds);
}

void Oscilloscope::ComputeWindow()
{
    const float window = WindowOf(mFrequencies);
    if (window < 0.0f)
        return;
    mWindowSeconds = window;
    mWindowSamples = static_cast<int>(std::floor(mWindowSeconds * mStreamRate));
    mNeededSamples = 2 * mWindowSamples + 4;
    mSearchStart = 0;
}

void Oscilloscope::PrepareForRate(float rate)
{
    mStreamRate = rate;
    mSamples.clear();
    // Room for the longest window twice over and a full ring: the buffer
    // never grows while the stream plays.
    const auto longest = static_cast<std::size_t>(2.0f * kLongestWindowSeconds * rate) + 4;
    mSamplesLimit = longest + (mReader ? mReader->GetCapacity() : 0) + StreamReader::kChunk;
    mSamples.reserve(mSamplesLimit);
    ComputeWindow();
    mWindowSamples = static_cast<int>(std::floor(mWindowSeconds * mStreamRate));
    mNeededSamples = 2 * mWindowSamples + 4;
    mSearchStart = 0;
}

void Oscilloscope::BindStream()
{
    if (mReader)
        return;
    // The ring comes from the controller, by the stream parameter's id: never
    // from the parameter's data.
    mReader = StreamReader::For(mGenerator != nullptr ? mGenerator->GetStreamFifo(GetParamIdFromIdx(0)) : nullptr);
    if (!mReader)
        return;
    mReader->AddListener(this);
    mBindTimer.stopTimer();
    if (mReader->GetSampleRate() > 0.0f)
        PrepareForRate(mReader->GetSampleRate());
    UpdateStepping();
}

void Oscilloscope::UpdateStepping()
{
    if (mReader && isShowing())
        Ticker::Add(*this);
    else
        Ticker::Remove(*this);
}

bool Oscilloscope::IsStepping() const
{
    return Ticker::Contains(*this);
}

void Oscilloscope::BindTimer::timerCallback()
{
    if (mOwner.IsBound())
        stopTimer();
    else
        mOwner.BindStream();
}

void Oscilloscope::UpdateViewFromModel(int index)
{
    if (index == 0)
    {
        BindStream();
        return;
    }
    if (index != 1)
        return;
    const DeclarativeUI::IParameterController* controller = GetParamController(1);
    if (controller == nullptr || !controller->IsData())
        return;
    // A block shorter than the list fills only what it holds.
    const std::string block = controller->GetDataAsString();
    const std::size_t count = std::min(mFrequencies.size(), block.size() / sizeof(float));
    std::memcpy(mFrequencies.data(), block.data(), count * sizeof(float));
    mFrequenciesChanged = true;
}

void Oscilloscope::CheckFrequencyParameter()
{
    const DeclarativeUI::IParameterController* frequencies = GetParamController(1);
    if (frequencies == nullptr || !frequencies->IsData())
        throw CException("[Oscilloscope] Paremeter used for frequencies data is not a data.", kSource, __LINE__);
    mFrequencies.assign(static_cast<std::size_t>(std::max(0, frequencies->GetDataSize())) / sizeof(float), 0.0f);
}

void Oscilloscope::UpdateAfterChildrenLoading()
{
    mWindowSeconds = kDefaultWindowSeconds;
    mWindowSamples = static_cast<int>(std::floor(mStreamRate * kDefaultWindowSeconds));
    mNeededSamples = 2 * mWindowSamples + 4;
    BindStream();
    if (!mReader)
        mBindTimer.startTimer(kBindRetryMs);
}

void Oscilloscope::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    resized();
}

void Oscilloscope::resized()
{
    SmartComponent::resized();
    mPixels.assign(static_cast<std::size_t>(std::max(0, getWidth())), 0.0f);
    PublishPixels();
}

void Oscilloscope::visibilityChanged()
{
    if (isShowing())
        mForceRedraw = true;
    SmartComponent::visibilityChanged();
}

void Oscilloscope::OnStreamValues(const float* values, std::uint32_t count)
{
    if (mSamplesLimit == 0)
        return;
    // Past the buffer's room the oldest samples go (a scope left without
    // steps for long shows the newest).
    const std::size_t room = mSamplesLimit;
    if (count >= room)
    {
        mSamples.assign(values + (count - room), values + count);
    }
    else
    {
        if (mSamples.size() + count > room)
            mSamples.erase(mSamples.begin(),
                           mSamples.begin() + static_cast<std::ptrdiff_t>(mSamples.size() + count - room));
        mSamples.insert(mSamples.end(), values, values + count);
    }
    mReceived += static_cast<int>(count);
}

float Oscilloscope::SampleAt(std::int64_t m) const
{
    const auto end = static_cast<double>(mTriggerOffset) + static_cast<double>(mWindowSamples);
    return m >= 0 && static_cast<double>(m) < end && m < static_cast<std::int64_t>(mSamples.size())
               ? mSamples[static_cast<std::size_t>(m)]
               : 0.0f;
}

void Oscilloscope::Step()
{
    if (mConsumePending)
    {
        const auto due = std::max(static_cast<std::size_t>(mTriggerOffset) + static_cast<std::size_t>(mWindowSamples),
                                  static_cast<std::size_t>(std::max(0, mNewSamples)));
        mSamples.erase(mSamples.begin(),
                       mSamples.begin() + static_cast<std::ptrdiff_t>(std::min(mSamples.size(), due)));
        mConsumePending = false;
    }
    if (mFrequenciesChanged && isShowing())
    {
        ComputeWindow();
        mFrequenciesChanged = false;
    }
    if (!mReader)
        return;
    if (mReader->GetSampleRate() > 0.0f && mReader->GetSampleRate() != mStreamRate)
        PrepareForRate(mReader->GetSampleRate());
    mReceived = 0;
    mReader->Pull();
    if (mReceived > 0)
        mNewSamples = mReceived;
    const std::size_t n = mSamples.size();
    if (n <= static_cast<std::size_t>(std::max(0, mNeededSamples)))
        return;
    const bool allZero = std::all_of(mSamples.begin(), mSamples.end(), [](float s) { return !(s < 0.0f || s > 0.0f); });
    if (!isShowing())
    {
        mLastAllZero = allZero;
        mConsumePending = true;
        return;
    }
    const auto [lowest, highest] = std::minmax_element(mSamples.begin(), mSamples.end());
    const float low = *lowest;
    const float high = *highest;
    const bool centred = (low < -0.001f && high >= 0.001f) || (low >= -0.001f && high < 0.001f);
    const float level = centred ? 0.0f : low + (high - low) / 2.0f;
    std::size_t i = mSearchStart;
    bool crossed = false;
    if (i < n - 1)
    {
        const auto crossing = [&](std::size_t at) {
            return level >= 0.0f ? (mSamples[at] < level && level <= mSamples[at + 1])
                                 : (mSamples[at] > level && level >= mSamples[at + 1]);
        };
        while (i < n - 1 && !crossing(i))
            ++i;
        if (i >= n - 1)
            i = 0;
        crossed = i < n - 1 && crossing(i);
    }
    else
        i = 0;
    mTriggerOffset =
        crossed ? static_cast<float>(i) + std::abs(level - mSamples[i]) / (mSamples[i + 1] - mSamples[i]) : 0.0f;
    if (static_cast<double>(mTriggerOffset) + static_cast<double>(mWindowSamples) > static_cast<double>(n))
        return;
    if (mNewSamples > mWindowSamples && mWindowSamples > 0)
    {
        const auto w = static_cast<float>(mWindowSamples);
        const auto fresh = static_cast<float>(mNewSamples);
        const auto start = static_cast<std::uint64_t>(std::floor(std::ceil(fresh / w) * w + (mTriggerOffset - fresh)));
        mSearchStart = start % static_cast<std::uint64_t>(mWindowSamples);
    }
    else
        mSearchStart = 0;
    if (!allZero || !mLastAllZero || mForceRedraw)
    {
        Resample();
        PublishPixels();
        repaint();
        RequestOpenGLRepaint();
        mForceRedraw = false;
    }
    mLastAllZero = allZero;
    mConsumePending = true;
}

void Oscilloscope::Resample()
{
    const int width = getWidth();
    if (width < 1 || mPixels.size() != static_cast<std::size_t>(width))
        return;
    const double step = static_cast<double>(mWindowSamples) / static_cast<double>(width);
    double p = static_cast<double>(mTriggerOffset);
    for (int k = 0; k < width; ++k, p += step)
    {
        const auto j = static_cast<std::int64_t>(std::floor(p));
        const auto t = static_cast<float>(p - static_cast<double>(j));
        const float ym1 = SampleAt(j - 1);
        const float y0 = SampleAt(j);
        const float y1 = SampleAt(j + 1);
        const float y2 = SampleAt(j + 2);
        // The 4-point, 5th-order, 2nd-order-osculating interpolator for oversampled audio.
        const float c0 = y0;
        const float c1 = 0.5f * (y1 - ym1);
        const float c2 = 0.5f * (ym1 + y1) - y0;
        const float c3 = 4.5f * (y1 - y0) + 1.5f * (ym1 - y2);
        const float c4 = 2.5f * (y2 - ym1) + 7.5f * (y0 - y1);
        const float c5 = ym1 - y2 + 3.0f * (y1 - y0);
        mPixels[static_cast<std::size_t>(k)] = ((((c5 * t + c4) * t + c3) * t + c2) * t + c1) * t + c0;
    }
}

void Oscilloscope::PublishPixels()
{
    Frame& back = mFrame.Back();
    back.mColumns.assign(mPixels.begin(), mPixels.end());
    back.mHeight = getHeight();
    mFrame.Publish();
}

void Oscilloscope::PaintBackground(juce::Graphics& g)
{
    SmartComponent::PaintBackground(g);
    // The wave alone: the stream's rate and the window's length are the widget's own
    // business (GetStreamRate, GetWindowSeconds), not texts over the signal.
    const int w = getWidth();
    if (w < 1 || mPixels.size() != static_cast<std::size_t>(w))
        return;
    const int half = getHeight() / 2;
    juce::Path curve;
    curve.startNewSubPath(0.0f, static_cast<float>(half));
    for (int k = 0; k + 1 < w; ++k)
        curve.lineTo(static_cast<float>(k), static_cast<float>(static_cast<int>(mPixels[static_cast<std::size_t>(k)] *
                                                                                -static_cast<float>(half) * mZoom) +
                                                               half));
    g.setColour(juce::Colour(0xff21dd98u));
    g.strokePath(curve, juce::PathStrokeType(2.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

// ---------------------------------------------------------------- OpenGL

OpenGLOscilloscope::OpenGLOscilloscope(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                       const std::vector<unsigned>& paramIds)
    : Oscilloscope(name, generator, paramIds)
{
    mRendersWithOpenGL = true;
    for (std::vector<float>* list : {&mLists.mCore, &mLists.mUpperGlow, &mLists.mLowerGlow, &mLists.mUpperEdge,
                                     &mLists.mLowerEdge, &mLists.mTop, &mLists.mBottom, &mLists.mMiddle})
        list->reserve(2 * kColumns + 4);
    // Six bands of two vertices a point, and two joining vertices each.
    mStrip.reserve(6 * (4 * kColumns + 12));
    mStripColours.reserve(12 * (4 * kColumns + 12));
}

std::unique_ptr<DeclarativeUI::SmartComponent>
OpenGLOscilloscope::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    return CreateScope<OpenGLOscilloscope>(element, name, shared);
}

void OpenGLOscilloscope::PaintBackground(juce::Graphics& g)
{
    SmartComponent::PaintBackground(g);
}

void OpenGLOscilloscope::Lists::Clear()
{
    for (std::vector<float>* list :
         {&mCore, &mUpperGlow, &mLowerGlow, &mUpperEdge, &mLowerEdge, &mTop, &mBottom, &mMiddle})
        list->clear();
}

void OpenGLOscilloscope::AddBand(const std::vector<float>& outer, juce::uint32 outerArgb,
                                 const std::vector<float>& inner, juce::uint32 innerArgb)
{
    if (outer.size() <= 2 || outer.size() != inner.size())
        return;
    const auto rgba = [](juce::uint32 argb, std::size_t channel) {
        const int shift = channel == 3 ? 24 : 16 - 8 * static_cast<int>(channel);
        return static_cast<float>((argb >> shift) & 0xffu) / 255.0f;
    };
    const auto add = [&](float x, float y, juce::uint32 argb) {
        mStrip.insert(mStrip.end(), {x, y});
        for (std::size_t c = 0; c < 4; ++c)
            mStripColours.push_back(rgba(argb, c));
    };
    // A band after another starts with two repeated points: the triangles
    // between the two bands have no area.
    if (!mStrip.empty())
    {
        const std::size_t end = mStrip.size();
        add(mStrip[end - 2], mStrip[end - 1], 0);
        add(outer[0], outer[1], 0);
    }
    // Outer and inner points in turn: each quad between points i and i + 1
    // of the two lists is two triangles of the strip.
    for (std::size_t i = 0; i < outer.size(); i += 2)
    {
        add(outer[i], outer[i + 1], outerArgb);
        add(inner[i], inner[i + 1], innerArgb);
    }
}

void OpenGLOscilloscope::DrawBands()
{
    using namespace juce::gl;
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_COLOR_ARRAY);
    glVertexPointer(2, GL_FLOAT, 0, mStrip.data());
    glColorPointer(4, GL_FLOAT, 0, mStripColours.data());
    glDrawArrays(GL_TRIANGLE_STRIP, 0, static_cast<GLsizei>(mStrip.size() / 2));
    glDisableClientState(GL_COLOR_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
}

void OpenGLOscilloscope::RenderOpenGLWithinParentContext()
{
    using namespace juce::gl;
    const Frame& frame = LatestFrame();
    const std::vector<float>& pixels = frame.mColumns;
    const int w = static_cast<int>(pixels.size());
    const int h = frame.mHeight;
    // The envelope's blocks are w / 15 columns: a narrower scope draws nothing.
    const int block = w / 15;
    if (block == 0 || h <= 0)
        return;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, w, 0, h, -10, 10);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    glShadeModel(GL_SMOOTH);
    const float m = std::max(3.4f * GetRenderScale(), 1.5f);
    const auto q = static_cast<float>(h / 2);
    const float zoom = mZoom;
    const auto y = [&](int k) { return pixels[static_cast<std::size_t>(k)] * zoom * q + q; };
    Lists& l = mLists;
    l.Clear();
    const auto add = [](std::vector<float>& list, float px, float py) {
        list.push_back(px);
        list.push_back(py);
    };
    add(l.mCore, 0.0f, q);
    add(l.mUpperGlow, 0.0f, 1.1f * q);
    add(l.mLowerGlow, 0.0f, 0.9f * q);
    add(l.mUpperEdge, 0.0f, q + m);
    add(l.mLowerEdge, 0.0f, q - m);
    add(l.mTop, 0.0f, 1.3f * q);
    add(l.mBottom, 0.0f, 0.7f * q);
    add(l.mMiddle, 0.0f, q);
    // The curve, its glow and its edges run through the columns whose
    // straight lines pass within a quarter of a device pixel (across the
    // line) of every column between: a smooth wave needs a few dozen points,
    // not one a column, and a software rasteriser pays for every triangle.
    const float tolerance = 0.25f / std::max(GetRenderScale(), 1.0f);
    for (int k = 1; k <= w - 2; k = NextKeptColumn(y, k, w - 2, tolerance))
    {
        const float yk = y(k);
        const auto x = static_cast<float>(k);
        add(l.mCore, x, yk);
        add(l.mUpperGlow, x, yk + 0.1f * q);
        add(l.mLowerGlow, x, yk - 0.1f * q);
        const float d = zoom * q * (pixels[static_cast<std::size_t>(k + 1)] - pixels[static_cast<std::size_t>(k)]);
        const float norm = std::sqrt(d * d + 1.0f);
        const float nx = -d / norm;
        const float ny = 1.0f / norm;
        add(l.mUpperEdge, x + m * nx, yk + m * ny);
        add(l.mLowerEdge, x - m * nx, yk - m * ny);
        if (k == w - 2)
            break;
    }
    float upper = q;
    float lower = q;
    bool endedBlock = false;
    float last = q;
    for (int k = 1; k <= w - 2; ++k)
    {
        const float yk = y(k);
        upper = std::max(upper, yk);
        lower = std::min(lower, yk);
        endedBlock = k % block == block - 1;
        if (endedBlock)
        {
            const int at = k - w / 30;
            add(l.mTop, static_cast<float>(at), upper + 0.3f * q);
            add(l.mBottom, static_cast<float>(at), lower - 0.3f * q);
            add(l.mMiddle, static_cast<float>(at), pixels[static_cast<std::size_t>(at)] * q * zoom + q);
            upper = yk;
            lower = yk;
        }
        last = yk;
    }
    const auto end = static_cast<float>(w - 1);
    if (endedBlock)
    {
        add(l.mTop, end, last + 0.3f * q);
        add(l.mBottom, end, last - 0.3f * q);
        add(l.mMiddle, end, last);
    }
    else
    {
        add(l.mTop, end, upper + 0.3f * q);
        add(l.mBottom, end, lower - 0.3f * q);
        add(l.mMiddle, end, (lower + upper) / 2.0f);
    }
    mStrip.clear();
    mStripColours.clear();
    AddBand(l.mTop, 0x0046ffc6u, l.mMiddle, 0x1446ffc6u);
    AddBand(l.mBottom, 0x0046ffc6u, l.mMiddle, 0x1446ffc6u);
    AddBand(l.mUpperGlow, 0x0046ffc6u, l.mCore, 0x3346ffc6u);
    AddBand(l.mLowerGlow, 0x0046ffc6u, l.mCore, 0x3346ffc6u);
    AddBand(l.mUpperEdge, 0x0d46ffc6u, l.mCore, 0xff46ffc6u);
    AddBand(l.mLowerEdge, 0x0d46ffc6u, l.mCore, 0xff46ffc6u);
    DrawBands();
    // The pass's other widgets expect the projection matrix current.
    glMatrixMode(GL_PROJECTION);
}

void RegisterOscilloscopes(DeclarativeUI::WidgetRegistry& registry)
{
    registry.Register("oscilloscope", {DeclarativeUI::WidgetRegistry::Adapt(&Oscilloscope::Create)});
    registry.Register("opengl_oscilloscope", {DeclarativeUI::WidgetRegistry::Adapt(&OpenGLOscilloscope::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
