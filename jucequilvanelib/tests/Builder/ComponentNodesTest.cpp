// Component elements: the tree they build, the position constants, the
// components table and the failures of a component element.

#include "BuilderTestSupport.h"
#include "ScratchFolder.h"

#include "DeclarativeUI/SmartComponentMouseGroup.h"

#include "CException.h"

#include <gmock/gmock.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace
{
using namespace buildertest;
using ::testing::HasSubstr;

class ComponentNodes : public BuilderFixture
{
protected:
    juce::Rectangle<int> BoundsOf(const std::string& name)
    {
        ui::SmartComponent* component = Find(name);
        EXPECT_NE(component, nullptr) << name;
        return component != nullptr ? component->getBounds() : juce::Rectangle<int>();
    }
};

TEST_F(ComponentNodes, TreeFollowsTheElementsAndAttributes)
{
    ASSERT_TRUE(Build("components-tree.xml")) << mBuilder->GetBuildError();
    EXPECT_EQ(mRoot->getBounds(), juce::Rectangle<int>(0, 0, 400, 300));

    ui::SmartComponent* panel = Find("panel");
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->getParentComponent(), mRoot.get());
    EXPECT_EQ(panel->getBounds(), juce::Rectangle<int>(10, 20, 200, 100));
    EXPECT_EQ(panel->GetXmlBounds(), panel->getBounds());
    EXPECT_EQ(panel->GetTooltip().GetText(), "The panel");
    EXPECT_TRUE(panel->isVisible());

    // Children in document order; "graphics" and "signals" build nothing.
    std::vector<std::string> children;
    for (const auto& entry : panel->GetChildEntries())
        children.push_back(entry.mName);
    EXPECT_THAT(children, ::testing::ElementsAre("caption", "generic", "over"));
    EXPECT_EQ(panel->getNumChildComponents(), 3);

    // A generic element without kind is a plain component; with one, that kind.
    const ui::SmartComponent* generic = Find("generic");
    ASSERT_NE(generic, nullptr);
    EXPECT_EQ(typeid(*generic), typeid(ui::SmartComponent));
    EXPECT_NE(dynamic_cast<ui::SmartComponentOver*>(Find("over")), nullptr);

    // A nested "components" list builds into the same parent; "params" is passed over.
    ui::SmartComponent* nested = Find("nested-list-child");
    ASSERT_NE(nested, nullptr);
    EXPECT_EQ(nested->getParentComponent(), mRoot.get());
    EXPECT_FALSE(nested->isVisible());

    // The root view and the five built components.
    EXPECT_EQ(mBuilder->GetShared().mComponents.size(), 6u);
    EXPECT_FALSE(mLog.LinesWith("[XML] Parse file OK. (6 Components)").empty());
}

TEST_F(ComponentNodes, PositionConstantsPlaceSiblingsAndChildren)
{
    ASSERT_TRUE(Build("components-positions.xml")) << mBuilder->GetBuildError();
    // x and y at the previous sibling's right and bottom edges; the width
    // fills the parent's room; the height is an expression of them.
    EXPECT_EQ(BoundsOf("after-first"), juce::Rectangle<int>(41, 61, 359, 239));
    // The first child of a parent sees the centre computed last for another
    // component (here "after-first": 41 + 359 / 2).
    EXPECT_EQ(BoundsOf("inner"), juce::Rectangle<int>(220, 10, 51, 90));
    // The centre of an odd width is halved in integers: 100 + 101 / 2.
    EXPECT_EQ(BoundsOf("centred"), juce::Rectangle<int>(150, 150, 10, 10));

    auto& constants = mBuilder->GetShared().mNumericConstants;
    EXPECT_EQ(constants["PXE"], 160);
    EXPECT_EQ(constants["PYE"], 160);
}

class ComponentFailures : public ComponentNodes, public ::testing::WithParamInterface<BuildErrorCase>
{
};

TEST_P(ComponentFailures, BuildErrorNamesTheFault)
{
    ExpectBuildError(GetParam().mFile, GetParam().mText);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ComponentFailures,
    ::testing::Values(
        BuildErrorCase{"components-duplicate-title.xml", "Component dup already found."},
        BuildErrorCase{"components-missing-title.xml", "label: Attribute (title) required not defined. Parent: root"},
        BuildErrorCase{"components-empty-generic.xml",
                       "Use of generic component tag <component/> but \" component\" attribute is left empty."},
        BuildErrorCase{"components-unknown-tag.xml",
                       "[XML]         (2) Node not existing Button title = capital(BuildComponentNode:"},
        BuildErrorCase{"components-too-big.xml", "attribute w too big: "}));

TEST_F(ComponentNodes, FailureTakesBackWhatWasBuilt)
{
    EXPECT_FALSE(Build("components-duplicate-title.xml"));
    // The second "dup" was added to its parent before its name was refused;
    // the failed build leaves neither of them, nor their parents.
    EXPECT_EQ(Find("a"), nullptr);
    EXPECT_EQ(Find("b"), nullptr);
    EXPECT_EQ(Find("dup"), nullptr);
    EXPECT_EQ(mRoot->getNumChildComponents(), 0);
}

TEST_F(ComponentNodes, UsedTagsRecordResolvedAndSkippedTags)
{
    // The record is written next to the GUI file: build a copy in a scratch folder.
    const auto folder = std::filesystem::path(testsupport::FreshScratchFolder("uibuilder-used-tags"));
    std::filesystem::create_directories(folder);
    const auto gui = folder / "components-used-tags.xml";
    std::filesystem::copy_file(DataFolder() + "components-used-tags.xml", gui,
                               std::filesystem::copy_options::overwrite_existing);
    MakeBuilder();
    mBuilder->GetShared().mRecordUsedTags = true;
    ASSERT_TRUE(mBuilder->BuildUI(gui.string(), "", "", false, nullptr)) << mBuilder->GetBuildError();

    std::ifstream record(folder / "usedcomponents_components-used-tags.csv");
    std::stringstream text;
    text << record.rdbuf();
    EXPECT_EQ(text.str(), "graphics,label,smartcomponent,");
    std::filesystem::remove_all(folder);
}

TEST_F(ComponentNodes, ComponentFromAttributeLooksTheValueUp)
{
    ASSERT_TRUE(Build("components-tree.xml")) << mBuilder->GetBuildError();
    rapidxml::xml_document<> document;
    char text[] = "<act target=\"panel\" other=\"ghost\"/>";
    document.parse<0>(text);
    const auto* element = document.first_node();

    EXPECT_EQ(mBuilder->GetComponentFromAttribute(element->first_attribute("target"), "target", "act", true),
              Find("panel"));
    EXPECT_EQ(mBuilder->GetComponentFromAttribute(nullptr, "missing", "act", false), nullptr);
    try
    {
        mBuilder->GetComponentFromAttribute(nullptr, "missing", "act", true);
        ADD_FAILURE() << "a required attribute must be present";
    }
    catch (const Quilvane::CException& error)
    {
        EXPECT_THAT(error.what(), HasSubstr("Attribute (missing) required not defined"));
    }
    try
    {
        mBuilder->GetComponentFromAttribute(element->first_attribute("other"), "other", "act", true);
        ADD_FAILURE() << "an unknown name must fail";
    }
    catch (const Quilvane::CException& error)
    {
        EXPECT_THAT(error.what(), HasSubstr("Widget (ghost) not found on node act"));
    }
}

TEST_F(ComponentNodes, AttributesMapReadsAndWritesByName)
{
    ui::SmartComponent component("c");
    const ui::AttributesMap& map = component.GetAttributesMap();
    EXPECT_EQ(map.GetTypeName(), "smartcomponent");

    map.FindAttribute("w").mSetter(component, ui::AttributeValue(40));
    map.FindAttribute("x").mSetter(component, map.FindAttribute("x").Parse("12"));
    map.FindAttribute("tooltip").mSetter(component, ui::AttributeValue("hello"));
    EXPECT_EQ(component.getBounds(), juce::Rectangle<int>(12, 0, 40, 0));
    EXPECT_EQ(map.FindAttribute("w").mGetter(component).ToInt(), 40);
    EXPECT_EQ(map.FindAttribute("tooltip").mGetter(component).ToString(), "hello");

    try
    {
        map.FindAttribute("W");
        ADD_FAILURE() << "names are case-sensitive";
    }
    catch (const std::out_of_range& error)
    {
        EXPECT_STREQ(error.what(), "attribute W not found.");
    }
}
} // namespace
