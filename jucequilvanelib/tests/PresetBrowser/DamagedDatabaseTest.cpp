// A db.db3 that fails its checks at start (cut short, overwritten, a table or
// column gone, a foreign layout under the current version) is kept aside as
// "db.db3.broken-<time>" byte for byte and built again by the fill from the
// preset files, with the like and the tag that live in files. The database is
// a real SQLite file; the sqlite3 tool damages it and reads the result.

#include "BrowserControllerTestSupport.h"

#include "LogLinesCapture.h"
#include "PresetBrowser/TagsAndPlaylists.h"

#include "ExternalTool.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <random>

using namespace browsertest;
using testsupport::ReadFileBytes;
using testsupport::WriteFileBytes;

namespace
{
/** A filled database over two presets, one liked and tagged "Blue" by the browser itself. */
struct DamagedDatabaseFolder
{
    std::string folder;
    std::string database;
    fs::path liked;

    explicit DamagedDatabaseFolder(const std::string& name)
        : folder(testsupport::FreshScratchFolder(name)), database(folder + "/db.db3")
    {
        liked = WritePreset(folder, "Orvella/Factory", "Factory", "Deep Sub");
        WritePreset(folder, "Orvella/Factory", "Factory", "Glass Keys");
        auto controller = FillNow(database);
        const std::string key = controller->GetModel().GetPresetKeyFromPath(liked.string());
        EXPECT_TRUE(controller->Likes().SetFavorite(key, true, false, -1, true));
        EXPECT_EQ(controller->mTagsController->AddPresetsToTag({liked.string()}, "Blue"), 1);
    }

    /** The files beside the database whose name starts with "db.db3.broken-". */
    std::vector<fs::path> SetAside() const
    {
        std::vector<fs::path> found;
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().filename().string().rfind("db.db3.broken-", 0) == 0)
                found.push_back(entry.path());
        return found;
    }
};

/** Overwrites `count` bytes from `offset` (to the end when count is 0) with seeded noise. */
void OverwriteWithNoise(const std::string& path, std::size_t offset, std::size_t count)
{
    std::string bytes = ReadFileBytes(path);
    std::mt19937 noise(74);
    const std::size_t end = count == 0 ? bytes.size() : std::min(bytes.size(), offset + count);
    for (std::size_t i = offset; i < end; ++i)
        bytes[i] = static_cast<char>(noise() & 0xFF);
    WriteFileBytes(path, bytes);
}

struct Damage
{
    const char* what;
    std::function<void(const std::string&)> apply;
    const char* reason; // part of the logged reason
};
} // namespace

class DamagedDatabase : public MessageManagerTest
{
};

TEST_F(DamagedDatabase, AFileThatFailsItsChecksIsKeptAsideAndBuiltAgainFromTheFiles)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    const auto sql = [](const std::string& statements) {
        return [statements](const std::string& path) { presetdbtest::Sqlite3(path, statements); };
    };
    const Damage damages[] = {
        {"cut to its header", [](const std::string& path) { fs::resize_file(path, 100); }, "cannot be read"},
        {"cut in half", [](const std::string& path) { fs::resize_file(path, fs::file_size(path) / 2); },
         "cannot be read"},
        {"noise throughout", [](const std::string& path) { OverwriteWithNoise(path, 0, 0); }, "cannot be read"},
        {"noise over its second page", [](const std::string& path) { OverwriteWithNoise(path, 4096, 4096); },
         "cannot be read"},
        {"a table dropped", sql("DROP TABLE Preset_Tags_V2;"), "it has no table Preset_Tags_V2"},
        {"a column dropped", sql("ALTER TABLE Preset_Id DROP COLUMN comment;"), "has no column comment"},
        {"another layout under the current version",
         sql("DROP TABLE Tags_V2; CREATE TABLE Tags_V2 (key_id INTEGER PRIMARY KEY, label TEXT);"),
         "its table Tags_V2 has no column"},
        {"another program's table under a newer version",
         [](const std::string& path) {
             fs::remove(path);
             presetdbtest::Sqlite3(path, "PRAGMA journal_mode = WAL; CREATE TABLE Preset_Id (key_id INTEGER PRIMARY "
                                         "KEY, old_column TEXT); INSERT INTO Preset_Id (old_column) VALUES ('old "
                                         "row'); PRAGMA user_version = 51;");
         },
         "it has no table"},
    };
    for (const Damage& damage : damages)
    {
        SCOPED_TRACE(damage.what);
        DamagedDatabaseFolder files(std::string("damaged-db-") + std::to_string(&damage - damages));
        ASSERT_EQ(presetdbtest::Sqlite3(files.database, "PRAGMA wal_checkpoint(TRUNCATE);"), "0|0|0\n");
        damage.apply(files.database);
        const std::string damaged = ReadFileBytes(files.database);

        testsupport::LogLinesCapture log({"database"});
        FillNow(files.database).reset();

        const std::vector<fs::path> aside = files.SetAside();
        ASSERT_EQ(aside.size(), 1u);
        EXPECT_TRUE(ReadFileBytes(aside.front().string()) == damaged) << "kept as it was";
        EXPECT_EQ(presetdbtest::Sqlite3(files.database, "PRAGMA quick_check; PRAGMA user_version;"), "ok\n50\n");
        EXPECT_EQ(QueryNumber(files.database, "SELECT COUNT(*) FROM Preset_Id;"), 2);
        EXPECT_EQ(presetdbtest::Sqlite3(files.database, "SELECT name FROM Preset_Id WHERE favorite = 1;"),
                  "Deep Sub\n");
        EXPECT_EQ(presetdbtest::Sqlite3(files.database,
                                        "SELECT pi.name FROM Preset_Tags_V2 pt JOIN Tags_V2 t ON t.key_id = "
                                        "pt.tag_key JOIN Preset_Id pi ON pi.key_id = pt.preset_key WHERE t.name = "
                                        "'Blue';"),
                  "Deep Sub\n");
        if (log.Active())
        {
            const auto lines = log.LinesWith("\"" + files.database + "\" fails its checks (");
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines.front().find(damage.reason), std::string::npos) << lines.front();
            EXPECT_NE(lines.front().find(aside.front().string()), std::string::npos) << lines.front();
        }

        // The next start finds a sound file and sets nothing more aside.
        FillNow(files.database).reset();
        EXPECT_EQ(files.SetAside().size(), 1u);
    }
}

TEST_F(DamagedDatabase, SoundFilesStayWhereTheyAre)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    const Damage kept[] = {
        {"as the fill left it", [](const std::string&) {}, ""},
        // A newer version's tables and columns of its own are no damage.
        {"a newer version with a table and a column of its own",
         [](const std::string& path) {
             presetdbtest::Sqlite3(path, "CREATE TABLE Later (x INTEGER); ALTER TABLE Preset_Id ADD COLUMN later "
                                         "TEXT; PRAGMA user_version = 51;");
         },
         ""},
    };
    for (const Damage& file : kept)
    {
        SCOPED_TRACE(file.what);
        DamagedDatabaseFolder files(std::string("sound-db-") + std::to_string(&file - kept));
        file.apply(files.database);
        const std::string version = presetdbtest::Sqlite3(files.database, "PRAGMA user_version;");
        FillNow(files.database).reset();
        EXPECT_TRUE(files.SetAside().empty());
        EXPECT_EQ(presetdbtest::Sqlite3(files.database, "PRAGMA user_version;"), version);
        EXPECT_EQ(QueryNumber(files.database, "SELECT COUNT(*) FROM Preset_Id;"), 2);
    }

    // An empty file is a new database, not a damaged one.
    const std::string path = testsupport::FreshScratchFolder("empty-db") + "/db.db3";
    WriteFileBytes(path, "");
    FillNow(path).reset();
    EXPECT_EQ(presetdbtest::Sqlite3(path, "PRAGMA user_version;"), "50\n");
    EXPECT_FALSE(fs::exists(fs::path(path).parent_path() / "db.db3.broken-"));
    for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path()))
        EXPECT_EQ(entry.path().filename().string().find(".broken-"), std::string::npos) << entry.path();
}
