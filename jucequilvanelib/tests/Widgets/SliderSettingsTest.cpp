// The slider settings read from GUI XML (defaults, style fallback, derived
// values, refused texts), the modifier lists, the value texts with a
// mapping's two precisions, and how a written position reaches the parameter:
// reversed, quantised to the steps of a discrete parameter, with the
// tooltip's template and the slots of the slider.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"
#include "../../../basictools/tests/ValueTextCases.h"

#include "SliderFixture.h"

#include "widgets/sliders/common/ISlider.h"
#include "widgets/sliders/views/SoftBar.h"
#include "widgets/sliders/views/SoftKnob.h"

#include "CException.h"
#include "LinearPotardMapping.h"

#include <boost/any.hpp>

#include <string>
#include <typeinfo>
#include <vector>

namespace
{
using namespace slidertest;
using SliderSettingsTest = SliderFixture;

TEST_F(SliderSettingsTest, AnElementWithoutSettingsHasTheDefaults)
{
    ASSERT_TRUE(BuildText(R"(<slider title="S" param="Volume" horizontal="0"/>)")) << mModel->GetBuildError();
    const lib::ISlider& s = Built<lib::ISlider>("S");
    EXPECT_FALSE(s.IsHorizontal());
    EXPECT_FLOAT_EQ(s.mSensitivity, 0.004f);
    EXPECT_FLOAT_EQ(s.mFineSensitivity, 0.00025f);
    EXPECT_TRUE(s.mFineTune);
    EXPECT_TRUE(s.mUnboundedDrag);
    EXPECT_TRUE(s.mSliderTooltip);
    EXPECT_FALSE(s.mUseWheel);
    EXPECT_FALSE(s.mReverse);
    EXPECT_FALSE(s.mHasCustomMapping);
    EXPECT_FALSE(s.mHoverAnimation);
    EXPECT_EQ(s.mWheelNbItemsOffset, 1);
    EXPECT_EQ(s.mAutomaticResetMs, -1);
    EXPECT_EQ(s.mDragReleasePos, lib::ISliderAttribute::DragReleasePos::Click);
    EXPECT_EQ(s.mSnapToPrecision, lib::SnapToPrecision::All);
}

TEST_F(SliderSettingsTest, SettingsAreReadWithTheirStyleAndDerivedValues)
{
    ASSERT_TRUE(BuildText(R"(<slider title="A" param="Volume" sensitivity="0.008"/>
                             <slider title="B" param="Volume" predefined-style="flat" hover-animation="0.5"/>
                             <slider title="C" param="Volume" mapping-min="-12" mapping-max="12"
                                     snap-to-precision="0" hover-animation="0" drag-release-pos="value"/>)",
                          R"(<predefined-styles><predefined-style title="flat" horizontal="1" reverse="1"
                                 snap-to-precision="main"/></predefined-styles>)"))
        << mModel->GetBuildError();
    const lib::ISlider& a = Built<lib::ISlider>("A");
    EXPECT_FLOAT_EQ(a.mFineSensitivity, 0.0005f);
    const lib::ISlider& b = Built<lib::ISlider>("B");
    EXPECT_TRUE(b.IsHorizontal());
    EXPECT_TRUE(b.mReverse);
    EXPECT_TRUE(b.mHoverAnimation);
    EXPECT_EQ(b.mSnapToPrecision, lib::SnapToPrecision::Main);
    const lib::ISlider& c = Built<lib::ISlider>("C");
    EXPECT_TRUE(c.mHasCustomMapping);
    EXPECT_FLOAT_EQ(c.mMapping.GetValue(0.25f), -6.0f);
    EXPECT_EQ(c.mSnapToPrecision, lib::SnapToPrecision::None);
    EXPECT_FALSE(c.mHoverAnimation);
    EXPECT_EQ(c.mDragReleasePos, lib::ISliderAttribute::DragReleasePos::Value);
}

TEST_F(SliderSettingsTest, RefusedSettingsFailTheBuildWithTheirReason)
{
    struct Case
    {
        const char* mAttributes;
        const char* mText;
    };
    for (const Case c : {Case{R"(mapping="linear")", "Attribute (mapping-min) required not defined"},
                         Case{R"(mapping-min="0")", "Attribute (mapping-max) required not defined"},
                         Case{R"(snap-to-precision="ALL")", "Unknown value for snap-to-precision: ALL"},
                         Case{R"(drag-release-pos="top")", "slider: unknown drag-release-pos : 'top'"},
                         Case{R"x(mapping="Nowhere(2)" mapping-min="0" mapping-max="1")x", "Nowhere"}})
    {
        EXPECT_FALSE(BuildText(std::string(R"(<slider title="S" param="Volume" )") + c.mAttributes + "/>"))
            << c.mAttributes;
        EXPECT_NE(mModel->GetBuildError().find(c.mText), std::string::npos) << mModel->GetBuildError();
        EXPECT_EQ(mModel->FindComponent("S"), nullptr);
    }
}

TEST_F(SliderSettingsTest, ModifierListsCombineTheirFlags)
{
    EXPECT_EQ(lib::ParseMouseModifiers("shift+cmd"), 9);
    EXPECT_EQ(lib::ParseMouseModifiers("right+any+alt"), 4);
    EXPECT_EQ(lib::ParseMouseModifiers("ctrl+left+middle"), 2 | 16 | 64);
    EXPECT_THROW(lib::ParseMouseModifiers("Shift"), Quilvane::CException);
}

TEST_F(SliderSettingsTest, ValueTextsTrimTheZerosOfTheFinePrecision)
{
    Quilvane::MappingTools::PotardMapping mapping;
    mapping.SetUserValues(1, 3);
    EXPECT_EQ(lib::FormatWithPrecision(mapping, 2, 12.5f), "12.5");
    EXPECT_EQ(lib::FormatWithPrecision(mapping, 2, 12.534f), "12.534");
    EXPECT_EQ(lib::FormatWithPrecision(mapping, 0, 12.534f), "12.5");
    mapping.SetUserValues(-1, -1);
    EXPECT_EQ(lib::FormatWithPrecision(mapping, 2, 0.25f), "0.250");
    EXPECT_EQ(lib::FormatWithPrecision(mapping, 2, 250.0f), "250");
    EXPECT_EQ(Quilvane::FormatValue(5.0f, -1), "5.00");
    EXPECT_EQ(Quilvane::FormatValue(1.0f / 3.0f, 2), "0.33");
}

TEST_F(SliderSettingsTest, ValueTextsPrintThroughTheOneFormatter)
{
    valuetextcases::ExpectTheValueTexts();
}

TEST_F(SliderSettingsTest, AWrittenPositionIsReversedAndQuantisedForTheParameter)
{
    ASSERT_TRUE(BuildText(R"(<slider title="R" param="Volume" reverse="1"/>
                             <slider title="F" param="Five"/>
                             <slider title="O" param="One"/>)"))
        << mModel->GetBuildError();
    lib::ISlider& reversed = Built<lib::ISlider>("R");
    std::vector<double> changed;
    ui::SignalInfo signal;
    ASSERT_TRUE(reversed.GetSignal("ParameterValueChanged", signal));
    boost::any_cast<ui::SignalOf<void(double)>*>(signal.mObject)->connect([&](double value) {
        changed.push_back(value);
    });
    EXPECT_FLOAT_EQ(reversed.SetParamValue(-1, reversed.GetEffectiveMapping(-1), false, 0.2f), 0.2f);
    EXPECT_FLOAT_EQ(dynamic_cast<ModelController&>(reversed.Controller(-1)).mValue, 0.8f);
    ASSERT_FALSE(changed.empty());
    EXPECT_FLOAT_EQ(static_cast<float>(changed.back()), 0.8f);

    struct Case
    {
        const char* mSlider;
        float mPosition;
        float mWritten;
    };
    for (const Case c : {Case{"F", 0.5f, 0.5f}, Case{"F", 0.99f, 1.0f}, Case{"F", 0.1f, 0.0f}, Case{"O", 0.7f, 0.0f}})
    {
        lib::ISlider& slider = Built<lib::ISlider>(c.mSlider);
        slider.SetParamValue(-1, slider.GetEffectiveMapping(-1), false, c.mPosition);
        EXPECT_FLOAT_EQ(dynamic_cast<ModelController&>(slider.Controller(-1)).mValue, c.mWritten)
            << c.mSlider << " " << c.mPosition;
    }
}

TEST_F(SliderSettingsTest, TheTooltipTemplatePutsTheValueTextAtItsAt)
{
    ASSERT_TRUE(BuildText(R"(<slider title="T" param="Volume" show-standard-tooltip="Level: @ here"/>
                             <slider title="N" param="Volume" show-standard-tooltip="no marker"/>
                             <slider title="X" param="Volume" slider-tooltip="0"/>)"))
        << mModel->GetBuildError();
    std::vector<lib::TooltipEntry> entries;
    Built<lib::ISlider>("T").FillTooltipEntries(entries);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].mText, "Level: 0.250 here");
    Built<lib::ISlider>("N").FillTooltipEntries(entries);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].mText, "0.250");
    Built<lib::ISlider>("X").FillTooltipEntries(entries);
    EXPECT_TRUE(entries.empty());
}

TEST_F(SliderSettingsTest, TheSlotsSwitchTheWheelAndTheDirection)
{
    ASSERT_TRUE(BuildText(R"(<slider title="S" param="Volume"/>)")) << mModel->GetBuildError();
    lib::ISlider& slider = Built<lib::ISlider>("S");
    const auto call = [&](const char* name, int value) {
        ui::SignalInfo info;
        ASSERT_TRUE(slider.GetSlot(name, info)) << name;
        boost::any_cast<ui::SlotFunction<void(int)>>(info.mObject)(value);
    };
    call("DisableWheel", 0);
    EXPECT_TRUE(slider.mUseWheel);
    call("DisableWheel", 1);
    EXPECT_FALSE(slider.mUseWheel);
    call("Reverse", 1);
    EXPECT_TRUE(slider.mReverse);
}

TEST_F(SliderSettingsTest, AMovingSliderFollowsTheParameterInsideItsParent)
{
    for (const char* reverse : {"0", "1"})
    {
        ASSERT_TRUE(BuildText(std::string(R"(<smartcomponent title="P" x="0" y="0" w="120" h="40">
                                 <softbar title="S" param="Volume" horizontal="1" move-in-parent="1" x="0" y="0"
                                          w="20" h="40" reverse=")") +
                              reverse + R"("/></smartcomponent>)"))
            << mModel->GetBuildError();
        lib::SoftBar& slider = Built<lib::SoftBar>("S");
        dynamic_cast<ModelController&>(slider.Controller(-1)).Change(0.5f);
        EXPECT_EQ(slider.getX(), 50) << reverse;
        dynamic_cast<ModelController&>(slider.Controller(-1)).Change(1.0f);
        EXPECT_EQ(slider.getX(), 100) << reverse;
    }
}
TEST_F(SliderSettingsTest, SettingsAndViewAttributesAreReadAndWrittenByName)
{
    ASSERT_TRUE(BuildText(R"(<softknob title="K" param="Volume" w="60" h="60"/>)")) << mModel->GetBuildError();
    lib::SoftKnob& knob = Built<lib::SoftKnob>("K");
    const ui::AttributesMap& map = knob.GetAttributesMap();
    EXPECT_EQ(map.GetTypeName(), "softknob");
    // The slider's settings, the view's own attributes and the component's.
    for (const char* name : {"reverse", "use-wheel", "drag-release-pos", "angle", "ring-thickness", "x"})
        EXPECT_NO_THROW(map.FindAttribute(name)) << name;

    map.FindAttribute("reverse").mSetter(knob, ui::AttributeValue(true));
    EXPECT_TRUE(knob.mReverse);
    EXPECT_TRUE(map.FindAttribute("reverse").mGetter(knob).ToBool());
    map.FindAttribute("angle").mSetter(knob, ui::AttributeValue(1.5f));
    EXPECT_FLOAT_EQ(knob.AngleOf(1.0f), 1.5f);
    const ui::AttributesMap::Entry& release = map.FindAttribute("drag-release-pos");
    release.mSetter(knob, release.Parse("value"));
    EXPECT_EQ(knob.mDragReleasePos, lib::ISliderAttribute::DragReleasePos::Value);
    EXPECT_THROW(release.Parse("top"), Quilvane::CException);

    // A holder that is no slider fails the cross-cast.
    ui::SmartComponent plain("plain");
    EXPECT_THROW(map.FindAttribute("reverse").mGetter(plain), std::bad_cast);
}
} // namespace
