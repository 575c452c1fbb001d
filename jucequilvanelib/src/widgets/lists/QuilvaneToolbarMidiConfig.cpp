#include "widgets/lists/QuilvaneToolbarMidiConfig.h"

#include "DeclarativeUI/BuilderServices.h"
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
    }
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
        mManager->DeleteConfig(mManager->GetCurrentConfigName());
        break;
    case MidiConfigMenuEntry::kSetDefault:
        mManager->SetDefaultUserConfigName(mManager->GetCurrentConfigName());
        break;
    case MidiConfigMenuEntry::kResetDefault:
        mManager->SetDefaultUserConfigName("");
        break;
    case MidiConfigMenuEntry::kImport:
        ImportConfigFile();
        break;
    case MidiConfigMenuEntry::kExport:
        ExportCurrentConfigFile();
        break;
    default:
        mManager->SelectConfig(entry.mConfigName, entry.mFactory);
        break;
    }
    UpdateConfigNameLabel();
}

void QuilvaneToolbarMidiConfig::OpenSavePopup()
{
    if (mSavePopup == nullptr || mNameEditor == nullptr)
        return;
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
        return;
    HideSavePopup();
    mManager->SaveCurrentConfigAs(name.substr(0, 127));
    UpdateConfigNameLabel();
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
