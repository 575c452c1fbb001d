// Emitting a connected signal allocates nothing: direct connections and
// adapters with forwarded and constant arguments, long strings included.
// The allocation counter replaces the allocation functions of the whole
// process, so this file is a program of its own.

#include "DeclarativeUI/Signals.h"

#include "../../../basictools/tests/AllocationCounting.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace Quilvane::JuceQuilvaneLib::DeclarativeUI;

/** Signals of four kinds and slots that only add up what they receive. */
class Counting : public Signals, public Slots
{
public:
    Counting()
    {
        RegisterSignal("void", e_void_void, &mVoid);
        RegisterSignal("int", e_void_int, &mInt);
        RegisterSignal("string", e_void_string, &mString);
        RegisterSignal("double_int", e_void_double_int, &mDoubleInt);
        RegisterSlot("int", e_void_int, SlotFunction<void(int)>([this](int value) { mSum += value; }));
        RegisterSlot("string_string", e_void_string_string,
                     SlotFunction<void(const std::string&, const std::string&)>(
                         [this](const std::string& a, const std::string& b) {
                             mSum += static_cast<double>(a.size() + b.size());
                         }));
        RegisterSlot("string_double", e_void_string_double,
                     SlotFunction<void(const std::string&, double)>(
                         [this](const std::string& a, double b) { mSum += static_cast<double>(a.size()) + b; }));
        RegisterSlot("int_int_int", e_void_int_int_int,
                     SlotFunction<void(int, int, int)>([this](int a, int b, int c) { mSum += a + b + c; }));
    }

    SignalOf<void()> mVoid;
    SignalOf<void(int)> mInt;
    SignalOf<void(const std::string&)> mString;
    SignalOf<void(double, int)> mDoubleInt;
    double mSum = 0;
};

TEST(SignalEmissionAllocation, EmissionAllocatesNothing)
{
    Counting sender;
    Counting receiver;
    SignalConnector connector(sender, receiver);
    allocationcounting::AllocationWatch watch;
    const long atStart = watch.Count();
    ASSERT_TRUE(connector.Connect("int", "int"));
    ASSERT_TRUE(connector.Connect("string", "string_string($1, 'a constant longer than any small-string buffer')"));
    ASSERT_TRUE(connector.Connect("void", "string_double('another long constant text for the slot', 0.5)"));
    ASSERT_TRUE(connector.Connect("double_int", "int_int_int($2, 7, $2)"));
    const std::string text = "an emitted text that is longer than the small buffer";

    const long before = watch.Count();
    // Connecting allocates: the counter sees this program's allocations.
    EXPECT_GT(before, atStart);
    for (int i = 0; i < 1000; ++i)
    {
        sender.mInt(i);
        sender.mString(text);
        sender.mVoid();
        sender.mDoubleInt(0.5, i);
    }
    const long after = watch.Count();

    EXPECT_EQ(0, after - before);
    EXPECT_GT(receiver.mSum, 0.0);
}
} // namespace
