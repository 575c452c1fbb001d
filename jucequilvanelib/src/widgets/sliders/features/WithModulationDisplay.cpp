#include "widgets/sliders/features/WithModulationDisplay.h"

#include "NumberText.h"
#include "widgets/sliders/common/ISlider.h"
#include "widgets/sliders/features/FeatureMaps.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "Utils/AColour.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

#include <algorithm>
#include <bitset>
#include <cmath>
#include <cstdlib>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr double kModulationFloatMax = 3.4028235e38;
constexpr float kAmountSensitivity = 0.0026666669f;

int Bits(int flags)
{
    return static_cast<int>(std::bitset<32>(static_cast<unsigned>(flags)).count());
}

/** The value text with its sign flipped. */
std::string Negated(const std::string& text)
{
    if (text.empty())
        return text;
    if (text.front() == '-')
        return text.substr(1);
    if (Quilvane::ParseDouble(text.c_str()) > 0.0)
        return "-" + text;
    return text;
}
} // namespace

void WithModulationDisplay::AddAttributesToMap(DeclarativeUI::AttributesMap& map)
{
    using namespace FeatureMaps;
    WithFeedback::AddAttributesToMap(map);
    using M = WithModulationDisplay;
    Field(map, "mod-color", &M::mModColour, juce::Colour(0xFFE88723u), false);
    Field(map, "mod-inactive-color", &M::mInactiveColour, juce::Colour(0xFFA0A0A0u), false);
    Field(map, "mod-no-amount-color", &M::mNoAmountColour, juce::Colour(0xFFA0A0A0u), false);
    Field(map, "mod-hover-color", &M::mModHoverColour, juce::Colour(0x00FFFFFFu), false);
    for (const auto& [entry, member, fallback] :
         {std::tuple{"mod-amount-click", &M::mAmountClick, 0}, std::tuple{"mod-base-click", &M::mBaseClick, 1}})
    {
        Field(map, entry, member, fallback, false);
        map.GetOrAddEntry(entry).mParser = [](const std::string& text) {
            return AttributeValue(ParseMouseModifiers(text));
        };
    }
    Field(map, "mod-reverse", &M::mModReverse, false, false);
    Field(map, "mod-range-multiplier", &M::mRangeMultiplier, 1.0f, false);
    Field(map, "mod-dead-zone", &M::mDeadZone, 0.075f, false);
    Field(map, "show-empty-amount", &M::mShowEmptyAmount, false, false);
    Field(map, "use-dest-index-as-feedback-offset", &M::mDestIndexAsFeedbackOffset, false, false);
    Field(map, "mod-assign-always-on", &M::mAlwaysOn, false, false);
}

void WithModulationDisplay::SetAttributes(const rapidxml::xml_node<>* node, const std::string& name,
                                          DeclarativeUI::SShared& shared,
                                          const DeclarativeUI::ParametersAttributes& params)
{
    using namespace XMLUtils;
    WithFeedback::SetAttributes(node, name, shared, params);
    const Node* style = StyleOf(node, shared);
    ISlider& slider = GetSlider();
    const auto readColour = [&](const char* attribute, juce::Colour current) {
        return AColour::FindColourAttribute(attribute, node, style, shared).value_or(current);
    };
    const auto readBool = [&](const char* attribute, bool current) {
        return GetBoolAttribute(attribute, node, style, shared, current);
    };
    mModColour = readColour("mod-color", mModColour);
    mInactiveColour = readColour("mod-inactive-color", mInactiveColour);
    mNoAmountColour = readColour("mod-no-amount-color", mNoAmountColour);
    mModHoverColour = readColour("mod-hover-color", mModHoverColour);
    for (const auto& [attribute, field] :
         {std::pair{"mod-amount-click", &mAmountClick}, std::pair{"mod-base-click", &mBaseClick}})
    {
        const std::string text = GetExpandedAttribute(node, attribute, shared, "", style);
        if (!text.empty())
            *field = ParseMouseModifiers(text);
    }
    mAmountParamIdx = FindTitledParam(params, "mod-amount");
    if (mAmountParamIdx == -1)
        QUILVANE_THROW("(" + name + ") : WithModulationDisplay requires a multiple-param with title \"mod-amount\" ");
    mActivatedParamIdx = FindOptionalTitledParam(params, "mod-activated", name, "WithModulationDisplay",
                                                 "the modulation's on/off switch");
    mModReverse = readBool("mod-reverse", mModReverse);
    mRangeMultiplier = static_cast<float>(
        GetDoubleAttributeMax("mod-range-multiplier", node, style, shared, mRangeMultiplier, kModulationFloatMax));
    mDeadZone =
        static_cast<float>(GetDoubleAttributeMax("mod-dead-zone", node, style, shared, mDeadZone, kModulationFloatMax));
    mShowEmptyAmount = readBool("show-empty-amount", mShowEmptyAmount);
    mDestIndexAsFeedbackOffset = readBool("use-dest-index-as-feedback-offset", mDestIndexAsFeedbackOffset);
    mAlwaysOn = readBool("mod-assign-always-on", mAlwaysOn);
    if (mHideSliderIfNotAssigned)
        mShowSliderWhenAssigning = readBool("show-slider-when-assigning", mShowSliderWhenAssigning);

    using namespace DeclarativeUI;
    slider.RegisterSignal("HasModulation", e_void_int, &mHasModulation);
    const auto colourSlot = [this](juce::Colour& field) {
        return SlotFunction<void(const std::string&)>([this, &field](const std::string& text) {
            const juce::Colour colour = ParseHexColour(text);
            if (colour == field)
                return;
            field = colour;
            if (mModulationShown && ViewValueOf(ParamIdOfEntry(mAmountParamIdx)) != 0.5f)
                GetSlider().repaint();
        });
    };
    const auto setPolarity = [this](bool bipolar) {
        if (bipolar == mBipolarAmount)
            return;
        mBipolarAmount = bipolar;
        if (mModulationShown && ViewValueOf(ParamIdOfEntry(mAmountParamIdx)) != 0.5f)
            GetSlider().repaint();
    };
    slider.RegisterSlot("SetModColor", e_void_string, colourSlot(mModColour));
    slider.RegisterSlot("SetModHoverColor", e_void_string, colourSlot(mModHoverColour));
    slider.RegisterSlot("SetAmountUnipolar", e_void_void, SlotFunction<void()>([setPolarity] { setPolarity(false); }));
    slider.RegisterSlot("SetAmountBipolar", e_void_void, SlotFunction<void()>([setPolarity] { setPolarity(true); }));
    slider.RegisterSlot("SetAmountPolarity", e_void_int,
                        SlotFunction<void(int)>([setPolarity](int value) { setPolarity(value != 0); }));
    slider.RegisterSlot("ShowHideModulation", e_void_int,
                        SlotFunction<void(int)>([this](int value) { SetModulationShown(value != 0); }));
    SetModulationShown(mAlwaysOn);
}

// ------------------------------------------------------------------ values

float WithModulationDisplay::GetAmount() const
{
    const float amount = 2.0f * ViewValueOf(ParamIdOfEntry(mAmountParamIdx)) - 1.0f;
    return mModReverse ? -amount : amount;
}

float WithModulationDisplay::GetBaseValue() const
{
    return ViewValueOf(-1);
}

bool WithModulationDisplay::IsModulationActive() const
{
    return mActivatedParamIdx == -1 || ViewValueOf(ParamIdOfEntry(mActivatedParamIdx)) > 0.5f;
}

void WithModulationDisplay::UpdateDisplayState()
{
    GetSlider().SetMainValueDisplayState(mModulationShown ? 2 : (mFeedbackShown && mHideMainValue ? 2 : 0));
}

// ------------------------------------------------------------------ manager face

void WithModulationDisplay::SetModulationShown(bool on)
{
    if ((mAlwaysOn && mModulationShown) || on == mModulationShown)
        return;
    mModulationShown = on;
    ISlider& slider = GetSlider();
    if (mShowSliderWhenAssigning)
    {
        if (on && !slider.isVisible())
            slider.setVisible(true);
        else if (!on && slider.isVisible() && !mFeedbackShown)
            slider.setVisible(false);
    }
    const float amount = ViewValueOf(ParamIdOfEntry(mAmountParamIdx));
    const float painted = ViewValueOf(PaintedParamId());
    mHasModulation(amount != 0.5f && mModulationShown ? 1 : 0);
    UpdateDisplayState();
    const float origin = slider.IsBipolar() ? 0.5f : 0.0f;
    if (!(amount == 0.5f && painted == origin))
        slider.repaint();
}

void WithModulationDisplay::SetDestIdx(std::uint64_t index)
{
    if (mDestIndexAsFeedbackOffset)
    {
        mCurrentDataOffset = mBaseDataOffset + index * mDataSize;
        ResetHistory();
        if (mFeedbackShown)
            GetSlider().repaint();
    }
    mAssignedByteIndex = index;
}

// ------------------------------------------------------------------ hooks

void WithModulationDisplay::Paint(juce::Graphics& g)
{
    if (!mModulationShown)
    {
        WithFeedback::Paint(g);
        return;
    }
    const float amount = GetAmount();
    if (amount == 0.0f && !mShowEmptyAmount)
        return;
    ISlider& slider = GetSlider();
    juce::Colour colour = mNoAmountColour;
    if (!IsModulationActive())
        colour = mInactiveColour;
    else if (mModHoverColour.getAlpha() != 0 && slider.IsValueAreaHovered())
        colour = mModHoverColour;
    else if (amount != 0.0f)
        colour = mModColour;
    // Outside MIDI learn of the amount the learn colour is transparent.
    const juce::Colour learn = slider.GetMidiLearn().GetLearnColour(ParamIdOfEntry(mAmountParamIdx));
    slider.DrawValueSpan(g, colour, learn, mBipolarAmount, GetBaseValue(),
                         GetDisplayedAmount(amount * mRangeMultiplier));
    if (mOverModulation)
        WithFeedback::Paint(g);
}

void WithModulationDisplay::UpdateViewFromModel(int index)
{
    WithFeedback::UpdateViewFromModel(index);
    ISlider& slider = GetSlider();
    if (mAssignedParamIdx != -1)
    {
        UpdateDisplayState();
        if (mModulationShown && mShowSliderWhenAssigning && !mFeedbackShown)
            slider.setVisible(true);
    }
    if (!mModulationShown)
        return;
    bool active = false;
    if (index == mAmountParamIdx)
        active = IsModulationActive();
    else if (mActivatedParamIdx != -1 && index == mActivatedParamIdx)
        active = ViewValueOf(ParamIdOfEntry(mActivatedParamIdx)) > 0.5f;
    else
        return;
    const float amount = ViewValueOf(ParamIdOfEntry(mAmountParamIdx));
    const bool activationUpdate = mActivatedParamIdx != -1 && index == mActivatedParamIdx;
    if ((!activationUpdate && amount != mLastAmount) || (activationUpdate && active != mLastActive))
        slider.repaint();
    mLastAmount = amount;
    mLastActive = active;
    mHasModulation(active && amount != 0.5f ? 1 : 0);
}

void WithModulationDisplay::FillTooltipEntries(std::vector<TooltipEntry>& entries)
{
    if (!mModulationShown)
        return;
    TooltipEntry entry = ParamTooltipEntry(ParamIdOfEntry(mAmountParamIdx));
    if (mModReverse)
        entry.mText = Negated(entry.mText);
    entries.push_back(entry);
}

bool WithModulationDisplay::HandleMouseEvent(int /*kind*/, const juce::MouseEvent& event, int& paramId)
{
    if (!mModulationShown)
        return false;
    const int held = event.mods.getRawFlags();
    if ((mAmountClick & ~held) != 0)
        return false;
    if ((mBaseClick & ~held) == 0 && Bits(mBaseClick) >= Bits(mAmountClick))
        return false;
    const int amountId = ParamIdOfEntry(mAmountParamIdx);
    if (amountId != -1)
        paramId = amountId;
    return false;
}

float WithModulationDisplay::GetDragSensitivity(const juce::MouseEvent& event, int paramId) const
{
    if (!mModulationShown || paramId != ParamIdOfEntry(mAmountParamIdx))
        return kNoSensitivity;
    const float sign = mModReverse ? -1.0f : 1.0f;
    if (event.mods.isCtrlDown() || event.mods.isRightButtonDown())
        return sign * kNoSensitivity;
    return sign * kAmountSensitivity;
}

DraggedValue WithModulationDisplay::ComputeDraggedValue(int paramId, float start, float delta)
{
    if (paramId != ParamIdOfEntry(mAmountParamIdx) || mDeadZone == 0.0f)
        return NoDraggedValue();
    const float d = mDeadZone;
    const float n = start + delta;
    float x = n;
    bool reanchor = false;
    bool centreCase = true;
    if (start > 0.5f && n <= 0.5f)
    {
        x = std::min(n + d, 0.5f);
        reanchor = x < 0.49f;
    }
    else if (start < 0.5f && n >= 0.5f)
    {
        x = std::max(n - d, 0.5f);
        reanchor = x > 0.51f;
    }
    else if (start == 0.5f)
    {
        reanchor = std::fabs(delta) > 0.01f;
    }
    else
    {
        centreCase = false;
    }
    const float m = GetBaseValue();
    if (centreCase && (m < 0.02f || m > 0.98f))
        return {x, reanchor};

    const float t1 = 2.0f * x + m - 1.0f;
    const float t0 = 2.0f * start + m - 1.0f;
    float corrected = x;
    bool low = t1 < 0.0f;
    bool high = t1 > 1.0f;
    const auto tip = [m](float value) { return 2.0f * value + m - 1.0f; };
    if (t1 < 0.0f && 0.0f <= t0)
    {
        corrected = std::min(x + d, 0.5f - 0.5f * m);
        low = tip(corrected) < -0.02f;
    }
    else if (t0 < 0.0f && 0.0f <= t1)
    {
        corrected = std::max(x - d, 0.5f - 0.5f * m);
        low = tip(corrected) < 0.02f;
    }
    else if (t1 > 1.0f && 1.0f >= t0)
    {
        corrected = std::max(x - d, 1.0f - 0.5f * m);
        high = tip(corrected) > 1.02f;
    }
    else if (t0 > 1.0f && 1.0f >= t1)
    {
        corrected = std::min(x + d, 1.0f - 0.5f * m);
        high = tip(corrected) > 0.98f;
    }
    return {corrected, reanchor || low != (t0 < 0.0f) || high != (t0 > 1.0f)};
}
} // namespace Quilvane::JuceQuilvaneLib
