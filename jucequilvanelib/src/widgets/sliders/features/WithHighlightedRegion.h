#pragma once
// A highlighted region of the slider's travel, from a start to an end
// position, held by the slider's 8-byte data parameter titled
// "highlighted-region" (two floats; (-1, -1) means none). The view draws it;
// while the "highlight-edit" parameter is on, a drag moves one edge of the
// region (the start with Shift, Ctrl or the right button held, else the
// end) and a double-click puts a default region at the value.

#include "widgets/common/Highlightable.h"
#include "widgets/sliders/features/SliderFeature.h"

#include "DeclarativeUI/SignalType.h"

#include <cstdint>
#include <utility>

namespace Quilvane::JuceQuilvaneLib
{
class WithHighlightedRegion : public SliderFeature, public Highlightable
{
public:
    using Region = std::pair<float, float>;
    static constexpr float kMinimumWidth = 0.05f;

    /** Throws CException without the "highlighted-region" parameter or when
        it is no data of 8 bytes; a missing optional title is logged. */
    void SetAttributes(const rapidxml::xml_node<>* node, const std::string& name, DeclarativeUI::SShared& shared,
                       const DeclarativeUI::ParametersAttributes& params);
    static void AddAttributesToMap(DeclarativeUI::AttributesMap& map);

    void UpdateViewFromModel(int index);
    void Paint(juce::Graphics& g);
    bool HandleMouseEvent(int kind, const juce::MouseEvent& event, int& paramId);

    /** The id of the region parameter (the highlight container binds to it). */
    int GetRegionParamId() const override;
    /** Puts a region at the slider's current value when there is none. */
    void CreateDefaultRegion() override;
    /** Removes the region (slot "RemoveHighlight"). */
    void RemoveHighlight();

    bool IsEditable() const;
    void SetRegion(float start, float end);

    juce::Colour mHighlightColor{0xFFFFFF00};
    bool mEditRange = true;
    std::int32_t mRegionParamIdx = -1;
    std::int32_t mOnParamIdx = -1;
    std::int32_t mEditParamIdx = -1;
    std::int32_t mHoverParamIdx = -1;
    Region mRegion{-1.0f, -1.0f};
    bool mEditingStart = false;
    bool mDisplayExtremities = true;
    DeclarativeUI::SignalOf<void(int)> mHasHighlightSignal;
    bool mHasHighlight = false;

private:
    static bool IsNone(const Region& region) { return region.first == -1.0f && region.second == -1.0f; }
    /** The region the parameter holds ((-1, -1) when it holds none). */
    Region ReadRegion() const;
    /** Stores and writes the region when it differs from the copy. */
    void StoreRegion(const Region& region);
    /** Writes the region's 8 bytes to the parameter and repaints. */
    void WriteRegion(const Region& region);
    /** The value of an optional parameter; -1 when it is absent. */
    float OptionalValue(std::int32_t index) const;
    bool IsShown() const;
    bool IsHoverOn() const;
};
} // namespace Quilvane::JuceQuilvaneLib
