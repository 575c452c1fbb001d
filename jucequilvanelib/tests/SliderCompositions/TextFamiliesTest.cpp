// The composed text sliders, image text sliders and curve-slope sliders of
// every type: each is built from GUI XML and from its names, reports both,
// hands its attributes to a clone made from those names, and paints; an
// unknown type is reported with the view's name. The text slider's in-place
// editor takes typed numbers as one host edit, and a slider deleted before
// its deferred listener registration runs is left alone.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "FamilyChecks.h"
#include "KnobAndStripFixture.h"
#include "RepaintCounter.h"

#include "widgets/sliders/Sliders.h"
#include "widgets/sliders/features/WithFader.h"
#include "DeclarativeUI/ISmartComponentListener.h"
#include "Utils/SShared.h"

#include "CException.h"

#include <rapidxml/rapidxml.hpp>
#include "widgets/sliders/views/ImageTextSlider.h"
#include "widgets/sliders/views/TextSlider.h"

#include <string>
#include <vector>

namespace
{
using namespace knobstest;

const std::vector<std::string> kTextViews = {"textslider", "imagetextslider", "curveslopeslider"};

class TextFamiliesTest : public KnobAndStripFixture
{
protected:
    TextFamiliesTest()
    {
        std::vector<imagestest::Frame> frames;
        for (juce::uint32 index = 0; index < 13; ++index)
            frames.push_back({8, 12, 0xFF000000u | (index + 1) << 16});
        EXPECT_TRUE(imagestest::MakeStrip(mFolder, "glyph", frames, mFolder + "/digits.qstr"));
    }

    /** The attributes a view's element needs besides its parameters. */
    static std::string TextViewAttributes(const std::string& view)
    {
        if (view == "imagetextslider")
            return R"( image="digits.qstr")";
        if (view == "textslider")
            return R"( display-unit="1" unit="dB" value-marker="1")";
        return "";
    }

    /** One element of a view and a type with every feature's parameters. */
    static std::string TextElement(const std::string& view, const std::string& type, const std::string& title,
                                   const std::string& extra = "")
    {
        std::string text = "<" + view + " title=\"" + title + "\" param=\"Volume\" w=\"60\" h=\"24\" fader-size=\"8\"";
        if (!type.empty())
            text += " type=\"" + type + "\"";
        return text + TextViewAttributes(view) + extra + ">" + kFeatureParams + "</" + view + ">";
    }
};

using compositionstest::PaintErrors;

TEST_F(TextFamiliesTest, EveryTypeIsBuiltNamedCopiedToACloneByNamesAndPainted)
{
    std::size_t pairs = 0;
    for (const std::string& view : kTextViews)
    {
        std::vector<std::string> types = BuiltTypeNames(view);
        ASSERT_EQ(types.size(), lib::kSliderTagCount - 1) << view;
        types.insert(types.begin(), "");
        std::string components;
        for (std::size_t index = 0; index < types.size(); ++index)
            components += TextElement(view, types[index], "E" + std::to_string(index));
        ASSERT_TRUE(BuildComponents(components)) << view << ": " << mModel->GetBuildError();

        for (std::size_t index = 0; index < types.size(); ++index)
        {
            const std::string& type = types[index];
            SCOPED_TRACE(view + " '" + type + "'");
            if (compositionstest::CheckBuiltAndClone(Built<lib::ISlider>("E" + std::to_string(index)), view, type,
                                                     mModel.get(), mLog))
                ++pairs;
        }
    }
    EXPECT_EQ(pairs, 3 * (lib::kSliderTagCount - 1));
}

TEST_F(TextFamiliesTest, ASliderMadeFromNamesWithoutAParameterPaintsWithoutError)
{
    compositionstest::CheckUnboundSlidersPaint(kTextViews, {"", "ghost", "feedback"}, mLog);
}

TEST_F(TextFamiliesTest, AnUnknownTypeIsReportedWithTheNameOfItsView)
{
    for (const std::string& view : kTextViews)
        for (const std::string& text : compositionstest::UnknownTypeElements(view, TextViewAttributes(view)))
        {
            EXPECT_FALSE(BuildComponents(text)) << text;
            EXPECT_NE(mModel->GetBuildError().find(compositionstest::UnknownTypeError(view)), std::string::npos)
                << mModel->GetBuildError();
        }
}
TEST_F(TextFamiliesTest, EveryImageTextTypeWritesItsValueWithTheDigitStrip)
{
    std::vector<std::string> types = BuiltTypeNames("imagetextslider");
    types.insert(types.begin(), "");
    std::string components;
    for (std::size_t index = 0; index < types.size(); ++index)
        components += "<imagetextslider title=\"D" + std::to_string(index) +
                      "\" param=\"Volume\" image=\"digits.qstr\" w=\"60\" h=\"12\" fader-size=\"8\"" +
                      (types[index].empty() ? std::string() : " type=\"" + types[index] + "\"") + ">" + kFeatureParams +
                      "</imagetextslider>";
    ASSERT_TRUE(BuildComponents(components)) << mModel->GetBuildError();
    constexpr int kBlank = lib::ImageTextSlider::kBlankFrame;
    int painted = 0;
    for (std::size_t index = 0; index < types.size(); ++index)
    {
        SCOPED_TRACE("'" + types[index] + "'");
        auto& digits = Built<lib::ImageTextSlider>("D" + std::to_string(index));
        dynamic_cast<ModelController&>(digits.Controller(-1)).Change(0.5f);
        // 0.5 is a blank, "0" and "5", with the point before the last place.
        const lib::ImageTextSlider::GlyphRow row = digits.GetGlyphRow();
        EXPECT_EQ(row.mFrames, (std::vector<int>{kBlank, 1, 6}));
        EXPECT_EQ(row.mPointIndex, 2);
        if (digits.HasPaintingFeatures())
            continue;
        // Frame f of the strip is coloured f << 16.
        const juce::Image snapshot = digits.createComponentSnapshot(digits.getLocalBounds(), true, 1.0f);
        const auto frameAt = [&](int x) {
            return static_cast<int>((snapshot.getPixelAt(x, 6).getARGB() >> 16) & 0xFF);
        };
        EXPECT_EQ(frameAt(8), kBlank);
        EXPECT_EQ(frameAt(29), 1);
        EXPECT_EQ(frameAt(38), lib::ImageTextSlider::kPointFrame);
        EXPECT_EQ(frameAt(51), 6);
        ++painted;
    }
    EXPECT_GT(painted, 1);
}
TEST_F(TextFamiliesTest, ASliderWhoseSetUpFailsIsLeftRegisteredNowhere)
{
    compositionstest::CheckFailedSetUpsLeaveNothing(
        {
            {R"(<textslider param="Volume" type="fader" fader-size="8" text-for-value="0.5"/>)",
             "text-for-value attribute malformed"},
            {R"(<imagetextslider param="Volume" type="ghost" image="none.qstr"/>)", "none.qstr"},
            {R"(<curveslopeslider param="Volume" type="mousedownparam"/>)", "mouse-down-param"},
        },
        R"(<textslider param="Volume" type="fader" fader-size="8" text-for-value="0.5;half"/>)", mModel.get());
}
TEST_F(TextFamiliesTest, AnImageTextSliderRepaintsForItsPaintedParameterAndAGhostForEveryStoredValue)
{
    std::string components;
    for (const char* type : {"", "ghost", "fader"})
        components += std::string("<imagetextslider title=\"D") + type + "\" param=\"Volume\" image=\"digits.qstr\"" +
                      " fader-size=\"8\"" + (*type != 0 ? std::string(" type=\"") + type + "\"" : std::string()) + ">" +
                      kFeatureParams + "</imagetextslider>";
    ASSERT_TRUE(BuildComponents(components)) << mModel->GetBuildError();
    struct Case
    {
        const char* mName;
        bool mGhost;
    };
    for (const Case c : {Case{"D", false}, Case{"Dghost", true}, Case{"Dfader", false}})
    {
        SCOPED_TRACE(c.mName);
        auto& digits = Built<lib::ImageTextSlider>(c.mName);
        auto* counter = new compositionstest::RepaintCounter;
        digits.setCachedComponentImage(counter);
        digits.UpdateViewFromModel(0);
        counter->mRepaints = 0;
        digits.UpdateViewFromModel(0);
        EXPECT_EQ(counter->mRepaints, 1) << "the painted parameter repaints, changed or not";
        counter->mRepaints = 0;
        digits.UpdateViewFromModel(1);
        EXPECT_EQ(counter->mRepaints, 0);
        for (const float stored : {0.8f, -1.0f})
        {
            counter->mRepaints = 0;
            digits.SetStoredValue(stored);
            EXPECT_EQ(counter->mRepaints, c.mGhost ? 1 : 0) << stored;
        }
        digits.setCachedComponentImage(nullptr);
    }
}
TEST_F(TextFamiliesTest, WhileAFeatureHidesTheValueTheViewPaintsNothingAndOtherwiseItPaints)
{
    std::string components;
    for (const std::string& view : kTextViews)
        components += "<" + view + " title=\"" + view +
                      "\" param=\"Volume\" w=\"60\" h=\"24\" text-color=\"FFFFFFFF\"" + TextViewAttributes(view) + "/>";
    ASSERT_TRUE(BuildComponents(components)) << mModel->GetBuildError();
    const auto lit = [](lib::ISlider& slider) {
        const juce::Image snapshot = slider.createComponentSnapshot(slider.getLocalBounds(), true, 1.0f);
        int count = 0;
        for (int y = 0; y < snapshot.getHeight(); ++y)
            for (int x = 0; x < snapshot.getWidth(); ++x)
                count += snapshot.getPixelAt(x, y).getAlpha() > 0 ? 1 : 0;
        return count;
    };
    for (const std::string& view : kTextViews)
    {
        SCOPED_TRACE(view);
        auto& slider = Built<lib::ISlider>(view);
        dynamic_cast<ModelController&>(slider.Controller(-1)).Change(0.5f);
        for (const int state : {0, 2})
        {
            slider.SetMainValueDisplayState(state);
            EXPECT_GT(lit(slider), 10) << state;
        }
        slider.SetMainValueDisplayState(1);
        EXPECT_EQ(lit(slider), 0);
    }
}
TEST_F(TextFamiliesTest, AFadersTooltipFollowsItsHandleOnlyWithTracking)
{
    std::string components;
    for (const std::string& view : kTextViews)
        for (const char* tracking : {"0", "1"})
            components += TextElement(view, "magneticmodfader", view + tracking,
                                      std::string(" fader-tooltip-tracking=\"") + tracking + "\"");
    ASSERT_TRUE(BuildComponents(components)) << mModel->GetBuildError();
    const juce::Point<int> none{2147483647, 2147483647};
    for (const std::string& view : kTextViews)
    {
        SCOPED_TRACE(view);
        EXPECT_EQ(Built<lib::ISlider>(view + "0").GetFeaturesTooltipPosition(), none);
        EXPECT_NE(Built<lib::ISlider>(view + "1").GetFeaturesTooltipPosition(), none);
        EXPECT_EQ(Built<lib::ISlider>(view + "1").GetFeaturesTooltipPosition(),
                  dynamic_cast<const lib::WithFader&>(Built<lib::ISlider>(view + "1")).GetTooltipPosition());
    }
}
} // namespace
