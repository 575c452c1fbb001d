// The import of legacy projects on real folders: project archives made with
// zip, presets copied into the presets folder, the backup archive checked with
// unzip, and names or paths that would leave their folders.

#include "LegacyImportTestSupport.h"

#include "InstrumentCatalog/InstrumentCatalog.h"
#include "PresetBrowser/PlaylistLegacyImporter.h"
#include "PresetBrowser/TagsAndPlaylists.h"

#include "ExternalTool.h"
#include "LogLinesCapture.h"
#include "ScratchFolder.h"
#include "Unprivileged.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <set>

using namespace browsertest;
using Quilvane::JuceQuilvaneLib::ImportLegacyPwv;
using Quilvane::JuceQuilvaneLib::LegacyProjects;
using Quilvane::JuceQuilvaneLib::PlaylistController;
using testsupport::HaveTool;
using testsupport::ReadFileBytes;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::WriteFileBytes;

namespace
{
using legacyimporttest::LegacyFixture;
using legacyimporttest::Listing;

const std::string kSongConcert = R"(<?xml version="1.0"?>
<rootnode>
  <playlist name="Live" notes="first set">
    <preset path="Keys/Soft Pad"/>
    <preset path="Keys/Soft Pad" name="Soft Pad"/>
    <preset path="Keys/Missing" name="Missing"/>
    <preset path="../../../../../../outside/secret" name="secret"/>
    <preset path="Keys/Soft Pad" name="a/b"/>
  </playlist>
  <playlist name="Empty"/>
  <playlist name=".."><preset path="Keys/Soft Pad"/></playlist>
</rootnode>
)";
} // namespace

TEST(LegacyProjectImport, AProjectMadeWithZipImportsItsReadablePresetsAndIsBackedUp)
{
    SKIP_WITHOUT_ZIP();
    LegacyFixture fixture("legacy-import");
    const fs::path package = fixture.Stage("Song", "Old Name.pwconcert");
    const fs::path preset = WritePreset(package / "Playlist", "Live", "Keys", "Soft Pad");
    LegacyFixture::Concert(package, kSongConcert);
    fixture.Zip("Song");
    // A file the concert's ".." path would reach, were it followed.
    WriteFileBytes(fixture.folder + "/outside/secret", ReadFileBytes(preset.string()));
    WriteFileBytes((fixture.projects / "Demo Playlist.qplst").string(), "not even a zip");
    const std::set<std::string> outsideBefore = Listing(fs::path(fixture.folder) / "outside");

    testsupport::LogLinesCapture log({"init"});
    LegacyProjects projects;
    ASSERT_TRUE(fixture.Importer().ImportProjects(projects));

    ASSERT_EQ(projects.size(), 1u);
    const auto& playlists = projects.at("Song");
    ASSERT_EQ(playlists.size(), 3u);
    EXPECT_EQ(playlists[0].name, "Live");
    EXPECT_EQ(playlists[0].notes, "first set");
    EXPECT_TRUE(playlists[1].presets.empty()); // kept, empty
    const auto& live = playlists[0].presets;
    ASSERT_EQ(live.size(), 5u);
    // The two entries that name one file under one name share its single copy.
    const std::string base = fixture.presets.string() + "/Orvella/Playlists/Song/Live/";
    EXPECT_EQ(live[0].path, base + live[0].id + "/Soft Pad");
    EXPECT_EQ(live[1].path, live[0].path);
    EXPECT_EQ(live[1].id, live[0].id);
    EXPECT_EQ(live[0].id.size(), 19u);
    EXPECT_EQ(ReadFileBytes(live[0].path), ReadFileBytes(preset.string()));
    // The unreadable one, the one leaving the package and the one whose name is a path stay as given.
    EXPECT_EQ(live[2].path, "Keys/Missing");
    EXPECT_EQ(live[3].path, "../../../../../../outside/secret");
    EXPECT_EQ(live[4].path, "Keys/Soft Pad");
    EXPECT_EQ(playlists[2].presets[0].path, "Keys/Soft Pad");
    EXPECT_EQ(log.LinesWith("could not be read").size(), 4u);

    // Only the one copy was written below the presets folder; nothing outside changed.
    EXPECT_EQ(Listing(fixture.presets),
              (std::set<std::string>{"Orvella/", "Orvella/Playlists/", "Orvella/Playlists/Song/",
                                     "Orvella/Playlists/Song/Live/", "Orvella/Playlists/Song/Live/" + live[0].id + "/",
                                     "Orvella/Playlists/Song/Live/" + live[0].id + "/Soft Pad"}));
    EXPECT_EQ(Listing(fs::path(fixture.folder) / "outside"), outsideBefore);

    // The backup holds the whole projects folder and passes unzip's test; the folder is gone.
    const std::string backup = (fixture.data / "ProjectsBackup.zip").string();
    EXPECT_FALSE(fs::exists(fixture.projects));
    ASSERT_EQ(RunCommand("unzip -tq " + ShellQuote(backup) + " > /dev/null"), 0);
    const std::string unpacked = fixture.folder + "/unpacked";
    ASSERT_EQ(RunCommand("unzip -q " + ShellQuote(backup) + " -d " + ShellQuote(unpacked)), 0);
    EXPECT_EQ(Listing(unpacked), (std::set<std::string>{"projects/", "projects/project_info.xml", "projects/Song.qplst",
                                                        "projects/Demo Playlist.qplst"}));
    EXPECT_EQ(ReadFileBytes(unpacked + "/projects/Demo Playlist.qplst"), "not even a zip");
}

TEST(LegacyProjectImport, WithoutAMarkerOrAProjectNothingIsWritten)
{
    LegacyFixture fixture("legacy-nothing");
    fs::remove(fixture.projects / "project_info.xml");
    WriteFileBytes((fixture.projects / "Song.qplst").string(), "x");
    LegacyProjects projects;
    EXPECT_TRUE(fixture.Importer().ImportProjects(projects));
    EXPECT_TRUE(fs::exists(fixture.projects / "Song.qplst"));

    fs::remove(fixture.projects / "Song.qplst");
    WriteFileBytes((fixture.projects / "project_info.xml").string(), "");
    testsupport::LogLinesCapture log({"init"});
    EXPECT_FALSE(fixture.Importer().ImportProjects(projects));
    EXPECT_EQ(log.LinesWith("No project detected").size(), 1u);
    EXPECT_TRUE(projects.empty());
    EXPECT_TRUE(fs::exists(fixture.projects / "project_info.xml"));
    EXPECT_FALSE(fs::exists(fixture.data / "ProjectsBackup.zip"));
    EXPECT_TRUE(Listing(fixture.presets).empty());
}

TEST(LegacyProjectImport, FaultyProjectsAreDroppedWithTheirReasonAndStillBackedUp)
{
    SKIP_WITHOUT_ZIP();
    LegacyFixture fixture("legacy-faulty");
    const struct
    {
        std::string project;
        std::string concert; // empty: none in the package
        std::string logged;
    } cases[] = {
        {"WrongRoot", "<other><playlist name=\"A\"/></other>", "Error on opening playlist XML file"},
        {"EmptyRoot", "<rootnode></rootnode>", "outInfo is empty"},
        {"NoPath", "<rootnode><playlist name=\"A\"><preset name=\"x\"/></playlist></rootnode>",
         "Error on parse playlist file"},
        {"AllUnreadable", "<rootnode><playlist name=\"A\"><preset path=\"nothing\"/></playlist></rootnode>",
         "No preset to move from playlists"},
        {"NoConcert", "", "Can't find plugin.concert.xml For project: "},
    };
    for (const auto& test : cases)
    {
        const fs::path package = fixture.Stage(test.project, test.project + ".qplst");
        WriteFileBytes((package / "Playlist" / "readme").string(), "filler");
        if (!test.concert.empty())
            LegacyFixture::Concert(package, test.concert);
        fixture.Zip(test.project);
    }
    // An archive whose entry climbs out of the extraction folder, and one that is no archive.
    ASSERT_EQ(RunCommand("python3 -c " +
                         ShellQuote("import zipfile,sys; z=zipfile.ZipFile(sys.argv[1],'w'); "
                                    "z.writestr('../../../escaped', 'x'); z.close()") +
                         " " + ShellQuote((fixture.projects / "Hostile.qplst").string())),
              0);
    WriteFileBytes((fixture.projects / "Garbage.qplst").string(), "PK\x03\x04 truncated");

    testsupport::LogLinesCapture log({"init"});
    LegacyProjects projects;
    EXPECT_TRUE(fixture.Importer().ImportProjects(projects));
    EXPECT_TRUE(projects.empty());
    for (const auto& test : cases)
        EXPECT_EQ(log.LinesWith(test.logged).size(), 1u) << test.project;
    EXPECT_EQ(log.LinesWith("Failed to unzip").size(), 2u);
    EXPECT_FALSE(fs::exists(fs::path(fixture.folder) / "escaped"));
    EXPECT_FALSE(fs::exists(fixture.data / "escaped"));
    EXPECT_TRUE(Listing(fixture.presets).empty());
    EXPECT_FALSE(fs::exists(fixture.projects));
    EXPECT_EQ(RunCommand("unzip -tq " + ShellQuote((fixture.data / "ProjectsBackup.zip").string()) + " > /dev/null"),
              0);
}

TEST(LegacyProjectImport, ABackupThatCannotBeWrittenKeepsTheProjects)
{
    SKIP_WITHOUT_ZIP();
    RUN_UNPRIVILEGED_UNDER_ROOT();
    LegacyFixture fixture("legacy-nobackup");
    const fs::path package = fixture.Stage("Song", "Song.qplst");
    WritePreset(package / "Playlist", "Live", "Keys", "Soft Pad");
    LegacyFixture::Concert(package, kSongConcert);
    fixture.Zip("Song");
    // A data folder that takes no new file: the archive cannot be written there.
    ::chmod(fixture.data.c_str(), 0500);

    testsupport::LogLinesCapture log({"init"});
    LegacyProjects projects;
    EXPECT_FALSE(fixture.Importer().ImportProjects(projects));
    EXPECT_EQ(log.LinesWith("Couldn't archive").size(), 1u);
    EXPECT_TRUE(fs::is_regular_file(fixture.projects / "Song.qplst"));
    EXPECT_TRUE(fs::exists(fixture.projects / "project_info.xml"));
    // Nothing of the run stays: the next one imports the project under its own name.
    EXPECT_TRUE(projects.empty());
    EXPECT_FALSE(fs::exists(fixture.presets / "Orvella" / "Playlists" / "Song"));
    ::chmod(fixture.data.c_str(), 0700);
    // Nothing half written stays beside the projects.
    EXPECT_EQ(Listing(fixture.data),
              (std::set<std::string>{"projects/", "projects/Song.qplst", "projects/project_info.xml"}));
    ASSERT_TRUE(fixture.Importer().ImportProjects(projects));
    ASSERT_EQ(projects.size(), 1u);
    EXPECT_EQ(projects.begin()->first, "Song");
}

// A project file the user cannot read is logged with its reason and left where it
// is; the other projects are imported, archived and cleared once: the next fill
// imports nothing again (no "Live Set (1)").
TEST(LegacyProjectImport, AnUnreadableProjectIsLoggedAndTheOthersImportOnce)
{
    SKIP_WITHOUT_ZIP();
    RUN_UNPRIVILEGED_UNDER_ROOT();
    LegacyFixture fixture("legacy-unreadable");
    const fs::path package = fixture.Stage("Live Set", "Live Set.qplst");
    WritePreset(package / "Playlist", "Live", "Keys", "Soft Pad");
    LegacyFixture::Concert(package, kSongConcert);
    fixture.Zip("Live Set");
    const fs::path locked = fixture.projects / "Locked.qplst";
    ASSERT_TRUE(fs::copy_file(fixture.projects / "Live Set.qplst", locked));
    ::chmod(locked.c_str(), 0);

    for (int run = 0; run < 2; ++run)
    {
        SCOPED_TRACE(run == 0 ? "first fill" : "second fill");
        testsupport::LogLinesCapture log({"init"});
        LegacyProjects projects;
        ASSERT_TRUE(fixture.Importer().ImportProjects(projects));
        EXPECT_EQ(projects.size(), run == 0 ? 1u : 0u);
        EXPECT_EQ(projects.count("Live Set"), run == 0 ? 1u : 0u);
        if (run == 0 && log.Active())
        {
            const auto unzip = log.LinesWith("Failed to unzip " + locked.string());
            ASSERT_EQ(unzip.size(), 1u);
            EXPECT_NE(unzip.front().find("Permission denied"), std::string::npos) << unzip.front();
            const auto archive = log.LinesWith("Cannot archive \"" + locked.string() + "\": Permission denied");
            EXPECT_EQ(archive.size(), 1u);
        }
        // The unreadable file stays, alone: the marker is gone with the rest.
        EXPECT_EQ(Listing(fixture.projects), std::set<std::string>{"Locked.qplst"});
        // One project's copy of its one readable preset (named twice), under its own name only.
        std::size_t copies = 0;
        for (const std::string& entry : Listing(fixture.presets / "Orvella" / "Playlists"))
        {
            EXPECT_EQ(entry.rfind("Live Set/", 0), 0u) << entry;
            copies += entry.size() > 9 && entry.compare(entry.size() - 9, 9, "/Soft Pad") == 0 ? 1 : 0;
        }
        EXPECT_EQ(copies, 1u);
    }
    const std::string backup = (fixture.data / "ProjectsBackup.zip").string();
    const std::string unpacked = fixture.folder + "/unpacked";
    ASSERT_EQ(RunCommand("unzip -q " + ShellQuote(backup) + " -d " + ShellQuote(unpacked)), 0);
    EXPECT_EQ(Listing(unpacked),
              (std::set<std::string>{"projects/", "projects/project_info.xml", "projects/Live Set.qplst"}));
    ::chmod(locked.c_str(), 0600);
}

TEST(LegacyProjectImport, AProjectNameTakenUnderAnyInstrumentGetsACounter)
{
    SKIP_WITHOUT_ZIP();
    namespace catalog = Quilvane::JuceQuilvaneLib::InstrumentCatalog;
    LegacyFixture fixture("legacy-unique");
    const fs::path package = fixture.Stage("Song", "Song.qplst");
    WritePreset(package / "Playlist", "Live", "Keys", "Soft Pad");
    LegacyFixture::Concert(package, kSongConcert);
    fixture.Zip("Song");
    const std::string product = catalog::GetDisplayName(PresetBrowserController::kProductKey, true);
    const std::string other = catalog::GetDisplayName(1, true);
    ASSERT_FALSE(product.empty());
    ASSERT_FALSE(other.empty());
    // Song is taken under one instrument (Song (1) too), then Song (2) under another one
    // that comes earlier in the catalog.
    fs::create_directories(fixture.presets / product / "Playlists" / "Song");
    fs::create_directories(fixture.presets / product / "Playlists" / "Song (1)");
    fs::create_directories(fixture.presets / other / "Playlists" / "Song (2)");

    LegacyProjects projects;
    ASSERT_TRUE(fixture.Importer().ImportProjects(projects));
    ASSERT_EQ(projects.size(), 1u);
    EXPECT_EQ(projects.begin()->first, "Song (2) (3)");
    EXPECT_TRUE(fs::is_directory(fixture.presets / "Orvella" / "Playlists" / "Song (2) (3)" / "Live"));
}

TEST(LegacyProjectImport, TheDatabaseFillImportsIntoThePlaylistsAndTheDatabase)
{
    SKIP_WITHOUT_ZIP();
    LegacyFixture fixture("legacy-fill");
    const char* previous = std::getenv("XDG_DATA_HOME");
    const std::string kept = previous != nullptr ? previous : "";
    const fs::path data = fs::path(fixture.folder) / "xdg";
    fs::create_directories(data);
    fs::rename(fixture.data, data / "Quilvane");
    fixture.projects = data / "Quilvane" / "projects";
    const fs::path package = fixture.Stage("Song", "Song.qplst");
    WritePreset(package / "Playlist", "Live", "Keys", "Soft Pad");
    LegacyFixture::Concert(package, kSongConcert);
    fixture.Zip("Song");
    ::setenv("XDG_DATA_HOME", data.c_str(), 1);

    {
        const std::string database = (fixture.presets / "db.db3").string();
        const auto controller = FillNow(database);
        auto* playlists = dynamic_cast<PlaylistController*>(controller->GetPlaylistController());
        ASSERT_NE(playlists, nullptr);
        // The project became a playlist file whose rows the database holds.
        ASSERT_TRUE(playlists->OpenPlaylist("Song"));
        EXPECT_TRUE(fs::is_regular_file(fixture.presets / "Orvella" / "Playlists" / "Song" / "Song.json"));
        // The concert's playlist named ".." could only be a folder outside the playlist's: refused.
        EXPECT_EQ(playlists->GetSongNames(), (std::vector<std::string>{"Live", "Empty"}));
        const auto entries = playlists->GetEntries();
        ASSERT_GE(entries.size(), 2u);
        EXPECT_FALSE(entries[1].song);
        EXPECT_TRUE(fs::is_regular_file(entries[1].path));
        // The copy (of the one file the playlist names twice) is a preset of the database like any other.
        EXPECT_EQ(
            QueryNumber(database, "SELECT COUNT(*) FROM Preset_Id WHERE file_path LIKE '%/Playlists/Song/Live/%';"), 1);
        EXPECT_TRUE(fs::is_regular_file(data / "Quilvane" / "ProjectsBackup.zip"));
        EXPECT_FALSE(fs::exists(fixture.projects));
    }
    if (previous != nullptr)
        ::setenv("XDG_DATA_HOME", kept.c_str(), 1);
    else
        ::unsetenv("XDG_DATA_HOME");
}

TEST(LegacyProjectImport, ClearPathRemovesWhatIsThereAndReportsWhatStays)
{
    RUN_UNPRIVILEGED_UNDER_ROOT();
    LegacyFixture fixture("legacy-clear");
    const fs::path nested = fs::path(fixture.folder) / "nested";
    fs::create_directories(nested / "a" / "b");
    WriteFileBytes((nested / "a" / "b" / "file").string(), "x");
    WriteFileBytes((nested / "top").string(), "y");
    const fs::path file = fs::path(fixture.folder) / "plain";
    WriteFileBytes(file.string(), "z");

    testsupport::LogLinesCapture log({"init"});
    EXPECT_TRUE(ImportLegacyPwv::ClearPath((fs::path(fixture.folder) / "missing").string()));
    EXPECT_EQ(log.LinesWith("The directory doesn't exist : ").size(), 1u);
    EXPECT_TRUE(ImportLegacyPwv::ClearPath(nested.string()));
    EXPECT_FALSE(fs::exists(nested));
    EXPECT_TRUE(ImportLegacyPwv::ClearPath(file.string()));
    EXPECT_FALSE(fs::exists(file));
    EXPECT_TRUE(log.LinesWith("Failed to delete").empty());

    WriteFileBytes((fixture.presets / "loose").string(), "file, not folder");
    EXPECT_TRUE(fixture.Importer().ExistsInPresetsFolder("loose"));
    EXPECT_FALSE(fixture.Importer().ExistsInPresetsFolder("absent"));

    const fs::path locked = fs::path(fixture.folder) / "locked";
    fs::create_directories(locked / "inner");
    WriteFileBytes((locked / "inner" / "file").string(), "x");
    ::chmod((locked / "inner").c_str(), 0500);
    EXPECT_FALSE(ImportLegacyPwv::ClearPath(locked.string()));
    EXPECT_EQ(log.LinesWith("Failed to delete old playlist directory : " + locked.string() + ": ").size(), 1u);
    ::chmod((locked / "inner").c_str(), 0700);
}
