#include "PresetBrowser/gui/PresetSavePopup.h"

#include "DeclarativeUI/BuilderServices.h"
#include "DeclarativeUI/GuardedCall.h"
#include "DeclarativeUI/IMessagePopup.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "InstrumentCatalog/CatalogVariations.h"
#include "InstrumentCatalog/SoundTaxonomy.h"
#include "Preset/IPresetManager.h"
#include "Preset/PresetNameRule.h"
#include "PresetBrowser/FilterControllers.h"
#include "Preset/PresetMenuSource.h"
#include "PresetBrowser/IBrowserCore.h"
#include "PresetBrowser/PresetBrowserModel.h"
#include "PresetBrowser/gui/PresetInfoViewerFields.h"
#include "PresetBrowser/PresetLists.h"
#include "PresetBrowser/PresetLookups.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/buttons/common/ButtonBase.h"
#include "widgets/text/PopupControls.h"
#include "widgets/text/TextBox.h"

#include "CException.h"
#include "CLog.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr std::uint8_t kSavePopupOptions = 27;

using PresetFields::FindNamed;
using PresetFields::Trimmed;
} // namespace

PresetSavePopup::PresetSavePopup(const std::string& name, IPresetManager& manager)
    : ATopLevelComponent(name, kSavePopupOptions), PresetSaveAsHelper(manager)
{
}

PresetSavePopup::~PresetSavePopup()
{
    stopTimer();
    // The children go after this listener: they must not tell it.
    PresetFields::StopListening(
        *this, {mNameBox, mAuthorBox, mArtistBox, mPackSelector, mTypeSelector, mCommentBox, mCancelButton, mOkButton});
}

void PresetSavePopup::OnComponentDeleted(DeclarativeUI::SmartComponent* component)
{
    ATopLevelComponent::OnComponentDeleted(component);
    PresetFields::ForgetDeleted(component, &mNameBox, &mAuthorBox, &mArtistBox, &mCommentBox, &mPackSelector,
                                &mTypeSelector, &mCancelButton, &mOkButton);
}

std::unique_ptr<DeclarativeUI::SmartComponent> PresetSavePopup::Create(const rapidxml::xml_node<>* element,
                                                                       const std::string& name,
                                                                       DeclarativeUI::SShared& shared,
                                                                       DeclarativeUI::IUIPresetManager* presets)
{
    auto popup =
        std::make_unique<PresetSavePopup>(name, PresetFields::SharedPresetManager(presets, "preset-save-popup", name));
    popup->SetSpecificAttributes(element, name, shared);
    return popup;
}

void PresetSavePopup::SetSpecificAttributes(const rapidxml::xml_node<>* element, const std::string& name,
                                            DeclarativeUI::SShared& shared)
{
    ATopLevelComponent::SetSpecificAttributes(element, name, shared);
    mEditableCharacteristics = PresetFields::ReadEditableCharacteristics(element, shared);
}

void PresetSavePopup::InitAfterAllGUILoaded(DeclarativeUI::SShared& shared)
{
    const std::string& name = GetName();
    mNameBox = FindNamed<TextBox>(shared, name + " Save Preset Name Editor");
    mAuthorBox = FindNamed<TextBox>(shared, name + " Save Author Name Editor");
    mArtistBox = FindNamed<TextBox>(shared, name + " Save Artist Name Editor");
    mPackSelector = FindNamed<BrowserCombobox>(shared, name + " Save Pack Selector");
    mTypeSelector = FindNamed<BrowserCombobox>(shared, name + " Save Type Selector");
    mCommentBox = FindNamed<TextBox>(shared, name + " Save Comment Name Editor");
    mViewers.clear();
    for (const char* category : {"Styles", "Genres", "Characteristics"})
        if (auto* viewer = FindNamed<FilterView>(shared, name + " Save Viewer Characteristics " + category))
            mViewers.emplace_back(category, viewer);
    mCancelButton = FindNamed<ButtonBase>(shared, name + " Save Buttons Cancel");
    mOkButton = FindNamed<ButtonBase>(shared, name + " Save Buttons Ok");
    mTitle = FindNamed<DeclarativeUI::SmartComponent>(shared, name + " Toolbar_Save Title");
    if (mNameBox == nullptr || mAuthorBox == nullptr || mPackSelector == nullptr || mTypeSelector == nullptr ||
        mCommentBox == nullptr || mCancelButton == nullptr || mOkButton == nullptr || mTitle == nullptr)
        throw CException("Missing mandatory components in PresetSavePopup",
                         "jucequilvanelib/src/PresetBrowser/PresetSavePopup", 73);
    mTypeSelector->EndTextEntry();
    mAuthorBox->SetInputRestriction(21, kPresetTextCharacters);
    if (TextBox* typeBox = mTypeSelector->GetTextBox())
        typeBox->SetInputRestriction(20, std::string(kPresetTextCharacters) + kPresetTextExtraCharacters);
    mCommentBox->SetInputRestriction(250, std::string(kPresetTextCharacters) + kPresetTextExtraCharacters);
    if (mArtistBox != nullptr)
    {
        mArtistBox->SetInputRestriction(21, kPresetTextCharacters);
        mArtistBox->AddListener(this);
    }
    for (DeclarativeUI::SmartComponent* component : std::initializer_list<DeclarativeUI::SmartComponent*>{
             mNameBox, mAuthorBox, mPackSelector, mTypeSelector, mCommentBox, mCancelButton, mOkButton})
        component->AddListener(this);
    mMessagePopup = FindNamed<IMessagePopup>(shared, "MessagePopup");
}

void PresetSavePopup::SetPresetToSave(const PresetDataId& id, SavePopupListener* listener, int slot)
{
    mListener = listener;
    mSlot = slot;
    PresetDataId stored = id;
    stored.playlistPreset = 0;
    SetSourceIdentity(stored);
    if (mNameBox == nullptr)
        return;
    mNameBox->SetInputRestriction(id.instrumentIndex == 66 ? 13 : 32, kPresetTextCharacters);
    if (TextBox* packBox = mPackSelector->GetTextBox())
        packBox->SetInputRestriction(24, kPresetTextCharacters);
    mAuthorBox->SetText(id.soundDesigner);
    if (mArtistBox != nullptr)
        mArtistBox->SetText(id.artist);

    const std::vector<std::string> banks = GetBankNames();
    const bool listed = std::find(banks.begin(), banks.end(), id.packName) != banks.end();
    const bool soundDesign = mPresetManager->IsSoundDesignMode();
    if (listed && id.packName != "Factory")
        mPackSelector->SetText(id.packName);
    else if (id.packName == "Factory" && soundDesign)
        mPackSelector->SetText("Factory");
    else
        mPackSelector->SetText("User");

    std::string title = "Save As";
    const std::string slotLabel =
        slot > 0 ? InstrumentCatalog::GetSlotParamPrefix(static_cast<std::uint32_t>(slot - 1),
                                                         static_cast<std::uint32_t>(std::max(0, id.instrumentIndex)))
                       .second
                 : std::string();
    // A slot the catalog gives no label keeps the plain title.
    if (!slotLabel.empty())
        title = "Save As (" + slotLabel + ")";
    else if (slot == 0 && id.instrumentIndex == 60 && id.mode == 1)
        title = "Save As Patchwell Preset";
    mTitle->SetText(title);

    if (!id.subtype.empty())
        mTypeSelector->SetText(id.subtype);
    else
    {
        mTypeSelector->SetPreviousType("Template");
        mTypeSelector->SetText("Default");
    }
    mTypeSelector->SetNewEntry(false);
    mTypeSelector->SetCurrentType("");

    mCommentBox->SetText(id.comment);
    mNameBox->SetText(id.name);

    const CharacteristicsMap offered = GetCharacteristicsByCategory();
    std::vector<std::string> presetValues;
    for (const auto& [category, values] : id.characteristics)
        presetValues.insert(presetValues.end(), values.begin(), values.end());
    for (const auto& [category, viewer] : mViewers)
    {
        const auto found = offered.find(category);
        if (found == offered.end())
            continue;
        std::vector<std::string> items = found->second;
        if (mEditableCharacteristics)
            items.push_back(viewer->GetAddItemName());
        viewer->SetItems(items, false, true);
        viewer->SelectValues(presetValues);
    }
    mNameBox->SetEditingState(true);
}

void PresetSavePopup::Show()
{
    ATopLevelComponent::Show();
    // The name takes the keys from the start; the timer gives it the keyboard
    // once more when the popup was not on screen yet.
    FocusName();
    startTimer(500);
}

void PresetSavePopup::FocusName()
{
    if (mNameBox == nullptr)
        return;
    mNameBox->SetEditingState(true);
    if (mNameBox->isShowing())
        mNameBox->GetEditor().grabKeyboardFocus();
    mNameBox->GetEditor().moveCaretToTop(false);
    mNameBox->GetEditor().moveCaretToEnd(true);
}

void PresetSavePopup::Hide()
{
    stopTimer();
    ATopLevelComponent::Hide();
    if (mListener != nullptr)
        mListener->OnSavePopupClosed();
    if (mTypeSelector != nullptr)
        mTypeSelector->EndTextEntry();
}

void PresetSavePopup::timerCallback()
{
    stopTimer();
    // A field of the popup that has the keyboard keeps it, and what was typed
    // there stays as it is.
    if (mNameBox == nullptr || hasKeyboardFocus(true))
        return;
    FocusName();
}

void PresetSavePopup::OnClick(DeclarativeUI::SmartComponent* component)
{
    PresetFields::RunShowingErrors("PresetSavePopup click", mMessagePopup, [this, component] {
        if (component != nullptr && component == mCancelButton)
            Hide();
        else if (component != nullptr && component == mOkButton)
            TrySave();
        else
            ATopLevelComponent::OnClick(component);
    });
}

void PresetSavePopup::OnReturnKeyPressed(DeclarativeUI::SmartComponent* component)
{
    // The popup also hears its parent (the browser), whose Return is another
    // field's: only its own fields, while it shows, save.
    if (component == nullptr || !isVisible() || !isParentOf(component))
        return;
    PresetFields::RunShowingErrors("PresetSavePopup return", mMessagePopup, [this, component] {
        TrySave();
        if (component != nullptr && component == mTypeSelector)
            mTypeSelector->EndTextEntry();
    });
}

void PresetSavePopup::OnTextEditingEnded(DeclarativeUI::SmartComponent* component, bool validated)
{
    if (!validated || component == nullptr)
        return;
    if (component == mPackSelector || component == mNameBox || component == mAuthorBox ||
        (mArtistBox != nullptr && component == mArtistBox))
    {
        const std::string text = component->GetText();
        const std::string trimmed = Trimmed(text);
        if (trimmed != text)
            component->SetText(trimmed);
    }
}

PresetDataId PresetSavePopup::CreatePresetDataId()
{
    PresetDataId id = PresetSaveAsHelper::CreatePresetDataId();
    if (mNameBox == nullptr)
        return id;
    id.name = Trimmed(mNameBox->GetText());
    id.soundDesigner = Trimmed(mAuthorBox->GetText());
    if (mArtistBox != nullptr)
        id.artist = Trimmed(mArtistBox->GetText());
    id.packName = Trimmed(mPackSelector->GetText());
    id.subtype = Trimmed(mTypeSelector->GetText());
    id.type = mTypeSelector->GetCurrentType();
    if (id.type.empty())
    {
        const auto found =
            SoundTaxonomy::FindTypeOfSubtype(static_cast<std::uint32_t>(std::max(0, id.instrumentIndex)), id.subtype);
        if (found)
        {
            id.type = *found;
            mTypeSelector->SetCurrentType(id.type);
            mTypeSelector->SetPreviousType(id.type);
        }
        else
            id.type = "Custom";
    }
    id.comment = mCommentBox->GetText();
    // The categories the popup shows take their viewers' choice; the others stay the preset's.
    for (const auto& [category, viewer] : mViewers)
        id.characteristics[category] = viewer->GetSelectedValues();
    return id;
}

void PresetSavePopup::TrySave()
{
    const std::optional<PresetDataId> id = TryCreatePresetDataId();
    if (!id)
        return;
    if (mListener != nullptr)
        mListener->OnSavePreset(*id, true);
    Hide();
}

bool PresetSavePopup::PresetExists(const PresetDataId& id)
{
    IBrowserCore* controller = CoreOf(mPresetManager->GetBrowserController());
    return controller != nullptr && controller->GetLookups().PresetExists(id, true);
}

std::vector<std::string> PresetSavePopup::GetBankNames()
{
    IBrowserCore* controller = &RequireBrowserCore(*mPresetManager);
    return controller->AsMenuSource().Lists().GetBankNames(mPresetManager->IsSoundDesignMode() ? 2 : 1);
}

PresetSavePopup::CharacteristicsMap PresetSavePopup::GetCharacteristicsByCategory()
{
    IBrowserCore* controller = &RequireBrowserCore(*mPresetManager);
    CharacteristicsMap byCategory;
    controller->Lists().GetCharacteristicsByType(byCategory);
    return byCategory;
}

void PresetSavePopup::OpenMessage(const std::string& title, const std::string& message)
{
    if (mMessagePopup == nullptr)
    {
        CLog::LogParts("preset", CLog::kError, title, ": ", message);
        return;
    }
    mMessagePopup->Reset(6);
    mMessagePopup->SetTitle(title);
    mMessagePopup->SetMessage(message);
    mMessagePopup->SetButton(0, "Ok", nullptr, true);
    mMessagePopup->Show();
}

bool PresetSavePopup::CheckPresetData(const PresetDataId& id)
{
    const IPresetManager::BankNameCheck check = mPresetManager->CheckBankName(id);
    if (!check.accepted)
    {
        OpenMessage(check.title, check.message);
        return true;
    }
    for (const auto& [category, names] : id.characteristics)
        for (const std::string& name : names)
            if (const std::string reason = CheckCharacteristicName(name); !reason.empty())
            {
                OpenMessage("Action canceled", reason);
                return true;
            }
    return false;
}

bool PresetSavePopup::HasCaseOnlySibling(const PresetDataId& id) const
{
    // A file system that tells letter cases apart keeps both files, which then clash
    // wherever the presets travel to one that does not.
    namespace fs = boost::filesystem;
    const fs::path target = fs::path(mPresetManager->GetPresetFolder()) / PresetData::GetPresetRelativePath(id);
    boost::system::error_code error;
    if (!fs::is_directory(target.parent_path(), error))
        return false;
    const std::string wanted = juce::String::fromUTF8(id.name.c_str()).toLowerCase().toStdString();
    for (fs::directory_iterator it(target.parent_path(), error), end; !error && it != end; it.increment(error))
    {
        const std::string name = it->path().filename().string();
        if (name != id.name && juce::String::fromUTF8(name.c_str()).toLowerCase().toStdString() == wanted)
            return true;
    }
    return false;
}

bool PresetSavePopup::RefuseCaseOnlyOverwrite(const PresetDataId& id)
{
    if (PresetData::PresetFileExists(*mPresetManager, id) ? PresetExists(id) : !HasCaseOnlySibling(id))
        return false;
    OpenMessage("Overwriting (Case-Sensitive)",
                "You are trying to update to an existing preset.\nOperation not permitted.");
    return true;
}

void PresetSavePopup::AskToOverwrite(const std::string& message)
{
    ATopLevelComponent::Hide();
    stopTimer();
    if (mMessagePopup == nullptr)
    {
        CLog::LogParts("preset", CLog::kError, "Save: ", message);
        return;
    }
    mMessagePopup->Reset(IMessagePopup::kSave);
    mMessagePopup->SetTitle("Save");
    mMessagePopup->SetMessage(message);
    mMessagePopup->SetButton(
        0, "Ok", [this] { return OnOverwriteConfirmed(); }, true);
    mMessagePopup->SetButton(
        1, "Cancel", [this] { return OnOverwriteCanceled(); }, true);
    mMessagePopup->Show();
}

bool PresetSavePopup::ConfirmUserOverFactory(const PresetDataId& id)
{
    if (!mPresetManager->IsSoundDesignMode() || GetSourceIdentity().isFactory || !PresetExists(id))
        return false;
    AskToOverwrite("You are trying to save a modified USER preset under a FACTORY preset with the SAME PRESET and "
                   "BANK name. This will erase the FACTORY preset. Are you sure you want to overwrite it ? This "
                   "operation cannot be reverted.");
    return true;
}

bool PresetSavePopup::ConfirmOverwrite(const PresetDataId& id)
{
    if (!PresetExists(id))
        return false;
    std::string suffix;
    if (mPresetManager->IsSoundDesignMode())
        suffix = std::string(" (") + (id.isFactory ? "FACTORY" : "USER") + ")";
    AskToOverwrite("The preset you chose already exists" + suffix +
                   ". Are you sure you want to overwrite it ? This operation cannot be reverted.");
    return true;
}

bool PresetSavePopup::OnOverwriteConfirmed()
{
    return PresetFields::RunShowingErrors("PresetSavePopup overwrite", mMessagePopup, [this] {
        const PresetDataId id = CreatePresetDataId();
        if (mListener != nullptr)
        {
            mListener->OnSavePreset(id, true);
            mListener->OnSavePopupClosed();
        }
    });
}

bool PresetSavePopup::OnOverwriteCanceled()
{
    return PresetFields::RunShowingErrors("PresetSavePopup overwrite canceled", mMessagePopup, [this] {
        Show();
        const PresetDataId id = CreatePresetDataId();
        if (CLog::GetInstance()->IsEnabled("preset", CLog::kInfo))
            CLog::LogParts("preset", CLog::kInfo, "save action canceled by the user to not overwrite another preset ",
                           GetIdentitySummary(id));
    });
}

std::string PresetSavePopup::CheckCharacteristicName(const std::string& name)
{
    // The preset archive separates characteristics with these characters.
    if (name.find_first_of(";,|") == std::string::npos)
        return std::string();
    return PresetNameRule::GetNameErrorMessage("characteristic", -1);
}

} // namespace Quilvane::JuceQuilvaneLib
