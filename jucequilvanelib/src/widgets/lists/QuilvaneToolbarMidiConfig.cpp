#include "widgets/lists/QuilvaneToolbarMidiConfig.h"

#include "DeclarativeUI/BuilderServices.h"
#include "CException.h"
#include "DeclarativeUI/IMessagePopup.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/SignalType.h"
#include "InstrumentCatalog/InstrumentCatalog.h"
#include "CLog.h"
#include "LogLocation.h"
#include "widgets/text/Combobox.h"
#include "Utils/FileChoosers.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/text/TextBox.h"

#include <algorithm>
#include <utility>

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
    RegisterSignal("ShowHideFader", DeclarativeUI::e_void_int, &mShowHideFader);
    RegisterSignal("ShowHideMidiAssign", DeclarativeUI::e_void_int, &mShowHideMidiAssign);
}

QuilvaneToolbarMidiConfig::~QuilvaneToolbarMidiConfig()
{
    stopTimer(kEditNameTimer);
    stopTimer(kMenuClosedTimer);
    if (mManager != nullptr)
        mManager->RemoveConfigListener(this);
    for (DeclarativeUI::SmartComponent* watched :
         {mMenuButton, mOkButton, mCancelButton, mDiscardButton, static_cast<SmartComponent*>(mControllerChooser)})
        if (watched != nullptr)
            watched->RemoveListener(this);
    if (mNameEditor != nullptr)
        mNameEditor->RemoveEditorListener(this);
}

bool QuilvaneToolbarMidiConfig::RegisterSignalImpl(const std::string& name)
{
    // Both are registered at creation.
    return name == "ShowHideFader" || name == "ShowHideMidiAssign" || SmartComponent::RegisterSignalImpl(name);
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
    if (mNameEditor != nullptr)
        mNameEditor->AddEditorListener(this);
    mOkButton = dynamic_cast<SmartComponent*>(mSavePopup->FindChild("MidiConfig Save Buttons Ok", true));
    mCancelButton = dynamic_cast<SmartComponent*>(mSavePopup->FindChild("MidiConfig Save Buttons Cancel", true));
    mDiscardButton = dynamic_cast<SmartComponent*>(mSavePopup->FindChild("MidiConfig Save Buttons Discard", true));
    for (DeclarativeUI::SmartComponent* button : {mOkButton, mCancelButton, mDiscardButton})
        if (button != nullptr)
            button->AddListener(this);
    mNameLabel = dynamic_cast<SmartComponent*>(mSavePopup->FindChild("Save MidiConfig Name Label", true));
    if (mNameLabel != nullptr)
    {
        mDefaultNameLabelText = mNameLabel->GetText();
        mNameLabel->setVisible(!mDefaultNameLabelText.empty());
    }
    // The title is one of the popup's own children.
    mTitleLabel = dynamic_cast<SmartComponent*>(mSavePopup->FindChild("MidiConfig_Save Title", false));
    if (mTitleLabel != nullptr)
        mDefaultTitle = mTitleLabel->GetText();
    BindControllerChooser(shared);
    mMessagePopup = dynamic_cast<IMessagePopup*>(DeclarativeUI::GetRequiredComponent(shared, "MessagePopup", "", ""));
    if (mMessagePopup == nullptr)
        throw CException("Mandatory component MessagePopup has wrong type.", "GetRequiredComponentAs", 167);
    UpdateConfigNameLabel();
    if (mManager != nullptr)
        mManager->PublishAssignments();
    OnFallbackConfigChanged();
}

void QuilvaneToolbarMidiConfig::BindControllerChooser(DeclarativeUI::SShared& shared)
{
    const auto found = shared.mComponents.find("Midi_Settings_Select_MidiController");
    mControllerChooser = found != shared.mComponents.end() ? dynamic_cast<Combobox*>(found->second) : nullptr;
    if (mControllerChooser == nullptr)
        return;
    mControllerChooser->AddListener(this);
    // The toolbar opens the list itself, after the unsaved-changes warning when needed.
    mControllerChooser->SetShowPopup(false);
    const std::vector<std::string> entries = mControllerChooser->GetValueTexts();
    if (entries.size() < 2 || mManager == nullptr ||
        InstrumentCatalog::GetCategoryCode(InstrumentCatalog::kProductIndex) == InstrumentCatalog::kEffectCategory)
        return;
    std::vector<int> order;
    for (const std::string& known : mManager->GetKnownControllerNames())
    {
        const auto at = std::find(entries.begin(), entries.end(), known);
        if (at == entries.end())
        {
            // The chooser keeps the list's own order; the rest of the toolbar still works.
            CLog::LogParts("gui", CLog::kError, "[InitAfterAllGUILoaded] The MIDI Controller expected name ", known,
                           " defined in MidiAssignmentManager has not been found on controllers.pref.xml");
            return;
        }
        order.push_back(static_cast<int>(at - entries.begin()));
    }
    // The known controllers come first; the others follow in the list's order.
    for (int i = 0; i < static_cast<int>(entries.size()); ++i)
        if (std::find(order.begin(), order.end(), i) == order.end())
            order.push_back(i);
    mControllerChooser->SetDisplayOrder(order);
}

void QuilvaneToolbarMidiConfig::OnFallbackConfigChanged()
{
    const std::string controller = mManager != nullptr ? mManager->GetControllerName() : std::string();
    CLog::LogParts("midi", CLog::kNotice, "FallbackConfigLoaded ", controller);
    mShowHideFader(controller == "Pocora mkII" || controller == "Pocora" ? 0 : 1);
}

void QuilvaneToolbarMidiConfig::ChooseController()
{
    if (mControllerChooser == nullptr)
        return;
    juce::Component::SafePointer<QuilvaneToolbarMidiConfig> alive(this);
    mControllerChooser->ShowList([alive](bool picked) {
        if (alive != nullptr && picked && alive->mManager != nullptr && alive->mControllerChooser != nullptr)
        {
            alive->mManager->SelectConfigForController(alive->mControllerChooser->GetDisplayedValueText());
            alive->UpdateConfigNameLabel();
        }
    });
}

void QuilvaneToolbarMidiConfig::timerCallback(int timerId)
{
    stopTimer(timerId);
    if (timerId == kMenuClosedTimer && mMenuButton != nullptr)
    {
        // The menu took the pointer away: the button drops its hover look.
        const juce::MouseInputSource source = juce::Desktop::getInstance().getMainMouseSource();
        mMenuButton->mouseExit(juce::MouseEvent(
            source, source.getScreenPosition(), {}, source.getCurrentPressure(), 0.0f, 0.0f, 0.0f, 0.0f, mMenuButton,
            mMenuButton, juce::Time::getCurrentTime(), {}, juce::Time::getCurrentTime(), 0, false));
    }
    else if (timerId == kEditNameTimer && mNameEditor != nullptr)
        mNameEditor->SetEditingState(true);
}

void QuilvaneToolbarMidiConfig::OnComponentDeleted(DeclarativeUI::SmartComponent* component)
{
    ISmartComponentListener::OnComponentDeleted(component);
    // Only the link of the component that goes: the others still hold this toolbar as
    // their listener and must be told to forget it.
    for (DeclarativeUI::SmartComponent** link : {&mMenuButton, &mOkButton, &mCancelButton, &mDiscardButton})
        if (*link == component)
            *link = nullptr;
    if (component == mTitleLabel)
        mTitleLabel = nullptr;
    if (mControllerChooser != nullptr && component == static_cast<SmartComponent*>(mControllerChooser))
        mControllerChooser = nullptr;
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
        LogCurrentConfig();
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
            if (alive == nullptr)
                return;
            alive->startTimer(kMenuClosedTimer, 200);
            if (result != 0)
                alive->RunMenuAction(result);
        });
    }
    else if (component == mCancelButton)
    {
        stopTimer(kEditNameTimer);
        HideSavePopup();
    }
    else if (component == mOkButton)
    {
        stopTimer(kEditNameTimer);
        SaveCurrentConfig_Ok();
    }
    else if (component == mDiscardButton)
    {
        stopTimer(kEditNameTimer);
        if (mSavePopup != nullptr)
            mSavePopup->setVisible(false);
        RunAfterSave();
    }
    else if (mControllerChooser != nullptr && component == static_cast<SmartComponent*>(mControllerChooser))
        UnlessUnsaved([this] { ChooseController(); });
    else
        QUILVANE_LOG_AT("gui", CLog::kError, "onSmartComponentClicked", "No widgets contains the event");
}

void QuilvaneToolbarMidiConfig::RunAfterSave()
{
    // Taken first: what it runs may reset the popup.
    std::function<void()> after = std::exchange(mAfterSave, [] {});
    after();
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

void QuilvaneToolbarMidiConfig::RestoreMidiSavePopupDefaultState()
{
    if (mTitleLabel != nullptr)
        mTitleLabel->SetText(mDefaultTitle);
    if (mNameLabel != nullptr)
    {
        mNameLabel->SetText(mDefaultNameLabelText);
        mNameLabel->setVisible(!mDefaultNameLabelText.empty());
    }
    if (mNameEditor != nullptr)
        mNameEditor->SetTextBoxText("");
    if (mDiscardButton != nullptr)
        mDiscardButton->setVisible(false);
    mAfterSave = [] {};
}

void QuilvaneToolbarMidiConfig::OpenSavePopup()
{
    if (mSavePopup == nullptr || mNameEditor == nullptr)
        return;
    RestoreMidiSavePopupDefaultState();
    mNameEditor->SetTextBoxText(mManager->GetCurrentConfigName());
    mSavePopup->setVisible(true);
    mSavePopup->toFront(false);
    startTimer(kEditNameTimer, 500);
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
        startTimer(kEditNameTimer, 200);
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
                    alive->RunAfterSave();
                    alive->SaveAs(name);
                }
                return true;
            },
            true);
        mMessagePopup->SetButton(
            1, "Cancel",
            [alive] {
                if (alive != nullptr && alive->mNameEditor != nullptr)
                {
                    alive->mNameEditor->grabKeyboardFocus();
                    alive->startTimer(kEditNameTimer, 200);
                }
                return true;
            },
            true);
        mMessagePopup->Show();
        return;
    }
    HideSavePopup();
    RunAfterSave();
    SaveAs(name);
}

void QuilvaneToolbarMidiConfig::SaveAs(const std::string& name)
{
    // The configuration stays stored and current in memory when the files cannot be written.
    if (!mManager->SaveCurrentConfigAs(name.substr(0, 127)))
        CLog::LogParts("gui", CLog::kError, "Cannot save MIDI configs");
    UpdateConfigNameLabel();
}

void QuilvaneToolbarMidiConfig::LogCurrentConfig() const
{
    if (mManager == nullptr || !CLog::GetInstance()->IsEnabled("midi", CLog::kNotice))
        return;
    for (std::int32_t controller = 0; controller < 130; ++controller)
        for (std::int32_t channel = 0; channel < 16; ++channel)
        {
            MidiCellView cell;
            if (mManager->LookupCell(controller, channel, false, cell) && cell.mParamId != -1)
                CLog::LogParts("midi", CLog::kNotice, "[Current midi config] CC", controller, "-Ch", channel, ":",
                               mManager->GetParamName(cell.mParamId));
        }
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
