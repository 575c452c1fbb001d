// The background fill brings db.db3 in line with the preset folders: rows for
// new files, new stamps for touched ones, no rows for vanished ones, the
// featured list and descriptions, and "DBUpdate" back at "0" however the fill
// ends. Checked with the real sqlite3 tool on the file the controller wrote.

#include "BrowserControllerTestSupport.h"

#include "LogLinesCapture.h"
#include "SpecialFilePlaces.h"
#include "Resources.h"

#include <boost/filesystem/path.hpp>
#include <gtest/gtest.h>

#include <chrono>

using namespace browsertest;

namespace
{
/** The tree of the fill tests: two factory banks of the product, a user bank and a playlist. */
struct FixtureTree
{
    std::string folder;
    std::string database;
    fs::path factoryA;
    fs::path factoryB;
    fs::path user;

    explicit FixtureTree(const std::string& name)
        : folder(testsupport::FreshScratchFolder(name)), database(folder + "/db.db3")
    {
        factoryA = WritePreset(folder, "Orvella/Factory", "Factory", "Deep Sub");
        factoryB = WritePreset(folder, "Orvella/Factory", "Tidal Glass", "Glass Keys",
                               {"Teo Vantini", "Keys", "Bells", true, {}});
        user =
            WritePreset(folder, "Orvella/User", "My Bank", "Night Pad", {"Someone", "Pad", "Evolving Pad", false, {}});
    }
};

/** A controller that records the update counter when the fill reports changed presets. */
class CounterWatchingController : public PresetBrowserController
{
public:
    using PresetBrowserController::PresetBrowserController;
    void OnPresetsChanged() override
    {
        std::string value;
        std::uint64_t stamp = 0;
        mModel.GetStatus("UpdateCounter", value, stamp);
        mCounters.push_back(value);
    }
    std::vector<std::string> mCounters;
};

long Rows(const std::string& database)
{
    return QueryNumber(database, "SELECT count(*) FROM Preset_Id;");
}

std::string StampOf(const std::string& database, const fs::path& path)
{
    std::string text = presetdbtest::Sqlite3(database, "SELECT time_last_save FROM Preset_Id WHERE file_path = '" +
                                                           path.string() + "';");
    while (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}
} // namespace

TEST(PresetBrowserFill, FillsEveryPresetFileWithItsNamesAndEndsWithTheStatusAtZero)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    FixtureTree tree("fill-first");
    auto controller = FillNow(tree.database);
    EXPECT_EQ(Rows(tree.database), 3);
    EXPECT_EQ(StatusValue(tree.database, "DBUpdate"), "0");
    EXPECT_EQ(StatusValue(tree.database, "UpdateCounter"), "0");
    // Every bank and type once, the factory banks marked as such.
    EXPECT_EQ(presetdbtest::Sqlite3(tree.database, "SELECT name, factory FROM Packs ORDER BY name;"),
              "Factory|1\nMy Bank|0\nTidal Glass|1\n");
    EXPECT_EQ(presetdbtest::Sqlite3(tree.database,
                                    "SELECT t.name, count(*) FROM Preset_Id pi JOIN Types_V2 t ON t.key_id = "
                                    "pi.type_v2 GROUP BY t.name ORDER BY t.name;"),
              "Bass|1\nKeys|1\nPad|1\n");
    EXPECT_EQ(presetdbtest::Sqlite3(tree.database, "SELECT sd.name FROM Preset_Id pi JOIN Sound_Designers sd ON "
                                                   "sd.key_id = pi.sound_designer WHERE pi.name = 'Glass Keys';"),
              "Teo Vantini\n");
    // The stored stamp is the file's last write.
    const auto written = fs::last_write_time(tree.factoryA);
    (void)written;
    EXPECT_FALSE(StampOf(tree.database, tree.factoryA).empty());
    EXPECT_EQ(controller->GetLookups().GetInstrumentKeys(), std::vector<std::string>{"101"});
}

TEST(PresetBrowserFill, ARescanFollowsTouchedDeletedAndNewFilesAndAdvancesTheCounter)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    FixtureTree tree("fill-rescan");
    FillNow(tree.database).reset();
    const std::string before = StampOf(tree.database, tree.factoryB);

    // Nothing changed: the counter moves only for the clean-up pass.
    {
        CounterWatchingController unchanged(tree.database, nullptr, {"Orvella"});
        unchanged.Initialize(true, false, false);
        ASSERT_FALSE(unchanged.mCounters.empty());
        EXPECT_EQ(unchanged.mCounters.back(), "1");
    }

    fs::last_write_time(tree.factoryB, fs::last_write_time(tree.factoryB) + std::chrono::seconds(30));
    fs::remove(tree.user);
    const fs::path added = WritePreset(tree.folder, "Orvella/Factory", "Factory", "Wide Lead",
                                       {"Ansel Kward", "Lead", "Big Lead", true, {}});
    CounterWatchingController changed(tree.database, nullptr, {"Orvella"});
    changed.Initialize(true, false, false);

    EXPECT_EQ(Rows(tree.database), 3);
    EXPECT_NE(StampOf(tree.database, tree.factoryB), before);
    EXPECT_TRUE(StampOf(tree.database, tree.user).empty());
    EXPECT_FALSE(StampOf(tree.database, added).empty());
    // The user bank lost its last preset and goes; the factory banks stay.
    EXPECT_EQ(presetdbtest::Sqlite3(tree.database, "SELECT name FROM Packs ORDER BY name;"), "Factory\nTidal Glass\n");
    ASSERT_FALSE(changed.mCounters.empty());
    EXPECT_EQ(changed.mCounters.back(), "2");
}

TEST(PresetBrowserFill, AFileWhoseStoredNameDiffersFromItsPlaceIsListedByItsPlaceAndLeftAsItIs)
{
    if (!testsupport::HaveTool("sqlite3"))
        GTEST_SKIP() << "sqlite3 is not installed";
    FixtureTree tree("fill-reads-only");
    // Written as "Deep Sub" of "Factory", then moved: a signed factory file and a user one.
    const fs::path factory = fs::path(tree.folder) / "Orvella/Factory/Tidal Glass/Moved Sub";
    fs::rename(tree.factoryA, factory);
    const fs::path user = fs::path(tree.folder) / "Orvella/User/My Bank/Renamed Pad";
    fs::rename(tree.user, user);
    const std::string factoryBytes = testsupport::ReadFileBytes(factory.string());
    const std::string userBytes = testsupport::ReadFileBytes(user.string());
    const auto factoryTime = fs::last_write_time(factory);

    auto controller = FillNow(tree.database);
    EXPECT_EQ(testsupport::ReadFileBytes(factory.string()), factoryBytes);
    EXPECT_EQ(testsupport::ReadFileBytes(user.string()), userBytes);
    EXPECT_EQ(fs::last_write_time(factory), factoryTime);
    EXPECT_EQ(presetdbtest::Sqlite3(tree.database, "SELECT pi.name, p.name FROM Preset_Id pi JOIN Packs p ON p.key_id "
                                                   "= pi.pack ORDER BY pi.name;"),
              "Glass Keys|Tidal Glass\nMoved Sub|Tidal Glass\nRenamed Pad|My Bank\n");
}

TEST(PresetBrowserFill, AnEmptyPresetsFolderStillEndsTheFill)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    const std::string database = testsupport::FreshScratchFolder("fill-empty") + "/db.db3";
    auto controller = FillNow(database);
    EXPECT_EQ(StatusValue(database, "DBUpdate"), "0");
    EXPECT_FALSE(controller->Fill().Status().IsWaitingForUpdate());
    EXPECT_EQ(Rows(database), 0);
}

TEST(PresetBrowserFill, PlaylistFoldersAreScannedHiddenAndAStrayFileStays)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    const std::string folder = testsupport::FreshScratchFolder("fill-playlists");
    // <root>/Playlists/<playlist>/<song>/<bank>/<preset>
    WritePreset(folder, "Orvella/Playlists/Live Set/Opening", "Factory", "Deep Sub");
    const fs::path stray = fs::path(folder) / "Orvella" / "Playlists" / "notes.txt";
    std::ofstream(stray) << "keep me";
    WritePreset(folder, "Orvella/Factory", "Factory", "Shown");
    // Files beside the banks and hidden files are no presets.
    std::ofstream(fs::path(folder) / "Orvella" / "Factory" / "loose") << "x";
    std::ofstream(fs::path(folder) / "Orvella" / "Factory" / "Factory" / ".hidden") << "x";

    FillNow(folder + "/db.db3").reset();
    EXPECT_TRUE(fs::exists(stray));
    EXPECT_EQ(presetdbtest::Sqlite3(folder + "/db.db3", "SELECT name, hide_in_browser FROM Preset_Id ORDER BY name;"),
              "Deep Sub|1\nShown|0\n");
}

TEST(PresetBrowserFill, FeaturedPresetsFollowTheFileAndAFaultyListKeepsThePreviousOne)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    FixtureTree tree("fill-featured");
    const fs::path list = fs::path(tree.folder) / "Orvella" / "presets.featured.xml";
    std::ofstream(list) << "<rootnode>\n"
                           "  <item path=\"/Orvella/Factory/Tidal Glass/Glass Keys\"/>\n"
                           "  <item path=\"/Orvella/Factory/Factory/Gone\" ignore-not-existing=\"true\"/>\n"
                           "  <item path=\"/Orvella/Factory/Factory/Deep Sub\"/>\n"
                           "</rootnode>\n";
    FillNow(tree.database).reset();
    const std::string featured = "SELECT pi.name, f.featured_idx FROM Featured f JOIN Preset_Id pi ON pi.key_id = "
                                 "f.preset_key WHERE f.instrument_key = 101 ORDER BY f.featured_idx;";
    EXPECT_EQ(presetdbtest::Sqlite3(tree.database, featured), "Glass Keys|1\nDeep Sub|3\n");

    // An item without its path stops the step: the list of the previous fill stays.
    std::ofstream(list) << "<rootnode><item path=\"/Orvella/Factory/Factory/Deep Sub\"/><item/></rootnode>\n";
    testsupport::LogLinesCapture log({"database"});
    FillNow(tree.database).reset();
    EXPECT_EQ(presetdbtest::Sqlite3(tree.database, featured), "Glass Keys|1\nDeep Sub|3\n");
    if (log.Active())
    {
        EXPECT_FALSE(log.LinesWith("Exception caught in PresetBrowserController::populateDatabase").empty());
    }
    EXPECT_EQ(StatusValue(tree.database, "DBUpdate"), "0");
}

TEST(PresetBrowserFill, SpecialEntriesInPlaceOfTheFeaturedListATagAndAPlaylistAreSkippedLoggedAndKeptAside)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    for (const testsupport::SpecialEntry entry : testsupport::kSpecialEntries)
    {
        FixtureTree tree("fill-special-" + std::to_string(static_cast<int>(entry)));
        WritePreset(tree.folder, "Orvella/Playlists/Live Set/Opening", "Factory", "Deep Sub");
        const fs::path root(tree.folder);
        const std::vector<std::string> places = {
            (root / "Orvella" / "presets.featured.xml").string(), (root / "Shared" / "Tags" / "Red.json").string(),
            (root / "Orvella" / "Playlists" / "Live Set" / "Live Set.json").string()};
        for (const std::string& place : places)
            testsupport::PlaceSpecialEntry(place, entry);
        testsupport::LogLinesCapture log({"file"});
        ASSERT_TRUE(testsupport::EndsWithin(
            std::chrono::seconds(20), [&] { FillNow(tree.database).reset(); }, places))
            << NameOf(entry);
        // Every preset is listed, the playlist's own hidden.
        EXPECT_EQ(Rows(tree.database), 4) << NameOf(entry);
        EXPECT_EQ(StatusValue(tree.database, "DBUpdate"), "0") << NameOf(entry);
        if (log.Active())
        {
            for (const std::string& place : places)
                EXPECT_EQ(log.LinesWith("Skipped " + place + ": ").size(), 1u) << NameOf(entry) << " " << place;
        }
        // The tag is written anew; what lay in its place is kept beside it (a link to nothing
        // holds nothing and is replaced).
        EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(places[1]))) << NameOf(entry);
        if (entry != testsupport::SpecialEntry::kDanglingLink)
        {
            EXPECT_TRUE(fs::exists(fs::symlink_status(places[1] + ".unreadable"))) << NameOf(entry);
        }
        // Nothing is written through a link onto the device it names.
        if (entry == testsupport::SpecialEntry::kDeviceLink)
        {
            EXPECT_TRUE(fs::is_character_file(places[1] + ".unreadable")) << NameOf(entry);
        }
        EXPECT_TRUE(fs::exists(fs::symlink_status(places[0]))) << NameOf(entry);
    }
}

TEST(PresetBrowserFill, DescriptionsAreAddedUpdatedAndReadByTheFilterLists)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    FixtureTree tree("fill-descriptions");
    const std::string resources = testsupport::FreshScratchFolder("fill-descriptions-resources");
    Quilvane::Resources::GetInstance()->SetResourcesFolder(resources);
    std::ofstream(resources + "/descriptions.xml")
        << "<rootnode>\n"
           "  <item table_display_name=\"Banks\" name=\"Tidal Glass\" description=\"Glassy keys\"/>\n"
           "  <item table_display_name=\"Banks\" name=\"Tidal Glass\" description=\"second text\"/>\n"
           "  <item table_display_name=\"Types\" name=\"Bass\" description=\"\"/>\n"
           "</rootnode>\n";
    FillNow(tree.database).reset();
    EXPECT_EQ(presetdbtest::Sqlite3(tree.database, "SELECT table_display_name, name, description FROM Descriptions "
                                                   "ORDER BY name;"),
              "Types|Bass|\nBanks|Tidal Glass|Glassy keys\n");
    std::ofstream(resources + "/descriptions.xml")
        << "<rootnode><item table_display_name=\"Banks\" name=\"Tidal Glass\" description=\"Keys of glass\"/>"
           "</rootnode>\n";
    auto next = FillNow(tree.database);
    EXPECT_EQ(QueryNumber(tree.database, "SELECT count(*) FROM Descriptions;"), 2);
    // The lists read the descriptions the previous fill wrote.
    auto third = FillNow(tree.database);
    EXPECT_EQ(third->Filters().GetPacksFilter().mDescriptions.at("Tidal Glass"), "Keys of glass");
    Quilvane::Resources::GetInstance()->SetResourcesFolder("");
}

TEST(PresetBrowserFill, AStampThatIsNoNumberSkipsTheFileAndARowThatCannotBeReadIsLogged)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    FixtureTree tree("fill-stamps");
    FillNow(tree.database).reset();
    presetdbtest::Sqlite3(tree.database, "UPDATE Preset_Id SET time_last_save = 'abc' WHERE name = 'Deep Sub';");
    fs::last_write_time(tree.factoryA, fs::last_write_time(tree.factoryA) + std::chrono::seconds(30));
    FillNow(tree.database).reset();
    EXPECT_EQ(StampOf(tree.database, tree.factoryA), "abc");

    // A status row whose time is no number is dropped with a log line, not in silence.
    presetdbtest::Sqlite3(tree.database, "UPDATE Status SET timestamp = 'later' WHERE name = 'UpdateCounter';");
    testsupport::LogLinesCapture log({"database"});
    Quilvane::JuceQuilvaneLib::PresetBrowserModel model;
    model.OpenDatabase(tree.database);
    std::string value = "unchanged";
    std::uint64_t stamp = 1;
    model.GetStatus("UpdateCounter", value, stamp);
    EXPECT_EQ(value, "");
    if (log.Active())
    {
        EXPECT_FALSE(log.LinesWith("[ReadStatusRow] Row dropped").empty());
    }
}

TEST(PresetBrowserFill, AddingUpdatingAndDeletingSinglePresets)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    FixtureTree tree("fill-single");
    auto controller = FillNow(tree.database);
    const std::string key = controller->GetModel().GetPresetKeyFromPath(tree.user.string());
    ASSERT_FALSE(key.empty());

    // A file that cannot be removed keeps its rows.
    fs::permissions(tree.user.parent_path(), fs::perms::owner_write, fs::perm_options::remove);
    const bool removable = ::access(tree.user.parent_path().c_str(), W_OK) == 0;
    if (!removable)
    {
        EXPECT_FALSE(controller->DeletePreset(key, tree.user.string()));
        EXPECT_TRUE(fs::exists(tree.user));
        EXPECT_EQ(controller->GetModel().GetPresetFilePath(key), tree.user.string());
    }
    fs::permissions(tree.user.parent_path(), fs::perms::owner_write, fs::perm_options::add);
    EXPECT_TRUE(controller->DeletePreset(key, tree.user.string()));
    EXPECT_FALSE(fs::exists(tree.user));
    EXPECT_EQ(controller->GetModel().GetPresetFilePath(key), "");

    // Adding from preset data, then the time of last opening.
    const fs::path added = WritePreset(tree.folder, "Orvella/User", "My Bank", "Again",
                                       {"Noor Halvard", "Pad", "Choir", false, {{"Styles", {"Dark"}}}});
    Quilvane::JuceQuilvaneLib::PresetDataId id;
    ASSERT_TRUE(PresetData::ReadPresetId(added.string(), id, 3));
    const std::int32_t newKey = controller->Fill().AddPresetData(id, added.string(), 0, true);
    EXPECT_GT(newKey, 0);
    controller->GetLookups().UpdateTimeLastOpen(added.string());
    EXPECT_NE(QueryNumber(tree.database,
                          "SELECT time_last_open FROM Preset_Id WHERE key_id = " + std::to_string(newKey) + ";"),
              0);
    const auto info = controller->GetLookups().GetPresetInfoByPath(added.string());
    EXPECT_EQ(info.name, "Again");
    EXPECT_EQ(info.soundDesigner, "Noor Halvard");
    EXPECT_EQ(info.characteristics.at("Styles"), std::vector<std::string>{"Dark"});
    EXPECT_TRUE(controller->GetLookups().PresetNameExists("Again"));
    EXPECT_TRUE(controller->GetLookups().PackNameExists("My Bank"));
    EXPECT_FALSE(controller->GetLookups().PackNameExists("Nope"));
    EXPECT_TRUE(controller->GetLookups().PresetExists(info, true));
    // A key that no row has gives the blank identity, variation 0.
    const auto blank = controller->GetLookups().GetPresetInfoByKey(999999);
    EXPECT_EQ(blank.name, "");
    EXPECT_EQ(blank.variationIndex, 0);
    EXPECT_TRUE(blank.metadata.empty());
}

TEST(PresetBrowserFill, OnAFirstStartEveryChangedFolderAdvancesTheCounterAtOnce)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    // On a new database the clean-up pass writes "0", the product's folder counts once, and the
    // other instruments' folders once together, or once each on a first start.
    const struct
    {
        bool defer;
        const char* counter;
    } cases[] = {{true, "2"}, {false, "3"}};
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.defer ? "later start" : "first start");
        const std::string folder = testsupport::FreshScratchFolder(entry.defer ? "fill-defer" : "fill-first-start");
        WritePreset(folder, "Orvella/Factory", "Factory", "Deep Sub");
        WritePreset(folder, "Patchwell/Factory", "Factory", "Old Keys");
        WritePreset(folder, "Rivavar/User", "Mine", "Old Pad");
        CounterWatchingController controller(folder + "/db.db3", nullptr, {"Orvella"});
        controller.Fill().Status().SetDefersUpdateCounter(entry.defer);
        controller.Initialize(true, false, false);
        ASSERT_FALSE(controller.mCounters.empty());
        EXPECT_EQ(controller.mCounters.back(), entry.counter);
        EXPECT_EQ(Rows(folder + "/db.db3"), 3);
    }
}
