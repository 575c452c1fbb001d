// XML file components: the content of another GUI XML file placed into the
// tree, with or without a container, and what other slots place instead.

#include "BuilderTestSupport.h"

#include <gmock/gmock.h>

namespace
{
using namespace buildertest;

class XmlFileComponent : public BuilderFixture
{
protected:
    std::vector<std::string> ChildNames(const ui::SmartComponent& parent)
    {
        std::vector<std::string> names;
        for (const auto& entry : parent.GetChildEntries())
            names.push_back(entry.mName);
        return names;
    }
};

TEST_F(XmlFileComponent, ContentGoesIntoTheParentOrIntoAContainer)
{
    ASSERT_TRUE(Build("xmlfile-main.xml")) << mBuilder->GetBuildError();
    ui::SmartComponent* host = Find("host");
    ASSERT_NE(host, nullptr);
    // A "components" element without attributes builds straight into the
    // parent (only the file's first one); with attributes it becomes a
    // container named after the XML file component.
    EXPECT_THAT(ChildNames(*host), ::testing::ElementsAre("from-file", "boxed"));
    EXPECT_EQ(Find("second-list"), nullptr);
    EXPECT_EQ(Find("from-file")->getBounds(), juce::Rectangle<int>(1, 2, 3, 4));
    ui::SmartComponent* box = Find("boxed");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->getBounds(), juce::Rectangle<int>(10, 10, 100, 50));
    EXPECT_EQ(Find("in-box")->getParentComponent(), box);
    EXPECT_EQ(Find("in-box")->getBounds(), juce::Rectangle<int>(0, 0, 100, 50));
    EXPECT_FALSE(mLog.LinesWith("Read xmlfilecomponent xmlfile-content.xml").empty());
}

TEST_F(XmlFileComponent, StylesAndTemplatesStayLocalToTheirFile)
{
    // Both files declare the style "local" and the template "cell": the
    // second builds only because the first file's ones were removed.
    ASSERT_TRUE(Build("xmlfile-local-main.xml")) << mBuilder->GetBuildError();
    EXPECT_EQ(Find("cell-a")->getWidth(), 11);
    EXPECT_EQ(Find("cell-b")->getWidth(), 22);
    EXPECT_EQ(mBuilder->GetShared().mPredefinedStyles.count("local"), 0u);
}

TEST_F(XmlFileComponent, MalformedElementsFail)
{
    ExpectBuildError("xmlfile-with-child.xml",
                     "XML File component x Should not have children(BuildXMLFileComponentNode:");
    ExpectBuildError("xmlfile-no-filename.xml", "Attribute (filename) required not defined");
}

TEST_F(XmlFileComponent, MainSlotFilesInTheMainSlot)
{
    ASSERT_TRUE(Build("xmlfile-generated.xml", 0)) << mBuilder->GetBuildError();
    EXPECT_NE(Find("macro-label"), nullptr);
    EXPECT_NE(Find("toolbar-label"), nullptr);
    EXPECT_THAT(ChildNames(*mRoot), ::testing::ElementsAre("macro-label", "toolbar-label"));
}

TEST_F(XmlFileComponent, OtherSlotsPlacePlaceholders)
{
    ASSERT_TRUE(Build("xmlfile-generated.xml", 1)) << mBuilder->GetBuildError();
    // The macro file is not read: an empty component of the title stands in
    // the parent's child table only. The toolbar's components are built and
    // its actions replaced by an empty component of the title. Its template
    // is removed all the same, so a later file may declare the same id.
    EXPECT_EQ(Find("macro-label"), nullptr);
    EXPECT_EQ(Find("macros"), nullptr);
    EXPECT_NE(Find("toolbar-label"), nullptr);
    EXPECT_EQ(Find("toolbar"), nullptr);
    EXPECT_THAT(ChildNames(*mRoot), ::testing::ElementsAre("macros", "toolbar-label", "toolbar"));
    EXPECT_TRUE(mLog.LinesWith("Read xmlfilecomponent gui_xml/gui-macro-generated.xml").empty());
}
} // namespace
