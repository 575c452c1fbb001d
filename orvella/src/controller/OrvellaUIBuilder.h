#pragma once
// The last link of the editor's builder chain: gives the first slot's editor
// the product's own preset toolbar in place of the generic one.

#include "VST3/standins/UIBuilderChain.h"

namespace Quilvane::JuceQuilvaneLib::Vornak
{
class OrvellaUIBuilder;

/** The product's preset toolbar; it keeps the builder that made it. */
class OrvlToolbar : public BrowserToolbarPreset
{
public:
    OrvellaUIBuilder* mBuilder = nullptr;
};

/** Builds the product toolbar; requires the product's browser controller. */
std::unique_ptr<OrvlToolbar> CreateOrvlToolbar(const rapidxml::xml_node<char>& node, const std::string& parentName,
                                               WrapperLib::PresetManager* presetManager, DeclarativeUI::SShared& shared,
                                               OrvellaUIBuilder& builder);

class OrvellaUIBuilder : public VornakUIBuilder
{
public:
    using VornakUIBuilder::VornakUIBuilder;
    ~OrvellaUIBuilder() override;

    /** "browser_toolbar_preset" makes the product toolbar; other tags go to the framework. */
    std::unique_ptr<Component> CreateProductComponent(const rapidxml::xml_node<char>& node,
                                                      const std::string& parentName) override;
};
} // namespace Quilvane::JuceQuilvaneLib::Vornak
