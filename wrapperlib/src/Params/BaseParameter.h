#pragma once
// The wrapper's parameter object: the current value of one parameter of a slot,
// its name, unit and items, and the registry through which its listeners hear
// of changes. VstParam (host-visible) and InternalParam derive from it.

#include "Params/InternedText.h"
#include "Params/ParamObjectPool.h"
#include "Params/ParamValue.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::WrapperLib
{
class IParamListener;
class ParamListenerRegistry;

class BaseParameter
{
public:
    /** Notify modes of UpdateValue. */
    enum NotifyMode : std::int32_t
    {
        kNotifyNever = 0,
        kNotifyAlways = 1,
        kNotifyIfChanged = 2
    };

    /** The value starts as the float 0.0; subclasses set the starting value. A
        null item list stands for no items. The name and units texts are kept
        once per process (a descriptor's texts pass as they are). */
    BaseParameter(std::uint32_t id, InternedText name, bool isList, const std::vector<std::string>* items,
                  InternedText unit, float defaultValue, ParamListenerRegistry* registry);
    virtual ~BaseParameter();
    BaseParameter(const BaseParameter&) = delete;
    BaseParameter& operator=(const BaseParameter&) = delete;

    /** Parameter objects (of every derived class) are kept packed in the parameter
        object pool, without a heap block each. */
    static void* operator new(std::size_t size) { return ParamObjectPool::Allocate(size); }
    static void operator delete(void* object, std::size_t size) noexcept { ParamObjectPool::Release(object, size); }

    virtual ParamValue& GetValue() { return mValue; }
    virtual const std::string& GetName() const { return mRenamed ? *mRenamed : mName.str(); }
    virtual std::uint32_t GetId() const { return mId; }
    virtual float GetDefault() const { return mDefault; }
    virtual bool IsList() const { return mIsList; }
    /** The number of item texts. */
    virtual std::size_t GetItemCount() const { return mItems->size(); }
    virtual void SetName(const std::string& name);
    virtual void SetDefault(float value) { mDefault = value; }
    /** Replaces the units text. */
    virtual void SetUnit(const std::string& unit) { mUnit = unit; }
    /** Set when a stored preference or preset value was applied to the parameter. */
    bool IsTouched() const { return mTouched; }
    void SetTouched(bool touched) { mTouched = touched; }
    /** Registers a listener of this parameter with the registry. */
    virtual void AddListener(IParamListener* listener);
    /** Passes the value just set on to the host side. */
    virtual void SetValue(const ParamValue& value, std::int32_t changeSource) = 0;

    /** Takes the new value (which becomes the float 0.0), applies it to the host
        side and notifies the listeners: always in mode 1, in mode 2 only when it
        changed (any data value counts as a change). */
    void UpdateValue(ParamValue&& newValue, std::int32_t changeSource, std::int32_t notifyMode);

    const std::string& GetUnit() const { return mUnit.str(); }
    const std::vector<std::string>& GetItems() const { return *mItems; }

protected:
    // Every instance holds some 20,000 parameters: the members are ordered so
    // that none is padded.
    ParamValue mValue;
    /** The name the parameter was made with, most often its descriptor's. */
    InternedText mName;
    InternedText mUnit;
    /** A name given later, the parameter's own (names a user types are not kept
        for the life of the process); null until the first different name. */
    std::unique_ptr<std::string> mRenamed;
    const std::vector<std::string>* mItems;
    ParamListenerRegistry* mRegistry;
    std::uint32_t mId;
    float mDefault;
    bool mIsList;
    bool mChanged = false;
    bool mTouched = false;
};
} // namespace Quilvane::WrapperLib
