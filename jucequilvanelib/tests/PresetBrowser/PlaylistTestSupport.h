#pragma once
// The playlist tests' fixture: a presets folder with three factory presets, a
// folder beside it that must survive everything, the database filled from it,
// and the browser's playlist controller; with find and sqlite3 to read back.

#include "BrowserControllerTestSupport.h"

#include "PresetBrowser/TagsAndPlaylists.h"

#include <gtest/gtest.h>

#include <set>
#include <sstream>

namespace playlisttest
{
namespace fs = std::filesystem;
using browsertest::PresetBrowserController;
using Quilvane::JuceQuilvaneLib::PlaylistController;

inline std::string Trimmed(std::string text)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

inline std::set<std::string> Lines(const std::string& text)
{
    std::set<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);)
        if (!line.empty())
            lines.insert(line);
    return lines;
}

/** Every file and folder below the folder, as find lists them (of one type when given). */
inline std::set<std::string> Find(const std::string& folder, const std::string& type = "")
{
    return Lines(testsupport::CommandOutput("find " + testsupport::ShellQuote(folder) +
                                            (type.empty() ? "" : " -type " + type) + " 2>/dev/null"));
}

inline nlohmann::json ReadJson(const fs::path& path)
{
    return nlohmann::json::parse(testsupport::ReadFileBytes(path.string()));
}

class PlaylistFolderTest : public browsertest::MessageManagerTest
{
protected:
    void SetUp() override
    {
        mTop = testsupport::FreshScratchFolder("playlists");
        mFolder = mTop + "/presets";
        mWork = mTop + "/work";
        fs::create_directories(mWork);
        mDatabase = mFolder + "/db.db3";
        for (const char* name : {"Deep Sub", "Glass Keys", "Night Pad"})
            mPresets.push_back(browsertest::WritePreset(mFolder, "Orvella/Factory", "Factory", name).string());
        // Something that lies beside the presets folder and must survive everything.
        fs::create_directories(mTop + "/outside");
        std::ofstream(mTop + "/outside/victim") << "keep me";
        mBrowser = browsertest::FillNow(mDatabase);
        mPlaylists = dynamic_cast<PlaylistController*>(mBrowser->GetPlaylistController());
        ASSERT_NE(mPlaylists, nullptr);
    }
    fs::path PlaylistFolder(const std::string& name) const
    {
        return fs::path(mFolder) / "Orvella" / "Playlists" / name;
    }
    std::string Sql(const std::string& statement) const { return Trimmed(presetdbtest::Sqlite3(mDatabase, statement)); }
    /** The files the mirror rows of the playlist name. */
    std::set<std::string> MirroredFiles(const std::string& playlist) const
    {
        return Lines(Sql("SELECT pi.file_path FROM Playlist_Presets pp JOIN Preset_Id pi ON pi.key_id = "
                         "pp.preset_key JOIN Playlists_V2 p ON p.key_id = pp.playlist_key WHERE p.name = '" +
                         playlist + "';"));
    }
    void Create(std::string name, const std::vector<std::string>& presets)
    {
        std::string error;
        ASSERT_TRUE(mPlaylists->CreatePlaylist(name, error, false, presets)) << error;
    }
    /** Everything outside the presets folder, as find lists it. */
    std::set<std::string> Outside() const
    {
        std::set<std::string> lines = Find(mTop);
        for (auto it = lines.begin(); it != lines.end();)
            it = it->rfind(mFolder, 0) == 0 || it->rfind(mWork, 0) == 0 ? lines.erase(it) : std::next(it);
        return lines;
    }

    std::string mTop;
    /** Archives and scripts of the tests. */
    std::string mWork;
    std::string mFolder;
    std::string mDatabase;
    std::vector<std::string> mPresets;
    std::unique_ptr<PresetBrowserController> mBrowser;
    PlaylistController* mPlaylists = nullptr;
};
} // namespace playlisttest
