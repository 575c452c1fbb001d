// The destinations' bases of the macro mappings on a controller: a destination
// a hand sets (the editor, the host, a MIDI controller, the edit history) takes
// the value less its rows' contributions as its base, which its rows hold as
// their range start and give back on the message thread and on the processing
// side, and a pedal (a source of one row without an amount) on it follows; the
// program's own writes leave the base; a row's range edited moves its
// destination at once, a two-state destination's row keeps 0 to 1; the list of
// bases; the instrument's link rules, which a pedal's destination triggers; the
// shown slot's macro rows, the held slot buttons' events and a macro's name
// changed while the editor's view is built and after.

#include "../../basictools/tests/LogLinesCapture.h"
#include "ControllerModelSupport.h"
#include "Macros/MappingBaseValues.h"
#include "Macros/ParamMappingMgr.h"
#include "Params/ParamIds.h"
#include "Preset/PresetManager.h"
#include "Processing/IProcessDataController.h"
#include "Resources.h"
#include "Undo/UndoSystem.h"
#include "VST3/IHostParamsHost.h"
#include "VST3/ControllerSlotEngines.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

using namespace Quilvane::WrapperLib;

// The list of bases on its own: a new or changed base counts as a change, the same
// value again does not; the order stays that of first use; a slot forgotten takes
// only its own parameters' bases with it.
TEST(MappingBaseValues, KeepsFirstUseOrderTellsChangesAndForgetsOneSlot)
{
    MappingBaseValues bases;
    const std::uint32_t main = 7, part1 = kSlotIdStride + 7, part2 = 2 * kSlotIdStride + 3;
    struct Step
    {
        std::uint32_t mId;
        float mValue;
        bool mChanged;
    };
    for (const Step& step : {Step{part1, 0.25f, true}, Step{main, 0.5f, true}, Step{part2, 0.0f, true},
                             Step{part1, 0.25f, false}, Step{main, 0.75f, true}})
        EXPECT_EQ(step.mChanged, bases.Set(step.mId, step.mValue)) << step.mId << " " << step.mValue;
    EXPECT_EQ(0.75f, bases.Find(main).value_or(-1.0f));
    EXPECT_FALSE(bases.Find(42).has_value());
    EXPECT_EQ(0.25f, bases.GetOrAdd(part1, 0.9f));
    EXPECT_EQ(0.9f, bases.GetOrAdd(42, 0.9f));

    const std::vector<MappingBaseValues::Entry> all{{part1, 0.25f}, {main, 0.75f}, {part2, 0.0f}, {42, 0.9f}};
    std::vector<MappingBaseValues::Entry> copied{{1, 1.0f}};
    bases.CopyTo(copied);
    ASSERT_EQ(all.size() + 1, copied.size());
    EXPECT_TRUE(std::equal(all.begin(), all.end(), copied.begin() + 1));

    bases.ForgetSlot(1);
    const std::vector<MappingBaseValues::Entry> kept{{main, 0.75f}, {part2, 0.0f}, {42, 0.9f}};
    EXPECT_EQ(kept, bases.Entries());
    bases.ForgetSlot(0);
    EXPECT_EQ((std::vector<MappingBaseValues::Entry>{{part2, 0.0f}}), bases.Entries());
}

namespace MacroBaseValuesTest
{
constexpr int kRows = 4;
constexpr std::int32_t kEditor = 11;

/** An instrument of six destinations, a macro of four rows with curves, a knob of one row with
    its settings and two pedals of one row without; the macro's default rows drive Colour over 0
    to 1 and Cutoff over its value to a quarter above. */
void Install()
{
    controllertest::InstallProduct(
        "macro-base-values",
        "<param name=\"VST3_CtrlAllSoundsOff\"/>\n<param name=\"VST3_CtrlAllNotesOff\"/>\n"
        "<param name=\"Colour\" defaultvalnorm=\"0\"/>\n<param name=\"Cutoff\" defaultvalnorm=\"0.5\"/>\n"
        "<param name=\"Level\" defaultvalnorm=\"0.25\"/>\n<param name=\"Drive\" defaultvalnorm=\"0\"/>\n"
        "<param name=\"Width\" defaultvalnorm=\"0\"/>\n"
        "<param name=\"Switch\" default_item=\"0\"><item text=\"Off\"/><item text=\"On\"/></param>\n",
        "<param name=\"PresetLoading\" transmittedtoprocessor=\"0\"/>\n"
        "<param name=\"MapAssignModeOn\" defaultvalnorm=\"0\" transmittedtoprocessor=\"0\"/>\n"
        "<param name=\"Macro Edited\" transmittedtoprocessor=\"0\" default_item=\"0\"><item text=\"Macro "
        "1\"/></param>\n"
        "<param name=\"__Macro1_Name\" datasize=\"32\" transmittedtoprocessor=\"0\" is_macro_name_param=\"1\"/>\n" +
            controllertest::MappingRows("__Macro1", "Macro1_Mapped", kRows, 4) +
            controllertest::MappingRows("__Knob1", "Knob1_Mapped", 1) +
            "<param name=\"Pedal1_Mapped1\" transmittedtoprocessor=\"0\" is_mapping_param=\"1\" "
            "mappable_param=\"__Pedal1\"/>\n"
            "<param name=\"Pedal2_Mapped1\" transmittedtoprocessor=\"0\" is_mapping_param=\"1\" "
            "mappable_param=\"__Pedal2\"/>\n",
        "", "",
        "<param name=\"__Macro1\" defaultvalnorm=\"0\" transmittedtoprocessor=\"0\" mappable=\"1\" nb_mapping=\"4\" "
        "mapping_param=\"Macro1_Mapped\"/>\n"
        "<param name=\"__Knob1\" defaultvalnorm=\"0\" transmittedtoprocessor=\"0\" mappable=\"1\" nb_mapping=\"1\" "
        "map_assignable=\"0\" mapping_param=\"Knob1_Mapped\"/>\n"
        "<param name=\"__Pedal1\" defaultvalnorm=\"0\" transmittedtoprocessor=\"0\" mappable=\"1\" "
        "nb_mapping=\"1\" map_assignable=\"0\" mapping_param=\"Pedal1_Mapped\"/>\n"
        "<param name=\"__Pedal2\" defaultvalnorm=\"0\" transmittedtoprocessor=\"0\" mappable=\"1\" "
        "nb_mapping=\"1\" map_assignable=\"0\" mapping_param=\"Pedal2_Mapped\"/>\n");
    std::ofstream(Quilvane::Resources::GetInstance()->GetResourcesFolder() + "/mapping.pref.xml")
        << "<rootnode><block name=\"Macro\" nbblock=\"1\"><param name=\"Mapped\" dest_slot=\"current\">"
           "<dest name=\"Colour\"/><dest name=\"Level\"/></param></block>"
           "<defaultmappingmacro name=\"Test\"><macro name=\"Brightness\">"
           "<dest name=\"Colour\" min=\"0\" max=\"1\"/><dest name=\"Cutoff\" min=\"_CUR_\" max=\"_CUR_ + 0.25\"/>"
           "</macro></defaultmappingmacro></rootnode>\n";
}

class MacroBaseValues : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A case of a table starts from a fresh instance of its own.
        mController.reset();
        Install();
        mController = std::make_unique<controllertest::ModelController>("Macro Host");
    }
    std::uint32_t Id(const std::string& name)
    {
        const std::uint32_t id = Mappings().Records().FindParam(name);
        EXPECT_NE(id, MappingRow::kNoParam) << name;
        return id;
    }

    ParamMappingMgr& Mappings() { return *mController->Face().FindParamMappingMgr(); }
    float Value(std::uint32_t id) const { return mController->Face().GetParamFloat(id); }
    /** The musician's write (the editor's change source) of a parameter, on the message thread. */
    void Write(std::int32_t source, std::uint32_t id, float value)
    {
        Quilvane::WrapperLib::CallOnMessageThread(
            [&] { mController->Face().SetParamData(source, id, ParamValue(value)); });
    }
    float BaseOf(std::uint32_t id)
    {
        float base = 0.0f;
        Quilvane::WrapperLib::CallOnMessageThread([&] { base = Mappings().Bases().GetOrAdd(id, -9.0f); });
        return base;
    }
    /** What the processing side gives `destination` for a move of the macro to `value`. */
    float Processed(std::uint32_t destination, float value)
    {
        std::vector<std::pair<std::uint32_t, float>> pairs;
        pairs.reserve(MappingSnapshot::kMaxDestinationsPerSource);
        mController->ProcessData().MappingQueries().CollectMappedValues(0, Id("__Macro1"), value, pairs);
        for (const auto& [id, result] : pairs)
            if (id == destination)
                return result;
        return -9.0f;
    }
    const MappingRow& Row(std::size_t k) { return Mappings().Records().GetMacros()[0].mRows[k]; }
    /** The pedal drives `destination` (its row 0). */
    void MapPedalOn(std::uint32_t destination)
    {
        Quilvane::WrapperLib::CallOnMessageThread(
            [&] { Mappings().SetMappedParameterModel(Id("__Pedal1"), static_cast<std::int32_t>(destination), 0); });
    }
    /** A chain of controls: pedal 2 on pedal 1, pedal 1 on `destination`. */
    void MapPedalChainOn(std::uint32_t destination)
    {
        MapPedalOn(destination);
        Quilvane::WrapperLib::CallOnMessageThread(
            [&] { Mappings().SetMappedParameterModel(Id("__Pedal2"), static_cast<std::int32_t>(Id("__Pedal1")), 0); });
    }
    /** One undo step of its own: the musician's write of `id` with the editor's source. */
    void Step(std::uint32_t id, float value)
    {
        Quilvane::WrapperLib::CallOnMessageThread([&] {
            UndoSystem& undo = *mController->Face().GetUndoSystem();
            undo.BeginTransaction("Step", false);
            mController->Face().SetParamData(kEditor, id, ParamValue(value));
            undo.EndTransaction(false);
        });
    }

    /** The macro at 0.5 (its row adds 0.5 to Colour), the pedal mapped on Colour and moved to
        `first`, then to `second`, one undo step each. */
    void PedalOnColourInTwoSteps(float first, float second)
    {
        Write(kEditor, Id("__Macro1"), 0.5f);
        MapPedalOn(Id("Colour"));
        Step(Id("__Pedal1"), first);
        Step(Id("__Pedal1"), second);
    }

    std::unique_ptr<controllertest::ModelController> mController;
};

TEST_F(MacroBaseValues, ADestinationSetToAValueTakesItLessItsRowsContributionsAsItsBaseAndTheRowsGiveItBack)
{
    // Colour follows the macro's first row; the macro stands at 0.5. A row rising over 0 to 1
    // adds 0.5 there, one falling over 1 to 0 takes 0.5 away. Colour is then set to 0.8.
    const struct
    {
        const char* what;
        std::int32_t source;
        bool throughTheParameter; // written as a parameter (else the manager is told directly)
        bool falling;
        float base;   // the base Colour keeps: 0.8 less the row's contribution
        float pedal;  // where the pedal on Colour stands afterwards
        float atZero; // Colour on the processing side with the macro at 0
    } cases[] = {
        {"the editor, a rising row", kEditor, true, false, 0.3f, 0.3f, 0.3f},
        {"the host, a falling row", 0, true, true, 1.3f, 1.0f, 1.0f},
        {"a MIDI controller", 5, true, false, 0.3f, 0.3f, 0.3f},
        // The program's own writes of a destination are no hand's move: the base stays.
        {"the program's own write", 2, true, false, 0.0f, 0.0f, 0.0f},
        // Told directly with the program's source: base and rows follow, no control is moved.
        {"the program, told directly", 2, false, false, 0.3f, 0.0f, 0.3f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetUp();
        const std::uint32_t macro = Id("__Macro1");
        const std::uint32_t colour = Id("Colour");
        const std::uint32_t pedal = Id("__Pedal1");
        if (c.falling)
        {
            Write(kEditor, Row(0).mRangeStart, 1.0f);
            Write(kEditor, Row(0).mRangeEnd, 0.0f);
        }
        Write(kEditor, macro, 0.5f);
        ASSERT_FLOAT_EQ(Value(colour), 0.5f);
        Quilvane::WrapperLib::CallOnMessageThread(
            [&] { Mappings().SetMappedParameterModel(pedal, static_cast<std::int32_t>(colour), 0); });
        if (c.throughTheParameter)
            Write(c.source, colour, 0.8f);
        else
            Quilvane::WrapperLib::CallOnMessageThread(
                [&] { Mappings().SetDestinationValue(c.source, static_cast<std::int32_t>(colour), 0.8f); });

        EXPECT_FLOAT_EQ(Value(colour), 0.8f);
        EXPECT_NEAR(BaseOf(colour), c.base, 1e-6f);
        // The row holds the base as its range start, its range keeps its width.
        EXPECT_NEAR(Value(Row(0).mRangeStart), c.base, 1e-6f);
        EXPECT_NEAR(Value(Row(0).mRangeEnd), c.base + (c.falling ? -1.0f : 1.0f), 1e-6f);
        EXPECT_NEAR(Value(Row(0).mBase), c.base, 1e-6f);
        EXPECT_NEAR(Value(pedal), c.pedal, 1e-6f);
        // The processing side gives Colour back where it was set, and moves it from the base.
        EXPECT_NEAR(Processed(colour, 0.5f), c.base == 0.0f ? 0.5f : 0.8f, 1e-6f);
        EXPECT_NEAR(Processed(colour, 0.0f), c.atZero, 1e-6f);
        // The other destination of the macro keeps its own base.
        EXPECT_NEAR(BaseOf(Id("Cutoff")), 0.5f, 1e-6f);
    }
}

TEST_F(MacroBaseValues, AMacroMovesADestinationTheMusicianMovedOnFromWhereItWasLeftAndTheEditHistoryMovesTheBase)
{
    const std::uint32_t macro = Id("__Macro1");
    const std::uint32_t colour = Id("Colour");
    Write(kEditor, macro, 0.5f);
    UndoSystem& undo = *mController->Face().GetUndoSystem();
    const std::size_t steps = undo.GetTransactionCount();
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        undo.BeginTransaction("Colour", false);
        mController->Face().SetParamData(kEditor, colour, ParamValue(0.7f));
        undo.EndTransaction(false);
    });
    ASSERT_EQ(undo.GetTransactionCount(), steps + 1);
    EXPECT_NEAR(BaseOf(colour), 0.2f, 1e-6f);
    // Undone, Colour has its base back; redone, the musician's again.
    Quilvane::WrapperLib::CallOnMessageThread([&] { EXPECT_TRUE(undo.Undo()); });
    EXPECT_NEAR(Value(colour), 0.5f, 1e-6f);
    EXPECT_NEAR(BaseOf(colour), 0.0f, 1e-6f);
    EXPECT_NEAR(Processed(colour, 0.5f), 0.5f, 1e-6f);
    Quilvane::WrapperLib::CallOnMessageThread([&] { EXPECT_TRUE(undo.Redo()); });
    EXPECT_NEAR(Value(colour), 0.7f, 1e-6f);
    EXPECT_NEAR(BaseOf(colour), 0.2f, 1e-6f);
    // The macro moves on by a quarter: Colour too, on both sides.
    Write(kEditor, macro, 0.75f);
    EXPECT_NEAR(Value(colour), 0.95f, 1e-6f);
    EXPECT_NEAR(Processed(colour, 0.75f), 0.95f, 1e-6f);
    EXPECT_NEAR(Value(Row(0).mCurrent), 0.95f, 1e-6f);
    // A host's move of the macro reaches the engine from the same base.
    EXPECT_NEAR(Processed(colour, 0.25f), 0.45f, 1e-6f);
}

TEST_F(MacroBaseValues, ARowsRangeEditedMovesItsDestinationAtOnceAndATwoStateRowKeepsZeroToOne)
{
    const std::uint32_t macro = Id("__Macro1");
    const std::uint32_t cutoff = Id("Cutoff");
    // Cutoff follows the second row over 0.5 to 0.75; the macro stands at 0.
    Write(kEditor, Row(1).mRangeStart, 0.3f);
    EXPECT_NEAR(Value(cutoff), 0.3f, 1e-6f);
    EXPECT_NEAR(BaseOf(cutoff), 0.3f, 1e-6f);
    EXPECT_NEAR(Processed(cutoff, 0.0f), 0.3f, 1e-6f);
    Write(kEditor, Row(1).mRangeEnd, 0.9f);
    EXPECT_NEAR(Value(cutoff), 0.3f, 1e-6f);
    EXPECT_NEAR(Value(Row(1).mAmount), 0.8f, 1e-6f);
    EXPECT_NEAR(Processed(cutoff, 1.0f), 0.9f, 1e-6f);
    Write(kEditor, macro, 1.0f);
    EXPECT_NEAR(Value(cutoff), 0.9f, 1e-6f);
    // With the macro at its top, the range end moved back in takes Cutoff with it.
    Write(kEditor, Row(1).mRangeEnd, 0.6f);
    EXPECT_NEAR(Value(cutoff), 0.6f, 1e-6f);

    // A two-state destination's row keeps the range 0 to 1.
    const std::uint32_t toggle = Id("Switch");
    Quilvane::WrapperLib::CallOnMessageThread(
        [&] { Mappings().SetMappedParameterModel(macro, static_cast<std::int32_t>(toggle), 2); });
    Write(kEditor, Row(2).mRangeStart, 0.4f);
    Write(kEditor, Row(2).mRangeEnd, 0.6f);
    EXPECT_FLOAT_EQ(Value(Row(2).mRangeStart), 0.0f);
    EXPECT_FLOAT_EQ(Value(Row(2).mRangeEnd), 1.0f);
}

TEST_F(MacroBaseValues, ARangeAPresetsValuesBringIsTheBaseItsDestinationMovesFrom)
{
    const std::uint32_t macro = Id("__Macro1");
    const std::uint32_t colour = Id("Colour");
    Write(kEditor, macro, 0.5f);
    Write(kEditor, colour, 0.8f);
    ASSERT_NEAR(BaseOf(colour), 0.3f, 1e-6f);
    // A preset's values put the row back over 0 to 1 (quietly, as a load writes them); its
    // mappings are applied after.
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        mController->Face().SetParamData(8, Row(0).mRangeStart, ParamValue(0.0f));
        mController->Face().SetParamData(8, Row(0).mRangeEnd, ParamValue(1.0f));
        mController->Face().SetParamData(8, Row(0).mBase, ParamValue(0.0f));
        Mappings().ApplyPresetMappings(0);
    });
    Quilvane::WrapperLib::CallOnMessageThread([] {});
    EXPECT_NEAR(BaseOf(colour), 0.0f, 1e-6f);
    EXPECT_NEAR(Processed(colour, 0.5f), 0.5f, 1e-6f);
    EXPECT_NEAR(Processed(colour, 1.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(Value(Row(0).mRangeStart), 0.0f, 1e-6f);
    EXPECT_NEAR(Value(Row(0).mRangeEnd), 1.0f, 1e-6f);
}

TEST_F(MacroBaseValues, TheBaseValuesAreKeptInFirstUseOrderAndCopiedWhole)
{
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        ParamMappingMgr& mappings = Mappings();
        std::vector<std::pair<std::uint32_t, float>> before;
        mappings.Bases().CopyTo(before);
        // A fresh instance keeps the bases of its default rows' destinations.
        ASSERT_EQ(before.size(), 2u);
        EXPECT_EQ(before[0].first, Id("Colour"));
        EXPECT_EQ(before[1].first, Id("Cutoff"));
        EXPECT_FLOAT_EQ(before[1].second, 0.5f);
        EXPECT_FLOAT_EQ(mappings.Bases().GetOrAdd(Id("Level"), 0.25f), 0.25f);
        EXPECT_FLOAT_EQ(mappings.Bases().GetOrAdd(Id("Level"), 0.75f), 0.25f);
        mappings.Bases().Set(Id("Colour"), -0.5f);
        mappings.Bases().Set(Id("Drive"), 0.125f);
        std::vector<std::pair<std::uint32_t, float>> after{{7u, 0.0f}};
        mappings.Bases().CopyTo(after);
        const std::vector<std::pair<std::uint32_t, float>> expected = {
            {7u, 0.0f}, {Id("Colour"), -0.5f}, {Id("Cutoff"), 0.5f}, {Id("Level"), 0.25f}, {Id("Drive"), 0.125f}};
        EXPECT_EQ(after, expected);
    });
}

TEST_F(MacroBaseValues, TheInstrumentsLinkRulesSetTheirTargetsWhenTheirTriggerChanges)
{
    const std::uint32_t pedal = Id("__Pedal1");
    const auto instrument =
        static_cast<std::size_t>(mController->HostParamsHost().SlotEngines().Slots()[0].mInstrumentIndex);
    LinkRule always{"Drive", "Width", 0.75f, -1.0f, "", 1.0f, -1.0f};
    // Level holds 0.25: both actions apply. Cutoff holds 0.5, not 0.9: the rule ends at once.
    LinkRule whenHeld{"Drive", "Level", 1.0f, 0.25f, "Switch", 1.0f, -1.0f};
    LinkRule whenNotHeld{"Drive", "Cutoff", 0.1f, 0.9f, "Colour", 0.3f, -1.0f};
    LinkRule otherTrigger{"Level", "Drive", 0.5f, -1.0f, "", 1.0f, -1.0f};
    const struct
    {
        const char* what;
        std::int32_t source;
        bool byThePedal; // the pedal on Drive moves (else the rules are applied directly)
        float width, level, toggle, cutoff, colour;
    } cases[] = {
        {"the pedal moved in the editor", kEditor, true, 0.75f, 1.0f, 1.0f, 0.5f, 0.0f},
        {"told by the program", 2, false, 0.75f, 1.0f, 1.0f, 0.5f, 0.0f},
        {"a state's restore", 4, false, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f},
        {"the host", 0, false, 0.0f, 0.25f, 0.0f, 0.5f, 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetUp();
        // The default rows would move Colour and Cutoff with the macro: the macro stays at 0.
        Mappings().EditInstrumentData(instrument).mLinks = {otherTrigger, always, whenHeld, whenNotHeld};
        Quilvane::WrapperLib::CallOnMessageThread([&] {
            Mappings().SetMappedParameterModel(pedal, static_cast<std::int32_t>(Id("Drive")), 0);
            if (c.byThePedal)
                mController->Face().SetParamData(c.source, pedal, ParamValue(0.6f));
            else
                Mappings().ApplyLinkRules(c.source, Id("Drive"));
        });
        EXPECT_FLOAT_EQ(Value(Id("Drive")), c.byThePedal ? 0.6f : 0.0f);
        EXPECT_FLOAT_EQ(Value(Id("Width")), c.width);
        EXPECT_FLOAT_EQ(Value(Id("Level")), c.level);
        EXPECT_FLOAT_EQ(Value(Id("Switch")), c.toggle);
        EXPECT_FLOAT_EQ(Value(Id("Cutoff")), c.cutoff);
        EXPECT_FLOAT_EQ(Value(Id("Colour")), c.colour);
        Mappings().EditInstrumentData(instrument).mLinks.clear();
    }
}

TEST_F(MacroBaseValues, TheShownSlotsMacroRowsHeldButtonsAndNameChangesAnswerTheirQueries)
{
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        ParamMappingMgr& mappings = Mappings();
        const MacroMappings& macro = mappings.Records().GetMacros()[0];
        // The default rows: rows 1 and 2 mapped, none special.
        EXPECT_TRUE(mappings.Assignment().HasMappedMacroRow());
        EXPECT_FALSE(mappings.Assignment().HasSpecialMacroRow());
        const std::int32_t special = -2;
        mController->Face().SetParamData(2, macro.mRows[3].mSelector, ParamValue(&special, sizeof(special)));
        EXPECT_TRUE(mappings.Assignment().HasSpecialMacroRow());
        for (std::int32_t row = 0; row < kRows; ++row)
            mappings.SetMappedParameterModel(macro.mSourceId, -1, row);
        EXPECT_FALSE(mappings.Assignment().HasMappedMacroRow());
        EXPECT_FALSE(mappings.Assignment().HasSpecialMacroRow());

        mappings.SetMappedParameterModel(macro.mSourceId, static_cast<std::int32_t>(Id("Level")), 1);
        MacroMappings copy;
        ASSERT_TRUE(mappings.Assignment().CopySelectedMacroFamily(copy));
        EXPECT_EQ(copy.mSourceId, macro.mSourceId);
        ASSERT_EQ(copy.mRows.size(), macro.mRows.size());
        EXPECT_EQ(mappings.Records().GetRowDestination(copy.mRows[1]), std::int32_t(Id("Level")));
        ASSERT_TRUE(mappings.Assignment().CopySelectedSlotMacroFamily(copy));
        EXPECT_EQ(copy.mSourceId, macro.mSourceId);
        EXPECT_EQ(mappings.Records().FindMacroFamily(0, 0), &macro);
        EXPECT_EQ(mappings.Records().FindMacroFamily(0, 1), nullptr);
        EXPECT_EQ(mappings.Records().FindMacroFamily(3, 0), nullptr);

        // The slot's rows: the macro's, each with what its selector holds and its row.
        const std::vector<ParamMappingMgr::SlotRow> rows = mappings.CollectCurrentSlotRows();
        ASSERT_EQ(rows.size(), std::size_t(kRows));
        for (std::int32_t row = 0; row < kRows; ++row)
        {
            EXPECT_EQ(rows[std::size_t(row)].mSource, std::int32_t(macro.mSourceId));
            EXPECT_EQ(rows[std::size_t(row)].mDestination, row == 1 ? std::int32_t(Id("Level")) : -1);
            EXPECT_EQ(rows[std::size_t(row)].mNext, -1);
            EXPECT_EQ(rows[std::size_t(row)].mRow, row);
        }

        // A held slot button's event is recorded once.
        EXPECT_FALSE(mappings.SlotButtons().AddHeldButtonEvent(17));
        EXPECT_TRUE(mappings.SlotButtons().AddHeldButtonEvent(17));
        EXPECT_FALSE(mappings.SlotButtons().AddHeldButtonEvent(18));
        mappings.SlotButtons().ClearHeldButtonEvents();
        EXPECT_FALSE(mappings.SlotButtons().AddHeldButtonEvent(17));
    });
}

TEST_F(MacroBaseValues, AMacrosNameChangedMarksTheMappingsModifiedExceptWhileTheEditorsViewIsBuilt)
{
    const MacroMappings& macro = Mappings().Records().GetMacros()[0];
    ASSERT_FALSE(Mappings().IsMappingModified());
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        Mappings().SetDisplayMode(1);
        mController->Face().SetParamData(kEditor, macro.mNameId, ParamValue("Shine", 6));
    });
    EXPECT_FALSE(Mappings().IsMappingModified());
    Quilvane::WrapperLib::CallOnMessageThread([&] { Mappings().SetDisplayMode(0); });
    EXPECT_TRUE(Mappings().IsMappingModified());
}
TEST_F(MacroBaseValues, APedalMovedIsOneWholeHostEditOfItsDestinationOrJoinsTheGestureOpenAndOneUndoStep)
{
    using Call = controllertest::RecordingHandler::Call;
    const struct
    {
        const char* what;
        bool gestureOpen; // the pedal's own gesture (its widget's) is open while it moves
    } cases[] = {{"no gesture open", false}, {"within the pedal's gesture", true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetUp();
        const std::uint32_t colour = Id("Colour");
        const std::uint32_t pedal = Id("__Pedal1");
        // Colour's row adds 0.5 at the macro's 0.5; the pedal gives Colour its base.
        Write(kEditor, Id("__Macro1"), 0.5f);
        MapPedalOn(colour);
        const float colourBefore = Value(colour);
        const float pedalBefore = Value(pedal);
        const float baseBefore = BaseOf(colour);
        controllertest::RecordingHandler handler;
        mController->Edit().setComponentHandler(&handler);
        UndoSystem& undo = *mController->Face().GetUndoSystem();
        const std::size_t steps = undo.GetTransactionCount();
        // The move is a step of its own however soon after the mapping it comes.
        Quilvane::WrapperLib::CallOnMessageThread([&] {
            undo.BeginTransaction("Pedal", false);
            if (c.gestureOpen)
                mController->Face().BeginEdit(kEditor, static_cast<std::int32_t>(pedal));
            mController->Face().SetParamData(kEditor, pedal, ParamValue(0.2f));
            if (c.gestureOpen)
                mController->Face().EndEdit(kEditor, static_cast<std::int32_t>(pedal));
            undo.EndTransaction(false);
        });
        EXPECT_NEAR(Value(colour), 0.7f, 1e-6f);
        EXPECT_NEAR(BaseOf(colour), 0.2f, 1e-6f);
        std::vector<Call> heard;
        for (const Call& call : handler.mCalls)
            if (call.mId == colour)
                heard.push_back(call);
        const double result = double(Value(colour));
        const std::vector<Call> expected =
            c.gestureOpen ? std::vector<Call>{{'p', colour, result}}
                          : std::vector<Call>{{'b', colour, 0.0}, {'p', colour, result}, {'e', colour, 0.0}};
        EXPECT_EQ(heard, expected);
        controllertest::ExpectWholeEdits(handler);
        EXPECT_EQ(undo.GetTransactionCount(), steps + 1);

        // Undone, the pedal, Colour and its base come back; redone, the move again.
        Quilvane::WrapperLib::CallOnMessageThread([&] { EXPECT_TRUE(undo.Undo()); });
        EXPECT_NEAR(Value(pedal), pedalBefore, 1e-6f);
        EXPECT_NEAR(Value(colour), colourBefore, 1e-6f);
        EXPECT_NEAR(BaseOf(colour), baseBefore, 1e-6f);
        Quilvane::WrapperLib::CallOnMessageThread([&] { EXPECT_TRUE(undo.Redo()); });
        EXPECT_NEAR(Value(pedal), 0.2f, 1e-6f);
        EXPECT_NEAR(Value(colour), 0.7f, 1e-6f);
        EXPECT_NEAR(BaseOf(colour), 0.2f, 1e-6f);
        controllertest::ExpectWholeEdits(handler);
        mController->Edit().setComponentHandler(nullptr);
    }
}

TEST_F(MacroBaseValues, APedalsMoveUndoneOrRedoneOverADestinationHeldAtItsTopGivesItBackThePedalsBase)
{
    const std::uint32_t macro = Id("__Macro1");
    const std::uint32_t colour = Id("Colour");
    const std::uint32_t pedal = Id("__Pedal1");
    const struct
    {
        const char* what;
        float first, second; // the pedal's two steps: the row's 0.5 over the second holds Colour at 1
        bool redo;           // the second step undone, then redone
        float pedal;         // where the pedal, and so Colour's base, ends
    } cases[] = {
        // Undone, Colour stays held at 1; its base is the pedal's, not what its held value less
        // the row would say (0.5).
        {"undone, Colour still held", 0.6f, 0.8f, false, 0.6f},
        // Redone, the pedal and then Colour's held value come back (Colour moved in the step):
        // the held value tells nothing of the base, which stays the pedal's.
        {"redone, Colour held again", 0.2f, 0.8f, true, 0.8f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetUp();
        PedalOnColourInTwoSteps(c.first, c.second);
        ASSERT_FLOAT_EQ(Value(colour), 1.0f);
        UndoSystem& undo = *mController->Face().GetUndoSystem();
        Quilvane::WrapperLib::CallOnMessageThread([&] { EXPECT_TRUE(undo.Undo()); });
        EXPECT_NEAR(BaseOf(colour), c.first, 1e-6f);
        if (c.redo)
            Quilvane::WrapperLib::CallOnMessageThread([&] { EXPECT_TRUE(undo.Redo()); });
        EXPECT_NEAR(Value(pedal), c.pedal, 1e-6f);
        EXPECT_FLOAT_EQ(Value(colour), 1.0f);
        EXPECT_NEAR(BaseOf(colour), c.pedal, 1e-6f);
        Write(kEditor, macro, 0.0f);
        EXPECT_NEAR(Value(colour), c.pedal, 1e-6f);
        EXPECT_NEAR(Processed(colour, 0.0f), c.pedal, 1e-6f);
    }
}

TEST_F(MacroBaseValues, APedalMovedWhileAnotherKnobIsDraggedIsAWholeEditOfItsOwnAndLeavesThatGesture)
{
    using Call = controllertest::RecordingHandler::Call;
    const std::uint32_t colour = Id("Colour");
    const std::uint32_t drive = Id("Drive");
    const std::uint32_t pedal = Id("__Pedal1");
    Write(kEditor, Id("__Macro1"), 0.5f);
    MapPedalOn(colour);
    controllertest::RecordingHandler handler;
    mController->Edit().setComponentHandler(&handler);
    // The musician drags Drive; a pedal on Colour moves meanwhile.
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        mController->Face().BeginEdit(kEditor, static_cast<std::int32_t>(drive));
        mController->Face().SetParamData(kEditor, drive, ParamValue(0.3f));
        mController->Face().SetParamData(kEditor, pedal, ParamValue(0.2f));
        mController->Face().SetParamData(kEditor, drive, ParamValue(0.4f));
        mController->Face().EndEdit(kEditor, static_cast<std::int32_t>(drive));
    });
    // A later pedal move, with no gesture open, is a whole edit again.
    Write(kEditor, pedal, 0.3f);
    mController->Edit().setComponentHandler(nullptr);
    const auto heard = [&](std::uint32_t id) {
        std::vector<Call> calls;
        for (const Call& call : handler.mCalls)
            if (call.mId == id)
                calls.push_back({call.mKind, call.mId, call.mKind == 'p' ? double(float(call.mValue)) : 0.0});
        return calls;
    };
    EXPECT_EQ(heard(colour), (std::vector<Call>{{'b', colour, 0.0},
                                                {'p', colour, double(0.7f)},
                                                {'e', colour, 0.0},
                                                {'b', colour, 0.0},
                                                {'p', colour, double(0.8f)},
                                                {'e', colour, 0.0}}));
    // Drive's gesture stays whole, ended by its own end.
    EXPECT_EQ(heard(drive),
              (std::vector<Call>{
                  {'b', drive, 0.0}, {'p', drive, double(0.3f)}, {'p', drive, double(0.4f)}, {'e', drive, 0.0}}));
    EXPECT_NEAR(Value(colour), 0.8f, 1e-6f);
    EXPECT_NEAR(Value(drive), 0.4f, 1e-6f);
}

/** A host whose handler throws on a value of one parameter. */
class ThrowingHandler : public controllertest::RecordingHandler
{
public:
    explicit ThrowingHandler(Steinberg::Vst::ParamID throwOn) : mThrowOn(throwOn) {}
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override
    {
        RecordingHandler::performEdit(id, value);
        if (id == mThrowOn)
            throw std::runtime_error("the host refused the value");
        return Steinberg::kResultOk;
    }

private:
    Steinberg::Vst::ParamID mThrowOn;
};

TEST_F(MacroBaseValues, AnExceptionWhileAPedalsChainMovesItsDestinationsClosesTheirEditsAndTheChain)
{
    const std::uint32_t second = Id("__Pedal2");
    const std::uint32_t first = Id("__Pedal1");
    const std::uint32_t drive = Id("Drive");
    MapPedalChainOn(drive);
    // More refusals than the chain may be deep: each leaves the chain as it found it.
    for (int k = 1; k <= 9; ++k)
    {
        SCOPED_TRACE(k);
        ThrowingHandler handler(drive);
        mController->Edit().setComponentHandler(&handler);
        Quilvane::WrapperLib::CallOnMessageThread([&] {
            EXPECT_THROW(mController->Face().SetParamData(kEditor, second, ParamValue(0.05f * float(k))),
                         std::runtime_error);
        });
        mController->Edit().setComponentHandler(nullptr);
        // Every edit the chain opened is closed.
        controllertest::ExpectWholeEdits(handler);
        EXPECT_EQ(handler.mEnded, handler.mBegun);
        EXPECT_EQ(std::count(handler.mBegun.begin(), handler.mBegun.end(), drive), 1);
    }
    controllertest::RecordingHandler handler;
    mController->Edit().setComponentHandler(&handler);
    Write(kEditor, second, 0.9f);
    mController->Edit().setComponentHandler(nullptr);
    EXPECT_FLOAT_EQ(Value(first), 0.9f);
    EXPECT_FLOAT_EQ(Value(drive), 0.9f);
    controllertest::ExpectWholeEdits(handler);
}

// A chain of controls (pedal 2 on pedal 1 on Drive) moved within pedal 2's gesture: every link
// is part of that move and joins the gesture, as pedal 2's own destination does.
TEST_F(MacroBaseValues, AChainOfControlsMovedWithinTheFirstControlsGestureJoinsItAtEveryLink)
{
    using Call = controllertest::RecordingHandler::Call;
    const std::uint32_t second = Id("__Pedal2");
    const std::uint32_t first = Id("__Pedal1");
    const std::uint32_t drive = Id("Drive");
    MapPedalChainOn(drive);
    controllertest::RecordingHandler handler;
    mController->Edit().setComponentHandler(&handler);
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        mController->Face().BeginEdit(kEditor, static_cast<std::int32_t>(second));
        mController->Face().SetParamData(kEditor, second, ParamValue(0.3f));
        mController->Face().SetParamData(kEditor, second, ParamValue(0.4f));
        mController->Face().EndEdit(kEditor, static_cast<std::int32_t>(second));
    });
    mController->Edit().setComponentHandler(nullptr);
    EXPECT_FLOAT_EQ(Value(first), 0.4f);
    EXPECT_FLOAT_EQ(Value(drive), 0.4f);
    // The pedals are not the host's parameters: Drive, the chain's last link, is what it hears.
    std::vector<Call> heard;
    for (const Call& call : handler.mCalls)
        if (call.mId == drive)
            heard.push_back(call);
    EXPECT_EQ(heard, (std::vector<Call>{{'p', drive, double(0.3f)}, {'p', drive, double(0.4f)}}));
    controllertest::ExpectWholeEdits(handler);
}

TEST_F(MacroBaseValues, ARepairOfARowsRangeMovesAControlOnTheMacroOnlyWhenItMovesTheMacro)
{
    const std::uint32_t macro = Id("__Macro1");
    const std::uint32_t pedal = Id("__Pedal1");
    const struct
    {
        const char* what;
        bool colourMapped; // Colour's row, which the repair leaves, keeps the macro where it is
        float macroAfter;
        float pedalAfter;
    } cases[] = {
        {"the macro kept beside Colour's row", true, 0.7f, 0.4f},
        // Cutoff's row alone repaired: the macro takes Cutoff's value (0.5 + 0.4 x 0.25).
        {"the macro moved to Cutoff's value", false, 0.6f, 0.6f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetUp();
        MapPedalOn(macro);
        Write(kEditor, pedal, 0.4f);
        ASSERT_NEAR(Value(Id("Cutoff")), 0.6f, 1e-6f);
        Quilvane::WrapperLib::CallOnMessageThread([&] {
            if (!c.colourMapped)
                Mappings().SetMappedParameterModel(macro, -1, 0);
            // A preset's values, quietly: the macro elsewhere than its pedal, Cutoff's row out of range.
            mController->Face().SetParamData(1, macro, ParamValue(0.7f));
            mController->Face().SetParamData(1, Row(1).mRangeStart, ParamValue(-0.25f));
        });
        testsupport::LogLinesCapture log({"gui"});
        REQUIRE_LOG_LINES(log);
        bool repaired = false;
        Quilvane::WrapperLib::CallOnMessageThread([&] { repaired = Mappings().RepairRowRanges(); });
        EXPECT_TRUE(repaired);
        EXPECT_NEAR(Value(macro), c.macroAfter, 1e-6f);
        EXPECT_NEAR(Value(pedal), c.pedalAfter, 1e-6f);
        EXPECT_NEAR(BaseOf(macro), c.macroAfter, 1e-6f);
        // Cutoff's row (the second) is named; Cutoff keeps its value, so no fix is called invalid.
        EXPECT_EQ(log.LinesWith("Unmap - remap parameter at idx 1").size(), 1u);
        EXPECT_EQ(log.LinesWith("Unmap - remap parameter at idx").size(), 1u);
        EXPECT_TRUE(log.LinesWith("Invalid fix changing value from").empty());
        EXPECT_NEAR(Value(Id("Cutoff")), 0.6f, 1e-6f);
        // A second pass finds nothing to repair.
        log.Clear();
        Quilvane::WrapperLib::CallOnMessageThread([&] { repaired = Mappings().RepairRowRanges(); });
        EXPECT_FALSE(repaired);
        EXPECT_EQ(log.LinesWith("No changes.").size(), 1u);
    }
}

TEST_F(MacroBaseValues, ARowsBaseOrCurrentValueEditedMovesItsDestinationAndLeavesItsMacro)
{
    const std::uint32_t macro = Id("__Macro1");
    const std::uint32_t colour = Id("Colour");
    Write(kEditor, macro, 0.5f);
    // The base: Colour starts from it, with the row's 0.5 on top.
    Write(kEditor, Row(0).mBase, 0.2f);
    EXPECT_FLOAT_EQ(Value(macro), 0.5f);
    EXPECT_NEAR(Value(colour), 0.7f, 1e-6f);
    EXPECT_NEAR(BaseOf(colour), 0.2f, 1e-6f);
    EXPECT_NEAR(Processed(colour, 0.5f), 0.7f, 1e-6f);
    EXPECT_NEAR(Value(Row(0).mRangeStart), 0.2f, 1e-6f);
    // The current value: Colour takes it, its base follows.
    Write(kEditor, Row(0).mCurrent, 0.9f);
    EXPECT_FLOAT_EQ(Value(macro), 0.5f);
    EXPECT_NEAR(Value(colour), 0.9f, 1e-6f);
    EXPECT_NEAR(BaseOf(colour), 0.4f, 1e-6f);
    EXPECT_NEAR(Processed(colour, 0.0f), 0.4f, 1e-6f);
    // A row without a destination: nothing moves.
    const float cutoff = Value(Id("Cutoff"));
    Write(kEditor, Row(3).mBase, 0.6f);
    EXPECT_FLOAT_EQ(Value(macro), 0.5f);
    EXPECT_FLOAT_EQ(Value(Id("Cutoff")), cutoff);
    // A destination given its base by a hand's source marks the preset changed (the rows'
    // own parameters may be of those that never do); by the program's, not.
    PresetManager* presets = mController->Face().GetPresetManager();
    ASSERT_NE(presets, nullptr);
    // The processing side evaluated the macro at 0 last: at 0.5 again, its row adds 0.5.
    ASSERT_NEAR(Processed(colour, 0.5f), 0.9f, 1e-6f);
    for (const std::int32_t source : {2, kEditor})
    {
        presets->mModified = false;
        Quilvane::WrapperLib::CallOnMessageThread(
            [&] { Mappings().ApplyDestinationValue(source, static_cast<std::int32_t>(colour), 0.1f); });
        EXPECT_EQ(presets->mModified, source == kEditor) << source;
        EXPECT_NEAR(Value(colour), 0.6f, 1e-6f) << source;
    }
}

TEST_F(MacroBaseValues, LinkRulesThatMoveThePedalOnTheirOwnTriggerSettleOrAreStopped)
{
    const std::uint32_t pedal = Id("__Pedal1");
    const auto instrument =
        static_cast<std::size_t>(mController->HostParamsHost().SlotEngines().Slots()[0].mInstrumentIndex);
    const struct
    {
        const char* what;
        std::vector<LinkRule> rules;
        float pedal;         // where the pedal (and Drive) stand at the end
        std::size_t stopped; // the lines telling of rules stopped
    } cases[] = {
        // Drive moved sets the pedal, which moves Drive, which asks for the value it holds.
        {"one value", {{"Drive", "__Pedal1", 0.3f, -1.0f, "", 1.0f, -1.0f}}, 0.3f, 0},
        // Two values for the pedal: never settles, stopped.
        {"two values", {{"Drive", "__Pedal1", 0.3f, -1.0f, "__Pedal1", 0.7f, -1.0f}}, -1.0f, 1},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        SetUp();
        MapPedalOn(Id("Drive"));
        Mappings().EditInstrumentData(instrument).mLinks = c.rules;
        testsupport::LogLinesCapture log({"parameters"});
        Quilvane::WrapperLib::CallOnMessageThread(
            [&] { mController->Face().SetParamData(kEditor, pedal, ParamValue(0.6f)); });
        EXPECT_EQ(log.LinesWith("Link rules triggering each other without end").size(), c.stopped);
        if (c.pedal >= 0.0f)
        {
            EXPECT_FLOAT_EQ(Value(pedal), c.pedal);
        }
        // The pedal's destination shows the pedal, wherever it stopped.
        EXPECT_FLOAT_EQ(Value(Id("Drive")), Value(pedal));
        Mappings().EditInstrumentData(instrument).mLinks.clear();
    }
}
TEST_F(MacroBaseValues, APedalOnTheMacroMovesTheMacrosDestinationsAsAHandOnTheMacroWould)
{
    using Call = controllertest::RecordingHandler::Call;
    const std::uint32_t macro = Id("__Macro1");
    MapPedalOn(macro);
    controllertest::RecordingHandler handler;
    mController->Edit().setComponentHandler(&handler);
    Write(kEditor, Id("__Pedal1"), 0.5f);
    mController->Edit().setComponentHandler(nullptr);
    EXPECT_FLOAT_EQ(Value(macro), 0.5f);
    // The default rows: Colour over 0 to 1, Cutoff over its 0.5 to a quarter above.
    EXPECT_NEAR(Value(Id("Colour")), 0.5f, 1e-6f);
    EXPECT_NEAR(Value(Id("Cutoff")), 0.625f, 1e-6f);
    EXPECT_NEAR(Value(Row(0).mCurrent), 0.5f, 1e-6f);
    EXPECT_NEAR(Processed(Id("Cutoff"), 0.5f), 0.625f, 1e-6f);
    // The host hears the macro as one whole edit.
    std::vector<Call> heard;
    for (const Call& call : handler.mCalls)
        if (call.mId == macro)
            heard.push_back(call);
    EXPECT_EQ(heard, (std::vector<Call>{{'b', macro, 0.0}, {'p', macro, 0.5}, {'e', macro, 0.0}}));
    controllertest::ExpectWholeEdits(handler);
}
TEST_F(MacroBaseValues, APedalOnAnotherPedalMovesThatPedalsDestinationToo)
{
    const std::uint32_t second = Id("__Pedal2");
    MapPedalOn(Id("Drive"));
    Quilvane::WrapperLib::CallOnMessageThread(
        [&] { Mappings().SetMappedParameterModel(second, static_cast<std::int32_t>(Id("__Pedal1")), 0); });
    Write(kEditor, second, 0.4f);
    EXPECT_FLOAT_EQ(Value(Id("__Pedal1")), 0.4f);
    EXPECT_FLOAT_EQ(Value(Id("Drive")), 0.4f);
    EXPECT_NEAR(BaseOf(Id("Drive")), 0.4f, 1e-6f);
}
} // namespace MacroBaseValuesTest
