// A slot's internal parameters side by side in one block: they keep their
// addresses while they live (through a slot exchange too), the block never
// grows under them, and a cleared list takes new parameters in the same block.

#include "Params/InternalParamList.h"
#include "Params/IParamListener.h"
#include "Params/ParamListenerRegistry.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace Quilvane::WrapperLib;

namespace
{
class CountingListener : public IParamListener
{
public:
    void ParamChanged(std::uint32_t id, const ParamValue&, std::int32_t) override { mIds.push_back(id); }
    std::vector<std::uint32_t> mIds;
};

void FillList(InternalParamList& list, std::uint32_t first, std::uint32_t count, ParamListenerRegistry* registry)
{
    list.reserve(count);
    for (std::uint32_t index = 0; index < count; ++index)
        list.emplace_back(first + index, "Param" + std::to_string(index), false, nullptr, "",
                          ParamValue(0.125f * static_cast<float>(index)), registry);
}
} // namespace

TEST(InternalParamList, ParametersKeepTheirPlacesValuesAndListenersThroughAnExchange)
{
    ParamListenerRegistry registry;
    CountingListener listener;
    InternalParamList main;
    InternalParamList alternate;
    FillList(main, 0x80000000u, 5, &registry);
    FillList(alternate, 0x80000100u, 3, &registry);
    ASSERT_EQ(main.size(), 5u);
    std::vector<const InternalParam*> places;
    for (std::size_t index = 0; index < main.size(); ++index)
    {
        places.push_back(main[index]);
        EXPECT_EQ(main[index]->GetId(), 0x80000000u + index);
        EXPECT_TRUE(main[index]->GetValue().EqualsFloat(0.125f * static_cast<float>(index)));
        EXPECT_EQ(main[index]->GetName(), "Param" + std::to_string(index));
    }
    main[3]->AddListener(&listener);

    std::swap(main, alternate);
    ASSERT_EQ(alternate.size(), 5u);
    ASSERT_EQ(main.size(), 3u);
    for (std::size_t index = 0; index < alternate.size(); ++index)
        EXPECT_EQ(alternate[index], places[index]);
    EXPECT_EQ(main[2]->GetId(), 0x80000102u);
    alternate[3]->UpdateValue(ParamValue(0.9f), 1, BaseParameter::kNotifyIfChanged);
    EXPECT_EQ(listener.mIds, std::vector<std::uint32_t>{0x80000003u});

    InternalParamList moved(std::move(alternate));
    EXPECT_TRUE(alternate.empty()); // NOLINT(bugprone-use-after-move): a moved-from list is empty
    EXPECT_EQ(moved[4], places[4]);
    EXPECT_TRUE(moved[3]->GetValue().EqualsFloat(0.9f));
}

TEST(InternalParamList, TheBlockNeverGrowsUnderLiveParametersAndServesAgainOnceCleared)
{
    InternalParamList list;
    EXPECT_THROW(list.emplace_back(1u, "Unreserved", false, nullptr, "", ParamValue(0.0f), nullptr), std::length_error);
    FillList(list, 10u, 4, nullptr);
    const InternalParam* const first = list[0];
    EXPECT_THROW(list.emplace_back(99u, "Beyond", false, nullptr, "", ParamValue(0.0f), nullptr), std::length_error);
    EXPECT_THROW(list.reserve(5), std::logic_error);
    EXPECT_NO_THROW(list.reserve(2)); // already room: nothing to do
    EXPECT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0], first);

    // Cleared, the same block takes the next set; a larger set takes a block of its own.
    list.clear();
    EXPECT_TRUE(list.empty());
    FillList(list, 20u, 3, nullptr);
    EXPECT_EQ(list[0], first);
    EXPECT_EQ(list[2]->GetId(), 22u);
    list.clear();
    FillList(list, 30u, 6, nullptr);
    EXPECT_EQ(list.size(), 6u);
    EXPECT_GE(list.capacity(), 6u);
    EXPECT_EQ(list[5]->GetId(), 35u);
    // A renamed parameter's own name goes with it, and an empty list given in
    // its place takes the block with it.
    list[1]->SetName("Renamed by a user");
    EXPECT_EQ(list[1]->GetName(), "Renamed by a user");
    list = InternalParamList();
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(list.capacity(), 0u);
}
