#pragma once
// What the macro mappings read and write of the controller's parameters, and the
// edit gestures their writes are framed in.

#include "Params/ParamValue.h"

#include <cstdint>

namespace Quilvane::WrapperLib
{
class IMappingParams
{
public:
    virtual ~IMappingParams() = default;
    /** The float value; -1 for missing parameters. */
    virtual float GetParamFloat(std::uint32_t id) = 0;
    /** Writes a value that came from `changeKind`. */
    virtual bool SetParamData(std::int32_t changeKind, std::uint32_t id, ParamValue value) = 0;
    /** A data parameter's bytes; false for a float or a missing parameter. */
    virtual bool GetParamBytes(std::uint32_t id, const std::uint8_t*& bytes, std::uint32_t& size) = 0;
    /** The edited part changed: the hardware controller's display shows it; a model without
        a hardware controller shows nothing. */
    virtual void RefreshHardwarePart() {}
};

/** The host's edits and gestures around what the mappings write (the host parameters' owner
    frames them); a model without a host hears and opens none. */
class IMappingEditGestures
{
public:
    virtual ~IMappingEditGestures() = default;
    /** Tells the host a host parameter's current value as an edit of its own, so that its
        automation and the processing side take it; a model without a host hears nothing. */
    virtual void SendHostEdit(std::uint32_t id) { (void)id; }
    /** Opens an edit gesture on a parameter: the controller's own (the host's for slot 0's, the
        undo history's where `source` allows it), or, while the controller's is open on another
        parameter, the host's alone on this one beside it, which stays open; a model without a
        host opens none. */
    virtual void BeginMappingEdit(std::int32_t source, std::uint32_t id)
    {
        (void)source;
        (void)id;
    }
    /** Closes the gesture BeginMappingEdit opened. */
    virtual void EndMappingEdit(std::int32_t source, std::uint32_t id)
    {
        (void)source;
        (void)id;
    }
    /** Whether the controller's edit gesture is open on this parameter. */
    virtual bool IsEditGestureOpen(std::uint32_t id)
    {
        (void)id;
        return false;
    }
};
} // namespace Quilvane::WrapperLib
