// The main part's macros generated after a part of a multi was loaded, from
// what each part's hardware row of a macro leads to: an empty macro takes both
// parts' destinations and its default name, one with rows only the loaded
// part's; the edited and the active slot come back as they were; and default
// rows of two macros naming one destination, which the later macro takes. The
// contents are this file's own (a process reads one instrument's contents once).

#include "../../basictools/tests/LogLinesCapture.h"
#include "ControllerModelSupport.h"
#include "Macros/IMappingParams.h"
#include "Macros/ParamMappingMgr.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Params/ParamValue.h"
#include "Preset/PresetData.h"
#include "Preset/PresetManager.h"
#include "Processing/IProcessDataController.h"
#include "Processing/MessageThreadCall.h"
#include "Resources.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Quilvane::WrapperLib;

namespace MacroGenerationTest
{
constexpr int kRows = 4;
/** Two macros (the first with the description's default rows, the second with none), a hardware
    control whose row the main part gives to a macro, and two sources of one row that a part's
    hardware row leads to. */
class MacrosGeneratedFromTheParts : public ::testing::Test
{
protected:
    void SetUp() override
    {
        std::string internal = "<param name=\"PresetLoading\" transmittedtoprocessor=\"0\"/>\n"
                               "<param name=\"MapAssignModeOn\" defaultvalnorm=\"0\" transmittedtoprocessor=\"0\"/>\n"
                               "<param name=\"Macro Edited\" transmittedtoprocessor=\"0\" default_item=\"0\">"
                               "<item text=\"Macro 1\"/><item text=\"Macro 2\"/></param>\n"
                               "<param name=\"CurrentMapAssignTargetParamId\" defaultvalnorm=\"-1\" "
                               "transmittedtoprocessor=\"0\"/>\n";
        for (const char* macro : {"__Macro1", "__Macro2"})
            internal += std::string("<param name=\"") + macro +
                        "_Name\" datasize=\"32\" transmittedtoprocessor=\"0\" is_macro_name_param=\"1\"/>\n";
        internal += controllertest::MappingRows("__Macro1", "Macro1_Mapped", kRows) +
                    controllertest::MappingRows("__Macro2", "Macro2_Mapped", kRows) +
                    controllertest::MappingRows("__Slot1", "Slot1_Mapped", 1) +
                    controllertest::MappingRows("__Slot2", "Slot2_Mapped", 1);
        // The hardware controls drive the rows of the hardware family directly.
        for (int k = 1; k <= 2; ++k)
            internal += "<param name=\"HW Control " + std::to_string(k) +
                        "\" defaultvalnorm=\"0\" transmittedtoprocessor=\"0\" mappable=\"1\" nb_mapping=\"1\" "
                        "mapping_param=\"__HW_Mapped__" +
                        std::to_string(k - 1) + "\"/>\n";
        std::string sources;
        for (const char* macro : {"__Macro1", "__Macro2"})
            sources += std::string("<param name=\"") + macro +
                       "\" defaultvalnorm=\"0\" transmittedtoprocessor=\"0\" mappable=\"1\" nb_mapping=\"4\" "
                       "mapping_param=\"" +
                       (macro + 2) + "_Mapped\"/>\n";
        for (const char* slot : {"__Slot1", "__Slot2"})
            sources += std::string("<param name=\"") + slot +
                       "\" defaultvalnorm=\"0\" transmittedtoprocessor=\"0\" mappable=\"1\" nb_mapping=\"1\" "
                       "map_assignable=\"1\" mapped_slot=\"0\" mapping_param=\"" +
                       (slot + 2) + "_Mapped\"/>\n";
        controllertest::InstallProduct(
            "macros-generated-from-the-parts",
            "<param name=\"VST3_CtrlAllSoundsOff\"/>\n<param name=\"VST3_CtrlAllNotesOff\"/>\n"
            "<param name=\"Colour\" defaultvalnorm=\"0\"/>\n<param name=\"Cutoff\" defaultvalnorm=\"0.5\"/>\n"
            "<param name=\"Level\" defaultvalnorm=\"0.25\"/>\n<param name=\"Drive\" defaultvalnorm=\"0\"/>\n"
            "<param name=\"Width\" defaultvalnorm=\"0\"/>\n",
            internal, "", "", sources);
        std::ofstream(Quilvane::Resources::GetInstance()->GetResourcesFolder() + "/mapping.pref.xml")
            << "<rootnode><block name=\"Macro\" nbblock=\"2\"><param name=\"Mapped\" dest_slot=\"current\">"
               "<dest name=\"Colour\"/><dest name=\"Cutoff\"/><dest name=\"Level\"/><dest name=\"Drive\"/>"
               "<dest name=\"Width\"/></param></block>"
               "<defaultmappingmacro name=\"Test\"><macro name=\"Brightness\">"
               "<dest name=\"Colour\" min=\"0\" max=\"1\"/></macro></defaultmappingmacro></rootnode>\n";
        // A part reads the instrument's file by its name; its descriptors are those read at start-up.
        mPartsFile = Quilvane::Resources::GetInstance()->GetResourcesFolder() + "/Orvella.xml";
        std::ofstream(mPartsFile) << "<rootnode/>\n";
        mController = std::make_unique<controllertest::ModelController>("Generating Host");
        Quilvane::WrapperLib::CallOnMessageThread([&] {
            mController->ReloadSlotParameters(1, static_cast<std::int32_t>(controllertest::kProduct));
            mController->ReloadSlotParameters(2, static_cast<std::int32_t>(controllertest::kProduct));
        });
    }

    void TearDown() override
    {
        mController.reset();
        std::filesystem::remove(mPartsFile);
    }

    ParamMappingMgr& Mappings() { return *mController->Face().FindParamMappingMgr(); }

    std::uint32_t InSlot(const std::string& name, std::uint32_t slot)
    {
        const auto found = InstrumentParamDescArray::GetInstance()->FindParamIdByName(controllertest::kProduct, name);
        EXPECT_TRUE(found.second) << name;
        return ParamIdInSlot(found.first, slot);
    }

    /** The first row of `source` in `slot` drives `destination` in `destSlot`. */
    void Map(const std::string& source, std::uint32_t slot, const std::string& destination, std::uint32_t destSlot)
    {
        Quilvane::WrapperLib::CallOnMessageThread([&] {
            Mappings().SetMappedParameterModel(InSlot(source, slot), std::int32_t(InSlot(destination, destSlot)), 0);
        });
    }

    /** The mapped destinations of a main-part macro, in row order. */
    std::vector<std::int32_t> Rows(std::size_t macro)
    {
        std::vector<std::int32_t> rows;
        for (const MappingRow& row : Mappings().Records().GetMacros().at(macro).mRows)
            if (const std::int32_t destination = Mappings().Records().GetRowDestination(row); destination != -1)
                rows.push_back(destination);
        return rows;
    }

    std::string Name(std::size_t macro)
    {
        const std::uint32_t id = Mappings().Records().GetMacros().at(macro).mNameId;
        const std::uint8_t* bytes = nullptr;
        std::uint32_t size = 0;
        return mController->MappingParams().GetParamBytes(id, bytes, size) && bytes != nullptr
                   ? std::string(reinterpret_cast<const char*>(bytes))
                   : std::string();
    }

    std::string mPartsFile;
    std::unique_ptr<controllertest::ModelController> mController;
};
} // namespace MacroGenerationTest

using namespace MacroGenerationTest;

TEST_F(MacrosGeneratedFromTheParts, AnEmptyMacroTakesBothPartsDestinationsAndItsNameAndOneWithRowsOnlyThePartLoaded)
{
    ASSERT_EQ(Mappings().Records().GetMacros().size(), 2u);
    ASSERT_EQ(Mappings().Records().GetHardwareControls(2).size(), 2u);
    const auto id = [&](const char* name, std::uint32_t slot) { return std::int32_t(InSlot(name, slot)); };
    // The slots the musician looks at are a part's: generating works on the main part's and
    // gives them back.
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        Quilvane::JuceQuilvaneLib::PresetData identity =
            mController->Face().GetPresetManager()->GetCurrentPresetIdentity();
        identity.id.instrumentIndex = 60;
        identity.id.mode = 0;
        identity.parts.resize(1);
        identity.parts[0].instrumentIndex = 5;
        mController->Face().GetPresetManager()->SetCurrentPresetData(identity);
        Mappings().ApplyPresetMappings(0);
    });
    ASSERT_EQ(Mappings().GetCurrentSlot(), 1u);
    ASSERT_EQ(Mappings().GetActiveSlot(), 1u);
    // The main part's hardware rows drive the macros; each part's same rows lead through a
    // source of one row to that part's destinations.
    Map("HW Control 1", 0, "__Macro1", 0);
    Map("HW Control 2", 0, "__Macro2", 0);
    const struct
    {
        std::uint32_t slot;
        const char *first, *second;
    } parts[] = {{1, "Cutoff", "Level"}, {2, "Drive", "Width"}};
    for (const auto& part : parts)
    {
        Map("HW Control 1", part.slot, "__Slot1", part.slot);
        Map("HW Control 2", part.slot, "__Slot2", part.slot);
        Map("__Slot1", part.slot, part.first, part.slot);
        Map("__Slot2", part.slot, part.second, part.slot);
    }
    ASSERT_EQ(Rows(0), (std::vector<std::int32_t>{id("Colour", 0)}));
    ASSERT_TRUE(Rows(1).empty());
    // The name of macro 1 is the musician's.
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        const std::string mine = "Mine";
        mController->Face().SetParamData(11, Mappings().Records().GetMacros()[0].mNameId,
                                         ParamValue(mine.c_str(), mine.size() + 1));
    });
    ASSERT_EQ(Name(0), "Mine");

    bool generated = false;
    Quilvane::WrapperLib::CallOnMessageThread([&] { generated = Mappings().GenerateMacro(2, 0, false); });
    EXPECT_TRUE(generated);
    // Macro 1 had rows: it gains part 2's destination only, and keeps its name.
    EXPECT_EQ(Rows(0), (std::vector<std::int32_t>{id("Colour", 0), id("Drive", 2)}));
    EXPECT_EQ(Name(0), "Mine");
    // Macro 2 had none: both parts' destinations, and its default name.
    EXPECT_EQ(Rows(1), (std::vector<std::int32_t>{id("Level", 1), id("Width", 2)}));
    EXPECT_EQ(Name(1), "Timbre");
    EXPECT_EQ(Mappings().GetCurrentSlot(), 1u);
    EXPECT_EQ(Mappings().GetActiveSlot(), 1u);
    // The engine hears the main part's macro move the parts' destinations.
    std::vector<std::pair<std::uint32_t, float>> pairs;
    pairs.reserve(MappingSnapshot::kMaxDestinationsPerSource);
    mController->ProcessData().MappingQueries().CollectMappedValues(0, InSlot("__Macro2", 0), 1.0f, pairs);
    std::vector<std::uint32_t> heard;
    for (const auto& pair : pairs)
        heard.push_back(pair.first);
    std::sort(heard.begin(), heard.end());
    EXPECT_EQ(heard, (std::vector<std::uint32_t>{InSlot("Level", 1), InSlot("Width", 2)}));

    // After part 1, for macro 1 alone: it gains part 1's destination and its name is reset.
    Quilvane::WrapperLib::CallOnMessageThread([&] { generated = Mappings().GenerateMacro(1, 0, true); });
    EXPECT_TRUE(generated);
    EXPECT_EQ(Rows(0), (std::vector<std::int32_t>{id("Colour", 0), id("Drive", 2), id("Cutoff", 1)}));
    EXPECT_EQ(Name(0), "Brightness");
    EXPECT_EQ(Rows(1), (std::vector<std::int32_t>{id("Level", 1), id("Width", 2)}));
    // Part 2 again: the destinations both macros drive already are not mapped twice.
    Quilvane::WrapperLib::CallOnMessageThread([&] { generated = Mappings().GenerateMacro(2, 0, false); });
    EXPECT_EQ(Rows(0).size(), 3u);
    EXPECT_EQ(Rows(1).size(), 2u);

    // A single macro beyond the macros: false, logged, and nothing changes.
    const testsupport::LogLinesCapture log({"common"});
    Quilvane::WrapperLib::CallOnMessageThread([&] { generated = Mappings().GenerateMacro(1, 2, true); });
    EXPECT_FALSE(generated);
    if (log.Active())
    {
        EXPECT_EQ(log.LinesWith("Trying to generate macro at 2").size(), 1u);
    }
    EXPECT_EQ(Mappings().GetCurrentSlot(), 1u);
    EXPECT_EQ(Mappings().GetActiveSlot(), 1u);
    EXPECT_EQ(Rows(0).size(), 3u);
    EXPECT_EQ(Rows(1).size(), 2u);
    EXPECT_EQ(Name(0), "Brightness");
}

TEST_F(MacrosGeneratedFromTheParts, APartsHardwareRowLeadsToADestinationOnlyThroughASourceOfOneRow)
{
    const auto id = [&](const char* name, std::uint32_t slot) { return std::int32_t(InSlot(name, slot)); };
    Map("HW Control 2", 0, "__Macro2", 0);
    Map("__Slot1", 2, "Drive", 2);
    struct Case
    {
        const char* what;
        const char* partRow;            // what part 2's second hardware row drives; null: nothing
        const char* mainRow;            // what the main part's second hardware row drives
        std::vector<std::int32_t> rows; // macro 2's rows after part 2 was generated
    };
    const Case cases[] = {{"a source of one row", "__Slot1", "__Macro2", {id("Drive", 2)}},
                          {"a source of one row that drives nothing", "__Slot2", "__Macro2", {}},
                          {"a plain parameter", "Cutoff", "__Macro2", {}},
                          {"a macro", "__Macro1", "__Macro2", {}},
                          {"nothing", nullptr, "__Macro2", {}},
                          {"a main part's row on a plain parameter", "__Slot1", "Colour", {}}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Quilvane::WrapperLib::CallOnMessageThread([&] {
            for (std::int32_t row = 0; row < kRows; ++row)
                Mappings().SetMappedParameterModel(InSlot("__Macro2", 0), -1, row);
            Mappings().SetMappedParameterModel(InSlot("HW Control 2", 0), id(c.mainRow, 0), 0);
            Mappings().SetMappedParameterModel(InSlot("HW Control 2", 2), c.partRow ? id(c.partRow, 2) : -1, 0);
            EXPECT_TRUE(Mappings().GenerateMacro(2, 1, true));
        });
        EXPECT_EQ(Rows(1), c.rows);
    }
}

namespace MacroGenerationTest
{
/** The same instrument, its description giving both macros a default row on Colour. */
class MacroDefaultRowsSharingADestination : public MacrosGeneratedFromTheParts
{
protected:
    void SetUp() override
    {
        MacrosGeneratedFromTheParts::SetUp();
        mController.reset();
        std::ofstream(Quilvane::Resources::GetInstance()->GetResourcesFolder() + "/mapping.pref.xml")
            << "<rootnode><block name=\"Macro\" nbblock=\"2\"><param name=\"Mapped\" dest_slot=\"current\">"
               "<dest name=\"Colour\"/><dest name=\"Cutoff\"/><dest name=\"Level\"/><dest name=\"Drive\"/>"
               "<dest name=\"Width\"/></param></block>"
               "<defaultmappingmacro name=\"Test\">"
               "<macro name=\"Brightness\"><dest name=\"Colour\" min=\"0\" max=\"1\"/>"
               "<dest name=\"Level\" min=\"0\" max=\"1\"/></macro>"
               "<macro name=\"Timbre\"><dest name=\"Colour\" min=\"0\" max=\"1\"/>"
               "<dest name=\"Drive\" min=\"0\" max=\"1\"/></macro>"
               "</defaultmappingmacro></rootnode>\n";
        mController = std::make_unique<controllertest::ModelController>("Generating Host");
    }

    /** The main part's default rows written again, as the editor's "Automap" does; the safety
        lines that logged. */
    std::size_t ReloadDefaults()
    {
        const testsupport::LogLinesCapture log({"macro"});
        Quilvane::WrapperLib::CallOnMessageThread(
            [&] { Mappings().LoadCurrentSlot(2, false, true, false, 0, 0, false); });
        return log.Active() ? log.LinesWith(kSafetyLine).size() : 1u;
    }

    static constexpr const char* kSafetyLine =
        "Safety handling of parameters shared between multiple macros - should never happen";
};
} // namespace MacroGenerationTest

// Two macros whose default rows name one destination: the later one takes it, with the safety
// line, and the earlier one lets it go; a row the same reload writes again afterwards is never
// reported, even while it still holds what the musician gave it.
TEST_F(MacroDefaultRowsSharingADestination, TheLaterMacroTakesTheSharedDestinationWithOneSafetyLine)
{
    const auto id = [&](const char* name) { return std::int32_t(InSlot(name, 0)); };
    EXPECT_EQ(ReloadDefaults(), 1u);
    EXPECT_EQ(Rows(0), (std::vector<std::int32_t>{id("Level")}));
    EXPECT_EQ(Rows(1), (std::vector<std::int32_t>{id("Colour"), id("Drive")}));
    EXPECT_EQ(Mappings().Records().GetRowDestination(Mappings().Records().GetMacros()[0].mRows[0]), -1);

    // The musician gives Level to Timbre's last row (Brightness lets it go) and Width to
    // Brightness's: the reload writes every row again and reports Colour only.
    Quilvane::WrapperLib::CallOnMessageThread([&] {
        Mappings().SetMappedParameterModel(InSlot("__Macro2", 0), id("Level"), kRows - 1);
        Mappings().SetMappedParameterModel(InSlot("__Macro1", 0), id("Width"), kRows - 1);
    });
    EXPECT_EQ(Rows(0), (std::vector<std::int32_t>{id("Width")}));
    EXPECT_EQ(ReloadDefaults(), 1u);
    EXPECT_EQ(Rows(0), (std::vector<std::int32_t>{id("Level")}));
    EXPECT_EQ(Rows(1), (std::vector<std::int32_t>{id("Colour"), id("Drive")}));
}

// A default macro whose description names a parameter for its name takes the text that data
// parameter holds; a name of no parameter leaves the description's own name.
TEST_F(MacrosGeneratedFromTheParts, ADefaultMacroNamedAfterAParameterTakesTheTextItHolds)
{
    const std::string path = Quilvane::Resources::GetInstance()->GetResourcesFolder() + "/mapping-named-macro.xml";
    const struct
    {
        const char* displayParam;
        const char* name;
    } cases[] = {{"__Macro2_Name", "Shimmer"}, {"Nowhere", "Brightness"}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.displayParam);
        std::ofstream(path) << "<rootnode><block name=\"Macro\" nbblock=\"2\"><param name=\"Mapped\" "
                               "dest_slot=\"current\"><dest name=\"Colour\"/></param></block>"
                               "<defaultmappingmacro name=\"Test\"><macro name=\"Brightness\" display_param_name=\""
                            << c.displayParam
                            << "\"><dest name=\"Colour\" min=\"0\" max=\"1\"/></macro></defaultmappingmacro>"
                               "</rootnode>\n";
        Quilvane::WrapperLib::CallOnMessageThread([&] {
            ASSERT_TRUE(Mappings().LoadDescription(path));
            const std::string held = "Shimmer";
            mController->MappingParams().SetParamData(2, InSlot("__Macro2_Name", 0),
                                                      ParamValue(held.c_str(), held.size() + 1));
            Mappings().LoadCurrentSlot(2, false, true, false, 0, 0, false);
        });
        EXPECT_EQ(Name(0), c.name);
        EXPECT_EQ(Name(1), "Shimmer");
    }
    std::filesystem::remove(path);
}
