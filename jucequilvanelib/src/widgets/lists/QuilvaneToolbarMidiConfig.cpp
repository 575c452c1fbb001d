#include "widgets/lists/QuilvaneToolbarMidiConfig.h"

#include "DeclarativeUI/BuilderServices.h"
#include "CException.h"
#include "DeclarativeUI/IMessagePopup.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/FileChoosers.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/text/TextBox.h"

namespace Quilvane::JuceQuilvaneLib
{
QuilvaneToolbarMidiConfig::QuilvaneToolbarMidiConfig(const std::string& name, IMidiConfigAccess* manager,
                                                     std::string extension)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mManager(manager),
      mFileExtension(std::move(extension)),
      mLastExportDirectory(juce::File::getSpecialLocation(juce::File::userHomeDirectory))
{
    if (mManager != nullptr)
        mManager->AddConfigListener(this);
}

QuilvaneToolbarMidiConfig::~QuilvaneToolbarMidiConfig()
{
    if (mManager != nullptr)
        mManager->RemoveConfigListener(this);
    for (DeclarativeUI::SmartComponent* watched : {mMenuButton, mOkButton, mCancelButton})
        if (watched != nullptr)
            watched->RemoveListener(this);
}

std::unique_ptr<QuilvaneToolbarMidiConfig> QuilvaneToolbarMidiConfig::Create(const rapidxml::xml_node<char>* element,
                                                                             const std::string& name,
                                                                             DeclarativeUI::SShared& shared,
                                                                             DeclarativeUI::IMidiAssignmentLayout* midi)
{
    const std::string extension = ::XMLUtils::GetExpandedAttribute(element, "extension", shared, "", nullptr);
    return std::make_unique<QuilvaneToolbarMidiConfig>(name, midi != nullptr ? midi->GetMidiConfigAccess() : nullptr,
                                                       extension);
}

void QuilvaneToolbarMidiConfig::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    mMenuButton = dynamic_cast<SmartComponent*>(FindChild("Toolbar_MidiConfig_MidiMenu", true));
    if (mMenuButton != nullptr)
        mMenuButton->AddListener(this);
    mConfigNameLabel = dynamic_cast<SmartComponent*>(FindChild("Toolbar_MidiConfig_ConfigName", true));
    UpdateConfigNameLabel();
}

void QuilvaneToolbarMidiConfig::InitAfterAllGUILoaded(DeclarativeUI::SShared& shared)
{
    mSavePopup = DeclarativeUI::GetRequiredComponent(shared, "MidiSavePopup", "QuilvaneToolbarMidiConfig", "");
    mNameEditor = dynamic_cast<TextBox*>(mSavePopup->FindChild("Save MidiConfig Name Editor", true));
    mOkButton = dynamic_cast<SmartComponent*>(mSavePopup->FindChild("MidiConfig Save Buttons Ok", true));
    mCancelButton = dynamic_cast<SmartComponent*>(mSavePopup->FindChild("MidiConfig Save Buttons Cancel", true));
    for (DeclarativeUI::SmartComponent* button : {mOkButton, mCancelButton})
        if (button != nullptr)
            button->AddListener(this);
    mNameLabel = dynamic_cast<SmartComponent*>(mSavePopup->FindChild("Save MidiConfig Name Label", true));
    if (mNameLabel != nullptr)
    {
        mDefaultNameLabelText = mNameLabel->GetText();
        mNameLabel->setVisible(!mDefaultNameLabelText.empty());
    }
    mMessagePopup = dynamic_cast<IMessagePopup*>(DeclarativeUI::GetRequiredComponent(shared, "MessagePopup", "", ""));
    if (mMessagePopup == nullptr)
        throw CException("Mandatory component MessagePopup has wrong type.", "GetRequiredComponentAs", 167);
    UpdateConfigNameLabel();
}

void QuilvaneToolbarMidiConfig::OnComponentDeleted(DeclarativeUI::SmartComponent* component)
{
    ISmartComponentListener::OnComponentDeleted(component);
    // Only the link of the component that goes: the others still hold this toolbar as
    // their listener and must be told to forget it.
    for (DeclarativeUI::SmartComponent** link : {&mMenuButton, &mOkButton, &mCancelButton})
        if (*link == component)
            *link = nullptr;
    if (component == mSavePopup)
    {
        mSavePopup = nullptr;
        mNameEditor = nullptr;
        mNameLabel = nullptr;
    }
    if (component == mNameLabel)
        mNameLabel = nullptr;
}

void QuilvaneToolbarMidiConfig::UpdateConfigNameLabel()
{
    if (mConfigNameLabel != nullptr && mManager != nullptr)
        mConfigNameLabel->SetText(MidiConfigLabelText(*mManager));
}

std::vector<MidiConfigMenuEntry> QuilvaneToolbarMidiConfig::CurrentMenu() const
{
    return mManager != nullptr ? BuildMidiConfigMenu(*mManager) : std::vector<MidiConfigMenuEntry>{};
}

void QuilvaneToolbarMidiConfig::OnClick(DeclarativeUI::SmartComponent* component)
{
    if (component == nullptr)
        return;
    if (component == mMenuButton && mManager != nullptr)
    {
        mOpenMenu = CurrentMenu();
        juce::PopupMenu menu;
        for (const MidiConfigMenuEntry& entry : mOpenMenu)
            switch (entry.mKind)
            {
            case MidiConfigMenuEntry::kHeader:
                menu.addSectionHeader(entry.mText);
                break;
            case MidiConfigMenuEntry::kSeparator:
                menu.addSeparator();
                break;
            case MidiConfigMenuEntry::kItem:
                menu.addItem(entry.mId, entry.mText, entry.mEnabled, entry.mTicked);
                break;
            }
        juce::Component::SafePointer<QuilvaneToolbarMidiConfig> alive(this);
        menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(mMenuButton), [alive](int result) {
            if (alive != nullptr && result != 0)
                alive->RunMenuAction(result);
        });
    }
    else if (component == mOkButton)
        SaveCurrentConfig_Ok();
    else if (component == mCancelButton)
        HideSavePopup();
}

void QuilvaneToolbarMidiConfig::RunMenuAction(int id)
{
    if (mManager == nullptr)
        return;
    if (mOpenMenu.empty())
        mOpenMenu = CurrentMenu();
    const MidiConfigMenuEntry* chosen = nullptr;
    for (const MidiConfigMenuEntry& entry : mOpenMenu)
        if (entry.mKind == MidiConfigMenuEntry::kItem && entry.mId == id)
            chosen = &entry;
    if (chosen == nullptr || !chosen->mEnabled)
        return;
    const MidiConfigMenuEntry entry = *chosen;
    mOpenMenu.clear();
    switch (entry.mId)
    {
    case MidiConfigMenuEntry::kSaveAs:
        OpenSavePopup();
        break;
    case MidiConfigMenuEntry::kSave:
        mManager->SaveCurrentConfig();
        break;
    case MidiConfigMenuEntry::kDelete:
        AskDeleteCurrentConfig();
        break;
    case MidiConfigMenuEntry::kSetDefault:
        mManager->SetDefaultUserConfigName(mManager->GetCurrentConfigName());
        break;
    case MidiConfigMenuEntry::kResetDefault:
        mManager->SetDefaultUserConfigName("");
        break;
    case MidiConfigMenuEntry::kImport:
        UnlessUnsaved([this] { ImportConfigFile(); });
        break;
    case MidiConfigMenuEntry::kExport:
        ExportCurrentConfigFile();
        break;
    default:
        UnlessUnsaved([this, name = entry.mConfigName, factory = entry.mFactory] {
            mManager->SelectConfig(name, factory);
            UpdateConfigNameLabel();
        });
        break;
    }
    UpdateConfigNameLabel();
}

void QuilvaneToolbarMidiConfig::OpenSavePopup()
{
    if (mSavePopup == nullptr || mNameEditor == nullptr)
        return;
    if (mNameLabel != nullptr)
    {
        mNameLabel->SetText(mDefaultNameLabelText);
        mNameLabel->setVisible(!mDefaultNameLabelText.empty());
    }
    mNameEditor->SetTextBoxText(mManager->GetCurrentConfigName());
    mSavePopup->setVisible(true);
    mSavePopup->toFront(false);
}

void QuilvaneToolbarMidiConfig::HideSavePopup()
{
    if (mNameEditor != nullptr)
        mNameEditor->SetTextBoxText("");
    if (mSavePopup != nullptr)
        mSavePopup->setVisible(false);
}

void QuilvaneToolbarMidiConfig::SaveCurrentConfig_Ok()
{
    if (mNameEditor == nullptr || mManager == nullptr)
        return;
    const std::string name = mNameEditor->GetText();
    if (name.empty())
    {
        // The popup stays open with a hint.
        if (mNameLabel != nullptr)
        {
            mNameLabel->SetText("Please enter a name for this config");
            mNameLabel->setVisible(true);
        }
        mNameEditor->grabKeyboardFocus();
        return;
    }
    if (mMessagePopup != nullptr && mManager->HasUserConfig(name))
    {
        juce::Component::SafePointer<QuilvaneToolbarMidiConfig> alive(this);
        mMessagePopup->SetType(IMessagePopup::kSave);
        mMessagePopup->SetTitle("Save Current Config As... ");
        mMessagePopup->SetMessage("This config name is already in use. Overwrite ?");
        mMessagePopup->SetButton(
            0, "Overwrite",
            [alive, name] {
                if (alive != nullptr)
                {
                    alive->HideSavePopup();
                    alive->SaveAs(name);
                }
                return true;
            },
            true);
        mMessagePopup->SetButton(
            1, "Cancel",
            [alive] {
                if (alive != nullptr && alive->mNameEditor != nullptr)
                    alive->mNameEditor->grabKeyboardFocus();
                return true;
            },
            true);
        mMessagePopup->Show();
        return;
    }
    HideSavePopup();
    SaveAs(name);
}

void QuilvaneToolbarMidiConfig::SaveAs(const std::string& name)
{
    mManager->SaveCurrentConfigAs(name.substr(0, 127));
    UpdateConfigNameLabel();
}

void QuilvaneToolbarMidiConfig::AskDeleteCurrentConfig()
{
    const std::string name = mManager->GetCurrentConfigName();
    if (mMessagePopup == nullptr)
        return;
    juce::Component::SafePointer<QuilvaneToolbarMidiConfig> alive(this);
    mMessagePopup->SetType(IMessagePopup::kDelete);
    mMessagePopup->SetTitle("Delete Current Config");
    mMessagePopup->SetMessage("Are you sure you want to delete this config?");
    mMessagePopup->SetButton(
        0, "Ok",
        [alive, name] {
            if (alive != nullptr && alive->mManager != nullptr)
            {
                alive->mManager->DeleteConfig(name);
                alive->UpdateConfigNameLabel();
            }
            return true;
        },
        true);
    mMessagePopup->SetButton(1, "Cancel", {}, true);
    mMessagePopup->Show();
}

void QuilvaneToolbarMidiConfig::UnlessUnsaved(std::function<void()> action)
{
    if (mManager->IsCurrentConfigModified())
        OpenWarningMidiConfigNotSaved(std::move(action));
    else
        action();
}

void QuilvaneToolbarMidiConfig::OpenWarningMidiConfigNotSaved(std::function<void()> discard)
{
    if (mMessagePopup == nullptr)
        return;
    juce::Component::SafePointer<QuilvaneToolbarMidiConfig> alive(this);
    mMessagePopup->SetType(IMessagePopup::kWarning);
    mMessagePopup->SetMessage("Unsaved changes on the current MIDI config will be lost. "
                              "Would you like to save your current MIDI config?");
    mMessagePopup->SetButton(2, "Cancel", {}, true);
    mMessagePopup->SetButton(
        1, "Discard",
        [alive, discard = std::move(discard)] {
            // The action runs once the warning has closed.
            juce::MessageManager::callAsync([alive, discard] {
                if (alive != nullptr)
                    discard();
            });
            return true;
        },
        true);
    mMessagePopup->SetButton(
        0, "Save As",
        [alive] {
            if (alive != nullptr)
                alive->OpenSavePopup();
            return true;
        },
        true);
    mMessagePopup->Show();
}

void QuilvaneToolbarMidiConfig::ImportConfigFile()
{
    FileChoosers::Request request;
    request.mTitle = "Import MIDI Configuration File ";
    request.mPatterns = mFileExtension.empty() ? "*" : "*." + mFileExtension;
    const juce::Array<juce::File> chosen = FileChoosers::Choose(request);
    if (chosen.isEmpty())
        return;
    std::string name;
    if (mManager->ImportConfig(chosen[0].getFullPathName().toStdString(), name) && !name.empty())
        mManager->SelectConfig(name, false);
}

void QuilvaneToolbarMidiConfig::ExportCurrentConfigFile()
{
    FileChoosers::Request request;
    request.mTitle = "Export MIDI Configuration";
    request.mPatterns = mFileExtension.empty() ? "*" : "*." + mFileExtension;
    request.mStart = mLastExportDirectory.getChildFile(
        juce::String(mManager->GetCurrentConfigName() + (mFileExtension.empty() ? "" : "." + mFileExtension)));
    request.mFlags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                     juce::FileBrowserComponent::warnAboutOverwriting;
    const juce::Array<juce::File> chosen = FileChoosers::Choose(request);
    if (chosen.isEmpty())
        return;
    const juce::File file = chosen[0];
    if (file.exists() && !file.deleteFile())
        return;
    if (mManager->ExportCurrentConfig(file.getFullPathName().toStdString()))
        mLastExportDirectory = file.getParentDirectory();
}
} // namespace Quilvane::JuceQuilvaneLib
