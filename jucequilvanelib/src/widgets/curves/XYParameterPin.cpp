#include "widgets/curves/XYParameterPin.h"

#include "NumberText.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace Quilvane::JuceQuilvaneLib
{
void XYParameterPinTimer::timerCallback()
{
    if (mPin != nullptr)
        mPin->AnimationStep();
}

XYParameterPin::XYParameterPin(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                               const std::vector<unsigned>& paramIds)
    : SmartComponent(name), IViewControlled(generator, paramIds, this, 0), ISmartComponentListener(name + "_Listener"),
      mGesture(*this)
{
}

XYParameterPin::~XYParameterPin()
{
    if (mParent != nullptr && mResetFromParent)
        mParent->RemoveListener(this);
    mAnimationTimer.reset();
}

std::unique_ptr<DeclarativeUI::SmartComponent> XYParameterPin::Create(const rapidxml::xml_node<>* element,
                                                                      const std::string& name,
                                                                      DeclarativeUI::IMidiAssignmentLayout* midi,
                                                                      DeclarativeUI::IUIPresetManager* presets,
                                                                      DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param");
    const std::vector<unsigned> ids = DeclarativeUI::AddMultipleParameterNodes(element, "param", shared);
    if (ids.size() < 2)
        QUILVANE_THROW("XYParameterPin " + name + ": needs to have at least X and Y params.");
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    auto pin = std::make_unique<XYParameterPin>(name, shared.mParamGenerator, ids);
    pin->SetPresetManager(presets);
    if (const auto* time = XMLUtils::FindAttributeWithFallback("time-ms", element, style))
    {
        pin->mAnimationTimeMs = std::stoi(std::string(time->value(), time->value_size()));
        if (pin->mAnimationTimeMs < 0)
            QUILVANE_THROW("XYParameterPin " + name + ": time-ms must not be negative.");
        pin->mAnimationTimer = std::make_unique<XYParameterPinTimer>(pin.get());
    }
    pin->mResetFromParent = XMLUtils::GetBoolAttribute("reset-from-parent", element, style, shared, false);
    pin->mMidiLearn.Init(midi, pin.get(), *pin);
    DeclarativeUI::IViewControlled::RegisterWithParamListener(pin.get(), pin.get(), shared.mParamTooltipManager,
                                                              declared);
    return pin;
}

void XYParameterPin::UpdatePosition(bool animate)
{
    if (mParent == nullptr)
        mParent = dynamic_cast<DeclarativeUI::SmartComponent*>(getParentComponent());
    const DeclarativeUI::IParameterController* x = GetParamController(0);
    const DeclarativeUI::IParameterController* y = GetParamController(1);
    mX = x != nullptr ? x->GetNormalizedValue() : 0.0f;
    mY = y != nullptr ? y->GetNormalizedValue() : 0.0f;
    juce::Point<int> target;
    if (mParent != nullptr)
    {
        const int freeW = mParent->getWidth() - getWidth();
        const int freeH = mParent->getHeight() - getHeight();
        target = {static_cast<int>(static_cast<float>(freeW) * mX),
                  mParent->getHeight() - (static_cast<int>(static_cast<float>(freeH) * mY) + getHeight())};
    }
    if (mAnimationTimeMs != 0 && animate && mPositionedOnce && mAnimationTimer != nullptr)
    {
        mAnimationFrom = getPosition();
        mAnimationTo = target;
        mAnimationStart = std::chrono::steady_clock::now();
        mAnimationTimer->stopTimer();
        mAnimationTimer->startTimer(kAnimationPeriodMs);
        return;
    }
    mPositionedOnce = true;
    setTopLeftPosition(target);
}

void XYParameterPin::AnimationStep()
{
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - mAnimationStart)
            .count();
    const float t = mAnimationTimeMs > 0 ? static_cast<float>(elapsed) / static_cast<float>(mAnimationTimeMs) : 1.0f;
    if (t >= 1.0f)
    {
        setTopLeftPosition(mAnimationTo);
        if (mAnimationTimer != nullptr)
            mAnimationTimer->stopTimer();
        return;
    }
    const auto from = mAnimationFrom.toFloat();
    const auto to = mAnimationTo.toFloat();
    setTopLeftPosition(static_cast<int>(from.x * (1.0f - t) + to.x * t),
                       static_cast<int>(from.y * (1.0f - t) + to.y * t));
}

std::string XYParameterPin::GetValueText() const
{
    return "X:" + Quilvane::FormatFixed(static_cast<double>(mX), 3) +
           ", Y:" + Quilvane::FormatFixed(static_cast<double>(mY), 3);
}

void XYParameterPin::FillTooltipEntries(std::vector<TooltipEntry>& entries)
{
    entries.clear();
    const DeclarativeUI::IParameterController* x = GetParamController(0);
    TooltipEntry entry;
    entry.mParamId = static_cast<int>(GetParamIdFromIdx(0));
    entry.mTitle = x != nullptr ? x->GetName() : std::string();
    entry.mText = GetValueText();
    entry.mColour = 0x00FFFFFFu;
    entries.push_back(entry);
}

void XYParameterPin::UpdateViewFromModel(int /*index*/)
{
    UpdatePosition(true);
}

void XYParameterPin::InitAfterAllGUILoaded(DeclarativeUI::SShared& /*shared*/)
{
    mParent = dynamic_cast<DeclarativeUI::SmartComponent*>(getParentComponent());
    if (mParent != nullptr && mResetFromParent)
        mParent->AddListener(this);
}

void XYParameterPin::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    UpdatePosition(false);
}

void XYParameterPin::parentSizeChanged()
{
    UpdatePosition(false);
}

juce::Point<int> XYParameterPin::GetTooltipPosition() const
{
    if (mParent == nullptr)
        return getPosition();
    const juce::Component* top = this;
    while (top->getParentComponent() != nullptr)
        top = top->getParentComponent();
    const juce::Point<int> p = localPointToGlobal(juce::Point<int>());
    const juce::Point<int> t = top->localPointToGlobal(juce::Point<int>());
    const float s = GetRenderScale() > 0.0f ? GetRenderScale() : 1.0f;
    return {static_cast<int>(static_cast<float>(p.x - t.x + getWidth()) / s),
            static_cast<int>(static_cast<float>(p.y - t.y - getY()) / s)};
}

void XYParameterPin::mouseEnter(const juce::MouseEvent& event)
{
    SmartComponent::mouseEnter(event);
    repaint();
}

void XYParameterPin::mouseExit(const juce::MouseEvent& event)
{
    SmartComponent::mouseExit(event);
    repaint();
}

void XYParameterPin::mouseDown(const juce::MouseEvent& event)
{
    mPositionAtMouseDown = getPosition();
    mGesture.Begin(2);
    SmartComponent::mouseDown(event);
}

void XYParameterPin::mouseDrag(const juce::MouseEvent& event)
{
    if (mParent == nullptr)
        mParent = dynamic_cast<DeclarativeUI::SmartComponent*>(getParentComponent());
    if (mParent != nullptr)
    {
        const juce::Point<float> offset = event.position - event.mouseDownPosition;
        const juce::Point<int> p = mPositionAtMouseDown + juce::Point<int>(static_cast<int>(std::nearbyint(offset.x)),
                                                                           static_cast<int>(std::nearbyint(offset.y)));
        const int freeW = mParent->getWidth() - getWidth();
        const int freeH = mParent->getHeight() - getHeight();
        const float vx = freeW > 0 ? static_cast<float>(p.x) / static_cast<float>(freeW) : 0.0f;
        const float vy = freeH > 0 ? static_cast<float>(p.y) / static_cast<float>(freeH) : 0.0f;
        mX = std::clamp(vx, 0.0f, 1.0f);
        mY = vy >= 1.0f ? 0.0f : (vy < 0.0f ? 1.0f : 1.0f - vy);
    }
    mGesture.Write(0, mX);
    mGesture.Write(1, mY);
    UpdatePosition(false);
    SmartComponent::mouseDrag(event);
}

void XYParameterPin::mouseUp(const juce::MouseEvent& event)
{
    mGesture.End();
    SmartComponent::mouseUp(event);
}

void XYParameterPin::ResetToDefaults()
{
    const DeclarativeUI::IParameterController* x = GetParamController(0);
    const DeclarativeUI::IParameterController* y = GetParamController(1);
    if (x == nullptr || y == nullptr || !x->IsResetAllowed())
        return;
    const float dx = x->GetDefaultNormalizedValue();
    const float dy = y->GetDefaultNormalizedValue();
    mGesture.End();
    mGesture.Begin(2);
    mGesture.Write(0, dx);
    mGesture.Write(1, dy);
    mGesture.End();
    UpdatePosition(false);
}

void XYParameterPin::mouseDoubleClick(const juce::MouseEvent& event)
{
    if (mMidiLearn.IsLearnActive(-1))
        return;
    ResetToDefaults();
    SmartComponent::mouseDoubleClick(event);
}

void XYParameterPin::OnDoubleClick(DeclarativeUI::SmartComponent* component)
{
    if (component == mParent && !mMidiLearn.IsLearnActive(-1))
        ResetToDefaults();
}
} // namespace Quilvane::JuceQuilvaneLib
