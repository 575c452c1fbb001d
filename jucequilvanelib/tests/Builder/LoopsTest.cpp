// The element walker: loops, conditions, scoped constants, messages and
// replacement arrays, as the consumer sees them and as they leave the
// constant tables.

#include "ExpansionSupport.h"

#include "DeclarativeUI/SmartComponent.h"

#include <gmock/gmock.h>

namespace
{
using namespace buildertest;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr int kNumeric = ui::UIBuilderUtils::kNumericLoopVariables;

/** A shared object in macro syntax with NAME = "nm", FLAG = "1", N = 3 and
    the replaceable A, B and C. */
class ExpansionTest : public ::testing::Test
{
protected:
    ExpansionTest() : mLog({"gui"}), mRecorder(mShared)
    {
        mShared.mMacroSyntax = true;
        for (const char* name : {"NAME", "FLAG", "A", "B", "C"})
            mShared.mStringConstants[name] = "";
        mShared.mStringConstants["NAME"] = "nm";
        mShared.mStringConstants["FLAG"] = "1";
        mShared.mNumericConstants["N"] = 3.0;
    }

    std::vector<std::string> Expand(const std::string& file, const std::string& title, int flags = 0,
                                    const std::string& filter = "")
    {
        mDocuments.push_back(LoadFixture(file));
        rapidxml::xml_node<>* node = FindCase(*mDocuments.back(), title);
        EXPECT_NE(node, nullptr) << title;
        mRecorder.mLines.clear();
        ui::UIBuilderUtils::ExpandArrayNodes(node, mShared, filter, mRecorder.Consumer(), flags);
        return mRecorder.mLines;
    }

    std::string ExpandError(const std::string& file, const std::string& title, int flags = 0)
    {
        return ErrorOf([&] { Expand(file, title, flags); });
    }

    testsupport::LogLinesCapture mLog;
    ui::SShared mShared;
    ExpansionRecorder mRecorder;
    std::vector<std::unique_ptr<Quilvane::ParsedXmlDocument>> mDocuments;
};

class ForLoops : public ExpansionTest
{
};

TEST_F(ForLoops, VariablesTakeTheirValuesInOrder)
{
    struct Case
    {
        const char* title;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"range", {"e=1", "e=2", "e=3"}},
        {"exclusive", {"e=1", "e=2"}},
        {"single", {"e=2"}},
        {"single-exclusive", {}},
        {"descending", {"e=3", "e=2", "e=1"}},
        {"step-past-to", {"e=1", "e=3", "e=5"}},
        {"descending-step", {"e=10", "e=6", "e=2"}},
        {"expressions", {"e=2", "e=3", "e=4"}},
        {"letters", {"e=a", "e=b", "e=c", "e=d", "e=e"}},
        {"list-with-index", {"e=x1", "e=y2", "e=z3"}},
        {"two-sets", {"e=1a", "e=2b", "e=3c"}},
        {"exclusive-with-list", {"e=1a", "e=2b"}},
        {"nested", {"e=1-1", "e=1-2", "e=2-2"}},
        {"empty-list", {"e=after"}},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(Expand("loops.xml", c.title), c.lines) << c.title;
        // Every loop variable is gone once its loop has ended.
        for (const char* name : {"i", "j", "c", "s", "k"})
        {
            EXPECT_EQ(mShared.mStringConstants.count(name), 0u) << c.title << " " << name;
            EXPECT_EQ(mShared.mNumericConstants.count(name), 0u) << c.title << " " << name;
        }
    }
}

TEST_F(ForLoops, NumericVariablesBecomeNumericConstantsOnlyWhenAsked)
{
    EXPECT_THAT(Expand("loops.xml", "numeric", kNumeric), ElementsAre("e#10", "e#20", "e#30"));
    // Every list value reaches the numeric constant as the real number it is.
    EXPECT_THAT(Expand("loops.xml", "numeric-list", kNumeric), ElementsAre("e#1", "e#3", "e#-4"));
    EXPECT_EQ(mShared.mNumericConstants.count("i"), 0u);
    EXPECT_EQ(mShared.mNumericConstants.count("x"), 0u);
    EXPECT_THAT(ExpandError("loops.xml", "numeric"), HasSubstr("Unknown constant: i"));
}

TEST_F(ForLoops, TagFilterSkipsOtherElementsButStillExpandsLoops)
{
    EXPECT_THAT(Expand("loops.xml", "filter", 0, "p"), ElementsAre("p=a", "p=1", "p=2"));
    EXPECT_THAT(Expand("loops.xml", "filter"), ElementsAre("p=a", "other=b", "p=1", "other=1", "p=2", "other=2"));
}

TEST_F(ForLoops, MessagesAndTemplateDeclarationsNeverReachTheConsumer)
{
    EXPECT_THAT(Expand("loops.xml", "mixed-content"), ElementsAre("e=before", "e=1", "e=2", "e=after"));
}

TEST_F(ForLoops, FaultyLoopsFailWithTheirTexts)
{
    struct Case
    {
        const char* title;
        const char* error;
    };
    const std::vector<Case> cases = {
        {"counts", "<for>: All src must have the same number of values (4 values for src2 conflicts with 3 for "
                   "previous srcs.("},
        {"in-and-range", "<for>: src2 can't have both 'in2' and 'from2'/'to2' for the same src.("},
        {"no-range", "<for>: src needs 'from' and 'to', or 'in'.("},
        {"no-src", "<for>: requires at least one src.("},
        {"zero-step", "<for>: inc must be a positive integer (0).("},
        {"negative-step", "<for>: inc must be a positive integer (-1).("},
        {"huge-bound", "<for>: to is out of range: 99999999999("},
        {"name-taken", "String constant i already exists !("},
        {"if-without-constant", "if: Attribute (constant) required not defined("},
    };
    for (const Case& c : cases)
        EXPECT_THAT(ExpandError("loops-errors.xml", c.title), StartsWith(c.error)) << c.title;
}

class Conditions : public ExpansionTest
{
};

TEST_F(Conditions, IfExpandsOnOneOrOnAnyPositiveValueWhenAsked)
{
    EXPECT_THAT(Expand("conditions.xml", "if-values"),
                ElementsAre("e=one", "e=two-positive", "e=one-and-a-half", "e=compare", "e=macro"));
}

TEST_F(Conditions, WithDefinesItsConstantsForItsContentOnly)
{
    EXPECT_THAT(Expand("conditions.xml", "with"), ElementsAre("e=nm-x 0.500000#2", "e=after"));
    EXPECT_EQ(mShared.mStringConstants.count("s"), 0u);
    EXPECT_EQ(mShared.mStringConstants.count("d"), 0u);
    EXPECT_EQ(mShared.mNumericConstants.count("d"), 0u);
    EXPECT_EQ(mShared.mColourConstants.count("c"), 0u);
    EXPECT_THAT(Expand("conditions.xml", "with-in-loop", kNumeric), ElementsAre("e#2", "e#4"));
}

TEST_F(Conditions, WithColourIsAColourConstantMeanwhile)
{
    mDocuments.push_back(LoadFixture("conditions.xml"));
    std::uint32_t seen = 0;
    ui::UIBuilderUtils::ExpandArrayNodes(
        FindCase(*mDocuments.back(), "with"), mShared, "e",
        [&](rapidxml::xml_node<>*) {
            if (const auto found = mShared.mColourConstants.find("c"); found != mShared.mColourConstants.end())
                seen = found->second;
        },
        0);
    EXPECT_EQ(seen, 0xff102030u);
}

TEST_F(Conditions, FaultyWithFailsWithItsTexts)
{
    EXPECT_THAT(ExpandError("conditions.xml", "with-string-and-color"),
                StartsWith("<with>: src can't have both string and color.("));
    EXPECT_THAT(ExpandError("conditions.xml", "with-nothing"),
                StartsWith("<with>: src needs string or double or color.("));
    EXPECT_THAT(ExpandError("conditions.xml", "with-second-set"),
                StartsWith("<with>: src2 can't have both double2 and color2.("));
    EXPECT_THAT(ExpandError("conditions.xml", "with-taken"), StartsWith("String constant NAME already exists !("));
}

TEST_F(Conditions, MessagesAreLoggedAndConsumed)
{
    REQUIRE_LOG_LINES(mLog);
    EXPECT_THAT(Expand("conditions.xml", "message"), ElementsAre("e=after"));
    EXPECT_EQ(mLog.LinesWith("[XML][DEBUG] Message node t: nm").size(), 1u);
    EXPECT_EQ(mLog.LinesWith("[XML][DEBUG] Message node t: N * 2. Evaluated to: 6.000000").size(), 1u);
}

class ReplacementArrays : public ExpansionTest
{
};

TEST_F(ReplacementArrays, ItemsReachTheConsumerWithTheirReplacements)
{
    // Control elements inside an item are handed over as they are.
    EXPECT_THAT(Expand("arrays.xml", "array", kNumeric), ElementsAre("e=x3a#3", "for", "e=y4b#4", "for", "e=after y"));
    // The replaced constants keep the last item's values.
    EXPECT_EQ(mShared.mStringConstants["A"], "y");
    EXPECT_EQ(mShared.mNumericConstants["B"], 4.0);
    EXPECT_THAT(Expand("arrays.xml", "groups"), ElementsAre("e=g1", "e=plain"));
    EXPECT_THAT(Expand("arrays.xml", "whole-element"), ElementsAre("e=p", "other=p", "e=q", "other=q"));
    EXPECT_THAT(Expand("arrays.xml", "whole-element", 0, "e"), ElementsAre("e=p", "e=q"));
}

TEST_F(ReplacementArrays, FaultyArraysFailWithTheirTexts)
{
    const std::string notSupported =
        "<array> and <replace> nodes are not supported in this context. Use <for> instead.(";
    EXPECT_THAT(ExpandError("arrays.xml", "array", ui::UIBuilderUtils::kNoReplaceArrays), StartsWith(notSupported));
    EXPECT_THAT(ExpandError("arrays.xml", "whole-element", ui::UIBuilderUtils::kNoReplaceArrays),
                StartsWith(notSupported));
    EXPECT_THAT(ExpandError("arrays.xml", "undefined"),
                StartsWith("Constant MISSING has not been defined in string constants("));
    EXPECT_THAT(ExpandError("arrays.xml", "mixed-group"),
                StartsWith("Group failed in array: as soon as there is a group, we cant have different children - "
                           "move it to a group wihtout replace("));
    EXPECT_THAT(ExpandError("arrays.xml", "past-z"),
                StartsWith("Can't use letters in array node because it would go after Z.("));
    EXPECT_THAT(ExpandError("arrays.xml", "for-and-replace"),
                StartsWith("Can't mix <for> and <replace> inside the same node("));
}

TEST(RequiredComponent, FoundOrFailsWithContextAndDetail)
{
    ui::SShared shared;
    ui::SmartComponent knob("knob");
    shared.mComponents["knob"] = &knob;
    shared.mComponents["gone"] = nullptr;
    EXPECT_EQ(ui::GetRequiredComponent(shared, "knob", "", ""), &knob);
    EXPECT_THAT(ErrorOf([&] { ui::GetRequiredComponent(shared, "x", "", ""); }),
                StartsWith("Mandatory component x not found.(GetRequiredComponent:"));
    EXPECT_THAT(ErrorOf([&] { ui::GetRequiredComponent(shared, "gone", "ctx", "more"); }),
                StartsWith("[ctx] Mandatory component gone not found. more(GetRequiredComponent:"));
}
} // namespace
