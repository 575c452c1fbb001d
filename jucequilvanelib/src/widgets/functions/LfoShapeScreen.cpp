#include "widgets/functions/LfoShapeScreen.h"
#include "widgets/functions/FunctionTracer.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/Signals.h"
#include "graphics/OpenGLGraphicalUtility.h"
#include "graphics/QuilvaneContext.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace Quilvane::JuceQuilvaneLib
{
namespace lfoscreen
{
const std::array<const char*, LfoShapeScreen::kRoleCount> kRoleNames = {
    "Shape",   "Symmetry", "ShapeEdit", "SymmetryEdit", "Unipolar",      "Phase",
    "Setting", "Smooth",   "KeyTrack",  "Fade",         "PhaseFeedback", "ValueFeedback"};
const std::array<const char*, LfoShapeScreen::kWaveformCount> kWaveformNames = {"Sine",          "Triangle", "Square",
                                                                                "SampleAndHold", "Saw",      "Ramp"};
// The held levels the screen draws for the sample and hold, one a step
// across the screen: each step stands for a cycle, whose start takes a new
// random level that the rest of the cycle keeps.
constexpr std::array<float, 5> kHeldLevels = {0.35f, -0.7f, 0.85f, 0.1f, -0.45f};
constexpr int kDeadZone = 15;
constexpr float kDragRange = 600.0f;

bool IsSmooth(std::uint32_t waveform)
{
    return waveform == LfoShapeScreen::kSine || waveform == LfoShapeScreen::kTriangle;
}

} // namespace lfoscreen

LfoShapeScreen::LfoShapeScreen(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                               std::vector<unsigned> paramIds, const std::vector<std::string>& paramNames)
    : SmartComponent(name), IViewControlled(generator, paramIds, this, 0)
{
    if (paramIds.size() > kRoleCount)
        QUILVANE_THROW("[LfoShapeScreen] Too many parameters.");
    mRoleParamIds.fill(kNoRole);
    for (std::size_t i = 0; i < paramIds.size() && i < paramNames.size(); ++i)
        for (std::size_t role = 0; role < kRoleCount; ++role)
            if (paramNames[i] == lfoscreen::kRoleNames[role])
                mRoleParamIds[role] = paramIds[i];
    using DeclarativeUI::SlotFunction;
    RegisterSlot("DisplayFadeCurve", DeclarativeUI::e_void_void, SlotFunction<void()>([this] {
                     mFadeCurveShown = true;
                     MarkDirty();
                 }));
    RegisterSlot("HideFadeCurve", DeclarativeUI::e_void_void, SlotFunction<void()>([this] {
                     mFadeCurveShown = false;
                     MarkDirty();
                 }));
    SetTextDisplayed(false);
    mRendersWithOpenGL = true;
}

LfoShapeScreen::~LfoShapeScreen() = default;

std::unique_ptr<DeclarativeUI::SmartComponent>
LfoShapeScreen::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    DeclarativeUI::TitledParameters declared = DeclarativeUI::ReadTitledParameters(element, name, shared);
    return std::make_unique<LfoShapeScreen>(name, shared.mParamGenerator, std::move(declared.mIds), declared.mTitles);
}

void LfoShapeScreen::LoadSpecificAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                            DeclarativeUI::SShared& shared)
{
    const auto flag = [&](const char* name, bool current) {
        return XMLUtils::GetBoolAttribute(name, element, style, shared, current);
    };
    const auto number = [&](const char* name, float current) {
        return static_cast<float>(
            XMLUtils::GetDoubleAttributeMax(name, element, style, shared, current, std::numeric_limits<double>::max()));
    };
    mUnipolar = flag("unipolar", false);
    if (XMLUtils::FindAttributeWithFallback("waveforms", element, style) != nullptr)
    {
        const juce::String text(XMLUtils::GetExpandedAttribute(element, "waveforms", shared, {}, style));
        juce::StringArray entries;
        entries.addTokens(text, ",", "");
        entries.removeEmptyStrings(false);
        mWaveformOrder.clear();
        for (const juce::String& entry : entries)
        {
            const auto found =
                std::find(lfoscreen::kWaveformNames.begin(), lfoscreen::kWaveformNames.end(), entry.toStdString());
            if (found == lfoscreen::kWaveformNames.end())
                QUILVANE_THROW(GetName() + ": waveforms: '" + entry.toStdString() + "' not found.");
            mWaveformOrder.push_back(static_cast<std::uint32_t>(found - lfoscreen::kWaveformNames.begin()));
        }
    }
    mDrawGlow = flag("draw-glow", true);
    if (auto colour = AColour::FindColourAttribute("fade-color", element, style, shared))
        mFadeColour = *colour;
    mDrawSampleAndHold = flag("draw-snh", true);
    mLineThickness = number("line-thickness", mLineThickness);
    const auto found = AColour::FindColourAttribute("feedback-color", element, style, shared);
    mFeedbackColour = found ? *found : GetForeground().GetColour();
    mFeedbackWidth = number("feedback-width", 0.5f * static_cast<float>(getWidth()));
    const auto h = static_cast<float>(getHeight());
    const float size = number("feedback-point-size", 0.08f * h);
    mFeedbackPointRadius = h > 0.0f ? size * 0.5f / h : 0.05f;
    const std::string type = XMLUtils::GetExpandedAttribute(element, "feedback-type", shared, {}, style);
    mFeedbackType = FeedbackTypeOf(type, mFeedbackType);
}

void LfoShapeScreen::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    mLineThickness /= GetRenderScale();
    LayoutChildren();
    for (std::size_t role = 0; role < kRoleCount; ++role)
        if (const int entry = RoleEntry(role); entry >= 0)
            UpdateViewFromModel(entry);
    MarkDirty();
}

// ------------------------------------------------------------- roles

int LfoShapeScreen::RoleEntry(std::size_t role) const
{
    const unsigned id = mRoleParamIds[role];
    return id == kNoRole ? -1 : GetParamIdxFromId(id);
}

std::size_t LfoShapeScreen::EntryRole(int entry) const
{
    const unsigned id = GetParamIdFromIdx(static_cast<std::size_t>(entry));
    for (std::size_t role = 0; role < kRoleCount; ++role)
        if (mRoleParamIds[role] != kNoRole && mRoleParamIds[role] == id)
            return role;
    return kRoleCount;
}

float LfoShapeScreen::RoleValue(std::size_t role) const
{
    const int entry = RoleEntry(role);
    const auto* controller = entry >= 0 ? GetParamController(static_cast<std::size_t>(entry)) : nullptr;
    const float value = controller != nullptr ? controller->GetNormalizedValue() : 0.0f;
    return std::isfinite(value) ? value : 0.0f;
}

void LfoShapeScreen::UpdateViewFromModel(int index)
{
    if (index < 0)
        return;
    const std::size_t role = EntryRole(index);
    if (role == kRoleCount)
        return;
    const float v = RoleValue(role);
    const auto n = static_cast<float>(mWaveformOrder.size());
    const auto store = [this](float& field, float value) {
        if (field == value)
            return;
        field = value;
        MarkDirty();
    };
    switch (role)
    {
    case kShape:
    {
        // A list of waveforms (a stepped parameter) plays the waveform of its
        // step alone, as the engine does: only a continuous shape morphs
        // between its neighbours.
        const int entry = RoleEntry(kShape);
        const auto* shape = entry >= 0 ? GetParamController(static_cast<std::size_t>(entry)) : nullptr;
        if (shape != nullptr && shape->GetNbDiscreteValues() > 1)
            store(mShapePosition, std::min(static_cast<float>(shape->GetDiscreteIndex()), std::max(0.0f, n - 1.0f)));
        else
            store(mShapePosition, v * std::max(0.0f, n - 1.0f));
        break;
    }
    case kSymmetry:
        store(mSymmetry, std::clamp(v, 0.0f, 1.0f));
        break;
    case kUnipolar:
        if (mUnipolar != (v > 0.0f))
        {
            mUnipolar = v > 0.0f;
            MarkDirty();
        }
        break;
    case kPhase:
        store(mPhase, v);
        break;
    case kSetting:
    {
        const int entry = RoleEntry(kSetting);
        const auto* setting = GetParamController(static_cast<std::size_t>(entry));
        const int k = setting != nullptr ? setting->GetDiscreteIndex() : 0;
        if (k == mSetting)
            break;
        mSetting = k;
        for (const auto& [target, field, live] : {std::tuple{kSmooth, &mSmooth, 0}, std::tuple{kFade, &mFade, 2}})
        {
            const int e = RoleEntry(target);
            if (const auto* controller = e >= 0 ? GetParamController(static_cast<std::size_t>(e)) : nullptr)
                *field = k == live ? controller->GetNormalizedValue() : controller->GetDefaultNormalizedValue();
        }
        MarkDirty();
        break;
    }
    case kSmooth:
        if (mSetting == 0)
            store(mSmooth, v);
        break;
    case kFade:
        if (mSetting == 2)
            store(mFade, v);
        break;
    case kPhaseFeedback:
    case kValueFeedback:
    {
        // The running LFO moves the marker over the same curve.
        float& field = role == kPhaseFeedback ? mPhaseFeedback : mValueFeedback;
        if (field != v)
        {
            field = v;
            MarkDirty(false);
        }
        break;
    }
    default:
        // The edit roles and the key tracking show nothing.
        break;
    }
}

void LfoShapeScreen::MarkDirty(bool curve)
{
    mCurveDirty = mCurveDirty || curve;
    PublishFrame();
    // The text (never drawn) tells the marker's x, for the readers of the
    // screen's texts.
    const std::string text = "Phase " + std::to_string(juce::roundToInt(FeedbackX()));
    if (text != GetText())
        SetText(text);
    RequestOpenGLRepaint();
}

// ------------------------------------------------------------- curve

float LfoShapeScreen::WaveformValue(Waveform waveform, float b)
{
    switch (waveform)
    {
    case kSine:
        return std::sin(6.2831855f * b - 1.5707964f);
    case kTriangle:
        return b <= 0.5f ? 4.0f * b - 1.0f : 3.0f - 4.0f * b;
    case kSquare:
        return b <= 0.5f ? 1.0f : -1.0f;
    case kSampleAndHold:
    {
        const auto steps = static_cast<float>(lfoscreen::kHeldLevels.size());
        const auto step = static_cast<std::size_t>(std::clamp(b * steps, 0.0f, steps - 1.0f));
        return lfoscreen::kHeldLevels[step];
    }
    case kSaw:
        return 1.0f - 2.0f * b;
    case kRamp:
        return 2.0f * b - 1.0f;
    default:
        return 0.0f;
    }
}

float LfoShapeScreen::MorphOffset(std::uint32_t w0, std::uint32_t w1, float f, float length)
{
    const float q = length / 4.0f;
    const float r = f < 1.0f ? q * (1.0f - 2.0f * f) / (1.0f - f) : 0.0f;
    const float h = length * f / 2.0f;
    const bool smooth0 = lfoscreen::IsSmooth(w0);
    const bool smooth1 = lfoscreen::IsSmooth(w1);
    if (smooth0 && smooth1)
        return q;
    if (smooth0 != smooth1)
    {
        if (f < 0.5f)
            return w0 < w1 ? r : h;
        return smooth0 ? 0.0f : q;
    }
    return 0.0f;
}

void LfoShapeScreen::resized()
{
    SmartComponent::resized();
    LayoutChildren();
}

void LfoShapeScreen::LayoutChildren()
{
    const int width = std::max(0, getWidth());
    const auto l = static_cast<float>(width);
    for (std::size_t w = 0; w < kWaveformCount; ++w)
    {
        std::vector<float>& table = mWaveTables[w];
        table.resize(static_cast<std::size_t>(width));
        float b = 0.0f;
        for (int j = 0; j < width; ++j)
        {
            table[static_cast<std::size_t>(j)] = WaveformValue(static_cast<Waveform>(w), b);
            b = std::min(b + 1.0f / l, 1.0f);
        }
    }
    mCurve.assign(static_cast<std::size_t>(width), 0.0f);
    mMarginBottom = 0.1f * static_cast<float>(getHeight());
    mAmplitude = 0.8f * static_cast<float>(getHeight());
    MarkDirty();
}

void LfoShapeScreen::ComputeCurve()
{
    const std::size_t length = mCurve.size();
    const std::size_t n = mWaveformOrder.size();
    if (length == 0 || n == 0)
    {
        // Without a waveform the screen shows the axis alone.
        std::fill(mCurve.begin(), mCurve.end(), 0.0f);
        mSampleAndHoldWeight = 0.0f;
        return;
    }
    const auto l = static_cast<float>(length);
    const float position = std::clamp(mShapePosition, 0.0f, static_cast<float>(n - 1));
    const auto i = static_cast<std::size_t>(position);
    const std::uint32_t w0 = mWaveformOrder[std::min(i, n - 1)];
    const std::uint32_t w1 = mWaveformOrder[std::min(n - 1, i + 1)];
    const float f = std::fmod(position, 1.0f);
    const std::vector<float>& a = mWaveTables[w0];
    const std::vector<float>& b = mWaveTables[w1];
    const float m = MorphOffset(w0, w1, f, l);
    const float s = mSymmetry * l;
    const float half = l / 2.0f;
    for (std::size_t j = 0; j < length; ++j)
    {
        float p = std::fmod(2.0f * mSymmetry * m + static_cast<float>(j) + mPhase * l, l);
        if (p < 0.0f)
            p += l;
        const float k = p < s ? p * half / s : half + (p - s) * half / (l - s);
        const float g = std::floor(k);
        const auto i0 = static_cast<std::size_t>(g) % length;
        const std::size_t i1 = (i0 + 1) % length;
        const float t = k - g;
        const float va = a[i0] * (1.0f - t) + a[i1] * t;
        const float vb = b[i0] * (1.0f - t) + b[i1] * t;
        mCurve[j] = va + f * (vb - va);
    }
    if (mSmooth > 0.0f)
    {
        float smooth = mSmooth;
        const int entry = RoleEntry(kSmooth);
        if (const auto* controller = entry >= 0 ? GetParamController(static_cast<std::size_t>(entry)) : nullptr)
            smooth = controller->GetMapping().GetValue(mSmooth);
        const float tau = std::max(0.5f * smooth, 0.000001f);
        // The engine's smoother, after its first cycle, plays the periodic
        // steady state: the level the cycle ends on is the one it starts
        // from. One pass from 0 ends on b, and a start y0 ends on
        // a * y0 + b with a = (1 - c)^length, so y0 = b / (1 - a).
        const double c = -std::expm1(-1.0 / (static_cast<double>(tau) * static_cast<double>(l)));
        double end = 0.0;
        for (const float x : mCurve)
            end += c * (static_cast<double>(x) - end);
        const double kept = -std::expm1(static_cast<double>(length) * std::log1p(-c));
        double y = kept > 0.0 ? end / kept : end;
        for (float& x : mCurve)
        {
            y += c * (static_cast<double>(x) - y);
            x = static_cast<float>(y);
        }
    }
    mSampleAndHoldWeight = w0 == kSampleAndHold ? 1.0f : (w1 == kSampleAndHold ? f : 0.0f);
}

float LfoShapeScreen::FeedbackX() const
{
    if (mPhaseFeedback == 0.0f)
        return 0.0f;
    float fx = mPhaseFeedback - mPhase;
    if (fx < 0.0f)
        fx += 1.0f;
    return fx * static_cast<float>(getWidth());
}

void LfoShapeScreen::PublishFrame()
{
    if (mCurveDirty)
    {
        ComputeCurve();
        mCurveDirty = false;
    }
    Frame& frame = mFrame.Back();
    const float scale = GetRenderScale();
    frame.Begin(*this, scale);
    const float w = frame.mWidth;
    const float h = frame.mHeight;
    for (std::size_t j = 0; j < mCurve.size(); ++j)
        frame.mVertices.emplace_back(static_cast<float>(j), (mCurve[j] * 0.5f + 0.5f) * mAmplitude + mMarginBottom);
    frame.EndVertices();
    frame.mDrawCurve = !(mSampleAndHoldWeight == 1.0f && !mDrawSampleAndHold);
    frame.mUnipolar = mUnipolar;
    frame.mMarginBottom = mMarginBottom;
    frame.mAmplitude = mAmplitude;
    frame.mLineThickness = mLineThickness;
    juce::Colour line = GetForeground().GetColour();
    if (!isEnabled())
    {
        const juce::Colour tint = GetDisableDrawable().GetForeground().GetColour();
        if (tint.getAlpha() != 0)
            line = tint;
    }
    frame.mLine = line;
    const juce::Colour border = GetBorder().GetColour();
    frame.mBand = border.withAlpha(
        static_cast<juce::uint8>(std::min(255L, std::lround(static_cast<float>(border.getAlpha()) * 0.8f))));
    frame.mFeedback = mFeedbackColour;
    frame.mFadeColour = mFadeColour;
    frame.mFadeLength = mFade;
    const float fx = FeedbackX();
    frame.mFeedbackX = fx;
    frame.mFeedbackPointY = -1.0f;
    if (mPhaseFeedback != 0.0f && mFeedbackType == Point && !mCurve.empty())
    {
        if (mSampleAndHoldWeight != 0.0f)
        {
            const float v = 2.0f * mValueFeedback - 1.0f;
            frame.mFeedbackPointY = mUnipolar ? v * mAmplitude + mMarginBottom : (v * mAmplitude + h) / 2.0f;
        }
        else
        {
            const std::size_t length = mCurve.size();
            const auto k = static_cast<std::size_t>(fx) % length;
            const std::size_t k1 = k + 1 == length ? 0 : k + 1;
            const float c = mCurve[k] + (mCurve[k1] - mCurve[k]) * (fx - std::floor(fx));
            frame.mFeedbackPointY = (c * 0.5f + 0.5f) * mAmplitude + mMarginBottom;
        }
    }
    frame.mFeedbackPointRadius = mFeedbackPointRadius * h;
    frame.mFeedbackWidth = mFeedbackWidth >= 0.0f ? mFeedbackWidth * scale : 0.25f * w;
    frame.mGlow = mDrawGlow ? 6.0f * scale : 0.0f;
    frame.mFeedbackType = mFeedbackType;
    frame.mFadeShown = mFadeCurveShown;
    mFrame.Publish();
    repaint();
}

// ------------------------------------------------------------- drawing

void LfoShapeScreen::OnOpenGLContextClosing()
{
    mTracerCache.Release();
    SmartComponent::OnOpenGLContextClosing();
}

void LfoShapeScreen::RenderOpenGLWithinParentContext()
{
    using namespace juce::gl;
    const Frame& frame = mFrame.Latest();
    const float w = frame.mWidth;
    const float h = frame.mHeight;
    if (w <= 0.0f || h <= 0.0f)
        return;
    const float s = frame.mScale;
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0.0, static_cast<double>(w), 0.0, static_cast<double>(h), -10.0, 10.0);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    const float yc = frame.mUnipolar ? frame.mMarginBottom - 3.0f * s : h / 2.0f;
    const float band = frame.mLineThickness * 0.5f * s;
    FillPixelRect({0.0f, yc - band, w, 2.0f * band}, frame.mBand);
    if (frame.mDrawCurve)
    {
        const bool point = frame.mFeedbackType == Point;
        FunctionTracerLook look;
        look.mTime = mFeedbackClock.Advance();
        look.mLooped = true;
        look.mThickness = 3.0f * s;
        look.mGlow = frame.mGlow;
        look.mBipolar = !frame.mUnipolar;
        look.mColour = frame.mLine;
        look.mFeedback = !point;
        look.mFeedbackWidth = frame.mFeedbackWidth;
        look.mFeedbackX = frame.mFeedbackX;
        look.mFeedbackColour = frame.mFeedback;
        look.mFeedbackType = point ? 0 : frame.mFeedbackType;
        look.mMarginBottom = (h - frame.mAmplitude) / 2.0f;
        DrawFunctionTracer(GetRenderingContext(), frame.mVertices, frame.mVertexCount,
                           static_cast<int>(std::ceil(std::max(3.0f * s, frame.mGlow))), w, h, look, &mTracerCache);
    }
    if (frame.mFeedbackPointY >= 0.0f)
        OpenGLGraphicalUtility::FillEllipse(frame.mLine, {frame.mFeedbackX, frame.mFeedbackPointY},
                                            frame.mFeedbackPointRadius, frame.mFeedbackPointRadius);
    if (frame.mFadeShown)
    {
        OpenGLGraphicalUtility::SetColour(frame.mFadeColour);
        glBegin(GL_QUADS);
        glVertex2f(0.0f, 0.0f);
        glVertex2f(frame.mFadeLength * w, h);
        glVertex2f(w, h);
        glVertex2f(w, 0.0f);
        glEnd();
    }
}

// ------------------------------------------------------------- drags

void LfoShapeScreen::mouseDown(const juce::MouseEvent& event)
{
    if (!isEnabled())
        return;
    mDragAnchor = event.position.roundToInt();
    juce::MouseInputSource source = event.source;
    source.enableUnboundedMouseMovement(true, false);
}

void LfoShapeScreen::mouseDrag(const juce::MouseEvent& event)
{
    if (!isEnabled())
        return;
    const juce::Point<int> at = event.position.roundToInt();
    int bias = 0;
    if (!mHorizontalDrag && !mVerticalDrag)
    {
        if (std::abs(at.x - mDragAnchor.x) > lfoscreen::kDeadZone)
            bias = -1;
        else if (std::abs(at.y - mDragAnchor.y) < lfoscreen::kDeadZone + 1)
            return;
        else
            bias = 2;
        mDragAnchor = at;
    }
    else
    {
        bias = mHorizontalDrag ? -1 : 2;
    }
    const int dx = at.x - mDragAnchor.x;
    const int dy = mDragAnchor.y - at.y;
    mHorizontalDrag = std::abs(dx) >= std::abs(dy) + bias;
    mVerticalDrag = !mHorizontalDrag;
    const std::size_t role = mHorizontalDrag ? kSymmetryEdit : kShapeEdit;
    const int entry = RoleEntry(role);
    if (entry >= 0)
    {
        const auto* controller = GetParamController(static_cast<std::size_t>(entry));
        const float current = controller != nullptr ? controller->GetNormalizedValue() : 0.0f;
        const auto delta = static_cast<float>(mHorizontalDrag ? dx : dy);
        SetParamValue(static_cast<std::size_t>(entry), std::clamp(current + delta / lfoscreen::kDragRange, 0.0f, 1.0f));
    }
    mDragAnchor = at;
}

void LfoShapeScreen::mouseUp(const juce::MouseEvent& event)
{
    mHorizontalDrag = false;
    mVerticalDrag = false;
    juce::MouseInputSource source = event.source;
    source.enableUnboundedMouseMovement(false, false);
    source.setScreenPosition(localPointToGlobal(event.mouseDownPosition));
}
} // namespace Quilvane::JuceQuilvaneLib
