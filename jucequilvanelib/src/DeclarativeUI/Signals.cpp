#include "DeclarativeUI/Signals.h"

#include "CException.h"
#include "CLog.h"
#include "LogLocation.h"

#include <algorithm>
#include <functional>
#include <tuple>
#include <utility>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
namespace
{
const char* const kSignalTypeNames[] = {
    "e_void_void",          "e_void_int",           "e_void_int_int",       "e_void_int_int_int",    "e_void_int_float",
    "e_void_string",        "e_void_string_string", "e_void_string_int",    "e_void_string_int_int", "e_void_double",
    "e_void_double_double", "e_void_double_int",    "e_void_string_double", "e_void_bytes"};

/** The slot name of a slot text: the text before the first "(" when the text
    ends with ")", else the whole text. */
std::string SlotNameOf(const std::string& slotText)
{
    if (slotText.empty() || slotText.back() != ')')
        return slotText;
    return slotText.substr(0, slotText.find('('));
}

} // namespace

const char* SignalTypeName(int kind)
{
    if (kind < 0 || kind > e_void_bytes)
        return "";
    return kSignalTypeNames[kind];
}

bool ConnectionKey::operator<(const ConnectionKey& other) const
{
    const std::less<const void*> before;
    if (mSignalOwner != other.mSignalOwner)
        return before(mSignalOwner, other.mSignalOwner);
    if (mSignalName != other.mSignalName)
        return mSignalName < other.mSignalName;
    if (mSlotOwner != other.mSlotOwner)
        return before(mSlotOwner, other.mSlotOwner);
    return mSlotName < other.mSlotName;
}

// ---------------------------------------------------------------- registries

namespace
{
/** The texts of one registry's messages. */
struct RegistryTexts
{
    const char* registeredTwice;
    const char* function;
    const char* notCreated;
    const char* notRegistered;
    const char* unknownKind;
};

const RegistryTexts kSignalTexts{
    "[RegisterSignal] signal is registered for the second time : ", "GetSignal", "this signal has not been created: ",
    "SHOULD NEVER HAPPEN - this signal is not registered: ", "this signal is not registered: "};
const RegistryTexts kSlotTexts{"[RegisterSlot] slot is registered for the second time : ", "GetSlot",
                               "this slot has not been created: ",
                               "SHOULD NEVER HAPPEN - this slot is not registered: ", "this slot is not registered: "};

/** Where the kind lookups say they raised their exception. */
constexpr const char* kKindLookupLocation = "jucequilvanelib/src/DeclarativeUI/Signals";

using NameTable = std::unordered_map<std::string, SignalInfo>;

/** Stores a record under a name that is not registered yet. */
void Register(NameTable& table, const std::string& name, int kind, boost::any object, const RegistryTexts& texts)
{
    const bool inserted = table.try_emplace(name, SignalInfo{name, kind, std::move(object)}).second;
    if (!inserted)
        CLog::LogParts("internal", CLog::kWarning, texts.registeredTwice, name);
}

/** Copies the record of a name, after asking `create` to register it when it
    is missing. */
template <class Create>
bool Find(NameTable& table, const std::string& name, SignalInfo& info, Create&& create, const RegistryTexts& texts)
{
    auto found = table.find(name);
    if (found == table.end())
    {
        if (!create(name))
        {
            QUILVANE_LOG_AT("internal", CLog::kWarning, texts.function, texts.notCreated, name);
            return false;
        }
        found = table.find(name);
        if (found == table.end())
        {
            QUILVANE_LOG_AT("internal", CLog::kError, texts.function, texts.notRegistered, name);
            return false;
        }
    }
    info = found->second;
    return true;
}

/** The kind of a name that `find` looks up; raises CException when it fails. */
template <class Find>
int KindOf(const std::string& name, Find&& find, const RegistryTexts& texts)
{
    SignalInfo info;
    if (!find(name, info))
        throw CException(texts.unknownKind + name, kKindLookupLocation, __LINE__);
    return info.mKind;
}
} // namespace

void Signals::RegisterSignal(const std::string& name, int kind, boost::any signal)
{
    Register(mSignals, name, kind, std::move(signal), kSignalTexts);
}

bool Signals::GetSignal(const std::string& name, SignalInfo& info)
{
    return Find(
        mSignals, name, info, [this](const std::string& missing) { return RegisterSignalImpl(missing); }, kSignalTexts);
}

int Signals::GetSignalKind(const std::string& name)
{
    return KindOf(
        name, [this](const std::string& wanted, SignalInfo& info) { return GetSignal(wanted, info); }, kSignalTexts);
}

bool Signals::RegisterSignalImpl(const std::string&)
{
    return false;
}

void Slots::RegisterSlot(const std::string& name, int kind, boost::any function)
{
    Register(mSlots, name, kind, std::move(function), kSlotTexts);
}

bool Slots::GetSlot(const std::string& name, SignalInfo& info)
{
    return Find(
        mSlots, name, info, [this](const std::string& missing) { return RegisterSlotImpl(missing); }, kSlotTexts);
}

int Slots::GetSlotKind(const std::string& name)
{
    return KindOf(
        name, [this](const std::string& wanted, SignalInfo& info) { return GetSlot(wanted, info); }, kSlotTexts);
}

bool Slots::RegisterSlotImpl(const std::string&)
{
    return false;
}

// ---------------------------------------------------------------- connector

namespace
{
/** Looks up the signal and the slot a connection text names; a name the
    component lacks is logged under the caller's function name. */
bool LookUp(Signals& signalOwner, Slots& slotOwner, const std::string& signalName, const std::string& slotName,
            const char* function, SignalInfo& signalInfo, SignalInfo& slotInfo)
{
    if (!signalOwner.GetSignal(signalName, signalInfo))
    {
        SignalConnector::ReportMissingSignal(__FILE__, __LINE__, function, signalName);
        return false;
    }
    if (!slotOwner.GetSlot(slotName, slotInfo))
    {
        SignalConnector::ReportMissingSlot(__FILE__, __LINE__, function, slotName);
        return false;
    }
    return true;
}

bool ConnectDirectly(Signals& signalOwner, Slots& slotOwner, const std::string& signalName, const std::string& slotName)
{
    SignalInfo signalInfo;
    SignalInfo slotInfo;
    if (!LookUp(signalOwner, slotOwner, signalName, slotName, "CheckConnection", signalInfo, slotInfo))
        return false;
    if (signalInfo.mKind != slotInfo.mKind)
    {
        QUILVANE_LOG_AT("description", CLog::kError, "CheckConnection", "The signal type ",
                        SignalTypeName(signalInfo.mKind), " is not compatible with the slot type ",
                        SignalTypeName(slotInfo.mKind));
        return false;
    }
    return SignalConnector::CallWithSignature(signalInfo.mKind, [&](auto tag) {
        using Signature = typename decltype(tag)::type;
        // A slot registered with a function of another signature raises boost::bad_any_cast.
        const auto function = boost::any_cast<SlotFunction<Signature>>(slotInfo.mObject);
        if (!function)
        {
            CLog::LogParts("internal", CLog::kError,
                           "[SignalConnector::Connect] any_cast<boost::signals2::slot<??? *> failed ");
            return false;
        }
        return SignalConnector::Connect<Signature>(signalOwner, slotOwner, signalInfo, slotInfo, function);
    });
}

bool ConnectThroughAdapter(Signals& signalOwner, Slots& slotOwner, const std::string& signalName,
                           const std::string& slotText)
{
    const std::size_t open = slotText.find('(');
    if (open == std::string::npos)
    {
        CLog::LogParts("description", CLog::kError, " Bad slot name '", slotText, "' : Missing parenthesis.");
        return false;
    }
    const std::string slotName = slotText.substr(0, open);
    // Between the first "(" and the final ")", which ends the text.
    const std::string_view argumentList = std::string_view(slotText).substr(open + 1, slotText.size() - open - 2);

    SignalInfo signalInfo;
    SignalInfo slotInfo;
    if (!LookUp(signalOwner, slotOwner, signalName, slotName, "ConnectWithAdapter", signalInfo, slotInfo))
        return false;
    return SignalConnector::CallWithSignature(signalInfo.mKind, [&](auto signalTag) {
        return SignalConnector::CallWithSignature(slotInfo.mKind, [&](auto slotTag) {
            return SignalConnector::ConnectWithAdapter<typename decltype(signalTag)::type,
                                                       typename decltype(slotTag)::type>(
                signalOwner, slotOwner, signalInfo, slotInfo, argumentList);
        });
    });
}
} // namespace

SignalConnector::SignalConnector(Signals& signalOwner, Slots& slotOwner)
    : mSignalOwner(&signalOwner), mSlotOwner(&slotOwner)
{
}

bool SignalConnector::Connect(const std::string& signalName, const std::string& slotText)
{
    if (!slotText.empty() && slotText.back() == ')')
        return ConnectThroughAdapter(*mSignalOwner, *mSlotOwner, signalName, slotText);
    return ConnectDirectly(*mSignalOwner, *mSlotOwner, signalName, slotText);
}

bool SignalConnector::Disconnect(const std::string& signalName, const std::string& slotText)
{
    const std::string slotName = SlotNameOf(slotText);
    SignalInfo signalInfo;
    SignalInfo slotInfo;
    if (!LookUp(*mSignalOwner, *mSlotOwner, signalName, slotName, "operator()", signalInfo, slotInfo))
        return false;
    Signals::ConnectionTable& table = mSignalOwner->mConnections;
    const auto found = table.find(ConnectionKey{mSignalOwner, signalInfo.mName, mSlotOwner, slotInfo.mName});
    if (found == table.end())
    {
        CLog::LogParts("internal", CLog::kError, "[SignalConnector::Disconnect] connection does not exist ",
                       signalName);
        return false;
    }
    if (found->second.connected())
        found->second.disconnect();
    table.erase(found);
    return true;
}

bool SignalConnector::IsConnected(const std::string& signalName, const std::string& slotText)
{
    SignalInfo signalInfo;
    SignalInfo slotInfo;
    if (!mSignalOwner->GetSignal(signalName, signalInfo) || !mSlotOwner->GetSlot(SlotNameOf(slotText), slotInfo))
        return false;
    return mSignalOwner->mConnections.count(
               ConnectionKey{mSignalOwner, signalInfo.mName, mSlotOwner, slotInfo.mName}) != 0;
}

void SignalConnector::ReportUnknownSignalType()
{
    QUILVANE_LOG_AT("description", CLog::kError, "CallWithSignature", "This signal type does not exist");
}

// ---------------------------------------------------------------- reports

namespace
{
/** Logs a "description" error with the location prefix of the given place. */
template <class... Parts>
void LogLocatedError(const char* file, int line, const char* function, const Parts&... parts)
{
    CLog::LogParts("description", CLog::kError, BaseNameOf(file), ":", line, " [", function, "] ", parts...);
}
} // namespace

void SignalConnector::ReportMissingSignal(const char* file, int line, const char* function, const std::string& name)
{
    LogLocatedError(file, line, function, "The signal ", name, " does not exist in this component");
}

void SignalConnector::ReportMissingSlot(const char* file, int line, const char* function, const std::string& name)
{
    LogLocatedError(file, line, function, "The slot ", name, " does not exist in this component");
}

void SignalConnector::ReportArgumentCount(const char* file, int line, const char* function, const SignalInfo& slotInfo,
                                          std::size_t expected, std::size_t got)
{
    LogLocatedError(file, line, function, "Bad number of arguments for slot ", slotInfo.mName, ". Expected ", expected,
                    ", got ", got, ".");
}

void SignalConnector::ReportArgumentLink(std::string_view token, const SignalInfo& signalInfo,
                                         std::size_t argumentNumber, const SignalInfo& slotInfo,
                                         std::size_t signalArguments)
{
    CLog::LogParts("description", CLog::kError, "Can't connect argument ", token, " of signal ", signalInfo.mName,
                   " to argument ", argumentNumber, " of slot ", slotInfo.mName, ": signal has ", signalArguments,
                   " arguments.");
}

void SignalConnector::ReportArgumentLink(std::string_view token, const SignalInfo& signalInfo,
                                         std::size_t argumentNumber, const SignalInfo& slotInfo)
{
    CLog::LogParts("description", CLog::kError, "Can't connect argument ", token, " of signal ", signalInfo.mName,
                   " to argument ", argumentNumber, " of slot ", slotInfo.mName, ": not the same type");
}

void SignalConnector::ReportBadValue(std::string_view token, std::size_t argumentNumber, const SignalInfo& slotInfo,
                                     const char* type, const char* exceptionText)
{
    CLog::LogParts("description", CLog::kError, "Bad value '", token, "' for argument ", argumentNumber, " of slot ",
                   slotInfo.mName, ". Expected a ", type, ".\n(exception: ", exceptionText, ")");
}

void SignalConnector::ReportBadValue(std::string_view token, std::size_t argumentNumber, const SignalInfo& slotInfo)
{
    CLog::LogParts("description", CLog::kError, "Bad value ", token, " for argument ", argumentNumber, " of slot ",
                   slotInfo.mName, ": Strings need to be between single quotes ' or back quotes `.");
}

// ---------------------------------------------------------------- argument lists

bool SignalConnector::TokenizeAdapterArgs(std::string_view argumentList, std::vector<std::string_view>& tokens,
                                          std::string_view slotName)
{
    constexpr char kBlank = ' ';
    std::string_view list = argumentList;
    while (!list.empty() && list.back() == kBlank)
        list.remove_suffix(1);
    if (list.empty())
        return true;

    const auto fail = [&](auto&&... suffix) {
        QUILVANE_LOG_AT("description", CLog::kError, "TokenizeAdapterArgs", "Bad argument list: ", slotName, "(", list,
                        ")", suffix...);
        return false;
    };
    const auto skipBlanks = [&](std::size_t position) {
        while (position < list.size() && list[position] == kBlank)
            ++position;
        return position;
    };

    if (list.back() == ',')
        return fail(": missing argument after last comma");
    // Trailing blanks are gone and the list does not end with a comma, so
    // every blank run and every comma below is followed by a character.
    std::size_t position = skipBlanks(0);
    for (;;)
    {
        const char first = list[position];
        if (first == '\'' || first == '`')
        {
            const std::size_t close = list.find(first, position + 1);
            if (close == std::string_view::npos)
                return fail(": mismatched ", first, " quote.");
            tokens.push_back(list.substr(position, close + 1 - position));
            position = close + 1;
        }
        else if (first == ',')
        {
            return fail(": missing argument before comma.");
        }
        else
        {
            const std::size_t end = std::min(list.find_first_of(" ,", position), list.size());
            tokens.push_back(list.substr(position, end - position));
            position = end;
        }
        if (position == list.size())
            return true;
        position = skipBlanks(position);
        if (list[position] != ',')
            return fail(": missing comma after ", tokens.back());
        position = skipBlanks(position + 1);
    }
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
