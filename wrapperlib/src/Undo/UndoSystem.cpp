#include "Undo/UndoSystem.h"

#include "Undo/PresetUndoableChange.h"

#include "CLog.h"

#include <juce_events/juce_events.h>

#include <algorithm>
#include <exception>

namespace Quilvane::WrapperLib
{
namespace
{
constexpr const char* kUndoLogCategory = "undo";

bool IsPresetChange(const UndoableChange& change)
{
    return dynamic_cast<const PresetUndoableChange*>(&change) != nullptr;
}

/** Positions (from 0) of the first and last preset change, or -1 when there is none. */
std::pair<std::int32_t, std::int32_t> PresetChangePositions(const UndoTransaction& transaction)
{
    std::int32_t first = -1;
    std::int32_t last = -1;
    for (std::size_t i = 0; i < transaction.mChanges.size(); ++i)
    {
        if (!IsPresetChange(*transaction.mChanges[i]))
            continue;
        if (first < 0)
            first = static_cast<std::int32_t>(i);
        last = static_cast<std::int32_t>(i);
    }
    return {first, last};
}

std::int32_t ChangeCount(const UndoTransaction& transaction)
{
    return static_cast<std::int32_t>(transaction.mChanges.size());
}
} // namespace

UndoSystem::UndoSystem() : mAlive(std::make_shared<UndoSystem*>(this))
{
}

// A continuation posted by a move still in the queue finds the token expired.
UndoSystem::~UndoSystem() = default;

std::int64_t UndoSystem::Now()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

void UndoSystem::AddChange(std::function<bool()> redo, std::function<bool()> undo, const std::string& description)
{
    AddChange(std::make_unique<LambdaUndoableChange>(std::move(redo), std::move(undo), description));
}

bool UndoSystem::IsRecordingBlocked(std::int64_t now) const
{
    return mBusy || now - mLastStepTime < kGroupingNs || !mEnabled || now - mClearTime < kAfterClearNs;
}

bool UndoSystem::JoinsCurrentTransaction(std::int64_t elapsed) const
{
    if (mCurrent <= 0 || CanRedo() || mForcedNew)
        return false;
    return mOpen || elapsed < kGroupingNs || (!mEditsInProgress.empty() && !mGestureStarted);
}

void UndoSystem::AddChange(std::unique_ptr<UndoableChange> change)
{
    if (!change)
        return;
    const std::int64_t now = Now();
    if (IsRecordingBlocked(now))
        return;

    const std::int64_t elapsed = now - mLastChangeTime;
    mLastChangeTime = now;

    if (mHasNextName && now - mNextNameTime < kGroupingNs)
    {
        mForcedNew = true;
        mPendingName = mNextName;
    }
    mHasNextName = false;

    if (JoinsCurrentTransaction(elapsed))
    {
        AddToTransaction(TransactionAt(mCurrent), std::move(change));
    }
    else
    {
        // A new edit after undoing loses the undone part of the history.
        while (static_cast<std::int32_t>(mTransactions.size()) > mCurrent)
            mTransactions.pop_back();
        auto transaction = std::make_unique<UndoTransaction>();
        transaction->mName = mPendingName;
        transaction->mUndoInReverse = mOpen ? mUndoOrder : true;
        AddToTransaction(*transaction, std::move(change));
        mTransactions.push_back(std::move(transaction));
        mCurrent = static_cast<std::int32_t>(mTransactions.size());
        mForcedNew = false;
        mPendingName.clear();
    }

    mGestureStarted = false;
    RemoveEmptyTransactions();
    NotifyListeners();
}

void UndoSystem::AddToTransaction(UndoTransaction& transaction, std::unique_ptr<UndoableChange> change)
{
    auto& changes = transaction.mChanges;
    bool absorbed = false;
    for (auto it = changes.rbegin(); it != changes.rend(); ++it)
    {
        if (!(*it)->MergeWith(*change))
            continue;
        absorbed = true;
        if ((*it)->IsNoOp())
            changes.erase(std::next(it).base());
        break;
    }
    if (!absorbed)
        changes.push_back(std::move(change));
    transaction.mAppliedCount = ChangeCount(transaction);
}

void UndoSystem::RemoveEmptyTransactions()
{
    if (!mEditsInProgress.empty())
        return;
    const auto isEmpty = [](const std::unique_ptr<UndoTransaction>& t) { return t->mChanges.empty(); };
    const auto appliedEnd =
        mTransactions.begin() + std::clamp<std::int32_t>(mCurrent, 0, static_cast<std::int32_t>(mTransactions.size()));
    mCurrent -= static_cast<std::int32_t>(std::count_if(mTransactions.begin(), appliedEnd, isEmpty));
    const auto removedFrom = std::remove_if(mTransactions.begin(), mTransactions.end(), isEmpty);
    if (removedFrom == mTransactions.end())
        return;
    mTransactions.erase(removedFrom, mTransactions.end());
    NotifyListeners();
}

void UndoSystem::NotifyListeners()
{
    // A listener may add or remove listeners while being told.
    const auto listeners = mListeners;
    for (Listener* listener : listeners)
        if (mListeners.count(listener) != 0)
            listener->OnUndoSystemChanged();
}

std::string UndoSystem::GetTransactionName(std::int32_t number) const
{
    if (number == 0)
        return "Initial State";
    if (number < 0 || number > static_cast<std::int32_t>(mTransactions.size()))
        return {};
    const UndoTransaction& transaction = GetTransaction(number);
    if (!transaction.mName.empty())
        return transaction.mName;
    if (transaction.mChanges.empty())
        return "<Empty Transaction>";
    std::string name;
    for (const auto& change : transaction.mChanges)
    {
        if (!name.empty())
            name += " | ";
        name += change->GetDescription();
    }
    return name;
}

bool UndoSystem::Undo()
{
    if (!CanUndo())
        return false;
    SetCurrentTransactionNumber(mCurrent - 1);
    return true;
}

bool UndoSystem::Redo()
{
    if (!CanRedo())
        return false;
    SetCurrentTransactionNumber(mCurrent + 1);
    return true;
}

void UndoSystem::Clear()
{
    mBusy = true;
    while (!mTransactions.empty())
        mTransactions.pop_back();
    mCurrent = 0;
    mTarget = 0;
    mRetries = 0;
    mClearTime = Now();
    mBusy = false;
    NotifyListeners();
}

void UndoSystem::SetCurrentTransactionNumber(std::int32_t target)
{
    if (target < 0 || target > static_cast<std::int32_t>(mTransactions.size()) || mBusy)
        return;
    mTarget = target;
    mBusy = true;
    mRetries = 0;
    UpdateCurrentTransactionNumber();
}

void UndoSystem::BeginTransaction(const std::string& name, bool undoInReverse)
{
    mOpen = true;
    mForcedNew = true;
    mUndoOrder = undoInReverse;
    mPendingName = name;
    mHasNextName = false;
}

void UndoSystem::EndTransaction(bool allowMerge)
{
    mOpen = false;
    mForcedNew = !allowMerge;
    mPendingName.clear();
}

void UndoSystem::SetNextTransactionName(const std::string& name)
{
    if (mOpen)
        return;
    mNextName = name;
    mNextNameTime = Now();
    mHasNextName = true;
}

bool UndoSystem::HasFreshTransactionName() const
{
    return mHasNextName && Now() - mNextNameTime < kGroupingNs;
}

bool UndoSystem::WouldStartNewTransaction() const
{
    const std::int64_t now = Now();
    if (IsRecordingBlocked(now))
        return false;
    if (mCurrent == 0 || CanRedo() || mForcedNew)
        return true;
    if (mOpen)
        return false;
    return now - mLastChangeTime >= kGroupingNs && (mEditsInProgress.empty() || mGestureStarted);
}

void UndoSystem::SetTransactionUndoOrder(bool undoInReverse)
{
    if (IsRecordingBlocked(Now()))
        return;
    if (mForcedNew)
        mUndoOrder = undoInReverse;
    else if (!mTransactions.empty())
        mTransactions.back()->mUndoInReverse = undoInReverse;
}

void UndoSystem::BeginEdit(std::int32_t id)
{
    if (mEditsInProgress.empty())
        mGestureStarted = true;
    mEditsInProgress.insert(id);
}

void UndoSystem::EndEdit(std::int32_t id)
{
    mEditsInProgress.erase(id);
    if (!mGestureStarted)
        mLastChangeTime = Now();
    RemoveEmptyTransactions();
}

bool UndoSystem::StepUndo()
{
    // Undoing a preset load brings back the whole state from before it, so the
    // transactions recorded after it need not be run. Only a transaction that
    // this move has not started on takes the shortcut; a continued move goes on
    // where it stopped instead of loading the preset again.
    for (std::int32_t k = mTarget + 1; k <= mCurrent; ++k)
    {
        UndoTransaction& transaction = TransactionAt(k);
        const auto [first, last] = PresetChangePositions(transaction);
        if (first < 0)
            continue;
        if (transaction.mAppliedCount == ChangeCount(transaction))
        {
            transaction.mAppliedCount = transaction.mUndoInReverse ? first + 1 : ChangeCount(transaction) - last;
            for (std::int32_t later = k + 1; later <= mCurrent; ++later)
                TransactionAt(later).mAppliedCount = 0;
            mCurrent = k;
        }
        break;
    }

    while (mCurrent > mTarget)
    {
        UndoTransaction& transaction = TransactionAt(mCurrent);
        while (transaction.mAppliedCount > 0)
        {
            const std::int32_t position = transaction.mUndoInReverse
                                              ? transaction.mAppliedCount - 1
                                              : ChangeCount(transaction) - transaction.mAppliedCount;
            if (!transaction.mChanges[static_cast<std::size_t>(position)]->Undo())
                return false;
            mRetries = 0;
            --transaction.mAppliedCount;
        }
        mLastStepTime = Now();
        --mCurrent;
    }
    return true;
}

bool UndoSystem::StepRedo()
{
    // Redoing a preset load sets the whole state it loaded, so the transactions
    // before it need not be run (same rule for a continued move as above).
    for (std::int32_t k = mTarget; k > mCurrent; --k)
    {
        UndoTransaction& transaction = TransactionAt(k);
        const auto [first, last] = PresetChangePositions(transaction);
        if (last < 0)
            continue;
        if (transaction.mAppliedCount == 0)
        {
            transaction.mAppliedCount = last;
            for (std::int32_t earlier = mCurrent + 1; earlier < k; ++earlier)
                TransactionAt(earlier).mAppliedCount = ChangeCount(TransactionAt(earlier));
            mCurrent = k - 1;
        }
        break;
    }

    while (mCurrent < mTarget)
    {
        UndoTransaction& transaction = TransactionAt(mCurrent + 1);
        while (transaction.mAppliedCount < ChangeCount(transaction))
        {
            if (!transaction.mChanges[static_cast<std::size_t>(transaction.mAppliedCount)]->Redo())
                return false;
            mRetries = 0;
            ++transaction.mAppliedCount;
        }
        mLastStepTime = Now();
        ++mCurrent;
    }
    return true;
}

void UndoSystem::UpdateCurrentTransactionNumber()
{
    if (!mBusy)
        return;
    bool reached = true;
    try
    {
        if (mTarget < mCurrent)
            reached = StepUndo();
        else if (mTarget > mCurrent)
            reached = StepRedo();
    }
    catch (const std::exception& error)
    {
        // A change that fails for good must not leave the history busy forever.
        CLog::LogParts(kUndoLogCategory, CLog::kError, "Undo step failed, move stopped at transaction ", mCurrent, ": ",
                       error.what());
        FinishMove();
        return;
    }
    if (reached)
        FinishMove();
    else
        OnChangeNotReady();
}

void UndoSystem::OnChangeNotReady()
{
    mLastStepTime = Now();
    if (++mRetries >= kMaxStepRetries)
    {
        CLog::LogParts(kUndoLogCategory, CLog::kError, "Undo change still not ready after ", mRetries,
                       " tries, move given up at transaction ", mCurrent, " (target ", mTarget, ")");
        FinishMove();
        return;
    }
    std::weak_ptr<UndoSystem*> alive = mAlive;
    const bool posted = juce::MessageManager::callAsync([alive] {
        if (const auto token = alive.lock())
            (*token)->UpdateCurrentTransactionNumber();
    });
    if (!posted)
    {
        CLog::LogParts(kUndoLogCategory, CLog::kError,
                       "Undo move could not be continued (no message loop), stopped at transaction ", mCurrent);
        FinishMove();
    }
}

void UndoSystem::FinishMove()
{
    mTarget = mCurrent;
    mBusy = false;
    mRetries = 0;
    NotifyListeners();
}
} // namespace Quilvane::WrapperLib
