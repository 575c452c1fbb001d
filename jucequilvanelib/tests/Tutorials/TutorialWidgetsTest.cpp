// The widgets of a running tour built from GUI XML (data/widgets/tour.xml)
// over a tutorials folder: the step counter and the Next button's text, the
// focus mask drawn with Mesa's software GL and read back (dark outside the
// cut-out, bright inside), the styled step texts and the list of tours; the
// zone editing overlay (data/widgets/zones.xml) driven through the peer.

#include "../GL/GLTestSupport.h"
#include "../OpenGLLeakSuppressions.h"

#include "Tutorials/TutorialWidgets.h"
#include "actions/Animations.h"
#include "Utils/SShared.h"
#include "dialogs/MessagePopup.h"
#include "widgets/buttons/Button.h"
#include "widgets/layout/ZoomableComponent.h"

#include <gmock/gmock.h>

#include <cstdlib>
#include <thread>

namespace TutorialWidgetsTest
{
namespace
{
namespace jql = Quilvane::JuceQuilvaneLib;
namespace ui = Quilvane::JuceQuilvaneLib::DeclarativeUI;
using buildertest::DataFolder;
using gltest::GLWindow;
using gltest::Pixel;
using ::testing::ElementsAre;

constexpr int kWidth = 400;
constexpr int kHeight = 300;

class TutorialWidgetsFixture : public viewstest::ViewsFixture
{
protected:
    TutorialWidgetsFixture()
    {
        Quilvane::Resources::GetInstance()->SetResourcesFolder(DataFolder() + "widgets/");
        Quilvane::Resources::GetInstance()->AddNewResourcesPath(ORVELLA_TEST_FONT_RESOURCES);
    }

    void BuildTour()
    {
        ASSERT_TRUE(Build("widgets/tour.xml")) << mBuilder->GetBuildError();
        ui::SShared& shared = mBuilder->GetShared();
        mAction = dynamic_cast<jql::TutorialAction*>(shared.mActions.at("Tutorial"));
        ASSERT_NE(mAction, nullptr);
        mFocus = dynamic_cast<jql::TutoFocusComponent*>(shared.mComponents.at("Tutorial_Focus"));
        mDisplay = dynamic_cast<jql::TutoTextDisplay*>(shared.mComponents.at("Tutorial_TextDisplay"));
        mList = dynamic_cast<jql::TutoListComponent*>(shared.mComponents.at("Tuto_List"));
        ASSERT_NE(mFocus, nullptr);
        ASSERT_NE(mDisplay, nullptr);
        ASSERT_NE(mList, nullptr);
        ui::SignalInfo info;
        ASSERT_TRUE(mAction->GetSignal("TutoLaunched", info));
        boost::any_cast<ui::SignalOf<void(int)>*>(info.mObject)->connect([this](int value) {
            mLaunched.push_back(value);
        });
    }

    std::string Text(const char* name) const { return mBuilder->GetShared().mComponents.at(name)->GetText(); }
    bool Visible(const char* name) const { return mBuilder->GetShared().mComponents.at(name)->isVisible(); }

    /** The mask drawn over a white frame; the pixels read (top-left origin)
        and the frame, written to a PNG for looking at. */
    std::vector<Pixel> RenderMask(const std::vector<juce::Point<int>>& points, const std::string& png)
    {
        GLWindow window(kWidth, kHeight);
        std::vector<Pixel> pixels;
        juce::Image frame(juce::Image::ARGB, kWidth, kHeight, true);
        EXPECT_TRUE(window.Run([&] {
            using namespace juce::gl;
            glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
            glRectf(0.0f, 0.0f, static_cast<float>(kWidth), static_cast<float>(kHeight));
            mFocus->RenderOpenGLUnderTexture();
            for (const juce::Point<int>& point : points)
                pixels.push_back(GLWindow::ReadPixel(point.x, kHeight - 1 - point.y));
            std::vector<unsigned char> rgba(static_cast<std::size_t>(kWidth * kHeight * 4));
            glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                {
                    const unsigned char* p = &rgba[static_cast<std::size_t>(((kHeight - 1 - y) * kWidth + x) * 4)];
                    frame.setPixelAt(x, y, juce::Colour(p[0], p[1], p[2], static_cast<juce::uint8>(255)));
                }
        }));
        if (const char* tmp = std::getenv("ORVELLA_TEST_TMP"))
        {
            juce::File file(juce::String(tmp) + "/" + png);
            file.deleteFile();
            juce::FileOutputStream stream(file);
            juce::PNGImageFormat().writeImageToStream(frame, stream);
        }
        return pixels;
    }

    jql::TutorialAction* mAction = nullptr;
    jql::TutoFocusComponent* mFocus = nullptr;
    jql::TutoTextDisplay* mDisplay = nullptr;
    jql::TutoListComponent* mList = nullptr;
    std::vector<int> mLaunched;
};

TEST_F(TutorialWidgetsFixture, AThreeStepTourCountsItsStepsAndItsLastNextReadsClose)
{
    ASSERT_NO_FATAL_FAILURE(BuildTour());
    EXPECT_EQ(mList->mNextButtonText, "Next");
    ASSERT_TRUE(mAction->LoadTuto(mAction->GetTutoIdFromName("1_Three_Steps")));
    EXPECT_TRUE(mFocus->isVisible());
    EXPECT_TRUE(Visible("Tutorial_Main"));
    EXPECT_EQ(Text("Tutorial_Title"), "Three");
    EXPECT_EQ(Text("tuto_TextBox_Steps"), "1/3");
    EXPECT_FALSE(Visible("tuto_TextBox_Prev"));
    EXPECT_EQ(Text("tuto_TextBox_Next"), "Next");

    // The list's Next button steps the tour.
    mList->OnClick(mList->mNextButton);
    EXPECT_EQ(Text("tuto_TextBox_Steps"), "2/3");
    EXPECT_TRUE(Visible("tuto_TextBox_Prev"));
    ASSERT_TRUE(mAction->GoToStep(1));
    EXPECT_EQ(Text("tuto_TextBox_Steps"), "3/3");
    EXPECT_EQ(Text("tuto_TextBox_Next"), "Close");
    mList->OnClick(mList->mNextButton);
    EXPECT_THAT(mLaunched, ElementsAre(1, 0));
    EXPECT_FALSE(mFocus->isVisible());
    EXPECT_FALSE(Visible("Tutorial_Main"));

    // The next start gives the Next button its own text again; Prev on the first step closes.
    ASSERT_TRUE(mAction->LoadTuto(0));
    EXPECT_EQ(Text("tuto_TextBox_Next"), "Next");
    mList->OnClick(mList->mPrevButton);
    EXPECT_EQ(mAction->GetCurrentTutorialIndex(), -1);

    // A tour without steps opens and closes at once.
    mLaunched.clear();
    const int empty = mAction->GetTutoIdFromName("Empty");
    ASSERT_GE(empty, 0);
    EXPECT_TRUE(mAction->GetTutorials()[static_cast<std::size_t>(empty)].actions.empty());
    EXPECT_TRUE(mAction->LoadTuto(empty));
    EXPECT_THAT(mLaunched, ElementsAre(1, 0));
}

// A first start (no answer kept yet, "launch-first-time" set) shows the
// welcome prompt with Yes and No and keeps the answer at once, saved; a GUI
// built again over the kept answer shows none. The builder keeps the tour
// action it built.
TEST_F(TutorialWidgetsFixture, TheFirstStartOffersTheTourOnceAndKeepsThatItDid)
{
    ASSERT_TRUE(Build("widgets/welcome.xml")) << mBuilder->GetBuildError();
    ui::SShared& shared = mBuilder->GetShared();
    auto* popup = dynamic_cast<jql::MessagePopup*>(shared.mComponents.at("First Start MessagePopup"));
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->IsShowing());
    EXPECT_EQ(popup->GetTitleText(), "Welcome");
    EXPECT_EQ(popup->GetTitleIconText(), "\xEE\xA4\x80");
    EXPECT_EQ(popup->GetMessageText(), "Hello! Thank you for installing this Quilvane plugin. \n Would you like to "
                                       "take a quick tour of some of its features?");
    EXPECT_EQ(popup->GetButtonLabel(0), "Yes");
    EXPECT_EQ(popup->GetButtonLabel(1), "No");
    EXPECT_TRUE(popup->IsButtonVisible(1));
    const auto preference = [this](const char* key) { return mPresets.mPreferences.at({0, key}); };
    EXPECT_EQ(preference("StartTutoOnLaunch"), "0");
    EXPECT_EQ(preference("StartNewsTuto"), "2");
    EXPECT_EQ(mPresets.mSaves, 2);
    EXPECT_EQ(mBuilder->DebugTools().GetTutorialAction(), shared.mActions.at("Tutorial"));
    // "No" closes the prompt and starts nothing.
    EXPECT_TRUE(popup->OnButtonClicked(1));
    EXPECT_FALSE(popup->IsShowing());
    EXPECT_EQ(dynamic_cast<jql::TutorialAction&>(*mBuilder->DebugTools().GetTutorialAction()).GetCurrentTutorialIndex(),
              -1);

    // The next start.
    mBuilder.reset();
    mRoot->DiscardChildrenAfter(0, 0);
    mBuilder = std::make_unique<ui::UIBuilder>(&mPresets, &mMidi, mRoot.get(), 0);
    ASSERT_TRUE(Build("widgets/welcome.xml")) << mBuilder->GetBuildError();
    EXPECT_FALSE(mBuilder->GetShared().mComponents.at("First Start MessagePopup")->isVisible());
    EXPECT_EQ(mPresets.mSaves, 2);
}

// While a tour runs the GUI's step animators jump to their steps at once;
// after it they glide again.
TEST_F(TutorialWidgetsFixture, AnimatorsJumpToTheirStepsWhileATourRuns)
{
    ASSERT_TRUE(Build("widgets/welcome.xml")) << mBuilder->GetBuildError();
    ui::SShared& shared = mBuilder->GetShared();
    auto* animator = dynamic_cast<jql::MultipleStepComponentAnimator*>(shared.mActions.at("Box Places"));
    auto* action = dynamic_cast<jql::TutorialAction*>(shared.mActions.at("Tutorial"));
    ASSERT_NE(animator, nullptr);
    ASSERT_NE(action, nullptr);
    ui::SmartComponent* box = shared.mComponents.at("Tutorial_Main");
    ASSERT_TRUE(action->LoadTuto(action->GetTutoIdFromName("1_Three_Steps")));
    EXPECT_EQ(animator->mTutorialRunning, 1);
    animator->SetStep(1);
    EXPECT_FALSE(animator->IsGliding());
    EXPECT_EQ(box->getX(), 0);
    EXPECT_TRUE(action->CloseTuto());
    EXPECT_EQ(animator->mTutorialRunning, 0);
    animator->SetStep(0);
    EXPECT_TRUE(animator->IsGliding());
}

TEST_F(TutorialWidgetsFixture, WithoutTheWidgetsNoStepIsShown)
{
    ASSERT_NO_FATAL_FAILURE(BuildTour());
    ui::SShared& shared = mBuilder->GetShared();
    shared.mComponents.erase("Tutorial_Focus");
    shared.mSlotIndex = 1;
    mAction->OnGUIBuilt();
    EXPECT_FALSE(mAction->GoToStep(1));
    EXPECT_EQ(mAction->GetCurrentStep(), nullptr);
    shared.mSlotIndex = 0;
    EXPECT_THROW(mAction->OnGUIBuilt(), std::exception) << "the main slot requires the focus component";
}

TEST_F(TutorialWidgetsFixture, TheMaskDarkensOutsideTheCutoutAndNotInside)
{
    ASSERT_NO_FATAL_FAILURE(BuildTour());
    ASSERT_TRUE(mAction->LoadTuto(0));
    // Step 1's zone (40, 40, 100, 80) is the one cut-out, outlined.
    ASSERT_EQ(mFocus->GetCutouts().getNumRectangles(), 1);
    EXPECT_EQ(mFocus->GetCutouts().getRectangle(0), juce::Rectangle<int>(40, 40, 100, 80));
    EXPECT_FALSE(mFocus->hitTest(80, 80)) << "a click in the cut-out reaches the editor";
    EXPECT_TRUE(mFocus->hitTest(10, 10));

    const std::vector<Pixel> step1 = RenderMask({{10, 10}, {90, 80}, {380, 280}, {40, 80}}, "tour-step1.png");
    ASSERT_EQ(step1.size(), 4u);
    // Black at alpha 100 over white: 255 * 155 / 255.
    EXPECT_NEAR(step1[0].r, 155, 3);
    EXPECT_NEAR(step1[2].r, 155, 3);
    EXPECT_EQ(step1[1].r, 255) << "inside the cut-out";
    EXPECT_EQ(step1[1].b, 255);
    EXPECT_GT(step1[3].r, 200) << "the outline, in the focus colour";
    EXPECT_LT(step1[3].b, 60);

    // Step 2 focuses the knob at (300, 40, 60, 60) in the viewport.
    ASSERT_TRUE(mAction->GoToStep(1));
    const std::vector<Pixel> step2 = RenderMask({{90, 80}, {330, 70}}, "tour-step2.png");
    ASSERT_EQ(step2.size(), 2u);
    EXPECT_NEAR(step2[0].r, 155, 3) << "the old zone is dark again";
    EXPECT_EQ(step2[1].r, 255);
    gltest::ExpectNoLeaks();
}

TEST_F(TutorialWidgetsFixture, TheRenderThreadDrawsWhileTheTourSteps)
{
    ASSERT_NO_FATAL_FAILURE(BuildTour());
    ASSERT_TRUE(mAction->LoadTuto(0));
    GLWindow window(kWidth, kHeight);
    // The steps run on the message thread while the render thread draws the
    // mask again and again in one frame; each step waits for a new drawing.
    std::atomic<int> steps{0};
    std::atomic<int> frames{0};
    for (int i = 0; i < 200; ++i)
        juce::MessageManager::callAsync([this, &steps, &frames] {
            const int seen = frames.load();
            for (int spin = 0; spin < 10000000 && frames.load() == seen; ++spin)
                std::this_thread::yield();
            if (!mAction->GoToStep(1) || mAction->GetCurrentTutorialIndex() == -1)
                mAction->LoadTuto(0);
            ++steps;
        });
    // The job ends by itself (all steps taken, or the frames' bound); the
    // wait for it is far longer than a loaded machine takes (a few seconds
    // alone; two cores running four such tests took over ten).
    EXPECT_TRUE(window.Run(
        [&] {
            while (steps.load() < 200 && frames.load() < 200000)
            {
                mFocus->RenderOpenGLUnderTexture();
                ++frames;
            }
        },
        300000));
    EXPECT_EQ(steps.load(), 200);
    EXPECT_GT(frames.load(), 200) << "the drawings went on between the steps";
    gltest::ExpectNoLeaks();
}

TEST_F(TutorialWidgetsFixture, ARowOfAnUnknownTourShowsTheErrorPopupAndStartsNothing)
{
    ASSERT_NO_FATAL_FAILURE(BuildTour());
    auto* popup = dynamic_cast<jql::MessagePopup*>(mBuilder->GetShared().mComponents.at("MessagePopup"));
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(mFocus->mTopLevelComponents.count(popup), 1u) << "the mask knows the editor's popups";
    mAction->ShouldOverrideCurrentPresetAndLoadTuto(std::string("Nope"));
    EXPECT_TRUE(popup->IsShowing());
    EXPECT_EQ(popup->GetTitleText(), "Error");
    EXPECT_EQ(popup->GetMessageText(), "Error while loading Tutorial: Nope");
    EXPECT_TRUE(mLaunched.empty());
    EXPECT_TRUE(popup->OnButtonClicked(0));
    EXPECT_FALSE(popup->IsShowing());

    // A known tour over an unmodified preset starts at once; its first step hides the popups.
    popup->Show();
    mAction->ShouldOverrideCurrentPresetAndLoadTuto(std::string("1_Three_Steps"));
    EXPECT_EQ(mAction->GetCurrentTutorialIndex(), 0);
    EXPECT_FALSE(popup->isVisible());
}

/** The count of pixels of the snapshot close to the colour. */
int CountColour(const juce::Image& image, juce::Colour colour)
{
    int count = 0;
    for (int y = 0; y < image.getHeight(); ++y)
        for (int x = 0; x < image.getWidth(); ++x)
        {
            const juce::Colour pixel = image.getPixelAt(x, y);
            if (pixel.getAlpha() > 200 && std::abs(pixel.getRed() - colour.getRed()) < 40 &&
                std::abs(pixel.getGreen() - colour.getGreen()) < 40 &&
                std::abs(pixel.getBlue() - colour.getBlue()) < 40)
                ++count;
        }
    return count;
}

TEST_F(TutorialWidgetsFixture, TheStepTextsShowInTheirStylesAndAnUnknownStyleAsBody)
{
    ASSERT_NO_FATAL_FAILURE(BuildTour());
    ASSERT_TRUE(mAction->LoadTuto(0));
    ASSERT_TRUE(mAction->GoToStep(1));
    const auto& children = mDisplay->GetChildEntries();
    // The step's title comes first, in the title style.
    ASSERT_EQ(children.size(), 3u);
    EXPECT_EQ(children[0].mName, "TutoTextDisplay_title_0");
    EXPECT_EQ(children[1].mName, "TutoTextDisplay_body_1");
    EXPECT_EQ(children[2].mName, "TutoTextDisplay_tips_2");
    const juce::Rectangle<int> body = children[1].mComponent->getBounds();
    const juce::Rectangle<int> tips = children[2].mComponent->getBounds();
    EXPECT_EQ(body.getY(), children[0].mComponent->getBottom() + 8) << "the default gap of an unstyled title";
    EXPECT_GT(body.getHeight(), 10);
    EXPECT_EQ(tips.getY(), body.getBottom() + 4) << "the body's gap";
    EXPECT_EQ(mDisplay->getHeight(), tips.getBottom() + 6) << "the tips' gap ends the stack";

    const juce::Image snapshot = mDisplay->createComponentSnapshot(mDisplay->getLocalBounds(), true, 1.0f);
    const juce::Image bodyPart = snapshot.getClippedImage(body);
    const juce::Image tipsPart = snapshot.getClippedImage(tips);
    if (const char* tmp = std::getenv("ORVELLA_TEST_TMP"))
    {
        juce::File file(juce::String(tmp) + "/tour-texts.png");
        file.deleteFile();
        juce::FileOutputStream stream(file);
        juce::PNGImageFormat().writeImageToStream(snapshot, stream);
    }
    EXPECT_GT(CountColour(bodyPart, juce::Colour(0xFFFF0000u)), 20) << "body text in red";
    EXPECT_EQ(CountColour(bodyPart, juce::Colour(0xFF00FF00u)), 0);
    EXPECT_GT(CountColour(tipsPart, juce::Colour(0xFF00FF00u)), 20) << "tips text in green";

    // A style number the table does not know: logged, and shown as body.
    mDisplay->mBlocks = {{42, "Odd paragraph"}};
    EXPECT_NO_THROW(mDisplay->ShowStepTexts());
    ASSERT_EQ(mDisplay->GetChildEntries().size(), 1u);
    EXPECT_EQ(mDisplay->GetChildEntries()[0].mName, "TutoTextDisplay_body_0");
    EXPECT_FALSE(mLog.LinesWith("unknown text style 42").empty());
}

TEST_F(TutorialWidgetsFixture, TheListShowsOneRowPerTourAndARowStartsItsTour)
{
    ASSERT_NO_FATAL_FAILURE(BuildTour());
    const auto& categories = mList->GetCategories();
    std::vector<std::string> rows;
    std::vector<jql::Button*> buttons;
    for (const jql::TutoListComponent::Category& category : categories)
        for (const std::unique_ptr<jql::Button>& button : category.tutorialButtons)
        {
            rows.push_back(button->GetText());
            buttons.push_back(button.get());
        }
    ASSERT_THAT(rows, ElementsAre("Three", "Empty"));
    jql::Button& row = *buttons[0];
    EXPECT_GT(buttons[1]->getY(), row.getBottom());
    EXPECT_EQ(row.getX(), 8) << "the body style's text-x";
    EXPECT_GT(mList->getHeight(), row.getBottom());
    // The row answers a click anywhere on it, past its text too, though the
    // list (and so the row) has a transparent background.
    EXPECT_EQ(row.GetBackgroundColour().getAlpha(), 0);
    EXPECT_TRUE(row.hitTest(row.getWidth() - 2, row.getHeight() / 2));
    jql::Button plain("plain", false);
    plain.setSize(row.getWidth(), row.getHeight());
    plain.SetStateBackgroundColours(row.GetBackgroundColour(), row.GetBackgroundColour());
    EXPECT_FALSE(plain.hitTest(plain.getWidth() - 2, plain.getHeight() / 2)) << "another button keeps its own test";
    mList->OnClick(&row);
    EXPECT_EQ(mAction->GetCurrentTutorialIndex(), 0);
    EXPECT_EQ(Text("tuto_TextBox_Steps"), "1/3");
}
/** The zone editing overlay over a 600-unit page in a 300-unit viewport,
    driven through the window's peer. */
class ZoneSelectionFixture : public viewstest::ViewsFixture
{
protected:
    using Zone = jql::TutorialAction::Zone;

    ZoneSelectionFixture() { Quilvane::Resources::GetInstance()->SetResourcesFolder(DataFolder() + "widgets/"); }
    ~ZoneSelectionFixture() override
    {
        if (mRoot->isOnDesktop())
            mRoot->removeFromDesktop();
    }

    void BuildZones()
    {
        ASSERT_TRUE(Build("widgets/zones.xml")) << mBuilder->GetBuildError();
        mZones = dynamic_cast<jql::TutoZoneSelection*>(mBuilder->GetShared().mComponents.at("Zones"));
        ASSERT_NE(mZones, nullptr);
        // The builder keeps it for the tour editor.
        ASSERT_EQ(mBuilder->DebugTools().GetTutoZoneSelection(), mZones);
        ASSERT_NE(mZones->GetViewport(), nullptr);
        ASSERT_FLOAT_EQ(mZones->GetRenderScale(), 1.0f);
        mRoot->addToDesktop(0);
        mRoot->setVisible(true);
        Pump(50);
    }

    static void Pump(int milliseconds) { juce::MessageManager::getInstance()->runDispatchLoopUntil(milliseconds); }

    static Zone MakeZone(int x, int y, int w, int h, const std::string& id = "")
    {
        Zone zone;
        zone.id = id;
        zone.rect = {x, y, w, h};
        zone.scaledRect = {x, y, w, h};
        return zone;
    }

    void Pointer(juce::Point<int> at, juce::ModifierKeys mods)
    {
        mTime += 20;
        mRoot->getPeer()->handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at.toFloat(), mods,
                                           juce::MouseInputSource::defaultPressure,
                                           juce::MouseInputSource::defaultOrientation, mTime);
    }
    /** A left-button press at from, moves to each point, release at the last. */
    void Drag(juce::Point<int> from, const std::vector<juce::Point<int>>& path)
    {
        Pointer(from, {});
        Pointer(from, juce::ModifierKeys::leftButtonModifier);
        for (const juce::Point<int>& point : path)
            Pointer(point, juce::ModifierKeys::leftButtonModifier);
        Pointer(path.empty() ? from : path.back(), {});
    }

    jql::TutoZoneSelection* mZones = nullptr;
    juce::int64 mTime = juce::Time::currentTimeMillis();
};

TEST_F(ZoneSelectionFixture, DraggingMovesAndResizesOnlyTheScaledRectangle)
{
    ASSERT_NO_FATAL_FAILURE(BuildZones());
    mZones->mZones = {MakeZone(50, 50, 100, 100)};
    struct Case
    {
        juce::Point<int> from;
        std::vector<juce::Point<int>> path;
        juce::Rectangle<int> expected;
    };
    const std::vector<Case> cases = {
        {{100, 100}, {{110, 105}, {120, 130}}, {70, 80, 100, 100}}, // inside: moved
        {{172, 120}, {{182, 200}}, {70, 80, 110, 100}},             // right edge: wider
        {{120, 178}, {{121, 168}}, {70, 80, 110, 90}},              // bottom edge: shorter
        {{67, 120}, {{57, 120}}, {60, 80, 120, 90}},                // left edge: wider to the left
        {{120, 82}, {{120, 290}}, {60, 288, 120, 0}},               // top edge past the bottom: height 0
    };
    for (const Case& c : cases)
    {
        Drag(c.from, c.path);
        EXPECT_EQ(mZones->mZones.at(0).scaledRect, c.expected) << c.from.toString();
        EXPECT_EQ(mZones->mZones.at(0).rect, juce::Rectangle<int>(50, 50, 100, 100));
        EXPECT_EQ(mZones->GetDragMode(), jql::TutoZoneSelection::kNoDrag);
    }
    EXPECT_EQ(mZones->mZones.size(), 1u);
}

TEST_F(ZoneSelectionFixture, ARubberBandAddsAZoneInContentCoordinates)
{
    ASSERT_NO_FATAL_FAILURE(BuildZones());
    mZones->GetViewport()->GetViewport().setViewPosition(0, 100);
    Drag({260, 60}, {{230, 40}, {200, 20}});
    ASSERT_EQ(mZones->mZones.size(), 1u);
    const Zone& added = mZones->mZones[0];
    EXPECT_EQ(added.id, "");
    EXPECT_EQ(added.rect, juce::Rectangle<int>(200, 120, 60, 40));
    EXPECT_EQ(added.scaledRect, added.rect);
    EXPECT_TRUE(added.parentName.empty());
    EXPECT_FALSE(mZones->IsBandActive());
    EXPECT_EQ(mZones->GetBandStart(), juce::Point<int>(200, 20));

    // Released where it started: nothing added, the band stays active.
    Drag({300, 250}, {});
    EXPECT_EQ(mZones->mZones.size(), 1u);
    EXPECT_TRUE(mZones->IsBandActive());
}

TEST_F(ZoneSelectionFixture, HotAreasOfThinZonesAndCorners)
{
    ASSERT_NO_FATAL_FAILURE(BuildZones());
    const Zone thin = MakeZone(100, 100, 50, 10);
    const Zone box = MakeZone(100, 100, 50, 50);
    struct Case
    {
        const Zone* zone;
        juce::Point<int> at;
        bool moving;
        int expected;
    };
    const std::vector<Case> cases = {
        {&thin, {120, 105}, false, jql::TutoZoneSelection::kBottomEdge}, // no inside under 11 units
        {&thin, {120, 105}, true, jql::TutoZoneSelection::kBottomEdge},
        {&box, {100, 100}, true, jql::TutoZoneSelection::kLeftEdge}, // the corner's cursor
        {&box, {100, 100}, false, jql::TutoZoneSelection::kTopEdge}, // the corner's press
        {&box, {120, 120}, false, jql::TutoZoneSelection::kMove},
        {&box, {154, 149}, false, jql::TutoZoneSelection::kRightEdge},
        {&box, {155, 120}, false, jql::TutoZoneSelection::kNoDrag},
        {&box, {120, 94}, false, jql::TutoZoneSelection::kNoDrag},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mZones->HotArea(*c.zone, c.at, c.moving), c.expected) << c.at.toString() << " " << c.moving;

    // A press in the thin zone's middle drags its bottom edge.
    mZones->mZones = {thin};
    Drag({120, 105}, {{120, 125}});
    EXPECT_EQ(mZones->mZones[0].scaledRect, juce::Rectangle<int>(100, 100, 50, 30));
}

TEST_F(ZoneSelectionFixture, MenuResultsSetTheIdOrDeleteTheZone)
{
    ASSERT_NO_FATAL_FAILURE(BuildZones());
    mZones->mZones = {MakeZone(10, 10, 50, 50, "7"), MakeZone(100, 10, 50, 50)};
    EXPECT_TRUE(mZones->ApplyMenuResult(1, 5));
    EXPECT_EQ(mZones->mZones[1].id, "3");
    EXPECT_TRUE(mZones->ApplyMenuResult(0, 2));
    EXPECT_EQ(mZones->mZones[0].id, "");
    EXPECT_TRUE(mZones->ApplyMenuResult(1, 11));
    EXPECT_EQ(mZones->mZones[1].id, "9");
    EXPECT_FALSE(mZones->ApplyMenuResult(0, 0));
    EXPECT_FALSE(mZones->ApplyMenuResult(2, 1));
    EXPECT_TRUE(mZones->ApplyMenuResult(0, 1));
    ASSERT_EQ(mZones->mZones.size(), 1u);
    EXPECT_EQ(mZones->mZones[0].id, "9");
}

TEST_F(ZoneSelectionFixture, DrawsTheDarkenedViewAroundRedOutlinedZonesAndBadges)
{
    ASSERT_NO_FATAL_FAILURE(BuildZones());
    mZones->GetViewport()->GetViewport().setViewPosition(0, 100);
    mZones->mZones = {MakeZone(100, 150, 100, 100, "4")};
    mZones->ZonesChanged();

    std::vector<Pixel> pixels;
    GLWindow window(kWidth, kHeight);
    const std::vector<juce::Point<int>> points = {{20, 20}, {150, 100}, {150, 50}, {100, 100}};
    EXPECT_TRUE(window.Run([&] {
        using namespace juce::gl;
        glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
        glRectf(0.0f, 0.0f, static_cast<float>(kWidth), static_cast<float>(kHeight));
        mZones->RenderOpenGLUnderTexture();
        for (const juce::Point<int>& point : points)
            pixels.push_back(GLWindow::ReadPixel(point.x, kHeight - 1 - point.y));
    }));
    ASSERT_EQ(pixels.size(), points.size());
    EXPECT_NEAR(pixels[0].r, 130, 3) << "darkened outside";
    EXPECT_EQ(pixels[1].r, 255) << "the zone, scrolled to 50..150, left bright";
    EXPECT_EQ(pixels[1].g, 255);
    EXPECT_EQ(pixels[2].r, 255) << "the outline's top edge";
    EXPECT_LT(pixels[2].g, 30);
    EXPECT_GT(pixels[3].r, 200) << "the outline's left edge";
    EXPECT_LT(pixels[3].g, 30);

    // The editor's painting holds the same: the view darkened around the zone (scrolled to
    // 50..150) and its red box; the badge is painted at the zone's position without the scroll.
    const juce::Image snapshot = mZones->createComponentSnapshot(mZones->getLocalBounds());
    const juce::Colour dark = snapshot.getPixelAt(20, 20);
    EXPECT_NEAR(dark.getAlpha(), 0x7D, 2) << "darkened outside";
    EXPECT_EQ(dark.getRed(), 0);
    EXPECT_EQ(snapshot.getPixelAt(150, 100).getAlpha(), 0) << "the zone left clear";
    EXPECT_EQ(snapshot.getPixelAt(150, 51).getARGB(), 0xFFFF0000u) << "the box's top edge";
    EXPECT_EQ(snapshot.getPixelAt(101, 100).getARGB(), 0xFFFF0000u) << "the box's left edge";
    EXPECT_EQ(snapshot.getPixelAt(102, 152).getARGB(), 0xFFFF0000u);
    mZones->ApplyMenuResult(0, 2);
    EXPECT_EQ(mZones->createComponentSnapshot(mZones->getLocalBounds()).getPixelAt(102, 152), dark)
        << "no badge without an id";
}
} // namespace
} // namespace TutorialWidgetsTest
