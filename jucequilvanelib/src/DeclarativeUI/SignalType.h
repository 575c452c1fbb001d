#pragma once
// The signature kinds of named signals and slots, the function type of each
// kind, and the types that carry them: a component's boost.signals2 signal
// and a slot's function object.

#include "DeclarativeUI/CompiledSignals.h"

#include <functional>
#include <string>
#include <tuple>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
/** The signature of a signal or a slot. Kinds 0 to 12 can be connected;
    `e_void_bytes` has a name and nothing else. */
enum SignalType
{
    e_void_void = 0,
    e_void_int,
    e_void_int_int,
    e_void_int_int_int,
    e_void_int_float,
    e_void_string,
    e_void_string_string,
    e_void_string_int,
    e_void_string_int_int,
    e_void_double,
    e_void_double_double,
    e_void_double_int,
    e_void_string_double,
    e_void_bytes
};

/** The number of connectable kinds (0 to 12). */
constexpr int kConnectableSignalTypes = 13;

/** The enumerator name of a kind ("e_void_int"); "" for a number that names no kind. */
const char* SignalTypeName(int kind);

/** Hands a signature to a generic callable (see `SignalConnector::CallWithSignature`). */
template <class Signature>
struct SignatureTag
{
    using type = Signature;
};

/** The signatures of the connectable kinds, in kind order. All return nothing;
    strings are passed by reference to constant text. */
using KindSignatures =
    std::tuple<SignatureTag<void()>, SignatureTag<void(int)>, SignatureTag<void(int, int)>,
               SignatureTag<void(int, int, int)>, SignatureTag<void(int, float)>,
               SignatureTag<void(const std::string&)>, SignatureTag<void(const std::string&, const std::string&)>,
               SignatureTag<void(const std::string&, int)>, SignatureTag<void(const std::string&, int, int)>,
               SignatureTag<void(double)>, SignatureTag<void(double, double)>, SignatureTag<void(double, int)>,
               SignatureTag<void(const std::string&, double)>>;

static_assert(std::tuple_size_v<KindSignatures> == kConnectableSignalTypes);

/** The function type of a connectable kind. */
template <int Kind>
using SignatureOfKind = typename std::tuple_element_t<Kind, KindSignatures>::type;

/** A component's signal of one signature, with the library's default parameters.
    A `Signals` registry holds a pointer to it. */
template <class Signature>
using SignalOf = boost::signals2::signal<Signature>;

/** A slot's function object of one signature; a `Slots` registry holds it by value. */
template <class Signature>
using SlotFunction = std::function<Signature>;

} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
