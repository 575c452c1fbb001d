#pragma once
// The preset browser's list of playlists ("playlistsmenu"): one row per
// playlist of the playlist controller in the stored order. A click opens the
// playlist; a row's menu renames, duplicates, deletes or exports it; a row
// dragged to a new place reorders the playlists; presets dropped on a row go
// into that playlist, and resting on a row during such a drag opens it. The
// controller tells the menu when to rebuild through posted jobs. Message
// thread only.

#include "PresetBrowser/TagsAndPlaylists.h"
#include "PresetBrowser/gui/UserPresetsViewBase.h"

#include <memory>
#include <optional>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class IUIPresetManager;
}
class IPresetDragSource;

/** One playlist's row. */
class PlaylistDetailComponent : public Button
{
public:
    explicit PlaylistDetailComponent(const std::string& name) : Button(name, true) {}
    void mouseUp(const juce::MouseEvent& event) override;
    /** The whole row takes clicks, also where it paints nothing. */
    bool hitTest(int x, int y) override { return juce::Component::hitTest(x, y); }

    std::string mPlaylistName;
    std::int32_t mPlaylistIndex = -1;
    /** The last release was a popup-menu click (right button or Control). */
    bool mPopupClick = false;
    /** The pointer moved between the press and the release. */
    bool mMoved = false;
};

class PlaylistsMenu : public UserPresetsViewBase, public IPlaylistController::IMenu, private juce::Timer
{
public:
    static constexpr const char* kReorderDescription = "DRAG_PLAYLISTS_IN_MENU";
    static constexpr int kHoverOpenMilliseconds = 400;

    /** The factory's creator; std::runtime_error without a preset browser controller. */
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::IUIPresetManager* presets,
                                                                 DeclarativeUI::SShared& shared);

    PlaylistsMenu(const std::string& name, PlaylistController* controller);
    ~PlaylistsMenu() override;

    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;
    void LayoutChildren() override;

    // IPlaylistController::IMenu
    void RefreshPlaylists(bool rebuildRows) override;
    void HighlightPlaylist(std::int32_t row) override;
    void ShowCurrentPlaylist() override;

    bool IsRowSelected(int row) const override;
    void OnRowActivated(int row) override;
    void OnRowMenuRequested(juce::Component* row) override;
    void OnClick(DeclarativeUI::SmartComponent* component) override;
    void OnMouseDrag(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;

    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;

    /** The row menu: "Rename" 1, "Duplicate" 2, "Delete" 3, "Export" 4. */
    static juce::PopupMenu BuildRowMenu();
    void TakeRowMenuResult(const std::string& playlist, int result);
    /** The row after which a dragged row goes (-1: before the first), -2 none. */
    int GetDropIndex(juce::Point<int> position) const;

    void OpenPopupRenamePlaylist(const std::string& playlist);
    void OpenPopupDuplicatePlaylist(const std::string& playlist);
    void OpenPopupDeletePlaylist(const std::string& playlist);
    /** Asks for the archive's file and writes it there. */
    void ExportPlaylist(const std::string& playlist);
    /** Writes the archive; a failure shows "An error occurred while exporting the bank.". */
    bool ExportPlaylistTo(const std::string& playlist, const std::string& destination);
    /** Renames, showing the controller's refusal in the "Error" popup. */
    void RenamePlaylist(const std::string& oldName, const std::string& newName);
    /** Deletes; the open playlist deleted, "OpenAllSoundsView" is emitted. */
    void DeletePlaylist(const std::string& playlist);

    /** Makes the playlist at that place of the stored order the current one (by its name)
        and shows it; nothing for a place without a playlist or without a playlist controller. */
    void SelectPlaylist(std::int32_t index);

    PlaylistDetailComponent* GetRow(int index) const;
    std::int32_t GetHighlightedRow() const { return mHighlightedRow; }

private:
    void timerCallback() override;
    void EndDrag(const SourceDetails& details);

    PlaylistController* mController;
    std::optional<int> mHoveredDropRow;
    std::optional<int> mHoverOpenedRow;
    std::int32_t mHighlightedRow = -1;
    IPresetDragSource* mDragSource = nullptr;
    std::unique_ptr<juce::FileChooser> mFileChooser;
    DeclarativeUI::SignalOf<void()> mOpenPlaylistsView;
    DeclarativeUI::SignalOf<void()> mOpenAllSoundsView;
};
} // namespace Quilvane::JuceQuilvaneLib
