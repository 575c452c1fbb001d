#pragma once
// The playlist editor ("playlistcomponent"): the open playlist of the playlist
// controller as one column of rows, each song a heading row followed by one row
// per preset. Rows are selected with clicks (Shift extends, Ctrl adds or
// removes), a preset row clicked loads its preset; songs and presets are
// renamed, added, deleted, copied, pasted and duplicated; rows dragged inside
// reorder presets or songs, presets dragged in from a result list land at the
// drop position, and dragged rows leave as presets for other drop targets.
// The controller does every change and tells the editor to rebuild. Message
// thread only.

#include "PresetBrowser/TagsAndPlaylists.h"
#include "PresetBrowser/gui/PresetsResultListDragSource.h"
#include "PresetBrowser/gui/UserPresetsViewBase.h"

#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class IUIPresetManager;
}
class ZoomableComponent;

/** A row of the editor; it keeps the modifiers of its last release for the editor. */
class PlaylistRowButton : public Button
{
public:
    explicit PlaylistRowButton(const std::string& name) : Button(name, true) {}
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    bool hitTest(int x, int y) override { return juce::Component::hitTest(x, y); }
    virtual bool IsSong() const = 0;

    juce::ModifierKeys mMods;
    bool mMoved = false;
};

/** A song's heading row. */
class SongDetailComponent : public PlaylistRowButton
{
public:
    using PlaylistRowButton::PlaylistRowButton;
    bool IsSong() const override { return true; }
    std::int32_t mSongIndex = -1;
    std::string mSongName;
};

/** A preset's row: its number in the song, its name (italic and grey when read-only) and its type. */
class PresetsDetailComponent : public PlaylistRowButton
{
public:
    using PlaylistRowButton::PlaylistRowButton;
    bool IsSong() const override { return false; }
    /** The button's look, then the number and the name over it. */
    void paint(juce::Graphics& g) override;

    PlaylistRow mEntry;
    std::int32_t mPresetIndex = -1;
    bool mReadOnly = false;
    juce::Colour mGreyColour{0u};
};

class PlaylistComponent : public UserPresetsViewBase, public IPlaylistController::IView, public IPresetDragSource
{
public:
    static constexpr const char* kDragDescription = "DRAG_PRESETS_FROM_PLAYLISTS";
    enum SelectionKind
    {
        kNothing = 0,
        kPresets = 1,
        kSongs = 2
    };

    /** The factory's creator; std::runtime_error without a preset browser controller. */
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::IUIPresetManager* presets,
                                                                 DeclarativeUI::SShared& shared);

    PlaylistComponent(const std::string& name, PlaylistController* controller);
    ~PlaylistComponent() override;

    /** Finds the zoomable container (required) and the name and info labels, then fills. */
    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;
    void LayoutChildren() override;

    // IPlaylistController::IView
    void UpdateContent() override { Refresh(); }
    void SetCurrentIndex(std::int32_t row) override;
    void AutoScrollToIndex(std::int32_t row) override;
    void SetSelectedIndex(std::int32_t row) override { SelectOnly(row); }

    /** The rows made again from the controller's entries; the selection is emptied. */
    virtual void Refresh();
    void SelectOnly(std::int32_t row);
    void UpdateSelectionDisplay() override;
    bool IsRowSelected(int row) const override;
    void OnRowActivated(int row) override;
    void OnRowMenuRequested(juce::Component* row) override;

    void OnClick(DeclarativeUI::SmartComponent* component) override;
    void OnDoubleClick(DeclarativeUI::SmartComponent* component) override;
    void OnMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void OnMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void OnMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    bool keyPressed(const juce::KeyPress& key) override;
    /** A click on a row with these modifiers, as the pointer would give it. */
    void ClickRow(int row, juce::ModifierKeys mods, bool moved = false);

    // Dragging
    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;
    /** Where a drop at that point goes: after row r, -1 before the first, -2 nowhere. */
    virtual int GetDropIndex(juce::Point<int> position) const;
    /** The drop index, songs snapped to before the nearer song heading. */
    int GetInsertIndex(juce::Point<int> position) const;
    /** Dragged rows of this editor dropped after row index. */
    virtual void MoveOrPasteItems(int index);
    /** Presets of another source dropped at that point. */
    virtual void AddDroppedPresets(juce::Point<int> position, IPresetDragSource& source);
    /** Starts dragging the selected rows from the row (the pointer at `grab` in it). */
    void StartDrag(int row, juce::Point<int> grab, bool addToSelection);

    // IPresetDragSource
    std::string GetFirstDraggedPresetPath() const override;
    std::vector<DraggedPreset> GetDraggedPresets() const override;
    int GetNumDraggedPresets() const override;

    // Commands
    void CopySelection();
    /** New copies of the copied presets after row index (-1 first). */
    void PasteItems(int index);
    void DuplicateCurrentSelection();
    void OpenPopupDeleteCurrentSelection();
    /** The message the delete popup asks with. */
    std::string DeleteQuestion() const;
    void DeleteItems(int count);
    void OpenPopupAddSong();
    void OpenPopupRenameSong(int row);
    void OpenPopupRenamePreset(int row);
    void OpenPopupDuplicatePlaylist();
    /** Row menu: "Copy" 1, "Rename" 2, "Paste" 3, "Delete" 4, "Duplicate" 5. */
    juce::PopupMenu BuildRowMenu(int row) const;
    void TakeRowMenuResult(int row, int result);
    /** Playlist menu: "Rename Playlist" 1, "Save Playlist As" 2, "Export Playlist" 3, "Delete Playlist" 4. */
    static juce::PopupMenu BuildPlaylistMenu();
    void TakePlaylistMenuResult(int result);

    PlaylistRowButton* GetRow(int index) const;
    int GetSelectionKind() const { return mSelectionKind; }
    const std::set<int>& GetSelection() const { return mSelection; }
    int GetDropTargetRow() const { return mDropTargetRow; }
    bool IsDragHovering() const { return mDragHovering; }
    ZoomableComponent* GetZoomable() const { return mZoomable; }

private:
    /** The song rows among the rows, by name, in row order. */
    std::vector<std::string> SongNamesAt(const std::set<int>& rows) const;
    /** The heading row of the song holding that row; -1 none. */
    int HeadingOf(int row) const;
    bool IsInternal(const SourceDetails& details) const;
    void ShowLineAt(int y);
    void Modified();
    /** Calls the controller, showing its refusal in the "Error" popup. */
    void RunEdit(const char* what, const std::function<bool(std::string&)>& edit);

    PlaylistController* mController;
    ZoomableComponent* mZoomable = nullptr;
    DeclarativeUI::SmartComponent* mNameLabel = nullptr;
    DeclarativeUI::SmartComponent* mInfoLabel = nullptr;
    int mSelectionKind = kNothing;
    int mDropTargetRow = -1;
    bool mDragHovering = false;
    bool mDropping = false;
    std::string mDragSourcePlaylist;
    std::vector<std::string> mDraggedUuids;

    DeclarativeUI::SignalOf<void()> mItemDropped;
    DeclarativeUI::SignalOf<void(const std::string&)> mRenamePresetDone;
    DeclarativeUI::SignalOf<void()> mRenamePlaylist;
    DeclarativeUI::SignalOf<void()> mDeletePlaylist;
    DeclarativeUI::SignalOf<void()> mExportPlaylist;
    DeclarativeUI::SignalOf<void(const std::string&)> mTooltip;
};
} // namespace Quilvane::JuceQuilvaneLib
