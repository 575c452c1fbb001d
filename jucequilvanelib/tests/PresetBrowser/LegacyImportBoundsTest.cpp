// What a legacy import reads and writes stays bounded and loses nothing: a
// preset named hundreds of times is copied once, a concert naming 100,000
// presets is refused, copies larger than an import may write are refused before
// the first is made, earlier backup archives are kept beside the new one (checked
// with unzip), and FIFOs, device links, links and files too large in the projects
// folder are never opened, never hang the import and are kept aside while the
// rest is archived and cleared; a large file is streamed into the archive.

#include "LegacyImportTestSupport.h"
#include "SpecialFilePlaces.h"

#include "LogLinesCapture.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <random>
#include <set>
#include <sstream>

using namespace browsertest;
using Quilvane::JuceQuilvaneLib::LegacyProjects;
using testsupport::CommandOutput;
using testsupport::ReadFileBytes;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::WriteFileBytes;

namespace
{
using legacyimporttest::LegacyFixture;
using legacyimporttest::Listing;

/** A concert of one playlist "Live" whose presets are the (path, name) pairs; an empty name leaves the attribute out.
 */
std::string ConcertOf(const std::vector<std::pair<std::string, std::string>>& presets, const std::string& extra = "")
{
    std::ostringstream xml;
    xml << "<?xml version=\"1.0\"?>\n<rootnode>\n  <playlist name=\"Live\">\n";
    for (const auto& [path, name] : presets)
        xml << "    <preset path=\"" << path << "\"" << (name.empty() ? "" : " name=\"" + name + "\"") << "/>\n";
    xml << "  </playlist>\n" << extra << "</rootnode>\n";
    return xml.str();
}

/** Zips a project `name` whose one playlist "Live" names its one preset. */
void ZipOnePresetProject(const LegacyFixture& fixture, const std::string& name)
{
    const fs::path package = fixture.Stage(name, name + ".qplst");
    WritePreset(package / "Playlist", "Live", "Keys", "Soft Pad");
    LegacyFixture::Concert(package, ConcertOf({{"Keys/Soft Pad", ""}}));
    fixture.Zip(name);
}

/** The regular files below the folder. */
std::size_t RegularFilesBelow(const fs::path& folder)
{
    std::size_t count = 0;
    for (const std::string& entry : Listing(folder))
        count += entry.back() == '/' ? 0 : 1;
    return count;
}

/** The files an archive holds, as unzip lists them. */
std::set<std::string> ArchiveEntries(const fs::path& archive)
{
    std::set<std::string> entries;
    std::istringstream lines(CommandOutput("unzip -Z1 " + ShellQuote(archive.string())));
    for (std::string line; std::getline(lines, line);)
        entries.insert(line);
    return entries;
}
} // namespace

TEST(LegacyImportBounds, APresetNamedTwoHundredTimesIsCopiedOncePerPlaylist)
{
    SKIP_WITHOUT_ZIP();
    LegacyFixture fixture("legacy-repeats");
    const fs::path package = fixture.Stage("Song", "Song.qplst");
    const fs::path preset = WritePreset(package / "Playlist", "Live", "Keys", "Soft Pad");
    WritePreset(package / "Playlist", "Encore", "Keys", "Soft Pad");
    const std::vector<std::pair<std::string, std::string>> repeated(200, {"Keys/Soft Pad", ""});
    LegacyFixture::Concert(package, ConcertOf(repeated, "  <playlist name=\"Encore\"><preset path=\"Keys/Soft "
                                                        "Pad\"/><preset path=\"Keys/./Soft Pad\"/></playlist>\n"));
    fixture.Zip("Song");

    testsupport::LogLinesCapture log({"init"});
    LegacyProjects projects;
    ASSERT_TRUE(fixture.Importer().ImportProjects(projects));
    ASSERT_EQ(projects.count("Song"), 1u);
    const auto& playlists = projects.at("Song");
    ASSERT_EQ(playlists.size(), 2u);
    ASSERT_EQ(playlists[0].presets.size(), 200u);
    // Every entry keeps its place and names the one copy.
    for (const auto& entry : playlists[0].presets)
    {
        EXPECT_EQ(entry.path, playlists[0].presets.front().path);
        EXPECT_EQ(entry.id, playlists[0].presets.front().id);
    }
    EXPECT_EQ(playlists[0].presets[199].index, 199);
    EXPECT_EQ(ReadFileBytes(playlists[0].presets.front().path), ReadFileBytes(preset.string()));
    // The other playlist's file, named twice (once through "."), has its own single copy.
    ASSERT_EQ(playlists[1].presets.size(), 2u);
    EXPECT_EQ(playlists[1].presets[0].path, playlists[1].presets[1].path);
    EXPECT_NE(playlists[1].presets[0].path, playlists[0].presets[0].path);
    EXPECT_EQ(RegularFilesBelow(fixture.presets), 2u);
    EXPECT_TRUE(log.LinesWith("could not be read").empty());
}

TEST(LegacyImportBounds, AConcertNamingAHundredThousandPresetsOrLargerThanAnyIsRefusedUnread)
{
    SKIP_WITHOUT_ZIP();
    LegacyFixture fixture("legacy-flood");
    const fs::path package = fixture.Stage("Flood", "Flood.qplst");
    WritePreset(package / "Playlist", "Live", "Keys", "Soft Pad");
    // Each entry under a name of its own: were it imported, 100,000 copies.
    std::vector<std::pair<std::string, std::string>> flood;
    std::mt19937 names(11);
    for (int i = 0; i < 100000; ++i)
    {
        std::ostringstream name;
        name << "Pad " << std::hex << names();
        flood.emplace_back("Keys/Soft Pad", name.str());
    }
    LegacyFixture::Concert(package, ConcertOf(flood));
    fixture.Zip("Flood");
    // A concert of a few presets padded past 16 MiB (with letters that do not pack much).
    const fs::path padded = fixture.Stage("Padded", "Padded.qplst");
    WritePreset(padded / "Playlist", "Live", "Keys", "Soft Pad");
    std::string padding(17u << 20, 'a');
    std::mt19937 letters(13);
    for (char& letter : padding)
        letter = char('a' + letters() % 26);
    LegacyFixture::Concert(padded, ConcertOf({{"Keys/Soft Pad", ""}}, "<!-- " + padding + " -->\n"));
    fixture.Zip("Padded");
    // A project beside them is imported as usual.
    const fs::path other = fixture.Stage("Small", "Small.qplst");
    WritePreset(other / "Playlist", "Live", "Keys", "Soft Pad");
    LegacyFixture::Concert(other, ConcertOf({{"Keys/Soft Pad", ""}}));
    fixture.Zip("Small");

    testsupport::LogLinesCapture log({"init"});
    LegacyProjects projects;
    ASSERT_TRUE(fixture.Importer().ImportProjects(projects));
    EXPECT_EQ(projects.size(), 1u);
    EXPECT_EQ(projects.count("Small"), 1u);
    EXPECT_FALSE(fs::exists(fixture.presets / "Orvella" / "Playlists" / "Flood"));
    EXPECT_EQ(RegularFilesBelow(fixture.presets), 1u);
    if (log.Active())
    {
        EXPECT_EQ(log.LinesWith("names more than 10000 presets; it is not imported").size(), 1u);
        EXPECT_EQ(log.LinesWith("Padded.qplst/Playlist/plugin.concert.xml is larger than 16777216 bytes").size(), 1u);
    }
    // Archived and cleared with the rest: the next start does not try it again.
    EXPECT_FALSE(fs::exists(fixture.projects));
    const std::set<std::string> entries = ArchiveEntries(fixture.data / "ProjectsBackup.zip");
    for (const char* name :
         {"projects/project_info.xml", "projects/Flood.qplst", "projects/Padded.qplst", "projects/Small.qplst"})
        EXPECT_EQ(entries.count(name), 1u) << name;

    // The same package through the playlist import of a folder (the console's import): refused.
    LegacyProjects direct;
    EXPECT_FALSE(fixture.Importer().ImportFolder("Flood", package.string(), direct));
    EXPECT_TRUE(direct.empty());
    EXPECT_EQ(RegularFilesBelow(fixture.presets), 1u);
}

TEST(LegacyImportBounds, CopiesLargerThanAnImportMayWriteAreRefusedBeforeTheFirst)
{
    SKIP_WITHOUT_ZIP();
    LegacyFixture fixture("legacy-large");
    const fs::path package = fixture.Stage("Big", "Big.qplst");
    // One preset of some 60 MB (a long comment of letters that do not pack much), named
    // under twenty names: 1.2 GB of copies.
    std::string comment(60u << 20, 'a');
    std::mt19937 letters(7);
    for (char& letter : comment)
        letter = char('a' + letters() % 26);
    WritePreset(package / "Playlist", "Live", "Keys", "Heavy", PresetTraits(), comment);
    ASSERT_GT(fs::file_size(package / "Playlist" / "Live" / "Keys" / "Heavy"), 60u << 20);
    std::vector<std::pair<std::string, std::string>> names;
    for (int i = 0; i < 20; ++i)
        names.emplace_back("Keys/Heavy", "Heavy " + std::to_string(i));
    LegacyFixture::Concert(package, ConcertOf(names));
    fixture.Zip("Big");

    testsupport::LogLinesCapture log({"init"});
    LegacyProjects projects;
    ASSERT_TRUE(fixture.Importer().ImportProjects(projects));
    EXPECT_TRUE(projects.empty());
    EXPECT_EQ(RegularFilesBelow(fixture.presets), 0u) << "no copy was made";
    if (log.Active())
    {
        const auto lines = log.LinesWith("more than an import may write");
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_NE(lines.front().find("the project is not imported"), std::string::npos) << lines.front();
    }
}

TEST(LegacyImportBounds, EveryEarlierBackupArchiveIsKept)
{
    SKIP_WITHOUT_ZIP();
    LegacyFixture fixture("legacy-backups");
    std::map<std::string, std::string> archived; // project file name to its bytes
    const auto importProject = [&](const std::string& name) {
        fs::create_directories(fixture.projects);
        WriteFileBytes((fixture.projects / "project_info.xml").string(), "");
        ZipOnePresetProject(fixture, name);
        archived["projects/" + name + ".qplst"] = ReadFileBytes((fixture.projects / (name + ".qplst")).string());
        LegacyProjects projects;
        EXPECT_TRUE(fixture.Importer().ImportProjects(projects));
        EXPECT_EQ(projects.count(name), 1u);
        EXPECT_FALSE(fs::exists(fixture.projects));
    };
    importProject("First");
    importProject("Second");
    // A link where the third would go, to a file outside: neither is written.
    const fs::path outside = fs::path(fixture.folder) / "outside" / "target.zip";
    fs::create_symlink(outside, fixture.data / "ProjectsBackup (2).zip");
    importProject("Third");

    const std::map<std::string, std::string> expected{
        {"ProjectsBackup.zip", "projects/First.qplst"},
        {"ProjectsBackup (1).zip", "projects/Second.qplst"},
        {"ProjectsBackup (3).zip", "projects/Third.qplst"},
    };
    for (const auto& [archive, project] : expected)
    {
        SCOPED_TRACE(archive);
        const fs::path path = fixture.data / archive;
        ASSERT_EQ(RunCommand("unzip -tq " + ShellQuote(path.string()) + " > /dev/null"), 0);
        EXPECT_EQ(ArchiveEntries(path), (std::set<std::string>{"projects/", "projects/project_info.xml", project}));
        // The project inside is the file the user had, whole.
        EXPECT_TRUE(CommandOutput("unzip -p " + ShellQuote(path.string()) + " " + ShellQuote(project)) ==
                    archived.at(project));
    }
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(fixture.data / "ProjectsBackup (2).zip")));
    EXPECT_FALSE(fs::exists(fs::symlink_status(outside)));
    for (const auto& entry : fs::directory_iterator(fixture.data))
        EXPECT_EQ(entry.path().filename().string().find(".partial-"), std::string::npos) << entry.path();
}

TEST(LegacyImportBounds, OddEntriesInTheProjectsFolderAreKeptAsideAndTheRestIsArchived)
{
    SKIP_WITHOUT_ZIP();
    LegacyFixture fixture("legacy-odd");
    ZipOnePresetProject(fixture, "Song");
    const std::string songArchive = ReadFileBytes((fixture.projects / "Song.qplst").string());
    WriteFileBytes((fixture.projects / "Broken.qplst").string(), "PK\x03\x04 not a whole archive");
    ASSERT_EQ(::mkfifo((fixture.projects / "Stuck.qplst").c_str(), 0600), 0);
    ASSERT_EQ(::mkfifo((fixture.projects / "notes").c_str(), 0600), 0);
    fs::create_symlink(testsupport::DeviceToLinkTo(fixture.folder + "/zero", "/dev/zero", 1, 5),
                       fixture.projects / "Zero.qplst");
    const fs::path elsewhere = fs::path(fixture.folder) / "outside" / "Linked.qplst";
    WriteFileBytes(elsewhere.string(), songArchive);
    fs::create_symlink(elsewhere, fixture.projects / "Linked.qplst");
    // 1.5 GB that take no room on the disk.
    const fs::path huge = fixture.projects / "Huge.qplst";
    WriteFileBytes(huge.string(), "");
    fs::resize_file(huge, 1536ull << 20);

    testsupport::LogLinesCapture log({"init"});
    LegacyProjects projects;
    ASSERT_TRUE(fixture.Importer().ImportProjects(projects));
    // The link to a readable archive is imported through it, the rest is refused with its reason.
    EXPECT_EQ(projects.count("Song"), 1u);
    EXPECT_EQ(projects.count("Linked"), 1u);
    EXPECT_EQ(projects.size(), 2u);
    if (log.Active())
    {
        for (const char* name : {"Broken", "Stuck", "Zero", "Huge"})
            EXPECT_EQ(log.LinesWith("Failed to unzip " + (fixture.projects / name).string() + ".qplst").size(), 1u)
                << name;
        EXPECT_EQ(log.LinesWith("Stuck.qplst ERROR CODE : the archive cannot be read: it is no regular file").size(),
                  1u);
        EXPECT_EQ(log.LinesWith("Huge.qplst ERROR CODE : the archive cannot be read: it is larger than").size(), 1u);
        const std::map<std::string, std::string> aside{{"Stuck.qplst", "it is no regular file"},
                                                       {"notes", "it is no regular file"},
                                                       {"Zero.qplst", "it is a link"},
                                                       {"Linked.qplst", "it is a link"},
                                                       {"Huge.qplst", "it is larger than"}};
        for (const auto& [name, reason] : aside)
            EXPECT_EQ(log.LinesWith("Cannot archive \"" + (fixture.projects / name).string() + "\": " + reason).size(),
                      1u)
                << name;
    }
    // What could not be read stays, alone, without the marker; the rest is archived and gone.
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(fixture.projects))
        left.insert(entry.path().filename().string());
    EXPECT_EQ(left, (std::set<std::string>{"Huge.qplst", "Linked.qplst", "Stuck.qplst", "Zero.qplst", "notes"}));
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(fixture.projects / "Stuck.qplst")));
    EXPECT_EQ(fs::file_size(huge), 1536ull << 20);
    EXPECT_EQ(ReadFileBytes(elsewhere.string()), songArchive) << "a link's target is not touched";
    const fs::path archive = fixture.data / "ProjectsBackup.zip";
    ASSERT_EQ(RunCommand("unzip -tq " + ShellQuote(archive.string()) + " > /dev/null"), 0);
    EXPECT_EQ(ArchiveEntries(archive), (std::set<std::string>{"projects/", "projects/project_info.xml",
                                                              "projects/Song.qplst", "projects/Broken.qplst"}));
    EXPECT_TRUE(CommandOutput("unzip -p " + ShellQuote(archive.string()) + " projects/Song.qplst") == songArchive);

    // The next start finds no marker: nothing is imported or archived again.
    LegacyProjects again;
    EXPECT_TRUE(fixture.Importer().ImportProjects(again));
    EXPECT_TRUE(again.empty());
    EXPECT_FALSE(fs::exists(fixture.data / "ProjectsBackup (1).zip"));
}

// A large file in the projects folder is streamed into the archive: it is kept
// whole (unzip's test passes, the size is all there) and the import's memory does
// not grow with it.
TEST(LegacyImportBounds, ALargeFileIsArchivedWholeInBoundedMemory)
{
    SKIP_WITHOUT_ZIP();
    LegacyFixture fixture("legacy-stream");
    ZipOnePresetProject(fixture, "Song");
    const std::uint64_t size = 900ull << 20;
    const fs::path large = fixture.projects / "Recording.wav";
    WriteFileBytes(large.string(), "RIFF");
    fs::resize_file(large, size);

    rusage before{};
    ::getrusage(RUSAGE_SELF, &before);
    LegacyProjects projects;
    ASSERT_TRUE(fixture.Importer().ImportProjects(projects));
    rusage after{};
    ::getrusage(RUSAGE_SELF, &after);
    EXPECT_EQ(projects.count("Song"), 1u);
    EXPECT_FALSE(fs::exists(fixture.projects));
    // The peak resident size (in KiB) grew by far less than the file.
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 128 * 1024) << "KiB more at the peak";

    const fs::path archive = fixture.data / "ProjectsBackup.zip";
    ASSERT_EQ(RunCommand("unzip -tq " + ShellQuote(archive.string()) + " > /dev/null"), 0);
    EXPECT_EQ(CommandOutput("unzip -Zl " + ShellQuote(archive.string()) +
                            " projects/Recording.wav | awk 'NR == 1 { print $4 }'"),
              std::to_string(size) + "\n");
    EXPECT_EQ(CommandOutput("unzip -p " + ShellQuote(archive.string()) + " projects/Recording.wav | head -c 4"),
              "RIFF");
}
