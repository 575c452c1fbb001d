#pragma once
// The preset browser's tags and playlists as the browser controller uses them.
// Their files and views come later; until then these keep their data in
// memory: the current tag, the playlists with their songs, and the playlists
// that the folder scan finds under "Playlists".

#include "PresetBrowser/PlaylistLegacyImporter.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class Database;
class IPresetManager;
class PresetBrowserController;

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
    PlaylistController(IPresetManager* presetManager, PresetBrowserController* browser, bool ownedByBrowser);

    using Song = std::pair<std::string, std::vector<std::pair<std::string, std::string>>>;

    bool PlaylistExists(const std::string& name) const override { return mPlaylists.count(name) != 0; }
    void SetPlaylist(const std::string& name) override { OpenPlaylist(name); }
    bool SelectItemByUuid(const std::string& uuid) override;
    bool SelectPresetOfSong(std::int32_t song, std::int32_t preset, bool positionOnly) override;
    std::string GetCurrentPlaylistName() const override { return mCurrentPlaylist; }
    std::string GetCurrentItemUuid() const override { return std::string(); }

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
    PresetBrowserController* mBrowser;
    bool mOwnedByBrowser;
};

/** A playlist found as folders under "Playlists": songs of (folder name, preset file) pairs. */
class PlaylistFile
{
public:
    PlaylistFile(std::string playlistName, std::string rootName, PresetBrowserController* browser, Database* database,
                 bool first, bool second);
    /** Adds the song, or extends it when it exists. */
    void AddSong(const std::string& song, const std::vector<std::pair<std::string, std::string>>& presets);
    /** Keeps the playlist (in memory until playlist files exist). */
    void Save(bool now);

    const std::string& GetName() const { return mName; }
    const std::string& GetRootName() const { return mRootName; }
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>> mSongs;
    bool mSaved = false;

private:
    std::string mName;
    std::string mRootName;
};

/** Told on the message thread when the current tag changed (the tag panel). */
class ITagsListener
{
public:
    virtual ~ITagsListener() = default;
    virtual void OnCurrentTagChanged(const std::string& tag) = 0;
};

/** The user's tags; the built-in tags and tag files come later. */
class TagsController
{
public:
    explicit TagsController(PresetBrowserController* browser) : mBrowser(browser) {}
    ~TagsController();
    TagsController(const TagsController&) = delete;
    TagsController& operator=(const TagsController&) = delete;

    const std::string& GetCurrentTag() const { return mCurrentTag; }
    /** Stores the current tag; with a listener, its tag-change job is posted to the message
        thread (a job still queued when the listener or this controller goes does nothing). */
    void SetCurrentTag(const std::string& name);
    /** The one listener (null: none); it must call SetListener(nullptr) before it goes. */
    void SetListener(ITagsListener* listener) { *mListener = listener; }
    ITagsListener* GetListener() const { return *mListener; }
    /** Highlights a tag of the tags list by name. */
    void HighlightTag(const std::string& name) { mHighlightedTag = name; }
    const std::string& GetHighlightedTag() const { return mHighlightedTag; }
    /** Moves a preset of a tag when its file moved (tag name to its preset files). */
    void MovePresetInTag(const std::string& oldPath, const std::string& newPath, const std::string& tag);
    std::map<std::string, std::vector<std::string>> mTagPresets;
    /** Re-reads which tags are shown. */
    void RefreshVisibleTags() { ++mRefreshCount; }
    /** Re-reads the tag files and rebuilds the tags menu. */
    void PostReload() { ++mReloadCount; }
    /** Links the presets of these files to the tag in the database (the tag's row must exist);
        re-runs the browser's query when it shows tags. The number of links added. */
    std::int32_t AddPresetsToTag(const std::vector<std::string>& paths, const std::string& tag);
    /** Unlinks them; the number of links removed. */
    std::int32_t RemovePresetsFromTag(const std::vector<std::string>& paths, const std::string& tag);

    std::int32_t mRefreshCount = 0;
    std::int32_t mReloadCount = 0;

private:
    PresetBrowserController* mBrowser;
    std::string mCurrentTag;
    std::string mHighlightedTag;
    /** Shared with the posted jobs, which read the listener when they run. */
    std::shared_ptr<ITagsListener*> mListener = std::make_shared<ITagsListener*>(nullptr);
};
} // namespace Quilvane::JuceQuilvaneLib
