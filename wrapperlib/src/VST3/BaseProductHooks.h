#pragma once
// The wrapper's own choices for the product hooks (IProductHooks.h): the
// library's preset browser controller, no product actions, the default preset
// converter and the outside MIDI-output library's ports when it is installed,
// else the toolkit's MIDI outputs. A controller made without hooks of its own
// uses these; a product's hooks may derive from them.

#include "VST3/IProductHooks.h"

namespace Quilvane::WrapperLib
{
class BaseProductHooks : public IProductHooks
{
public:
    std::unique_ptr<JuceQuilvaneLib::PresetBrowserController>
    CreatePresetBrowserController(const std::string& databasePath, PresetManager& presets,
                                  const std::vector<std::string>& instruments) override;
    std::unique_ptr<IParamAction> CreateProductAction(const ProductActionParts& parts, const SlotData& slotData,
                                                      const rapidxml::xml_node<char>& node,
                                                      const JuceQuilvaneLib::DeclarativeUI::SShared& shared,
                                                      const ParamNameToId& nameToId) override;
    VersionnedPresetConverter& GetPresetConverter() override;
    /** The services are left as they come. */
    std::unique_ptr<IMidiOutputPortFactory> CreateMidiOutputPortFactory(OutputMidiServices& services) override;
};
} // namespace Quilvane::WrapperLib
