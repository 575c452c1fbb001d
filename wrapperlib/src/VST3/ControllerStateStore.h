#pragma once
// What the controller keeps of its edit history: the undo system, the switch
// that turns recording on and off, and the glue that decides which parameter
// changes become steps (with the one step a preset load makes). BaseController
// keeps its undo faces and forwards here.

#include <cstdint>

namespace Quilvane::WrapperLib
{
class BaseController;
class ParamValue;
class UndoSystem;

class ControllerStateStore
{
public:
    explicit ControllerStateStore(BaseController& controller);
    ~ControllerStateStore();
    ControllerStateStore(const ControllerStateStore&) = delete;
    ControllerStateStore& operator=(const ControllerStateStore&) = delete;

    /** Offers a parameter change to the undo history before it is applied. */
    void RecordUndoableChange(std::int32_t source, std::uint32_t id, const ParamValue& value, bool skipEligibility);
    void SetUndoEnabled(bool enabled, bool clearWhenDisabling);
    bool IsUndoEnabled() const { return mUndoEnabled; }
    /** Opens the one undo step of a preset load (called by the preset manager). */
    void BeginPresetLoadUndo(std::int32_t kind);
    /** Closes the preset load's undo step. */
    void EndPresetLoadUndo();
    UndoSystem* GetUndoSystem();

private:
    struct Records;

    BaseController& mController;
    bool mUndoEnabled = true;
    /** Owned. A plain pointer keeps this header free of the standard library's large headers. */
    Records* mRecords;
};
} // namespace Quilvane::WrapperLib
