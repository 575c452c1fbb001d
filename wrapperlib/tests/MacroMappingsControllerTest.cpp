// The macro mappings of a controller: the default rows a fresh instance gets
// from the installed description, a macro move on the message thread and on
// the processing side, a mapped destination kept through the host's state,
// the rows' curves on both sides and through the state, a row mapped afresh,
// which starts neutral and is fitted so that its destination keeps its value
// (the macro moves, or the row's curve passes its place), and whose macro, when
// the fit moves it, the host hears as an edit of its own, so that the processing
// side gives the destinations what the controller shows; the processing side
// reading (a move, and a bent curve applied again) while the message thread
// re-maps and bends, and a preset
// loaded as the browser loads it, whose rows drive their destinations, and the
// assignment: in assign mode a selected parameter fills the next row; a
// selector's choice by name maps its row as one step of the edit history, and
// takes its destination from any other macro row as a step of its own; the
// record of a mapped destination the controls in assign mode read; the target
// of the assignment, a source of one row, which the selected parameter fills;
// the sound designers' repair of rows whose range leaves 0 to 1, on preset
// files saved into the controller's own database; what a preset's stored
// content makes each slot's load rebuild (read from the slot's named values
// as from the whole record), the named values the store reads, which slots a
// preset's identity reloads and shows, the slot ids of older multi presets
// converted on load, a slot's load limited to one macro, and a multi
// preset's parts, whose rows drive their own part's parameters and stay when
// the other part is emptied or swapped, and a bent curve's values, which the
// pass of the slot they land in sends, for the source bent even when rows were
// published anew in between, and which wait for a block with room; the
// parts' rows kept through the host's state into a fresh instance, and a state
// that holds the main part's rows only, which leaves the parts' rows as they
// are; and a part shown and edited, whose macro the selectors edit, their
// choice mapping the part's row as one step of the edit history, its rows
// named with the part's number in a multi preset of two parts, and the
// header's macro knob with its value text following the part shown; and the
// sources' last values, which each source reads as its own while rows
// published anew move the sources' places.

#include "../../basictools/tests/AllocationCounting.h"
#include "../../basictools/tests/LogLinesCapture.h"
#include "ControllerModelSupport.h"
#include "Macros/MacroContentPanel.h"
#include "Macros/ParamSelector.h"
#include "Macros/IMappingParams.h"
#include "Macros/ParamMappingMgr.h"
#include "InstrumentCatalog/InstrumentCatalog.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Preset/PresetData.h"
#include "Preset/PresetManager.h"
#include "Preset/SpellChecker.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "Resources.h"
#include "Processing/IProcessDataController.h"
#include "VST3/IHostParamsHost.h"
#include "VST3/SlotData.h"
#include "Undo/UndoSystem.h"
#include "VST3/ControllerStateStore.h"
#include "sounddesign/SoundDesignerModeController.h"
#include "Utils/SShared.h"
#include "VST3/DadarUIBuilder.h"
#include "widgets/buttons/Button.h"
#include "widgets/sliders/views/SoftKnob.h"
#include "widgets/text/ParamTextDisplay.h"

#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "public.sdk/source/common/memorystream.h"

#include <boost/filesystem/path.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

using namespace Quilvane::WrapperLib;
using namespace Steinberg;

namespace MacroMappingsControllerTest
{
constexpr int kRows = 4;
constexpr int kCurvePoints = 4;

std::string MacroContents()
{
    std::string internal = "<param name=\"PresetLoading\" transmittedtoprocessor=\"0\"/>\n"
                           "<param name=\"MapAssignModeOn\" defaultvalnorm=\"0\" transmittedtoprocessor=\"0\"/>\n"
                           "<param name=\"Macro Edited\" transmittedtoprocessor=\"0\" default_item=\"0\">"
                           "<item text=\"Macro 1\"/></param>\n"
                           "<param name=\"CurrentMapAssignTargetParamId\" defaultvalnorm=\"-1\" "
                           "transmittedtoprocessor=\"0\"/>\n"
                           "<param name=\"MacroAssignedParamIdChanged\" datasize=\"8\" "
                           "transmittedtoprocessor=\"0\"/>\n"
                           "<param name=\"__Macro1_Name\" datasize=\"32\" transmittedtoprocessor=\"0\" "
                           "is_macro_name_param=\"1\"/>\n";
    return internal + controllertest::MappingRows("__Macro1", "Macro1_Mapped", kRows, kCurvePoints) +
           controllertest::MappingRows("__Knob1", "Knob1_Mapped", 1) +
           controllertest::MappingRows("__Slot1", "Slot1_Mapped", 1) +
           controllertest::MappingRows("__Slot2", "Slot2_Mapped", 1);
}

void Install(const std::string& name)
{
    controllertest::InstallProduct(
        name,
        "<param name=\"VST3_CtrlAllSoundsOff\"/>\n<param name=\"VST3_CtrlAllNotesOff\"/>\n"
        "<param name=\"Colour\" defaultvalnorm=\"0\"/>\n<param name=\"Cutoff\" defaultvalnorm=\"0.5\"/>\n"
        "<param name=\"Level\" defaultvalnorm=\"0.25\"/>\n<param name=\"Drive\" defaultvalnorm=\"0\"/>\n"
        "<param name=\"Width\" defaultvalnorm=\"0\"/>\n"
        "<param name=\"Switch\" default_item=\"0\"><item text=\"Off\"/><item text=\"On\"/></param>\n",
        MacroContents(), "", "",
        "<param name=\"__Macro1\" defaultvalnorm=\"0\" transmittedtoprocessor=\"0\" mappable=\"1\" nb_mapping=\"4\" "
        "mapping_param=\"Macro1_Mapped\"/>\n"
        // Sources of one row: a control that is no target itself, and two target slots of the main part.
        "<param name=\"__Knob1\" defaultvalnorm=\"0\" transmittedtoprocessor=\"0\" mappable=\"1\" nb_mapping=\"1\" "
        "map_assignable=\"0\" mapping_param=\"Knob1_Mapped\"/>\n"
        "<param name=\"__Slot1\" defaultvalnorm=\"0\" transmittedtoprocessor=\"0\" mappable=\"1\" nb_mapping=\"1\" "
        "mapped_slot=\"0\" mapping_param=\"Slot1_Mapped\"/>\n"
        "<param name=\"__Slot2\" defaultvalnorm=\"0\" transmittedtoprocessor=\"0\" mappable=\"1\" nb_mapping=\"1\" "
        "mapped_slot=\"0\" mapping_param=\"Slot2_Mapped\"/>\n");
    std::ofstream(Quilvane::Resources::GetInstance()->GetResourcesFolder() + "/mapping.pref.xml")
        << "<rootnode><block name=\"Macro\" nbblock=\"2\"><param name=\"Mapped\" dest_slot=\"current\">"
           "<dest name=\"Colour\"/><dest name=\"Level\" display_name=\"Loudness\"/><dest name=\"Missing\"/>"
           "</param></block>"
           "<defaultmappingmacro name=\"Test\"><macro name=\"Brightness\">"
           "<dest name=\"Colour\" min=\"0\" max=\"1\"/><dest name=\"Cutoff\" min=\"_CUR_\" max=\"_CUR_ + 0.25\"/>"
           "</macro></defaultmappingmacro></rootnode>\n";
}

std::string SaveState(const controllertest::ModelController& controller)
{
    auto stream = owned(new MemoryStream());
    EXPECT_EQ(controller.Component().getState(stream), kResultOk);
    return std::string(stream->getData(), static_cast<std::size_t>(stream->getSize()));
}

void Restore(const controllertest::ModelController& controller, const std::string& bytes)
{
    auto stream = owned(new MemoryStream());
    int32 written = 0;
    stream->write(const_cast<char*>(bytes.data()), static_cast<int32>(bytes.size()), &written);
    stream->seek(0, IBStream::kIBSeekSet, nullptr);
    const std::int32_t loads = controller.Face().GetPresetManager()->mLoadCount;
    EXPECT_EQ(controller.Component().setState(stream), kResultOk);
    EXPECT_TRUE(controllertest::WaitFor([&] { return controller.Face().GetPresetManager()->mLoadCount > loads; }));
}

/** A selector's stored value as a preset's data entry holds it. */
std::string StoredRow(std::int32_t destination)
{
    return std::string(reinterpret_cast<const char*>(&destination), sizeof(destination));
}

/** While it lives, a part slot can take the instrument: a part reads the instrument's file by
    its name (its descriptors are those read at start-up). */
class PartsTakeTheInstrument
{
public:
    PartsTakeTheInstrument() : mPath(Quilvane::Resources::GetInstance()->GetResourcesFolder() + "/Orvella.xml")
    {
        EXPECT_FALSE(std::filesystem::exists(mPath));
        std::ofstream(mPath) << "<rootnode/>\n";
    }
    ~PartsTakeTheInstrument() { std::filesystem::remove(mPath); }
    PartsTakeTheInstrument(const PartsTakeTheInstrument&) = delete;
    PartsTakeTheInstrument& operator=(const PartsTakeTheInstrument&) = delete;

    /** A fresh instance whose two parts hold the instrument, as a multi preset's load puts it there. */
    static std::unique_ptr<controllertest::ModelController> InstanceWithParts()
    {
        auto controller = std::make_unique<controllertest::ModelController>("Macro Host");
        Quilvane::WrapperLib::CallOnMessageThread([&] {
            controller->ReloadSlotParameters(1, static_cast<std::int32_t>(controllertest::kProduct));
            controller->ReloadSlotParameters(2, static_cast<std::int32_t>(controllertest::kProduct));
        });
        return controller;
    }

private:
    std::string mPath;
};

/** The (destination, value) pairs the processing side gives for a move of a slot's source. */
std::vector<std::pair<std::uint32_t, float>> MovedPairs(const controllertest::ModelController& controller,
                                                        std::uint32_t slot, std::uint32_t source, float value)
{
    std::vector<std::pair<std::uint32_t, float>> pairs;
    pairs.reserve(MappingSnapshot::kMaxDestinationsPerSource);
    controller.ProcessData().CollectMappedValues(slot, source, value, pairs);
    return pairs;
}

/** The processing side's rounds on a thread of its own: how many, how many of them found
    values to send again, and what they allocated. */
struct ProcessingRounds
{
    long rounds = 0;
    long reapplied = 0;
    long allocations = 0;
};

/** Rounds of the processing side, each evaluating a move of `source` and taking what
    `reappliedSlot`'s pass sends again, as long as `meanwhile` runs on the message thread and
    1000 rounds at least. */
ProcessingRounds ProcessingRoundsWhile(const controllertest::ModelController& controller, std::uint32_t slot,
                                       std::uint32_t source, std::uint32_t reappliedSlot,
                                       const std::function<void()>& meanwhile)
{
    std::atomic<bool> done{false};
    std::atomic<long> allocations{0};
    std::atomic<long> evaluations{0};
    std::atomic<long> reapplied{0};
    std::thread audio([&] {
        std::vector<std::pair<std::uint32_t, float>> pairs;
        pairs.reserve(MappingSnapshot::kMaxDestinationsPerSource);
        allocations +=
            allocationcounting::CountOnThisThread([&] {
                for (int i = 0; !done.load() || i < 1000; ++i)
                {
                    pairs.clear();
                    controller.ProcessData().TakeMappingResetFlag();
                    controller.ProcessData().CollectMappedValues(slot, source, float(i % 100) / 100.0f, pairs);
                    pairs.clear();
                    controller.ProcessData().CollectReappliedMappedValues(reappliedSlot, pairs.capacity(), pairs);
                    reapplied += pairs.empty() ? 0 : 1;
                    ++evaluations;
                }
            }).allocations;
    });
    Quilvane::WrapperLib::CallOnMessageThread(meanwhile);
    done = true;
    audio.join();
    return {evaluations.load(), reapplied.load(), allocations.load()};
}

class MacroMappingsController : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Install("macro-mappings-controller");
        mController = std::make_unique<controllertest::ModelController>("Macro Host");
    }

    std::uint32_t Id(const std::string& name) const
    {
        const auto found = InstrumentParamDescArray::GetInstance()->FindParamIdByName(
            static_cast<std::uint32_t>(mController->HostParamsHost().GetSlotRecords()[0].mInstrumentIndex), name);
        EXPECT_TRUE(found.second) << name;
        return found.first;
    }

    ParamMappingMgr& Mappings() { return mController->Face().GetParamMappingMgr(); }

    /** Loads a multi preset into a fresh instance whose two parts hold the instrument, from
        another thread as the browser loads it: part 1's first macro drives its Level over the
        whole range, part 2's its Cutoff over 0.25 to 0.75, and part 2's knob its Drive. */
    void LoadTwoPartMulti(const std::function<void(Quilvane::JuceQuilvaneLib::PresetData&)>& more = {})
    {
        mPartsFile.emplace();
        mParts = PartsTakeTheInstrument::InstanceWithParts();
        const controllertest::ModelController& fresh = *mParts;
        ParamMappingMgr& mappings = fresh.Face().GetParamMappingMgr();

        // The multi: part 1's first macro drives its Level over the whole range, part 2's its
        // Cutoff over 0.25 to 0.75; a part's selectors hold ids within the part.
        Quilvane::JuceQuilvaneLib::PresetData preset = fresh.StateStore().BuildPresetDataFromParameters();
        preset.id.name = "Two Parts";
        preset.id.packName = "User";
        preset.id.instrumentIndex = 60;
        preset.id.mode = 1;
        preset.id.instrumentPart1 = controllertest::kProduct;
        preset.id.instrumentPart2 = controllertest::kProduct;
        preset.parts.resize(2);
        for (Quilvane::JuceQuilvaneLib::PresetDataId& part : preset.parts)
            part.instrumentIndex = static_cast<std::int32_t>(controllertest::kProduct);
        const struct
        {
            std::uint32_t slot;
            const char* destination;
            float start, end;
        } rows[] = {{1, "Level", 0.0f, 1.0f}, {2, "Cutoff", 0.25f, 0.75f}};
        for (const auto& row : rows)
        {
            const std::string prefix = "_Slot" + std::to_string(row.slot) + "_Macro1_Mapped1";
            preset.textValues[prefix] = StoredRow(static_cast<std::int32_t>(Id(row.destination)));
            preset.values[prefix + "_RangeStart"] = row.start;
            preset.values[prefix + "_RangeEnd"] = row.end;
            preset.values[prefix + "_Amount"] = (row.end - row.start) * 0.5f + 0.5f;
            preset.values[prefix + "_Base"] = row.start;
        }
        // Part 2's knob, a source of one row, drives its Drive over the whole range.
        preset.textValues["_Slot2_Knob1_Mapped1"] = StoredRow(static_cast<std::int32_t>(Id("Drive")));
        preset.values["_Slot2_Knob1_Mapped1_RangeStart"] = 0.0f;
        preset.values["_Slot2_Knob1_Mapped1_RangeEnd"] = 1.0f;
        preset.values["_Slot2_Knob1_Mapped1_Amount"] = 1.0f;
        if (more)
            more(preset);
        std::thread loader([&] {
            EXPECT_TRUE(fresh.Face().GetPresetManager()->Load(preset, Quilvane::JuceQuilvaneLib::PresetToLoadInfo{}));
        });
        loader.join();
        ASSERT_TRUE(controllertest::WaitFor([&] {
            Quilvane::WrapperLib::CallOnMessageThread([] {});
            return mappings.GetApplyCount() >= 1 && mappings.GetSlotMappings(2)->mMacros.size() == 1 &&
                   mappings.GetSourceRowDestination(mappings.GetSlotMappings(2)->mMacros[0],
                                                    mappings.GetSlotMappings(2)->mMacros[0].mRows[0]) ==
                       std::int32_t(InSlot("Cutoff", 2));
        }));
        Quilvane::WrapperLib::CallOnMessageThread([] {});
    }

    /** The curve a row holds: its active points. */
    std::vector<std::pair<float, float>> HeldCurve(const MappingRow& row)
    {
        const auto value = [&](std::uint32_t id) { return mController->Face().GetParamFloat(id); };
        std::vector<std::pair<float, float>> held;
        const auto active = static_cast<std::size_t>(value(row.mCurveSteps) * kCurvePoints + 1e-4f);
        for (std::size_t k = 0; k <= active && k < row.mCurveX.size(); ++k)
            held.emplace_back(value(row.mCurveX[k]), value(row.mCurveY[k]));
        return held;
    }

    /** A parameter's id in a part slot. */
    std::uint32_t InSlot(const std::string& name, std::uint32_t slot) const { return ParamIdInSlot(Id(name), slot); }

    std::unique_ptr<controllertest::ModelController> mController;
    /** The instrument's file the parts read, while a test has one, and the instance of the two parts. */
    std::optional<PartsTakeTheInstrument> mPartsFile;
    std::unique_ptr<controllertest::ModelController> mParts;
};
} // namespace MacroMappingsControllerTest

using namespace MacroMappingsControllerTest;

TEST_F(MacroMappingsController, AFreshInstanceHasTheDefaultRowsAndTheMacroMovesThem)
{
    ASSERT_EQ(Mappings().GetMacros().size(), 1u);
    const MacroMappings& macro = Mappings().GetMacros()[0];
    ASSERT_EQ(macro.mRows.size(), std::size_t(kRows));
    EXPECT_EQ(Mappings().GetRowDestination(macro.mRows[0]), std::int32_t(Id("Colour")));
    EXPECT_EQ(Mappings().GetRowDestination(macro.mRows[1]), std::int32_t(Id("Cutoff")));
    EXPECT_EQ(Mappings().GetRowDestination(macro.mRows[2]), -1);
    const std::uint8_t* name = nullptr;
    std::uint32_t nameSize = 0;
    ASSERT_TRUE(mController->MappingParams().GetParamBytes(macro.mNameId, name, nameSize));
    EXPECT_STREQ(reinterpret_cast<const char*>(name), "Brightness");
    EXPECT_FLOAT_EQ(mController->Face().GetParamFloat(macro.mRows[1].mRangeStart), 0.5f);
    EXPECT_FLOAT_EQ(mController->Face().GetParamFloat(macro.mRows[1].mRangeEnd), 0.75f);

    // The processing side: what the engine hears of a move.
    std::vector<std::pair<std::uint32_t, float>> pairs;
    pairs.reserve(MappingSnapshot::kMaxDestinationsPerSource);
    const std::uint32_t source = Id("__Macro1");
    EXPECT_TRUE(mController->ProcessData().AreMappingsActive());
    mController->ProcessData().CollectMappedValues(0, source, 0.5f, pairs);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].first, Id("Colour"));
    EXPECT_FLOAT_EQ(pairs[0].second, 0.5f);
    EXPECT_EQ(pairs[1].first, Id("Cutoff"));
    EXPECT_FLOAT_EQ(pairs[1].second, 0.625f);

    // The message thread: the editor moves the macro, the destinations follow.
    Quilvane::WrapperLib::CallOnMessageThread([&] { mController->Face().SetParamData(11, source, ParamValue(1.0f)); });
    EXPECT_FLOAT_EQ(mController->Face().GetParamFloat(Id("Colour")), 1.0f);
    EXPECT_FLOAT_EQ(mController->Face().GetParamFloat(Id("Cutoff")), 0.75f);
    EXPECT_FLOAT_EQ(mController->Face().GetParamFloat(Id("Level")), 0.25f);
    // The host's own move goes to the engine only: what the host set on a destination stays.
    mController->Edit().setParamNormalized(Id("Colour"), 0.125);
    mController->Edit().setParamNormalized(source, 0.5);
    controllertest::WaitFor([&] { return mController->Face().GetParamFloat(source) == 0.5f; });
    EXPECT_FLOAT_EQ(mController->Face().GetParamFloat(source), 0.5f);
    EXPECT_FLOAT_EQ(mController->Face().GetParamFloat(Id("Colour")), 0.125f);
}

// Clearing the main part keeps its macros' rows; asked to, it also lets the macros go of every
// destination, which keeps the value the macro gave it and no longer follows the macro.
TEST_F(MacroMappingsController, TheMainMacrosLetGoOfTheirDestinationsOnlyWhenAskedAndEachKeepsItsValue)
{
    const std::uint32_t source = Id("__Macro1");
    const auto move = [&](float value) {
        Quilvane::WrapperLib::CallOnMessageThread(
            [&] { mController->Face().SetParamData(11, source, ParamValue(value)); });
    };
    const auto destinations = [&] {
        std::vector<std::int32_t> held;
        for (const MappingRow& row : Mappings().GetMacros()[0].mRows)
            held.push_back(Mappings().GetRowDestination(row));
        return held;
    };
    const auto heard = [&](float value) {
        std::vector<std::pair<std::uint32_t, float>> pairs;
        pairs.reserve(MappingSnapshot::kMaxDestinationsPerSource);
        mController->ProcessData().CollectMappedValues(0, source, value, pairs);
        return pairs.size();
    };
    move(1.0f);
    ASSERT_FLOAT_EQ(mController->Face().GetParamFloat(Id("Colour")), 1.0f);
    ASSERT_FLOAT_EQ(mController->Face().GetParamFloat(Id("Cutoff")), 0.75f);
    const std::vector<std::int32_t> before = destinations();
    ASSERT_EQ(before[0], std::int32_t(Id("Colour")));

    Quilvane::WrapperLib::CallOnMessageThread([&] { Mappings().ClearSlot(0); });
    EXPECT_EQ(destinations(), before);
    EXPECT_EQ(heard(0.5f), 2u);

    Quilvane::WrapperLib::CallOnMessageThread([&] { Mappings().ClearSlot(0, true); });
    EXPECT_EQ(destinations(), std::vector<std::int32_t>(before.size(), -1));
    EXPECT_EQ(heard(0.5f), 0u);
    EXPECT_FLOAT_EQ(mController->Face().GetParamFloat(Id("Colour")), 1.0f);
    EXPECT_FLOAT_EQ(mController->Face().GetParamFloat(Id("Cutoff")), 0.75f);
    move(0.0f);
    EXPECT_FLOAT_EQ(mController->Face().GetParamFloat(Id("Colour")), 1.0f);
    EXPECT_FLOAT_EQ(mController->Face().GetParamFloat(Id("Cutoff")), 0.75f);
}

TEST_F(MacroMappingsController, AMappedDestinationSurvivesTheStateIntoAFreshInstance)
{
    const std::uint32_t source = Id("__Macro1");
    Quilvane::WrapperLib::CallOnMessageThread(
        [&] { Mappings().SetMappedParameterModel(source, static_cast<std::int32_t>(Id("Level")), 2); });
    const std::string state = SaveState(*mController);

    const controllertest::ModelController fresh("Macro Host");
    Restore(fresh, state);
    ParamMappingMgr& restored = fresh.Face().GetParamMappingMgr();
    ASSERT_EQ(restored.GetMacros().size(), 1u);
    EXPECT_EQ(restored.GetRowDestination(restored.GetMacros()[0].mRows[2]), std::int32_t(Id("Level")));
    // The default rows came with the state, not again from the description.
    EXPECT_EQ(restored.GetRowDestination(restored.GetMacros()[0].mRows[0]), std::int32_t(Id("Colour")));
    std::vector<std::pair<std::uint32_t, float>> pairs;
    pairs.reserve(MappingSnapshot::kMaxDestinationsPerSource);
    fresh.ProcessData().CollectMappedValues(0, source, 1.0f, pairs);
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[2].first, Id("Level"));
    EXPECT_FLOAT_EQ(pairs[2].second, 1.0f);
}

TEST_F(MacroMappingsController, ARowsCurveShapesWhatTheMacroGivesOnBothSidesAndARowMappedAfreshStartsStraight)
{
    const std::uint32_t source = Id("__Macro1");
    const MacroMappings& macro = Mappings().GetMacros()[0];
    const MappingRow& cutoff = macro.mRows[1];
    ASSERT_EQ(cutoff.mCurveX.size(), std::size_t(kCurvePoints));
    ASSERT_EQ(cutoff.mCurveY.size(), std::size_t(kCurvePoints));
    const auto value = [&](std::uint32_t id) { return mController->Face().GetParamFloat(id); };
    // A default row's curve is the one segment from (0, 0) to (1, 1).
    EXPECT_FLOAT_EQ(value(cutoff.mCurveSteps), 1.0f / kCurvePoints);
    EXPECT_FLOAT_EQ(value(cutoff.mCurveX[0]), 0.0f);
    EXPECT_FLOAT_EQ(value(cutoff.mCurveY[0]), 0.0f);
    EXPECT_FLOAT_EQ(value(cutoff.mCurveX[1]), 1.0f);
    EXPECT_FLOAT_EQ(value(cutoff.mCurveY[1]), 1.0f);

    // The editor draws two segments on the cutoff's row, (0, 0) to (0.5, 1) to (1, 1), and
    // maps a two-state switch on row 3 with the same curve.
    const auto drawCurve = [&](const MappingRow& row) {
        const float points[][2] = {{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 1.0f}};
        for (std::size_t k = 0; k < 3; ++k)
        {
            mController->Face().SetParamData(11, row.mCurveX[k], ParamValue(points[k][0]));
            mController->Face().SetParamData(11, row.mCurveY[k], ParamValue(points[k][1]));
        }
        mController->Face().SetParamData(11, row.mCurveSteps, ParamValue(2.0f / kCurvePoints));
    };
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        Mappings().SetMappedParameterModel(source, static_cast<std::int32_t>(Id("Switch")), 2);
        drawCurve(cutoff);
        drawCurve(macro.mRows[2]);
    });
    // The cutoff's row spans 0.5 to 0.75; the switch's 0 to 1. The switch holds each
    // segment's left value.
    const struct
    {
        float macro, cutoff, sw;
    } cases[] = {
        {0.0f, 0.5f, 0.0f}, {0.25f, 0.625f, 0.0f}, {0.5f, 0.75f, 1.0f}, {0.75f, 0.75f, 1.0f}, {1.0f, 0.75f, 1.0f}};
    for (const auto& c : cases)
    {
        std::vector<std::pair<std::uint32_t, float>> pairs;
        pairs.reserve(MappingSnapshot::kMaxDestinationsPerSource);
        mController->ProcessData().CollectMappedValues(0, source, c.macro, pairs);
        ASSERT_EQ(pairs.size(), 3u) << c.macro;
        EXPECT_EQ(pairs[1].first, Id("Cutoff"));
        EXPECT_FLOAT_EQ(pairs[1].second, c.cutoff) << c.macro;
        EXPECT_EQ(pairs[2].first, Id("Switch"));
        EXPECT_FLOAT_EQ(pairs[2].second, c.sw) << c.macro;
        // The message thread's move gives the destinations the same values.
        Quilvane::WrapperLib::CallOnMessageThread(
            [&] { mController->Face().SetParamData(11, source, ParamValue(c.macro)); });
        EXPECT_FLOAT_EQ(value(Id("Cutoff")), c.cutoff) << c.macro;
        EXPECT_FLOAT_EQ(value(Id("Switch")), c.sw) << c.macro;
    }

    // The host's state keeps the curves: a fresh instance gives the same values.
    const controllertest::ModelController fresh("Macro Host");
    Restore(fresh, SaveState(*mController));
    for (const auto& c : cases)
    {
        std::vector<std::pair<std::uint32_t, float>> pairs;
        pairs.reserve(MappingSnapshot::kMaxDestinationsPerSource);
        fresh.ProcessData().CollectMappedValues(0, source, c.macro, pairs);
        ASSERT_EQ(pairs.size(), 3u) << c.macro;
        EXPECT_FLOAT_EQ(pairs[1].second, c.cutoff) << c.macro;
        EXPECT_FLOAT_EQ(pairs[2].second, c.sw) << c.macro;
    }

    // Mapped afresh, the row starts from the straight curve and is fitted at the macro's place,
    // the top, where it gives Level's value: one segment from (0, 0) to (1, 0.25).
    Quilvane::WrapperLib::CallOnMessageThread(
        [&] { Mappings().SetMappedParameterModel(source, static_cast<std::int32_t>(Id("Level")), 1); });
    EXPECT_FLOAT_EQ(value(cutoff.mCurveSteps), 1.0f / kCurvePoints);
    EXPECT_FLOAT_EQ(value(cutoff.mCurveX[0]), 0.0f);
    EXPECT_FLOAT_EQ(value(cutoff.mCurveY[0]), 0.0f);
    EXPECT_FLOAT_EQ(value(cutoff.mCurveX[1]), 1.0f);
    EXPECT_FLOAT_EQ(value(cutoff.mCurveY[1]), 0.25f);
    std::vector<std::pair<std::uint32_t, float>> pairs;
    pairs.reserve(MappingSnapshot::kMaxDestinationsPerSource);
    mController->ProcessData().CollectMappedValues(0, source, 0.25f, pairs);
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[1].first, Id("Level"));
    EXPECT_FLOAT_EQ(pairs[1].second, 0.25f * 0.25f);
    pairs.clear();
    mController->ProcessData().CollectMappedValues(0, source, 1.0f, pairs);
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_FLOAT_EQ(pairs[1].second, 0.25f);
}

TEST_F(MacroMappingsController, AMappedRowStartsNeutralAndIsFittedSoThatItsDestinationKeepsItsValue)
{
    const std::uint32_t source = Id("__Macro1");
    const auto value = [&](std::uint32_t id) { return mController->Face().GetParamFloat(id); };
    const auto set = [&](std::uint32_t id, float v) { mController->Face().SetParamData(11, id, ParamValue(v)); };
    const auto points = [&](const MappingRow& row) { return HeldCurve(row); };
    using Curve = std::vector<std::pair<float, float>>;
    const Curve straight{{0.0f, 0.0f}, {1.0f, 1.0f}};
    const struct
    {
        const char* what;
        bool onlyRow;            // the default rows are emptied first
        bool bent;               // row 2 holds a bent curve of three segments before
        const char* destination; // mapped on row 2
        float destinationValue, macroBefore;
        float macroAfter; // where the fit leaves the macro
        Curve curve;      // the row's curve after the fit
    } cases[] = {
        {"one row: the macro moves", true, false, "Level", 0.6f, 0.3f, 0.6f, straight},
        {"one row, the macro at the top", true, true, "Level", 0.2f, 1.0f, 0.2f, straight},
        {"three rows: the curve passes the macro's place",
         false,
         true,
         "Level",
         0.6f,
         0.3f,
         0.3f,
         {{0.0f, 0.0f}, {0.3f, 0.6f}, {1.0f, 1.0f}}},
        {"three rows, the macro at the top", false, false, "Level", 0.6f, 1.0f, 1.0f, {{0.0f, 0.0f}, {1.0f, 0.6f}}},
        {"three rows, the destination at 0",
         false,
         false,
         "Drive",
         0.0f,
         0.4f,
         0.4f,
         {{0.0f, 0.0f}, {0.4f, 0.0f}, {1.0f, 1.0f}}},
        {"a two-state destination that is on", true, true, "Switch", 1.0f, 0.3f, 1.0f, straight},
        {"a two-state destination that is off", true, false, "Switch", 0.0f, 0.3f, 0.0f, straight},
    };
    for (const auto& c : cases)
    {
        mController.reset();
        mController = std::make_unique<controllertest::ModelController>("Macro Host");
        const MappingRow& row = Mappings().GetMacros()[0].mRows[2];
        const std::uint32_t destination = Id(c.destination);
        float others[2] = {0.0f, 0.0f};
        Quilvane::WrapperLib::CallOnMessageThread([&] {
            if (c.onlyRow)
            {
                Mappings().SetMappedParameterModel(source, -1, 0);
                Mappings().SetMappedParameterModel(source, -1, 1);
            }
            if (c.bent)
            {
                const float bent[][2] = {{0.0f, 0.0f}, {0.2f, 1.0f}, {0.4f, 0.0f}, {1.0f, 1.0f}};
                for (std::size_t k = 0; k < 4; ++k)
                {
                    mController->Face().SetParamData(8, row.mCurveX[k], ParamValue(bent[k][0]));
                    mController->Face().SetParamData(8, row.mCurveY[k], ParamValue(bent[k][1]));
                }
                mController->Face().SetParamData(8, row.mCurveSteps, ParamValue(3.0f / kCurvePoints));
            }
            set(source, c.macroBefore);
            set(destination, c.destinationValue);
            others[0] = value(Id("Colour"));
            others[1] = value(Id("Cutoff"));
            Mappings().SetMappedParameterModel(source, static_cast<std::int32_t>(destination), 2);
        });
        SCOPED_TRACE(c.what);
        // The destination keeps its value, and so do the other rows' destinations.
        EXPECT_FLOAT_EQ(value(destination), c.destinationValue);
        EXPECT_FLOAT_EQ(value(Id("Colour")), others[0]);
        EXPECT_FLOAT_EQ(value(Id("Cutoff")), others[1]);
        // The neutral row: amount 1, base 0, range 0 to 1, the destination's value as its current one.
        EXPECT_FLOAT_EQ(value(row.mAmount), 1.0f);
        EXPECT_FLOAT_EQ(value(row.mBase), 0.0f);
        EXPECT_FLOAT_EQ(value(row.mRangeStart), 0.0f);
        EXPECT_FLOAT_EQ(value(row.mRangeEnd), 1.0f);
        EXPECT_FLOAT_EQ(value(row.mCurrent), c.destinationValue);
        EXPECT_FLOAT_EQ(value(source), c.macroAfter);
        const Curve held = points(row);
        ASSERT_EQ(held.size(), c.curve.size());
        for (std::size_t k = 0; k < held.size(); ++k)
        {
            EXPECT_FLOAT_EQ(held[k].first, c.curve[k].first) << k;
            EXPECT_FLOAT_EQ(held[k].second, c.curve[k].second) << k;
        }
        // The processing side gives the destination the same value at the macro's place.
        bool found = false;
        for (const auto& [id, v] : MovedPairs(*mController, 0, source, c.macroAfter))
            if (id == destination)
            {
                found = true;
                EXPECT_NEAR(v, c.destinationValue, 1e-6f);
            }
        EXPECT_TRUE(found);
    }

    // The rows a mapping let go went back to the neutral mapping; Cutoff kept its value.
    mController.reset();
    mController = std::make_unique<controllertest::ModelController>("Macro Host");
    const MappingRow& cutoff = Mappings().GetMacros()[0].mRows[1];
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        set(source, 0.5f);
        Mappings().SetMappedParameterModel(source, -1, 1);
    });
    EXPECT_FLOAT_EQ(value(Id("Cutoff")), 0.625f);
    EXPECT_FLOAT_EQ(value(cutoff.mRangeStart), 0.0f);
    EXPECT_FLOAT_EQ(value(cutoff.mRangeEnd), 1.0f);
    EXPECT_FLOAT_EQ(value(cutoff.mAmount), 1.0f);
    EXPECT_FLOAT_EQ(value(cutoff.mBase), 0.0f);
    EXPECT_FLOAT_EQ(value(cutoff.mCurrent), 0.0f);

    // A range that starts where it ends fits at p = 1: the only row's macro goes to the top,
    // and the destination holds the range's start.
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        Mappings().SetMappedParameterModel(source, -1, 0);
        Mappings().SetMappedParameterModel(source, static_cast<std::int32_t>(Id("Level")), 2);
        const MappingRow& level = Mappings().GetMacros()[0].mRows[2];
        mController->Face().SetParamData(8, level.mRangeStart, ParamValue(0.4f));
        mController->Face().SetParamData(8, level.mRangeEnd, ParamValue(0.4f));
        Mappings().FitMacroRow(0, 2);
    });
    const MappingRow& level = Mappings().GetMacros()[0].mRows[2];
    EXPECT_FLOAT_EQ(value(level.mAmount), 0.5f);
    EXPECT_FLOAT_EQ(value(source), 1.0f);
    EXPECT_FLOAT_EQ(value(Id("Level")), 0.4f);

    // Two two-state rows, the main part's Switch off and part 2's on: no place of the macro holds
    // both on straight curves, so the macro goes to the top and each row's curve ends there at
    // its destination's value.
    mPartsFile.emplace();
    mParts = PartsTakeTheInstrument::InstanceWithParts();
    ParamMappingMgr& parts = mParts->Face().GetParamMappingMgr();
    const std::uint32_t mainSwitch = Id("Switch"), partSwitch = InSlot("Switch", 2);
    const auto partValue = [&](std::uint32_t id) { return mParts->Face().GetParamFloat(id); };
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        parts.SetMappedParameterModel(source, -1, 0);
        parts.SetMappedParameterModel(source, -1, 1);
        mParts->Face().SetParamData(11, source, ParamValue(0.3f));
        mParts->Face().SetParamData(11, mainSwitch, ParamValue(0.0f));
        mParts->Face().SetParamData(11, partSwitch, ParamValue(1.0f));
        parts.SetMappedParameterModel(source, static_cast<std::int32_t>(mainSwitch), 2);
    });
    // Alone, the switch that is off keeps its value with the macro at 0.
    EXPECT_FLOAT_EQ(partValue(source), 0.0f);
    Quilvane::WrapperLib::CallOnMessageThread(
        [&] { parts.SetMappedParameterModel(source, static_cast<std::int32_t>(partSwitch), 3); });
    const MacroMappings& switches = parts.GetMacros()[0];
    EXPECT_FLOAT_EQ(partValue(source), 1.0f);
    EXPECT_FLOAT_EQ(partValue(mainSwitch), 0.0f);
    EXPECT_FLOAT_EQ(partValue(partSwitch), 1.0f);
    EXPECT_FLOAT_EQ(partValue(switches.mRows[2].mCurveY[1]), 0.0f);
    EXPECT_FLOAT_EQ(partValue(switches.mRows[3].mCurveY[1]), 1.0f);
    std::map<std::uint32_t, float> moved;
    for (const auto& [id, v] : MovedPairs(*mParts, 0, source, 1.0f))
        moved[id] = v;
    EXPECT_EQ(moved.count(mainSwitch), 1u);
    EXPECT_FLOAT_EQ(moved[mainSwitch], 0.0f);
    EXPECT_FLOAT_EQ(moved[partSwitch], 1.0f);
}

// A stepped destination the musician sets drops the curve of each part's macro row on it, so that
// the row passes its macro's value on; the destination keeps the value set. A continuous
// destination, the program's own write, or a row of the main part's macro keep their curves.
TEST_F(MacroMappingsController, AStepsDestinationTheMusicianSetsDropsTheCurveOfAPartsMacroRowOnIt)
{
    const struct
    {
        const char* what;
        const char* destination;
        std::uint32_t sourceSlot; // the macro's part
        std::int32_t changeSource;
        float set;
        bool dropped;
    } cases[] = {
        {"a part's row on a switch, by the editor", "Switch", 1, 11, 1.0f, true},
        {"a part's row on a switch, by the program", "Switch", 1, 2, 1.0f, false},
        {"a part's row on a level", "Level", 1, 11, 0.75f, false},
        {"the main part's row on a part's switch", "Switch", 0, 11, 1.0f, false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        mParts.reset();
        mPartsFile.reset();
        mPartsFile.emplace();
        mParts = PartsTakeTheInstrument::InstanceWithParts();
        ParamMappingMgr& parts = mParts->Face().GetParamMappingMgr();
        const auto value = [&](std::uint32_t id) { return mParts->Face().GetParamFloat(id); };
        const std::uint32_t macro = InSlot("__Macro1", c.sourceSlot);
        const std::uint32_t destination = InSlot(c.destination, 1);
        // The row is bent: it rises over the macro's first half, then stays at the top.
        const float points[3][2] = {{0.0f, 0.0f}, {0.5f, 1.0f}, {1.0f, 1.0f}};
        const MappingRow* row = nullptr;
        Quilvane::WrapperLib::CallOnMessageThread([&] {
            parts.SetMappedParameterModel(macro, static_cast<std::int32_t>(destination), 2);
            row = &parts.GetSlotMappings(c.sourceSlot)->mMacros[0].mRows[2];
            for (std::size_t k = 0; k < 3; ++k)
            {
                mParts->Face().SetParamData(11, row->mCurveX[k], ParamValue(points[k][0]));
                mParts->Face().SetParamData(11, row->mCurveY[k], ParamValue(points[k][1]));
            }
            mParts->Face().SetParamData(11, row->mCurveSteps, ParamValue(2.0f / kCurvePoints));
            // Half way, where the bent row gives its top and a dropped one half of it.
            mParts->Face().SetParamData(11, macro, ParamValue(0.5f));
            mParts->Face().SetParamData(c.changeSource, destination, ParamValue(c.set));
        });
        ASSERT_NE(row, nullptr);
        EXPECT_FLOAT_EQ(value(destination), c.set);
        const float dropped[3][2] = {{0.0f, 0.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}};
        for (std::size_t k = 0; k < 3; ++k)
        {
            EXPECT_FLOAT_EQ(value(row->mCurveX[k]), c.dropped ? dropped[k][0] : points[k][0]) << k;
            EXPECT_FLOAT_EQ(value(row->mCurveY[k]), c.dropped ? dropped[k][1] : points[k][1]) << k;
        }
        EXPECT_FLOAT_EQ(value(row->mCurveSteps), (c.dropped ? 1.0f : 2.0f) / kCurvePoints);
        // The processing side gives the value a hand set where the macro stands (the program's
        // own write leaves the base).
        if (c.changeSource < 11)
            continue;
        std::map<std::uint32_t, float> moved;
        for (const auto& [id, v] : MovedPairs(*mParts, c.sourceSlot, macro, value(macro)))
            moved[id] = v;
        ASSERT_EQ(moved.count(destination), 1u);
        EXPECT_NEAR(moved[destination], c.set, 1e-6f);
    }
    mParts.reset();
    mPartsFile.reset();
}

// The curve a part's row on a stepped destination drops when a hand sets the destination is
// part of that edit's step: undone, the row's curve and the destination's value come back and
// the processing side gives that value where the macro stands; redone, the curve is dropped
// again and the destination keeps the value set.
TEST_F(MacroMappingsController, AStepsDestinationSetByHandIsOneStepWithTheCurveItDrops)
{
    mPartsFile.emplace();
    mParts = PartsTakeTheInstrument::InstanceWithParts();
    ParamMappingMgr& parts = mParts->Face().GetParamMappingMgr();
    const auto value = [&](std::uint32_t id) { return mParts->Face().GetParamFloat(id); };
    const std::uint32_t macro = InSlot("__Macro1", 1);
    const std::uint32_t destination = InSlot("Switch", 1);
    const MappingRow* row = nullptr;
    // The row rises over the macro's first half, then stays at the top.
    const std::vector<float> bent = {0.0f, 0.0f, 0.5f, 1.0f, 1.0f, 1.0f, 2.0f / kCurvePoints};
    const auto curve = [&] {
        std::vector<float> points;
        for (std::size_t k = 0; k < 3; ++k)
        {
            points.push_back(value(row->mCurveX[k]));
            points.push_back(value(row->mCurveY[k]));
        }
        points.push_back(value(row->mCurveSteps));
        return points;
    };
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        parts.SetMappedParameterModel(macro, static_cast<std::int32_t>(destination), 2);
        row = &parts.GetSlotMappings(1)->mMacros[0].mRows[2];
        for (std::size_t k = 0; k < 3; ++k)
        {
            mParts->Face().SetParamData(11, row->mCurveX[k], ParamValue(bent[2 * k]));
            mParts->Face().SetParamData(11, row->mCurveY[k], ParamValue(bent[2 * k + 1]));
        }
        mParts->Face().SetParamData(11, row->mCurveSteps, ParamValue(bent[6]));
        mParts->Face().SetParamData(11, macro, ParamValue(0.5f));
    });
    ASSERT_NE(row, nullptr);
    ASSERT_EQ(curve(), bent);
    const float before = value(destination);
    const auto processed = [&] {
        for (const auto& [id, v] : MovedPairs(*mParts, 1, macro, 0.5f))
            if (id == destination)
                return v;
        return -9.0f;
    };
    // The bent row holds the switch on where the macro stands.
    ASSERT_FLOAT_EQ(before, 1.0f);
    ASSERT_NEAR(processed(), before, 1e-6f);
    // The destination's base: its value less what the row gives with the curve it has (the
    // bent row its top, 1; the dropped one the macro's 0.5).
    const auto base = [&] {
        float kept = -9.0f;
        Quilvane::WrapperLib::CallOnMessageThread([&] { kept = parts.GetOrAddBaseValue(destination, -9.0f); });
        return kept;
    };
    UndoSystem& undo = *mParts->Face().GetUndoSystem();
    const std::size_t steps = undo.GetTransactionCount();
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        undo.BeginTransaction("Switch", false);
        mParts->Face().SetParamData(11, destination, ParamValue(0.0f));
        undo.EndTransaction(false);
    });
    EXPECT_EQ(undo.GetTransactionCount(), steps + 1);
    const std::vector<float> dropped = {0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f / kCurvePoints};
    EXPECT_EQ(curve(), dropped);
    EXPECT_FLOAT_EQ(value(destination), 0.0f);
    EXPECT_NEAR(processed(), 0.0f, 1e-6f);
    EXPECT_NEAR(base(), -0.5f, 1e-6f);

    Quilvane::WrapperLib::CallOnMessageThread([&] { EXPECT_TRUE(undo.Undo()); });
    EXPECT_EQ(curve(), bent);
    EXPECT_FLOAT_EQ(value(destination), before);
    EXPECT_NEAR(processed(), before, 1e-6f);
    EXPECT_NEAR(base(), 0.0f, 1e-6f);

    Quilvane::WrapperLib::CallOnMessageThread([&] { EXPECT_TRUE(undo.Redo()); });
    EXPECT_EQ(curve(), dropped);
    EXPECT_FLOAT_EQ(value(destination), 0.0f);
    EXPECT_NEAR(processed(), 0.0f, 1e-6f);
    EXPECT_NEAR(base(), -0.5f, 1e-6f);
    mParts.reset();
    mPartsFile.reset();
}

// A default row from the description: its range always holds its destination's value, its curve
// is the description's, and the row is fitted so that the destination keeps that value: the first
// row mapped moves the macro to it, a later one bends its curve through the macro's place. The
// processing side then gives each destination its value at the macro's place.
TEST_F(MacroMappingsController, ADefaultRowHoldsItsDestinationsValueInItsRangeAndIsFittedToIt)
{
    const std::uint32_t source = Id("__Macro1");
    const auto value = [&](std::uint32_t id) { return mController->Face().GetParamFloat(id); };
    using Curve = std::vector<std::pair<float, float>>;
    struct Row
    {
        const char* destination;
        const char* attributes; // of its description
        float destinationValue;
        float start, end;
        Curve curve;
    };
    const struct
    {
        const char* what;
        std::vector<Row> rows;
        float macro; // where the fit leaves the macro, from 0
    } cases[] = {
        {"a range below the value widens up to it",
         {{"Level", "min=\"0.2\" max=\"0.6\"", 0.9f, 0.2f, 0.9f, {{0.0f, 0.0f}, {1.0f, 1.0f}}}},
         1.0f},
        {"a falling range widens down to the value",
         {{"Level", "min=\"0.8\" max=\"0.3\"", 0.1f, 0.8f, 0.1f, {{0.0f, 0.0f}, {1.0f, 1.0f}}}},
         1.0f},
        {"three steps give four points, the last two level",
         {{"Level",
           "min=\"0\" max=\"1\" env_step1=\"0\" env_step2=\"0.5\" env_step3=\"1\"",
           0.25f,
           0.0f,
           1.0f,
           {{0.0f, 0.0f}, {1.0f / 3.0f, 0.5f}, {2.0f / 3.0f, 1.0f}, {1.0f, 1.0f}}}},
         1.0f / 6.0f},
        {"a middle point wins over the steps",
         {{"Level",
           "min=\"0\" max=\"1\" env_xmid=\"0.5\" env_ymid=\"0.25\" env_step1=\"1\" env_step2=\"0\"",
           0.25f,
           0.0f,
           1.0f,
           {{0.0f, 0.0f}, {0.5f, 0.25f}, {1.0f, 1.0f}}}},
         0.5f},
        {"a second row bends its curve through the macro's place",
         {{"Colour", "min=\"0\" max=\"1\"", 0.25f, 0.0f, 1.0f, {{0.0f, 0.0f}, {1.0f, 1.0f}}},
          {"Cutoff",
           "min=\"_CUR_\" max=\"_CUR_ + 0.25\"",
           0.5f,
           0.5f,
           0.75f,
           {{0.0f, 0.0f}, {0.25f, 0.0f}, {1.0f, 1.0f}}}},
         0.25f},
    };
    const std::string path = Quilvane::Resources::GetInstance()->GetResourcesFolder() + "/mapping-default-rows.xml";
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string macro;
        for (const Row& row : c.rows)
            macro += std::string("<dest name=\"") + row.destination + "\" " + row.attributes + "/>";
        std::ofstream(path) << "<rootnode><block name=\"Macro\" nbblock=\"1\"><param name=\"Mapped\" "
                               "dest_slot=\"current\"><dest name=\"Colour\"/></param></block>"
                               "<defaultmappingmacro name=\"Test\"><macro name=\"Brightness\">"
                            << macro << "</macro></defaultmappingmacro></rootnode>\n";
        Quilvane::WrapperLib::CallOnMessageThread([&] {
            ASSERT_TRUE(Mappings().LoadDescription(path));
            for (std::int32_t r = 0; r < kRows; ++r)
                Mappings().SetMappedParameterModel(source, -1, r);
            mController->Face().SetParamData(11, source, ParamValue(0.0f));
            for (const Row& row : c.rows)
                mController->Face().SetParamData(11, Id(row.destination), ParamValue(row.destinationValue));
            Mappings().LoadCurrentSlot(2, false, true, false, 0, 0, false);
        });
        const MacroMappings& written = Mappings().GetMacros()[0];
        EXPECT_NEAR(value(source), c.macro, 1e-5f);
        std::vector<std::pair<std::uint32_t, float>> pairs;
        pairs.reserve(MappingSnapshot::kMaxDestinationsPerSource);
        mController->ProcessData().CollectMappedValues(0, source, value(source), pairs);
        ASSERT_EQ(pairs.size(), c.rows.size());
        for (std::size_t i = 0; i < c.rows.size(); ++i)
        {
            const Row& row = c.rows[i];
            SCOPED_TRACE(row.destination);
            const MappingRow& mapped = written.mRows[i];
            EXPECT_EQ(Mappings().GetRowDestination(mapped), std::int32_t(Id(row.destination)));
            EXPECT_FLOAT_EQ(value(Id(row.destination)), row.destinationValue);
            EXPECT_NEAR(value(mapped.mRangeStart), row.start, 1e-6f);
            EXPECT_NEAR(value(mapped.mRangeEnd), row.end, 1e-6f);
            EXPECT_NEAR(value(mapped.mAmount), (row.end - row.start) * 0.5f + 0.5f, 1e-6f);
            const Curve curve = HeldCurve(mapped);
            ASSERT_EQ(curve.size(), row.curve.size());
            for (std::size_t k = 0; k < curve.size(); ++k)
            {
                EXPECT_NEAR(curve[k].first, row.curve[k].first, 1e-6f) << k;
                EXPECT_NEAR(curve[k].second, row.curve[k].second, 1e-6f) << k;
            }
            EXPECT_EQ(pairs[i].first, Id(row.destination));
            EXPECT_NEAR(pairs[i].second, row.destinationValue, 1e-5f);
        }
        for (std::size_t i = c.rows.size(); i < written.mRows.size(); ++i)
            EXPECT_EQ(Mappings().GetRowDestination(written.mRows[i]), -1) << i;
    }
    std::filesystem::remove(path);
}

// After a slot's rows are read back, as from a preset: a row that drives nothing holds the neutral
// mapping again, a row naming an id the instrument has no parameter for is emptied with its log
// line, every mapped row's current value is its destination's, and the processing side evaluates
// the rows that remain.
TEST_F(MacroMappingsController, ARowsReadBackAreNeutralWhenEmptyEmptiedWhenTheirIdNamesNoParameterAndHoldTheirValue)
{
    testsupport::LogLinesCapture log({"common"});
    const std::uint32_t source = Id("__Macro1");
    const auto value = [&](std::uint32_t id) { return mController->Face().GetParamFloat(id); };
    const MacroMappings& macro = Mappings().GetMacros()[0];
    const MappingRow& empty = macro.mRows[2];
    const MappingRow& nowhere = macro.mRows[3];
    constexpr std::int32_t kNoSuchParameter = 900000;
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        const auto set = [&](std::uint32_t id, float v) { mController->Face().SetParamData(4, id, ParamValue(v)); };
        // What a preset could hold: an empty row with a range, an amount and a bent curve left
        // over, a row on an id of no parameter, the default rows' current values stale.
        const std::int32_t none = -1;
        mController->Face().SetParamData(4, empty.mSelector, ParamValue(&none, sizeof none));
        set(empty.mAmount, 0.65f);
        set(empty.mBase, 0.3f);
        set(empty.mCurrent, 0.4f);
        set(empty.mRangeStart, 0.3f);
        set(empty.mRangeEnd, 0.6f);
        set(empty.mCurveSteps, 2.0f / kCurvePoints);
        for (std::size_t k = 0; k < 3; ++k)
        {
            set(empty.mCurveX[k], 0.5f * static_cast<float>(k));
            set(empty.mCurveY[k], k == 1 ? 0.8f : 0.2f);
        }
        mController->Face().SetParamData(4, nowhere.mSelector, ParamValue(&kNoSuchParameter, sizeof kNoSuchParameter));
        set(nowhere.mAmount, 0.7f);
        set(nowhere.mRangeStart, 0.2f);
        set(nowhere.mRangeEnd, 0.4f);
        set(macro.mRows[0].mCurrent, 0.9f);
        set(macro.mRows[1].mCurrent, 0.9f);
        Mappings().LoadCurrentSlot(2, false, false, false, 0, 0, false);
    });
    // The empty row is neutral: amount 1, base 0, current 0, range 0 to 1, the straight curve.
    const std::pair<std::uint32_t, float> neutral[] = {{empty.mAmount, 1.0f},
                                                       {empty.mBase, 0.0f},
                                                       {empty.mCurrent, 0.0f},
                                                       {empty.mRangeStart, 0.0f},
                                                       {empty.mRangeEnd, 1.0f}};
    for (const auto& [id, expected] : neutral)
        EXPECT_FLOAT_EQ(value(id), expected) << id;
    EXPECT_EQ(HeldCurve(empty), (std::vector<std::pair<float, float>>{{0.0f, 0.0f}, {1.0f, 1.0f}}));
    EXPECT_EQ(Mappings().GetRowDestination(empty), -1);
    // The id of no parameter is gone, logged once, and its row emptied to the neutral mapping too.
    EXPECT_EQ(Mappings().GetRowDestination(nowhere), -1);
    const std::pair<std::uint32_t, float> emptied[] = {
        {nowhere.mAmount, 1.0f}, {nowhere.mRangeStart, 0.0f}, {nowhere.mRangeEnd, 1.0f}};
    for (const auto& [id, expected] : emptied)
        EXPECT_FLOAT_EQ(value(id), expected) << id;
    if (log.Active())
    {
        EXPECT_EQ(log.LinesWith("Mapped Param Id not found " + std::to_string(kNoSuchParameter)).size(), 1u);
    }
    // The default rows keep their destinations and hold their values.
    const char* destinations[] = {"Colour", "Cutoff"};
    for (std::size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(Mappings().GetRowDestination(macro.mRows[i]), std::int32_t(Id(destinations[i])));
        EXPECT_FLOAT_EQ(value(macro.mRows[i].mCurrent), value(Id(destinations[i]))) << destinations[i];
    }
    std::vector<std::pair<std::uint32_t, float>> pairs;
    pairs.reserve(MappingSnapshot::kMaxDestinationsPerSource);
    mController->ProcessData().CollectMappedValues(0, source, 1.0f, pairs);
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].first, Id("Colour"));
    EXPECT_EQ(pairs[1].first, Id("Cutoff"));
}

TEST_F(MacroMappingsController, AMacroTheFitMovesReachesTheHostSoThatTheProcessingSideGivesWhatTheControllerShows)
{
    // The host keeps the value it last heard of the macro and hands it to the processing
    // side in its blocks; the processing side derives the rows' destinations from it.
    const std::uint32_t source = Id("__Macro1");
    const auto value = [&](std::uint32_t id) { return mController->Face().GetParamFloat(id); };
    const struct
    {
        const char* what;
        bool onlyRow;            // the default rows are emptied first
        const char* destination; // mapped on row 2
        float destinationValue, macroBefore;
        bool byName; // chosen by name, as the row's selector does
        float macroAfter;
    } cases[] = {
        {"one row: the macro moves", true, "Level", 0.6f, 0.3f, true, 0.6f},
        {"a two-state destination that is on", true, "Switch", 1.0f, 0.3f, false, 1.0f},
        {"three rows: the macro stays", false, "Level", 0.6f, 0.3f, true, 0.3f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        mController.reset();
        mController = std::make_unique<controllertest::ModelController>("Macro Host");
        controllertest::RecordingHandler handler;
        mController->Edit().setComponentHandler(&handler);
        const std::uint32_t destination = Id(c.destination);
        Quilvane::WrapperLib::CallOnMessageThread([&] {
            if (c.onlyRow)
            {
                Mappings().SetMappedParameterModel(source, -1, 0);
                Mappings().SetMappedParameterModel(source, -1, 1);
            }
            mController->Face().SetParamData(11, source, ParamValue(c.macroBefore));
            mController->Face().SetParamData(11, destination, ParamValue(c.destinationValue));
        });
        // What the host heard of the macro so far.
        double hostMacro = -1.0;
        for (const controllertest::RecordingHandler::Call& call : handler.mCalls)
            if (call.mKind == 'p' && call.mId == source)
                hostMacro = call.mValue;
        EXPECT_DOUBLE_EQ(hostMacro, c.macroBefore);
        handler.mCalls.clear();

        UndoSystem& undo = *mController->Face().GetUndoSystem();
        const std::size_t steps = undo.GetTransactionCount();
        Quilvane::WrapperLib::CallOnMessageThread([&] {
            if (c.byName)
                EXPECT_TRUE(Mappings().SetMappedParameterByName("__Macro1", c.destination, 2, 0));
            else
                Mappings().SetMappedParameterModel(source, static_cast<std::int32_t>(destination), 2);
        });
        EXPECT_FLOAT_EQ(value(source), c.macroAfter);
        EXPECT_FLOAT_EQ(value(destination), c.destinationValue);
        if (c.byName)
        {
            EXPECT_EQ(undo.GetTransactionCount(), steps + 1) << "the mapping's own step only";
        }

        // A macro the fit moved is one whole edit of the host's; a macro left in place is none.
        using Call = controllertest::RecordingHandler::Call;
        const std::vector<Call> expected =
            c.macroAfter != c.macroBefore
                ? std::vector<Call>{{'b', source, 0.0}, {'p', source, double(c.macroAfter)}, {'e', source, 0.0}}
                : std::vector<Call>{};
        std::vector<Call> heard;
        for (const Call& call : handler.mCalls)
            if (call.mId == source)
                heard.push_back(call);
        EXPECT_EQ(heard, expected);
        controllertest::ExpectWholeEdits(handler);

        // The next block: the host's value of the macro gives each destination what the
        // controller shows.
        const auto agree = [&](bool mapped) {
            for (const Call& call : handler.mCalls)
                if (call.mKind == 'p' && call.mId == source)
                    hostMacro = call.mValue;
            handler.mCalls.clear();
            EXPECT_FLOAT_EQ(static_cast<float>(hostMacro), value(source));
            bool found = false;
            for (const auto& [id, v] : MovedPairs(*mController, 0, source, static_cast<float>(hostMacro)))
            {
                found = found || id == destination;
                EXPECT_NEAR(v, value(id), 1e-6f) << id;
            }
            EXPECT_EQ(found, mapped);
        };
        agree(true);
        // Undone, the row lets its destination go and the macro stays where the host heard it.
        if (c.byName)
        {
            Quilvane::WrapperLib::CallOnMessageThread([&] { EXPECT_TRUE(undo.Undo()); });
            EXPECT_FLOAT_EQ(value(source), c.macroAfter);
            agree(false);
        }
        mController->Edit().setComponentHandler(nullptr);
    }
}

TEST_F(MacroMappingsController, TheProcessingSideReadsWithoutAllocatingWhileTheMessageThreadRemaps)
{
    const std::uint32_t source = Id("__Macro1");
    const std::int32_t level = static_cast<std::int32_t>(Id("Level"));
    const ProcessingRounds processed = ProcessingRoundsWhile(*mController, 0, source, 0, [&] {
        for (int i = 0; i < 1000; ++i)
        {
            Mappings().SetMappedParameterModel(source, i % 2 == 0 ? level : -1, 3);
            // The musician bends the first row's curve: the processing side applies it again.
            mController->Face().SetParamData(11, Mappings().GetMacros()[0].mRows[0].mCurveY[1],
                                             ParamValue(i % 2 == 0 ? 0.5f : 1.0f));
        }
    });
    EXPECT_EQ(processed.allocations, 0);
    EXPECT_GE(processed.rounds, 1000);
    EXPECT_GT(processed.reapplied, 0);
}

TEST_F(MacroMappingsController, APresetLoadedFromAnotherThreadAsTheBrowserLoadsItDrivesItsRowsDestinations)
{
    // A preset whose third row maps the macro to Level, saved by another instance.
    const std::uint32_t source = Id("__Macro1");
    const controllertest::ModelController other("Macro Host");
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        other.Face().GetParamMappingMgr().SetMappedParameterModel(source, static_cast<std::int32_t>(Id("Level")), 2);
    });
    Quilvane::JuceQuilvaneLib::PresetData preset = other.StateStore().BuildPresetDataFromParameters();
    preset.id.name = "Mapped";
    preset.id.packName = "User";

    std::vector<std::pair<std::uint32_t, float>> pairs;
    pairs.reserve(MappingSnapshot::kMaxDestinationsPerSource);
    mController->ProcessData().CollectMappedValues(0, source, 1.0f, pairs);
    ASSERT_EQ(pairs.size(), 2u);
    const std::int32_t applied = Mappings().GetApplyCount();
    // The browser's loader applies a preset on a thread of its own.
    std::thread loader([&] {
        EXPECT_TRUE(
            mController->Face().GetPresetManager()->Load(preset, Quilvane::JuceQuilvaneLib::PresetToLoadInfo{}));
    });
    loader.join();
    EXPECT_TRUE(controllertest::WaitFor([&] {
        Quilvane::WrapperLib::CallOnMessageThread([] {});
        pairs.clear();
        mController->ProcessData().CollectMappedValues(0, source, 1.0f, pairs);
        return pairs.size() == 3u;
    }));
    EXPECT_GT(Mappings().GetApplyCount(), applied);
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[2].first, Id("Level"));
    EXPECT_FLOAT_EQ(pairs[2].second, 1.0f);
    EXPECT_EQ(Mappings().GetRowDestination(Mappings().GetMacros()[0].mRows[2]), std::int32_t(Id("Level")));
}

TEST_F(MacroMappingsController, InAssignModeASelectedParameterFillsTheRowAfterTheLastMappedOne)
{
    const std::uint32_t source = Id("__Macro1");
    const MacroMappings& macro = Mappings().GetMacros()[0];
    const auto row = [&](int k) { return Mappings().GetRowDestination(macro.mRows[std::size_t(k)]); };
    const auto select = [&](std::uint32_t id) {
        Quilvane::WrapperLib::CallOnMessageThread(
            [&] { mController->Face().SetLastSelectedParameterId(static_cast<std::int32_t>(id), false, false); });
    };
    const auto assignMode = [&](bool on) {
        Quilvane::WrapperLib::CallOnMessageThread([&] { Mappings().SetMappingFlagParam(on); });
    };
    const std::int32_t level = static_cast<std::int32_t>(Id("Level"));

    // Outside the assign mode a selection maps nothing.
    select(Id("Level"));
    EXPECT_EQ(row(2), -1);

    // The macro itself and a row's own parameter are no destinations: nothing, the mode stays.
    assignMode(true);
    ASSERT_TRUE(Mappings().IsAssignModeOn());
    select(source);
    select(Id("Macro1_Mapped3_Amount"));
    EXPECT_EQ(row(2), -1);
    EXPECT_TRUE(Mappings().IsAssignModeOn());

    // A destination: the row after the default ones, published as the target; the mode ends.
    select(Id("Level"));
    EXPECT_EQ(row(0), std::int32_t(Id("Colour")));
    EXPECT_EQ(row(1), std::int32_t(Id("Cutoff")));
    EXPECT_EQ(row(2), level);
    EXPECT_FALSE(Mappings().IsAssignModeOn());
    EXPECT_FLOAT_EQ(mController->Face().GetParamFloat(Id("CurrentMapAssignTargetParamId")), static_cast<float>(level));
    std::vector<std::pair<std::uint32_t, float>> pairs;
    pairs.reserve(MappingSnapshot::kMaxDestinationsPerSource);
    mController->ProcessData().CollectMappedValues(0, source, 1.0f, pairs);
    ASSERT_EQ(pairs.size(), 3u);
    EXPECT_EQ(pairs[2].first, Id("Level"));
    EXPECT_FLOAT_EQ(pairs[2].second, 1.0f);

    // A destination the macro drives already keeps its one row.
    assignMode(true);
    select(Id("Level"));
    EXPECT_EQ(row(3), -1);

    // The last row, then none left: the mode stays on and nothing moves.
    select(Id("Drive"));
    EXPECT_EQ(row(3), std::int32_t(Id("Drive")));
    assignMode(true);
    select(Id("Width"));
    EXPECT_TRUE(Mappings().IsAssignModeOn());
    for (int k = 0; k < kRows; ++k)
        EXPECT_NE(row(k), std::int32_t(Id("Width"))) << k;
}

TEST_F(MacroMappingsController, ASelectorsChoiceMapsItsRowByNameAsOneUndoStepAndAnUnknownNameClearsIt)
{
    const MacroMappings& macro = Mappings().GetMacros()[0];
    const auto row = [&](int k) { return Mappings().GetRowDestination(macro.mRows[std::size_t(k)]); };
    // The family's destinations the instrument has, in the description's order, under
    // their display names; a name the instrument lacks is left out.
    const std::vector<SelectableDestination> offered = Mappings().GetSelectableDestinations("__Macro1", false);
    ASSERT_EQ(offered.size(), 2u);
    EXPECT_EQ(offered[0].mSlot, 0);
    EXPECT_EQ(offered[0].mName, "Colour");
    EXPECT_EQ(offered[1].mName, "Level");
    EXPECT_EQ(offered[1].mText, "Loudness");
    EXPECT_TRUE(Mappings().GetSelectableDestinations("Level", false).empty()) << "no macro, no destinations";
    EXPECT_EQ(Mappings().GetMacroNumber(Id("__Macro1")), 1);
    EXPECT_EQ(Mappings().GetMacroNumber(Id("Level")), 0);

    UndoSystem& undo = *mController->Face().GetUndoSystem();
    const std::size_t steps = undo.GetTransactionCount();
    bool mapped = false;
    Quilvane::WrapperLib::CallOnMessageThread(
        [&] { mapped = Mappings().SetMappedParameterByName("__Macro1", "Level", 2, 0); });
    EXPECT_TRUE(mapped);
    EXPECT_EQ(row(2), std::int32_t(Id("Level")));
    EXPECT_EQ(undo.GetTransactionCount(), steps + 1);
    // The same choice again changes nothing and records nothing.
    Quilvane::WrapperLib::CallOnMessageThread([&] { Mappings().SetMappedParameterByName("__Macro1", "Level", 2, 0); });
    EXPECT_EQ(undo.GetTransactionCount(), steps + 1);

    Quilvane::WrapperLib::CallOnMessageThread([&] { EXPECT_TRUE(undo.Undo()); });
    EXPECT_EQ(row(2), -1);
    Quilvane::WrapperLib::CallOnMessageThread([&] { EXPECT_TRUE(undo.Redo()); });
    EXPECT_EQ(row(2), std::int32_t(Id("Level")));

    // "-" (and any name the family does not offer) leaves the row without destination.
    for (const char* name : {"-", "Missing", "Drive"})
    {
        Quilvane::WrapperLib::CallOnMessageThread(
            [&] { Mappings().SetMappedParameterByName("__Macro1", "Level", 2, 0); });
        Quilvane::WrapperLib::CallOnMessageThread(
            [&] { mapped = Mappings().SetMappedParameterByName("__Macro1", name, 2, 0); });
        EXPECT_FALSE(mapped) << name;
        EXPECT_EQ(row(2), -1) << name;
    }
    // A row the macro does not have maps nothing.
    Quilvane::WrapperLib::CallOnMessageThread(
        [&] { mapped = Mappings().SetMappedParameterByName("__Macro1", "Level", kRows, 0); });
    EXPECT_FALSE(mapped);
}

// A selector that names a source, with an indirection, maps its row to what that source's row
// drives; without one, or when the source drives nothing, the row goes empty.
TEST_F(MacroMappingsController, ASourceNamedThroughAnIndirectionStandsForWhatItsRowDrives)
{
    const MacroMappings& macro = Mappings().GetMacros()[0];
    const auto row = [&](int k) { return Mappings().GetRowDestination(macro.mRows[std::size_t(k)]); };
    const auto choose = [&](const std::string& name, std::int32_t indirection) {
        bool mapped = false;
        Quilvane::WrapperLib::CallOnMessageThread(
            [&] { mapped = Mappings().SetMappedParameterByName("__Macro1", name, 2, indirection); });
        return mapped;
    };
    const auto knobDrives = [&](std::int32_t destination) {
        Quilvane::WrapperLib::CallOnMessageThread(
            [&] { Mappings().SetMappedParameterModel(Id("__Knob1"), destination, 0); });
    };
    const auto level = std::int32_t(Id("Level"));
    struct Case
    {
        const char* mWhat;
        std::int32_t mKnobDrives;
        const char* mName;
        std::int32_t mIndirection;
        bool mMapped;
        std::int32_t mRow;
    };
    const Case cases[] = {
        {"the knob through one indirection", level, "__Knob1", 1, true, level},
        {"the knob without indirection", level, "__Knob1", 0, false, -1},
        {"the knob driving nothing", -1, "__Knob1", 1, false, -1},
        {"a plain destination with an indirection", -1, "Level", 1, true, level},
        {"a name the family does not offer", -1, "Drive", 1, false, -1},
    };
    for (const Case& c : cases)
    {
        knobDrives(c.mKnobDrives);
        choose("-", 0);
        ASSERT_EQ(row(2), -1) << c.mWhat;
        EXPECT_EQ(choose(c.mName, c.mIndirection), c.mMapped) << c.mWhat;
        EXPECT_EQ(row(2), c.mRow) << c.mWhat;
    }
}

TEST_F(MacroMappingsController, ADestinationFollowsOneMacroRowAndTheRowItLeftIsAStepOfItsOwn)
{
    const MacroMappings& macro = Mappings().GetMacros()[0];
    const auto row = [&](int k) { return Mappings().GetRowDestination(macro.mRows[std::size_t(k)]); };
    const auto colour = std::int32_t(Id("Colour"));
    ASSERT_EQ(row(0), colour);
    // "Colour" chosen on row 2: row 0 lets it go, as a step of the edit history after the choice's.
    UndoSystem& undo = *mController->Face().GetUndoSystem();
    const std::size_t steps = undo.GetTransactionCount();
    Quilvane::WrapperLib::CallOnMessageThread([&] { Mappings().SetMappedParameterByName("__Macro1", "Colour", 2, 0); });
    EXPECT_EQ(row(2), colour);
    EXPECT_EQ(row(0), -1);
    EXPECT_EQ(undo.GetTransactionCount(), steps + 2);
    // The engine hears "Colour" from one row.
    std::vector<std::pair<std::uint32_t, float>> pairs;
    pairs.reserve(MappingSnapshot::kMaxDestinationsPerSource);
    mController->ProcessData().CollectMappedValues(0, Id("__Macro1"), 1.0f, pairs);
    EXPECT_EQ(std::count_if(pairs.begin(), pairs.end(), [&](const auto& pair) { return pair.first == Id("Colour"); }),
              1);
    // An undo or a redo, then which of rows 0 and 2 drives "Colour".
    const auto step = [&](bool redo, bool rowZeroHasColour) {
        Quilvane::WrapperLib::CallOnMessageThread([&] { EXPECT_TRUE(redo ? undo.Redo() : undo.Undo()); });
        EXPECT_EQ(row(0), rowZeroHasColour ? colour : -1);
        EXPECT_EQ(row(2), rowZeroHasColour ? -1 : colour);
    };
    // The emptying undone alone gives row 0 its destination back; its redo gives it to row 2 again,
    // not to no row.
    step(false, true);
    step(true, false);
    EXPECT_EQ(undo.GetTransactionCount(), steps + 2);
    // One undo gives row 0 its destination back, and takes it from row 2; the next one leaves that.
    step(false, true);
    step(false, true);
    step(true, false);

    // Across the parts: a part's macro row mapped to the part's parameter takes it from a main
    // part's row.
    const PartsTakeTheInstrument parts;
    const std::unique_ptr<controllertest::ModelController> instance = PartsTakeTheInstrument::InstanceWithParts();
    ParamMappingMgr& mappings = instance->Face().GetParamMappingMgr();
    const std::uint32_t partLevel = ParamIdInSlot(Id("Level"), 1);
    const MacroMappings& main = mappings.GetMacros()[0];
    const MacroMappings& part = mappings.GetSlotMappings(1)->mMacros[0];
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        mappings.SetMappedParameterModel(main.mSourceId, std::int32_t(partLevel), 3);
        ASSERT_EQ(mappings.GetSourceRowDestination(main, main.mRows[3]), std::int32_t(partLevel));
        mappings.SetMappedParameterModel(part.mSourceId, std::int32_t(partLevel), 0);
    });
    EXPECT_EQ(mappings.GetSourceRowDestination(part, part.mRows[0]), std::int32_t(partLevel));
    EXPECT_EQ(mappings.GetSourceRowDestination(main, main.mRows[3]), -1);
}

TEST_F(MacroMappingsController, TheMappedDestinationRecordHoldsTheIdAndTheFlagAsTwoLittleEndianWords)
{
    const std::uint32_t record = Id("MacroAssignedParamIdChanged");
    const auto bytes = [&] {
        const std::uint8_t* data = nullptr;
        std::uint32_t size = 0;
        EXPECT_TRUE(mController->MappingParams().GetParamBytes(record, data, size));
        return data != nullptr ? std::vector<unsigned char>(data, data + size) : std::vector<unsigned char>();
    };
    const std::uint32_t level = Id("Level");
    Quilvane::WrapperLib::CallOnMessageThread([&] { Mappings().PublishMappedDestination(std::int32_t(level), true); });
    EXPECT_EQ(bytes(), (std::vector<unsigned char>{static_cast<unsigned char>(level & 0xFF),
                                                   static_cast<unsigned char>((level >> 8) & 0xFF),
                                                   static_cast<unsigned char>((level >> 16) & 0xFF),
                                                   static_cast<unsigned char>(level >> 24), 1, 0, 0, 0}));
    // -1 clears every mark.
    Quilvane::WrapperLib::CallOnMessageThread([&] { Mappings().PublishMappedDestination(-1, false); });
    EXPECT_EQ(bytes(), (std::vector<unsigned char>{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}));
}

TEST_F(MacroMappingsController, TheSoundDesignersRepairSavesRowsOverZeroToOneAndKeepsTheDestinations)
{
    namespace sdm = Quilvane::JuceQuilvaneLib::SoundDesignManager;
    using Quilvane::JuceQuilvaneLib::PresetCheckResult;
    using Quilvane::JuceQuilvaneLib::PresetData;
    PresetManager& manager = *mController->Face().GetPresetManager();
    const std::string unmapped("\xff\xff\xff\xff", 4);
    struct Case
    {
        std::string name;
        bool colourMapped; // the default row 1 (Colour, 0 to 1) stays mapped
        float macroAfter;  // the macro's value in the repaired file
    };
    // Cutoff (0.5) alone on the macro: the macro takes its value. Beside Colour's row, which
    // the macro's value drives too, the macro keeps its own.
    const std::vector<Case> cases{{"Deep One", false, 0.5f}, {"Deep Two", true, 0.3f}};
    // The database's first fill is over before presets are added to it.
    ASSERT_TRUE(controllertest::WaitFor([&] { return !manager.RequireBrowserController().IsFillRunning(); }));
    for (const Case& c : cases)
    {
        PresetData preset = mController->StateStore().BuildPresetDataFromParameters();
        preset.id.name = c.name;
        preset.id.packName = "Glass Pack";
        preset.id.instrumentIndex = Quilvane::JuceQuilvaneLib::InstrumentCatalog::kProductIndex;
        preset.id.isFactory = true;
        preset.id.type = "Bass";
        preset.id.subtype = "Sub Bass";
        preset.id.soundDesigner = "Mira Solberg";
        preset.id.instrumentVersion = "1.0";
        if (!c.colourMapped)
            preset.textValues["Macro1_Mapped1"] = unmapped;
        preset.values["__Macro1"] = 0.3f;
        preset.values["Cutoff"] = 0.5f;
        preset.values["Macro1_Mapped2_RangeStart"] = -0.25f;
        preset.values["Macro1_Mapped2_RangeEnd"] = 1.75f;
        bool saved = false;
        Quilvane::WrapperLib::CallOnMessageThread([&] { saved = manager.SaveToFileFromFullPath(preset, 0, true, 0); });
        ASSERT_TRUE(saved) << c.name;
    }
    const boost::filesystem::path pack =
        boost::filesystem::path(manager.GetPresetFolder()) / "Orvella/Factory/Glass Pack";

    sdm::SoundDesignerModeController designer(manager, Quilvane::JuceQuilvaneLib::InstrumentCatalog::kProductIndex,
                                              nullptr);
    designer.SelectBank("Glass Pack");
    const auto validate = [&] {
        designer.RunJob([&] { designer.ValidatePack(); }, true);
        EXPECT_TRUE(controllertest::WaitFor([&] { return designer.GetJobState() == sdm::JobState::Finished; }));
        Quilvane::WrapperLib::CallOnMessageThread([&] { designer.ReportFinishedJob(); });
        return designer.CopyResults().second;
    };
    const Quilvane::JuceQuilvaneLib::PresetCheckResultContainer found = validate();
    // The row's start and its end, in each preset.
    ASSERT_EQ(found.Count(12), 4u);
    for (const Case& c : cases)
    {
        const std::vector<PresetCheckResult>& entries = found.GetResults().at(12);
        const auto entry = std::find_if(entries.begin(), entries.end(),
                                        [&](const PresetCheckResult& e) { return e.preset.id.name == c.name; });
        ASSERT_NE(entry, entries.end()) << c.name;
        EXPECT_EQ(entry->message.rfind("Macro1_Mapped2_RangeStart -0.250000 in ", 0), 0u) << entry->message;
        PresetCheckResult result = *entry;
        bool repaired = false;
        bool saved = false;
        controllertest::RecordingHandler handler;
        mController->Edit().setComponentHandler(&handler);
        Quilvane::WrapperLib::CallOnMessageThread([&] {
            repaired = designer.ApplyAutomaticFix(result);
            saved = designer.SaveFixedPreset(result, true);
        });
        mController->Edit().setComponentHandler(nullptr);
        EXPECT_TRUE(repaired) << c.name;
        // A macro the repair moved is one whole edit of the host's, so that the processing
        // side the host feeds plays from it; a macro left where it was is none.
        {
            using Call = controllertest::RecordingHandler::Call;
            const std::uint32_t macroId = Id("__Macro1");
            std::vector<Call> heard;
            for (const Call& call : handler.mCalls)
                if (call.mId == macroId)
                    heard.push_back(call);
            const std::vector<Call> expected =
                c.macroAfter != 0.3f
                    ? std::vector<Call>{{'b', macroId, 0.0}, {'p', macroId, double(c.macroAfter)}, {'e', macroId, 0.0}}
                    : std::vector<Call>{};
            EXPECT_EQ(heard, expected) << c.name;
            controllertest::ExpectWholeEdits(handler);
        }
        EXPECT_TRUE(saved) << c.name;
        EXPECT_EQ(designer.GetStatus().first, "Fixed " + c.name);

        PresetData reread;
        ASSERT_TRUE(Quilvane::JuceQuilvaneLib::ReadPresetFile(reread, pack / c.name, 0)) << c.name;
        EXPECT_EQ(reread.id.name, c.name);
        EXPECT_FLOAT_EQ(reread.values.at("Macro1_Mapped2_RangeStart"), 0.0f) << c.name;
        EXPECT_FLOAT_EQ(reread.values.at("Macro1_Mapped2_RangeEnd"), 1.0f) << c.name;
        EXPECT_FLOAT_EQ(reread.values.at("Macro1_Mapped2_Amount"), 1.0f) << c.name;
        EXPECT_FLOAT_EQ(reread.values.at("Macro1_Mapped2_Base"), 0.0f) << c.name;
        EXPECT_FLOAT_EQ(reread.values.at("Cutoff"), 0.5f) << c.name;
        EXPECT_FLOAT_EQ(reread.values.at("__Macro1"), c.macroAfter) << c.name;
        // The row still drives Cutoff.
        const std::string& row = reread.textValues.at("Macro1_Mapped2");
        std::int32_t destination = -1;
        ASSERT_GE(row.size(), sizeof destination);
        std::memcpy(&destination, row.data(), sizeof destination);
        EXPECT_EQ(destination, std::int32_t(Id("Cutoff"))) << c.name;
    }
    // Nothing left to repair: validated again, the rows pass; a repair finds nothing to do.
    const Quilvane::JuceQuilvaneLib::PresetCheckResultContainer after = validate();
    EXPECT_EQ(after.Count(12), 0u);
    PresetCheckResult again;
    again.code = 12;
    ASSERT_TRUE(Quilvane::JuceQuilvaneLib::ReadPresetFile(again.preset, pack / "Deep One", 0));
    bool repaired = true;
    Quilvane::WrapperLib::CallOnMessageThread([&] { repaired = designer.ApplyAutomaticFix(again); });
    EXPECT_FALSE(repaired);
    // One row per preset, at its file.
    if (!testsupport::HaveTool("sqlite3") && std::getenv("CI") == nullptr)
        return;
    std::istringstream rows(testsupport::CommandOutput(
        "sqlite3 " + testsupport::ShellQuote(manager.RequireBrowserController().GetDatabasePath()) +
        " 'SELECT file_path FROM Preset_Id ORDER BY file_path;'"));
    std::vector<std::string> paths;
    for (std::string line; std::getline(rows, line);)
        paths.push_back(line);
    ASSERT_EQ(paths.size(), cases.size());
    for (std::size_t k = 0; k < cases.size(); ++k)
    {
        std::error_code missing;
        EXPECT_TRUE(std::filesystem::equivalent(paths[k], (pack / cases[k].name).string(), missing)) << paths[k];
    }
    // Each row keeps its own designer, type and subtype.
    EXPECT_EQ(testsupport::CommandOutput(
                  "sqlite3 " + testsupport::ShellQuote(manager.RequireBrowserController().GetDatabasePath()) +
                  " 'SELECT pi.name, sd.name, t.name, st.name FROM Preset_Id pi LEFT JOIN Sound_Designers sd ON "
                  "sd.key_id = pi.sound_designer LEFT JOIN Types_V2 t ON t.key_id = pi.type_v2 LEFT JOIN Subtypes_V2 "
                  "st ON st.key_id = pi.subtype_v2 ORDER BY pi.name;'"),
              "Deep One|Mira Solberg|Bass|Sub Bass\nDeep Two|Mira Solberg|Bass|Sub Bass\n");
}

TEST_F(MacroMappingsController, TheAssignTargetIsASingleRowSourceThatTheSelectedParameterFills)
{
    const auto id = [&](const char* name) { return static_cast<std::int32_t>(Id(name)); };
    const auto published = [&] { return mController->Face().GetParamFloat(Id("CurrentMapAssignTargetParamId")); };
    const auto select = [&](std::int32_t target, bool publish) {
        std::int32_t chosen = -2;
        Quilvane::WrapperLib::CallOnMessageThread([&] { chosen = Mappings().SelectAssignTarget(target, publish); });
        return chosen;
    };
    // No target: none, none published; a macro (many rows) and a plain parameter are none either.
    struct Case
    {
        const char* name;
        std::int32_t expected;
    };
    for (const Case& c : {Case{nullptr, -1}, Case{"__Macro1", -1}, Case{"Level", -1}, Case{"__Slot1", id("__Slot1")}})
    {
        Quilvane::WrapperLib::CallOnMessageThread([&] { Mappings().PublishAssignTarget(id("Drive")); });
        EXPECT_EQ(select(c.name != nullptr ? id(c.name) : -1, true), c.expected) << (c.name ? c.name : "-1");
        EXPECT_EQ(Mappings().GetAssignTarget(), c.expected);
        // A target without destination publishes none.
        EXPECT_FLOAT_EQ(published(), -1.0f) << (c.name ? c.name : "-1");
    }
    // A control that is no target and leads nowhere takes the first free target slot and
    // is mapped to it; the next time it leads there.
    EXPECT_EQ(select(id("__Knob1"), false), id("__Slot1"));
    EXPECT_EQ(Mappings().GetSourcesMappedTo(id("__Slot1")), std::vector<std::uint32_t>{Id("__Knob1")});
    EXPECT_EQ(select(-1, false), -1);
    EXPECT_EQ(select(id("__Knob1"), false), id("__Slot1"));
    EXPECT_TRUE(Mappings().CanBecomeAssignTarget(id("__Slot1")));
    EXPECT_FALSE(Mappings().CanBecomeAssignTarget(id("__Knob1"))) << "its row drives a source";
    EXPECT_FALSE(Mappings().CanBecomeAssignTarget(id("Level"))) << "no source";

    // In assign mode the selected parameter fills the target's row, keeps its value and
    // the mode ends; the macro's rows stay as they were.
    const std::int32_t level = id("Level");
    const float before = mController->Face().GetParamFloat(Id("Level"));
    Quilvane::WrapperLib::CallOnMessageThread([&] { Mappings().SetMappingFlagParam(true); });
    Quilvane::WrapperLib::CallOnMessageThread(
        [&] { mController->Face().SetLastSelectedParameterId(level, false, false); });
    EXPECT_EQ(Mappings().GetSourcesMappedTo(level), std::vector<std::uint32_t>{Id("__Slot1")});
    EXPECT_FALSE(Mappings().IsAssignModeOn());
    EXPECT_FLOAT_EQ(published(), static_cast<float>(level));
    EXPECT_FLOAT_EQ(mController->Face().GetParamFloat(Id("Level")), before);
    const MacroMappings& macro = Mappings().GetMacros()[0];
    for (int k = 2; k < kRows; ++k)
        EXPECT_EQ(Mappings().GetRowDestination(macro.mRows[std::size_t(k)]), -1) << k;
    // Published again, the target shows its destination; the slot's row drives it.
    EXPECT_EQ(select(id("__Slot1"), true), id("__Slot1"));
    EXPECT_FLOAT_EQ(published(), static_cast<float>(level));
    std::vector<std::pair<std::uint32_t, float>> pairs;
    pairs.reserve(MappingSnapshot::kMaxDestinationsPerSource);
    mController->ProcessData().CollectMappedValues(0, Id("__Slot1"), 1.0f, pairs);
    ASSERT_EQ(pairs.size(), 1u);
    EXPECT_EQ(pairs[0].first, Id("Level"));
    EXPECT_FLOAT_EQ(pairs[0].second, 1.0f);
    // A control that drives a macro leads the assignment to the macro's rows.
    Quilvane::WrapperLib::CallOnMessageThread(
        [&] { Mappings().SetMappedParameterModel(Id("__Slot2"), id("__Macro1"), -1); });
    EXPECT_TRUE(Mappings().MapsToMacro(id("__Slot2")));
    EXPECT_FALSE(Mappings().MapsToMacro(id("__Slot1")));
}

TEST_F(MacroMappingsController, ARowsChooserStartsTheAssignmentThatFillsTheMacrosRowAfterItsLastMappedOne)
{
    const MacroMappings& macro = Mappings().GetMacros()[0];
    const auto row = [&](int k) { return Mappings().GetRowDestination(macro.mRows[std::size_t(k)]); };
    const std::int32_t source = static_cast<std::int32_t>(Id("__Macro1"));
    const std::int32_t colour = static_cast<std::int32_t>(Id("Colour"));
    std::int32_t shown = -2;
    Quilvane::WrapperLib::CallOnMessageThread([&] { shown = Mappings().StartAssignment(Id("__Macro1")); });
    // The macro is the target; its first row's destination is what the controls show.
    EXPECT_TRUE(Mappings().IsAssignModeOn());
    EXPECT_EQ(Mappings().GetAssignTarget(), source);
    EXPECT_EQ(shown, colour);
    EXPECT_FLOAT_EQ(mController->Face().GetParamFloat(Id("CurrentMapAssignTargetParamId")), static_cast<float>(colour));
    // A cleared row in between stays free: the row after the last mapped one is filled.
    Quilvane::WrapperLib::CallOnMessageThread([&] { Mappings().SetMappedParameterModel(Id("__Macro1"), -1, 0); });
    Quilvane::WrapperLib::CallOnMessageThread(
        [&] { mController->Face().SetLastSelectedParameterId(static_cast<std::int32_t>(Id("Level")), false, false); });
    EXPECT_EQ(row(0), -1);
    EXPECT_EQ(row(1), std::int32_t(Id("Cutoff")));
    EXPECT_EQ(row(2), std::int32_t(Id("Level")));
    EXPECT_FALSE(Mappings().IsAssignModeOn());
    // A macro without a first row's destination starts with no target: still its rows fill.
    Quilvane::WrapperLib::CallOnMessageThread([&] { shown = Mappings().StartAssignment(Id("__Macro1")); });
    EXPECT_EQ(shown, -1);
    EXPECT_EQ(Mappings().GetAssignTarget(), -1);
    Quilvane::WrapperLib::CallOnMessageThread(
        [&] { mController->Face().SetLastSelectedParameterId(static_cast<std::int32_t>(Id("Drive")), false, false); });
    EXPECT_EQ(row(3), std::int32_t(Id("Drive")));
}

TEST_F(MacroMappingsController, AnotherMacroChosenByTheMusicianLeavesNoTargetAndTheProgramsOwnChoiceKeepsIt)
{
    const std::uint32_t edited = Id("Macro Edited");
    const auto published = [&] { return mController->Face().GetParamFloat(Id("CurrentMapAssignTargetParamId")); };
    const float level = static_cast<float>(Id("Level"));
    for (const auto& [source, kept] : std::vector<std::pair<std::int32_t, bool>>{{2, true}, {8, true}, {11, false}})
    {
        Quilvane::WrapperLib::CallOnMessageThread([&, source = source] {
            Mappings().PublishAssignTarget(static_cast<std::int32_t>(level));
            mController->Face().SetParamData(source, edited, ParamValue(0.0f));
        });
        EXPECT_FLOAT_EQ(published(), kept ? level : -1.0f) << source;
    }
}

TEST(MacroSlotReloadFlags, APresetsStoredContentDecidesWhatEachSlotsLoadRebuilds)
{
    using Quilvane::JuceQuilvaneLib::PresetData;
    struct Case
    {
        const char* what;
        std::uint32_t loadedPart;
        std::uint32_t slot;
        float hardwareMappingChanged;
        std::function<void(PresetData&)> fill;
        bool mappings, macros, oddRows, content;
    };
    const std::vector<Case> cases = {
        {"a fresh single preset without macro content", 0, 0, 0.0f, [](PresetData&) {}, true, true, true, false},
        {"a macro moved", 0, 0, 0.0f, [](PresetData& p) { p.values["__Macro2"] = 0.3f; }, true, false, true, true},
        {"a macro row stored", 0, 0, 0.0f, [](PresetData& p) { p.textValues["Macro3_Mapped7"] = StoredRow(5); }, true,
         false, true, true},
        {"only empty rows stored", 0, 0, 0.0f, [](PresetData& p) { p.textValues["Macro3_Mapped7"] = StoredRow(-1); },
         true, true, true, false},
        {"a part's hardware row in the host's state", 0, 1, 0.0f,
         [](PresetData& p) {
             p.id.fromState = true;
             p.textValues["_Slot1___HW_Mapped__4"] = StoredRow(12);
         },
         false, false, false, false},
        {"the host's state after a hardware mapping change", 0, 0, 1.0f, [](PresetData& p) { p.id.fromState = true; },
         false, true, false, false},
        {"a multi preset's other part", 2, 1, 0.0f, [](PresetData& p) { p.id.mode = 1; }, false, false, true, false},
        {"a multi preset's loaded part", 2, 2, 0.0f,
         [](PresetData& p) {
             p.id.mode = 1;
             p.values["_Slot2___Macro1"] = 0.5f;
         },
         true, false, true, true},
    };
    // The mapping pass reads only the slot's named values (SlotReloadNames) of the current
    // parameters, through the record host's filter of the whole record: the same flags.
    struct WholeRecord : IPresetRecordHost
    {
        PresetData mRecord;
        std::int32_t ApplyPresetRecord(const PresetData&) override { return 1; }
        PresetData BuildPresetDataFromParameters() override { return mRecord; }
    };
    for (const Case& c : cases)
    {
        PresetData preset;
        c.fill(preset);
        WholeRecord whole;
        whole.mRecord = preset;
        PresetData named = whole.ReadPresetValues(ParamMappingMgr::SlotReloadNames({c.slot}));
        named.id = preset.id;
        for (const auto& [from, record] : {std::pair<const char*, const PresetData*>{"the whole record", &preset},
                                           {"the slot's named values", &named}})
        {
            bool content = false;
            const ParamMappingMgr::SlotReloadFlags flags = ParamMappingMgr::ComputeSlotReloadFlags(
                *record, c.loadedPart, c.slot, c.hardwareMappingChanged, content);
            EXPECT_EQ(flags.mLoadMappings, c.mappings) << c.what << ", from " << from;
            EXPECT_EQ(flags.mLoadMacros, c.macros) << c.what << ", from " << from;
            EXPECT_EQ(flags.mLoadOddHardwareRows, c.oddRows) << c.what << ", from " << from;
            EXPECT_EQ(content, c.content) << c.what << ", from " << from;
        }
    }
}

TEST(MacroSlotReloadFlags, TheSlotsNamesAreItsMacrosValuesAndRowsAndAPartsHardwareRows)
{
    const std::vector<std::string> main = ParamMappingMgr::SlotReloadNames({0});
    ASSERT_EQ(main.size(), 4u * 33u);
    EXPECT_EQ(main.front(), "__Macro1");
    EXPECT_EQ(main[1], "Macro1_Mapped1");
    EXPECT_EQ(main.back(), "Macro4_Mapped32");
    const std::vector<std::string> parts = ParamMappingMgr::SlotReloadNames({1, 2});
    ASSERT_EQ(parts.size(), 2u * (4u * 33u + 20u));
    EXPECT_EQ(parts.front(), "_Slot1___Macro1");
    EXPECT_EQ(parts[4 * 33], "_Slot1___HW_Mapped__0");
    EXPECT_EQ(parts.back(), "_Slot2___HW_Mapped__19");
}

TEST_F(MacroMappingsController, NamedValuesReadAreThoseTheWholeRecordHoldsUnderTheNames)
{
    using Quilvane::JuceQuilvaneLib::PresetData;
    // Every parameter's name (saved in the state or not, MIDI relays among them), the mapping
    // pass's names and a name no parameter has.
    const ParameterDescriptors* set = InstrumentParamDescArray::GetInstance()->FindDescriptorSet(
        static_cast<std::uint32_t>(mController->HostParamsHost().GetSlotRecords()[0].mInstrumentIndex));
    ASSERT_NE(set, nullptr);
    std::vector<std::string> names = ParamMappingMgr::SlotReloadNames({0, 1, 2});
    for (const ParameterDescriptor& descriptor : set->mVstParamDescriptors)
        names.push_back(descriptor.mName);
    for (const ParameterDescriptor& descriptor : set->mInternalParamDescriptors)
        names.push_back(descriptor.mName);
    names.push_back("NoSuchParameter");
    const std::vector<std::string> mapping = ParamMappingMgr::SlotReloadNames({0});
    const std::uint32_t source = Id("__Macro1");
    const std::vector<std::pair<const char*, std::function<void()>>> states = {
        {"a fresh instance", [] {}},
        {"a row mapped and the macro moved",
         [&] {
             Mappings().SetMappedParameterModel(source, static_cast<std::int32_t>(Id("Level")), 2);
             mController->Face().SetParamData(11, source, ParamValue(0.75f));
         }},
        {"rows cleared and values set", [&] {
             Mappings().SetMappedParameterModel(source, -1, 0);
             Mappings().SetMappedParameterModel(source, -1, 1);
             mController->Face().SetParamData(11, Id("Cutoff"), ParamValue(0.125f));
             Mappings().SetMappedParameterModel(Id("__Knob1"), static_cast<std::int32_t>(Id("Drive")), 0);
         }}};
    for (const auto& [what, change] : states)
    {
        Quilvane::WrapperLib::CallOnMessageThread([&, &what = what, &change = change] {
            change();
            ControllerStateStore& store = mController->StateStore();
            const PresetData whole = store.BuildPresetDataFromParameters();
            ASSERT_GT(whole.values.size(), 5u) << what;
            ASSERT_GT(whole.textValues.size(), 5u) << what;
            // The store's own reading and the record host's filter of the whole record.
            for (const PresetData& read :
                 {store.ReadPresetValues(names), store.IPresetRecordHost::ReadPresetValues(names)})
            {
                EXPECT_EQ(read.values, whole.values) << what;
                EXPECT_EQ(read.textValues, whole.textValues) << what;
            }
            PresetData expected;
            for (const std::string& name : mapping)
            {
                if (whole.values.count(name) != 0)
                    expected.values[name] = whole.values.at(name);
                if (whole.textValues.count(name) != 0)
                    expected.textValues[name] = whole.textValues.at(name);
            }
            const PresetData read = store.ReadPresetValues(mapping);
            EXPECT_EQ(read.values, expected.values) << what;
            EXPECT_EQ(read.textValues, expected.textValues) << what;
            EXPECT_FALSE(read.values.empty()) << what;
            EXPECT_FALSE(read.textValues.empty()) << what;
        });
    }
}

TEST_F(MacroMappingsController, ThePresetsIdentityChoosesTheSlotsReloadedAndTheSlotShown)
{
    using Quilvane::JuceQuilvaneLib::PresetDataId;
    const auto part = [](std::int32_t instrument) {
        PresetDataId id;
        id.instrumentIndex = instrument;
        return id;
    };
    struct Case
    {
        const char* what;
        std::int32_t instrument;
        std::int32_t mode;
        std::vector<PresetDataId> parts;
        std::uint32_t loadedPart;
        std::uint32_t shown;
        int slotsLoaded;
    };
    const std::vector<Case> cases = {
        {"this instrument's own preset", std::int32_t(controllertest::kProduct), 0, {}, 0, 0, 1},
        {"a single preset of the player with its first part", 60, 0, {part(5)}, 0, 1, 1},
        {"a single preset of the player with its second part", 60, 0, {part(0), part(7)}, 0, 2, 1},
        {"an empty second part loaded", 60, 1, {part(5), part(0)}, 2, 1, 1},
        {"a part of a multi preset of two parts", 60, 1, {part(5), part(7)}, 1, 0, 3},
        {"a multi preset of the older player", 1, 1, {part(5), part(7)}, 0, 0, 3},
    };
    for (const Case& c : cases)
    {
        int loaded = 0;
        Quilvane::WrapperLib::CallOnMessageThread([&] {
            Quilvane::JuceQuilvaneLib::PresetData identity =
                mController->Face().GetPresetManager()->GetCurrentPresetIdentity();
            identity.id.instrumentIndex = c.instrument;
            identity.id.mode = c.mode;
            identity.parts = c.parts;
            mController->Face().GetPresetManager()->SetCurrentPresetData(identity);
            Mappings().ApplyPresetMappings(c.loadedPart, [&] { ++loaded; });
        });
        EXPECT_EQ(loaded, c.slotsLoaded) << c.what;
        EXPECT_EQ(Mappings().GetCurrentSlot(), c.shown) << c.what;
    }
    // The main part's rows are still the preset's.
    EXPECT_EQ(Mappings().GetRowDestination(Mappings().GetMacros()[0].mRows[0]), std::int32_t(Id("Colour")));
    EXPECT_TRUE(Mappings().IsMappingModified());
}

TEST_F(MacroMappingsController, AMultiPresetOfAnOlderReleaseHasItsRowsSlotIdsConverted)
{
    testsupport::LogLinesCapture log({"common"});
    struct Case
    {
        std::int32_t mode;
        const char* lastVersion;
        std::int32_t stored;
        std::int32_t loaded;
    };
    const std::vector<Case> cases = {
        {1, "5.1.9", 1 * 60000 + 5, 1 * 1000000 + 5},
        {1, "", 2 * 60000 + 7, 2 * 1000000 + 7},
        {1, "5.1.9", std::int32_t(0x80000000u | 120000u), std::int32_t(0x80000000u | 2000000u)},
        // An id left alone that names no parameter of the main part is emptied, logged with the
        // id as stored.
        {1, "5.1.9", 180000, -1},
        {1, "5.2.0", 1 * 60000 + 5, -1},
        {0, "5.1.9", 1 * 60000 + 5, -1},
        {1, "5.2.0", 3000001, -1},
    };
    const MacroMappings& macro = Mappings().GetMacros()[0];
    std::int32_t loads = 0;
    for (const Case& c : cases)
    {
        Quilvane::JuceQuilvaneLib::PresetData preset = mController->StateStore().BuildPresetDataFromParameters();
        preset.id.name = "Older";
        preset.id.packName = "User";
        preset.id.mode = c.mode;
        preset.id.pwVersionLast = c.lastVersion;
        preset.textValues["Macro1_Mapped3"] = StoredRow(c.stored);
        ++loads;
        std::thread loader([&] {
            EXPECT_TRUE(
                mController->Face().GetPresetManager()->Load(preset, Quilvane::JuceQuilvaneLib::PresetToLoadInfo{}));
        });
        loader.join();
        EXPECT_TRUE(controllertest::WaitFor([&] {
            Quilvane::WrapperLib::CallOnMessageThread([] {});
            return Mappings().GetApplyCount() >= loads && Mappings().GetRowDestination(macro.mRows[2]) == c.loaded;
        })) << c.lastVersion
            << " " << c.stored << " gave " << Mappings().GetRowDestination(macro.mRows[2]);
        // The other rows are the preset's as they were.
        EXPECT_EQ(Mappings().GetRowDestination(macro.mRows[0]), std::int32_t(Id("Colour")));
    }
    if (log.Active())
    {
        EXPECT_EQ(log.LinesWith("Incorrect mapped id 3000001 on slot 0 mapping_family Macro1_Mapped idx 2").size(), 1u);
        EXPECT_EQ(log.LinesWith("Mapped Param Id not found 180000").size(), 1u);
        EXPECT_EQ(log.LinesWith("Mapped Param Id not found 60005").size(), 2u);
        EXPECT_EQ(log.LinesWith("Mapped Param Id not found").size(), 3u);
    }
}

TEST_F(MacroMappingsController, AMacroIndexBeyondTheMacrosLoadsNothingAndTheMacroNamedGetsItsDefaultRows)
{
    testsupport::LogLinesCapture log({"parameters"});
    const MacroMappings& macro = Mappings().GetMacros()[0];
    const std::int32_t level = static_cast<std::int32_t>(Id("Level"));
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        Mappings().SetMappedParameterModel(Id("__Macro1"), level, 0);
        Mappings().LoadCurrentSlot(2, false, false, false, 0, 5, true);
    });
    EXPECT_EQ(Mappings().GetRowDestination(macro.mRows[0]), level);
    EXPECT_EQ(Mappings().GetRowDestination(macro.mRows[1]), std::int32_t(Id("Cutoff")));
    if (log.Active())
    {
        EXPECT_EQ(log.LinesWith("macro index 5 out of range").size(), 1u);
    }
    // Without a filter nothing is rebuilt; with the macro's index its default rows return.
    Quilvane::WrapperLib::CallOnMessageThread([&] { Mappings().LoadCurrentSlot(2, false, false, false, 0, 0, false); });
    EXPECT_EQ(Mappings().GetRowDestination(macro.mRows[0]), level);
    Quilvane::WrapperLib::CallOnMessageThread([&] { Mappings().LoadCurrentSlot(2, false, false, false, 0, 0, true); });
    EXPECT_EQ(Mappings().GetRowDestination(macro.mRows[0]), std::int32_t(Id("Colour")));
    EXPECT_EQ(Mappings().GetRowDestination(macro.mRows[1]), std::int32_t(Id("Cutoff")));
}

TEST_F(MacroMappingsController, AMultiPresetsPartRowsDriveTheirOwnPartAndAPartClearedOrSwappedLeavesTheOthersRows)
{
    ASSERT_NO_FATAL_FAILURE(LoadTwoPartMulti());
    const controllertest::ModelController& fresh = *mParts;
    ParamMappingMgr& mappings = fresh.Face().GetParamMappingMgr();

    // What the engine hears of a move of each part's macro: its own part's destination only.
    const auto moved = [&](std::uint32_t slot, float value, const char* source = "__Macro1") {
        std::vector<std::pair<std::uint32_t, float>> pairs;
        pairs.reserve(MappingSnapshot::kMaxDestinationsPerSource);
        fresh.ProcessData().CollectMappedValues(slot, InSlot(source, slot), value, pairs);
        return pairs;
    };
    using Pairs = std::vector<std::pair<std::uint32_t, float>>;
    EXPECT_EQ(moved(2, 1.0f), (Pairs{{InSlot("Cutoff", 2), 0.75f}}));
    EXPECT_EQ(moved(2, 0.5f), (Pairs{{InSlot("Cutoff", 2), 0.5f}}));
    EXPECT_EQ(moved(1, 1.0f), (Pairs{{InSlot("Level", 1), 1.0f}}));
    EXPECT_EQ(moved(2, 0.5f, "__Knob1"), (Pairs{{InSlot("Drive", 2), 0.5f}}));
    // A part's row edited (its range end brought in) is what the engine hears at once.
    const std::uint32_t partRangeEnd = mappings.GetSlotMappings(2)->mMacros[0].mRows[0].mRangeEnd;
    Quilvane::WrapperLib::CallOnMessageThread([&] { fresh.Face().SetParamData(11, partRangeEnd, ParamValue(0.5f)); });
    EXPECT_EQ(moved(2, 1.0f), (Pairs{{InSlot("Cutoff", 2), 0.5f}}));
    Quilvane::WrapperLib::CallOnMessageThread([&] { fresh.Face().SetParamData(11, partRangeEnd, ParamValue(0.75f)); });
    EXPECT_EQ(moved(2, 1.0f), (Pairs{{InSlot("Cutoff", 2), 0.75f}}));
    EXPECT_TRUE(moved(1, 0.5f, "__Knob1").empty());
    EXPECT_TRUE(moved(0, 0.5f, "__Knob1").empty());
    // The main part keeps its own rows, on its own parameters.
    const Pairs main = moved(0, 1.0f);
    ASSERT_FALSE(main.empty());
    for (const auto& [destination, value] : main)
        EXPECT_EQ(SlotOfParamId(destination), 0u) << destination;

    // The processing side reads part 2's rows, and the values of its bent curve, without
    // allocating while the message thread re-maps them (a second row on and off) and bends the
    // first row's curve; a part's row refuses another part's parameter.
    {
        const ProcessingRounds processed = ProcessingRoundsWhile(fresh, 2, InSlot("__Macro1", 2), 2, [&] {
            for (int i = 0; i < 1000; ++i)
            {
                mappings.SetMappedParameterModel(InSlot("__Macro1", 2),
                                                 i % 2 == 0 ? std::int32_t(InSlot("Width", 2)) : -1, 1);
                // The part's first row bent: its pass applies it again.
                fresh.Face().SetParamData(11, mappings.GetSlotMappings(2)->mMacros[0].mRows[0].mCurveY[1],
                                          ParamValue(i % 2 == 0 ? 0.5f : 1.0f));
            }
            mappings.SetMappedParameterModel(InSlot("__Macro1", 2), std::int32_t(InSlot("Width", 1)), 1);
        });
        EXPECT_EQ(processed.allocations, 0);
        EXPECT_GE(processed.rounds, 1000);
    }
    EXPECT_EQ(moved(2, 1.0f), (Pairs{{InSlot("Cutoff", 2), 0.75f}}));

    // Part 1 emptied: its macro drives nothing, part 2's rows stay.
    Quilvane::WrapperLib::CallOnMessageThread([&] { fresh.ReloadSlotParameters(1, 0); });
    EXPECT_TRUE(moved(1, 1.0f).empty());
    EXPECT_EQ(moved(2, 1.0f), (Pairs{{InSlot("Cutoff", 2), 0.75f}}));
    EXPECT_EQ(moved(2, 0.5f, "__Knob1"), (Pairs{{InSlot("Drive", 2), 0.5f}}));
    // Part 1 takes the instrument again through the alternates (its rows as fresh as its
    // parameters) and the records swap: part 2's rows stay.
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        fresh.Face().GetPresetManager()->mLoadMode = 1;
        fresh.ReloadSlotParameters(1, static_cast<std::int32_t>(controllertest::kProduct));
        fresh.Face().GetPresetManager()->mLoadMode = 0;
        fresh.SwapAlternateSlot(1, true);
    });
    EXPECT_EQ(mappings.GetSlotInstrument(1), std::int32_t(controllertest::kProduct));
    EXPECT_EQ(mappings.GetSlotMappings(1)->mMacros.size(), 1u);
    EXPECT_TRUE(moved(1, 1.0f).empty());
    EXPECT_EQ(moved(2, 1.0f), (Pairs{{InSlot("Cutoff", 2), 0.75f}}));
}

TEST_F(MacroMappingsController, APresetLoadOfOneSlotBringsThePlainAmountsOfEverySlotToTheirRanges)
{
    ASSERT_NO_FATAL_FAILURE(LoadTwoPartMulti());
    const controllertest::ModelController& fresh = *mParts;
    ParamMappingMgr& mappings = fresh.Face().GetParamMappingMgr();
    // Part 2's macro row spans 0.25 to 0.75; its amount becomes a plain one again.
    const MappingRow& row = mappings.GetSlotMappings(2)->mMacros[0].mRows[0];
    const auto amount = [&] { return fresh.Face().GetParamFloat(row.mAmount); };
    ASSERT_FLOAT_EQ(amount(), 0.75f);
    // The loads below work on the active slot, which is another one.
    ASSERT_NE(mappings.GetActiveSlot(), 2u);
    for (const float plain : {1.0f, 0.5f})
    {
        Quilvane::WrapperLib::CallOnMessageThread(
            [&] { fresh.Face().SetParamData(11, row.mAmount, ParamValue(plain)); });
        // A load of the main slot that is no preset's load leaves it.
        Quilvane::WrapperLib::CallOnMessageThread(
            [&] { mappings.LoadCurrentSlot(2, false, false, false, 0, 0, false); });
        EXPECT_FLOAT_EQ(amount(), plain);
        // A preset's load of the main slot brings it to its range.
        Quilvane::WrapperLib::CallOnMessageThread(
            [&] { mappings.LoadCurrentSlot(4, false, false, false, 0, 0, false); });
        EXPECT_FLOAT_EQ(amount(), ((0.75f + 1.0f) - 0.25f) * 0.5f) << plain;
    }
    // An amount that is not a plain one stays.
    Quilvane::WrapperLib::CallOnMessageThread([&] { fresh.Face().SetParamData(11, row.mAmount, ParamValue(0.6f)); });
    Quilvane::WrapperLib::CallOnMessageThread([&] { mappings.LoadCurrentSlot(4, false, false, false, 0, 0, false); });
    EXPECT_FLOAT_EQ(amount(), 0.6f);
}

TEST_F(MacroMappingsController, AMainMacrosStoredRowOnAPartsMacroMovesThatMacrosRowsAlikeOnBothSides)
{
    // The multi's main first macro has a row of its own on part 2's first macro, over the
    // whole range (this editor offers no macro as a destination: only a stored preset has it).
    ASSERT_NO_FATAL_FAILURE(LoadTwoPartMulti([&](Quilvane::JuceQuilvaneLib::PresetData& preset) {
        preset.textValues["Macro1_Mapped4"] = StoredRow(static_cast<std::int32_t>(InSlot("__Macro1", 2)));
        preset.values["Macro1_Mapped4_RangeStart"] = 0.0f;
        preset.values["Macro1_Mapped4_RangeEnd"] = 1.0f;
        preset.values["Macro1_Mapped4_Amount"] = 1.0f;
        preset.values["Macro1_Mapped4_Base"] = 0.0f;
    }));
    const controllertest::ModelController& fresh = *mParts;
    ParamMappingMgr& mappings = fresh.Face().GetParamMappingMgr();
    const std::uint32_t mainMacro = Id("__Macro1");
    const std::uint32_t partMacro = InSlot("__Macro1", 2);
    const std::uint32_t cutoff = InSlot("Cutoff", 2);
    const auto shown = [&](std::uint32_t id) { return fresh.Face().GetParamFloat(id); };
    const auto processed = [&](float value) {
        std::map<std::uint32_t, float> values;
        for (const auto& [id, result] : MovedPairs(fresh, 0, mainMacro, value))
            values[id] = result;
        return values;
    };
    const MappingRow* chainRow = nullptr;
    for (const MappingRow& row : mappings.GetMacros()[0].mRows)
        if (mappings.GetSourceRowDestination(mappings.GetMacros()[0], row) == std::int32_t(partMacro))
            chainRow = &row;
    ASSERT_NE(chainRow, nullptr);

    // Each step: what the musician does on the message thread, then the main macro's value the
    // processing side is asked for; part 2's macro and the Cutoff it drives (0.25 to 0.75) read
    // the same on both sides, every other destination of the main macro too.
    struct Step
    {
        const char* what;
        std::function<void()> act;
        float macro, partMacro, cutoff;
    } steps[] = {
        {"main macro to 1", [&] { fresh.Face().SetParamData(11, mainMacro, ParamValue(1.0f)); }, 1.0f, 1.0f, 0.75f},
        {"main macro to 0.4", [&] { fresh.Face().SetParamData(11, mainMacro, ParamValue(0.4f)); }, 0.4f, 0.4f, 0.45f},
        {"the row on part 2's macro brought in to 0.5",
         [&] { fresh.Face().SetParamData(11, chainRow->mRangeEnd, ParamValue(0.5f)); }, 0.4f, 0.2f, 0.35f},
        {"main macro to 0", [&] { fresh.Face().SetParamData(11, mainMacro, ParamValue(0.0f)); }, 0.0f, 0.0f, 0.25f},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.what);
        Quilvane::WrapperLib::CallOnMessageThread(step.act);
        const std::map<std::uint32_t, float> values = processed(step.macro);
        ASSERT_EQ(values.count(partMacro), 1u);
        ASSERT_EQ(values.count(cutoff), 1u);
        EXPECT_NEAR(values.at(partMacro), step.partMacro, 1e-5f);
        EXPECT_NEAR(values.at(cutoff), step.cutoff, 1e-5f);
        for (const auto& [id, result] : values)
            EXPECT_NEAR(shown(id), result, 1e-5f) << id;
    }

    // The processing side passes the move on without allocating while the message thread
    // moves the macro and edits the row.
    const ProcessingRounds rounds = ProcessingRoundsWhile(fresh, 0, mainMacro, 2, [&] {
        for (int i = 0; i < 200; ++i)
        {
            fresh.Face().SetParamData(11, mainMacro, ParamValue(float(i % 10) / 10.0f));
            fresh.Face().SetParamData(11, chainRow->mRangeEnd, ParamValue(i % 2 == 0 ? 1.0f : 0.5f));
        }
    });
    EXPECT_EQ(rounds.allocations, 0);
    EXPECT_GE(rounds.rounds, 1000);
}

TEST_F(MacroMappingsController, ABentCurvesValuesReachEachSlotsPassForTheRightSourceAndWaitWhenTheyFindNoRoom)
{
    ASSERT_NO_FATAL_FAILURE(LoadTwoPartMulti());
    const controllertest::ModelController& fresh = *mParts;
    ParamMappingMgr& mappings = fresh.Face().GetParamMappingMgr();
    using Pairs = std::vector<std::pair<std::uint32_t, float>>;
    // What a slot's pass of the processing side sends again at its next block, with room for
    // `room` values in the block; `waiting` tells whether some were kept for a later block.
    const auto pass = [&](std::uint32_t slot, std::size_t room = 1000, bool* waiting = nullptr) {
        Pairs pairs;
        pairs.reserve(MappingSnapshot::kMaxDestinationsPerSource);
        const bool kept = fresh.ProcessData().CollectReappliedMappedValues(slot, room, pairs);
        if (waiting != nullptr)
            *waiting = kept;
        return pairs;
    };
    const auto nothingDue = [&] {
        for (std::uint32_t slot = 0; slot < 3; ++slot)
            EXPECT_TRUE(pass(slot).empty()) << slot;
    };
    const auto bend = [&](const MappingRow& row, float endY) {
        Quilvane::WrapperLib::CallOnMessageThread(
            [&] { fresh.Face().SetParamData(11, row.mCurveY[1], ParamValue(endY)); });
    };
    const std::uint32_t mainMacro = InSlot("__Macro1", 0), partMacro = InSlot("__Macro1", 2);
    const std::uint32_t partCutoff = InSlot("Cutoff", 2), partWidth = InSlot("Width", 2);
    const float width = fresh.Face().GetParamFloat(partWidth);
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        // The main macro's fourth row drives part 2's Width from where it stands to the top.
        mappings.SetMappedParameterModel(mainMacro, std::int32_t(partWidth), 3);
        fresh.Face().SetParamData(11, mainMacro, ParamValue(1.0f));
        fresh.Face().SetParamData(11, partMacro, ParamValue(1.0f));
    });
    nothingDue();
    const MappingRow& mainRow = mappings.GetMacros()[0].mRows[3];
    const MappingRow& partRow = mappings.GetSlotMappings(2)->mMacros[0].mRows[0];
    ASSERT_EQ(mainRow.mCurveY.size(), std::size_t(kCurvePoints));
    ASSERT_EQ(partRow.mCurveY.size(), std::size_t(kCurvePoints));

    // A main row on part 2's parameter bent: part 2's pass sends it, the main pass the macro's
    // destinations in the main part, part 1's pass nothing; each once.
    const float bentWidth = width + (1.0f - width) * 0.5f;
    bend(mainRow, 0.5f);
    EXPECT_FLOAT_EQ(fresh.Face().GetParamFloat(partWidth), bentWidth);
    EXPECT_EQ(pass(2), (Pairs{{partWidth, bentWidth}}));
    EXPECT_TRUE(pass(1).empty());
    const Pairs mainPart = pass(0);
    ASSERT_FALSE(mainPart.empty());
    for (const auto& [destination, value] : mainPart)
        EXPECT_EQ(SlotOfParamId(destination), 0u) << destination;
    nothingDue();

    // A part's own row bent: its own pass sends it (0.25 + 0.5 x 0.5), the others nothing.
    bend(partRow, 0.5f);
    EXPECT_TRUE(pass(0).empty());
    EXPECT_TRUE(pass(1).empty());
    EXPECT_EQ(pass(2), (Pairs{{partCutoff, 0.5f}}));

    // Both bent again with no room in the block, then room for one: what does not fit waits
    // for the next block instead of going lost.
    bend(mainRow, 1.0f);
    bend(partRow, 1.0f);
    pass(0);
    bool waiting = false;
    EXPECT_TRUE(pass(2, 0, &waiting).empty());
    EXPECT_TRUE(waiting);
    EXPECT_EQ(pass(2, 1, &waiting).size(), 1u);
    EXPECT_TRUE(waiting);
    EXPECT_EQ(pass(2, 1, &waiting).size(), 1u);
    EXPECT_FALSE(waiting);
    bend(mainRow, 0.5f);
    bend(partRow, 0.5f);
    pass(0);
    Pairs both = pass(2);
    std::sort(both.begin(), both.end());
    EXPECT_EQ(both, (Pairs{{partCutoff, 0.5f}, {partWidth, bentWidth}}));

    // Rows published anew between the bends and the block, which move the bent sources' places
    // among those with rows: first part 1's macro emptied, which brings part 2's knob where
    // part 2's bent macro stood; each bent source is the one evaluated, at its own value.
    bend(mainRow, 0.25f);
    bend(partRow, 0.0f);
    Quilvane::WrapperLib::CallOnMessageThread([&] { mappings.SetMappedParameterModel(InSlot("__Macro1", 1), -1, 0); });
    EXPECT_TRUE(pass(1).empty());
    EXPECT_FALSE(pass(0).empty());
    both = pass(2);
    std::sort(both.begin(), both.end());
    EXPECT_EQ(both, (Pairs{{partCutoff, 0.25f}, {partWidth, width + (1.0f - width) * 0.25f}}));
    // Then the main macro bent and emptied, which brings part 2's macro where it stood: it lost
    // its rows and sends nothing.
    bend(mainRow, 0.5f);
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        for (std::int32_t row = 0; row < kRows; ++row)
            mappings.SetMappedParameterModel(mainMacro, -1, row);
    });
    nothingDue();
}

TEST_F(MacroMappingsController, ThePartsRowsComeBackThroughTheHostStateIntoAFreshInstance)
{
    const PartsTakeTheInstrument parts;
    const auto inSlot = [&](const std::string& name, std::uint32_t slot) { return ParamIdInSlot(Id(name), slot); };
    const std::unique_ptr<controllertest::ModelController> saved = PartsTakeTheInstrument::InstanceWithParts();
    ParamMappingMgr& mappings = saved->Face().GetParamMappingMgr();
    ASSERT_EQ(mappings.GetSlotMappings(1)->mMacros.size(), 1u);
    ASSERT_EQ(mappings.GetSlotMappings(2)->mMacros.size(), 1u);
    // Part 1's macro: its first row on the part's Level over 0.25 to 0.75, its curve's end
    // brought down to half; part 2's macro: its third row on the part's Cutoff; part 2's knob,
    // a source of one row, on the part's Drive from 0.125.
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        const MacroMappings& first = mappings.GetSlotMappings(1)->mMacros[0];
        mappings.SetMappedParameterModel(first.mSourceId, std::int32_t(inSlot("Level", 1)), 0);
        saved->Face().SetParamData(11, first.mRows[0].mRangeStart, ParamValue(0.25f));
        saved->Face().SetParamData(11, first.mRows[0].mRangeEnd, ParamValue(0.75f));
        saved->Face().SetParamData(11, first.mRows[0].mCurveY[1], ParamValue(0.5f));
        const MacroMappings& second = mappings.GetSlotMappings(2)->mMacros[0];
        mappings.SetMappedParameterModel(second.mSourceId, std::int32_t(inSlot("Cutoff", 2)), 2);
        mappings.SetMappedParameterModel(inSlot("__Knob1", 2), std::int32_t(inSlot("Drive", 2)), 0);
        saved->Face().SetParamData(11, inSlot("Knob1_Mapped1_RangeStart", 2), ParamValue(0.125f));
    });
    using Pairs = std::vector<std::pair<std::uint32_t, float>>;
    // What the engine hears of the parts' sources before the state is saved.
    const Pairs part1 = MovedPairs(*saved, 1, inSlot("__Macro1", 1), 1.0f);
    EXPECT_EQ(part1, (Pairs{{inSlot("Level", 1), 0.5f}}));
    const Pairs part1Half = MovedPairs(*saved, 1, inSlot("__Macro1", 1), 0.5f);
    const Pairs part2 = MovedPairs(*saved, 2, inSlot("__Macro1", 2), 0.5f);
    ASSERT_EQ(part2.size(), 1u);
    EXPECT_EQ(part2[0].first, inSlot("Cutoff", 2));
    const Pairs knob = MovedPairs(*saved, 2, inSlot("__Knob1", 2), 0.5f);
    const std::string state = SaveState(*saved);

    const std::unique_ptr<controllertest::ModelController> fresh = PartsTakeTheInstrument::InstanceWithParts();
    ParamMappingMgr& restored = fresh->Face().GetParamMappingMgr();
    // Nothing of the parts' rows before the state comes.
    EXPECT_TRUE(MovedPairs(*fresh, 1, inSlot("__Macro1", 1), 1.0f).empty());
    Restore(*fresh, state);
    ASSERT_TRUE(controllertest::WaitFor([&] {
        Quilvane::WrapperLib::CallOnMessageThread([] {});
        return MovedPairs(*fresh, 1, inSlot("__Macro1", 1), 1.0f) == part1;
    })) << "part 1's macro gives "
        << MovedPairs(*fresh, 1, inSlot("__Macro1", 1), 1.0f).size() << " pairs";

    // Every row of every part source is back: its destination, its range, its amount and its curve.
    const auto read = [](const controllertest::ModelController& c, std::uint32_t id) {
        return id == MappingRow::kNoParam ? -2.0f : c.Face().GetParamFloat(id);
    };
    for (std::uint32_t slot = 1; slot < 3; ++slot)
    {
        const SlotMappings& before = *mappings.GetSlotMappings(slot);
        const SlotMappings& after = *restored.GetSlotMappings(slot);
        ASSERT_EQ(after.mMacros.size(), before.mMacros.size());
        ASSERT_EQ(after.mSingleRowSources.size(), before.mSingleRowSources.size());
        std::vector<std::pair<const MacroMappings*, const MacroMappings*>> sources;
        for (std::size_t k = 0; k < before.mMacros.size(); ++k)
            sources.emplace_back(&before.mMacros[k], &after.mMacros[k]);
        for (std::size_t k = 0; k < before.mSingleRowSources.size(); ++k)
            sources.emplace_back(&before.mSingleRowSources[k], &after.mSingleRowSources[k]);
        for (const auto& [was, is] : sources)
        {
            ASSERT_EQ(is->mSourceId, was->mSourceId);
            ASSERT_EQ(is->mRows.size(), was->mRows.size());
            for (std::size_t r = 0; r < was->mRows.size(); ++r)
            {
                SCOPED_TRACE(was->mFamily + " row " + std::to_string(r) + " of part " + std::to_string(slot));
                const MappingRow& a = was->mRows[r];
                const MappingRow& b = is->mRows[r];
                EXPECT_EQ(restored.GetSourceRowDestination(*is, b), mappings.GetSourceRowDestination(*was, a));
                for (const auto& [x, y] : {std::pair{a.mRangeStart, b.mRangeStart}, std::pair{a.mRangeEnd, b.mRangeEnd},
                                           std::pair{a.mAmount, b.mAmount}, std::pair{a.mCurveSteps, b.mCurveSteps}})
                    EXPECT_FLOAT_EQ(read(*fresh, y), read(*saved, x));
                ASSERT_EQ(b.mCurveY.size(), a.mCurveY.size());
                for (std::size_t p = 0; p < a.mCurveY.size(); ++p)
                {
                    EXPECT_FLOAT_EQ(read(*fresh, b.mCurveX[p]), read(*saved, a.mCurveX[p])) << "x " << p;
                    EXPECT_FLOAT_EQ(read(*fresh, b.mCurveY[p]), read(*saved, a.mCurveY[p])) << "y " << p;
                }
            }
        }
    }
    const MacroMappings& first = restored.GetSlotMappings(1)->mMacros[0];
    EXPECT_EQ(restored.GetSourceRowDestination(first, first.mRows[0]), std::int32_t(inSlot("Level", 1)));
    EXPECT_FLOAT_EQ(fresh->Face().GetParamFloat(first.mRows[0].mRangeStart), 0.25f);
    EXPECT_FLOAT_EQ(fresh->Face().GetParamFloat(first.mRows[0].mCurveY[1]), 0.5f);
    const MacroMappings& second = restored.GetSlotMappings(2)->mMacros[0];
    EXPECT_EQ(restored.GetSourceRowDestination(second, second.mRows[2]), std::int32_t(inSlot("Cutoff", 2)));

    // The processing side drives the parts' parameters as before the state was saved.
    EXPECT_EQ(MovedPairs(*fresh, 1, inSlot("__Macro1", 1), 0.5f), part1Half);
    EXPECT_EQ(MovedPairs(*fresh, 2, inSlot("__Macro1", 2), 0.5f), part2);
    EXPECT_EQ(MovedPairs(*fresh, 2, inSlot("__Knob1", 2), 0.5f), knob);
    ASSERT_EQ(knob.size(), 1u);
    EXPECT_EQ(knob[0].first, inSlot("Drive", 2));
    // The main part keeps its own rows.
    const Pairs main = MovedPairs(*fresh, 0, Id("__Macro1"), 1.0f);
    EXPECT_EQ(main, MovedPairs(*saved, 0, Id("__Macro1"), 1.0f));
    for (const auto& [destination, value] : main)
        EXPECT_EQ(SlotOfParamId(destination), 0u) << destination;
}

TEST_F(MacroMappingsController, AStateSavedWithTheMainPartsRowsOnlyLoadsThemAndLeavesThePartsRows)
{
    // A state of an earlier release: the main part's values only, its first macro's third row
    // on Level (saved by an instance whose part 1 drove its Drive, which the state lacks).
    std::ifstream in(std::string(ORVELLA_TEST_DATA_DIR) + "/states/main-part-rows-only.state", std::ios::binary);
    const std::string state((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(state.empty());
    ASSERT_EQ(state.find("_Slot1_"), std::string::npos);
    const PartsTakeTheInstrument parts;
    const auto inSlot = [&](const std::string& name, std::uint32_t slot) { return ParamIdInSlot(Id(name), slot); };
    const std::unique_ptr<controllertest::ModelController> instance = PartsTakeTheInstrument::InstanceWithParts();
    ParamMappingMgr& mappings = instance->Face().GetParamMappingMgr();
    // The instance's own part rows before the state comes: part 1's macro on its Width.
    Quilvane::WrapperLib::CallOnMessageThread(
        [&] { mappings.SetMappedParameterModel(inSlot("__Macro1", 1), std::int32_t(inSlot("Width", 1)), 1); });
    using Pairs = std::vector<std::pair<std::uint32_t, float>>;
    const Pairs part1 = MovedPairs(*instance, 1, inSlot("__Macro1", 1), 1.0f);
    ASSERT_EQ(part1, (Pairs{{inSlot("Width", 1), 1.0f}}));

    Restore(*instance, state);
    const MacroMappings& macro = mappings.GetMacros()[0];
    ASSERT_TRUE(controllertest::WaitFor([&] {
        Quilvane::WrapperLib::CallOnMessageThread([] {});
        return mappings.GetRowDestination(macro.mRows[2]) == std::int32_t(Id("Level"));
    }));
    EXPECT_EQ(mappings.GetRowDestination(macro.mRows[0]), std::int32_t(Id("Colour")));
    EXPECT_EQ(mappings.GetRowDestination(macro.mRows[1]), std::int32_t(Id("Cutoff")));
    const Pairs main = MovedPairs(*instance, 0, Id("__Macro1"), 1.0f);
    ASSERT_EQ(main.size(), 3u);
    EXPECT_EQ(main[2], (std::pair<std::uint32_t, float>{Id("Level"), 1.0f}));
    // The parts' rows are as they were, none taken from the state.
    EXPECT_EQ(MovedPairs(*instance, 1, inSlot("__Macro1", 1), 1.0f), part1);
    const MacroMappings& partMacro = mappings.GetSlotMappings(1)->mMacros[0];
    EXPECT_EQ(mappings.GetSourceRowDestination(partMacro, partMacro.mRows[0]), -1);
    EXPECT_TRUE(MovedPairs(*instance, 2, inSlot("__Macro1", 2), 1.0f).empty());
}

TEST_F(MacroMappingsController, APartShownIsWhatTheSelectorsEditAndTheirChoiceMapsThePartsRowAsOneUndoStep)
{
    using Quilvane::JuceQuilvaneLib::PresetDataId;
    const PartsTakeTheInstrument parts;
    const std::unique_ptr<controllertest::ModelController> instance = PartsTakeTheInstrument::InstanceWithParts();
    ParamMappingMgr& mappings = instance->Face().GetParamMappingMgr();
    const auto inSlot = [&](const std::string& name, std::uint32_t slot) { return ParamIdInSlot(Id(name), slot); };
    const auto part = [](std::int32_t instrument) {
        PresetDataId id;
        id.instrumentIndex = instrument;
        return id;
    };
    // The preset's identity chooses the part shown (a single preset of the player in one part
    // shows that part; a multi preset of two parts names its parts' rows).
    const auto identify = [&](std::int32_t instrument, std::int32_t mode, std::vector<PresetDataId> partIds,
                              bool apply) {
        Quilvane::WrapperLib::CallOnMessageThread([&] {
            Quilvane::JuceQuilvaneLib::PresetData identity =
                instance->Face().GetPresetManager()->GetCurrentPresetIdentity();
            identity.id.instrumentIndex = instrument;
            identity.id.mode = mode;
            identity.id.instrumentPart1 = partIds.size() > 0 ? std::uint32_t(partIds[0].instrumentIndex) : 0;
            identity.id.instrumentPart2 = partIds.size() > 1 ? std::uint32_t(partIds[1].instrumentIndex) : 0;
            identity.parts = partIds;
            instance->Face().GetPresetManager()->SetCurrentPresetData(identity);
            if (apply)
                mappings.ApplyPresetMappings(0);
        });
    };
    const auto product = static_cast<std::int32_t>(controllertest::kProduct);
    identify(60, 0, {part(product)}, true);
    ASSERT_EQ(mappings.GetCurrentSlot(), 1u);
    ASSERT_EQ(mappings.GetShownMacros().size(), 1u);
    EXPECT_EQ(mappings.GetShownSelectedMacro(), &mappings.GetSlotMappings(1)->mMacros[0]);
    const MacroMappings& shown = *mappings.GetShownSelectedMacro();
    EXPECT_EQ(shown.mSourceId, inSlot("__Macro1", 1));

    // The selectors of the main part's first macro offer the part's destinations, in the part.
    const std::vector<SelectableDestination> offered = mappings.GetSelectableDestinations("__Macro1", false);
    ASSERT_EQ(offered.size(), 2u);
    for (const SelectableDestination& entry : offered)
        EXPECT_EQ(entry.mSlot, 1) << entry.mName;
    EXPECT_EQ(offered[1].mName, "Level");
    EXPECT_EQ(offered[1].mText, "Loudness");

    // A choice maps the part's row, not the main part's, as one step of the edit history.
    const MacroMappings& main = mappings.GetMacros()[0];
    const std::int32_t mainRow = mappings.GetRowDestination(main.mRows[2]);
    UndoSystem& undo = *instance->Face().GetUndoSystem();
    const std::size_t steps = undo.GetTransactionCount();
    bool mapped = false;
    Quilvane::WrapperLib::CallOnMessageThread(
        [&] { mapped = mappings.SetMappedParameterByName("__Macro1", "Level", 2, 0); });
    EXPECT_TRUE(mapped);
    EXPECT_EQ(mappings.GetSourceRowDestination(shown, shown.mRows[2]), std::int32_t(inSlot("Level", 1)));
    EXPECT_EQ(mappings.GetRowDestination(main.mRows[2]), mainRow);
    EXPECT_EQ(undo.GetTransactionCount(), steps + 1);
    std::vector<std::pair<std::uint32_t, float>> pairs = MovedPairs(*instance, 1, shown.mSourceId, 1.0f);
    EXPECT_NE(std::find(pairs.begin(), pairs.end(), std::pair<std::uint32_t, float>{inSlot("Level", 1), 1.0f}),
              pairs.end());
    Quilvane::WrapperLib::CallOnMessageThread([&] { EXPECT_TRUE(undo.Undo()); });
    EXPECT_EQ(mappings.GetSourceRowDestination(shown, shown.mRows[2]), -1);
    Quilvane::WrapperLib::CallOnMessageThread([&] { EXPECT_TRUE(undo.Redo()); });
    EXPECT_EQ(mappings.GetSourceRowDestination(shown, shown.mRows[2]), std::int32_t(inSlot("Level", 1)));

    // The row's text: the part's parameter's name, with its part's number while a multi preset
    // of two parts plays.
    EXPECT_EQ(mappings.GetRowLabel(std::int32_t(inSlot("Level", 1))), "Level");
    identify(60, 1, {part(product), part(product)}, false);
    EXPECT_EQ(mappings.GetRowLabel(std::int32_t(inSlot("Level", 1))), "P1 Level");
    EXPECT_EQ(mappings.GetRowLabel(std::int32_t(inSlot("Cutoff", 2))), "P2 Cutoff");
    EXPECT_EQ(mappings.GetRowLabel(std::int32_t(Id("Level"))), "Level");

    // The main part's own preset shows the main part again: the selectors edit its rows.
    identify(product, 0, {}, true);
    ASSERT_EQ(mappings.GetCurrentSlot(), 0u);
    EXPECT_EQ(mappings.GetShownSelectedMacro(), &main);
    const std::vector<SelectableDestination> offeredMain = mappings.GetSelectableDestinations("__Macro1", false);
    ASSERT_GE(offeredMain.size(), 2u);
    EXPECT_EQ(offeredMain.front().mSlot, 0);

    // A row chooser's menu opened while part 1 was shown, chosen from after the main part
    // came back: its entries were part 1's, so the choice maps no row of either part; a menu
    // opened with the main part shown maps the entry it showed.
    ParamSelector::SAttributes attributes;
    attributes.mMappingIndex = 3;
    const std::int32_t mainRow3 = mappings.GetRowDestination(main.mRows[3]);
    const std::int32_t partRow3 = mappings.GetSourceRowDestination(shown, shown.mRows[3]);
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        ParamSelector selector("Row Chooser", mappings, "__Macro1", attributes);
        selector.ApplyPopupResult(2, offered, 1);
        EXPECT_EQ(mappings.GetRowDestination(main.mRows[3]), mainRow3);
        EXPECT_EQ(mappings.GetSourceRowDestination(shown, shown.mRows[3]), partRow3);
        selector.ApplyPopupResult(2, offeredMain, 0);
        EXPECT_EQ(mappings.GetRowDestination(main.mRows[3]), std::int32_t(Id(offeredMain[1].mName)));
    });
}

// In assign mode while a part is shown, the control clicked fills the row after the last mapped
// one of the part's edited macro, as one step of the edit history; a main part's control is
// refused with its notice, and the main part's macro keeps its rows either way.
TEST_F(MacroMappingsController, WhileAPartIsShownTheAssignmentFillsThePartsMacroAndRefusesAMainPartsControl)
{
    using Quilvane::JuceQuilvaneLib::PresetDataId;
    const PartsTakeTheInstrument parts;
    const std::unique_ptr<controllertest::ModelController> instance = PartsTakeTheInstrument::InstanceWithParts();
    ParamMappingMgr& mappings = instance->Face().GetParamMappingMgr();
    // A single preset of the player in part 1 shows part 1.
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        Quilvane::JuceQuilvaneLib::PresetData identity =
            instance->Face().GetPresetManager()->GetCurrentPresetIdentity();
        identity.id.instrumentIndex = 60;
        identity.id.mode = 0;
        identity.id.instrumentPart1 = controllertest::kProduct;
        identity.id.instrumentPart2 = 0;
        PresetDataId part;
        part.instrumentIndex = static_cast<std::int32_t>(controllertest::kProduct);
        identity.parts = {part};
        instance->Face().GetPresetManager()->SetCurrentPresetData(identity);
        mappings.ApplyPresetMappings(0);
    });
    ASSERT_EQ(mappings.GetCurrentSlot(), 1u);
    const MacroMappings& shown = mappings.GetSlotMappings(1)->mMacros[0];
    const MacroMappings& main = mappings.GetMacros()[0];
    const auto destinations = [&](const MacroMappings& macro) {
        std::vector<std::int32_t> held;
        for (const MappingRow& row : macro.mRows)
            held.push_back(mappings.GetSourceRowDestination(macro, row));
        return held;
    };
    const std::vector<std::int32_t> mainBefore = destinations(main);
    std::vector<std::int32_t> partExpected = destinations(shown);
    const auto next = std::find(partExpected.begin(), partExpected.end(), -1);
    ASSERT_NE(next, partExpected.end());
    *next = std::int32_t(InSlot("Width", 1));
    UndoSystem& undo = *instance->Face().GetUndoSystem();
    const std::size_t steps = undo.GetTransactionCount();

    testsupport::LogLinesCapture log({"macro"});
    bool mainTaken = true;
    bool partTaken = false;
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        mainTaken = mappings.AssignToSelectedMacro(std::int32_t(Id("Width")));
        partTaken = mappings.AssignToSelectedMacro(std::int32_t(InSlot("Width", 1)));
    });
    EXPECT_FALSE(mainTaken);
    EXPECT_EQ(log.LinesWith("Cannot assign main parameter on a macro of a part.").size(), 1u);
    EXPECT_TRUE(partTaken);
    EXPECT_EQ(destinations(shown), partExpected);
    EXPECT_EQ(destinations(main), mainBefore);
    EXPECT_EQ(undo.GetTransactionCount(), steps + 1);
}

TEST_F(MacroMappingsController, TheHeadersMacroKnobAndItsValueTextShowThePartShownsMacro)
{
    using Quilvane::JuceQuilvaneLib::PresetDataId;
    namespace lib = Quilvane::JuceQuilvaneLib;
    const PartsTakeTheInstrument parts;
    const std::unique_ptr<controllertest::ModelController> instance = PartsTakeTheInstrument::InstanceWithParts();
    ParamMappingMgr& mappings = instance->Face().GetParamMappingMgr();
    const std::uint32_t mainMacro = Id("__Macro1");
    const std::uint32_t partMacro = ParamIdInSlot(mainMacro, 1);
    const auto onMessageThread = [](const std::function<void()>& call) {
        Quilvane::WrapperLib::CallOnMessageThread(call);
    };
    // A preset of the player with the instrument in its first part shows that part; the
    // instrument's own preset shows the main part.
    const auto show = [&](bool part) {
        onMessageThread([&] {
            Quilvane::JuceQuilvaneLib::PresetData identity =
                instance->Face().GetPresetManager()->GetCurrentPresetIdentity();
            PresetDataId first;
            first.instrumentIndex = static_cast<std::int32_t>(controllertest::kProduct);
            identity.id.instrumentIndex = part ? 60 : first.instrumentIndex;
            identity.id.mode = 0;
            identity.id.instrumentPart1 = part ? std::uint32_t(first.instrumentIndex) : 0;
            identity.id.instrumentPart2 = 0;
            identity.parts = part ? std::vector<PresetDataId>{first} : std::vector<PresetDataId>{};
            instance->Face().GetPresetManager()->SetCurrentPresetData(identity);
            mappings.ApplyPresetMappings(0);
        });
    };
    const auto set = [&](std::uint32_t id, float value) {
        onMessageThread([&] { instance->Face().SetParamData(11, id, ParamValue(value)); });
    };

    // The strip and the closed panel as the editor builds them from its XML: the macro's knob
    // and value text bound to the main part's macro, the panel's rows, the add button.
    DadarUIBuilder* builder = nullptr;
    std::vector<std::unique_ptr<juce::Component>> widgets;
    std::unique_ptr<lib::DeclarativeUI::SmartComponent> strip;
    std::unique_ptr<MacroContentPanel> panel;
    lib::SoftKnob* knob = nullptr;
    lib::ParamTextDisplay* text = nullptr;
    onMessageThread([&] {
        builder = instance->CreateUIBuilder();
        ASSERT_NE(builder, nullptr);
        strip = std::make_unique<lib::DeclarativeUI::SmartComponent>("macroPanel");
        panel = std::make_unique<MacroContentPanel>("Macro Content Panel", mappings);
        const auto adopt = [&](lib::DeclarativeUI::SmartComponent& parent, auto widget) {
            auto* raw = widget.get();
            parent.addChildComponent(*raw);
            parent.AddChildEntry(raw);
            widgets.push_back(std::move(widget));
            return raw;
        };
        knob = adopt(*strip, std::make_unique<lib::SoftKnob>("Macro 1 Knob", lib::ISliderAttribute{}, builder,
                                                             std::vector<unsigned>{mainMacro}));
        text = adopt(*strip, std::make_unique<lib::ParamTextDisplay>("Macro 1 Knob Value", builder, mainMacro));
        adopt(*strip, std::make_unique<lib::Button>("Panel Macro Add Destination", true));
        const MacroMappings& main = mappings.GetMacros()[0];
        for (std::size_t r = 0; r < main.mRows.size(); ++r)
        {
            const std::string n = std::to_string(r + 1);
            adopt(*panel, std::make_unique<lib::Button>("Macro Container " + n, true));
            for (const auto& [name, id] : {std::pair{"Macro Min " + n + " Knob", main.mRows[r].mRangeStart},
                                           std::pair{"Macro Max " + n + " Knob", main.mRows[r].mRangeEnd}})
                adopt(*panel, std::make_unique<lib::SoftKnob>(name, lib::ISliderAttribute{}, builder,
                                                              std::vector<unsigned>{id}));
        }
        builder->GetShared().mComponents["macroPanel"] = strip.get();
        panel->InitAfterAllGUILoaded(builder->GetShared());
    });
    ASSERT_NE(text, nullptr);
    const auto shown = [&] {
        std::string value;
        onMessageThread([&] { value = text->GetText(); });
        return value;
    };

    // The two parts' macros stand apart.
    set(mainMacro, 0.25f);
    set(partMacro, 0.75f);
    const std::string mainText = shown();
    ASSERT_FALSE(mainText.empty());

    show(true);
    ASSERT_EQ(mappings.GetCurrentSlot(), 1u);
    EXPECT_EQ(knob->GetParamIdFromIdx(0), partMacro);
    EXPECT_EQ(text->GetParamIdFromIdx(0), partMacro);
    const std::string partText = shown();
    EXPECT_NE(partText, mainText);
    // The text follows the part's macro, not the main part's.
    set(mainMacro, 0.5f);
    EXPECT_EQ(shown(), partText);
    set(partMacro, 0.25f);
    EXPECT_EQ(shown(), mainText);

    // The main part shown again: its macro's text.
    set(partMacro, 0.75f);
    show(false);
    ASSERT_EQ(mappings.GetCurrentSlot(), 0u);
    EXPECT_EQ(text->GetParamIdFromIdx(0), mainMacro);
    set(mainMacro, 0.75f);
    EXPECT_EQ(shown(), partText);

    onMessageThread([&] {
        builder->GetShared().mComponents.erase("macroPanel");
        panel.reset();
        strip.reset();
        widgets.clear();
        instance->ReleaseUIBuilder();
    });
}

namespace MacroMappingsControllerTest
{
/** A GUI of the header's macro strip and the macro panel with its rows, the panel built at
    once or when it first shows; `missingMinKnob` names a row whose range-start knob the GUI
    lacks (0: none). */
std::string MacroPanelGui(bool whenShown, int missingMinKnob)
{
    std::string xml = R"(<rootnode><components w="800" h="600">
  <smartcomponent title="macroPanel" w="400" h="20">
    <softknob title="Macro 1 Knob" w="20" h="20" param="__Macro1"/>
    <button title="Panel Macro Add Destination" x="40" w="20" h="20" toggle="true"/>
  </smartcomponent>
  <macro-content-panel title="Macro Content Panel" y="40" w="800" h="400" visible="false")";
    xml += whenShown ? " build-when-shown=\"1\">" : ">";
    xml += R"(<button title="Macro Panel Close" x="700" w="60" h="20"/>)";
    for (int n = 1; n <= kRows; ++n)
    {
        const std::string row = std::to_string(n);
        xml += "<smartcomponent title=\"Macro Row " + row + "\" y=\"" + std::to_string(30 * n) +
               "\" w=\"600\" h=\"30\"><button title=\"Macro Container " + row +
               "\" w=\"300\" h=\"25\" toggle=\"true\"/>";
        for (const auto& [end, x, range] : {std::tuple{"Min", "340", "_RangeStart"}, {"Max", "400", "_RangeEnd"}})
            if (n != missingMinKnob || std::string(end) != "Min")
                xml += std::string("<softknob title=\"Macro ") + end + " " + row + " Knob\" x=\"" + x +
                       "\" w=\"24\" h=\"24\" param=\"Macro1_Mapped" + row + range + "\"/>";
        xml += "</smartcomponent>";
    }
    return xml + "</macro-content-panel></components></rootnode>";
}
} // namespace MacroMappingsControllerTest

// The macro panel's rows wait until the panel first shows: the opening builds none of them
// while the strip is bound, and edits made meanwhile are what the rows show once built, as
// the panel built at the opening shows them; built once, they follow the host's edits and
// their knobs edit the rows. A row's widget missing from the GUI is the same logged error,
// given when the rows are built.
TEST_F(MacroMappingsController, ThePanelsRowsAreBuiltWhenItFirstShowsAndShowWhatThePanelBuiltAtOnceShows)
{
    namespace lib = Quilvane::JuceQuilvaneLib;
    using Quilvane::WrapperLib::CallOnMessageThread;
    const std::uint32_t start = Id("Macro1_Mapped2_RangeStart");
    // A parameter moved from outside the panel (as a host's automation reaches it).
    const auto hostSets = [&](std::uint32_t id, float value) {
        CallOnMessageThread([&] { mController->Face().SetParamData(11, id, ParamValue(value)); });
        EXPECT_NEAR(mController->Face().GetParamFloat(id), value, 1e-6f);
    };
    struct Shown
    {
        std::vector<std::string> texts;
        std::vector<bool> visible;
        std::vector<float> starts;
        bool operator==(const Shown& other) const
        {
            return texts == other.texts && visible == other.visible && starts == other.starts;
        }
    };
    const auto open = [&](bool whenShown, int missing, Shown& shown, bool& builtAtOpening,
                          testsupport::LogLinesCapture& log) {
        const std::string file = testsupport::FreshScratchFolder("macro-panel-gui") + "/gui.xml";
        std::ofstream(file) << MacroPanelGui(whenShown, missing);
        hostSets(start, 0.25f);
        std::unique_ptr<lib::DeclarativeUI::SmartComponent> root;
        CallOnMessageThread([&] {
            root = std::make_unique<lib::DeclarativeUI::SmartComponent>("root");
            root->setSize(800, 600);
            mController->CreateUIBuilder(root.get());
        });
        DadarUIBuilder* builder = mController->UIBuilder();
        ASSERT_NE(builder, nullptr);
        bool built = false;
        CallOnMessageThread([&] { built = builder->BuildUI(file, "", "", true, nullptr); });
        lib::DeclarativeUI::SShared& shared = builder->GetShared();
        const auto close = [&] {
            CallOnMessageThread([&] {
                root.reset();
                mController->ReleaseUIBuilder();
            });
        };
        if (!built)
        {
            // Only the broken GUI built at once fails, with the panel's error.
            EXPECT_TRUE(missing != 0 && !whenShown) << builder->GetBuildError();
            EXPECT_NE(builder->GetBuildError().find("Error in MacroContentPanel mMinSlider"), std::string::npos)
                << builder->GetBuildError();
            close();
            return;
        }
        auto* panel = dynamic_cast<MacroContentPanel*>(builder->FindComponent("Macro Content Panel"));
        auto* strip = dynamic_cast<lib::SoftKnob*>(builder->FindComponent("Macro 1 Knob"));
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(strip, nullptr);
        builtAtOpening = shared.mComponents.HasBuilt("Macro Container 1");
        EXPECT_EQ(panel->GetRows().size(), builtAtOpening ? std::size_t(kRows) : 0u);
        EXPECT_TRUE(panel->IsInitialised());
        EXPECT_EQ(strip->GetParamIdFromIdx(0), Id("__Macro1"));
        // An edit while the panel waits builds nothing.
        hostSets(start, 0.375f);
        EXPECT_EQ(shared.mComponents.HasBuilt("Macro Container 1"), builtAtOpening);

        CallOnMessageThread([&] { panel->setVisible(true); });
        if (missing != 0)
        {
            // The rows built at the first showing: the panel's error, logged.
            EXPECT_FALSE(log.LinesWith("Error in MacroContentPanel mMinSlider").empty());
            close();
            return;
        }
        const std::vector<MacroContentPanel::MacroDestinationRow> rows = panel->GetRows();
        ASSERT_EQ(rows.size(), std::size_t(kRows));
        CallOnMessageThread([&] {
            for (const MacroContentPanel::MacroDestinationRow& row : rows)
            {
                shown.texts.push_back(row.mButton->GetText());
                shown.visible.push_back(row.mButton->isVisible());
                shown.starts.push_back(row.mMinSlider->GetPosition(row.mMinSlider->GetCurrentParamId()));
            }
        });
        EXPECT_NEAR(shown.starts[1], 0.375f, 1e-6f);
        // Shown again, the panel keeps the rows it built.
        CallOnMessageThread([&] {
            panel->setVisible(false);
            panel->setVisible(true);
        });
        ASSERT_EQ(panel->GetRows().size(), rows.size());
        for (std::size_t r = 0; r < rows.size(); ++r)
            EXPECT_EQ(panel->GetRows()[r].mButton, rows[r].mButton) << r;
        // The host's edit moves the row's knob; the knob moved edits the row.
        lib::ISlider* knob = rows[1].mMinSlider;
        EXPECT_EQ(static_cast<std::uint32_t>(knob->GetCurrentParamId()), start);
        hostSets(start, 0.625f);
        float position = 0.0f;
        CallOnMessageThread([&] { position = knob->GetPosition(knob->GetCurrentParamId()); });
        EXPECT_NEAR(position, 0.625f, 1e-6f);
        CallOnMessageThread([&] { knob->SetValueFromPosition(0.125f); });
        EXPECT_NEAR(mController->Face().GetParamFloat(start), 0.125f, 1e-6f);
        close();
    };

    for (const int missing : {0, 3})
    {
        Shown atOnce, whenShown;
        bool atOnceBuilt = false, whenShownBuilt = true;
        testsupport::LogLinesCapture log({"gui"});
        open(false, missing, atOnce, atOnceBuilt, log);
        open(true, missing, whenShown, whenShownBuilt, log);
        if (missing != 0)
            continue;
        EXPECT_TRUE(atOnceBuilt);
        EXPECT_FALSE(whenShownBuilt);
        EXPECT_TRUE(atOnce == whenShown);
        ASSERT_EQ(whenShown.texts.size(), std::size_t(kRows));
        // The default rows: two destinations named, the other rows hidden.
        EXPECT_EQ(whenShown.visible, (std::vector<bool>{true, true, false, false}));
        EXPECT_FALSE(whenShown.texts[0].empty());
        EXPECT_FALSE(whenShown.texts[1].empty());
    }
}

namespace MacroMappingsControllerTest
{
/** The macro panel's GUI opened in a controller's editor; closed as the controller closes
    an editor: the builder goes first, then the widgets. */
struct PanelEditor
{
    PanelEditor(controllertest::ModelController& controller, bool whenShown) : mController(controller)
    {
        const std::string file = testsupport::FreshScratchFolder("macro-panel-editor") + "/gui.xml";
        std::ofstream(file) << MacroPanelGui(whenShown, 0);
        Quilvane::WrapperLib::CallOnMessageThread([&] {
            mRoot = std::make_unique<Quilvane::JuceQuilvaneLib::DeclarativeUI::SmartComponent>("root");
            mRoot->setSize(800, 600);
            mController.CreateUIBuilder(mRoot.get());
            mBuilder = mController.UIBuilder();
            if (mBuilder == nullptr || !mBuilder->BuildUI(file, "", "", true, nullptr))
                return;
            mPanel = dynamic_cast<MacroContentPanel*>(mBuilder->FindComponent("Macro Content Panel"));
            mAdd = dynamic_cast<Quilvane::JuceQuilvaneLib::ButtonBase*>(
                mBuilder->FindComponent("Panel Macro Add Destination"));
        });
    }
    ~PanelEditor()
    {
        Quilvane::WrapperLib::CallOnMessageThread([&] {
            if (mBuilder != nullptr)
                mController.ReleaseUIBuilder();
            mRoot.reset();
        });
    }
    PanelEditor(const PanelEditor&) = delete;
    PanelEditor& operator=(const PanelEditor&) = delete;

    bool RowsBuilt() const { return mBuilder->GetShared().mComponents.HasBuilt("Macro Container 1"); }

    controllertest::ModelController& mController;
    std::unique_ptr<Quilvane::JuceQuilvaneLib::DeclarativeUI::SmartComponent> mRoot;
    DadarUIBuilder* mBuilder = nullptr;
    MacroContentPanel* mPanel = nullptr;
    Quilvane::JuceQuilvaneLib::ButtonBase* mAdd = nullptr;
};

/** What the panel's rows show: each row's destination text, whether it shows, and its
    range-start knob's parameter and position. */
struct PanelRows
{
    std::vector<std::string> texts;
    std::vector<bool> visible;
    std::vector<long long> ids;
    std::vector<float> starts;
    bool operator==(const PanelRows& other) const
    {
        return texts == other.texts && visible == other.visible && ids == other.ids && starts == other.starts;
    }
};

PanelRows ReadPanelRows(const MacroContentPanel& panel)
{
    PanelRows shown;
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        for (const MacroContentPanel::MacroDestinationRow& row : panel.GetRows())
        {
            shown.texts.push_back(row.mButton->GetText());
            shown.visible.push_back(row.mButton->isVisible());
            shown.ids.push_back(static_cast<long long>(row.mMinSlider->GetCurrentParamId()));
            shown.starts.push_back(row.mMinSlider->GetPosition(row.mMinSlider->GetCurrentParamId()));
        }
    });
    return shown;
}
} // namespace MacroMappingsControllerTest

// A refresh of the rows that first reaches the panel still waiting for its first showing
// builds them there and then, the panel staying hidden: the rows are then what the panel
// built at the opening shows after the same refresh.
TEST_F(MacroMappingsController, ARefreshReachingTheWaitingPanelBuildsItsRowsAsThePanelBuiltAtOnceHasThem)
{
    using namespace MacroMappingsControllerTest;
    using Quilvane::WrapperLib::CallOnMessageThread;
    const std::int32_t level = static_cast<std::int32_t>(Id("Level"));
    const auto thirdRow = [&] { return Mappings().GetRowDestination(Mappings().GetMacros()[0].mRows[2]); };
    // Before the editor opens: the third row drives the Level, as one undo step.
    const auto mapThirdRow = [&] {
        CallOnMessageThread([&] { EXPECT_TRUE(Mappings().SetMappedParameterByName("__Macro1", "Level", 2, 0)); });
        EXPECT_EQ(thirdRow(), level);
    };
    const auto loadPreset = [&](PanelEditor&) {
        Quilvane::JuceQuilvaneLib::PresetData preset = mController->StateStore().BuildPresetDataFromParameters();
        preset.id.name = "Third Row";
        preset.id.packName = "User";
        preset.textValues["Macro1_Mapped3"] = StoredRow(level);
        const auto loads = Mappings().GetApplyCount();
        std::thread loader([&] {
            EXPECT_TRUE(
                mController->Face().GetPresetManager()->Load(preset, Quilvane::JuceQuilvaneLib::PresetToLoadInfo{}));
        });
        loader.join();
        EXPECT_TRUE(controllertest::WaitFor([&] {
            CallOnMessageThread([] {});
            return Mappings().GetApplyCount() > loads;
        }));
    };
    struct Case
    {
        const char* what;
        std::function<void()> before;
        std::function<void(PanelEditor&)> refresh;
        std::int32_t third;
    };
    const std::vector<Case> cases = {
        {"the add-destination button",
         {},
         [&](PanelEditor& editor) { CallOnMessageThread([&] { editor.mPanel->OnClick(editor.mAdd); }); },
         -1},
        {"an assignment",
         {},
         [&](PanelEditor&) {
             CallOnMessageThread([&] {
                 Mappings().SetMappingFlagParam(true);
                 mController->Face().SetLastSelectedParameterId(level, false, false);
             });
         },
         level},
        {"an undo", mapThirdRow,
         [&](PanelEditor&) { CallOnMessageThread([&] { EXPECT_TRUE(mController->Face().GetUndoSystem()->Undo()); }); },
         -1},
        {"a preset loaded", {}, loadPreset, level},
        {"the host's edited macro", mapThirdRow,
         [&](PanelEditor&) {
             CallOnMessageThread([&] { mController->Face().SetParamData(11, Id("Macro Edited"), ParamValue(0.0f)); });
         },
         level},
    };
    for (const Case& c : cases)
    {
        PanelRows rows[2];
        for (const bool whenShown : {false, true})
        {
            mController.reset();
            Install("macro-mappings-controller");
            mController = std::make_unique<controllertest::ModelController>("Macro Host");
            if (c.before)
                c.before();
            PanelEditor editor(*mController, whenShown);
            ASSERT_NE(editor.mPanel, nullptr) << c.what;
            ASSERT_NE(editor.mAdd, nullptr) << c.what;
            EXPECT_EQ(editor.RowsBuilt(), !whenShown) << c.what;
            c.refresh(editor);
            EXPECT_TRUE(editor.RowsBuilt()) << c.what << " " << whenShown;
            EXPECT_FALSE(editor.mPanel->isVisible()) << c.what;
            EXPECT_EQ(thirdRow(), c.third) << c.what << " " << whenShown;
            rows[whenShown] = ReadPanelRows(*editor.mPanel);
        }
        EXPECT_TRUE(rows[0] == rows[1]) << c.what;
        ASSERT_EQ(rows[1].visible.size(), std::size_t(kRows)) << c.what;
        EXPECT_EQ(rows[1].visible, (std::vector<bool>{true, true, c.third != -1, false})) << c.what;
        EXPECT_EQ(rows[1].texts[2].empty(), c.third == -1) << c.what;
    }
}

// The controller closes an editor builder first: a refresh reaching the panel that still
// waits for its rows between the two builds nothing and reads nothing of the builder gone.
TEST_F(MacroMappingsController, APanelWaitingForItsRowsReadsNothingOfItsBuilderOnceTheBuilderIsGone)
{
    using namespace MacroMappingsControllerTest;
    PanelEditor editor(*mController, true);
    ASSERT_NE(editor.mPanel, nullptr);
    ASSERT_FALSE(editor.RowsBuilt());
    const std::uint32_t edited = Id("Macro Edited");
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        mController->ReleaseUIBuilder();
        editor.mBuilder = nullptr;
        mController->Face().SetParamData(11, edited, ParamValue(0.0f));
        editor.mPanel->OnClick(editor.mAdd);
        editor.mPanel->UpdateDestinationRows();
        EXPECT_TRUE(editor.mPanel->GetRows().empty());
        editor.mRoot.reset();
    });
}

// The close button waits with the rows: once they are built at the panel's first showing, it
// is the panel's to hear, as it is for the panel built at the opening.
TEST_F(MacroMappingsController, ThePanelsCloseButtonIsHeardOnceItsRowsAreBuilt)
{
    using namespace MacroMappingsControllerTest;
    for (const bool whenShown : {false, true})
    {
        PanelEditor editor(*mController, whenShown);
        ASSERT_NE(editor.mPanel, nullptr);
        Quilvane::WrapperLib::CallOnMessageThread([&] {
            editor.mPanel->setVisible(true);
            auto* close = dynamic_cast<Quilvane::JuceQuilvaneLib::DeclarativeUI::SmartComponent*>(
                editor.mPanel->FindChild("Macro Panel Close", true));
            ASSERT_NE(close, nullptr) << whenShown;
            EXPECT_EQ(close->GetListeners().count(editor.mPanel), 1u) << whenShown;
        });
    }
}

namespace MacroMappingsControllerTest
{
/** Parameters that stand still: what the mappings read of them is what they were given. */
class StillParams : public IMappingParams
{
public:
    explicit StillParams(std::map<std::uint32_t, float> values) : mValues(std::move(values)) {}
    float GetParamFloat(std::uint32_t id) override
    {
        const auto found = mValues.find(id);
        return found == mValues.end() ? -1.0f : found->second;
    }
    bool SetParamData(std::int32_t, std::uint32_t, ParamValue) override { return true; }
    bool GetParamBytes(std::uint32_t, const std::uint8_t*&, std::uint32_t&) override { return false; }

private:
    const std::map<std::uint32_t, float> mValues;
};
} // namespace MacroMappingsControllerTest

TEST(MacroSourceValues, EachSourceReadsItsOwnValueWhileRowsPublishedAnewMoveTheSourcesPlaces)
{
    // Three macros, each standing at its own value, each with a row of its own factor on one
    // shared destination: whichever macro moves to where it stands, the destination takes the
    // same value, which any value of another macro read as a macro's own changes.
    struct Macro
    {
        std::uint32_t mId;
        float mValue;
        float mFactor;
    };
    const Macro macros[] = {{10, 0.2f, 0.1f}, {11, 0.9f, 0.2f}, {12, 0.5f, 0.3f}};
    constexpr std::uint32_t kShared = 77;
    constexpr float kStart = 0.1f;
    float expected = kStart;
    std::map<std::uint32_t, float> values;
    for (const Macro& macro : macros)
    {
        values[macro.mId] = macro.mValue;
        expected += macro.mFactor * macro.mValue;
    }
    StillParams params(values);
    ParamMappingMgr mappings(&params, nullptr, nullptr);
    // The rows in an order that each turn changes, so that every macro takes another place
    // among the published sources.
    const auto publish = [&](std::size_t turn) {
        std::vector<MappingEntry> rows;
        for (std::size_t k = 0; k < 3; ++k)
        {
            const Macro& macro = macros[(k + turn) % 3];
            rows.push_back({macro.mId, kShared, kStart, macro.mFactor});
        }
        mappings.PublishRows(rows);
    };
    publish(0);

    std::atomic<bool> done{false};
    std::atomic<long> allocations{0};
    std::atomic<long> evaluations{0};
    std::atomic<long> wrong{0};
    std::thread audio([&] {
        std::vector<std::pair<std::uint32_t, float>> pairs;
        pairs.reserve(MappingSnapshot::kMaxDestinationsPerSource);
        allocations +=
            allocationcounting::CountOnThisThread([&] {
                for (long i = 0; !done.load() || i < 1000; ++i)
                {
                    const Macro& macro = macros[i % 3];
                    pairs.clear();
                    mappings.CollectMappedValues(0, macro.mId, macro.mValue, pairs);
                    if (pairs.size() != 1 || pairs[0].first != kShared || std::fabs(pairs[0].second - expected) > 1e-5f)
                        ++wrong;
                    ++evaluations;
                }
            }).allocations;
    });
    for (std::size_t turn = 1; turn <= 3000; ++turn)
        publish(turn);
    done = true;
    audio.join();
    EXPECT_EQ(wrong.load(), 0) << "of " << evaluations.load();
    EXPECT_EQ(allocations.load(), 0);
    EXPECT_GE(evaluations.load(), 1000);

    // Each macro moved once more on the last rows gives the same value.
    std::vector<std::pair<std::uint32_t, float>> pairs;
    pairs.reserve(MappingSnapshot::kMaxDestinationsPerSource);
    for (const Macro& macro : macros)
    {
        pairs.clear();
        mappings.CollectMappedValues(0, macro.mId, macro.mValue, pairs);
        ASSERT_EQ(pairs.size(), 1u);
        EXPECT_NEAR(pairs[0].second, expected, 1e-5f) << macro.mId;
    }
}
