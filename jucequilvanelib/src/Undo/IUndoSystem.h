#pragma once
// The face of the edit history that widgets and the controller use: record
// edits, move in the history, name its entries, be told when it changes.
// Used on the message thread only.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class IUndoSystem
{
public:
    /** Told after each change of the history or of the position in it. */
    class Listener
    {
    public:
        virtual ~Listener() = default;
        virtual void OnUndoSystemChanged() = 0;
    };

    virtual ~IUndoSystem() = default;

    /** Records an edit described by a pair of callables (true: done; false: ask again later). */
    virtual void AddChange(std::function<bool()> redo, std::function<bool()> undo, const std::string& description) = 0;

    virtual bool IsEnabled() const = 0;
    virtual void SetEnabled(bool enabled) = 0;

    /** Number of applied transactions; 0 is the initial state. */
    virtual std::int32_t GetCurrentTransactionNumber() const = 0;
    virtual std::size_t GetTransactionCount() const = 0;
    virtual std::string GetTransactionName(std::int32_t number) const = 0;

    /** False when there is nothing to undo. */
    virtual bool Undo() = 0;
    virtual bool CanUndo() const = 0;
    /** False when there is nothing to redo. */
    virtual bool Redo() = 0;
    virtual bool CanRedo() const = 0;
    /** A move through the history is running. */
    virtual bool IsBusy() const = 0;
    /** Forgets the whole history; nothing is recorded for a short while after. */
    virtual void Clear() = 0;
    /** Starts a move to `target` (ignored beyond the history or while a move runs). */
    virtual void SetCurrentTransactionNumber(std::int32_t target) = 0;

    /** Everything recorded until EndTransaction joins one transaction named `name`. */
    virtual void BeginTransaction(const std::string& name, bool undoInReverse) = 0;
    /** Closes the open transaction; without `allowMerge` the next change starts a new one. */
    virtual void EndTransaction(bool allowMerge) = 0;
    /** Names the transaction that a change recorded within the next moment starts. */
    virtual void SetNextTransactionName(const std::string& name) = 0;
    /** Keeps the changes that follow in the current transaction until it is ended. */
    virtual void OpenTransaction() = 0;
    /** Restarts the window within which changes are grouped. */
    virtual void RestartGroupingTime() = 0;
    virtual bool IsTransactionOpen() const = 0;
    virtual bool HasFreshTransactionName() const = 0;
    /** Whether a change recorded now would begin a new transaction. */
    virtual bool WouldStartNewTransaction() const = 0;
    /** Sets the undo order of the transaction that a change recorded now goes to. */
    virtual void SetTransactionUndoOrder(bool undoInReverse) = 0;

protected:
    /** Not owned; ordered by address, each at most once. */
    std::set<Listener*> mListeners;

    friend class IUndoSystemGetter;
};

/** The controller's face through which widgets reach its undo system. */
class IUndoSystemGetter
{
public:
    virtual ~IUndoSystemGetter() = default;
    virtual void AddUndoSystemListener(IUndoSystem::Listener* listener) = 0;
    virtual void RemoveUndoSystemListener(IUndoSystem::Listener* listener) = 0;
    virtual IUndoSystem* GetUndoSystem() = 0;

protected:
    /** For implementations: the listener set of an undo system. */
    static std::set<IUndoSystem::Listener*>& ListenersOf(IUndoSystem& system) { return system.mListeners; }
};
} // namespace Quilvane::JuceQuilvaneLib
