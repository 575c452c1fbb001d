// The velocity curve editors ("velocitycurveeditor"), the first-generation one
// and the one on the curve handles, built from GUI XML over 128 velocity
// parameters, a point-count parameter and four points' x and y: the diagonal
// the first-generation one starts from, the point a click adds and
// the parameters it writes, the removal of inner points only, the loading of
// points and of a count from the host, and the lists it refuses at build.

#include "../Builder/JournalingUndo.h"
#include "ControlsFixture.h"
#include "NoteEditorFixture.h"

#include "Utils/AFont.h"
#include "dialogs/OkCancelDialog.h"
#include "dialogs/BrowsableVelocityEditor.h"
#include "widgets/curves/VelocityCurveEditor.h"
#include "widgets/firstgeneration/DeprecatedVelocityCurveEditor.h"

#include "ExternalTool.h"
#include "Resources.h"
#include "ScratchFolder.h"

#include "CException.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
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
TEST_F(VelocityCurveEditorTest, TheGuiFileChoosesTheFirstGenerationEditorOrTheOneOnTheCurveHandles)
{
    ASSERT_TRUE(Build(EditorXml(2 * kPoints), "Curve", false)) << mBuilder->GetBuildError();
    EXPECT_EQ(mEditor, nullptr);
    EXPECT_NE(dynamic_cast<Quilvane::JuceQuilvaneLib::VelocityCurveEditor*>(mBuilder->FindComponent("Curve")), nullptr);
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

namespace velocitycurveeditor
{
using Quilvane::JuceQuilvaneLib::OkCancelDialog;
using Quilvane::JuceQuilvaneLib::VelocityCurveMenu;

/** Runs the steps one after the other, each on its own turn of the message loop.
    The next step is posted before a step runs, so that it also runs inside a
    dialog's modal loop that the step opens (what a step posts then runs after
    the next step: a step that must wait for it is preceded by an empty one). */
void RunSteps(std::vector<std::function<void()>> steps, std::size_t first = 0)
{
    if (first >= steps.size())
        return;
    juce::MessageManager::callAsync([steps, first] {
        RunSteps(steps, first + 1);
        steps[first]();
    });
}

/** The times of the pointer events sent through the windows, one after the other. */
juce::int64 NextEventTime()
{
    static juce::int64 time = 0;
    return time += 50;
}

/** The browser over a factory profile and two of the user's, with a menu
    runner that lays the menu's own rows out in a window of the virtual X
    server, where pointer events reach them and their pixels are read back. */
class VelocityBrowserMenu : public VelocityCurveEditorTest
{
protected:
    static constexpr int kRowWidth = 200;

    void SetUp() override
    {
        Quilvane::Resources::GetInstance()->AddNewResourcesPath(ORVELLA_TEST_FONT_RESOURCES);
        CSingleton<Quilvane::JuceQuilvaneLib::AFont>::DestroyInstance();
        const std::string xml =
            "<browsablevelocityeditor title=\"B\" x=\"0\" y=\"0\" w=\"220\" h=\"140\" browser-text-color=\"FFFF0000\""
            " browser-hover-color=\"FF204080\">" +
            EditorXml(2 * kPoints, 128, "B Editor") +
            "<button title=\"B List Button\" x=\"0\" y=\"110\" w=\"50\" h=\"20\" text=\"Curves\""
            " text-color=\"FF00FF00\"/></browsablevelocityeditor>";
        ASSERT_TRUE(Build(xml, "B Editor")) << mBuilder->GetBuildError();
        mBrowser = &BuiltAs<BrowsableVelocityEditor>("B");
        mTop = testsupport::FreshScratchFolder("velmenu");
        std::filesystem::create_directories(mTop + "/Factory");
        testsupport::WriteFileBytes(mTop + "/Factory/Linear.vel", "<rootnode><velocity-curve-point x=\"0\" y=\"0\"/>"
                                                                  "<velocity-curve-point x=\"1\" y=\"1\"/></rootnode>");
        const VelocityProfiles profiles(mTop + "/Factory", mTop + "/User");
        ASSERT_TRUE(profiles.Write("Mine", {{0.0f, 0.25f}, {1.0f, 0.75f}}).ok);
        ASSERT_TRUE(profiles.Write("Other", {{0.0f, 0.5f}, {1.0f, 0.5f}}).ok);
        mBrowser->SetProfiles(profiles);
        mBrowser->RefreshProfileList();
        mWindow.setBounds(0, 0, kRowWidth, 400);
        mWindow.addToDesktop(juce::ComponentPeer::windowIsTemporary);
        mWindow.setVisible(true);
        mGuard.mBrowser = mBrowser;
        mGuard.startTimer(20000);
    }
    void TearDown() override
    {
        mGuard.stopTimer();
        mWindow.removeAllChildren();
        mWindow.removeFromDesktop();
        CSingleton<Quilvane::JuceQuilvaneLib::AFont>::DestroyInstance();
    }

    /** Closes a dialog that no step closed, so that a fault cannot hang the test. */
    struct Guard : juce::Timer
    {
        void timerCallback() override
        {
            if (mBrowser == nullptr)
                return;
            if (auto* dialog = mBrowser->GetOpenDialog())
                dialog->Hide();
        }
        BrowsableVelocityEditor* mBrowser = nullptr;
    };

    /** The menu's lines: "[header]", "<id> <text>" and "-" for the separator. */
    static std::vector<std::string> Lines(VelocityCurveMenu& record)
    {
        std::vector<std::string> lines;
        for (juce::PopupMenu::MenuItemIterator it(record.menu); it.next();)
        {
            const juce::PopupMenu::Item& item = it.getItem();
            if (item.isSeparator)
                lines.push_back("-");
            else if (item.isSectionHeader)
                lines.push_back("[" + item.text.toStdString() + "]");
            else
                lines.push_back(std::to_string(item.itemID) + " " + item.text.toStdString());
        }
        return lines;
    }
    /** Lays the menu's rows (in the wrappers the menu made for them) out one under
        the other in the window; the wrappers in row order. */
    std::vector<juce::PopupMenu::CustomComponent*> LayOut(VelocityCurveMenu& record)
    {
        mWindow.removeAllChildren();
        std::vector<juce::PopupMenu::CustomComponent*> wrappers;
        for (juce::PopupMenu::MenuItemIterator it(record.menu); it.next();)
            if (auto* wrapper = it.getItem().customComponent.get())
            {
                mWindow.addAndMakeVisible(wrapper);
                wrapper->setBounds(0, static_cast<int>(wrappers.size()) * record.itemHeight, kRowWidth,
                                   record.itemHeight);
                wrappers.push_back(wrapper);
            }
        return wrappers;
    }
    /** A press or a release of the left button at a point of the window. */
    void Pointer(juce::Point<float> at, bool down)
    {
        juce::ComponentPeer* peer = mWindow.getPeer();
        ASSERT_NE(peer, nullptr);
        peer->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at,
                               down ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys(),
                               juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                               NextEventTime());
    }
    /** Presses at `down` and releases at `up`; the menu's answer is the id of the
        row under the release, as the toolkit's menu chooses. */
    int PressAndRelease(VelocityCurveMenu& record, juce::Point<float> down, juce::Point<float> up)
    {
        Pointer(down, true);
        Pointer(up, true);
        Pointer(up, false);
        const int row = static_cast<int>(up.y) / record.itemHeight;
        return row < static_cast<int>(record.items.size()) ? row + 1 : 0;
    }
    /** The point of a row's delete cross, and one of its name. */
    juce::Point<float> Cross(const VelocityCurveMenu& record, int row) const
    {
        return {0.97f * kRowWidth, (static_cast<float>(row) + 0.5f) * static_cast<float>(record.itemHeight)};
    }
    juce::Point<float> Name(const VelocityCurveMenu& record, int row) const
    {
        return {0.3f * kRowWidth, (static_cast<float>(row) + 0.5f) * static_cast<float>(record.itemHeight)};
    }
    /** A click through the dialog's own window on one of its buttons. */
    static void ClickButton(juce::Button& button)
    {
        juce::Component* top = button.getTopLevelComponent();
        ASSERT_NE(top->getPeer(), nullptr);
        const juce::Point<float> at = top->getLocalPoint(&button, button.getLocalBounds().getCentre().toFloat());
        for (const bool down : {true, false})
            top->getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at,
                                             down ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys(),
                                             juce::MouseInputSource::defaultPressure,
                                             juce::MouseInputSource::defaultOrientation, NextEventTime());
    }
    /** The open dialog as "<window title>: <description>", "(none)" when none is. */
    std::string OpenDialogText() const
    {
        OkCancelDialog* dialog = mBrowser->GetOpenDialog();
        return dialog == nullptr || dialog->GetWindow() == nullptr
                   ? "(none)"
                   : dialog->GetWindow()->getName().toStdString() + ": " +
                         dialog->GetDescriptionLabel().getText().toStdString();
    }
    /** A step typing `text` into the open dialog's name editor. */
    std::function<void()> Type(const std::string& text)
    {
        return [this, text] { mBrowser->GetOpenDialog()->GetTextEditor(0).setText(text, true); };
    }
    std::string UserFile(const std::string& name) const { return mTop + "/User/" + name + ".vel"; }
    std::string Listing() const
    {
        return testsupport::CommandOutput("cd " + testsupport::ShellQuote(mTop) + " && find . | sort");
    }
    /** A click on the list button; it returns at once. */
    void Open() { mBrowser->OnClick(mBrowser->listButton); }
    /** Runs the message loop until the menu and every dialog it opened have
        closed; false when that takes longer than the guard's wait. */
    bool Settle() const
    {
        return PumpUntil([this] { return !mBrowser->IsMenuOpen() && mBrowser->GetOpenDialog() == nullptr; });
    }
    static bool PumpUntil(const std::function<bool()>& done, int maxMilliseconds = 25000)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(maxMilliseconds);
        while (!done() && std::chrono::steady_clock::now() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(5);
        return done();
    }
    /** A menu runner whose menu shows on a later turn of the message loop, as
        the toolkit's does, where `choose` handles it and answers the chosen id. */
    static BrowsableVelocityEditor::MenuRunner Later(std::function<int(VelocityCurveMenu&)> choose)
    {
        return [choose](VelocityCurveMenu& record, juce::Component&, std::function<void(int)> done) {
            juce::MessageManager::callAsync([choose, &record, done] { done(choose(record)); });
        };
    }
    /** Deletes the browser with its window, as a host closing the editor does. */
    void DestroyBrowser()
    {
        mGuard.stopTimer();
        mGuard.mBrowser = nullptr;
        HideOrDestroy(*mBrowser, true);
        mBrowser = nullptr;
        mEditor = nullptr;
    }
    static int ModalCount() { return juce::ModalComponentManager::getInstance()->getNumModalComponents(); }

    BrowsableVelocityEditor* mBrowser = nullptr;
    std::string mTop;
    juce::Component mWindow;
    Guard mGuard;
};

/** The count of pixels in the rectangle whose colour is near `colour`. */
int CountNear(const juce::Image& image, juce::Rectangle<int> area, juce::Colour colour, int tolerance = 40)
{
    int count = 0;
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
        {
            const juce::Colour c = image.getPixelAt(x, y);
            count += c.getAlpha() > 0 && std::abs(c.getRed() - colour.getRed()) < tolerance &&
                             std::abs(c.getGreen() - colour.getGreen()) < tolerance &&
                             std::abs(c.getBlue() - colour.getBlue()) < tolerance
                         ? 1
                         : 0;
        }
    return count;
}

TEST_F(VelocityBrowserMenu, TheRowsShowTheirNamesTheCrossOnUserRowsOnlyAndTheCurrentRowBrightened)
{
    ASSERT_TRUE(mBrowser->LoadProfile(1));
    ASSERT_EQ(mBrowser->currentProfileName, "Mine");
    const std::string before = Listing();
    std::vector<std::string> lines;
    juce::Image image;
    std::vector<int> heights;
    int shows = 0;
    mBrowser->SetMenuRunner(Later([&](VelocityCurveMenu& record) {
        ++shows;
        lines = Lines(record);
        heights.push_back(record.itemHeight);
        std::vector<juce::PopupMenu::CustomComponent*> wrappers = LayOut(record);
        wrappers.at(2)->setHighlighted(true);
        image = mWindow.createComponentSnapshot({0, 0, kRowWidth, 3 * record.itemHeight});
        return 0;
    }));
    Open();
    ASSERT_TRUE(Settle());
    ASSERT_EQ(shows, 1);
    EXPECT_EQ(lines, (std::vector<std::string>{"[Velocity Curve Presets]", "1 Linear", "2 Mine", "3 Other", "-",
                                               "4 Save As"}));
    const juce::File png = juce::File(testsupport::ScratchRoot()).getChildFile("velocitycurvemenu.png");
    png.deleteFile();
    {
        juce::FileOutputStream out(png);
        juce::PNGImageFormat().writeImageToStream(image, out);
    }
    const int h = heights.at(0);
    ASSERT_EQ(h, 52); // the height the widget had when its children were loaded
    const auto brightened = [](int c) { return static_cast<juce::uint8>(255.0 - (255.0 - c) / 1.2); };
    const juce::Colour current(brightened(0x20), brightened(0x40), brightened(0x80));
    const juce::Colour hover(0xFF204080u);
    const juce::Colour listText(0xFF00FF00u);
    const juce::Colour selectedText(0xFFFF0000u);
    const auto row = [h](int i, double from, double to) {
        return juce::Rectangle<int>(static_cast<int>(from * kRowWidth), i * h + 2,
                                    static_cast<int>((to - from) * kRowWidth), h - 4);
    };
    // Backgrounds: none for the factory row, the brightened hover colour for the
    // current one, the hover colour for the highlighted one.
    EXPECT_EQ(image.getPixelAt(2, h / 2).getAlpha(), 0);
    EXPECT_EQ(image.getPixelAt(2, h + h / 2), current);
    EXPECT_EQ(image.getPixelAt(2, 2 * h + h / 2), hover);
    // Names: the list button's colour, the selected text colour on the current
    // and the highlighted rows.
    EXPECT_GT(CountNear(image, row(0, 0.09, 0.5), listText), 20);
    EXPECT_GT(CountNear(image, row(1, 0.09, 0.5), selectedText), 20);
    EXPECT_GT(CountNear(image, row(2, 0.09, 0.5), selectedText), 20);
    // The cross: on the user rows only, in the colour of the name.
    EXPECT_EQ(CountNear(image, row(0, 0.9, 1.0), listText), 0);
    EXPECT_GT(CountNear(image, row(1, 0.9, 1.0), selectedText), 10);
    EXPECT_GT(CountNear(image, row(2, 0.9, 1.0), selectedText), 10);

    // At another height the rows scale with it; a dismissed menu changes nothing.
    mBrowser->setSize(220, 70);
    Open();
    ASSERT_TRUE(Settle());
    EXPECT_EQ(heights.at(1), 26);
    EXPECT_EQ(Listing(), before);
    EXPECT_EQ(mBrowser->currentProfileName, "Mine");
}

TEST_F(VelocityBrowserMenu, ADeleteIsConfirmedFirstAndACancelledOneKeepsTheFileByteIdentical)
{
    const std::string other = UserFile("Other");
    const std::string bytes = testsupport::ReadFileBytes(other);
    std::vector<std::vector<std::string>> shown;
    std::vector<std::string> asked;
    const auto dialogText = [this, &asked] {
        OkCancelDialog* dialog = mBrowser->GetOpenDialog();
        ASSERT_NE(dialog, nullptr);
        asked.push_back(dialog->GetDescriptionLabel().getText().toStdString());
    };
    mBrowser->SetMenuRunner(Later([&](VelocityCurveMenu& record) -> int {
        shown.push_back(Lines(record));
        LayOut(record);
        switch (shown.size())
        {
        case 1:
            // A press on the cross released on another row deletes nothing and asks nothing.
            return PressAndRelease(record, Cross(record, 2), Name(record, 1));
        case 2:
            RunSteps({dialogText, [this] { ClickButton(mBrowser->GetOpenDialog()->GetCancelButton()); }});
            return PressAndRelease(record, Cross(record, 2), Cross(record, 2));
        case 3:
            EXPECT_EQ(testsupport::ReadFileBytes(other), bytes);
            RunSteps({dialogText, [this] { ClickButton(mBrowser->GetOpenDialog()->GetOkButton()); }});
            return PressAndRelease(record, Cross(record, 2), Cross(record, 2));
        default:
            return 0;
        }
    }));
    Open();
    ASSERT_TRUE(Settle());
    ASSERT_EQ(shown.size(), 4u);
    const std::vector<std::string> all = {
        "[Velocity Curve Presets]", "1 Linear", "2 Mine", "3 Other", "-", "4 Save As"};
    EXPECT_EQ(shown[1], all);
    EXPECT_EQ(shown[2], all);
    EXPECT_EQ(shown[3], (std::vector<std::string>{"[Velocity Curve Presets]", "1 Linear", "2 Mine", "-", "3 Save As"}));
    EXPECT_EQ(asked,
              (std::vector<std::string>{"Delete the velocity curve Other?", "Delete the velocity curve Other?"}));
    EXPECT_FALSE(std::filesystem::exists(other));
    EXPECT_TRUE(std::filesystem::exists(UserFile("Mine")));
    EXPECT_TRUE(std::filesystem::exists(mTop + "/Factory/Linear.vel"));
    EXPECT_EQ(mBrowser->GetOpenDialog(), nullptr);
}

TEST_F(VelocityBrowserMenu, AFailedDeleteKeepsTheRowAndShowsTheReasonInTheDialog)
{
    std::vector<std::vector<std::string>> shown;
    std::string reason;
    bool stillOpen = false;
    mBrowser->SetMenuRunner(Later([&](VelocityCurveMenu& record) -> int {
        shown.push_back(Lines(record));
        LayOut(record);
        if (shown.size() > 1)
            return 0;
        // The file goes away behind the menu's back: the delete cannot succeed.
        std::filesystem::remove(UserFile("Other"));
        RunSteps({[this] { ClickButton(mBrowser->GetOpenDialog()->GetOkButton()); },
                  [&, this] {
                      OkCancelDialog* dialog = mBrowser->GetOpenDialog();
                      stillOpen = dialog != nullptr && dialog->IsOpen();
                      if (dialog == nullptr)
                          return;
                      reason = dialog->GetDescriptionLabel().getText().toStdString();
                      ClickButton(dialog->GetCancelButton());
                  }});
        return PressAndRelease(record, Cross(record, 2), Cross(record, 2));
    }));
    Open();
    ASSERT_TRUE(Settle());
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(stillOpen);
    EXPECT_NE(reason.find("Other.vel"), std::string::npos) << reason;
    EXPECT_EQ(shown[1], shown[0]);
}

TEST_F(VelocityBrowserMenu, SaveAsRefusesABadNameWithTheReasonAndWritesAGoodOne)
{
    mEditor->SetPoints({{0.0f, 0.0f}, {0.5f, 0.8f}, {1.0f, 1.0f}});
    const std::string before = Listing();
    std::vector<std::string> seen;
    const auto note = [this, &seen] { seen.push_back(OpenDialogText()); };
    const auto ok = [this] { ClickButton(mBrowser->GetOpenDialog()->GetOkButton()); };
    mBrowser->SetMenuRunner(Later([&](VelocityCurveMenu& record) {
        RunSteps(
            {note, Type("../x"), [] {}, ok, note, [&] { EXPECT_EQ(Listing(), before); }, Type("Fresh"), [] {}, ok});
        return static_cast<int>(record.items.size()) + 1;
    }));
    Open();
    ASSERT_TRUE(Settle());
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0], "Save current velocity curve: Please choose a new name \nfor this velocity curve");
    EXPECT_EQ(seen[1], "Save current velocity curve: The name may not hold \"/\" or \"\\\".");
    EXPECT_EQ(mBrowser->GetOpenDialog(), nullptr);
    const std::string fresh = UserFile("Fresh");
    // The file holds the editor's points, the new middle one included.
    std::vector<juce::Point<float>> read;
    ASSERT_TRUE(VelocityProfiles(mTop + "/Factory", mTop + "/User").Read({"Fresh", true}, read).ok);
    const std::vector<juce::Point<float>> points = mEditor->GetPoints();
    ASSERT_EQ(read.size(), 3u);
    for (std::size_t i = 0; i < read.size(); ++i)
        EXPECT_LT(read[i].getDistanceFrom(points[i]), 1e-5f) << i;
    if (testsupport::ToolToCheckWith("xmllint"))
    {
        EXPECT_EQ(testsupport::RunCommand("xmllint --noout " + testsupport::ShellQuote(fresh)), 0);
    }
}

TEST_F(VelocityBrowserMenu, SavingUnderANameInUseAsksFirstACancelKeepsTheFileByteIdenticalAndAReplaceWritesIt)
{
    mEditor->SetPoints({{0.0f, 0.0f}, {0.5f, 0.8f}, {1.0f, 1.0f}});
    const std::string mine = UserFile("Mine");
    const std::string bytes = testsupport::ReadFileBytes(mine);
    const std::string before = Listing();
    std::vector<std::string> seen;
    bool keptAfterCancel = false;
    const auto note = [this, &seen] { seen.push_back(OpenDialogText()); };
    // The question is asked over the open "Save As" dialog, whose buttons stay where they are.
    const auto click = [this](bool ok) {
        return [this, ok] {
            OkCancelDialog* dialog = mBrowser->GetOpenDialog();
            ClickButton(ok ? dialog->GetOkButton() : dialog->GetCancelButton());
        };
    };
    mBrowser->SetMenuRunner(Later([&](VelocityCurveMenu& record) {
        // An answer to the question takes effect on the next turn of the
        // message loop: the step after one is an empty one.
        RunSteps({Type("Mine"), [] {}, click(true), note, click(false), [] {}, note,
                  [&] {
                      keptAfterCancel = testsupport::ReadFileBytes(mine) == bytes && Listing() == before &&
                                        mBrowser->GetOpenDialog() != nullptr && mBrowser->GetOpenDialog()->IsOpen();
                  },
                  click(true), note, click(true)});
        return static_cast<int>(record.items.size()) + 1;
    }));
    Open();
    ASSERT_TRUE(Settle());
    const std::string question = "Replace velocity curve: A velocity curve named Mine exists already.\nReplace it?";
    EXPECT_EQ(seen, (std::vector<std::string>{question,
                                              "Save current velocity curve: Please choose a new name \nfor this "
                                              "velocity curve",
                                              question}));
    EXPECT_TRUE(keptAfterCancel);
    EXPECT_EQ(mBrowser->GetOpenDialog(), nullptr);
    EXPECT_EQ(Listing(), before);
    EXPECT_NE(testsupport::ReadFileBytes(mine), bytes);
    std::vector<juce::Point<float>> read;
    ASSERT_TRUE(VelocityProfiles(mTop + "/Factory", mTop + "/User").Read({"Mine", true}, read).ok);
    const std::vector<juce::Point<float>> points = mEditor->GetPoints();
    ASSERT_EQ(read.size(), points.size());
    for (std::size_t i = 0; i < read.size(); ++i)
        EXPECT_LT(read[i].getDistanceFrom(points[i]), 1e-5f) << i;
}

/** The top-level windows on the desktop. */
int DesktopWindows()
{
    return juce::Desktop::getInstance().getNumComponents();
}

TEST_F(VelocityBrowserMenu, AnEditorClosedWhileTheToolkitsMenuShowsLeavesNoWindowAndWritesNothing)
{
    const std::string before = Listing();
    const int windows = DesktopWindows();
    Open();
    ASSERT_TRUE(PumpUntil([] { return ModalCount() == 1; }, 5000));
    EXPECT_TRUE(mBrowser->IsMenuOpen());
    EXPECT_EQ(DesktopWindows(), windows + 1);
    // The menu notices its target has gone and closes, answering nobody.
    DestroyBrowser();
    EXPECT_TRUE(PumpUntil([windows] { return ModalCount() == 0 && DesktopWindows() == windows; }, 5000));
    EXPECT_EQ(Listing(), before);
}

TEST_F(VelocityBrowserMenu, AMenuAnswerArrivingAfterTheEditorClosedOpensNothing)
{
    std::function<void(int)> answer;
    int saveAs = 0;
    mBrowser->SetMenuRunner([&](VelocityCurveMenu& record, juce::Component&, std::function<void(int)> done) {
        saveAs = static_cast<int>(record.items.size()) + 1;
        answer = std::move(done);
    });
    const int windows = DesktopWindows();
    Open();
    ASSERT_TRUE(answer);
    DestroyBrowser();
    answer(saveAs);
    EXPECT_EQ(ModalCount(), 0);
    EXPECT_EQ(DesktopWindows(), windows);
}

TEST_F(VelocityBrowserMenu, AnEditorClosedWhileItsDeleteQuestionIsOpenKeepsTheFileByteIdentical)
{
    const std::string other = UserFile("Other");
    const std::string bytes = testsupport::ReadFileBytes(other);
    const int windows = DesktopWindows();
    mBrowser->SetMenuRunner(Later([&](VelocityCurveMenu& record) {
        LayOut(record);
        return PressAndRelease(record, Cross(record, 2), Cross(record, 2));
    }));
    Open();
    ASSERT_TRUE(PumpUntil(
        [this] { return OpenDialogText() == "Delete velocity curve: Delete the velocity curve Other?"; }, 5000));
    DestroyBrowser();
    EXPECT_TRUE(PumpUntil([windows] { return ModalCount() == 0 && DesktopWindows() == windows; }, 5000));
    EXPECT_EQ(testsupport::ReadFileBytes(other), bytes);
}

TEST_F(VelocityBrowserMenu, AnEditorClosedWhileSaveAsAsksToReplaceKeepsTheFileByteIdentical)
{
    mEditor->SetPoints({{0.0f, 0.0f}, {0.5f, 0.8f}, {1.0f, 1.0f}});
    const std::string mine = UserFile("Mine");
    const std::string bytes = testsupport::ReadFileBytes(mine);
    const std::string before = Listing();
    const int windows = DesktopWindows();
    mBrowser->SetMenuRunner(Later([this](VelocityCurveMenu& record) {
        RunSteps({Type("Mine"), [] {}, [this] { ClickButton(mBrowser->GetOpenDialog()->GetOkButton()); }});
        return static_cast<int>(record.items.size()) + 1;
    }));
    Open();
    ASSERT_TRUE(PumpUntil([this] { return OpenDialogText().rfind("Replace velocity curve: ", 0) == 0; }, 5000));
    // "Save As" and the question over it, both open.
    EXPECT_EQ(DesktopWindows(), windows + 2);
    DestroyBrowser();
    EXPECT_TRUE(PumpUntil([windows] { return ModalCount() == 0 && DesktopWindows() == windows; }, 5000));
    EXPECT_EQ(testsupport::ReadFileBytes(mine), bytes);
    EXPECT_EQ(Listing(), before);
}
} // namespace velocitycurveeditor

// The editor on the curve handles: the same parameter list, its points centred
// on their values, a click's point written in 128 steps, the host's count and
// points followed, the played velocities' fading lines.
namespace velocitycurveeditor
{
using Quilvane::JuceQuilvaneLib::VelocityCurveEditor;

class HandlesVelocityCurveEditorTest : public VelocityCurveEditorTest
{
protected:
    VelocityCurveEditor& Editor()
    {
        auto* editor = dynamic_cast<VelocityCurveEditor*>(mBuilder->FindComponent("Curve"));
        EXPECT_NE(editor, nullptr);
        return *editor;
    }
    std::vector<juce::Point<int>> Centres()
    {
        std::vector<juce::Point<int>> centres;
        for (int i = 0; i < Editor().PointCount(); ++i)
            centres.push_back(Editor().Centre(i));
        return centres;
    }
    void SetUp() override
    {
        VelocityCurveEditorTest::SetUp();
        mPresets.mUndoSystem = &mUndo;
        ASSERT_TRUE(Build(EditorXml(2 * kPoints), "Curve", false)) << mBuilder->GetBuildError();
    }
    buildertest::JournalingUndo mUndo;
};

TEST_F(HandlesVelocityCurveEditorTest, TheCurveStartsAtItsParametersPoints)
{
    EXPECT_EQ(Editor().MaxPoints(), kPoints);
    EXPECT_EQ(Centres(), (std::vector<juce::Point<int>>{{0, 100}, {200, 0}}));
    EXPECT_EQ(Editor().GetPoint(0).getWidth(), 50) << "the point size without a picture";
    EXPECT_TRUE(mCalls.empty());
}

TEST_F(HandlesVelocityCurveEditorTest, AClickAddsAPointWrittenInHundredTwentyEightStepsInOneEdit)
{
    Press(Editor(), {100, 50}, juce::ModifierKeys::leftButtonModifier);
    Editor().mouseUp(
        noteeditorfixture::MouseAt(Editor(), {100, 50}, {100, 50}, juce::ModifierKeys::leftButtonModifier));
    EXPECT_EQ(Centres(), (std::vector<juce::Point<int>>{{0, 100}, {100, 50}, {200, 0}}));
    EXPECT_EQ(Written(kCountId), std::vector<float>{0.75f});
    // x 100 of 200 is round(63.5) = 64 of 127.
    EXPECT_EQ(Written(kFirstPointId + 2), std::vector<float>{64.0f / 127.0f});
    EXPECT_EQ(Written(kFirstPointId + 3), std::vector<float>{64.0f / 127.0f});
    EXPECT_EQ(Written(kFirstPointId + 4), std::vector<float>{1.0f});
    EXPECT_EQ(Written(kFirstPointId + 5), std::vector<float>{1.0f});
    EXPECT_TRUE(Written(kFirstPointId).empty()) << "an unchanged value is not written";
    EXPECT_EQ(mUndo.mJournal, (std::vector<std::string>{"begin Curve", "end"}));
    // A right click on an inner point removes it; on the first or the last nothing.
    mCalls.clear();
    Press(Editor().GetPoint(0), {5, 5}, juce::ModifierKeys::rightButtonModifier);
    Press(Editor().GetPoint(2), {5, 5}, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(Editor().PointCount(), 3);
    Press(Editor().GetPoint(1), {5, 5}, juce::ModifierKeys::rightButtonModifier);
    EXPECT_EQ(Centres(), (std::vector<juce::Point<int>>{{0, 100}, {200, 0}}));
    EXPECT_EQ(Written(kCountId), std::vector<float>{0.5f});
}

TEST_F(HandlesVelocityCurveEditorTest, TheHostsCountAndPointsMoveTheCurve)
{
    // A point the curve does not show, and a count of one, change nothing.
    mCurveBuilder->ById(kFirstPointId + 6).Change(0.5f);
    mCurveBuilder->ById(kCountId).Change(0.25f);
    mCurveBuilder->ById(kCountId).Change(0.0f);
    EXPECT_EQ(Centres(), (std::vector<juce::Point<int>>{{0, 100}, {200, 0}}));
    // Three points: the third pair's values, then a move of the middle one.
    mCurveBuilder->ById(kFirstPointId + 2).Change(0.5f);
    mCurveBuilder->ById(kFirstPointId + 3).Change(0.25f);
    mCurveBuilder->ById(kFirstPointId + 4).Change(1.0f);
    mCurveBuilder->ById(kFirstPointId + 5).Change(1.0f);
    mCurveBuilder->ById(kCountId).Change(0.75f);
    EXPECT_EQ(Centres(), (std::vector<juce::Point<int>>{{0, 100}, {100, 75}, {200, 0}}));
    mCurveBuilder->ById(kFirstPointId + 3).Change(0.75f);
    EXPECT_EQ(Editor().Centre(1), juce::Point<int>(100, 25));
    EXPECT_TRUE(mCalls.empty()) << "reading the model writes nothing back";
}

TEST_F(HandlesVelocityCurveEditorTest, APlayedVelocityDrawsAFadingLineUnderTheCurveForTwentyTicks)
{
    mCurveBuilder->ById(kFirstId + 3).Change(0.0f);
    EXPECT_EQ(Editor().FeedbackCountdown(3), 0);
    mCurveBuilder->ById(kFirstId + 5).Change(1.0f);
    EXPECT_EQ(Editor().FeedbackCountdown(5), 20);
    EXPECT_TRUE(Editor().IsFeedbackRunning());
    // x = (200 - 50) x 1 + 25 = 175, under the diagonal (y 12.5 there).
    const juce::Image image = Editor().createComponentSnapshot(Editor().getLocalBounds(), true, 1.0f);
    EXPECT_TRUE(ColoursNear(image.getPixelAt(175, 60), juce::Colour(0xFFD3D3D3u), 40));
    EXPECT_EQ(image.getPixelAt(176, 60).getAlpha(), 0);
    for (int tick = 0; tick < 20; ++tick)
        Editor().FeedbackTick();
    EXPECT_EQ(Editor().FeedbackCountdown(5), 0);
    EXPECT_FALSE(Editor().IsFeedbackRunning());
}

TEST_F(HandlesVelocityCurveEditorTest, ListsItCannotWorkWithAreRefusedAtBuild)
{
    const struct
    {
        int curveEntries;
        int velocityEntries;
        const char* message;
    } cases[] = {{7, 128, "Velocity curve editor - Wrong number of curve parameters"},
                 {2, 128, "Velocity curve editor Curve: needs 133 parameters at least, not 131."},
                 {8, 100, "Velocity curve editor Curve: needs 133 parameters at least, not 109."}};
    for (const auto& c : cases)
    {
        EXPECT_FALSE(Build(EditorXml(c.curveEntries, c.velocityEntries), "Curve", false)) << c.curveEntries;
        EXPECT_NE(mBuilder->GetBuildError().find(c.message), std::string::npos) << mBuilder->GetBuildError();
    }
}
} // namespace velocitycurveeditor
