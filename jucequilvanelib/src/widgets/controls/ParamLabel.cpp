#include "widgets/controls/ParamLabel.h"

#include "DeclarativeUI/GuardedCall.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include <cstdlib>

namespace Quilvane::JuceQuilvaneLib
{
ParamLabel::ParamLabel(const std::string& name, const Settings& settings,
                       DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<unsigned>& paramIds)
    : DrawnControl(name), IViewControlled(generator, paramIds, this, 0), mSettings(settings)
{
    UpdateViewFromModel(0);
}

ParamLabel::~ParamLabel() = default;

std::unique_ptr<DeclarativeUI::SmartComponent>
ParamLabel::CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    const std::vector<unsigned> ids = FirstParamId(element, name, shared, "ParamLabel");
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    Settings settings;
    settings.mUnit = XMLUtils::GetExpandedAttribute(element, "unit", shared, "", style);
    const auto required = [&](const char* key) {
        const auto* attribute = XMLUtils::FindAttributeWithFallback(key, element, style);
        XMLUtils::RequireAttribute(attribute, __FILE__, __LINE__, key, name);
        return std::atoi(attribute->value());
    };
    settings.mMinValue = required("min-val");
    settings.mMaxValue = required("max-val");
    return std::make_unique<ParamLabel>(name, settings, ids.empty() ? nullptr : shared.mParamGenerator, ids);
}

void ParamLabel::UpdateViewFromModel(int /*index*/)
{
    DeclarativeUI::RunGuarded("ParamLabel parameter change", [this] {
        float value = 0.0f;
        if (GetParamCount() == 0 || !ReadBoundValue(*this, value))
            return;
        const float range = static_cast<float>(mSettings.mMaxValue - mSettings.mMinValue);
        const int shown = static_cast<int>(value * range + static_cast<float>(mSettings.mMinValue));
        SetText(std::to_string(shown) + " " + mSettings.mUnit);
        repaint();
    });
}
} // namespace Quilvane::JuceQuilvaneLib
