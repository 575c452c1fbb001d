// The first-generation velocity curve editor ("velocitycurveeditor") built
// from GUI XML over 128 velocity parameters, a point-count parameter and four
// points' x and y: the diagonal it starts from, the point a click adds and
// the parameters it writes, the removal of inner points only, the loading of
// points and of a count from the host, and the lists it refuses at build.

#include "ControlsFixture.h"
#include "NoteEditorFixture.h"

#include "widgets/vestrel1/BrowsableVelocityEditor.h"
#include "widgets/vestrel1/DeprecatedVelocityCurveEditor.h"

#include "ExternalTool.h"
#include "ScratchFolder.h"

#include "CException.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

// Named: the batch of test files shares its anonymous namespace.
namespace velocitycurveeditor
{
using namespace widgetstest;
using Quilvane::JuceQuilvaneLib::DeprecatedVelocityCurveEditor;

constexpr unsigned kFirstId = 5000;
constexpr unsigned kCountId = kFirstId + 128;
constexpr unsigned kFirstPointId = kCountId + 1;
constexpr int kPoints = 4;

/** "Vc<k>" is the parameter kFirstId + k; the count has kPoints + 1 steps. */
class CurveBuilder : public ParamBuilder
{
public:
    using ParamBuilder::ParamBuilder;
    std::unique_ptr<ui::IParameterController> CreateParameterController(unsigned paramId, int flags,
                                                                        void* context) override
    {
        if (paramId < kFirstId || paramId >= kFirstPointId + 2 * kPoints + 2)
            return ParamBuilder::CreateParameterController(paramId, flags, context);
        auto controller = std::make_unique<FakeController>(paramId, mCalls);
        if (paramId == kCountId)
        {
            // The host's state: two points, the diagonal.
            controller->mSteps = kPoints + 1;
            controller->mValue = 0.5f;
        }
        if (paramId == kFirstPointId + 2 || paramId == kFirstPointId + 3)
            controller->mValue = 1.0f;
        mMade.push_back(controller.get());
        return controller;
    }
    unsigned GetParamIdFromName(const std::string& context, const std::string& name, bool& found) override
    {
        if (name.rfind("Vc", 0) != 0)
            return ParamBuilder::GetParamIdFromName(context, name, found);
        found = true;
        return kFirstId + static_cast<unsigned>(std::stoi(name.substr(2)));
    }
    FakeController& ById(unsigned id)
    {
        for (FakeController* made : mMade)
            if (made->mId == id)
                return *made;
        throw std::runtime_error("no parameter " + std::to_string(id));
    }
    std::vector<FakeController*> mMade;
};

/** An editor of 200 x 100 over `curveEntries` curve parameters. */
std::string EditorXml(int curveEntries, int velocityEntries = 128, const std::string& title = "Curve")
{
    std::string xml = "<velocitycurveeditor title=\"" + title + "\" x=\"0\" y=\"0\" w=\"200\" h=\"100\">";
    const int total = velocityEntries + 1 + curveEntries;
    for (int k = 0; k < total; ++k)
    {
        const int id = k < velocityEntries ? k : 128 + (k - velocityEntries);
        xml += "<multiple_params param=\"Vc" + std::to_string(id) + "\" title=\"Vc" + std::to_string(id) + "\"/>";
    }
    return xml + "</velocitycurveeditor>";
}

class VelocityCurveEditorTest : public ControlsFixture
{
protected:
    bool Build(const std::string& xml, const std::string& editor = "Curve", bool firstGeneration = true)
    {
        const std::string file = noteeditorfixture::WriteComponentsFile(
            "velcurve", ++mBuilds, xml, firstGeneration ? " first-generation-editors=\"1\"" : "");
        mBuilder.reset();
        mRoot = std::make_unique<ui::SmartComponent>("root");
        mRoot->setSize(400, 300);
        auto builder = std::make_unique<CurveBuilder>(&mPresets, &mMidi, mRoot.get(), mCalls);
        mCurveBuilder = builder.get();
        mBuilder = std::move(builder);
        const bool built = mBuilder->BuildUI(file, "", "", true, nullptr);
        std::remove(file.c_str());
        if (built)
            mEditor = dynamic_cast<DeprecatedVelocityCurveEditor*>(mBuilder->FindComponent(editor));
        mCalls.clear();
        return built;
    }
    void Press(juce::Component& on, juce::Point<float> at, juce::ModifierKeys mods)
    {
        on.mouseDown(noteeditorfixture::MouseAt(on, at, at, mods));
    }
    std::vector<juce::Point<float>> Points() const { return mEditor->GetPoints(); }

    CurveBuilder* mCurveBuilder = nullptr;
    DeprecatedVelocityCurveEditor* mEditor = nullptr;
};

TEST_F(VelocityCurveEditorTest, StartsFromTheDiagonalWithFortyPixelHandles)
{
    ASSERT_TRUE(Build(EditorXml(2 * kPoints))) << mBuilder->GetBuildError();
    EXPECT_EQ(mEditor->maxPoints, kPoints);
    ASSERT_EQ(mEditor->PointCount(), 2);
    EXPECT_EQ(mEditor->points[0]->getBounds(), juce::Rectangle<int>(0, 60, 40, 40));
    EXPECT_EQ(mEditor->points[1]->getBounds(), juce::Rectangle<int>(160, 0, 40, 40));
    const std::vector<juce::Point<float>> expected = {{0.0f, 0.0f}, {1.0f, 1.0f}};
    EXPECT_EQ(Points(), expected);
}

TEST_F(VelocityCurveEditorTest, AClickAddsAPointCentredOnItAndWritesEveryParameter)
{
    ASSERT_TRUE(Build(EditorXml(2 * kPoints))) << mBuilder->GetBuildError();
    Press(*mEditor, {100, 50}, juce::ModifierKeys::leftButtonModifier);
    ASSERT_EQ(mEditor->PointCount(), 3);
    EXPECT_EQ(mEditor->points[1]->getPosition(), juce::Point<int>(80, 30));
    EXPECT_TRUE(mEditor->curveModified);
    EXPECT_EQ(Written(kCountId), std::vector<float>{0.75f});
    EXPECT_EQ(Written(kFirstPointId + 2), std::vector<float>{0.5f});
    EXPECT_EQ(Written(kFirstPointId + 3), std::vector<float>{0.5f});
    EXPECT_EQ(Written(kFirstPointId + 5), std::vector<float>{1.0f});
    // Past the last handle's slot the editor is full: nothing is added, all is written again.
    Press(*mEditor, {50, 50}, juce::ModifierKeys::leftButtonModifier);
    Press(*mEditor, {150, 50}, juce::ModifierKeys::leftButtonModifier);
    EXPECT_EQ(mEditor->PointCount(), kPoints);
    EXPECT_EQ(Written(kCountId).back(), 1.0f);
    // Points never pass each other.
    for (int i = 1; i < mEditor->PointCount(); ++i)
        EXPECT_LE(mEditor->points[i - 1]->getX(), mEditor->points[i]->getX()) << i;
}

TEST_F(VelocityCurveEditorTest, APopupClickRemovesInnerPointsOnly)
{
    ASSERT_TRUE(Build(EditorXml(2 * kPoints))) << mBuilder->GetBuildError();
    Press(*mEditor, {100, 50}, juce::ModifierKeys::leftButtonModifier);
    ASSERT_EQ(mEditor->PointCount(), 3);
    const juce::ModifierKeys cases[] = {juce::ModifierKeys::rightButtonModifier,
                                        juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::ctrlModifier};
    for (const juce::ModifierKeys mods : cases)
    {
        Press(*mEditor->points.front(), {5, 5}, mods);
        Press(*mEditor->points.back(), {5, 5}, mods);
        EXPECT_EQ(mEditor->PointCount(), 3);
    }
    mCalls.clear();
    Press(*mEditor->points[1], {5, 5}, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(mEditor->PointCount(), 2);
    EXPECT_EQ(Written(kCountId), std::vector<float>{0.5f});
}

TEST_F(VelocityCurveEditorTest, TheHostsCountAndPointsMoveTheHandles)
{
    ASSERT_TRUE(Build(EditorXml(2 * kPoints))) << mBuilder->GetBuildError();
    FakeController& count = mCurveBuilder->ById(kCountId);
    count.Change(3.0f / 5.0f); // step 3
    ASSERT_EQ(mEditor->PointCount(), 3);
    mCurveBuilder->ById(kFirstPointId + 2).Change(0.25f);
    mCurveBuilder->ById(kFirstPointId + 3).Change(0.5f);
    const std::vector<juce::Point<float>> points = Points();
    ASSERT_EQ(points.size(), 3u);
    EXPECT_FLOAT_EQ(points[1].x, 0.25f);
    EXPECT_FLOAT_EQ(points[1].y, 0.5f);
    // Reading the model writes nothing back.
    EXPECT_TRUE(Written(kFirstPointId + 2).empty());
}

TEST_F(VelocityCurveEditorTest, LoadedPointsAreClampedAndTooManyAreRefused)
{
    ASSERT_TRUE(Build(EditorXml(2 * kPoints))) << mBuilder->GetBuildError();
    mEditor->SetPoints({{-1.0f, 2.0f}, {0.5f, 0.25f}, {3.0f, -1.0f}});
    const std::vector<juce::Point<float>> expected = {{0.0f, 1.0f}, {0.5f, 0.25f}, {1.0f, 0.0f}};
    EXPECT_EQ(Points(), expected);
    const std::vector<juce::Point<float>> five(5, juce::Point<float>(0.5f, 0.5f));
    EXPECT_THROW(mEditor->SetPoints(five), Quilvane::CException);
    EXPECT_EQ(Points(), expected);
}

TEST_F(VelocityCurveEditorTest, ListsItCannotWorkWithAreRefusedAtBuild)
{
    const struct
    {
        int curveEntries;
        int velocityEntries;
        const char* message;
    } cases[] = {{7, 128, "Wrong number of curve parameters"},
                 {2, 128, "at least four curve parameters"},
                 {8, 100, "at least four curve parameters"}};
    for (const auto& c : cases)
    {
        EXPECT_FALSE(Build(EditorXml(c.curveEntries, c.velocityEntries))) << c.curveEntries;
        EXPECT_NE(mBuilder->GetBuildError().find(c.message), std::string::npos) << mBuilder->GetBuildError();
    }
}

TEST_F(VelocityCurveEditorTest, APlayedVelocityDrawsAFadingMarkerUnderTheCurve)
{
    ASSERT_TRUE(Build(EditorXml(2 * kPoints))) << mBuilder->GetBuildError();
    mCurveBuilder->ById(kFirstId + 5).Change(0.5f);
    EXPECT_EQ(mEditor->markerCounters[5], 20);
    const juce::Image image = Snapshot(*mEditor);
    // x = 160 x 0.5 + 20 = 100: the diagonal through the centres is at y 50 there.
    EXPECT_TRUE(ColoursNear(image.getPixelAt(100, 90), juce::Colour(0xFFD3D3D3), 40));
    EXPECT_LT(image.getPixelAt(120, 90).getBrightness(), 0.5f);
    for (int step = 0; step < 20; ++step)
        mEditor->timerCallback();
    EXPECT_EQ(mEditor->markerCounters[5], 0);
    EXPECT_FALSE(mEditor->isTimerRunning());
}
} // namespace velocitycurveeditor

namespace velocitycurveeditor
{
using Quilvane::JuceQuilvaneLib::BrowsableVelocityEditor;
using Quilvane::JuceQuilvaneLib::VelocityProfiles;

std::string BrowserXml(bool withButton = true)
{
    return "<browsablevelocityeditor title=\"B\" x=\"0\" y=\"0\" w=\"220\" h=\"140\">" +
           EditorXml(2 * kPoints, 128, "B Editor") +
           (withButton ? "<smartcomponent title=\"B List Button\" x=\"0\" y=\"110\" w=\"50\" h=\"20\"/>" : "") +
           "</browsablevelocityeditor>";
}

TEST_F(VelocityCurveEditorTest, TheBrowserSavesLoadsAndDeletesUserProfilesInsideTheUserFolder)
{
    ASSERT_TRUE(Build(BrowserXml(), "B Editor")) << mBuilder->GetBuildError();
    auto& browser = BuiltAs<BrowsableVelocityEditor>("B");
    ASSERT_EQ(browser.GetCurveEditor(), mEditor);
    const std::string top = testsupport::FreshScratchFolder("velbrowser");
    std::filesystem::create_directories(top + "/Factory");
    browser.SetProfiles(VelocityProfiles(top + "/Factory", top + "/User"));
    const std::string listing = "cd " + testsupport::ShellQuote(top) + " && find . | sort";
    const std::string before = testsupport::CommandOutput(listing);
    for (const char* name : {"../x", "..", "a/b", "x\\y"})
        EXPECT_FALSE(browser.SaveProfile(name, true).ok) << name;
    EXPECT_EQ(testsupport::CommandOutput(listing), before);

    ASSERT_TRUE(browser.SaveProfile("Diag", false).ok);
    const std::string file = top + "/User/Diag.vel";
    EXPECT_NE(testsupport::ReadFileBytes(file).find("x=\"1.000000\" y=\"1.000000\""), std::string::npos);
    if (testsupport::ToolToCheckWith("xmllint"))
    {
        EXPECT_EQ(testsupport::RunCommand("xmllint --noout " + testsupport::ShellQuote(file)), 0);
    }
    // The same name again is refused unless the user agreed to replace it.
    const VelocityProfiles::Outcome again = browser.SaveProfile("Diag", false);
    EXPECT_FALSE(again.ok);
    EXPECT_NE(again.reason.find("exists"), std::string::npos) << again.reason;
    EXPECT_TRUE(browser.SaveProfile("Diag", true).ok);

    mEditor->SetPoints({{0.0f, 0.5f}, {0.5f, 0.5f}, {1.0f, 0.5f}});
    browser.RefreshProfileList();
    ASSERT_EQ(browser.GetProfileList().size(), 1u);
    ASSERT_TRUE(browser.LoadProfile(0));
    const std::vector<juce::Point<float>> diagonal = {{0.0f, 0.0f}, {1.0f, 1.0f}};
    EXPECT_EQ(mEditor->GetPoints(), diagonal);
    EXPECT_EQ(browser.currentProfileName, "Diag");
    EXPECT_FALSE(mEditor->curveModified);

    ASSERT_TRUE(browser.DeleteProfile(0).ok);
    EXPECT_TRUE(browser.GetProfileList().empty());
    EXPECT_FALSE(std::filesystem::exists(file));
}

TEST_F(VelocityCurveEditorTest, TheBrowserRefusesAtBuildToGoWithoutItsListButton)
{
    EXPECT_FALSE(Build(BrowserXml(false), "B Editor"));
    EXPECT_NE(mBuilder->GetBuildError().find("needs a button named B List Button"), std::string::npos)
        << mBuilder->GetBuildError();
}
} // namespace velocitycurveeditor

namespace velocitycurveeditor
{
TEST_F(VelocityCurveEditorTest, TheFirstGenerationEditorIsBuiltOnlyWhenTheGuiFileAsksForIt)
{
    EXPECT_FALSE(Build(EditorXml(2 * kPoints), "Curve", false));
    EXPECT_NE(mBuilder->GetBuildError().find("velocitycurveeditor Curve : unavailable"), std::string::npos)
        << mBuilder->GetBuildError();
    ASSERT_TRUE(Build(EditorXml(2 * kPoints), "Curve", true)) << mBuilder->GetBuildError();
    EXPECT_NE(mEditor, nullptr);
}

TEST_F(VelocityCurveEditorTest, AZeroHeightAtLoadIsRefusedNamingTheEditor)
{
    std::string xml = EditorXml(2 * kPoints);
    xml.replace(xml.find("h=\"100\""), 7, "h=\"0\"");
    EXPECT_FALSE(Build(xml));
    EXPECT_NE(mBuilder->GetBuildError().find("Curve editor Curve : the height at load must not be zero"),
              std::string::npos)
        << mBuilder->GetBuildError();
}
} // namespace velocitycurveeditor
