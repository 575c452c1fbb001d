#pragma once
// What the tests of the composed knobs and film strips share: the parameter
// declarations every feature finds what it needs in, a model with the data
// parameter a highlighted region edits, the strips the image views read, and
// one XML element per view and type.

#include "../Images/ImagesTestSupport.h"
#include "SliderFixture.h"

#include "widgets/sliders/SliderCreation.h"
#include "widgets/sliders/SliderTags.h"

#include "ScratchFolder.h"

#include <fstream>
#include <string>
#include <vector>

namespace knobstest
{
using namespace slidertest;

/** The views these tests cover. */
inline const std::vector<std::string> kKnobAndStripViews = {"softknob", "softimageknob", "slidingknob", "imageslider"};

/** The type names that have compositions over a view (the plain one excluded). */
inline std::vector<std::string> BuiltTypeNames(const std::string& view)
{
    std::vector<std::string> names;
    const lib::SliderViewTable* const* tables = lib::GetSliderViewTables();
    for (std::size_t table = 0; table < lib::kSliderViewCount; ++table)
        if (tables[table]->mViewName == view)
            for (std::size_t index = 1; index < tables[table]->mCount; ++index)
                names.emplace_back(tables[table]->mCreators[index].mTypeName);
    return names;
}

constexpr const char* kFeatureParams = R"(<multiple_params param="Volume" title=""/>
    <multiple_params param="Pan" title="secondary"/>
    <multiple_params param="Gain" title="mod-amount"/>
    <multiple_params param="Five" title="feedback"/>
    <multiple_params param="Steps" title="constrain-upper"/>
    <multiple_params param="One" title="constrain-lower"/>
    <multiple_params param="Region" title="highlighted-region"/>
    <multiple_params param="One" title="mouse-down-param"/>
    <multiple_params param="Pan" title="sum-base"/>
    <multiple_params param="Gain" title="sum-offset"/>
    <multiple_params param="Steps" title="sum-result"/>
    <multiple_params param="One" title="Switch"/>
    <zone val="0.5" size="0.2"/>)";

constexpr unsigned kRegionParam = 71;

/** A data parameter of 8 bytes. */
class DataController : public FakeController
{
public:
    using FakeController::FakeController;
    bool IsData() const override { return true; }
    int GetDataSize() const override { return 8; }
    std::string GetDataAsString() const override { return std::string(8, '\0'); }
};

/** The sliders' model with the data parameter "Region" besides. */
class DataModelBuilder : public ModelBuilder
{
public:
    using ModelBuilder::ModelBuilder;
    std::unique_ptr<ui::IParameterController> CreateParameterController(unsigned paramId, int flags,
                                                                        void* context) override
    {
        if (paramId == kRegionParam)
            return std::make_unique<DataController>(paramId, mCalls);
        return ModelBuilder::CreateParameterController(paramId, flags, context);
    }
    unsigned GetParamIdFromName(const std::string& context, const std::string& name, bool& found) override
    {
        found = name == "Region";
        return found ? kRegionParam : ModelBuilder::GetParamIdFromName(context, name, found);
    }
};

class KnobAndStripFixture : public SliderFixture
{
protected:
    /** Builds the components with the region parameter known, in a folder
        that holds the strips; false with the builder's error. */
    bool BuildComponents(const std::string& components)
    {
        const std::string path = mFolder + "/gui.xml";
        std::ofstream(path) << "<rootnode><components w=\"400\" h=\"300\">" << components << "</components></rootnode>";
        mModel.reset();
        mModel = std::make_unique<DataModelBuilder>(&mPresets, &mMidi, mRoot.get(), mCalls);
        return BuildFile(path);
    }

    /** The attributes a view's element needs besides its parameters: the
        strip of the image slider (five frames, counted from its name), the
        centre of the knobs. */
    static std::string ViewAttributes(const std::string& view)
    {
        if (view == "imageslider")
            return R"( image="dial_5.qstr")";
        if (view == "softimageknob")
            return R"( center-image="frame0.png" center-image-w="-1" center-image-h="-1" center-color="FF202020")";
        return R"( center-color="FF202020" center-value-color="FFFFFFFF")";
    }

    /** One element of a view and a type with every feature's parameters. */
    static std::string Element(const std::string& view, const std::string& type, const std::string& title,
                               const std::string& extra = "", const std::string& width = "60",
                               const std::string& height = "60")
    {
        std::string text = "<" + view + " title=\"" + title + "\" param=\"Volume\" w=\"" + width + "\" h=\"" + height +
                           "\" fader-size=\"8\"";
        if (!type.empty())
            text += " type=\"" + type + "\"";
        return text + ViewAttributes(view) + extra + ">" + kFeatureParams + "</" + view + ">";
    }

    std::string mFolder = MakeImageFolder();
    std::vector<imagestest::Frame> mFrames = imagestest::FiveRedFrames();

private:
    static std::string MakeImageFolder()
    {
        const std::string folder = testsupport::FreshScratchFolder("knob-strip-images");
        EXPECT_TRUE(imagestest::MakeStrip(folder, "frame", imagestest::FiveRedFrames(), folder + "/dial_5.qstr"));
        Quilvane::Resources::GetInstance()->SetResourcesFolder(folder + "/");
        return folder;
    }
};
} // namespace knobstest
