#pragma once
// The last link of the editor's builder chain: gives the first slot's editor
// the product's own preset toolbar in place of the generic one.

#include "controller/VornakUIBuilder.h"

#include "VST3/standins/BrowserToolbarPreset.h"

#include <string>

namespace Quilvane::WrapperLib
{
class PresetManager;
}

namespace Quilvane::JuceQuilvaneLib::Vornak
{
class OrvellaUIBuilder;

/** The product's preset toolbar; it keeps the builder that made it. */
class OrvlToolbar : public BrowserToolbarPreset
{
public:
    OrvlToolbar(const std::string& name, int slot, OrvellaUIBuilder* builder)
        : BrowserToolbarPreset(name, slot), mBuilder(builder)
    {
    }
    OrvellaUIBuilder* mBuilder;
};

/** Builds the product toolbar (owned by the caller); requires the product's
    browser controller. */
OrvlToolbar* CreateOrvlToolbar(const rapidxml::xml_node<>* element, const std::string& name,
                               WrapperLib::PresetManager* presetManager, DeclarativeUI::SShared& shared,
                               OrvellaUIBuilder& builder);

class OrvellaUIBuilder : public VornakUIBuilder
{
public:
    using VornakUIBuilder::VornakUIBuilder;
    ~OrvellaUIBuilder() override;

    /** "browser_toolbar_preset" makes the product toolbar; other tags go to the framework. */
    DeclarativeUI::SmartComponent* CreateFrameworkComponent(const Node* element, const std::string& name) override;
};
} // namespace Quilvane::JuceQuilvaneLib::Vornak
