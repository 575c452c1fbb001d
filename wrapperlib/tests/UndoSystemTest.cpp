// The edit history: grouping of changes into transactions, undo and redo of
// whole transactions, continued moves on the JUCE message loop, the bounded
// retry of a change that never gets ready, and the preset-load shortcut.

#include "ParamTestSupport.h"
#include "UndoTestSupport.h"

#include "Preset/PresetData.h"
#include "Undo/PresetUndoableChange.h"
#include "Undo/TemporaryPresetFile.h"
#include "Undo/UndoSystem.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace Quilvane::WrapperLib;
using Quilvane::JuceQuilvaneLib::IUndoSystem;
using Quilvane::JuceQuilvaneLib::PresetData;
using namespace std::chrono_literals;

/** A preset record of which these tests read the name only. */
std::shared_ptr<PresetData> Preset(const std::string& name)
{
    auto preset = std::make_shared<PresetData>();
    preset->id.name = name;
    return preset;
}

/** Longer than the grouping window. */
void WaitPastGroupingWindow()
{
    std::this_thread::sleep_for(200ms);
}

class CountingListener : public IUndoSystem::Listener
{
public:
    void OnUndoSystemChanged() override { ++calls; }
    int calls = 0;
};

/** A value that lambda changes set, with a log of what ran. */
struct Model
{
    int value = 0;
    std::vector<std::string> ran;
};

class UndoSystemTest : public undotest::MessageLoopTest
{
protected:
    /** Sets the model's value to `to` and records the edit (from the value it had). */
    void Edit(int to, const std::string& name = "edit")
    {
        const int from = model.value;
        model.value = to;
        Model* m = &model;
        undo.AddChange(
            [m, to, name] {
                m->value = to;
                m->ran.push_back("redo " + name);
                return true;
            },
            [m, from, name] {
                m->value = from;
                m->ran.push_back("undo " + name);
                return true;
            },
            name);
    }

    /** One transaction of its own per edit, without waiting for the window to pass. */
    void EditAlone(int to, const std::string& name)
    {
        undo.BeginTransaction("", true);
        Edit(to, name);
        undo.EndTransaction(false);
    }

    void MoveTo(std::int32_t target)
    {
        undo.SetCurrentTransactionNumber(target);
        PumpUntil([this] { return !undo.IsBusy(); });
        ASSERT_FALSE(undo.IsBusy());
    }

    Model model;
    UndoSystem undo;
};

TEST_F(UndoSystemTest, FreshHistoryHasOnlyTheInitialState)
{
    EXPECT_EQ(undo.GetTransactionName(0), "Initial State");
    EXPECT_FALSE(undo.CanUndo());
    EXPECT_FALSE(undo.CanRedo());
    EXPECT_FALSE(undo.Undo());
    EXPECT_FALSE(undo.Redo());
    EXPECT_EQ(undo.GetTransactionCount(), 0u);
    EXPECT_EQ(undo.GetCurrentTransactionNumber(), 0);
    EXPECT_TRUE(undo.IsEnabled());
    EXPECT_FALSE(undo.IsBusy());
}

TEST_F(UndoSystemTest, EditsWithinTheWindowFormOneTransactionAndUndoRestoresTheFirstValue)
{
    Edit(1, "a");
    std::this_thread::sleep_for(20ms);
    Edit(2, "b");
    std::this_thread::sleep_for(20ms);
    Edit(3, "c");
    ASSERT_EQ(undo.GetTransactionCount(), 1u);
    EXPECT_EQ(undo.GetTransaction(1).mChanges.size(), 3u);
    EXPECT_EQ(undo.GetTransactionName(1), "a | b | c");

    WaitPastGroupingWindow();
    ASSERT_TRUE(undo.Undo());
    EXPECT_FALSE(undo.IsBusy());
    EXPECT_EQ(model.value, 0);
    // Undone in reverse: the last change first.
    EXPECT_EQ(model.ran, (std::vector<std::string>{"undo c", "undo b", "undo a"}));
    EXPECT_EQ(undo.GetCurrentTransactionNumber(), 0);
    EXPECT_EQ(undo.GetTransaction(1).mAppliedCount, 0);

    model.ran.clear();
    ASSERT_TRUE(undo.Redo());
    EXPECT_EQ(model.value, 3);
    EXPECT_EQ(model.ran, (std::vector<std::string>{"redo a", "redo b", "redo c"}));
    EXPECT_EQ(undo.GetCurrentTransactionNumber(), 1);
    EXPECT_EQ(undo.GetTransaction(1).mAppliedCount, 3);
}

TEST_F(UndoSystemTest, EditAfterTheWindowStartsANewTransaction)
{
    Edit(1, "a");
    WaitPastGroupingWindow();
    EXPECT_TRUE(undo.WouldStartNewTransaction());
    Edit(2, "b");
    EXPECT_EQ(undo.GetTransactionCount(), 2u);
    EXPECT_EQ(undo.GetCurrentTransactionNumber(), 2);
}

TEST_F(UndoSystemTest, EditGestureOverSeveralWindowsFormsOneTransaction)
{
    undo.BeginEdit(7);
    for (int i = 1; i <= 3; ++i)
    {
        Edit(i, "drag" + std::to_string(i));
        WaitPastGroupingWindow();
    }
    undo.EndEdit(7);
    // The gesture recorded something, so the window restarts at its end.
    Edit(10, "after");
    EXPECT_EQ(undo.GetTransactionCount(), 1u);
    EXPECT_EQ(undo.GetTransaction(1).mChanges.size(), 4u);
}

TEST_F(UndoSystemTest, NewEditAfterUndoDropsTheUndonePart)
{
    for (int i = 1; i <= 5; ++i)
        EditAlone(i, "t" + std::to_string(i));
    ASSERT_EQ(undo.GetTransactionCount(), 5u);
    MoveTo(3);
    EXPECT_EQ(model.value, 3);
    WaitPastGroupingWindow();
    Edit(42, "new");
    EXPECT_EQ(undo.GetTransactionCount(), 4u);
    EXPECT_EQ(undo.GetCurrentTransactionNumber(), 4);
    EXPECT_EQ(undo.GetTransactionName(4), "new");
    EXPECT_FALSE(undo.CanRedo());
}

TEST_F(UndoSystemTest, NothingIsRecordedRightAfterAStepOrAClearOrWhileDisabled)
{
    Edit(1, "a");
    ASSERT_TRUE(undo.Undo());
    Edit(2, "during step window");
    EXPECT_EQ(undo.GetTransactionCount(), 1u);
    EXPECT_TRUE(undo.CanRedo());

    undo.Clear();
    EXPECT_EQ(undo.GetTransactionCount(), 0u);
    WaitPastGroupingWindow();
    Edit(3, "within 3 s of clear");
    EXPECT_EQ(undo.GetTransactionCount(), 0u);

    UndoSystem other;
    other.SetEnabled(false);
    other.AddChange([] { return true; }, [] { return true; }, "x");
    EXPECT_EQ(other.GetTransactionCount(), 0u);
}

TEST_F(UndoSystemTest, NamedTransactionCollectsEverythingUntilItEnds)
{
    undo.BeginTransaction("Randomise", false);
    Edit(1, "a");
    WaitPastGroupingWindow();
    Edit(2, "b");
    undo.EndTransaction(false);
    ASSERT_EQ(undo.GetTransactionCount(), 1u);
    EXPECT_EQ(undo.GetTransactionName(1), "Randomise");
    EXPECT_FALSE(undo.GetTransaction(1).mUndoInReverse);

    WaitPastGroupingWindow();
    ASSERT_TRUE(undo.Undo());
    // Undone from the first change to the last.
    EXPECT_EQ(model.ran, (std::vector<std::string>{"undo a", "undo b"}));
}

TEST_F(UndoSystemTest, TransactionNames)
{
    undo.AddChange([] { return true; }, [] { return true; }, "Cutoff : 1 > 2");
    undo.AddChange([] { return true; }, [] { return true; }, "Drive : 3 > 4");
    EXPECT_EQ(undo.GetTransactionName(1), "Cutoff : 1 > 2 | Drive : 3 > 4");
    EXPECT_EQ(undo.GetTransactionName(2), "");
    EXPECT_EQ(undo.GetTransactionName(-1), "");
}

TEST_F(UndoSystemTest, TargetBeyondTheHistoryIsIgnored)
{
    EditAlone(1, "a");
    undo.SetCurrentTransactionNumber(2);
    undo.SetCurrentTransactionNumber(-1);
    EXPECT_FALSE(undo.IsBusy());
    EXPECT_EQ(undo.GetCurrentTransactionNumber(), 1);
    EXPECT_EQ(model.value, 1);
}

/** An undo system whose listener set the test can fill (as the controller does). */
class ListenedUndoSystem : public UndoSystem
{
public:
    void Listen(Listener* listener) { mListeners.insert(listener); }
};

TEST_F(UndoSystemTest, ChangeNotReadyIsAskedAgainOnLaterTurnsAndListenersHearOnce)
{
    ListenedUndoSystem history;
    int undoCalls = 0;
    history.AddChange([] { return true; }, [&undoCalls] { return ++undoCalls > 3; }, "slow");
    CountingListener listener;
    history.Listen(&listener);

    history.SetCurrentTransactionNumber(0);
    EXPECT_TRUE(history.IsBusy());
    EXPECT_EQ(undoCalls, 1);
    const int turns = PumpUntil([&history] { return !history.IsBusy(); });
    EXPECT_FALSE(history.IsBusy());
    EXPECT_EQ(undoCalls, 4);
    // Asked again only from the message loop, never within the call that started the move.
    EXPECT_GE(turns, 1);
    EXPECT_EQ(history.GetCurrentTransactionNumber(), 0);
    EXPECT_EQ(listener.calls, 1);
}

TEST_F(UndoSystemTest, ChangeThatNeverGetsReadyIsGivenUpAndLogged)
{
    testsupport::LogLinesCapture log({"undo"});
    ListenedUndoSystem history;
    int undoCalls = 0;
    history.AddChange([] { return true; },
                      [&undoCalls] {
                          ++undoCalls;
                          return false;
                      },
                      "stuck");
    CountingListener listener;
    history.Listen(&listener);

    history.SetCurrentTransactionNumber(0);
    PumpUntil([&history] { return !history.IsBusy(); }, UndoSystem::kMaxStepRetries * 4);
    ASSERT_FALSE(history.IsBusy());
    EXPECT_EQ(undoCalls, UndoSystem::kMaxStepRetries);
    EXPECT_EQ(history.GetCurrentTransactionNumber(), 1);
    EXPECT_EQ(listener.calls, 1);
    if (log.Active())
    {
        EXPECT_EQ(log.LinesWith("still not ready after").size(), 1u);
    }

    // Nothing is left posted: the change is not asked again.
    PumpUntil([] { return false; }, 20);
    EXPECT_EQ(undoCalls, UndoSystem::kMaxStepRetries);
    // The history is usable again.
    std::this_thread::sleep_for(200ms);
    history.AddChange([] { return true; }, [] { return true; }, "next");
    EXPECT_EQ(history.GetTransactionCount(), 2u);
    EXPECT_EQ(history.GetCurrentTransactionNumber(), 2);
}

TEST_F(UndoSystemTest, ChangeThatThrowsEndsTheMove)
{
    testsupport::LogLinesCapture log({"undo"});
    undo.AddChange([] { return true; }, std::function<bool()>(), "no undo");
    undo.SetCurrentTransactionNumber(0);
    EXPECT_FALSE(undo.IsBusy());
    EXPECT_EQ(undo.GetCurrentTransactionNumber(), 1);
    if (log.Active())
    {
        EXPECT_EQ(log.LinesWith("Undo step failed").size(), 1u);
    }
}

TEST_F(UndoSystemTest, MoveContinuedAfterTheSystemIsGoneDoesNothing)
{
    int undoCalls = 0;
    {
        UndoSystem history;
        history.AddChange([] { return true; },
                          [&undoCalls] {
                              ++undoCalls;
                              return false;
                          },
                          "stuck");
        history.SetCurrentTransactionNumber(0);
        EXPECT_EQ(undoCalls, 1);
    }
    PumpUntil([] { return false; }, 10);
    EXPECT_EQ(undoCalls, 1);
}

/** A preset side that records the loads. */
class RecordingPresetHost : public IPresetUndoHost
{
public:
    bool WriteTemporaryPresetFile(std::string& outPath, const PresetData& data) override
    {
        outPath = "tmp/" + data.id.name;
        return true;
    }
    void SetUndoLoad(bool loading) override { undoLoad = loading; }
    bool HasPresetBrowserController() const override { return hasBrowser; }
    void LoadPresetFromPath(const std::string& path) override
    {
        EXPECT_TRUE(undoLoad);
        log->push_back("load " + path);
    }
    void ClearTemporaryPresetFolder() override { ++folderClears; }
    void MarkModified(std::int32_t value) override { ++marks; }
    std::string GetPresetName(const PresetData& data, std::int32_t part) const override
    {
        return part == 0 ? data.id.name : data.id.name + "-part" + std::to_string(part);
    }

    std::vector<std::string>* log = nullptr;
    bool undoLoad = false;
    bool hasBrowser = true;
    int folderClears = 0;
    int marks = 0;
};

TEST_F(UndoSystemTest, UndoingAPresetLoadSkipsWhatCameAfterIt)
{
    RecordingPresetHost presets;
    presets.log = &model.ran;
    EditAlone(1, "t1");
    EditAlone(2, "t2");
    undo.BeginTransaction("with preset", true);
    Edit(3, "t3a");
    undo.AddChange(std::make_unique<PresetUndoableChange>(presets, true, Preset("Before"), Preset("After"), 0));
    Edit(4, "t3b");
    undo.EndTransaction(false);
    EditAlone(5, "t4");
    EditAlone(6, "t5");
    ASSERT_EQ(undo.GetTransactionCount(), 5u);
    EXPECT_EQ(undo.GetTransactionName(3), "with preset");
    EXPECT_EQ(undo.GetTransaction(3).mChanges[1]->GetDescription(), "Preset Load : After");

    model.ran.clear();
    MoveTo(1);
    EXPECT_EQ(model.ran, (std::vector<std::string>{"load tmp/Before", "undo t3a", "undo t2"}));
    EXPECT_EQ(undo.GetCurrentTransactionNumber(), 1);
    for (int n = 2; n <= 5; ++n)
        EXPECT_EQ(undo.GetTransaction(n).mAppliedCount, 0) << n;
    EXPECT_EQ(presets.folderClears, 1);
    EXPECT_FALSE(presets.undoLoad);
    EXPECT_EQ(presets.marks, 1); // modified before the load

    // Redo to the end: transaction 3 resumes at its preset load; 2 is marked applied.
    WaitPastGroupingWindow();
    model.ran.clear();
    MoveTo(5);
    EXPECT_EQ(model.ran, (std::vector<std::string>{"load tmp/After", "redo t3b", "redo t4", "redo t5"}));
    EXPECT_EQ(undo.GetTransaction(2).mAppliedCount, 1);
    EXPECT_EQ(undo.GetCurrentTransactionNumber(), 5);
}

/** A preset side that writes real temporary preset files (the preset's name as file name). */
class FilePresetHost : public RecordingPresetHost
{
public:
    explicit FilePresetHost(std::string tmpFolder) : folder(std::move(tmpFolder)) {}
    bool WriteTemporaryPresetFile(std::string& outPath, const PresetData& data) override
    {
        return TemporaryPresetFile::Write(folder, data.id.name, ".preset", "preset " + data.id.name, outPath);
    }
    void LoadPresetFromPath(const std::string& path) override
    {
        loadedFrom = path;
        std::ifstream in(path);
        std::getline(in, loaded);
    }
    void ClearTemporaryPresetFolder() override { std::filesystem::remove_all(folder); }

    std::string folder;
    std::string loadedFrom;
    std::string loaded;
};

TEST_F(UndoSystemTest, HostilePresetNameIsLoadedFromInsideTheTemporaryFolder)
{
    const std::string root = testsupport::FreshScratchFolder("undo-preset-" + std::to_string(::getpid()));
    FilePresetHost presets(root + "/presets/tmp");
    PresetUndoableChange change(presets, false, Preset("../../escape"), Preset("/abs/after"), 0);
    for (const bool undoing : {true, false})
    {
        ASSERT_TRUE(undoing ? change.Undo() : change.Redo());
        EXPECT_EQ(std::filesystem::path(presets.loadedFrom).parent_path(), std::filesystem::path(presets.folder));
        EXPECT_EQ(presets.loaded, undoing ? "preset ../../escape" : "preset /abs/after");
        EXPECT_FALSE(std::filesystem::exists(presets.folder)); // removed after the load
        EXPECT_FALSE(presets.undoLoad);
    }
    // Nothing was written next to or above the temporary folder.
    EXPECT_EQ(std::distance(std::filesystem::recursive_directory_iterator(root), {}), 1); // "presets" itself
}

TEST_F(UndoSystemTest, PresetChangeDescriptionNamesThePart)
{
    RecordingPresetHost presets;
    PresetUndoableChange change(presets, false, Preset("A"), Preset("B"), 2);
    EXPECT_EQ(change.GetDescription(), "Preset Load (Part 2) : B-part2");
    PresetUndoableChange named(presets, false, Preset("A"), Preset("B"), 0, "Mine");
    EXPECT_EQ(named.GetDescription(), "Mine");
}

TEST_F(UndoSystemTest, PresetChangeWithoutBrowserThrows)
{
    RecordingPresetHost presets;
    presets.hasBrowser = false;
    PresetUndoableChange change(presets, false, Preset("A"), Preset("B"), 0);
    try
    {
        change.Undo();
        FAIL() << "no exception";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "The preset Browser Controller hasn't been created yet");
    }
}
} // namespace
