// The editor's size in a saved state, kept among the sizes the state names.

#include "VST3/EditorSizeSteps.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>

namespace Quilvane::WrapperLib::EditorSizeSteps
{
namespace
{
/** The per cent a size's name reads ("125%" is 125); none for another name. */
std::optional<long> PercentOf(const std::string& step)
{
    char* end = nullptr;
    const long percent = std::strtol(step.c_str(), &end, 10);
    if (end == step.c_str() || std::string(end) != "%")
        return std::nullopt;
    return percent;
}

/** The index in `steps` of the size named `step`, else of the nearest per cent, else none. */
std::optional<std::size_t> MatchingStep(const std::vector<std::string>& steps, const std::string& step)
{
    const auto same = std::find(steps.begin(), steps.end(), step);
    if (same != steps.end())
        return static_cast<std::size_t>(same - steps.begin());
    const std::optional<long> wanted = PercentOf(step);
    if (!wanted)
        return std::nullopt;
    std::optional<std::size_t> nearest;
    long distance = std::numeric_limits<long>::max();
    for (std::size_t i = 0; i < steps.size(); ++i)
        if (const std::optional<long> percent = PercentOf(steps[i]);
            percent && std::labs(*percent - *wanted) < distance)
        {
            distance = std::labs(*percent - *wanted);
            nearest = i;
        }
    return nearest;
}
} // namespace

const std::vector<std::string>& UnmarkedSteps()
{
    static const std::vector<std::string> steps = {"75%", "90%", "100%"};
    return steps;
}

std::string StepsText(const std::vector<std::string>& steps)
{
    std::string text;
    for (std::size_t i = 0; i < steps.size(); ++i)
        text += (i == 0 ? "" : "|") + steps[i];
    return text;
}

std::vector<std::string> StepsOfText(const std::string& text)
{
    std::vector<std::string> steps;
    std::size_t begin = 0;
    while (begin <= text.size())
    {
        const std::size_t end = std::min(text.find('|', begin), text.size());
        steps.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return steps;
}

float MovedValue(float value, const std::vector<std::string>& written, const std::vector<std::string>& steps)
{
    if (written == steps || written.empty() || steps.empty() || !std::isfinite(value))
        return value;
    const float last = static_cast<float>(written.size() - 1);
    const auto index = static_cast<std::size_t>(std::lround(std::clamp(value, 0.0f, 1.0f) * last));
    const std::optional<std::size_t> now = MatchingStep(steps, written[index]);
    if (!now)
        return value;
    return steps.size() > 1 ? static_cast<float>(*now) / static_cast<float>(steps.size() - 1) : 0.0f;
}

void Mark(JuceQuilvaneLib::PresetData& record, const std::vector<std::string>& steps)
{
    record.textValues.insert_or_assign(kStepsKey, StepsText(steps));
}

void BringUpToDate(JuceQuilvaneLib::PresetData& record, const std::string& name, const std::vector<std::string>& steps)
{
    const auto value = record.values.find(name);
    if (value == record.values.end() || steps.empty())
        return;
    const auto marked = record.textValues.find(kStepsKey);
    const std::vector<std::string> written =
        marked != record.textValues.end() ? StepsOfText(marked->second) : UnmarkedSteps();
    Mark(record, steps);
    value->second = MovedValue(value->second, written, steps);
}

std::vector<std::string> StepsOf(const ParameterDescriptor& descriptor)
{
    if (!descriptor.IsList() || descriptor.GetItemCount() == 0)
        return {};
    return descriptor.mItemList->mTexts;
}

void Mark(Preferences& preferences, const std::vector<std::string>& steps)
{
    preferences.SetValue(kStepsKey, StepsText(steps));
}

float FromPreferences(const Preferences& preferences, float value, const std::vector<std::string>& steps)
{
    std::string marked;
    const bool hasMark = preferences.GetValue(kStepsKey, marked);
    return MovedValue(value, hasMark ? StepsOfText(marked) : UnmarkedSteps(), steps);
}
} // namespace Quilvane::WrapperLib::EditorSizeSteps
