// What the browser does with its result rows: a failing query keeps them, the
// shuffle reorders them, steps wrap and accumulate encoder turns, a chosen row
// becomes one load request to a real preset manager and the current row when
// the manager reports the load; likes go into the files first (a factory
// file stays byte for byte as installed) and then into the rows.

#include "BrowserControllerTestSupport.h"

#include "LogLinesCapture.h"
#include "Preset/IPresetManager.h"
#include "Preset/PresetLoader.h"

#include <boost/filesystem/path.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include "PresetBrowser/BrowserViewState.h"

using namespace browsertest;
using Quilvane::JuceQuilvaneLib::BasicPresetManager;
using Quilvane::JuceQuilvaneLib::PresetBrowserModel;
using Quilvane::JuceQuilvaneLib::PresetDataId;
using Quilvane::JuceQuilvaneLib::PresetToLoadInfo;

namespace
{
/** The library's own manager (it loads on the calling thread), recording each request. */
class RecordingManager : public BasicPresetManager
{
public:
    void RequestPresetLoad(const PresetToLoadInfo& request) override
    {
        mRequests.push_back(request);
        BasicPresetManager::RequestPresetLoad(request);
    }
    void NotifyBeforePresetStep() override { ++mPreLoads; }
    PresetBrowserController* GetBrowserController() const override { return mBrowser; }

    std::vector<PresetToLoadInfo> mRequests;
    int mPreLoads = 0;
    PresetBrowserController* mBrowser = nullptr;
};

/** Three factory presets, one user preset. */
struct StepFixture
{
    std::string folder;
    std::string database;
    fs::path factory;
    fs::path user;
    RecordingManager manager;
    std::unique_ptr<PresetBrowserController> controller;

    explicit StepFixture(const std::string& name) : folder(testsupport::FreshScratchFolder(name))
    {
        database = folder + "/db.db3";
        WritePreset(folder, "Orvella/Factory", "Factory", "Alpha");
        factory = WritePreset(folder, "Orvella/Factory", "Factory", "Beta");
        WritePreset(folder, "Orvella/Factory", "Tidal Glass", "Gamma");
        user = WritePreset(folder, "Orvella/User", "My Bank", "Omega", {"Someone", "Pad", "Evolving Pad", false, {}});
        manager.mPresetsFolder = folder;
        controller = std::make_unique<PresetBrowserController>(database, &manager, std::vector<std::string>{"Orvella"});
        manager.mBrowser = controller.get();
        controller->Initialize(true, false, false);
        controller->RunFilterQuery(true, true);
    }
    PresetBrowserModel& Model() { return controller->GetModel(); }
    std::string PendingName() { return Model().mRows[static_cast<std::size_t>(Model().mPendingRow)].mId.name; }
};

std::string FileBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

long FavoriteOf(const std::string& database, const std::string& name)
{
    return QueryNumber(database, "SELECT favorite FROM Preset_Id WHERE name = '" + name + "';");
}
} // namespace

TEST(PresetBrowserSteps, AFailingQueryKeepsTheRowsAndSaysSo)
{
    StepFixture fixture("steps-failure");
    ASSERT_EQ(fixture.Model().mRows.size(), 4u);
    testsupport::LogLinesCapture log({"database"});
    fixture.controller->mExtraCondition = "metadata.no_such_column = 1";
    fixture.controller->RunFilterQuery(true, true);
    EXPECT_EQ(fixture.Model().mRows.size(), 4u);
    if (log.Active())
    {
        EXPECT_FALSE(log.LinesWith("the previous 4 result rows stay").empty());
    }
    // A good statement afterwards replaces them again.
    fixture.controller->mExtraCondition.clear();
    fixture.controller->Filters().GetTypesFilter().SetSelection({"Pad"}, false);
    fixture.controller->RunFilterQuery(true, true);
    ASSERT_EQ(fixture.Model().mRows.size(), 1u);
    EXPECT_EQ(fixture.Model().mRows.front().mId.name, "Omega");
}

TEST(PresetBrowserSteps, ShuffleKeepsTheSetAndChangesTheOrder)
{
    StepFixture fixture("steps-shuffle");
    const auto names = [&fixture] {
        std::vector<std::string> list;
        for (const auto& row : fixture.Model().mRows)
            list.push_back(row.mId.name);
        return list;
    };
    const std::vector<std::string> ordered = names();
    fixture.controller->GetFilterQuery().SetShuffle(true);
    std::set<std::vector<std::string>> orders;
    for (int run = 0; run < 40; ++run)
    {
        fixture.controller->RunFilterQuery(true, true);
        std::vector<std::string> shuffled = names();
        orders.insert(shuffled);
        std::sort(shuffled.begin(), shuffled.end());
        EXPECT_EQ(shuffled, ordered);
    }
    EXPECT_GT(orders.size(), 3u);
}

TEST(PresetBrowserSteps, StepsWrapAndEncoderTurnsAccumulate)
{
    StepFixture fixture("steps-wrap");
    PresetBrowserController& browser = *fixture.controller;
    ASSERT_EQ(fixture.Model().mRows.size(), 4u);
    browser.Stepping().BrowseStep(-1, 0.0f);
    EXPECT_EQ(fixture.Model().mPendingRow, 3) << "one step back from the first row wraps to the last";
    browser.Stepping().BrowseStep(1, 0.0f);
    EXPECT_EQ(fixture.Model().mPendingRow, 0) << "one step on from the last row wraps to the first";
    EXPECT_EQ(browser.Stepping().BrowseStep(0, 0.2f).name, "Alpha");
    EXPECT_EQ(browser.Stepping().BrowseStep(0, 0.2f).name, "Alpha");
    EXPECT_EQ(fixture.Model().mPendingRow, 0);
    EXPECT_EQ(browser.Stepping().BrowseStep(0, 0.2f).name, "Beta") << "the third move of 0.2 makes one step";
    EXPECT_NEAR(browser.Browsing().GetEncoderRemainder(), -0.4f, 1e-5f);
    EXPECT_TRUE(fixture.manager.mRequests.empty()) << "browsing loads nothing";
}

TEST(PresetBrowserSteps, HighlightingTheFirstResultMovesTheSelectionAndLoadsNothing)
{
    StepFixture fixture("steps-first");
    PresetBrowserController& browser = *fixture.controller;
    browser.Stepping().BrowseStep(2, 0.0f);
    ASSERT_EQ(fixture.PendingName(), "Gamma");
    browser.Stepping().HighlightFirstResult();
    EXPECT_EQ(fixture.Model().mPendingRow, 0);
    EXPECT_EQ(fixture.PendingName(), "Alpha");
    EXPECT_TRUE(fixture.manager.mRequests.empty()) << "the first result is highlighted, not loaded";
    // Without results the selection stays as it was.
    fixture.controller->mExtraCondition = "1 = 0";
    browser.RunFilterQuery(true, true);
    ASSERT_TRUE(fixture.Model().mRows.empty());
    const std::int32_t before = fixture.Model().mPendingRow;
    browser.Stepping().HighlightFirstResult();
    EXPECT_EQ(fixture.Model().mPendingRow, before);
    EXPECT_TRUE(fixture.manager.mRequests.empty());
}

TEST(PresetBrowserSteps, AChosenRowIsOneLoadRequestAndBecomesCurrentWhenReported)
{
    StepFixture fixture("steps-load");
    PresetBrowserController& browser = *fixture.controller;
    EXPECT_FALSE(browser.Stepping().LoadPresetAtIndex(-1));
    EXPECT_FALSE(browser.Stepping().LoadPresetAtIndex(4));
    EXPECT_TRUE(fixture.manager.mRequests.empty());
    ASSERT_TRUE(browser.Stepping().LoadPresetAtIndex(1));
    ASSERT_EQ(fixture.manager.mRequests.size(), 1u);
    const PresetToLoadInfo& request = fixture.manager.mRequests.front();
    EXPECT_EQ(request.mPath, fixture.factory.string());
    EXPECT_EQ(request.mSlot, 0);
    EXPECT_EQ(request.mInstrumentIndex, 101u);
    EXPECT_EQ(fixture.manager.mPreLoads, 1);
    EXPECT_EQ(fixture.manager.GetCurrentPresetData().id.name, "Beta") << "the real loader applied it";
    // The manager reports the load; the row is found again by its file after a new query.
    fixture.controller->Filters().GetTypesFilter().SetSelection({"Bass"}, false);
    browser.RunFilterQuery(true, true);
    browser.Stepping().NotifyPresetLoaded(false);
    EXPECT_EQ(fixture.Model().mCurrentPath, fixture.factory.string());
    EXPECT_EQ(fixture.Model().mCurrentRow, 1);
    EXPECT_EQ(fixture.Model().mCurrentId.name, "Beta");
    // The pending row is loaded by LoadSelectedPreset; without one the current row reloads.
    browser.Stepping().BrowseStep(1, 0.0f);
    EXPECT_EQ(fixture.PendingName(), "Gamma");
    browser.Stepping().LoadSelectedPreset();
    ASSERT_EQ(fixture.manager.mRequests.size(), 2u);
    EXPECT_EQ(fixture.Model().mCurrentId.name, "Gamma");
    EXPECT_EQ(fixture.Model().mPendingRow, -1);
    browser.Stepping().LoadSelectedPreset();
    ASSERT_EQ(fixture.manager.mRequests.size(), 3u);
    EXPECT_EQ(fixture.manager.mRequests.back().mPath, fixture.Model().mCurrentPath);
    // A relative path that names nothing is taken under the presets folder.
    EXPECT_TRUE(browser.Stepping().LoadPresetFromPath(0, 0, "Orvella/User/My Bank/Omega", 3));
    EXPECT_EQ(fixture.manager.mRequests.back().mPath, fixture.user.string());
    EXPECT_EQ(fixture.manager.mRequests.back().mReadOptions, 1);
    EXPECT_FALSE(browser.Stepping().LoadPresetFromPath(0, 0, "", 3));
}

TEST(PresetBrowserSteps, PreviousAndNextWrapOnlyWhenAsked)
{
    StepFixture fixture("steps-next");
    PresetBrowserController& browser = *fixture.controller;
    EXPECT_EQ(browser.Stepping().SelectNextPreset(false), 0) << "without a current preset the first row";
    EXPECT_EQ(browser.Stepping().SelectPreviousPreset(false), 0) << "stays on the first row";
    EXPECT_EQ(fixture.Model().mCurrentId.name, "Alpha");
    EXPECT_EQ(browser.Stepping().SelectPreviousPreset(true), 3);
    EXPECT_EQ(browser.Stepping().SelectNextPreset(false), -1);
    EXPECT_EQ(fixture.Model().mCurrentRow, 3);
    EXPECT_EQ(browser.Stepping().SelectNextPreset(true), 0);
    EXPECT_EQ(fixture.Model().mCurrentId.name, "Alpha");
}

TEST(PresetBrowserSteps, LikingAUserPresetRewritesItsFileAndRow)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    StepFixture fixture("likes-user");
    PresetBrowserController& browser = *fixture.controller;
    const std::string key = fixture.Model().GetPresetKeyFromPath(fixture.user.string());
    ASSERT_FALSE(key.empty());
    ASSERT_TRUE(browser.Likes().SetFavorite(key, true, false, -1, true));
    PresetData reread;
    ASSERT_TRUE(Quilvane::JuceQuilvaneLib::ReadPresetFile(reread, fixture.user.string(), 0));
    EXPECT_TRUE(reread.id.isFavorite);
    EXPECT_FLOAT_EQ(reread.values.at("Master Volume"), 0.5f) << "the whole record was written back";
    EXPECT_EQ(reread.id.type, "Pad");
    EXPECT_EQ(FavoriteOf(fixture.database, "Omega"), 1);
    const auto& rows = fixture.Model().mRows;
    const auto row = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.mId.name == "Omega"; });
    ASSERT_NE(row, rows.end());
    EXPECT_TRUE(row->mId.isFavorite);
    EXPECT_FALSE(browser.Likes().SetFavorite("", true, false, -1, true));
}

TEST(PresetBrowserSteps, LikingAFactoryPresetWritesOnlyItsSideFile)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    SKIP_WITHOUT_TOOL("cmp");
    StepFixture fixture("likes-factory");
    PresetBrowserController& browser = *fixture.controller;
    const std::string installed = fixture.folder + "/installed-copy";
    fs::copy_file(fixture.factory, installed);
    const std::string key = fixture.Model().GetPresetKeyFromPath(fixture.factory.string());
    ASSERT_TRUE(browser.Likes().SetFavorite(key, true, false, -1, true));
    EXPECT_EQ(testsupport::RunCommand("cmp -s " + testsupport::ShellQuote(installed) + " " +
                                      testsupport::ShellQuote(fixture.factory.string())),
              0)
        << "the factory file and its signature stay as installed";
    const fs::path side = fs::path(fixture.folder) / "FactoryEdit" / "Orvella" / "Factory" / "Factory" / "Beta.info";
    EXPECT_TRUE(fs::exists(side));
    EXPECT_EQ(FavoriteOf(fixture.database, "Beta"), 1);
    // Reading the preset's identity finds the like in the side file.
    PresetDataId id;
    ASSERT_TRUE(PresetData::ReadPresetId(fixture.factory.string(), id, 0));
    EXPECT_TRUE(id.isFavorite);
    // The write-back of the database's likes uses the same side file and leaves the file too.
    ASSERT_TRUE(browser.Likes().SetFavorite(key, false, false, -1, false));
    EXPECT_EQ(browser.Likes().WriteFavoritesToFiles(101), 1);
    EXPECT_EQ(FileBytes(installed), FileBytes(fixture.factory));
    PresetDataId again;
    ASSERT_TRUE(PresetData::ReadPresetId(fixture.factory.string(), again, 0));
    EXPECT_TRUE(again.isFavorite);
}

TEST(PresetBrowserSteps, UnlikingInTheLikedListRemovesTheRow)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    StepFixture fixture("likes-mode");
    PresetBrowserController& browser = *fixture.controller;
    for (const fs::path& path : {fixture.user, fixture.factory})
        ASSERT_TRUE(
            browser.Likes().SetFavorite(fixture.Model().GetPresetKeyFromPath(path.string()), true, false, -1, true));
    fixture.Model().mListMode = PresetBrowserModel::kListLiked;
    browser.RunFilterQuery(true, true);
    ASSERT_EQ(fixture.Model().mRows.size(), 2u);
    ASSERT_TRUE(browser.Likes().SetFavorite(fixture.Model().GetPresetKeyFromPath(fixture.user.string()), false, false,
                                            -1, true));
    ASSERT_EQ(fixture.Model().mRows.size(), 1u);
    EXPECT_EQ(fixture.Model().mRows.front().mId.name, "Beta");
}

TEST(PresetBrowserSteps, DeletingTheSelectedPresetsRemovesFilesAndRowsAndLoadsTheNext)
{
    StepFixture fixture("delete-selected");
    PresetBrowserController& browser = *fixture.controller;
    ASSERT_TRUE(browser.Stepping().LoadPresetAtIndex(1));
    browser.View().SetSelectedRows({1});
    EXPECT_EQ(browser.DeleteSelectedPresets(), 1);
    EXPECT_FALSE(fs::exists(fixture.factory));
    ASSERT_EQ(fixture.Model().mRows.size(), 3u);
    EXPECT_EQ(fixture.Model().mCurrentId.name, "Gamma") << "the row that took its place is loaded";
    EXPECT_EQ(fixture.manager.mRequests.back().mPath, fixture.Model().mRows[1].mFilePath);
    EXPECT_EQ(browser.DeleteSelectedPresets(), 0) << "nothing selected, nothing deleted";
}

TEST(PresetBrowserSteps, CountsAndTheToolbarLink)
{
    StepFixture fixture("counts");
    EXPECT_EQ(fixture.controller->Lists().GetPresetCount(), 4u);
    EXPECT_EQ(fixture.controller->Lists().GetInstrumentPresetCount(), 4u);
    EXPECT_THROW(fixture.controller->View().SetToolbarBrowser(nullptr), std::runtime_error);
    EXPECT_EQ(fixture.controller->View().GetToolbar(), nullptr);
    const std::string empty = testsupport::FreshScratchFolder("counts-empty");
    PresetBrowserController none(empty + "/db.db3", nullptr, {"Orvella"});
    EXPECT_EQ(none.Lists().GetPresetCount(), 0u);
    EXPECT_EQ(none.Lists().GetInstrumentPresetCount(), 0u);
}

TEST(PresetBrowserSteps, TheLikesOfTheDatabaseGoIntoTheFilesOncePerFolder)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    StepFixture fixture("likes-writeback");
    presetdbtest::Sqlite3(fixture.database, "UPDATE Preset_Id SET favorite = 1 WHERE name = 'Omega';");
    {
        PresetBrowserController again(fixture.database, nullptr, {"Orvella"});
        again.Initialize(false, false, true);
    }
    PresetData reread;
    ASSERT_TRUE(Quilvane::JuceQuilvaneLib::ReadPresetFile(reread, fixture.user.string(), 0));
    EXPECT_TRUE(reread.id.isFavorite);
    EXPECT_FLOAT_EQ(reread.values.at("Master Volume"), 0.5f);
    EXPECT_TRUE(fs::exists(fs::path(fixture.folder) / "FactoryEdit" / "Orvella" / "info.txt"));
    // Done once: a later like of the database alone stays there.
    presetdbtest::Sqlite3(fixture.database, "UPDATE Preset_Id SET favorite = 1 WHERE name = 'Alpha';");
    {
        PresetBrowserController again(fixture.database, nullptr, {"Orvella"});
        again.Initialize(false, false, true);
    }
    EXPECT_FALSE(
        fs::exists(fs::path(fixture.folder) / "FactoryEdit" / "Orvella" / "Factory" / "Factory" / "Alpha.info"));
}

TEST(PresetBrowserSteps, TogglingTheBrowsedRowLikesItAndMakesItCurrent)
{
    SKIP_WITHOUT_TOOL("sqlite3");
    StepFixture fixture("likes-toggle");
    PresetBrowserController& browser = *fixture.controller;
    EXPECT_FALSE(browser.Likes().ToggleSelectedPresetFavorite()) << "nothing current, nothing liked";
    browser.Stepping().BrowseStep(3, 0.0f);
    ASSERT_EQ(fixture.PendingName(), "Omega");
    EXPECT_TRUE(browser.Likes().ToggleSelectedPresetFavorite());
    EXPECT_EQ(fixture.Model().mCurrentId.name, "Omega");
    EXPECT_EQ(fixture.Model().mPendingRow, -1);
    EXPECT_TRUE(fixture.Model().mRows[3].mId.isFavorite);
    EXPECT_EQ(FavoriteOf(fixture.database, "Omega"), 1);
    EXPECT_FALSE(browser.Likes().ToggleSelectedPresetFavorite()) << "the second toggle unlikes";
    EXPECT_EQ(FavoriteOf(fixture.database, "Omega"), 0);
}

TEST(PresetBrowserSteps, ReturningToTheCurrentPresetLoadsOnlyAPresetBrowsedTo)
{
    StepFixture fixture("steps-return");
    PresetBrowserController& browser = *fixture.controller;
    ASSERT_TRUE(browser.Stepping().LoadPresetAtIndex(1));
    browser.Stepping().NotifyPresetLoaded(false);
    ASSERT_EQ(fixture.manager.mRequests.size(), 1u);
    // Nothing browsed: the loaded preset is the answer and is not loaded again.
    EXPECT_EQ(browser.Stepping().ReturnToCurrentPreset(true).name, "Beta");
    EXPECT_EQ(fixture.manager.mRequests.size(), 1u);
    // Browsed two rows on without loading: that preset loads and browsing ends there.
    browser.Stepping().BrowseStep(2, 0.0f);
    EXPECT_EQ(fixture.PendingName(), "Omega");
    EXPECT_EQ(browser.Stepping().ReturnToCurrentPreset(true).name, "Omega");
    ASSERT_EQ(fixture.manager.mRequests.size(), 2u);
    EXPECT_EQ(fixture.manager.mRequests.back().mPath, fixture.user.string());
    EXPECT_EQ(fixture.Model().mPendingRow, -1);
}
