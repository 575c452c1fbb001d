// The slider factory over every view and every type: built from GUI XML and
// from names, each composed slider reports its view and type; unknown views
// and types are reported with both names; a slider whose set-up fails leaves
// no tooltip registration behind.

// The window-manager atoms go in before the toolkit connects to the server.
#include "BareXServer.h"

#include "../Images/ImagesTestSupport.h"
#include "KnobAndStripFixture.h"
#include "SliderFixture.h"

#include "widgets/sliders/SliderCreation.h"
#include "widgets/sliders/SliderTags.h"
#include "widgets/sliders/Sliders.h"
#include "widgets/sliders/features/WithDiscretization.h"
#include "widgets/sliders/features/WithHighlightedRegion.h"
#include "widgets/sliders/features/WithMagnetism.h"
#include "widgets/sliders/features/WithModulationDisplay.h"
#include "widgets/sliders/features/WithSecondaryParam.h"
#include "widgets/sliders/views/SoftBar.h"

#include "DeclarativeUI/ISmartComponentListener.h"
#include "Utils/SShared.h"

#include "CException.h"
#include "ScratchFolder.h"

#include <rapidxml/rapidxml.hpp>

#include <cstddef>
#include <fstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace
{
using namespace slidertest;
using knobstest::DataModelBuilder;
using knobstest::kFeatureParams;

/** The type names that have compositions (the plain one excluded). */
std::vector<std::string> FactoryTypeNames()
{
    const lib::SliderViewTable& table = *lib::GetSliderViewTables()[0];
    std::vector<std::string> names;
    for (std::size_t index = 1; index < table.mCount; ++index)
        names.emplace_back(table.mCreators[index].mTypeName);
    return names;
}

std::vector<std::string> ViewNames()
{
    return {lib::GetSliderViewNames(), lib::GetSliderViewNames() + lib::kSliderViewCount};
}

class SliderFactoryTest : public SliderFixture
{
protected:
    /** Builds the components in a GUI file of the folder, with the region
        parameter known; false with the builder's error when it fails. */
    bool BuildWithRegion(const std::string& components, const std::string& folder)
    {
        const std::string path = folder + "/gui.xml";
        std::ofstream(path) << "<rootnode><components w=\"400\" h=\"300\">" << components << "</components></rootnode>";
        mModel.reset();
        mModel = std::make_unique<DataModelBuilder>(&mPresets, &mMidi, mRoot.get(), mCalls);
        return BuildFile(path);
    }

    /** A folder with the strips the image views read, as the resources folder. */
    std::string ImageFolder()
    {
        const std::string folder = testsupport::FreshScratchFolder("composition-images");
        EXPECT_TRUE(imagestest::MakeStrip(folder, "frame", imagestest::FiveRedFrames(), folder + "/dial_5.qstr"));
        std::vector<imagestest::Frame> glyphs;
        for (juce::uint32 index = 0; index < 13; ++index)
            glyphs.push_back({8, 12, 0xFF000000u | (index + 1) << 16});
        EXPECT_TRUE(imagestest::MakeStrip(folder, "glyph", glyphs, folder + "/digits.qstr"));
        Quilvane::Resources::GetInstance()->SetResourcesFolder(folder + "/");
        return folder;
    }

    /** What a view's element needs besides its parameters. */
    static std::string ViewAttributes(const std::string& view)
    {
        if (view == "imageslider")
            return R"( image="dial_5.qstr")";
        if (view == "imagetextslider")
            return R"( image="digits.qstr")";
        if (view == "softimageknob")
            return R"( center-image="frame0.png")";
        return "";
    }

    /** One element of a view and a type; "slider" elements name their view. */
    static std::string Element(const std::string& element, const std::string& view, const std::string& type,
                               const std::string& title)
    {
        std::string text =
            "<" + element + " title=\"" + title + "\" param=\"Volume\" w=\"60\" h=\"60\" fader-size=\"8\"";
        if (element != view)
            text += " view=\"" + view + "\"";
        if (!type.empty())
            text += " type=\"" + type + "\"";
        return text + ViewAttributes(view) + ">" + kFeatureParams + "</" + element + ">";
    }
};

TEST_F(SliderFactoryTest, EveryViewAndTypeFromNamesReportsBothNames)
{
    const std::vector<std::string> types = FactoryTypeNames();
    ASSERT_FALSE(types.empty());
    lib::ISliderAttribute settings;
    for (const std::string& view : ViewNames())
    {
        for (const std::string& type : types)
        {
            std::unique_ptr<lib::ISlider> slider = lib::CreateSliderFromNames(
                view, type, settings, "S", nullptr, {lib::DeclarativeUI::IViewControlled::kInvalidParamId});
            ASSERT_NE(slider, nullptr) << view << " " << type;
            EXPECT_EQ(slider->GetSliderViewName(), view);
            EXPECT_EQ(slider->GetSliderTypeName(), type);
            EXPECT_EQ(slider->GetName(), "S");
            // Names read from a composition make the same composition again.
            std::unique_ptr<lib::ISlider> again = lib::CreateSliderFromNames(
                slider->GetSliderViewName(), slider->GetSliderTypeName(), settings, "T", nullptr, {0u});
            ASSERT_NE(again, nullptr);
            const lib::ISlider& madeAgain = *again;
            const lib::ISlider& made = *slider;
            EXPECT_EQ(typeid(madeAgain), typeid(made)) << view << " " << type;
        }
        // An empty type gives the view class alone, which reports the base names.
        std::unique_ptr<lib::ISlider> plain = lib::CreateSliderFromNames(view, "", settings, "P", nullptr, {0u});
        ASSERT_NE(plain, nullptr) << view;
        EXPECT_EQ(plain->GetSliderViewName(), "slider");
        EXPECT_EQ(plain->GetSliderTypeName(), "");
    }
    // All the type names, the plain one first, are the table's 46.
    EXPECT_EQ(lib::kSliderTagCount, 46u);
    EXPECT_EQ(lib::GetSliderTypeNames()[0], "");
}

/** The place of a feature part in the object, found by a cross-cast. */
template <class Feature>
std::ptrdiff_t PlaceOf(lib::ISlider& slider)
{
    auto* part = dynamic_cast<Feature*>(&slider);
    EXPECT_NE(part, nullptr);
    return reinterpret_cast<const char*>(part) - reinterpret_cast<const char*>(&slider);
}

TEST_F(SliderFactoryTest, TheFeaturePartsStandInTheOrderOfTheirType)
{
    // Irregular orders the GUI files rely on: the secondary parameter before
    // magnetism, magnetism after the modulation, region and steps.
    lib::ISliderAttribute settings;
    for (const char* view : {"slider", "softbar", "textslider"})
    {
        auto doubleMagnetic = lib::CreateSliderFromNames(view, "doublemagnetic", settings, "D", nullptr, {0u});
        ASSERT_NE(doubleMagnetic, nullptr);
        EXPECT_LT(PlaceOf<lib::WithSecondaryParam>(*doubleMagnetic), PlaceOf<lib::WithMagnetism>(*doubleMagnetic));
        auto four =
            lib::CreateSliderFromNames(view, "magneticmodulationhighlightdiscretized", settings, "M", nullptr, {0u});
        ASSERT_NE(four, nullptr);
        EXPECT_LT(PlaceOf<lib::WithModulationDisplay>(*four), PlaceOf<lib::WithHighlightedRegion>(*four));
        EXPECT_LT(PlaceOf<lib::WithHighlightedRegion>(*four), PlaceOf<lib::WithDiscretization>(*four));
        EXPECT_LT(PlaceOf<lib::WithDiscretization>(*four), PlaceOf<lib::WithMagnetism>(*four));
        auto modulation = lib::CreateSliderFromNames(view, "magneticmodulation", settings, "N", nullptr, {0u});
        EXPECT_LT(PlaceOf<lib::WithMagnetism>(*modulation), PlaceOf<lib::WithModulationDisplay>(*modulation));
    }
}

TEST_F(SliderFactoryTest, TheMapsHoldTheEntriesOfTheirFeaturesOnly)
{
    lib::ISliderAttribute settings;
    const auto holds = [&](const char* view, const char* type, const char* attribute) {
        auto slider = lib::CreateSliderFromNames(view, type, settings, "S", nullptr, {0u});
        try
        {
            slider->GetAttributesMap().FindAttribute(attribute);
            return true;
        }
        catch (const std::out_of_range&)
        {
            return false;
        }
    };
    for (const char* view : {"slider", "softbar"})
    {
        EXPECT_TRUE(holds(view, "fader", "fader-image")) << view;
        EXPECT_TRUE(holds(view, "autofold", "fader-image")) << view;
        EXPECT_TRUE(holds(view, "autofold", "fader-padding-fold-height")) << view;
        // The random faders show none of the fader's entries.
        EXPECT_FALSE(holds(view, "randomfader", "fader-image")) << view;
        EXPECT_FALSE(holds(view, "radomfaderandtooltip", "fader-image")) << view;
        EXPECT_FALSE(holds(view, "magnetic", "fader-image")) << view;
        EXPECT_TRUE(holds(view, "magnetic", "reverse")) << view;
    }
    EXPECT_TRUE(holds("softbar", "ghost", "inner-width"));
    EXPECT_FALSE(holds("slider", "ghost", "inner-width"));
}

TEST_F(SliderFactoryTest, NamesThatAreNotExactlyAViewOrATypeGiveNoSlider)
{
    lib::ISliderAttribute settings;
    struct Case
    {
        const char* mView;
        const char* mType;
    };
    for (const Case c : {Case{"softknob", "Fader"}, Case{"Softknob", "fader"}, Case{"softknob", "fader "},
                         Case{"slider", "slider"}, Case{"knob", "fader"}, Case{"", ""}, Case{"knob", ""},
                         Case{"softbar", "randomfaderandtooltip"}, Case{"softbar", "mappedsensitivity"}})
        EXPECT_EQ(lib::CreateSliderFromNames(c.mView, c.mType, settings, "S", nullptr, {0u}), nullptr)
            << c.mView << " " << c.mType;
}

TEST_F(SliderFactoryTest, EveryViewAndTypeFromXmlGetsItsClassAndNames)
{
    const std::string folder = ImageFolder();
    const std::vector<std::string> types = FactoryTypeNames();
    for (const std::string& view : ViewNames())
    {
        // Each view both as its own element and through a "slider" element.
        std::string components;
        for (std::size_t index = 0; index < types.size(); ++index)
        {
            components += Element(view, view, types[index], "E" + std::to_string(index));
            components += Element("slider", view, types[index], "V" + std::to_string(index));
        }
        components += Element(view, view, "", "Plain") + Element(view, view, "slider", "SliderType");
        ASSERT_TRUE(BuildWithRegion(components, folder)) << view << ": " << mModel->GetBuildError();
        for (std::size_t index = 0; index < types.size(); ++index)
            for (const char* prefix : {"E", "V"})
            {
                auto& slider = Built<lib::ISlider>(prefix + std::to_string(index));
                EXPECT_EQ(slider.GetSliderViewName(), view) << prefix << types[index];
                EXPECT_EQ(slider.GetSliderTypeName(), types[index]) << view;
                // The class is the one the names make from code.
                lib::ISliderAttribute settings;
                const auto fromNames = lib::CreateSliderFromNames(view, types[index], settings, "C", nullptr, {0u});
                ASSERT_NE(fromNames, nullptr) << view << " " << types[index];
                const lib::ISlider& madeFromNames = *fromNames;
                EXPECT_EQ(typeid(slider), typeid(madeFromNames)) << view << " " << types[index];
                // The map is named by the view and holds the read-only type.
                const auto& map = slider.GetAttributesMap();
                EXPECT_EQ(map.GetTypeName(), view);
                const auto& type = map.FindAttribute("type");
                EXPECT_EQ(type.mGetter(slider).ToString(), types[index]);
                type.mSetter(slider, lib::DeclarativeUI::AttributeValue(std::string("fader")));
                EXPECT_EQ(type.mGetter(slider).ToString(), types[index]);
            }
        // No type and the type "slider" both build the plain composition.
        for (const char* name : {"Plain", "SliderType"})
        {
            auto& plain = Built<lib::ISlider>(name);
            EXPECT_EQ(plain.GetSliderViewName(), view) << name;
            EXPECT_EQ(plain.GetSliderTypeName(), "") << name;
        }
    }
}

TEST_F(SliderFactoryTest, AnUnknownTypeOrViewIsReportedWithItsNames)
{
    struct Case
    {
        std::string mComponents;
        std::string mError;
    };
    for (const Case& c : {
             Case{R"(<softknob title="K" param="Volume" type="Fader"/>)",
                  "ISlider: slider unknown. view:'softknob', type='Fader'"},
             Case{R"(<slider title="K" param="Volume" view="knob"/>)", "ISlider: view unknown:'knob'"},
             Case{R"(<slider title="K" param="Volume" view="knob" type="fader"/>)",
                  "ISlider: slider unknown. view:'knob', type='fader'"},
             Case{R"(<softbar title="K" param="Volume" type="randomfaderandtooltip"/>)",
                  "ISlider: slider unknown. view:'softbar', type='randomfaderandtooltip'"},
             // "view" counts on "slider" elements only.
             Case{R"(<softknob title="K" param="Volume" view="softbar" type="Fader"/>)",
                  "ISlider: slider unknown. view:'softknob', type='Fader'"},
         })
    {
        EXPECT_FALSE(BuildText(c.mComponents)) << c.mComponents;
        EXPECT_NE(mModel->GetBuildError().find(c.mError), std::string::npos) << mModel->GetBuildError();
    }
}

TEST_F(SliderFactoryTest, TheTypeAndViewMayComeFromTheStyle)
{
    ASSERT_TRUE(
        BuildText(R"(<slider title="K" param="Volume" predefined-style="knobs"/>
                             <slider title="Own" param="Volume" predefined-style="knobs" type="double">
                               <multiple_params param="Pan" title="secondary"/></slider>)",
                  R"(<predefined-styles><predefined-style title="knobs" view="softknob" type="fader" fader-size="8"/>
                             </predefined-styles>)"))
        << mModel->GetBuildError();
    EXPECT_EQ(Built<lib::ISlider>("K").GetSliderViewName(), "softknob");
    EXPECT_EQ(Built<lib::ISlider>("K").GetSliderTypeName(), "fader");
    EXPECT_EQ(Built<lib::ISlider>("Own").GetSliderTypeName(), "double");
}

TEST_F(SliderFactoryTest, ASoftBarWithBothAnInnerAndAMarginWidthIsRefused)
{
    for (const char* type : {"", "fader", "double"})
    {
        const std::string element =
            std::string(R"(<softbar title="B" param="Volume" inner-width="3" margin-width="2" fader-size="8")") +
            " type=\"" + type + "\">" + kFeatureParams + "</softbar>";
        EXPECT_FALSE(BuildText(element)) << type;
        EXPECT_NE(mModel->GetBuildError().find("Can't have both inner-width and margin-width for slider B"),
                  std::string::npos)
            << mModel->GetBuildError();
    }
    ASSERT_TRUE(BuildText(R"(<softbar title="B" param="Volume" margin-width="2" type="fader" fader-size="8"/>)"))
        << mModel->GetBuildError();
}

TEST_F(SliderFactoryTest, WithoutAlphaHitTestASliderIsHitEverywhereWhateverItsFaderSays)
{
    ASSERT_TRUE(BuildText(R"(<slider title="Handle" param="Volume" w="60" h="60" type="fader" fader-size="8"
                                     enable-hit-test="1"/>
                             <slider title="Anywhere" param="Volume" w="60" h="60" type="fader" fader-size="8"
                                     enable-hit-test="1" alpha-hit-test="0"/>)"))
        << mModel->GetBuildError();
    auto& handle = Built<lib::ISlider>("Handle");
    auto& anywhere = Built<lib::ISlider>("Anywhere");
    // The value is 0.25: the handle is in the lower part, the top is free.
    EXPECT_FALSE(handle.hitTest(30, 1));
    EXPECT_TRUE(anywhere.hitTest(30, 1));
}

/** A listener that stands for the parameter tooltip manager. */
class TooltipManagerStandIn : public lib::DeclarativeUI::ISmartComponentListener
{
public:
    TooltipManagerStandIn() : ISmartComponentListener("tooltips") {}
};

class SliderFromXmlTest : public ::testing::Test
{
protected:
    SliderFromXmlTest() { mShared.mParamTooltipManager = &mTooltips; }

    std::unique_ptr<lib::DeclarativeUI::SmartComponent> Create(std::string xml)
    {
        mText = std::move(xml);
        mDocument.parse<0>(mText.data());
        return lib::CreateSliderFromXML(mDocument.first_node(), "S", nullptr, mShared);
    }

    TooltipManagerStandIn mTooltips;
    lib::DeclarativeUI::SShared mShared;
    std::string mText;
    rapidxml::xml_document<> mDocument;
};

TEST_F(SliderFromXmlTest, ABuiltSliderIsRegisteredForParameterTooltipsAndAFailedOneIsNot)
{
    {
        auto slider = Create(R"(<softbar type="fader" fader-size="8"/>)");
        ASSERT_NE(slider, nullptr);
        EXPECT_EQ(mTooltips.GetComponents().count(slider.get()), 1u);
        EXPECT_EQ(slider->GetListeners().count(&mTooltips), 1u);
    }
    mTooltips.GetComponents().clear();
    // The view's attributes fail after the registration: it is undone
    // before the slider goes.
    for (const char* xml : {R"(<softbar type="fader" fader-size="8" inner-width="3" margin-width="2"/>)",
                            R"(<softbar inner-height="3" margin-height="2"/>)"})
    {
        EXPECT_THROW(Create(xml), Quilvane::CException) << xml;
        EXPECT_TRUE(mTooltips.GetComponents().empty()) << xml;
    }
    // "param-tooltip" off: no registration at all.
    auto quiet = Create(R"(<slider type="ghost" param-tooltip="0"/>)");
    EXPECT_TRUE(mTooltips.GetComponents().empty());
}

TEST_F(SliderFromXmlTest, ASliderWithoutParametersIsBoundToTheInvalidIdAndTheUsedKindsAreRecorded)
{
    mShared.mRecordUsedTags = true;
    auto knob = Create(R"(<slider view="softknob" type="fader" fader-size="8"/>)");
    auto* slider = dynamic_cast<lib::ISlider*>(knob.get());
    ASSERT_NE(slider, nullptr);
    ASSERT_EQ(slider->GetParamCount(), 1u);
    EXPECT_EQ(slider->GetParamIdFromIdx(0), lib::DeclarativeUI::IViewControlled::kInvalidParamId);
    Create(R"(<softbar type="slider"/>)");
    Create(R"(<softbar type=""/>)");
    Create(R"(<slider/>)");
    EXPECT_EQ(mShared.mUsedTags,
              (std::set<std::string>{"ISlider", "fader_softknob", "slider_softbar", "softbar", "slider"}));
}
} // namespace
