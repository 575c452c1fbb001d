#pragma once
// The connection of one signature and the argument adapters of the signal
// connector: function templates over the signal's signature (and the slot's),
// compiled for the 13 signal kinds (and all 13 x 13 pairs) in the
// SignalAdapters*.cpp files, one file per group of signal kinds. Include this
// header only there; everything else calls the compiled members through
// Signals.h.

#include "DeclarativeUI/Signals.h"

#include "CLog.h"
#include "NumberText.h"

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI::Adapters
{
/** The argument types of a signature, as values (strings as std::string). */
template <class Signature>
struct ArgumentsOf;
template <class... Arguments>
struct ArgumentsOf<void(Arguments...)>
{
    using Values = std::tuple<std::decay_t<Arguments>...>;
    static constexpr std::size_t kCount = sizeof...(Arguments);
};

/** The name of a number type in the bad-value message. */
template <class T>
constexpr const char* NumberTypeName()
{
    if constexpr (std::is_same_v<T, int>)
        return "int";
    else if constexpr (std::is_same_v<T, float>)
        return "float";
    else
        return "double";
}

/** Reads a constant for a slot argument of type T: a base-10 int, a float or
    a double (the rest of the token after the number is ignored), or a text
    between two equal quotes (' or `). False after a logged message. */
template <class T>
bool ParseConstant(std::string_view token, T& constant, std::size_t argumentNumber, const SignalInfo& slotInfo)
{
    if constexpr (std::is_same_v<T, std::string>)
    {
        const bool quoted =
            token.size() >= 2 && (token.front() == '\'' || token.front() == '`') && token.back() == token.front();
        if (!quoted)
        {
            SignalConnector::ReportBadValue(token, argumentNumber, slotInfo);
            return false;
        }
        constant.assign(token.substr(1, token.size() - 2));
        return true;
    }
    else
    {
        try
        {
            const std::string text(token);
            if constexpr (std::is_same_v<T, int>)
                constant = std::stoi(text);
            else if constexpr (std::is_same_v<T, float>)
                constant = Quilvane::StringToFloat(text);
            else
                constant = Quilvane::StringToDouble(text);
            return true;
        }
        catch (const std::logic_error& error) // std::invalid_argument, std::out_of_range
        {
            SignalConnector::ReportBadValue(token, argumentNumber, slotInfo, NumberTypeName<T>(), error.what());
            return false;
        }
    }
}

/** The index of the signal argument a forward token names ("$1" to "$3" give
    1 to 3); 0 for any other token. */
inline int ForwardNumberOf(std::string_view token)
{
    if (token.size() == 2 && token[0] == '$' && token[1] >= '1' && token[1] <= '3')
        return token[1] - '0';
    return 0;
}

/** Whether signal argument `number` (from 1) exists and is of type T. */
template <class SignalSignature, class T, std::size_t... Index>
bool IsSignalArgumentOfType(int number, std::index_sequence<Index...>)
{
    using Values = typename ArgumentsOf<SignalSignature>::Values;
    return ((number == static_cast<int>(Index) + 1 && std::is_same_v<std::tuple_element_t<Index, Values>, T>) || ...);
}

/** Reads the token of one slot argument of type T: a forward of a signal
    argument ("$1" to "$3": `forward` set, `constant` untouched) or a constant
    (`forward` 0). False after a logged message. */
template <class SignalSignature, class T>
bool ParseAdapterArg(std::string_view token, T& constant, int& forward, std::size_t argumentNumber,
                     const SignalInfo& signalInfo, const SignalInfo& slotInfo)
{
    forward = 0;
    const int number = ForwardNumberOf(token);
    if (number == 0)
        return ParseConstant(token, constant, argumentNumber, slotInfo);

    constexpr std::size_t kSignalArguments = ArgumentsOf<SignalSignature>::kCount;
    if (static_cast<std::size_t>(number) > kSignalArguments)
    {
        SignalConnector::ReportArgumentLink(token, signalInfo, argumentNumber, slotInfo, kSignalArguments);
        return false;
    }
    if (!IsSignalArgumentOfType<SignalSignature, T>(number, std::make_index_sequence<kSignalArguments>{}))
    {
        SignalConnector::ReportArgumentLink(token, signalInfo, argumentNumber, slotInfo);
        return false;
    }
    forward = number;
    return true;
}

/** Signal argument N (from 0) when it is of type T, else the constant. */
template <std::size_t N, class T, class SignalArguments>
const T& SignalArgumentOr(const T& constant, const SignalArguments& arguments)
{
    if constexpr (N < std::tuple_size_v<SignalArguments>)
    {
        if constexpr (std::is_same_v<std::decay_t<std::tuple_element_t<N, SignalArguments>>, T>)
            return std::get<N>(arguments);
        else
            return constant;
    }
    else
    {
        return constant;
    }
}

/** The value of one slot argument at emission: the signal argument its
    forward number names, or its constant. */
template <class T, class SignalArguments>
const T& SlotArgument(int forward, const T& constant, const SignalArguments& arguments)
{
    switch (forward)
    {
    case 1:
        return SignalArgumentOr<0>(constant, arguments);
    case 2:
        return SignalArgumentOr<1>(constant, arguments);
    case 3:
        return SignalArgumentOr<2>(constant, arguments);
    default:
        return constant;
    }
}

/** What an adapter connects in place of a slot: a copy of the slot's
    function, one constant and one forward number per slot argument. Called
    with the signal's arguments, it calls the slot once; numbers pass by
    value, strings by reference (the signal's own or the stored constant). */
template <class SignalSignature, class SlotSignature>
class BoundSlot;

template <class... SignalArguments, class SlotSignature>
class BoundSlot<void(SignalArguments...), SlotSignature>
{
public:
    using Constants = typename ArgumentsOf<SlotSignature>::Values;
    static constexpr std::size_t kSlotArguments = ArgumentsOf<SlotSignature>::kCount;

    BoundSlot(SlotFunction<SlotSignature> slot, Constants constants, std::array<int, kSlotArguments> forwards)
        : mSlot(std::move(slot)), mConstants(std::move(constants)), mForwards(forwards)
    {
    }

    void operator()(SignalArguments... arguments) const
    {
        Call(std::forward_as_tuple(arguments...), std::make_index_sequence<kSlotArguments>{});
    }

private:
    template <class Arguments, std::size_t... Index>
    void Call(const Arguments& arguments, std::index_sequence<Index...>) const
    {
        mSlot(SlotArgument(mForwards[Index], std::get<Index>(mConstants), arguments)...);
    }

    SlotFunction<SlotSignature> mSlot;
    Constants mConstants;
    std::array<int, kSlotArguments> mForwards;
};

/** Reads the tokens of all slot arguments, after checking their number. */
template <class SignalSignature, class SlotSignature, std::size_t... Index>
bool ParseAdapterArgs(const std::vector<std::string_view>& tokens,
                      typename ArgumentsOf<SlotSignature>::Values& constants,
                      std::array<int, ArgumentsOf<SlotSignature>::kCount>& forwards, const SignalInfo& signalInfo,
                      const SignalInfo& slotInfo, std::index_sequence<Index...>)
{
    if (tokens.size() != sizeof...(Index))
    {
        SignalConnector::ReportArgumentCount(__FILE__, __LINE__, "ParseAdapterArgs", slotInfo, sizeof...(Index),
                                             tokens.size());
        return false;
    }
    // In slot order; the first refused argument ends the reading.
    return (ParseAdapterArg<SignalSignature>(tokens[Index], std::get<Index>(constants), forwards[Index], Index + 1,
                                             signalInfo, slotInfo) &&
            ...);
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI::Adapters

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
template <class Signature>
bool SignalConnector::Connect(Signals& signalOwner, Slots& slotOwner, const SignalInfo& signalInfo,
                              const SignalInfo& slotInfo, const SlotFunction<Signature>& function)
{
    // A signal registered with another signature raises boost::bad_any_cast.
    SignalOf<Signature>* signal = boost::any_cast<SignalOf<Signature>*>(signalInfo.mObject);
    if (signal == nullptr)
    {
        CLog::LogParts("internal", CLog::kError,
                       "[SignalConnector::Connect] any_cast<boost::signals2::signal<??? *> failed ");
        return false;
    }
    auto [entry, inserted] =
        signalOwner.mConnections.try_emplace(ConnectionKey{&signalOwner, signalInfo.mName, &slotOwner, slotInfo.mName});
    if (entry->second.connected())
    {
        CLog::LogParts("internal", CLog::kError, "[SignalConnector::Connect] connection already exists ",
                       signalInfo.mName);
        return false;
    }
    try
    {
        // Ungrouped, at the back: slots run in the order they were connected.
        entry->second = signal->connect(function, boost::signals2::at_back);
    }
    catch (...)
    {
        // A connection that failed leaves no record behind.
        if (inserted)
            signalOwner.mConnections.erase(entry);
        throw;
    }
    return true;
}

template <class SignalSignature, class SlotSignature>
bool SignalConnector::ConnectWithAdapter(Signals& signalOwner, Slots& slotOwner, const SignalInfo& signalInfo,
                                         const SignalInfo& slotInfo, std::string_view argumentList)
{
    using namespace Adapters;
    std::vector<std::string_view> tokens;
    if (!TokenizeAdapterArgs(argumentList, tokens, slotInfo.mName))
        return false;
    // A slot registered with a function of another signature raises boost::bad_any_cast.
    SlotFunction<SlotSignature> slot = boost::any_cast<SlotFunction<SlotSignature>>(slotInfo.mObject);

    constexpr std::size_t kSlotArguments = ArgumentsOf<SlotSignature>::kCount;
    typename ArgumentsOf<SlotSignature>::Values constants{};
    std::array<int, kSlotArguments> forwards{};
    if (!ParseAdapterArgs<SignalSignature, SlotSignature>(tokens, constants, forwards, signalInfo, slotInfo,
                                                          std::make_index_sequence<kSlotArguments>{}))
        return false;
    const SlotFunction<SignalSignature> bound =
        BoundSlot<SignalSignature, SlotSignature>(std::move(slot), std::move(constants), forwards);
    return Connect<SignalSignature>(signalOwner, slotOwner, signalInfo, slotInfo, bound);
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
