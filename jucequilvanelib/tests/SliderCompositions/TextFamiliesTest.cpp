// The composed text sliders, image text sliders and curve-slope sliders of
// every type: each is built from GUI XML and from its names, reports both,
// hands its attributes to a clone made from those names, and paints; an
// unknown type is reported with the view's name. The text slider's in-place
// editor takes typed numbers as one host edit, and a slider deleted before
// its deferred listener registration runs is left alone.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "KnobAndStripFixture.h"
#include "RepaintCounter.h"

#include "widgets/sliders/Sliders.h"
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
using Map = lib::DeclarativeUI::AttributesMap;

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

/** Paints the slider into an image of its size, with a stored value to
    show; answers the errors the paint logged. */
std::vector<std::string> PaintErrors(lib::ISlider& slider, testsupport::LogLinesCapture& log)
{
    log.Clear();
    slider.SetStoredValue(0.75f);
    juce::Image image(juce::Image::ARGB, std::max(slider.getWidth(), 1), std::max(slider.getHeight(), 1), true);
    juce::Graphics g(image);
    slider.paintEntireComponent(g, true);
    return log.LinesWith("paint");
}

/** The names of the entries whose values differ between the two sliders. */
std::vector<std::string> DifferingEntries(const lib::ISlider& one, const lib::ISlider& other)
{
    std::vector<std::string> names;
    one.GetAttributesMap().ForEachEntry([&](const std::string& name, const Map::Entry& entry) {
        if (entry.mGetter && entry.mGetter(one) != entry.mGetter(other))
            names.push_back(name);
    });
    return names;
}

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
            auto& slider = Built<lib::ISlider>("E" + std::to_string(index));
            EXPECT_EQ(slider.GetSliderViewName(), view);
            EXPECT_EQ(slider.GetSliderTypeName(), type);
            EXPECT_EQ(slider.GetAttributesMap().GetTypeName(), view);
            EXPECT_EQ(PaintErrors(slider, mLog), std::vector<std::string>{});

            lib::ISliderAttribute settings;
            std::vector<unsigned> ids;
            for (std::size_t entry = 0; entry < slider.GetParamCount(); ++entry)
                ids.push_back(slider.GetParamIdFromIdx(entry));
            std::unique_ptr<lib::ISlider> clone = lib::CreateSliderFromNames(
                slider.GetSliderViewName(), slider.GetSliderTypeName(), settings, "Clone", mModel.get(), ids);
            ASSERT_NE(clone, nullptr);
            if (type.empty())
            {
                EXPECT_EQ(clone->GetSliderViewName(), "slider");
                continue;
            }
            EXPECT_EQ(typeid(*clone), typeid(slider));
            EXPECT_EQ(&clone->GetAttributesMap(), &slider.GetAttributesMap());
            slider.GetAttributesMap().ForEachEntry([&](const std::string& name, const Map::Entry& entry) {
                if (name != "type" && entry.mGetter && entry.mSetter)
                    entry.mSetter(*clone, entry.mGetter(slider));
            });
            EXPECT_TRUE(DifferingEntries(slider, *clone).empty())
                << DifferingEntries(slider, *clone).front() << " differs";
            clone->setBounds(slider.getBounds());
            EXPECT_EQ(PaintErrors(*clone, mLog), std::vector<std::string>{});
            ++pairs;
        }
    }
    EXPECT_EQ(pairs, 3 * (lib::kSliderTagCount - 1));
}

TEST_F(TextFamiliesTest, ASliderMadeFromNamesWithoutAParameterPaintsWithoutError)
{
    lib::ISliderAttribute settings;
    for (const std::string& view : kTextViews)
        for (const char* type : {"", "ghost", "feedback"})
        {
            std::unique_ptr<lib::ISlider> slider = lib::CreateSliderFromNames(
                view, type, settings, "Unbound", nullptr, {lib::DeclarativeUI::IViewControlled::kInvalidParamId});
            ASSERT_NE(slider, nullptr) << view << " " << type;
            slider->setSize(40, 20);
            EXPECT_EQ(PaintErrors(*slider, mLog), std::vector<std::string>{}) << view << " " << type;
        }
}

TEST_F(TextFamiliesTest, AnUnknownTypeIsReportedWithTheNameOfItsView)
{
    for (const std::string& view : kTextViews)
        for (const std::string& element : {view, std::string("slider")})
        {
            std::string text = "<" + element + " title=\"K\" param=\"Volume\" type=\"faders\"";
            if (element != view)
                text += " view=\"" + view + "\"";
            EXPECT_FALSE(BuildComponents(text + TextViewAttributes(view) + "/>")) << text;
            EXPECT_NE(mModel->GetBuildError().find("ISlider: slider unknown. view:'" + view + "', type='faders'"),
                      std::string::npos)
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
/** A listener that stands for the parameter tooltip manager. */
class TooltipManagerStandIn : public lib::DeclarativeUI::ISmartComponentListener
{
public:
    TooltipManagerStandIn() : ISmartComponentListener("tooltips") {}
};

TEST_F(TextFamiliesTest, ASliderWhoseSetUpFailsIsLeftRegisteredNowhere)
{
    TooltipManagerStandIn tooltips;
    lib::DeclarativeUI::SShared shared;
    shared.mParamTooltipManager = &tooltips;
    shared.mParamGenerator = mModel.get();
    struct Case
    {
        const char* mXml;
        const char* mError;
    };
    for (const Case& c : {
             Case{R"(<textslider param="Volume" type="fader" fader-size="8" text-for-value="0.5"/>)",
                  "text-for-value attribute malformed"},
             Case{R"(<imagetextslider param="Volume" type="ghost" image="none.qstr"/>)", "none.qstr"},
             Case{R"(<curveslopeslider param="Volume" type="mousedownparam"/>)", "mouse-down-param"},
         })
    {
        std::string text = c.mXml;
        rapidxml::xml_document<> document;
        document.parse<0>(text.data());
        try
        {
            lib::CreateSliderFromXML(document.first_node(), "S", nullptr, shared);
            ADD_FAILURE() << c.mXml << " was built";
        }
        catch (const Quilvane::CException& error)
        {
            EXPECT_NE(std::string(error.what()).find(c.mError), std::string::npos) << error.what();
        }
        EXPECT_TRUE(tooltips.GetComponents().empty()) << c.mXml;
    }
    std::string text = R"(<textslider param="Volume" type="fader" fader-size="8" text-for-value="0.5;half"/>)";
    rapidxml::xml_document<> document;
    document.parse<0>(text.data());
    auto built = lib::CreateSliderFromXML(document.first_node(), "S", nullptr, shared);
    EXPECT_EQ(tooltips.GetComponents().count(built.get()), 1u);
    tooltips.GetComponents().clear();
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
} // namespace
