// The first-generation equaliser editor ("param-eq") built from GUI XML over
// 14 band parameters: its response against a numpy reference, the mappings of
// the band values, the pins a drag moves inside one edit gesture, the lists and
// ranges refused at build, and the flat curve read back from the pixels.

#include "ControlsFixture.h"
#include "NoteEditorFixture.h"

#include "widgets/firstgeneration/DeprecatedParamEQ.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

// Named: the batch of test files shares its anonymous namespace.
namespace parameq
{
using namespace widgetstest;
using Quilvane::JuceQuilvaneLib::DeprecatedParamEQ;

std::string EqXml(const std::string& attributes = "", int params = 14, const std::string& size = "w=\"360\" h=\"200\"")
{
    std::string xml = "<param-eq title=\"EQ\" x=\"0\" y=\"0\" " + size + " color=\"FFFFFFFF\"" + attributes + ">";
    for (int k = 0; k < params; ++k)
        xml += "<multiple_params param=\"Param" + std::to_string(k) + "\" title=\"Param" + std::to_string(k) + "\"/>";
    return xml + "</param-eq>";
}

class ParamEQTest : public ControlsFixture
{
protected:
    bool BuildEq(const std::string& xml, bool firstGeneration = true)
    {
        const std::string file = noteeditorfixture::WriteComponentsFile(
            "parameq", ++mEqBuilds, xml, firstGeneration ? " first-generation-editors=\"1\"" : "");
        MakeBuilder();
        const bool built = mBuilder->BuildUI(file, "", "", true, nullptr);
        std::remove(file.c_str());
        mEq = built ? dynamic_cast<DeprecatedParamEQ*>(mBuilder->FindComponent("EQ")) : nullptr;
        mCalls.clear();
        return built && mEq != nullptr;
    }
    void SetValues(const std::vector<float>& values)
    {
        for (std::size_t k = 0; k < values.size(); ++k)
            mBuilder->Controller(kFirstNumbered + static_cast<unsigned>(k))->mValue = values[k];
        mEq->UpdateViewFromModel(0);
    }
    /** The calls on the parameters, as "<entry> <what>". */
    std::vector<std::string> Calls() const
    {
        std::vector<std::string> calls;
        for (const Call& call : mCalls)
            calls.push_back(std::to_string(call.mParamId - kFirstNumbered) + " " + call.mWhat);
        return calls;
    }
    /** Where the pin of a band is drawn. */
    juce::Point<float> Pin(int band, float gainValue) const
    {
        return {static_cast<float>(mEq->XOfFrequency(mEq->BandFrequency(band))),
                static_cast<float>(mEq->GetTopMargin()) +
                    (1.0f - gainValue) * static_cast<float>(mEq->GetPlotHeight())};
    }

    DeprecatedParamEQ* mEq = nullptr;
    int mEqBuilds = 0;
};

TEST_F(ParamEQTest, TheResponseMatchesTheNumpyReferenceAt44100Hz)
{
    std::ifstream in(std::string(ORVELLA_SOURCE_DIR) + "/jucequilvanelib/tests/NoteEditors/data/param_eq_response.txt");
    ASSERT_TRUE(in.good());
    std::string line;
    int cases = 0;
    int levels = 0;
    while (std::getline(in, line))
    {
        std::istringstream fields(line);
        std::string kind;
        fields >> kind;
        if (kind == "case")
        {
            int minFreq = 0, maxFreq = 0, min2 = 0, max2 = 0;
            fields >> minFreq >> maxFreq >> min2 >> max2;
            std::string range =
                " min-freq=\"" + std::to_string(minFreq) + "\" max-freq=\"" + std::to_string(maxFreq) + "\"";
            if (min2 >= 0)
                range += " min2=\"" + std::to_string(min2) + "\" max2=\"" + std::to_string(max2) + "\"";
            ASSERT_TRUE(BuildEq(EqXml(range))) << mBuilder->GetBuildError();
            ++cases;
        }
        else if (kind == "values")
        {
            std::vector<float> values(14);
            for (float& value : values)
                fields >> value;
            SetValues(values);
        }
        else if (kind == "level")
        {
            double frequency = 0.0, expected = 0.0;
            fields >> frequency >> expected;
            EXPECT_NEAR(mEq->LevelAt(frequency), expected, 0.01) << "case " << cases << " at " << frequency << " Hz";
            ++levels;
        }
    }
    EXPECT_EQ(cases, 3);
    EXPECT_EQ(levels, 3 * 41);
}

TEST_F(ParamEQTest, BandValuesMapToFrequenciesGainsAndQs)
{
    ASSERT_TRUE(BuildEq(EqXml())) << mBuilder->GetBuildError();
    struct Case
    {
        float frequency;
        float gain;
        float q;
        double hz;
        double dB;
        double qt;
    };
    const double factor = std::pow(2.0, 1.0 - std::log10(1666.0) / 3.0);
    for (const Case c : {Case{0.0f, 0.0f, 0.0f, 20.0, -20.0, 1.0}, Case{0.5f, 0.25f, 0.5f, 2018.0, -5.1927, 6.0},
                         Case{1.0f, 0.5f, 1.0f, 20000.0, 0.0, 20.0}, Case{0.05f, 1.0f, 0.2f, 75.0525, 20.0, 2.0}})
    {
        SetValues({c.frequency, c.gain, 1, c.frequency, c.gain, c.q, 1, 0, 0.5f, 0, 0, 0, 0.5f, 0});
        EXPECT_NEAR(mEq->BandFrequency(0), c.hz, 1e-3) << c.frequency;
        EXPECT_NEAR(mEq->BandGainDb(0), c.dB, 1e-3) << c.gain;
        EXPECT_NEAR(mEq->BandQ(1), c.qt * factor, 1e-4) << c.q;
    }
    // From "min-freq" 20 the range starts at the table's entry above it; a band
    // range maps the table position linearly.
    ASSERT_TRUE(BuildEq(EqXml(" min-freq=\"20\" max-freq=\"20000\" min2=\"200\" max2=\"2000\"")))
        << mBuilder->GetBuildError();
    SetValues({0.0f, 0.5f, 1, 0.0f, 0.5f, 0.5f, 1, 0, 0.5f, 0, 0, 0, 0.5f, 0});
    EXPECT_NEAR(mEq->BandFrequency(0), 130.105, 1e-3);
    EXPECT_NEAR(mEq->BandFrequency(1), 200.0 + (130.105 - 20.0) / 19980.0 * 1800.0, 1e-3);
    for (const auto& [value, text] : std::vector<std::pair<double, std::string>>{
             {130.105, "130.1"}, {1204.197, "1.2K"}, {20000.0, "20K"}, {-20.0, "-20"}, {13.3333, "13.3"}})
        EXPECT_EQ(DeprecatedParamEQ::LabelText(value), text) << value;
}

TEST_F(ParamEQTest, ADragMovesThePinInsideOneGestureAndAPopupDragOnlyTheQ)
{
    ASSERT_TRUE(BuildEq(EqXml())) << mBuilder->GetBuildError();
    SetValues({0.2f, 0.5f, 1, 0.5f, 0.5f, 0.5f, 1, 0.8f, 0.5f, 0.5f, 0, 0.9f, 0.5f, 1});
    mCalls.clear();
    // Band 1: a press on its pin, a drag up and right, the release.
    const juce::Point<float> pin = Pin(0, 0.5f);
    const juce::Point<float> to = pin + juce::Point<float>(40.0f, -30.0f);
    mEq->mouseDown(noteeditorfixture::MouseAt(*mEq, pin, pin, juce::ModifierKeys::leftButtonModifier));
    mEq->mouseDrag(noteeditorfixture::MouseAt(*mEq, to, pin, juce::ModifierKeys::leftButtonModifier));
    mEq->mouseUp(noteeditorfixture::MouseAt(*mEq, to, pin, {}));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"0 begin", "1 begin", "0 perform", "1 perform", "0 perform",
                                                 "1 perform", "0 end", "1 end"}));
    const float gain = mBuilder->Controller(kFirstNumbered + 1)->mValue;
    // The pointer's row is whole: the gain is within one row of the drag.
    EXPECT_NEAR(gain, 0.5f + 30.0f / static_cast<float>(mEq->GetPlotHeight()),
                1.0f / static_cast<float>(mEq->GetPlotHeight()));
    EXPECT_NEAR(mEq->XOfFrequency(mEq->BandFrequency(0)), to.x, 1.0f);
    EXPECT_EQ(mEq->GetSelectedBand(), -1);

    // Band 2 with the popup modifier: dragging up raises only its Q.
    mCalls.clear();
    const juce::Point<float> peak = Pin(1, 0.5f);
    const juce::Point<float> up = peak + juce::Point<float>(25.0f, -20.0f);
    const juce::ModifierKeys popup(juce::ModifierKeys::rightButtonModifier);
    mEq->mouseDown(noteeditorfixture::MouseAt(*mEq, peak, peak, popup));
    mEq->mouseDrag(noteeditorfixture::MouseAt(*mEq, up, peak, popup));
    mEq->mouseUp(noteeditorfixture::MouseAt(*mEq, up, peak, {}));
    EXPECT_EQ(Calls(), (std::vector<std::string>{"3 begin", "4 begin", "5 begin", "5 perform", "5 perform", "3 end",
                                                 "4 end", "5 end"}));
    EXPECT_NEAR(mBuilder->Controller(kFirstNumbered + 5)->mValue,
                0.5f + 20.0f / static_cast<float>(mEq->GetPlotHeight()), 1e-4f);
    EXPECT_FLOAT_EQ(mBuilder->Controller(kFirstNumbered + 3)->mValue, 0.5f);

    // A press near the pin of a switched-off band, or far from every pin, grabs nothing.
    mCalls.clear();
    for (const juce::Point<float> at : {Pin(2, 0.5f), juce::Point<float>(5.0f, 5.0f)})
    {
        mEq->mouseDown(noteeditorfixture::MouseAt(*mEq, at, at, juce::ModifierKeys::leftButtonModifier));
        mEq->mouseUp(noteeditorfixture::MouseAt(*mEq, at, at, {}));
    }
    EXPECT_TRUE(Calls().empty());
}

TEST_F(ParamEQTest, ListsAndRangesItCannotWorkWithAreRefusedAtBuildNamingTheElement)
{
    struct Case
    {
        std::string xml;
        std::string message;
    };
    const Case cases[] = {
        {EqXml("", 13), "param-eq EQ : needs 14 parameters"},
        {EqXml(" min-freq=\"20\""), "One of the attributes (freq-min or freq-max) is not defined"},
        {EqXml(" min-freq=\"0\" max-freq=\"20000\""), "param-eq EQ : \"min-freq\" must be positive"},
        {EqXml(" min-freq=\"-5\" max-freq=\"20000\""), "param-eq EQ : \"min-freq\" must be positive"},
        {EqXml(" min-freq=\"20000\" max-freq=\"20000\""), "param-eq EQ : \"max-freq\" must be at least twice"},
        {EqXml(" dB-lines=\"0\""), "param-eq EQ : \"dB-lines\" must be at least 1"},
        {EqXml("", 14, "w=\"360\" h=\"0\""), "param-eq EQ : the height at load must not be zero"},
        {EqXml(" pin-image=\"no-such-pin.png\""), "Can't find image no-such-pin.png for param-eq "},
    };
    for (const Case& c : cases)
    {
        EXPECT_FALSE(BuildEq(c.xml)) << c.message;
        EXPECT_NE(mBuilder->GetBuildError().find(c.message), std::string::npos) << mBuilder->GetBuildError();
    }
    // Without the grid no dB line divides: "dB-lines" 0 is taken.
    EXPECT_TRUE(BuildEq(EqXml(" dB-lines=\"0\" draw-grid=\"0\""))) << mBuilder->GetBuildError();
    // The tag builds the first-generation editor only when the GUI file asks for it; else the
    // five-band editor, which refuses the first generation's 14 parameters.
    EXPECT_FALSE(BuildEq(EqXml(), false));
    EXPECT_NE(mBuilder->GetBuildError().find("needs at least 18 parameters, 14 given"), std::string::npos)
        << mBuilder->GetBuildError();
}

TEST_F(ParamEQTest, APinImageIsDrawnOnEachSwitchedOnBandAndScalesWithTheHeightAsItsReach)
{
    // A 12 x 12 picture of one colour stands for the pin.
    const juce::File picture = juce::File(testsupport::ScratchRoot()).getChildFile("parameq-pin.png");
    picture.deleteFile();
    {
        juce::Image pin(juce::Image::ARGB, 12, 12, true);
        juce::Graphics(pin).fillAll(juce::Colour(0xFF20E040));
        juce::FileOutputStream out(picture);
        ASSERT_TRUE(juce::PNGImageFormat().writeImageToStream(pin, out));
    }
    ASSERT_TRUE(BuildEq(EqXml(" pin-image=\"" + picture.getFullPathName().toStdString() + "\"")))
        << mBuilder->GetBuildError();
    // Bands 1 and 4 on, 2 and 3 off, every gain in the middle.
    SetValues({0.2f, 0.5f, 1, 0.4f, 0.5f, 0.5f, 0, 0.6f, 0.5f, 0.5f, 0, 0.9f, 0.5f, 1});
    const auto isPin = [](juce::Colour c) { return c.getGreen() > 200 && c.getRed() < 80 && c.getBlue() < 100; };
    const auto pinPixels = [&](const juce::Image& image, juce::Point<float> centre, int half) {
        int count = 0;
        for (int y = -half; y < half; ++y)
            for (int x = -half; x < half; ++x)
                count +=
                    isPin(image.getPixelAt(static_cast<int>(centre.x) + x, static_cast<int>(centre.y) + y)) ? 1 : 0;
        return count;
    };
    juce::Image image = Snapshot(*mEq);
    // The picture covers its 12 x 12 square at each switched-on band (the curve
    // crosses it), and nothing of it shows at the switched-off bands.
    EXPECT_GE(pinPixels(image, Pin(0, 0.5f), 6), 100);
    EXPECT_GE(pinPixels(image, Pin(3, 0.5f), 6), 100);
    EXPECT_EQ(pinPixels(image, Pin(1, 0.5f), 6), 0);
    EXPECT_EQ(pinPixels(image, Pin(2, 0.5f), 6), 0);
    EXPECT_EQ(pinPixels(image, Pin(0, 0.5f), 9) - pinPixels(image, Pin(0, 0.5f), 6), 0);

    // The pin's reach is half its side: 5 pixels off grabs the band, 8 do not.
    const auto grabs = [&](juce::Point<float> at) {
        mCalls.clear();
        mEq->mouseDown(noteeditorfixture::MouseAt(*mEq, at, at, juce::ModifierKeys::leftButtonModifier));
        mEq->mouseUp(noteeditorfixture::MouseAt(*mEq, at, at, {}));
        return !Calls().empty();
    };
    EXPECT_TRUE(grabs(Pin(0, 0.5f) + juce::Point<float>(5.0f, 0.0f)));
    EXPECT_FALSE(grabs(Pin(0, 0.5f) + juce::Point<float>(8.0f, 0.0f)));

    // At twice the height the picture is drawn at twice its side, and reaches twice as far.
    mEq->setSize(mEq->getWidth(), 2 * mEq->getHeight());
    mEq->UpdateViewFromModel(0);
    image = Snapshot(*mEq);
    EXPECT_GE(pinPixels(image, Pin(0, 0.5f), 12), 400);
    EXPECT_TRUE(grabs(Pin(0, 0.5f) + juce::Point<float>(10.0f, 0.0f)));
    EXPECT_FALSE(grabs(Pin(0, 0.5f) + juce::Point<float>(14.0f, 0.0f)));
    picture.deleteFile();
}

TEST_F(ParamEQTest, AllGainsAtZeroDecibelsDrawAFlatCurveAcrossTheMiddleOfThePlot)
{
    ASSERT_TRUE(BuildEq(EqXml())) << mBuilder->GetBuildError();
    SetValues({0.2f, 0.5f, 1, 0.4f, 0.5f, 0.5f, 1, 0.6f, 0.5f, 0.5f, 1, 0.9f, 0.5f, 1});
    const juce::Image image = Snapshot(*mEq);
    const juce::File png = juce::File(testsupport::ScratchRoot()).getChildFile("parameq-flat.png");
    png.deleteFile();
    {
        juce::FileOutputStream out(png);
        juce::PNGImageFormat().writeImageToStream(image, out);
    }
    const int middle = mEq->GetTopMargin() + mEq->GetPlotHeight() / 2;
    const juce::Rectangle<float> bounds = mEq->GetCurvePath().getBounds();
    EXPECT_NEAR(bounds.getY(), static_cast<float>(middle), 0.5f);
    EXPECT_LE(bounds.getHeight(), 0.5f);
    // The curve, 3 pixels wide, is white along the middle (the row under the
    // 0 dB grid line, which is 1 pixel wide).
    for (const int x : {60, 150, 300})
    {
        const juce::Colour c = image.getPixelAt(x, middle + 1);
        EXPECT_GT(c.getBrightness(), 0.8f) << x;
    }
    // A boost of band 4 raises the right end above the middle.
    SetValues({0.2f, 0.5f, 1, 0.4f, 0.5f, 0.5f, 1, 0.6f, 0.5f, 0.5f, 1, 0.9f, 1.0f, 1});
    EXPECT_LT(mEq->GetCurvePath().getBounds().getY(), static_cast<float>(middle) - 20.0f);
}
} // namespace parameq
