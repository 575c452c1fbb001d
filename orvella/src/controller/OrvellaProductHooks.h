#pragma once
// The product's decisions in the controller's steps: its preset browser
// controller, the release-link action of its actions XML and its preset
// converter; the ports of the hardware controllers are the wrapper's.

#include "VST3/BaseProductHooks.h"

namespace Quilvane::Vornak
{
class OrvellaProductHooks final : public WrapperLib::BaseProductHooks
{
public:
    /** The product's browser controller over the preset manager. */
    std::unique_ptr<JuceQuilvaneLib::PresetBrowserController>
    CreatePresetBrowserController(const std::string& databasePath, WrapperLib::PresetManager& presets,
                                  const std::vector<std::string>& instruments) override;
    /** Makes the release-link action ("natural_release_link_converter"); null for other names. */
    std::unique_ptr<WrapperLib::IParamAction> CreateProductAction(const WrapperLib::ProductActionParts& parts,
                                                                  const WrapperLib::SlotData& slotData,
                                                                  const rapidxml::xml_node<char>& node,
                                                                  const JuceQuilvaneLib::DeclarativeUI::SShared& shared,
                                                                  const WrapperLib::ParamNameToId& nameToId) override;
    /** The product's process-wide converter. */
    WrapperLib::VersionnedPresetConverter& GetPresetConverter() override;
};
} // namespace Quilvane::Vornak
