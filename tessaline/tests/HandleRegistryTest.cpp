// The library's live handle: a handle names one instance only, so a handle
// kept after its instance is gone is refused even when the next instance is
// allocated at the very same address.

#include "HandleRegistry.h"

#include <gtest/gtest.h>

#include <new>

namespace
{
struct Probe
{
    int id = 0;
};

/** An allocator that always hands back the same address: the case the handles must survive. */
class OneSlotPool
{
public:
    Probe* make(int id)
    {
        EXPECT_FALSE(mUsed);
        mUsed = true;
        return new (&mStorage) Probe{id};
    }
    void free(Probe* probe)
    {
        probe->~Probe();
        mUsed = false;
    }

private:
    alignas(Probe) unsigned char mStorage[sizeof(Probe)];
    bool mUsed = false;
};
} // namespace

TEST(HandleRegistry, StaleHandlesAreRefusedWhenTheAddressComesBack)
{
    using Registry = Tessaline::HandleRegistry<Probe>;
    Registry registry;
    OneSlotPool pool;
    Probe* replaced = nullptr;

    // Create and destroy.
    Probe* first = pool.make(1);
    const Registry::Handle destroyed = registry.add(first, replaced);
    EXPECT_EQ(replaced, nullptr);
    EXPECT_EQ(registry.remove(destroyed), first);
    pool.free(first);

    // Create again: the allocator hands the same address back.
    Probe* second = pool.make(2);
    ASSERT_EQ(second, first);
    const Registry::Handle replacedHandle = registry.add(second, replaced);
    EXPECT_EQ(replaced, nullptr);

    // A further instance replaces the live one (which its owner frees).
    Probe third{3};
    const Registry::Handle live = registry.add(&third, replaced);
    EXPECT_EQ(replaced, second);

    const struct
    {
        const char* what;
        Registry::Handle handle;
        Probe* expected;
    } cases[] = {
        {"the live handle", live, &third},
        {"no handle", nullptr, nullptr},
        {"a destroyed instance's handle, its address in use again", destroyed, nullptr},
        {"a replaced instance's handle", replacedHandle, nullptr},
        {"the live instance's address", reinterpret_cast<Registry::Handle>(&third), nullptr},
        {"the reused address", reinterpret_cast<Registry::Handle>(second), nullptr},
    };
    EXPECT_NE(destroyed, replacedHandle);
    for (const auto& c : cases)
    {
        EXPECT_EQ(registry.find(c.handle), c.expected) << c.what;
        if (c.expected == nullptr)
        {
            EXPECT_EQ(registry.remove(c.handle), nullptr) << c.what;
        }
    }
    // Refused handles removed nothing; the live one ends for good.
    EXPECT_EQ(registry.remove(live), &third);
    EXPECT_EQ(registry.find(live), nullptr);
    EXPECT_EQ(registry.remove(live), nullptr);
    pool.free(second);
}
