// Direct connections, the connection bookkeeping and the connector's
// messages.

#include "SignalTestComponent.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace signaltest;

class SignalConnector : public signaltest::LoggedTest
{
protected:
    /** The lines that hold the text; one is expected. */
    void ExpectLogged(const std::string& text) { EXPECT_EQ(1u, mLog.LinesWith(text).size()) << text; }
    TestComponent mSender;
    TestComponent mReceiver;
};

using Connector = Quilvane::JuceQuilvaneLib::DeclarativeUI::SignalConnector;

TEST_F(SignalConnector, EqualSignaturesConnectDirectlyForEveryKind)
{
    Connector connector(mSender, mReceiver);
    for (int kind = 0; kind < kConnectableSignalTypes; ++kind)
    {
        SCOPED_TRACE(SignalTypeName(kind));
        mReceiver.mCalls.clear();
        ASSERT_TRUE(connector.Connect(SignalName(kind), SlotName(kind)));
        EXPECT_TRUE(connector.IsConnected(SignalName(kind), SlotName(kind)));
        EmitSample(mSender, kind);
        EXPECT_EQ(std::vector<std::string>{SampleCall(kind)}, mReceiver.mCalls);
    }
    EXPECT_TRUE(mSender.mCalls.empty());
}

TEST_F(SignalConnector, DifferentSignaturesAreRefusedDirectly)
{
    const std::pair<int, int> pairs[] = {{e_void_int, e_void_double},
                                         {e_void_double, e_void_int},
                                         {e_void_int_float, e_void_int_int},
                                         {e_void_string, e_void_string_string},
                                         {e_void_void, e_void_int}};
    Connector connector(mSender, mReceiver);
    for (const auto& [signal, slot] : pairs)
    {
        SCOPED_TRACE(SignalName(signal) + " -> " + SlotName(slot));
        EXPECT_FALSE(connector.Connect(SignalName(signal), SlotName(slot)));
        ExpectLogged(std::string("[CheckConnection] The signal type ") + SignalTypeName(signal) +
                     " is not compatible with the slot type " + SignalTypeName(slot));
        EXPECT_FALSE(connector.IsConnected(SignalName(signal), SlotName(slot)));
        EmitSample(mSender, signal);
    }
    EXPECT_TRUE(mReceiver.mCalls.empty());
    EXPECT_TRUE(mSender.GetConnections().empty());
}

TEST_F(SignalConnector, BadNamesAndTextsAreLoggedAndConnectNothing)
{
    struct Case
    {
        std::string signal;
        std::string slotText;
        std::string message;
    };
    const Case cases[] = {
        {"nope", "set_int", "[CheckConnection] The signal nope does not exist in this component"},
        {"changed_int", "nope", "[CheckConnection] The slot nope does not exist in this component"},
        {"nope", "set_int(1)", "[ConnectWithAdapter] The signal nope does not exist in this component"},
        {"changed_int", "nope(1)", "[ConnectWithAdapter] The slot nope does not exist in this component"},
        // A blank before the parenthesis stays in the slot name.
        {"changed_int", "set_int ($1)", "[ConnectWithAdapter] The slot set_int  does not exist in this component"},
        // No closing parenthesis at the end: the whole text is a slot name.
        {"changed_int", "set_int($1", "[CheckConnection] The slot set_int($1 does not exist in this component"},
        {"changed_int", "()", "[ConnectWithAdapter] The slot  does not exist in this component"},
        {"changed_int", "set_int)", " Bad slot name 'set_int)' : Missing parenthesis."},
    };
    Connector connector(mSender, mReceiver);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.signal + " -> " + c.slotText);
        mLog.Clear();
        EXPECT_FALSE(connector.Connect(c.signal, c.slotText));
        const auto lines = mLog.LinesWith(c.message);
        ASSERT_EQ(1u, lines.size());
        EXPECT_NE(std::string::npos, lines[0].find("error"));
        // Located messages name the connector's source file and line.
        if (c.message[0] == '[')
        {
            EXPECT_NE(std::string::npos, lines[0].find("Signals.cpp:"));
        }
    }
    EXPECT_TRUE(mSender.GetConnections().empty());
}

TEST_F(SignalConnector, ConnectionsAreRecordedQueriedAndRemoved)
{
    Connector connector(mSender, mReceiver);
    ASSERT_TRUE(connector.Connect("changed_int", "set_int"));
    ASSERT_EQ(1u, mSender.GetConnections().size());
    const auto& [key, handle] = *mSender.GetConnections().begin();
    EXPECT_EQ(&mSender, static_cast<const Signals*>(key.mSignalOwner));
    EXPECT_EQ("changed_int", key.mSignalName);
    EXPECT_EQ(&mReceiver, static_cast<const Slots*>(key.mSlotOwner));
    EXPECT_EQ("set_int", key.mSlotName);
    EXPECT_TRUE(handle.connected());

    // Once at a time, whatever the argument list.
    EXPECT_FALSE(connector.Connect("changed_int", "set_int"));
    EXPECT_FALSE(connector.Connect("changed_int", "set_int(5)"));
    EXPECT_EQ(2u, mLog.LinesWith("[SignalConnector::Connect] connection already exists changed_int").size());
    mSender.Signal<e_void_int>()(4);
    EXPECT_EQ(std::vector<std::string>{"int(4)"}, mReceiver.mCalls);

    // The argument list is ignored by the query and the removal.
    EXPECT_TRUE(connector.IsConnected("changed_int", "set_int(7, 8)"));
    EXPECT_FALSE(connector.IsConnected("changed_int", "set_double"));
    EXPECT_TRUE(connector.Disconnect("changed_int", "set_int($1)"));
    EXPECT_FALSE(connector.IsConnected("changed_int", "set_int"));
    EXPECT_TRUE(mSender.GetConnections().empty());
    mSender.Signal<e_void_int>()(5);
    EXPECT_EQ(1u, mReceiver.mCalls.size());

    EXPECT_FALSE(connector.Disconnect("changed_int", "set_int"));
    ExpectLogged("[SignalConnector::Disconnect] connection does not exist changed_int");
    EXPECT_FALSE(connector.Disconnect("nope", "set_int"));
    ExpectLogged("[operator()] The signal nope does not exist in this component");
    EXPECT_FALSE(connector.Disconnect("changed_int", "nope(1)"));
    ExpectLogged("[operator()] The slot nope does not exist in this component");

    // A new connection after the removal, through an adapter this time.
    ASSERT_TRUE(connector.Connect("changed_int", "set_int(9)"));
    mSender.Signal<e_void_int>()(6);
    EXPECT_EQ("int(9)", mReceiver.mCalls.back());
}

TEST_F(SignalConnector, AnEndedConnectionKeepsItsEntryUntilReconnected)
{
    Connector connector(mSender, mReceiver);
    ASSERT_TRUE(connector.Connect("changed_int", "set_int"));
    mSender.Signal<e_void_int>().disconnect_all_slots();
    EXPECT_TRUE(connector.IsConnected("changed_int", "set_int"));
    EXPECT_FALSE(mSender.GetConnections().begin()->second.connected());

    ASSERT_TRUE(connector.Connect("changed_int", "set_int"));
    EXPECT_EQ(1u, mSender.GetConnections().size());
    mSender.Signal<e_void_int>()(3);
    EXPECT_EQ(std::vector<std::string>{"int(3)"}, mReceiver.mCalls);
}

TEST_F(SignalConnector, SlotsRunInTheOrderOfConnection)
{
    TestComponent third;
    std::vector<std::string> order;
    mReceiver.RegisterSlot("first", e_void_void, SlotFunction<void()>([&order] { order.push_back("first"); }));
    third.RegisterSlot("second", e_void_void, SlotFunction<void()>([&order] { order.push_back("second"); }));
    // The sender's own slot: a component connected to itself.
    mSender.RegisterSlot("own", e_void_void, SlotFunction<void()>([&order] { order.push_back("own"); }));

    ASSERT_TRUE(Connector(mSender, mReceiver).Connect("changed_void", "first"));
    ASSERT_TRUE(Connector(mSender, third).Connect("changed_void", "second"));
    ASSERT_TRUE(Connector(mSender, mSender).Connect("changed_void", "own"));
    mSender.Signal<e_void_void>()();
    EXPECT_EQ((std::vector<std::string>{"first", "second", "own"}), order);
    EXPECT_EQ(3u, mSender.GetConnections().size());
}

TEST_F(SignalConnector, DestroyingTheRegistryLeavesItsConnections)
{
    SignalOf<void(int)> signal;
    auto registry = std::make_unique<Signals>();
    registry->RegisterSignal("changed", e_void_int, &signal);
    ASSERT_TRUE(Connector(*registry, mReceiver).Connect("changed", "set_int"));
    registry.reset();

    signal(8);
    EXPECT_EQ(std::vector<std::string>{"int(8)"}, mReceiver.mCalls);
    EXPECT_EQ(1u, signal.num_slots());
}

TEST_F(SignalConnector, BrokenRegistrationsAreRefusedOrRaised)
{
    Signals signals;
    Slots slots;
    SignalOf<void(int)> signal;
    signals.RegisterSignal("changed", e_void_int, &signal);
    signals.RegisterSignal("null", e_void_int, static_cast<SignalOf<void(int)>*>(nullptr));
    signals.RegisterSignal("bytes", e_void_bytes, &signal);
    signals.RegisterSignal("wrong", e_void_int, &mSender.Signal<e_void_double>());
    slots.RegisterSlot("set", e_void_int, SlotFunction<void(int)>([](int) {}));
    slots.RegisterSlot("empty", e_void_int, SlotFunction<void(int)>());
    slots.RegisterSlot("bytes", e_void_bytes, SlotFunction<void(int)>([](int) {}));
    slots.RegisterSlot("double", e_void_int, SlotFunction<void(double)>([](double) {}));
    Connector connector(signals, slots);

    EXPECT_FALSE(connector.Connect("changed", "empty"));
    ExpectLogged("[SignalConnector::Connect] any_cast<boost::signals2::slot<??? *> failed ");
    EXPECT_FALSE(connector.Connect("null", "set"));
    EXPECT_FALSE(connector.Connect("null", "set(1)"));
    EXPECT_EQ(2u, mLog.LinesWith("[SignalConnector::Connect] any_cast<boost::signals2::signal<??? *> failed ").size());
    EXPECT_FALSE(connector.Connect("bytes", "bytes"));
    EXPECT_FALSE(connector.Connect("bytes", "set(1)"));
    EXPECT_FALSE(connector.Connect("changed", "bytes(1)"));
    EXPECT_EQ(3u, mLog.LinesWith("[CallWithSignature] This signal type does not exist").size());

    EXPECT_THROW(connector.Connect("changed", "double"), boost::bad_any_cast);
    EXPECT_THROW(connector.Connect("changed", "double(1)"), boost::bad_any_cast);
    EXPECT_THROW(connector.Connect("wrong", "set"), boost::bad_any_cast);
    EXPECT_TRUE(signals.GetConnections().empty());
    EXPECT_EQ(0u, signal.num_slots());
}
} // namespace
