#include "PresetBrowser/gui/PlaylistComponent.h"

#include "CException.h"
#include "CLog.h"
#include "DeclarativeUI/BuilderServices.h"
#include "DeclarativeUI/ClickRelease.h"
#include "DeclarativeUI/GuardedCall.h"
#include "DeclarativeUI/IMessagePopup.h"
#include "DeclarativeUI/ITextInputPopup.h"
#include "Preset/IPresetManager.h"
#include "Preset/PresetData.h"
#include "PresetBrowser/IBrowserCore.h"
#include "PresetBrowser/gui/PlaylistLivePanel.h"
#include "Utils/SShared.h"
#include "widgets/layout/ZoomableComponent.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr const char* kNameIcon = "\xEE\xA7\xBE";
constexpr int kNameMaxLength = 32;
constexpr int kDragThreshold = 6;
enum RowMenuItem
{
    kCopyItem = 1,
    kRenameItem = 2,
    kPasteItem = 3,
    kDeleteItem = 4,
    kDuplicateItem = 5
};

/** Runs the job later on the message thread, unless the editor is gone by then. */
void PostTo(PlaylistComponent* editor, std::function<void(PlaylistComponent&)> job)
{
    juce::Component::SafePointer<PlaylistComponent> self(editor);
    juce::MessageManager::callAsync([self, job = std::move(job)] {
        if (self != nullptr)
            DeclarativeUI::RunGuarded("PlaylistComponent posted", [&] { job(*self); });
    });
}
} // namespace

void PlaylistRowButton::mouseDown(const juce::MouseEvent& event)
{
    mMods = event.mods;
    Button::mouseDown(event);
}

void PlaylistRowButton::mouseUp(const juce::MouseEvent& event)
{
    mMods = event.mods;
    // A press held long is still a click; only a pointer that moved away is not.
    mMoved = !DeclarativeUI::IsClickRelease(event);
    Button::mouseUp(event);
}

void PresetsDetailComponent::paint(juce::Graphics& g)
{
    Button::paint(g);
    const TextDrawable& text = ADrawable::GetTextPart();
    const juce::Font font = text.GetFont();
    const int margin = static_cast<int>(text.GetPartRect().getX());
    const int height = getHeight();
    const int numberWidth = static_cast<int>(GetRenderScale() * 20.0f + font.getStringWidthFloat("9999"));
    const juce::Justification justification = juce::Justification::centredLeft;
    g.setFont(font);
    g.setColour(mGreyColour);
    g.drawText(juce::String(mPresetIndex + 1), margin, 0, numberWidth, height, justification, false);
    const int third = (getWidth() - numberWidth - 2 * margin) / 3;
    juce::Font nameFont = font;
    nameFont.setItalic(mReadOnly);
    g.setFont(nameFont);
    g.setColour(mReadOnly ? mGreyColour : text.GetColour());
    // A name longer than its column is narrowed a little, then ends in an
    // ellipsis: it never runs into the type beside it. The type may use the
    // rest of the row.
    constexpr float kNarrowest = 0.85f;
    const int gap = static_cast<int>(GetRenderScale() * 6.0f);
    g.drawFittedText(juce::String(mEntry.name), margin + numberWidth, 0, third - gap, height, justification, 1,
                     kNarrowest);
    g.setColour(mGreyColour);
    const int typeX = margin + numberWidth + third;
    g.drawFittedText(juce::String(mEntry.typeName), typeX, 0, getWidth() - margin - typeX, height, justification, 1,
                     kNarrowest);
}

std::unique_ptr<DeclarativeUI::SmartComponent> PlaylistComponent::Create(const rapidxml::xml_node<>* element,
                                                                         const std::string& name,
                                                                         DeclarativeUI::IUIPresetManager* presets,
                                                                         DeclarativeUI::SShared& shared)
{
    auto editor = std::make_unique<PlaylistComponent>(name, RequiredPlaylistController(presets));
    editor->ReadAttributes(element, shared);
    return editor;
}

PlaylistComponent::PlaylistComponent(const std::string& name, PlaylistController* controller)
    : UserPresetsViewBase(name), mController(controller)
{
    mSeparators = false;
    using DeclarativeUI::SlotFunction;
    RegisterSignal("ItemDropped", DeclarativeUI::e_void_void, &mItemDropped);
    RegisterSignal("RenamePresetDone", DeclarativeUI::e_void_string, &mRenamePresetDone);
    RegisterSignal("RenamePlaylist", DeclarativeUI::e_void_void, &mRenamePlaylist);
    RegisterSignal("DeletePlaylist", DeclarativeUI::e_void_void, &mDeletePlaylist);
    RegisterSignal("ExportPlaylist", DeclarativeUI::e_void_void, &mExportPlaylist);
    RegisterSignal("NewTooltipMessage", DeclarativeUI::e_void_string, &mTooltip);
    RegisterSlot("CreateNewSong", DeclarativeUI::e_void_void, SlotFunction<void()>([this] { OpenPopupAddSong(); }));
    RegisterSlot("PlaylistMenuClicked", DeclarativeUI::e_void_void, SlotFunction<void()>([this] {
                     juce::Component::SafePointer<PlaylistComponent> self(this);
                     BuildPlaylistMenu().showMenuAsync(juce::PopupMenu::Options().withMousePosition(),
                                                       [self](int result) {
                                                           if (self != nullptr)
                                                               self->TakePlaylistMenuResult(result);
                                                       });
                 }));
    RegisterSlot("DeleteSelectedPresets", DeclarativeUI::e_void_void, SlotFunction<void()>([this] {
                     if (mController == nullptr || mController->GetCurrentItemUuid().empty())
                         return;
                     mSelection.clear();
                     mSelectionKind = kPresets;
                     const auto entries = mController->GetEntries();
                     for (std::size_t i = 1; i < entries.size(); ++i)
                         if (!entries[i].song && entries[i].uuid == mController->GetCurrentItemUuid())
                         {
                             mSelection = {static_cast<int>(i)};
                             mAnchorRow = static_cast<int>(i);
                             OpenPopupDeleteCurrentSelection();
                             return;
                         }
                 }));
    if (mController == nullptr)
        return;
    mController->AddView(this);
    setWantsKeyboardFocus(true);
}

PlaylistComponent::~PlaylistComponent()
{
    if (mController != nullptr)
        mController->RemoveView(this);
}

void PlaylistComponent::InitAfterAllGUILoaded(DeclarativeUI::SShared& shared)
{
    UserPresetsViewBase::InitAfterAllGUILoaded(shared);
    setVisible(true);
    const std::string zoomableName = SmartComponent::GetName() + " Zoomable";
    mZoomable = dynamic_cast<ZoomableComponent*>(SharedComponentNamed(shared, zoomableName));
    if (mZoomable == nullptr)
        throw CException("[playlistcomponent] Mandatory component " + zoomableName + " has wrong type.",
                         "GetRequiredComponentAs", 167);
    mNameLabel = SharedComponentNamed(shared, SmartComponent::GetName() + " Current Playlist Name");
    mInfoLabel = SharedComponentNamed(shared, SmartComponent::GetName() + " Current Playlist Info");
    if (mController == nullptr)
        return;
    Refresh();
    // An editor built over a playlist that already plays an entry (a restored session, an
    // editor opened again) shows that entry chosen and in view, as its load would have.
    const std::int32_t current = mController->GetCurrentPosition();
    if (const PlaylistRowButton* row = GetRow(current); row != nullptr && !row->IsSong())
    {
        SelectOnly(current);
        AutoScrollToIndex(current);
    }
}

PlaylistRowButton* PlaylistComponent::GetRow(int index) const
{
    if (index < 0 || index >= static_cast<int>(mRows.size()))
        return nullptr;
    return dynamic_cast<PlaylistRowButton*>(mRows[static_cast<std::size_t>(index)].get());
}

void PlaylistComponent::Refresh()
{
    ClearRows();
    mDropTargetRow = -1;
    if (mController == nullptr)
        return;
    for (const auto& [label, text] : {std::pair{mNameLabel, mController->GetCurrentPlaylistName()},
                                      std::pair{mInfoLabel, mController->GetCurrentPlaylistInfo()}})
        if (label != nullptr)
        {
            label->SetText(text);
            label->LayoutChildren();
            label->repaint();
        }
    std::int32_t song = -1;
    std::int32_t preset = 0;
    for (const PlaylistRow& entry : mController->GetEntries())
    {
        const std::string rowName = SmartComponent::GetName() + "_Item_" + std::to_string(mRows.size());
        if (entry.song)
        {
            auto row = std::make_unique<SongDetailComponent>(rowName);
            row->mSongIndex = ++song;
            row->mSongName = entry.name;
            row->SetText(entry.name);
            row->setTitle(entry.name);
            preset = 0;
            AddRow(std::move(row));
            continue;
        }
        auto row = std::make_unique<PresetsDetailComponent>(rowName);
        row->mEntry = entry;
        row->mPresetIndex = preset++;
        row->mGreyColour = mTextGreyColour;
        row->setTitle(entry.name);
        AddRow(std::move(row));
    }
    SetCurrentIndex(mController->GetCurrentPosition());
    UpdateSelectionDisplay();
    LayoutChildren();
}

void PlaylistComponent::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    const int height = static_cast<int>(GetRenderScale() * static_cast<float>(mItemHeight));
    const juce::Font font = ADrawable::GetTextPart().GetFont();
    const float textX = ADrawable::GetTextPart().GetPartRect().getX();
    int y = 0;
    for (std::size_t i = 0; i < mRows.size(); ++i)
    {
        auto* row = GetRow(static_cast<int>(i));
        if (row == nullptr || !row->isVisible())
            continue;
        row->SetTextX(textX);
        row->SetFont(row->IsSong() ? juce::Font(font).withHeight(std::clamp(font.getHeight() * 1.3f, 0.1f, 10000.0f))
                                   : font);
        row->setBounds(0, y, getWidth(), height);
        y += height;
    }
    const int minimum = mMinimumHeightComponent != nullptr ? mMinimumHeightComponent->getHeight() : 10;
    const int newHeight = std::max(y, minimum);
    if (newHeight != getHeight())
        setSize(getWidth(), newHeight);
    repaint();
}

void PlaylistComponent::SetCurrentIndex(std::int32_t row)
{
    for (std::size_t i = 0; i < mRows.size(); ++i)
        mRows[i]->SetToggleState(static_cast<std::int32_t>(i) == row);
    repaint();
}

void PlaylistComponent::AutoScrollToIndex(std::int32_t row)
{
    if (const PlaylistRowButton* target = GetRow(row); target != nullptr && !mDropping)
        ScrollRowToMiddle(*this, *target);
}

void PlaylistComponent::SelectOnly(std::int32_t row)
{
    mSelection.clear();
    mAnchorRow = row;
    if (const PlaylistRowButton* button = GetRow(row))
    {
        mSelection = {row};
        mSelectionKind = button->IsSong() ? kSongs : kPresets;
    }
    else
        mSelectionKind = kNothing;
    UpdateSelectionDisplay();
}

void PlaylistComponent::UpdateSelectionDisplay()
{
    UserPresetsViewBase::UpdateSelectionDisplay();
    repaint();
}

bool PlaylistComponent::IsRowSelected(int row) const
{
    return mSelection.count(row) != 0 || (mDropTargetRow >= 0 && row == mDropTargetRow);
}

void PlaylistComponent::OnRowActivated(int row)
{
    if (mController != nullptr)
        mController->LoadEntry(row);
}

void PlaylistComponent::OnClick(DeclarativeUI::SmartComponent* component)
{
    auto* row = dynamic_cast<PlaylistRowButton*>(component);
    if (row == nullptr || mDragHovering)
        return;
    DeclarativeUI::RunGuarded("PlaylistComponent click", [&] { ClickRow(IndexOfRow(row), row->mMods, row->mMoved); });
}

void PlaylistComponent::ClickRow(int r, juce::ModifierKeys mods, bool moved)
{
    const PlaylistRowButton* row = GetRow(r);
    if (row == nullptr)
        return UpdateSelectionDisplay();
    const int kind = row->IsSong() ? kSongs : kPresets;
    const bool shift = mods.isShiftDown();
    const bool command = mods.isCommandDown();
    const bool popup = mods.isPopupMenu();
    const bool selected = mSelection.count(r) != 0;
    bool load = false;
    if (shift && mAnchorRow >= 0)
    {
        if (!command)
            mSelection.clear();
        for (int i = std::min(mAnchorRow, r); i <= std::max(mAnchorRow, r); ++i)
            if (const PlaylistRowButton* each = GetRow(i);
                each != nullptr && (each->IsSong() ? kSongs : kPresets) == mSelectionKind)
                mSelection.insert(i);
        mAnchorRow = r;
        mSelectionKind = kind;
    }
    else if (command && selected && !popup)
    {
        mSelection.erase(r);
        mAnchorRow = -1;
    }
    else if (command && selected)
    {
        if (mSelectionKind != kind)
            mSelection = {r};
        mAnchorRow = r;
        mSelectionKind = kind;
    }
    else if (command)
    {
        if (!mSelection.empty() && mSelectionKind != kind)
            mSelection.clear();
        mSelection.insert(r);
        mAnchorRow = r;
        mSelectionKind = kind;
    }
    else if (popup)
    {
        if (mSelection.empty())
            mSelection = {r};
        mAnchorRow = r;
        mSelectionKind = kind;
    }
    else
    {
        if (!(mSelection.size() <= 1 && selected))
            mSelection = {r};
        mAnchorRow = r;
        mSelectionKind = kind;
        load = true;
    }
    if (mSelection.empty())
        mSelectionKind = kNothing;
    UpdateSelectionDisplay();
    if (popup)
        OnRowMenuRequested(mRows[static_cast<std::size_t>(r)].get());
    else if (load && kind == kPresets && !moved)
        OnRowActivated(r);
}

void PlaylistComponent::OnDoubleClick(DeclarativeUI::SmartComponent* component)
{
    const int row = IndexOfRow(component);
    PostTo(this, [row](PlaylistComponent& editor) {
        const PlaylistRowButton* button = editor.GetRow(row);
        if (button == nullptr)
            return;
        if (button->IsSong())
            editor.OpenPopupRenameSong(row);
        else if (!static_cast<const PresetsDetailComponent*>(button)->mReadOnly)
            editor.OpenPopupRenamePreset(row);
    });
}

void PlaylistComponent::OnMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& /*event*/)
{
    if (const PlaylistRowButton* row = GetRow(IndexOfRow(component)); row != nullptr && row->IsSong())
        mTooltip("Drag & Drop presets from the presets list");
}

void PlaylistComponent::OnMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& /*event*/)
{
    if (const PlaylistRowButton* row = GetRow(IndexOfRow(component)); row != nullptr && row->IsSong())
        mTooltip("");
}

bool PlaylistComponent::keyPressed(const juce::KeyPress& key)
{
    if (mController == nullptr)
        return false;
    const auto entries = mController->GetEntries();
    const std::int32_t position = mController->GetCurrentPosition();
    const bool up = key.getKeyCode() == juce::KeyPress::upKey;
    if ((up || key.getKeyCode() == juce::KeyPress::downKey) && position != -1)
    {
        const int step = up ? -1 : 1;
        for (int i = position + step; i >= 0 && i < static_cast<int>(entries.size()); i += step)
        {
            if (entries[static_cast<std::size_t>(i)].song)
            {
                mController->mPosition = i;
                continue;
            }
            mController->LoadEntry(i);
            break;
        }
        return true;
    }
    if (mSelection.empty())
        return false;
    const juce::ModifierKeys mods = key.getModifiers();
    if (key.getKeyCode() == juce::KeyPress::deleteKey && !mods.isAnyModifierKeyDown())
    {
        OpenPopupDeleteCurrentSelection();
        return true;
    }
    if (!mods.isCommandDown())
        return false;
    switch (juce::CharacterFunctions::toLowerCase(static_cast<juce::juce_wchar>(key.getKeyCode())))
    {
    case 'c':
        CopySelection();
        return true;
    case 'd':
        PostTo(this, [](PlaylistComponent& editor) { editor.DuplicateCurrentSelection(); });
        return true;
    case 'v':
        PasteItems(*mSelection.rbegin());
        return true;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
// Commands

void PlaylistComponent::Modified()
{
    if (mController != nullptr && !mController->GetCurrentPlaylistName().empty())
        mController->OnPlaylistModified(mController->GetCurrentPlaylistName());
}

void PlaylistComponent::RunEdit(const char* what, const std::function<bool(std::string&)>& edit)
{
    if (mController == nullptr)
        return;
    std::string error;
    bool done = false;
    DeclarativeUI::RunGuarded(what, [&] { done = edit(error); });
    if (!done)
        OpenMessagePopup("Error", error.empty() ? std::string("The playlist could not be changed.") : error);
}

void PlaylistComponent::CopySelection()
{
    if (mController == nullptr)
        return;
    const std::set<std::int32_t> rows = mSelection.count(mAnchorRow) != 0
                                            ? std::set<std::int32_t>(mSelection.begin(), mSelection.end())
                                            : std::set<std::int32_t>{mAnchorRow};
    mController->CopyRows(rows);
}

void PlaylistComponent::PasteItems(int index)
{
    if (index < -1)
        return;
    PostTo(this, [index](PlaylistComponent& editor) {
        if (editor.mController != nullptr && editor.mController->PasteCopiedElements(index, std::string()))
            editor.Modified();
    });
}

void PlaylistComponent::DuplicateCurrentSelection()
{
    if (mController == nullptr || mSelection.empty())
        return;
    CopySelection();
    if (mController->PasteCopiedElements(*mSelection.rbegin(), std::string()))
        Modified();
}

std::string PlaylistComponent::DeleteQuestion() const
{
    const std::size_t count = mSelection.count(mAnchorRow) != 0 ? mSelection.size() : 1;
    const std::string noun =
        mSelectionKind == kPresets ? (count >= 2 ? "Presets" : "Preset") : (count > 1 ? "Songs" : "Song");
    return "Are you sure you want to delete " + std::to_string(count) + " " + noun + " ?\n";
}

void PlaylistComponent::OpenPopupDeleteCurrentSelection()
{
    if (mSelection.empty() || mMessagePopup == nullptr)
        return;
    const int count = mSelection.count(mAnchorRow) != 0 ? static_cast<int>(mSelection.size()) : 1;
    juce::Component::SafePointer<PlaylistComponent> self(this);
    mMessagePopup->SetType(1);
    mMessagePopup->SetMessage(DeleteQuestion());
    mMessagePopup->SetButton(1, "Cancel", {}, true);
    mMessagePopup->SetButton(
        0, "Ok",
        [self, count] {
            if (self != nullptr)
                DeclarativeUI::RunGuarded("PlaylistComponent delete", [&] { self->DeleteItems(count); });
            return true;
        },
        true);
    mMessagePopup->Show();
}

void PlaylistComponent::DeleteItems(int count)
{
    if (mController == nullptr)
        return;
    std::set<int> targets = {mAnchorRow};
    if (count >= 2)
        targets = mSelection;
    if (mSelectionKind == kPresets)
        mController->DeletePresets(std::set<std::int32_t>(targets.begin(), targets.end()));
    else
        mController->DeleteSongs(mController->GetCurrentPlaylistName(), SongNamesAt(targets));
    Modified();
}

void PlaylistComponent::OpenPopupAddSong()
{
    if (mController == nullptr || mTextInputPopup == nullptr || mController->GetCurrentPlaylistName().empty())
        return;
    juce::Component::SafePointer<PlaylistComponent> self(this);
    mTextInputPopup->Open(
        [self](const std::string& text) {
            if (self != nullptr)
                self->RunEdit("PlaylistComponent add song", [&](std::string& error) {
                    const bool done =
                        self->mController->AddSong(self->mController->GetCurrentPlaylistName(), text, error, true);
                    self->Modified();
                    return done;
                });
            return true;
        },
        mController->MakeUniqueSongName(mController->GetCurrentPlaylistName()), "New Song", kNameIcon, kNameMaxLength);
    if (auto* popup = dynamic_cast<IMessagePopup*>(mTextInputPopup))
        popup->Show();
}

void PlaylistComponent::OpenPopupRenameSong(int row)
{
    const auto* song = dynamic_cast<const SongDetailComponent*>(GetRow(row));
    if (song == nullptr || mTextInputPopup == nullptr)
        return;
    juce::Component::SafePointer<PlaylistComponent> self(this);
    const std::string oldName = song->mSongName;
    mTextInputPopup->Open(
        [self, oldName](const std::string& text) {
            if (self != nullptr)
                self->RunEdit("PlaylistComponent rename song", [&](std::string& error) {
                    const bool done = self->mController->RenameSong(self->mController->GetCurrentPlaylistName(),
                                                                    oldName, text, error);
                    self->Modified();
                    return done;
                });
            return true;
        },
        oldName, "Rename Song", kNameIcon, kNameMaxLength);
    if (auto* popup = dynamic_cast<IMessagePopup*>(mTextInputPopup))
        popup->Show();
}

void PlaylistComponent::OpenPopupRenamePreset(int row)
{
    const auto* preset = dynamic_cast<const PresetsDetailComponent*>(GetRow(row));
    if (preset == nullptr || mTextInputPopup == nullptr)
        return;
    juce::Component::SafePointer<PlaylistComponent> self(this);
    const PlaylistRow entry = preset->mEntry;
    mTextInputPopup->Open(
        [self, entry](const std::string& text) {
            if (self != nullptr)
                self->RunEdit("PlaylistComponent rename preset", [&](std::string& error) {
                    PlaylistController& controller = *self->mController;
                    const bool done = controller.RenamePreset(controller.GetCurrentPlaylistName(), entry.name,
                                                              entry.uuid, text, error);
                    self->Modified();
                    if (done && controller.GetCurrentItemUuid() == entry.uuid)
                        self->mRenamePresetDone(text);
                    return done;
                });
            return true;
        },
        entry.name, "Rename Preset", kNameIcon, kNameMaxLength);
    if (auto* popup = dynamic_cast<IMessagePopup*>(mTextInputPopup))
        popup->Show();
}

void PlaylistComponent::OpenPopupDuplicatePlaylist()
{
    if (mController == nullptr || mTextInputPopup == nullptr)
        return;
    juce::Component::SafePointer<PlaylistComponent> self(this);
    const std::string current = mController->GetCurrentPlaylistName();
    mTextInputPopup->Open(
        [self, current](const std::string& text) {
            if (self != nullptr)
                self->RunEdit("PlaylistComponent save as", [&](std::string& error) {
                    return self->mController->DuplicatePlaylist(current, text, error);
                });
            return true;
        },
        current, "Save Playlist As", kNameIcon, kNameMaxLength);
    if (auto* popup = dynamic_cast<IMessagePopup*>(mTextInputPopup))
        popup->Show();
}

juce::PopupMenu PlaylistComponent::BuildRowMenu(int row) const
{
    const PlaylistRowButton* button = GetRow(row);
    const bool hasCopies = mController != nullptr && mController->HasCopiedRows();
    int paste = -2;
    if (hasCopies && button != nullptr)
        paste = GetInsertIndex({button->getX(), button->getBottom() - 1});
    const bool readOnly =
        button != nullptr && !button->IsSong() && static_cast<const PresetsDetailComponent*>(button)->mReadOnly;
    juce::PopupMenu menu;
    if (!readOnly)
        menu.addItem(kRenameItem, "Rename", mAnchorRow >= 0, false);
    if (mSelectionKind == kPresets)
        menu.addItem(kCopyItem, "Copy", !mSelection.empty(), false);
    menu.addItem(kPasteItem, "Paste", paste >= -1 && hasCopies, false);
    menu.addItem(kDeleteItem, "Delete", !mSelection.empty(), false);
    if (mSelectionKind == kPresets)
        menu.addItem(kDuplicateItem, "Duplicate", !mSelection.empty(), false);
    return menu;
}

void PlaylistComponent::OnRowMenuRequested(juce::Component* row)
{
    const int index = IndexOfRow(row);
    juce::Component::SafePointer<PlaylistComponent> self(this);
    BuildRowMenu(index).showMenuAsync(
        juce::PopupMenu::Options().withTargetComponent(this).withMousePosition(), [self, index](int result) {
            if (self != nullptr)
                DeclarativeUI::RunGuarded("PlaylistComponent row menu",
                                          [&] { self->TakeRowMenuResult(index, result); });
        });
}

void PlaylistComponent::TakeRowMenuResult(int row, int result)
{
    const PlaylistRowButton* button = GetRow(row);
    switch (result)
    {
    case kCopyItem:
        return CopySelection();
    case kRenameItem:
        if (button != nullptr && button->IsSong())
            return OpenPopupRenameSong(row);
        return OpenPopupRenamePreset(row);
    case kPasteItem:
        return PasteItems(button != nullptr ? GetInsertIndex({button->getX(), button->getBottom() - 1}) : -2);
    case kDeleteItem:
        return OpenPopupDeleteCurrentSelection();
    case kDuplicateItem:
        if (!mSelection.empty())
            PostTo(this, [](PlaylistComponent& editor) { editor.DuplicateCurrentSelection(); });
        return;
    default:
        UpdateSelectionDisplay();
    }
}

juce::PopupMenu PlaylistComponent::BuildPlaylistMenu()
{
    juce::PopupMenu menu;
    menu.addItem(1, "Rename Playlist", true, false);
    menu.addItem(2, "Save Playlist As", true, false);
    menu.addItem(3, "Export Playlist", true, false);
    menu.addItem(4, "Delete Playlist", true, false);
    return menu;
}

void PlaylistComponent::TakePlaylistMenuResult(int result)
{
    switch (result)
    {
    case 1:
        return mRenamePlaylist();
    case 2:
        return OpenPopupDuplicatePlaylist();
    case 3:
        return mExportPlaylist();
    case 4:
        return mDeletePlaylist();
    default:
        return;
    }
}

std::vector<std::string> PlaylistComponent::SongNamesAt(const std::set<int>& rows) const
{
    std::vector<std::string> names;
    for (const int row : rows)
        if (const auto* song = dynamic_cast<const SongDetailComponent*>(GetRow(row)))
            names.push_back(song->mSongName);
    return names;
}

int PlaylistComponent::HeadingOf(int row) const
{
    for (int i = std::min(row, static_cast<int>(mRows.size()) - 1); i >= 0; --i)
        if (const PlaylistRowButton* button = GetRow(i); button != nullptr && button->IsSong())
            return i;
    return -1;
}

// ---------------------------------------------------------------------------
// Dragging

std::string PlaylistComponent::GetFirstDraggedPresetPath() const
{
    if ((mUsePrefilled ? mPrefilledPresets.empty() : GetNumDraggedPresets() == 0) || mSelection.empty())
        return std::string();
    const auto* preset = dynamic_cast<const PresetsDetailComponent*>(GetRow(*mSelection.begin()));
    return preset != nullptr && *mSelection.begin() > 0 ? preset->mEntry.path : std::string();
}

std::vector<DraggedPreset> PlaylistComponent::GetDraggedPresets() const
{
    std::vector<DraggedPreset> presets;
    if (mSelectionKind != kPresets)
        return presets;
    for (const int row : mSelection)
    {
        const auto* preset = dynamic_cast<const PresetsDetailComponent*>(GetRow(row));
        if (preset == nullptr)
            continue;
        DraggedPreset dragged;
        dragged.mPath = preset->mEntry.path;
        if (ReadPresetFile(dragged.mData, boost::filesystem::path(dragged.mPath), 0))
            presets.push_back(std::move(dragged));
        else
            CLog::LogParts("playlists", CLog::kError, "Preset ", dragged.mPath, " could not be read");
    }
    return presets;
}

int PlaylistComponent::GetNumDraggedPresets() const
{
    if (mSelectionKind != kPresets || mController == nullptr)
        return 0;
    return static_cast<int>(mController->CollectRowPresets({mSelection.begin(), mSelection.end()}).size());
}

void PlaylistComponent::OnMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event)
{
    const int index = IndexOfRow(component);
    if (index < 0 || std::lround(event.getDistanceFromDragStart()) <= kDragThreshold)
        return;
    StartDrag(index, event.getPosition(), event.mods.isCommandDown());
}

void PlaylistComponent::StartDrag(int index, juce::Point<int> grab, bool addToSelection)
{
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    const PlaylistRowButton* dragged = GetRow(index);
    if (container == nullptr || container->isDragAndDropActive() || dragged == nullptr || mController == nullptr)
        return;
    if (mSelection.count(index) == 0)
    {
        if (addToSelection)
            mSelection.insert(index);
        else
            mSelection = {index};
        mAnchorRow = index;
        mSelectionKind = dragged->IsSong() ? kSongs : kPresets;
        UpdateSelectionDisplay();
    }
    mPrefilledPresets.clear();
    mUsePrefilled = false;
    const std::set<std::int32_t> rows(mSelection.begin(), mSelection.end());
    mController->CopyRows(rows);
    mDraggedUuids.clear();
    for (const PlaylistRow& entry : mController->CollectRowPresets(rows))
        mDraggedUuids.push_back(entry.uuid);
    mDragSourcePlaylist = mController->GetCurrentPlaylistName();
    int height = 0;
    int above = 0;
    for (const int row : mSelection)
    {
        if (row < index)
            above += mRows[static_cast<std::size_t>(row)]->getHeight();
        height += mRows[static_cast<std::size_t>(row)]->getHeight();
    }
    juce::Image image(juce::Image::ARGB, std::max(1, dragged->getWidth()), std::max(1, height), true);
    {
        juce::Graphics g(image);
        for (const int row : mSelection)
        {
            mRows[static_cast<std::size_t>(row)]->PaintBackground(g);
            g.setOrigin(0, mRows[static_cast<std::size_t>(row)]->getHeight());
        }
    }
    image.multiplyAllAlphas(0.7f);
    const juce::Point<int> offset(-grab.x, -(grab.y + above));
    container->startDragging(juce::var(juce::String(kDragDescription)), this, juce::ScaledImage(image), false, &offset);
}

bool PlaylistComponent::isInterestedInDragSource(const SourceDetails& details)
{
    if (details.sourceComponent.get() == this)
        return true;
    return dynamic_cast<IPresetDragSource*>(details.sourceComponent.get()) != nullptr &&
           details.description.toString() != kDragDescription;
}

bool PlaylistComponent::IsInternal(const SourceDetails& details) const
{
    return details.sourceComponent.get() == this && !mUsePrefilled;
}

int PlaylistComponent::GetDropIndex(juce::Point<int> position) const
{
    if (mRows.empty())
        return -2;
    int previousBottom = -1;
    for (std::size_t i = 0; i < mRows.size(); ++i)
    {
        const Button& row = *mRows[i];
        if (!row.isVisible())
            continue;
        juce::Rectangle<int> area = row.getBounds();
        if (previousBottom >= 0)
            area = area.withTop(previousBottom).withBottom(row.getBottom());
        previousBottom = row.getBottom();
        if (!area.contains(position))
            continue;
        const int half = row.getHeight() / 2;
        const int index = static_cast<int>(i);
        return index - (mSelectionKind == kSongs && position.y < half ? 1 : 0) -
               (index != 0 && position.y < row.getY() + half ? 1 : 0);
    }
    if (position.y >= getHeight() || position.y >= mRows.back()->getBottom())
        return static_cast<int>(mRows.size()) - 1;
    return -2;
}

int PlaylistComponent::GetInsertIndex(juce::Point<int> position) const
{
    const int r = GetDropIndex(position);
    if (r < -1)
        return -2;
    if (mSelectionKind != kSongs || !mDragHovering || r == static_cast<int>(mRows.size()) - 1)
        return r;
    int heading = HeadingOf(r);
    if (heading < 0)
        heading = 0;
    int next = heading;
    for (int i = heading + 1; i < static_cast<int>(mRows.size()); ++i)
        if (GetRow(i)->IsSong())
        {
            next = i;
            break;
        }
    const int top = mRows[static_cast<std::size_t>(heading)]->getY();
    const int nextTop = mRows[static_cast<std::size_t>(next)]->getY();
    return (position.y - top < nextTop - position.y ? heading : next) - 1;
}

void PlaylistComponent::ShowLineAt(int y)
{
    if (mDraggingLine == nullptr)
        return;
    mDraggingLine->setBounds(0, std::clamp(y - 1, 0, std::max(0, getHeight() - 3)), getWidth(), 3);
    mDraggingLine->setVisible(true);
    mDraggingLine->toFront(false);
}

void PlaylistComponent::itemDragMove(const SourceDetails& details)
{
    mDragHovering = true;
    if (IsInternal(details))
    {
        const int i = GetInsertIndex(details.localPosition);
        if (i < -1 && mDraggingLine != nullptr)
            mDraggingLine->setVisible(false);
        else if (i < static_cast<int>(mRows.size()))
            ShowLineAt(i >= 0 ? mRows[static_cast<std::size_t>(i)]->getBottom() : 0);
    }
    else
    {
        const int i = GetDropIndex(details.localPosition);
        mDropTargetRow = i < 0 ? -1 : HeadingOf(i);
        UpdateSelectionDisplay();
        if (i < 0)
        {
            if (mDraggingLine != nullptr)
                mDraggingLine->setVisible(false);
        }
        else if (i + 1 < static_cast<int>(mRows.size()))
            ShowLineAt(mRows[static_cast<std::size_t>(i + 1)]->getY());
        else
            ShowLineAt(mRows.back()->getBottom());
    }
    if (mZoomable != nullptr)
        mZoomable->ChildDraggedY(mZoomable->getLocalPoint(this, details.localPosition).y);
    repaint();
}

void PlaylistComponent::itemDragExit(const SourceDetails& /*details*/)
{
    mDropTargetRow = -1;
    UpdateSelectionDisplay();
    if (mDraggingLine != nullptr)
        mDraggingLine->setVisible(false);
    mDragHovering = false;
    repaint();
}

void PlaylistComponent::itemDropped(const SourceDetails& details)
{
    mDropping = true;
    mItemDropped();
    DeclarativeUI::RunGuarded("PlaylistComponent drop", [&] {
        if (IsInternal(details))
        {
            const int i = GetInsertIndex(details.localPosition);
            if (i >= -1)
                MoveOrPasteItems(i);
        }
        else if (auto* source = dynamic_cast<IPresetDragSource*>(details.sourceComponent.get()))
            AddDroppedPresets(details.localPosition, *source);
    });
    itemDragExit(details);
    setMouseCursor(juce::MouseCursor::NormalCursor);
    mDropping = false;
}

void PlaylistComponent::MoveOrPasteItems(int index)
{
    if (mController == nullptr || index < -1)
        return;
    const std::string current = mController->GetCurrentPlaylistName();
    if (mSelectionKind == kPresets)
    {
        if (mDragSourcePlaylist == current)
        {
            std::vector<PlaylistRow> rows = mController->GetEntries();
            mController->OrderPresets(current, rows, mDraggedUuids, index);
        }
        else
            mController->PasteCopiedElements(index, std::string());
    }
    else
    {
        std::vector<std::string> songs = mController->GetSongNames();
        int afterSong = -1;
        for (int i = 0; i <= index && i < static_cast<int>(mRows.size()); ++i)
            if (GetRow(i)->IsSong())
                ++afterSong;
        mController->OrderSongs(current, songs, SongNamesAt(mSelection), afterSong);
    }
    Modified();
}

void PlaylistComponent::AddDroppedPresets(juce::Point<int> position, IPresetDragSource& source)
{
    const int index = GetInsertIndex(position);
    if (mController == nullptr || index < -1)
        return;
    std::vector<DraggedPreset> presets;
    if (source.mUsePrefilled)
    {
        presets = std::move(source.mPrefilledPresets);
        source.mPrefilledPresets.clear();
        source.mUsePrefilled = false;
    }
    else
        presets = source.GetDraggedPresets();
    std::vector<std::string> paths;
    for (const DraggedPreset& preset : presets)
        paths.push_back(preset.mPath);
    const std::string current = mController->GetCurrentPlaylistName();
    const std::size_t before = mController->GetEntries().size();
    mController->AddPresetsToPlaylist(paths, current);
    mController->SetPlaylist(current);
    std::vector<PlaylistRow> rows = mController->GetEntries();
    std::vector<std::string> added;
    for (std::size_t i = std::min(before, rows.size()); i < rows.size(); ++i)
        if (!rows[i].song)
            added.push_back(rows[i].uuid);
    if (!added.empty() && index < static_cast<int>(rows.size()))
        mController->OrderPresets(current, rows, added, index);
    Modified();
}
} // namespace Quilvane::JuceQuilvaneLib
