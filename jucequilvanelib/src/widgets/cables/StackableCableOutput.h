#pragma once
// An output jack that holds up to "stack-max" stacked plugs, with the same
// highlight ring as the stackable input.

#include "widgets/cables/CableOutput.h"
#include "widgets/cables/IStackableCableIO.h"

#include <juce_graphics/juce_graphics.h>

namespace Quilvane::JuceQuilvaneLib
{
class StackableCableOutput : public CableOutput, public IStackableCableIO
{
public:
    explicit StackableCableOutput(const std::string& name);

    /** "stackable_cableoutput": "out-target", "stack-max" (expression, 1 when
        absent), "cable-color" and "highlight-color" (style fallback). */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    std::int32_t AddCable() override { return mCableCount++; }
    bool CanAcceptCable() override { return mCableCount < mMaximum; }
    std::int32_t GetCableCount() override { return mCableCount; }
    void RemoveCable() override { --mCableCount; }

    void PaintBackground(juce::Graphics& g) override;

    bool mHighlighted = false;
    bool mHovered = false;
    std::int32_t mCableCount = 0;
    std::int32_t mMaximum = 1;
    juce::Colour mHighlightColour;
};
} // namespace Quilvane::JuceQuilvaneLib
