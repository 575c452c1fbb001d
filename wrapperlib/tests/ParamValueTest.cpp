// Parameter values: floats, inline and heap data, block reuse, comparisons.

#include "ParamTestSupport.h"

#include "Params/ParamValue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>
#include <vector>

using Quilvane::WrapperLib::ParamValue;

namespace
{
std::vector<std::uint8_t> Bytes(std::size_t count, std::uint8_t first = 1)
{
    std::vector<std::uint8_t> bytes(count);
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(first + i);
    return bytes;
}

bool HoldsBytes(const ParamValue& value, const std::vector<std::uint8_t>& bytes)
{
    return value.GetSize() == bytes.size() &&
           (bytes.empty() || std::memcmp(value.GetData(), bytes.data(), bytes.size()) == 0);
}
} // namespace

TEST(ParamValue, DefaultIsFloatZero)
{
    const ParamValue value;
    EXPECT_EQ(ParamValue::kFloat, value.GetTag());
    EXPECT_EQ(4u, value.GetSize());
    EXPECT_EQ(0.0f, value.GetFloat());
    EXPECT_TRUE(value.EqualsFloat(0.0f));
}

TEST(ParamValue, StorageChosenByLength)
{
    const struct
    {
        std::size_t length;
        ParamValue::Tag tag;
        std::size_t capacity;
    } cases[] = {
        {0, ParamValue::kInlineData, 0}, {1, ParamValue::kInlineData, 0},   {16, ParamValue::kInlineData, 0},
        {17, ParamValue::kHeapData, 17}, {260, ParamValue::kHeapData, 260},
    };
    for (const auto& c : cases)
    {
        const std::vector<std::uint8_t> bytes = Bytes(c.length);
        ParamValue value;
        value.SetData(bytes.data(), bytes.size());
        EXPECT_EQ(c.tag, value.GetTag()) << c.length;
        EXPECT_EQ(c.capacity, value.GetCapacity()) << c.length;
        EXPECT_TRUE(HoldsBytes(value, bytes)) << c.length;
        EXPECT_TRUE(value.IsData());
    }
}

TEST(ParamValue, NullSourceGivesZeros)
{
    ParamValue value(3.5f);
    value.SetData(nullptr, 8);
    EXPECT_EQ(ParamValue::kInlineData, value.GetTag());
    EXPECT_TRUE(HoldsBytes(value, std::vector<std::uint8_t>(8, 0)));

    value.SetData(nullptr, 40);
    EXPECT_EQ(ParamValue::kHeapData, value.GetTag());
    EXPECT_TRUE(HoldsBytes(value, std::vector<std::uint8_t>(40, 0)));
}

TEST(ParamValue, HeapBlockReusedBetweenHalfAndFullCapacity)
{
    const struct
    {
        std::size_t newLength;
        bool kept;
        std::size_t capacity;
    } cases[] = {
        {60, true, 100}, {50, true, 100}, {100, true, 100}, {49, false, 49}, {40, false, 40}, {101, false, 101},
    };
    for (const auto& c : cases)
    {
        ParamValue value;
        const std::vector<std::uint8_t> initial = Bytes(100);
        value.SetData(initial.data(), initial.size());
        const std::uint8_t* block = value.GetData();

        const std::vector<std::uint8_t> bytes = Bytes(c.newLength, 7);
        value.SetData(bytes.data(), bytes.size());
        EXPECT_EQ(c.capacity, value.GetCapacity()) << c.newLength;
        EXPECT_EQ(c.kept, value.GetData() == block) << c.newLength;
        EXPECT_TRUE(HoldsBytes(value, bytes)) << c.newLength;
    }
}

TEST(ParamValue, SetDataFromItsOwnBytes)
{
    ParamValue value;
    const std::vector<std::uint8_t> bytes = Bytes(64);
    value.SetData(bytes.data(), bytes.size());
    // A shorter view of its own block: the block is kept and the bytes move down.
    value.SetData(value.GetData() + 8, 40);
    EXPECT_TRUE(HoldsBytes(value, std::vector<std::uint8_t>(bytes.begin() + 8, bytes.begin() + 48)));
    // An inline-sized view of its own block, which is freed on the way.
    value.SetData(value.GetData() + 1, 10);
    EXPECT_TRUE(HoldsBytes(value, std::vector<std::uint8_t>(bytes.begin() + 9, bytes.begin() + 19)));
    EXPECT_EQ(ParamValue::kInlineData, value.GetTag());
}

TEST(ParamValue, DataBeyondTheLargestSizeIsRefusedAndLeavesTheValueAsItWas)
{
    const std::vector<std::uint8_t> bytes = Bytes(24);
    const std::size_t tooLarge = ParamValue::kMaxDataSize + 1;
    for (const std::vector<std::uint8_t>& held : {Bytes(0), Bytes(3), bytes})
    {
        ParamValue value;
        value.SetData(held.data(), held.size());
        const ParamValue before = value;
        EXPECT_THROW(value.SetData(nullptr, tooLarge), std::length_error) << held.size();
        EXPECT_EQ(value, before) << held.size();
        EXPECT_TRUE(HoldsBytes(value, held)) << held.size();
    }
    EXPECT_THROW(ParamValue(nullptr, tooLarge), std::length_error);
}

TEST(ParamValue, CopiesAreIndependent)
{
    ParamValue first;
    const std::vector<std::uint8_t> bytes = Bytes(32);
    first.SetData(bytes.data(), bytes.size());

    ParamValue copy(first);
    EXPECT_NE(first.GetData(), copy.GetData());
    EXPECT_EQ(first, copy);
    const std::vector<std::uint8_t> other = Bytes(32, 100);
    copy.SetData(other.data(), other.size());
    EXPECT_TRUE(HoldsBytes(first, bytes));
    EXPECT_NE(first, copy);

    ParamValue assigned(1.0f);
    assigned = first;
    EXPECT_EQ(first, assigned);
    const ParamValue& itself = assigned;
    assigned = itself; // self-assignment keeps the bytes
    EXPECT_TRUE(HoldsBytes(assigned, bytes));
    assigned = ParamValue(0.25f);
    EXPECT_TRUE(assigned.IsFloat());
    EXPECT_EQ(0.25f, assigned.GetFloat());
}

TEST(ParamValue, MoveLeavesFloatZero)
{
    ParamValue source;
    const std::vector<std::uint8_t> bytes = Bytes(32);
    source.SetData(bytes.data(), bytes.size());
    const std::uint8_t* block = source.GetData();

    ParamValue target(std::move(source));
    EXPECT_EQ(block, target.GetData());
    EXPECT_TRUE(source.EqualsFloat(0.0f)); // NOLINT(bugprone-use-after-move): the moved-from state is specified
    EXPECT_EQ(4u, source.GetSize());
}

TEST(ParamValue, Comparisons)
{
    const float bits = 0.75f;
    ParamValue asData;
    asData.SetData(&bits, sizeof(bits));
    const ParamValue asFloat(bits);
    EXPECT_NE(asFloat, asData);
    EXPECT_FALSE(asData.EqualsFloat(bits));
    EXPECT_TRUE(asData.DiffersFromFloat(bits));
    EXPECT_TRUE(asFloat.EqualsFloat(bits));
    EXPECT_FALSE(asFloat.DiffersFromFloat(bits));
    EXPECT_TRUE(asFloat.DiffersFromFloat(0.5f));

    ParamValue shorter;
    shorter.SetData(&bits, 3);
    EXPECT_NE(asData, shorter);
    ParamValue empty;
    empty.SetData(nullptr, 0);
    ParamValue otherEmpty;
    otherEmpty.SetData(nullptr, 0);
    EXPECT_EQ(empty, otherEmpty);
}

TEST(ParamValue, FloatReadFromDataLogsOnce)
{
    testsupport::LogLinesCapture capture({"internal"});
    REQUIRE_LOG_LINES(capture);
    ParamValue value;
    value.SetData("abc", 3);
    EXPECT_EQ(0.0f, value.GetFloat());
    EXPECT_EQ(1u, capture.LinesWith("GetFloat called on a ParamValue containing data.").size());
    ParamValue(0.5f).GetFloat();
    EXPECT_EQ(1u, capture.LinesWith("GetFloat called on a ParamValue").size());
}
