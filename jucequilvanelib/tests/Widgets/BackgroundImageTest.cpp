// The background image of a component, seen in its snapshot: a bitmap
// stretched over the bounds, a vector image through its drawable, the
// state's image while the pointer is over the component or it is disabled,
// and buttons that draw their background image exactly once.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "../Images/ImagesTestSupport.h"
#include "ControlsFixture.h"

#include "widgets/buttons/Button.h"
#include "widgets/buttons/common/IButton.h"
#include "widgets/sliders/IUncontrolledSlider.h"

#include <cstdlib>
#include <fstream>
#include <string>

namespace
{
using namespace widgetstest;
using Quilvane::JuceQuilvaneLib::Button;
using Quilvane::JuceQuilvaneLib::IButton;
using Quilvane::JuceQuilvaneLib::IUncontrolledSlider;

/** Equal within the rounding of premultiplied half-transparent pixels. */
::testing::AssertionResult Close(juce::Colour actual, juce::Colour expected)
{
    return ColoursNear(actual, expected, 6);
}

class BackgroundImageTest : public ControlsFixture
{
protected:
    BackgroundImageTest()
        : mFolder(testsupport::FreshScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name()))
    {
    }

    /** A PNG of one colour in the scratch folder; its full path. */
    std::string Png(const std::string& name, int width, int height, juce::uint32 argb)
    {
        const std::string path = mFolder + "/" + name;
        EXPECT_TRUE(imagestest::WritePng(path, {width, height, argb})) << path;
        return path;
    }

    /** A plain component of that size on the root, shown. */
    ui::SmartComponent& Plain(const std::string& name, int x, int y, int w, int h)
    {
        auto component = std::make_unique<ui::SmartComponent>(name);
        component->setBounds(x, y, w, h);
        ui::SmartComponent& made = *component;
        mRoot->addAndMakeVisible(made);
        mRoot->AdoptChild(std::move(component));
        return made;
    }

    std::string mFolder;
};

TEST_F(BackgroundImageTest, ABitmapIsStretchedOverTheWholeComponent)
{
    // Four colours in the corners of a 2 x 2 picture land in the quarters of 40 x 20.
    juce::Image picture(juce::Image::ARGB, 2, 2, true);
    picture.setPixelAt(0, 0, juce::Colour(0xFFFF0000u));
    picture.setPixelAt(1, 0, juce::Colour(0xFF00FF00u));
    picture.setPixelAt(0, 1, juce::Colour(0xFF0000FFu));
    picture.setPixelAt(1, 1, juce::Colour(0xFFFFFFFFu));
    const std::string path = mFolder + "/quarters.png";
    {
        juce::FileOutputStream out{juce::File(path)};
        juce::PNGImageFormat png;
        ASSERT_TRUE(out.openedOk() && png.writeImageToStream(picture, out));
    }
    ui::SmartComponent& component = Plain("Quarters", 0, 0, 40, 20);
    EXPECT_TRUE(Snapshot(component).getPixelAt(20, 10).isTransparent()); // nothing before the key is set
    ASSERT_TRUE(component.GetImages().SetImageAttribute("bg-image", path));
    const juce::Image shot = Snapshot(component);
    EXPECT_TRUE(Close(shot.getPixelAt(2, 1), juce::Colour(0xFFFF0000u)));
    EXPECT_TRUE(Close(shot.getPixelAt(37, 1), juce::Colour(0xFF00FF00u)));
    EXPECT_TRUE(Close(shot.getPixelAt(2, 18), juce::Colour(0xFF0000FFu)));
    EXPECT_TRUE(Close(shot.getPixelAt(37, 18), juce::Colour(0xFFFFFFFFu)));
}

TEST_F(BackgroundImageTest, AVectorImageIsDrawnThroughItsDrawable)
{
    // The left half of the picture is green: stretched over 40 x 20 it covers x < 20.
    const std::string path = mFolder + "/half.svg";
    std::ofstream(path) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10" viewBox="0 0 10 10">)"
                        << R"(<rect x="0" y="0" width="5" height="10" fill="#00ff00"/></svg>)";
    ui::SmartComponent& component = Plain("Vector", 0, 0, 40, 20);
    ASSERT_TRUE(component.GetImages().SetImageAttribute("bg-image", path));
    const juce::Image shot = Snapshot(component);
    EXPECT_TRUE(Close(shot.getPixelAt(3, 10), juce::Colour(0xFF00FF00u)));
    EXPECT_TRUE(Close(shot.getPixelAt(16, 10), juce::Colour(0xFF00FF00u)));
    EXPECT_TRUE(shot.getPixelAt(24, 10).isTransparent());
    EXPECT_TRUE(shot.getPixelAt(37, 10).isTransparent());
}

TEST_F(BackgroundImageTest, ThePointerAndTheEnablementChooseTheImage)
{
    const juce::Colour normal(0xFFFF0000u);
    const juce::Colour hover(0xFF00FF00u);
    const juce::Colour disabled(0xFF0000FFu);
    ui::SmartComponent& component = Plain("States", 50, 50, 40, 30);
    ASSERT_TRUE(component.GetImages().SetImageAttribute("bg-image", Png("normal.png", 4, 3, normal.getARGB())));
    juce::ComponentPeer& peer = ShowInWindow();
    // The toolkit's hover test reads the real pointer: the server's pointer is
    // moved there, then the window is told of the move.
    const auto moveTo = [&](float x, float y) {
        juce::Desktop::getInstance().getMainMouseSource().setScreenPosition(
            mRoot->localPointToGlobal(juce::Point<float>(x, y)));
        Pointer(peer, {x, y}, false);
        juce::MessageManager::getInstance()->runDispatchLoopUntil(30);
    };
    const auto centre = [&] { return Snapshot(component).getPixelAt(20, 15); };

    // Without the state images the normal one shows in every state.
    moveTo(70.0f, 65.0f);
    ASSERT_TRUE(component.IsHovered());
    EXPECT_EQ(component.GetCurrentImageName(), "bg-image");
    EXPECT_TRUE(Close(centre(), normal));
    component.setEnabled(false);
    EXPECT_EQ(component.GetCurrentImageName(), "bg-image");
    component.setEnabled(true);

    ASSERT_TRUE(component.GetImages().SetImageAttribute("bg-image-hover", Png("hover.png", 4, 3, hover.getARGB())));
    ASSERT_TRUE(
        component.GetImages().SetImageAttribute("disable-bg-image", Png("disabled.png", 4, 3, disabled.getARGB())));
    EXPECT_EQ(component.GetCurrentImageName(), "bg-image-hover");
    EXPECT_TRUE(Close(centre(), hover));
    moveTo(300.0f, 250.0f);
    ASSERT_FALSE(component.IsHovered());
    EXPECT_EQ(component.GetCurrentImageName(), "bg-image");
    EXPECT_TRUE(Close(centre(), normal));

    // Disabled wins over hovered, also when an ancestor is the disabled one.
    moveTo(70.0f, 65.0f);
    mRoot->setEnabled(false);
    EXPECT_EQ(component.GetCurrentImageName(), "disable-bg-image");
    EXPECT_TRUE(Close(centre(), disabled));
    mRoot->setEnabled(true);
    component.SetForcedHover(true);
    moveTo(300.0f, 250.0f);
    EXPECT_TRUE(Close(centre(), hover));
}

/** A plain component that counts its paints. */
class CountedPaints : public ui::SmartComponent
{
public:
    CountedPaints() : SmartComponent("Counted") {}
    void paint(juce::Graphics& g) override
    {
        ++mPaints;
        SmartComponent::paint(g);
    }
    int mPaints = 0;
};

TEST_F(BackgroundImageTest, AHoverImageRepaintsTheComponentWhenThePointerComesOver)
{
    CountedPaints component;
    component.setBounds(50, 50, 40, 30);
    mRoot->addAndMakeVisible(component);
    ASSERT_TRUE(component.GetImages().SetImageAttribute("bg-image", Png("normal.png", 4, 3, 0xFFFF0000u)));
    ASSERT_TRUE(component.GetImages().SetImageAttribute("bg-image-hover", Png("hover.png", 4, 3, 0xFF00FF00u)));
    juce::ComponentPeer& peer = ShowInWindow();
    // Waits (generously) for the window to paint the component again.
    const auto repaintedAfter = [&](float x, float y) {
        juce::Desktop::getInstance().getMainMouseSource().setScreenPosition(
            mRoot->localPointToGlobal(juce::Point<float>(x, y)));
        Pointer(peer, {x, y}, false);
        const int before = component.mPaints;
        for (int i = 0; i < 250 && component.mPaints == before; ++i)
            juce::MessageManager::getInstance()->runDispatchLoopUntil(20);
        return component.mPaints > before;
    };
    EXPECT_TRUE(repaintedAfter(70.0f, 65.0f)) << "entering";
    EXPECT_TRUE(component.IsHovered());
    EXPECT_TRUE(repaintedAfter(300.0f, 250.0f)) << "leaving";
    mRoot->removeChildComponent(&component);
}

TEST_F(BackgroundImageTest, ButtonsDrawTheirBackgroundImageOnce)
{
    // Half-transparent white over nothing: alpha 0x80 once, 0xC0 when drawn twice.
    const std::string half = Png("half.png", 8, 8, 0x80FFFFFFu);
    const juce::Colour once(0x80FFFFFFu);

    ASSERT_TRUE(BuildText(R"(<ibutton title="Toggle" x="0" y="0" w="40" h="20" bg-image=")" + half + R"("/>)"))
        << mBuilder->GetBuildError();
    IButton& ibutton = BuiltAs<IButton>("Toggle");
    EXPECT_TRUE(Close(Snapshot(ibutton).getPixelAt(20, 10), once));
    ibutton.SetToggleState(true); // no active image: the off image stays
    EXPECT_TRUE(Close(Snapshot(ibutton).getPixelAt(20, 10), once));
    ibutton.SetToggleState(false);
    ibutton.SetForcedHover(true);
    EXPECT_TRUE(Close(Snapshot(ibutton).getPixelAt(20, 10), once));

    Button button("Icon", true);
    button.setSize(40, 20);
    ASSERT_TRUE(button.GetImages().SetImageAttribute("bg-image", half));
    EXPECT_TRUE(Close(Snapshot(button).getPixelAt(20, 10), once));
}

TEST_F(BackgroundImageTest, AnIButtonShowsItsActiveImagesByState)
{
    const std::string off = Png("off.png", 4, 2, 0xFFFF0000u);
    const std::string on = Png("on.png", 4, 2, 0xFF00FF00u);
    const std::string onHover = Png("onhover.png", 4, 2, 0xFF0000FFu);
    const std::string offHover = Png("offhover.png", 4, 2, 0xFFFFFF00u);
    ASSERT_TRUE(BuildText(R"(<ibutton title="Lamp" x="0" y="0" w="40" h="20" bg-image=")" + off +
                          R"(" bg-image-hover=")" + offHover + R"(" active-bg-image=")" + on +
                          R"(" hover-active-bg-image=")" + onHover + R"("/>)"))
        << mBuilder->GetBuildError();
    IButton& button = BuiltAs<IButton>("Lamp");
    struct Case
    {
        bool mOn;
        bool mHover;
        const char* mKey;
        juce::uint32 mArgb;
    };
    for (const Case c :
         {Case{false, false, "bg-image", 0xFFFF0000u}, Case{false, true, "bg-image-hover", 0xFFFFFF00u},
          Case{true, false, "active-bg-image", 0xFF00FF00u}, Case{true, true, "hover-active-bg-image", 0xFF0000FFu}})
    {
        button.SetToggleState(c.mOn);
        button.SetForcedHover(c.mHover);
        EXPECT_EQ(button.GetCurrentImageName(), c.mKey);
        EXPECT_TRUE(Close(Snapshot(button).getPixelAt(20, 10), juce::Colour(c.mArgb))) << c.mKey;
    }
}
TEST_F(BackgroundImageTest, AVectorButtonImageIsFittedAndDrawnInTheTextColour)
{
    // A black square: kept square and centred in 40 x 20, so it covers 10 <= x < 30.
    const std::string path = mFolder + "/square.svg";
    std::ofstream(path) << R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10" viewBox="0 0 10 10">)"
                        << R"(<rect x="0" y="0" width="10" height="10" fill="#000000"/></svg>)";
    Button button("Vector", true);
    button.setSize(40, 20);
    ASSERT_TRUE(button.GetImages().SetImageAttribute("img-off", path));
    for (const juce::uint32 text : {0xFF00FF00u, 0xFFFF0000u}) // the art is black again after each paint
    {
        button.GetDrawable().SetTextColour(juce::Colour(text));
        const juce::Image shot = Snapshot(button);
        EXPECT_TRUE(Close(shot.getPixelAt(20, 10), juce::Colour(text)));
        EXPECT_TRUE(shot.getPixelAt(4, 10).isTransparent());
        EXPECT_TRUE(shot.getPixelAt(35, 10).isTransparent());
    }
}
/** A horizontal bar that keeps its value in the base's field. */
class BarOfItsOwn : public IUncontrolledSlider
{
public:
    BarOfItsOwn() : IUncontrolledSlider("Bar") {}
    float GetValue() const override { return mValue; }
    void SetValue(float value) override { mValue = value; }
};

TEST_F(BackgroundImageTest, AnUncontrolledSliderDrawsItsBarOverTheBackgroundImage)
{
    BarOfItsOwn bar;
    bar.setSize(40, 20);
    bar.SetValue(0.5f);
    ASSERT_TRUE(bar.GetImages().SetImageAttribute("bg-image", Png("half.png", 8, 8, 0x80FFFFFFu)));
    const juce::Image shot = Snapshot(bar);
    EXPECT_TRUE(Close(shot.getPixelAt(10, 10), juce::Colour(0xFF00FFFFu))) << "the bar covers the image";
    EXPECT_TRUE(Close(shot.getPixelAt(30, 10), juce::Colour(0x80FFFFFFu))) << "the image once beside the bar";
}
} // namespace
