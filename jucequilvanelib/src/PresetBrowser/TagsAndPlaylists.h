#pragma once
// The preset browser's tags and playlists as the browser controller uses them.
// Their files and views come later; until then these keep their data in
// memory: the current tag, the playlists with their songs, and the playlists
// that the folder scan finds under "Playlists".

#include <cstdint>
#include <map>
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
};

/** The playlist controller the browser controller owns; playlists live in memory. */
class PlaylistController : public IPlaylistController
{
public:
    PlaylistController(IPresetManager* presetManager, PresetBrowserController* browser, bool live);

    bool PlaylistExists(const std::string& name) const override { return mPlaylists.count(name) != 0; }
    void SetPlaylist(const std::string& name) override;
    bool SelectItemByUuid(const std::string& uuid) override;
    bool SelectPresetOfSong(std::int32_t song, std::int32_t preset, bool positionOnly) override;
    std::string GetCurrentPlaylistName() const override { return mCurrentPlaylist; }
    std::string GetCurrentItemUuid() const override { return std::string(); }

    /** Playlist name to its songs (song name to its preset files). */
    std::map<std::string, std::map<std::string, std::vector<std::string>>> mPlaylists;
    std::string mCurrentPlaylist;

private:
    IPresetManager* mPresetManager;
    PresetBrowserController* mBrowser;
    bool mLive;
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

/** The user's tags; the built-in tags and tag files come later. */
class TagsController
{
public:
    explicit TagsController(PresetBrowserController* browser) : mBrowser(browser) {}

    const std::string& GetCurrentTag() const { return mCurrentTag; }
    void SetCurrentTag(const std::string& name) { mCurrentTag = name; }
    /** Re-reads which tags are shown. */
    void RefreshVisibleTags() { ++mRefreshCount; }
    /** Re-reads the tag files and rebuilds the tags menu. */
    void PostReload() { ++mReloadCount; }

    std::int32_t mRefreshCount = 0;
    std::int32_t mReloadCount = 0;

private:
    PresetBrowserController* mBrowser;
    std::string mCurrentTag;
};
} // namespace Quilvane::JuceQuilvaneLib
