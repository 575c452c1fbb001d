#include "widgets/buttons/features/WithParamIncrement.h"

#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

#include <algorithm>
#include <climits>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr const char* kParamIncrementSource = "jucequilvanelib/src/widgets/buttons/features/WithParamIncrement";
}

void WithParamIncrement::SetAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                       DeclarativeUI::SShared& shared)
{
    IButton& button = GetButton();
    const std::string prefix = "[WithParamIncrement] " + button.GetName();
    const DeclarativeUI::IParameterController* controller = button.GetParamController(0);
    if (controller == nullptr)
        throw CException(prefix + " doesn't control any parameter.", kParamIncrementSource, __LINE__);
    const int n = controller->GetNbDiscreteValues();
    if (n <= 0)
        throw CException(prefix + " doesn't control a discrete parameter.", kParamIncrementSource, __LINE__);
    button.SetMonostable(true);
    mIncrement = XMLUtils::GetIntAttributeMax("increment", element, style, shared, mIncrement, INT_MAX) % n;
    mWrap = XMLUtils::GetBoolAttribute("wrap", element, style, shared, mWrap);
    const std::vector<std::string> skipped =
        DeclarativeUI::UIBuilderUtils::GetAttributeList(shared, "skip-values", element, style, ",");
    if (skipped.empty())
        return;
    mAllowedValues.resize(static_cast<std::size_t>(n), true);
    for (const std::string& item : skipped)
    {
        const double evaluated = XMLUtils::GetDoubleConstant(item, shared);
        const long long index = static_cast<long long>(evaluated);
        if (index >= n || index < 0)
            throw CException(prefix + ": invalid skipped value " + std::to_string(index) + ". Parameter only has " +
                                 std::to_string(n) + " discrete values.",
                             kParamIncrementSource, __LINE__);
        mAllowedValues[static_cast<std::size_t>(index)] = false;
    }
    if (std::none_of(mAllowedValues.begin(), mAllowedValues.end(), [](bool allowed) { return allowed; }))
        throw CException(prefix + ": all its values are skipped, wtf bro ?", kParamIncrementSource, __LINE__);
}

float WithParamIncrement::ComputeNextValue(bool state)
{
    IButton& button = GetButton();
    const DeclarativeUI::IParameterController* controller = button.GetParamController(0);
    if (controller == nullptr)
        return 0.0f;
    const float x = controller->GetNormalizedValue();
    // The click steps once: on press with "trig-on-mouse-down", else on release.
    if (state != button.IsTriggeredOnMouseDown())
        return x;
    const int n = std::max(1, controller->GetNbDiscreteValues());
    const int current = std::clamp(static_cast<int>(x * static_cast<float>(n)), 0, n - 1);
    int first = 0;
    int last = n - 1;
    if (!mAllowedValues.empty())
    {
        const auto allowed = [&](int i) { return mAllowedValues[static_cast<std::size_t>(i)]; };
        while (first < n - 1 && !allowed(first))
            ++first;
        while (last > 0 && !allowed(last))
            --last;
    }
    const int target = current + mIncrement;
    int e = mWrap ? ((target % n) + n) % n : std::clamp(target, first, last);
    if (!mAllowedValues.empty())
    {
        const int direction = mIncrement >= 1 ? 1 : -1;
        // At most n moves: some value is allowed.
        for (int moves = 0; moves < n && !mAllowedValues[static_cast<std::size_t>(e)]; ++moves)
            e = mWrap ? (((e + direction) % n) + n) % n : std::clamp(e + direction, first, last);
    }
    return n > 1 ? static_cast<float>(e) / static_cast<float>(n - 1) : 0.0f;
}

void WithParamIncrement::AddAttributesToMap(DeclarativeUI::AttributesMap& map)
{
    using Kind = DeclarativeUI::AttributesMap::Kind;
    using Value = DeclarativeUI::AttributeValue;
    map.Define<IncrementIButton>(
        "increment", Kind::kInt, Value(1), [](const IncrementIButton& b) { return b.GetIncrement(); },
        [](IncrementIButton& b, const Value& v) { b.SetIncrement(v.ToInt()); });
    map.Define<IncrementIButton>(
        "wrap", Kind::kBool, Value(true), [](const IncrementIButton& b) { return b.GetWrap(); },
        [](IncrementIButton& b, const Value& v) { b.SetWrap(v.ToBool()); });
}
} // namespace Quilvane::JuceQuilvaneLib
