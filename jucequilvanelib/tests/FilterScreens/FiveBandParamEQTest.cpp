// The five-band parametric EQ built from GUI XML over the fixture's numbered
// parameters Param30 to Param47 (the selected band Param9 when given): its
// refusals, its tables, its curve and what dragging a handle writes.

#include "FilterScreensFixture.h"

#include "widgets/filterscreens/ParamEQ.h"

#include <cmath>

namespace filterscreenstest
{
using Quilvane::JuceQuilvaneLib::ParamEQ;

class FiveBandParamEQTest : public FilterScreensFixture
{
protected:
    static std::string Element(int count, const std::string& attributes = "")
    {
        std::string text = R"(<param-eq title="Peq" x="0" y="0" w="301" h="121" color="FF00FF00" )" + attributes + ">";
        for (int i = 0; i < count; ++i)
            text += "<multiple_params param=\"Param" + std::to_string(i < 18 ? 30 + i : 9) + "\"/>";
        return text + "</param-eq>";
    }
};

TEST_F(FiveBandParamEQTest, TheBuildRefusesAShortListAndNoDbLines)
{
    EXPECT_NE(BuildText(Element(17)).find("needs at least 18 parameters, 17 given"), std::string::npos);
    EXPECT_NE(BuildText(Element(18, R"(dB-lines="0")")).find("dB-lines must not be 0"), std::string::npos);
    EXPECT_NE(BuildText(Element(18, R"(freq-lines="0")")).find("mNumGridLines must be greater than 0."),
              std::string::npos);
    // Without the grid no dB step is needed.
    EXPECT_EQ(BuildText(Element(18, R"(dB-lines="0" draw-grid="0")")), "");
    EXPECT_EQ(BuildText(Element(19)), "");
}

TEST_F(FiveBandParamEQTest, TheTablesAndLabels)
{
    EXPECT_NEAR(ParamEQ::GainDb(0.5f), 0.0f, 1e-5f);
    EXPECT_NEAR(ParamEQ::GainDb(1.0f), 20.0f, 1e-5f);
    EXPECT_NEAR(ParamEQ::GainDb(-1.0f), -20.0f, 1e-5f);
    const struct
    {
        float mHz;
        const char* mText;
    } labels[] = {{20000.0f, "20K"}, {1500.0f, "1.5K"}, {12.0f, "12"}, {142.27f, "142.2"}};
    for (const auto& l : labels)
        EXPECT_EQ(ParamEQ::FrequencyLabel(l.mHz), l.mText) << l.mHz;
}

TEST_F(FiveBandParamEQTest, FlatBandsDrawTheZeroLineAndABoostRaisesTheCurveAtItsFrequency)
{
    ASSERT_EQ(BuildText(Element(19)), "");
    ParamEQ& eq = BuiltAs<ParamEQ>("Peq");
    for (unsigned n : {31u, 34u, 38u, 42u, 46u})
        Change(n, 0.5f);
    for (unsigned n : {32u, 36u, 40u, 44u, 47u})
        Change(n, 1.0f);
    const float zero = 121.0f - 120.0f / 2.0f;
    EXPECT_FLOAT_EQ(eq.YOf(eq.ResponseDb(1000.0)), zero);
    const juce::Rectangle<float> flat = eq.GetCurvePath().getBounds();
    EXPECT_NEAR(flat.getY(), zero, 1e-3f);
    EXPECT_NEAR(flat.getHeight(), 0.0f, 1e-3f);

    // Band 2 (a bell) at 0.5 of its frequency (2018 Hz) with +20 dB: the response peaks there.
    Change(37, 0.5f);
    Change(38, 1.0f);
    EXPECT_NEAR(eq.BandFrequency(2, 0.5f), 2018.0f, 1e-2f);
    EXPECT_NEAR(eq.ResponseDb(2018.0), 20.0, 1e-3);
    EXPECT_LT(eq.ResponseDb(500.0), 10.0);
    EXPECT_LT(eq.GetCurvePath().getBounds().getY(), zero - 20.0f);
    Keep(eq, "param-eq-bell");
    // The handle sits at the band's frequency and gain.
    EXPECT_NEAR(eq.GetHandle(2).getBounds().getCentreX(), eq.XOf(2018.0f), 1.0f);
    EXPECT_NEAR(eq.GetHandle(2).getBounds().getCentreY(), 1.0f, 1.0f);
    // A band switched off hides its handle and leaves the curve.
    Change(40, 0.0f);
    EXPECT_FALSE(eq.GetHandle(2).isVisible());
    EXPECT_NEAR(eq.ResponseDb(2018.0), 0.0, 1e-3);
}

TEST_F(FiveBandParamEQTest, DraggingAHandleWritesFrequencyAndGainAndPressingSelectsTheBand)
{
    ASSERT_EQ(BuildText(Element(19)), "");
    ParamEQ& eq = BuiltAs<ParamEQ>("Peq");
    mCalls.clear();
    // Band 3's frequency is Param41, its gain Param42; the top of the plot is the full gain.
    const float x = eq.XOf(1204.197f);
    eq.OnPointPressed(&eq.GetHandle(3), 3, {0, 0}, Event(eq, {0.0f, 0.0f}, {0.0f, 0.0f}));
    EXPECT_FLOAT_EQ(Writes(9).back(), 0.75f);
    EXPECT_TRUE(eq.GetHandle(3).mStyle.mCircled);
    eq.OnPointDragged(&eq.GetHandle(3), 3, {static_cast<int>(x), 1}, Event(eq, {x, 1.0f}, {0.0f, 0.0f}));
    ASSERT_EQ(Writes(41).size(), 1u);
    EXPECT_NEAR(Writes(41)[0], 0.4f, 5e-3f);
    EXPECT_FLOAT_EQ(Writes(42)[0], 1.0f);
    // A double click resets the gain.
    eq.OnPointDoubleClicked(&eq.GetHandle(3), 3, Event(eq, {x, 1.0f}, {x, 1.0f}));
    EXPECT_FLOAT_EQ(Writes(42).back(), 0.5f);
    // Below 20 Hz the frequency is 0; beyond the last table point 1.
    EXPECT_FLOAT_EQ(eq.NormalisedFrequency(3, 12.0f), 0.0f);
    EXPECT_FLOAT_EQ(eq.NormalisedFrequency(3, 20000.0f), 1.0f);
}

TEST_F(FiveBandParamEQTest, TheGlowSurroundsTheCurveAndThePinImageMustBeFound)
{
    // The flat curve on the 0 dB row; 8 pixels above it only the glow is drawn.
    const auto greenAbove = [&](const std::string& attributes) {
        EXPECT_EQ(BuildText(Element(19, attributes)), "");
        ParamEQ& eq = BuiltAs<ParamEQ>("Peq");
        for (unsigned n : {31u, 34u, 38u, 42u, 46u})
            Change(n, 0.5f);
        const juce::Image shot = eq.createComponentSnapshot(eq.getLocalBounds(), true, 1.0f);
        const int row = static_cast<int>(eq.YOf(0.0f)) - 8;
        int green = 0;
        for (int x = 100; x < 200; ++x)
            green += shot.getPixelAt(x, row).getGreen() - shot.getPixelAt(x, row).getRed();
        return green / 100;
    };
    const int plain = greenAbove(R"(draw-grid="0")");
    const int glowing = greenAbove(R"(draw-grid="0" draw-glow="1")");
    EXPECT_EQ(plain, 0);
    EXPECT_GT(glowing, 4);

    // The pin's image is kept under its key; an image the manager cannot find is refused.
    const std::string pin = curvestest::CurvesFixture::Scratch("pin.png");
    juce::Image image(juce::Image::ARGB, 6, 6, true);
    image.clear(image.getBounds(), juce::Colours::red);
    {
        juce::FileOutputStream out{juce::File(pin)};
        out.setPosition(0);
        out.truncate();
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(image, out));
    }
    ASSERT_EQ(BuildText(Element(18, "pin-image=\"" + pin + "\"")), "");
    EXPECT_TRUE(BuiltAs<ParamEQ>("Peq").GetImages().HasImage("pin-image"));
    // The refusal names the missing file.
    const std::string refused = BuildText(Element(18, "pin-image=\"" + pin + ".missing\""));
    EXPECT_NE(refused.find("Can't find image " + pin + ".missing for param-eq "), std::string::npos) << refused;
}
} // namespace filterscreenstest
