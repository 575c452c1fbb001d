#include "widgets/buttons/CircularButton.h"

#include "widgets/buttons/BoundButtonStart.h"
#include "widgets/common/PressHook.h"
#include "DeclarativeUI/GuardedCall.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "Midi/LearnTint.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"
#include "CLog.h"
#include "stlutils.h"

#include <algorithm>
#include <climits>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
using Node = rapidxml::xml_node<>;

/** The leading integer of each comma-separated item. */
std::unordered_set<int> ParseSkippedValues(const std::string& text, const std::string& name)
{
    std::unordered_set<int> skipped;
    skipped.max_load_factor(1.0f);
    std::vector<std::string> items;
    stlutils::Split(text, items, ",", false);
    for (const std::string& item : items)
    {
        try
        {
            skipped.insert(std::stoi(item));
        }
        catch (const std::exception&)
        {
            throw CException("circularbutton " + name + ": values-skipped item '" + item + "' is not a number",
                             "CircularButton", __LINE__);
        }
    }
    return skipped;
}
} // namespace

CircularButton::CircularButton(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                               unsigned paramId, int step, bool wrap, std::unordered_set<int> skipped)
    : Button(name, false), IViewControlled(generator, {paramId}, this, 0), mStep(step), mWrap(wrap),
      mSkippedValues(std::move(skipped))
{
}

std::unique_ptr<DeclarativeUI::SmartComponent> CircularButton::CreateFromXML(const Node* element,
                                                                             const std::string& name,
                                                                             DeclarativeUI::IMidiAssignmentLayout* midi,
                                                                             DeclarativeUI::SShared& shared)
{
    const BoundButtonStart start = ReadBoundButtonStart(element, name, shared);
    const Node* style = start.mStyle;
    const int step = XMLUtils::GetIntAttributeMax("step", element, style, shared, 1, INT_MAX);
    const bool wrap = XMLUtils::GetBoolAttribute("wrap", element, style, shared, true);
    std::unordered_set<int> skipped =
        ParseSkippedValues(XMLUtils::GetExpandedAttribute(element, "values-skipped", shared, "", style), name);
    auto button =
        std::make_unique<CircularButton>(name, shared.mParamGenerator, start.mParamId, step, wrap, std::move(skipped));
    const DeclarativeUI::IParameterController* controller = button->GetParamController(0);
    const int count = controller != nullptr ? controller->GetNbDiscreteValues() : 0;
    if (static_cast<long long>(button->mSkippedValues.size()) >= static_cast<long long>(std::max(count, 0)))
        throw CException("[CircularButton] You should not skip as many values as the number of discrete values of "
                         "the parameter controlled",
                         "CircularButton", __LINE__);
    button->SetToggleAttributes(start.mToggle);
    button->InitMidiLearn(midi);
    DeclarativeUI::IViewControlled::RegisterWithParamListener(
        button.get(), button.get(), shared.mParamTooltipManager,
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param", style));
    return button;
}

int CircularButton::NextIndex(int current, int count) const
{
    const auto wrapped = [count](long long index) { return static_cast<int>(((index % count) + count) % count); };
    const auto limited = [count](long long index) {
        return static_cast<int>(std::max(0LL, std::min(index, static_cast<long long>(count - 1))));
    };
    const long long target = static_cast<long long>(current) + mStep;
    int index = mWrap ? wrapped(target) : limited(target);
    if (mSkippedValues.empty())
        return index;
    const int direction = mStep > 0 ? 1 : -1;
    // At most one round over the values: a set that skips them all (possible
    // through the slot) ends the search where it started.
    for (int tries = 0; tries < count && mSkippedValues.count(index) != 0; ++tries)
    {
        const int next = mWrap ? wrapped(static_cast<long long>(index) + direction)
                               : limited(static_cast<long long>(index) + direction);
        if (next == index)
            break; // an end of the range: no progress
        index = next;
    }
    return index;
}

void CircularButton::StepValue()
{
    DeclarativeUI::RunGuarded("CircularButton step", [this] {
        DeclarativeUI::IParameterController* controller = GetParamController(0);
        if (controller == nullptr)
            return;
        const int count = controller->GetNbDiscreteValues();
        if (count < 1)
        {
            CLog::LogParts("param", CLog::kError, "Parameter is not discrete for circular button");
            return;
        }
        const float value = std::clamp(controller->GetNormalizedValue(), 0.0f, 1.0f);
        const int current = std::clamp(static_cast<int>(static_cast<float>(count) * value), 0, count - 1);
        const int index = NextIndex(current, count);
        const float written = count > 1 ? static_cast<float>(index) / static_cast<float>(count - 1) : 0.0f;
        controller->BeginEdit();
        controller->PerformEdit(written);
        controller->EndEdit();
        if (mValueChanged)
            (*mValueChanged)(static_cast<int>(GetParamIdFromIdx(0)), written);
    });
}

void CircularButton::mouseDown(const juce::MouseEvent& event)
{
    if (!isEnabled())
        return;
    mPressTakenByParameter = OfferPress(GetParamController(0), event) || mMidiLearn.IsLearnActive(-1);
    if (mPressTakenByParameter)
        return;
    Button::SetToggleState(true);
    if (SendsClickOnMouseDown())
        StepValue();
    SmartComponent::mouseDown(event);
}

void CircularButton::mouseUp(const juce::MouseEvent& event)
{
    if (!isEnabled() || mPressTakenByParameter)
        return;
    Button::SetToggleState(false);
    if (!SendsClickOnMouseDown() && !(IsInspected() && event.mods.isAltDown()))
        StepValue();
    SmartComponent::mouseUp(event);
}

void CircularButton::InitMidiLearn(DeclarativeUI::IMidiAssignmentLayout* manager)
{
    mMidiLearn.Init(manager, this, *this);
}

void CircularButton::paint(juce::Graphics& g)
{
    Button::paint(g);
    PaintLearnOverlayInShape(g, mMidiLearn, -1, GetStateImage(GetToggleState()), getLocalBounds());
}

bool CircularButton::RegisterSlotImpl(const std::string& name)
{
    if (name != "SetValueSkipped")
        return Button::RegisterSlotImpl(name);
    RegisterSlot(name, DeclarativeUI::e_void_int_int,
                 DeclarativeUI::SlotFunction<void(int, int)>([this](int index, int skipped) {
                     if (skipped == 1)
                         mSkippedValues.insert(index);
                     else
                         mSkippedValues.erase(index);
                 }));
    return true;
}

bool CircularButton::RegisterSignalImpl(const std::string& name)
{
    if (name != "ParameterValueChangedWithParamId")
        return Button::RegisterSignalImpl(name);
    if (!mValueChanged)
        mValueChanged = std::make_unique<DeclarativeUI::SignalOf<void(int, float)>>();
    RegisterSignal(name, DeclarativeUI::e_void_int_float, mValueChanged.get());
    return true;
}
} // namespace Quilvane::JuceQuilvaneLib
