#pragma once
// Groups everything recorded in a scope into one named undo transaction: it
// begins one on an undo system that has none open, and ends the one it
// began. A transaction already open (started by a caller) is neither nested
// nor closed.

#include "DeclarativeUI/IUndoSystem.h"

#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class ScopedUndoTransaction
{
public:
    /** `undo` may be null (nothing is grouped then). */
    ScopedUndoTransaction(IUndoSystem* undo, const std::string& name, bool allowMerge = true)
        : mUndo(undo), mAllowMerge(allowMerge)
    {
        if (mUndo != nullptr && !mUndo->IsTransactionOpen())
        {
            mUndo->BeginTransaction(name, true);
            mBegan = true;
        }
    }
    ~ScopedUndoTransaction()
    {
        if (mBegan)
            mUndo->EndTransaction(mAllowMerge);
    }
    ScopedUndoTransaction(const ScopedUndoTransaction&) = delete;
    ScopedUndoTransaction& operator=(const ScopedUndoTransaction&) = delete;

    bool Began() const { return mBegan; }

private:
    IUndoSystem* mUndo;
    bool mBegan = false;
    bool mAllowMerge;
};
} // namespace Quilvane::JuceQuilvaneLib
