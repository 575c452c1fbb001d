// The reserved kinds found by name: each name at its first place in tables A,
// B and C, as a walk of the tables in that order finds it, for threads that
// ask together before any of them has asked (the first test of its program).

#include "ThreadsTogether.h"
#include "VST3/ReservedParameters.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

using namespace Quilvane::WrapperLib;

namespace
{
/** The first place of `name`, by walking the tables. */
std::optional<ReservedKindPlace> WalkTables(const std::string& name)
{
    std::optional<ReservedKindPlace> place;
    const auto walk = [&](std::size_t table, const auto& kinds) {
        for (std::size_t index = 0; index < kinds.size() && !place; ++index)
            if (name == kinds[index].mName)
                place = ReservedKindPlace{table, index};
    };
    walk(0, kReservedTableA);
    walk(1, kReservedTableB);
    walk(2, kReservedTableC);
    return place;
}
} // namespace

TEST(ReservedKinds, EachNameIsFoundAtItsFirstPlaceByThreadsAskingTogether)
{
    std::vector<std::string> names = {"", "No Such Kind", "MIDI", "midi channel", "MIDI Channel ", " MIDI Channel"};
    const auto addAll = [&names](const auto& kinds) {
        for (const ReservedKind& kind : kinds)
        {
            names.emplace_back(kind.mName);
            // A name cut short or run on names nothing.
            names.emplace_back(std::string(kind.mName).substr(0, std::string(kind.mName).size() - 1));
            names.emplace_back(std::string(kind.mName) + "1");
        }
    };
    addAll(kReservedTableA);
    addAll(kReservedTableB);
    addAll(kReservedTableC);
    std::vector<std::optional<ReservedKindPlace>> expected;
    for (const std::string& name : names)
        expected.push_back(WalkTables(name));

    constexpr int kThreads = 8;
    std::vector<std::vector<std::optional<ReservedKindPlace>>> found(kThreads);
    wrappertest::RunTogether(kThreads, [&](int t) {
        // Each thread starts at another name.
        found[t].resize(names.size());
        for (std::size_t k = 0; k < names.size(); ++k)
        {
            const std::size_t i = (k + static_cast<std::size_t>(t) * 37) % names.size();
            found[t][i] = FindReservedKind(names[i]);
        }
    });

    std::size_t known = 0;
    for (std::size_t i = 0; i < names.size(); ++i)
    {
        known += expected[i] ? 1 : 0;
        for (int t = 0; t < kThreads; ++t)
        {
            ASSERT_EQ(found[t][i].has_value(), expected[i].has_value()) << "'" << names[i] << "' thread " << t;
            if (expected[i])
            {
                EXPECT_EQ(found[t][i]->mTable, expected[i]->mTable) << names[i];
                EXPECT_EQ(found[t][i]->mIndex, expected[i]->mIndex) << names[i];
            }
        }
    }
    EXPECT_GE(known, kReservedTableASize);
}
