// The pages of the mapping description: one element's destinations with their
// rules and ranges and its instrument-wide sections (links, names, display
// names, bipolar destinations, the "for" loops), and the families whose pages
// are per instrument or per part slot, with the records each element writes.

#include "../../basictools/tests/LogLinesCapture.h"
#include "../../basictools/tests/ScratchFolder.h"
#include "InstrumentCatalog/InstrumentCatalog.h"
#include "Macros/MappingDescription.h"
#include "Macros/ParamMappingInstrumentData.h"
#include "xml_tools.h"

#include <rapidxml/rapidxml.hpp>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace Quilvane::WrapperLib;

namespace MappingPagesTest
{
/** One page element read: its destinations, its record and whether it had any. */
struct PageRead
{
    std::vector<DestinationDescription> mPage;
    ParamMappingInstrumentData mData;
    bool mAny = false;
    std::string mError;
};

PageRead ReadPageElement(std::string text)
{
    PageRead read;
    rapidxml::xml_document<char> document;
    try
    {
        xml_tools::ParseInPlace(document, text, false, "<page>");
        read.mAny = LoadDefaultParams(*document.first_node(), read.mPage, read.mData);
    }
    catch (const std::exception& error)
    {
        read.mError = error.what();
    }
    return read;
}

std::string WritePagesDescription(const std::string& name, const std::string& body)
{
    const std::string path = testsupport::FreshScratchFolder("mapping-pages-" + name) + "/mapping.pref.xml";
    std::ofstream(path) << "<?xml version=\"1.0\"?>\n<rootnode>\n" << body << "</rootnode>\n";
    return path;
}

/** The message of a description that does not load; empty when it loads. */
std::string PagesLoadError(const std::string& path, MappingDescription& description, std::int32_t instrument = 101)
{
    try
    {
        LoadMappingDescription(path, {}, description, instrument);
    }
    catch (const std::exception& error)
    {
        return error.what();
    }
    return "";
}

std::vector<std::string> RuleTargets(const DestinationDescription& destination)
{
    std::vector<std::string> targets;
    for (const DestinationRule& rule : destination.mRules)
        targets.push_back(rule.mIfParam + ">" + rule.mParam);
    return targets;
}
} // namespace MappingPagesTest

using namespace MappingPagesTest;

// A destination's rules: the element's own, then its conditions and the conditions of its
// loops in document order; which attributes make a rule and which condition it keeps.
TEST(MappingPageRules, EachDestinationsRulesAreItsOwnThenItsConditionsInDocumentOrder)
{
    const struct
    {
        const char* what;
        const char* dest;
        std::vector<std::string> targets;
    } cases[] = {
        {"no if and no param: only the conditions",
         "<dest name=\"D\"><condition if=\"S\" value=\"0\" param=\"A\"/></dest>",
         {"S>A"}},
        {"if 1 without a condition holds always", "<dest name=\"D\" if=\"1\" param=\"A\"/>", {"1>A"}},
        {"if 0 without a condition is no rule", "<dest name=\"D\" if=\"0\" param=\"A\"/>", {}},
        {"if 0 with a value is a rule", "<dest name=\"D\" if=\"0\" value=\"0.5\" param=\"A\"/>", {"0>A"}},
        {"no param is no rule", "<dest name=\"D\"><condition if=\"S\" value=\"0\"/></dest>", {}},
        {"own, condition, loop, condition",
         "<dest name=\"D\" if=\"1\" param=\"A\"><condition if=\"S\" value=\"0\" param=\"B\"/>"
         "<for from=\"1\" to=\"2\"><condition if=\"SIDX\" discrete_value=\"1\" param=\"CIDX\"/></for>"
         "<layout name=\"K\" param=\"P\"/><condition if=\"T\" less_than=\"0.2\" param=\"E\"/></dest>",
         {"1>A", "S>B", "S1>C1", "S2>C2", "T>E"}},
        {"a loop from 3 to 1 gives nothing",
         "<dest name=\"D\"><for from=\"3\" to=\"1\"><condition if=\"S\" value=\"0\" param=\"C\"/></for></dest>",
         {}},
        {"a loop from 1 to 3 gives each value",
         "<dest name=\"D\"><for from=\"1\" to=\"3\"><condition if=\"S\" value=\"0\" param=\"CIDX\"/></for></dest>",
         {"S>C1", "S>C2", "S>C3"}},
        {"idx2 a number: both placeholders",
         "<dest name=\"D\"><for from=\"3\" to=\"3\" idx2=\"5\"><condition if=\"S\" value=\"0\" param=\"PIDX_QIDX2\"/>"
         "</for></dest>",
         {"S>P3_Q5"}},
        {"idx2 an expression of the loop value",
         "<dest name=\"D\"><for from=\"1\" to=\"2\" idx2=\"IDX * 10 + 0.9\"><condition if=\"S\" value=\"0\" "
         "param=\"QIDX2\"/></for></dest>",
         {"S>Q10", "S>Q20"}},
        {"no idx2: IDX2 is the loop value and 2",
         "<dest name=\"D\"><for from=\"1\" to=\"1\"><condition if=\"S\" value=\"0\" param=\"QIDX2\"/></for></dest>",
         {"S>Q12"}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const PageRead read = ReadPageElement(std::string("<param>") + c.dest + "</param>");
        ASSERT_EQ(read.mError, "");
        ASSERT_EQ(read.mPage.size(), 1u);
        EXPECT_EQ(RuleTargets(read.mPage[0]), c.targets);
    }
}

TEST(MappingPageRules, ARuleKeepsItsFirstConditionAndItsSecondAndThirdOnlyAfterAndIf)
{
    const PageRead read = ReadPageElement(
        "<param>"
        "<dest name=\"A\"><condition if=\"S\" value=\"0.5\" greater_than=\"0.7\" param=\"X\"/></dest>"
        "<dest name=\"B\"><condition if=\"S\" less_than=\"0.2\" and_value=\"0.4\" and2_if=\"U\" and2_value=\"1\" "
        "param=\"X\"/></dest>"
        "<dest name=\"C\"><condition if=\"S\" sample_active=\"no\" and_if=\"T\" and_not_discrete_value=\"2\" "
        "and_greater_than=\"0.1\" and2_if=\"U\" and2_not_value=\"0.3\" param=\"X\" display_name=\"Ex\" "
        "else_param=\"Y\"/></dest>"
        "<dest name=\"E\"><condition if=\"S\" not_discrete_value=\"1\" param=\"X\" display_name=\"Ex\" "
        "else_param=\"Y\" "
        "else_display_name=\"Why\"/></dest>"
        "</param>");
    ASSERT_EQ(read.mError, "");
    ASSERT_EQ(read.mPage.size(), 4u);
    const DestinationRule& a = read.mPage[0].mRules.at(0);
    EXPECT_EQ(a.mValue, 0.5f);
    EXPECT_EQ(a.mGreaterThan, -1.0f);
    const DestinationRule& b = read.mPage[1].mRules.at(0);
    EXPECT_EQ(b.mLessThan, 0.2f);
    EXPECT_EQ(b.mAndValue, -1.0f);
    EXPECT_EQ(b.mAnd2IfParam, "");
    EXPECT_EQ(b.mAnd2Value, -1.0f);
    const DestinationRule& c = read.mPage[2].mRules.at(0);
    EXPECT_TRUE(c.mSampleActive);
    EXPECT_EQ(c.mValue, -1.0f);
    EXPECT_EQ(c.mAndIfParam, "T");
    EXPECT_EQ(c.mAndNotDiscreteValue, 2.0f);
    EXPECT_EQ(c.mAndGreaterThan, 0.1f);
    EXPECT_EQ(c.mAnd2IfParam, "U");
    EXPECT_EQ(c.mAnd2NotValue, 0.3f);
    EXPECT_EQ(c.mElseParam, "Y");
    EXPECT_EQ(c.mElseDisplayName, "Ex");
    const DestinationRule& e = read.mPage[3].mRules.at(0);
    EXPECT_EQ(e.mNotDiscreteValue, 1.0f);
    EXPECT_EQ(e.mElseDisplayName, "Why");
}

// A condition starts from its destination's range: it replaces what it names and appends its
// steps after the destination's; steps after a gap are not read; 31 steps load, 32 do not.
TEST(MappingPageRanges, AConditionInheritsItsDestinationsRangeAndAppendsItsSteps)
{
    const PageRead read = ReadPageElement(
        "<param><dest name=\"D\" min=\"0.1\" max=\"0.9\" env_step1=\"0\" env_step2=\"0.5\" env_step3=\"1\">"
        "<condition if=\"1\" param=\"A\" max=\"_CUR_\" env_step1=\"0.2\" env_step2=\"0.3\"/></dest>"
        "<dest name=\"G\" env_step1=\"0\" env_step2=\"1\" env_step4=\"0.5\"/></param>");
    ASSERT_EQ(read.mError, "");
    const MappingRange& inherited = read.mPage[0].mRules.at(0).mRange;
    EXPECT_EQ(inherited.mMin, "0.1");
    EXPECT_EQ(inherited.mMax, "_CUR_");
    EXPECT_EQ(inherited.mEnvSteps, (std::vector<std::string>{"0", "0.5", "1", "0.2", "0.3"}));
    EXPECT_EQ(read.mPage[0].mRange.mMax, "0.9");
    EXPECT_EQ(read.mPage[1].mRange.mEnvSteps.size(), 2u);

    for (const int count : {31, 32})
    {
        std::string steps;
        for (int n = 1; n <= count; ++n)
            steps += " env_step" + std::to_string(n) + "=\"0.5\"";
        const PageRead many = ReadPageElement("<param><dest name=\"D\"" + steps + "/></param>");
        EXPECT_EQ(many.mError.rfind("Does not support more than 31 steps", 0) == 0, count == 32) << many.mError;
    }
}

TEST(MappingPageOrder, DiscreteDestinationsComeBeforeTheFirstContinuousOne)
{
    const std::string discrete = "<dest name=\"S\" env_step1=\"0\" env_step2=\"1\"/>";
    const std::string continuous = "<dest name=\"C\"/>";
    const std::string unnamed = "<dest name=\"\"/>";
    const struct
    {
        std::string page;
        bool loads;
    } cases[] = {{discrete + discrete + continuous, true},
                 {continuous + discrete, false},
                 {unnamed + discrete + continuous, true}};
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.page);
        const PageRead read = ReadPageElement("<param>" + c.page + "</param>");
        EXPECT_EQ(read.mError.empty(), c.loads) << read.mError;
        if (!c.loads)
        {
            EXPECT_EQ(read.mError.rfind("[Mapping] Cannot define a discrete parameter after a continuous parameter", 0),
                      0u);
        }
    }
}

// The sections of a page element: complete entries only, the loops' numbered entries, and the
// display names the destinations and their rules give.
TEST(MappingPageSections, LinksNamesDisplayNamesAndBipolarNamesAreReadWithTheirLoops)
{
    const PageRead read = ReadPageElement(
        "<instrument>"
        "<link name=\"Mode\" linked_param=\"Gain\" linked_value=\"0.25\"/>"
        "<link name=\"Mode\" linked_param=\"Gain\" linked_value=\"0.5\" linked_if_value=\"1\" linked_param2=\"Pan\" "
        "linked_value2=\"0\" linked_if_value2=\"0.5\"/>"
        "<link name=\"Mode\" linked_param=\"Gain\"/>"
        "<link name=\"Mode\" linked_param=\"Gain\" linked_value=\"1\" linked_param2=\"Pan\"/>"
        "<names name=\"Slot1\" display_param_name=\"Slot1_Name\"/><names name=\"Slot2\"/>"
        "<display param=\"Cutoff\" display_name=\"Tone\" cond_param=\"Type\" cond_discrete_value=\"2\"/>"
        "<display param=\"Drive\" display_name=\"Heat\"/><display param=\"Lost\"/>"
        "<for from=\"1\" to=\"2\">"
        "<display param=\"OscIDX_Level\" display_name=\"Level\" cond_param=\"OscIDX_Type\" cond_discrete_value=\"1\"/>"
        "<display param=\"OscIDX_Pan\" display_name=\"Pan\" cond_discrete_value=\"1\"/>"
        "<bipolar name=\"OscIDX_Pitch\"/><bipolar/></for>"
        "<for to=\"3\"><bipolar name=\"Never\"/></for>"
        "<bipolar name=\"Pan\"/><bipolar/>"
        "<dest name=\"Width\" display_name=\"Spread\" display_param_name=\"Width_Text\">"
        "<condition if=\"Mode\" value=\"1\" param=\"WideA\" display_name=\"A\" else_param=\"WideB\"/></dest>"
        "<dest name=\"Bare\" display_param_name=\"Bare_Text\"/>"
        "</instrument>");
    ASSERT_EQ(read.mError, "");
    EXPECT_TRUE(read.mAny);
    const ParamMappingInstrumentData& data = read.mData;
    ASSERT_EQ(data.mLinks.size(), 3u);
    EXPECT_EQ(data.mLinks[0].mLinkedValue, 0.25f);
    EXPECT_EQ(data.mLinks[0].mLinkedIfValue, -1.0f);
    EXPECT_EQ(data.mLinks[0].mLinkedParam2, "");
    EXPECT_EQ(data.mLinks[0].mLinkedValue2, 1.0f);
    EXPECT_EQ(data.mLinks[1].mLinkedIfValue, 1.0f);
    EXPECT_EQ(data.mLinks[1].mLinkedParam2, "Pan");
    EXPECT_EQ(data.mLinks[1].mLinkedValue2, 0.0f);
    EXPECT_EQ(data.mLinks[1].mLinkedIfValue2, 0.5f);
    // A second target without its value is no second action.
    EXPECT_EQ(data.mLinks[2].mLinkedParam2, "");
    EXPECT_EQ(data.mLinks[2].mLinkedIfValue2, -1.0f);

    ASSERT_EQ(data.mParamNames.size(), 2u);
    EXPECT_EQ(data.mParamNames[0].mDisplayParamName, "Slot1_Name");
    EXPECT_EQ(data.mParamNames[1].mName, "Width");
    EXPECT_EQ(data.mParamNames[1].mDisplayParamName, "Width_Text");

    std::vector<std::string> displays;
    for (const DisplayNameRule& rule : data.mDisplayNames)
        displays.push_back(rule.mParam + "=" + rule.mDisplayName + "|" + rule.mCondParam + "|" +
                           std::to_string(rule.mCondStep));
    EXPECT_EQ(displays, (std::vector<std::string>{"Cutoff=Tone|Type|2", "Drive=Heat||0", "Osc1_Level=Level|Osc1_Type|1",
                                                  "Osc2_Level=Level|Osc2_Type|1", "WideA=A||-1", "WideB=A||-1",
                                                  "Width=Spread||-1"}));
    EXPECT_EQ(data.mBipolarNames, (std::vector<std::string>{"Pan", "Osc1_Pitch", "Osc2_Pitch"}));
}

TEST(MappingPageSections, AnElementWithoutDestinationsStillGivesItsSectionsAndALoopWithoutBoundsIsReported)
{
    testsupport::LogLinesCapture log({"parameters"});
    const PageRead read =
        ReadPageElement("<instrument><bipolar name=\"Pan\"/><for from=\"1\"><bipolar name=\"X\"/></for>"
                        "<link name=\"A\" linked_param=\"B\" linked_value=\"0\"/></instrument>");
    ASSERT_EQ(read.mError, "");
    EXPECT_FALSE(read.mAny);
    EXPECT_EQ(read.mData.mBipolarNames, (std::vector<std::string>{"Pan"}));
    EXPECT_EQ(read.mData.mLinks.size(), 1u);
    if (log.Active())
    {
        EXPECT_EQ(log.LinesWith("[XML] Mapping : For Node bad formed (from and to are mandatory)").size(), 1u);
    }
    // Inside a destination the same loop ends the load.
    EXPECT_EQ(ReadPageElement("<param><dest name=\"D\"><for to=\"2\"/></dest></param>")
                  .mError.rfind("[XML] Mapping : For Node bad formed (from and to are mandatory)", 0),
              0u);
}

// A hostile description cannot make a loop spin for billions of steps or an index overflow.
TEST(MappingPageSections, ALoopOfMoreThan4096StepsOrAnIdx2OutOfRangeIsRefused)
{
    testsupport::LogLinesCapture log({"parameters"});
    const PageRead wide = ReadPageElement("<instrument><bipolar name=\"Pan\"/><for from=\"-2147483648\" "
                                          "to=\"2147483647\"><bipolar name=\"XIDX\"/></for></instrument>");
    ASSERT_EQ(wide.mError, "");
    EXPECT_EQ(wide.mData.mBipolarNames, (std::vector<std::string>{"Pan"}));
    if (log.Active())
    {
        EXPECT_EQ(log.LinesWith("[XML] Mapping : For Node spans more than 4096 steps").size(), 1u);
    }
    // 4096 steps are read, the last of them at the int32 limit.
    const PageRead edge = ReadPageElement("<instrument><for from=\"2147479552\" to=\"2147483647\">"
                                          "<bipolar name=\"XIDX\"/></for></instrument>");
    ASSERT_EQ(edge.mError, "");
    ASSERT_EQ(edge.mData.mBipolarNames.size(), 4096u);
    EXPECT_EQ(edge.mData.mBipolarNames.back(), "X2147483647");
    EXPECT_EQ(ReadPageElement("<param><dest name=\"D\"><for from=\"0\" to=\"5000\"/></dest></param>")
                  .mError.rfind("[XML] Mapping : For Node spans more than 4096 steps", 0),
              0u);
    EXPECT_EQ(ReadPageElement("<param><dest name=\"D\"><for from=\"0\" to=\"1\" idx2=\"IDX*3000000000\">"
                              "<condition param=\"PIDX2\"/></for></dest></param>")
                  .mError.rfind("[XML] Mapping : For Node idx2 is not a whole number", 0),
              0u);
}

// Families of one page per instrument and per part slot, and the records each element writes.
TEST(MappingDescriptionPages, AFamilyHasOnePagePerInstrumentOrPerSlotAndEachElementWritesItsRecord)
{
    namespace Catalog = Quilvane::JuceQuilvaneLib::InstrumentCatalog;
    const std::string path = WritePagesDescription(
        "kinds", "<param name=\"ByInstrument\" dest_slot=\"any\" prefix_slot1=\"P1 \">"
                 "<instrument name=\"Orvella\"><dest name=\"Cutoff\"/><bipolar name=\"Pan\"/>"
                 "<defaultmappingmacro><macro name=\"Own\"><dest name=\"Level\"/><bipolar name=\"Hidden\"/></macro>"
                 "</defaultmappingmacro></instrument>"
                 "<instrument name=\"" +
                     Catalog::GetDisplayName(60, true) +
                     "\"><dest name=\"Drive\"/></instrument>"
                     "<instrument name=\"Instrument 5\"><dest name=\"Width\"/></instrument></param>"
                     "<param name=\"BySlot\" dest_slot=\"current\"><slot id=\"2\"><dest name=\"Level\"/>"
                     "<link name=\"A\" linked_param=\"B\" linked_value=\"0\"/></slot><slot id=\"0\"><dest "
                     "name=\"Cutoff\"/></slot>"
                     "</param>"
                     "<param name=\"Single\" dest_slot=\"2\"><dest name=\"Cutoff\"/><bipolar name=\"Cutoff\"/></param>"
                     "<defaultmappingmacro name=\"Main\"><macro name=\"Brightness\"><dest name=\"Colour\"/>"
                     "<bipolar name=\"Colour\"/></macro></defaultmappingmacro>");
    MappingDescription description;
    ASSERT_EQ(PagesLoadError(path, description), "");
    ASSERT_EQ(description.mFamilies.size(), 3u);
    const MappingFamilyDescriptor& byInstrument = description.mFamilies[0];
    EXPECT_EQ(byInstrument.mMappingType, 1u);
    EXPECT_EQ(byInstrument.mSlotOffset, -2);
    EXPECT_EQ(byInstrument.mMacroIndex, -1);
    EXPECT_EQ(byInstrument.mSlotPrefixes[1], "P1 ");
    ASSERT_EQ(byInstrument.mPages.size(), 105u);
    EXPECT_EQ(byInstrument.mPages[101].at(0).mName, "Cutoff");
    EXPECT_EQ(byInstrument.mPages[60].at(0).mName, "Drive");
    EXPECT_EQ(byInstrument.mPages[5].at(0).mName, "Width");
    EXPECT_TRUE(byInstrument.mPages[1].empty());

    const MappingFamilyDescriptor& bySlot = description.mFamilies[1];
    EXPECT_EQ(bySlot.mMappingType, 2u);
    ASSERT_EQ(bySlot.mPages.size(), 3u);
    EXPECT_EQ(bySlot.mPages[0].at(0).mName, "Cutoff");
    EXPECT_TRUE(bySlot.mPages[1].empty());
    EXPECT_EQ(bySlot.mPages[2].at(0).mName, "Level");

    const MappingFamilyDescriptor& single = description.mFamilies[2];
    EXPECT_EQ(single.mMappingType, 0u);
    EXPECT_EQ(single.mSlotOffset, -1); // whatever "dest_slot" says
    EXPECT_EQ(single.mMacroIndex, 0);

    // An instrument's element writes its record; its default macros keep their sections to
    // themselves; the single-page and per-slot families write record 0; the main default
    // macros write the record of the instrument loaded. Each element adds to its record: the
    // instrument page's "Pan" stays beside the default macro's "Colour".
    EXPECT_EQ(description.mInstrumentData[101].mBipolarNames, (std::vector<std::string>{"Pan", "Colour"}));
    EXPECT_EQ(description.mDefaultMacros[101].at(0).mName, "Brightness");
    // The instrument's own default macros were read first; the main file's replaced them.
    EXPECT_EQ(description.mDefaultMacros[101].size(), 1u);
    EXPECT_EQ(description.mInstrumentData[0].mLinks.size(), 1u);
    EXPECT_EQ(description.mInstrumentData[0].mBipolarNames, (std::vector<std::string>{"Cutoff"}));
    EXPECT_TRUE(description.mInstrumentData[60].mBipolarNames.empty());
}

TEST(MappingDescriptionPages, AnInstrumentPagesFaultsStopTheLoadWithTheirLineAndThePatchwellPageEndsTheReading)
{
    testsupport::LogLinesCapture log({"parameters"});
    const struct
    {
        const char* what;
        std::string body;
        std::string logged; // empty: the load succeeds
    } cases[] = {
        {"an unknown instrument",
         "<param name=\"F\" dest_slot=\"current\">\n<instrument name=\"Nowhere\"><dest name=\"A\"/></instrument>"
         "</param>",
         "[XML] Mapping : bad instrument name found : Nowhere"},
        {"the empty name",
         "<param name=\"F\" dest_slot=\"current\"><instrument name=\"\"><dest name=\"A\"/>"
         "</instrument></param>",
         "[XML] Mapping : bad instrument name found : "},
        {"an instrument without destinations",
         "<param name=\"F\" dest_slot=\"current\"><instrument name=\"Instrument 5\"/></param>",
         "[XML] Mapping : instrument Instrument 5 not found."},
        {"both kinds of children",
         "<param name=\"F\" dest_slot=\"current\"><instrument name=\"Orvella\"><dest name=\"A\"/></instrument>"
         "<dest name=\"B\"/></param>",
         "mapping file: 'param' node must have either 'instrument' or 'slot' or 'default_param_name' as children"},
        {"a slot without destinations",
         "<param name=\"F\" dest_slot=\"current\"><slot id=\"0\"><dest name=\"A\"/></slot><slot id=\"1\"/></param>",
         ""},
        {"Patchwell's page without destinations ends the instruments",
         "<param name=\"F\" dest_slot=\"current\"><instrument name=\"Orvella\"><dest name=\"A\"/></instrument>"
         "<instrument name=\"" +
             Quilvane::JuceQuilvaneLib::InstrumentCatalog::GetDisplayName(60, true) +
             "\"/><instrument name=\"Nowhere\"/></param>",
         ""},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = WritePagesDescription("faults", c.body);
        MappingDescription description;
        const std::string error = PagesLoadError(path, description);
        const bool slotWithoutDestinations = std::string(c.what) == "a slot without destinations";
        if (c.logged.empty() && !slotWithoutDestinations)
        {
            EXPECT_EQ(error, "");
            ASSERT_EQ(description.mFamilies.size(), 1u);
            EXPECT_EQ(description.mFamilies[0].mPages.at(101).size(), 1u);
            continue;
        }
        EXPECT_EQ(error.rfind("Load mapped parameter failed on file : " + path, 0), 0u) << error;
        if (log.Active() && !c.logged.empty())
        {
            const std::vector<std::string> lines = log.LinesWith(c.logged);
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find("(file " + path + ", line "), std::string::npos) << lines[0];
        }
        log.Clear();
    }
}

// A broken element names the file and the line it starts on; what was read before it stays.
TEST(MappingDescriptionPages, ABrokenElementNamesItsFileAndLineAndTheFamiliesBeforeItStay)
{
    const struct
    {
        const char* what;
        const char* element;
        const char* message;
    } cases[] = {
        {"a destination without a name", "<dest display_name=\"x\"/>", "Attribute (name) required not defined"},
        {"a layout without its control", "<dest name=\"B\">\n<layout name=\"K\"/></dest>",
         "Attribute (param) required not defined"},
        {"a condition whose value is no number",
         "<dest name=\"B\"><condition if=\"S\" value=\"high\" param=\"C\"/>"
         "</dest>",
         "mapping file: attribute value is not a number: \"high\""},
        {"selectable neither true nor false", "<dest name=\"B\" selectable=\"maybe\"/>", "selectable"},
        {"an idx2 that does not read",
         "<dest name=\"B\"><for from=\"1\" to=\"2\" idx2=\"IDX +\"><condition if=\"1\" param=\"C\"/></for></dest>",
         "IDX +"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path =
            WritePagesDescription("broken", std::string("<param name=\"Good\" dest_slot=\"current\">"
                                                        "<dest name=\"A\"/></param>\n"
                                                        "<param name=\"Bad\" dest_slot=\"current\">\n"
                                                        "<dest name=\"A\"/>\n") +
                                                c.element + "</param>\n");
        MappingDescription description;
        const std::string error = PagesLoadError(path, description);
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
        // The fault's element begins on the sixth line (after the declaration, the root, the
        // first family, the second's start and its first destination); the layout on the seventh.
        const std::string where = "(file " + path + ", line ";
        ASSERT_NE(error.find(where), std::string::npos) << error;
        const std::size_t line = std::stoul(error.substr(error.find(where) + where.size()));
        EXPECT_EQ(line, std::string(c.element).find("\n<layout") != std::string::npos ? 7u : 6u) << error;
        ASSERT_GE(description.mFamilies.size(), 1u);
        EXPECT_EQ(description.mFamilies[0].mName, "Good");
    }
}

// An instrument of several products reads each product's own default macros from the folder
// named after it; the product itself reads only its main file.
TEST(MappingDescriptionPages, AnInstrumentOfSeveralProductsReadsEachProductsOwnDefaultMacros)
{
    namespace Catalog = Quilvane::JuceQuilvaneLib::InstrumentCatalog;
    const std::string path =
        WritePagesDescription("products", "<param name=\"F\" dest_slot=\"current\"><dest name=\"A\"/>"
                                          "</param>");
    const std::string folder = std::filesystem::path(path).parent_path().string();
    const std::string own = folder + "/" + Catalog::GetDisplayName(101, true) + "/resources";
    std::filesystem::create_directories(own);
    std::ofstream(own + "/mapping.pref.xml")
        << "<rootnode><defaultmappingmacro><macro name=\"Shimmer\"><dest name=\"Colour\"/><bipolar name=\"Colour\"/>"
           "</macro></defaultmappingmacro></rootnode>\n";
    for (const std::int32_t instrument : {60, 101})
    {
        SCOPED_TRACE(instrument);
        MappingDescription description;
        ASSERT_EQ(PagesLoadError(path, description, instrument), "");
        if (instrument == 60)
        {
            ASSERT_EQ(description.mDefaultMacros[101].size(), 1u);
            EXPECT_EQ(description.mDefaultMacros[101][0].mName, "Shimmer");
            EXPECT_EQ(description.mInstrumentData[101].mBipolarNames, (std::vector<std::string>{"Colour"}));
        }
        else
            EXPECT_TRUE(description.mDefaultMacros[101].empty());
    }
    // A product's file without a root element ends the load, named.
    std::ofstream(own + "/mapping.pref.xml") << "<other/>\n";
    MappingDescription description;
    EXPECT_EQ(PagesLoadError(path, description, 60)
                  .rfind("Error on opening mapping XML file : " + own + "/mapping.pref.xml", 0),
              0u);
}
