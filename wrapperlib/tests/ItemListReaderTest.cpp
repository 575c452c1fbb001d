// Unversioned item lists of the contents XML: plain items, processor values,
// generated runs, conditional groups, references to named lists, the registry
// of named lists, and the constant names the conditions are written with.

#include "ParamTestSupport.h"

#include "Content/ContentLoader.h"
#include "Content/ItemListReader.h"

#include "CException.h"
#include "ContentConstants.h"

#include "XMLUtils.h"

#include <gtest/gtest.h>

#include <map>

#include <string>
#include <vector>

using namespace Quilvane::WrapperLib;
using ItemList = ParamItemList;

namespace
{
class ItemLists : public ::testing::Test
{
protected:
    ItemLists() { mInfo.mDescriptors = &mSet; }

    /** Reads the first element of the text as an unversioned item list named "L". */
    ItemList* Read(const std::string& xml, bool mandatoryValues = false)
    {
        mDocuments.push_back(paramtest::ParseXml(xml));
        return ContentLoader::ReadUnversionnedItemList(*mDocuments.back()->FirstNode(), mInfo, "L", mandatoryValues);
    }

    /** The CException text of reading the list ("" when it reads). */
    std::string ErrorOf(const std::string& xml, bool mandatoryValues = false)
    {
        try
        {
            Read(xml, mandatoryValues);
        }
        catch (const Quilvane::CException& error)
        {
            const std::string text = error.what();
            return text.substr(0, text.rfind('(')); // without "(file:line)"
        }
        return "";
    }

    /** Registers a named list of automatic items. */
    ItemList* Named(const std::string& name, const std::vector<std::string>& texts)
    {
        ItemList* list = mSet.NewItemList();
        for (std::size_t i = 0; i < texts.size(); ++i)
        {
            list->mTexts.push_back(texts[i]);
            list->mProcessorValues.push_back(static_cast<std::int32_t>(i));
        }
        mInfo.mNamedItemLists.Insert(std::string(name), list);
        return list;
    }

    ParameterDescriptors mSet;
    ContentLoader::SPredefinedInfo mInfo;
    std::vector<std::unique_ptr<Quilvane::ParsedXmlDocument>> mDocuments;
};

std::vector<std::int32_t> Values(const ItemList& list)
{
    return list.mProcessorValues;
}
} // namespace

TEST_F(ItemLists, PlainItems)
{
    EXPECT_TRUE(Read("<item_list/>")->mTexts.empty());

    const ItemList* offOn = Read(R"(<item_list><item text="Off"/><item text="On"/></item_list>)");
    EXPECT_EQ((std::vector<std::string>{"Off", "On"}), offOn->mTexts);
    EXPECT_EQ((std::vector<std::int32_t>{0, 1}), Values(*offOn));
    EXPECT_TRUE(offOn->mAutomaticValues);

    const ItemList* explicitValues =
        Read(R"(<item_list><item text="A" processorvalue="7"/><item text="B" processorvalue="-3"/></item_list>)");
    EXPECT_EQ((std::vector<std::int32_t>{7, -3}), Values(*explicitValues));
    EXPECT_FALSE(explicitValues->mAutomaticValues);

    // Other elements and text between the items are skipped.
    const ItemList* mixed = Read(R"(<item_list>text<other text="X"/><item text="A"/>more</item_list>)");
    EXPECT_EQ((std::vector<std::string>{"A"}), mixed->mTexts);
}

TEST_F(ItemLists, ItemTexts)
{
    const std::string longest(256, 'x');
    EXPECT_EQ(longest, Read("<item_list><item text=\"" + longest + "\"/><item text=\"b\"/></item_list>")->mTexts[0]);
    const std::string tooLong(257, 'x');
    EXPECT_EQ("Item too long " + tooLong,
              ErrorOf("<item_list><item text=\"" + tooLong + "\"/><item text=\"b\"/></item_list>"));
    EXPECT_EQ("Attribute (text) required not defined", ErrorOf("<item_list><item/><item text=\"b\"/></item_list>"));
}

TEST_F(ItemLists, ProcessorValuesMustBeWhole)
{
    testsupport::LogLinesCapture capture({"description"});
    const struct
    {
        const char* value;
        bool whole;
        std::int32_t read;
    } cases[] = {
        {"3.0", true, 3},  {"3", true, 3},         {"-12", true, -12}, {"abc", true, 0}, {"16777216", true, 16777216},
        {"2.5", false, 0}, {"16777217", false, 0}, {"1e12", false, 0},
    };
    for (const auto& c : cases)
    {
        const std::string xml = std::string("<item_list><item text=\"A\" processorvalue=\"") + c.value +
                                "\"/><item text=\"B\" processorvalue=\"1\"/></item_list>";
        if (c.whole)
        {
            EXPECT_EQ(c.read, Read(xml)->mProcessorValues[0]) << c.value;
            continue;
        }
        EXPECT_EQ("L uses a non int discrete value, the items should be mapped to int values for the processor",
                  ErrorOf(xml))
            << c.value;
    }
    if (capture.Active())
    {
        EXPECT_EQ(3u, capture.LinesWith("Node item in L uses a non int discrete value").size());
    }
}

TEST_F(ItemLists, AutomaticValuesCountItems)
{
    testsupport::LogLinesCapture capture({"description"});
    const char* const missingLine = "Node item in L uses item without specifying the value for the processor";

    const ItemList* late = Read(R"(<item_list><item text="A" processorvalue="10"/><item text="B"/></item_list>)");
    EXPECT_EQ((std::vector<std::int32_t>{10, 1}), Values(*late));
    if (capture.Active())
    {
        EXPECT_EQ(1u, capture.LinesWith(missingLine).size());
    }

    capture.Clear();
    EXPECT_EQ("Attribute (processorvalue) required not defined",
              ErrorOf(R"(<item_list><item text="A" processorvalue="10"/><item text="B"/></item_list>)", true));
    if (capture.Active())
    {
        EXPECT_EQ(1u, capture.LinesWith(missingLine).size()); // logged before the error
    }

    capture.Clear();
    const ItemList* mixed =
        Read(R"(<item_list><item text="A"/><item text="B" processorvalue="7"/><item text="C"/></item_list>)");
    EXPECT_EQ((std::vector<std::int32_t>{0, 7, 2}), Values(*mixed));
    if (capture.Active())
    {
        const auto lines = capture.LinesWith(missingLine);
        ASSERT_EQ(1u, lines.size());
        EXPECT_NE(std::string::npos,
                  lines[0].find("processor\nIf you prefer to have automatic values use just never set "
                                "the processor value for any of the items and values will be "
                                "starting at zero like an enumeration "));
    }

    // Mandatory values are only asked for once one item gave its value.
    EXPECT_EQ((std::vector<std::int32_t>{0, 1}),
              Values(*Read(R"(<item_list><item text="A"/><item text="B"/></item_list>)", true)));
}

TEST_F(ItemLists, Conditions)
{
    mInfo.mArithmeticConstants = {{"low", 0.9}, {"high", 1.5}, {"minus", -1.0}, {"two", 2.0}, {"one", 1.0}};
    mInfo.mStringConstants = {{"ENABLED", "one"}};
    const auto conditional = [](const std::string& constant) {
        return "<item_list><item text=\"A\"/><if constant=\"" + constant +
               "\"><item text=\"B\"/><if constant=\"1\"><item text=\"C\"/></if></if><item text=\"D\"/></item_list>";
    };
    const ItemList* skipped = Read(conditional("low"));
    EXPECT_EQ((std::vector<std::string>{"A", "D"}), skipped->mTexts);
    EXPECT_EQ((std::vector<std::int32_t>{0, 1}), Values(*skipped));

    for (const char* included : {"high", "ENABLED", "one and high"})
    {
        const ItemList* list = Read(conditional(included));
        EXPECT_EQ((std::vector<std::string>{"A", "B", "C", "D"}), list->mTexts) << included;
        EXPECT_EQ((std::vector<std::int32_t>{0, 1, 2, 3}), Values(*list)) << included;
    }
    for (const char* wrong : {"minus", "two"})
        EXPECT_EQ("<if>: constant must evaluate to 0 or 1.", ErrorOf(conditional(wrong))) << wrong;
    EXPECT_EQ("if: Attribute (constant) required not defined",
              ErrorOf("<item_list><if><item text=\"B\"/></if><item text=\"D\"/></item_list>"));
    // Evaluation errors come through unchanged.
    EXPECT_EQ(0u, ErrorOf(conditional("nothing")).rfind("Unknown constant: nothing", 0));
}

TEST_F(ItemLists, References)
{
    Named("Three", {"x", "y", "z"});
    const ItemList* list =
        Read(R"(<item_list><item text="a"/><item text="b"/><item_list name="Three"/><item text="c"/></item_list>)");
    EXPECT_EQ((std::vector<std::string>{"a", "b", "x", "y", "z", "c"}), list->mTexts);
    EXPECT_EQ((std::vector<std::int32_t>{0, 1, 2, 3, 4, 5}), Values(*list));

    EXPECT_EQ("L: can't have versionned item_list inside another item_list.",
              ErrorOf(R"(<item_list><item text="a"/><item_list name="Three" version="1.0.0"/></item_list>)"));
    EXPECT_EQ("Attribute (name) required not defined",
              ErrorOf(R"(<item_list><item text="a"/><item_list/></item_list>)"));
    EXPECT_EQ("Item List Missing not existing",
              ErrorOf(R"(<item_list><item text="a"/><item_list name="Missing"/></item_list>)"));
    EXPECT_EQ("Can't use item_list with processor_value attributes when it's not the only node.",
              ErrorOf(R"(<item_list><item text="a" processorvalue="4"/><item_list name="Three"/></item_list>)"));

    // A list that is only a reference is the named list itself.
    ItemList* shared = Named("Shared", {"p", "q"});
    EXPECT_EQ(shared, Read(R"(<item_list><item_list name="Shared"/></item_list>)"));
    EXPECT_EQ("Item List Missing not existing", ErrorOf(R"(<item_list><item_list name="Missing"/></item_list>)"));
}

TEST_F(ItemLists, GeneratedRuns)
{
    mInfo.mArithmeticConstants = {{"N", 3.0}};
    const ItemList* upward = Read(R"(<item_list><item from="1" to="N" text="Voice "/></item_list>)");
    EXPECT_EQ((std::vector<std::string>{"Voice 1", "Voice 2", "Voice 3"}), upward->mTexts);
    EXPECT_EQ((std::vector<std::int32_t>{0, 1, 2}), Values(*upward));
    // The same run again is the registered list.
    EXPECT_EQ(upward, Read(R"(<item_list><item from="1" to="3" text="Voice "/></item_list>)"));
    EXPECT_EQ(upward, mInfo.mNamedItemLists.Find("__From1_To3_Voice "));

    const ItemList* downward = Read(R"(<item_list><item from="2" to="-1"/></item_list>)");
    EXPECT_EQ((std::vector<std::string>{"2", "1", "0", "-1"}), downward->mTexts);
    const ItemList* stepped = Read(R"(<item_list><item from="0" step="0.5" nb="3"/></item_list>)");
    EXPECT_EQ((std::vector<std::string>{"0", "0.5", "1"}), stepped->mTexts);
    EXPECT_NE(nullptr, mInfo.mNamedItemLists.Find("__From0_Step0.5_Nb3"));

    // Inside a list: generated into it, values continuing the count; a
    // processorvalue on the run's item is not read.
    const ItemList* inside = Read(
        R"(<item_list><item text="Off"/><item from="1" to="2" processorvalue="9"/><item text="Last"/></item_list>)");
    EXPECT_EQ((std::vector<std::string>{"Off", "1", "2", "Last"}), inside->mTexts);
    EXPECT_EQ((std::vector<std::int32_t>{0, 1, 2, 3}), Values(*inside));
    EXPECT_TRUE(inside->mAutomaticValues);

    // A registered run is appended to the list, shifted.
    const ItemList* appended =
        Read(R"(<item_list><item text="Off"/><item from="1" to="3" text="Voice "/></item_list>)");
    EXPECT_EQ((std::vector<std::string>{"Off", "Voice 1", "Voice 2", "Voice 3"}), appended->mTexts);
    EXPECT_EQ((std::vector<std::int32_t>{0, 1, 2, 3}), Values(*appended));

    // A run starting its values elsewhere is a list of its own.
    const ItemList* offset =
        Read(R"(<item_list><item from="1" to="3" text="Voice " first-processor-value="10"/></item_list>)");
    EXPECT_NE(upward, offset);
    EXPECT_EQ((std::vector<std::int32_t>{10, 11, 12}), Values(*offset));
}

TEST_F(ItemLists, GeneratedRunErrors)
{
    EXPECT_EQ("L: 'from' requires 'to' or 'nb'.", ErrorOf(R"(<item_list><item from="1"/></item_list>)"));
    EXPECT_EQ("L: 'to' and 'nb' are mutually exclusive.",
              ErrorOf(R"(<item_list><item from="1" to="2" nb="3"/></item_list>)"));
    EXPECT_EQ("L: 'to' and 'step' can't be used together. Use 'step' and 'nb' instead.",
              ErrorOf(R"(<item_list><item from="1" to="2" step="3"/></item_list>)"));

    auto document = paramtest::ParseXml(R"(<item text="x"/>)");
    std::int32_t next = 0;
    try
    {
        GetPrecomputedFromToList(nullptr, *document->FirstNode(), "L", mInfo, next);
        FAIL() << "no exception";
    }
    catch (const Quilvane::CException& error)
    {
        EXPECT_EQ(0, std::string(error.what()).rfind("Internal error in GetPrecomputedFromToList.", 0));
    }
}

TEST_F(ItemLists, NamedListsOfTheContentsRoot)
{
    auto root = paramtest::ParseXml(R"(<rootnode>
        <item_list name="Modes"><item text="A"/><item text="B"/></item_list>
        <other/>
        <item_list name="Both"><item_list name="Modes"/></item_list>
    </rootnode>)");
    ContentLoader::ReadItemLists(*root->FirstNode(), mInfo, false);
    ItemList* modes = mInfo.mNamedItemLists.Find("Modes");
    ASSERT_NE(nullptr, modes);
    EXPECT_EQ((std::vector<std::string>{"A", "B"}), modes->mTexts);
    EXPECT_EQ(modes, mInfo.mNamedItemLists.Find("Both"));
    EXPECT_EQ(2u, mInfo.mNamedItemLists.Size());

    try
    {
        ContentLoader::ReadItemLists(*root->FirstNode(), mInfo, false);
        FAIL() << "no exception";
    }
    catch (const Quilvane::CException& error)
    {
        EXPECT_EQ(0, std::string(error.what()).rfind("Duplicated Item List name Modes", 0));
    }
    ContentLoader::ReadItemLists(*root->FirstNode(), mInfo, true); // cleared first: no duplicates
    EXPECT_EQ(2u, mInfo.mNamedItemLists.Size());
    EXPECT_NE(modes, mInfo.mNamedItemLists.Find("Modes"));
}

TEST(ItemListAppend, ShiftsValuesAndAllowsItself)
{
    ItemList target;
    target.mTexts = {"a", "b"};
    target.mProcessorValues = {0, 1};
    ItemList source;
    source.mTexts = {"x"};
    source.mProcessorValues = {0};
    ContentLoader::AppendItemList(target, source);
    EXPECT_EQ((std::vector<std::int32_t>{0, 1, 2}), target.mProcessorValues);
    ContentLoader::AppendItemList(target, target);
    EXPECT_EQ((std::vector<std::string>{"a", "b", "x", "a", "b", "x"}), target.mTexts);
    EXPECT_EQ((std::vector<std::int32_t>{0, 1, 2, 3, 4, 5}), target.mProcessorValues);
    EXPECT_TRUE(target.mAutomaticValues);
}

TEST(NamedItemListsRegistry, FindsByView)
{
    NamedItemLists registry;
    ItemList first;
    ItemList second;
    std::string shortName = "ab";
    EXPECT_TRUE(registry.Insert(std::move(shortName), &first));
    EXPECT_TRUE(registry.Insert(std::string(100, 'n'), &second)); // a name too long for in-place storage
    EXPECT_FALSE(registry.Insert("ab", &second));
    const std::string probe = "xabx";
    EXPECT_EQ(&first, registry.Find(std::string_view(probe).substr(1, 2)));
    EXPECT_EQ(&second, registry.Find(std::string(100, 'n')));
    EXPECT_EQ(nullptr, registry.Find("a"));
    for (int i = 0; i < 200; ++i) // rehashes keep every key readable
        registry.Insert("k" + std::to_string(i), &second);
    EXPECT_EQ(&first, registry.Find("ab"));
    registry.Clear();
    EXPECT_TRUE(registry.Empty());
}

TEST(ConstantNames, ScannerCases)
{
    // The content reader and the expression evaluator share the foundation's scanner.
    const struct
    {
        const char* text;
        const char* name;
        std::size_t read;
    } cases[] = {
        {"gain+2", "gain", 4},
        {"${gain} * 2", "gain", 7},
        {"a{b c}d e", "a{b c}d", 7},
        {"+x", "", 0},
        {"${}", "", 3},
        {"${abc", "abc", 2},
        {"x}y", "x}y", 3},
        {"a$b", "a$b", 3},
        {"a$b+c", "a$b", 3},
        {"a\\b", "a", 1},
        {"1.5", "1.5", 3},
        {"a:b", "a:b", 3},
        {"{b c}d e", "{b c}d", 6},
        {"$b+c", "$b", 2},
        {"", "", 0},
    };
    for (const auto& c : cases)
    {
        const Quilvane::ScannedConstantName scanned = Quilvane::ScanConstantName(c.text);
        EXPECT_EQ(c.name, scanned.name) << c.text;
        EXPECT_EQ(c.read, scanned.read) << c.text;
    }
}

TEST(StringConstants, AppliedToConditionTexts)
{
    const std::map<std::string, std::string> constants = {
        {"A", "B"}, {"B", "whole"}, {"ON", "1"}, {"MODE", "ON"}, {"", "never"}};
    const struct
    {
        const char* text;
        const char* result;
    } cases[] = {
        {"ON", "1"},             // a whole name gives its value
        {"ON and x", "1 and x"}, // every occurrence of every name, in name order
        {"xMODEx", "x1x"},       // "MODE" becomes "ON", which "ON" (later in name order) replaces
        {"A", "B"},              // the whole text is looked up once
        {"_A_", "_whole_"},      // "A" then "B" replaced in turn
        {"plain", "plain"},
        {"", "never"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.result, XMLUtils::ReplaceStringConstants(c.text, constants)) << c.text;
}
