// The slots routing model over the widgets' recorded parameters: the ids of
// every slot from the declared first slots, the two layouts and the refusal
// of other declarations, what a source modulates by destination and slot,
// and the source editor that fills the first free slot of a destination and
// frees a slot by its amount.

#include "ModulationTestSupport.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "widgets/modulation/DestinationEditor.h"
#include "widgets/modulation/ModulationDragDest.h"
#include "widgets/modulation/ModulationDragSource.h"
#include "widgets/modulation/ModulationSlotsParamController.h"
#include "widgets/modulation/SourceEditor.h"

#include "../Builder/JournalingUndo.h"

#include "CException.h"

#include <memory>
#include <string>
#include <vector>

namespace modulationslotstest
{
using namespace widgetstest;
namespace lib = Quilvane::JuceQuilvaneLib;
using Slots = lib::ModulationSlotsParamController;
using modulationtest::Param;

/** The declarations of slot 0 of `nbDest` destinations from `first` on:
    amount, selector (and switch) of destination d at first + 100 k + d,
    after the sources' activations when `activations`. */
ui::ParametersAttributes FirstSlots(std::uint32_t nbDest, std::uint32_t nbSrc, bool activations, int first)
{
    ui::ParametersAttributes declared;
    const auto add = [&](const std::string& title, int id) {
        declared.mParamTitles.push_back(title);
        declared.mParamIds.push_back(id);
    };
    if (activations)
        for (std::uint32_t k = 0; k < nbSrc; ++k)
            add("src" + std::to_string(k) + "-activated", first + 900 + static_cast<int>(k));
    for (std::uint32_t d = 0; d < nbDest; ++d)
    {
        add("dest" + std::to_string(d) + "-amount-first", first + static_cast<int>(d) * 10);
        add("dest" + std::to_string(d) + "-src-first", first + 100 + static_cast<int>(d) * 10);
        if (activations)
            add("dest" + std::to_string(d) + "-activated-first", first + 200 + static_cast<int>(d) * 10);
    }
    return declared;
}

std::string Refusal(const ui::ParametersAttributes& declared, std::uint32_t nbDest, std::uint32_t nbSrc)
{
    ui::SmartComponent owner("Slots");
    try
    {
        Slots slots(nullptr, &owner, declared, nbDest, nbSrc, 2);
    }
    catch (const Quilvane::CException& error)
    {
        return error.what();
    }
    return {};
}

TEST(ModulationSlots, EverySlotIsItsDestinationsFirstSlotPlusItsNumberInEitherLayout)
{
    ui::SmartComponent owner("Slots");
    for (const bool activations : {false, true})
    {
        Slots slots(nullptr, &owner, FirstSlots(4, 8, activations, 500), 4, 8, 3);
        EXPECT_EQ(slots.HasActivationParams(), activations);
        struct Row
        {
            std::uint32_t slot, dest;
            int amount, source, toggle;
        };
        for (const Row& row :
             {Row{0, 0, 500, 600, 700}, Row{2, 0, 502, 602, 702}, Row{1, 3, 531, 631, 731}, Row{2, 3, 532, 632, 732}})
        {
            EXPECT_EQ(slots.AmountParamId(row.slot, row.dest), row.amount) << row.slot << " " << row.dest;
            EXPECT_EQ(slots.SourceParamId(row.slot, row.dest), row.source) << row.slot << " " << row.dest;
            EXPECT_EQ(slots.SwitchParamId(row.slot, row.dest), activations ? row.toggle : -1);
        }
        EXPECT_EQ(slots.SourceActivationParamId(3), activations ? 1403 : -1);
        EXPECT_EQ(slots.SourceActivationParamId(8), -1);
        // Without activations the destinations' entries come first: two per slot.
        if (!activations)
        {
            EXPECT_EQ(slots.GetParamIdFromIdx(0), 500u);
            EXPECT_EQ(slots.GetParamIdFromIdx(7), 630u);
        }
    }
    // One slot per destination derives nothing.
    Slots single(nullptr, &owner, FirstSlots(4, 8, false, 500), 4, 8, 1);
    EXPECT_EQ(single.GetParamCount(), 8u);
}

TEST(ModulationSlots, DeclarationsOfNeitherLayoutAreRefusedWithTheirReason)
{
    ui::ParametersAttributes eleven = FirstSlots(4, 8, false, 500);
    eleven.mParamTitles.resize(11, "dest0-amount-first");
    eleven.mParamIds.resize(11, 1);
    EXPECT_NE(Refusal(eleven, 4, 8).find("[ModulationSlotsParamController] Must declare 8 or  20 param ids"),
              std::string::npos)
        << Refusal(eleven, 4, 8);

    ui::ParametersAttributes stranger = FirstSlots(2, 3, false, 500);
    stranger.mParamTitles[1] = "dest0-source-first";
    EXPECT_NE(Refusal(stranger, 2, 3).find("Slots : unsupported parameter dest0-source-first"), std::string::npos);

    ui::ParametersAttributes twice = FirstSlots(2, 3, false, 500);
    twice.mParamTitles[3] = "dest1-amount-first";
    EXPECT_NE(Refusal(twice, 2, 3).find("Slots: Missing required parameter ."), std::string::npos);
}

class ModulationSlotsEditorsTest : public WidgetFixture
{
protected:
    void SetUp() override
    {
        // Selectors of three sources: index 0 is none.
        for (unsigned slot = 0; slot < 3; ++slot)
            for (unsigned dest = 0; dest < 2; ++dest)
                mBuilder->mValueNames[Param(10 + 20 * dest + slot)] = {"-", "Lfo", "Env", "Wheel"};
        ASSERT_TRUE(Build("slots.xml")) << mBuilder->GetBuildError();
        // Every amount at rest.
        for (unsigned slot = 0; slot < 3; ++slot)
            for (unsigned dest = 0; dest < 2; ++dest)
                Set(Param(20 * dest + slot), 0.5f);
    }

    /** The value of every binding of the parameter (each editor has its own). */
    void Set(unsigned id, float value)
    {
        for (FakeController* made : mBuilder->mMade)
            if (made->mId == id)
                made->mValue = value;
    }
    /** Slot `slot` of `dest` holds source `src` (-1: none) at `amount`. */
    void Route(unsigned slot, unsigned dest, int src, float amount)
    {
        Set(Param(10 + 20 * dest + slot), src < 0 ? 0.0f : (static_cast<float>(src) + 1.5f) / 4.0f);
        Set(Param(20 * dest + slot), amount);
    }
    /** The writes of the parameters since `from`, as (id, value). */
    std::vector<std::pair<unsigned, float>> Performed(std::size_t from) const
    {
        return modulationtest::PerformedSince(mCalls, from);
    }
};

TEST_F(ModulationSlotsEditorsTest, ASourceListsItsSlotsByDestinationThenSlot)
{
    auto& targets = BuiltAs<lib::DestinationEditorWithSlots>("Slot Targets");
    Route(2, 0, 1, 0.8f);
    Route(0, 1, 1, 0.3f);
    Route(1, 1, 1, 0.9f);  // the same source twice in one destination
    Route(2, 1, 1, 0.5f);  // a source at rest: no route
    Route(0, 0, -1, 0.9f); // an amount without a source: no route
    Route(1, 0, 0, 0.7f);  // another source
    const std::vector<lib::DestModulationInfo> routes = targets.GetModulationsOfSource(1);
    ASSERT_EQ(routes.size(), 3u);
    const std::pair<int, int> expected[] = {{0, 2}, {1, 0}, {1, 1}};
    for (std::size_t k = 0; k < routes.size(); ++k)
    {
        const auto [dest, slot] = expected[k];
        EXPECT_EQ(routes[k].destIndex, dest) << k;
        EXPECT_EQ(routes[k].amountParamId, static_cast<int>(Param(20 * dest + slot))) << k;
        EXPECT_EQ(routes[k].switchParamId, static_cast<int>(Param(50 + 10 * dest + slot))) << k;
        EXPECT_EQ(routes[k].name, dest == 0 ? "Cutoff" : "Drive") << k;
    }
    EXPECT_EQ(targets.GetModulationsOfSource(0).size(), 1u);
    EXPECT_TRUE(targets.GetModulationsOfSource(2).empty());
    EXPECT_EQ(targets.GetSourceSwitchParamId(2), static_cast<int>(Param(42)));
}

TEST_F(ModulationSlotsEditorsTest, ADroppedSourceTakesTheFirstFreeSlotAndRemovingItFreesTheSlot)
{
    auto& sources = BuiltAs<lib::SourceEditorWithSlots>("Slot Sources");
    auto& drive = BuiltAs<lib::ModulationDragDestComponent>("Drive Dest");
    EXPECT_EQ(drive.GetSourceEditor(), &sources);
    // Slot 0 of destination 1 names a source at rest: it is free and taken.
    Route(0, 1, 2, 0.5f);
    Route(1, 1, 0, 0.75f);
    std::size_t from = mCalls.size();
    auto [amount, added] = sources.AddModulation(1, 1);
    EXPECT_TRUE(added);
    EXPECT_EQ(amount, static_cast<int>(Param(20)));
    // The selector first, (source + 1) / sources, then the amount.
    EXPECT_EQ(Performed(from),
              (std::vector<std::pair<unsigned, float>>{{Param(30), 2.0f / 3.0f}, {Param(20), 0.625f}}));
    std::vector<lib::ModulationInfo> routes = sources.GetModulationsOfDest(1);
    ASSERT_EQ(routes.size(), 2u);
    EXPECT_EQ(routes[0].sourceIndex, 1);
    EXPECT_EQ(routes[0].amountParamId, static_cast<int>(Param(20)));
    EXPECT_FALSE(routes[0].hasSwitch);
    EXPECT_EQ(routes[1].sourceIndex, 0);
    EXPECT_EQ(routes[1].amountParamId, static_cast<int>(Param(21)));

    // The next source goes into slot 2; then every slot is in use.
    ASSERT_EQ(sources.AddModulation(2, 1), (std::pair<std::int32_t, bool>{static_cast<int>(Param(22)), true}));
    from = mCalls.size();
    EXPECT_EQ(sources.AddModulation(0, 1), (std::pair<std::int32_t, bool>{0, false}));
    EXPECT_TRUE(Performed(from).empty());

    // Removing a route writes its amount back to 0.5, then no source.
    from = mCalls.size();
    sources.RemoveModulation(static_cast<int>(Param(21)));
    EXPECT_EQ(Performed(from), (std::vector<std::pair<unsigned, float>>{{Param(21), 0.5f}, {Param(31), 0.0f}}));
    EXPECT_EQ(sources.GetModulationsOfDest(1).size(), 2u);
    // An amount no slot has changes nothing.
    from = mCalls.size();
    sources.RemoveModulation(static_cast<int>(Param(99)));
    EXPECT_TRUE(Performed(from).empty());
    // Slots have no side-chains: a second source dropped on a route adds nothing.
    from = mCalls.size();
    EXPECT_EQ(sources.AddSidechain(1, 1, 2, std::nullopt), (std::pair<std::int32_t, bool>{0, false}));
    EXPECT_TRUE(Performed(from).empty());
}

TEST_F(ModulationSlotsEditorsTest, ADragOntoADestinationPreviewsTheSourceInAFreeSlotAndLeavingFreesIt)
{
    auto& sources = BuiltAs<lib::SourceEditorWithSlots>("Slot Sources");
    auto& drive = BuiltAs<lib::ModulationDragDestComponent>("Drive Dest");
    lib::ModulationDragSource lfo("Lfo", false, 0);
    const juce::DragAndDropTarget::SourceDetails drag{juce::var(), &lfo, {5, 5}};
    Route(0, 1, 2, 0.8f);
    ASSERT_TRUE(drive.isInterestedInDragSource(drag));
    drive.itemDragEnter(drag);
    ASSERT_TRUE(sources.mPendingModulation.mPresent);
    EXPECT_EQ(sources.mPendingModulation.mAmountParamId, static_cast<int>(Param(21)));
    ASSERT_EQ(sources.GetEntries().size(), 2u);
    EXPECT_TRUE(sources.GetEntries()[1].mIsPending);
    EXPECT_EQ(sources.GetEntries()[1].mColour, juce::Colour(0xffff0000u));
    // Each route's knob edits its slot's amount.
    const auto* knob = dynamic_cast<const ui::IViewControlled*>(sources.GetAmountKnobs()[1]);
    ASSERT_NE(knob, nullptr);
    EXPECT_EQ(knob->GetParamIdFromIdx(0), Param(21));
    drive.itemDragExit(drag);
    EXPECT_FALSE(sources.mPendingModulation.mPresent);
    EXPECT_EQ(sources.GetModulationsOfDest(1).size(), 1u);
    EXPECT_EQ(sources.SelectedSource(1, 1), 0) << "the freed slot still names a source";
}
TEST_F(ModulationSlotsEditorsTest, ARecordedRouteIsOneStepOfTheEditHistory)
{
    buildertest::JournalingUndo history;
    mPresets.mUndoSystem = &history;
    auto& sources = BuiltAs<lib::SourceEditorWithSlots>("Slot Sources");
    const std::size_t from = mCalls.size();
    ASSERT_TRUE(sources.AddModulation(2, 0).second);
    EXPECT_EQ(history.mJournal, (std::vector<std::string>{"begin Add modulation", "end"}));
    EXPECT_EQ(history.mOpen, 0);
    EXPECT_EQ(Performed(from).size(), 2u);
    mPresets.mUndoSystem = nullptr;
}
} // namespace modulationslotstest
