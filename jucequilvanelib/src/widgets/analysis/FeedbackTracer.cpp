#include "widgets/analysis/FeedbackTracer.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "graphics/OpenGLGraphicalUtility.h"
#include "graphics/QuilvaneContext.h"
#include "widgets/analysis/BoundedAttribute.h"

#include "CException.h"

#include <juce_opengl/juce_opengl.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr const char* kTracerSource = "jucequilvanelib/src/widgets/FeedbackTracer";
constexpr int kMaxGridLines = 4096;
constexpr int kMaxHistorySize = 1 << 20;

} // namespace

FeedbackTracer::FeedbackTracer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                               std::vector<unsigned>&& paramIds)
    : SmartComponent(name), IViewControlled(generator, paramIds, this, 0),
      mPulsePhase(static_cast<float>(std::rand() % 100) * 0.01f)
{
    mRendersWithOpenGL = true;
    mIncoming.reserve(1024);
    mVertices.reserve(kMaxVertices + 1);
}

std::unique_ptr<DeclarativeUI::SmartComponent>
FeedbackTracer::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    std::vector<unsigned> ids = DeclarativeUI::AddMultipleParameterNodes(element, "param", shared);
    if (ids.empty())
        throw CException(name + ": a feedback parameter is mandatory.", kTracerSource, __LINE__);
    const ElementAttributes attributes{element, style, shared};
    const auto colour = [&](const char* attribute, juce::Colour fallback) {
        return attributes.Colour(attribute, fallback);
    };
    const auto flag = [&](const char* attribute, bool fallback) { return attributes.Flag(attribute, fallback); };
    const auto number = [&](const char* attribute, double fallback) {
        return static_cast<float>(attributes.Number(attribute, fallback));
    };
    const auto count = [&](const char* attribute, int fallback, int minimum, int maximum) {
        return static_cast<std::uint64_t>(
            GetBoundedIntAttribute(name, attribute, element, style, shared, fallback, minimum, maximum));
    };
    // The grid's columns divide the width.
    const std::uint64_t columns = count("horizontal-grid", 1, 1, kMaxGridLines);
    const std::string type = XMLUtils::GetExpandedAttribute(element, "feedback-data-type", shared, "float", style);
    if (type != "float" && type != "byte")
        throw CException(name + ": feedback-data-type unknown: " + type, kTracerSource, __LINE__);
    ids.resize(1);
    auto tracer = std::make_unique<FeedbackTracer>(name, shared.mParamGenerator, std::move(ids));
    FeedbackTracer& t = *tracer;
    t.mFeedbackColour = colour("feedback-color", t.mFeedbackColour);
    t.mCentreColour = colour("center-color", t.mCentreColour);
    t.mGraduationColour = colour("graduation-color", t.mGraduationColour);
    t.mGridColour = colour("grid-color", t.mGraduationColour);
    t.mGlowSize = number("glow-size", 0.0);
    t.mLineThickness = number("line-thickness", 1.0);
    t.mThicknessRelativeToWidth = flag("line-thickness-relative-to-width", true);
    t.mPretty = flag("pretty", true);
    t.mPrettyDoubleGradient = flag("pretty-double-gradient", false);
    t.mBipolar = flag("bipolar", false);
    t.mWithAlpha = flag("with-alpha", false);
    t.mWithAlphaDoubleGradient = flag("with-alpha-double-gradient", false);
    t.mGraduationGradient = flag("graduation-gradient", false);
    t.mPulse = flag("pulse", false);
    t.mColumns = columns;
    t.mRows = count("vertical-grid", 1, 0, kMaxGridLines);
    t.mByteData = type == "byte";
    t.mHistorySize = count("feedback-history-size", 0, 0, kMaxHistorySize);
    if (t.mHistorySize == 0)
        if (const DeclarativeUI::IParameterController* controller = t.GetParamController(0);
            controller != nullptr && controller->IsData())
            t.mHistorySize = static_cast<std::uint64_t>(std::clamp(controller->GetDataSize(), 0, kMaxHistorySize));
    // The history's length divides the width into sample steps.
    if (t.mHistorySize == 0)
        throw CException(name + ": feedback-history-size is 0 and the parameter holds no data block to take it from.",
                         kTracerSource, __LINE__);
    return tracer;
}

bool FeedbackTracer::RegisterSlotImpl(const std::string& name)
{
    using namespace DeclarativeUI;
    if (name == "SetFeedbackColor")
        RegisterSlot(name, e_void_string, SlotFunction<void(std::string)>([this](std::string text) {
                         std::uint32_t value = 0x00FFFFFFu;
                         try
                         {
                             value = static_cast<std::uint32_t>(std::stoul(text, nullptr, 16));
                         }
                         catch (const std::exception&)
                         {
                         }
                         mFeedbackColour = juce::Colour(value);
                         PublishVertices();
                     }));
    else if (name == "SetBipolar")
        RegisterSlot(name, e_void_int, SlotFunction<void(int)>([this](int value) { SetBipolar(value != 0); }));
    else if (name == "SetUnipolar")
        RegisterSlot(name, e_void_int, SlotFunction<void(int)>([this](int value) { SetBipolar(value == 0); }));
    else if (name == "ShowFeedback")
        RegisterSlot(name, e_void_int, SlotFunction<void(int)>([this](int value) { ShowFeedback(value != 0); }));
    else
        return SmartComponent::RegisterSlotImpl(name);
    return true;
}

void FeedbackTracer::SetBipolar(bool bipolar)
{
    mBipolar = bipolar;
    PublishVertices();
    repaint();
}

void FeedbackTracer::ShowFeedback(bool show)
{
    if (show == mShowFeedback)
        return;
    mShowFeedback = show;
    if (!show)
        Clear();
    PublishVertices();
    repaint();
}

void FeedbackTracer::Clear()
{
    mSampleCount = 0;
    mHistory.clear();
    mFlatValue = -1.0f;
}

void FeedbackTracer::UpdateAfterChildrenLoading()
{
    if (mThicknessRelativeToWidth && getWidth() > 0)
        mLineThickness /= static_cast<float>(getWidth());
}

void FeedbackTracer::resized()
{
    SmartComponent::resized();
    PublishVertices();
}

void FeedbackTracer::UpdateMapping(std::size_t index, int /*paramId*/)
{
    if (index != 0 || mHistory.empty())
        return;
    Clear();
    PublishVertices();
    repaint();
}

void FeedbackTracer::UpdateViewFromModel(int index)
{
    if (index != 0 || !mShowFeedback)
        return;
    const DeclarativeUI::IParameterController* controller = GetParamController(0);
    if (controller == nullptr)
        return;
    const std::string block = controller->GetDataAsString();
    mIncoming.clear();
    if (mByteData)
        for (const char byte : block)
            mIncoming.push_back(static_cast<float>(static_cast<unsigned char>(byte)) * (1.0f / 255.0f));
    else
        for (std::size_t k = 0; k + 4 <= block.size(); k += 4)
        {
            float value = 0.0f;
            std::memcpy(&value, block.data() + k, sizeof(value));
            mIncoming.push_back(value);
        }
    AppendValues(mIncoming.data(), mIncoming.size());
}

void FeedbackTracer::AppendValues(const float* values, std::size_t n)
{
    if (n == 0 || mHistorySize == 0)
        return;
    // A block longer than the history replaces it with its newest values
    // (cutting the excess from the old front alone would leave it too long).
    if (n >= mHistorySize)
    {
        values += n - mHistorySize;
        n = mHistorySize;
        mHistory.clear();
        mSampleCount = 0;
    }
    mSampleCount += n;
    if (mSampleCount > mHistorySize)
    {
        // Cut the excess from the front, moving the first point along its segment.
        auto excess = static_cast<float>(mSampleCount - mHistorySize);
        mSampleCount = mHistorySize;
        while (excess > 0.0f && !mHistory.empty())
        {
            TracePoint& first = mHistory.front();
            if (excess <= first.mRun)
            {
                first.mRun -= excess;
                break;
            }
            if (mHistory.size() == 1)
            {
                first.mRun = 0.0f;
                break;
            }
            TracePoint& second = mHistory[1];
            excess -= first.mRun;
            if (excess < second.mRun)
            {
                first.mValue = (first.mValue - second.mValue) * (second.mRun - excess) / second.mRun + second.mValue;
                first.mRun = 0.0f;
                second.mRun -= excess;
                break;
            }
            mHistory.pop_front();
        }
    }
    float slope = 0.0f;
    if (mHistory.size() >= 2)
        slope = (mHistory.back().mValue - mHistory[mHistory.size() - 2].mValue) / mHistory.back().mRun;
    else if (mHistory.size() == 1)
        slope = std::numeric_limits<float>::max();
    else
        mHistory.push_back({0.0f, values[0]});
    float reference = mHistory.back().mValue;
    float distance = 1.0f;
    for (std::size_t k = 0; k < n; ++k)
    {
        const float m = values[k];
        const float t = (m - reference) / distance;
        TracePoint& last = mHistory.back();
        if (mHistory.size() > 1 && last.mRun < 8.0f && std::abs(slope - t) <= 0.08f * std::abs(slope) + 0.001f)
        {
            last.mRun += 1.0f;
            last.mValue = m;
            distance += 1.0f;
        }
        else
        {
            mHistory.push_back({1.0f, m});
            slope = t;
            reference = m;
            distance = 1.0f;
        }
    }
    // A full history that stays flat at one value asks for no new frames.
    bool flat = mSampleCount == mHistorySize && mHistory.size() <= mSampleCount / 8 + 2;
    for (const TracePoint& point : mHistory)
        if (std::abs(point.mValue - mHistory.front().mValue) >= 0.001f)
            flat = false;
    const float previous = mFlatValue;
    mFlatValue = flat ? mHistory.back().mValue : -1.0f;
    if (!flat || mFlatValue == -1.0f || mFlatValue != previous)
    {
        PublishVertices();
        repaint();
    }
}

float FeedbackTracer::LineWidth() const
{
    return mLineThickness * (mThicknessRelativeToWidth ? static_cast<float>(getWidth()) : GetRenderScale());
}

void FeedbackTracer::PublishVertices()
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    const float lw = LineWidth();
    mVertices.clear();
    if (!mHistory.empty() && mHistorySize > 0 && w > 0.0f)
    {
        const auto size = static_cast<float>(mHistorySize);
        // The curve spans lw .. h - lw: unipolar values 0 .. 1 and bipolar -1 .. 1.
        const auto y = [&](float v) {
            const float c = mBipolar ? v : 2.0f * v - 1.0f;
            return (c + 1.0f) * 0.5f * (h - 2.0f * lw) + lw;
        };
        // The start vertex and one a point; past kMaxVertices the oldest are left out, the newest at the right drawn.
        const std::size_t total = mHistory.size() + 1;
        const std::size_t skipped = total > kMaxVertices ? total - kMaxVertices : 0;
        float x = std::floor(static_cast<float>(mHistorySize - mSampleCount) * w / size);
        if (skipped == 0)
            mVertices.push_back({x, y(mHistory.front().mValue)});
        std::size_t vertex = 0;
        for (const TracePoint& point : mHistory)
        {
            x += point.mRun * w / size;
            if (++vertex >= skipped)
                mVertices.push_back({x, y(point.mValue)});
        }
    }
    Frame& frame = mFrame.Back();
    frame.mVertices.assign(mVertices.begin(), mVertices.end());
    frame.mWidth = getWidth();
    frame.mHeight = getHeight();
    frame.mLineWidth = lw;
    frame.mColour = mFeedbackColour;
    frame.mBipolar = mBipolar;
    mFrame.Publish();
    RequestOpenGLRepaint();
}

float FeedbackTracer::GridEmphasis(std::uint64_t i, std::uint64_t columns)
{
    if (columns <= 11)
        return 1.0f;
    if (columns == 12)
        return i % 3 == 0 ? 1.0f : 0.35f;
    if (columns == 16)
        return i % 4 == 0 ? 1.0f : 0.35f;
    if (columns == 32)
        return i % 8 == 0 ? 1.0f : (i % 8 == 4 ? 0.675f : 0.35f);
    return i % 8 == 0 ? 1.0f : 0.35f;
}

void FeedbackTracer::PaintBackground(juce::Graphics& g)
{
    SmartComponent::PaintBackground(g);
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    juce::Colour last = mGridColour;
    for (std::uint64_t i = 0; i <= mColumns; ++i)
    {
        last = AColour::WithAlphaTimes(mGridColour, GridEmphasis(i, mColumns));
        g.setColour(last);
        g.drawRect(juce::Rectangle<float>(1.0f + static_cast<float>(i) * (w - 2.0f) / static_cast<float>(mColumns),
                                          1.0f, 2.0f, h - 2.0f),
                   1.0f);
    }
    g.setColour(last);
    g.drawRect(juce::Rectangle<float>(1.0f, 1.0f, w - 2.0f, 2.0f), 1.0f);
    g.drawRect(juce::Rectangle<float>(1.0f, h - 1.0f, w - 2.0f, 2.0f), 1.0f);
    g.setColour(AColour::WithAlphaTimes(mGridColour, 0.35f));
    for (std::uint64_t k = 1; k < mRows; ++k)
        g.drawRect(juce::Rectangle<float>(1.0f, 1.0f + static_cast<float>(k) * (h - 2.0f) / static_cast<float>(mRows),
                                          w - 2.0f, 2.0f),
                   1.0f);
    const float t = LineWidth();
    const float drawn = h - 2.0f * t;
    const float offset = 0.75f * t;
    const auto level = [&](juce::Colour colour, float f) {
        g.setColour(colour);
        if (mGraduationGradient)
        {
            juce::ColourGradient gradient(colour.withAlpha(0.0f), t, 0.0f, colour.withAlpha(0.0f), w - t, 0.0f, false);
            gradient.addColour(0.5, colour);
            g.setGradientFill(gradient);
        }
        g.fillRect(juce::Rectangle<float>(t, std::round(f * drawn + offset), w - 2.0f * t, std::ceil(t / 2.0f)));
    };
    if (mGraduationColour.getAlpha() != 0)
    {
        const juce::Colour colour = AColour::WithAlphaTimes(mGraduationColour, mShowFeedback ? 1.0f : 0.1f);
        static const float kBipolarLevels[] = {1.0f, 0.75f, 0.25f, 0.0f};
        static const float kUnipolarLevels[] = {0.75f, 0.5f, 0.25f, 0.0f};
        for (const float f : mBipolar ? kBipolarLevels : kUnipolarLevels)
            level(colour, f);
    }
    const juce::Colour centre = mCentreColour != juce::Colour(0x00FFFFFFu) ? mCentreColour : mGraduationColour;
    level(AColour::WithAlphaTimes(centre, mShowFeedback ? 1.0f : 0.5f), mBipolar ? 0.5f : 1.0f);
}

void FeedbackTracer::RenderOpenGLWithinParentContext()
{
    static const std::string kProgram = "common/FeedbackTracer";
    static const std::string kDefault = "common/Default";
    DeclarativeUI::QuilvaneContext* context = GetRenderingContext();
    if (context == nullptr)
        return;
    const Frame& frame = mFrame.Latest();
    const auto now = std::chrono::steady_clock::now();
    const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(now - mPreviousFrameTime).count();
    mElapsedSeconds += static_cast<float>(static_cast<double>(micros) * 1e-6);
    mPreviousFrameTime = now;
    if (frame.mVertices.empty() || frame.mWidth <= 0 || frame.mHeight <= 0)
        return;
    const auto w = static_cast<float>(frame.mWidth);
    const auto h = static_cast<float>(frame.mHeight);
    OpenGLGraphicalUtility::SetPixelProjection(w, h);
    const float lw = frame.mLineWidth;
    const float glow = mGlowSize * 0.6f * GetRenderScale();
    const float time = mElapsedSeconds + mPulsePhase;
    const juce::Colour colour = frame.mColour;
    const bool bipolar = frame.mBipolar;
    context->UseShaderProgram(kProgram);
    if (juce::OpenGLShaderProgram* program = context->GetShaderProgram(kProgram))
        OpenGLGraphicalUtility::DrawSegments(
            frame.mVertices, static_cast<int>(frame.mVertices.size()), static_cast<int>(std::max(glow, lw)),
            {0.0f, 0.0f, w, h},
            [&](juce::OpenGLShaderProgram* p) {
                if (p == nullptr)
                    return;
                p->setUniform("time", time);
                p->setUniform("thickness", std::max(0.8f * lw, 1.0f));
                p->setUniform("glow_size", glow);
                p->setUniform("white_right", mPretty ? 1 : 0);
                p->setUniform("curve_gradient_opacity", mPrettyDoubleGradient ? 1 : 0);
                p->setUniform("fill_with_alpha", mWithAlpha ? 1 : 0);
                p->setUniform("fill_gradient_opacity", mWithAlphaDoubleGradient ? 1 : 0);
                p->setUniform("pulse", mPulse ? 1 : 0);
                p->setUniform("bipolar", bipolar ? 1 : 0);
                p->setUniform("color", colour.getFloatRed(), colour.getFloatGreen(), colour.getFloatBlue(),
                              colour.getFloatAlpha());
            },
            program);
    context->UseShaderProgram(kDefault);
}
} // namespace Quilvane::JuceQuilvaneLib
