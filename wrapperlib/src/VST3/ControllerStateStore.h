#pragma once
// What the controller keeps of its edit history: the undo system, the switch
// that turns recording on and off, and the glue that decides which parameter
// changes become steps (with the one step a preset load makes); and the binding
// of the processors' audio streams to the slots' stream buffers. BaseController
// keeps its undo and stream faces and forwards here.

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

    /** Binds each stream parameter of an instrument in a slot to the slot's stream buffer of
        its stream id. Throws CException when two of them name the same id. */
    void BindSlotStreams(std::int32_t instrumentId, std::int32_t slot);
    /** Sends an empty binding (8 zero bytes) for each stream parameter of an instrument in a slot. */
    void UnbindSlotStreams(std::int32_t instrumentId, std::int32_t slot);
    /** Sizes every stream buffer for a rate, then binds the streams of slot 0 and of each
        further slot that holds an instrument. */
    void PrepareStreamsForRate(float rate);
    /** Unbinds the streams of slot 0 and of each further slot that holds an instrument. */
    void UnbindAllSlotStreams();

private:
    struct Records;

    BaseController& mController;
    bool mUndoEnabled = true;
    /** Owned. A plain pointer keeps this header free of the standard library's large headers. */
    Records* mRecords;
};
} // namespace Quilvane::WrapperLib
