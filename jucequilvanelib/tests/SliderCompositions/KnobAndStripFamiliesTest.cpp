// The composed soft knobs, soft image knobs, sliding knobs and image sliders
// of every type: each is built from GUI XML and from its names, reports both,
// hands its attributes to a clone made from those names, and paints; an
// unknown type is reported with the view's name; a slider whose set-up fails
// is left registered nowhere.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "KnobAndStripFixture.h"

#include "widgets/sliders/Sliders.h"

#include "DeclarativeUI/ISmartComponentListener.h"
#include "Utils/SShared.h"

#include "CException.h"

#include <rapidxml/rapidxml.hpp>

#include <string>
#include <vector>

namespace
{
using namespace knobstest;
using KnobAndStripFamiliesTest = KnobAndStripFixture;
using Map = lib::DeclarativeUI::AttributesMap;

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

TEST_F(KnobAndStripFamiliesTest, EveryTypeIsBuiltNamedCopiedToACloneByNamesAndPainted)
{
    std::size_t pairs = 0;
    for (const std::string& view : kKnobAndStripViews)
    {
        std::vector<std::string> types = BuiltTypeNames(view);
        // Every featured type has its composition over the view.
        ASSERT_EQ(types.size(), lib::kSliderTagCount - 1) << view;
        types.insert(types.begin(), "");
        std::string components;
        for (std::size_t index = 0; index < types.size(); ++index)
            components += Element(view, types[index], "E" + std::to_string(index), " hittest-radius=\"0.9\"");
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

            // The clone is made by the names the slider reports, bound to the
            // same parameters; it takes every attribute but the type.
            lib::ISliderAttribute settings;
            std::vector<unsigned> ids;
            for (std::size_t entry = 0; entry < slider.GetParamCount(); ++entry)
                ids.push_back(slider.GetParamIdFromIdx(entry));
            std::unique_ptr<lib::ISlider> clone = lib::CreateSliderFromNames(
                slider.GetSliderViewName(), slider.GetSliderTypeName(), settings, "Clone", mModel.get(), ids);
            ASSERT_NE(clone, nullptr);
            if (type.empty())
            {
                // Without a type the names give the view class alone, whose
                // map is the view's own.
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
    // Every featured type of the four views was met once.
    std::size_t expected = 0;
    for (const std::string& view : kKnobAndStripViews)
        expected += BuiltTypeNames(view).size();
    EXPECT_EQ(pairs, expected);
}

TEST_F(KnobAndStripFamiliesTest, ASliderMadeFromNamesWithoutAParameterPaintsNothingOfItsGhost)
{
    lib::ISliderAttribute settings;
    for (const std::string& view : kKnobAndStripViews)
        for (const char* type : {"", "ghost"})
        {
            std::unique_ptr<lib::ISlider> slider = lib::CreateSliderFromNames(
                view, type, settings, "Unbound", nullptr, {lib::DeclarativeUI::IViewControlled::kInvalidParamId});
            ASSERT_NE(slider, nullptr) << view << " " << type;
            slider->setSize(40, 40);
            EXPECT_EQ(PaintErrors(*slider, mLog), std::vector<std::string>{}) << view << " " << type;
        }
}

TEST_F(KnobAndStripFamiliesTest, AnUnknownTypeIsReportedWithTheNameOfItsView)
{
    for (const std::string& view : kKnobAndStripViews)
        for (const std::string& element : {view, std::string("slider")})
        {
            std::string text = "<" + element + " title=\"K\" param=\"Volume\" type=\"faders\"";
            if (element != view)
                text += " view=\"" + view + "\"";
            EXPECT_FALSE(BuildComponents(text + ViewAttributes(view) + "/>")) << text;
            EXPECT_NE(mModel->GetBuildError().find("ISlider: slider unknown. view:'" + view + "', type='faders'"),
                      std::string::npos)
                << mModel->GetBuildError();
        }
}

/** A listener that stands for the parameter tooltip manager. */
class TooltipManagerStandIn : public lib::DeclarativeUI::ISmartComponentListener
{
public:
    TooltipManagerStandIn() : ISmartComponentListener("tooltips") {}
};

TEST_F(KnobAndStripFamiliesTest, ASliderWhoseSetUpFailsIsLeftRegisteredNowhere)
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
             Case{R"(<slidingknob param="Volume" type="fader" fader-size="8" thumb-position="middle"/>)",
                  "thumb-position unknown: 'middle'"},
             Case{R"(<imageslider param="Volume" type="ghost" image="dial_5.qstr" hover-image="none_5.qstr"/>)",
                  "Can't find (hover) image strip none_5.qstr"},
             Case{R"(<imageslider param="Volume" type="discretized" image="nothing.png"/>)", "image-nb"},
             Case{R"(<softknob param="Volume" type="mousedownparam"/>)", "mouse-down-param"},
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
    // The same element without the fault stays registered.
    std::string text = R"(<slidingknob param="Volume" type="fader" fader-size="8" thumb-position="left"/>)";
    rapidxml::xml_document<> document;
    document.parse<0>(text.data());
    auto built = lib::CreateSliderFromXML(document.first_node(), "S", nullptr, shared);
    EXPECT_EQ(tooltips.GetComponents().count(built.get()), 1u);
    tooltips.GetComponents().clear();
}
} // namespace
