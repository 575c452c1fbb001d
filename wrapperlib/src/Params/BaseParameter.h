#pragma once
// The wrapper's parameter object: the current value of one parameter of a slot,
// its name, unit and items, and the registry through which its listeners hear
// of changes. VstParam (host-visible) and InternalParam derive from it.

#include "Params/InternedText.h"
#include "Params/ParamObjectPool.h"
#include "Params/ParamTraits.h"
#include "Params/ParamValue.h"

#include <atomic>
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
    /** The same from a whole record of what every instance's parameter holds alike. */
    BaseParameter(std::uint32_t id, const ParamTraits& traits, ParamListenerRegistry* registry);
    virtual ~BaseParameter();
    BaseParameter(const BaseParameter&) = delete;
    BaseParameter& operator=(const BaseParameter&) = delete;

    /** Parameter objects made with new (of every derived class) are kept packed in
        the parameter object pool, without a heap block each. */
    static void* operator new(std::size_t size) { return ParamObjectPool::Allocate(size); }
    static void operator delete(void* object, std::size_t size) noexcept { ParamObjectPool::Release(object, size); }

    virtual ParamValue& GetValue() { return mValue; }
    virtual const std::string& GetName() const { return IsRenamed() ? RenamedRecord()->mName : Traits().mName.str(); }
    virtual std::uint32_t GetId() const { return mId; }
    virtual float GetDefault() const { return Traits().mDefault; }
    virtual bool IsList() const { return Traits().mIsList; }
    /** The number of item texts. */
    virtual std::size_t GetItemCount() const { return Traits().mItems->size(); }
    virtual void SetName(const std::string& name);
    /** Changes this parameter's default alone. Message thread only: each change of a default,
        units or mapping swaps in the process's kept record of the new values (found or made under
        a lock, kept until the library unloads), so two threads editing one parameter at once would
        lose one edit, and the audio thread must never call it. */
    virtual void SetDefault(float value);
    /** Replaces the units text (of this parameter alone); message thread only, as `SetDefault`. */
    virtual void SetUnit(const std::string& unit);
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

    const std::string& GetUnit() const { return Traits().mUnit.str(); }
    const std::vector<std::string>& GetItems() const { return *Traits().mItems; }
    /** The process's kept record of this parameter's name as made, units, items,
        defaults, host flags and mapping: parameters holding the same values share it. */
    const ParamTraits& Traits() const { return *mTraits.load(std::memory_order_acquire); }

protected:
    /** Points this parameter at the kept copy of `changed`. */
    void ChangeTraits(const ParamTraits& changed)
    {
        mTraits.store(ParamTraits::Keep(changed), std::memory_order_release);
    }

    // Every instance holds some 20,000 parameters: the members are ordered so
    // that none is padded, and what every instance's parameter holds alike is
    // kept once per process.
    ParamValue mValue;
    /** Host threads read it while the message thread changes a unit or a mapping:
        a kept record never changes, so a reader sees one record whole. */
    std::atomic<const ParamTraits*> mTraits;
    /** A name given later, the parameter's own (names a user types are not kept
        for the life of the process), with the registry beside it. */
    struct Renamed
    {
        ParamListenerRegistry* mRegistry;
        std::string mName;
    };
    /** The listener registry (null: none) until the first different name, then
        the parameter's Renamed record with its low bit set: one word for both,
        since a parameter is seldom renamed. */
    std::uintptr_t mRegistryOrRenamed;
    bool IsRenamed() const { return (mRegistryOrRenamed & kRenamedBit) != 0; }
    Renamed* RenamedRecord() const { return reinterpret_cast<Renamed*>(mRegistryOrRenamed & ~kRenamedBit); }
    ParamListenerRegistry* Registry() const
    {
        return IsRenamed() ? RenamedRecord()->mRegistry : reinterpret_cast<ParamListenerRegistry*>(mRegistryOrRenamed);
    }
    static constexpr std::uintptr_t kRenamedBit = 1;
    std::uint32_t mId;
    bool mChanged = false;
    bool mTouched = false;
};
} // namespace Quilvane::WrapperLib
