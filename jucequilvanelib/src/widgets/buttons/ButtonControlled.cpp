#include "widgets/buttons/ButtonControlled.h"

#include "widgets/buttons/BoundButtonStart.h"
#include "widgets/buttons/CircularButton.h"

#include "widgets/common/PressHook.h"
#include "DeclarativeUI/GuardedCall.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "Midi/LearnTint.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
using Node = rapidxml::xml_node<>;
constexpr const char* kOrigin = "SetButtonControlledAttributes";

float Clamped(const DeclarativeUI::IParameterController& controller)
{
    return std::clamp(controller.GetNormalizedValue(), 0.0f, 1.0f);
}

/** The index's value of an n-value parameter: i / (n - 1), 0 when n = 1. */
float DiscreteValue(int index, int count)
{
    return count > 1 ? static_cast<float>(index) / static_cast<float>(count - 1) : 0.0f;
}
} // namespace

/** Fades the button out after the parameter turned off: the opacity falls
    one step every 10 ms, and the button shows off once it is below half. */
class ButtonControlled::ButtonTimerReset : public juce::Timer
{
public:
    explicit ButtonTimerReset(ButtonControlled& owner) : mOwner(owner) {}
    ~ButtonTimerReset() override { stopTimer(); }

    int Steps() const { return static_cast<int>(std::ceil(static_cast<double>(mResetMs) * 0.1)); }
    void Start(bool shownOn)
    {
        stopTimer();
        mStepsLeft = Steps();
        mStartLevel = shownOn ? 1.0f : 0.0f;
        mOwner.setAlpha(1.0f);
        startTimer(std::min(mResetMs, 10));
    }
    void timerCallback() override
    {
        stopTimer();
        const int n = mStepsLeft;
        const float level = static_cast<float>(n - 1) * mStartLevel / static_cast<float>(Steps());
        mOwner.setAlpha(level);
        if (n >= 2)
        {
            mStepsLeft = n - 1;
            startTimer(std::max(1, std::min(mResetMs - 10 * n, 10)));
        }
        if (level < 0.5f)
        {
            mOwner.Button::SetToggleState(false);
            mOwner.setAlpha(1.0f);
        }
    }

    int mResetMs = 0;

private:
    ButtonControlled& mOwner;
    int mStepsLeft = 0;
    float mStartLevel = 0.0f;
};

struct ButtonControlled::ValueSignals
{
    DeclarativeUI::SignalOf<void(double)> mChanged;
    DeclarativeUI::SignalOf<void(int, float)> mChangedWithId;
};

ButtonControlled::ButtonControlled(const std::string& name, bool isToggle,
                                   DeclarativeUI::IParameterControllerGenerator* generator, unsigned paramId)
    : Button(name, isToggle), IViewControlled(generator, {paramId}, this, 0)
{
}

ButtonControlled::ButtonControlled(const std::string& name, bool isToggle,
                                   DeclarativeUI::IParameterControllerGenerator* generator,
                                   const std::vector<unsigned>& paramIds)
    : Button(name, isToggle), IViewControlled(generator, paramIds, this, 0)
{
}

ButtonControlled::~ButtonControlled() = default;

bool ButtonControlled::RegisterSignalImpl(const std::string& name)
{
    const bool plain = name == "ParameterValueChanged";
    if (!plain && name != "ParameterValueChangedWithParamId")
        return Button::RegisterSignalImpl(name);
    if (!mValueSignals)
        mValueSignals = std::make_unique<ValueSignals>();
    if (plain)
        RegisterSignal(name, DeclarativeUI::e_void_double, &mValueSignals->mChanged);
    else
        RegisterSignal(name, DeclarativeUI::e_void_int_float, &mValueSignals->mChangedWithId);
    return true;
}

BoundButtonStart ReadBoundButtonStart(const Node* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    BoundButtonStart start;
    start.mParamId = DeclarativeUI::RequireMainParamId(element, name, shared);
    start.mStyle = DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    start.mToggle = Button::GetToggleAttribute(element, start.mStyle, shared);
    return start;
}

std::unique_ptr<DeclarativeUI::SmartComponent>
ButtonControlled::CreateFromXML(const Node* element, const std::string& name,
                                DeclarativeUI::IMidiAssignmentLayout* midi, DeclarativeUI::SShared& shared)
{
    const BoundButtonStart start = ReadBoundButtonStart(element, name, shared);
    const Node* style = start.mStyle;
    auto button =
        std::make_unique<ButtonControlled>(name, start.mToggle.mIsToggle, shared.mParamGenerator, start.mParamId);
    button->SetToggleAttributes(start.mToggle);
    button->ReadIconAttributes(element, style, shared, "icon-buttoncontrolled");
    button->ReadSwitchAttributes(element, style, shared);
    button->SetButtonControlledAttributes(element, style, shared);
    button->InitMidiLearn(midi);
    DeclarativeUI::IViewControlled::RegisterWithParamListener(
        button.get(), button.get(), shared.mParamTooltipManager,
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param", style));
    return button;
}

void ButtonControlled::SetButtonControlledAttributes(const Node* element, const Node* style,
                                                     DeclarativeUI::SShared& shared)
{
    const std::string prefix = "buttoncontrolled " + GetName() + ": ";
    const auto present = [&](const char* key) {
        return XMLUtils::FindAttributeWithFallback(key, element, style) != nullptr;
    };
    const auto number = [&](const char* key) {
        return XMLUtils::GetDoubleConstant(XMLUtils::GetStringAttributeRaw(element, key, "", style), shared);
    };
    const DeclarativeUI::IParameterController* controller = GetParamController(0);
    const int count = controller != nullptr ? controller->GetNbDiscreteValues() : 0;
    const std::string paramName = controller != nullptr ? controller->GetName() : std::string();
    const auto readState = [&](const char* valueKey, const char* discreteKey, std::size_t slot, const char* after) {
        if (present(valueKey) && present(discreteKey))
            throw CException(prefix + valueKey + " and " + discreteKey + " are exclusive.", kOrigin, __LINE__);
        if (present(valueKey))
            mStateValues[slot] = static_cast<float>(number(valueKey));
        if (!present(discreteKey))
            return;
        if (count <= 0)
            throw CException(prefix + "can't use " + discreteKey + " with non-discrete parameter" + after + paramName,
                             kOrigin, __LINE__);
        const int index = static_cast<int>(number(discreteKey));
        if (index >= count)
            throw CException(prefix + "using " + discreteKey + "=\"" + std::to_string(index) + "\" but param has " +
                                 std::to_string(count) + " discrete values.",
                             kOrigin, __LINE__);
        mStateValues[slot] = DiscreteValue(index, count);
    };
    const bool hasInvert = present("invert");
    mInvert = XMLUtils::GetBoolAttribute("invert", element, style, shared, false);
    if (present("automatic-reset-ms"))
    {
        // The leading digits of the text; a text without them fails the build.
        const std::string text = XMLUtils::GetStringAttributeRaw(element, "automatic-reset-ms", "", style);
        ResetTimer().mResetMs = std::stoi(text);
    }
    readState("state-on-value", "state-on-discrete-value", 0, ".");
    readState("state-off-value", "state-off-discrete-value", 1, " ");
    mMidiOnly = XMLUtils::GetBoolAttribute("midi-only", element, style, shared, false);
    if (hasInvert)
        UpdateViewFromModel(-1);
}

void ButtonControlled::SetToggleState(bool on)
{
    Button::SetToggleState(on);
    UpdateModelFromView();
}

void ButtonControlled::UpdateModelFromView()
{
    DeclarativeUI::RunGuarded("ButtonControlled edit", [this] {
        DeclarativeUI::IParameterController* controller = GetParamController(0);
        if (controller == nullptr)
            return;
        const bool shown = GetToggleState() != mInvert;
        const float value = mStateValues[shown ? 0 : 1];
        const float current = Clamped(*controller);
        if (!(current < value || current > value))
            return;
        if (!mMidiOnly)
            for (std::size_t index = 0; index < std::min(GetParamCount(), GetValueEntryCount()); ++index)
                if (DeclarativeUI::IParameterController* bound = GetParamController(index))
                {
                    bound->BeginEdit();
                    bound->PerformEdit(value);
                    bound->EndEdit();
                }
        if (mValueSignals)
            mValueSignals->mChangedWithId(static_cast<int>(GetParamIdFromIdx(0)),
                                          mStateValues[GetToggleState() ? 0 : 1]);
    });
}

void ButtonControlled::UpdateViewFromModel(int /*index*/)
{
    const DeclarativeUI::IParameterController* controller = GetParamController(0);
    if (controller == nullptr)
        return;
    const float value = Clamped(*controller);
    bool on = value > 0.0f;
    const int count = controller->GetNbDiscreteValues();
    if (count >= 1)
    {
        const auto index = [count](float v) {
            return std::clamp(static_cast<int>(v * static_cast<float>(count)), 0, count - 1);
        };
        on = index(mStateValues[0]) == index(value);
    }
    const bool shown = on != mInvert;
    if (shown != GetToggleState() && mValueSignals)
        mValueSignals->mChanged(static_cast<double>(value));
    // The base operation: showing the parameter writes nothing back.
    if (shown)
    {
        Button::SetToggleState(true);
        if (mResetTimer)
            mResetTimer->stopTimer();
        // A turn-on in the middle of a fade leaves no half-transparent button.
        setAlpha(1.0f);
    }
    else
        TurnOffView();
}

void ButtonControlled::UpdateAfterChildrenLoading()
{
    Button::UpdateAfterChildrenLoading();
    UpdateViewFromModel(-1);
}

bool ButtonControlled::OfferPressToParameter(const juce::MouseEvent& event)
{
    const bool taken = OfferPress(GetParamController(0), event);
    mPressTakenByParameter = taken || mMidiLearn.IsLearnActive(-1);
    return mPressTakenByParameter;
}

void ButtonControlled::InitMidiLearn(DeclarativeUI::IMidiAssignmentLayout* manager)
{
    mMidiLearn.Init(manager, this, *this);
}

void ButtonControlled::UpdateMapping(std::size_t index, int /*paramId*/)
{
    mMidiLearn.Reattach(*this, index);
}

void ButtonControlled::paint(juce::Graphics& g)
{
    Button::paint(g);
    PaintLearnOverlay(g);
}

void ButtonControlled::PaintLearnOverlay(juce::Graphics& g)
{
    PaintLearnOverlayInShape(g, mMidiLearn, -1, GetStateImage(GetToggleState()), getLocalBounds());
}

void ButtonControlled::mouseDown(const juce::MouseEvent& event)
{
    if (!isEnabled() || OfferPressToParameter(event))
        return;
    Button::mouseDown(event);
}

void ButtonControlled::mouseUp(const juce::MouseEvent& event)
{
    if (!isEnabled() || mPressTakenByParameter)
        return;
    Button::mouseUp(event);
}

ButtonControlled::ButtonTimerReset& ButtonControlled::ResetTimer()
{
    if (!mResetTimer)
        mResetTimer = std::make_unique<ButtonTimerReset>(*this);
    return *mResetTimer;
}

int ButtonControlled::GetResetMs() const
{
    return mResetTimer ? mResetTimer->mResetMs : 0;
}

bool ButtonControlled::IsFading() const
{
    return mResetTimer && mResetTimer->isTimerRunning();
}

void ButtonControlled::TurnOffView()
{
    if (!mResetTimer || mResetTimer->mResetMs <= 0)
    {
        if (mResetTimer)
            mResetTimer->stopTimer();
        Button::SetToggleState(false);
        return;
    }
    mResetTimer->Start(GetToggleState());
}
} // namespace Quilvane::JuceQuilvaneLib
