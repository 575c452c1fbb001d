#pragma once
// A parameter edit of the history: the parameter's old and new value, applied
// through the controller's edit path (origin 2, which the controller never
// records, so undoing creates no new change).

#include "Undo/UndoableChange.h"

#include "Params/ParamValue.h"

#include <cstdint>
#include <string>

namespace Quilvane::WrapperLib
{
class BaseParameter;
class ParameterDescriptor;

/** What a parameter edit of the history uses of the controller. */
class IParameterUndoHost
{
public:
    virtual ~IParameterUndoHost() = default;
    virtual void BeginEdit(std::int32_t origin, std::int32_t id) = 0;
    virtual void SetParamData(std::int32_t origin, std::int32_t id, const ParamValue& value) = 0;
    virtual void EndEdit(std::int32_t origin, std::int32_t id) = 0;
    virtual const ParameterDescriptor& GetParamDescriptor(std::int32_t id) = 0;
    /** Throws std::out_of_range for an id without a parameter. */
    virtual BaseParameter& GetParamInterface(std::int32_t id) = 0;
    /** True when the preset manager exists. */
    virtual bool HasPresetManager() const = 0;
    /** The preset manager's IPresetManager::MarkModified. */
    virtual void MarkPresetModified(std::int32_t value) = 0;
};

class ParameterUndoableChange : public UndoableChange
{
public:
    /** The edit origin the change applies values with. */
    static constexpr std::int32_t kUndoOrigin = 2;

    ParameterUndoableChange(std::int32_t id, const ParamValue& oldValue, const ParamValue& newValue,
                            IParameterUndoHost& host);

    bool Redo() override { return Apply(mNewValue); }
    bool Undo() override { return Apply(mOldValue); }
    /** Absorbs a later edit of the same parameter (keeping this change's old value). */
    bool MergeWith(const UndoableChange& other) override;
    bool IsNoOp() const override { return mNewValue == mOldValue; }

    std::int32_t GetId() const { return mId; }
    const ParamValue& GetOldValue() const { return mOldValue; }
    const ParamValue& GetNewValue() const { return mNewValue; }

private:
    bool Apply(const ParamValue& value);
    void BuildDescription();
    std::string ValueText(float value);

    std::int32_t mId;
    ParamValue mOldValue;
    ParamValue mNewValue;
    IParameterUndoHost& mHost;
};
} // namespace Quilvane::WrapperLib
