#pragma once
// A module that holds one child of each listed type, by value and in list
// order, and adds parameters of its own that may drive child parameters.

#include "framework/Module.h"
#include "framework/ModuleParam.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace Quilvane::dsp
{
/** The container indices an own parameter forwards its positions to, in the
    order they were added. Three entries live inline; past three, the same
    words hold the address and capacity of a heap block. An engine holds one
    list for each of its thousands of own parameters, most of them empty, so a
    list is 16 bytes. It is aligned as the block's address is, so that the
    address sits where a leak checker looks for pointers wherever a list is held. */
class alignas(std::uint32_t*) ConnectionList
{
public:
    ConnectionList() = default;
    ConnectionList(const ConnectionList& other);
    ConnectionList(ConnectionList&& other) noexcept;
    ConnectionList& operator=(const ConnectionList& other);
    ConnectionList& operator=(ConnectionList&& other) noexcept;
    ~ConnectionList();

    void push_back(std::uint32_t index);
    std::uint32_t size() const { return mSize; }
    bool empty() const { return mSize == 0; }
    const std::uint32_t* begin() const { return mSize <= kInline ? mWords : Block(); }
    const std::uint32_t* end() const { return begin() + mSize; }
    std::uint32_t operator[](std::uint32_t i) const { return begin()[i]; }

private:
    static constexpr std::uint32_t kInline = 3;
    /** Once on the heap: the block's address in the first two words, its capacity in the third. */
    static constexpr std::uint32_t kCapacityWord = 2;
    static_assert(sizeof(std::uint32_t*) <= kCapacityWord * sizeof(std::uint32_t), "an address fits two words");

    std::uint32_t* Block() const
    {
        std::uint32_t* block = nullptr;
        std::memcpy(&block, mWords, sizeof block);
        return block;
    }
    /** Makes the list hold `block` of `capacity` places (its entries already there). */
    void TakeBlock(std::uint32_t* block, std::uint32_t capacity);
    /** Frees the heap block, if any; the size stays. */
    void FreeBlock();

    std::uint32_t mWords[kInline] = {};
    std::uint32_t mSize = 0;
};
static_assert(sizeof(ConnectionList) == 16, "a connection list is four words");

/** What every container has whatever its children: its own parameters with
    their changed bytes and connection lists, and the container slots that
    follow the module's. The child-dependent half is ModuleContainer. */
class ModuleContainerBase : public Module
{
public:
    /** Stores a plain value (the container slot after the module's). */
    virtual bool SetParameterValue(std::uint32_t index, float value) = 0;
    /** Called by Terminate after every child's Terminate; does nothing here. */
    virtual void OnTerminate();
    /** The arguments the children are prepared with; unchanged here. */
    virtual std::pair<std::uint32_t, float> ChildPrepareArgs(std::uint32_t maxFrames, float sampleRate);
    /** As UnitModule::ClearChanged, on the own changed bytes only: children
        are cleared by the passes that run them. */
    void ClearChanged(bool fill) override;
    /** The own records' tables made as large as their records (the
        children's are fitted by ModuleContainer). */
    void FitRecords() override;

    /** Appends an own parameter with an empty connection list and a cleared
        changed byte; answers its own index. Not for the audio thread. */
    std::uint32_t AddOwnParameter(ModuleParam&& parameter);
    /** Appends one continuous own parameter per name. */
    void AddOwnParameters(const std::vector<std::string>& names);
    /** Appends ready own parameters, in order, with room made for all of them at once. */
    void AddOwnRecords(std::vector<ModuleParam>&& records);
    /** AddOwnRecords of copies: for a table of records made once and kept
        (names and shapes are shared, so a copy is the record made again). */
    void AddOwnRecords(const std::vector<ModuleParam>& records);
    /** Makes own parameter `own` forward its positions to container index
        `target` (a child's parameter or another own one). Refused (false)
        for an own index out of range or a link that would make own
        parameters forward to each other in a circle. */
    bool AddConnection(std::uint32_t own, std::uint32_t target);

    /** The number of parameters all children hold together. */
    std::uint32_t GetChildParameterCount() const { return mChildTotal; }
    std::uint32_t GetNumOwnParameters() const { return static_cast<std::uint32_t>(mOwnParams.size()); }
    /** Own parameter j (no check of j). */
    ModuleParam& GetOwnParam(std::uint32_t own) { return mOwnParams[own]; }
    const ModuleParam& GetOwnParam(std::uint32_t own) const { return mOwnParams[own]; }
    const ConnectionList& GetConnections(std::uint32_t own) const { return mConnections[own]; }
    bool IsOwnChanged(std::uint32_t own) const { return mOwnChanged[own] != 0; }
    bool IsAnyOwnChanged() const { return mOwnAnyChanged != 0; }
    /** The count of writes that passed through the container (mWrites). */
    std::uint32_t GetWriteCount() const { return mWrites; }

protected:
    ModuleContainerBase(std::string moduleName, std::uint32_t inputCount, std::uint32_t outputCount);

    /** Every own changed byte and the any-changed byte set. */
    void MarkOwnChanged();
    /** Stores a position into own parameter j, keeping the change bytes. */
    void StoreOwnPosition(std::uint32_t own, float position);
    /** Stores a plain value into own parameter j, keeping the change bytes. */
    void StoreOwnValue(std::uint32_t own, float value);
    /** Marks own parameter j changed after it was re-formed. */
    void MarkOwnChanged(std::uint32_t own);
    /** Own parameter j held at `position` where it forwards nothing: an own
        store that would leave the record and its changed byte as they are
        (StoreWouldKeep) is not made, and the write count stays. */
    bool OwnHoldsPosition(std::uint32_t own, float position) const
    {
        return mConnections[own].empty() && StoreWouldKeep(mOwnParams[own], mOwnChanged[own], position, true);
    }
    /** The own index of a container index; false when the index is a
        child's or lies beyond the own parameters. */
    bool FindOwn(std::uint32_t index, std::uint32_t& own) const
    {
        own = index - mChildTotal;
        return index >= mChildTotal && own < mOwnParams.size();
    }
    /** Logs a name request beyond the own parameters. */
    void LogNameOutOfBounds(std::uint32_t index) const;
    /** Logs that a child's parameter count changed after the container was built. */
    void LogLayoutChanged() const;

    /** Set by the child-dependent half once the children are built. */
    std::uint32_t mChildTotal = 0;
    std::vector<ModuleParam> mOwnParams;
    std::vector<ConnectionList> mConnections;
    std::vector<std::uint8_t> mOwnChanged;
    std::uint8_t mOwnAnyChanged = 0;
    /** Moves on with every write that passes through the container: a set
        or stored parameter (own or a child's), a re-forming, a prepare or
        reset, a parameter or connection added. */
    std::uint32_t mWrites = 0;

private:
    /** True when own parameter `from` forwards, directly or through other own
        parameters, to own parameter `to`. */
    bool Reaches(std::uint32_t from, std::uint32_t to) const;
    /** Room for `more` own parameters with their lists, made at once. */
    void ReserveOwn(std::size_t more);
};

/** What a resend last left in an own parameter: the bits of the plain value
    it stored and of the position that value gave, and the container's write
    count once it had forwarded that position (where every connected record
    held that position after the pass: no own parameter, which a resend
    always sets, no target without a record and no NaN). */
struct ResentValue
{
    std::uint32_t valueBits = 0;
    std::uint32_t positionBits = 0;
    std::uint32_t writes = 0;
    bool held = false;
    bool writesHeld = false;
};

namespace detail
{
/** The children of a container, by value and in list order (std::tuple
    would lay them out in reverse). Each child is built in place from a tuple
    of its constructor arguments, so children need not be movable. */
template <class... Children>
struct ChildList
{
    ChildList() = default;
};

template <class Head, class... Rest>
struct ChildList<Head, Rest...>
{
    ChildList() = default;
    template <class HeadArgs, class... RestArgs>
    explicit ChildList(HeadArgs&& headArgs, RestArgs&&... restArgs)
        : head(std::make_from_tuple<Head>(std::forward<HeadArgs>(headArgs))), tail(std::forward<RestArgs>(restArgs)...)
    {
    }

    Head head;
    ChildList<Rest...> tail;
};

template <std::size_t I, class List>
auto& GetChild(List& list)
{
    if constexpr (I == 0)
        return list.head;
    else
        return GetChild<I - 1>(list.tail);
}
} // namespace detail

/** A container over the listed child types. Its parameter index space holds
    the children's whole index spaces first, child by child, then its own
    parameters. Every child type answers GetNumParameters() and
    FindParam(index) besides the module operations (UnitModule,
    ModuleContainer and ModuleCloner do). Concrete containers implement
    PrepareImpl, ResetImpl, ControlPass and AudioPass and decide how their
    children run (usually with RunModule). */
template <class... Children>
class ModuleContainer : public ModuleContainerBase
{
public:
    static constexpr std::size_t kChildCount = sizeof...(Children);
    template <std::size_t I>
    using ChildType = std::tuple_element_t<I, std::tuple<Children...>>;

    /** Children built by their default constructors. (A template, so that
        an explicit instantiation over children without one still builds.) */
    template <bool Defaultable = (std::is_default_constructible_v<Children> && ...),
              std::enable_if_t<Defaultable, int> = 0>
    ModuleContainer(std::string moduleName, std::uint32_t inputCount, std::uint32_t outputCount)
        : ModuleContainerBase(std::move(moduleName), inputCount, outputCount)
    {
        CountChildParameters();
    }

    /** Each child built from one tuple of constructor arguments, in child
        order (for example std::forward_as_tuple("Env", 3)). */
    template <class... ChildArgs, std::enable_if_t<sizeof...(ChildArgs) == kChildCount && kChildCount != 0, int> = 0>
    ModuleContainer(std::string moduleName, std::uint32_t inputCount, std::uint32_t outputCount,
                    ChildArgs&&... childArgs)
        : ModuleContainerBase(std::move(moduleName), inputCount, outputCount),
          mChildren(std::forward<ChildArgs>(childArgs)...)
    {
        CountChildParameters();
    }

    template <std::size_t I>
    ChildType<I>& Child()
    {
        return detail::GetChild<I>(mChildren);
    }
    template <std::size_t I>
    const ChildType<I>& Child() const
    {
        return detail::GetChild<I>(mChildren);
    }

    /** Calls f(child) for every child in child order. */
    template <class F>
    void ForEachChild(F&& f)
    {
        ForEachChildImpl(f, std::index_sequence_for<Children...>{});
    }

    /** The children (their parameter preparation arguments taken from
        ChildPrepareArgs), then the container's own PrepareImpl and hard
        ResetImpl; every own parameter marked changed. */
    void Prepare(std::uint32_t maxFrames, float sampleRate) override
    {
        ++mWrites;
        // Children's parameter lists are complete when the container is
        // built; one that grew later is noticed here, off the audio thread.
        if (CountChildParameters())
            LogLayoutChanged();
        const std::pair<std::uint32_t, float> childArgs = ChildPrepareArgs(maxFrames, sampleRate);
        ForEachChild([&](auto& child) { child.Prepare(childArgs.first, childArgs.second); });
        PrepareImpl(maxFrames, sampleRate);
        ResetImpl(true);
        resetPending = true;
        MarkOwnChanged();
    }

    /** Every child's records fitted, then the own ones. */
    void FitRecords() override
    {
        ForEachChild([](auto& child) { child.FitRecords(); });
        ModuleContainerBase::FitRecords();
    }

    /** Every child's Terminate, then OnTerminate. */
    void Terminate() override
    {
        ForEachChild([](auto& child) { child.Terminate(); });
        OnTerminate();
    }

    /** Every child's Reset, then the container's own; a hard reset marks the
        own parameters changed. */
    void Reset(bool hard) override
    {
        ++mWrites;
        ForEachChild([&](auto& child) { child.Reset(hard); });
        ResetImpl(hard);
        resetPending = true;
        if (hard)
            MarkOwnChanged();
    }

    /** A child's index goes to that child; an own parameter stores the
        position and forwards it to its connections in order. Indices beyond
        the own parameters do nothing. Always true. */
    bool SetParameter(std::uint32_t index, float position) override
    {
        ++mWrites;
        if (VisitOwner(index, [&](auto& child, std::uint32_t local) { child.SetParameter(local, position); }))
            return true;
        std::uint32_t own = 0;
        if (!FindOwn(index, own))
            return true;
        StoreOwnPosition(own, position);
        ForwardToConnections(own, position);
        return true;
    }

    /** The child's position, or an own one; 0 beyond the own parameters. */
    float GetParameter(std::uint32_t index) override
    {
        float position = 0.0f;
        if (VisitOwner(index, [&](auto& child, std::uint32_t local) { position = child.GetParameter(local); }))
            return position;
        std::uint32_t own = 0;
        return FindOwn(index, own) ? mOwnParams[own].GetNormalized() : 0.0f;
    }

    /** "container_" (when named) and the child's name of its parameter, or
        the own parameter's name. Beyond the own parameters: an error is
        logged and nothing appended. */
    void GetParameterName(std::uint32_t index, std::string& out) override
    {
        std::uint32_t own = 0;
        if (index >= mChildTotal && !FindOwn(index, own))
        {
            LogNameOutOfBounds(index);
            return;
        }
        AppendNamePrefix(out);
        if (VisitOwner(index, [&](auto& child, std::uint32_t local) { child.GetParameterName(local, out); }))
            return;
        out += mOwnParams[own].name;
    }

    /** A child's index goes to that child; an own parameter stores the
        value, then forwards its position (converted from the value) to its
        connections. Always true. */
    bool SetParameterValue(std::uint32_t index, float value) override
    {
        ++mWrites;
        if (VisitOwner(index, [&](auto& child, std::uint32_t local) { child.SetParameterValue(local, value); }))
            return true;
        std::uint32_t own = 0;
        if (!FindOwn(index, own))
            return true;
        StoreOwnValue(own, value);
        if (!mConnections[own].empty())
            ForwardToConnections(own, mOwnParams[own].GetNormalized());
        return true;
    }

    /** SetParameterValue for a caller that hands the same value every block:
        an own parameter's position goes only to the connected records that
        do not already hold it as their set position, so a repeat does not
        reach every clone behind a connection again. A connected record
        holds a position when it is that position and its plain value is
        the position's (or still to be converted from it). Always true. */
    bool ResendParameterValue(std::uint32_t index, float value)
    {
        ResentValue unheld;
        return ResendParameterValue(index, value, unheld);
    }

    /** ResendParameterValue that also skips storing the own value where
        `last` shows the record still as the last resend left it: clean, the
        same value's bits and the position that value gave (storing it again
        would give those bits and no change flag). Where nothing was written
        through the container since that resend and the value's bits are the
        same, no record is looked at: each still holds what the resend left.
        (The connected records are written through the container: a write
        made past it, on a child or a record directly, is not seen.) `last`
        is the caller's, one per own parameter it resends. */
    bool ResendParameterValue(std::uint32_t index, float value, ResentValue& last)
    {
        std::uint32_t own = 0;
        // A NaN is never held, as below.
        if (last.writesHeld && last.writes == mWrites && last.valueBits == BitsOf(value) && value == value &&
            FindOwn(index, own))
        {
            if (IsOwnChanged(own))
                mOwnAnyChanged = 1;
            return true;
        }
        return ResendLooking(index, value, last);
    }

    /** Children's parameters plus own ones. */
    std::uint32_t GetNumParameters() const { return mChildTotal + static_cast<std::uint32_t>(mOwnParams.size()); }

    /** The record at a flat index (a child's found in that child), or null. */
    ModuleParam* FindParam(std::uint32_t index)
    {
        ModuleParam* found = nullptr;
        if (VisitOwner(index, [&](auto& child, std::uint32_t local) { found = child.FindParam(local); }))
            return found;
        std::uint32_t own = 0;
        return FindOwn(index, own) ? &mOwnParams[own] : nullptr;
    }

    /** The plain value at a flat index; 0 when no record has that index. */
    float GetParameterValue(std::uint32_t index)
    {
        ModuleParam* param = FindParam(index);
        return param != nullptr ? param->GetValue() : 0.0f;
    }

    /** Re-forms the parameter at a flat index as a mapped one and marks it
        changed; an own parameter repeats this on its connections. */
    void SetParamMapping(std::uint32_t index, std::uint32_t typeId, bool inverted, float minimum, float maximum,
                         float order, float centre)
    {
        ReformParameter(
            index,
            [&](auto& child, std::uint32_t local) {
                child.SetParamMapping(local, typeId, inverted, minimum, maximum, order, centre);
            },
            [&](ModuleParam& param) { param.Remap(typeId, inverted, minimum, maximum, order, centre); });
    }

    /** Re-forms the parameter at a flat index as a stepped one and marks it
        changed; an own parameter repeats this on its connections. */
    void SetParamStepped(std::uint32_t index, std::uint32_t count, float first, float step)
    {
        ReformParameter(
            index, [&](auto& child, std::uint32_t local) { child.SetParamStepped(local, count, first, step); },
            [&](ModuleParam& param) { param.Restep(count, first, step); });
    }

protected:
    /** Calls f(child, local index) on the child that owns a flat index;
        false when the index is not a child's. */
    template <class F>
    bool VisitOwner(std::uint32_t index, F&& f)
    {
        if (index >= mChildTotal)
            return false;
        return VisitOwnerImpl(index, f, std::index_sequence_for<Children...>{});
    }

private:
    /** ResendParameterValue's pass over the records: the own value stored
        unless `last` shows it held, then its position forwarded to each
        connected record that does not hold it. */
    bool ResendLooking(std::uint32_t index, float value, ResentValue& last)
    {
        std::uint32_t own = 0;
        if (!FindOwn(index, own))
            return SetParameterValue(index, value);
        const std::uint32_t valueBits = BitsOf(value);
        ModuleParam& param = mOwnParams[own];
        // A NaN never equals itself, so it is always stored again. A change
        // flag still up stays up, as a store would leave it.
        const bool unchanged = last.held && param.state == ModuleParam::kClean && last.valueBits == valueBits &&
                               param.value == value && BitsOf(param.value) == valueBits &&
                               BitsOf(param.position) == last.positionBits;
        if (!unchanged)
        {
            StoreOwnValue(own, value);
            last = {valueBits, BitsOf(param.GetNormalized()), 0, true, false};
        }
        else if (IsOwnChanged(own))
        {
            mOwnAnyChanged = 1;
        }
        const float position = param.position;
        // A NaN position is held by no record, so every resend sets it again.
        const auto holds = [position](const ModuleParam* held) {
            return held != nullptr && held->position == position &&
                   (held->state == ModuleParam::kPositionNewer ||
                    (held->state == ModuleParam::kClean && held->value == held->ValueOf(position)));
        };
        // The next resend may skip this pass only where each connected record
        // holds the position once it is set: an own parameter forwards
        // further and a target without a record is set every time.
        bool allHeld = true;
        for (const std::uint32_t target : mConnections[own])
        {
            // An own parameter forwards further: it is always set.
            std::uint32_t chained = 0;
            const bool ownTarget = FindOwn(target, chained);
            ModuleParam* held = ownTarget ? nullptr : FindParam(target);
            if (!holds(held))
            {
                ModuleContainer::SetParameter(target, position);
                allHeld = allHeld && holds(held);
            }
        }
        last.writes = mWrites;
        last.writesHeld = allHeld;
        return true;
    }

    /** Records where each child's indices end; answers whether that moved. */
    bool CountChildParameters()
    {
        const std::array<std::uint32_t, kChildCount> before = mChildEnds;
        std::uint32_t total = 0;
        std::size_t i = 0;
        ForEachChild([&](auto& child) {
            total += child.GetNumParameters();
            mChildEnds[i++] = total;
        });
        mChildTotal = total;
        return before != mChildEnds;
    }

    /** A child's parameter is re-formed by the child; an own one here, then
        every parameter it is connected to, the same way. */
    template <class ChildReform, class OwnReform>
    void ReformParameter(std::uint32_t index, const ChildReform& childReform, const OwnReform& ownReform)
    {
        ++mWrites;
        if (VisitOwner(index, childReform))
            return;
        std::uint32_t own = 0;
        if (!FindOwn(index, own))
            return;
        ownReform(mOwnParams[own]);
        MarkOwnChanged(own);
        for (const std::uint32_t target : mConnections[own])
            ReformParameter(target, childReform, ownReform);
    }

    void ForwardToConnections(std::uint32_t own, float position)
    {
        for (const std::uint32_t target : mConnections[own])
            ModuleContainer::SetParameter(target, position);
    }

    template <class F, std::size_t... I>
    void ForEachChildImpl(F& f, std::index_sequence<I...>)
    {
        (f(Child<I>()), ...);
    }

    template <class F, std::size_t... I>
    bool VisitOwnerImpl(std::uint32_t index, F& f, std::index_sequence<I...>)
    {
        bool found = false;
        std::uint32_t begin = 0;
        (void)((index < mChildEnds[I] ? (f(Child<I>(), index - begin), found = true)
                                      : (begin = mChildEnds[I], false)) ||
               ...);
        return found;
    }

    detail::ChildList<Children...> mChildren;
    /** One past the last flat index of each child. */
    std::array<std::uint32_t, kChildCount> mChildEnds{};
};
} // namespace Quilvane::dsp
