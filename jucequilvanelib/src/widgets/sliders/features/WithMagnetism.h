#pragma once
// A slider whose values stick at chosen points: its drag travel is cut into
// zones, each mapping a stretch of travel onto a stretch of values or onto a
// single value (a magnet, which holds while the mouse crosses its stretch).
// On a magnet, and at the ends of a range, the wheel jumps to the next zone;
// a zone may carry a tooltip with computed numbers ("{mval:1}"). The zones
// come from "zone" children or are generated from "magnet-values" lists.

#include "widgets/sliders/features/SliderFeature.h"

#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class WithMagnetism : public SliderFeature
{
public:
    struct Zone
    {
        float mTravelFrom = 0.0f;
        float mTravelTo = 0.0f;
        float mValueFrom = 0.0f;
        float mValueTo = 0.0f;
        bool mSkipAtDragStart = false;
        std::string mTooltip;

        bool IsSingleValue() const { return mValueFrom == mValueTo; }
        bool IsPoint() const { return mTravelFrom == mTravelTo; }
    };
    struct MagnetValue
    {
        float mValue = 0.0f;
        float mDeadZoneSize = 0.1f;
        std::string mTooltip;
        bool mUseTooltipAfter = false;
    };

    bool HandleMouseEvent(int kind, const juce::MouseEvent& event, int& paramId);
    bool HandleMouseWheel(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel, int& paramId);
    DraggedValue ComputeDraggedValue(int paramId, float start, float delta);
    void FillTooltipEntries(std::vector<TooltipEntry>& entries);

    /** Reads the zones; throws CException for inconsistent zones or lists. */
    void SetAttributes(const rapidxml::xml_node<>* node, const std::string& name, DeclarativeUI::SShared& shared,
                       const DeclarativeUI::ParametersAttributes& params);
    /** The zones of the element's "magnet-values" lists. */
    void GenerateMagnetValues(const std::string& componentName, rapidxml::xml_node<>* element,
                              DeclarativeUI::SShared& shared);

    /** The zone of a value; null without zones. */
    const Zone* FindZoneOfValue(float value) const;

    std::vector<Zone> mZones;
    bool mAtDragStart = false;
    bool mLeftStart = false;
    float mValueAtMouseDown = -1.0f;

private:
    void ReadZone(const std::string& componentName, const rapidxml::xml_node<>* zone, DeclarativeUI::SShared& shared,
                  float& previousValue, float& previousTravel);
    /** A value in the parameter's displayed units as a normalised value. */
    float NormalisedFromDisplayed(float displayed) const;
    /** The slider's current value in its direction. */
    float CurrentValue() const;
    /** The tooltip text with its "{expression:precision}" parts evaluated. */
    std::string ExpandTooltip(const Zone& zone, float value);
};
} // namespace Quilvane::JuceQuilvaneLib
