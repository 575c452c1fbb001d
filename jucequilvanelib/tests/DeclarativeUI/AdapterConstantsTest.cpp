// Adapters that call a slot with constants read from the argument list, for
// every slot argument type and every pair of signal and slot kinds.

#include "SignalTestComponent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace signaltest;
using Connector = Quilvane::JuceQuilvaneLib::DeclarativeUI::SignalConnector;

class AdapterConstants : public signaltest::LoggedTest
{
};

TEST_F(AdapterConstants, ConstantsOfEachTypeAreReadOnceAndPassedAtEveryEmission)
{
    struct Case
    {
        int slot;
        std::string list;
        std::string call;
    };
    const Case cases[] = {
        {e_void_void, "", "void()"},
        {e_void_void, "   ", "void()"},
        {e_void_int, "42", "int(42)"},
        {e_void_int, "-7", "int(-7)"},
        {e_void_int, "+7", "int(7)"},
        {e_void_int, "007", "int(7)"},
        {e_void_int, "12px", "int(12)"},
        {e_void_int, "3.9", "int(3)"},
        {e_void_int, "1e3", "int(1)"},
        {e_void_int, "0x1F", "int(0)"},
        {e_void_int, "2147483647", "int(2147483647)"},
        {e_void_int, "-2147483648", "int(-2147483648)"},
        {e_void_int_float, "3, 0.25", "int_float(3,0.25)"},
        {e_void_int_float, "3, .25", "int_float(3,0.25)"},
        {e_void_int_float, "3, 1e3", "int_float(3,1000)"},
        {e_void_int_float, "3, 2.5f", "int_float(3,2.5)"},
        {e_void_int_float, "3, 0x1p3", "int_float(3,8)"},
        {e_void_int_float, "3, inf", "int_float(3,inf)"},
        {e_void_double, "1e39", "double(1e+39)"},
        {e_void_double, "-0.125", "double(-0.125)"},
        {e_void_string, "'Hello'", "string(Hello)"},
        {e_void_string, "''", "string()"},
        {e_void_string, "`Hello`", "string(Hello)"},
        {e_void_string, "`it's`", "string(it's)"},
        {e_void_string, "'a, b'", "string(a, b)"},
        {e_void_string, "'$1'", "string($1)"},
        {e_void_string_string, "'a', `b`", "string_string(a,b)"},
        {e_void_string_int_int, "'a', 1, 2", "string_int_int(a,1,2)"},
        {e_void_double_int, "2.5, 3", "double_int(2.5,3)"},
        {e_void_string_double, "'x', 0.5", "string_double(x,0.5)"},
    };
    for (const Case& c : cases)
    {
        const std::string text = SlotName(c.slot) + "(" + c.list + ")";
        SCOPED_TRACE(text);
        TestComponent sender;
        TestComponent receiver;
        ASSERT_TRUE(Connector(sender, receiver).Connect("changed_void", text));
        sender.Signal<e_void_void>()();
        sender.Signal<e_void_void>()();
        EXPECT_EQ((std::vector<std::string>{c.call, c.call}), receiver.mCalls);
    }
    EXPECT_TRUE(mLog.LinesWith("error").empty());
}

TEST_F(AdapterConstants, BadConstantsLogOneMessageAndConnectNothing)
{
    struct Case
    {
        int slot;
        std::string list;
        std::string message;
    };
    const std::string numberReason = ".\n(exception: ";
    const std::string quoting = ": Strings need to be between single quotes ' or back quotes `.";
    const Case cases[] = {
        {e_void_void, "1", "[ParseAdapterArgs] Bad number of arguments for slot set_void. Expected 0, got 1."},
        {e_void_int, "", "[ParseAdapterArgs] Bad number of arguments for slot set_int. Expected 1, got 0."},
        {e_void_int, "1, 2", "[ParseAdapterArgs] Bad number of arguments for slot set_int. Expected 1, got 2."},
        {e_void_int_int_int, "1, abc",
         "[ParseAdapterArgs] Bad number of arguments for slot set_int_int_int. Expected 3, got 2."},
        {e_void_int, "abc", "Bad value 'abc' for argument 1 of slot set_int. Expected a int" + numberReason},
        {e_void_int, "-", "Bad value '-' for argument 1 of slot set_int. Expected a int" + numberReason},
        {e_void_int, "'5'", "Bad value ''5'' for argument 1 of slot set_int. Expected a int" + numberReason},
        {e_void_int, "$4", "Bad value '$4' for argument 1 of slot set_int. Expected a int" + numberReason},
        {e_void_int, "$0", "Bad value '$0' for argument 1 of slot set_int. Expected a int" + numberReason},
        {e_void_int, "2147483648",
         "Bad value '2147483648' for argument 1 of slot set_int. Expected a int" + numberReason},
        {e_void_int_float, "3, 1e39",
         "Bad value '1e39' for argument 2 of slot set_int_float. Expected a float" + numberReason},
        {e_void_int_float, "3, '0.5'",
         "Bad value ''0.5'' for argument 2 of slot set_int_float. Expected a float" + numberReason},
        {e_void_double, "1e400",
         "Bad value '1e400' for argument 1 of slot set_double. Expected a double" + numberReason},
        {e_void_string, "Hello", "Bad value Hello for argument 1 of slot set_string" + quoting},
        // An opening quote needs its own closing quote already in the list.
        {e_void_string, "'Hello`", "Bad argument list: set_string('Hello`): mismatched ' quote."},
        {e_void_string, "\"Hello\"", "Bad value \"Hello\" for argument 1 of slot set_string" + quoting},
        {e_void_string, "$4", "Bad value $4 for argument 1 of slot set_string" + quoting},
        {e_void_string_int, "abc, xyz", "Bad value abc for argument 1 of slot set_string_int" + quoting},
        {e_void_string_double, "'a', b",
         "Bad value 'b' for argument 2 of slot set_string_double. Expected a double" + numberReason},
        {e_void_int, "1,", "[TokenizeAdapterArgs] Bad argument list: set_int(1,): missing argument after last comma"},
    };
    for (const Case& c : cases)
    {
        const std::string text = SlotName(c.slot) + "(" + c.list + ")";
        SCOPED_TRACE(text);
        mLog.Clear();
        TestComponent sender;
        TestComponent receiver;
        Connector connector(sender, receiver);
        EXPECT_FALSE(connector.Connect("changed_void", text));
        EXPECT_FALSE(connector.IsConnected("changed_void", text));
        EXPECT_EQ(0u, sender.Signal<e_void_void>().num_slots());

        const auto lines = mLog.LinesWith(c.message);
        ASSERT_EQ(1u, lines.size());
        EXPECT_NE(std::string::npos, lines[0].find("description"));
        EXPECT_NE(std::string::npos, lines[0].find("error"));
        // One message from one list: later arguments are not read.
        EXPECT_EQ(1u, mLog.LinesWith("Bad ").size());
        if (c.message.find(numberReason) != std::string::npos)
        {
            EXPECT_EQ(')', lines[0][lines[0].find_last_not_of('\n')]);
        }
    }
}

TEST_F(AdapterConstants, EverySignalKindDrivesEverySlotKind)
{
    for (int signal = 0; signal < kConnectableSignalTypes; ++signal)
        for (int slot = 0; slot < kConnectableSignalTypes; ++slot)
        {
            const std::string text = SlotName(slot) + "(" + kConstants[slot].list + ")";
            SCOPED_TRACE(SignalName(signal) + " -> " + text);
            TestComponent sender;
            TestComponent receiver;
            ASSERT_TRUE(Connector(sender, receiver).Connect(SignalName(signal), text));
            EmitSample(sender, signal);
            EXPECT_EQ(std::vector<std::string>{kConstants[slot].call}, receiver.mCalls);
        }
}
} // namespace
