#include "widgets/meters/VuMeterClip.h"

#include "NumberText.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace Quilvane::JuceQuilvaneLib
{
VuMeterClip::VuMeterClip(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                         const std::vector<unsigned>& paramIds)
    : Button(name, false), IViewControlled(generator, paramIds, this, 0)
{
}

VuMeterClip::~VuMeterClip()
{
    stopTimer();
}

std::unique_ptr<DeclarativeUI::SmartComponent>
VuMeterClip::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param");
    std::vector<unsigned> ids;
    int peak = -1;
    int resetMode = -1;
    for (std::size_t i = 0; i < declared.mParamIds.size(); ++i)
    {
        const int id = declared.mParamIds[i];
        ids.push_back(static_cast<unsigned>(id));
        const std::string& title = i < declared.mParamTitles.size() ? declared.mParamTitles[i] : std::string();
        if (title == "Reset Mode")
            resetMode = id;
        else if (title == "Peak")
            peak = id;
    }
    const ButtonToggleAttributes toggle = GetToggleAttribute(element, style, shared);
    auto clip = std::make_unique<VuMeterClip>(name, shared.mParamGenerator, ids);
    clip->mPeakParamId = peak;
    clip->mResetModeParamId = resetMode;
    clip->SetToggleAttributes(toggle);
    const int resetTime = XMLUtils::GetIntAttributeMax("reset-time", element, style, shared, 0, INT_MAX);
    clip->mAutoReset = resetTime > 0;
    clip->mResetTimeMs = resetTime;
    constexpr double kNoLimit = std::numeric_limits<float>::max();
    clip->mGlowMarginVertical = static_cast<float>(
        XMLUtils::GetDoubleAttributeMax("glow-margin-vertical", element, style, shared, 0.0, kNoLimit));
    clip->mGlowMarginHorizontal = static_cast<float>(
        XMLUtils::GetDoubleAttributeMax("glow-margin-horizontal", element, style, shared, 0.0, kNoLimit));
    return clip;
}

DeclarativeUI::IParameterController* VuMeterClip::ControllerOf(int paramId) const
{
    return paramId != DeclarativeUI::kNoParamId ? GetParamControllerById(static_cast<unsigned>(paramId)) : nullptr;
}

void VuMeterClip::UpdateViewFromModel(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= GetParamCount())
        return;
    const auto changed = static_cast<int>(GetParamIdFromIdx(static_cast<std::size_t>(index)));
    if (changed == mResetModeParamId)
    {
        const DeclarativeUI::IParameterController* mode = ControllerOf(mResetModeParamId);
        const int step = mode != nullptr ? mode->GetDiscreteIndex() : 1;
        const int delays[] = {200, 0, 1500, 3000};
        if (step == 0 || step == 2 || step == 3)
        {
            // The delay in force before this change starts the timer.
            mAutoReset = true;
            startTimer(std::max(1, mResetTimeMs));
            mResetTimeMs = delays[step];
        }
        else
        {
            mAutoReset = false;
            stopTimer();
            mResetTimeMs = 0;
        }
        return;
    }
    const DeclarativeUI::IParameterController* peak =
        mPeakParamId != DeclarativeUI::kNoParamId ? ControllerOf(mPeakParamId) : GetParamController(0);
    if (peak == nullptr)
        return;
    if (peak->GetNormalizedValue() >= kClipLevel)
    {
        stopTimer();
        mClipped = true;
        SetToggleState(true);
    }
    else if (mClipped && mAutoReset && !isTimerRunning())
    {
        startTimer(std::max(1, mResetTimeMs));
    }
}

void VuMeterClip::Reset()
{
    mClipped = false;
    SetToggleState(false);
    stopTimer();
}

bool VuMeterClip::RegisterSlotImpl(const std::string& name)
{
    if (name != "ResetClip")
        return Button::RegisterSlotImpl(name);
    // The slot leaves the auto-reset timer alone.
    RegisterSlot(name, DeclarativeUI::e_void_void, DeclarativeUI::SlotFunction<void()>([this] {
                     mClipped = false;
                     SetToggleState(false);
                 }));
    return true;
}

void VuMeterClip::mouseDown(const juce::MouseEvent& event)
{
    mClipped = false;
    SetToggleState(false);
    DeclarativeUI::SmartComponent::mouseDown(event);
}

void VuMeterClip::mouseUp(const juce::MouseEvent& event)
{
    DeclarativeUI::SmartComponent::mouseUp(event);
}

void VuMeterClip::paint(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    if (w <= 0 || h <= 0 || (mGlowMarginVertical <= 0.0f && mGlowMarginHorizontal <= 0.0f))
    {
        Button::paint(g);
        return;
    }
    // The margins squeeze the light towards the middle.
    juce::Graphics::ScopedSaveState saved(g);
    if (mGlowMarginVertical > 0.0f)
    {
        const auto squeezed = static_cast<int>((1.0f - 2.0f * mGlowMarginVertical) * static_cast<float>(w));
        g.addTransform(juce::AffineTransform::scale(static_cast<float>(squeezed) / static_cast<float>(w), 1.0f)
                           .translated(static_cast<float>((w - squeezed) / 2), 0.0f));
    }
    else
    {
        const auto squeezed = static_cast<int>((1.0f - 2.0f * mGlowMarginHorizontal) * static_cast<float>(h));
        g.addTransform(juce::AffineTransform::scale(1.0f, static_cast<float>(squeezed) / static_cast<float>(h))
                           .translated(0.0f, static_cast<float>((h - squeezed) / 2)));
    }
    Button::paint(g);
}

VuMeterPeakDisplay::VuMeterPeakDisplay(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                                       const std::vector<unsigned>& paramIds, int resetModeParamId)
    : SmartComponent(name), IViewControlled(generator, paramIds, this, 0), mResetModeParamId(resetModeParamId)
{
    for (const unsigned id : paramIds)
        if (static_cast<int>(id) != resetModeParamId)
            mLevelParamIds.push_back(id);
    UpdateText();
}

VuMeterPeakDisplay::~VuMeterPeakDisplay()
{
    stopTimer();
}

std::unique_ptr<DeclarativeUI::SmartComponent>
VuMeterPeakDisplay::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param");
    std::vector<unsigned> ids;
    for (const int id : declared.mParamIds)
        ids.push_back(static_cast<unsigned>(id));
    // The declaration's single id, when it is not the first listed one, is
    // the reset mode; alone, it is the one level.
    int resetMode = -1;
    if (declared.mMainParamId != DeclarativeUI::kNoParamId && ids.empty())
        ids.push_back(static_cast<unsigned>(declared.mMainParamId));
    else if (declared.mMainParamId != DeclarativeUI::kNoParamId &&
             static_cast<int>(ids.front()) != declared.mMainParamId)
    {
        resetMode = declared.mMainParamId;
        ids.push_back(static_cast<unsigned>(resetMode));
    }
    auto display = std::make_unique<VuMeterPeakDisplay>(name, shared.mParamGenerator, ids, resetMode);
    // A "reset-time" of its own turns the timed reset on, as the clip
    // light's does: without a reset-mode parameter nothing else would, and
    // the readout would never show a level below full scale.
    if (const rapidxml::xml_attribute<>* reset = element->first_attribute("reset-time"))
    {
        display->mResetTimeMs = std::atoi(reset->value());
        display->mAutoReset = display->mResetTimeMs > 0;
    }
    display->mShowUnit = XMLUtils::GetBoolAttribute("display-dB", element, nullptr, shared, true);
    display->UpdateText();
    return display;
}

std::string VuMeterPeakDisplay::TextOf(float value, bool showUnit)
{
    if (value == 0.0f)
        return "-inf";
    if (value == 1.0f)
        return "CLIP";
    return Quilvane::FormatFixed(20.0 * std::log10(static_cast<double>(value)), 1) + (showUnit ? " dB" : "");
}

float VuMeterPeakDisplay::HighestLevel() const
{
    float highest = 0.0f;
    for (const unsigned id : mLevelParamIds)
        if (const DeclarativeUI::IParameterController* level = GetParamControllerById(id))
            highest = std::max(highest, level->GetNormalizedValue());
    return highest;
}

void VuMeterPeakDisplay::UpdateText()
{
    SetText(TextOf(mValue, mShowUnit));
    repaint();
}

void VuMeterPeakDisplay::UpdateViewFromModel(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= GetParamCount())
        return;
    const auto changed = static_cast<int>(GetParamIdFromIdx(static_cast<std::size_t>(index)));
    if (changed == mResetModeParamId)
    {
        const DeclarativeUI::IParameterController* mode = GetParamControllerById(static_cast<unsigned>(changed));
        const int step = mode != nullptr ? mode->GetDiscreteIndex() : 1;
        if (step == 0)
        {
            mAutoReset = false;
            mResetTimeMs = 0;
            stopTimer();
        }
        else if (step == 2 || step == 3)
        {
            mAutoReset = true;
            mResetTimeMs = step == 2 ? 1500 : 3000;
        }
        else
            mAutoReset = false;
        return;
    }
    const DeclarativeUI::IParameterController* level = GetParamController(static_cast<std::size_t>(index));
    if (level == nullptr)
        return;
    mValue = level->GetNormalizedValue();
    if (mValue >= VuMeterClip::kClipLevel)
    {
        stopTimer();
        UpdateText();
    }
    else if (mAutoReset && !isTimerRunning())
        startTimer(std::max(1, mResetTimeMs));
}

void VuMeterPeakDisplay::ResetPeak()
{
    mValue = HighestLevel();
    UpdateText();
    stopTimer();
}

void VuMeterPeakDisplay::mouseDoubleClick(const juce::MouseEvent& /*event*/)
{
    mValue = HighestLevel();
    UpdateText();
}

void RegisterVuMeterClip(DeclarativeUI::WidgetRegistry& registry)
{
    registry.Register("vumeterclip", {DeclarativeUI::WidgetRegistry::Adapt(&VuMeterClip::Create)});
    registry.Register("vumeterpeak", {DeclarativeUI::WidgetRegistry::Adapt(&VuMeterPeakDisplay::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
