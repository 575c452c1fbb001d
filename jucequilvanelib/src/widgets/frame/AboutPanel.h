#pragma once
// The about panel: a top-level component of the GUI, hidden until the
// controller asks the builder to show it. Its content comes with the GUI XML.

#include "DeclarativeUI/SmartComponent.h"

#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class AboutPanel : public DeclarativeUI::SmartComponent
{
public:
    explicit AboutPanel(const std::string& name);
    /** Makes the panel visible in front of its siblings. */
    void Show();
};
} // namespace Quilvane::JuceQuilvaneLib
