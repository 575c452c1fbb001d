#pragma once
// Named signals and slots of a component, and the connector that joins a
// signal of one component to a slot of another from a short text: a slot
// name ("setValue") for a direct connection of equal signatures, or a slot
// name with an argument list ("setValue($1, 0.5)") for a connection through an
// argument adapter.

#include "DeclarativeUI/SignalType.h"

#include <boost/any.hpp>
#include <boost/signals2/connection.hpp>

#include <cstddef>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
/** What a registry keeps for one name: the name, its kind (a `SignalType`) and
    the registered object: for a signal a `SignalOf<Signature>*`, for a slot a
    `SlotFunction<Signature>` held by value. Kind and object must agree. */
struct SignalInfo
{
    std::string mName;
    int mKind = e_void_void;
    boost::any mObject;
};

class Signals;
class Slots;

/** The key of one recorded connection. Ordered over its fields in this order:
    pointers by address, names byte by byte. */
struct ConnectionKey
{
    const Signals* mSignalOwner = nullptr;
    std::string mSignalName;
    const Slots* mSlotOwner = nullptr;
    std::string mSlotName;

    bool operator<(const ConnectionKey& other) const;
};

/** A component's registry of named signals and the connections made from them. */
class Signals
{
public:
    using ConnectionTable = std::map<ConnectionKey, boost::signals2::connection>;

    Signals() = default;
    Signals(const Signals&) = delete;
    Signals& operator=(const Signals&) = delete;
    /** Drops the recorded handles; the connections themselves stay. */
    virtual ~Signals() = default;

    /** Stores a signal (a `SignalOf<Signature>*` of the kind's signature) under
        a name; a name registered before keeps its first registration. */
    void RegisterSignal(const std::string& name, int kind, boost::any signal);
    /** Fills `info` with the named signal, creating it through
        `RegisterSignalImpl` when it is not registered yet. */
    bool GetSignal(const std::string& name, SignalInfo& info);
    /** The kind of the named signal (looked up as by `GetSignal`); raises
        CException when the component has no such signal. */
    int GetSignalKind(const std::string& name);

    /** The connections made from this registry's signals (read only; the
        connector keeps them). */
    const ConnectionTable& GetConnections() const { return mConnections; }

protected:
    /** Creates and registers a signal known by name; true when it did. */
    virtual bool RegisterSignalImpl(const std::string& name);

private:
    friend class SignalConnector;

    std::unordered_map<std::string, SignalInfo> mSignals;
    ConnectionTable mConnections;
};

/** A component's registry of named slots. */
class Slots
{
public:
    Slots() = default;
    Slots(const Slots&) = delete;
    Slots& operator=(const Slots&) = delete;
    virtual ~Slots() = default;

    /** Stores a copy of a slot function (a `SlotFunction<Signature>` of the
        kind's signature) under a name; a name registered before keeps its
        first registration. */
    void RegisterSlot(const std::string& name, int kind, boost::any function);
    /** Fills `info` with the named slot, creating it through `RegisterSlotImpl`
        when it is not registered yet. */
    bool GetSlot(const std::string& name, SignalInfo& info);
    /** The kind of the named slot (looked up as by `GetSlot`); raises
        CException when the component has no such slot. */
    int GetSlotKind(const std::string& name);
    /** Whether a slot of that name is registered already (the on-demand
        registration is not asked). */
    bool HasRegisteredSlot(const std::string& name) const { return mSlots.count(name) != 0; }

protected:
    /** Creates and registers a slot known by name; true when it did. */
    virtual bool RegisterSlotImpl(const std::string& name);

private:
    std::unordered_map<std::string, SignalInfo> mSlots;
};

/** Connects, queries and removes connections between the named signals of one
    registry and the named slots of another (or of the same component). Made
    on the stack for a few operations; the connections are recorded in the
    signal owner's registry. Used on the thread that owns both components. */
class SignalConnector
{
public:
    SignalConnector(Signals& signalOwner, Slots& slotOwner);
    virtual ~SignalConnector() = default;

    /** Connects the signal to the slot the text names: directly for a slot
        name, through an adapter for a slot name with an argument list. False,
        after a logged message, when the connection was not made. */
    bool Connect(const std::string& signalName, const std::string& slotText);
    /** Removes the recorded connection of the signal to the slot (an argument
        list in the text is ignored); true when one was removed. */
    bool Disconnect(const std::string& signalName, const std::string& slotText);
    /** Whether a connection of the signal to the slot is recorded (an argument
        list in the text is ignored). */
    bool IsConnected(const std::string& signalName, const std::string& slotText);

    /** Connects a function of the signal's signature to the signal and records
        it under the signal's and the slot's names. */
    template <class Signature>
    static bool Connect(Signals& signalOwner, Slots& slotOwner, const SignalInfo& signalInfo,
                        const SignalInfo& slotInfo, const SlotFunction<Signature>& function);

    /** Calls `callable` with the `SignatureTag` of a connectable kind and answers
        its result; false, after a logged message, for any other kind. */
    template <class Callable>
    static bool CallWithSignature(int kind, Callable&& callable);

    /** Connects the signal to the slot through an argument adapter that builds
        each slot argument from a constant or a forwarded signal argument of the
        argument list (the text between the slot name's parentheses). */
    template <class SignalSignature, class SlotSignature>
    static bool ConnectWithAdapter(Signals& signalOwner, Slots& slotOwner, const SignalInfo& signalInfo,
                                   const SignalInfo& slotInfo, std::string_view argumentList);

    /** Splits an argument list into its elements (views into `argumentList`):
        comma-separated, blanks around them dropped, quoted elements kept with
        their quotes. False, after a logged message, for a malformed list. */
    static bool TokenizeAdapterArgs(std::string_view argumentList, std::vector<std::string_view>& tokens,
                                    std::string_view slotName);

    /** Log lines of a signal or a slot that a connection text names and the
        component does not offer, located at the caller's file and line and
        tagged with its function name. */
    static void ReportMissingSignal(const char* file, int line, const char* function, const std::string& name);
    static void ReportMissingSlot(const char* file, int line, const char* function, const std::string& name);

    /** The adapters' reports, in the category "description" at level error.
        An argument list whose length is not the slot's argument count
        (located, tagged with the function name): */
    static void ReportArgumentCount(const char* file, int line, const char* function, const SignalInfo& slotInfo,
                                    std::size_t expected, std::size_t got);
    /** A link to a signal argument beyond the signal's `signalArguments`: */
    static void ReportArgumentLink(std::string_view token, const SignalInfo& signalInfo, std::size_t argumentNumber,
                                   const SignalInfo& slotInfo, std::size_t signalArguments);
    /** A link to a signal argument of another type than the slot argument's: */
    static void ReportArgumentLink(std::string_view token, const SignalInfo& signalInfo, std::size_t argumentNumber,
                                   const SignalInfo& slotInfo);
    /** A number constant that does not convert to `type` ("int", "float",
        "double"), with the conversion's exception text: */
    static void ReportBadValue(std::string_view token, std::size_t argumentNumber, const SignalInfo& slotInfo,
                               const char* type, const char* exceptionText);
    /** A string constant without its quotes: */
    static void ReportBadValue(std::string_view token, std::size_t argumentNumber, const SignalInfo& slotInfo);

private:
    template <class Callable, std::size_t... Kind>
    static bool CallWithKind(int kind, Callable& callable, std::index_sequence<Kind...>);
    static void ReportUnknownSignalType();

    Signals* mSignalOwner;
    Slots* mSlotOwner;
};

template <class Callable>
bool SignalConnector::CallWithSignature(int kind, Callable&& callable)
{
    return CallWithKind(kind, callable, std::make_index_sequence<kConnectableSignalTypes>{});
}

template <class Callable, std::size_t... Kind>
bool SignalConnector::CallWithKind(int kind, Callable& callable, std::index_sequence<Kind...>)
{
    bool result = false;
    const bool known =
        ((kind == static_cast<int>(Kind) && (result = callable(std::tuple_element_t<Kind, KindSignatures>{}), true)) ||
         ...);
    if (!known)
        ReportUnknownSignalType();
    return result;
}

// The connection of one signal kind and its adapters to the 13 slot kinds
// (signal kind by slot kind): compiled once, in the SignalAdapters*.cpp file
// of that signal kind's group, and declared here for every other file.
#define QUILVANE_SIGNAL_CONNECT(prefix, kind)                                                                          \
    prefix template bool SignalConnector::Connect<SignatureOfKind<kind>>(                                              \
        Signals&, Slots&, const SignalInfo&, const SignalInfo&, const SlotFunction<SignatureOfKind<kind>>&);
#define QUILVANE_SIGNAL_ADAPTER(prefix, signalKind, slotKind)                                                          \
    prefix template bool SignalConnector::ConnectWithAdapter<SignatureOfKind<signalKind>, SignatureOfKind<slotKind>>(  \
        Signals&, Slots&, const SignalInfo&, const SignalInfo&, std::string_view);
#define QUILVANE_SIGNAL_KIND(prefix, signalKind)                                                                       \
    QUILVANE_SIGNAL_CONNECT(prefix, signalKind)                                                                        \
    QUILVANE_SIGNAL_ADAPTER(prefix, signalKind, 0)                                                                     \
    QUILVANE_SIGNAL_ADAPTER(prefix, signalKind, 1)                                                                     \
    QUILVANE_SIGNAL_ADAPTER(prefix, signalKind, 2)                                                                     \
    QUILVANE_SIGNAL_ADAPTER(prefix, signalKind, 3)                                                                     \
    QUILVANE_SIGNAL_ADAPTER(prefix, signalKind, 4)                                                                     \
    QUILVANE_SIGNAL_ADAPTER(prefix, signalKind, 5)                                                                     \
    QUILVANE_SIGNAL_ADAPTER(prefix, signalKind, 6)                                                                     \
    QUILVANE_SIGNAL_ADAPTER(prefix, signalKind, 7)                                                                     \
    QUILVANE_SIGNAL_ADAPTER(prefix, signalKind, 8)                                                                     \
    QUILVANE_SIGNAL_ADAPTER(prefix, signalKind, 9)                                                                     \
    QUILVANE_SIGNAL_ADAPTER(prefix, signalKind, 10)                                                                    \
    QUILVANE_SIGNAL_ADAPTER(prefix, signalKind, 11)                                                                    \
    QUILVANE_SIGNAL_ADAPTER(prefix, signalKind, 12)

QUILVANE_SIGNAL_KIND(extern, 0)
QUILVANE_SIGNAL_KIND(extern, 1)
QUILVANE_SIGNAL_KIND(extern, 2)
QUILVANE_SIGNAL_KIND(extern, 3)
QUILVANE_SIGNAL_KIND(extern, 4)
QUILVANE_SIGNAL_KIND(extern, 5)
QUILVANE_SIGNAL_KIND(extern, 6)
QUILVANE_SIGNAL_KIND(extern, 7)
QUILVANE_SIGNAL_KIND(extern, 8)
QUILVANE_SIGNAL_KIND(extern, 9)
QUILVANE_SIGNAL_KIND(extern, 10)
QUILVANE_SIGNAL_KIND(extern, 11)
QUILVANE_SIGNAL_KIND(extern, 12)
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
