#pragma once
// An input jack that holds at most one cable, with a highlight ring (colour
// settable through "SetHighlightColor") painted instead of its background.

#include "widgets/cables/CableInput.h"
#include "widgets/cables/IStackableCableIO.h"

#include <juce_graphics/juce_graphics.h>

namespace Quilvane::JuceQuilvaneLib
{
class StackableCableInput : public CableInput, public IStackableCableIO
{
public:
    explicit StackableCableInput(const std::string& name);

    /** "stackable_cableinput": the first listed parameter, "none-index",
        "bypass-index" and "highlight-color" (style fallback). */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    std::int32_t AddCable() override;
    bool CanAcceptCable() override { return mFree; }
    void RemoveCable() override { mFree = true; }
    std::int32_t GetCableCount() override { return mFree ? 0 : 1; }

    void PaintBackground(juce::Graphics& g) override;

    bool mHighlighted = false;
    bool mHovered = false;
    bool mFree = true;
    juce::Colour mHighlightColour;
};

/** Paints a stackable jack's ring when it is highlighted. */
void PaintJackRing(juce::Graphics& g, const juce::Component& jack, bool highlighted, bool hovered, juce::Colour colour);
/** Registers "SetHighlightColor" (one text: hexadecimal ARGB; transparent
    white for a text without a number) on a jack. */
void RegisterHighlightSlot(DeclarativeUI::SmartComponent& jack, juce::Colour& colour);
} // namespace Quilvane::JuceQuilvaneLib
