#pragma once
// The last link of the editor's builder chain: gives the first slot's editor
// the product's own preset toolbar in place of the generic one.

#include "controller/VornakUIBuilder.h"

#include <string>

namespace Quilvane::JuceQuilvaneLib::Vornak
{
class OrvellaUIBuilder : public VornakUIBuilder
{
public:
    using VornakUIBuilder::VornakUIBuilder;
    ~OrvellaUIBuilder() override;

    /** "browser_toolbar_preset" makes the product toolbar (OrvlToolbar); other tags go to the
        framework. */
    DeclarativeUI::SmartComponent* CreateFrameworkComponent(const Node* element, const std::string& name) override;
};
} // namespace Quilvane::JuceQuilvaneLib::Vornak
