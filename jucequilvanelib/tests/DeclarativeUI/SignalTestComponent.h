#pragma once
// A component for the connector's tests: one signal and one recording slot of
// every connectable kind, named after the kind ("changed_int_float" and
// "set_int_float" for e_void_int_float, "changed_void" and "set_void" for
// e_void_void). Each slot call is recorded as "int_float(3,0.25)". Also the
// tests' fixture base that collects the connector's log lines.

#include "DeclarativeUI/Signals.h"
#include "LogLinesCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <sstream>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace signaltest
{
using namespace Quilvane::JuceQuilvaneLib::DeclarativeUI;

/** The kind's name without "e_void_" ("int_float"; "void" for e_void_void). */
inline std::string KindSuffix(int kind)
{
    return std::string(SignalTypeName(kind)).substr(7);
}

inline std::string SignalName(int kind)
{
    return "changed_" + KindSuffix(kind);
}

inline std::string SlotName(int kind)
{
    return "set_" + KindSuffix(kind);
}

template <class... Values>
std::string CallText(const std::string& slot, const Values&... values)
{
    std::ostringstream text;
    text << slot << "(";
    [[maybe_unused]] const char* separator = "";
    ((text << separator << values, separator = ","), ...);
    text << ")";
    return text.str();
}

class TestComponent : public Signals, public Slots
{
public:
    TestComponent() { RegisterAll(std::make_index_sequence<kConnectableSignalTypes>{}); }

    /** The signal of a kind. */
    template <int Kind>
    SignalOf<SignatureOfKind<Kind>>& Signal()
    {
        return std::get<Kind>(mSignalsOfKinds);
    }

    std::vector<std::string> mCalls;
    /** The addresses of the string arguments the slots received. */
    std::vector<const std::string*> mStringArguments;

private:
    template <std::size_t... Kind>
    void RegisterAll(std::index_sequence<Kind...>)
    {
        (RegisterKind<static_cast<int>(Kind)>(), ...);
    }

    template <int Kind>
    void RegisterKind()
    {
        RegisterSignal(SignalName(Kind), Kind, &Signal<Kind>());
        const std::string suffix = KindSuffix(Kind);
        RegisterSlot(SlotName(Kind), Kind, SlotFunction<SignatureOfKind<Kind>>([this, suffix](const auto&... values) {
                         (NoteString(values), ...);
                         mCalls.push_back(CallText(suffix, values...));
                     }));
    }

    template <class Value>
    void NoteString(const Value& value)
    {
        if constexpr (std::is_same_v<Value, std::string>)
            mStringArguments.push_back(&value);
    }

    std::tuple<SignalOf<void()>, SignalOf<void(int)>, SignalOf<void(int, int)>, SignalOf<void(int, int, int)>,
               SignalOf<void(int, float)>, SignalOf<void(const std::string&)>,
               SignalOf<void(const std::string&, const std::string&)>, SignalOf<void(const std::string&, int)>,
               SignalOf<void(const std::string&, int, int)>, SignalOf<void(double)>, SignalOf<void(double, double)>,
               SignalOf<void(double, int)>, SignalOf<void(const std::string&, double)>>
        mSignalsOfKinds;
};

/** Emits the signal of a kind once with sample arguments: ints 1, 2, 3, the
    float 0.5, doubles 1.5 and 2.5, strings "a" and "b". */
inline void EmitSample(TestComponent& component, int kind)
{
    const std::string a = "a";
    const std::string b = "b";
    switch (kind)
    {
    case e_void_void:
        return component.Signal<e_void_void>()();
    case e_void_int:
        return component.Signal<e_void_int>()(1);
    case e_void_int_int:
        return component.Signal<e_void_int_int>()(1, 2);
    case e_void_int_int_int:
        return component.Signal<e_void_int_int_int>()(1, 2, 3);
    case e_void_int_float:
        return component.Signal<e_void_int_float>()(1, 0.5f);
    case e_void_string:
        return component.Signal<e_void_string>()(a);
    case e_void_string_string:
        return component.Signal<e_void_string_string>()(a, b);
    case e_void_string_int:
        return component.Signal<e_void_string_int>()(a, 2);
    case e_void_string_int_int:
        return component.Signal<e_void_string_int_int>()(a, 2, 3);
    case e_void_double:
        return component.Signal<e_void_double>()(1.5);
    case e_void_double_double:
        return component.Signal<e_void_double_double>()(1.5, 2.5);
    case e_void_double_int:
        return component.Signal<e_void_double_int>()(1.5, 2);
    case e_void_string_double:
        return component.Signal<e_void_string_double>()(a, 2.5);
    default:
        return;
    }
}

/** What a slot of the kind records for the sample arguments of the same kind. */
inline std::string SampleCall(int kind)
{
    static const char* const kCalls[] = {"void()",
                                         "int(1)",
                                         "int_int(1,2)",
                                         "int_int_int(1,2,3)",
                                         "int_float(1,0.5)",
                                         "string(a)",
                                         "string_string(a,b)",
                                         "string_int(a,2)",
                                         "string_int_int(a,2,3)",
                                         "double(1.5)",
                                         "double_double(1.5,2.5)",
                                         "double_int(1.5,2)",
                                         "string_double(a,2.5)"};
    return kCalls[kind];
}
/** The argument list of constants for a slot kind, and the call they give. */
struct Constants
{
    const char* list;
    const char* call;
};
inline const Constants kConstants[] = {{"", "void()"},
                                       {"7", "int(7)"},
                                       {"7, 8", "int_int(7,8)"},
                                       {"7, 8, 9", "int_int_int(7,8,9)"},
                                       {"7, 0.25", "int_float(7,0.25)"},
                                       {"'s'", "string(s)"},
                                       {"'s', `t`", "string_string(s,t)"},
                                       {"'s', 8", "string_int(s,8)"},
                                       {"'s', 8, 9", "string_int_int(s,8,9)"},
                                       {"0.75", "double(0.75)"},
                                       {"0.75, 1.25", "double_double(0.75,1.25)"},
                                       {"0.75, 8", "double_int(0.75,8)"},
                                       {"'s', 0.75", "string_double(s,0.75)"}};

/** The pieces of a text between commas, blanks around them dropped (none
    for an empty text). */
inline std::vector<std::string> Pieces(const std::string& text)
{
    std::vector<std::string> pieces;
    std::istringstream stream(text);
    for (std::string piece; std::getline(stream, piece, ',');)
    {
        const std::size_t first = piece.find_first_not_of(' ');
        pieces.push_back(first == std::string::npos ? ""
                                                    : piece.substr(first, piece.find_last_not_of(' ') + 1 - first));
    }
    return pieces;
}

/** The pieces joined by `separator`. */
inline std::string Joined(const std::vector<std::string>& pieces, const std::string& separator)
{
    std::string text;
    for (std::size_t index = 0; index < pieces.size(); ++index)
        text += (index == 0 ? "" : separator) + pieces[index];
    return text;
}

/** The argument types of a kind, from its name: {"string", "int"} for
    e_void_string_int, none for e_void_void. */
inline std::vector<std::string> ArgumentTypes(int kind)
{
    if (kind == e_void_void)
        return {};
    std::string names = KindSuffix(kind);
    std::replace(names.begin(), names.end(), '_', ',');
    return Pieces(names);
}

/** The values of a recorded call: {"1", "2"} for "int_int(1,2)". */
inline std::vector<std::string> CallValues(const std::string& call)
{
    const std::size_t open = call.find('(');
    return Pieces(call.substr(open + 1, call.size() - open - 2));
}

/** A test that collects the lines logged in the connector's categories. */
class LoggedTest : public ::testing::Test
{
protected:
    void SetUp() override { REQUIRE_LOG_LINES(mLog); }

    testsupport::LogLinesCapture mLog{{"internal", "description"}};
};
} // namespace signaltest
