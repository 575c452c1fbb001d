// The in-place editor of the composed text sliders: a long still press opens
// it, a short or moved press does not; it takes digits, the minus sign and
// the point only, and Return writes the typed value as one host edit. A
// slider deleted before its deferred desktop listener registration runs is
// not touched by it, and a kept one hears a press elsewhere and closes.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "KnobAndStripFixture.h"
#include "RepaintCounter.h"

#include "widgets/sliders/Sliders.h"
#include "widgets/sliders/views/TextSlider.h"

#include <string>
#include <vector>

namespace
{
using namespace knobstest;
using TextSliderCompositionTest = KnobAndStripFixture;

/** Types whose press is not taken by a feature (a fader jumps at a press). */
const std::vector<std::string> kEditedTypes = {"",           "feedback",    "ghost",  "magnetic",
                                               "modulation", "discretized", "double", "customreset",
                                               "autofade",   "parametersum"};

std::string TextElement(const std::string& type, const std::string& title, const std::string& extra)
{
    std::string text = "<textslider title=\"" + title + "\" param=\"Volume\" w=\"80\" h=\"24\" fader-size=\"8\"";
    if (!type.empty())
        text += " type=\"" + type + "\"";
    return text + extra + ">" + kFeatureParams + "</textslider>";
}

TEST_F(TextSliderCompositionTest, ALongStillPressOpensTheEditorAndReturnWritesTheTypedValueAsOneHostEdit)
{
    for (const std::string& type : kEditedTypes)
    {
        SCOPED_TRACE("'" + type + "'");
        ASSERT_TRUE(BuildComponents(TextElement(type, "T", R"( x="10" y="10" show-text-editor-on-click="1")")))
            << mModel->GetBuildError();
        auto& slider = Built<lib::TextSlider>("T");
        juce::ComponentPeer& peer = ShowInWindow();
        const juce::Point<float> centre = slider.getBounds().getCentre().toFloat();

        // A short press, then a long one that moves: no editor.
        Pointer(peer, centre, true);
        Pointer(peer, centre, false);
        Pump(20);
        EXPECT_FALSE(slider.IsEditing());
        Pointer(peer, centre, true);
        mTime += 200;
        Pointer(peer, centre.translated(0.0f, -6.0f), true);
        Pointer(peer, centre.translated(0.0f, -6.0f), false);
        Pump(20);
        EXPECT_FALSE(slider.IsEditing());

        // A still press of at least 134 ms shows the editor at its release.
        Pointer(peer, centre, true);
        mTime += 120;
        Pointer(peer, centre, false);
        Pump(20);
        ASSERT_TRUE(slider.IsEditing());
        EXPECT_TRUE(slider.GetEditor().isVisible());

        // Only digits, the minus sign and the point are taken.
        juce::TextEditor& editor = slider.GetEditor();
        for (const juce::juce_wchar c : {'0', 'x', '.', 'a', '6', ' '})
            editor.keyPressed(juce::KeyPress(c, 0, c));
        EXPECT_EQ(editor.getText().toStdString(), "0.6");
        mCalls.clear();
        editor.keyPressed(juce::KeyPress(juce::KeyPress::returnKey));
        Pump(30);
        EXPECT_EQ(Kinds(kVolume), std::vector<std::string>{"set"});
        ASSERT_EQ(mCalls.size(), 1u);
        EXPECT_NEAR(mCalls.front().mValue, 0.6f, 1e-5f);
        EXPECT_FALSE(slider.IsEditing());
        mRoot->removeFromDesktop();
    }
}

TEST_F(TextSliderCompositionTest, AFirstDigitTypedAfterAPressOpensTheEditorAndEscapeWritesNothing)
{
    ASSERT_TRUE(BuildComponents(TextElement("magneticmodfader", "T", R"( x="10" y="10")"))) << mModel->GetBuildError();
    auto& slider = Built<lib::TextSlider>("T");
    juce::ComponentPeer& peer = ShowInWindow();
    const juce::Point<float> centre = slider.getBounds().getCentre().toFloat();
    Pointer(peer, centre, true);
    Pointer(peer, centre, false);
    Pump(20);
    ASSERT_TRUE(slider.IsArmed());
    EXPECT_FALSE(slider.IsEditing());

    // A letter ends the armed state; after a new press a digit opens the editor.
    slider.keyPressed(juce::KeyPress('q', 0, 'q'));
    EXPECT_FALSE(slider.IsArmed());
    Pointer(peer, centre, true);
    Pointer(peer, centre, false);
    Pump(20);
    ASSERT_TRUE(slider.IsArmed());
    slider.keyPressed(juce::KeyPress('-', 0, '-'));
    Pump(30);
    ASSERT_TRUE(slider.IsEditing());
    EXPECT_EQ(slider.GetEditor().getText().toStdString(), "-");

    mCalls.clear();
    slider.GetEditor().keyPressed(juce::KeyPress(juce::KeyPress::escapeKey));
    Pump(30);
    EXPECT_FALSE(slider.IsEditing());
    EXPECT_TRUE(Kinds(kVolume).empty());
}

TEST_F(TextSliderCompositionTest, ASliderDeletedBeforeItsDeferredListenerRegistrationIsNotTouched)
{
    juce::ComponentPeer& peer = ShowInWindow();
    lib::ISliderAttribute settings;
    for (const std::string& type : kEditedTypes)
    {
        SCOPED_TRACE("'" + type + "'");
        std::unique_ptr<lib::ISlider> slider =
            lib::CreateSliderFromNames("textslider", type, settings, "Gone", mModel.get(), {kVolume});
        ASSERT_NE(slider, nullptr);
        mRoot->addAndMakeVisible(*slider);
        slider->setBounds(10, 10, 80, 24);
        Pointer(peer, {50.0f, 22.0f}, true);
        Pointer(peer, {50.0f, 22.0f}, false);
        // The registration is still queued; the slider goes first. Were it
        // touched, the sanitizer would stop the test here.
        slider.reset();
        Pump(30);
    }

    // A kept slider is registered once the queue has run: a press on
    // another component reaches it and closes its editor.
    ASSERT_TRUE(BuildComponents(TextElement("", "T", R"( x="10" y="10" show-text-editor-on-click="1")")))
        << mModel->GetBuildError();
    auto& kept = Built<lib::TextSlider>("T");
    juce::ComponentPeer& shown = ShowInWindow();
    const juce::Point<float> centre = kept.getBounds().getCentre().toFloat();
    Pointer(shown, centre, true);
    mTime += 120;
    Pointer(shown, centre, false);
    Pump(30);
    ASSERT_TRUE(kept.IsEditing());
    Pointer(shown, {300.0f, 200.0f}, true);
    Pointer(shown, {300.0f, 200.0f}, false);
    Pump(20);
    EXPECT_FALSE(kept.IsEditing());
}
TEST_F(TextSliderCompositionTest, APressOnTheValueTextKeepsTheFeaturesOutUntilTheNextPress)
{
    ASSERT_TRUE(BuildComponents(TextElement("double", "T", R"( x="10" y="10" kbd-editable="0")")))
        << mModel->GetBuildError();
    auto& slider = Built<lib::TextSlider>("T");
    juce::ComponentPeer& peer = ShowInWindow();
    const juce::ModifierKeys shifted(juce::ModifierKeys::leftButtonModifier | juce::ModifierKeys::shiftModifier);
    const auto shiftDrag = [&](juce::Point<float> at) {
        mCalls.clear();
        const auto pointer = [&](float up, juce::ModifierKeys mods) {
            mTime += 20;
            // The toolkit takes the keys from its current modifiers.
            juce::ModifierKeys::currentModifiers = mods;
            peer.handleMouseEvent(juce::MouseInputSource::InputSourceType::mouse, at.translated(0.0f, -up), mods,
                                  juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation,
                                  mTime);
        };
        for (const float up : {0.0f, 10.0f, 20.0f})
            pointer(up, shifted);
        pointer(20.0f, juce::ModifierKeys(juce::ModifierKeys::shiftModifier));
        juce::ModifierKeys::currentModifiers = juce::ModifierKeys();
        Pump(10);
    };
    // Off the text a Shift drag goes to the secondary parameter; on the text
    // no feature is asked and the drag moves the main one.
    const juce::Point<float> onText = slider.getBounds().getCentre().toFloat();
    shiftDrag({12.0f, 22.0f});
    EXPECT_TRUE(slider.FeaturesHandleMouse());
    EXPECT_FALSE(Performed(kPan).empty());
    EXPECT_TRUE(Performed(kVolume).empty());
    shiftDrag(onText);
    EXPECT_FALSE(slider.FeaturesHandleMouse());
    EXPECT_TRUE(Performed(kPan).empty());
    EXPECT_FALSE(Performed(kVolume).empty());
}
TEST_F(TextSliderCompositionTest, TheGhostIsABarFromTheCentreTowardTheStoredValue)
{
    ASSERT_TRUE(BuildComponents(R"(<textslider title="G" param="Volume" type="ghost" w="200" h="40"
                                               ghost-color="FFFF0000"/>)"))
        << mModel->GetBuildError();
    auto& slider = Built<lib::TextSlider>("G");
    dynamic_cast<ModelController&>(slider.Controller(-1)).Change(0.5f);
    const auto redAt = [&slider](int x) {
        const juce::Colour pixel = PixelOf(slider, {static_cast<float>(x), 36.0f});
        return pixel.getRed() > 200 && pixel.getGreen() < 50 && pixel.getAlpha() > 200;
    };
    struct Case
    {
        float mStored;
        std::vector<int> mLit;
        std::vector<int> mDark;
    };
    // A length of 0.3 covers 0.3 of the half width less a pixel: 29.7 pixels.
    for (const Case& c : {Case{0.8f, {102, 115, 128}, {60, 85, 135}}, Case{0.2f, {72, 85, 98}, {65, 115, 140}},
                          Case{-1.0f, {}, {50, 85, 115, 150}}})
    {
        slider.SetStoredValue(c.mStored);
        for (const int x : c.mLit)
            EXPECT_TRUE(redAt(x)) << c.mStored << " at " << x;
        for (const int x : c.mDark)
            EXPECT_FALSE(redAt(x)) << c.mStored << " at " << x;
    }
}
using compositionstest::RepaintCounter;

TEST_F(TextSliderCompositionTest, ANewValueRewritesTheTextAndAnUnchangedOneRepaintsNothing)
{
    const std::vector<std::string> types = {"", "fader", "ghost", "double", "magnetic", "discretized"};
    std::string components;
    for (std::size_t index = 0; index < types.size(); ++index)
        components += TextElement(types[index], "T" + std::to_string(index), R"( unit="dB" display-unit="1")");
    ASSERT_TRUE(BuildComponents(components)) << mModel->GetBuildError();
    for (std::size_t index = 0; index < types.size(); ++index)
    {
        SCOPED_TRACE("'" + types[index] + "'");
        auto& slider = Built<lib::TextSlider>("T" + std::to_string(index));
        EXPECT_EQ(slider.GetText(), "0.250 dB");
        auto* counter = new RepaintCounter;
        slider.setCachedComponentImage(counter);
        dynamic_cast<ModelController&>(slider.Controller(-1)).Change(0.4f);
        EXPECT_EQ(slider.GetText(), "0.400 dB");
        EXPECT_GE(counter->mRepaints, 1);
        counter->mRepaints = 0;
        slider.UpdateViewFromModel(0);
        slider.UpdateViewFromModel(-1);
        EXPECT_EQ(counter->mRepaints, 0);
        EXPECT_EQ(slider.GetText(), "0.400 dB");
        slider.setCachedComponentImage(nullptr);
    }
}
TEST_F(TextSliderCompositionTest, EveryTypesMapHoldsTheTextSlidersEntriesAndItsType)
{
    ASSERT_TRUE(BuildComponents(TextElement("magneticmodfader", "M", "") + TextElement("magnetic", "G", "")))
        << mModel->GetBuildError();
    const auto& modFader = Built<lib::TextSlider>("M").GetAttributesMap();
    const auto& magnetic = Built<lib::TextSlider>("G").GetAttributesMap();
    EXPECT_NE(&modFader, &magnetic);
    const auto has = [](const lib::DeclarativeUI::AttributesMap& map, const char* name) {
        bool found = false;
        map.ForEachEntry([&](const std::string& entry, const auto&) { found = found || entry == name; });
        return found;
    };
    for (const auto* map : {&modFader, &magnetic})
    {
        EXPECT_EQ(map->GetTypeName(), "textslider");
        for (const char* name : {"display-mapping", "display-unit", "unit", "precision-displayed", "adapt-precision",
                                 "span-height", "rounded-span", "value-marker", "type"})
            EXPECT_TRUE(has(*map, name)) << name;
    }
    EXPECT_TRUE(has(modFader, "fader-size"));
    EXPECT_FALSE(has(magnetic, "fader-size"));
}
} // namespace
