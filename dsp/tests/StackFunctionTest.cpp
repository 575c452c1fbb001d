// stack_function_impl: a callable stored in place, copied, moved and destroyed
// through its interface without touching the heap.

#include "framework/CommandQueue.h"
#include "framework/StackFunction.h"

#include <gtest/gtest.h>

#include <memory>

using Quilvane::stlutils::stack_function_base;
using Quilvane::stlutils::stack_function_fits_v;
using Quilvane::stlutils::stack_function_impl;

namespace
{
using StackInterface = stack_function_base<int, int>;

// A callable that adds its capture to the argument and keeps a shared owner,
// so copies, moves and destruction show in the owner's use count.
struct Adder
{
    std::shared_ptr<int> mOwner;
    int mAmount;
    int operator()(int x) const { return x + mAmount; }
};
using AdderImpl = stack_function_impl<Adder, int, int>;

struct alignas(16) Storage
{
    unsigned char mBytes[64];
};

TEST(StackFunctionTest, CopyIntoAddsAnOwnerAndBothCopiesCall)
{
    auto owner = std::make_shared<int>(0);
    Storage a, b;
    StackInterface* original = AdderImpl::construct(a.mBytes, Adder{owner, 5});
    EXPECT_EQ(owner.use_count(), 2);

    original->copy_into(b.mBytes);
    StackInterface* copy = StackInterface::from_storage(b.mBytes);
    EXPECT_EQ(owner.use_count(), 3);
    EXPECT_EQ(original->invoke(1), 6);
    EXPECT_EQ(copy->invoke(10), 15);

    copy->~StackInterface();
    EXPECT_EQ(owner.use_count(), 2);
    original->~StackInterface();
    EXPECT_EQ(owner.use_count(), 1);
}

TEST(StackFunctionTest, MoveIntoLeavesTheSourceWithoutItsOwner)
{
    auto owner = std::make_shared<int>(0);
    Storage a, b;
    StackInterface* source = AdderImpl::construct(a.mBytes, Adder{owner, 2});
    source->move_into(b.mBytes);
    StackInterface* moved = StackInterface::from_storage(b.mBytes);

    // The owner moved: no extra reference, and destroying the source
    // releases nothing.
    EXPECT_EQ(owner.use_count(), 2);
    source->~StackInterface();
    EXPECT_EQ(owner.use_count(), 2);
    EXPECT_EQ(moved->invoke(40), 42);
    moved->~StackInterface();
    EXPECT_EQ(owner.use_count(), 1);
}

TEST(StackFunctionTest, DeletingDestructorFreesAHeapObject)
{
    auto owner = std::make_shared<int>(0);
    StackInterface* onHeap = new AdderImpl(Adder{owner, 1});
    EXPECT_EQ(owner.use_count(), 2);
    delete onHeap;
    EXPECT_EQ(owner.use_count(), 1);
}

struct Big
{
    unsigned char mBytes[57];
    void operator()(bool) {}
};

struct Sample
{
    void SetSample(unsigned, std::shared_ptr<int>) {}
};

TEST(StackFunctionTest, CapacityCountsTheInterfacePointer)
{
    // 8 bytes of interface pointer plus the capture, rounded to alignment.
    static_assert(sizeof(stack_function_impl<Big, void, bool>) == 72);
    static_assert(!stack_function_fits_v<Big, 64, 16, void, bool>);
    static_assert(stack_function_fits_v<Big, 72, 16, void, bool>);

    // The sample hand-over command (member pointer, object, slot number,
    // shared owner) fits into a 64-byte queue entry with room to spare.
    using HandOver = Quilvane::dsp::CommandQueueHelper::MemberCall<Sample, unsigned, std::shared_ptr<int>>;
    static_assert(sizeof(stack_function_impl<HandOver, void, bool>) <= 56);
    static_assert(stack_function_fits_v<HandOver, 64, 16, void, bool>);
    SUCCEED();
}
} // namespace
