#include "widgets/analysis/Histogram.h"

#include "NumberText.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/analysis/BoundedAttribute.h"

#include "CException.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr const char* kHistogramSource = "jucequilvanelib/src/widgets/Histogram";
constexpr int kMaxBars = 4096;

/** A bar's shown value from its parameter's continuous value and the shift. */
float Shifted(float shift, float value, float shown, float baseline)
{
    const float v = std::fmod(shift + value, 1.0f);
    return v == 0.0f && shown > baseline ? 1.0f : v;
}
} // namespace

Histogram::Histogram(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                     std::vector<unsigned> ids, int barCount, bool isSigned, float shift, bool feedbackMode)
    : SmartComponent(name), IViewControlled(generator, ids, this, 0), mBarCount(barCount), mSigned(isSigned),
      mShift(std::fmod(shift, 1.0f)), mBaseline(isSigned ? 0.5f : 0.0f), mFeedbackMode(feedbackMode)
{
    const auto bars = static_cast<std::size_t>(std::max(0, mBarCount));
    if (bars != ids.size())
        throw CException("Histogram: The number of bars is different from the number of parameters", kHistogramSource,
                         __LINE__);
    mValues.assign(bars, mBaseline);
    mScaleReference.assign(bars, mBaseline);
    mTargets.assign(bars, mBaseline);
    mLocked.assign(bars, false);
    SetMode(0);
    RegisterSlots();
}

Histogram::~Histogram()
{
    stopTimer();
}

std::unique_ptr<DeclarativeUI::SmartComponent> Histogram::Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::IUIPresetManager* presets,
                                                                 DeclarativeUI::SShared& shared)
{
    std::vector<unsigned> ids = DeclarativeUI::AddMultipleParameterNodes(element, "param", shared);
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const int bars = GetBoundedIntAttribute(name, "bars-count", element, style, shared, 16, 1, kMaxBars);
    const auto shift = static_cast<float>(
        XMLUtils::GetDoubleAttributeMax("shift", element, style, shared, 0.0, std::numeric_limits<float>::max()));
    auto histogram =
        std::make_unique<Histogram>(name, shared.mParamGenerator, std::move(ids), bars,
                                    XMLUtils::GetBoolAttribute("signed", element, style, shared, false), shift,
                                    XMLUtils::GetBoolAttribute("feedback-mode", element, style, shared, false));
    const std::string tooltip = XMLUtils::GetExpandedAttribute(element, "tooltip-text", shared, std::string(), style);
    if (!tooltip.empty())
        histogram->SetTooltipLabel(tooltip);
    histogram->mGesture.SetPresetManager(presets);
    return histogram;
}

void Histogram::RegisterSlots()
{
    using namespace DeclarativeUI;
    RegisterSignal("AnimationTriggered", e_void_void, &mAnimationTriggered);
    RegisterSlot("SwitchTool", e_void_int, SlotFunction<void(int)>([this](int tool) { SwitchTool(tool); }));
    RegisterSlot("SwitchRestriction", e_void_int, SlotFunction<void(int)>([this](int mode) { SetMode(mode); }));
    RegisterSlot("Animate", e_void_void, SlotFunction<void()>([this] { Animate(); }));
    const auto recipe = [this](const char* name, float (*value)(int)) {
        RegisterSlot(name, e_void_void, SlotFunction<void()>([this, value] {
                         std::vector<float> values(static_cast<std::size_t>(mBarCount));
                         for (int i = 0; i < mBarCount; ++i)
                             values[static_cast<std::size_t>(i)] = value(i);
                         ApplyRecipe(values);
                     }));
    };
    recipe("Reset", [](int) { return 0.0f; });
    recipe("SineHarmonics", [](int i) { return i == 0 ? 1.0f : 0.0f; });
    recipe("SawtoothHarmonics", [](int i) { return 1.0f / static_cast<float>(i + 1); });
    recipe("TriangleHarmonics", [](int i) { return i % 2 == 0 ? 1.0f / static_cast<float>((i + 1) * (i + 1)) : 0.0f; });
    recipe("SquareHarmonics", [](int i) { return i % 2 == 0 ? 1.0f / static_cast<float>(i + 1) : 0.0f; });
    recipe("TrianglePhases", [](int i) { return i % 4 == 2 ? 0.5f : 0.0f; });
}

void Histogram::ApplyRecipe(const std::vector<float>& values)
{
    const bool own = BeginEdit();
    for (std::size_t i = 0; i < values.size() && i < mValues.size(); ++i)
        mValues[i] = values[i];
    for (std::size_t i = 0; i < mValues.size(); ++i)
        mGesture.Write(i, mValues[i]);
    if (own)
        mGesture.End();
    repaint();
}

bool Histogram::BeginEdit()
{
    // A write inside an open drag joins its step of the edit history.
    if (mGesture.IsOpen())
        return false;
    mGesture.BeginNamed(getName().toStdString());
    return true;
}

void Histogram::UpdateAfterChildrenLoading()
{
    for (std::size_t i = 0; i < GetParamCount(); ++i)
        UpdateViewFromModel(static_cast<int>(i));
}

void Histogram::UpdateViewFromModel(int index)
{
    if (index < 0 || index >= mBarCount)
        return;
    const auto i = static_cast<std::size_t>(index);
    const DeclarativeUI::IParameterController* controller = GetParamController(i);
    if (controller == nullptr)
        return;
    float v = controller->GetNormalizedValue();
    if (mShift != 0.0f)
    {
        const int d = controller->GetNbDiscreteValues();
        if (d > 0)
        {
            // The stepped values turn by half their count.
            const int f = std::clamp(static_cast<int>(v * static_cast<float>(d)), 0, d - 1);
            v = d == 1 ? 0.0f : static_cast<float>((f + d / 2) % d) / static_cast<float>(d - 1);
        }
        else
            v = Shifted(mShift, v, mValues[i], mBaseline);
    }
    if (isTimerRunning())
    {
        mTargets[i] = v;
        mAnimationTick = 0;
    }
    else
        mValues[i] = v;
    repaint();
}

void Histogram::SetBarValue(int bar, float value)
{
    if (bar < 0 || bar >= mBarCount || mLocked[static_cast<std::size_t>(bar)])
        return;
    const auto i = static_cast<std::size_t>(bar);
    const DeclarativeUI::IParameterController* controller = GetParamController(i);
    if (controller == nullptr)
        return;
    float written = value;
    const int d = controller->GetNbDiscreteValues();
    if (d > 0)
    {
        // The inverse of the display's turn by half the count, for odd counts too.
        const int e = std::clamp(static_cast<int>(static_cast<float>(d) * value), 0, d - 1);
        written = d == 1 ? 0.0f : static_cast<float>((e + d - d / 2) % d) / static_cast<float>(d - 1);
    }
    else if (mShift != 0.0f)
        written = std::fmod(mShift + value, 1.0f);
    mGesture.Write(i, written);
    mValues[i] = mShift != 0.0f ? Shifted(mShift, written, mValues[i], mBaseline) : written;
}

int Histogram::BarAt(float x) const
{
    const int w = std::max(1, getWidth());
    const int clamped = static_cast<int>(std::clamp(x, 0.0f, static_cast<float>(w)));
    return std::min(mBarCount * clamped / w, mBarCount - 1);
}

float Histogram::ValueAt(float y) const
{
    const auto h = static_cast<float>(std::max(1, getHeight()));
    return std::min((h - std::clamp(y, 0.0f, h)) / h, 1.0f);
}

void Histogram::SetMode(int mode)
{
    mRestriction = mode;
    for (int i = 0; i < mBarCount; ++i)
    {
        int n = i + 1;
        bool locked = false;
        if (mode == 1)
            locked = i % 2 == 1;
        else if (mode == 2)
            locked = i % 2 == 0;
        else if (mode == 3 || mode == 4)
        {
            const int stop = mode == 3 ? 1 : 3;
            while (n % 2 == 0 && n > stop)
                n /= 2;
            locked = n != stop;
        }
        mLocked[static_cast<std::size_t>(i)] = locked;
    }
    repaint();
}

void Histogram::Animate()
{
    if (isTimerRunning())
        return;
    mTargets = mValues;
    std::fill(mValues.begin(), mValues.end(), mBaseline);
    mAnimationTick = 0;
    startTimer(50);
    mAnimationTriggered();
    repaint();
}

void Histogram::timerCallback()
{
    const float t = static_cast<float>(mAnimationTick) * 0.1f;
    const float e = t >= 0.5f ? 1.0f - 8.0f * std::pow(t - 1.0f, 4.0f) : 8.0f * std::pow(t, 4.0f);
    bool done = true;
    for (std::size_t i = 0; i < mValues.size(); ++i)
    {
        const float c = mTargets[i];
        if (mSigned && c < 0.5f)
        {
            mValues[i] = std::max(mBaseline + (c - 1.0f) * e, c);
            done = done && mValues[i] <= c;
        }
        else
        {
            mValues[i] = std::min(c * e + mBaseline, c);
            done = done && mValues[i] >= c;
        }
    }
    if (done)
    {
        mValues = mTargets;
        stopTimer();
    }
    ++mAnimationTick;
    repaint();
}

std::string Histogram::TooltipOf(int bar) const
{
    if (bar < 0 || bar >= mBarCount)
        return {};
    const auto i = static_cast<std::size_t>(bar);
    std::string value;
    const DeclarativeUI::IParameterController* controller = GetParamController(i);
    if (controller != nullptr && controller->GetNbDiscreteValues() > 0)
    {
        const std::vector<std::string> names = controller->GetValueNames();
        const int d = controller->GetNbDiscreteValues();
        const int step =
            std::clamp(static_cast<int>(controller->GetNormalizedValue() * static_cast<float>(d)), 0, d - 1);
        if (static_cast<std::size_t>(step) < names.size())
            value = names[static_cast<std::size_t>(step)];
    }
    if (value.empty())
    {
        value = Quilvane::FormatFixed(static_cast<double>(mValues[i]), 3);
    }
    return "Harmonic " + std::to_string(bar + 1) + " " + (mTooltipLabel.empty() ? "Level" : mTooltipLabel) + ": " +
           value;
}

void Histogram::mouseMove(const juce::MouseEvent& event)
{
    SmartComponent::mouseMove(event);
    GetTooltip().SetText(TooltipOf(BarAt(event.position.x)));
}

void Histogram::mouseDown(const juce::MouseEvent& event)
{
    mMouseDown = true;
    BeginEdit();
    mStartIndex = BarAt(event.position.x);
    mStartValue = ValueAt(event.position.y);
    Drag(event);
}

void Histogram::mouseDrag(const juce::MouseEvent& event)
{
    mMoved = true;
    if (mMouseDown)
        Drag(event);
}

void Histogram::mouseUp(const juce::MouseEvent& event)
{
    mMouseDown = mMoved = false;
    mStartIndex = mCurrentIndex = -1;
    mGesture.End();
    SmartComponent::mouseUp(event);
}

void Histogram::mouseDoubleClick(const juce::MouseEvent& event)
{
    const auto i = static_cast<std::size_t>(BarAt(event.position.x));
    if (const DeclarativeUI::IParameterController* controller = GetParamController(i))
    {
        const bool own = BeginEdit();
        mGesture.Write(i, controller->GetDefaultNormalizedValue());
        if (own)
            mGesture.End();
    }
}

void Histogram::Drag(const juce::MouseEvent& event)
{
    // A drag that did not start with a press here has no start bar.
    if (mStartIndex < 0)
        return;
    int tool = mTool;
    if (tool == 4)
    {
        const juce::ModifierKeys keys = event.mods;
        tool = keys.isCtrlDown() || keys.isRightButtonDown() ? 2 : keys.isShiftDown() ? 1 : keys.isAltDown() ? 3 : 0;
    }
    mCurrentIndex = BarAt(event.position.x);
    mCurrentValue = ValueAt(event.position.y);
    GetTooltip().SetText(TooltipOf(mCurrentIndex));
    const bool startFirst = mStartIndex <= mCurrentIndex;
    const int lo = startFirst ? mStartIndex : mCurrentIndex;
    const int hi = startFirst ? mCurrentIndex : mStartIndex;
    const bool same = lo == hi;
    const float vlo = same ? mCurrentValue : (startFirst ? mStartValue : mCurrentValue);
    const float vhi = same ? mCurrentValue : (startFirst ? mCurrentValue : mStartValue);
    const float y = event.position.y;
    switch (tool)
    {
    case 0:
        SetBarValue(mCurrentIndex, mCurrentValue);
        break;
    case 1:
        if (same)
            SetBarValue(lo, vhi);
        else
            for (int k = 0; k <= hi - lo; ++k)
                SetBarValue(lo + k, vlo + static_cast<float>(k) * (vhi - vlo) / static_cast<float>(hi - lo));
        break;
    case 2:
        for (int k = lo; k <= hi; ++k)
            SetBarValue(k, mBaseline);
        break;
    case 3:
        if (mMoved)
        {
            const auto h = static_cast<float>(std::max(1, getHeight()));
            for (std::size_t i = 0; i < mScaleReference.size(); ++i)
                if (mScaleReference[i] != mBaseline)
                {
                    mScaleReference[i] *= 1.0f + (mLastY - y) / h;
                    SetBarValue(static_cast<int>(i), std::clamp(mScaleReference[i], 0.0f, 1.0f));
                }
            mLastY = y;
        }
        else
        {
            mLastY = y;
            if (mMouseDown)
                mScaleReference = mValues;
        }
        break;
    default:
        break;
    }
    repaint();
}

void Histogram::PaintBackground(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    g.fillAll(GetBackground().GetColour());
    const juce::Colour fg = GetForeground().GetColour();
    if (mBarCount <= 0)
        return;
    const float bw = static_cast<float>(w) / static_cast<float>(mBarCount);
    for (int i = 0; i < mBarCount; ++i)
    {
        const float v = mValues[static_cast<std::size_t>(i)];
        const int x = static_cast<int>(std::round(static_cast<float>(i) * bw)) + 1;
        const int width = static_cast<int>(bw - 2.0f);
        int top = 0;
        int height = 0;
        const int fall = static_cast<int>(static_cast<float>(h) * (1.0f - v));
        if (!mSigned)
        {
            top = std::max(fall, 0);
            height = h - top;
        }
        else if (v >= 0.5f)
        {
            top = fall + 1;
            height = h / 2 - fall;
        }
        else
        {
            top = h / 2;
            height = static_cast<int>(static_cast<float>(h) * (0.5f - v));
        }
        const juce::Colour bar = mLocked[static_cast<std::size_t>(i)] ? fg.withAlpha(juce::uint8{0x80}) : fg;
        if (!mFeedbackMode)
        {
            g.setColour(fg.withAlpha(juce::uint8{0x1a}));
            g.fillRect(x, 0, width, h);
            if (height != 0)
            {
                g.setColour(bar);
                g.fillRect(x, top, width, height);
            }
        }
        else if (height != 0)
        {
            const bool below = mSigned && v < 0.5f;
            g.setColour(bar);
            g.fillRect(x, below ? top + height : top - 4, width, 4);
        }
    }
    if (!mFeedbackMode && w > 0)
    {
        g.setColour(fg);
        g.fillRect(0, mBaseline == 0.5f ? static_cast<int>(static_cast<float>(h) * 0.5f) : h - 1, w, 1);
    }
}
} // namespace Quilvane::JuceQuilvaneLib
