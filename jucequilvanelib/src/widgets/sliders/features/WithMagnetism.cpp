#include "widgets/sliders/features/WithMagnetism.h"

#include "widgets/sliders/common/ISlider.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "ArithmeticExpression.h"
#include "CException.h"
#include "CLog.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

namespace Quilvane::JuceQuilvaneLib
{
using Node = rapidxml::xml_node<>;

namespace
{
constexpr double kMagnetismFloatMax = 3.4028235e38;

bool HasChildNamed(const Node* node, const char* name)
{
    return node != nullptr && node->first_node(name) != nullptr;
}

/** An expression read without any constant. */
double EvaluatePlain(const std::string& text)
{
    ArithmeticExpression::View view{text};
    return ArithmeticExpression::Evaluate(view, std::map<std::string, double>());
}

double PlainAttribute(const char* name, const Node* node, const Node* style, double fallback)
{
    const auto* attribute = XMLUtils::FindAttributeWithFallback(name, node, style);
    if (attribute == nullptr)
        return fallback;
    const double value = EvaluatePlain(std::string(attribute->value(), attribute->value_size()));
    if (value > kMagnetismFloatMax)
        QUILVANE_THROW(std::string("attribute ") + name + " too big: " + std::to_string(value) + " (max " +
                       std::to_string(kMagnetismFloatMax) + ")");
    return value;
}

float FloatOf(const char* name, const Node* zone, DeclarativeUI::SShared& shared)
{
    return static_cast<float>(XMLUtils::GetDoubleAttributeMax(name, zone, nullptr, shared, 0.0, kMagnetismFloatMax));
}
} // namespace

float WithMagnetism::CurrentValue() const
{
    return ViewValueOf(-1);
}

float WithMagnetism::NormalisedFromDisplayed(float displayed) const
{
    return std::clamp(GetSlider().Controller(-1).GetMapping().GetPosition(displayed), 0.0f, 1.0f);
}

// ------------------------------------------------------------------ reading

void WithMagnetism::ReadZone(const std::string& componentName, const Node* zone, DeclarativeUI::SShared& shared,
                             float& previousValue, float& previousTravel)
{
    const std::string prefix = "(" + componentName + ") WithMagnetism: ";
    const auto has = [zone](const char* name) { return zone->first_attribute(name) != nullptr; };
    Zone made;
    if (has("val"))
    {
        made.mValueFrom = made.mValueTo = FloatOf("val", zone, shared);
    }
    else if (has("mapped-val"))
    {
        made.mValueFrom = made.mValueTo = NormalisedFromDisplayed(FloatOf("mapped-val", zone, shared));
    }
    else if (has("val-to"))
    {
        made.mValueTo = FloatOf("val-to", zone, shared);
        made.mValueFrom = has("val-from") ? FloatOf("val-from", zone, shared) : previousValue;
    }
    else if (has("mapped-val-to"))
    {
        made.mValueTo = NormalisedFromDisplayed(FloatOf("mapped-val-to", zone, shared));
        made.mValueFrom =
            has("mapped-val-from") ? NormalisedFromDisplayed(FloatOf("mapped-val-from", zone, shared)) : previousValue;
    }
    else
    {
        made.mValueFrom = made.mValueTo = previousValue;
    }

    if (has("size"))
    {
        made.mTravelFrom = previousTravel;
        made.mTravelTo = previousTravel + FloatOf("size", zone, shared);
    }
    else if (has("to"))
    {
        made.mTravelTo = FloatOf("to", zone, shared);
        made.mTravelFrom = has("from") ? FloatOf("from", zone, shared) : previousTravel;
    }
    else if (made.IsSingleValue())
    {
        QUILVANE_THROW(prefix + "zones with val or mapped-val must have a size or from/to attributes");
    }
    else
    {
        made.mTravelFrom = previousTravel;
        made.mTravelTo = previousTravel + (made.mValueTo - made.mValueFrom);
    }
    made.mSkipAtDragStart = XMLUtils::GetBoolAttribute("skip-at-drag-start", zone, nullptr, shared, false);
    if (made.IsPoint() && !made.IsSingleValue())
        QUILVANE_THROW(prefix + "punctual zone can't have a val-from and a val-to");
    if (made.mTravelFrom > made.mTravelTo)
        QUILVANE_THROW(prefix + "zone attribute 'to' must be greater than attribute 'from'.");
    if (!made.IsSingleValue() && made.mSkipAtDragStart)
        QUILVANE_THROW(prefix + "skip-at-drag-start" + " is only for zones with a single 'val'.");
    made.mTooltip = XMLUtils::GetExpandedAttribute(zone, "tooltip", shared, "", nullptr);
    previousTravel = made.mTravelTo;
    previousValue = made.mValueTo;
    mZones.push_back(std::move(made));
}

void WithMagnetism::GenerateMagnetValues(const std::string& componentName, Node* element,
                                         DeclarativeUI::SShared& shared)
{
    std::vector<MagnetValue> magnets;
    DeclarativeUI::UIBuilderUtils::ExpandArrayNodes(
        element, shared, "magnet-values",
        [&](Node* list) {
            MagnetValue magnet;
            magnet.mDeadZoneSize = static_cast<float>(PlainAttribute("dead-zone-size", list, nullptr, 0.1));
            magnet.mTooltip = XMLUtils::GetExpandedAttribute(list, "tooltip", shared, "", nullptr);
            magnet.mUseTooltipAfter = XMLUtils::GetBoolAttribute("use-tooltip-after", list, nullptr, shared, false);
            const auto* norm = list->first_attribute("norm-values");
            const auto* mapped = list->first_attribute("mapped-values");
            if ((norm == nullptr) == (mapped == nullptr))
                QUILVANE_THROW("(" + componentName +
                               ") magnet-values: needs either norm-values or mapped-values attribute.");
            const std::string text = norm != nullptr ? std::string(norm->value(), norm->value_size())
                                                     : std::string(mapped->value(), mapped->value_size());
            std::size_t from = 0;
            while (from < text.size())
            {
                const std::size_t comma = text.find(',', from);
                const std::string item =
                    text.substr(from, comma == std::string::npos ? std::string::npos : comma - from);
                from = comma == std::string::npos ? text.size() : comma + 1;
                const auto value = static_cast<float>(XMLUtils::GetDoubleConstant(item, shared));
                magnet.mValue = norm != nullptr ? value : NormalisedFromDisplayed(value);
                magnets.push_back(magnet);
            }
        },
        0);
    std::stable_sort(magnets.begin(), magnets.end(),
                     [](const MagnetValue& a, const MagnetValue& b) { return a.mValue < b.mValue; });
    if (!magnets.empty())
        magnets.back().mUseTooltipAfter = true;
    float e = 0.0f;
    float d = 0.0f;
    const std::string* carried = nullptr;
    for (const MagnetValue& magnet : magnets)
    {
        const float v = magnet.mValue;
        if (v == e || v == 1.0f)
            continue;
        const float g = d + (v - e);
        mZones.push_back({d, g, e, v, false, carried != nullptr ? *carried : magnet.mTooltip});
        mZones.push_back({g, g + magnet.mDeadZoneSize, v, v, true, magnet.mTooltip});
        e = v;
        d = g + magnet.mDeadZoneSize;
        carried = magnet.mUseTooltipAfter ? &magnet.mTooltip : nullptr;
    }
    if (e < 1.0f)
    {
        std::string tooltip;
        if (carried != nullptr)
            tooltip = *carried;
        else if (!magnets.empty())
            tooltip = magnets.back().mTooltip;
        mZones.push_back({d, d + (1.0f - e), e, 1.0f, false, tooltip});
    }
}

void WithMagnetism::SetAttributes(const rapidxml::xml_node<>* node, const std::string& name,
                                  DeclarativeUI::SShared& shared, const DeclarativeUI::ParametersAttributes& /*params*/)
{
    const std::string prefix = "(" + name + ") WithMagnetism: ";
    // The builder's expansion walks the elements without changing them.
    auto* element = const_cast<Node*>(node);
    auto* style = const_cast<Node*>(StyleOf(node, shared));
    if (HasChildNamed(element, "magnet-values"))
    {
        if (HasChildNamed(element, "zone"))
            QUILVANE_THROW(prefix + "<zone> and <magnet-values> are exclusive.");
        GenerateMagnetValues(name, element, shared);
    }
    else if (style != nullptr && HasChildNamed(style, "magnet-values") && !HasChildNamed(element, "zone"))
    {
        if (HasChildNamed(style, "zone"))
            QUILVANE_THROW(prefix + "<zone> and <magnet-values> are exclusive.");
        GenerateMagnetValues(name, style, shared);
    }
    else
    {
        float previousValue = 0.0f;
        float previousTravel = 0.0f;
        for (Node* source : {element, style})
        {
            if (source == nullptr)
                continue;
            DeclarativeUI::UIBuilderUtils::ExpandArrayNodes(
                source, shared, "zone",
                [&](Node* zone) { ReadZone(name, zone, shared, previousValue, previousTravel); },
                DeclarativeUI::UIBuilderUtils::kNumericLoopVariables);
        }
    }
    std::stable_sort(mZones.begin(), mZones.end(), [](const Zone& a, const Zone& b) {
        return a.mTravelFrom < b.mTravelFrom || (a.mTravelFrom == b.mTravelFrom && a.mTravelTo < b.mTravelTo);
    });
    if (mZones.empty())
        QUILVANE_THROW(prefix + "need at least one <zone>.");
    const double normalize = PlainAttribute("normalize-drag", node, style, 0.0);
    // A last zone that ends at 0 leaves nothing to scale.
    if (normalize != 0.0 && mZones.back().mTravelTo != 0.0f)
    {
        const auto factor = static_cast<float>(normalize / static_cast<double>(mZones.back().mTravelTo));
        for (Zone& zone : mZones)
        {
            zone.mTravelFrom *= factor;
            zone.mTravelTo *= factor;
        }
    }
    GetSlider().mSliderTooltip =
        std::none_of(mZones.begin(), mZones.end(), [](const Zone& zone) { return !zone.mTooltip.empty(); });
}

// ------------------------------------------------------------------ zones

const WithMagnetism::Zone* WithMagnetism::FindZoneOfValue(float value) const
{
    for (const Zone& zone : mZones)
        if (zone.mValueFrom == value || (zone.mValueFrom < value && value < zone.mValueTo))
            return &zone;
    const Zone* below = nullptr;
    for (const Zone& zone : mZones)
    {
        if (zone.mValueFrom < value)
        {
            below = &zone;
            continue;
        }
        if (below == nullptr || std::fabs(zone.mValueFrom - value) < std::fabs(value - below->mValueTo))
            return &zone;
    }
    return below;
}

// ------------------------------------------------------------------ hooks

bool WithMagnetism::HandleMouseEvent(int kind, const juce::MouseEvent& /*event*/, int& paramId)
{
    if (paramId != PaintedParamId())
    {
        mValueAtMouseDown = -1.0f;
        return false;
    }
    const float value = CurrentValue();
    if (kind == ISlider::kMouseDown)
    {
        mValueAtMouseDown = value;
        mAtDragStart = true;
        mLeftStart = false;
    }
    else if (kind == ISlider::kMouseDrag)
    {
        const bool was = mAtDragStart;
        mAtDragStart = was && value == mValueAtMouseDown;
        mLeftStart = was && !mAtDragStart;
    }
    return false;
}

DraggedValue WithMagnetism::ComputeDraggedValue(int paramId, float start, float delta)
{
    if (paramId != PaintedParamId())
        return NoDraggedValue();
    const Zone* zone = FindZoneOfValue(start);
    if (zone == nullptr)
        return {start + delta, false};
    float travel = 0.0f;
    if (zone->IsPoint())
        travel = zone->mTravelFrom + delta;
    else if (!zone->IsSingleValue())
        travel =
            zone->mTravelFrom +
            (zone->mTravelTo - zone->mTravelFrom) * (start - zone->mValueFrom) / (zone->mValueTo - zone->mValueFrom) +
            delta;
    else if (zone->mSkipAtDragStart && (mAtDragStart || mLeftStart))
        travel = (delta > 0.0f ? zone->mTravelTo : zone->mTravelFrom) + delta;
    else
        travel = (zone->mTravelFrom + zone->mTravelTo) * 0.5f + delta;
    if (GetSlider().mValueWrap)
    {
        const float total = mZones.back().mTravelTo;
        if (total > 0.0f)
        {
            travel = std::fmod(travel, total);
            if (travel < 0.0f)
                travel += total;
        }
    }
    float value = travel;
    for (const Zone& at : mZones)
    {
        if (at.mTravelFrom == travel || (at.mTravelFrom < travel && travel < at.mTravelTo))
        {
            value = at.IsPoint() || at.IsSingleValue()
                        ? at.mValueFrom
                        : at.mValueFrom + (at.mValueTo - at.mValueFrom) * (travel - at.mTravelFrom) /
                                              (at.mTravelTo - at.mTravelFrom);
            break;
        }
    }
    return {value, zone->mSkipAtDragStart && mLeftStart};
}

bool WithMagnetism::HandleMouseWheel(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel,
                                     int& /*paramId*/)
{
    if (wheel.isInertial)
        return false;
    float delta = event.mods.getRawFlags() == juce::ModifierKeys::shiftModifier ? wheel.deltaX : wheel.deltaY;
    if (delta == 0.0f)
        return false;
    if (wheel.isReversed)
        delta = -delta;
    const bool up = delta > 0.0f;
    const float value = CurrentValue();
    const Zone* zone = FindZoneOfValue(value);
    if (zone == nullptr || zone->IsPoint())
        return false;
    if (!zone->IsSingleValue() && !((value == zone->mValueFrom && !up) || (value == zone->mValueTo && up)))
        return false;
    const Zone* next = nullptr;
    float best = std::numeric_limits<float>::infinity();
    for (const Zone& other : mZones)
    {
        if (&other == zone)
            continue;
        const float distance = up ? other.mTravelFrom - zone->mTravelTo : zone->mTravelFrom - other.mTravelTo;
        if ((up ? other.mTravelFrom >= zone->mTravelTo : other.mTravelTo <= zone->mTravelFrom) && distance < best)
        {
            best = distance;
            next = &other;
        }
    }
    if (next == nullptr)
        return true;
    const float target = up ? next->mValueFrom : next->mValueTo;
    if ((up && value >= target) || (!up && value <= target))
        return false;
    GetSlider().SetValueFromPosition(target);
    return true;
}

std::string WithMagnetism::ExpandTooltip(const Zone& zone, float value)
{
    std::map<std::string, double> variables;
    variables["nval"] = value;
    variables["zval"] = zone.IsSingleValue() ? 1.0 : (value - zone.mValueFrom) / (zone.mValueTo - zone.mValueFrom);
    variables["mval"] = GetSlider().GetDisplayValue(-1).second;
    std::string text = zone.mTooltip;
    std::size_t open = text.find('{');
    while (open != std::string::npos)
    {
        const std::size_t close = text.find('}', open);
        if (close == std::string::npos)
            break;
        const std::size_t colon = text.find(':', open);
        const std::size_t end = colon < close ? colon : close;
        int precision = -1;
        if (colon < close)
        {
            // A precision that is no number counts as none.
            char* stop = nullptr;
            const long read = std::strtol(text.c_str() + colon + 1, &stop, 10);
            if (stop != text.c_str() + colon + 1)
                precision = static_cast<int>(read);
        }
        ArithmeticExpression::View view{std::string_view(text).substr(open + 1, end - open - 1)};
        const auto result = static_cast<float>(ArithmeticExpression::Evaluate(view, variables));
        const std::string formatted = FormatValue(result, precision);
        text.replace(open, close - open + 1, formatted);
        open = text.find('{', open + formatted.size());
    }
    return text;
}

void WithMagnetism::FillTooltipEntries(std::vector<TooltipEntry>& entries)
{
    ISlider& slider = GetSlider();
    const float value = CurrentValue();
    const Zone* zone = FindZoneOfValue(value);
    if (zone == nullptr || zone->mTooltip.empty())
    {
        slider.ISlider::FillTooltipEntries(entries);
        return;
    }
    try
    {
        TooltipEntry entry;
        entry.mText = ExpandTooltip(*zone, value);
        entry.mParamId = PaintedParamId();
        entry.mTitle = slider.Controller(-1).GetName();
        entry.mParamKey = entry.mTitle;
        entries.push_back(entry);
    }
    catch (const CException&)
    {
        CLog::LogParts("gui", CLog::kError, slider.GetName(), "Failed to evaluate expression ", zone->mTooltip);
    }
}
} // namespace Quilvane::JuceQuilvaneLib
