#pragma once
// The picture behind the preset information panel: the preset toolbar sets
// its "bg-image" to the background of the current preset's type, and this
// view draws it over its whole area. It takes no mouse input, so the panel's
// widgets above it get every click.

#include "DeclarativeUI/SmartComponent.h"

#include <string>

namespace Quilvane::JuceQuilvaneLib::Vornak
{
class PresetInfoBackground : public DeclarativeUI::SmartComponent
{
public:
    explicit PresetInfoBackground(const std::string& name);

    void paint(juce::Graphics& g) override;
};
} // namespace Quilvane::JuceQuilvaneLib::Vornak
