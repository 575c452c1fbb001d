// The macro mappings tests' shared set-up: the installed description with four
// macro rows and three sources of one row, the host state's round trip, a part
// slot that takes the instrument, the processing side's rounds on a thread of
// their own, and the fixture with its two-part multi preset.
#pragma once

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
#include "VST3/ControllerSlotEngines.h"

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

inline std::string MacroContents()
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

inline void Install(const std::string& name)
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

inline std::string SaveState(const controllertest::ModelController& controller)
{
    auto stream = owned(new MemoryStream());
    EXPECT_EQ(controller.Component().getState(stream), kResultOk);
    return std::string(stream->getData(), static_cast<std::size_t>(stream->getSize()));
}

inline void Restore(const controllertest::ModelController& controller, const std::string& bytes)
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
inline std::string StoredRow(std::int32_t destination)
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
inline std::vector<std::pair<std::uint32_t, float>> MovedPairs(const controllertest::ModelController& controller,
                                                               std::uint32_t slot, std::uint32_t source, float value)
{
    std::vector<std::pair<std::uint32_t, float>> pairs;
    pairs.reserve(MappingSnapshot::kMaxDestinationsPerSource);
    controller.ProcessData().MappingQueries().CollectMappedValues(slot, source, value, pairs);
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
inline ProcessingRounds ProcessingRoundsWhile(const controllertest::ModelController& controller, std::uint32_t slot,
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
        allocations += allocationcounting::CountOnThisThread([&] {
                           for (int i = 0; !done.load() || i < 1000; ++i)
                           {
                               pairs.clear();
                               controller.ProcessData().MappingQueries().TakeMappingResetFlag();
                               controller.ProcessData().MappingQueries().CollectMappedValues(
                                   slot, source, float(i % 100) / 100.0f, pairs);
                               pairs.clear();
                               controller.ProcessData().MappingQueries().CollectReappliedMappedValues(
                                   reappliedSlot, pairs.capacity(), pairs);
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
            static_cast<std::uint32_t>(mController->HostParamsHost().SlotEngines().Slots()[0].mInstrumentIndex), name);
        EXPECT_TRUE(found.second) << name;
        return found.first;
    }

    ParamMappingMgr& Mappings() { return *mController->Face().FindParamMappingMgr(); }

    /** Loads a multi preset into a fresh instance whose two parts hold the instrument, from
        another thread as the browser loads it: part 1's first macro drives its Level over the
        whole range, part 2's its Cutoff over 0.25 to 0.75, and part 2's knob its Drive. */
    void LoadTwoPartMulti(const std::function<void(Quilvane::JuceQuilvaneLib::PresetData&)>& more = {})
    {
        mPartsFile.emplace();
        mParts = PartsTakeTheInstrument::InstanceWithParts();
        const controllertest::ModelController& fresh = *mParts;
        ParamMappingMgr& mappings = *fresh.Face().FindParamMappingMgr();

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
            return mappings.GetApplyCount() >= 1 && mappings.Records().GetSlotMappings(2)->mMacros.size() == 1 &&
                   mappings.Records().GetSourceRowDestination(
                       mappings.Records().GetSlotMappings(2)->mMacros[0],
                       mappings.Records().GetSlotMappings(2)->mMacros[0].mRows[0]) == std::int32_t(InSlot("Cutoff", 2));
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
