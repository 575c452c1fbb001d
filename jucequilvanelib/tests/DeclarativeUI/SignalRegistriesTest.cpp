// The registries of named signals and slots: registration, the on-demand
// hook and their messages.

#include "SignalTestComponent.h"

#include "CException.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace Quilvane::JuceQuilvaneLib::DeclarativeUI;

/** Registries whose hooks create "late" on demand, claim "liar" without
    registering it, and know nothing else. */
class OnDemand : public Signals, public Slots
{
public:
    int mSignalHookCalls = 0;
    int mSlotHookCalls = 0;
    SignalOf<void(int)> mLate;

protected:
    bool RegisterSignalImpl(const std::string& name) override
    {
        ++mSignalHookCalls;
        if (name == "late")
            RegisterSignal(name, e_void_int, &mLate);
        return name == "late" || name == "liar";
    }

    bool RegisterSlotImpl(const std::string& name) override
    {
        ++mSlotHookCalls;
        if (name == "late")
            RegisterSlot(name, e_void_int, SlotFunction<void(int)>([](int) {}));
        return name == "late" || name == "liar";
    }
};

class SignalRegistries : public signaltest::LoggedTest
{
};

TEST_F(SignalRegistries, SecondRegistrationKeepsTheFirstAndWarns)
{
    Signals signals;
    SignalOf<void(int)> first;
    SignalOf<void(int)> second;
    signals.RegisterSignal("value", e_void_int, &first);
    signals.RegisterSignal("value", e_void_double, &second);

    SignalInfo info;
    ASSERT_TRUE(signals.GetSignal("value", info));
    EXPECT_EQ("value", info.mName);
    EXPECT_EQ(e_void_int, info.mKind);
    EXPECT_EQ(&first, boost::any_cast<SignalOf<void(int)>*>(info.mObject));
    ASSERT_EQ(1u, mLog.LinesWith("[RegisterSignal] signal is registered for the second time : value").size());
    EXPECT_NE(std::string::npos, mLog.LinesWith("second time : value")[0].find("warning"));

    Slots slots;
    int called = 0;
    slots.RegisterSlot("set", e_void_int, SlotFunction<void(int)>([&called](int) { called = 1; }));
    slots.RegisterSlot("set", e_void_int, SlotFunction<void(int)>([&called](int) { called = 2; }));
    ASSERT_TRUE(slots.GetSlot("set", info));
    boost::any_cast<SlotFunction<void(int)>>(info.mObject)(0);
    EXPECT_EQ(1, called);
    EXPECT_EQ(1u, mLog.LinesWith("[RegisterSlot] slot is registered for the second time : set").size());
}

TEST_F(SignalRegistries, LookupsCreateKnownNamesOnDemandOnce)
{
    OnDemand component;
    SignalInfo info;
    ASSERT_TRUE(component.GetSignal("late", info));
    ASSERT_TRUE(component.GetSignal("late", info));
    EXPECT_EQ(1, component.mSignalHookCalls);
    EXPECT_EQ(&component.mLate, boost::any_cast<SignalOf<void(int)>*>(info.mObject));

    ASSERT_TRUE(component.GetSlot("late", info));
    ASSERT_TRUE(component.GetSlot("late", info));
    EXPECT_EQ(1, component.mSlotHookCalls);
    EXPECT_EQ("late", info.mName);
}

TEST_F(SignalRegistries, FailedLookupsLogAndLeaveTheRecord)
{
    struct Case
    {
        bool signal;
        std::string name;
        std::string message;
        const char* level;
    };
    const Case cases[] = {
        {true, "unknown", "[GetSignal] this signal has not been created: unknown", "warning"},
        {true, "liar", "[GetSignal] SHOULD NEVER HAPPEN - this signal is not registered: liar", "error"},
        {false, "unknown", "[GetSlot] this slot has not been created: unknown", "warning"},
        {false, "liar", "[GetSlot] SHOULD NEVER HAPPEN - this slot is not registered: liar", "error"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.message);
        mLog.Clear();
        OnDemand component;
        SignalInfo info{"before", e_void_string, {}};
        const bool found = c.signal ? component.GetSignal(c.name, info) : component.GetSlot(c.name, info);
        EXPECT_FALSE(found);
        EXPECT_EQ("before", info.mName);
        EXPECT_EQ(e_void_string, info.mKind);
        const auto lines = mLog.LinesWith(c.message);
        ASSERT_EQ(1u, lines.size());
        EXPECT_NE(std::string::npos, lines[0].find("Signals.cpp:"));
        EXPECT_NE(std::string::npos, lines[0].find(c.level));
    }
}

TEST_F(SignalRegistries, KindLookupsAnswerTheKindOrRaiseAfterTheLookupsWarning)
{
    OnDemand component;
    EXPECT_EQ(e_void_int, component.GetSignalKind("late"));
    EXPECT_EQ(e_void_int, component.GetSlotKind("late"));
    EXPECT_TRUE(mLog.LinesWith("warning").empty());

    struct Case
    {
        bool signal;
        std::string warning;
        std::string raised;
    };
    const Case cases[] = {
        {true, "[GetSignal] this signal has not been created: unknown", "this signal is not registered: unknown"},
        {false, "[GetSlot] this slot has not been created: unknown", "this slot is not registered: unknown"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.raised);
        mLog.Clear();
        try
        {
            c.signal ? component.GetSignalKind("unknown") : component.GetSlotKind("unknown");
            ADD_FAILURE() << "no exception";
        }
        catch (const Quilvane::CException& error)
        {
            const std::string what = error.what();
            EXPECT_EQ(0u, what.find(c.raised)) << what;
            EXPECT_NE(std::string::npos, what.find("jucequilvanelib/src/DeclarativeUI/Signals")) << what;
        }
        EXPECT_EQ(1u, mLog.LinesWith(c.warning).size());
    }
}
} // namespace
