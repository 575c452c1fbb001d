#include "widgets/lists/MidiAssignmentEditors.h"

#include "DeclarativeUI/IParameterController.h"
#include "Midi/MidiAssignmentEdits.h"
#include "widgets/sliders/common/ISlider.h"

namespace Quilvane::JuceQuilvaneLib
{
MidiAssignementChannel::MidiAssignementChannel(const std::string& name, IMidiConfigAccess* manager,
                                               std::int32_t controller, std::int32_t channel, bool fallback)
    : MidiAssignementWidgetBase(manager, controller, channel, fallback), DrawnSmartComponent(name)
{
}

void MidiAssignementChannel::mouseUp(const juce::MouseEvent& event)
{
    SmartComponent::mouseUp(event);
    // A disabled ancestor disables the selector too (juce's isEnabled asks the parents).
    if (!IsMouseEnabled())
        return;
    juce::PopupMenu menu;
    for (int item = 1; item <= IMidiConfigAccess::kChannels; ++item)
        menu.addItem(item, std::to_string(item));
    juce::Component::SafePointer<MidiAssignementChannel> alive(this);
    menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(this).withItemThatMustBeVisible(4),
                       [alive](int result) {
                           if (alive != nullptr)
                               alive->ApplyChannelChoice(result);
                       });
}

void MidiAssignementChannel::ApplyChannelChoice(int item)
{
    if (mManager == nullptr || item < 1 || item > IMidiConfigAccess::kChannels || item == mChannel + 1)
        return;
    mEditing = true;
    MoveAssignmentToChannel(*mManager, mController, mChannel, item - 1, mFallback);
    mChannel = item - 1;
    mEditing = false;
}

MidiAssignementCC::MidiAssignementCC(const std::string& name, IMidiConfigAccess* manager, std::int32_t controller,
                                     std::int32_t channel, bool fallback)
    : MidiAssignementWidgetBase(manager, controller, channel, fallback), TextBox(name)
{
    mLastText = std::to_string(controller);
    SetTextBoxText(mLastText);
    // The number stands under its column's title, as the channel's does.
    SetEditorJustification(juce::Justification::centred);
}

void MidiAssignementCC::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    TextBox::textEditorReturnKeyPressed(editor);
    CommitTypedController();
}

void MidiAssignementCC::textEditorFocusLost(juce::TextEditor& editor)
{
    TextBox::textEditorFocusLost(editor);
    CommitTypedController();
    ShowBox(isMouseOver(true));
}

void MidiAssignementCC::SetFieldColours(juce::Colour text, juce::Colour box)
{
    mFieldText = text;
    mFieldBox = box;
    SetColours(mFieldText, mFieldBox.withAlpha(static_cast<juce::uint8>(0)));
}

void MidiAssignementCC::mouseEnter(const juce::MouseEvent& event)
{
    TextBox::mouseEnter(event);
    ShowBox(IsActive());
}

void MidiAssignementCC::mouseExit(const juce::MouseEvent& event)
{
    TextBox::mouseExit(event);
    ShowBox(IsEditing());
}

void MidiAssignementCC::ShowBox(bool shown)
{
    const juce::Colour background = shown ? mFieldBox : mFieldBox.withAlpha(static_cast<juce::uint8>(0));
    if (background != GetBackgroundColour())
        SetColours(mFieldText, background);
}

void MidiAssignementCC::textEditorEscapeKeyPressed(juce::TextEditor& editor)
{
    TextBox::textEditorEscapeKeyPressed(editor);
    SetTextBoxText(mLastText);
}

void MidiAssignementCC::CommitTypedController()
{
    mLastText = GetText();
    const std::int32_t typed = ParseControllerText(mLastText);
    if (typed == mController || mManager == nullptr)
        return;
    mEditing = true;
    MoveAssignmentToController(*mManager, mController, mChannel, typed, mFallback);
    mController = typed;
    mEditing = false;
}

MidiMinMaxSlider::MidiMinMaxSlider(const std::string& name, IMidiConfigAccess* manager,
                                   DeclarativeUI::IParameterController* parameter, std::int32_t controller,
                                   std::int32_t channel, bool isMaximum, bool fallback)
    : IUncontrolledSlider(name), mManager(manager), mParameterController(parameter), mController(controller),
      mChannel(channel), mIsMax(isMaximum), mFallback(fallback)
{
}

void MidiMinMaxSlider::SetValue(float value)
{
    mValue = mManager != nullptr ? SetRangeEnd(*mManager, mController, mChannel, mFallback, mIsMax, value)
                                 : QuantiseRangeEnd(value);
    SetText(ValueText(mValue));
}

void MidiMinMaxSlider::LoadFromConfig()
{
    mValue =
        mManager != nullptr ? GetRangeEnd(*mManager, mController, mChannel, mFallback, mIsMax) : (mIsMax ? 1.0f : 0.0f);
    SetText(ValueText(mValue));
}

std::string MidiMinMaxSlider::ValueText(float position) const
{
    if (mParameterController == nullptr)
        return {};
    // The host's text of the target at that end, in its own unit ("20.0 kHz", "C",
    // "250 ms"); else the mapping, which inverts, clamps and scales into the display
    // range itself.
    std::string text = mParameterController->GetValueTextAt(position);
    if (text.empty())
    {
        const MappingTools::PotardMapping mapping = mParameterController->GetMapping();
        text = FormatWithPrecision(mapping, 0, mapping.GetValue(position));
    }
    const std::string unit = mParameterController->GetUnitText();
    if (!unit.empty())
        text += " " + unit;
    return text;
}
} // namespace Quilvane::JuceQuilvaneLib
