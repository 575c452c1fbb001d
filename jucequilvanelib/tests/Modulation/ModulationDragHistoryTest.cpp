// A modulation drag over an edit history that records the parameters' edit
// gestures as the plug-in's does: the routes a drag previews on the way to
// its drop are heard but leave no step, the drop leaves one, and undo brings
// every amount back.

#include "ModulationTestSupport.h"

#include "widgets/modulation/ModulationDragDest.h"
#include "widgets/modulation/ModulationDragSource.h"
#include "widgets/modulation/SidechainDropZone.h"
#include "widgets/modulation/SourceEditor.h"

#include "DeclarativeUI/IUndoSystem.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace modulationdraghistorytest
{
using namespace widgetstest;
namespace lib = Quilvane::JuceQuilvaneLib;

using modulationtest::Param;

/** The parameters' values and an edit history of them: while recording,
    the edits of one gesture of a parameter make one step; undo sets the
    step's parameter back to the value it had before. */
class ParameterHistory : public lib::IUndoSystem
{
public:
    struct Step
    {
        unsigned mId;
        float mBefore;
        float mAfter;
        /** The transaction the step is part of (0: none): undo takes a transaction back whole. */
        int mTransaction = 0;
    };

    float Value(unsigned id) const
    {
        const auto found = mValues.find(id);
        return found != mValues.end() ? found->second : 0.5f;
    }
    /** A value set outside the history, as a loaded preset's. */
    void Set(unsigned id, float value) { mValues[id] = value; }
    void Begin(unsigned id) { mOpen[id] = false; }
    void Perform(unsigned id, float value)
    {
        if (mEnabled)
        {
            const auto open = mOpen.find(id);
            if (open != mOpen.end() && open->second)
                mSteps.back().mAfter = value;
            else
            {
                mSteps.resize(static_cast<std::size_t>(mApplied));
                mSteps.push_back({id, Value(id), value, mTransaction});
                mApplied = static_cast<std::int32_t>(mSteps.size());
                if (open != mOpen.end())
                    open->second = true;
            }
        }
        mValues[id] = value;
    }
    void End(unsigned id) { mOpen.erase(id); }

    void AddChange(std::function<bool()>, std::function<bool()>, const std::string&) override {}
    bool IsEnabled() const override { return mEnabled; }
    void SetEnabled(bool enabled) override { mEnabled = enabled; }
    std::int32_t GetCurrentTransactionNumber() const override { return mApplied; }
    std::size_t GetTransactionCount() const override { return mSteps.size(); }
    std::string GetTransactionName(std::int32_t) const override { return {}; }
    bool Undo() override
    {
        if (mApplied == 0)
            return false;
        const int transaction = mSteps[static_cast<std::size_t>(mApplied - 1)].mTransaction;
        do
        {
            const Step& step = mSteps[static_cast<std::size_t>(--mApplied)];
            mValues[step.mId] = step.mBefore;
        } while (transaction != 0 && mApplied > 0 &&
                 mSteps[static_cast<std::size_t>(mApplied - 1)].mTransaction == transaction);
        return true;
    }
    bool CanUndo() const override { return mApplied > 0; }
    bool Redo() override { return false; }
    bool CanRedo() const override { return false; }
    bool IsBusy() const override { return false; }
    void Clear() override {}
    void SetCurrentTransactionNumber(std::int32_t) override {}
    void BeginTransaction(const std::string&, bool) override { mTransaction = ++mTransactions; }
    void EndTransaction(bool) override { mTransaction = 0; }
    void SetNextTransactionName(const std::string&) override {}
    void OpenTransaction() override {}
    void RestartGroupingTime() override {}
    bool IsTransactionOpen() const override { return mTransaction != 0; }
    bool HasFreshTransactionName() const override { return false; }
    bool WouldStartNewTransaction() const override { return true; }
    void SetTransactionUndoOrder(bool) override {}

    std::vector<Step> mSteps;
    /** The undo steps: a transaction counts once. */
    std::size_t UndoSteps() const
    {
        std::size_t count = 0;
        for (std::size_t k = 0; k < mSteps.size(); ++k)
            count += mSteps[k].mTransaction == 0 || k == 0 || mSteps[k - 1].mTransaction != mSteps[k].mTransaction;
        return count;
    }

private:
    std::map<unsigned, float> mValues;
    /** The open gestures, each with whether it has made its step. */
    std::map<unsigned, bool> mOpen;
    std::int32_t mApplied = 0;
    bool mEnabled = true;
    int mTransaction = 0;
    int mTransactions = 0;
};

/** A recorded parameter whose value and edits live in the history. */
class HistoryController : public FakeController
{
public:
    HistoryController(unsigned id, std::vector<Call>& calls, ParameterHistory& history)
        : FakeController(id, calls), mHistory(history)
    {
    }
    float GetNormalizedValue() const override { return mHistory.Value(mId); }
    void BeginEdit() override
    {
        FakeController::BeginEdit();
        mHistory.Begin(mId);
    }
    void PerformEdit(float value) override
    {
        FakeController::PerformEdit(value);
        mHistory.Perform(mId, value);
    }
    void EndEdit() override
    {
        FakeController::EndEdit();
        mHistory.End(mId);
    }

private:
    ParameterHistory& mHistory;
};

class HistoryBuilder : public ParamBuilder
{
public:
    HistoryBuilder(ui::IUIPresetManager* presets, ui::IMidiAssignmentLayout* midi, ui::SmartComponent* root,
                   std::vector<Call>& calls, ParameterHistory& history)
        : ParamBuilder(presets, midi, root, calls), mHistory(history)
    {
    }
    std::unique_ptr<ui::IParameterController> CreateParameterController(unsigned paramId, int flags,
                                                                        void* context) override
    {
        if (paramId < kFirstNumbered || paramId >= kFirstData)
            return ParamBuilder::CreateParameterController(paramId, flags, context);
        auto controller = std::make_unique<HistoryController>(paramId, mCalls, mHistory);
        const auto names = mValueNames.find(paramId);
        if (names != mValueNames.end())
        {
            controller->mValueNames = names->second;
            controller->mSteps = static_cast<int>(names->second.size());
        }
        mMade.push_back(controller.get());
        return controller;
    }

private:
    ParameterHistory& mHistory;
};

class ModulationDragHistoryTest : public WidgetFixture
{
protected:
    void SetUp() override
    {
        mPresets.mUndoSystem = &mHistory;
        mBuilder.reset();
        mBuilder = std::make_unique<HistoryBuilder>(&mPresets, &mMidi, mRoot.get(), mCalls, mHistory);
        ASSERT_TRUE(Build("history.xml")) << mBuilder->GetBuildError();
    }
    juce::DragAndDropTarget::SourceDetails Drag()
    {
        return {juce::var(), &BuiltAs<lib::ModulationDragSource>("Lfo Source"), {5, 5}};
    }

    ParameterHistory mHistory;
};

TEST_F(ModulationDragHistoryTest, ADragPassingOverTwoDestinationsBeforeItsDropIsOneStepThatUndoTakesBack)
{
    // Source 1's cells of destinations 0, 1 and 2.
    const unsigned pitch = Param(1);
    const unsigned pan = Param(5);
    const unsigned cutoff = Param(9);
    auto& editor = BuiltAs<lib::SourceEditorWithMatrix>("Sources");
    for (const char* name : {"Pitch Dest", "Pan Dest"})
    {
        auto& passed = BuiltAs<lib::ModulationDragDestComponent>(name);
        passed.itemDragEnter(Drag());
        ASSERT_TRUE(editor.mPendingModulation.mPresent) << name;
        passed.itemDragExit(Drag());
    }
    auto& target = BuiltAs<lib::ModulationDragDestComponent>("Cutoff Dest");
    target.itemDragEnter(Drag());
    target.itemDropped(Drag());

    EXPECT_FLOAT_EQ(mHistory.Value(pitch), 0.5f);
    EXPECT_FLOAT_EQ(mHistory.Value(pan), 0.5f);
    EXPECT_FLOAT_EQ(mHistory.Value(cutoff), 0.625f);
    // The previews were heard: each passed cell was edited to the route's amount and back.
    for (const unsigned cell : {pitch, pan})
        EXPECT_EQ(Performed(cell), (std::vector<float>{0.625f, 0.5f})) << cell;
    ASSERT_EQ(mHistory.mSteps.size(), 1u);
    EXPECT_EQ(mHistory.mSteps[0].mId, cutoff);
    EXPECT_FLOAT_EQ(mHistory.mSteps[0].mBefore, 0.5f);
    EXPECT_FLOAT_EQ(mHistory.mSteps[0].mAfter, 0.625f);
    EXPECT_TRUE(mHistory.IsEnabled());

    ASSERT_TRUE(mHistory.Undo());
    for (const unsigned cell : {pitch, pan, cutoff})
        EXPECT_FLOAT_EQ(mHistory.Value(cell), 0.5f) << cell;
    EXPECT_FALSE(mHistory.CanUndo());
}

TEST_F(ModulationDragHistoryTest, WhileTheHistoryIsNotRecordingADropLeavesItsRouteAndTheHistoryAsTheyAre)
{
    mHistory.SetEnabled(false);
    auto& target = BuiltAs<lib::ModulationDragDestComponent>("Cutoff Dest");
    target.itemDragEnter(Drag());
    target.itemDropped(Drag());
    EXPECT_FLOAT_EQ(mHistory.Value(Param(9)), 0.625f);
    EXPECT_EQ(Performed(Param(9)), std::vector<float>{0.625f});
    EXPECT_TRUE(mHistory.mSteps.empty());
    EXPECT_FALSE(mHistory.IsEnabled());
}

/** The side-chains' editor (sidechains.xml) over the recorded history: route
    (s, d)'s amount is Param(s + 3 d), its side-chain selector Param(10 + s + 3 d)
    and its side-chain amount Param(20 + s + 3 d). */
class SidechainHistoryTest : public WidgetFixture
{
protected:
    void SetUp() override
    {
        mPresets.mUndoSystem = &mHistory;
        mBuilder.reset();
        mBuilder = std::make_unique<HistoryBuilder>(&mPresets, &mMidi, mRoot.get(), mCalls, mHistory);
        for (unsigned cell = 0; cell < 6; ++cell)
            mBuilder->mValueNames[Param(10 + cell)] = {"-", "Red", "Green", "Blue"};
        ASSERT_TRUE(Build("sidechains.xml")) << mBuilder->GetBuildError();
        for (unsigned cell = 0; cell < 6; ++cell)
            mHistory.Set(Param(30 + cell), 1.0f);
        // Route (1, 1) without a side-chain source, its side-chain amount set by the user.
        mHistory.Set(kAmount, 0.8f);
        mHistory.Set(kSelector, 0.0f);
        mHistory.Set(kScaling, 0.3f);
    }

    static constexpr unsigned kAmount = Param(4);
    static constexpr unsigned kSelector = Param(14);
    static constexpr unsigned kScaling = Param(24);
    ParameterHistory mHistory;
};

TEST_F(SidechainHistoryTest, ASourceDraggedAcrossAZoneLeavesTheCellsAndTheHistoryAsTheyWere)
{
    auto& editor = BuiltAs<lib::SourceEditorWithMatrix>("Chain");
    editor.TakeOwner(BuiltAs<lib::ModulationDragDestComponent>("Drive Dest"));
    editor.RefreshContent();
    lib::SidechainDropZone& zone = *editor.GetDropZones()[0];
    zone.SetRouteSource(1);
    lib::ModulationDragSource blue("Blue", false, 2);
    const juce::DragAndDropTarget::SourceDetails drag{juce::var(juce::String()), &blue, {5, 5}};

    zone.itemDragEnter(drag);
    // Heard while the drag rests there.
    EXPECT_FLOAT_EQ(mHistory.Value(kScaling), 0.75f);
    EXPECT_FLOAT_EQ(mHistory.Value(kSelector), 1.0f);
    zone.itemDragExit(drag);
    EXPECT_FLOAT_EQ(mHistory.Value(kScaling), 0.3f);
    EXPECT_FLOAT_EQ(mHistory.Value(kSelector), 0.0f);
    EXPECT_FLOAT_EQ(mHistory.Value(kAmount), 0.8f);
    EXPECT_TRUE(mHistory.mSteps.empty());
    EXPECT_TRUE(mHistory.IsEnabled());

    // Back onto the zone and dropped: one step, which undo takes back whole.
    zone.itemDragEnter(drag);
    zone.itemDropped(drag);
    EXPECT_FLOAT_EQ(mHistory.Value(kScaling), 0.75f);
    EXPECT_FLOAT_EQ(mHistory.Value(kSelector), 1.0f);
    EXPECT_EQ(mHistory.UndoSteps(), 1u);
    EXPECT_TRUE(mHistory.IsEnabled());
    ASSERT_TRUE(mHistory.Undo());
    EXPECT_FLOAT_EQ(mHistory.Value(kScaling), 0.3f);
    EXPECT_FLOAT_EQ(mHistory.Value(kSelector), 0.0f);
    EXPECT_FALSE(mHistory.CanUndo());
}
} // namespace modulationdraghistorytest
