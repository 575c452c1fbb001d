// Adapters that hand the signal's arguments to the slot by "$1" to "$3",
// checked for the signal's arity and for equal types.

#include "SignalTestComponent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using namespace signaltest;
using Connector = Quilvane::JuceQuilvaneLib::DeclarativeUI::SignalConnector;

class ForwardedArguments : public signaltest::LoggedTest
{
};

TEST_F(ForwardedArguments, ForwardsAndConstantsMixInAnyOrder)
{
    struct Case
    {
        int signal;
        std::string slotText;
        std::string call; // for the sample arguments of EmitSample
    };
    const Case cases[] = {
        {e_void_int_int, "set_int_int($2, $1)", "int_int(2,1)"},
        {e_void_int_int, "set_int_int($1, $1)", "int_int(1,1)"},
        {e_void_int_int, "set_int($2)", "int(2)"},
        {e_void_int, "set_int_int(5, $1)", "int_int(5,1)"},
        {e_void_int, "set_int_int($1, 5)", "int_int(1,5)"},
        {e_void_int_int_int, "set_int($3)", "int(3)"},
        {e_void_int_int_int, "set_int_int_int( $3 ,$2,  $1 )", "int_int_int(3,2,1)"},
        {e_void_int_float, "set_int_float($1, $2)", "int_float(1,0.5)"},
        {e_void_string_int, "set_int($2)", "int(2)"},
        {e_void_string_int_int, "set_string_int_int($1, $3, $2)", "string_int_int(a,3,2)"},
        {e_void_string_string, "set_string_string($2, 'c')", "string_string(b,c)"},
        {e_void_string, "set_string('$1')", "string($1)"},
        {e_void_double_int, "set_string_double('x', $1)", "string_double(x,1.5)"},
        {e_void_string_double, "set_double_double($2, $2)", "double_double(2.5,2.5)"},
        {e_void_double_double, "set_double_double($2, $1)", "double_double(2.5,1.5)"},
        {e_void_double_int, "set_int($2)", "int(2)"},
        {e_void_int, "set_void()", "void()"},
        {e_void_string_double, "set_int(42)", "int(42)"},
        {e_void_string_double, "set_string_double($1, $2)", "string_double(a,2.5)"},
        {e_void_double_int, "set_int_int_int($2, 7, $2)", "int_int_int(2,7,2)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(SignalName(c.signal) + " -> " + c.slotText);
        TestComponent sender;
        TestComponent receiver;
        ASSERT_TRUE(Connector(sender, receiver).Connect(SignalName(c.signal), c.slotText));
        EmitSample(sender, c.signal);
        EXPECT_EQ(std::vector<std::string>{c.call}, receiver.mCalls);
    }
    EXPECT_TRUE(mLog.LinesWith("error").empty());
}

TEST_F(ForwardedArguments, TheSignalsValuesOfEachEmissionArePassed)
{
    TestComponent sender;
    TestComponent receiver;
    ASSERT_TRUE(Connector(sender, receiver).Connect("changed_int_int", "set_int_int($2, $1)"));
    sender.Signal<e_void_int_int>()(10, 20);
    sender.Signal<e_void_int_int>()(-3, 4);
    EXPECT_EQ((std::vector<std::string>{"int_int(20,10)", "int_int(4,-3)"}), receiver.mCalls);
}

TEST_F(ForwardedArguments, StringsArePassedByReference)
{
    TestComponent sender;
    TestComponent receiver;
    ASSERT_TRUE(Connector(sender, receiver).Connect("changed_string", "set_string_string($1, 'constant')"));
    const std::string first = "first";
    const std::string second = "second";
    sender.Signal<e_void_string>()(first);
    sender.Signal<e_void_string>()(second);
    ASSERT_EQ(4u, receiver.mStringArguments.size());
    EXPECT_EQ(&first, receiver.mStringArguments[0]);
    EXPECT_EQ(&second, receiver.mStringArguments[2]);
    // The constant is the one string the adapter stores.
    EXPECT_EQ(receiver.mStringArguments[1], receiver.mStringArguments[3]);
    EXPECT_EQ((std::vector<std::string>{"string_string(first,constant)", "string_string(second,constant)"}),
              receiver.mCalls);
}

TEST_F(ForwardedArguments, ForwardsBeyondTheSignalOrOfAnotherTypeAreRefused)
{
    struct Case
    {
        int signal;
        std::string slotText;
        std::string message;
    };
    const Case cases[] = {
        {e_void_int_int, "set_int($3)",
         "Can't connect argument $3 of signal changed_int_int to argument 1 of slot set_int: signal has 2 arguments."},
        {e_void_void, "set_int($1)",
         "Can't connect argument $1 of signal changed_void to argument 1 of slot set_int: signal has 0 arguments."},
        {e_void_void, "set_string($1)",
         "Can't connect argument $1 of signal changed_void to argument 1 of slot set_string: signal has 0 arguments."},
        {e_void_int, "set_int_int(1, $2)",
         "Can't connect argument $2 of signal changed_int to argument 2 of slot set_int_int: signal has 1 arguments."},
        {e_void_int, "set_double($1)",
         "Can't connect argument $1 of signal changed_int to argument 1 of slot set_double: not the same type"},
        {e_void_int_float, "set_double($2)",
         "Can't connect argument $2 of signal changed_int_float to argument 1 of slot set_double: not the same type"},
        {e_void_double, "set_int_float(1, $1)",
         "Can't connect argument $1 of signal changed_double to argument 2 of slot set_int_float: not the same type"},
        {e_void_string_int, "set_string($2)",
         "Can't connect argument $2 of signal changed_string_int to argument 1 of slot set_string: not the same type"},
        {e_void_int, "set_string($1)",
         "Can't connect argument $1 of signal changed_int to argument 1 of slot set_string: not the same type"},
        {e_void_string, "set_int($1)",
         "Can't connect argument $1 of signal changed_string to argument 1 of slot set_int: not the same type"},
        {e_void_string_double, "set_int($3)",
         "Can't connect argument $3 of signal changed_string_double to argument 1 of slot set_int: signal has 2 "
         "arguments."},
        {e_void_string_double, "set_string_double($2, $1)",
         "Can't connect argument $2 of signal changed_string_double to argument 1 of slot set_string_double: not the "
         "same type"},
        // Only the first refused argument is examined.
        {e_void_int, "set_int_int_int($1, $2, zz)",
         "Can't connect argument $2 of signal changed_int to argument 2 of slot set_int_int_int: signal has 1 "
         "arguments."},
        {e_void_int_int, "set_double_int($1, $3)",
         "Can't connect argument $1 of signal changed_int_int to argument 1 of slot set_double_int: not the same type"},
        // The count is checked before any argument.
        {e_void_int_int, "set_int($1, $3)",
         "[ParseAdapterArgs] Bad number of arguments for slot set_int. Expected 1, got 2."},
        // Not forwards: read as constants.
        {e_void_int, "set_int($4)", "Bad value '$4' for argument 1 of slot set_int. Expected a int."},
        {e_void_int, "set_string($0)", "Bad value $0 for argument 1 of slot set_string: Strings need"},
        {e_void_int, "set_int($1\t)", "Bad value '$1\t' for argument 1 of slot set_int. Expected a int."},
        {e_void_int, "set_int($01)", "Bad value '$01' for argument 1 of slot set_int. Expected a int."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(SignalName(c.signal) + " -> " + c.slotText);
        mLog.Clear();
        TestComponent sender;
        TestComponent receiver;
        Connector connector(sender, receiver);
        EXPECT_FALSE(connector.Connect(SignalName(c.signal), c.slotText));
        EXPECT_TRUE(sender.GetConnections().empty());
        ASSERT_EQ(1u, mLog.LinesWith(c.message).size());
        EXPECT_EQ(1u, mLog.LinesWith("Bad ").size() + mLog.LinesWith("Can't connect").size());
    }
}

TEST_F(ForwardedArguments, EachLinkAtEachArgumentOfEveryPairIsTakenExactlyForItsOwnType)
{
    // Every signal kind to every slot kind: each slot argument in turn gets
    // "$1", "$2" or "$3", the others their constants of kConstants.
    for (int signal = 0; signal < kConnectableSignalTypes; ++signal)
        for (int slot = 0; slot < kConnectableSignalTypes; ++slot)
        {
            const std::vector<std::string> signalTypes = ArgumentTypes(signal);
            const std::vector<std::string> slotTypes = ArgumentTypes(slot);
            const std::vector<std::string> sample = CallValues(SampleCall(signal));
            for (std::size_t argument = 0; argument < slotTypes.size(); ++argument)
                for (std::size_t link = 1; link <= 3; ++link)
                {
                    std::vector<std::string> tokens = Pieces(kConstants[slot].list);
                    const std::string token = "$" + std::to_string(link);
                    tokens[argument] = token;
                    const std::string text = SlotName(slot) + "(" + Joined(tokens, ", ") + ")";
                    SCOPED_TRACE(SignalName(signal) + " -> " + text);
                    mLog.Clear();
                    TestComponent sender;
                    TestComponent receiver;
                    const bool exists = link <= signalTypes.size();
                    const bool accepted = exists && signalTypes[link - 1] == slotTypes[argument];
                    ASSERT_EQ(accepted, Connector(sender, receiver).Connect(SignalName(signal), text));
                    EmitSample(sender, signal);
                    if (accepted)
                    {
                        std::vector<std::string> values = CallValues(kConstants[slot].call);
                        values[argument] = sample[link - 1];
                        EXPECT_EQ(std::vector<std::string>{KindSuffix(slot) + "(" + Joined(values, ",") + ")"},
                                  receiver.mCalls);
                        EXPECT_TRUE(mLog.LinesWith("error").empty());
                        continue;
                    }
                    const std::string reason = exists
                                                   ? "not the same type"
                                                   : "signal has " + std::to_string(signalTypes.size()) + " arguments.";
                    EXPECT_EQ(1u, mLog.LinesWith("Can't connect argument " + token + " of signal " +
                                                 SignalName(signal) + " to argument " + std::to_string(argument + 1) +
                                                 " of slot " + SlotName(slot) + ": " + reason)
                                      .size());
                    EXPECT_TRUE(receiver.mCalls.empty());
                    EXPECT_TRUE(sender.GetConnections().empty());
                }
        }
}

TEST_F(ForwardedArguments, AConnectTextOfTheGuiDescriptionCallsTheSlotOnEmission)
{
    // <connect src="..." signal="changed_double" dest="..." slot="setValue($1, 0.5)"/>
    TestComponent sender;
    TestComponent receiver;
    receiver.RegisterSlot("setValue", e_void_double_double,
                          SlotFunction<void(double, double)>([&receiver](double value, double amount) {
                              receiver.mCalls.push_back(CallText("setValue", value, amount));
                          }));
    Connector connector(sender, receiver);
    ASSERT_TRUE(connector.Connect("changed_double", "setValue($1, 0.5)"));
    EXPECT_TRUE(connector.IsConnected("changed_double", "setValue"));
    sender.Signal<e_void_double>()(0.25);
    EXPECT_EQ(std::vector<std::string>{"setValue(0.25,0.5)"}, receiver.mCalls);
}
} // namespace
