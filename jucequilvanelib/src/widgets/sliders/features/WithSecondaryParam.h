#pragma once
// A slider that edits a second parameter, the one declared with the title
// "secondary": a drag started with Shift, Control or the right button edits
// it (and the slider paints it meanwhile, unless both values are always
// shown, the secondary one as a marker of its own colour). The tooltip gains
// a line for it.

#include "widgets/sliders/features/SliderFeature.h"

#include <juce_graphics/juce_graphics.h>

#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class WithSecondaryParam : public SliderFeature
{
public:
    void Paint(juce::Graphics& g);
    void UpdateViewFromModel(int index);
    void FillTooltipEntries(std::vector<TooltipEntry>& entries);
    bool HandleMouseEvent(int kind, const juce::MouseEvent& event, int& paramId);
    float GetDragSensitivity(const juce::MouseEvent& event, int paramId) const;

    static void AddAttributesToMap(DeclarativeUI::AttributesMap& map);
    /** Throws CException when no parameter is titled "secondary". */
    void SetAttributes(const rapidxml::xml_node<>* node, const std::string& name, DeclarativeUI::SShared& shared,
                       const DeclarativeUI::ParametersAttributes& params);

    juce::Colour mSecondaryColour{0xFFFFFFFFu};
    bool mShowBothParams = false;
    bool mHideSecondaryTooltip = false;
    int mSecondaryParamIdx = 0;
    bool mDraggingSecondary = false;
    float mLastSecondaryValue = -1.0f;
};
} // namespace Quilvane::JuceQuilvaneLib
