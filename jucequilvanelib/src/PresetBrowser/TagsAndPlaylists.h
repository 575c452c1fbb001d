#pragma once
// The preset browser's tags and playlists as the browser controller uses them.
// Tags live in their files (TagFile) and the database; the playlists the
// folder scan finds under "Playlists" are written as playlist files
// (PlaylistFile); the playlist controller still keeps its playlists in memory.

#include "PresetBrowser/PlaylistFile.h"
#include "PresetBrowser/PlaylistLegacyImporter.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class Database;
class IPresetManager;
class IBrowserCore;

/** The playlists of the preset browser. */
class IPlaylistController
{
public:
    virtual ~IPlaylistController() = default;
    virtual bool PlaylistExists(const std::string& name) const = 0;
    virtual void SetPlaylist(const std::string& name) = 0;
    /** Moves the current position to the item with that identifier; false when none has it. */
    virtual bool SelectItemByUuid(const std::string& uuid) = 0;
    /** Moves the current position (nothing is loaded with positionOnly). */
    virtual bool SelectPresetOfSong(std::int32_t song, std::int32_t preset, bool positionOnly) = 0;
    virtual std::string GetCurrentPlaylistName() const = 0;
    /** The identifier of the current position; empty when there is none. */
    virtual std::string GetCurrentItemUuid() const = 0;
    /** Forgets the playlists whose files are gone. */
    virtual void RemoveMissingPlaylists() {}

    /** One line of the open playlist: a song heading, or a preset with its file. */
    struct Entry
    {
        bool song = false;
        std::string name;
        std::string path;
    };
    /** Whether the playlists play live (stepping follows the open playlist). */
    virtual bool IsLive() const { return false; }
    /** The open playlist's lines, songs and their presets in order. */
    virtual std::vector<Entry> GetEntries() const { return {}; }
    /** Entry indexes of the current position and of the cursor; -1 none. */
    virtual std::int32_t GetCurrentPosition() const { return -1; }
    virtual std::int32_t GetCursor() const { return -1; }
    virtual std::int32_t GetSelectedSong() const { return -1; }
    virtual std::vector<std::string> GetPlaylistNames() const { return {}; }
    virtual std::vector<std::string> GetSongNames() const { return {}; }
    /** Highlights a playlist of the playlists menu (-1 none). */
    virtual void HighlightPlaylist(std::int32_t index) { (void)index; }
    virtual void SelectEntry(std::int32_t index, bool load) { (void)index, (void)load; }
    virtual bool OpenPlaylist(const std::string& name) { return (void)name, false; }
    virtual void SelectFirstPreset() {}
    /** Moves to the next (1) or previous (-1) song; false at either end. */
    virtual bool SelectAdjacentSong(std::int32_t direction) { return (void)direction, false; }
    void NextSong() { SelectAdjacentSong(1); }
    void PreviousSong() { SelectAdjacentSong(-1); }
    virtual std::string GetCurrentSongName() const { return std::string(); }
    virtual std::string GetItemDisplayName(std::int32_t entry, bool allowModifiedMark) const
    {
        return (void)entry, (void)allowModifiedMark, std::string();
    }
    /** Leaves the playlists (posted to the message thread in the plug-in). */
    virtual void ExitPlaylists() {}
    /** Appends the preset files to the named playlist. */
    virtual void AddPresetsToPlaylist(const std::vector<std::string>& paths, const std::string& playlist)
    {
        (void)paths, (void)playlist;
    }
    /** Keeps the playlists of imported legacy projects. */
    virtual void SaveImportedPlaylists(const LegacyProjects& projects) { (void)projects; }
};

/** The playlist controller the browser controller owns; playlists live in memory. */
class PlaylistController : public IPlaylistController
{
public:
    /** The flag says the browser controller owns the playlists; they start not live. */
    PlaylistController(IPresetManager* presetManager, IBrowserCore* browser, bool ownedByBrowser);

    using Song = std::pair<std::string, std::vector<std::pair<std::string, std::string>>>;

    bool PlaylistExists(const std::string& name) const override { return mPlaylists.count(name) != 0; }
    void SetPlaylist(const std::string& name) override { OpenPlaylist(name); }
    bool SelectItemByUuid(const std::string& uuid) override;
    bool SelectPresetOfSong(std::int32_t song, std::int32_t preset, bool positionOnly) override;
    std::string GetCurrentPlaylistName() const override { return mCurrentPlaylist; }
    std::string GetCurrentItemUuid() const override { return std::string(); }
    /** Deletes, with their songs and presets, the database's playlists whose playlist file is
        gone (a playlist of an instrument the catalog does not know is kept). */
    void RemoveMissingPlaylists() override;

    bool IsLive() const override { return mLive; }
    std::vector<Entry> GetEntries() const override;
    std::int32_t GetCurrentPosition() const override { return mPosition; }
    std::int32_t GetCursor() const override { return mCursor; }
    std::int32_t GetSelectedSong() const override { return mSelectedSong; }
    std::vector<std::string> GetPlaylistNames() const override;
    std::vector<std::string> GetSongNames() const override;
    void HighlightPlaylist(std::int32_t index) override { mHighlighted = index; }
    void SelectEntry(std::int32_t index, bool load) override;
    bool OpenPlaylist(const std::string& name) override;
    void SelectFirstPreset() override;
    bool SelectAdjacentSong(std::int32_t direction) override;
    std::string GetCurrentSongName() const override;
    std::string GetItemDisplayName(std::int32_t entry, bool allowModifiedMark) const override;
    void ExitPlaylists() override;
    /** The presets go into the playlist's last song (a first song without a name when it has none). */
    void AddPresetsToPlaylist(const std::vector<std::string>& paths, const std::string& playlist) override;
    /** Each project becomes a playlist, each of its playlists a song of it, each
        preset a (preset id, file) pair. */
    void SaveImportedPlaylists(const LegacyProjects& projects) override;

    /** Adds a playlist's song, or extends it (songs of (folder name, preset file) pairs). */
    void AddSong(const std::string& playlist, const std::string& song,
                 const std::vector<std::pair<std::string, std::string>>& presets);

    /** Playlist name to its songs, in order. */
    std::map<std::string, std::vector<Song>> mPlaylists;
    std::string mCurrentPlaylist;
    std::int32_t mPosition = -1;
    std::int32_t mCursor = -1;
    std::int32_t mSelectedSong = -1;
    std::int32_t mHighlighted = -1;
    /** Playing live: browsing steps through the open playlist. */
    bool mLive = false;

private:
    IPresetManager* mPresetManager;
    IBrowserCore* mBrowser;
    bool mOwnedByBrowser;
};

/** The tag list view the tags controller keeps up to date (message thread only). */
class ITagsView
{
public:
    virtual ~ITagsView() = default;
    /** Shows the controller's tags again; with rebuild, one row per tag first. */
    virtual void UpdateTags(bool rebuild) = 0;
    /** Marks the row of the browser's highlighted tag (found clear: none) and redraws it. */
    virtual void SetHighlightedRow(std::int32_t row, bool found) = 0;
};

/** The user's colour tags as the browser's views show them: the listed tags, the tag the
    browser shows ("Liked" for the liked presets) and the operations on the tag files. */
class TagsController
{
public:
    /** One listed tag. */
    struct TagRow
    {
        std::string name;
        std::string display_name;
        std::string color;
        bool shown = false;
    };

    explicit TagsController(IBrowserCore* browser) : mBrowser(browser) {}
    ~TagsController();
    TagsController(const TagsController&) = delete;
    TagsController& operator=(const TagsController&) = delete;

    /** The one view (null: none); a view calls SetView(nullptr) before it goes. With a current
        tag, the view's update is posted; the tags are read again. */
    void SetView(ITagsView* view);
    ITagsView* GetView() const { return *mView; }

    const std::string& GetCurrentTag() const { return mCurrentTag; }
    /** Stores the current tag and posts the view's update (with focusResults, the result list
        takes the keyboard focus after it). A job still queued when the view or this controller
        goes does nothing. */
    void SetCurrentTag(const std::string& name, bool focusResults = false);
    /** Reads the tags again, posts the view's rebuild and rebuilds the browser's tags menu. */
    void Reload();
    /** Reads the listed tags from the database: every tag in edit mode, else the shown ones. */
    void GetVisibleTags();
    void LoadTags() { GetVisibleTags(); }
    void RefreshVisibleTags() { GetVisibleTags(); }
    /** Marks the listed tag of that name in the view (none found: row 0, not found). */
    void HighlightTag(const std::string& name);
    /** "Liked", the current tag's display name, or empty (no current tag, or not listed). */
    std::string GetTagDisplayName() const;

    /** What AddPresetsToTag and RemovePresetsFromTag answer when the tag's file could not be
        written (a full disk): the tag, file and rows, is as it was (logged with the path). */
    static constexpr std::int32_t kTagFileNotWritten = -1;
    /** The message for the user when a tag change could not be written. */
    std::string TagFileFailureMessage(const std::string& tag) const;
    /** Puts the presets of these files into the tag's file and then its database rows; re-runs
        the browser's query when it shows a tag. The number of presets added, or
        kTagFileNotWritten; an unknown tag changes nothing (logged). */
    std::int32_t AddPresetsToTag(const std::vector<std::string>& paths, const std::string& tag);
    /** Takes them out again; the number removed, or kTagFileNotWritten. */
    std::int32_t RemovePresetsFromTag(const std::vector<std::string>& paths, const std::string& tag);
    /** The preset's file moved: the tag's entry follows it. */
    void UpdatePresetPath(const std::string& oldPath, const std::string& newPath, const std::string& tag);

    /** Edit mode of the tag list: hidden tags are listed too. */
    bool mEditMode = false;
    /** The listed tags in menu order. */
    std::vector<TagRow> mTags;

private:
    /** Posts a job that reaches the view set when it runs (nothing without one). */
    void PostToView(std::function<void(ITagsView&)> job);

    IBrowserCore* mBrowser;
    std::string mCurrentTag;
    /** Shared with the posted jobs, which read the view when they run. */
    std::shared_ptr<ITagsView*> mView = std::make_shared<ITagsView*>(nullptr);
};
} // namespace Quilvane::JuceQuilvaneLib
