// The soft bar's mouse zone and hover look: the pointer over the inner
// rectangle is the main parameter's zone, which shows the "hover-color"
// background, the bar's hover colour and the border's hover colour (or, by
// "hover-behavior", the pointer anywhere over the bar); leaving clears the
// zone. The centre line, the handle rectangles and the defaults of a soft bar
// made from code.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "HoverPointer.h"
#include "SliderFixture.h"

#include "DeclarativeUI/Signals.h"
#include "widgets/sliders/Sliders.h"
#include "widgets/sliders/features/WithModulationDisplay.h"
#include "widgets/sliders/views/SoftBar.h"

#include <boost/any.hpp>

#include <string>

namespace
{
using namespace slidertest;
namespace ui = lib::DeclarativeUI;

using SoftBarZonesTest = SliderFixture;

// A vertical bar of 40 x 100 with an inner rectangle of 20 x 100 (x 10 to 30)
// at the value 0.25: the bar fills the inner rectangle's bottom quarter.
constexpr const char* kLook = R"(fg-color="FFFF0000" hover-color="FF0000FF" bar-hover-color="FFFFFF00"
    border="1" border-color="FF00FF00" border-thickness="2" border-hover-color="FFFF00FF")";

TEST_F(SoftBarZonesTest, TheMainParametersZoneShowsTheHoverColours)
{
    ASSERT_TRUE(BuildText(std::string(R"(<softbar title="Zone" param="Volume" w="40" h="100" inner-width="20" )") +
                          kLook + R"(/><softbar title="Anywhere" param="Volume" x="100" w="40" h="100" )" +
                          R"(inner-width="20" hover-behavior="2" )" + kLook + "/>"))
        << mModel->GetBuildError();
    auto& zone = Built<lib::SoftBar>("Zone");
    auto& anywhere = Built<lib::SoftBar>("Anywhere");
    juce::ComponentPeer& peer = ShowInWindow();
    struct Look
    {
        juce::uint32 mBackground, mBar, mBorder;
        bool operator==(const Look& other) const
        {
            return mBackground == other.mBackground && mBar == other.mBar && mBorder == other.mBorder;
        }
    };
    const auto look = [](lib::SoftBar& bar) {
        return Look{PixelOf(bar, {20.0f, 20.0f}).getARGB(), PixelOf(bar, {20.0f, 90.0f}).getARGB(),
                    PixelOf(bar, {10.0f, 50.0f}).getARGB()};
    };
    const Look plain{0x00000000u, 0xFFFF0000u, 0xFF00FF00u};
    const Look lit{0xFF0000FFu, 0xFFFFFF00u, 0xFFFF00FFu};
    const Look litWithoutBorder{0xFF0000FFu, 0xFFFFFF00u, 0xFF00FF00u};
    EXPECT_EQ(look(zone), plain);

    struct Case
    {
        const char* mWhat;
        juce::Point<float> mPointer;
        lib::SoftBar* mBar;
        int mZone;
        Look mLook;
    };
    for (const Case& c : {
             Case{"inner rectangle", {20.0f, 50.0f}, &zone, lib::SoftBar::kMainParameterZone, lit},
             Case{"margin", {3.0f, 50.0f}, &zone, lib::SoftBar::kNoZone, plain},
             Case{"inner rectangle again", {25.0f, 60.0f}, &zone, lib::SoftBar::kMainParameterZone, lit},
             Case{"left", {380.0f, 280.0f}, &zone, lib::SoftBar::kNoZone, plain},
             // Shown anywhere over the bar; the border follows the zone only.
             Case{"margin, hover anywhere", {103.0f, 50.0f}, &anywhere, lib::SoftBar::kNoZone, litWithoutBorder},
             Case{"inner, hover anywhere", {120.0f, 50.0f}, &anywhere, lib::SoftBar::kMainParameterZone, lit},
             Case{"left, hover anywhere", {380.0f, 280.0f}, &anywhere, lib::SoftBar::kNoZone, plain},
         })
    {
        ASSERT_TRUE(controlsmoretest::MovePointerTo(*mRoot, c.mPointer));
        Pointer(peer, c.mPointer, false);
        EXPECT_EQ(c.mBar->GetMouseZone(), c.mZone) << c.mWhat;
        EXPECT_TRUE(look(*c.mBar) == c.mLook) << c.mWhat << ": " << std::hex << look(*c.mBar).mBackground << " "
                                              << look(*c.mBar).mBar << " " << look(*c.mBar).mBorder;
        EXPECT_FALSE(c.mBar->IsValueAreaHovered()) << c.mWhat;
    }
}

TEST_F(SoftBarZonesTest, AFeaturesParameterUnderThePointerIsTheOtherParametersZone)
{
    // While the modulation shows, the pointer over the bar acts on the amount,
    // except over the main parameter's handle when the bar has one.
    ASSERT_TRUE(BuildText(R"(<softbar title="Free" param="Volume" type="modulation" horizontal="1" w="200" h="20"
                                      hover-color="FF0000FF" hover-behavior="1">
                               <multiple_params param="Gain" title="mod-amount"/></softbar>
                             <softbar title="Handle" param="Volume" type="modulation" horizontal="1" y="50" w="200"
                                      h="20" main-param-handle-size="10">
                               <multiple_params param="Gain" title="mod-amount"/></softbar>)"))
        << mModel->GetBuildError();
    auto& free = Built<lib::SoftBar>("Free");
    auto& handle = Built<lib::SoftBar>("Handle");
    for (lib::SoftBar* bar : {&free, &handle})
        dynamic_cast<lib::WithModulationDisplay&>(*bar).SetModulationShown(true);
    juce::ComponentPeer& peer = ShowInWindow();
    const auto moveTo = [&](juce::Point<float> at) {
        ASSERT_TRUE(controlsmoretest::MovePointerTo(*mRoot, at));
        Pointer(peer, at, false);
    };
    // The value 0.25 puts the handle at x 47.5 to 57.5 of the bar.
    struct Case
    {
        const char* mWhat;
        lib::SoftBar* mBar;
        juce::Point<float> mPointer;
        int mZone;
        juce::MouseCursor::StandardCursorType mCursor;
    };
    for (const Case& c : {
             Case{"over the bar",
                  &free,
                  {150.0f, 10.0f},
                  lib::SoftBar::kOtherParameterZone,
                  juce::MouseCursor::LeftRightResizeCursor},
             Case{"over the handle",
                  &handle,
                  {52.0f, 60.0f},
                  lib::SoftBar::kMainParameterZone,
                  juce::MouseCursor::NormalCursor},
             Case{"beside the handle",
                  &handle,
                  {150.0f, 60.0f},
                  lib::SoftBar::kOtherParameterZone,
                  juce::MouseCursor::LeftRightResizeCursor},
         })
    {
        moveTo(c.mPointer);
        EXPECT_EQ(c.mBar->GetMouseZone(), c.mZone) << c.mWhat;
        EXPECT_EQ(c.mBar->IsValueAreaHovered(), c.mZone == lib::SoftBar::kOtherParameterZone) << c.mWhat;
        EXPECT_TRUE(c.mBar->getMouseCursor() == juce::MouseCursor(c.mCursor)) << c.mWhat;
    }
    // "hover-behavior" 1 shows the hover colour in the other parameter's zone.
    moveTo({150.0f, 10.0f});
    EXPECT_EQ(PixelOf(free, {190.0f, 10.0f}).getARGB(), 0xFF0000FFu);
    moveTo({390.0f, 290.0f});
    EXPECT_EQ(free.GetMouseZone(), lib::SoftBar::kNoZone);
    EXPECT_TRUE(free.getMouseCursor() == juce::MouseCursor(juce::MouseCursor::NormalCursor));
}

TEST_F(SoftBarZonesTest, TheCentreLineCrossesTheBarOrItsInnerRectangle)
{
    ASSERT_TRUE(BuildText(R"(<softbar title="Full" param="Volume" w="40" h="100" inner-width="20"
                                      center-color="FF00FFFF" center-thickness="2"/>
                             <softbar title="Inner" param="Volume" x="100" w="40" h="100" inner-width="20"
                                      center-color="FF00FFFF" center-thickness="2" inner-center="1"/>)"))
        << mModel->GetBuildError();
    auto& full = Built<lib::SoftBar>("Full");
    auto& inner = Built<lib::SoftBar>("Inner");
    EXPECT_EQ(PixelOf(full, {3.0f, 50.0f}).getARGB(), 0xFF00FFFFu);
    EXPECT_EQ(PixelOf(full, {20.0f, 50.0f}).getARGB(), 0xFF00FFFFu);
    EXPECT_EQ(PixelOf(inner, {3.0f, 50.0f}).getAlpha(), 0);
    EXPECT_EQ(PixelOf(inner, {20.0f, 50.0f}).getARGB(), 0xFF00FFFFu);

    // The colour slots take hexadecimal ARGB; another text means no colour.
    const auto call = [&full](const std::string& slot, const std::string& text) {
        ui::SignalInfo info;
        ASSERT_TRUE(full.GetSlot(slot, info)) << slot;
        boost::any_cast<ui::SlotFunction<void(const std::string&)>>(info.mObject)(text);
    };
    call("SetCenterColor", "ff00ff00");
    EXPECT_EQ(PixelOf(full, {3.0f, 50.0f}).getARGB(), 0xFF00FF00u);
    call("SetCenterColor", "green");
    EXPECT_EQ(PixelOf(full, {3.0f, 50.0f}).getAlpha(), 0);
    call("SetBorderHoverColor", "80FFFFFF");
    EXPECT_EQ(full.GetAttributesMap().FindAttribute("border-hover-color").mGetter(full).ToColour(), 0x80FFFFFFu);
}

TEST_F(SoftBarZonesTest, HandlesSpanTheWholeBarUnlessAskedForTheInnerRectangle)
{
    ASSERT_TRUE(BuildText(R"(<softbar title="Full" param="Volume" w="40" h="100" inner-width="20"/>
                             <softbar title="Inner" param="Volume" x="100" w="40" h="100" inner-width="20"
                                      full-position="0"/>)"))
        << mModel->GetBuildError();
    EXPECT_EQ(Built<lib::SoftBar>("Full").GetPositionForValue(0.5f, 10.0f, 0.0f),
              juce::Rectangle<float>(0.0f, 45.0f, 40.0f, 10.0f));
    EXPECT_EQ(Built<lib::SoftBar>("Inner").GetPositionForValue(0.5f, 10.0f, 0.0f),
              juce::Rectangle<float>(10.0f, 45.0f, 20.0f, 10.0f));
}

TEST_F(SoftBarZonesTest, TheBackgroundCastsItsShadowEvenWhenClear)
{
    ASSERT_TRUE(BuildText(R"(<softbar title="Shadowed" param="Volume" w="40" h="100" inner-width="20"
                                      bar-drop-shadow="1" bar-drop-shadow-radius="4" bar-drop-shadow-color="FF000000"
                                      bar-drop-shadow-position="background"/>
                             <softbar title="Plain" param="Volume" x="100" w="40" h="100" inner-width="20"/>)"))
        << mModel->GetBuildError();
    // Just left of the inner rectangle (x 10 to 30), above the bar.
    EXPECT_GT(PixelOf(Built<lib::SoftBar>("Shadowed"), {8.0f, 30.0f}).getAlpha(), 0);
    EXPECT_EQ(PixelOf(Built<lib::SoftBar>("Plain"), {8.0f, 30.0f}).getAlpha(), 0);
}

TEST_F(SoftBarZonesTest, TheShadowOffsetsAreMapRowsOfText)
{
    ASSERT_TRUE(BuildText(R"(<softbar title="B" param="Volume" w="40" h="100" bar-drop-shadow="1"
                                      bar-drop-shadow-offset="2,3"/>)"))
        << mModel->GetBuildError();
    auto& bar = Built<lib::SoftBar>("B");
    const ui::AttributesMap& map = bar.GetAttributesMap();
    for (const char* row : {"bar-drop-shadow-offset", "bar-inner-shadow-offset"})
        EXPECT_EQ(map.FindAttribute(row).mDefault.ToString(), "") << row;
    const ui::AttributesMap::Entry& drop = map.FindAttribute("bar-drop-shadow-offset");
    EXPECT_EQ(drop.mGetter(bar).ToString(), "2,3");
    struct Case
    {
        const char* mText;
        const char* mRead;
    };
    for (const Case& c : {Case{"4,-5", "4,-5"}, Case{"2 * 3, 1.9", "6,1"}, Case{"", "0,0"}, Case{"7", "7,0"}})
    {
        drop.mSetter(bar, ui::AttributeValue(std::string(c.mText)));
        EXPECT_EQ(drop.mGetter(bar).ToString(), c.mRead) << c.mText;
    }
    // The inner shadow's row is its own.
    EXPECT_EQ(map.FindAttribute("bar-inner-shadow-offset").mGetter(bar).ToString(), "0,0");
}

TEST_F(SoftBarZonesTest, ASoftBarFromCodeStartsFromItsDefaults)
{
    lib::ISliderAttribute settings;
    for (const char* type : {"", "ghost", "magnetic"})
    {
        std::unique_ptr<lib::ISlider> bar = lib::CreateSliderFromNames("softbar", type, settings, "B", nullptr, {0u});
        ASSERT_NE(bar, nullptr) << type;
        const ui::AttributesMap& map = bar->GetAttributesMap();
        const auto value = [&](const char* name) { return map.FindAttribute(name).mGetter(*bar); };
        EXPECT_TRUE(value("full-position").ToBool()) << type;
        EXPECT_FALSE(value("inner-center").ToBool()) << type;
        EXPECT_FALSE(value("bipolar").ToBool()) << type;
        EXPECT_FALSE(value("reverse-bar-drawing").ToBool()) << type;
        EXPECT_EQ(value("hover-behavior").ToInt(), 0) << type;
        for (const char* colour : {"bar-hover-color", "center-color", "border-hover-color"})
            EXPECT_EQ(value(colour).ToColour(), 0x00FFFFFFu) << type << " " << colour;
        EXPECT_EQ(value("inner-width").ToFloat(), 1.0f) << type;
        EXPECT_EQ(value("span-thickness").ToFloat(), 1.0f) << type;
        // Both shadows shown, of no radius; reading XML turns them off unless asked.
        EXPECT_TRUE(value("bar-drop-shadow").ToBool()) << type;
        EXPECT_TRUE(value("bar-inner-shadow").ToBool()) << type;
        EXPECT_EQ(value("bar-drop-shadow-radius").ToFloat(), 0.0f) << type;
        EXPECT_EQ(dynamic_cast<lib::SoftBar&>(*bar).GetMouseZone(), lib::SoftBar::kNoZone) << type;
    }
    ASSERT_TRUE(BuildText(R"(<softbar title="Xml" param="Volume" w="40" h="100"/>)")) << mModel->GetBuildError();
    auto& xml = Built<lib::SoftBar>("Xml");
    EXPECT_FALSE(xml.GetAttributesMap().FindAttribute("bar-drop-shadow").mGetter(xml).ToBool());
    EXPECT_TRUE(xml.GetAttributesMap().FindAttribute("full-position").mGetter(xml).ToBool());
}
} // namespace
