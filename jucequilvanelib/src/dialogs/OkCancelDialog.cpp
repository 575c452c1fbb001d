#include "dialogs/OkCancelDialog.h"

#include "Utils/ConfigName.h"
#include "Utils/SShared.h"

#include "XMLUtils.h"

namespace Quilvane::JuceQuilvaneLib
{
namespace ui = DeclarativeUI;

OkCancelDialog::OkCancelDialog(const std::string& name, const juce::String& description, DialogCallback okCallback,
                               const std::string& okText, const std::string& cancelText, bool showExtraButton,
                               DialogCallback extraCallback, const std::string& extraText)
    : QuilvaneDialog(name, 600, 130, nullptr, true)
{
    QuilvaneDialog::SetDescription(description.toStdString(), 50);
    SetEditorPadding(20);
    AddButton(extraText.empty() ? "Don't show this again" : juce::String(extraText), std::move(extraCallback));
    AddButton(cancelText.empty() ? "Cancel" : juce::String(cancelText), &AlwaysAccept);
    AddButton(okText.empty() ? "Ok" : juce::String(okText), std::move(okCallback));
    GetButton(kExtra).setVisible(showExtraButton);
}

std::unique_ptr<ui::SmartComponent> OkCancelDialog::CreateFromXML(const rapidxml::xml_node<>* element,
                                                                  const std::string& name, ui::SShared& shared)
{
    const auto* title = element->first_attribute("window-title");
    XMLUtils::RequireAttribute(title, __FILE__, __LINE__, "window-title", name);
    const auto* label = element->first_attribute("label");
    auto dialog = std::make_unique<OkCancelDialog>(
        name, label != nullptr ? juce::String(shared.Substitute(label->value())) : juce::String(), &AlwaysAccept);
    dialog->SetWindowTitle(shared.Substitute(title->value()));
    return dialog;
}

void OkCancelDialog::SetDescription(const std::string& text, int /*height*/)
{
    QuilvaneDialog::SetDescription(text, 50);
    SetEditorPadding(20);
}

void OkCancelDialog::SetErrorMessage(const std::string& text, bool enableOk)
{
    GetOkButton().setEnabled(enableOk);
    QuilvaneDialog::SetErrorMessage(text, false);
}

bool OkCancelDialog::CheckName(const std::string& text)
{
    std::string message;
    if (IsValidConfigName(text, GetEditLength(), message))
        return true;
    SetErrorMessage(message, false);
    return false;
}

void OkCancelDialog::buttonClicked(juce::Button* button)
{
    if (button == &GetOkButton())
    {
        CollectValues();
        for (std::size_t i = 0; i < GetTextEditorCount(); ++i)
            if (!IsCheckSkipped(i) && !CheckName(GetTextEditor(i).getText().toStdString()))
                return;
    }
    QuilvaneDialog::buttonClicked(button);
}

void OkCancelDialog::textEditorTextChanged(juce::TextEditor& editor)
{
    if (editor.getText().isNotEmpty())
        GetOkButton().setEnabled(true);
}

void OkCancelDialog::textEditorReturnKeyPressed(juce::TextEditor& editor)
{
    if (editor.getText().isEmpty())
        return;
    GetOkButton().setEnabled(true);
    GetOkButton().triggerClick();
}

void OkCancelDialog::textEditorEscapeKeyPressed(juce::TextEditor& /*editor*/)
{
    GetCancelButton().triggerClick();
}

void OkCancelDialog::comboBoxChanged(juce::ComboBox* box)
{
    if (box != nullptr && CheckName(box->getText().toStdString()))
        GetOkButton().setEnabled(true);
}

void OkCancelDialog::AddNameEditor(const std::string& name, const std::string& label, const std::string& initial)
{
    AddTextEditor(name, label, initial, 25, 32, &AlwaysAccept, false);
}
} // namespace Quilvane::JuceQuilvaneLib
