#include "DeclarativeUI/ReferencePosition.h"

#include "DeclarativeUI/SmartComponent.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"
#include "CLog.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
namespace
{
using Node = rapidxml::xml_node<>;

/** Vertical codes 1 to 4, horizontal 8, 16, 24, 32; 0 centres on the axis. */
constexpr int kVerticalMask = 7;
constexpr int kHorizontalMask = 56;
} // namespace

int ParseReferenceAlignment(const std::string& text)
{
    const auto bad = [&text]() {
        return CException("bad alignment syntax for reference position: \"" + text + "\"", "ReadReferencePosition",
                          __LINE__);
    };
    if (text.empty())
        throw bad();
    if (text == "0")
        return ReferencePosition::kNoAlignment;
    int code = 0;
    std::size_t i = 0;
    for (int part = 0; part < 2 && i < text.size(); ++part)
    {
        const char side = text[i];
        if (side == 'C')
        {
            ++i;
            continue;
        }
        const bool outside = i + 1 < text.size() && text[i + 1] == 'O';
        switch (side)
        {
        case 'T':
            code |= outside ? 1 : 2;
            break;
        case 'B':
            code |= outside ? 3 : 4;
            break;
        case 'L':
            code |= outside ? 8 : 16;
            break;
        case 'R':
            code |= outside ? 32 : 24;
            break;
        default:
            throw bad();
        }
        i += 2;
    }
    return code;
}

void ReadReferencePosition(ReferencePosition& rule, const Node* element, const Node* style,
                           const std::string& componentName, SShared& shared)
{
    // The newer name, else the older one with a warning.
    const auto find = [&](const char* name, const char* older) -> const char* {
        if (XMLUtils::FindAttributeWithFallback(name, element, style) != nullptr)
            return name;
        if (XMLUtils::FindAttributeWithFallback(older, element, style) == nullptr)
            return nullptr;
        CLog::LogParts("gui", CLog::kWarning, "Old xml parameter used for component ", componentName, ": replace ",
                       older, " by ", name);
        return older;
    };
    const auto number = [&](const char* name) {
        return XMLUtils::GetDoubleConstant(XMLUtils::GetExpandedAttribute(element, name, shared, "", style), shared);
    };
    bool explicitPosition = false;
    if (const char* x = find("rf-x", "custom-comp-x"))
    {
        rule.mPositionX = static_cast<float>(number(x));
        explicitPosition = true;
    }
    if (const char* y = find("rf-y", "custom-comp-y"))
    {
        rule.mPositionY = static_cast<float>(number(y));
        explicitPosition = true;
    }
    rule.mExplicitPositions = explicitPosition;
    for (const auto& [older, horizontal] :
         {std::pair{"custom-comp-x-rel", true}, std::pair{"custom-comp-y-rel", false}})
    {
        if (XMLUtils::FindAttributeWithFallback(older, element, style) == nullptr)
            continue;
        CLog::LogParts("gui", CLog::kWarning, "Old xml parameter used for component ", componentName, ": replace ",
                       older, " by alignment and padding.");
        (horizontal ? rule.mPaddingX : rule.mPaddingY) = static_cast<int>(std::lround(number(older)));
        rule.mAlignment = 0;
    }
    if (const char* alignment = find("rf-alignment", "custom-comp-placement"))
    {
        rule.mAlignment =
            ParseReferenceAlignment(XMLUtils::GetExpandedAttribute(element, alignment, shared, "", style));
        if (const char* padding = find("rf-padding-alignment", "padding-around-comp"))
            rule.mPaddingX = rule.mPaddingY =
                XMLUtils::GetIntAttributeMax(padding, element, style, shared, 0, std::numeric_limits<int>::max());
    }
    if (rule.mAlignment != ReferencePosition::kNoAlignment && explicitPosition)
        throw CException(componentName + " : " + "rf-alignment" + " is not compatible with rf-{x|y}[-rel]",
                         "ReadReferencePosition", __LINE__);
    if (const char* change = find("rf-change-comp-pos", "change-comp-pos"))
        rule.mChangeComponentPosition = XMLUtils::GetBoolAttribute(change, element, style, shared, true);
}

namespace
{
/** One axis of an aligned position: `code` is the axis's part of the alignment. */
int AlignAxis(int code, int low, int high, int size, int padding, int first, int second, int third, int fourth)
{
    if (code == first)
        return low - size + padding;
    if (code == second)
        return high - size + padding;
    if (code == third)
        return high - padding;
    if (code == fourth)
        return low - padding;
    return low + (high - low - size) / 2;
}
} // namespace

void InitRefPosition(ReferencePosition& rule, juce::Component& component)
{
    const auto found = rule.mReferences.find(rule.mReferenceName);
    if (found == rule.mReferences.end() || found->second == nullptr)
        return;
    juce::Component* parent = component.getParentComponent();
    if (parent == nullptr)
        return;
    juce::Component& reference = *found->second;
    const juce::Rectangle<int> ref = parent->getLocalArea(&reference, reference.getLocalBounds());
    const int w = component.getWidth();
    const int h = component.getHeight();
    const int pw = parent->getWidth();
    const int ph = parent->getHeight();
    int x = 0;
    int y = 0;
    if (rule.mAlignment == ReferencePosition::kNoAlignment)
    {
        x = rule.mPositionX >= 0.0f && rule.mExplicitPositions ? static_cast<int>(rule.mPositionX) : ref.getX();
        y = rule.mPositionY >= 0.0f && rule.mExplicitPositions ? static_cast<int>(rule.mPositionY) : ref.getY() - h;
    }
    else
    {
        const auto* smart = dynamic_cast<const SmartComponent*>(&component);
        const float scale = smart != nullptr ? smart->GetRenderScale() : 1.0f;
        const int padX = static_cast<int>(static_cast<float>(rule.mPaddingX) * scale);
        const int padY = static_cast<int>(static_cast<float>(rule.mPaddingY) * scale);
        y = AlignAxis(rule.mAlignment & kVerticalMask, ref.getY(), ref.getBottom(), h, padY, 1, 2, 3, 4);
        // Horizontal codes 8 and 16 put the right edge at the reference's
        // left and right edges, 32 and 24 the left edge.
        const int horizontal = rule.mAlignment & kHorizontalMask;
        if (horizontal == 8 || horizontal == 16 || horizontal == 0)
            x = AlignAxis(horizontal, ref.getX(), ref.getRight(), w, padX, 8, 16, -1, -1);
        else
            x = horizontal == 32 ? ref.getRight() - padX : ref.getX() - padX;
        x = std::max(0, std::min(x, pw - w));
        y = std::max(0, std::min(y, ph - h));
    }
    const std::string& name = rule.mReferenceName;
    if (x < 0)
        throw CException("Component not well positionned - x:" + std::to_string(x), "InitRefPosition", __LINE__);
    if (y < 0)
        throw CException("Component not well positionned - y:" + std::to_string(y), "InitRefPosition", __LINE__);
    if (x + w > pw)
        throw CException("Component too large - x:" + std::to_string(x) + " w:" + std::to_string(w) +
                             " pw:" + std::to_string(pw) + " for component " + name,
                         "InitRefPosition", __LINE__);
    if (y + h > ph)
        throw CException("Component too high - y:" + std::to_string(y) + " h:" + std::to_string(h) +
                             " ph:" + std::to_string(ph) + " for component " + name,
                         "InitRefPosition", __LINE__);
    rule.mPositionX = pw > 0 ? static_cast<float>(x) / static_cast<float>(pw) : 0.0f;
    rule.mPositionY = ph > 0 ? static_cast<float>(y) / static_cast<float>(ph) : 0.0f;
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
