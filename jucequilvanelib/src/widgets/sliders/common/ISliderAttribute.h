#pragma once
// The settings every slider reads from its GUI XML element before it is
// built: drag direction and sensitivities, fine-tune, wheel behaviour, value
// rounding, reset, tooltip template and where the hidden cursor reappears
// after an unbounded drag.

#include "PotardMapping.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
}

/** Which parameters a write rounds to the mapping's precision. */
enum class SnapToPrecision : std::int32_t
{
    All = 0,
    None = 1,
    Main = 2,
    Features = 3
};

struct ISliderAttribute
{
    enum class DragDirection : std::int32_t
    {
        Vertical = 0,
        Horizontal = 1
    };
    enum class DragReleasePos : std::int32_t
    {
        Click = 0,
        Middle = 1,
        Value = 2,
        ClipToBounds = 3
    };

    DragDirection mDragDirection = DragDirection::Vertical;
    MappingTools::PotardMapping mMapping;
    int mMappingPrecision = -1;
    int mMappingPrecisionFinetune = -1;
    int mAutomaticResetMs = -1;
    int mDiscreteValueOffset = 0;
    bool mHoverAnimation = false;
    bool mHasCustomMapping = false;
    bool mHasMappingPrecision = false;
    bool mFineTune = true;
    float mSensitivity = 0.004f;
    float mFineSensitivity = 0.00025f;
    bool mDiscreteAutoSensitivity = true;
    bool mFollowMouse = false;
    bool mReverse = false;
    bool mValueWrap = false;
    bool mUseWheel = false;
    int mWheelNbItemsOffset = 1;
    bool mDiscreteWheel = false;
    float mDiscreteWheelStepMapped = 0.1f;
    bool mUnboundedDrag = true;
    bool mMoveInParent = false;
    bool mSliderTooltip = true;
    float mCustomResetValue = 0.0f;
    bool mHasCustomResetValue = false;
    std::string mTooltipTemplate;
    DragReleasePos mDragReleasePos = DragReleasePos::Click;
    SnapToPrecision mSnapToPrecision = SnapToPrecision::All;

    bool IsHorizontal() const { return mDragDirection == DragDirection::Horizontal; }

    /** Fills the record from the element, with its predefined style as
        fallback. Throws CException for unknown names of "snap-to-precision"
        and "drag-release-pos", a custom mapping without both bounds, numbers
        above their limits and mapping texts that name no mapping. */
    static void SetAttributes(const rapidxml::xml_node<>* node, const DeclarativeUI::SShared& shared,
                              ISliderAttribute& record);
    /** "click", "middle", "value" or "clip-to-bounds"; else CException
        "<context>: unknown drag-release-pos : '<text>'". */
    static DragReleasePos ParseDragReleasePos(const std::string& text, const std::string& context);
};

/** The toolkit modifier flags of a list such as "shift+cmd": shift 1, ctrl 2,
    alt 4, cmd 8, left 16, right 32, middle 64; "any" clears what came before.
    Another name throws CException "unknown mouse modifier '<name>'". */
int ParseMouseModifiers(const std::string& text);
} // namespace Quilvane::JuceQuilvaneLib
