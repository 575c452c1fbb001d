#pragma once
// The last link of the editor's builder chain: gives the first slot's editor
// the product's own preset toolbar in place of the generic one, and the about
// panel the product's version and name.

#include "controller/VornakUIBuilder.h"

#include <string>

namespace Quilvane::JuceQuilvaneLib::Vornak
{
class OrvellaUIBuilder : public VornakUIBuilder
{
public:
    /** As the framework's builder; hands the product's version and name to the about panel. */
    OrvellaUIBuilder(DeclarativeUI::IUIPresetManager* presetManager,
                     DeclarativeUI::IMidiAssignmentLayout* midiAssignment, DeclarativeUI::SmartComponent* root,
                     int slot);
    ~OrvellaUIBuilder() override;

    /** "browser_toolbar_preset" makes the product toolbar (OrvlToolbar); other tags go to the
        framework. */
    DeclarativeUI::SmartComponent* CreateFrameworkComponent(const Node* element, const std::string& name) override;
};
} // namespace Quilvane::JuceQuilvaneLib::Vornak
