#pragma once
// The circle under a route's knob in the source editor onto which a second
// modulation source is dropped to scale the route: hovering it with a
// dragged source makes the side-chain at once (the zone takes the source's
// colour), leaving takes it back, dropping keeps it.

#include "DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class SourceEditorBase;

class SidechainDropZone : public DeclarativeUI::SmartComponent, public juce::DragAndDropTarget
{
public:
    /** The zone and its inner circle (name + " Zone"), `knobSize` unscaled
        pixels across, idle in `zoneColour`, tinted from `sourceColours`. */
    SidechainDropZone(const std::string& name, SourceEditorBase& owner, int knobSize, juce::Colour zoneColour,
                      const std::vector<juce::Colour>& sourceColours);
    ~SidechainDropZone() override;

    /** Draws the circle each time the zone is shown. */
    void setVisible(bool visible) override;

    bool isInterestedInDragSource(const SourceDetails& details) override;
    /** Adds the dragged source as the route's side-chain unless the route
        has one, and tints the circle with the source's colour. */
    void itemDragEnter(const SourceDetails& details) override;
    /** Takes back the side-chain the enter added; the idle colour again. */
    void itemDragExit(const SourceDetails& details) override;
    /** Keeps the side-chain: the editor refreshes and leaves its drop mode. */
    void itemDropped(const SourceDetails& details) override;

    void SetRouteSource(std::uint8_t source) { mRouteSource = source; }
    std::uint8_t GetRouteSource() const { return mRouteSource; }
    void SetZoneValue(std::optional<std::int32_t> value) { mZoneValue = value; }
    DeclarativeUI::SmartComponent& GetZone() { return *mZoneComponent; }

private:
    void Draw();
    /** The circle's fill, repainted when it changes. */
    void Fill(juce::Colour colour);

    SourceEditorBase* mOwnerEditor;
    std::uint8_t mRouteSource = 0;
    DeclarativeUI::SmartComponent* mZoneComponent = nullptr;
    int mKnobSize;
    juce::Colour mZoneColour;
    const std::vector<juce::Colour>& mSourceColours;
    std::optional<std::int32_t> mZoneValue;
};
} // namespace Quilvane::JuceQuilvaneLib
