#include "controller/gui/NamedParams.h"

#include "widgets/common/DrawnSmartComponent.h"

#include "CException.h"

#include <algorithm>

namespace Quilvane::JuceQuilvaneLib::Vornak
{
std::vector<unsigned> MatchParamsByName(const DeclarativeUI::ParametersAttributes& declared,
                                        const std::vector<std::string>& expected, const std::string& componentName)
{
    if (declared.mParamIds.size() > expected.size())
        throw CException(componentName + " : param count and param name incompatible", "NamedParams", __LINE__);
    std::vector<unsigned> ids(expected.size(), DeclarativeUI::IViewControlled::kInvalidParamId);
    for (std::size_t i = 0; i < declared.mParamIds.size(); ++i)
    {
        const std::string& title = i < declared.mParamTitles.size() ? declared.mParamTitles[i] : std::string();
        std::size_t position = 0;
        while (position < expected.size() && expected[position] != title)
            ++position;
        if (position == expected.size())
            throw CException(componentName + " : unsupported parameter " + title, "NamedParams", __LINE__);
        if (declared.mParamIds[i] != -1)
            ids[position] = static_cast<unsigned>(declared.mParamIds[i]);
    }
    return ids;
}

std::vector<unsigned> ReadNamedParams(const rapidxml::xml_node<>* element, const std::string& componentName,
                                      DeclarativeUI::SShared& shared, const std::vector<std::string>& expected)
{
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, componentName, shared, "param");
    return MatchParamsByName(declared, expected, componentName);
}

void RequireParameter(const DeclarativeUI::IViewControlled& binding, const std::string& context, std::size_t position,
                      bool withPosition)
{
    if (binding.GetParamIdFromIdx(position) != DeclarativeUI::IViewControlled::kInvalidParamId &&
        binding.GetParamController(position) != nullptr)
        return;
    throw CException(context + ": Missing required parameter " + (withPosition ? std::to_string(position) : "") + ".",
                     "NamedParams", __LINE__);
}

float DrawnBorderThickness(const DrawnSmartComponent& widget)
{
    const ADrawable& drawable = widget.GetDrawable();
    if (!drawable.IsBorderVisible())
        return 0.0f;
    const float thickness = drawable.GetBorder().GetThickness() * widget.GetRenderScale();
    return thickness > 0.0f && thickness < 0.1f ? 0.1f : std::max(thickness, 0.0f);
}

std::string BaseNameOf(const std::string& text, const std::string& separators)
{
    if (separators.empty())
        return text;
    const std::size_t last = text.find_last_of(separators);
    return last == std::string::npos ? text : text.substr(last + 1);
}
} // namespace Quilvane::JuceQuilvaneLib::Vornak
