#include "PresetBrowser/gui/PlaylistsMenu.h"

#include "DeclarativeUI/GuardedCall.h"
#include "DeclarativeUI/IMessagePopup.h"
#include "DeclarativeUI/ITextInputPopup.h"
#include "DeclarativeUI/BuilderServices.h"
#include "DeclarativeUI/ClickRelease.h"
#include "Preset/IPresetManager.h"
#include "PresetBrowser/IBrowserCore.h"
#include "PresetBrowser/gui/PresetsResultListDragSource.h"
#include "Utils/SShared.h"

#include <cmath>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
/** The rename and duplicate popups' title icon. */
constexpr const char* kPlaylistNameIcon = "\xEE\xA7\xBE";
constexpr int kPlaylistNameMaxLength = 32;
constexpr int kDragThreshold = 7;
enum RowMenuItem
{
    kRenameItem = 1,
    kDuplicateItem = 2,
    kDeleteItem = 3,
    kExportItem = 4
};
} // namespace

void PlaylistDetailComponent::mouseUp(const juce::MouseEvent& event)
{
    mPopupClick = event.mods.isPopupMenu();
    // A press held long is still a click; only a pointer that moved away is not.
    mMoved = !DeclarativeUI::IsClickRelease(event);
    Button::mouseUp(event);
}

std::unique_ptr<DeclarativeUI::SmartComponent> PlaylistsMenu::Create(const rapidxml::xml_node<>* element,
                                                                     const std::string& name,
                                                                     DeclarativeUI::IUIPresetManager* presets,
                                                                     DeclarativeUI::SShared& shared)
{
    auto menu = std::make_unique<PlaylistsMenu>(name, RequiredPlaylistController(presets));
    menu->ReadAttributes(element, shared);
    return menu;
}

PlaylistsMenu::PlaylistsMenu(const std::string& name, PlaylistController* controller)
    : UserPresetsViewBase(name), mController(controller)
{
    mSeparators = false;
    using DeclarativeUI::SlotFunction;
    RegisterSignal("OpenPlaylistsView", DeclarativeUI::e_void_void, &mOpenPlaylistsView);
    RegisterSignal("OpenAllSoundsView", DeclarativeUI::e_void_void, &mOpenAllSoundsView);
    RegisterSlot("ExitPlaylists", DeclarativeUI::e_void_void, SlotFunction<void()>([this] {
                     if (mController != nullptr)
                         mController->ExitPlaylists();
                 }));
    RegisterSlot("RenameCurrentPlaylist", DeclarativeUI::e_void_void, SlotFunction<void()>([this] {
                     if (mController != nullptr)
                         OpenPopupRenamePlaylist(mController->GetCurrentPlaylistName());
                 }));
    RegisterSlot("DeleteCurrentPlaylist", DeclarativeUI::e_void_void, SlotFunction<void()>([this] {
                     if (mController != nullptr)
                         OpenPopupDeletePlaylist(mController->GetCurrentPlaylistName());
                 }));
    RegisterSlot("ExportCurrentPlaylist", DeclarativeUI::e_void_void, SlotFunction<void()>([this] {
                     if (mController != nullptr)
                         ExportPlaylist(mController->GetCurrentPlaylistName());
                 }));
    RegisterSlot("DragEnded", DeclarativeUI::e_void_void, SlotFunction<void()>([this] {
                     if (mDraggingLine != nullptr)
                         mDraggingLine->setVisible(false);
                     mHoverOpenedRow.reset();
                     mHoveredDropRow.reset();
                     UpdateSelectionDisplay();
                 }));
    if (mController == nullptr)
        return;
    mController->SetMenu(this);
    if (!mController->GetCurrentPlaylistName().empty())
    {
        ShowCurrentPlaylist();
        mController->mPlaylistOpen = true;
    }
    mController->ReloadPlaylists();
}

PlaylistsMenu::~PlaylistsMenu()
{
    stopTimer();
    if (mController != nullptr && mController->GetMenu() == this)
        mController->SetMenu(nullptr);
}

void PlaylistsMenu::InitAfterAllGUILoaded(DeclarativeUI::SShared& shared)
{
    UserPresetsViewBase::InitAfterAllGUILoaded(shared);
    setVisible(true);
    if (mController == nullptr)
        return;
    RefreshPlaylists(true);
    if (mController->mPlaylistOpen)
        mOpenPlaylistsView();
}

PlaylistDetailComponent* PlaylistsMenu::GetRow(int index) const
{
    if (index < 0 || index >= static_cast<int>(mRows.size()))
        return nullptr;
    return dynamic_cast<PlaylistDetailComponent*>(mRows[static_cast<std::size_t>(index)].get());
}

void PlaylistsMenu::RefreshPlaylists(bool rebuildRows)
{
    if (rebuildRows)
    {
        ClearRows();
        mHighlightedRow = -1;
        if (mController != nullptr)
            for (const auto& [name, idx] : mController->LoadPlaylists())
            {
                auto row = std::make_unique<PlaylistDetailComponent>(SmartComponent::GetName() + "_Item_" +
                                                                     std::to_string(mRows.size()));
                row->mPlaylistName = name;
                row->mPlaylistIndex = idx;
                row->SetText(name);
                row->setTitle(name);
                row->setDescription("Opens the " + name + " playlist");
                AddRow(std::move(row));
            }
    }
    LayoutChildren();
}

void PlaylistsMenu::HighlightPlaylist(std::int32_t row)
{
    if (row == mHighlightedRow)
        return;
    mHighlightedRow = row;
    UpdateSelectionDisplay();
}

void PlaylistsMenu::ShowCurrentPlaylist()
{
    if (mController != nullptr)
        mController->mPlaylistOpen = true;
    // The open playlist's row is drawn on: a playlist opened through the
    // controller (a restored state) reaches the menu only through this call.
    UpdateSelectionDisplay();
    mOpenPlaylistsView();
}

void PlaylistsMenu::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    const float scale = GetRenderScale();
    const int height = static_cast<int>(static_cast<float>(mItemHeight) * scale);
    const int gap = static_cast<int>(mItemSpacing * scale);
    int y = 0;
    for (std::size_t i = 0; i < mRows.size(); ++i)
    {
        Button& row = *mRows[i];
        if (!row.isVisible())
            continue;
        row.SetFont(ADrawable::GetTextPart().GetFont());
        row.setBounds(0, y, getWidth(), height);
        row.repaint();
        y += height;
        if (i + 1 < mRows.size())
            y += gap;
    }
    const int newHeight = std::max(height, y);
    if (newHeight > 0 && newHeight != getHeight())
        setSize(getWidth(), newHeight);
    UpdateSelectionDisplay();
    repaint();
}

bool PlaylistsMenu::IsRowSelected(int row) const
{
    if (mHighlightedRow >= 0)
        return row == mHighlightedRow;
    if (mHoveredDropRow)
        return row == *mHoveredDropRow;
    if (mController != nullptr && mController->mPlaylistOpen && !mController->GetCurrentPlaylistName().empty())
    {
        const PlaylistDetailComponent* detail = GetRow(row);
        return detail != nullptr && detail->mPlaylistName == mController->GetCurrentPlaylistName();
    }
    return false;
}

void PlaylistsMenu::OnRowActivated(int row)
{
    if (mController == nullptr)
        return;
    if (const PlaylistDetailComponent* detail = GetRow(row); detail != nullptr && !detail->mPlaylistName.empty())
    {
        mController->SetPlaylist(detail->mPlaylistName);
        mController->mPlaylistOpen = true;
        mOpenPlaylistsView();
    }
    LayoutChildren();
}

void PlaylistsMenu::SelectPlaylist(std::int32_t index)
{
    if (mController == nullptr || index < 0)
        return;
    const std::vector<std::string> names = mController->GetPlaylistNames();
    if (static_cast<std::size_t>(index) >= names.size())
        return;
    mController->SetPlaylist(names[static_cast<std::size_t>(index)]);
    RefreshPlaylists(false);
    UpdateSelectionDisplay();
}

void PlaylistsMenu::OnClick(DeclarativeUI::SmartComponent* component)
{
    auto* detail = dynamic_cast<PlaylistDetailComponent*>(component);
    if (detail == nullptr)
        return;
    DeclarativeUI::RunGuarded("PlaylistsMenu click", [&] {
        const int index = IndexOfRow(component);
        mHighlightedRow = -1;
        if (detail->mPopupClick)
            OnRowMenuRequested(component);
        else if (!detail->mMoved)
            OnRowActivated(index);
        UpdateSelectionDisplay();
    });
}

juce::PopupMenu PlaylistsMenu::BuildRowMenu()
{
    juce::PopupMenu menu;
    menu.addItem(kRenameItem, "Rename", true, false);
    menu.addItem(kDuplicateItem, "Duplicate", true, false);
    menu.addItem(kDeleteItem, "Delete", true, false);
    menu.addItem(kExportItem, "Export", true, false);
    return menu;
}

void PlaylistsMenu::OnRowMenuRequested(juce::Component* row)
{
    auto* detail = dynamic_cast<PlaylistDetailComponent*>(row);
    if (detail == nullptr)
        return;
    juce::Component::SafePointer<PlaylistsMenu> self(this);
    const std::string playlist = detail->mPlaylistName;
    BuildRowMenu().showMenuAsync(juce::PopupMenu::Options().withTargetComponent(this).withMousePosition(),
                                 [self, playlist](int result) {
                                     if (self != nullptr)
                                         self->TakeRowMenuResult(playlist, result);
                                 });
}

void PlaylistsMenu::TakeRowMenuResult(const std::string& playlist, int result)
{
    switch (result)
    {
    case kRenameItem:
        return OpenPopupRenamePlaylist(playlist);
    case kDuplicateItem:
        return OpenPopupDuplicatePlaylist(playlist);
    case kDeleteItem:
        return OpenPopupDeletePlaylist(playlist);
    case kExportItem:
        return ExportPlaylist(playlist);
    default:
        UpdateSelectionDisplay();
    }
}

void PlaylistsMenu::OpenPopupRenamePlaylist(const std::string& playlist)
{
    if (mTextInputPopup == nullptr || playlist.empty())
        return;
    juce::Component::SafePointer<PlaylistsMenu> self(this);
    mTextInputPopup->Open(
        [self, playlist](const std::string& newName) {
            if (self != nullptr)
                self->RenamePlaylist(playlist, newName);
            return true;
        },
        playlist, "Rename Playlist", kPlaylistNameIcon, kPlaylistNameMaxLength);
    if (auto* popup = dynamic_cast<IMessagePopup*>(mTextInputPopup))
        popup->Show();
}

void PlaylistsMenu::OpenPopupDuplicatePlaylist(const std::string& playlist)
{
    if (mTextInputPopup == nullptr || playlist.empty())
        return;
    juce::Component::SafePointer<PlaylistsMenu> self(this);
    mTextInputPopup->Open(
        [self, playlist](const std::string& newName) {
            if (self == nullptr || self->mController == nullptr)
                return true;
            std::string error;
            bool done = false;
            DeclarativeUI::RunGuarded("PlaylistsMenu duplicate",
                                      [&] { done = self->mController->DuplicatePlaylist(playlist, newName, error); });
            if (!done)
                self->OpenMessagePopup("Error", error);
            return true;
        },
        playlist, "Duplicate Playlist", kPlaylistNameIcon, kPlaylistNameMaxLength);
    if (auto* popup = dynamic_cast<IMessagePopup*>(mTextInputPopup))
        popup->Show();
}

void PlaylistsMenu::RenamePlaylist(const std::string& oldName, const std::string& newName)
{
    if (mController == nullptr)
        return;
    std::string error;
    bool done = false;
    DeclarativeUI::RunGuarded("PlaylistsMenu rename",
                              [&] { done = mController->RenamePlaylist(oldName, newName, error); });
    if (!done)
        OpenMessagePopup("Error", error);
}

void PlaylistsMenu::OpenPopupDeletePlaylist(const std::string& playlist)
{
    if (mMessagePopup == nullptr || playlist.empty())
        return;
    juce::Component::SafePointer<PlaylistsMenu> self(this);
    mMessagePopup->SetType(1);
    mMessagePopup->SetMessage("Are you sure you want to delete " + playlist + " ?");
    mMessagePopup->SetButton(1, "Cancel", {}, true);
    mMessagePopup->SetButton(
        0, "Ok",
        [self, playlist] {
            if (self != nullptr)
                self->DeletePlaylist(playlist);
            return true;
        },
        true);
    mMessagePopup->Show();
}

void PlaylistsMenu::DeletePlaylist(const std::string& playlist)
{
    if (mController == nullptr)
        return;
    const std::string current = mController->GetCurrentPlaylistName();
    DeclarativeUI::RunGuarded("PlaylistsMenu delete", [&] { mController->DeletePlaylist(playlist); });
    if (current == playlist)
        mOpenAllSoundsView();
}

void PlaylistsMenu::ExportPlaylist(const std::string& playlist)
{
    if (mController == nullptr || playlist.empty())
        return;
    if (mMessagePopup != nullptr)
    {
        mMessagePopup->SetType(6);
        mMessagePopup->SetTitle("Export Playlist");
        mMessagePopup->SetMessage("Exporting, please wait . . .");
        mMessagePopup->SetButton(0, "Please wait", {}, false);
        mMessagePopup->Show();
    }
    const juce::File initial =
        juce::File::getSpecialLocation(juce::File::userDocumentsDirectory).getChildFile(juce::String(playlist));
    mFileChooser = std::make_unique<juce::FileChooser>("Export Playlist " + playlist, initial,
                                                       juce::String("*") + PlaylistController::kExportExtension, true);
    juce::Component::SafePointer<PlaylistsMenu> self(this);
    mFileChooser->launchAsync(juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles |
                                  juce::FileBrowserComponent::warnAboutOverwriting,
                              [self, playlist](const juce::FileChooser& chooser) {
                                  if (self == nullptr)
                                      return;
                                  const juce::File chosen = chooser.getResult();
                                  if (chosen == juce::File())
                                  {
                                      if (self->mMessagePopup != nullptr)
                                          self->mMessagePopup->Hide();
                                      return;
                                  }
                                  self->ExportPlaylistTo(playlist, chosen.getFullPathName().toStdString());
                              });
}

bool PlaylistsMenu::ExportPlaylistTo(const std::string& playlist, const std::string& destination)
{
    bool done = false;
    DeclarativeUI::RunGuarded("PlaylistsMenu export", [&] {
        done = mController != nullptr && mController->Export(playlist, destination, playlist);
    });
    if (done)
    {
        if (mMessagePopup != nullptr)
            mMessagePopup->Hide();
        return true;
    }
    OpenMessagePopup("Error", "An error occurred while exporting the bank.");
    return false;
}

// ---------------------------------------------------------------------------
// Dragging rows and presets

void PlaylistsMenu::OnMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event)
{
    const int index = IndexOfRow(component);
    auto* container = juce::DragAndDropContainer::findParentDragContainerFor(this);
    if (index < 0 || container == nullptr || container->isDragAndDropActive() ||
        std::lround(event.getDistanceFromDragStart()) < kDragThreshold)
        return;
    mSelection = {index};
    mAnchorRow = index;
    UpdateSelectionDisplay();
    Button& row = *mRows[static_cast<std::size_t>(index)];
    juce::Image image(juce::Image::ARGB, std::max(1, row.getWidth()), std::max(1, row.getHeight()), true);
    {
        juce::Graphics g(image);
        row.paintEntireComponent(g, false);
    }
    image.multiplyAllAlphas(0.7f);
    const juce::Point<int> offset(-event.x, -(event.y + row.getHeight()));
    container->startDragging(juce::var(juce::String(kReorderDescription)), this, juce::ScaledImage(image), false,
                             &offset);
}

int PlaylistsMenu::GetDropIndex(juce::Point<int> position) const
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
            area = area.withTop(previousBottom).withHeight(std::max(0, row.getBottom() - previousBottom));
        previousBottom = row.getBottom();
        if (area.contains(position))
            return position.y >= row.getY() + row.getHeight() / 2 ? static_cast<int>(i) : static_cast<int>(i) - 1;
    }
    if (position.y >= getHeight() || mRows.back()->getBottom() <= position.y)
        return static_cast<int>(mRows.size()) - 1;
    return -2;
}

bool PlaylistsMenu::isInterestedInDragSource(const SourceDetails& details)
{
    if (details.sourceComponent.get() == this)
        return true;
    const auto* source = dynamic_cast<IPresetDragSource*>(details.sourceComponent.get());
    return source != nullptr &&
           (source->mUsePrefilled ? !source->mPrefilledPresets.empty() : source->GetNumDraggedPresets() > 0);
}

void PlaylistsMenu::itemDragEnter(const SourceDetails& /*details*/)
{
    mHoveredDropRow.reset();
    UpdateSelectionDisplay();
}

void PlaylistsMenu::itemDragMove(const SourceDetails& details)
{
    if (details.sourceComponent.get() == this)
    {
        if (mDraggingLine == nullptr)
            return;
        const int k = GetDropIndex(details.localPosition);
        if (k >= static_cast<int>(mRows.size()))
            return mDraggingLine->setVisible(false);
        const int bottom = k >= 0 ? mRows[static_cast<std::size_t>(k)]->getBottom() : 0;
        mDraggingLine->setBounds(0, bottom <= 0 ? 0 : std::min(getHeight() - 3, bottom - 1), getWidth(), 3);
        mDraggingLine->setVisible(true);
        mDraggingLine->toFront(false);
        return;
    }
    for (std::size_t i = 0; i < mRows.size(); ++i)
    {
        if (GetRow(static_cast<int>(i)) == nullptr || !mRows[i]->getBounds().contains(details.localPosition))
            continue;
        if (mHoverOpenedRow && *mHoverOpenedRow == static_cast<int>(i))
            return;
        mHoveredDropRow = static_cast<int>(i);
        UpdateSelectionDisplay();
        mDragSource = dynamic_cast<IPresetDragSource*>(details.sourceComponent.get());
        startTimer(kHoverOpenMilliseconds);
        if (details.sourceComponent != nullptr)
            details.sourceComponent->setMouseCursor(juce::MouseCursor::CopyingCursor);
        return;
    }
    stopTimer();
    mHoveredDropRow.reset();
    UpdateSelectionDisplay();
}

void PlaylistsMenu::timerCallback()
{
    stopTimer();
    if (mHoveredDropRow && mDragSource != nullptr)
    {
        mHoverOpenedRow = mHoveredDropRow;
        OnRowActivated(*mHoveredDropRow);
    }
}

void PlaylistsMenu::EndDrag(const SourceDetails& details)
{
    stopTimer();
    if (details.sourceComponent != nullptr)
        details.sourceComponent->setMouseCursor(juce::MouseCursor::NormalCursor);
    if (mDraggingLine != nullptr)
        mDraggingLine->setVisible(false);
    mHoverOpenedRow.reset();
    mHoveredDropRow.reset();
    mDragSource = nullptr;
    UpdateSelectionDisplay();
}

void PlaylistsMenu::itemDragExit(const SourceDetails& details)
{
    EndDrag(details);
}

void PlaylistsMenu::itemDropped(const SourceDetails& details)
{
    DeclarativeUI::RunGuarded("PlaylistsMenu drop", [&] {
        if (mController == nullptr)
            return;
        if (details.sourceComponent.get() == this)
        {
            const PlaylistDetailComponent* dragged = GetRow(mAnchorRow);
            if (dragged != nullptr)
                mController->MovePlaylist(dragged->mPlaylistIndex, GetDropIndex(details.localPosition));
            return;
        }
        const PlaylistDetailComponent* row = mHoveredDropRow ? GetRow(*mHoveredDropRow) : nullptr;
        if (row == nullptr || mDragSource == nullptr ||
            mDragSource != dynamic_cast<IPresetDragSource*>(details.sourceComponent.get()))
            return;
        std::vector<DraggedPreset> presets;
        if (mDragSource->mUsePrefilled)
        {
            presets = std::move(mDragSource->mPrefilledPresets);
            mDragSource->mPrefilledPresets.clear();
            mDragSource->mUsePrefilled = false;
        }
        else
            presets = mDragSource->GetDraggedPresets();
        std::vector<std::string> paths;
        for (const DraggedPreset& preset : presets)
        {
            // Each dropped preset is a usage event, under its name (its file's when it carries none).
            const std::string name = !preset.mData.id.name.empty()
                                         ? preset.mData.id.name
                                         : std::filesystem::path(preset.mPath).stem().string();
            mController->RecordUsageEvent("Preset", "DropInPlaylist", name);
            paths.push_back(preset.mPath);
        }
        mController->AddPresetsToPlaylist(paths, row->mPlaylistName);
    });
    EndDrag(details);
}
} // namespace Quilvane::JuceQuilvaneLib
