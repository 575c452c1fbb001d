// An archive of the older player's form imported as a playlist (as the console's
// "import" does): a preset the concert names 200 times is copied once and listed
// once; a concert naming 100,000 presets (each under a name of its own, were it
// imported 100,000 copies) is refused, leaving nothing behind.

#include "PlaylistTestSupport.h"

#include "LogLinesCapture.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace legacyplaylistarchivetest
{
using namespace playlisttest;

class LegacyPlaylistArchive : public PlaylistFolderTest
{
protected:
    /** Zips <name>.qplst/Playlist/plugin.concert.xml naming "Keys/One" in its playlist
        "Live" `times` times (each time under a name of its own when `named`), with that
        preset, into the work folder; its path. */
    std::string MakeArchive(const std::string& name, int times, bool named)
    {
        testsupport::WriteFileBytes(mWork + "/preset.bin", testsupport::ReadFileBytes(mPresets[0]));
        const std::string package = name + ".qplst/Playlist/";
        std::string script = "import random,zipfile,sys\nz=zipfile.ZipFile(sys.argv[1],'w',zipfile.ZIP_DEFLATED)\n";
        script += "entry = lambda: '<preset path=\"Keys/One\"' + (' name=\"Pad %08x\"' % random.getrandbits(32) if " +
                  std::string(named ? "True" : "False") + " else '') + '/>'\n";
        script += "z.writestr(" + nlohmann::json(package + "plugin.concert.xml").dump() +
                  ",'<rootnode><playlist name=\"Live\">' + ''.join(entry() for i in range(" + std::to_string(times) +
                  ")) + '</playlist></rootnode>')\n";
        script +=
            "z.writestr(" + nlohmann::json(package + "Live/Keys/One").dump() + ",open(sys.argv[2],'rb').read())\n";
        script += "z.close()\n";
        testsupport::WriteFileBytes(mWork + "/make.py", script);
        const std::string archive = mWork + "/" + name + ".qplst";
        EXPECT_EQ(testsupport::RunCommand("python3 " + testsupport::ShellQuote(mWork + "/make.py") + " " +
                                          testsupport::ShellQuote(archive) + " " +
                                          testsupport::ShellQuote(mWork + "/preset.bin")),
                  0);
        return archive;
    }
};
} // namespace legacyplaylistarchivetest

using namespace legacyplaylistarchivetest;

TEST_F(LegacyPlaylistArchive, APresetNamedTwoHundredTimesIsCopiedAndListedOnce)
{
    SKIP_WITHOUT_TOOL("python3");
    ASSERT_TRUE(mPlaylists->Import(MakeArchive("Repeat", 200, false)));
    ASSERT_TRUE(mPlaylists->OpenPlaylist("Repeat"));
    std::vector<std::string> rows;
    for (const auto& row : mPlaylists->GetEntries())
        rows.push_back(row.song ? "[" + row.name + "]" : "preset");
    EXPECT_EQ(rows, (std::vector<std::string>{"[Live]", "preset"}));
    const std::set<std::string> files = Find(PlaylistFolder("Repeat").string(), "f");
    std::size_t copies = 0;
    for (const std::string& file : files)
        copies += fs::path(file).filename() == "One" ? 1 : 0;
    EXPECT_EQ(copies, 1u) << files.size() << " files";
    EXPECT_TRUE(Find(mFolder + "/tmp", "f").empty());
}

TEST_F(LegacyPlaylistArchive, AConcertNamingAHundredThousandPresetsIsRefused)
{
    SKIP_WITHOUT_TOOL("python3");
    testsupport::LogLinesCapture log({"playlists", "init"});
    const std::set<std::string> outside = Outside();
    EXPECT_FALSE(mPlaylists->Import(MakeArchive("Flood", 100000, true)));
    EXPECT_FALSE(fs::exists(PlaylistFolder("Flood")));
    EXPECT_TRUE(mPlaylists->GetPlaylistNames().empty());
    EXPECT_TRUE(Find(mFolder + "/tmp", "f").empty());
    EXPECT_EQ(Outside(), outside);
    if (log.Active())
    {
        EXPECT_EQ(log.LinesWith("names more than 10000 presets; it is not imported").size(), 1u);
    }
}
