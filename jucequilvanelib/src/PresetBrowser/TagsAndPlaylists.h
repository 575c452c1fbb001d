#pragma once
// The preset browser's tags and playlists as the browser controller uses them.
// Tags live in their files (TagFile) and the database; the playlists the
// folder scan finds under "Playlists" are written as playlist files
// (PlaylistFile); the playlist controller works on those files and the database.

#include "PresetBrowser/PlaylistFile.h"
#include "PresetBrowser/PlaylistLegacyImporter.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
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
    using Entry = PlaylistRow;

    /** A view of the open playlist's rows, told synchronously of each change (message thread). */
    class IView
    {
    public:
        virtual ~IView() = default;
        /** The rows were read again: the view rebuilds its own from the controller. */
        virtual void UpdateContent() = 0;
        /** The row whose preset was loaded or marked. */
        virtual void SetCurrentIndex(std::int32_t row) = 0;
        virtual void AutoScrollToIndex(std::int32_t row) = 0;
        /** The highlighted row. */
        virtual void SetSelectedIndex(std::int32_t row) = 0;
    };
    /** The playlists menu, refreshed through posted jobs on the message thread. */
    class IMenu
    {
    public:
        virtual ~IMenu() = default;
        /** With rebuildRows, its playlist rows are made again from the controller's list. */
        virtual void RefreshPlaylists(bool rebuildRows) = 0;
        virtual void HighlightPlaylist(std::int32_t row) = 0;
        virtual void ShowCurrentPlaylist() = 0;
    };
    /** Registers a view once; a view removes itself (RemoveView) in its destructor. */
    virtual void AddView(IView* view) { (void)view; }
    virtual void RemoveView(IView* view) { (void)view; }
    /** The menu sets itself when built and clears itself (nullptr) when destroyed. */
    virtual void SetMenu(IMenu* menu) { (void)menu; }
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
    /** Loads the first preset of the next (1) or previous (-1) song that has presets, from the
        song of the current position, around the playlist; false with fewer than two songs, when
        no other song has presets or when the load fails. */
    virtual bool SelectAdjacentSong(std::int32_t direction) { return (void)direction, false; }
    void NextSong() { SelectAdjacentSong(1); }
    void PreviousSong() { SelectAdjacentSong(-1); }
    virtual std::string GetCurrentSongName() const { return std::string(); }
    /** The text of an entry: a preset's name, with withNumber after its number in its song;
        the loaded entry is marked "*" while it is the highlighted one too. */
    virtual std::string GetItemDisplayName(std::int32_t entry, bool withNumber) const
    {
        return (void)entry, (void)withNumber, std::string();
    }
    /** The song of the current position and its preset's name ("No preset" on a song heading);
        both empty without a current position or a song before it. */
    std::pair<std::string, std::string> GetCurrentSongAndPreset() const;
    /** The two lines a hardware screen shows while the playlist plays: with notLoaded (the
        highlighted entry is not the loaded one) the highlighted song and entry; otherwise the
        current position's song and, with selectedEntry, the entry's display name, else its
        preset name. An entry that is a song heading, or none, gives an empty second line. */
    std::pair<std::string, std::string> GetHardwareTexts(bool notLoaded, bool selectedEntry) const;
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

/** The playlists of the instrument as their files and the preset database hold them: every
    change goes through the playlist's file (PlaylistFile) and its database mirror, and the
    rows of the open playlist are read back from the database. Message thread, except the
    archive import's own thread and the fill's SaveImportedPlaylists. */
class PlaylistController : public IPlaylistController
{
public:
    /** Throws std::runtime_error without a browser (its model and presets folder are needed). */
    PlaylistController(IPresetManager* presetManager, IBrowserCore* browser, bool localPlaylists);
    ~PlaylistController() override;

    bool PlaylistExists(const std::string& name) const override;
    void SetPlaylist(const std::string& name) override;
    bool SelectItemByUuid(const std::string& uuid) override;
    bool SelectPresetOfSong(std::int32_t song, std::int32_t preset, bool positionOnly) override;
    std::string GetCurrentPlaylistName() const override { return mCurrentPlaylist; }
    std::string GetCurrentItemUuid() const override { return mCurrentUuid; }
    /** Deletes, with their songs and presets, the database's playlists whose playlist file is
        gone (a playlist of an instrument the catalog does not know is kept). */
    void RemoveMissingPlaylists() override;

    bool IsLive() const override { return mLive; }
    std::vector<Entry> GetEntries() const override { return mRows; }
    std::int32_t GetCurrentPosition() const override { return mPosition; }
    std::int32_t GetCursor() const override { return mCursor; }
    std::int32_t GetSelectedSong() const override { return mSelectedSong; }
    std::vector<std::string> GetPlaylistNames() const override;
    std::vector<std::string> GetSongNames() const override;
    void HighlightPlaylist(std::int32_t index) override { mHighlighted = index; }
    /** With load, LoadEntry; else the entry becomes the highlighted one and, when it is a
        preset, the current position, without loading it. */
    void SelectEntry(std::int32_t index, bool load) override;
    /** Loads the preset of the entry (its playlist copy) and makes it the current position; a
        load that fails leaves the position as it was (false). A song entry is only selected.
        Refused (false) while another load of the playlist runs: the load may call back. */
    bool LoadEntry(std::int32_t index);
    bool OpenPlaylist(const std::string& name) override;
    void SelectFirstPreset() override;
    bool SelectAdjacentSong(std::int32_t direction) override;
    /** Moves only the highlight to the next song's heading (the one after the highlighted
        entry whose name differs from the highlighted song's), or with toFirstPreset to the
        first preset of the next song that has presets. The loaded preset stays. */
    void SelectNextSong(bool toFirstPreset);
    /** The same towards the start: nothing while the highlight is on one of the first two rows. */
    void SelectPriorSong(bool toFirstPreset);
    /** The song a hardware controller chose (0 to the number of songs - 1), or -1 to forget
        it; false, and nothing changes, for another value. */
    bool SetSongCursor(std::int32_t song);
    std::int32_t GetSongCursor() const { return mSongCursor; }
    /** Loads the n-th preset counted from the first preset of the song under the song cursor
        (the first song when none is chosen), on into the songs after it; false when there is
        no such preset or it cannot be loaded. */
    bool LoadPresetAtSongCursor(std::int32_t presetNumber);
    std::string GetCurrentSongName() const override;
    std::string GetItemDisplayName(std::int32_t entry, bool withNumber) const override;
    void ExitPlaylists() override;
    void AddView(IView* view) override;
    void RemoveView(IView* view) override;
    void SetMenu(IMenu* menu) override;
    IMenu* GetMenu() const { return *mMenu; }
    /** Posts the menu's refresh (its rows made again); a job still queued when the menu or
        this controller goes does nothing. */
    void ReloadPlaylists();
    /** Private copies of the presets go into the playlist's last song ("Song 1" when it has none). */
    void AddPresetsToPlaylist(const std::vector<std::string>& paths, const std::string& playlist) override;
    /** A usage event of the browser (category, action, value). */
    void RecordUsageEvent(const std::string& category, const std::string& action, const std::string& value);
    /** Each project becomes a playlist file, each of its playlists a song of it holding the
        copies the legacy import made. */
    void SaveImportedPlaylists(const LegacyProjects& projects) override;

    // ---- Whole playlists. Errors come back as the text for the user and a false result.
    static constexpr const char* kExportExtension = ".qplst";
    const std::string& GetInstrumentName() const { return mInstrumentName; }
    /** "Playlist N" for the smallest N no playlist of the instrument has. */
    std::string MakeUniquePlaylistName() const;
    /** "Song N" for the smallest N no song of the playlist has. */
    std::string MakeUniqueSongName(const std::string& playlist) const;
    /** Creates the playlist (with makeUnique a taken name becomes "name (N)", handed back),
        holding copies of the presets in its first song. Not opened. */
    bool CreatePlaylist(std::string& name, std::string& error, bool makeUnique,
                        const std::vector<std::string>& presets = {});
    /** The folder moves first: when that fails, the playlist stays as it was under its old name. */
    bool RenamePlaylist(const std::string& oldName, const std::string& newName, std::string& error);
    /** A copy with its own preset files and identifiers, then opened. */
    bool DuplicatePlaylist(const std::string& source, const std::string& newName, std::string& error);
    /** Deletes the playlist's copies, folder and rows; the later playlists move up one place. */
    bool DeletePlaylist(const std::string& name);
    /** The playlists' (name, idx) in order. */
    std::vector<std::pair<std::string, std::int32_t>> LoadPlaylists() const;
    /** The rows of the open playlist are read again. */
    void OnPlaylistModified(const std::string& name);
    /** Writes the playlist's folder as a zip archive: "<root>/..." entries, deflated, no entry
        for the root itself. The archive replaces the destination only once it is complete. */
    bool Export(const std::string& playlist, const std::string& destination, const std::string& root);
    /** Moves the playlist stored at idx to after the position afterRow of the list (-1: to the
        top); every playlist is renumbered. */
    void MovePlaylist(std::int32_t idx, std::int32_t afterRow);

    // ---- Inside a playlist. Rows are those of GetEntries() for the open playlist.
    /** Adds a song at the end (with makeUnique a taken name becomes "name (N)"). */
    bool AddSong(const std::string& playlist, const std::string& song, std::string& error, bool makeUnique);
    bool RenameSong(const std::string& playlist, const std::string& oldName, const std::string& newName,
                    std::string& error);
    /** Renames the copy with that identifier; "This preset does not exist." when none has it. */
    bool RenamePreset(const std::string& playlist, const std::string& oldName, const std::string& uuid,
                      const std::string& newName, std::string& error);
    void DeleteSongs(const std::string& playlist, const std::vector<std::string>& songs);
    /** Removes the presets of these rows of the open playlist (also from the copy buffer). */
    void DeletePresets(const std::set<std::int32_t>& rows);
    /** Copies of the preset rows among these rows of the open playlist, in row order. */
    std::vector<Entry> CollectRowPresets(const std::set<std::int32_t>& rows) const;
    /** Moves the rows holding the moved presets (by identifier) to after afterRow, keeping
        the order of the others; the file takes the new order. */
    void OrderPresets(const std::string& playlist, std::vector<Entry>& rows, const std::vector<std::string>& moved,
                      std::int32_t afterRow);
    /** Moves the named songs to after afterRow of the songs; the file and rows get the new idx. */
    void OrderSongs(const std::string& playlist, std::vector<std::string>& songs, const std::vector<std::string>& moved,
                    std::int32_t afterRow);
    /** Keeps copies of the preset rows for a later paste. */
    void CopyRows(const std::set<std::int32_t>& rows);
    bool HasCopiedRows() const { return !mCopyBuffer.empty(); }
    /** Pastes new copies (new identifiers) of the copied rows after the row at position (-2:
        at the end) of the target playlist (empty: the open one). */
    bool PasteCopiedElements(std::int32_t position, const std::string& target);
    /** "N Songs, M Presets" of the open playlist; empty when none is open. */
    std::string GetCurrentPlaylistInfo() const;

    /** Imports an archive on a thread of its own while the message loop keeps running (when
        called on the message thread). One import at a time: a second one is refused (logged). */
    bool Import(const std::string& archive);

    std::string mCurrentPlaylist;
    std::int32_t mPosition = -1;
    std::int32_t mCursor = -1;
    std::int32_t mSelectedSong = -1;
    std::int32_t mHighlighted = -1;
    /** Playing live: browsing steps through the open playlist. */
    bool mLive = false;
    /** The playlists menu shows the open playlist (cleared by ExitPlaylists). */
    bool mPlaylistOpen = false;

private:
    std::unique_ptr<PlaylistFile> Open(const std::string& name) const;
    /** Removes the file a playlist without a name would have: ".json" in the playlists folder. */
    void RemoveNamelessPlaylistFile() const;
    /** Opens the playlist's file and applies the edit, which saves it and answers whether it
        did its work; an error it throws is logged under the operation's name and handed back. */
    bool EditPlaylistFile(const std::string& playlist, const char* operation,
                          const std::function<bool(PlaylistFile&)>& edit, std::string* error = nullptr);
    std::string InstrumentKey() const;
    bool ImportInNewThread(const std::string& archive);
    /** An archive of the older player's form, unpacked in `folder`: its concert becomes the
        playlist `name` (made unique), one song per playlist of the concert. The folder is
        removed when the import fails. */
    bool ImportLegacy(const std::string& name, const std::string& folder);
    /** The rows of the open playlist from the database. */
    void BuildRows();
    /** Highlights the entry and, when it is a preset, makes it the current position; the views
        are told. -1: there is no current position (nor its identifier) any more. */
    void MarkEntry(std::int32_t index);
    /** Highlights the row (-1 none) without touching the current position; the views are told. */
    void HighlightEntry(std::int32_t row);
    /** From the row `step` away from the highlight on, the first song heading named otherwise
        than the highlighted song, or with toFirstPreset the first preset of such a song that
        has presets; -1 for none. */
    std::int32_t AdjacentSongTarget(std::int32_t step, bool toFirstPreset) const;
    /** Checks a name for a playlist: empty when it can be one, else the text for the user. */
    static std::string NameError(const std::string& name);

    [[maybe_unused]] IPresetManager* mPresetManager;
    IBrowserCore* mBrowser;
    bool mLocalPlaylists;
    std::string mInstrumentName = "Orvella";
    std::vector<Entry> mRows;
    std::vector<std::string> mSongs;
    std::string mCurrentUuid;
    /** A load of an entry runs. */
    bool mLoadingEntry = false;
    std::int32_t mSongCursor = -1;
    /** Tells every registered view (a view may leave while being told). */
    void NotifyViews(const std::function<void(IView&)>& call);
    void PostToMenu(std::function<void(IMenu&)> job);

    std::vector<IView*> mViews;
    /** Shared with the posted jobs, which read the menu when they run. */
    std::shared_ptr<IMenu*> mMenu = std::make_shared<IMenu*>(nullptr);
    std::vector<Entry> mCopyBuffer;
    std::string mCopySource;
    std::atomic<bool> mImporting{false};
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
