#pragma once
// One recorded edit of the history, able to take itself back and to apply
// itself again, and the edit described by a pair of callables.

#include <functional>
#include <string>

namespace Quilvane::WrapperLib
{
class UndoableChange
{
public:
    explicit UndoableChange(std::string description = {}) : mDescription(std::move(description)) {}
    virtual ~UndoableChange() = default;

    /** Applies the change again; false when it cannot act yet and must be asked later. */
    virtual bool Redo() = 0;
    /** Takes the change back; false when it cannot act yet and must be asked later. */
    virtual bool Undo() = 0;
    /** True when this change absorbed `other` (which the caller then drops). */
    virtual bool MergeWith(const UndoableChange& other) { return false; }
    /** True when applying the change would change nothing. */
    virtual bool IsNoOp() const { return false; }

    const std::string& GetDescription() const { return mDescription; }

protected:
    std::string mDescription;
};

/** An edit given as two callables; calling an empty one throws std::bad_function_call. */
class LambdaUndoableChange : public UndoableChange
{
public:
    LambdaUndoableChange(std::function<bool()> redo, std::function<bool()> undo, std::string description)
        : UndoableChange(std::move(description)), mRedo(std::move(redo)), mUndo(std::move(undo))
    {
    }

    bool Redo() override { return mRedo(); }
    bool Undo() override { return mUndo(); }

private:
    std::function<bool()> mRedo;
    std::function<bool()> mUndo;
};
} // namespace Quilvane::WrapperLib
