#include "widgets/sliders/common/ISliderAttribute.h"

#include "DeclarativeUI/UIBuilderUtils.h"
#include "NumberText.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"
#include "PotardMappingUtils.h"
#include "stlutils.h"

#include <cfloat>
#include <climits>
#include <cstdlib>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
using Node = rapidxml::xml_node<>;

/** A plain decimal number of an attribute (no expressions), or CException. */
float ReadPlainFloat(const rapidxml::xml_attribute<>* attribute)
{
    const std::string text(attribute->value(), attribute->value_size());
    char* end = nullptr;
    const float value = Quilvane::ParseFloat(text.c_str(), &end);
    if (text.empty() || end == text.c_str())
        QUILVANE_THROW(std::string("Attribute (") + attribute->name() + ") is not a number: " + text);
    return value;
}

int ReadPlainInt(const Node* node, const Node* style, const char* name, int fallback)
{
    const auto* attribute = XMLUtils::FindAttributeWithFallback(name, node, style);
    if (attribute == nullptr)
        return fallback;
    return static_cast<int>(ReadPlainFloat(attribute));
}

SnapToPrecision ParseSnap(const std::string& text)
{
    if (text == "1" || text == "all")
        return SnapToPrecision::All;
    if (text == "0" || text == "none")
        return SnapToPrecision::None;
    if (text == "main")
        return SnapToPrecision::Main;
    if (text == "features")
        return SnapToPrecision::Features;
    QUILVANE_THROW("Unknown value for snap-to-precision: " + text);
}
} // namespace

void ISliderAttribute::SetAttributes(const Node* node, const DeclarativeUI::SShared& shared, ISliderAttribute& record)
{
    const std::string context(node->name(), node->name_size());
    const Node* style = DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, node->first_attribute("predefined-style"));
    const auto has = [&](const char* name) {
        return XMLUtils::FindAttributeWithFallback(name, node, style) != nullptr;
    };
    const auto readBool = [&](const char* name, bool& field) {
        field = XMLUtils::GetBoolAttribute(name, node, style, shared, field);
    };
    const auto readFloat = [&](const char* name, float& field, double fallback) {
        field = static_cast<float>(XMLUtils::GetDoubleAttributeMax(name, node, style, shared, fallback, FLT_MAX));
    };
    const auto readInt = [&](const char* name, int& field) {
        field = XMLUtils::GetIntAttributeMax(name, node, style, shared, field, INT_MAX);
    };

    record.mDragDirection = XMLUtils::GetBoolAttribute("horizontal", node, style, shared, false)
                                ? DragDirection::Horizontal
                                : DragDirection::Vertical;
    readBool("reverse", record.mReverse);
    readBool("fine-tune", record.mFineTune);
    readBool("follow-mouse", record.mFollowMouse);
    readFloat("sensitivity", record.mSensitivity, 0.004);
    readFloat("fine-sensitivity", record.mFineSensitivity, record.mSensitivity / 16.0);
    readBool("discrete-auto-sensitivity", record.mDiscreteAutoSensitivity);
    readBool("value-wrap", record.mValueWrap);
    readInt("wheel-nb-items-offset", record.mWheelNbItemsOffset);
    readBool("use-wheel", record.mUseWheel);
    readBool("discrete-wheel", record.mDiscreteWheel);
    record.mTooltipTemplate =
        XMLUtils::GetExpandedAttribute(node, "show-standard-tooltip", shared, record.mTooltipTemplate, style);
    readBool("unbounded-drag", record.mUnboundedDrag);
    record.mDragReleasePos =
        ParseDragReleasePos(XMLUtils::GetExpandedAttribute(node, "drag-release-pos", shared, "click", style), context);
    readBool("move-in-parent", record.mMoveInParent);
    record.mDiscreteWheelStepMapped = static_cast<float>(XMLUtils::GetDoubleAttributeMax(
        "discrete-wheel-step-mapped", node, style, shared, record.mDiscreteWheelStepMapped, DBL_MAX));

    if (has("mapping") || has("mapping-min") || has("mapping-max"))
    {
        const std::string text = XMLUtils::GetExpandedAttribute(node, "mapping", shared, "linear", style);
        const auto* minimum = XMLUtils::FindAttributeWithFallback("mapping-min", node, style);
        XMLUtils::RequireAttribute(minimum, __FILE__, __LINE__, "mapping-min");
        const auto* maximum = XMLUtils::FindAttributeWithFallback("mapping-max", node, style);
        XMLUtils::RequireAttribute(maximum, __FILE__, __LINE__, "mapping-max");
        record.mMapping =
            MappingTools::CreatePotardMappingFromText(text, -1, ReadPlainFloat(minimum), ReadPlainFloat(maximum));
        record.mHasCustomMapping = true;
    }
    record.mMappingPrecision = ReadPlainInt(node, style, "mapping-precision", -1);
    record.mMappingPrecisionFinetune = ReadPlainInt(node, style, "mapping-precision-finetune", -1);
    record.mHasMappingPrecision = has("mapping-precision") || has("mapping-precision-finetune");
    record.mSnapToPrecision = ParseSnap(XMLUtils::GetStringAttributeRaw(node, "snap-to-precision", "1", style));
    readInt("automatic-reset-ms", record.mAutomaticResetMs);
    if (const auto* hover = XMLUtils::FindAttributeWithFallback("hover-animation", node, style))
        record.mHoverAnimation = XMLUtils::GetDoubleConstant(hover->value(), shared) != 0.0;
    readInt("discrete-value-offset", record.mDiscreteValueOffset);
    readBool("slider-tooltip", record.mSliderTooltip);
    if (has("custom-reset-value"))
    {
        readFloat("custom-reset-value", record.mCustomResetValue, 0.0);
        record.mHasCustomResetValue = true;
    }
}

ISliderAttribute::DragReleasePos ISliderAttribute::ParseDragReleasePos(const std::string& text,
                                                                       const std::string& context)
{
    if (text == "click")
        return DragReleasePos::Click;
    if (text == "middle")
        return DragReleasePos::Middle;
    if (text == "value")
        return DragReleasePos::Value;
    if (text == "clip-to-bounds")
        return DragReleasePos::ClipToBounds;
    QUILVANE_THROW(context + ": unknown drag-release-pos : '" + text + "'");
}

int ParseMouseModifiers(const std::string& text)
{
    std::vector<std::string> parts;
    stlutils::Split(text, parts, "+", false);
    int flags = 0;
    for (const std::string& part : parts)
    {
        if (part == "shift")
            flags |= 1;
        else if (part == "ctrl")
            flags |= 2;
        else if (part == "alt")
            flags |= 4;
        else if (part == "cmd")
            flags |= 8;
        else if (part == "left")
            flags |= 16;
        else if (part == "right")
            flags |= 32;
        else if (part == "middle")
            flags |= 64;
        else if (part == "any")
            flags = 0;
        else
            QUILVANE_THROW("unknown mouse modifier '" + part + "'");
    }
    return flags;
}
} // namespace Quilvane::JuceQuilvaneLib
