// The text views' rules of mapping and tooltip lines: a slider whose painted
// parameter is bound anew takes over the new parameter's mapping (also in
// place of its own XML mapping) and shows it at once, even at an unchanged
// value; another rebound entry changes nothing shown. A text slider showing
// its tooltip line shows a magnet zone's text when its zones have texts, else
// the standard line, and a switch's line takes the zone line's place. A
// fuzzy marker span is a bar under the text that fades along its range.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "KnobAndStripFixture.h"

#include "widgets/sliders/views/ImageTextSlider.h"
#include "widgets/sliders/views/TextSlider.h"

#include <string>
#include <vector>

namespace
{
using namespace knobstest;

class TextViewRulesTest : public KnobAndStripFixture
{
protected:
    /** The slider's own controller of an entry (each widget has its own). */
    static ModelController& Entry(lib::ISlider& slider, std::size_t entry)
    {
        return dynamic_cast<ModelController&>(*slider.GetParamController(entry));
    }
};

constexpr const char* kDbMapping =
    R"( mapping="linear" mapping-min="10" mapping-max="20" precision-displayed="1" display-unit="1" unit="dB")";

TEST_F(TextViewRulesTest, RebindingThePaintedParameterTakesItsMappingAndShowsItAtOnce)
{
    for (const std::string type : {"", "ghost", "double"})
    {
        SCOPED_TRACE("'" + type + "'");
        std::string element = R"(<textslider title="T" param="Volume" w="80" h="24")";
        if (!type.empty())
            element += " type=\"" + type + "\"";
        ASSERT_TRUE(BuildComponents(element + kDbMapping + R"(><multiple_params param="Gain" title="secondary"/>)" +
                                    "</textslider>"))
            << mModel->GetBuildError();
        auto& slider = Built<lib::TextSlider>("T");
        Entry(slider, 0).Change(0.5f);
        EXPECT_EQ(slider.GetText(), "15.0 dB");

        // Another entry bound anew: the text and its mapping stay.
        ASSERT_TRUE(slider.SetParamId(1, kFive, true));
        EXPECT_EQ(slider.GetText(), "15.0 dB");

        // The painted entry bound to Pan, which is at the same value: Pan's
        // own mapping (0 to 1) replaces the XML's, and the text follows
        // although the value did not change.
        ASSERT_TRUE(slider.SetParamId(0, kPan, true));
        ASSERT_FLOAT_EQ(Entry(slider, 0).mValue, 0.5f);
        EXPECT_EQ(slider.GetText(), "0.5 dB");
        Entry(slider, 0).Change(1.0f);
        EXPECT_EQ(slider.GetText(), "1.0 dB");
    }
}

TEST_F(TextViewRulesTest, AnImageTextSliderWritesTheNewParametersMappedValue)
{
    std::vector<imagestest::Frame> frames;
    for (juce::uint32 index = 0; index < 13; ++index)
        frames.push_back({8, 12, 0xFF000000u | (index + 1) << 16});
    ASSERT_TRUE(imagestest::MakeStrip(mFolder, "glyph", frames, mFolder + "/digits.qstr"));
    ASSERT_TRUE(BuildComponents(R"(<imagetextslider title="D" param="Volume" image="digits.qstr" w="60" h="12"
        mapping="linear" mapping-min="0" mapping-max="80" float-precision="1"/>)"))
        << mModel->GetBuildError();
    auto& digits = Built<lib::ImageTextSlider>("D");
    constexpr int kBlank = lib::ImageTextSlider::kBlankFrame;
    Entry(digits, 0).Change(0.5f);
    EXPECT_EQ(digits.GetGlyphRow().mFrames, (std::vector<int>{kBlank, 5, 1})); // 40
    ASSERT_TRUE(digits.SetParamId(0, kPan, true));                             // Pan rests at 0.5
    const lib::ImageTextSlider::GlyphRow row = digits.GetGlyphRow();           // 0.5 on Pan's own mapping
    EXPECT_EQ(row.mFrames, (std::vector<int>{kBlank, 1, 6}));
    EXPECT_EQ(row.mPointIndex, 2);
}

TEST_F(TextViewRulesTest, AShownTooltipLineIsTheZonesTextWhenItsMagnetsHaveTexts)
{
    // Zone texts take the place of the standard line, whatever the element
    // says of it; without zone texts the standard line is shown.
    ASSERT_TRUE(BuildComponents(
        R"(<textslider title="Texts" param="Volume" type="magnetic" display-tooltip="1" slider-tooltip="1" w="80" h="24">
             <zone val="0.5" size="0.2" tooltip="Centre"/></textslider>
           <textslider title="Plain" param="Volume" type="magnetic" display-tooltip="1" w="80" h="24">
             <zone val="0.5" size="0.2"/></textslider>)"))
        << mModel->GetBuildError();
    auto& texts = Built<lib::TextSlider>("Texts");
    auto& plain = Built<lib::TextSlider>("Plain");
    Entry(texts, 0).Change(0.5f);
    Entry(plain, 0).Change(0.5f);
    EXPECT_EQ(texts.GetText(), "Centre");
    std::vector<lib::TooltipEntry> entries;
    plain.FillTooltipEntries(entries);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].mParamId, static_cast<int>(kVolume));
    EXPECT_EQ(plain.GetText(), entries[0].mText);
    EXPECT_NE(plain.GetText(), "Centre");
}

TEST_F(TextViewRulesTest, ASwitchLineTakesThePlaceOfTheZoneLine)
{
    ASSERT_TRUE(BuildComponents(R"(<textslider title="S" param="Volume" type="magneticswitch" w="80" h="24"
        tooltip-on="Bypassed" tooltip-off="Running"><zone val="0.5" size="0.2" tooltip="Centre"/>
        <multiple_params param="One" title="Switch"/></textslider>)"))
        << mModel->GetBuildError();
    auto& slider = Built<lib::TextSlider>("S");
    Entry(slider, 0).Change(0.5f);
    std::vector<lib::TooltipEntry> entries;
    slider.FillTooltipEntries(entries);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].mParamId, static_cast<int>(kOne));
    EXPECT_EQ(entries[0].mText, "Running");
    Entry(slider, static_cast<std::size_t>(slider.GetParamIdxFromId(kOne))).Change(1.0f);
    slider.FillTooltipEntries(entries);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].mText, "Bypassed");
}
TEST_F(TextViewRulesTest, AFuzzyMarkerSpanIsABarThatFadesFromItsLowToItsHighEnd)
{
    // 100 x 20 with a span height of 0.2: the bar lies on rows 15 to 18.
    ASSERT_TRUE(BuildComponents(R"(<textslider title="F" param="Volume" w="100" h="20" fuzzy-marker-span="1"/>
                                   <textslider title="P" param="Volume" w="100" h="20"/>)"))
        << mModel->GetBuildError();
    lib::SliderMarkerRecord record{0.2f, 0.6f, 0.4f, 0.0f, 1.0f}; // low, high, marker, alphas at low and high
    const auto drawn = [&record](lib::TextSlider& slider) {
        juce::Image image(juce::Image::ARGB, 100, 20, true);
        juce::Graphics g(image);
        slider.DrawMarkerAt(g, record, juce::Colour(0xFFFF0000u), juce::Colour(0x00FFFFFFu), -1);
        return image;
    };
    auto& fuzzy = Built<lib::TextSlider>("F");
    juce::Image image = drawn(fuzzy);
    EXPECT_LT(image.getPixelAt(21, 16).getAlpha(), 20);
    EXPECT_NEAR(image.getPixelAt(40, 16).getAlpha(), 128, 12);
    EXPECT_GT(image.getPixelAt(59, 16).getAlpha(), 235);
    EXPECT_EQ(image.getPixelAt(70, 16).getAlpha(), 0); // past the high end
    EXPECT_EQ(image.getPixelAt(40, 12).getAlpha(), 0); // above the bar
    std::swap(record.mLow, record.mHigh);              // high below low: nothing
    image = drawn(fuzzy);
    EXPECT_EQ(image.getPixelAt(40, 16).getAlpha(), 0);

    // Without the fuzzy span the record is the marker text, which a slider
    // without "value-marker" does not draw.
    std::swap(record.mLow, record.mHigh);
    image = drawn(Built<lib::TextSlider>("P"));
    EXPECT_EQ(image.getPixelAt(40, 16).getAlpha(), 0);
}

} // namespace
