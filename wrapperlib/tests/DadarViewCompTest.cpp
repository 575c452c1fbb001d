// The editor's root view: the height it allows itself on its display, the
// size check that offers and applies that height, and the signals it gives
// the GUI (arrow keys, splash images).

#include "ControllerModelSupport.h"

#include "GUI/DadarBaseView.h"
#include "GUI/DadarViewComp.h"
#include "Processing/MessageThreadCall.h"
#include "VST3/ControllerLifecycle.h"
#include "VST3/DadarUIBuilder.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <string>
#include <vector>

using namespace Quilvane::WrapperLib;
namespace ui = Quilvane::JuceQuilvaneLib::DeclarativeUI;

namespace
{
/** The root view on a display the test describes. */
class ViewCompOnDisplay : public DadarViewComp
{
public:
    std::optional<DisplayArea> mDisplay;
    int mBaseHeight = INT_MAX;

protected:
    std::optional<DisplayArea> FindDisplay(juce::Point<int>) const override { return mDisplay; }
    int GetBaseAvailableHeight() override { return mBaseHeight; }
    float GetGuiScale() const override { return 1.0f; }
};

/** Connects a recorder to a named signal of the root. */
template <class Signature, class Recorder>
void Listen(ui::SmartComponent& component, const std::string& name, Recorder recorder)
{
    ui::SignalInfo info;
    ASSERT_TRUE(component.GetSignal(name, info)) << name;
    boost::any_cast<ui::SignalOf<Signature>*>(info.mObject)->connect(recorder);
}

class DadarViewCompTest : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        controllertest::InstallProduct(
            "dadar-view-comp", "<param name=\"VST3_CtrlAllSoundsOff\"/>\n<param name=\"VST3_CtrlAllNotesOff\"/>\n",
            "<param name=\"PresetLoading\" transmittedtoprocessor=\"0\"/>\n");
    }

protected:
    void SetUp() override
    {
        mController = std::make_unique<controllertest::ModelController>("View Host");
        CallOnMessageThread([&] {
            mRoot = std::make_unique<ViewCompOnDisplay>();
            mBuilder = mController->MakeUIBuilder(0, mRoot.get());
            mView = new DadarBaseView(&mController->ViewHost(), nullptr, mBuilder.get(), mRoot.get(), true);
            mRoot->SetBaseView(mView);
            // A user area from 0 to 900, the editor's top at 100, a GUI 1100 high.
            mRoot->mDisplay = DadarViewComp::DisplayArea{juce::Rectangle<int>(0, 0, 1600, 900), 1.0};
            mRoot->SetSize(1000, 1100);
            mRoot->setSize(1000, 700);
            mView->setTopLeftPosition(0, 100);
            // The size checks run when the test says so, not on their timer (the view's own check
            // runs on its window's frames, and it has no window here).
            mRoot->GetSizeUpdater()->stopTimer(0);
        });
    }
    void TearDown() override
    {
        CallOnMessageThread([&] {
            mView->ForgetContent();
            mView->release();
            mBuilder.reset();
            mRoot.reset();
        });
        mController.reset();
    }

    template <class Action>
    static void Run(Action&& action)
    {
        CallOnMessageThread(std::forward<Action>(action));
    }

    std::unique_ptr<controllertest::ModelController> mController;
    std::unique_ptr<ViewCompOnDisplay> mRoot;
    std::unique_ptr<DadarUIBuilder> mBuilder;
    DadarBaseView* mView = nullptr;
};
} // namespace

TEST_F(DadarViewCompTest, MaximumHeightCases)
{
    struct Case
    {
        const char* mWhat;
        std::int32_t mHostCode;
        bool mNks;
        bool mWithDisplay;
        int mExpected;
    };
    const Case cases[] = {
        // 800 below the editor, but never less than the 1150 floor.
        {"plug-in host", 0, false, true, 1150},
        // NKS hosts: no floor, 13 pixels kept free.
        {"NKS host", 0, true, true, 787},
        // Logic counts the whole user area, wherever the window is.
        {"Logic", 7, false, true, 1150},
        {"Logic in NKS", 7, true, true, 887},
        // No display under the editor: unlimited.
        {"no display", 0, false, false, INT_MAX},
    };
    for (const Case& c : cases)
    {
        int answer = 0;
        Run([&] {
            mController->Lifecycle().Facts().mHostCode = c.mHostCode;
            mBuilder->SetNksHost(c.mNks);
            if (!c.mWithDisplay)
                mRoot->mDisplay.reset();
            answer = mRoot->GetMaxHeight();
            mRoot->mDisplay = DadarViewComp::DisplayArea{juce::Rectangle<int>(0, 0, 1600, 900), 1.0};
        });
        EXPECT_EQ(answer, c.mExpected) << c.mWhat;
    }
}

TEST_F(DadarViewCompTest, WithoutTheEditorViewTheBaseAnswerCounts)
{
    int answer = 0;
    Run([&] {
        mRoot->SetBaseView(nullptr);
        mRoot->mBaseHeight = 2000;
        answer = mRoot->GetMaxHeight();
    });
    EXPECT_EQ(answer, 2000);
    Run([&] {
        mRoot->mBaseHeight = 300;
        answer = mRoot->GetMaxHeight();
    });
    EXPECT_EQ(answer, 1150);
}

TEST_F(DadarViewCompTest, SizeCheckOffersAndAppliesTheDesignHeight)
{
    std::vector<int> offers;
    Run([&] { Listen<void(int)>(*mRoot, "CanOptimizeSize", [&offers](int value) { offers.push_back(value); }); });
    Run([&] { mRoot->CheckSize(); });
    // 1100 fits under the 1150 floor and the root is 700 high: the size can be optimised.
    EXPECT_EQ(offers, (std::vector<int>{1}));
    int height = 0;
    Run([&] {
        mRoot->CheckSize();
        height = mRoot->getHeight();
    });
    EXPECT_EQ(offers, (std::vector<int>{1})); // reported once, on change
    EXPECT_EQ(height, 700);
    // "OptimizeSize" applies it at once.
    Run([&] {
        ui::SignalInfo slot;
        ASSERT_TRUE(mRoot->GetSlot("OptimizeSize", slot));
        boost::any_cast<ui::SlotFunction<void()>>(slot.mObject)();
        height = mRoot->getHeight();
    });
    EXPECT_EQ(height, 1100);
    Run([&] { mRoot->CheckSize(); });
    EXPECT_EQ(offers, (std::vector<int>{1, 0}));
}

TEST_F(DadarViewCompTest, NksHostNeverDropsBelowItsMinimum)
{
    int height = 0;
    Run([&] {
        mBuilder->SetNksHost(true);
        mRoot->mDisplay = DadarViewComp::DisplayArea{juce::Rectangle<int>(0, 0, 1600, 400), 1.0};
        mRoot->CheckSize();
        height = mRoot->getHeight();
    });
    EXPECT_EQ(height, 500);
}

TEST_F(DadarViewCompTest, ArrowKeysAndSplashImages)
{
    std::vector<std::string> events;
    Run([&] {
        Listen<void(int)>(*mRoot, "UpOrDownArrowKeyPressed",
                          [&events](int v) { events.push_back("updown " + std::to_string(v)); });
        Listen<void(int)>(*mRoot, "LeftOrRightArrowKeyPressed",
                          [&events](int v) { events.push_back("leftright " + std::to_string(v)); });
        Listen<void(const std::string&)>(*mRoot, "CurrentGuiVariation",
                                         [&events](const std::string& v) { events.push_back("splash " + v); });
    });
    bool other = true;
    Run([&] {
        EXPECT_TRUE(mRoot->keyPressed(juce::KeyPress(juce::KeyPress::upKey)));
        EXPECT_TRUE(mRoot->keyPressed(juce::KeyPress(juce::KeyPress::downKey, juce::ModifierKeys::shiftModifier, 0)));
        EXPECT_TRUE(mRoot->keyPressed(juce::KeyPress(juce::KeyPress::leftKey)));
        EXPECT_TRUE(mRoot->keyPressed(juce::KeyPress(juce::KeyPress::rightKey, juce::ModifierKeys::ctrlModifier, 0)));
        other = mRoot->keyPressed(juce::KeyPress('a', 0, 'a'));
        mRoot->SetGuiVariation("Orvella");
        mRoot->SetGuiVariation("");
    });
    EXPECT_FALSE(other);
    EXPECT_EQ(events, (std::vector<std::string>{"updown 1", "updown 0", "leftright 0", "leftright 1",
                                                "splash images/instrument_splash/Orvella.jpg", "splash "}));
}

TEST_F(DadarViewCompTest, BaseViewTakesTheRootsSize)
{
    int width = 0;
    int height = 0;
    bool resizing = true;
    Run([&] {
        mRoot->setSize(640, 480);
        mRoot->PushSizeToBaseView();
        width = mView->getWidth();
        height = mView->getHeight();
        resizing = mView->IsContentResizing();
    });
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_FALSE(resizing);
}
