// The magnetism: zones of travel that hold a value (magnets) or spread a
// range, read from "zone" children or generated from "magnet-values"; drags
// on the parameter model stick within a magnet's zone, the wheel jumps from
// magnet to magnet, zone tooltips compute their numbers, bad zones are refused.

#include "BareXServer.h"

#include "FeatureFixture.h"

#include "widgets/sliders/features/WithMagnetism.h"

#include "CException.h"

#include <gtest/gtest.h>

namespace
{
using namespace featuretest;
using lib::WithMagnetism;
using Magnetic = Composed<lib::ISlider, WithMagnetism>;

class WithMagnetismTest : public FeatureFixture
{
protected:
    Magnetic& MakeMagnetic(const std::string& children, const std::string& attributes = "")
    {
        return Make<Magnetic>(R"(<slider param="Volume" w="40" h="200" )" + attributes + ">" + children + "</slider>");
    }
    std::string ErrorOf(const std::string& children)
    {
        try
        {
            MakeMagnetic(children);
        }
        catch (const Quilvane::CException& error)
        {
            return error.what();
        }
        return "";
    }
    static juce::MouseWheelDetails WheelOf(float deltaY)
    {
        juce::MouseWheelDetails wheel{};
        wheel.deltaY = deltaY;
        return wheel;
    }
};

TEST_F(WithMagnetismTest, DragsStickAtTheMagnetWithinItsZone)
{
    MakeMagnetic(R"(<magnet-values norm-values="0.5"/>)");
    juce::ComponentPeer& peer = ShowInWindow();
    // From 0.3, at 0.004 per pixel: the magnet 0.5 holds the travel 0.5 to 0.6.
    struct Case
    {
        float mUp;
        float mValue;
    };
    for (const Case& c :
         {Case{25.0f, 0.4f}, Case{60.0f, 0.5f}, Case{70.0f, 0.5f}, Case{74.0f, 0.5f}, Case{90.0f, 0.56f}})
    {
        Param(kVolume).Change(0.3f);
        DragUpWith(peer, {20.0f, 100.0f}, c.mUp, juce::ModifierKeys());
        EXPECT_NEAR(Param(kVolume).mValue, c.mValue, 1e-4f) << c.mUp << " px";
    }
}

TEST_F(WithMagnetismTest, MagnetValuesMakeRangesAndMagnets)
{
    Magnetic& slider = MakeMagnetic(R"(<magnet-values norm-values="0.25,0.5,"/>)");
    struct Expected
    {
        float mTravelFrom, mTravelTo, mValueFrom, mValueTo;
        bool mSkip;
    };
    const std::vector<Expected> expected = {{0.0f, 0.25f, 0.0f, 0.25f, false},
                                            {0.25f, 0.35f, 0.25f, 0.25f, true},
                                            {0.35f, 0.6f, 0.25f, 0.5f, false},
                                            {0.6f, 0.7f, 0.5f, 0.5f, true},
                                            {0.7f, 1.2f, 0.5f, 1.0f, false}};
    ASSERT_EQ(slider.mZones.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_NEAR(slider.mZones[i].mTravelFrom, expected[i].mTravelFrom, 1e-6f) << i;
        EXPECT_NEAR(slider.mZones[i].mTravelTo, expected[i].mTravelTo, 1e-6f) << i;
        EXPECT_FLOAT_EQ(slider.mZones[i].mValueFrom, expected[i].mValueFrom) << i;
        EXPECT_FLOAT_EQ(slider.mZones[i].mValueTo, expected[i].mValueTo) << i;
        EXPECT_EQ(slider.mZones[i].mSkipAtDragStart, expected[i].mSkip) << i;
    }

    // A drag that starts on the magnet 0.25 leaves it at once, in its direction.
    Param(kVolume).mValue = 0.25f;
    int id = kVolume;
    slider.HandleMouseEvent(lib::ISlider::kMouseDown, EventAt(slider, {20.0f, 100.0f}), id);
    EXPECT_NEAR(slider.ComputeDraggedValue(kVolume, 0.25f, -0.01f).first, 0.24f, 1e-6f);
    EXPECT_NEAR(slider.ComputeDraggedValue(kVolume, 0.25f, 0.01f).first, 0.26f, 1e-6f);
}

TEST_F(WithMagnetismTest, ASingleZoneHoldsItsValueAndLeavesThePositionOutside)
{
    Magnetic& slider = MakeMagnetic(R"(<zone val="0.5" size="0.2"/>)");
    struct Case
    {
        float mDelta;
        float mValue;
    };
    for (const Case& c : {Case{0.05f, 0.5f}, Case{-0.09f, 0.5f}, Case{0.15f, 0.25f}, Case{-0.2f, -0.1f}})
        EXPECT_NEAR(slider.ComputeDraggedValue(kVolume, 0.5f, c.mDelta).first, c.mValue, 1e-6f) << c.mDelta;
    // Another parameter than the painted one: no answer.
    EXPECT_EQ(static_cast<WithMagnetism&>(slider).ComputeDraggedValue(kPan, 0.5f, 0.1f).first,
              SliderFeature::kNoDraggedValue);
}

TEST_F(WithMagnetismTest, TheWheelJumpsFromMagnetToMagnet)
{
    Magnetic& slider =
        MakeMagnetic(R"(<zone val="0" size="0.1"/><zone val="0.5" size="0.1"/><zone val="1" size="0.1"/>)");
    Param(kVolume).mValue = 0.0f;
    const juce::MouseEvent event = EventAt(slider, {20.0f, 100.0f}, juce::ModifierKeys());
    int id = kVolume;
    for (float expected : {0.5f, 1.0f, 1.0f})
    {
        EXPECT_TRUE(slider.HandleMouseWheel(event, WheelOf(0.1f), id));
        EXPECT_FLOAT_EQ(Param(kVolume).mValue, expected);
    }
    for (float expected : {0.5f, 0.0f, 0.0f})
    {
        EXPECT_TRUE(slider.HandleMouseWheel(event, WheelOf(-0.1f), id));
        EXPECT_FLOAT_EQ(Param(kVolume).mValue, expected);
    }
}

TEST_F(WithMagnetismTest, ZoneTooltipsComputeTheirNumbers)
{
    REQUIRE_LOG_LINES(mLog);
    Magnetic& slider = MakeMagnetic(R"(<zone val="0.5" size="0.2" tooltip="Position {nval:2} {zval}"/>
        <zone val-to="1" tooltip="Bad {level}"/>)");
    EXPECT_FALSE(slider.mSliderTooltip);
    Param(kVolume).mValue = 0.5f;
    std::vector<lib::TooltipEntry> entries;
    slider.FillTooltipEntries(entries);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].mText, "Position 0.50 1.00");
    EXPECT_EQ(entries[0].mParamId, static_cast<int>(kVolume));

    mLog.Clear();
    Param(kVolume).mValue = 0.75f;
    entries.clear();
    slider.FillTooltipEntries(entries);
    EXPECT_TRUE(entries.empty());
    EXPECT_EQ(mLog.LinesWith("sliderFailed to evaluate expression Bad {level}").size(), 1u);

    Magnetic& plain = MakeMagnetic(R"(<zone val="0.5" size="0.2"/>)");
    EXPECT_TRUE(plain.mSliderTooltip);
    entries.clear();
    plain.FillTooltipEntries(entries);
    EXPECT_EQ(entries.size(), 1u);
}

TEST_F(WithMagnetismTest, InconsistentZonesAreRefused)
{
    struct Case
    {
        const char* mChildren;
        const char* mMessage;
    };
    for (const Case& c : {
             Case{R"(<zone val="0.5" size="0.1"/><magnet-values norm-values="0.5"/>)",
                  "(slider) WithMagnetism: <zone> and <magnet-values> are exclusive."},
             Case{R"(<zone val="0.5"/>)",
                  "(slider) WithMagnetism: zones with val or mapped-val must have a size or from/to attributes"},
             Case{R"(<zone/>)",
                  "(slider) WithMagnetism: zones with val or mapped-val must have a size or from/to attributes"},
             Case{R"(<zone val-from="0" val-to="1" size="0"/>)",
                  "(slider) WithMagnetism: punctual zone can't have a val-from and a val-to"},
             Case{R"(<zone val="0.5" from="0.4" to="0.2"/>)",
                  "(slider) WithMagnetism: zone attribute 'to' must be greater than attribute 'from'."},
             Case{R"(<zone val-to="0.5" skip-at-drag-start="1"/>)",
                  "(slider) WithMagnetism: skip-at-drag-start is only for zones with a single 'val'."},
             Case{R"(<magnet-values/>)",
                  "(slider) magnet-values: needs either norm-values or mapped-values attribute."},
             Case{"", "(slider) WithMagnetism: need at least one <zone>."},
         })
    {
        const std::string error = ErrorOf(c.mChildren);
        EXPECT_NE(error.find(c.mMessage), std::string::npos) << c.mChildren << " -> " << error;
    }
}

TEST_F(WithMagnetismTest, NormalizeDragScalesTheTravel)
{
    Magnetic& slider = MakeMagnetic(R"(<magnet-values norm-values="0.5"/>)", R"(normalize-drag="2.2")");
    EXPECT_NEAR(slider.mZones.back().mTravelTo, 2.2f, 1e-5f);
    EXPECT_NEAR(slider.mZones[1].mTravelFrom, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(slider.mZones[1].mValueFrom, 0.5f);
}
} // namespace
