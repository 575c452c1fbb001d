#pragma once
// The checks every family of composed sliders passes: a built slider reports
// its view and type names and paints without a logged error; a clone made from
// those names takes every attribute but the type and paints alike.

#include "SliderFixture.h"

#include "widgets/sliders/Sliders.h"

#include "DeclarativeUI/ISmartComponentListener.h"
#include "Utils/SShared.h"

#include "CException.h"
#include "LogLinesCapture.h"

#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace compositionstest
{
namespace lib = Quilvane::JuceQuilvaneLib;
using Map = lib::DeclarativeUI::AttributesMap;

/** Paints the slider into an image of its size, with a stored value to
    show; answers the errors the paint logged. */
inline std::vector<std::string> PaintErrors(lib::ISlider& slider, testsupport::LogLinesCapture& log)
{
    log.Clear();
    slider.SetStoredValue(0.75f);
    juce::Image image(juce::Image::ARGB, std::max(slider.getWidth(), 1), std::max(slider.getHeight(), 1), true);
    juce::Graphics g(image);
    slider.paintEntireComponent(g, true);
    return log.LinesWith("paint");
}

/** The names of the entries whose values differ between the two sliders. */
inline std::vector<std::string> DifferingEntries(const lib::ISlider& one, const lib::ISlider& other)
{
    std::vector<std::string> names;
    one.GetAttributesMap().ForEachEntry([&](const std::string& name, const Map::Entry& entry) {
        if (entry.mGetter && entry.mGetter(one) != entry.mGetter(other))
            names.push_back(name);
    });
    return names;
}

/** Checks a slider built from XML as `view` with `type`, then its clone made
    from the names it reports and bound to the same parameters; true when a
    clone of a featured type was checked. */
inline bool CheckBuiltAndClone(lib::ISlider& slider, const std::string& view, const std::string& type,
                               lib::DeclarativeUI::IParameterControllerGenerator* generator,
                               testsupport::LogLinesCapture& log)
{
    EXPECT_EQ(slider.GetSliderViewName(), view);
    EXPECT_EQ(slider.GetSliderTypeName(), type);
    EXPECT_EQ(slider.GetAttributesMap().GetTypeName(), view);
    EXPECT_EQ(PaintErrors(slider, log), std::vector<std::string>{});

    lib::ISliderAttribute settings;
    std::vector<unsigned> ids;
    for (std::size_t entry = 0; entry < slider.GetParamCount(); ++entry)
        ids.push_back(slider.GetParamIdFromIdx(entry));
    std::unique_ptr<lib::ISlider> clone = lib::CreateSliderFromNames(
        slider.GetSliderViewName(), slider.GetSliderTypeName(), settings, "Clone", generator, ids);
    EXPECT_NE(clone, nullptr);
    if (clone == nullptr)
        return false;
    if (type.empty())
    {
        // Without a type the names give the view class alone, whose map is
        // the view's own.
        EXPECT_EQ(clone->GetSliderViewName(), "slider");
        return false;
    }
    const auto& cloned = *clone;
    EXPECT_EQ(typeid(cloned), typeid(slider));
    EXPECT_EQ(&clone->GetAttributesMap(), &slider.GetAttributesMap());
    slider.GetAttributesMap().ForEachEntry([&](const std::string& name, const Map::Entry& entry) {
        if (name != "type" && entry.mGetter && entry.mSetter)
            entry.mSetter(*clone, entry.mGetter(slider));
    });
    const std::vector<std::string> differing = DifferingEntries(slider, *clone);
    EXPECT_TRUE(differing.empty()) << (differing.empty() ? std::string() : differing.front()) << " differs";
    clone->setBounds(slider.getBounds());
    EXPECT_EQ(PaintErrors(*clone, log), std::vector<std::string>{});
    return true;
}
/** Sliders of the views and types made from names without a parameter
    paint without a logged error. */
inline void CheckUnboundSlidersPaint(const std::vector<std::string>& views, const std::vector<const char*>& types,
                                     testsupport::LogLinesCapture& log)
{
    lib::ISliderAttribute settings;
    for (const std::string& view : views)
        for (const char* type : types)
        {
            std::unique_ptr<lib::ISlider> slider = lib::CreateSliderFromNames(
                view, type, settings, "Unbound", nullptr, {lib::DeclarativeUI::IViewControlled::kInvalidParamId});
            ASSERT_NE(slider, nullptr) << view << " " << type;
            slider->setSize(40, 40);
            EXPECT_EQ(PaintErrors(*slider, log), std::vector<std::string>{}) << view << " " << type;
        }
}

/** The elements that ask a view for the unknown type "faders": the view's
    own element and "slider" with a "view". */
inline std::vector<std::string> UnknownTypeElements(const std::string& view, const std::string& attributes)
{
    const std::string rest = " title=\"K\" param=\"Volume\" type=\"faders\"" + attributes;
    return {"<" + view + rest + "/>", "<slider view=\"" + view + "\"" + rest + "/>"};
}

inline std::string UnknownTypeError(const std::string& view)
{
    return "ISlider: slider unknown. view:'" + view + "', type='faders'";
}

/** A listener that stands for the parameter tooltip manager. */
class TooltipManagerStandIn : public lib::DeclarativeUI::ISmartComponentListener
{
public:
    TooltipManagerStandIn() : ISmartComponentListener("tooltips") {}
};

struct FailedSetUp
{
    const char* mXml;
    const char* mError;
};

/** Each element fails with its error and leaves no tooltip registration;
    the sound element stays registered. */
inline void CheckFailedSetUpsLeaveNothing(const std::vector<FailedSetUp>& cases, const std::string& sound,
                                          lib::DeclarativeUI::IParameterControllerGenerator* generator)
{
    TooltipManagerStandIn tooltips;
    lib::DeclarativeUI::SShared shared;
    shared.mParamTooltipManager = &tooltips;
    shared.mParamGenerator = generator;
    for (const FailedSetUp& c : cases)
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
    std::string text = sound;
    rapidxml::xml_document<> document;
    document.parse<0>(text.data());
    auto built = lib::CreateSliderFromXML(document.first_node(), "S", nullptr, shared);
    EXPECT_EQ(tooltips.GetComponents().count(built.get()), 1u);
    tooltips.GetComponents().clear();
}
} // namespace compositionstest
