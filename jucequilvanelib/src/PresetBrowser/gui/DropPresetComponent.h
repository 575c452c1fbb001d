#pragma once
// The "droppresetcomponent" widget: a target for one preset dragged out of a
// preset list. It loads nothing itself: a drop announces the dropped preset's
// file and the target's slot through "SlotToLoad", which the GUI XML connects
// to a slot that loads. While a drag hovers it paints its drag colour; when a
// drag starts anywhere in the GUI ("StartDraggingPreset") it flashes that
// colour and lets it fade out. A drag-only target takes no drops and only
// reports hovering. GUI message thread only.

#include "DeclarativeUI/SignalType.h"
#include "widgets/common/DrawnSmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
} // namespace DeclarativeUI

class DropPresetComponent : public DrawnSmartComponent, public juce::DragAndDropTarget, public juce::Timer
{
public:
    /** The colour that marks a colour not given. */
    static constexpr juce::uint32 kNoColour = 0x00FFFFFFu;

    explicit DropPresetComponent(const std::string& name);
    ~DropPresetComponent() override;

    /** The factory's creator: "slot" (a base-10 integer; anything else fails the creation),
        "drag_only" (present or not) and "fg_drag_color". */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    /** The rest colour is the drawable's (inherited) foreground colour. */
    void UpdateAfterChildrenLoading() override;
    void PaintHighlight(juce::Graphics& g) override;

    void timerCallback() override;
    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;

    /** "StartDraggingPreset": flash the drag colour and fade it out. */
    void StartDraggingPreset();
    /** "DisableDropPreset": a value above 0 disables drops and hover reactions. */
    void DisableDropPreset(std::int32_t value);

    std::int32_t mSlot = 0;
    std::uint32_t mFadeStep = 10;
    bool mDropEnabled = true;
    bool mDragOnly = false;
    juce::Colour mDragColour{kNoColour};
    juce::Colour mRestColour{kNoColour};
    juce::Colour mHighlightColour{kNoColour};

private:
    void SetHighlightColour(juce::Colour colour);

    DeclarativeUI::SignalOf<void(const std::string&, int)> mSlotToLoad;
    DeclarativeUI::SignalOf<void(int)> mDragEnteredOnDragOnly;
    DeclarativeUI::SignalOf<void()> mDragEnter;
    DeclarativeUI::SignalOf<void()> mDragExit;
    DeclarativeUI::SignalOf<void(int)> mDragIsOver;
};
} // namespace Quilvane::JuceQuilvaneLib
