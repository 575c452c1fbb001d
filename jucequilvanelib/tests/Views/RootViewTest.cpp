// The root view: its named signal and slot, the report of a GUI loading
// error (message popup, alert box, overlay), sizing, the frame interval, the
// display scale and the reinstall address.

#include "ViewsTestSupport.h"
#include "../TestContexts.h"

#include "DeclarativeUI/IMessagePopup.h"

#include <climits>
#include <stdexcept>

namespace viewstest
{
namespace
{
using Quilvane::JuceQuilvaneLib::IMessagePopup;

/** The texts of an alert window's buttons, in child order. */
std::vector<std::string> ButtonTexts(const juce::Component& window)
{
    std::vector<std::string> texts;
    for (const juce::Component* child : window.getChildren())
        if (const auto* button = dynamic_cast<const juce::TextButton*>(child))
            texts.push_back(button->getButtonText().toStdString());
    return texts;
}

using RootViewTest = ViewsFixture;

TEST_F(RootViewTest, SetOpenGLRenderingSlotSwitchesThePassOnForZeroOnly)
{
    ui::SignalInfo slot;
    ASSERT_TRUE(mRoot->GetSlot("SetOpenGLRendering", slot));
    EXPECT_EQ(slot.mKind, ui::e_void_int);
    const auto call = boost::any_cast<ui::SlotFunction<void(int)>>(slot.mObject);
    for (const auto& [argument, on] : std::vector<std::pair<int, bool>>{{1, false}, {0, true}, {-3, false}, {0, true}})
    {
        call(argument);
        EXPECT_EQ(mRoot->IsOpenGLRenderingOn(), on) << argument;
    }
}

TEST_F(RootViewTest, GuiWillRebuildIsEmittedByTheRebuildRequest)
{
    ui::SignalInfo signal;
    ASSERT_TRUE(mRoot->GetSignal("GuiWillRebuild", signal));
    EXPECT_EQ(signal.mKind, ui::e_void_void);
    int emitted = 0;
    mRoot->mGuiWillRebuild.connect([&emitted] { ++emitted; });
    ui::BaseView& view = MakeBaseView();
    ui::UIBuilder::RequestRebuild(&view);
    EXPECT_EQ(emitted, 1);
    EXPECT_TRUE(view.IsRebuildPending());
    ui::UIBuilder::RequestRebuild(nullptr);
    EXPECT_EQ(emitted, 1);

    // A listener that throws does not break the request.
    mRoot->mGuiWillRebuild.connect([] { throw std::runtime_error("listener failed"); });
    EXPECT_NO_THROW(ui::UIBuilder::RequestRebuild(&view));
    EXPECT_EQ(emitted, 2);
    EXPECT_TRUE(view.IsRebuildPending());
    EXPECT_EQ(mLog.LinesWith("GuiWillRebuild: listener failed").size(), 1u);
}

TEST_F(RootViewTest, WithoutBuildErrorTheGuiIsLoaded)
{
    ASSERT_TRUE(Build("message-popup.xml")) << mBuilder->GetBuildError();
    ui::BaseView& view = MakeBaseView(false);
    EXPECT_TRUE(view.IsGuiLoaded());
    EXPECT_EQ(mRoot->getParentComponent(), &view);
    EXPECT_TRUE(mRoot->isVisible());
    EXPECT_EQ(mRoot->GetErrorPopup(), nullptr);
    auto* popup = dynamic_cast<IMessagePopup*>(mRoot->FindChild("MessagePopup", true));
    ASSERT_NE(popup, nullptr);
    EXPECT_FALSE(popup->IsShowing());
}

TEST_F(RootViewTest, TheComponentsElementGivesTheDesignHeightUntilAResolutionAsksForAnother)
{
    ASSERT_TRUE(Build("message-popup.xml")) << mBuilder->GetBuildError();
    EXPECT_EQ(mRoot->GetDesignHeight(), 300);
    mRoot->SetSize(400, 200);
    EXPECT_EQ(mRoot->GetDesignHeight(), 200);
}

TEST_F(RootViewTest, BuildErrorIsShownInTheMessagePopupThatClosesOnlyThroughItsButtons)
{
    ASSERT_TRUE(Build("message-popup.xml")) << mBuilder->GetBuildError();
    mBuilder->SetBuildError("[XML] Error on parse file gui.xml : boom");
    ui::BaseView& view = MakeBaseView(false);

    IMessagePopup* popup = mRoot->GetErrorPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(view.IsGuiLoaded());
    EXPECT_TRUE(popup->IsShowing());
    EXPECT_EQ(popup->GetTitleText(), "Error");
    EXPECT_EQ(popup->GetMessageText(), "Error on GUI loading: [XML] Error on parse file gui.xml : boom");
    EXPECT_EQ(popup->GetButtonLabel(0), "Ok");
    EXPECT_EQ(popup->GetButtonLabel(1), "Reinstall");
    EXPECT_TRUE(popup->IsButtonVisible(1));
    EXPECT_FALSE(popup->IsButtonVisible(2));
    EXPECT_TRUE(popup->IsCloseOnlyThroughButton());

    juce::Component& component = popup->GetComponent();
    component.mouseUp(ClickAt(component, {3.0f, 3.0f}));
    EXPECT_TRUE(popup->IsShowing());

    EXPECT_TRUE(popup->OnButtonClicked(0));
    EXPECT_FALSE(popup->IsShowing());
}

TEST_F(RootViewTest, BuildErrorWithoutPopupOpensTheAlertBoxAndTheOverlay)
{
    ASSERT_TRUE(Build("plain.xml")) << mBuilder->GetBuildError();
    mBuilder->SetBuildError("boom");
    ui::BaseView& view = MakeBaseView(true);
    EXPECT_FALSE(view.IsGuiLoaded());
    EXPECT_EQ(mRoot->GetErrorPopup(), nullptr);

    auto* alert = dynamic_cast<juce::AlertWindow*>(juce::ModalComponentManager::getInstance()->getModalComponent(0));
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->getName(), "Error while loading the plugin interface");
    EXPECT_EQ(ButtonTexts(*alert), (std::vector<std::string>{"Reinstall", "Cancel"}));
    // "Cancel" closes the box and does nothing else.
    alert->exitModalState(0);
    EXPECT_TRUE(RunMessageLoopUntil(
        [] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }, 2000));
    EXPECT_EQ(mPresets.mAskedIndex, -1);

    // The overlay: a black box in the middle with a white outline.
    const juce::Image snapshot = view.createComponentSnapshot(view.getLocalBounds(), true, 1.0f);
    const int w = view.getWidth();
    const int h = view.getHeight();
    EXPECT_EQ(snapshot.getPixelAt(w / 2, h / 2 + h / 8).getARGB(), 0xFF000000u);
    EXPECT_EQ(snapshot.getPixelAt(w / 4, h / 2).getARGB(), 0xFFFFFFFFu);
    EXPECT_EQ(snapshot.getPixelAt(w / 2, h / 4).getARGB(), 0xFFFFFFFFu);
    // Outside the box the editor is dimmed, not covered.
    const juce::Colour corner = snapshot.getPixelAt(5, 5);
    EXPECT_LT(corner.getBrightness(), juce::Colour(0xFF2A2A2A).getBrightness());
    EXPECT_GT(corner.getAlpha(), 0xEE);
}

TEST_F(RootViewTest, SetSizeLimitsTheHeightToTheDisplayButKeepsTheRequest)
{
    MakeBaseView();
    const int available = mRoot->GetAvailableHeight();
    const auto* display =
        juce::Desktop::getInstance().getDisplays().getDisplayForPoint(mRoot->localPointToGlobal(juce::Point<int>()));
    ASSERT_NE(display, nullptr);
    EXPECT_EQ(available, display->userArea.getHeight() - mRoot->getY() - 22);

    mRoot->SetSize(500, available + 300);
    EXPECT_EQ(mRoot->getHeight(), available);
    EXPECT_EQ(mRoot->getWidth(), 500);
    EXPECT_EQ(mRoot->GetRequestedHeight(), available + 300);
    EXPECT_EQ(mView->getBounds(), juce::Rectangle<int>(0, 0, 500, available));

    mRoot->SetSize(320, 200);
    EXPECT_EQ(mRoot->getHeight(), 200);
    EXPECT_EQ(mRoot->GetRequestedHeight(), 200);
    EXPECT_EQ(mView->getBounds(), juce::Rectangle<int>(0, 0, 320, 200));
}

/** A root whose base-view update sizes the root again. */
class ResizingRoot : public ui::ViewComp
{
public:
    ResizingRoot() : ViewComp("View Component") {}
    void UpdateBaseViewBounds() override
    {
        ++mUpdates;
        SetSize(250, 150);
    }
    int mUpdates = 0;
};

TEST(RootViewSizing, SetSizeCalledFromInsideSetSizeOnlySetsTheBounds)
{
    ResizingRoot root;
    root.SetSize(400, 300);
    EXPECT_EQ(root.mUpdates, 1);
    EXPECT_EQ(root.getWidth(), 250);
    EXPECT_EQ(root.getHeight(), 150);
    EXPECT_EQ(root.GetRequestedHeight(), 150);
}

TEST(RootViewFrameRate, FrameIntervalFollowsTheRate)
{
    ui::ViewComp root("View Component");
    EXPECT_EQ(root.GetFrameRate(), 50);
    EXPECT_EQ(root.GetFrameIntervalMilliseconds(), 20);
    for (const auto& [rate, interval] : std::vector<std::pair<int, int>>{{0, 0}, {30, 33}, {1, 1000}, {60, 16}})
    {
        root.SetFrameRate(rate);
        EXPECT_EQ(root.GetFrameRate(), rate);
        EXPECT_EQ(root.GetFrameIntervalMilliseconds(), interval) << rate;
    }
}

TEST(RootViewDisplayScale, LargestScaleStartsFromOne)
{
    EXPECT_FLOAT_EQ(ui::ViewComp::LargestDisplayScale({}), 1.0f);
    EXPECT_FLOAT_EQ(ui::ViewComp::LargestDisplayScale({1.0, 2.0}), 2.0f);
    EXPECT_FLOAT_EQ(ui::ViewComp::LargestDisplayScale({0.5}), 1.0f);
    EXPECT_FLOAT_EQ(ui::ViewComp::LargestDisplayScale({0.5, 1.5, 0.0}), 1.5f);
}

/** Opens the reinstall address to tests. */
class InspectableRoot : public ui::ViewComp
{
public:
    InspectableRoot() : ViewComp("View Component") {}
    using ViewComp::GetReinstallAddress;
};

TEST(RootViewReinstall, OnlyAnHttpsAddressOfTheProductRecordIsOpened)
{
    struct Case
    {
        bool mHasRecord;
        const char* mRecord;
        const char* mAddress;
    };
    const Case cases[] = {
        {true, R"({"ResourcesUrl":"https://example.com/orvella/resources"})", "https://example.com/orvella/resources"},
        {true, R"({"ResourcesUrl":"HTTPS://example.com/x"})", "HTTPS://example.com/x"},
        {true, R"({"ResourcesUrl":"http://example.com/x"})", ""},
        {true, R"({"ResourcesUrl":"file:///etc/passwd"})", ""},
        {true, R"({"ResourcesUrl":"/usr/bin/xterm"})", ""},
        {true, R"({"ResourcesUrl":"https://"})", ""},
        {true, R"({"ResourcesUrl":"https://example.com/a b"})", ""},
        {true, R"({"ResourcesUrl":"https://example.com/\nx"})", ""},
        {true, R"({"ResourcesUrl":""})", ""},
        {true, R"({"Other":"https://example.com"})", ""},
        {true, R"(["https://example.com"])", ""},
        {true, "not json", ""},
        {false, R"({"ResourcesUrl":"https://example.com"})", ""},
    };
    FakePresetManager presets;
    FakeMidiLayout midi;
    InspectableRoot root;
    ui::UIBuilder builder(&presets, &midi, &root, 0);
    ui::BaseView view(&builder, &root, true);
    EXPECT_EQ(root.GetReinstallAddress(), "");
    root.SetBaseView(&view);
    for (const Case& c : cases)
    {
        presets.mHasProductInfo = c.mHasRecord;
        presets.mProductInfo = c.mRecord;
        EXPECT_EQ(root.GetReinstallAddress(), c.mAddress) << c.mRecord;
        EXPECT_EQ(presets.mAskedIndex, 101);
    }
}

TEST(RootViewBackground, TheRootsBackgroundIsItsColourOverBlackInOneFill)
{
    // The software renderer blends the translucent background over black;
    // the root's one opaque fill gives those pixels, and fills once.
    ui::ViewComp root("View Component");
    root.setSize(40, 30);
    juce::Image painted(juce::Image::ARGB, 40, 30, true, juce::SoftwareImageType());
    int fills = 0;
    {
        guitest::FillCountingRenderer renderer(painted);
        juce::Graphics g(renderer);
        root.paint(g);
        fills = renderer.Fills();
    }
    juce::Image overBlack(juce::Image::ARGB, 40, 30, true, juce::SoftwareImageType());
    {
        juce::Graphics g(overBlack);
        g.fillAll(juce::Colours::black);
        g.fillAll(juce::Colour(0xEE2A2A2Au));
    }
    EXPECT_EQ(fills, 1);
    for (const auto& p : {juce::Point<int>(0, 0), juce::Point<int>(20, 15), juce::Point<int>(39, 29)})
    {
        EXPECT_EQ(painted.getPixelAt(p.x, p.y).getARGB(), overBlack.getPixelAt(p.x, p.y).getARGB()) << p.toString();
    }
}

/** A root over the built tree's boxes: its own paint is the background,
    less what LeaveOutOpaqueFillsAbove takes out when asked to. */
class OpaqueFillsRoot : public juce::Component
{
public:
    bool mLeaveOut = false;
    int mTaken = -1;

    void paint(juce::Graphics& g) override
    {
        if (mLeaveOut)
            mTaken = ui::ViewComp::LeaveOutOpaqueFillsAbove(*this, g);
        g.fillAll(juce::Colour(0xFF272727u));
    }
};

using RootViewOpaqueFillsTest = ViewsFixture;

TEST_F(RootViewOpaqueFillsTest, TheBackgroundUnderOpaqueBoxesIsLeftOutWithEveryPixelTheSame)
{
    ASSERT_TRUE(Build("opaque-fills.xml"));
    juce::Component* cover = mRoot->FindChild("cover", true);
    juce::Component* faded = mRoot->FindChild("faded", true);
    juce::Component* turned = mRoot->FindChild("turned", true);
    ASSERT_NE(cover, nullptr);
    ASSERT_NE(faded, nullptr);
    ASSERT_NE(turned, nullptr);
    OpaqueFillsRoot root;
    root.setSize(400, 300);
    while (mRoot->getNumChildComponents() > 0)
        root.addAndMakeVisible(mRoot->getChildComponent(0));
    // The toolkit takes a component marked opaque out of the clips of those
    // it covers; a translucent holder paints its subtree in a layer.
    cover->setOpaque(true);
    faded->setAlpha(0.5f);
    // Painted in a space of its own: its box shows beside where it lies.
    turned->setTransform(juce::AffineTransform::translation(100.0f, 0.0f));

    const auto paint = [&root](bool leaveOut) {
        juce::Image image(juce::Image::ARGB, 400, 300, true, juce::SoftwareImageType());
        root.mLeaveOut = leaveOut;
        juce::Graphics g(image);
        root.paintEntireComponent(g, false);
        return image;
    };
    const juce::Image plain = paint(false);
    const juce::Image leftOut = paint(true);
    // framed, square, cut (short of its holder's edge), cover and round; not
    // the translucent box, the tinted frame, the gradient, the covered one,
    // the one in the faded holder, the one in the moved holder, the one
    // with an effect nor the button (a widget paints its own way).
    EXPECT_EQ(root.mTaken, 5);
    int differing = 0;
    std::string first;
    for (int y = 0; y < 300; ++y)
        for (int x = 0; x < 400; ++x)
            if (plain.getPixelAt(x, y).getARGB() != leftOut.getPixelAt(x, y).getARGB() && differing++ == 0)
                first = std::to_string(x) + "," + std::to_string(y);
    EXPECT_EQ(differing, 0) << "first at " << first;

    // Nothing showing: nothing taken out.
    for (juce::Component* child : root.getChildren())
        child->setVisible(false);
    paint(true);
    EXPECT_EQ(root.mTaken, 0);
}

TEST(RootViewHighlight, RepaintHighlightTintsOnlyWhenSwitchedOn)
{
    ui::ViewComp root("View Component");
    root.setSize(40, 30);
    const auto centre = [&root] {
        return root.createComponentSnapshot(root.getLocalBounds()).getPixelAt(20, 15).getARGB();
    };
    const juce::uint32 plain = centre();
    EXPECT_NEAR(juce::Colour(plain).getRed(), 0x2A, 3);
    root.SetHighlighted(true); // the component highlight is not the root's
    EXPECT_EQ(centre(), plain);
    root.SetRepaintHighlight(true);
    EXPECT_NE(centre(), plain);
}
} // namespace
} // namespace viewstest
