#include "PresetBrowser/TagsAndPlaylists.h"

#include <algorithm>

namespace Quilvane::JuceQuilvaneLib
{
PlaylistController::PlaylistController(IPresetManager* presetManager, PresetBrowserController* browser, bool live)
    : mPresetManager(presetManager), mBrowser(browser), mLive(live)
{
}

void PlaylistController::SetPlaylist(const std::string& name)
{
    if (PlaylistExists(name))
        mCurrentPlaylist = name;
}

bool PlaylistController::SelectItemByUuid(const std::string& /*uuid*/)
{
    return false;
}

bool PlaylistController::SelectPresetOfSong(std::int32_t /*song*/, std::int32_t /*preset*/, bool /*positionOnly*/)
{
    return false;
}

PlaylistFile::PlaylistFile(std::string playlistName, std::string rootName, PresetBrowserController* /*browser*/,
                           Database* /*database*/, bool /*first*/, bool /*second*/)
    : mName(std::move(playlistName)), mRootName(std::move(rootName))
{
}

void PlaylistFile::AddSong(const std::string& song, const std::vector<std::pair<std::string, std::string>>& presets)
{
    const auto existing =
        std::find_if(mSongs.begin(), mSongs.end(), [&song](const auto& entry) { return entry.first == song; });
    if (existing == mSongs.end())
        mSongs.emplace_back(song, presets);
    else
        existing->second.insert(existing->second.end(), presets.begin(), presets.end());
}

void PlaylistFile::Save(bool /*now*/)
{
    mSaved = true;
}
} // namespace Quilvane::JuceQuilvaneLib
