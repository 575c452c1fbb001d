#pragma once
// The controller's edit history: a list of transactions, each a list of
// changes, and the position in it (the number of applied transactions).
// Changes close in time, changes of one edit gesture and changes inside an
// explicitly opened transaction are grouped into one transaction. Moves undo
// or redo whole transactions; a change that cannot act yet is asked again on a
// later turn of the JUCE message loop. Message thread only: no lock, no atomic.

#include "DeclarativeUI/IUndoSystem.h"
#include "Undo/UndoableChange.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Quilvane::WrapperLib
{
/** One entry of the history. */
struct UndoTransaction
{
    std::vector<std::unique_ptr<UndoableChange>> mChanges;
    /** How many of the changes are applied (all when applied, 0 when undone). */
    std::int32_t mAppliedCount = 0;
    std::string mName;
    /** Undo from the last change to the first (true) or from the first to the last. */
    bool mUndoInReverse = true;
};

class UndoSystem : public JuceQuilvaneLib::IUndoSystem
{
public:
    using Clock = std::chrono::steady_clock;

    /** Changes closer than this in time are grouped; nothing is recorded this long after a step. */
    static constexpr std::int64_t kGroupingNs = 120000000;
    /** Nothing is recorded this long after Clear. */
    static constexpr std::int64_t kAfterClearNs = 3000000000;
    /** A change that answers "not yet" this many times in a row gives the move up. */
    static constexpr int kMaxStepRetries = 1000;

    UndoSystem();
    ~UndoSystem() override;
    UndoSystem(const UndoSystem&) = delete;
    UndoSystem& operator=(const UndoSystem&) = delete;

    void AddChange(std::function<bool()> redo, std::function<bool()> undo, const std::string& description) override;
    /** Records `change` (taking it over when it becomes a change of its own). */
    void AddChange(std::unique_ptr<UndoableChange> change);

    bool IsEnabled() const override { return mEnabled; }
    void SetEnabled(bool enabled) override { mEnabled = enabled; }
    std::int32_t GetCurrentTransactionNumber() const override { return mCurrent; }
    std::size_t GetTransactionCount() const override { return mTransactions.size(); }
    std::string GetTransactionName(std::int32_t number) const override;
    bool Undo() override;
    bool CanUndo() const override { return mCurrent > 0; }
    bool Redo() override;
    bool CanRedo() const override { return mCurrent < static_cast<std::int32_t>(mTransactions.size()); }
    bool IsBusy() const override { return mBusy; }
    /** Whether a change made now is recorded: not during a move, a pause after a step or after
        Clear, nor while recording is switched off. */
    bool IsRecording() const { return !IsRecordingBlocked(Now()); }
    void Clear() override;
    void SetCurrentTransactionNumber(std::int32_t target) override;
    void BeginTransaction(const std::string& name, bool undoInReverse) override;
    void EndTransaction(bool allowMerge) override;
    void SetNextTransactionName(const std::string& name) override;
    void OpenTransaction() override { mOpen = true; }
    void RestartGroupingTime() override { mLastChangeTime = Now(); }
    bool IsTransactionOpen() const override { return mOpen; }
    bool HasFreshTransactionName() const override;
    bool WouldStartNewTransaction() const override;
    void SetTransactionUndoOrder(bool undoInReverse) override;

    /** An edit gesture on parameter `id` begins. */
    void BeginEdit(std::int32_t id);
    /** The edit gesture on parameter `id` ends. */
    void EndEdit(std::int32_t id);
    /** One run of the move towards the target (continued later when a change is not ready). */
    void UpdateCurrentTransactionNumber();

    /** Read access for displays and tests. */
    const UndoTransaction& GetTransaction(std::int32_t number) const
    {
        return *mTransactions.at(static_cast<std::size_t>(number - 1));
    }

private:
    static std::int64_t Now();
    bool IsRecordingBlocked(std::int64_t now) const;
    bool JoinsCurrentTransaction(std::int64_t elapsed) const;
    void AddToTransaction(UndoTransaction& transaction, std::unique_ptr<UndoableChange> change);
    void RemoveEmptyTransactions();
    void NotifyListeners();
    /** Runs the changes of the move; false when one is not ready yet. */
    bool StepUndo();
    bool StepRedo();
    void OnChangeNotReady();
    void FinishMove();
    UndoTransaction& TransactionAt(std::int32_t number) { return *mTransactions[static_cast<std::size_t>(number - 1)]; }

    std::int32_t mCurrent = 0;
    std::int32_t mTarget = 0;
    std::vector<std::unique_ptr<UndoTransaction>> mTransactions;
    bool mBusy = false;
    bool mOpen = false;
    bool mUndoOrder = true;
    bool mForcedNew = false;
    bool mEnabled = true;
    std::string mPendingName;
    std::set<std::int32_t> mEditsInProgress;
    bool mGestureStarted = false;
    std::int64_t mLastChangeTime = 0;
    std::int64_t mLastStepTime = 0;
    std::string mNextName;
    bool mHasNextName = false;
    std::int64_t mNextNameTime = 0;
    std::int64_t mClearTime = 0;

    /** Consecutive "not yet" answers of the move; the move is given up at kMaxStepRetries. */
    int mRetries = 0;
    /** Expires with the system, so that a continuation posted before does nothing. */
    std::shared_ptr<UndoSystem*> mAlive;
};
} // namespace Quilvane::WrapperLib
