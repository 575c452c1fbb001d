#include "widgets/sliders/features/SliderFeature.h"

#include "widgets/sliders/common/ISlider.h"
#include "widgets/sliders/features/FeatureMaps.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"

#include "CLog.h"

#include <stdexcept>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
juce::Point<int> SliderFeature::GetTooltipPosition() const
{
    return NoTooltipPosition();
}

const rapidxml::xml_node<>* SliderFeature::StyleOf(const rapidxml::xml_node<>* node,
                                                   const DeclarativeUI::SShared& shared)
{
    if (node == nullptr)
        return nullptr;
    return DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, node->first_attribute("predefined-style"));
}

int SliderFeature::FindTitledParam(const DeclarativeUI::ParametersAttributes& params, const std::string& title) const
{
    for (std::size_t position = 0; position < params.mParamTitles.size(); ++position)
    {
        if (params.mParamTitles[position] != title)
            continue;
        // The slider's list may start with the element's main parameter
        // before the titled ones: find the entry by the declared id.
        if (position < params.mParamIds.size() && params.mParamIds[position] >= 0)
        {
            const int entry = GetSlider().GetParamIdxFromId(static_cast<unsigned>(params.mParamIds[position]));
            if (entry >= 0)
                return entry;
        }
        return static_cast<int>(position);
    }
    return -1;
}

int SliderFeature::FindOptionalTitledParam(const DeclarativeUI::ParametersAttributes& params, const std::string& title,
                                           const std::string& componentName, const char* feature,
                                           const char* switchedOff) const
{
    const int entry = FindTitledParam(params, title);
    // An optional parameter left out is the control's design, not a fault:
    // the line tells a GUI author what stays off.
    if (entry == -1)
        CLog::LogParts("gui", CLog::kInfo, componentName, ": ", feature, ": no parameter titled '", title, "', ",
                       switchedOff, " is off");
    return entry;
}

int SliderFeature::ParamIdOfEntry(int entry) const
{
    if (entry < 0)
        return -1;
    return GetSlider().GetEntryParamId(static_cast<std::size_t>(entry));
}

int SliderFeature::PaintedParamId() const
{
    return GetSlider().GetEntryParamId(GetSlider().GetParamIdxToPaint());
}

float SliderFeature::ViewValueOf(int paramId) const
{
    return GetSlider().GetPosition(paramId);
}

TooltipEntry SliderFeature::ParamTooltipEntry(int paramId)
{
    ISlider& slider = GetSlider();
    TooltipEntry entry;
    entry.mParamId = paramId;
    entry.mTitle = slider.Controller(paramId).GetName();
    entry.mText = slider.GetValueText(paramId);
    entry.mParamKey = entry.mTitle;
    return entry;
}

juce::Colour SliderFeature::ParseHexColour(const std::string& text)
{
    return juce::Colour(static_cast<juce::uint32>(std::stoul(text, nullptr, 16) & 0xFFFFFFFFul));
}
} // namespace Quilvane::JuceQuilvaneLib

namespace Quilvane::JuceQuilvaneLib::FeatureMaps
{
void Image(AttributesMap& map, const std::string& key)
{
    AttributesMap::Entry& entry = map.GetOrAddEntry(key);
    entry.mKind = AttributesMap::Kind::kText;
    entry.mDefault = AttributeValue(std::string());
    entry.mGetter = [key](const AttributesHolder& holder) {
        return AttributeValue(dynamic_cast<const DeclarativeUI::SmartComponent&>(holder).GetImages().GetImagePath(key));
    };
    entry.mSetter = [key](AttributesHolder& holder, const AttributeValue& value) {
        dynamic_cast<DeclarativeUI::SmartComponent&>(holder).GetImages().SetImageAttribute(key, value.ToString());
    };
}
} // namespace Quilvane::JuceQuilvaneLib::FeatureMaps
