#pragma once
// "velocityviewer": a vertical velocity scale beside the velocity editors. It
// shows the selected velocity, or the two ends of a selected range, as
// numbers and short tick lines at heights that grow with the velocity
// (velocity 1 at the bottom); "SetSelectedVelocityRange" (low, high) sets
// them. Labels use its drawable's font and text colour, ticks its stroke
// colour.

#include "widgets/common/DrawnSmartComponent.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class WidgetRegistry;
}

class VelocityViewer : public DrawnSmartComponent
{
public:
    explicit VelocityViewer(const std::string& name) : DrawnSmartComponent(name) {}

    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const std::string& name);

    /** "notes-height". */
    void SetSpecificAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                               DeclarativeUI::SShared& shared) override;
    void paint(juce::Graphics& g) override;
    /** Paints its own look from its drawable's values: the drawable itself is not painted. */
    void PaintBackground(juce::Graphics& /*g*/) override {}
    /** The y of a velocity's tick line. */
    int TickY(int velocity) const;

    std::int32_t mSelectedLow = 0;
    std::int32_t mSelectedHigh = 0;
    float mNotesHeight = 20.0f;

protected:
    /** "SetSelectedVelocityRange" (int, int), made when a connection asks for it. */
    bool RegisterSlotImpl(const std::string& name) override;

private:
    void PaintLabel(juce::Graphics& g, const juce::String& text, int top, int height);
    void PaintTick(juce::Graphics& g, int velocity);
};

/** Registers "velocityviewer". */
void RegisterVelocityViewer(DeclarativeUI::WidgetRegistry& registry);
} // namespace Quilvane::JuceQuilvaneLib
