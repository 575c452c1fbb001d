#pragma once
// What the cable and rack widgets' tests share: an edit history that keeps
// the parameters' values and groups the edits recorded between the begin and
// the end of a transaction into one step (every other edit is a step of its
// own), parameters whose edits it records, and a builder that makes them.

#include "../Widgets/ParamFixture.h"

#include "DeclarativeUI/IUndoSystem.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace cablestest
{
using namespace widgetstest;
namespace lib = Quilvane::JuceQuilvaneLib;

constexpr unsigned Param(unsigned n)
{
    return kFirstNumbered + n;
}

class ValueHistory : public lib::IUndoSystem
{
public:
    struct Change
    {
        std::function<bool()> mRedo;
        std::function<bool()> mUndo;
    };

    void AddChange(std::function<bool()> redo, std::function<bool()> undo, const std::string&) override
    {
        if (mBusy || !mEnabled)
            return;
        if (!mOpen || !mStarted)
        {
            mSteps.resize(static_cast<std::size_t>(mApplied));
            mSteps.emplace_back();
            mApplied = static_cast<std::int32_t>(mSteps.size());
            mStarted = mOpen;
        }
        mSteps.back().push_back({std::move(redo), std::move(undo)});
    }
    bool IsEnabled() const override { return mEnabled; }
    void SetEnabled(bool enabled) override { mEnabled = enabled; }
    std::int32_t GetCurrentTransactionNumber() const override { return mApplied; }
    std::size_t GetTransactionCount() const override { return mSteps.size(); }
    std::string GetTransactionName(std::int32_t) const override { return {}; }
    bool Undo() override
    {
        if (mApplied == 0)
            return false;
        mBusy = true;
        const auto& step = mSteps[static_cast<std::size_t>(--mApplied)];
        for (auto change = step.rbegin(); change != step.rend(); ++change)
            change->mUndo();
        mBusy = false;
        return true;
    }
    bool CanUndo() const override { return mApplied > 0; }
    bool Redo() override { return false; }
    bool CanRedo() const override { return false; }
    bool IsBusy() const override { return mBusy; }
    void Clear() override {}
    void SetCurrentTransactionNumber(std::int32_t) override {}
    void BeginTransaction(const std::string&, bool) override
    {
        mJournal.push_back("begin");
        mOpen = true;
        mStarted = false;
    }
    void EndTransaction(bool) override
    {
        mJournal.push_back("end");
        mOpen = false;
        mStarted = false;
    }
    void SetNextTransactionName(const std::string&) override {}
    void OpenTransaction() override {}
    void RestartGroupingTime() override {}
    bool IsTransactionOpen() const override { return mOpen; }
    bool HasFreshTransactionName() const override { return false; }
    bool WouldStartNewTransaction() const override { return !mOpen; }
    void SetTransactionUndoOrder(bool) override {}

    /** "begin" and "end", as transactions opened and closed. */
    std::vector<std::string> mJournal;

private:
    std::vector<std::vector<Change>> mSteps;
    std::int32_t mApplied = 0;
    bool mOpen = false;
    bool mStarted = false;
    bool mBusy = false;
    bool mEnabled = true;
};

/** The parameters' values, shared by every controller of an id. */
using Values = std::map<unsigned, float>;

/** A recorded parameter whose value is shared and whose user edits are
    recorded in the history; an undo sets the value back and notifies. */
class HistoryController : public FakeController
{
public:
    HistoryController(unsigned id, std::vector<Call>& calls, ValueHistory& history, Values& values)
        : FakeController(id, calls), mHistory(history), mValues(values)
    {
    }
    float GetNormalizedValue() const override { return mValues[mId]; }
    bool IsChangeInProgress() const override { return mChanging; }
    void SetNormalizedValue(float value) override
    {
        FakeController::SetNormalizedValue(value);
        const float before = mValues[mId];
        Values* values = &mValues;
        const unsigned id = mId;
        mHistory.AddChange([values, id, value] { return ((*values)[id] = value, true); },
                           [values, id, before, this] {
                               (*values)[id] = before;
                               if (mCallback)
                                   mCallback();
                               return true;
                           },
                           "");
        mValues[mId] = value;
    }

    /** The model applies a change of its own. */
    bool mChanging = false;

private:
    ValueHistory& mHistory;
    Values& mValues;
};

class HistoryBuilder : public ParamBuilder
{
public:
    HistoryBuilder(ui::IUIPresetManager* presets, ui::IMidiAssignmentLayout* midi, ui::SmartComponent* root,
                   std::vector<Call>& calls, ValueHistory& history, Values& values)
        : ParamBuilder(presets, midi, root, calls), mHistory(history), mValues(values)
    {
    }
    std::unique_ptr<ui::IParameterController> CreateParameterController(unsigned paramId, int, void*) override
    {
        if (paramId < kFirstNumbered || paramId >= kFirstData)
            return nullptr;
        auto controller = std::make_unique<HistoryController>(paramId, mCalls, mHistory, mValues);
        if (const auto names = mValueNames.find(paramId); names != mValueNames.end())
        {
            controller->mValueNames = names->second;
            controller->mSteps = static_cast<int>(names->second.size());
        }
        mMade.push_back(controller.get());
        return controller;
    }

private:
    ValueHistory& mHistory;
    Values& mValues;
};

/** The root with a builder whose parameters keep their values in one table
    and record their edits in the history, which the preset manager hands out. */
class HistoryFixture : public WidgetFixture
{
protected:
    HistoryFixture()
    {
        mPresets.mUndoSystem = &mHistory;
        mBuilder.reset();
        mBuilder = std::make_unique<HistoryBuilder>(&mPresets, &mMidi, mRoot.get(), mCalls, mHistory, mValues);
    }

    /** Sets a parameter as the host does: the value, then its bound widgets hear of it. */
    void HostSets(unsigned id, float value)
    {
        mValues[id] = value;
        for (FakeController* controller : mBuilder->mMade)
            if (controller->mId == id && controller->mCallback)
                controller->mCallback();
    }

    /** The values the widgets wrote to a parameter, in order. */
    std::vector<float> Written(unsigned id) const
    {
        std::vector<float> values;
        for (const Call& call : mCalls)
            if (call.mParamId == id && call.mWhat == "set")
                values.push_back(call.mValue);
        return values;
    }

    ValueHistory mHistory;
    Values mValues;
    /** The widgets' log lines, their description errors included. */
    testsupport::LogLinesCapture mLines{{"parameters", "init", "gui"}};
};
} // namespace cablestest
