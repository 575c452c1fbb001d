#include "PresetBrowser/gui/PresetInfoViewer.h"

#include "DeclarativeUI/BuilderServices.h"
#include "DeclarativeUI/GuardedCall.h"
#include "DeclarativeUI/IMessagePopup.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "InstrumentCatalog/SoundTaxonomy.h"
#include "Preset/PresetNameRule.h"
#include "PresetBrowser/FilterControllers.h"
#include "PresetBrowser/IBrowserCore.h"
#include "PresetBrowser/PresetFillThread.h"
#include "PresetBrowser/PresetStepping.h"
#include "PresetBrowser/PresetBrowserModel.h"
#include "Preset/IPresetManager.h"
#include "PresetBrowser/gui/PresetInfoViewerFields.h"
#include "PresetBrowser/gui/PresetSavePopup.h"
#include "PresetBrowser/PresetLists.h"
#include "PresetBrowser/PresetInfoEdits.h"
#include "PresetBrowser/BrowserViewState.h"
#include "PresetBrowser/PresetLookups.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/text/PopupControls.h"
#include "widgets/text/TextBox.h"

#include "CException.h"
#include "CLog.h"

#include <boost/filesystem/path.hpp>
#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr std::int32_t kInfoProductInstrument = 101;

/** Stable, case-insensitive (upper-cased) order; a proper prefix first. */
void SortNoCase(std::vector<std::string>& names)
{
    std::stable_sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
            return std::toupper(static_cast<unsigned char>(x)) < std::toupper(static_cast<unsigned char>(y));
        });
    });
}

std::vector<std::string> AllValues(const PresetInfoViewer::CharacteristicsMap& map)
{
    std::vector<std::string> all;
    for (const auto& [set, values] : map)
        all.insert(all.end(), values.begin(), values.end());
    return all;
}

using PresetFields::Trimmed;
} // namespace

PresetInfoViewer::PresetInfoViewer(const std::string& name, IPresetManager& manager)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mPresetManager(manager)
{
    RequireBrowserCore(manager);
    mPresetManager.mListeners.insert(this);
    using DeclarativeUI::SlotFunction;
    RegisterSignal("Save", DeclarativeUI::e_void_void, &mSave);
    RegisterSignal("SaveAs", DeclarativeUI::e_void_void, &mSaveAs);
    RegisterSignal("DisableEdit", DeclarativeUI::e_void_void, &mDisableEdit);
    const auto guarded = [this](const char* what, auto work) {
        return [this, what, work](auto... arguments) {
            PresetFields::RunShowingErrors(what, mMessagePopup, [&] { work(arguments...); });
        };
    };
    RegisterSlot("AddOrRemoveCharacteristicsView", DeclarativeUI::e_void_string_int,
                 SlotFunction<void(const std::string&, int)>(
                     guarded("AddOrRemoveCharacteristicsView",
                             [this](const std::string& item, int on) { AddOrRemoveCharacteristicsView(item, on); })));
    RegisterSlot("AddOrRemoveCharacteristicsSet", DeclarativeUI::e_void_string_int,
                 SlotFunction<void(const std::string&, int)>(
                     guarded("AddOrRemoveCharacteristicsSet",
                             [this](const std::string& item, int on) { AddOrRemoveCharacteristicsSet(item, on); })));
    RegisterSlot("UpdateInfo", DeclarativeUI::e_void_void,
                 SlotFunction<void()>(guarded("UpdateInfo", [this] { UpdateInfo(); })));
    RegisterSlot("component-event", DeclarativeUI::e_void_string_int,
                 SlotFunction<void(const std::string&, int)>(
                     guarded("component-event", [this](const std::string&, int) { UpdateInfo(); })));
    RegisterSlot("SaveChanges", DeclarativeUI::e_void_void,
                 SlotFunction<void()>(guarded("SaveChanges", [this] { SaveChanges(); })));
    RegisterSlot("SavePreset", DeclarativeUI::e_void_int,
                 SlotFunction<void(int)>(guarded("SavePreset", [this](int value) { SavePreset(value); })));
    RegisterSlot("delete-preset", DeclarativeUI::e_void_void,
                 SlotFunction<void()>(guarded("delete-preset", [this] { DeletePreset(); })));
    RegisterSlot("SaveAndLoadNextPreset", DeclarativeUI::e_void_void,
                 SlotFunction<void()>(guarded("SaveAndLoadNextPreset", [this] { SaveAndLoadNextPreset(); })));
    RegisterSlot("ToggleEdit", DeclarativeUI::e_void_int,
                 SlotFunction<void(int)>(guarded("ToggleEdit", [this](int value) { SetEditable(value != 0); })));
}

PresetInfoViewer::~PresetInfoViewer()
{
    mPresetManager.mListeners.erase(this);
    // The children go after this listener: they must not tell it.
    PresetFields::StopListening(*this,
                                {mNameBox, mSoundDesignerBox, mArtistBox, mCommentBox, mTypeSelector, mPackSelector});
}

void PresetInfoViewer::OnComponentDeleted(DeclarativeUI::SmartComponent* component)
{
    ISmartComponentListener::OnComponentDeleted(component);
    PresetFields::ForgetDeleted(component, &mNameBox, &mSoundDesignerBox, &mArtistBox, &mCommentBox, &mTypeSelector,
                                &mPackSelector);
}

std::unique_ptr<DeclarativeUI::SmartComponent> PresetInfoViewer::Create(const rapidxml::xml_node<>* element,
                                                                        const std::string& name,
                                                                        DeclarativeUI::SShared& shared,
                                                                        DeclarativeUI::IUIPresetManager* presets)
{
    auto viewer =
        std::make_unique<PresetInfoViewer>(name, PresetFields::SharedPresetManager(presets, "preset-viewer", name));
    viewer->mEditableCharacteristics = PresetFields::ReadEditableCharacteristics(element, shared);
    return viewer;
}

IBrowserCore& PresetInfoViewer::Controller() const
{
    return RequireBrowserCore(mPresetManager);
}

std::vector<std::int32_t> PresetInfoViewer::SelectedRows() const
{
    const IBrowserCore* controller = CoreOf(mPresetManager.GetBrowserController());
    if (controller == nullptr || controller->View().GetBrowserView() == nullptr)
        return {};
    return controller->View().GetBrowserView()->GetSelectedRows();
}

bool PresetInfoViewer::IsPlaylistPreset() const
{
    return mPresetManager.GetCurrentPresetIdentity().id.playlistPreset != 0;
}

bool PresetInfoViewer::IsEditAllowed() const
{
    const PresetDataId current = mPresetManager.GetCurrentPresetIdentity().id;
    return mPresetManager.IsSoundDesignMode() || !current.isFactory || current.playlistPreset != 0;
}

bool PresetInfoViewer::SelectionAllowsEdit() const
{
    if (mInfo.keys.size() >= 2 && mInfo.factory && !mPresetManager.IsSoundDesignMode())
        return false;
    return IsEditAllowed();
}

// ---------------------------------------------------------------- children

TextBox* PresetInfoViewer::SetUpTextBox(const std::string& name, int maximum, bool editable, bool extra, bool required)
{
    auto* box = dynamic_cast<TextBox*>(FindChildQuietly(name, true));
    if (box == nullptr)
    {
        if (required)
            throw std::runtime_error("Mandatory component " + name + " not found");
        return nullptr;
    }
    box->SetInputRestriction(maximum, std::string(kPresetTextCharacters) + (extra ? kPresetTextExtraCharacters : ""));
    if (!editable)
    {
        box->CommitEditorText();
        box->SetEditingState(false);
    }
    box->SetEditorEnabled(editable);
    box->SetEditable(editable);
    box->repaint();
    box->AddListener(this);
    return box;
}

BrowserCombobox* PresetInfoViewer::SetUpCombobox(const std::string& name, int maximum, const std::string& allowed)
{
    auto* combobox = dynamic_cast<BrowserCombobox*>(FindChildQuietly(name, true));
    if (combobox == nullptr)
        throw std::runtime_error("Mandatory component " + name + " not found");
    combobox->AddListener(this);
    combobox->setEnabled(false);
    if (TextBox* box = combobox->GetTextBox())
        box->SetInputRestriction(maximum, allowed);
    return combobox;
}

void PresetInfoViewer::UpdateAfterChildrenLoading()
{
    mCharacteristicsView = dynamic_cast<FilterView*>(FindChildQuietly("preset_viewer_characteristics", true));
    if (mCharacteristicsView == nullptr)
        throw std::runtime_error("Mandatory component preset_viewer_characteristics for the characteristics not found");
    mCommentBox = SetUpTextBox("Preset Comments Editor", 250, true, true, true);
    mNameBox = SetUpTextBox("Preset Name Editor", 32, true, false, true);
    mSoundDesignerBox = SetUpTextBox("Preset Sound Designer Editor", 21, true, false, true);
    mArtistBox = SetUpTextBox("Preset Artist Editor", 21, mPresetManager.IsSoundDesignMode(), false, false);
    const std::string base = kPresetTextCharacters;
    mTypeSelector = SetUpCombobox("Preset Type Selector", 20, base + kPresetTextExtraCharacters);
    mPackSelector = SetUpCombobox("Preset Pack Selector", 24, base);
    mPlaylistTitle = dynamic_cast<DeclarativeUI::SmartComponent*>(FindChildQuietly("Preset Playlist Title", true));
}

void PresetInfoViewer::InitAfterAllGUILoaded(DeclarativeUI::SShared& shared)
{
    mMessagePopup = dynamic_cast<IMessagePopup*>(
        DeclarativeUI::GetRequiredComponent(shared, "MessagePopup", "preset-viewer", std::string()));
    mSets.clear();
    for (const char* set : {"Styles", "Genres", "Characteristics"})
    {
        const std::string name = std::string("Characteristics Set ") + set;
        auto* view = dynamic_cast<FilterView*>(
            DeclarativeUI::GetRequiredComponent(shared, name, "preset-viewer", std::string()));
        if (view == nullptr)
            throw CException("[preset-viewer] Mandatory component " + name + " has wrong type.",
                             "GetRequiredComponentAs", 167);
        mSets.emplace_back(set, view);
    }
    mOffered.clear();
    Controller().Lists().GetCharacteristicsByType(mOffered);
}

void PresetInfoViewer::InitAsynchronouslyAtTheEnd()
{
    PresetFields::RunShowingErrors("PresetInfoViewer first display", mMessagePopup, [this] {
        UpdateInfo();
        SetEditable(CanEditSelection());
        if (IsPlaylistPreset() && mPackSelector != nullptr)
            mPackSelector->setEnabled(false);
    });
}

// ---------------------------------------------------------------- the record

PresetInfoRecord PresetInfoViewer::FromIdentity(const PresetDataId& id)
{
    PresetBrowserModel& model = Controller().GetModel();
    PresetInfoRecord info;
    info.name = id.name;
    info.comment = id.comment;
    info.typeName = id.type;
    info.subtypeName = id.subtype;
    info.packName = id.packName;
    info.soundDesigner = id.soundDesigner;
    info.artist = id.artist;
    info.characteristics = id.characteristics;
    info.instrumentKey = std::to_string(id.instrumentIndex);
    info.favourite = id.isFavorite ? "1" : "0";
    info.factory = id.isFactory;
    info.hidden = id.playlistPreset != 0;
    info.typeKey = model.GetTypeKey(id.type);
    info.subtypeKey = model.GetSubtypeKey(id.subtype, id.type);
    info.packKey = model.GetPackKey(id.packName, id.isFactory || mPresetManager.IsSoundDesignMode());
    return info;
}

PresetInfoRecord PresetInfoViewer::FillFromRows(const std::vector<std::int32_t>& rows)
{
    IBrowserCore& controller = Controller();
    PresetInfoRecord info;
    // Bits beyond the known fields are the panel's own and outlive a refill.
    info.mixed = mInfo.mixed & ~((std::uint64_t(1) << (kInfoComment + 1)) - 1);
    bool first = true;
    for (const std::string& path : controller.Stepping().GetPresetPathsFromRows(rows))
    {
        const std::string key = controller.GetModel().GetPresetKeyFromPath(path);
        if (key.empty())
            continue;
        PresetInfoRecord row = FromIdentity(controller.GetLookups().GetPresetInfoByPath(path));
        row.filePath = path;
        info.keys.push_back(key);
        info.factory = info.factory || row.factory;
        const std::pair<std::string PresetInfoRecord::*, PresetInfoField> fields[] = {
            {&PresetInfoRecord::name, kInfoName},
            {&PresetInfoRecord::typeKey, kInfoTypeKey},
            {&PresetInfoRecord::typeName, kInfoTypeName},
            {&PresetInfoRecord::subtypeKey, kInfoSubtypeKey},
            {&PresetInfoRecord::subtypeName, kInfoSubtypeName},
            {&PresetInfoRecord::packKey, kInfoPackKey},
            {&PresetInfoRecord::packName, kInfoPackName},
            {&PresetInfoRecord::soundDesigner, kInfoSoundDesigner},
            {&PresetInfoRecord::artist, kInfoArtist},
            {&PresetInfoRecord::instrumentKey, kInfoInstrumentKey},
            {&PresetInfoRecord::favourite, kInfoFavourite},
            {&PresetInfoRecord::filePath, kInfoFilePath},
            {&PresetInfoRecord::comment, kInfoComment}};
        for (const auto& [member, bit] : fields)
        {
            if (first)
                info.*member = row.*member;
            else if (!info.IsMixed(bit) && info.*member != row.*member)
            {
                info.mixed |= std::uint64_t(1) << bit;
                (info.*member).clear();
            }
        }
        first = false;
    }
    return info;
}

PresetInfoViewer::CharacteristicsMap PresetInfoViewer::CharacteristicsOfSelection()
{
    // The characteristics every selected preset carries, set by set.
    IBrowserCore& controller = Controller();
    CharacteristicsMap common;
    bool first = true;
    for (const std::string& path : controller.Stepping().GetPresetPathsFromRows(SelectedRows()))
    {
        const CharacteristicsMap own = controller.GetLookups().GetPresetInfoByPath(path).characteristics;
        if (first)
        {
            common = own;
            first = false;
            continue;
        }
        for (auto& [set, values] : common)
        {
            const auto found = own.find(set);
            std::vector<std::string> kept;
            for (const std::string& value : values)
                if (found != own.end() &&
                    std::find(found->second.begin(), found->second.end(), value) != found->second.end())
                    kept.push_back(value);
            values = kept;
        }
    }
    return common;
}

void PresetInfoViewer::UpdateInfo()
{
    IBrowserCore& controller = Controller();
    if (controller.View().GetBrowserView() == nullptr)
        return;
    const std::vector<std::int32_t> rows = SelectedRows();
    if (rows.size() > 1)
        mInfo = FillFromRows(rows);
    else
    {
        const PresetData current = mPresetManager.GetCurrentPresetIdentity();
        PresetInfoRecord info = FromIdentity(current.id);
        std::int32_t instrument = current.id.instrumentIndex;
        if ((instrument == 1 || instrument == 50 || instrument == 60) && current.id.mode != 1)
            instrument = current.parts.size() >= 2 ? current.parts.front().instrumentIndex : 0;
        info.instrumentKey = std::to_string(instrument);
        const std::string path = controller.GetPresetPathByIdentity(current.id, true);
        const std::string key = path.empty() ? std::string() : controller.GetModel().GetPresetKeyFromPath(path);
        if (!key.empty())
            info.keys.push_back(key);
        mInfo = info;
    }
    DisplayInfo(mInfo);
    SetEditMode(1);
    SetEditable(CanEditSelection());
    if (IsPlaylistPreset() && mPackSelector != nullptr)
        mPackSelector->setEnabled(false);
}

void PresetInfoViewer::DisplayInfo(const PresetInfoRecord& info)
{
    const std::size_t count = info.keys.size();
    const std::string several = count >= 2 ? "Multiple Selection" : "";
    if (mNameBox != nullptr)
        mNameBox->SetEmptyText(count >= 2 ? several + " (" + std::to_string(count) + ")" : "");
    for (TextBox* box : {mSoundDesignerBox, mArtistBox, mCommentBox})
        if (box != nullptr)
            box->SetEmptyText(several);
    for (BrowserCombobox* selector : {mTypeSelector, mPackSelector})
        if (selector != nullptr && selector->GetTextBox() != nullptr)
            selector->GetTextBox()->SetEmptyText(several);
    const CharacteristicsMap shown = count >= 2 ? CharacteristicsOfSelection() : info.characteristics;
    ShowCharacteristics(shown);
    ShowCharacteristicSets(shown);
    if (mNameBox != nullptr)
        mNameBox->SetText(info.name);
    if (mSoundDesignerBox != nullptr)
        mSoundDesignerBox->SetText(info.soundDesigner);
    if (mArtistBox != nullptr)
        mArtistBox->SetText(info.artist);
    if (mCommentBox != nullptr)
        mCommentBox->SetText(info.comment);
    if (mTypeSelector != nullptr)
    {
        const bool mixed = info.IsMixed(kInfoTypeKey) || info.IsMixed(kInfoSubtypeKey);
        const std::string type = mixed ? std::string() : info.typeName;
        mTypeSelector->SetText(mixed ? std::string() : info.subtypeName.empty() ? info.typeName : info.subtypeName);
        mTypeSelector->SetCurrentType(type);
        mTypeSelector->SetPreviousType(type);
    }
    if (mPackSelector != nullptr)
        mPackSelector->SetText(info.IsMixed(kInfoPackKey) ? std::string() : info.packName);
}

void PresetInfoViewer::ShowCharacteristics(const CharacteristicsMap& characteristics)
{
    std::vector<std::string> all = AllValues(characteristics);
    SortNoCase(all);
    if (mCharacteristicsView == nullptr)
        return;
    mCharacteristicsView->SetItems(all, SeveralRowsSelected(), true);
    mCharacteristicsView->SelectValues(all);
    mCharacteristicsTouched = false;
    mCharacteristicChoices.clear();
}

std::vector<std::string> PresetInfoViewer::OrderOfSet(const std::string& set, const std::vector<std::string>& values,
                                                      const std::vector<std::string>& chosen, const std::string& add,
                                                      bool sameSelection)
{
    const auto has = [](const std::vector<std::string>& list, const std::string& value) {
        return std::find(list.begin(), list.end(), value) != list.end();
    };
    std::vector<std::string> shown;
    const auto kept = mSetOrders.find(set);
    if (sameSelection && kept != mSetOrders.end())
    {
        // The order shown for this selection: what the set still offers in it, new words after.
        for (const std::string& value : kept->second)
            if (value != add && has(values, value))
                shown.push_back(value);
    }
    else
    {
        // The selection's words first (lit in the grid's first rows).
        for (const std::string& value : values)
            if (value != add && has(chosen, value))
                shown.push_back(value);
    }
    // Then the others in the set's order, the item that adds a word last.
    for (const std::string& value : values)
        if (value != add && !has(shown, value))
            shown.push_back(value);
    mSetOrders[set] = shown;
    if (has(values, add))
        shown.push_back(add);
    return shown;
}

void PresetInfoViewer::ShowCharacteristicSets(const CharacteristicsMap& characteristics)
{
    const bool sameSelection = mInfo.keys == mOrderedKeys;
    mOrderedKeys = mInfo.keys;
    const std::vector<std::string> all = AllValues(characteristics);
    for (const auto& [set, view] : mSets)
    {
        const auto offered = mOffered.find(set);
        if (offered == mOffered.end())
            continue;
        std::vector<std::string>& values = offered->second;
        const std::string add = view->GetAddItemName();
        if (mEditableCharacteristics && (values.empty() || values.back() != add))
            values.push_back(add);
        view->SetItems(OrderOfSet(set, values, all, add, sameSelection), SeveralRowsSelected(), true);
        view->SelectValues(all);
    }
    mCharacteristicsTouched = false;
    mCharacteristicChoices.clear();
}

// ---------------------------------------------------------------- the edit rule

bool PresetInfoViewer::CanEditSelection() const
{
    if (!SelectionAllowsEdit())
        return false;
    return !mPresetManager.GetCurrentPresetIdentity().id.isConvertedToMulti;
}

void PresetInfoViewer::SetEditable(bool editable)
{
    const bool playlist = IsPlaylistPreset();
    if (mNameBox != nullptr)
        mNameBox->setEnabled(editable && mInfo.keys.size() == 1 && !playlist);
    if (mPackSelector != nullptr)
        mPackSelector->setEnabled(editable && !playlist);
    for (TextBox* box : {mCommentBox, mSoundDesignerBox, mArtistBox})
        if (box != nullptr)
            box->setEnabled(editable);
    if (mTypeSelector != nullptr)
        mTypeSelector->setEnabled(editable);
    if (auto* view = dynamic_cast<juce::Component*>(mCharacteristicsView))
        view->setEnabled(editable);
    if (!editable)
    {
        mDisableEdit();
        return;
    }
    const bool shortName = mInfo.instrumentKey == "66";
    if (mNameBox != nullptr)
        mNameBox->SetInputRestriction(shortName ? 13 : 32, kPresetTextCharacters);
    if (mPackSelector != nullptr && mPackSelector->GetTextBox() != nullptr)
        mPackSelector->GetTextBox()->SetInputRestriction(24, kPresetTextCharacters);
}

void PresetInfoViewer::SetEditMode(int start)
{
    const bool allowed = SelectionAllowsEdit();
    bool apply = false;
    if (start != 0 && allowed)
    {
        if (mEditMode)
            return;
        mEditMode = start > 0;
        apply = true;
    }
    else if (mEditMode)
    {
        mEditMode = false;
        apply = true;
    }
    else if (allowed)
        apply = true;
    if (!apply)
        return;
    SetEditable(CanEditSelection());
    if (IsPlaylistPreset() && mPackSelector != nullptr)
        mPackSelector->setEnabled(false);
}

// ---------------------------------------------------------------- saving

void PresetInfoViewer::CommitEditors()
{
    std::vector<TextBox*> boxes{mNameBox};
    for (BrowserCombobox* selector : {mTypeSelector, mPackSelector})
        if (selector != nullptr)
            boxes.push_back(selector->GetTextBox());
    boxes.insert(boxes.end(), {mSoundDesignerBox, mArtistBox, mCommentBox});
    for (TextBox* box : boxes)
        if (box != nullptr && (box->IsEditorFocused() || box->IsEditing()))
        {
            box->CommitEditorText();
            box->SetEditingState(false);
        }
}

PresetInfoViewer::CharacteristicsMap PresetInfoViewer::SelectedCharacteristics() const
{
    CharacteristicsMap selected;
    for (const auto& [set, view] : mSets)
    {
        std::vector<std::string> names = view->GetSelectedValues();
        names.erase(std::remove(names.begin(), names.end(), view->GetAddItemName()), names.end());
        selected[set] = names;
    }
    return selected;
}

void PresetInfoViewer::ShowMessage(int kind, const std::string& message, bool withCancel, std::function<bool()> ok)
{
    if (mMessagePopup == nullptr)
    {
        CLog::LogParts("preset", CLog::kError, message);
        return;
    }
    mMessagePopup->Reset(kind);
    if (kind == 6)
        mMessagePopup->SetTitle("Operation canceled");
    mMessagePopup->SetMessage(message);
    mMessagePopup->SetButton(0, "Ok", std::move(ok), true);
    if (withCancel)
        mMessagePopup->SetButton(1, "Cancel", nullptr, true);
    mMessagePopup->Show();
}

void PresetInfoViewer::ShowRefusal(const std::string& message)
{
    ShowMessage(6, message, false, nullptr);
}

bool PresetInfoViewer::SaveChanges()
{
    IBrowserCore& controller = Controller();
    if (!controller.IsBrowserShown() || mInfo.keys.empty())
        return false;
    CommitEditors();
    const bool several = SeveralRowsSelected();

    std::string name = mNameBox != nullptr ? mNameBox->GetText() : std::string();
    if (!name.empty() && name.back() == '*')
        name.pop_back();
    name = Trimmed(name);
    const std::string pack = Trimmed(mPackSelector != nullptr ? mPackSelector->GetText() : std::string());

    std::string type = mTypeSelector != nullptr ? mTypeSelector->GetCurrentType() : std::string();
    const std::string shown = Trimmed(mTypeSelector != nullptr ? mTypeSelector->GetText() : std::string());
    if (type.empty() && !shown.empty())
        if (const auto found = SoundTaxonomy::FindTypeOfSubtype(kInfoProductInstrument, shown))
        {
            type = *found;
            mTypeSelector->SetCurrentType(type);
            mTypeSelector->SetPreviousType(type);
        }
    const std::string subtype = type.empty() || shown == type ? std::string() : shown;
    if (mTypeSelector != nullptr)
    {
        if (mTypeSelector->GetTextBox() != nullptr)
            mTypeSelector->EndTextEntry();
        mTypeSelector->SetText(subtype.empty() ? type : subtype);
    }

    const std::uint64_t mixed = mInfo.mixed;
    const auto keep = [mixed](PresetInfoField field, const std::string& value) {
        return ((mixed >> field) & 1u) != 0 && value.empty();
    };
    // The edit record: the selection's keys, and what the boxes hold (empty: unchanged).
    PresetInfoRecord edit;
    edit.keys = mInfo.keys;
    edit.name = name;
    edit.comment = mCommentBox != nullptr ? mCommentBox->GetText() : std::string();
    edit.typeName = type;
    edit.subtypeName = subtype;
    edit.packName = pack;
    edit.soundDesigner = mSoundDesignerBox != nullptr ? mSoundDesignerBox->GetText() : std::string();
    if (mArtistBox != nullptr)
        edit.artist = mArtistBox->GetText();
    else if (!several)
        edit.artist = mInfo.artist;
    edit.artistCleared = mArtistCleared;
    mArtistCleared = false;
    if (mNameBox != nullptr)
        mNameBox->SetText(name);
    if (mPackSelector != nullptr)
        mPackSelector->SetText(pack);

    std::string refusal;
    if (name.empty() && !keep(kInfoName, name))
        refusal = PresetNameRule::GetNameErrorMessage("preset", PresetNameRule::kNameEmpty);
    if (refusal.empty())
        refusal = controller.InfoEdits().CheckPresetInfoEdit(edit, mInfo.keys);
    if (!refusal.empty())
    {
        ShowRefusal(refusal);
        DisplayInfo(mInfo);
        return false;
    }

    // The characteristic links are written first; each preset's file then takes its links.
    const bool writeCharacteristics = !several || mCharacteristicsTouched;
    const CharacteristicsMap selected = SelectedCharacteristics();
    if (writeCharacteristics)
        WriteCharacteristicLinks(selected);
    const std::string currentPath =
        controller.GetPresetPathByIdentity(mPresetManager.GetCurrentPresetIdentity().id, true);
    std::string currentKey =
        currentPath.empty() ? std::string() : controller.GetModel().GetPresetKeyFromPath(currentPath);
    for (const std::string& key : mInfo.keys)
    {
        std::string failure;
        if (!controller.InfoEdits().EditPresetInfo(edit, key, writeCharacteristics, &failure))
        {
            ShowRefusal(failure);
            break;
        }
        if (key == currentKey)
        {
            // The loaded preset's identity follows its rewritten file.
            PresetData written;
            if (ReadPresetFile(written, controller.GetModel().GetPresetFilePath(key), 0))
            {
                PresetData current = mPresetManager.GetCurrentPresetData();
                current.id = written.id;
                mPresetManager.SetCurrentPresetData(current);
            }
        }
    }
    if (writeCharacteristics)
    {
        mOffered.clear();
        controller.Lists().GetCharacteristicsByType(mOffered);
        ShowCharacteristics(selected);
        ShowCharacteristicSets(selected);
    }
    controller.UpdateSmartFilledControllers(false);
    mPresetManager.mInfoUpdateGuard = true;
    controller.RunFilterQuery(true, !several);
    mPresetManager.mInfoUpdateGuard = false;
    if (!several)
    {
        mNotifyingListeners = true;
        for (IPresetManager::IListener* listener : std::set<IPresetManager::IListener*>(mPresetManager.mListeners))
            if (listener != this)
                listener->OnCurrentPresetChanged();
        mNotifyingListeners = false;
    }
    if (IsPlaylistPreset())
        mPresetManager.mCurrentPresetChanged = true;
    if (hasKeyboardFocus(true))
        giveAwayKeyboardFocus();
    UpdateInfo();
    return true;
}

void PresetInfoViewer::WriteCharacteristicLinks(const CharacteristicsMap& selected)
{
    PresetInfoSelection selection{&Controller().GetModel(), &Controller().Fill(), mInfo};
    if (selection.record.keys.size() == 1)
    {
        // One preset: the panel's sets replace the preset's own; sets the panel does not
        // show stay as they are.
        CharacteristicsMap edited;
        PresetBrowserModel::GetCharacteristicsList(selection, edited, 0);
        for (const auto& [set, names] : selected)
        {
            if (names.empty())
                edited.erase(set);
            else
                edited[set] = names;
        }
        PresetBrowserModel::ApplyCharacteristicsToSelection(selection, edited, {});
        return;
    }
    // Several presets: only what the user toggled is added to or removed from each of them.
    CharacteristicsMap checked;
    for (const auto& [set, choices] : mCharacteristicChoices)
        for (const auto& [name, on] : choices)
            if (on)
                checked[set].push_back(name);
    PresetBrowserModel::ApplyCharacteristicsToSelection(selection, checked, mCharacteristicChoices);
}

void PresetInfoViewer::NoteCharacteristicChoice(const std::string& name, bool on)
{
    for (const auto& [set, view] : mSets)
    {
        const std::vector<std::string> items = view->GetValues();
        if (std::find(items.begin(), items.end(), name) == items.end())
            continue;
        auto& choices = mCharacteristicChoices[set];
        choices.erase(std::remove_if(choices.begin(), choices.end(),
                                     [&name](const auto& choice) { return choice.first == name; }),
                      choices.end());
        choices.emplace_back(name, on);
        return;
    }
}

void PresetInfoViewer::AddOrRemoveCharacteristicsView(const std::string& name, int on)
{
    if (on > 0)
        if (const std::string reason = PresetSavePopup::CheckCharacteristicName(name); !reason.empty())
        {
            // A name the preset archive cannot carry is not kept.
            ShowMessage(IMessagePopup::kError, reason, false, nullptr);
            for (const auto& [set, view] : mSets)
                view->SetValueSelected(name, false);
            DisplayInfo(mInfo);
            return;
        }
    mCharacteristicsTouched = true;
    NoteCharacteristicChoice(name, on > 0);
    if (mCharacteristicsView != nullptr)
    {
        mCharacteristicsView->SetValueSelected(name, on > 0);
        if (!mSets.empty())
        {
            std::vector<std::string> all = AllValues(SelectedCharacteristics());
            SortNoCase(all);
            mCharacteristicsView->SetItems(all, SeveralRowsSelected(), false);
            mCharacteristicsView->SelectValues(all);
        }
    }
    SaveChanges();
}

void PresetInfoViewer::AddOrRemoveCharacteristicsSet(const std::string& name, int on)
{
    mCharacteristicsTouched = true;
    NoteCharacteristicChoice(name, on > 0);
    if (!mSets.empty())
    {
        std::vector<std::string> summary =
            mCharacteristicsView != nullptr ? mCharacteristicsView->GetSelectedValues() : std::vector<std::string>();
        if (on <= 0)
            summary.erase(std::remove(summary.begin(), summary.end(), name), summary.end());
        for (const auto& [set, view] : mSets)
        {
            const std::vector<std::string> items = view->GetValues();
            if (std::find(items.begin(), items.end(), name) != items.end())
                view->SetValueSelected(name, on > 0);
        }
    }
    SaveChanges();
}

void PresetInfoViewer::SavePreset(int value)
{
    if (value == 0)
        return;
    if (mEditMode)
    {
        if (!SaveChanges())
            return;
        mPresetManager.mSkipBrowserRefresh = true;
        mSave();
        mPresetManager.mSkipBrowserRefresh = false;
        return;
    }
    mPresetManager.mSkipBrowserRefresh = false;
    mSave();
}

void PresetInfoViewer::SaveAndLoadNextPreset()
{
    SaveChanges();
    Controller().Stepping().BrowseAndLoad(1);
}

void PresetInfoViewer::DeletePreset()
{
    IBrowserCore& controller = Controller();
    if (!controller.IsBrowserShown())
        return;
    if (mEditMode)
    {
        DisplayInfo(mInfo);
        SetEditMode(0);
    }
    const std::size_t count = mInfo.keys.size();
    if (!SelectionAllowsEdit())
    {
        ShowMessage(IMessagePopup::kDelete, "You are not allowed to delete the selected presets", false, nullptr);
        return;
    }
    if (count == 0)
        return;
    ShowMessage(IMessagePopup::kDelete,
                "Are you sure you want to delete " + std::to_string(count) + " preset" + (count >= 2 ? "s" : "") + "?",
                true, [this] {
                    // A failure stays on screen in the popup.
                    return PresetFields::RunShowingErrors("delete-preset", mMessagePopup, [this] {
                        IBrowserCore& browser = Controller();
                        std::vector<std::int32_t> rows = SelectedRows();
                        if (rows.empty() && browser.GetModel().mCurrentRow >= 0)
                            rows.push_back(browser.GetModel().mCurrentRow);
                        browser.View().SetSelectedRows(rows);
                        browser.DeleteSelectedPresets();
                    });
                });
}

// ---------------------------------------------------------------- notices

void PresetInfoViewer::OnCurrentPresetChanged()
{
    if (mNotifyingListeners || SeveralRowsSelected() || mNameBox == nullptr)
        return;
    const PresetData current = mPresetManager.GetCurrentPresetData();
    mNameBox->SetInputRestriction(current.id.instrumentIndex == 66 ? 14 : 33, std::string(kPresetTextCharacters) + "*");
    mNameBox->SetText(current.id.name);
    mNameBox->repaint();
}

void PresetInfoViewer::OnFocusGained(DeclarativeUI::SmartComponent* component)
{
    // Leaving the box ends the edit like Return does.
    if (auto* box = dynamic_cast<TextBox*>(component))
        box->SetValidateOnFocusLost(true);
}

void PresetInfoViewer::OnTextEditingEnded(DeclarativeUI::SmartComponent* component, bool validated)
{
    if (!validated)
        return;
    PresetFields::RunShowingErrors("PresetInfoViewer edit", mMessagePopup, [this, component] {
        mArtistCleared = component != nullptr && component == mArtistBox && mArtistBox->GetText().empty();
        SaveChanges();
    });
}

bool PresetInfoViewer::keyPressed(const juce::KeyPress& key)
{
    if (!mPresetManager.IsSoundDesignMode() || !isShowing())
        return SmartComponent::keyPressed(key);
    const juce::juce_wchar character = key.getTextCharacter();
    bool handled = true;
    PresetFields::RunShowingErrors("PresetInfoViewer key", mMessagePopup, [this, character, &handled] {
        if (character == 'd')
            Controller().Stepping().BrowseAndLoad(1);
        else if (character == 'z')
        {
            SaveChanges();
            SetEditMode(0);
        }
        else if (character == 'q')
        {
            SetEditMode(1);
            if (mPackSelector != nullptr && mPackSelector->GetTextBox() != nullptr)
                mPackSelector->GetTextBox()->SetEditingState(false);
        }
        else
            handled = false;
    });
    return handled || SmartComponent::keyPressed(key);
}
} // namespace Quilvane::JuceQuilvaneLib
