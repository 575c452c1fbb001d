// The mapping manager's queries on a controller whose description gives its
// macro one page per instrument: the page the family shows, the destinations a
// selector offers and the names they carry (the instrument's conditional display
// names, a name held by another parameter, a hardware control named after what
// it drives with its part's prefix), what a destination stands for under its
// rules when the default rows are written, a row's parameters, the rows on one
// destination, the debug dump and the split-point switch. The contents are this
// file's own (a process reads one instrument's contents once).

#include "ControllerModelSupport.h"
#include "Macros/ParamMappingMgr.h"
#include "Macros/ParamSelector.h"
#include "Midi/MidiAssignments.h"
#include "Midi/MidiConfigManager.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Processing/MessageThreadCall.h"
#include "Resources.h"

#include "../../basictools/tests/LogLinesCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

using namespace Quilvane::WrapperLib;

namespace MappingQueriesTest
{
void InstallQueriesProduct()
{
    std::string internal = "<param name=\"PresetLoading\" transmittedtoprocessor=\"0\"/>\n"
                           "<param name=\"MapAssignModeOn\" defaultvalnorm=\"0\" transmittedtoprocessor=\"0\"/>\n"
                           "<param name=\"SplitPointMode\" defaultvalnorm=\"0\" transmittedtoprocessor=\"0\"/>\n"
                           "<param name=\"MapControllerTab\" defaultvalnorm=\"0\" transmittedtoprocessor=\"0\"/>\n"
                           "<param name=\"Macro Edited\" transmittedtoprocessor=\"0\" default_item=\"0\">"
                           "<item text=\"Macro 1\"/></param>\n"
                           "<param name=\"CurrentMapAssignTargetParamId\" defaultvalnorm=\"-1\" "
                           "transmittedtoprocessor=\"0\"/>\n"
                           "<param name=\"MacroAssignedParamIdChanged\" datasize=\"8\" transmittedtoprocessor=\"0\"/>\n"
                           "<param name=\"__Macro1_Name\" datasize=\"32\" transmittedtoprocessor=\"0\" "
                           "is_macro_name_param=\"1\"/>\n"
                           "<param name=\"Drive_Text\" datasize=\"32\" transmittedtoprocessor=\"0\"/>\n";
    // The selectors of the plain mapped rows ("__Mapped__" + k) are every product's own.
    internal += controllertest::MappingRows("__Macro1", "Macro1_Mapped", 4) +
                controllertest::MappingRows("__Knob1", "Knob1_Mapped", 1);
    controllertest::InstallProduct(
        "mapping-queries",
        "<param name=\"VST3_CtrlAllSoundsOff\"/>\n<param name=\"VST3_CtrlAllNotesOff\"/>\n"
        "<param name=\"Colour\" defaultvalnorm=\"0\"/>\n<param name=\"Cutoff\" defaultvalnorm=\"0.5\"/>\n"
        "<param name=\"Level\" defaultvalnorm=\"0.25\"/>\n<param name=\"Drive\" defaultvalnorm=\"0\"/>\n"
        "<param name=\"Width\" defaultvalnorm=\"0.5\"/>\n"
        "<param name=\"Type\" default_item=\"0\"><item text=\"Low\"/><item text=\"Band\"/><item "
        "text=\"High\"/></param>\n"
        "<param name=\"Mode\" default_item=\"0\"><item text=\"Off\"/><item text=\"On\"/></param>\n",
        internal, "", "",
        "<param name=\"__Macro1\" defaultvalnorm=\"0\" transmittedtoprocessor=\"0\" mappable=\"1\" nb_mapping=\"4\" "
        "mapping_param=\"Macro1_Mapped\"/>\n"
        "<param name=\"__Knob1\" defaultvalnorm=\"0\" transmittedtoprocessor=\"0\" mappable=\"1\" nb_mapping=\"1\" "
        "map_assignable=\"0\" mapping_param=\"Knob1_Mapped\"/>\n"
        "<param name=\"__Plain0\" defaultvalnorm=\"0\" transmittedtoprocessor=\"0\" mappable=\"1\" nb_mapping=\"1\" "
        "mapping_param=\"__Mapped__0\"/>\n"
        "<param name=\"__Plain1\" defaultvalnorm=\"0\" transmittedtoprocessor=\"0\" mappable=\"1\" nb_mapping=\"1\" "
        "mapping_param=\"__Mapped__1\"/>\n"
        "<param name=\"__Plain2\" defaultvalnorm=\"0\" transmittedtoprocessor=\"0\" mappable=\"1\" nb_mapping=\"1\" "
        "mapping_param=\"__Mapped__2\"/>\n");
    // The macro's destinations are the instrument's own page; another instrument's page names
    // Width. The default macro drives Colour, or Width while Mode is on.
    std::ofstream(Quilvane::Resources::GetInstance()->GetResourcesFolder() + "/mapping.pref.xml")
        << "<rootnode>\n"
           "<param name=\"Macro1_Mapped\" dest_slot=\"current\" prefix_slot0=\"Main \">\n"
           "<instrument name=\"Orvella\"><dest name=\"Colour\"/><dest name=\"Cutoff\"/>"
           "<dest name=\"Level\" selectable=\"0\"/><dest name=\"Drive\"/><dest name=\"Missing\"/>"
           "<display param=\"Cutoff\" display_name=\"Tone\" cond_param=\"Type\" cond_discrete_value=\"2\"/>"
           "<names name=\"Drive\" display_param_name=\"Drive_Text\"/><bipolar name=\"Mode\"/></instrument>\n"
           "<instrument name=\"Instrument 5\"><dest name=\"Width\"/></instrument></param>\n"
           "<param name=\"Knob1_Mapped\" dest_slot=\"current\" prefix_slot0=\"Main \"><dest name=\"Cutoff\"/></param>\n"
           // The plain mapped rows: row 0 Level, row 1 Drive (Width while Mode is on), row 2 nothing.
           "<param name=\"__Mapped__\" dest_slot=\"current\"><dest name=\"Level\"/><dest name=\"Drive\">"
           "<condition if=\"Mode\" discrete_value=\"1\" param=\"Width\"/></dest><dest name=\"\"/></param>\n"
           "<defaultmappingmacro name=\"Test\"><macro name=\"Brightness\">"
           "<dest name=\"Colour\" min=\"0\" max=\"1\"><condition if=\"Mode\" discrete_value=\"1\" param=\"Width\" "
           "min=\"0.25\" max=\"0.75\"/></dest></macro></defaultmappingmacro>\n"
           "</rootnode>\n";
}

class MappingQueries : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallQueriesProduct();
        mController = std::make_unique<controllertest::ModelController>("Queries Host");
    }

    std::uint32_t Id(const std::string& name) const
    {
        const auto found = InstrumentParamDescArray::GetInstance()->FindParamIdByName(controllertest::kProduct, name);
        EXPECT_TRUE(found.second) << name;
        return found.first;
    }

    ParamMappingMgr& Mappings() { return *mController->Face().FindParamMappingMgr(); }
    float Value(const std::string& name) { return mController->Face().GetParamFloat(Id(name)); }
    void Set(const std::string& name, float value)
    {
        CallOnMessageThread([&] { mController->Face().SetParamData(11, Id(name), ParamValue(value)); });
    }
    /** The names the selector of the first plain mapped row offers. */
    std::vector<std::string> OfferedByPlainRows()
    {
        std::vector<std::string> names;
        CallOnMessageThread([&] {
            for (const SelectableDestination& d : Mappings().Selectors().GetSelectableDestinations("__Plain0", false))
                names.push_back(d.mName);
        });
        return names;
    }
    /** Plain mapped row `row` drives `name`, as a preset stores it. */
    void StorePlainRow(int row, const std::string& name)
    {
        const auto id = std::int32_t(Id(name));
        CallOnMessageThread([&] {
            mController->Face().SetParamData(2, Id("__Mapped__" + std::to_string(row)), ParamValue(&id, sizeof(id)));
        });
    }
    void SetText(const std::string& name, const std::string& text)
    {
        CallOnMessageThread(
            [&] { mController->Face().SetParamData(2, Id(name), ParamValue(text.c_str(), text.size() + 1)); });
    }

    std::unique_ptr<controllertest::ModelController> mController;
};
} // namespace MappingQueriesTest

using namespace MappingQueriesTest;

TEST_F(MappingQueries, TheFamilysPageIsTheSlotsInstrumentsAndItsDestinationsCarryTheInstrumentsNames)
{
    EXPECT_EQ(Mappings().GetCurrentMappingPage(0), 0u);
    EXPECT_EQ(Mappings().GetCurrentMappingPage(1), controllertest::kProduct);
    EXPECT_EQ(Mappings().GetCurrentMappingPage(2), 0u);
    EXPECT_THROW(Mappings().GetCurrentMappingPage(3), std::out_of_range);

    const struct
    {
        const char* what;
        float type;
        const char* driveText;
        bool prefix;
        std::vector<std::string> texts;
    } cases[] = {
        {"plain names", 0.0f, "", false, {"Colour", "Cutoff", "Drive"}},
        {"Type at its last step names Cutoff", 1.0f, "", false, {"Colour", "Tone", "Drive"}},
        {"Type at its middle step does not", 0.5f, "", false, {"Colour", "Cutoff", "Drive"}},
        {"Drive takes the text its name parameter holds", 0.0f, "Heat", false, {"Colour", "Cutoff", "Heat"}},
        {"the part's prefix", 1.0f, "Heat", true, {"Main Colour", "Main Tone", "Main Heat"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Set("Type", c.type);
        SetText("Drive_Text", c.driveText);
        std::vector<std::string> names, texts;
        for (const SelectableDestination& entry :
             Mappings().Selectors().GetSelectableDestinations("__Macro1", c.prefix))
        {
            names.push_back(entry.mName);
            texts.push_back(entry.mText);
        }
        // Level is not selectable, Missing is no parameter, Width is another instrument's.
        EXPECT_EQ(names, (std::vector<std::string>{"Colour", "Cutoff", "Drive"}));
        EXPECT_EQ(texts, c.texts);
    }
}

// A hardware control is named after what it drives, after the prefix of that parameter's part;
// a macro after its name; -1 and a control that drives nothing have no name.
TEST_F(MappingQueries, AControlIsNamedAfterWhatItDrivesWithItsPartsPrefixAndAMacroAfterItsName)
{
    const std::uint32_t knob = Id("__Knob1");
    Set("Type", 1.0f);
    CallOnMessageThread([&] { Mappings().SetMappedParameterModel(knob, -1, 0); });
    EXPECT_EQ(Mappings().Names().GetParamDisplayName(std::int32_t(knob), true), "");
    EXPECT_EQ(Mappings().Names().GetParamDisplayName(std::int32_t(knob), false), "");
    CallOnMessageThread([&] { Mappings().SetMappedParameterModel(knob, std::int32_t(Id("Cutoff")), 0); });
    EXPECT_EQ(Mappings().Names().GetParamDisplayName(std::int32_t(knob), true), "Main Tone");
    EXPECT_EQ(Mappings().Names().GetParamDisplayName(std::int32_t(knob), false), "Tone");
    std::string name, prefix = "A ";
    Mappings().Names().BuildParamDisplayName(knob, name, prefix);
    EXPECT_EQ(name, "Tone");
    EXPECT_EQ(prefix, "A Main ");
    // The default macro took its name.
    EXPECT_EQ(Mappings().Names().GetParamDisplayName(std::int32_t(Id("__Macro1")), true), "Brightness");
    EXPECT_EQ(Mappings().Names().GetParamDisplayName(-1, true), "");
    EXPECT_EQ(Mappings().Names().GetParamDisplayName(std::int32_t(Id("Level")), true), "Level");
}

// The default row names what its destination stands for now: Colour, or Width with the
// condition's range while Mode is on.
TEST_F(MappingQueries, ADefaultRowDrivesWhatItsDestinationsRuleNamesWithTheRulesRange)
{
    const MacroMappings& macro = Mappings().Records().GetMacros().at(0);
    const auto load = [&] {
        CallOnMessageThread([&] { Mappings().LoadCurrentSlot(2, false, true, false, 0, 0, false); });
    };
    load();
    EXPECT_EQ(Mappings().Records().GetRowDestination(macro.mRows[0]), std::int32_t(Id("Colour")));
    Set("Mode", 1.0f);
    load();
    EXPECT_EQ(Mappings().Records().GetRowDestination(macro.mRows[0]), std::int32_t(Id("Width")));
    EXPECT_FLOAT_EQ(mController->Face().GetParamFloat(macro.mRows[0].mRangeStart), 0.25f);
    EXPECT_FLOAT_EQ(mController->Face().GetParamFloat(macro.mRows[0].mRangeEnd), 0.75f);
}

// Each kind of condition, the second and third parameters, the else parameter, and a tested
// parameter the instrument lacks, which ends the walk with what was resolved.
TEST_F(MappingQueries, ADestinationsRulesResolveItByTheirConditionsInOrder)
{
    testsupport::LogLinesCapture log({"parameters"});
    const auto rule = [](const std::string& test, const std::string& target, auto set) {
        DestinationRule r;
        r.mIfParam = test;
        r.mParam = target;
        r.mRange.mMin = target + " min";
        set(r);
        return r;
    };
    const auto none = [](DestinationRule&) {};
    Set("Type", 0.5f); // step 1 of 3
    Set("Mode", 1.0f); // step 1 of 2
    Set("Level", 0.25f);
    const struct
    {
        const char* what;
        std::vector<DestinationRule> rules;
        const char* resolved;
    } cases[] = {
        {"no rule", {}, "Own"},
        {"always", {rule("1", "A", none)}, "A"},
        {"a step that matches", {rule("Type", "A", [](DestinationRule& r) { r.mDiscreteValue = 1; })}, "A"},
        {"a step that does not, then the next rule",
         {rule("Type", "A", [](DestinationRule& r) { r.mDiscreteValue = 2; }), rule("1", "B", none)},
         "B"},
        {"not a step", {rule("Type", "A", [](DestinationRule& r) { r.mNotDiscreteValue = 2; })}, "A"},
        {"a value", {rule("Level", "A", [](DestinationRule& r) { r.mValue = 0.25f; })}, "A"},
        {"at least", {rule("Level", "A", [](DestinationRule& r) { r.mGreaterThan = 0.5f; })}, "Own"},
        {"at most", {rule("Level", "A", [](DestinationRule& r) { r.mLessThan = 0.25f; })}, "A"},
        {"no condition set holds", {rule("Level", "A", none)}, "A"},
        {"a second parameter that fails",
         {rule("Type", "A",
               [](DestinationRule& r) {
                   r.mDiscreteValue = 1;
                   r.mAndIfParam = "Mode";
                   r.mAndDiscreteValue = 0;
               })},
         "Own"},
        {"a third parameter that holds",
         {rule("Type", "A",
               [](DestinationRule& r) {
                   r.mDiscreteValue = 1;
                   r.mAndIfParam = "Mode";
                   r.mAndNotValue = 0.0f;
                   r.mAnd2IfParam = "Level";
                   r.mAnd2NotDiscreteValue = 3;
               })},
         "A"},
        {"the else parameter of a rule that fails",
         {rule("Type", "A",
               [](DestinationRule& r) {
                   r.mDiscreteValue = 0;
                   r.mElseParam = "E";
               }),
          rule("1", "B", none)},
         "E"},
        {"a tested parameter the instrument lacks ends the walk",
         {rule("Nowhere", "A", none), rule("1", "B", none)},
         "Own"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        DestinationDescription destination;
        destination.mName = "Own";
        destination.mRange.mMin = "Own min";
        destination.mRules = c.rules;
        const ResolvedDestination resolved = Mappings().Names().ResolveConditionalItem(destination, 0);
        EXPECT_EQ(resolved.mName, c.resolved);
        // The range is the deciding rule's (the else parameter takes its rule's).
        const std::string range = std::string(c.resolved) == "Own" ? "Own min"
                                  : std::string(c.resolved) == "E" ? "A min"
                                                                   : std::string(c.resolved) + " min";
        EXPECT_EQ(resolved.mRange.mMin, range);
    }
    if (log.Active())
    {
        EXPECT_EQ(log.LinesWith("ParamMappingMgr: Can't find parameter 'Nowhere' in slot 0").size(), 1u);
    }
}

TEST_F(MappingQueries, ARowsParametersTheRowsOnADestinationAndTheDumpOfAControl)
{
    const std::uint32_t knob = Id("__Knob1");
    const std::uint32_t source = Id("__Macro1");
    const std::uint32_t cutoff = Id("Cutoff");
    CallOnMessageThread([&] {
        Mappings().SetMappedParameterModel(source, -1, 0);
        Mappings().SetMappedParameterModel(source, std::int32_t(cutoff), 2);
        Mappings().SetMappedParameterModel(knob, std::int32_t(cutoff), 0);
    });
    const MacroMappings& macro = Mappings().Records().GetMacros().at(0);

    std::int32_t selector = 0;
    MappingParams params;
    ParamMappingMgr::RowPlace place;
    ASSERT_TRUE(Mappings().GetMappingRowInfo(source, 2, selector, params, place));
    EXPECT_EQ(selector, std::int32_t(Id("Macro1_Mapped3")));
    EXPECT_EQ(params.mSource, source);
    ASSERT_EQ(params.mRow, &macro.mRows[2]);
    EXPECT_EQ(params.mRow->mAmount, Id("Macro1_Mapped3_Amount"));
    EXPECT_EQ(place.mFamily, "Macro1_Mapped");
    EXPECT_EQ(place.mPosition, 2u);
    EXPECT_FALSE(Mappings().GetMappingRowInfo(source, 4, selector, params, place));
    EXPECT_FALSE(Mappings().GetMappingRowInfo(cutoff, 0, selector, params, place));
    EXPECT_FALSE(Mappings().GetMappingRowInfo(3000000 + source, 0, selector, params, place));

    MappingCollection rows;
    Mappings().CollectMappingsForParam(cutoff, rows);
    ASSERT_EQ(rows.mCount, 2u);
    EXPECT_EQ(rows.mEntries[0].mSource, source);
    EXPECT_EQ(rows.mEntries[0].mRow, &macro.mRows[2]);
    EXPECT_EQ(rows.mEntries[0].mSourceValue, -1.0f);
    EXPECT_EQ(rows.mEntries[1].mSource, knob);
    Mappings().CollectMappingsForParam(Id("Width"), rows);
    EXPECT_EQ(rows.mCount, 0u);

    std::ostringstream control, plain;
    Mappings().Names().DumpParamMapping(knob, control);
    EXPECT_EQ(control.str(), "ParamName: __Knob1 mappable : 1\nMapped: Cutoff\nMapped - NbMapping: 1\n"
                             "Mapped - Mappable:0\n");
    Mappings().Names().DumpParamMapping(cutoff, plain);
    EXPECT_EQ(plain.str(), "ParamName: Cutoff mappable : 0\n");

    const std::pair<const char*, const char*> trimmed[] = {
        {"Macro12", "Macro"}, {"123", "123"}, {"Env2Amt10", "Env2Amt"}, {"", ""}, {"__HW_Mapped__", "__HW_Mapped__"}};
    for (const auto& [text, expected] : trimmed)
        EXPECT_EQ(MappingNames::TrimTrailingDigits(text), expected) << text;

    CallOnMessageThread([&] { Mappings().SetSplitPointMode(true); });
    EXPECT_EQ(Value("SplitPointMode"), 1.0f);
    CallOnMessageThread([&] { Mappings().SetSplitPointMode(false); });
    EXPECT_EQ(Value("SplitPointMode"), 0.0f);
}

// Each row of a macro and of a single-row source holds the settings whose source and index name
// it, and no other row's.
TEST_F(MappingQueries, EachSourcesRowsHoldTheSettingsThatNameTheirSourceAndIndex)
{
    const auto expectRow = [&](const MappingRow& row, const std::string& family, int k) {
        SCOPED_TRACE(family + std::to_string(k));
        const std::string name = family + std::to_string(k) + "_";
        EXPECT_EQ(row.mAmount, Id(name + "Amount"));
        EXPECT_EQ(row.mBase, Id(name + "Base"));
        EXPECT_EQ(row.mCurrent, Id(name + "Current"));
        EXPECT_EQ(row.mRangeStart, Id(name + "RangeStart"));
        EXPECT_EQ(row.mRangeEnd, Id(name + "RangeEnd"));
    };
    CallOnMessageThread([&] {
        const SlotMappings& sources = *Mappings().Records().GetSlotMappings(0);
        ASSERT_EQ(sources.mMacros.size(), 1u);
        ASSERT_EQ(sources.mMacros[0].mRows.size(), 4u);
        for (int k = 0; k < 4; ++k)
            expectRow(sources.mMacros[0].mRows[std::size_t(k)], "Macro1_Mapped", k + 1);
        const MacroMappings* knob = nullptr;
        for (const MacroMappings& single : sources.mSingleRowSources)
            if (single.mSourceId == Id("__Knob1"))
                knob = &single;
        ASSERT_NE(knob, nullptr);
        ASSERT_EQ(knob->mRows.size(), 1u);
        expectRow(knob->mRows[0], "Knob1_Mapped", 1);
    });
}

// A row of a family of one page per part counts for the part shown only: the knob, a main-part
// source for any part, counts for the main part's rows while the main part is shown.
TEST_F(MappingQueries, ARowOfAFamilyOfOnePagePerPartCountsOnlyWhileItsPartIsShown)
{
    const std::string path = testsupport::FreshScratchFolder("queries-per-part") + "/mapping.pref.xml";
    std::ofstream(path) << "<rootnode>\n<param name=\"Macro1_Mapped\" dest_slot=\"current\"><dest name=\"Colour\"/>"
                           "<dest name=\"Cutoff\"/></param>\n"
                           "<param name=\"Knob1_Mapped\" dest_slot=\"current\"><slot id=\"0\"><dest name=\"Cutoff\"/>"
                           "</slot><slot id=\"1\"><dest name=\"Cutoff\"/></slot></param>\n</rootnode>\n";
    const std::uint32_t knob = Id("__Knob1");
    const std::uint32_t macro = Id("__Macro1");
    const std::uint32_t cutoff = Id("Cutoff");
    bool loaded = false;
    CallOnMessageThread([&] {
        loaded = Mappings().LoadDescription(path);
        Mappings().SetMappedParameterModel(macro, std::int32_t(cutoff), 1);
        Mappings().SetMappedParameterModel(knob, std::int32_t(cutoff), 0);
    });
    ASSERT_TRUE(loaded);
    ASSERT_EQ(Mappings().GetDescription().mFamilies.at(1).mMappingType, 2u);
    struct Case
    {
        float mTab;
        std::uint32_t mShown;
        std::vector<std::uint32_t> mSources;
    };
    for (const Case& c : {Case{0.0f, 0, {macro, knob}}, Case{1.0f / 3.0f, 1, {macro}}, Case{1.0f, 2, {macro}},
                          Case{0.0f, 0, {macro, knob}}})
    {
        Set("MapControllerTab", c.mTab);
        EXPECT_EQ(Mappings().GetCurrentSlot(), c.mShown);
        MappingCollection rows;
        CallOnMessageThread([&] { Mappings().CollectMappingsForParam(cutoff, rows); });
        std::vector<std::uint32_t> sources;
        for (std::size_t k = 0; k < rows.mCount; ++k)
            sources.push_back(rows.mEntries[k].mSource);
        EXPECT_EQ(sources, c.mSources) << c.mTab;
    }
}

// A plain mapped row a load keeps as stored, on a parameter its family's page does not name,
// adds that parameter to what the family's selectors offer, after the page's; a row on a named
// parameter, or one the load rebuilds, adds nothing.
TEST_F(MappingQueries, AStoredRowOnAParameterThePageDoesNotNameIsOfferedAfterThePagesOwn)
{
    const std::vector<std::string> page = {"Level", "Drive"};
    ASSERT_EQ(OfferedByPlainRows(), page);
    const struct
    {
        const char* what;
        const char* row0;
        const char* row1;
        bool rebuilt;
        std::vector<std::string> offered;
    } cases[] = {
        {"rebuilt from the description", "Width", "Colour", true, page},
        {"rows on the page's parameters", "Level", "Drive", false, page},
        {"a row on Width", "Width", "Drive", false, {"Level", "Drive", "Width"}},
        {"and one on Colour, which are kept", "Level", "Colour", false, {"Level", "Drive", "Colour"}},
    };
    for (const auto& c : cases)
    {
        StorePlainRow(0, c.row0);
        StorePlainRow(1, c.row1);
        CallOnMessageThread([&] { Mappings().LoadCurrentSlot(2, c.rebuilt, false, false, 0, 0, false); });
        EXPECT_EQ(OfferedByPlainRows(), c.offered) << c.what;
    }
}

// What a load's stored rows add to the selectors goes with those rows: a later load offers only
// what its own rows drive. They are the source's part's, whichever part is shown.
TEST_F(MappingQueries, WhatStoredRowsAddToTheSelectorsIsTheLastLoadsOfTheSourcesPart)
{
    const struct
    {
        const char* what;
        const char* row0;
        const char* row1;
        float tab; // the part shown while the selector asks
        std::vector<std::string> offered;
    } cases[] = {
        {"a row on Width", "Width", "Drive", 0.0f, {"Level", "Drive", "Width"}},
        {"Width's row gone", "Level", "Drive", 0.0f, {"Level", "Drive"}},
        {"on Colour, then on Width", "Colour", "Width", 0.0f, {"Level", "Drive", "Colour", "Width"}},
        {"the main part's rows, part 1 shown", "Colour", "Width", 1.0f / 3.0f, {"Level", "Drive", "Colour", "Width"}},
    };
    for (const auto& c : cases)
    {
        Set("MapControllerTab", 0.0f);
        StorePlainRow(0, c.row0);
        StorePlainRow(1, c.row1);
        CallOnMessageThread([&] { Mappings().LoadCurrentSlot(2, false, false, false, 0, 0, false); });
        Set("MapControllerTab", c.tab);
        EXPECT_EQ(OfferedByPlainRows(), c.offered) << c.what;
    }
}

// A part cleared keeps nothing of its last load: its sources go, and so do the parameters its
// stored plain rows added to what the selectors offer; the main part's stay.
TEST_F(MappingQueries, APartClearedForgetsWhatItsStoredRowsAddedAndTheMainPartKeepsItsOwn)
{
    // Part 1 takes the instrument (a part reads the instrument's file by its name).
    const std::string instrumentFile = Quilvane::Resources::GetInstance()->GetResourcesFolder() + "/Orvella.xml";
    ASSERT_FALSE(std::filesystem::exists(instrumentFile));
    std::ofstream(instrumentFile) << "<rootnode/>\n";
    CallOnMessageThread([&] { mController->ReloadSlotParameters(1, std::int32_t(controllertest::kProduct)); });
    std::filesystem::remove(instrumentFile);
    ASSERT_EQ(Mappings().Records().GetSlotInstrument(1), std::int32_t(controllertest::kProduct));

    // Each part's first plain row drives Width, which the page does not name; part 1's selector
    // holds the id within the part.
    StorePlainRow(0, "Width");
    const auto width = std::int32_t(Id("Width"));
    CallOnMessageThread([&] {
        mController->Face().SetParamData(2, ParamIdInSlot(Id("__Mapped__0"), 1), ParamValue(&width, sizeof(width)));
        Mappings().LoadCurrentSlot(2, false, false, false, 0, 0, false);
    });
    // Part 1 shown: its rows are loaded as its parameters hold them.
    Set("MapControllerTab", 1.0f / 3.0f);
    const auto partNames = [&] {
        std::set<std::string> names;
        CallOnMessageThread([&] {
            const auto& all = Mappings().Records().GetSlotMappings(1)->mFamilyNames;
            if (const auto found = all.find("__Mapped__"); found != all.end())
                names = found->second;
        });
        return names;
    };
    ASSERT_EQ(partNames(), std::set<std::string>{"Width"});
    ASSERT_EQ(OfferedByPlainRows(), (std::vector<std::string>{"Level", "Drive", "Width"}));

    CallOnMessageThread([&] { Mappings().ClearSlot(1); });
    EXPECT_TRUE(partNames().empty());
    EXPECT_TRUE(Mappings().Records().GetSlotMappings(1)->mSingleRowSources.empty());
    EXPECT_EQ(OfferedByPlainRows(), (std::vector<std::string>{"Level", "Drive", "Width"}));
}

// After a load, a row's selectors show what a control the row drives drives in turn, while
// the macro has a MIDI assignment: bipolar when the instrument names it so, two steps for a
// parameter of two values, and it takes clicks; any other row, and any row without the
// assignment, shows neither.
TEST_F(MappingQueries, ARowsSelectorsShowTheStepsAndTheBipolarRangeOfWhatItsControlDrives)
{
    namespace ui = Quilvane::JuceQuilvaneLib::DeclarativeUI;
    const std::uint32_t source = Id("__Macro1");
    const std::uint32_t knob = Id("__Knob1");
    const struct
    {
        const char* what;
        const char* driven;
        bool assigned;
        std::map<std::string, std::vector<int>> row0, row1;
    } cases[] = {
        {"two values, bipolar, assigned",
         "Mode",
         true,
         {{"SetNbDiscretizationSteps", {0, 2}}, {"SetBipolar", {0, 1}}, {"EnableClick", {1}}},
         {{"SetNbDiscretizationSteps", {0}}, {"SetBipolar", {0}}}},
        {"not assigned",
         "Mode",
         false,
         {{"SetNbDiscretizationSteps", {0}}, {"SetBipolar", {0}}},
         {{"SetNbDiscretizationSteps", {0}}, {"SetBipolar", {0}}}},
        {"a plain parameter: only the clicks",
         "Cutoff",
         true,
         {{"SetNbDiscretizationSteps", {0}}, {"SetBipolar", {0}}, {"EnableClick", {1}}},
         {{"SetNbDiscretizationSteps", {0}}, {"SetBipolar", {0}}}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::map<std::string, std::vector<int>> seen[2];
        CallOnMessageThread([&] {
            auto& assignments = mController->MidiAssignments().GetConfig(0);
            assignments = MidiAssignments();
            if (c.assigned)
            {
                ASSERT_TRUE(assignments.Assign(source, 21, 0));
            }
            Mappings().SetMappedParameterModel(source, std::int32_t(knob), 0);
            Mappings().SetMappedParameterModel(source, -1, 1);
            Mappings().SetMappedParameterModel(knob, std::int32_t(Id(c.driven)), 0);
            std::vector<std::unique_ptr<ParamSelector>> selectors;
            for (int row = 0; row < 2; ++row)
            {
                ParamSelector::SAttributes attributes;
                attributes.mMappingIndex = row;
                selectors.push_back(std::make_unique<ParamSelector>("Row", Mappings(), "__Macro1", attributes));
                for (const char* name : ParamSelector::kSignalNames)
                {
                    ui::SignalInfo info;
                    ASSERT_TRUE(selectors.back()->GetSignal(name, info));
                    boost::any_cast<ui::SignalOf<void(int)>*>(info.mObject)->connect([&seen, row, name](int value) {
                        seen[row][name].push_back(value);
                    });
                }
            }
            Mappings().LoadCurrentSlot(2, false, false, false, 0, 0, false);
        });
        // What a load's other refreshes emit besides is not counted here.
        for (int row = 0; row < 2; ++row)
        {
            seen[row].erase("SetParamDefined");
            seen[row].erase("SetAssociatedMacroDefined");
        }
        EXPECT_EQ(seen[0], c.row0);
        EXPECT_EQ(seen[1], c.row1);
    }
}

// A load that rebuilds the mappings gives each plain mapped row the destination its row of the
// description names, under its rules (an empty name empties the row); one that rebuilds only
// the odd rows leaves the others as stored; one that rebuilds nothing keeps every row.
TEST_F(MappingQueries, APlainMappedRowTakesTheDestinationItsRowOfTheDescriptionNames)
{
    const auto row = [&](int k) {
        for (const MacroMappings& single : Mappings().Records().GetSlotMappings(0)->mSingleRowSources)
            if (single.mMappedRow == k)
                return Mappings().Records().GetRowDestination(single.mRows[0]);
        return -2;
    };
    const std::int32_t stored = std::int32_t(Id("Colour"));
    const struct
    {
        const char* what;
        float mode;
        bool mappings, oddRows;
        std::vector<std::string> rows; // "" for an empty row, "=" for the stored one
    } cases[] = {
        {"every row rebuilt", 0.0f, true, false, {"Level", "Drive", ""}},
        {"every row rebuilt, Mode on", 1.0f, true, false, {"Level", "Width", ""}},
        {"the odd rows rebuilt", 0.0f, false, true, {"=", "Drive", "="}},
        {"nothing rebuilt", 0.0f, false, false, {"=", "=", "="}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Set("Mode", c.mode);
        CallOnMessageThread([&] {
            for (int k = 0; k < 3; ++k)
                mController->Face().SetParamData(2, Id("__Mapped__" + std::to_string(k)),
                                                 ParamValue(&stored, sizeof(stored)));
            Mappings().LoadCurrentSlot(2, c.mappings, false, c.oddRows, 0, 0, false);
        });
        for (int k = 0; k < 3; ++k)
        {
            const std::string& expected = c.rows[std::size_t(k)];
            EXPECT_EQ(row(k), expected == "=" ? stored : expected.empty() ? -1 : std::int32_t(Id(expected))) << k;
        }
    }
}
