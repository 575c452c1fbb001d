// The tutorial editor's model: a tutorial file loaded into steps (older
// attributes, broken screens, broken files), the step edits and the clicks
// that record components, and the writer: what it rewrites and keeps, a file
// that reads back through the tutorial parser to the same steps, hostile
// texts, and files saved without ever losing the old one.

#include "../TestDataFolder.h"
#include "TutoEditorTestFiles.h"

#include "LogLinesCapture.h"
#include "ScratchFolder.h"
#include "Unprivileged.h"

#include "Tutorials/TutoTextStyles.h"
#include "Tutorials/TutorialWidgets.h"
#include "Tutorials/editor/TutoEditorController.h"
#include "Tutorials/editor/TutoEditorWindow.h"
#include "Preset/IPresetManager.h"
#include "Preset/Spelling/HunspellSpellChecker.h"
#include "Utils/SShared.h"

#include "CException.h"
#include "Resources.h"
#include "xml_tools.h"

#include <boost/filesystem.hpp>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <regex>
#include <sstream>
#include <unistd.h>

namespace TutoEditorControllerTest
{
using namespace Quilvane::JuceQuilvaneLib;
using namespace Quilvane::JuceQuilvaneLib::TutoEditor;
namespace ui = Quilvane::JuceQuilvaneLib::DeclarativeUI;
namespace fs = boost::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::SizeIs;

using tutoeditortest::ReadAll;
using tutoeditortest::WriteAll;

/** A tutorial of three screens in the file forms the editor reads: older
    "focus" and "text" attributes, hidden paragraphs and zones, a tooltip, a
    "set" element, a skipped screen (the tutorial parser leaves it out) and
    signals it keeps or drops. */
const char* const kTour = R"(<?xml version="1.0" encoding="utf-8"?>
<rootnode>
	<category title="Basics"/>
	<screen cond="next" focus="Knob A;Knob B" text="Turn the knob" title="First">
		<tooltip id="1" text="here"/>
		<body text="Second paragraph" style="header" hide="1"/>
		<body text="no style"/>
		<body text="unknown" style="fancy"/>
		<body path="img/pic.png" style="image"/>
		<zone x="10" y="20" w="30" h="40" id="1" hide="1"/>
		<zone x="1" y="2" w="3" id="no height"/>
		<zone x="5" y="6" w="7" h="8" id="2" parent="Nowhere" offset-y="12"/>
		<zone x="5" y="6" w="7" h="8" id="3" offset-y="12"/>
		<signal dest="Power" slot="SwitchOn" value="0"/>
		<signal dest="Power" slot="SwitchOff"/>
		<signal dest="Other" slot="Toggle"/>
		<signal slot="SwitchOn"/>
	</screen>
	<set><signal dest="Power" slot="SwitchOn" value="1"/></set>
	<screen cond="next" components="Solo" title="Second" preset="Tour/one">
		<body text="Plain" style="body"/>
	</screen>
	<screen cond="" focus="Ignored" listeners="L1;;L2" components="a;;b" skip="1" title="Third"/>
</rootnode>
)";

class EditedTour : public ::testing::Test
{
protected:
    EditedTour() : mLog({"gui"})
    {
        mFolder = testsupport::FreshScratchFolder("tuto-editor");
        mPath = mFolder + "/tour.xml";
        WriteAll(mPath, kTour);
        // The second screen's preset, which the tutorial parser requires.
        fs::create_directories(mFolder + "/Tour");
        WriteAll(mFolder + "/Tour/one", "preset");
        mZones = std::make_unique<TutoZoneSelection>("Zones");
        mController = MakeController();
    }

    std::unique_ptr<TutoEditorController> MakeController(TutorialAction* action = nullptr)
    {
        return std::make_unique<TutoEditorController>(nullptr, action, mZones.get(), &mShared, false);
    }

    /** The steps of the file as the tutorial parser reads them. */
    std::vector<TutorialRecords::Action> Parsed(const std::string& path)
    {
        std::vector<TutorialRecords::TutorialFile> files{{"tour", path}};
        std::vector<TutorialRecords::Tutorial> tutorials;
        bool categories = false;
        std::vector<std::uint32_t> ids;
        std::string news;
        TutorialRecords::GetTutosAndParams(files, tutorials, categories, ids, news, mShared, mFolder + "/");
        EXPECT_THAT(tutorials, SizeIs(1));
        return tutorials.empty() ? std::vector<TutorialRecords::Action>{} : tutorials.front().actions;
    }

    StepController& Step(std::size_t index) { return *std::next(mController->mSteps.begin(), index); }

    ui::SmartComponent& AddComponent(const std::string& name)
    {
        mComponents.push_back(std::make_unique<ui::SmartComponent>(name));
        mShared.mComponents[name] = mComponents.back().get();
        return *mComponents.back();
    }

    testsupport::LogLinesCapture mLog;
    ui::SShared mShared;
    std::string mFolder;
    std::string mPath;
    std::vector<std::unique_ptr<ui::SmartComponent>> mComponents;
    std::unique_ptr<TutoZoneSelection> mZones;
    std::unique_ptr<TutoEditorController> mController;
};

TEST_F(EditedTour, LoadingReadsEachScreenWithItsOlderAttributes)
{
    mController->LoadTutoFile(mPath);
    ASSERT_TRUE(mController->mTutoLoaded);
    ASSERT_THAT(mController->mSteps, SizeIs(3));
    const StepController& first = Step(0);
    EXPECT_EQ(first.id, 0);
    EXPECT_EQ(first.title, "First");
    EXPECT_THAT(first.listeners, ElementsAre("Knob A", "Knob B"));
    EXPECT_THAT(first.components, IsEmpty());
    EXPECT_THAT(Step(1).components, ElementsAre("Solo"));
    EXPECT_THAT(Step(2).components, ElementsAre("a", "", "b"));
    EXPECT_THAT(Step(2).listeners, ElementsAre("L1", "", "L2"));
    EXPECT_EQ(Step(1).preset, "Tour/one");
    // The older "text" comes first, as a body; bodies without a style or text,
    // or of an unknown style, are left out (the unknown one logged).
    ASSERT_THAT(first.bodies, SizeIs(3));
    EXPECT_EQ(first.bodies[0].text, "Turn the knob");
    EXPECT_EQ(first.bodies[0].style, kTutoBody);
    EXPECT_EQ(first.bodies[1].style, kTutoHeader);
    EXPECT_EQ(first.bodies[2].text, "img/pic.png");
    EXPECT_EQ(first.bodies[2].style, kTutoImage);
    EXPECT_EQ(first.screenNode->first_attribute("text"), nullptr);
    EXPECT_THAT(mLog.LinesWith("[StepController::StepController] Style not found : fancy"), SizeIs(1));
    // A zone without "h" is skipped; "offset-y" counts only with "parent".
    ASSERT_THAT(first.zones, SizeIs(3));
    EXPECT_EQ(first.zones[0].rect, juce::Rectangle<int>(10, 20, 30, 40));
    EXPECT_EQ(first.zones[1].parentName, "Nowhere");
    EXPECT_EQ(first.zones[1].offsetY, 12);
    EXPECT_EQ(first.zones[2].offsetY, 0);
    // The later signal of one destination wins; unknown slots are logged.
    EXPECT_EQ(first.signals, (std::map<std::string, int>{{"Power", 2}}));
    EXPECT_THAT(mLog.LinesWith("[StepController::StepController] slot not found : Toggle"), SizeIs(1));
    // The first step is current and its zones are in the zone selection.
    EXPECT_EQ(mController->CurrentStep(), &first);
    EXPECT_THAT(mZones->mZones, SizeIs(3));
}

TEST_F(EditedTour, TheOlderFocusGoesWhereTheConditionSays)
{
    struct Case
    {
        const char* cond;
        std::vector<std::string> components;
        std::vector<std::string> listeners;
    };
    const std::vector<Case> cases{
        {" cond=\"next\"", {"c"}, {"f1", "f2"}},
        {"", {"f1", "f2"}, {"l"}},
        {" cond=\"\"", {"c"}, {"l"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.cond);
        WriteAll(mPath, std::string("<rootnode><screen") + c.cond +
                            " focus=\"f1;f2\" components=\"c\" listeners=\"l\"/></rootnode>");
        mController->LoadTutoFile(mPath);
        ASSERT_THAT(mController->mSteps, SizeIs(1));
        EXPECT_EQ(Step(0).components, c.components);
        EXPECT_EQ(Step(0).listeners, c.listeners);
        ASSERT_TRUE(mController->WriteTutoFile());
        EXPECT_THAT(ReadAll(mPath), ::testing::Not(HasSubstr("focus")));
    }
}

TEST_F(EditedTour, TheDocumentOwnsEveryTextItHolds)
{
    // The reader's buffer is gone once the file is loaded: under the address
    // sanitizer a text still pointing into it fails here.
    mController->LoadTutoFile(mPath);
    WriteAll(mPath, std::string(std::strlen(kTour), 'x'));
    const auto* screen = mController->mRootNode->first_node("screen");
    ASSERT_NE(screen, nullptr);
    EXPECT_STREQ(screen->first_attribute("title")->value(), "First");
    EXPECT_STREQ(screen->first_node("tooltip")->first_attribute("text")->value(), "here");
    EXPECT_EQ(xml_tools::PrintDocument(*mController->mDocument).find("xxx"), std::string::npos);
}

TEST_F(EditedTour, BrokenFilesLeaveNoStepsAndAreNeverWrittenOver)
{
    mController->LoadTutoFile(mPath);
    ASSERT_THAT(mController->mSteps, SizeIs(3));
    struct Case
    {
        const char* name;
        std::string text;
        bool throws;
    };
    const std::vector<Case> cases{
        {"syntax", "<rootnode><screen title=\"a\"></rootnode>", true},
        {"empty", "", false},
        {"no rootnode", "<other><screen title=\"a\"/></other>", false},
        {"deep", std::string(200000, '<'), true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string path = mFolder + "/broken.xml";
        WriteAll(path, c.text);
        if (c.throws)
            EXPECT_THROW(mController->LoadTutoFile(path), std::exception);
        else
            EXPECT_NO_THROW(mController->LoadTutoFile(path));
        EXPECT_THAT(mController->mSteps, IsEmpty());
        EXPECT_EQ(mController->CurrentStep(), nullptr);
        // Nothing that reads the current step finds one.
        mController->RefreshHighlights();
        mController->AddNewStep();
        mController->MoveCurrentStepUp();
        mController->DeleteSubstep(0);
        EXPECT_FALSE(mController->SetCurrentStepTitle("x"));
        EXPECT_FALSE(mController->WriteTutoFile());
        EXPECT_EQ(ReadAll(path), c.text);
    }
}

TEST_F(EditedTour, AScreenWithABrokenZoneIsLeftOutAndTheOthersLoad)
{
    const char* const cases[] = {"x=\"ten\"", "x=\"10px\"", "x=\"\"", "x=\"99999999999\""};
    for (const char* coordinate : cases)
    {
        SCOPED_TRACE(coordinate);
        mLog.Clear();
        WriteAll(mPath, std::string("<rootnode><screen title=\"A\"/><screen title=\"B\"><zone ") + coordinate +
                            " y=\"1\" w=\"2\" h=\"3\"/></screen><screen title=\"C\"/></rootnode>");
        mController->LoadTutoFile(mPath);
        ASSERT_THAT(mController->mSteps, SizeIs(2));
        EXPECT_EQ(Step(0).title, "A");
        EXPECT_EQ(Step(1).title, "C");
        // Ids follow the screens of the file, the dropped one included.
        EXPECT_EQ(Step(1).id, 2);
        EXPECT_THAT(mLog.LinesWith("[LoadTutoFromPath] Failed to load tutorial" + mPath + " : "), SizeIs(1));
    }
}

TEST_F(EditedTour, WritingRewritesWhatTheEditorModelsAndKeepsTheRest)
{
    mController->LoadTutoFile(mPath);
    ASSERT_TRUE(mController->WriteTutoFile());
    const std::string text = ReadAll(mPath);
    rapidxml::xml_document<> document;
    std::string buffer;
    rapidxml::xml_node<>* root = xml_tools::ReadXmlRoot(mPath, document, buffer, false);
    ASSERT_NE(root, nullptr);
    EXPECT_NE(root->first_node("category"), nullptr);
    EXPECT_NE(root->first_node("set"), nullptr);
    const auto* first = root->first_node("screen");
    const auto* second = first->next_sibling("screen");
    const auto* third = second->next_sibling("screen");
    EXPECT_NE(root->first_node("set")->first_node("signal"), nullptr) << "signals of a set stay";
    // Older attributes are gone; the names are written in their own attributes.
    EXPECT_EQ(first->first_attribute("focus"), nullptr);
    EXPECT_EQ(first->first_attribute("text"), nullptr);
    EXPECT_STREQ(first->first_attribute("listeners")->value(), "Knob A;Knob B");
    EXPECT_EQ(first->first_attribute("components"), nullptr);
    EXPECT_STREQ(second->first_attribute("components")->value(), "Solo");
    EXPECT_STREQ(third->first_attribute("components")->value(), "a;b");
    EXPECT_STREQ(third->first_attribute("listeners")->value(), "L1;L2");
    EXPECT_STREQ(third->first_attribute("skip")->value(), "1");
    EXPECT_STREQ(third->first_attribute("cond")->value(), "");
    // Untouched children first, then signals, bodies and zones.
    std::vector<std::string> order;
    for (const auto* child = first->first_node(); child != nullptr; child = child->next_sibling())
        order.emplace_back(child->name());
    EXPECT_THAT(order, ElementsAre("tooltip", "signal", "body", "body", "body", "zone", "zone", "zone"));
    EXPECT_THAT(text, HasSubstr("<signal dest=\"Power\" slot=\"SwitchOff\" value=\"1\"/>"));
    EXPECT_THAT(text, HasSubstr("<body text=\"Turn the knob\" style=\"body\"/>"));
    EXPECT_THAT(text, HasSubstr("<body path=\"img/pic.png\" style=\"image\"/>"));
    EXPECT_THAT(text, HasSubstr("<zone x=\"10\" y=\"20\" w=\"30\" h=\"40\" id=\"1\"/>"));
    EXPECT_THAT(text, HasSubstr("<zone x=\"5\" y=\"6\" w=\"7\" h=\"8\" id=\"2\" parent=\"Nowhere\" offset-y=\"12\"/>"));
    EXPECT_THAT(text, ::testing::Not(HasSubstr("hide")));
    EXPECT_THAT(text, ::testing::Not(HasSubstr("Toggle")));
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_THAT(text, HasSubstr("\n\t<screen "));
}

TEST_F(EditedTour, AnEditedTourReadsBackToTheSameSteps)
{
    mController->LoadTutoFile(mPath);
    ASSERT_TRUE(mController->SetCurrentStepTitle("Turning (the) knob & 'more'"));
    // Texts the XML must carry as entities, a line break, quotes of both
    // kinds and characters outside ASCII.
    const std::string paragraph = "Use <Shift> & \"drag\" it's fine\nnext line \xC3\xA9t\xC3\xA9 \xE2\x86\x92";
    Step(0).bodies[1].text = paragraph;
    Step(0).bodies.push_back({"Tip: \"quote' mix", kTutoTips});
    mController->SelectStep(1);
    Step(1).zones.push_back({});
    Step(1).zones.back().rect = Step(1).zones.back().scaledRect = {40, 50, 60, 70};
    Step(1).zones.back().id = "z\"1";
    mZones->mZones = Step(1).zones;
    ASSERT_TRUE(mController->WriteTutoFile());

    EXPECT_EQ(std::system(("xmllint --noout '" + mPath + "'").c_str()), 0) << ReadAll(mPath);
    // The skipped third screen is not a step of the running tour.
    const std::vector<TutorialRecords::Action> steps = Parsed(mPath);
    ASSERT_THAT(steps, SizeIs(2));
    EXPECT_EQ(steps[0].screen.title, "Turning (the) knob & 'more'");
    // The running tour shows the title as its first block.
    ASSERT_THAT(steps[0].screen.textBlocks, SizeIs(5));
    EXPECT_EQ(steps[0].screen.textBlocks[0].style, kTutoTitle);
    EXPECT_EQ(steps[0].screen.textBlocks[1].text, "Turn the knob");
    EXPECT_EQ(steps[0].screen.textBlocks[2].text, paragraph);
    EXPECT_EQ(steps[0].screen.textBlocks[2].style, kTutoHeader);
    EXPECT_EQ(steps[0].screen.textBlocks[3].text, "img/pic.png");
    EXPECT_EQ(steps[0].screen.textBlocks[4].text, "Tip: \"quote' mix");
    EXPECT_EQ(steps[0].screen.textBlocks[4].style, kTutoTips);
    ASSERT_THAT(steps[1].screen.zones, SizeIs(1));
    EXPECT_EQ(steps[1].screen.zones[0].rect, juce::Rectangle<int>(40, 50, 60, 70));
    EXPECT_EQ(steps[1].screen.zones[0].id, "z\"1");
    EXPECT_EQ(steps[0].screen.zones.size(), 3u);
    EXPECT_EQ(steps[0].screen.tooltips.count("1"), 1u);
    EXPECT_EQ(steps[1].preset, "Tour/one");

    // The editor reads its own file back to the same records.
    auto again = MakeController();
    again->LoadTutoFile(mPath);
    ASSERT_THAT(again->mSteps, SizeIs(3));
    auto a = mController->mSteps.begin();
    for (const StepController& b : again->mSteps)
    {
        EXPECT_EQ(a->title, b.title);
        std::vector<std::string> components;
        std::copy_if(a->components.begin(), a->components.end(), std::back_inserter(components),
                     [](const std::string& name) { return !name.empty(); });
        EXPECT_EQ(components, b.components);
        ASSERT_EQ(a->bodies.size(), b.bodies.size());
        for (std::size_t i = 0; i < b.bodies.size(); ++i)
            EXPECT_EQ(a->bodies[i].text, b.bodies[i].text);
        EXPECT_EQ(a->signals, b.signals);
        ASSERT_EQ(a->zones.size(), b.zones.size());
        for (std::size_t i = 0; i < b.zones.size(); ++i)
            EXPECT_EQ(a->zones[i].rect, b.zones[i].rect);
        ++a;
    }
    // A second write of an unchanged tour changes no byte.
    const std::string written = ReadAll(mPath);
    ASSERT_TRUE(again->WriteTutoFile());
    EXPECT_EQ(ReadAll(mPath), written);
}

TEST_F(EditedTour, TitlesOutsideTheAllowedCharactersAreRefused)
{
    mController->LoadTutoFile(mPath);
    for (const char* title : {"Bad!", "a,b", "colon:", "tab\there", "caf\xC3\xA9", "semi;colon", "<x>"})
    {
        SCOPED_TRACE(title);
        EXPECT_FALSE(mController->SetCurrentStepTitle(title));
        EXPECT_EQ(Step(0).title, "First");
    }
    EXPECT_TRUE(HasOnlyNameCharacters(kTutoNameCharacters));
    EXPECT_EQ(std::string(kTutoNameCharacters).size(), 74u);
    EXPECT_TRUE(mController->SetCurrentStepTitle(""));
}

TEST_F(EditedTour, StepsAreAddedMovedAndDeletedInTheListAndTheDocument)
{
    mController->LoadTutoFile(mPath);
    const auto screenTitles = [this] {
        std::vector<std::string> titles;
        for (const auto* screen = mController->mRootNode->first_node("screen"); screen != nullptr;
             screen = screen->next_sibling("screen"))
            titles.emplace_back(screen->first_attribute("title")->value());
        return titles;
    };
    const auto stepIds = [this] {
        std::vector<int> ids;
        for (const StepController& step : mController->mSteps)
            ids.push_back(step.id);
        return ids;
    };
    mController->AddNewStep();
    EXPECT_THAT(stepIds(), ElementsAre(0, 3, 1, 2));
    EXPECT_THAT(screenTitles(), ElementsAre("First", "No Title", "Second", "Third"));
    const auto* added = mController->CurrentStep()->screenNode;
    EXPECT_STREQ(added->first_attribute()->name(), "cond");
    EXPECT_STREQ(added->first_attribute("cond")->next_attribute()->name(), "components");
    mController->MoveCurrentStepUp();
    EXPECT_THAT(stepIds(), ElementsAre(3, 0, 1, 2));
    EXPECT_THAT(screenTitles(), ElementsAre("No Title", "First", "Second", "Third"));
    mController->MoveCurrentStepUp();
    EXPECT_THAT(stepIds(), ElementsAre(3, 0, 1, 2));
    mController->SelectStep(2);
    mController->MoveCurrentStepDown();
    EXPECT_THAT(stepIds(), ElementsAre(3, 0, 1, 2));
    mController->DeleteStep(3);
    mController->DeleteStep(0);
    mController->DeleteStep(1);
    EXPECT_THAT(stepIds(), ElementsAre(2));
    EXPECT_THAT(screenTitles(), ElementsAre("Third"));
    EXPECT_EQ(mController->mRootNode->first_node("set"), nullptr) << "the deleted step's set went with it";
    mController->DeleteStep(2);
    EXPECT_EQ(mController->CurrentStep(), nullptr);
    mController->AddNewStep();
    EXPECT_THAT(stepIds(), ElementsAre(0));
    ASSERT_TRUE(mController->WriteTutoFile());
    EXPECT_EQ(Parsed(mPath).size(), 1u);
}

TEST_F(EditedTour, ZonesEditedInTheSelectionStayWithTheirStep)
{
    mController->LoadTutoFile(mPath);
    mZones->mZones.clear();
    mController->AddNewStep();
    EXPECT_THAT(Step(0).zones, IsEmpty());
    mController->SelectStep(0);
    EXPECT_THAT(mZones->mZones, IsEmpty());
    mZones->mZones.push_back({});
    mZones->mZones.back().scaledRect = {1, 2, 3, 4};
    mController->SelectStep(1);
    EXPECT_THAT(Step(0).zones, SizeIs(1));
    EXPECT_THAT(mZones->mZones, IsEmpty());
}

TEST_F(EditedTour, ClicksRecordComponentsAndUndoThem)
{
    ui::SmartComponent& knob = AddComponent("Knob A");
    ui::SmartComponent& other = AddComponent("Cutoff");
    mController->LoadTutoFile(mPath);
    // Before the click mode is set, clicks record nothing.
    mController->OnClick(&other);
    EXPECT_THAT(Step(0).components, IsEmpty());
    mController->mClickMode = TutoEditorController::Components;
    mController->ApplyClickModeHighlights();
    EXPECT_TRUE(knob.IsHighlighted());
    EXPECT_FALSE(mZones->isVisible());
    mController->OnClick(&other);
    EXPECT_THAT(Step(0).components, ElementsAre("Cutoff"));
    EXPECT_TRUE(other.IsHighlighted());
    // A highlighted component clicked again leaves both lists.
    mController->OnClick(&knob);
    EXPECT_THAT(Step(0).listeners, ElementsAre("Knob B"));
    EXPECT_FALSE(knob.IsHighlighted());
    mController->mClickMode = TutoEditorController::Zones;
    mController->ApplyClickModeHighlights();
    EXPECT_TRUE(mZones->isVisible());
    EXPECT_FALSE(other.IsHighlighted());
    // A destroyed component is forgotten.
    mController->OnComponentDeleted(&other);
    EXPECT_THAT(mController->GetHighlighted(), IsEmpty());
    mController->OnComponentDeleted(mZones.get());
    EXPECT_EQ(mController->mZoneSelection, nullptr);
    mController->SelectStep(1);
    mController->AddNewStep();
    ASSERT_TRUE(mController->WriteTutoFile());
}

TEST_F(EditedTour, SignalRowsShowTheFirstSixFoundNames)
{
    std::string signals;
    for (const char* name : {"h", "b", "g", "a", "missing", "c", "d", "e", "f"})
    {
        if (std::string(name) != "missing")
            AddComponent(name);
        signals += std::string("<signal dest=\"") + name + "\" slot=\"SwitchOn\"/>";
    }
    WriteAll(mPath, "<rootnode><screen title=\"S\">" + signals + "</screen></rootnode>");
    mController->LoadTutoFile(mPath);
    std::vector<std::string> rows;
    for (int row = 0; row < 8; ++row)
        if (ui::SmartComponent* component = mController->GetSignalComponent(row))
            rows.push_back(component->GetName());
    EXPECT_THAT(rows, ElementsAre("a", "b", "c", "d", "e", "f"));
    mController->SetSignalSlot("c", 2);
    EXPECT_EQ(Step(0).signals.at("c"), 2);
    mController->RemoveSignal("a");
    EXPECT_EQ(Step(0).signals.count("a"), 0u);
}

TEST_F(EditedTour, ZoneElementsOfAutomaticParentsAreRewrittenInPlace)
{
    ui::SmartComponent root("Root");
    ui::SmartComponent viewport("Main Viewport");
    root.setBounds(0, 0, 400, 300);
    root.addAndMakeVisible(viewport);
    viewport.setBounds(0, 50, 400, 250);
    mShared.mRootComponent = &root;
    mShared.mComponents["Main Viewport"] = &viewport;
    mController->SetSharedContext(mShared);
    mZones->mZones.resize(3);
    mZones->mZones[0].parentName = "Explicit";
    for (auto& zone : mZones->mZones)
        zone.rect = zone.scaledRect = {10, 80, 20, 30};
    mController->AssignZoneParents();
    EXPECT_EQ(mZones->mZones[0].parent, nullptr);
    EXPECT_EQ(mZones->mZones[1].parent, &viewport);
    EXPECT_EQ(mZones->mZones[1].offsetY, 30);
    std::string text = "<screen><zone x=\"1\" parent=\"Explicit\"/><zone x=\"1\" hide=\"1\"/>"
                       "<zone x=\"2\"/></screen><zone x=\"9\"/>";
    mController->RewriteZoneElements(text, 0);
    EXPECT_EQ(text, "<screen><zone x=\"1\" parent=\"Explicit\"/>"
                    "<zone x=\"10\" y=\"80\" w=\"20\" h=\"30\" id=\"\" parent=\"Main Viewport\" offset-y=\"30\"/>"
                    "<zone x=\"10\" y=\"80\" w=\"20\" h=\"30\" id=\"\" parent=\"Main Viewport\" offset-y=\"30\"/>"
                    "</screen><zone x=\"9\"/>");
    // More zones than elements, a start past the end, no closing: unchanged.
    std::string short_ = "<zone x=\"1\" ";
    mController->RewriteZoneElements(short_, 0);
    EXPECT_EQ(short_, "<zone x=\"1\" ");
    mController->RewriteZoneElements(short_, 1000);
    EXPECT_EQ(short_, "<zone x=\"1\" ");
}

TEST_F(EditedTour, TheTimestampHasTwoDigitFieldsAndTheMonthName)
{
    const std::string stamp = TutoEditorController::MakeTimestamp();
    EXPECT_TRUE(std::regex_match(stamp, std::regex("[0-3][0-9]-[A-Z][a-z]+_[0-2][0-9]-[0-5][0-9]-[0-6][0-9]")))
        << stamp;
}

TEST_F(EditedTour, AnInstalledTutorialIsSavedInTheUsersFolder)
{
    const std::string installed = mFolder + "/installed";
    const std::string user = mFolder + "/user";
    fs::create_directories(installed + "/sub");
    const std::string original = installed + "/sub/tour.xml";
    WriteAll(original, kTour);
    std::vector<TutorialRecords::Tutorial> tutorials(1);
    tutorials[0].name = "tour";
    tutorials[0].path = original;
    TutorialAction action("Tutorial", nullptr, {}, tutorials, mShared, "Tutorials", false, "",
                          {installed, user, mFolder + "/"});
    mController = MakeController(&action);
    mController->LoadTutoFromName("tour");
    EXPECT_EQ(mController->GetTutoIndex(), 0);
    ASSERT_TRUE(mController->SetCurrentStepTitle("Edited"));
    ASSERT_TRUE(mController->WriteTutoFile());
    EXPECT_EQ(ReadAll(original), kTour);
    EXPECT_EQ(mController->mTutoPath, user + "/sub/tour.xml");
    EXPECT_EQ(Parsed(user + "/sub/tour.xml").at(0).screen.title, "Edited");
}

TEST_F(EditedTour, SaveAndReplayRunsTheWrittenTourAgain)
{
    const std::string installed = mFolder + "/installed";
    const std::string user = mFolder + "/user";
    fs::create_directories(installed);
    fs::create_directories(user);
    const std::string tour = "<rootnode><screen cond=\"next\" title=\"First\"/></rootnode>";
    WriteAll(installed + "/tour.xml", tour);
    WriteAll(installed + "/another.xml", "<rootnode><screen cond=\"next\" title=\"A\"/></rootnode>");
    TutorialAction action("Tutorial", nullptr, {}, {}, mShared, "Tutorials", false, "",
                          {installed, user, mFolder + "/"});
    action.ReloadTutorials(mShared);
    ASSERT_THAT(action.GetTutorialNames(), ElementsAre("another", "tour"));
    mController = MakeController(&action);
    mController->LoadTutoFromName("tour");
    ASSERT_TRUE(mController->SetCurrentStepTitle("Replayed"));
    mController->SaveAndReplay();
    // The action reads the user's copy in place of the installed file and runs it.
    ASSERT_THAT(action.GetTutorials(), SizeIs(2));
    EXPECT_EQ(action.GetTutorials()[1].path, user + "/tour.xml");
    EXPECT_EQ(action.GetTutorials()[1].actions.at(0).screen.title, "Replayed");
    EXPECT_EQ(action.GetCurrentTutorialIndex(), 1);
    EXPECT_EQ(ReadAll(installed + "/tour.xml"), tour);
}

/** An installed folder with one tour, the user's folder beside it, and the
    tutorial action reading both, as the running product has them. */
class InstalledAndUserTours : public EditedTour
{
protected:
    InstalledAndUserTours()
    {
        fs::create_directories(mInstalled);
        WriteAll(mInstalled + "/tour.xml", kShortTour);
        mAction = std::make_unique<TutorialAction>("Tutorial", nullptr, std::vector<unsigned>{},
                                                   std::vector<TutorialAction::Tutorial>{}, mShared, "Tutorials", false,
                                                   "", TutorialAction::Folders{mInstalled, mUser, mFolder + "/"});
        mAction->ReloadTutorials(mShared);
        mController = MakeController(mAction.get());
    }

    std::size_t UserFiles() const
    {
        boost::system::error_code missing;
        return fs::is_directory(mUser, missing)
                   ? static_cast<std::size_t>(std::distance(fs::directory_iterator(mUser), fs::directory_iterator()))
                   : 0;
    }

    static constexpr const char* kShortTour = "<rootnode><screen cond=\"next\" title=\"First\"/></rootnode>";
    std::string mInstalled = mFolder + "/installed";
    std::string mUser = mFolder + "/user";
    std::unique_ptr<TutorialAction> mAction;
};

struct CountingObserver : TutoCompObserver
{
    void Refresh() override { ++refreshes; }
    int refreshes = 0;
};

TEST_F(InstalledAndUserTours, DuplicateCopiesTheEditedTourAndRunReplaysTheCopy)
{
    mController->LoadTutoFromName("tour");
    ASSERT_TRUE(mController->SetCurrentStepTitle("Edited"));
    const std::string copy = mController->CreateTutorial("01_My Tutorial (2)", true);
    EXPECT_EQ(copy, mUser + "/01_My Tutorial (2).xml");
    // The edited tour was written first, into the user's copy; the copy has
    // the same bytes, reads back through the tour parser and is now edited.
    EXPECT_EQ(ReadAll(copy), ReadAll(mUser + "/tour.xml"));
    EXPECT_EQ(Parsed(copy).at(0).screen.title, "Edited");
    EXPECT_EQ(mController->mTutoPath, copy);
    EXPECT_TRUE(mController->mTutoLoaded);
    EXPECT_THAT(mAction->GetTutorialNames(), ElementsAre("01_My Tutorial (2)", "tour"));
    EXPECT_EQ(ReadAll(mInstalled + "/tour.xml"), kShortTour);

    // "Run Tuto" writes the copy and starts it in the running action.
    ASSERT_TRUE(mController->SetCurrentStepTitle("Run"));
    mController->SaveAndReplay();
    EXPECT_EQ(mAction->GetCurrentTutorialIndex(), 0);
    EXPECT_EQ(mAction->GetTutorials().at(0).actions.at(0).screen.title, "Run");
    EXPECT_EQ(Parsed(mUser + "/tour.xml").at(0).screen.title, "Edited");
}

TEST_F(InstalledAndUserTours, NewSavesTheEditedTourBeforeStartingTheNextOne)
{
    mController->LoadTutoFromName("tour");
    ASSERT_TRUE(mController->SetCurrentStepTitle("Edited unsaved"));
    const std::string made = mController->CreateTutorial("Next", false);
    EXPECT_EQ(Parsed(mUser + "/tour.xml").at(0).screen.title, "Edited unsaved");
    EXPECT_EQ(ReadAll(mInstalled + "/tour.xml"), kShortTour);
    EXPECT_EQ(ReadAll(made), kTutorialTemplate);
    EXPECT_EQ(mController->mTutoPath, made);
    EXPECT_EQ(mController->mSteps.size(), 1u);

    // The new tour's own edits are kept in the same way when the next one starts.
    ASSERT_TRUE(mController->SetCurrentStepTitle("Second"));
    mController->CreateTutorial("Third", false);
    EXPECT_EQ(Parsed(made).at(0).screen.title, "Second");
}

TEST_F(InstalledAndUserTours, DuplicateWithNoTourLoadedWritesTheTemplate)
{
    const std::string made = mController->CreateTutorial("Fresh", true);
    EXPECT_EQ(ReadAll(made), kTutorialTemplate);
    EXPECT_EQ(std::string(kTutorialTemplate).size(), 75u);
    EXPECT_EQ(Parsed(made).at(0).screen.title, "Empty Title");
    EXPECT_EQ(mController->mSteps.size(), 1u);
}

TEST_F(InstalledAndUserTours, RefusedNamesWriteNothing)
{
    // A folder in the place of the file is a clash too.
    fs::create_directories(mUser + "/folder.xml");
    const struct
    {
        const char* name;
        const char* message;
    } cases[] = {{"", kWrongNameCharacter},    {"a/b", kWrongNameCharacter},
                 {"a:b", kWrongNameCharacter}, {"caf\xc3\xa9", kWrongNameCharacter},
                 {"tour", kNameExists},        {"folder", kNameExists}};
    for (const auto& refused : cases)
    {
        for (bool duplicate : {false, true})
        {
            try
            {
                mController->CreateTutorial(refused.name, duplicate);
                ADD_FAILURE() << "accepted: " << refused.name;
            }
            catch (const std::runtime_error& error)
            {
                EXPECT_STREQ(error.what(), refused.message) << refused.name;
            }
        }
    }
    EXPECT_EQ(UserFiles(), 1u) << "only the folder";
    EXPECT_THAT(mAction->GetTutorialNames(), ElementsAre("tour"));
}

TEST_F(InstalledAndUserTours, DeleteRemovesTheUsersFileOnlyAndEmptiesTheEditor)
{
    CountingObserver observer;
    mController->AddObserver(&observer);
    const std::string mine = mController->CreateTutorial("Mine", false);
    ASSERT_TRUE(fs::exists(mine));
    const int refreshes = observer.refreshes;
    mController->DeleteTutorial();
    EXPECT_FALSE(fs::exists(mine));
    EXPECT_TRUE(mController->mSteps.empty());
    EXPECT_EQ(mController->CurrentStep(), nullptr);
    EXPECT_FALSE(mController->mTutoLoaded);
    EXPECT_TRUE(mController->mTutoPath.empty());
    EXPECT_EQ(mController->GetTutoIndex(), 0);
    EXPECT_EQ(mController->mDocument->first_node(), nullptr);
    EXPECT_GT(observer.refreshes, refreshes);
    EXPECT_FALSE(mController->WriteTutoFile()) << "nothing is left to write";

    // An installed tour: its user copy goes, the installed file stays, and
    // the action reads the installed tour again.
    mController->LoadTutoFromName("tour");
    ASSERT_TRUE(mController->SetCurrentStepTitle("Changed"));
    ASSERT_TRUE(mController->WriteTutoFile());
    ASSERT_TRUE(fs::exists(mUser + "/tour.xml"));
    mController->DeleteTutorial();
    EXPECT_FALSE(fs::exists(mUser + "/tour.xml"));
    EXPECT_EQ(ReadAll(mInstalled + "/tour.xml"), kShortTour);
    mAction->ReloadTutorials(mShared);
    EXPECT_EQ(mAction->GetTutorials().at(0).path, mInstalled + "/tour.xml");
    // Never saved, it has no user copy: deleting leaves the installed file.
    mController->LoadTutoFromName("tour");
    mController->DeleteTutorial();
    EXPECT_EQ(ReadAll(mInstalled + "/tour.xml"), kShortTour);
    EXPECT_EQ(UserFiles(), 0u);
}

TEST_F(InstalledAndUserTours, ExportCopiesTheWrittenTourUnderItsName)
{
    const std::string out = mFolder + "/out";
    fs::create_directories(out);
    EXPECT_THROW(mController->ExportTutorial(out), std::runtime_error) << "no tour loaded";
    mController->LoadTutoFromName("tour");
    ASSERT_TRUE(mController->SetCurrentStepTitle("Exported"));
    EXPECT_EQ(mController->ExportTutorial(out), out + "/tour.xml");
    EXPECT_EQ(ReadAll(out + "/tour.xml"), ReadAll(mUser + "/tour.xml"));
    EXPECT_EQ(Parsed(out + "/tour.xml").at(0).screen.title, "Exported");
    // A second export replaces the first.
    ASSERT_TRUE(mController->SetCurrentStepTitle("Again"));
    mController->ExportTutorial(out);
    EXPECT_EQ(Parsed(out + "/tour.xml").at(0).screen.title, "Again");
    EXPECT_EQ(std::distance(fs::directory_iterator(out), fs::directory_iterator()), 1);
    EXPECT_THROW(mController->ExportTutorial(mFolder + "/missing"), fs::filesystem_error);
    EXPECT_EQ(ReadAll(mInstalled + "/tour.xml"), kShortTour);
}

/** The controller saves its step presets into the folder, which holds the first step's old
    preset ("old preset"); returns that file's path. */
std::string OldStepPreset(TutoEditorController& controller, const std::string& folder)
{
    controller.mTutorialsFolder = folder;
    controller.mTutorialsSubPath = "/Orvella/Tutorials";
    fs::create_directories(folder);
    const std::string path = folder + "/tour_Step1";
    WriteAll(path, "old preset");
    return path;
}

/** A folder whose entries cannot be added, removed or renamed (root passes that
    check: such a test runs as an unprivileged user under root). */
class LockedFolder
{
public:
    explicit LockedFolder(std::string folder) : mFolder(std::move(folder))
    {
        fs::permissions(mFolder, fs::owner_read | fs::owner_exe);
    }
    ~LockedFolder() { fs::permissions(mFolder, fs::owner_all); }

private:
    std::string mFolder;
};

TEST_F(EditedTour, SavingIntoALockedFolderFailsAndLeavesTheOldFilesWhole)
{
    RUN_UNPRIVILEGED_UNDER_ROOT();
    mController->LoadTutoFile(mPath);
    const std::string presets = mFolder + "/presets";
    const std::string oldPreset = OldStepPreset(*mController, presets);
    const std::string state = mFolder + "/state.tmp";
    WriteAll(state, "new state");
    {
        LockedFolder lockedPresets(presets);
        LockedFolder lockedTutorial(mFolder);
        EXPECT_THROW(mController->SetCurrentStepPreset(state), fs::filesystem_error);
        ASSERT_TRUE(mController->SetCurrentStepTitle("Changed"));
        EXPECT_THROW(mController->WriteTutoFile(), fs::filesystem_error);
    }
    EXPECT_EQ(ReadAll(oldPreset), "old preset");
    EXPECT_EQ(ReadAll(state), "new state");
    EXPECT_EQ(ReadAll(mPath), kTour);
    EXPECT_EQ(Step(0).preset, "");
    // No temporary file is left behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(presets), fs::directory_iterator()), 1);
    // Unlocked, the preset replaces the old one and the step names it.
    mController->SetCurrentStepPreset(state);
    EXPECT_EQ(ReadAll(oldPreset), "new state");
    EXPECT_FALSE(fs::exists(state));
    EXPECT_EQ(Step(0).preset, "/Orvella/Tutorials/tour_Step1");
    EXPECT_STREQ(Step(0).screenNode->first_attribute("preset")->value(), "/Orvella/Tutorials/tour_Step1");
    EXPECT_EQ(std::distance(fs::directory_iterator(presets), fs::directory_iterator()), 1);
}

/** A preset manager whose presets folder is the test's own. */
class FolderPresetManager : public BasicPresetManager
{
public:
    explicit FolderPresetManager(std::string folder) : mFolder(std::move(folder)) {}
    std::string GetPresetFolder() const override { return mFolder; }

private:
    std::string mFolder;
};

TEST_F(EditedTour, AStepPresetThatCannotBeSavedIsSaidSoAndLeavesTheStepAsItWas)
{
    FolderPresetManager presets(mFolder + "/presets");
    PresetData current;
    current.id.name = "Taken";
    presets.SetCurrentPresetData(current);
    // A folder stands where the saved state's file would go.
    const fs::path taken = fs::path(mFolder) / "presets" / "tmp" / "Taken";
    fs::create_directories(taken / "inside");
    TutoEditorController controller(&presets, nullptr, mZones.get(), &mShared, false);
    controller.LoadTutoFile(mPath);
    controller.mTutorialsFolder = mFolder + "/tutorials";
    controller.mTutorialsSubPath = "/Orvella/Tutorials";
    TutoStepEditor editor(controller);
    std::vector<std::string> messages;
    editor.mShowMessage = [&messages](const juce::String& text) { messages.push_back(text.toStdString()); };
    juce::TextButton& save = editor.GetButton("Save current state as preloaded preset");
    ASSERT_EQ(save.getButtonText(), "Save current state as preloaded preset");

    editor.buttonClicked(&save);
    EXPECT_THAT(messages, ElementsAre("The preset could not be saved."));
    EXPECT_EQ(controller.CurrentStep()->preset, "");
    EXPECT_TRUE(fs::is_directory(taken / "inside"));
    EXPECT_FALSE(fs::exists(mFolder + "/tutorials"));

    // Once the file can be written, the step takes the saved state without a message.
    fs::remove_all(taken);
    messages.clear();
    editor.buttonClicked(&save);
    EXPECT_THAT(messages, IsEmpty());
    EXPECT_EQ(controller.CurrentStep()->preset, "/Orvella/Tutorials/tour_Step1");
    EXPECT_TRUE(fs::is_regular_file(mFolder + "/tutorials/tour_Step1"));
}

TEST_F(EditedTour, AStepPresetIntoAReadOnlyFolderIsSaidSoAndTheOldPresetStaysWhole)
{
    RUN_UNPRIVILEGED_UNDER_ROOT();
    FolderPresetManager presets(mFolder + "/presets");
    PresetData current;
    current.id.name = "Current";
    presets.SetCurrentPresetData(current);
    TutoEditorController controller(&presets, nullptr, mZones.get(), &mShared, false);
    controller.LoadTutoFile(mPath);
    const std::string tutorials = mFolder + "/tutorials";
    const std::string oldPreset = OldStepPreset(controller, tutorials);
    const std::string before = mFolder + "/old-preset-copy";
    WriteAll(before, "old preset");
    TutoStepEditor editor(controller);
    std::vector<std::string> messages;
    editor.mShowMessage = [&messages](const juce::String& text) { messages.push_back(text.toStdString()); };
    {
        LockedFolder locked(tutorials);
        editor.buttonClicked(&editor.GetButton("Save current state as preloaded preset"));
    }
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_THAT(messages[0], ::testing::StartsWith("The preset could not be saved: "));
    EXPECT_EQ(controller.CurrentStep()->preset, "");
    EXPECT_EQ(std::system(("cmp -s '" + oldPreset + "' '" + before + "'").c_str()), 0);
    EXPECT_EQ(std::distance(fs::directory_iterator(tutorials), fs::directory_iterator()), 1) << "no temporary file";
}
} // namespace TutoEditorControllerTest

namespace TutoEditorSpellingTest
{
using namespace Quilvane::JuceQuilvaneLib;
namespace fs = boost::filesystem;
namespace ui = Quilvane::JuceQuilvaneLib::DeclarativeUI;
using ::testing::ElementsAre;

/** The product's word list, as the bundle installs it. */
std::string ProductWordList()
{
    return guitest::DataFolder() + "../../../../orvella/resources/dictionary/en_US_quilvane.dic";
}

std::vector<std::string> ListWords(const std::string& path)
{
    std::ifstream in(path);
    std::string count;
    std::getline(in, count);
    std::vector<std::string> words;
    for (std::string word; std::getline(in, word);)
        words.push_back(word);
    EXPECT_EQ(std::to_string(words.size()), count) << "the first line counts the words";
    return words;
}

TEST(TutoEditorSpelling, FlagsWhatTheEnglishDictionaryFlagsExceptTheProductsWords)
{
    const std::unique_ptr<HunspellSpellChecker> english = HunspellSpellChecker::Load();
    if (english == nullptr)
    {
        if (std::getenv("CI") != nullptr)
            FAIL() << "the en_US dictionary (hunspell-en-us) is missing";
        GTEST_SKIP() << "the en_US dictionary (hunspell-en-us)";
    }
    // The editor finds the dictionaries among the resources.
    const std::string resources = testsupport::FreshScratchFolder("tuto-spelling");
    fs::create_directories(resources + "/dictionary");
    fs::copy_file("/usr/share/hunspell/en_US.aff", resources + "/dictionary/en_US.aff");
    fs::copy_file("/usr/share/hunspell/en_US.dic", resources + "/dictionary/en_US.dic");
    fs::copy_file(ProductWordList(), resources + "/dictionary/en_US_quilvane.dic");
    Quilvane::Resources::GetInstance()->SetResourcesFolder(resources);
    ui::SShared shared;
    TutoEditor::TutoEditorController controller(nullptr, nullptr, nullptr, &shared, false);
    ASSERT_NE(controller.mSpellChecker, nullptr);

    const std::vector<std::string> productWords = ListWords(ProductWordList());
    std::string text = "Turn the Wavetable knob, then the sonud of the LFO: it's beatiful! Orvella arpeggiator "
                       "and flanger; recieve the detune.";
    for (const std::string& word : productWords)
        text += " " + word;
    // hunspell -l -d en_US on the text, less the product's words.
    std::vector<std::string> expected;
    for (const std::string& line : TutoEditor::SpellWarnings(*english, text))
    {
        const std::string word = line.substr(0, line.find(" -> "));
        // A list word also stands capitalised at the start of a sentence.
        const auto isListWord = [&word](const std::string& listed) {
            return listed == word || juce::String(listed).toLowerCase() == juce::String(word).toLowerCase();
        };
        if (std::none_of(productWords.begin(), productWords.end(), isListWord))
            expected.push_back(word);
    }
    std::vector<std::string> flagged;
    for (const std::string& line : TutoEditor::SpellWarnings(*controller.mSpellChecker, text))
        flagged.push_back(line.substr(0, line.find(" -> ")));
    EXPECT_THAT(flagged, ElementsAre("sonud", "beatiful", "recieve"));
    EXPECT_EQ(flagged, expected);
    // Every word of the list was one the English dictionary flags.
    for (const std::string& word : productWords)
        EXPECT_FALSE(english->Spell(word)) << word << " needs no place in the product's list";
    EXPECT_THAT(TutoEditor::SpellWarnings(*controller.mSpellChecker, "sonud!"),
                ElementsAre(::testing::StartsWith("sonud -> (")));
}
} // namespace TutoEditorSpellingTest

namespace TutoEditorLookTest
{
using Quilvane::JuceQuilvaneLib::TutoEditor::TELookAndFeel;

/** A 40 x 20 button on a grey ground with a green outline colour, drawn alone. */
juce::Image DrawnButton(int connected, bool parentDisabled, int width = 40)
{
    TELookAndFeel look;
    juce::Component parent;
    juce::TextButton button;
    parent.setBounds(0, 0, 40, 20);
    parent.addAndMakeVisible(button);
    button.setBounds(0, 0, width, 20);
    button.setConnectedEdges(connected);
    button.setColour(juce::ComboBox::outlineColourId, juce::Colour(0xFF00FF00u));
    parent.setEnabled(!parentDisabled);
    juce::Image image(juce::Image::ARGB, 40, 20, true);
    {
        juce::Graphics g(image);
        look.drawButtonBackground(g, button, juce::Colour(0xFF808080u), false, false);
    }
    parent.removeChildComponent(&button);
    return image;
}

TEST(TutoEditorLook, ButtonsAreSquareUnlessConnectedSidewaysAndHalfSeenInADisabledParent)
{
    using B = juce::Button;
    struct Case
    {
        const char* name;
        int connected;
        bool squareLeft, squareRight;
    };
    const Case cases[] = {{"alone", 0, true, true},
                          {"top and bottom", B::ConnectedOnTop | B::ConnectedOnBottom, true, true},
                          {"left", B::ConnectedOnLeft, true, false},
                          {"right", B::ConnectedOnRight, false, true},
                          {"both sides", B::ConnectedOnLeft | B::ConnectedOnRight, true, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const juce::Image image = DrawnButton(c.connected, false);
        // A square corner is partly covered by the outline; a rounded one is left clear.
        EXPECT_EQ(image.getPixelAt(0, 0).getAlpha() > 30, c.squareLeft);
        EXPECT_EQ(image.getPixelAt(0, 19).getAlpha() > 30, c.squareLeft);
        EXPECT_EQ(image.getPixelAt(39, 0).getAlpha() > 30, c.squareRight);
        EXPECT_EQ(image.getPixelAt(39, 19).getAlpha() > 30, c.squareRight);
        EXPECT_GT(image.getPixelAt(20, 0).getGreen(), 200) << "the outline";
        // A grey ground stays grey.
        EXPECT_EQ(image.getPixelAt(20, 10).getARGB(), 0xFF808080u);
    }
    const juce::Colour dimmed = DrawnButton(0, true).getPixelAt(20, 10);
    EXPECT_NEAR(dimmed.getAlpha(), 128, 1) << "half the ground's alpha";
    EXPECT_NEAR(dimmed.getRed(), 0x80, 1);
    // No width: nothing is drawn.
    const juce::Image empty = DrawnButton(0, false, 0);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(empty.getPixelAt(x, y).getAlpha(), 0) << x << "," << y;
}
} // namespace TutoEditorLookTest

// The body rows and step items, over the edited tour.
namespace TutoEditorControllerTest
{
TEST_F(EditedTour, BodyRowsAndStepItemsLayOutTheirPartsAndWriteBackTheirStep)
{
    using R = juce::Rectangle<int>;
    mController->LoadTutoFile(mPath);
    SubstepComponent row(*mController, 0);
    row.setBounds(0, 0, 800, 60);
    EXPECT_EQ(row.GetTextEditor().getBounds(), R(0, 0, 700, 60));
    EXPECT_EQ(row.GetStyleBox().getBounds(), R(700, 15, 50, 30));
    EXPECT_EQ(row.GetRemoveButton().getBounds(), R(750, 15, 50, 30));
    // The chooser offers every style but the title, under its number.
    ASSERT_EQ(row.GetStyleBox().getNumItems(), 10);
    EXPECT_EQ(row.GetStyleBox().getItemText(0), "header");
    for (const auto& [name, style] : {std::pair{"image", 8}, {"header", 1}})
    {
        for (int i = 0; i < row.GetStyleBox().getNumItems(); ++i)
            if (row.GetStyleBox().getItemText(i) == name)
                row.GetStyleBox().setSelectedItemIndex(i, juce::sendNotificationSync);
        EXPECT_EQ(mController->CurrentStep()->bodies[0].style, style) << name;
    }
    row.GetTextEditor().setText("two\nlines", true);
    juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
    EXPECT_EQ(mController->CurrentStep()->bodies[0].text, "two\nlines");

    const std::string title = std::string(55, 'a') + "bcdef";
    TutoStepItem item(*mController, 3, mController->CurrentStep()->id, title, true);
    EXPECT_EQ(item.getName(), "Step 3");
    EXPECT_EQ(item.GetNumberLabel().getText(), "Step 3: ");
    EXPECT_EQ(item.GetTitleLabel().getText(), juce::String(std::string(50, 'a')));
    TutoStepItem broken(*mController, 1, 0, "one\ntwo\r", false);
    broken.setBounds(0, 0, 300, 40);
    EXPECT_EQ(broken.GetTitleLabel().getText(), "onetwo\r");
    item.setBounds(0, 0, 300, 40);
    EXPECT_EQ(item.GetNumberLabel().getBounds(), R(20, 10, 50, 20));
    EXPECT_EQ(item.GetTitleLabel().getBounds(), R(90, 10, 150, 20));
    EXPECT_EQ(item.GetRemoveButton().getBounds(), R(230, 10, 50, 20));
    item.setBounds(0, 0, 1000, 40);
    EXPECT_EQ(item.GetTitleLabel().getWidth(), 400);
    // The current step's item: its ground and, along its edges, the selected outline.
    item.setBounds(0, 0, 300, 40);
    const juce::Image image = item.createComponentSnapshot(item.getLocalBounds());
    EXPECT_EQ(image.getPixelAt(10, 20).getARGB(), 0xFF27272Du);
    EXPECT_EQ(image.getPixelAt(0, 20).getARGB(), 0xFF007491u);
    EXPECT_EQ(image.getPixelAt(150, 1).getARGB(), 0xFF007491u);
    EXPECT_EQ(broken.createComponentSnapshot({0, 0, 1, 1}).getPixelAt(0, 0).getARGB(), 0xFF27272Du)
        << "no outline on another step's item";
}
} // namespace TutoEditorControllerTest
