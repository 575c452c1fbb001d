// An edit history that keeps no history: it journals "begin <name>" and
// "end" as transactions open and close, and the undo orders set, so a test
// reads what an action or widget opened, and in what order.
#pragma once

#include "DeclarativeUI/IUndoSystem.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace buildertest
{
class JournalingUndo : public Quilvane::JuceQuilvaneLib::IUndoSystem
{
public:
    void AddChange(std::function<bool()>, std::function<bool()>, const std::string&) override {}
    bool IsEnabled() const override { return true; }
    void SetEnabled(bool) override {}
    std::int32_t GetCurrentTransactionNumber() const override { return 0; }
    std::size_t GetTransactionCount() const override { return 0; }
    std::string GetTransactionName(std::int32_t) const override { return {}; }
    bool Undo() override { return false; }
    bool CanUndo() const override { return false; }
    bool Redo() override { return false; }
    bool CanRedo() const override { return false; }
    bool IsBusy() const override { return false; }
    void Clear() override {}
    void SetCurrentTransactionNumber(std::int32_t) override {}
    void BeginTransaction(const std::string& name, bool) override
    {
        mJournal.push_back("begin " + name);
        ++mOpen;
    }
    void EndTransaction(bool) override
    {
        mJournal.push_back("end");
        --mOpen;
    }
    void SetNextTransactionName(const std::string&) override {}
    void OpenTransaction() override {}
    void RestartGroupingTime() override {}
    bool IsTransactionOpen() const override { return mOpen > 0; }
    bool HasFreshTransactionName() const override { return false; }
    bool WouldStartNewTransaction() const override { return true; }
    void SetTransactionUndoOrder(bool undoInReverse) override { mUndoOrders.push_back(undoInReverse); }

    std::vector<std::string> mJournal;
    /** The undo orders set, in turn (true: in reverse). */
    std::vector<bool> mUndoOrders;
    /** How many transactions are open. */
    int mOpen = 0;
};
} // namespace buildertest
