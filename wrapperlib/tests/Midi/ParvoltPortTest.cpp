// The ports over the maker's MIDI-output library, bound by name from a stub
// library built with the tests.

#include "Midi/ParvoltOutputPort.h"

#include "DynamicLibrary.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace ParvoltPortTest
{
using namespace Quilvane::WrapperLib;

/** The stub's own functions, reached through a second handle of the same library. */
class StubCalls
{
public:
    StubCalls()
    {
        EXPECT_TRUE(mLibrary.Load(ORVELLA_PARVOLT_STUB, false));
        mCalls = reinterpret_cast<const char* (*)()>(mLibrary.GetSymbol("ParvoltStub_Calls", false));
        mReset = reinterpret_cast<void (*)(std::int32_t)>(mLibrary.GetSymbol("ParvoltStub_Reset", false));
        mNotify = reinterpret_cast<void (*)(bool, bool)>(mLibrary.GetSymbol("ParvoltStub_Notify", false));
    }
    std::string Calls() const { return mCalls(); }
    void Reset(std::int32_t failingIndex) { mReset(failingIndex); }
    void Notify(bool state, bool withContext) { mNotify(state, withContext); }

private:
    Quilvane::DynamicLibrary mLibrary;
    const char* (*mCalls)() = nullptr;
    void (*mReset)(std::int32_t) = nullptr;
    void (*mNotify)(bool, bool) = nullptr;
};

TEST(ParvoltPortTest, PortsCallTheLibraryWithConnectionAndIndex)
{
    std::vector<std::int32_t> states;
    ParvoltOutputPortFactory factory([&states](std::int32_t state) { states.push_back(state); }, ORVELLA_PARVOLT_STUB);
    StubCalls stub;
    stub.Reset(3);
    EXPECT_EQ(factory.OpenPort(3), nullptr);
    EXPECT_EQ(stub.Calls(), "open 3;"); // no close for a port that never opened
    EXPECT_EQ(factory.OpenPortByIdentifier("anything"), nullptr);

    stub.Reset(-100);
    std::unique_ptr<IMidiOutputPort> port = factory.OpenPort(2);
    ASSERT_NE(port, nullptr);
    MidiBytes sysex(20, 0x01);
    sysex.front() = 0xF0;
    sysex.back() = 0xF7;
    EXPECT_TRUE(port->SendMessageNow(sysex));
    EXPECT_TRUE(port->SendBlockNow({}));
    EXPECT_FALSE(port->SendBlockNow({{0x90, 1, 2}, {0xEE, 1, 2}, {0x80, 1, 2}}));
    EXPECT_TRUE(port->LockPort());
    EXPECT_FALSE(port->CanSpeak());
    EXPECT_EQ(port->GetLockState(), 1);
    stub.Notify(true, true);
    stub.Notify(false, true);
    stub.Notify(true, false);
    EXPECT_EQ(states, (std::vector<std::int32_t>{1, 0}));
    port.reset();
    EXPECT_EQ(stub.Calls(), "open 2;send 42 2 20 247;send 42 2 3 2;send 42 2 3 2;lock;close 42 2;");
    EXPECT_NE(factory.GetOpenFailureMessage("Pad One").find("the MIDI Port called Pad One in the DAW's"),
              std::string::npos);
}

TEST(ParvoltPortTest, ALibraryWithoutOneFunctionIsRefused)
{
    try
    {
        ParvoltOutputPortFactory factory(nullptr, ORVELLA_PARVOLT_STUB_PARTIAL);
        FAIL() << "the library was accepted";
    }
    catch (const std::runtime_error& error)
    {
        EXPECT_STREQ(error.what(), "Could not locate the function ParvoltOutput_IsPortOpened\n");
    }
    EXPECT_THROW(ParvoltOutputPortFactory(nullptr, "/nonexistent/libparvolt.so"), std::runtime_error);
}
} // namespace ParvoltPortTest
