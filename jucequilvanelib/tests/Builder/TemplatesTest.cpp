// Component templates: declaration, instances with typed constants, nesting,
// and the expansions that would never end.

#include "ExpansionSupport.h"

#include "DeclarativeUI/ComponentTemplate.h"

#include <gmock/gmock.h>

namespace
{
using namespace buildertest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

/** A builder whose shared object (macro syntax, N = 3) holds the templates of
    data/templates.xml. */
class Templates : public BuilderFixture
{
protected:
    Templates() : mShared(MakeBuilder().GetShared()), mRecorder(mShared)
    {
        mShared.mMacroSyntax = true;
        mShared.mNumericConstants["N"] = 3.0;
        mDocument = LoadFixture("templates.xml");
        ui::ComponentTemplate::Read(mDocument->FirstNode()->first_node("templates"), mShared, *mBuilder);
    }

    std::vector<std::string> Expand(const std::string& title, int flags = 0)
    {
        mRecorder.mLines.clear();
        ui::UIBuilderUtils::ExpandArrayNodes(FindCase(*mDocument, title), mShared, "", mRecorder.Consumer(), flags);
        return mRecorder.mLines;
    }

    ui::SShared& mShared;
    ExpansionRecorder mRecorder;
    std::unique_ptr<Quilvane::ParsedXmlDocument> mDocument;
};

TEST_F(Templates, InstanceExpandsTheBodyWithItsValuesAndDefaults)
{
    mRecorder.mRecordInsideTemplate = true;
    EXPECT_THAT(Expand("instance"), ElementsAre("e=a#6 (inside template)", "dot=a1 (inside template)",
                                                "dot=a2 (inside template)", "e=after"));
    EXPECT_FALSE(mShared.mInsideTemplate);
    EXPECT_EQ(mShared.mStringConstants.count("label"), 0u);
    EXPECT_EQ(mShared.mNumericConstants.count("size"), 0u);
    EXPECT_EQ(mShared.mColourConstants.count("tint"), 0u);
}

TEST_F(Templates, TemplatesNestAndTakeLoopVariables)
{
    EXPECT_THAT(Expand("nested"), ElementsAre("e=pL#6", "dot=pL1", "dot=pL2", "e=pR#1", "dot=pR1", "dot=pR2"));
    EXPECT_THAT(Expand("in-loop", ui::UIBuilderUtils::kNumericLoopVariables),
                ElementsAre("e=k1#1", "dot=k11", "dot=k12", "e=k2#2", "dot=k21", "dot=k22"));
}

TEST_F(Templates, FaultyInstancesFailWithTheirTexts)
{
    EXPECT_THAT(ErrorOf([&] { Expand("missing-value"); }),
                StartsWith("template:knob: attribute label must be defined or have a default value("));
    EXPECT_THAT(ErrorOf([&] { Expand("unknown"); }),
                StartsWith("template: invalid id: 'absent' not found in the component template map("));
}

TEST_F(Templates, TemplateInsideItselfFailsInsteadOfExpandingForEver)
{
    EXPECT_THAT(ErrorOf([&] { Expand("itself"); }),
                StartsWith("template: cyclic template: 'itself' is instantiated inside its own content("));
    EXPECT_THAT(ErrorOf([&] { Expand("cycle"); }),
                StartsWith("template: cyclic template: 'ping' is instantiated inside its own content("));
    // The failed expansions leave no template marked and the flag as it was.
    EXPECT_FALSE(mShared.mInsideTemplate);
    EXPECT_THAT(Expand("nested"), ElementsAre("e=pL#6", "dot=pL1", "dot=pL2", "e=pR#1", "dot=pR1", "dot=pR2"));
}

TEST_F(Templates, FaultyDeclarationsFailWithTheirTexts)
{
    const auto bad = LoadFixture("templates-bad.xml");
    const auto read = [&](const std::string& title) {
        mShared.mComponentTemplates.clear();
        for (auto* node = bad->FirstNode()->first_node("templates"); node != nullptr;
             node = node->next_sibling("templates"))
            if (std::string(node->first_attribute("title")->value()) == title)
                return ErrorOf([&] { ui::ComponentTemplate::Read(node, mShared, *mBuilder); });
        return std::string("no such case");
    };
    EXPECT_THAT(read("twice"), StartsWith("template: id 't' is already in the component template map("));
    EXPECT_THAT(read("no-id"), StartsWith("template: Attribute (id) required not defined("));
    EXPECT_THAT(read("bad-type"),
                StartsWith("template:t: attribute x has the unknown type 'int' (double, string or color)("));
    EXPECT_THAT(read("no-type"), StartsWith("attribute: Attribute (type) required not defined("));
}

TEST_F(Templates, RemovingByDeclaringElementLeavesTheOthers)
{
    Quilvane::ParsedXmlDocument other(std::string("<templates><template id=\"extra\"/></templates>"), false, "extra");
    ui::ComponentTemplate::Read(other.FirstNode(), mShared, *mBuilder);
    ASSERT_EQ(mShared.mComponentTemplates.size(), 6u);
    ui::ComponentTemplate::RemoveDeclaredBy(mDocument->FirstNode()->first_node("templates"), mShared);
    ASSERT_EQ(mShared.mComponentTemplates.size(), 1u);
    EXPECT_EQ(mShared.mComponentTemplates.count("extra"), 1u);
    ui::ComponentTemplate::RemoveDeclaredBy(other.FirstNode(), mShared);
    EXPECT_THAT(mShared.mComponentTemplates, IsEmpty());
}

TEST_F(Templates, FailedBuildLeavesNoStyleOrTemplateBehind)
{
    EXPECT_FALSE(Build("styles-templates-no-components.xml"));
    EXPECT_THAT(mBuilder->GetBuildError(), ::testing::HasSubstr("Node (components) required not defined"));
    EXPECT_THAT(mBuilder->GetShared().mPredefinedStyles, IsEmpty());
    EXPECT_THAT(mBuilder->GetShared().mComponentTemplates, IsEmpty());
}
} // namespace
