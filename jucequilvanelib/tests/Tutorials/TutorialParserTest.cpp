// The tutorial files: the folder walk and its order, a user file replacing an
// installed one, and the parse of each element into steps, with every broken
// form logged and its file left out while the others still load.

#include "../TestDataFolder.h"

#include "LogLinesCapture.h"
#include "ScratchFolder.h"
#include "SpecialFilePlaces.h"

#include "Tutorials/TutoTextStyles.h"
#include "Tutorials/TutorialModel.h"
#include "Utils/SShared.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace TutorialParserTest
{
using namespace Quilvane::JuceQuilvaneLib;
using Records = TutorialRecords;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

class TutorialFiles : public ::testing::Test
{
protected:
    TutorialFiles() : mLog({"gui"})
    {
        mShared.mParamIdResolver = [](const std::string&, const std::string& name, bool& found) -> unsigned {
            found = name == "Cutoff" || name == "Gain";
            return name == "Cutoff" ? 7u : name == "Gain" ? 9u : static_cast<unsigned>(-1);
        };
        mShared.mNumericConstants["SHOW"] = 1;
        mFolder = testsupport::FreshScratchFolder("tutorial-parser");
    }

    /** Writes the files (name, text) and parses them. */
    std::vector<Records::Tutorial> Parse(const std::vector<std::pair<std::string, std::string>>& texts)
    {
        std::vector<Records::TutorialFile> files;
        for (const auto& [name, text] : texts)
        {
            const std::string path = mFolder + "/" + name + ".xml";
            std::ofstream(path) << text;
            files.emplace_back(name, path);
        }
        return ParseFiles(files);
    }

    std::vector<Records::Tutorial> ParseFiles(std::vector<Records::TutorialFile> files)
    {
        std::vector<Records::Tutorial> tutorials;
        Records::GetTutosAndParams(files, tutorials, mHasCategories, mParamIds, mNewsName, mShared,
                                   guitest::DataFolder() + "presets/");
        return tutorials;
    }

    /** The one tutorial of a file made of the children. */
    Records::Tutorial ParseOne(const std::string& children)
    {
        std::vector<Records::Tutorial> tutorials = Parse({{"one", "<rootnode>" + children + "</rootnode>"}});
        EXPECT_THAT(tutorials, SizeIs(1));
        return tutorials.empty() ? Records::Tutorial{} : tutorials.front();
    }

    testsupport::LogLinesCapture mLog;
    Quilvane::JuceQuilvaneLib::DeclarativeUI::SShared mShared;
    std::string mFolder;
    bool mHasCategories = true;
    std::vector<std::uint32_t> mParamIds;
    std::string mNewsName = "unchanged";
};

std::vector<std::string> NamesOf(const std::vector<Records::Tutorial>& tutorials)
{
    std::vector<std::string> names;
    for (const Records::Tutorial& tutorial : tutorials)
        names.push_back(tutorial.name + "/" + tutorial.category);
    return names;
}

TEST_F(TutorialFiles, TheFolderIsWalkedInByteOrderAndABrokenFileIsLoggedWithItsLineAndLeftOut)
{
    REQUIRE_LOG_LINES(mLog);
    std::vector<Records::TutorialFile> files = Records::ListTutorialFiles(guitest::DataFolder() + "list");
    EXPECT_THAT(files, SizeIs(4)) << "BAD.XML is not a tutorial file";
    const std::vector<Records::Tutorial> tutorials = ParseFiles(files);
    EXPECT_THAT(NamesOf(tutorials), ElementsAre("10_a/Main Panel", "2_b/Main Panel", "c/Effects"));
    const std::vector<std::string> errors = mLog.LinesWith("Tutorials - Error parsing the XML document malformed-d");
    ASSERT_THAT(errors, SizeIs(1));
    EXPECT_THAT(errors.front(), HasSubstr("TutorialParser.cpp:"));
    EXPECT_THAT(errors.front(), HasSubstr("malformed-d.xml"));
    EXPECT_THAT(errors.front(), HasSubstr("at line 3"));
    EXPECT_TRUE(mHasCategories);
    EXPECT_EQ(tutorials[0].actions.at(0).screen.textBlocks.at(1).text, "Step of 10_a.");
}

TEST_F(TutorialFiles, AMissingFolderListsNothing)
{
    EXPECT_THAT(Records::ListTutorialFiles(mFolder + "/absent"), IsEmpty());
    EXPECT_THAT(ParseFiles({}), IsEmpty());
    EXPECT_FALSE(mHasCategories);
    EXPECT_EQ(mNewsName, "unchanged");
}

TEST_F(TutorialFiles, SpecialEntriesNamedLikeTutorialsAreSkippedAndLoggedAndTheOthersStillLoad)
{
    const std::string folder = mFolder + "/user";
    std::filesystem::create_directories(folder);
    std::ofstream(folder + "/good.xml") << "<rootnode><screen cond=\"next\"/></rootnode>";
    std::vector<std::string> places;
    for (const testsupport::SpecialEntry entry : testsupport::kSpecialEntries)
    {
        places.push_back(folder + "/odd" + std::to_string(static_cast<int>(entry)) + ".xml");
        testsupport::PlaceSpecialEntry(places.back(), entry);
    }
    testsupport::LogLinesCapture files({"file", "gui"});
    // As at every opening of the editor: the folder is listed and every file parsed.
    std::vector<Records::Tutorial> tutorials;
    ASSERT_TRUE(testsupport::EndsWithin(
        std::chrono::seconds(5), [&] { tutorials = ParseFiles(Records::ListTutorialFiles(folder)); }, places));
    EXPECT_THAT(NamesOf(tutorials), ElementsAre("good/Main Panel"));
    if (files.Active())
    {
        for (const std::string& place : places)
            EXPECT_THAT(files.LinesWith("Skipped " + place + ": "), SizeIs(1)) << place;
    }
}

TEST_F(TutorialFiles, AUserFileNamedLikeAnInstalledOneReplacesIt)
{
    const std::vector<Records::TutorialFile> merged =
        Records::MergeTutorialFiles(Records::ListTutorialFiles(guitest::DataFolder() + "list"),
                                    Records::ListTutorialFiles(guitest::DataFolder() + "user"));
    const std::vector<Records::Tutorial> tutorials = ParseFiles(merged);
    ASSERT_THAT(NamesOf(tutorials), ElementsAre("10_a/Main Panel", "2_b/Main Panel", "c/Effects"));
    EXPECT_EQ(tutorials[1].actions.at(0).screen.title, "user version");
    EXPECT_THAT(tutorials[1].path, HasSubstr("/user/2_b.xml"));
}

TEST_F(TutorialFiles, CategoriesAreInheritedButNotFromAFileThatFailedWhileRead)
{
    const std::string ok = R"(<screen cond="next"/>)";
    const std::vector<Records::Tutorial> tutorials = Parse({
        {"1", "<rootnode>" + ok + "</rootnode>"},
        {"2", R"(<rootnode><category title="Synth"/>)" + ok + "</rootnode>"},
        {"3", R"(<rootnode><category title="Lost"/><screen cond="next" is-news-tuto="maybe"/></rootnode>)"},
        {"4", "<rootnode/>"},
        {"5", R"(<rootnode><category title="Left"/><screen cond="nope"/></rootnode>)"},
        {"6", "<rootnode>" + ok + "</rootnode>"},
    });
    EXPECT_THAT(NamesOf(tutorials), ElementsAre("1/Main Panel", "2/Synth", "4/Synth", "6/Left"));
    EXPECT_THAT(tutorials[2].actions, IsEmpty());
}

TEST_F(TutorialFiles, EachBrokenFormIsLoggedAndLeavesItsFileOut)
{
    REQUIRE_LOG_LINES(mLog);
    struct Case
    {
        const char* children;
        const char* message;
    };
    const Case cases[] = {
        {R"(<set/><set/><screen cond="next"/>)", "Tutorials - The node 'Set' isn't followed by a node 'Screen' "},
        {R"(<screen cond="Next"/>)", "Tutorials - The specified condition is unknownNext "},
        {R"(<screen/>)", "Tutorials - No condition has been specified to go to the next step : "},
        {R"(<screen cond=""/>)", "Tutorials - No condition has been specified to go to the next step : "},
        {R"(<screen cond="next" preset="Tour/Absent.preset"/>)", "Tutorials - Preset not found  : Tour/Absent.preset"},
        {R"(<screen cond="next"><body style="Title" text="t"/></screen>)", "Tutorials - Style doesn't exists  : Title"},
        {R"(<screen cond="next" title="S"><zone x="1" y="2" w="3" hide="1"/></screen>)",
         "Tutorials - A zone is missing a mandatory argument for step S "},
        {R"(<screen cond="next" title="S"><tooltip id="a"/></screen>)",
         "Tutorials - A tooltip is missing a mandatory argument for step S "},
        {R"(<screen cond="next" title="S"><tooltip id="a" text="1"/><tooltip id="a" text="2"/></screen>)",
         "Tutorials - This tooltip already has empty coords S "},
        {R"(<screen cond="next"><zone x="1" y="2" w="3" h="4" parent="P" offset-y="up"/></screen>)",
         "Tutorials - Error parsing the XML document one"},
        {R"(<screen cond="next"><body style="body"/></screen>)", "Attribute (text) required not defined"},
        {R"(<set><signal slot="s"/></set><screen cond="next"/>)", "set: Attribute (dest) required not defined"},
        {R"(<set><multiple_params param="Cutoff"/></set><screen cond="next"/>)",
         "title: Attribute (title) required not defined"},
        {R"(<screen cond="next" is-news-tuto="yes"/>)", "Tutorials - Error parsing the XML document one"},
        {R"(<screen cond="next" skip="(1"/>)", "Tutorials - Error parsing the XML document one"},
    };
    for (const Case& c : cases)
    {
        mLog.Clear();
        const std::vector<Records::Tutorial> tutorials =
            Parse({{"one", std::string("<rootnode>") + c.children + "</rootnode>"}});
        EXPECT_THAT(tutorials, IsEmpty()) << c.children;
        EXPECT_THAT(mLog.LinesWith(c.message), SizeIs(1)) << c.children;
        for (const std::string& line : mLog.LinesWith(c.message))
            EXPECT_THAT(line, HasSubstr("[GetTutosAndParams]")) << c.children;
    }
}

TEST_F(TutorialFiles, AScreenGivesItsTitleTextPresetComponentsAndBodiesInOrder)
{
    const Records::Tutorial tutorial = ParseOne(R"(
        <screen cond="next" title="Filters" text="Raw text" preset="Tour/Start.preset" components="A;B">
          <body style="header" text="Head"/>
          <body style="image" path="tutorials/pic.png"/>
          <body style="tips" text="hidden" hide="SHOW"/>
          <body style="body2" text="kept" hide="-1"/>
          <signal dest="D" slot="S" value="1"/>
        </screen>)");
    ASSERT_THAT(tutorial.actions, SizeIs(1));
    const Records::Action& step = tutorial.actions[0];
    EXPECT_EQ(step.preset, "Tour/Start.preset");
    EXPECT_EQ(step.screen.title, "Filters");
    EXPECT_EQ(step.screen.components, "A;B");
    EXPECT_EQ(step.screen.condition, Records::Condition::Next);
    std::vector<std::pair<int, std::string>> blocks;
    for (const Records::TextBlock& block : step.screen.textBlocks)
        blocks.emplace_back(block.style, block.text);
    EXPECT_THAT(blocks, ElementsAre(std::pair<int, std::string>{kTutoTitle, "Filters"},
                                    std::pair<int, std::string>{kTutoBody, "Raw text"},
                                    std::pair<int, std::string>{kTutoHeader, "Head"},
                                    std::pair<int, std::string>{kTutoImage, "tutorials/pic.png"},
                                    std::pair<int, std::string>{kTutoBody2, "kept"}));
    ASSERT_THAT(step.preSignals, SizeIs(1));
    EXPECT_EQ(step.preSignals[0].dest + "." + step.preSignals[0].slot + "=" + step.preSignals[0].value, "D.S=1");
}

TEST_F(TutorialFiles, ASetGivesParameterValuesAndSignalsToTheFollowingScreen)
{
    const Records::Tutorial tutorial = ParseOne(R"(
        <set>
          <multiple_params param="Cutoff" title="SetToMapped:0.5"/>
          <multiple_params param="Gain" title="Norm:0.25"/>
          <multiple_params param="Gain" title="no colon"/>
          <multiple_params param="Unknown" title="SetToMapped:1"/>
          <multiple_params param="Cutoff" title="SetToMapped:abc"/>
          <signal dest="Before" slot="S"/>
        </set>
        <hint skip="1"/>
        <screen cond="next"><signal dest="After" slot="S"/></screen>
        <set><signal dest="Trailing" slot="S"/></set>)");
    ASSERT_THAT(tutorial.actions, SizeIs(2));
    const Records::Action& step = tutorial.actions[0];
    ASSERT_THAT(step.paramValues, SizeIs(3));
    EXPECT_EQ(step.paramValues[0].paramId, 7u);
    EXPECT_FLOAT_EQ(step.paramValues[0].value, 0.5f);
    EXPECT_TRUE(step.paramValues[0].mapped);
    EXPECT_EQ(step.paramValues[1].paramId, 9u);
    EXPECT_FLOAT_EQ(step.paramValues[1].value, 0.25f);
    EXPECT_FALSE(step.paramValues[1].mapped);
    EXPECT_FLOAT_EQ(step.paramValues[2].value, 0.0f);
    EXPECT_THAT(mParamIds, ElementsAre(7u, 9u, 9u, 7u));
    ASSERT_THAT(step.preSignals, SizeIs(2));
    EXPECT_EQ(step.preSignals[0].dest, "Before");
    EXPECT_EQ(step.preSignals[1].dest, "After");
    EXPECT_EQ(step.screen.title, "one") << "a screen without title is titled with the tutorial name";
    EXPECT_THAT(step.screen.textBlocks, IsEmpty());
    EXPECT_EQ(tutorial.actions[1].screen.condition, Records::Condition::Unset);
    ASSERT_THAT(tutorial.actions[1].preSignals, SizeIs(1));
}

TEST_F(TutorialFiles, ZonesAndTooltipsReadTheirCoordinates)
{
    const Records::Tutorial tutorial = ParseOne(R"(
        <screen cond="next">
          <zone id="1" x="10px" y="abc" w=" 30" h="-4"/>
          <zone x="1" y="1" w="1" h="1" hide="-1"/>
          <zone id="2" x="5" y="6" w="7" h="8" parent="Panel" offset-y="12"/>
          <zone id="3" x="5" y="6" w="7" h="8" offset-y="none"/>
          <tooltip id="1" text="two\nlines"/>
          <tooltip id="1" text="placed" x="10" y="20" w="30"/>
          <tooltip id="2" text="no width" x="10" y="20"/>
        </screen>
        <screen cond="next"/><category title="X"/>)");
    ASSERT_THAT(tutorial.actions, SizeIs(3));
    const Records::Screen& screen = tutorial.actions[0].screen;
    ASSERT_THAT(screen.zones, SizeIs(3));
    EXPECT_EQ(screen.zones[0].rect, juce::Rectangle<int>(10, 0, 30, -4));
    EXPECT_EQ(screen.zones[1].parentName, "Panel");
    EXPECT_EQ(screen.zones[1].offsetY, 12);
    EXPECT_EQ(screen.zones[2].offsetY, 0) << "offset-y is read only with a parent";
    const std::vector<Records::Tooltip>& first = screen.tooltips.at("1");
    ASSERT_THAT(first, SizeIs(2));
    EXPECT_EQ(first[0].text, "two\nlines");
    EXPECT_TRUE(first[0].autoPlaced);
    EXPECT_EQ(first[0].rect, juce::Rectangle<int>());
    EXPECT_EQ(first[1].rect, juce::Rectangle<int>(10, 20, 30, 1));
    EXPECT_FALSE(first[1].autoPlaced);
    EXPECT_TRUE(screen.tooltips.at("2").at(0).autoPlaced);
    EXPECT_EQ(tutorial.actions[2].screen.condition, Records::Condition::Unset);
    EXPECT_EQ(tutorial.category, "X");

    const Records::Action copy = tutorial.actions[0];
    EXPECT_EQ(copy.screen.tooltips.at("1")[1].text, "placed");
}

TEST_F(TutorialFiles, TheLastNewsScreenNamesTheNewsTutorialEvenInAFileLeftOut)
{
    const std::vector<Records::Tutorial> tutorials = Parse({
        {"a", R"(<rootnode><screen cond="next" is-news-tuto="true"/></rootnode>)"},
        {"b", R"(<rootnode><screen cond="next" is-news-tuto="1"/><screen/></rootnode>)"},
    });
    EXPECT_THAT(NamesOf(tutorials), ElementsAre("a/Main Panel"));
    EXPECT_EQ(mNewsName, "b");
}

TEST(TutorialModel, ADefaultStepHasNoConditionAndNoContent)
{
    const Records::Action step;
    EXPECT_EQ(step.screen.condition, Records::Condition::Unset);
    EXPECT_EQ(static_cast<int>(Records::Condition::Unset), 1);
    EXPECT_TRUE(step.preset.empty() && step.paramValues.empty() && step.preSignals.empty());
    EXPECT_TRUE(step.screen.title.empty() && step.screen.textBlocks.empty() && step.screen.components.empty());
    EXPECT_TRUE(step.screen.zones.empty() && step.screen.tooltips.empty());
}
} // namespace TutorialParserTest
