// The screen descriptions built into component trees: constants, loops and
// conditions, the common attributes, connections that really route signals,
// tab groups, and the logged "[SYXML]" errors of broken and hostile files.

#include "Midi/Controllers/SysexButton.h"
#include "Midi/Controllers/SysexShared.h"
#include "Midi/Controllers/SysexTabGroup.h"
#include "Midi/Controllers/SysexUIBuilder.h"

#include "../../../basictools/tests/LogLinesCapture.h"
#include "../../../basictools/tests/ScratchFolder.h"

#include <juce_events/juce_events.h>

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace SysexUIBuilderTest
{
using namespace Quilvane::WrapperLib;
namespace UI = Quilvane::JuceQuilvaneLib::DeclarativeUI;

class SysexUIBuilderTest : public ::testing::Test
{
protected:
    bool Build(const std::string& text)
    {
        return SysexUIBuilder::BuildSysexBrowserFromXML(mShared, text, "fixture.xml");
    }
    SysexComponent& Component(const std::string& name) { return *mShared.mSysexComponents.at(name); }
    std::vector<std::string> Names(const SysexComponent& parent)
    {
        std::vector<std::string> names;
        for (const auto& child : parent.GetChildren())
            names.push_back(child->GetName());
        return names;
    }
    juce::ScopedJuceInitialiser_GUI mToolkit;
    testsupport::LogLinesCapture mLog{{"controllers"}};
    SysexComponent mRoot{"Talvex mk3"};
    SysexShared mShared{nullptr, nullptr, &mRoot};
};

TEST_F(SysexUIBuilderTest, ConstantsLoopsAndConditionsShapeTheTree)
{
    ASSERT_TRUE(Build(R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode>
  <constants>
    <string name="PREFIX" value="Row"/>
    <double name="ROWS" value="2 + 1"/>
    <double name="SHOWN" value="0.6"/>
    <double name="NOT_SHOWN" value="0.4"/>
    <double name="TWO" value="2"/>
    <color name="ACCENT" value="#FF792F"/>
    <double name="ROWS" value="9" ignore-if-exists="true"/>
  </constants>
  <syxcomponents text="root text">
    <syxcomponent title="list" color="ACCENT" hide="NOT_SHOWN">
      <for src="LOOPVAR" from="1" to="ROWS">
        <syxcomponent title="PREFIX LOOPVAR" text="line LOOPVAR"/>
      </for>
    </syxcomponent>
    <syxcomponent title="hidden" hide="${SHOWN}"/>
    <if constant="TWO"><syxcomponent title="two-exact"/></if>
    <if constant="TWO" positive_or_negative="true"><syxcomponent title="two-positive"/></if>
    <if constant="0.9" positive_or_negative="1"><syxcomponent title="truncated"/></if>
    <if constant="IS_PATCHWELL - 1" positive_or_negative="true"><syxcomponent title="negative"/></if>
    <if constant="ROWS - 2"><syxcomponent title="one"/></if>
  </syxcomponents>
</rootnode>)"));
    EXPECT_EQ(mRoot.GetText(), "root text");
    EXPECT_EQ(Names(mRoot), (std::vector<std::string>{"list", "hidden", "two-positive", "one"}));
    EXPECT_EQ(Names(Component("list")), (std::vector<std::string>{"Row 1", "Row 2", "Row 3"}));
    EXPECT_EQ(Component("Row 2").GetText(), "line 2");
    EXPECT_TRUE(Component("Row 2").IsLoaded());
    EXPECT_FALSE(mRoot.IsLoaded());
    EXPECT_EQ(Component("list").GetColour(), 0xFFFF792Fu);
    EXPECT_TRUE(Component("list").HasColour());
    EXPECT_FALSE(Component("Row 1").HasColour());
    EXPECT_TRUE(Component("list").IsVisible());
    EXPECT_FALSE(Component("hidden").IsVisible());
    EXPECT_EQ(mShared.mNumericConstants.at("ROWS"), 3.0);
    EXPECT_EQ(mShared.mNumericConstants.at("IS_PATCHWELL"), 0.0);
}

TEST_F(SysexUIBuilderTest, ConnectionsRouteSignalsToSlots)
{
    ASSERT_TRUE(Build(R"xml(<rootnode>
  <syxcomponents>
    <syxcomponent title="a"/><syxcomponent title="b"/><syxcomponent title="c"/>
  </syxcomponents>
  <actions>
    <connect signal="Hidden" src="a" slot="SetText('a went')" dest="b"/>
    <actions>
      <multi_connect signal="VisibilityChanged" slot="HideComponent">
        <src name="a"/><src name="b"/><dest name="c"/><dest name="a"/>
      </multi_connect>
    </actions>
  </actions>
</rootnode>)xml"));
    Component("a").SetVisible(false);
    EXPECT_EQ(Component("b").GetText(), "a went");
    EXPECT_FALSE(Component("a").IsVisible()); // a -> a is the one pair left out
    // b's VisibilityChanged(0) reaches HideComponent(0) of c and of a, which shows them; a, shown
    // again, sends VisibilityChanged(1) on to c, which hides it.
    Component("c").SetVisible(false);
    Component("b").SetVisible(false);
    EXPECT_TRUE(Component("a").IsVisible());
    EXPECT_FALSE(Component("c").IsVisible());
}

TEST_F(SysexUIBuilderTest, BrokenDescriptionsLogTheirErrorAndFail)
{
    const std::string components = "<syxcomponents><syxcomponent title=\"a\"/></syxcomponents>";
    std::string deep = "<rootnode><syxcomponents>";
    for (int level = 0; level < 300; ++level)
        deep += "<syxcomponent title=\"n" + std::to_string(level) + "\">";
    const struct
    {
        std::string text;
        std::string error;
    } cases[] = {
        {"<rootnode><syxcomponents><bogus title=\"x\"/></syxcomponents></rootnode>",
         "[SYXML] Cannot create component with tag bogus: tag not recognized"},
        {"<rootnode><constants><xmlfile path=\"x\"/></constants>" + components + "</rootnode>",
         "[SYXML] No support for xmlfile in constants node."},
        {"<rootnode><constants><for src=\"i\" from=\"1\" to=\"2\"/></constants>" + components + "</rootnode>",
         "Attribute (name) required not defined"},
        {"<rootnode><constants><double name=\"IS_PATCHWELL\" value=\"1\"/></constants>" + components + "</rootnode>",
         "IS_PATCHWELL"},
        {"<rootnode><constants><double name=\"X\" value=\"1\" ignore-if-exists=\"yes\"/></constants>" + components +
             "</rootnode>",
         "ignore-if-exists"},
        {"<rootnode><syxcomponents><syxcomponent title=\"a\"/><syxcomponent title=\"a\"/></syxcomponents></rootnode>",
         "[SYXML] Component a already found."},
        {"<rootnode><syxcomponents><syxcomponent text=\"x\"/></syxcomponents></rootnode>",
         "Attribute (title) required not defined"},
        {"<rootnode><syxcomponents><syxcomponent title=\"a\" hide=\"maybe\"/></syxcomponents></rootnode>", "maybe"},
        {"<rootnode><syxcomponents><syxcomponent title=\"a\" color=\"nocolour\"/></syxcomponents></rootnode>",
         "nocolour"},
        {"<rootnode><syxcomponents><if><syxcomponent title=\"a\"/></if></syxcomponents></rootnode>",
         "Attribute (constant) required not defined"},
        {"<rootnode></rootnode>", "Node (syxcomponents) required not defined "},
        {"<rootnode>" + components + "<actions><connect signal=\"Shown\" src=\"nobody\" slot=\"SetText\" dest=\"a\"/>" +
             "</actions></rootnode>",
         "[SYXML] 'nobody' not found in components and actions."},
        {"<rootnode>" + components +
             "<actions><connect signal=\"Shown\" slot=\"SetText\" dest=\"a\"/></actions></rootnode>",
         "connect: can't have attribute signal without attribute src."},
        {"<rootnode>" + components + "<actions><connect slot=\"SetText\" dest=\"a\"/></actions></rootnode>",
         "[SYXML] Cannot connect signal  from component  () to slot SetText for component (a)"},
        {"<rootnode>" + components + "<actions><connect signal=\"Nothing\" src=\"a\" slot=\"SetText\" dest=\"a\"/>" +
             "</actions></rootnode>",
         "[SYXML] Cannot connect signal Nothing from component  (a) to slot SetText for component (a)"},
        {"<rootnode>" + components +
             "<actions><multi_connect signal=\"Shown\" slot=\"ResetColor\"><src/></multi_connect></actions></rootnode>",
         "[SYXML][multi_connect] Unknown node src, or missing name attribute"},
        {"<rootnode>" + components +
             "<actions><multi_connect signal=\"Shown\" slot=\"ResetColor\"><src "
             "name=\"a\"/></multi_connect></actions>" +
             "</rootnode>",
         "[SYXML][multi_connect] Missing sources or destinations"},
        {"<rootnode>" + components + "<actions><launch title=\"rockets\"/></actions></rootnode>",
         "[SYXML] Unsupported action launch title = rockets"},
        {"<rootnode><syxcomponents>", "Failed to parse file: fixture.xml"},
        {deep, "nested deeper than 256 levels"},
    };
    for (const auto& row : cases)
    {
        mLog.Clear();
        SysexComponent root("root");
        SysexShared shared(nullptr, nullptr, &root);
        EXPECT_FALSE(SysexUIBuilder::BuildSysexBrowserFromXML(shared, row.text, "fixture.xml")) << row.error;
        if (!mLog.Active())
            continue;
        const auto lines = mLog.LinesWith(": [SYXML] Error on parse file fixture.xml : ");
        ASSERT_EQ(lines.size(), 1u) << row.error;
        EXPECT_NE(lines[0].find(row.error), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find("SysexUIBuilder.cpp:"), std::string::npos) << lines[0];
    }
}

TEST_F(SysexUIBuilderTest, FilesThatAreMissingEmptyOrWithoutRootnode)
{
    const std::string folder = testsupport::FreshScratchFolder("sysex-builder");
    EXPECT_FALSE(SysexUIBuilder::BuildSysexBrowserFromFile(mShared, folder + "/absent-generated.xml"));
    std::ofstream(folder + "/empty-generated.xml").close();
    std::ofstream(folder + "/other-generated.xml") << "\xEF\xBB\xBF<other/>";
    EXPECT_TRUE(SysexUIBuilder::BuildSysexBrowserFromFile(mShared, folder + "/empty-generated.xml"));
    EXPECT_TRUE(SysexUIBuilder::BuildSysexBrowserFromFile(mShared, folder + "/other-generated.xml"));
    EXPECT_TRUE(mRoot.GetChildren().empty());
    if (!mLog.Active())
        return;
    EXPECT_EQ(mLog.LinesWith(": [SYXML] File error: ").size(), 1u);
    EXPECT_EQ(mLog.LinesWith(" Error on opening XML document " + folder + "/empty-generated.xml").size(), 1u);
    EXPECT_EQ(mLog.LinesWith(" Error on opening XML document " + folder + "/other-generated.xml").size(), 1u);
}
} // namespace SysexUIBuilderTest
