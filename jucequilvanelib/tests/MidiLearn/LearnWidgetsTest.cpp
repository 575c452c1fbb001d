// MIDI learn on the rest of the controls, read from their snapshots and
// driven by real pointer events: the circular and modulable buttons, the
// double, hoverable and joystick controls, the soft image knob's centre
// image, the sliding knob's ring and the text slider are tinted blue-violet
// without an assignment and red with one, show nothing outside learn or when
// disabled, and their presses, drags and double-clicks edit nothing while
// learn holds their parameter. The features paint their ranges, markers and
// handles over the learn colour of the parameter they show, and a fader's
// jump to the pointer waits for learn to end.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "LearnFixture.h"
#include "../Images/ImagesTestSupport.h"

#include "widgets/common/ModulationManagerDest.h"
#include "widgets/sliders/common/ISlider.h"

#include <functional>
#include <string>
#include <vector>

namespace learnwidgetstest
{
using namespace midilearntest;

const juce::Colour kNone(lib::MidiAssignable::kNoTint);

unsigned Numbered(unsigned index)
{
    return kFirstNumbered + index;
}

/** Controls of four kinds, on the parameters "Param10" to "Param18". */
const char* const kBoundControls = R"(
    <circularbutton title="C" param="Param10" x="10" y="10" w="40" h="20" bg-color="FF202020"/>
    <modbutton title="M" param="Param13" x="60" y="10" w="40" h="20" bg-color="FF202020">
      <params param="Param11"/><params param="Param12"/></modbutton>
    <double_knob title="D" param="Param14" unbounded-drag="0" x="110" y="10" w="40" h="40">
      <multiple_params param="Param15"/></double_knob>
    <joystick title="J" param="Param17" image="dial_5.qstr" x="210" y="10" w="40" h="40">
      <multiple_params param="Param18"/></joystick>)";

class LearnWidgetsTest : public LearnFixture
{
protected:
    /** A folder with the five-frame strip "dial_5.qstr" and a 10 x 10 green
        "centre.png", which the builder's images are read from. */
    std::string ImageFolder()
    {
        const std::string folder = testsupport::FreshScratchFolder("midilearn-widgets");
        EXPECT_TRUE(imagestest::MakeStrip(folder, "frame", imagestest::FiveRedFrames(), folder + "/dial_5.qstr"));
        EXPECT_TRUE(imagestest::WritePng(folder + "/centre.png", {10, 10, 0xFF00C000u}));
        Quilvane::Resources::GetInstance()->SetResourcesFolder(folder + "/");
        return folder + "/";
    }

    /** How many pixels of `on` show `off` under the tint, where the tint changes it. */
    static int TintedPixels(const juce::Image& off, const juce::Image& on, juce::Colour tint)
    {
        int tinted = 0;
        for (int y = 0; y < off.getHeight(); ++y)
            for (int x = 0; x < off.getWidth(); ++x)
            {
                const juce::Colour before = off.getPixelAt(x, y);
                const juce::Colour expected = before.overlaidWith(tint);
                if (!Near(before, expected) && Near(on.getPixelAt(x, y), expected))
                    ++tinted;
            }
        return tinted;
    }

    static bool SameImage(const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt(x, y) != b.getPixelAt(x, y))
                    return false;
        return true;
    }

    /** A real pointer pressed at `from` with the modifiers, moved in two
        steps to `to` and released there (a click when they are equal). */
    void Press(juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys mods = {})
    {
        juce::ComponentPeer& peer = *mRoot->getPeer();
        mTime += 1000; // no double-click with the press before
        const juce::ModifierKeys down = mods.withFlags(juce::ModifierKeys::leftButtonModifier);
        for (const auto& [step, pressed] :
             {std::pair<float, bool>{0.0f, true}, {0.5f, true}, {1.0f, true}, {1.0f, false}})
        {
            // The toolkit takes the keys from its current modifiers.
            juce::ModifierKeys::currentModifiers = pressed ? down : mods;
            peer.handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, from + (to - from) * step,
                                  pressed ? down : mods, juce::MouseInputSource::defaultPressure,
                                  juce::MouseInputSource::defaultOrientation, mTime += 20);
        }
        juce::ModifierKeys::currentModifiers = {};
    }
    void DoubleClick(juce::Point<float> at)
    {
        juce::ComponentPeer& peer = *mRoot->getPeer();
        mTime += 1000;
        for (int click = 0; click < 2; ++click)
            for (const bool pressed : {true, false})
                peer.handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at,
                                      pressed ? juce::ModifierKeys::leftButtonModifier : juce::ModifierKeys(),
                                      juce::MouseInputSource::defaultPressure,
                                      juce::MouseInputSource::defaultOrientation, mTime += 30);
    }

    FakeController& Param(unsigned id)
    {
        FakeController* controller = mBuilder->Controller(id);
        EXPECT_NE(controller, nullptr) << id;
        return *controller;
    }
};

TEST_F(LearnWidgetsTest, EveryControlIsTintedByItsAssignmentOnlyWhileLearnIsOnAndItIsEnabled)
{
    const std::string folder = ImageFolder();
    ASSERT_TRUE(BuildText(std::string(kBoundControls) + R"(
        <hoverable_knob title="H" param="Param16" image="dial_5.qstr" hover-image="dial_5.qstr"
            x="160" y="10" w="40" h="40"/>
        <softimageknob title="S" param="Param19" center-image="centre.png" center-image-x="15" center-image-y="15"
            center-image-w="10" center-image-h="10" x="10" y="60" w="40" h="40"/>
        <slidingknob title="K" param="Param20" x="60" y="60" w="60" h="60" bg-color="FF404040"
            fg-color="FF808080"/>
        <textslider title="T" param="Param21" x="130" y="60" w="60" h="20" bg-color="FF202020"/>)",
                          folder))
        << mBuilder->GetBuildError();
    struct Widget
    {
        const char* mName;
        /** Pixels at least that take the tint (the shape the control tints). */
        int mTinted;
    };
    const Widget widgets[] = {{"C", 700},  {"M", 700}, {"D", 1400}, {"H", 1400},
                              {"J", 1400}, {"S", 80},  {"K", 300},  {"T", 1000}};
    EXPECT_EQ(mManager.mRecords.GetCount(), 12u);
    for (const Widget& widget : widgets)
    {
        juce::Component& shown = *mBuilder->FindComponent(widget.mName);
        mManager.mRecords.SetMidiLearnModeOn(false);
        mManager.mRecords.ApplyAssignment({-1, -1, -1});
        const juce::Image off = Snapshot(shown);
        for (const auto& [controller, tint] : {std::pair<int, juce::Colour>{-1, kViolet}, {5, kRed}})
        {
            mManager.mRecords.SetMidiLearnModeOn(true);
            mManager.mRecords.ApplyAssignment({-1, controller, 0});
            EXPECT_GE(TintedPixels(off, Snapshot(shown), tint), widget.mTinted) << widget.mName << " in " << Text(tint);
        }
        // A disabled parent hides the learn state: the control looks as outside learn.
        mManager.mRecords.SetMidiLearnModeOn(false);
        mRoot->setEnabled(false);
        const juce::Image disabled = Snapshot(shown);
        mManager.mRecords.SetMidiLearnModeOn(true);
        EXPECT_TRUE(SameImage(disabled, Snapshot(shown))) << widget.mName << " disabled";
        mRoot->setEnabled(true);
        mManager.mRecords.SetMidiLearnModeOn(false);
        EXPECT_TRUE(SameImage(off, Snapshot(shown))) << widget.mName << " after learn";
    }
    mRoot.reset();
    EXPECT_EQ(mManager.mRecords.GetCount(), 0u);
}

TEST_F(LearnWidgetsTest, WhileLearnHoldsTheParameterPressesDragsAndDoubleClicksEditNothing)
{
    const std::string folder = ImageFolder();
    ASSERT_TRUE(BuildText(std::string(kBoundControls) + R"(
        <softbar title="F" type="fader" param="Param22" horizontal="1" unbounded-drag="0" fader-size="10" fader-color="FFFF0000"
            x="10" y="100" w="200" h="20"/>)",
                          folder))
        << mBuilder->GetBuildError();
    ShowInWindow();
    const juce::ModifierKeys shift(juce::ModifierKeys::shiftModifier);
    struct Case
    {
        const char* mWhat;
        std::function<void()> mAct;
        unsigned mParam;
    };
    const Case cases[] = {
        {"circular button click",
         [&] {
             Press({30, 20}, {30, 20});
         },
         Numbered(10)},
        {"modulable button click",
         [&] {
             Press({80, 20}, {80, 20});
         },
         Numbered(13)},
        {"double knob drag",
         [&] {
             Press({130, 40}, {130, 10});
         },
         Numbered(14)},
        {"double knob shift-drag",
         [&] {
             Press({130, 40}, {130, 10}, shift);
         },
         Numbered(15)},
        {"joystick drag",
         [&] {
             Press({230, 30}, {250, 30});
         },
         Numbered(17)},
        {"joystick double-click",
         [&] {
             DoubleClick({230, 30});
         },
         Numbered(17)},
        {"fader jump",
         [&] {
             Press({180, 110}, {180, 110});
         },
         Numbered(22)},
    };
    for (const Case& c : cases)
    {
        Param(c.mParam).Change(0.0f);
        mManager.mRecords.SetMidiLearnModeOn(true);
        const std::size_t presses = Param(c.mParam).mPresses.size();
        c.mAct();
        EXPECT_FLOAT_EQ(Param(c.mParam).mValue, 0.0f) << c.mWhat << " during learn";
        // The press still reaches a controller (it selects the parameter).
        if (std::string(c.mWhat).find("shift") == std::string::npos)
        {
            EXPECT_GT(Param(c.mParam).mPresses.size(), presses) << c.mWhat;
        }
        mManager.mRecords.SetMidiLearnModeOn(false);
        c.mAct();
        EXPECT_NE(Param(c.mParam).mValue, 0.0f) << c.mWhat << " after learn";
    }
    mRoot->removeFromDesktop();
}

TEST_F(LearnWidgetsTest, TheFeaturesPaintOverTheLearnColourOfTheParameterTheyShow)
{
    ASSERT_TRUE(BuildText(R"(
        <softbar title="G" type="ghost" param="Param30" horizontal="1" ghost-color="FF00FF00"
            x="10" y="10" w="200" h="20"/>
        <softbar title="Mod" type="modulation" param="Param31" horizontal="1" mod-color="FFFF8000"
            x="10" y="40" w="200" h="20"><multiple_params param="Param32" title="mod-amount"/></softbar>
        <softbar title="Two" type="double" param="Param33" horizontal="1" show-both-params="1" secondary-color="FF0000FF" marker-size="8"
            x="10" y="70" w="200" h="20"><multiple_params param="Param34" title="secondary"/></softbar>
        <softbar title="F" type="fader" param="Param35" horizontal="1" fader-size="10" fader-color="FFFF0000"
            x="10" y="100" w="200" h="20"/>)"))
        << mBuilder->GetBuildError();
    auto& ghost = BuiltAs<lib::ISlider>("G");
    auto& modulation = BuiltAs<lib::ISlider>("Mod");
    auto& two = BuiltAs<lib::ISlider>("Two");
    auto& fader = BuiltAs<lib::ISlider>("F");
    mManager.mRecords.SetMidiLearnModeOn(true);
    // Only the parameter a feature shows is assigned: its colour is red, the slider's own violet.
    for (const unsigned id : {Numbered(32), Numbered(34)})
        mManager.mRecords.ApplyAssignment({static_cast<std::int32_t>(id), 7, 0});

    // The ghost range from 0.2 to 0.8, over the main parameter's learn colour.
    Param(Numbered(30)).Change(0.2f);
    ghost.SetStoredValue(0.8f);
    EXPECT_TRUE(Near(Snapshot(ghost).getPixelAt(120, 10), juce::Colour(0xFF00FF00u).overlaidWith(kViolet)))
        << Text(Snapshot(ghost).getPixelAt(120, 10));

    // The modulation range from 0.2 over the amount (0.5), over the amount's colour.
    Param(Numbered(31)).Change(0.2f);
    Param(Numbered(32)).Change(0.75f);
    dynamic_cast<lib::ModulationManagerDest&>(modulation).SetModulationMode(true);
    EXPECT_TRUE(Near(Snapshot(modulation).getPixelAt(120, 10), juce::Colour(0xFFFF8000u).overlaidWith(kRed)))
        << Text(Snapshot(modulation).getPixelAt(120, 10));

    // The secondary parameter's marker, over the secondary parameter's colour.
    Param(Numbered(34)).Change(0.5f);
    two.UpdateViewFromModel(static_cast<int>(Numbered(34)));
    const juce::Image twoImage = Snapshot(two);
    bool marked = false;
    for (int x = 0; x < twoImage.getWidth() && !marked; ++x)
        marked = Near(twoImage.getPixelAt(x, 10), juce::Colour(0xFF0000FFu).overlaidWith(kRed));
    EXPECT_TRUE(marked);

    // The fader's handle at 0.5, over the main parameter's colour; no tint once learn is off.
    Param(Numbered(35)).Change(0.5f);
    fader.UpdateViewFromModel(static_cast<int>(Numbered(35)));
    EXPECT_TRUE(Near(Snapshot(fader).getPixelAt(100, 10), juce::Colour(0xFFFF0000u).overlaidWith(kViolet)))
        << Text(Snapshot(fader).getPixelAt(100, 10));
    mManager.mRecords.SetMidiLearnModeOn(false);
    EXPECT_TRUE(Near(Snapshot(fader).getPixelAt(100, 10), juce::Colour(0xFFFF0000u)))
        << Text(Snapshot(fader).getPixelAt(100, 10));
}
} // namespace learnwidgetstest
