// The module framework: call orders of the passes, flat parameter numbering
// and names through nested containers, connections, change tracking and
// the step by which a parent runs a child.

#include "FakeModules.h"

#include "framework/ChangedBytes.h"
#include "framework/ModuleContainer.h"
#include "framework/UnitModule.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

using fake::Box;
using fake::Channels;
using fake::Journal;
using fake::Recorder;
using Quilvane::dsp::ModuleParam;
using Quilvane::dsp::ProcessContext;
using Quilvane::dsp::RunModule;
using Quilvane::dsp::UnitModule;

namespace
{
using Strings = std::vector<std::string>;

/** "Filter": an unnamed leaf (x, y), a leaf "Lfo" (p) and an own "Mix".
    Own parameters are added while the container is built, before its
    parent counts its parameters. */
class Filter : public Box<Recorder, Recorder>
{
public:
    template <class... Args>
    explicit Filter(Args&&... args) : Box<Recorder, Recorder>(std::forward<Args>(args)...)
    {
        AddOwnParameter(ModuleParam::InitContinuous("Mix"));
    }
};
/** The tree under test: a leaf "Env" (a, b, c), the "Filter" box, and own
    "Volume" and "Pan". Flat ids: Env 0-2, Filter 3-6, Volume 7, Pan 8. */
using Tree = Box<Recorder, Filter>;

struct TreeFixture : ::testing::Test
{
    explicit TreeFixture(const std::string& topName = "")
        : tree(topName, 4, 4, std::forward_as_tuple("Env", 1, 1, Strings{"a", "b", "c"}, &journal, "env"),
               std::forward_as_tuple("Filter", 3, 3,
                                     std::forward_as_tuple("", 2, 2, Strings{"x", "y"}, &journal, "unnamed"),
                                     std::forward_as_tuple("Lfo", 1, 1, Strings{"p"}, &journal, "lfo")))
    {
        tree.journal = &journal;
        tree.tag = "top";
        Filter& filter = tree.Child<1>();
        filter.journal = &journal;
        filter.tag = "filter";
        tree.AddOwnParameters({"Volume", "Pan"});
    }

    Recorder& Env() { return tree.Child<0>(); }
    Filter& FilterBox() { return tree.Child<1>(); }
    Recorder& Unnamed() { return FilterBox().Child<0>(); }
    Recorder& Lfo() { return FilterBox().Child<1>(); }

    Journal journal;
    Tree tree;
};

TEST_F(TreeFixture, ParametersAreNumberedChildByChildThenOwn)
{
    EXPECT_EQ(tree.GetNumParameters(), 9u);
    EXPECT_EQ(tree.GetChildParameterCount(), 7u);
    EXPECT_EQ(FilterBox().GetNumParameters(), 4u);

    // Each index reaches exactly one record.
    std::vector<ModuleParam*> records = {&Env().params[0],
                                         &Env().params[1],
                                         &Env().params[2],
                                         &Unnamed().params[0],
                                         &Unnamed().params[1],
                                         &Lfo().params[0],
                                         &FilterBox().GetOwnParam(0),
                                         &tree.GetOwnParam(0),
                                         &tree.GetOwnParam(1)};
    for (std::uint32_t i = 0; i < records.size(); ++i)
    {
        const float position = 0.05f * static_cast<float>(i + 1);
        EXPECT_TRUE(tree.SetParameter(i, position));
        EXPECT_FLOAT_EQ(records[i]->GetNormalized(), position) << i;
        EXPECT_FLOAT_EQ(tree.GetParameter(i), position) << i;
        EXPECT_EQ(tree.FindParam(i), records[i]) << i;
    }
}

/** Every flat index of a container of leaves reaches the record its child
    holds at its local index, and the index past the children none. */
template <class Wide, std::size_t... I>
void ExpectEveryIndexReachesItsOwner(Wide& wide, std::index_sequence<I...>)
{
    std::vector<std::pair<Recorder*, std::uint32_t>> owners;
    (
        [&] {
            Recorder& child = wide.template Child<I>();
            for (std::uint32_t local = 0; local < child.params.size(); ++local)
                owners.emplace_back(&child, local);
        }(),
        ...);
    ASSERT_EQ(wide.GetChildParameterCount(), owners.size());
    for (std::uint32_t index = 0; index < owners.size(); ++index)
    {
        auto [child, local] = owners[index];
        const float position = 0.01f * static_cast<float>(index + 1);
        EXPECT_TRUE(wide.SetParameter(index, position)) << index;
        EXPECT_FLOAT_EQ(child->params[local].GetNormalized(), position) << index;
        EXPECT_FLOAT_EQ(wide.GetParameter(index), position) << index;
        EXPECT_EQ(wide.FindParam(index), &child->params[local]) << index;
        EXPECT_EQ(fake::NameOf(wide, index), fake::NameOf(*child, local)) << index;
    }
    EXPECT_EQ(wide.FindParam(static_cast<std::uint32_t>(owners.size())), nullptr);
}

TEST(ModuleContainer, ChildrenWithoutParametersAmongOthersOwnNoIndex)
{
    // Children without parameters lead, sit between, and close the lists:
    // each ends where the one before it ends and owns no index.
    using Eleven = Box<Recorder, Recorder, Recorder, Recorder, Recorder, Recorder, Recorder, Recorder, Recorder,
                       Recorder, Recorder>;
    Eleven eleven("", 0, 0, std::forward_as_tuple("A", 0, 0, Strings{}), std::forward_as_tuple("B", 0, 0, Strings{"b"}),
                  std::forward_as_tuple("C", 0, 0, Strings{"c0", "c1", "c2"}), std::forward_as_tuple("D", 0, 0),
                  std::forward_as_tuple("E", 0, 0), std::forward_as_tuple("F", 0, 0, Strings{"f0", "f1"}),
                  std::forward_as_tuple("G", 0, 0, Strings{"g"}), std::forward_as_tuple("H", 0, 0),
                  std::forward_as_tuple("I", 0, 0, Strings{"i0", "i1", "i2", "i3"}),
                  std::forward_as_tuple("J", 0, 0, Strings{"j"}), std::forward_as_tuple("K", 0, 0));
    ExpectEveryIndexReachesItsOwner(eleven, std::make_index_sequence<Eleven::kChildCount>{});

    // A first child with parameters.
    using Nine = Box<Recorder, Recorder, Recorder, Recorder, Recorder, Recorder, Recorder, Recorder, Recorder>;
    Nine nine("", 0, 0, std::forward_as_tuple("A", 0, 0, Strings{"a0", "a1"}), std::forward_as_tuple("B", 0, 0),
              std::forward_as_tuple("C", 0, 0, Strings{"c"}), std::forward_as_tuple("D", 0, 0),
              std::forward_as_tuple("E", 0, 0), std::forward_as_tuple("F", 0, 0, Strings{"f0", "f1", "f2"}),
              std::forward_as_tuple("G", 0, 0, Strings{"g"}), std::forward_as_tuple("H", 0, 0, Strings{"h"}),
              std::forward_as_tuple("I", 0, 0));
    ExpectEveryIndexReachesItsOwner(nine, std::make_index_sequence<Nine::kChildCount>{});
}

TEST_F(TreeFixture, NamesJoinModuleNamesWithUnderscoresSkippingEmptyOnes)
{
    const Strings expected = {"Env_a",        "Env_b",      "Env_c",  "Filter_x", "Filter_y",
                              "Filter_Lfo_p", "Filter_Mix", "Volume", "Pan"};
    for (std::uint32_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ(fake::NameOf(tree, i), expected[i]);
    }
    // The name is appended to what the text holds.
    std::string text = "id:";
    tree.GetParameterName(5, text);
    EXPECT_EQ(text, "id:Filter_Lfo_p");
}

struct NamedTreeFixture : TreeFixture
{
    NamedTreeFixture() : TreeFixture("Top") {}
};

TEST_F(NamedTreeFixture, NamedTopPrefixesEveryName)
{
    EXPECT_EQ(fake::NameOf(tree, 3), "Top_Filter_x");
    EXPECT_EQ(fake::NameOf(tree, 8), "Top_Pan");
}

TEST_F(TreeFixture, IndicesBeyondTheOwnParametersAreAnsweredHarmlessly)
{
    for (std::uint32_t i = 0; i < 9; ++i)
        tree.SetParameter(i, 0.5f);
    tree.ClearChanged(false);

    EXPECT_TRUE(tree.SetParameter(9, 0.9f));
    EXPECT_TRUE(tree.SetParameterValue(12, 0.9f));
    EXPECT_FLOAT_EQ(tree.GetParameter(9), 0.0f);
    EXPECT_FLOAT_EQ(tree.GetParameterValue(9), 0.0f);
    EXPECT_EQ(tree.FindParam(9), nullptr);
    for (std::uint32_t i = 0; i < 9; ++i)
        EXPECT_FLOAT_EQ(tree.GetParameter(i), 0.5f);
    EXPECT_FALSE(tree.IsAnyOwnChanged());
}

TEST_F(TreeFixture, NameBeyondTheOwnParametersLogsAndAppendsNothing)
{
    fake::LogCatcher log({"audio_engine"});
    std::string name = "kept";
    tree.GetParameterName(9, name);
    EXPECT_EQ(name, "kept");
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("audio_engine"), std::string::npos);
    EXPECT_NE(log.lines[0].find("error"), std::string::npos);
    EXPECT_NE(log.lines[0].find("ModuleContainer::GetParameterName: paramId 9 out of bounds. Accessing 3 additional "
                                "parameters but only 2 ModuleParam are initialized"),
              std::string::npos)
        << log.lines[0];
}

/** A leaf of 25 parameters in a container with n own ones, as the envelope
    container is built. */
TEST(ModuleContainer, EnvelopeShapedContainerRoutesItsEdges)
{
    Strings names;
    for (int i = 0; i < 25; ++i)
        names.push_back("P" + std::to_string(i));
    Box<Recorder> box("", 0, 1, std::forward_as_tuple("DADSR", 0, 1, names));
    box.AddOwnParameters({"Own0", "Own1", "Own2"});
    ASSERT_TRUE(box.AddConnection(0, 3));
    ASSERT_TRUE(box.AddConnection(0, 24));
    Recorder& env = box.Child<0>();

    box.SetParameter(24, 0.4f);
    EXPECT_FLOAT_EQ(env.params[24].GetNormalized(), 0.4f);

    box.SetParameter(25, 0.7f);
    EXPECT_FLOAT_EQ(box.GetOwnParam(0).GetNormalized(), 0.7f);
    EXPECT_FLOAT_EQ(env.params[3].GetNormalized(), 0.7f);
    EXPECT_FLOAT_EQ(env.params[24].GetNormalized(), 0.7f);
    EXPECT_FLOAT_EQ(box.GetParameter(28), 0.0f);

    fake::LogCatcher log({"audio_engine"});
    EXPECT_TRUE(fake::NameOf(box, 25 + 3).empty());
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_NE(log.lines[0].find("paramId 28 out of bounds. Accessing 4 additional parameters but only 3 ModuleParam"),
              std::string::npos)
        << log.lines[0];
}

TEST(ModuleContainer, ConnectionsForwardInOrderAndPlainValuesAsPositions)
{
    Box<Recorder> box("Box", 0, 1, std::forward_as_tuple("Leaf", 0, 1, Strings{"a", "b"}));
    box.AddOwnParameter(ModuleParam::InitStepped("Mode", 3, 0.0f, 1.0f));
    box.AddOwnParameters({"Follower"});
    // Mode drives b and the own Follower, which drives a.
    ASSERT_TRUE(box.AddConnection(0, 1));
    ASSERT_TRUE(box.AddConnection(0, 3));
    ASSERT_TRUE(box.AddConnection(1, 0));
    EXPECT_EQ(box.GetConnections(0).size(), 2u);
    Recorder& leaf = box.Child<0>();

    box.SetParameterValue(2, 1.0f);
    EXPECT_FLOAT_EQ(box.GetOwnParam(0).GetValue(), 1.0f);
    EXPECT_FLOAT_EQ(leaf.params[1].GetNormalized(), 0.5f);
    EXPECT_FLOAT_EQ(box.GetOwnParam(1).GetNormalized(), 0.5f);
    EXPECT_FLOAT_EQ(leaf.params[0].GetNormalized(), 0.5f);
    EXPECT_TRUE(box.IsOwnChanged(0));
    EXPECT_TRUE(box.IsOwnChanged(1));

    // Circles of own parameters are refused; the list stays as it was.
    EXPECT_FALSE(box.AddConnection(1, 2));
    EXPECT_FALSE(box.AddConnection(0, 2));
    EXPECT_FALSE(box.AddConnection(5, 0));
    EXPECT_EQ(box.GetConnections(1).size(), 1u);
}

/** A mapped own parameter (its positions round) that drives the leaf's a
    and the own Follower, which drives b; unchained, it drives a and b
    itself. */
std::unique_ptr<Box<Recorder>> BuildTuningBox(bool chained = true)
{
    auto box = std::make_unique<Box<Recorder>>("Box", 0, 1, std::forward_as_tuple("Leaf", 0, 1, Strings{"a", "b"}));
    box->AddOwnParameter(ModuleParam::InitMapped("Tuning", 1, false, -24.0f, 24.0f, 1.0f, 0.5f));
    box->AddOwnParameters({"Follower"});
    EXPECT_TRUE(box->AddConnection(0, 0));
    EXPECT_TRUE(box->AddConnection(0, chained ? 3 : 1));
    EXPECT_TRUE(box->AddConnection(1, 1));
    return box;
}

TEST(ModuleContainer, AResentValueLeavesEveryRecordAsASetValueWould)
{
    // One box of the tuning shape is handed values with
    // SetParameterValue, the other with ResendParameterValue; between the
    // steps, a leaf parameter may be set directly, which the next resend
    // must overwrite as a set does.
    auto set = BuildTuningBox();
    auto resent = BuildTuningBox();
    struct Step
    {
        float value;
        int directIndex; // -1: none
        float directPosition;
    };
    const Step steps[] = {{0.0f, -1, 0.0f}, {0.0f, -1, 0.0f}, {7.3f, -1, 0.0f}, {7.3f, -1, 0.0f},   {7.3f, 0, 0.9f},
                          {7.3f, -1, 0.0f}, {7.3f, 1, 0.1f},  {7.3f, -1, 0.0f}, {-11.1f, -1, 0.0f}, {-11.1f, -1, 0.0f}};
    int n = 0;
    for (const Step& step : steps)
    {
        for (auto* box : {set.get(), resent.get()})
        {
            box->ClearChanged(false);
            box->Child<0>().ClearChanged(false);
            if (step.directIndex >= 0)
                box->SetParameter(static_cast<std::uint32_t>(step.directIndex), step.directPosition);
        }
        set->SetParameterValue(2, step.value);
        resent->ResendParameterValue(2, step.value);
        for (std::uint32_t i = 0; i < 4; ++i)
        {
            EXPECT_EQ(resent->FindParam(i)->PeekValue(), set->FindParam(i)->PeekValue()) << "step " << n << " " << i;
            EXPECT_EQ(resent->GetParameter(i), set->GetParameter(i)) << "step " << n << " " << i;
        }
        EXPECT_EQ(resent->Child<0>().changed, set->Child<0>().changed) << "step " << n;
        EXPECT_EQ(resent->IsOwnChanged(0), set->IsOwnChanged(0)) << "step " << n;
        EXPECT_EQ(resent->IsOwnChanged(1), set->IsOwnChanged(1)) << "step " << n;
        ++n;
    }
    EXPECT_FLOAT_EQ(resent->Child<0>().params[0].GetValue(), resent->GetOwnParam(0).GetNormalized());
}

TEST(ModuleContainer, AValueResentWithItsLastStoreLeavesEveryRecordAsASetValueWould)
{
    // As above, a third box resends with what its last resend stored. Between
    // the steps the own record may be moved behind its back: a position set
    // from outside (then read as a value, so that the record is clean with a
    // value whose position rounds elsewhere), a plain value set, -0 for +0,
    // NaN, a leaf set or re-formed, the own record re-formed, or every record
    // only read, or the own record given a further connection (to the own
    // one, which the unchained run has not driven yet); each next resend
    // must leave the records as a set does. The
    // steps run once with the own record driving another own one (which a
    // resend always sets) and once driving the leaf's records only (steps
    // from 100).
    enum Move
    {
        kNone,
        kLeafPosition,
        kOwnPositionRead,
        kOwnValue,
        kFlagsKept,  // the change flags are not cleared before the resend
        kLeafValue,  // a leaf's plain value set through the box
        kLeafReform, // a leaf re-formed as a mapped parameter
        kOwnReform,  // the own parameter and its leaves re-formed as stepped ones
        kRepeatRead, // nothing moved, but every record read in between
        kConnect,    // the own parameter given a further connection
    };
    struct Step
    {
        float value;
        Move move;
        std::uint32_t index;
        float moved;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Step steps[] = {{0.0f, kNone, 0, 0.0f},
                          {0.0f, kNone, 0, 0.0f},
                          {-0.0f, kNone, 0, 0.0f},
                          {-0.0f, kNone, 0, 0.0f},
                          {0.0f, kNone, 0, 0.0f},
                          {7.3f, kNone, 0, 0.0f},
                          {7.3f, kNone, 0, 0.0f},
                          {7.3f, kLeafPosition, 0, 0.9f},
                          {7.3f, kLeafPosition, 1, 0.1f},
                          {7.3f, kOwnPositionRead, 2, 0.6520833f},
                          {7.3f, kNone, 0, 0.0f},
                          {7.3f, kOwnValue, 2, 7.3f},
                          {7.3f, kFlagsKept, 0, 0.0f},
                          {7.3f, kFlagsKept, 0, 0.0f},
                          {-2.5f, kFlagsKept, 0, 0.0f},
                          {-2.5f, kFlagsKept, 0, 0.0f},
                          {7.3f, kOwnValue, 2, -3.0f},
                          {7.3f, kNone, 0, 0.0f},
                          {7.3f, kOwnPositionRead, 2, 0.3f},
                          {7.3f, kNone, 0, 0.0f},
                          {7.3f, kLeafValue, 0, 0.25f},
                          {7.3f, kNone, 0, 0.0f},
                          {7.3f, kRepeatRead, 0, 0.0f},
                          {7.3f, kLeafValue, 1, 7.3f},
                          {7.3f, kLeafReform, 0, 0.0f},
                          {7.3f, kNone, 0, 0.0f},
                          {7.3f, kOwnReform, 2, 0.0f},
                          {7.3f, kNone, 0, 0.0f},
                          {-3.0f, kRepeatRead, 0, 0.0f},
                          {-3.0f, kNone, 0, 0.0f},
                          {-3.0f, kConnect, 3, 0.0f},
                          {-3.0f, kNone, 0, 0.0f},
                          {nan, kNone, 0, 0.0f},
                          {nan, kNone, 0, 0.0f},
                          {-11.1f, kNone, 0, 0.0f},
                          {-11.1f, kNone, 0, 0.0f}};
    const auto sameBits = [](float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    for (const bool chained : {true, false})
    {
        auto set = BuildTuningBox(chained);
        auto resent = BuildTuningBox(chained);
        auto remembered = BuildTuningBox(chained);
        Quilvane::dsp::ResentValue last;
        int n = chained ? 0 : 100;
        for (const Step& step : steps)
        {
            for (auto* box : {set.get(), resent.get(), remembered.get()})
            {
                if (step.move != kFlagsKept)
                {
                    box->ClearChanged(false);
                    box->Child<0>().ClearChanged(false);
                }
                if (step.move == kLeafPosition || step.move == kOwnPositionRead)
                    box->SetParameter(step.index, step.moved);
                if (step.move == kOwnPositionRead)
                    box->GetOwnParam(0).GetValue();
                if (step.move == kOwnValue || step.move == kLeafValue)
                    box->SetParameterValue(step.index, step.moved);
                if (step.move == kLeafReform)
                    box->SetParamMapping(step.index, 1, false, -24.0f, 24.0f, 1.0f, 0.5f);
                if (step.move == kOwnReform)
                    box->SetParamStepped(step.index, 49, -24.0f, 1.0f);
                if (step.move == kConnect)
                {
                    EXPECT_TRUE(box->AddConnection(0, step.index));
                }
                if (step.move == kRepeatRead)
                    for (std::uint32_t i = 0; i < 4; ++i)
                        box->FindParam(i)->GetValue();
                if (step.move != kNone && step.move != kFlagsKept)
                    box->ClearChanged(false);
            }
            set->SetParameterValue(2, step.value);
            resent->ResendParameterValue(2, step.value);
            remembered->ResendParameterValue(2, step.value, last);
            // The remembering resend leaves each record as the full one does, to
            // the bit and state; both leave the values a set leaves.
            for (std::uint32_t i = 0; i < 4; ++i)
            {
                const ModuleParam& full = *resent->FindParam(i);
                const ModuleParam& kept = *remembered->FindParam(i);
                EXPECT_EQ(kept.state, full.state) << "step " << n << " " << i;
                EXPECT_TRUE(sameBits(kept.value, full.value)) << "step " << n << " " << i;
                EXPECT_TRUE(sameBits(kept.position, full.position)) << "step " << n << " " << i;
                EXPECT_TRUE(sameBits(kept.PeekValue(), set->FindParam(i)->PeekValue())) << "step " << n << " " << i;
                EXPECT_TRUE(sameBits(resent->GetParameter(i), set->GetParameter(i))) << "step " << n << " " << i;
                EXPECT_TRUE(sameBits(remembered->GetParameter(i), set->GetParameter(i))) << "step " << n << " " << i;
            }
            EXPECT_EQ(remembered->Child<0>().changed, resent->Child<0>().changed) << "step " << n;
            EXPECT_EQ(remembered->Child<0>().changed, set->Child<0>().changed) << "step " << n;
            for (std::uint32_t own = 0; own < 2; ++own)
            {
                EXPECT_EQ(remembered->IsOwnChanged(own), resent->IsOwnChanged(own)) << "step " << n;
                EXPECT_EQ(remembered->IsOwnChanged(own), set->IsOwnChanged(own)) << "step " << n;
            }
            EXPECT_EQ(remembered->IsAnyOwnChanged(), resent->IsAnyOwnChanged()) << "step " << n;
            ++n;
        }
    }
}

TEST(ModuleContainer, ConnectionListsGrowPastTheirInlineRoom)
{
    Strings names;
    for (int i = 0; i < 7; ++i)
        names.push_back("P" + std::to_string(i));
    Box<Recorder> box("", 0, 1, std::forward_as_tuple("", 0, 1, names));
    box.AddOwnParameters({"All"});
    for (std::uint32_t i = 0; i < 7; ++i)
        ASSERT_TRUE(box.AddConnection(0, i));
    const Quilvane::dsp::ConnectionList copy = box.GetConnections(0);
    ASSERT_EQ(copy.size(), 7u);
    for (std::uint32_t i = 0; i < 7; ++i)
        EXPECT_EQ(copy[i], i);
    box.SetParameter(7, 0.25f);
    for (std::uint32_t i = 0; i < 7; ++i)
        EXPECT_FLOAT_EQ(box.GetParameter(i), 0.25f);
}

// A list held after a 4-byte field still keeps its block's address where a leak checker
// (and an aligned load) looks for a pointer.
TEST(ModuleContainer, AConnectionListHeldAfterAWordKeepsItsBlockAddressAligned)
{
    struct Held
    {
        std::uint32_t word = 7;
        Quilvane::dsp::ConnectionList list;
    };
    static_assert(sizeof(Quilvane::dsp::ConnectionList) == 16);
    static_assert(offsetof(Held, list) % alignof(std::uint32_t*) == 0);
    Held held;
    for (std::uint32_t i = 0; i < 5; ++i)
        held.list.push_back(i * 3);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(&held.list) % alignof(std::uint32_t*), 0u);
    ASSERT_EQ(held.list.size(), 5u);
    for (std::uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(held.list[i], i * 3);
    EXPECT_EQ(held.word, 7u);
}

TEST(ModuleContainer, ConnectionListsKeepTheirEntriesThroughGrowthCopiesAndMoves)
{
    using Quilvane::dsp::ConnectionList;
    const auto made = [](std::uint32_t count, std::uint32_t first) {
        ConnectionList list;
        for (std::uint32_t i = 0; i < count; ++i)
            list.push_back(first + i * 7);
        return list;
    };
    const auto holds = [](const ConnectionList& list, std::uint32_t count, std::uint32_t first) {
        std::vector<std::uint32_t> expected;
        for (std::uint32_t i = 0; i < count; ++i)
            expected.push_back(first + i * 7);
        return list.size() == count && list.empty() == (count == 0) &&
               std::vector<std::uint32_t>(list.begin(), list.end()) == expected &&
               (count == 0 || list[count - 1] == expected.back());
    };
    // In place, at the edge of the inline room, and past each doubling of the block.
    const std::uint32_t counts[] = {0, 1, 3, 4, 6, 7, 12, 13, 40};
    for (const std::uint32_t count : counts)
    {
        SCOPED_TRACE(count);
        ConnectionList list = made(count, 100);
        EXPECT_TRUE(holds(list, count, 100));

        // A copy is a list of its own: growing it leaves the original as it was.
        ConnectionList copy(list);
        copy.push_back(999);
        EXPECT_TRUE(holds(list, count, 100));
        EXPECT_EQ(copy.size(), count + 1);
        EXPECT_EQ(copy[count], 999u);

        // Assigned over lists of every other size, copied and moved.
        for (const std::uint32_t other : counts)
        {
            ConnectionList target = made(other, 5);
            target = list;
            EXPECT_TRUE(holds(target, count, 100));
            target.push_back(1);
            EXPECT_TRUE(holds(list, count, 100));

            ConnectionList moved = made(other, 5);
            ConnectionList source = made(count, 100);
            moved = std::move(source);
            EXPECT_TRUE(holds(moved, count, 100));
            source.push_back(3);
            EXPECT_TRUE(holds(moved, count, 100));
        }
        const ConnectionList& same = list;
        list = same;
        EXPECT_TRUE(holds(list, count, 100));

        ConnectionList taken(std::move(list));
        EXPECT_TRUE(holds(taken, count, 100));
    }
    // A table of lists grown apart keeps each one's entries through its reallocations.
    std::vector<ConnectionList> table;
    for (std::uint32_t i = 0; i < 50; ++i)
    {
        table.emplace_back();
        for (std::uint32_t j = 0; j <= i % 9; ++j)
            table[i % 5 * (i / 5)].push_back(j);
    }
    std::vector<ConnectionList> reference(50);
    for (std::uint32_t i = 0; i < 50; ++i)
        for (std::uint32_t j = 0; j <= i % 9; ++j)
            reference[i % 5 * (i / 5)].push_back(j);
    for (std::uint32_t i = 0; i < 50; ++i)
        EXPECT_EQ(std::vector<std::uint32_t>(table[i].begin(), table[i].end()),
                  std::vector<std::uint32_t>(reference[i].begin(), reference[i].end()))
            << i;
}

TEST_F(TreeFixture, PrepareRunsChildrenFirstThenEndsInAHardReset)
{
    tree.Prepare(128, 48000.0f);
    const Strings expected = {"env.PrepareImpl",         "env.ResetImpl(hard)",    "unnamed.PrepareImpl",
                              "unnamed.ResetImpl(hard)", "lfo.PrepareImpl",        "lfo.ResetImpl(hard)",
                              "filter.PrepareImpl",      "filter.ResetImpl(hard)", "top.PrepareImpl",
                              "top.ResetImpl(hard)"};
    EXPECT_EQ(journal.lines, expected);
    EXPECT_EQ(Env().preparedFrames, 128u);
    EXPECT_FLOAT_EQ(Env().preparedRate, 48000.0f);
    // Every parameter of every module is marked changed.
    EXPECT_EQ(Env().changed, (std::vector<std::uint8_t>{1, 1, 1}));
    EXPECT_TRUE(Env().anyChanged);
    EXPECT_TRUE(Lfo().anyChanged);
    EXPECT_TRUE(FilterBox().IsOwnChanged(0));
    EXPECT_TRUE(tree.IsOwnChanged(0) && tree.IsOwnChanged(1));
    EXPECT_TRUE(tree.resetPending && FilterBox().resetPending && Lfo().resetPending);
}

TEST_F(TreeFixture, AChildThatGrewAfterTheParentWasBuiltIsRecountedByPrepare)
{
    FilterBox().AddOwnParameter(ModuleParam::InitContinuous("Late"));
    fake::LogCatcher log({"internal"});
    tree.Prepare(32, 48000.0f);
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(tree.GetChildParameterCount(), 8u);
    EXPECT_EQ(fake::NameOf(tree, 7), "Filter_Late");
    EXPECT_EQ(fake::NameOf(tree, 8), "Volume");
}

TEST_F(TreeFixture, ChildPrepareArgumentsAreWhatTheContainerHandsDown)
{
    FilterBox().childFrames = 16;
    tree.Prepare(64, 44100.0f);
    EXPECT_EQ(Lfo().preparedFrames, 16u);
    EXPECT_FLOAT_EQ(Lfo().preparedRate, 44100.0f);
    EXPECT_EQ(FilterBox().preparedFrames, 64u);
    EXPECT_EQ(Env().preparedFrames, 64u);
}

TEST_F(TreeFixture, ResetAndTerminateReachEveryModuleChildrenFirst)
{
    tree.Reset(false);
    const Strings soft = {"env.ResetImpl(soft)", "unnamed.ResetImpl(soft)", "lfo.ResetImpl(soft)",
                          "filter.ResetImpl(soft)", "top.ResetImpl(soft)"};
    EXPECT_EQ(journal.lines, soft);
    journal.lines.clear();

    tree.Terminate();
    const Strings terminate = {"env.Terminate", "unnamed.Terminate", "lfo.Terminate", "filter.OnTerminate",
                               "top.OnTerminate"};
    EXPECT_EQ(journal.lines, terminate);
}

TEST_F(TreeFixture, HardResetMarksEveryParameterChangedSoftResetLeavesThem)
{
    tree.Prepare(32, 48000.0f);
    const auto clearAll = [&] {
        Env().ClearChanged(false);
        Unnamed().ClearChanged(false);
        Lfo().ClearChanged(false);
        FilterBox().ClearChanged(false);
        tree.ClearChanged(false);
    };
    clearAll();
    tree.Reset(false);
    EXPECT_FALSE(Env().anyChanged || Lfo().anyChanged || FilterBox().IsAnyOwnChanged() || tree.IsAnyOwnChanged());
    EXPECT_EQ(Env().changed, (std::vector<std::uint8_t>{0, 0, 0}));
    EXPECT_TRUE(Env().resetPending);

    clearAll();
    tree.Reset(true);
    EXPECT_EQ(Unnamed().changed, (std::vector<std::uint8_t>{1, 1}));
    EXPECT_EQ(Env().changed, (std::vector<std::uint8_t>{1, 1, 1}));
    EXPECT_TRUE(FilterBox().IsOwnChanged(0) && tree.IsOwnChanged(1));
}

struct ChangeStep
{
    bool plainValue;
    float stored;
};

struct ChangeCase
{
    const char* description;
    std::vector<ChangeStep> steps;
    bool expectChanged;
};

TEST(UnitModule, ChangedByteTracksRealChangesSinceTheLastClear)
{
    // The parameter starts at position 0 (value 0).
    const std::vector<ChangeCase> cases = {
        {"same position", {{false, 0.0f}}, false},
        {"new position", {{false, 0.4f}}, true},
        {"new then back within a block", {{false, 0.4f}, {false, 0.0f}}, true},
        {"same plain value", {{true, 0.0f}}, false},
        {"new plain value", {{true, 0.25f}}, true},
        {"position 1 then its own value", {{false, 1.0f}}, true},
    };
    for (const ChangeCase& c : cases)
    {
        Recorder leaf("Leaf", 0, 0, {"p", "q"});
        for (const ChangeStep& step : c.steps)
            EXPECT_TRUE(step.plainValue ? leaf.SetParameterValue(0, step.stored) : leaf.SetParameter(0, step.stored));
        EXPECT_EQ(leaf.changed[0] != 0, c.expectChanged) << c.description;
        EXPECT_EQ(leaf.anyChanged != 0, c.expectChanged) << c.description;
        EXPECT_EQ(leaf.changed[1], 0) << c.description;
        leaf.ClearChanged(false);
        EXPECT_EQ(leaf.changed[0], 0) << c.description;
    }
}

TEST(UnitModule, PlainValueIsComparedWithAPendingPosition)
{
    Recorder leaf("Leaf", 0, 0, {"p"});
    leaf.SetParameter(0, 0.5f);
    leaf.ClearChanged(false);
    EXPECT_EQ(leaf.params[0].state, ModuleParam::kPositionNewer);
    leaf.SetParameterValue(0, 0.5f);
    EXPECT_EQ(leaf.changed[0], 0);
    EXPECT_FLOAT_EQ(leaf.GetParameterValue(0), 0.5f);
}

TEST(UnitModule, ClearChangedWithoutAnyChangedLeavesTheBytes)
{
    Recorder leaf("Leaf", 0, 0, {"p"});
    leaf.changed[0] = 1; // set behind the module's back: any-changed still clear
    leaf.ClearChanged(false);
    EXPECT_EQ(leaf.changed[0], 1);
    leaf.ClearChanged(true);
    EXPECT_EQ(leaf.changed[0], 1);
    EXPECT_EQ(leaf.anyChanged, 1);
    leaf.ClearChanged(false);
    EXPECT_EQ(leaf.changed[0], 0);
    EXPECT_EQ(leaf.anyChanged, 0);
}

/** A leaf built from a parameter count and AddParameter. */
class Counted : public UnitModule
{
public:
    Counted() : UnitModule("Counted", 0, 0, 2u)
    {
        AddParameter(ModuleParam::InitStepped("Mode", 4, 0.0f, 1.0f));
        AddParameter(ModuleParam::InitContinuous("Depth"));
    }
    void PrepareImpl(std::uint32_t, float) override {}
    void ResetImpl(bool) override {}
    bool ControlPass(const ProcessContext&) override { return true; }
    bool AudioPass(const ProcessContext&) override { return true; }
};

TEST(UnitModule, ThreeWaysToBuildTheParameterList)
{
    Counted counted;
    EXPECT_EQ(counted.GetNumParameters(), 2u);
    EXPECT_EQ(counted.changed, (std::vector<std::uint8_t>{0, 0}));
    counted.SetParameter(0, 0.8f);
    EXPECT_FLOAT_EQ(counted.GetParameterValue(0), 3.0f);

    std::vector<ModuleParam> ready;
    ready.push_back(ModuleParam::InitStepped("On", 2, 0.0f, 1.0f));
    Recorder moved("Moved", 0, 0);
    UnitModule& base = moved;
    EXPECT_EQ(base.GetNumParameters(), 0u);

    const Recorder named("Named", 0, 0, {"a", "b", "c"});
    EXPECT_EQ(named.params.size(), 3u);
    EXPECT_EQ(named.params[2].name, "c");
    EXPECT_EQ(named.params[2].Kind(), ModuleParam::kContinuous);
    EXPECT_TRUE(named.resetPending);
    EXPECT_EQ(named.anyChanged, 0);
}

TEST(UnitModule, IndicesBeyondTheParametersDoNothing)
{
    Recorder leaf("Leaf", 0, 0, {"p"});
    EXPECT_FALSE(leaf.SetParameter(1, 0.5f));
    EXPECT_FALSE(leaf.SetParameterValue(7, 0.5f));
    EXPECT_FLOAT_EQ(leaf.GetParameter(3), 0.0f);
    EXPECT_TRUE(fake::NameOf(leaf, 1).empty());
    EXPECT_EQ(leaf.anyChanged, 0);
}

/** The plain value and position of every record, with their states. */
std::vector<float> RecordsOf(const UnitModule& leaf)
{
    std::vector<float> out;
    for (const ModuleParam& record : leaf.params)
    {
        out.push_back(record.PeekValue());
        out.push_back(record.position);
        out.push_back(float(record.state));
        out.push_back(record.High());
    }
    return out;
}

TEST(UnitModule, CopiesOfAFrozenLeafReadItsRecordsUntilOneWritesItsOwn)
{
    // Each way a leaf writes its records: the copy that writes takes its own,
    // and neither the leaf it was copied from nor a second copy sees it.
    struct Case
    {
        const char* name;
        void (*write)(UnitModule&);
    };
    const Case cases[] = {
        {"position", [](UnitModule& m) { m.SetParameter(1, 0.25f); }},
        {"plain value", [](UnitModule& m) { m.SetParameterValue(0, 3.0f); }},
        {"mapping", [](UnitModule& m) { m.SetParamMapping(1, 1, false, 10.0f, 20.0f, 1.0f, 0.5f); }},
        {"steps", [](UnitModule& m) { m.SetParamStepped(1, 5, 0.0f, 2.0f); }},
        {"appended", [](UnitModule& m) { m.AddParameter(ModuleParam::InitContinuous("More")); }},
    };
    for (const Case& c : cases)
    {
        Counted model;
        model.SetParameter(0, 0.5f); // a conversion still pending
        model.SetParameterValue(1, 0.75f);
        model.FreezeRecords();
        model.ClearChanged(false);
        ASSERT_TRUE(model.params.IsFrozen()) << c.name;
        // Nothing is left for a read to convert (and so to write).
        for (const ModuleParam& record : model.params)
            EXPECT_EQ(record.state, ModuleParam::kClean) << c.name;
        const std::vector<float> frozen = RecordsOf(model);

        Counted writer(model);
        Counted other(model);
        EXPECT_EQ(writer.params.data(), model.params.data()) << c.name;
        EXPECT_FLOAT_EQ(writer.GetParameterValue(0), 2.0f) << c.name;
        c.write(writer);
        EXPECT_FALSE(writer.params.IsFrozen()) << c.name;
        EXPECT_NE(RecordsOf(writer), frozen) << c.name;
        EXPECT_EQ(writer.anyChanged, c.write == cases[4].write ? 0 : 1) << c.name;
        EXPECT_EQ(RecordsOf(model), frozen) << c.name;
        EXPECT_EQ(RecordsOf(other), frozen) << c.name;
        EXPECT_TRUE(other.params.IsFrozen()) << c.name;
        EXPECT_EQ(other.anyChanged, 0) << c.name;
        // A copy of the writer is a copy of its own records.
        Counted copied(writer);
        EXPECT_NE(copied.params.data(), writer.params.data()) << c.name;
        EXPECT_EQ(RecordsOf(copied), RecordsOf(writer)) << c.name;
        copied.SetParameter(0, 0.0f);
        EXPECT_NE(RecordsOf(copied), RecordsOf(writer)) << c.name;
    }
}

TEST(ModuleContainer, ParameterReformsReachConnectionsAndMarkThemChanged)
{
    Box<Recorder> box("", 0, 1, std::forward_as_tuple("Leaf", 0, 1, Strings{"a", "b"}));
    box.AddOwnParameters({"Rate"});
    ASSERT_TRUE(box.AddConnection(0, 1));
    Recorder& leaf = box.Child<0>();

    box.SetParamMapping(2, 1, false, 0.5f, 8.0f, 1.0f, 0.5f);
    EXPECT_TRUE(box.IsOwnChanged(0));
    EXPECT_EQ(leaf.changed[1], 1);
    EXPECT_EQ(leaf.changed[0], 0);
    EXPECT_FLOAT_EQ(leaf.params[1].GetValue(), 0.5f);
    box.SetParameter(2, 1.0f);
    EXPECT_FLOAT_EQ(box.GetParameterValue(2), 8.0f);
    EXPECT_FLOAT_EQ(box.GetParameterValue(1), 8.0f);

    box.SetParamStepped(0, 5, 1.0f, 2.0f);
    EXPECT_EQ(leaf.params[0].Kind(), ModuleParam::kStepped);
    EXPECT_FLOAT_EQ(leaf.params[0].High(), 9.0f);
    EXPECT_EQ(leaf.changed[0], 1);
}

/** A parent's step for one child's block: the plain one, or the one that
    calls an exactly known type's passes straight. Both take the same steps. */
struct ChildRunner
{
    const char* name;
    bool (*run)(Recorder&, const ProcessContext&);
};

struct RunFixture : ::testing::TestWithParam<ChildRunner>
{
    RunFixture() : leaf("Leaf", 2, 2, {"p"}), inputs(2, 8, 0.5f), outputs(2, 8, 0.0f)
    {
        leaf.Prepare(8, 48000.0f);
        leaf.SetParameter(0, 0.3f);
        context = fake::MakeContext(inputs, outputs, 8);
    }
    bool Run(const ProcessContext& blockContext) { return GetParam().run(leaf, blockContext); }

    Recorder leaf;
    Channels inputs;
    Channels outputs;
    ProcessContext context;
};

TEST_P(RunFixture, AChildThatRunsHasItsFlagsClearedAfterItsAudioPass)
{
    EXPECT_TRUE(Run(context));
    EXPECT_EQ(leaf.audioCalls, 1);
    // The control pass saw the reset and the changes...
    EXPECT_TRUE(leaf.resetPendingAtControl);
    EXPECT_EQ(leaf.changedAtControl, (std::vector<std::uint8_t>{1}));
    // ...which are cleared after the audio pass.
    EXPECT_FALSE(leaf.resetPending);
    EXPECT_EQ(leaf.changed[0], 0);
    EXPECT_EQ(leaf.anyChanged, 0);
    EXPECT_FLOAT_EQ(outputs[1][7], 1.0f);

    leaf.audioAnswer = false;
    EXPECT_FALSE(Run(context)); // the audio pass's own answer
    EXPECT_FALSE(leaf.resetPending);
}

TEST_P(RunFixture, AChildThatDeclinesKeepsItsFlagsUntilItRuns)
{
    leaf.controlAnswer = false;
    EXPECT_FALSE(Run(context));
    EXPECT_EQ(leaf.controlCalls, 1);
    EXPECT_EQ(leaf.audioCalls, 0);
    EXPECT_TRUE(leaf.resetPending);
    EXPECT_EQ(leaf.changed[0], 1);
    EXPECT_FLOAT_EQ(outputs[0][0], 0.0f);

    leaf.controlAnswer = true;
    EXPECT_TRUE(Run(context));
    EXPECT_TRUE(leaf.resetPendingAtControl);
    EXPECT_EQ(leaf.changedAtControl, (std::vector<std::uint8_t>{1}));
}

TEST_P(RunFixture, AContextWiderThanTheChildSkipsIt)
{
    Channels wide(3, 8);
    ProcessContext tooManyInputs = fake::MakeContext(wide, outputs, 8);
    EXPECT_FALSE(Run(tooManyInputs));
    EXPECT_EQ(leaf.audioCalls, 0);
    EXPECT_TRUE(leaf.resetPending);

    ProcessContext tooManyOutputs = fake::MakeContext(inputs, wide, 8);
    EXPECT_FALSE(Run(tooManyOutputs));
    EXPECT_EQ(leaf.audioCalls, 0);

    // Fewer channels than declared are fine.
    Channels one(1, 8);
    EXPECT_TRUE(Run(fake::MakeContext(one, one, 8)));
}

INSTANTIATE_TEST_SUITE_P(BothRunners, RunFixture,
                         ::testing::Values(ChildRunner{"Virtual", &RunModule<Recorder>},
                                           ChildRunner{"Exact", &Quilvane::dsp::RunExactModule<Recorder>}),
                         [](const ::testing::TestParamInfo<ChildRunner>& runner) {
                             return std::string(runner.param.name);
                         });

TEST_F(TreeFixture, ABlockRunsEveryModuleControlThenAudioChildrenInOrder)
{
    tree.Prepare(8, 48000.0f);
    journal.lines.clear();
    Channels inputs(4, 8, 0.0f);
    Channels outputs(4, 8, 0.0f);
    Env().level = 0.1f;
    Unnamed().level = 0.2f;
    Lfo().level = 0.3f;
    EXPECT_TRUE(RunModule(tree, fake::MakeContext(inputs, outputs, 8)));
    const Strings expected = {"top.ControlPass",    "top.AudioPass",    "env.ControlPass",     "env.AudioPass",
                              "filter.ControlPass", "filter.AudioPass", "unnamed.ControlPass", "unnamed.AudioPass",
                              "lfo.ControlPass",    "lfo.AudioPass"};
    EXPECT_EQ(journal.lines, expected);
    // The children's channels are consecutive slices of the parent's.
    EXPECT_FLOAT_EQ(outputs[0][3], 0.1f);
    EXPECT_FLOAT_EQ(outputs[1][3], 0.2f);
    EXPECT_FLOAT_EQ(outputs[2][3], 0.2f);
    EXPECT_FLOAT_EQ(outputs[3][3], 0.3f);
    EXPECT_EQ(Lfo().seenInputs, (std::vector<float*>{inputs[3]}));
    EXPECT_FALSE(tree.resetPending || FilterBox().resetPending || Lfo().resetPending);
    EXPECT_FALSE(tree.IsAnyOwnChanged() || FilterBox().IsAnyOwnChanged());
}

TEST(ProcessContext, ChildContextsKeepEverythingButTheChannels)
{
    float a = 0.0f;
    float* in[2] = {&a, &a};
    float* out[1] = {&a};
    ProcessContext parent;
    parent.frameCount = 64;
    parent.tempo = 93.0f;
    parent.songPosition = 12.5f;
    parent.playing = 1;
    parent.offline = 1;
    parent.hostWord = -7;
    parent.hostValue = 0.25f;
    parent.extraEventCount = 3;
    const ProcessContext child = parent.WithChannels(in, 2, out, 1);
    EXPECT_EQ(child.inputs, in);
    EXPECT_EQ(child.inputCount, 2u);
    EXPECT_EQ(child.outputs, out);
    EXPECT_EQ(child.outputCount, 1u);
    EXPECT_EQ(child.frameCount, 64u);
    EXPECT_FLOAT_EQ(child.tempo, 93.0f);
    EXPECT_FLOAT_EQ(child.songPosition, 12.5f);
    EXPECT_EQ(child.playing, 1);
    EXPECT_EQ(child.offline, 1);
    EXPECT_EQ(child.hostWord, -7);
    EXPECT_FLOAT_EQ(child.hostValue, 0.25f);
    EXPECT_EQ(child.extraEventCount, 3u);
}
// A leaf's changed bytes: lists up to the inline room and longer ones keep
// their bytes through growth, copies and moves, and a moved-from list is
// empty and usable.
TEST(ChangedBytes, KeepTheirBytesThroughGrowthCopiesAndMoves)
{
    using Quilvane::dsp::ChangedBytes;
    for (const std::size_t count : {std::size_t(0), std::size_t(3), std::size_t(ChangedBytes::kInline),
                                    std::size_t(ChangedBytes::kInline + 1), std::size_t(70)})
    {
        std::vector<std::uint8_t> expected;
        ChangedBytes bytes;
        for (std::size_t i = 0; i < count; ++i)
        {
            const auto byte = static_cast<std::uint8_t>(i * 7 % 3);
            bytes.push_back(byte);
            expected.push_back(byte);
        }
        ASSERT_EQ(bytes, expected) << count;

        const ChangedBytes copy(bytes);
        ChangedBytes assigned(2, 1);
        assigned = copy;
        EXPECT_EQ(copy, expected) << count;
        EXPECT_EQ(assigned, expected) << count;
        if (count > 0)
            bytes[0] = 9;
        EXPECT_EQ(copy, expected) << "a copy holds its own bytes: " << count;

        ChangedBytes moved(std::move(assigned));
        EXPECT_EQ(moved, expected) << count;
        EXPECT_TRUE(assigned.empty());
        assigned.push_back(1);
        EXPECT_EQ(assigned, std::vector<std::uint8_t>{1});
        ChangedBytes target(30, 1);
        target = std::move(moved);
        EXPECT_EQ(target, expected) << count;

        target.assign(count + 2, 1);
        EXPECT_EQ(target, std::vector<std::uint8_t>(count + 2, 1)) << count;
        std::fill(target.begin(), target.end(), std::uint8_t(0));
        EXPECT_EQ(target, std::vector<std::uint8_t>(count + 2, 0)) << count;
    }
}
} // namespace

TEST(ProcessContext, AnyInputLiveFromAgreesWithEveryChannelsOwnCheck)
{
    // Every combination of four channels' leading floats (none, +0, -0, the
    // smallest denormal either way, a marker, NaN), from every first channel.
    const float kinds[] = {0.0f,
                           -0.0f,
                           std::numeric_limits<float>::denorm_min(),
                           -std::numeric_limits<float>::denorm_min(),
                           1.0f,
                           std::numeric_limits<float>::quiet_NaN()};
    constexpr std::uint32_t kChannels = 4;
    constexpr std::uint32_t kKinds = 7; // the last: no buffer
    std::vector<std::vector<float>> buffers(kChannels, std::vector<float>(3, 0.5f));
    std::vector<float*> inputs(kChannels);
    std::uint32_t combinations = 1;
    for (std::uint32_t k = 0; k < kChannels; ++k)
        combinations *= kKinds;
    for (std::uint32_t combination = 0; combination < combinations; ++combination)
    {
        std::uint32_t rest = combination;
        for (std::uint32_t k = 0; k < kChannels; ++k, rest /= kKinds)
        {
            const std::uint32_t kind = rest % kKinds;
            buffers[k][0] = kind < 6 ? kinds[kind] : 0.0f;
            inputs[k] = kind < 6 ? buffers[k].data() + 1 : nullptr;
        }
        ProcessContext context;
        context.inputs = inputs.data();
        context.inputCount = kChannels;
        for (std::uint32_t first = 0; first <= kChannels + 1; ++first)
        {
            bool expected = false;
            for (std::uint32_t i = first; i < kChannels; ++i)
                expected = expected || context.IsInputLive(i);
            ASSERT_EQ(context.AnyInputLiveFrom(first), expected) << "combination " << combination << " from " << first;
        }
    }
    ProcessContext none;
    none.inputCount = kChannels;
    EXPECT_FALSE(none.AnyInputLiveFrom(0));
}
