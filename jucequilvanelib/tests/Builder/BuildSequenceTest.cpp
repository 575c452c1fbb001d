// The build sequence: which documents build, and what a failed build leaves.

#include "BuilderTestSupport.h"

#include "CException.h"

#include <gmock/gmock.h>

namespace
{
using namespace buildertest;
using ::testing::HasSubstr;
using ::testing::StartsWith;

class BuildSequence : public BuilderFixture
{
};

TEST_F(BuildSequence, DocumentWithOnlyComponentsBuilds)
{
    ASSERT_TRUE(Build("minimal.xml")) << mBuilder->GetBuildError();
    EXPECT_TRUE(mBuilder->GetBuildError().empty());
    EXPECT_EQ(Find("View Component"), mRoot.get());
    EXPECT_FALSE(mLog.LinesWith("[XML] Parse file OK. (1 Components)").empty());
}

TEST_F(BuildSequence, MissingComponentsFailsWithTheRequiredNodeText)
{
    EXPECT_FALSE(Build("no-components.xml"));
    EXPECT_THAT(mBuilder->GetBuildError(),
                StartsWith("[XML] Error on parse file no-components.xml : Node (components) required not defined "));
    EXPECT_FALSE(mLog.LinesWith("[XML] Error on parse file no-components.xml").empty());
}

TEST_F(BuildSequence, DocumentWithoutElementFailsWithTheRootNodeText)
{
    EXPECT_FALSE(Build("malformed-no-root.xml"));
    EXPECT_THAT(mBuilder->GetBuildError(),
                StartsWith("[XML] Error on parse file malformed-no-root.xml : Node (rootnode) required not defined "));
    EXPECT_FALSE(mLog.LinesWith(" Error on opening XML document " + DataFolder() + "malformed-no-root.xml").empty());
}

TEST_F(BuildSequence, MissingFileLeavesTheFileText)
{
    const std::string path = DataFolder() + "absent.xml";
    EXPECT_FALSE(Build("absent.xml"));
    EXPECT_EQ(mBuilder->GetBuildError(), "[XML] File not existing " + path);
}

TEST_F(BuildSequence, MidiLayoutOtherThanTheProcessorsFailsTheConstruction)
{
    mMidi.mControllers = 128;
    EXPECT_THROW(MakeBuilder(), Quilvane::CException);
}

TEST_F(BuildSequence, TagHashesAreTheDocumentedValues)
{
    static_assert(ui::HashTag("knob") == 6385409711LL);
    static_assert(ui::HashTag("button") == 6953367461249LL);
    EXPECT_EQ(ui::HashTag(""), 5381);
}
} // namespace

namespace
{
TEST_F(BuildSequence, FailedBuildTakesBackWhatItBuilt)
{
    for (const char* file : {"failed-in-components.xml", "failed-in-actions.xml"})
    {
        SCOPED_TRACE(file);
        EXPECT_FALSE(Build(file));
        EXPECT_FALSE(mBuilder->GetBuildError().empty());
        EXPECT_EQ(mRoot->getNumChildComponents(), 0);
        EXPECT_TRUE(mRoot->GetChildEntries().empty());
        ASSERT_EQ(mBuilder->GetShared().mComponents.size(), 1u);
        EXPECT_EQ(Find("View Component"), mRoot.get());
        EXPECT_TRUE(mBuilder->GetShared().mActions.empty());
    }
    // The same root then takes a good build.
    ASSERT_TRUE(Build("minimal.xml")) << mBuilder->GetBuildError();
}
} // namespace
