// The parameter object pool: objects of each size packed in slabs, each object
// its own bytes, released places made again, a slab given back with its last
// object, a wrong release stopped, and the parameter objects of two instances
// kept apart. The slabs are tested in every build; parameter objects are packed
// in them only where the address checker is off.

#include "Params/InternalParam.h"
#include "Params/ParamObjectPool.h"
#include "Params/VstParam.h"

#include "PotardMapping.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <thread>
#include <vector>

using namespace Quilvane::WrapperLib;

namespace
{
struct Made
{
    void* at;
    std::size_t size;
    unsigned char mark;
};

void Fill(const Made& made)
{
    std::memset(made.at, made.mark, made.size);
}

bool Holds(const Made& made)
{
    const auto* bytes = static_cast<const unsigned char*>(made.at);
    for (std::size_t i = 0; i < made.size; ++i)
        if (bytes[i] != made.mark)
            return false;
    return true;
}

unsigned char MarkOf(std::size_t index)
{
    return static_cast<unsigned char>(index * 7 + 1);
}
} // namespace

TEST(ParamObjectPool, EachObjectKeepsItsBytesAndASlabGoesWithItsLastObject)
{
    const std::size_t sizes[] = {8, 80, 123, 128, 136, ParamObjectPool::kLargestPooled};
    for (const std::size_t size : sizes)
    {
        const ParamObjectPool::Usage before = ParamObjectPool::CurrentUsage();
        // Three slabs and some more.
        const std::size_t count = 3 * ParamObjectPool::kSlabBytes / size + 5;
        std::vector<Made> made;
        for (std::size_t i = 0; i < count; ++i)
        {
            made.push_back({ParamObjectPool::AllocateFromSlab(size), size, MarkOf(i)});
            Fill(made.back());
            EXPECT_EQ(0u, reinterpret_cast<std::uintptr_t>(made.back().at) % 8) << size;
        }
        std::size_t intact = 0;
        for (const Made& each : made)
            intact += Holds(each) ? 1 : 0;
        EXPECT_EQ(count, intact) << size;
        ParamObjectPool::Usage now = ParamObjectPool::CurrentUsage();
        EXPECT_EQ(before.objects + count, now.objects) << size;
        EXPECT_GE(now.slabs, before.slabs + 3) << size;
        EXPECT_LE(now.slabs, before.slabs + 5) << size;
        const std::size_t slabsFull = now.slabs;

        // Every other object goes; as many made again take the places they left.
        std::set<void*> left;
        for (std::size_t i = 0; i < count; i += 2)
        {
            left.insert(made[i].at);
            ParamObjectPool::ReleaseToSlab(made[i].at, size);
        }
        std::size_t reused = 0;
        for (std::size_t i = 0; i < count; i += 2)
        {
            made[i].at = ParamObjectPool::AllocateFromSlab(size);
            made[i].mark = MarkOf(i + 3);
            Fill(made[i]);
            reused += left.count(made[i].at);
        }
        EXPECT_EQ(left.size(), reused) << size;
        EXPECT_EQ(slabsFull, ParamObjectPool::CurrentUsage().slabs) << size;
        intact = 0;
        for (const Made& each : made)
            intact += Holds(each) ? 1 : 0;
        EXPECT_EQ(count, intact) << size;

        for (const Made& each : made)
            ParamObjectPool::ReleaseToSlab(each.at, size);
        now = ParamObjectPool::CurrentUsage();
        EXPECT_EQ(before.objects, now.objects) << size;
        EXPECT_EQ(before.slabs, now.slabs) << size;
    }

    // Larger objects come from the heap.
    const ParamObjectPool::Usage before = ParamObjectPool::CurrentUsage();
    void* const large = ParamObjectPool::AllocateFromSlab(ParamObjectPool::kLargestPooled + 8);
    std::memset(large, 1, ParamObjectPool::kLargestPooled + 8);
    EXPECT_EQ(before.objects, ParamObjectPool::CurrentUsage().objects);
    ParamObjectPool::ReleaseToSlab(large, ParamObjectPool::kLargestPooled + 8);
    ParamObjectPool::ReleaseToSlab(nullptr, 80);
    ParamObjectPool::Release(nullptr, 80);
}

TEST(ParamObjectPool, AWrongReleaseStopsTheProgramInsteadOfHandingThePlaceOutTwice)
{
    // The child starts again from main rather than from a fork of this
    // process, so a lock another thread of the program held at the fork
    // cannot stop it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case
    {
        const char* name;
        std::size_t releasedAs;
        std::size_t offset;
        bool twice;
        const char* message;
    };
    const Case cases[] = {
        {"released twice", 80, 0, true, "released twice"},
        {"released as another size", 128, 0, false, "another size"},
        {"released inside a place", 80, 8, false, "not made here"},
    };
    for (const Case& each : cases)
    {
        // Another object keeps the slab mapped, so the second release reaches it.
        EXPECT_DEATH(
            {
                void* const keeper = ParamObjectPool::AllocateFromSlab(80);
                auto* const object = static_cast<std::byte*>(ParamObjectPool::AllocateFromSlab(80));
                ParamObjectPool::ReleaseToSlab(object + each.offset, each.releasedAs);
                if (each.twice)
                    ParamObjectPool::ReleaseToSlab(object, each.releasedAs);
                ParamObjectPool::ReleaseToSlab(keeper, 80);
            },
            each.message)
            << each.name;
    }
    // The same, done rightly, goes through.
    const ParamObjectPool::Usage before = ParamObjectPool::CurrentUsage();
    void* const keeper = ParamObjectPool::AllocateFromSlab(80);
    void* const object = ParamObjectPool::AllocateFromSlab(80);
    ParamObjectPool::ReleaseToSlab(object, 80);
    ParamObjectPool::ReleaseToSlab(keeper, 80);
    EXPECT_EQ(before.objects, ParamObjectPool::CurrentUsage().objects);
    EXPECT_EQ(before.slabs, ParamObjectPool::CurrentUsage().slabs);
}

TEST(ParamObjectPool, ThreadsMakingAndReleasingTogetherKeepTheirObjectsApart)
{
    const ParamObjectPool::Usage before = ParamObjectPool::CurrentUsage();
    constexpr int kThreads = 4;
    std::size_t broken[kThreads] = {};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t, &broken] {
            const std::size_t size = t % 2 == 0 ? 80 : 128;
            std::vector<Made> made;
            for (std::size_t round = 0; round < 6; ++round)
            {
                for (std::size_t i = 0; i < 3000; ++i)
                {
                    made.push_back({ParamObjectPool::AllocateFromSlab(size), size, MarkOf(i + round + t)});
                    Fill(made.back());
                }
                // The older half goes, in the order it was made.
                const std::size_t half = made.size() / 2;
                for (std::size_t i = 0; i < half; ++i)
                {
                    broken[t] += Holds(made[i]) ? 0 : 1;
                    ParamObjectPool::ReleaseToSlab(made[i].at, size);
                }
                made.erase(made.begin(), made.begin() + static_cast<std::ptrdiff_t>(half));
            }
            for (const Made& each : made)
            {
                broken[t] += Holds(each) ? 0 : 1;
                ParamObjectPool::ReleaseToSlab(each.at, size);
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < kThreads; ++t)
        EXPECT_EQ(0u, broken[t]) << t;
    const ParamObjectPool::Usage after = ParamObjectPool::CurrentUsage();
    EXPECT_EQ(before.objects, after.objects);
    EXPECT_EQ(before.slabs, after.slabs);
}

TEST(ParamObjectPool, TwoInstancesParametersAreMadeThereAndEditedApart)
{
    using Quilvane::MappingTools::PotardMapping;
    const ParamObjectPool::Usage before = ParamObjectPool::CurrentUsage();
    const std::vector<std::string> items = {"Off", "On"};
    struct Instance
    {
        std::vector<std::unique_ptr<VstParam>> host;
        std::vector<std::unique_ptr<InternalParam>> internal;
    } first, second;
    constexpr std::uint32_t kCount = 1500;
    for (Instance* instance : {&first, &second})
        for (std::uint32_t i = 0; i < kCount; ++i)
        {
            instance->host.push_back(
                std::make_unique<VstParam>(i, false, "Level", "dB", 1, 0.5f, nullptr, 0, PotardMapping(), nullptr));
            instance->internal.push_back(std::make_unique<InternalParam>(0x80000000u | i, "Hidden", true, &items, "",
                                                                         ParamValue(0.25f), nullptr));
        }
    // Under the address checker each is a heap block of its own.
    const std::size_t packed = ParamObjectPool::kPacks ? 4 * kCount : 0;
    EXPECT_EQ(before.objects + packed, ParamObjectPool::CurrentUsage().objects);

    for (std::uint32_t i = 0; i < kCount; ++i)
    {
        const float value = static_cast<float>(i) / kCount;
        first.host[i]->SetNormalizedAndMirror(value);
        first.internal[i]->UpdateValue(ParamValue(value), 2, BaseParameter::kNotifyNever);
        first.host[i]->SetName("Renamed");
    }
    std::size_t apart = 0;
    for (std::uint32_t i = 0; i < kCount; ++i)
    {
        const float value = static_cast<float>(i) / kCount;
        apart += first.host[i]->getNormalized() == static_cast<double>(value) &&
                         first.internal[i]->GetValue().EqualsFloat(value) && second.host[i]->getNormalized() == 0.5 &&
                         second.internal[i]->GetValue().EqualsFloat(0.25f) && second.host[i]->GetName() == "Level" &&
                         first.host[i]->GetName() == "Renamed" && second.host[i]->getId() == i &&
                         second.internal[i]->GetItemCount() == 2
                     ? 1
                     : 0;
    }
    EXPECT_EQ(kCount, apart);

    // Through the classes' own deletion, base pointers included: the place goes
    // back to the slab of its own size, whose next object it is.
    std::unique_ptr<BaseParameter> asBase = std::move(second.host.back());
    second.host.pop_back();
    [[maybe_unused]] void* const place = dynamic_cast<void*>(asBase.get());
    asBase.reset();
    if constexpr (ParamObjectPool::kPacks)
    {
        EXPECT_EQ(before.objects + packed - 1, ParamObjectPool::CurrentUsage().objects);
        void* const again = ParamObjectPool::Allocate(sizeof(VstParam));
        EXPECT_EQ(place, again);
        ParamObjectPool::Release(again, sizeof(VstParam));
    }
    else
    {
        EXPECT_EQ(before.objects, ParamObjectPool::CurrentUsage().objects);
    }
    first = Instance{};
    second = Instance{};
    const ParamObjectPool::Usage after = ParamObjectPool::CurrentUsage();
    EXPECT_EQ(before.objects, after.objects);
    EXPECT_EQ(before.slabs, after.slabs);
}
