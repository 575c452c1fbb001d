#pragma once
// The decisions a product plugs into the controller's steps: the preset
// browser controller it shows, the actions of its actions XML that the
// builder does not know, the converter that brings its older presets up to
// date and the ports its hardware controllers are reached through. The
// product hands its hooks to the controller's constructor; BaseProductHooks
// holds the wrapper's own choices.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace rapidxml
{
template <class Ch>
class xml_node;
}

namespace Quilvane::JuceQuilvaneLib
{
class PresetBrowserController;
namespace DeclarativeUI
{
class SShared;
}
} // namespace Quilvane::JuceQuilvaneLib

namespace Quilvane::WrapperLib
{
class ControllerLifecycle;
class IControllerFace;
class IHostParamsHost;
class IMidiOutputPortFactory;
class IParamAction;
class IParamInterfaceSource;
class PresetManager;
class VersionnedPresetConverter;
struct OutputMidiServices;
struct SlotData;
/** A parameter name to its id in a slot (0xFFFFFFFF for an unknown name). */
using ParamNameToId = std::function<std::uint32_t(const std::string&)>;

/** What a product's action reaches of the controller: its parameters (values and
    listeners' registrations), the slots' records and loading state, and whether it is still
    initialising. */
struct ProductActionParts
{
    IControllerFace& mFace;
    IHostParamsHost& mHost;
    IParamInterfaceSource& mParams;
    const ControllerLifecycle& mLifecycle;
};

class IProductHooks
{
public:
    virtual ~IProductHooks() = default;
    /** The preset browser controller over the preset manager, for the instruments of the
        database at `databasePath` (empty: no database); initialize installs it. */
    virtual std::unique_ptr<JuceQuilvaneLib::PresetBrowserController>
    CreatePresetBrowserController(const std::string& databasePath, PresetManager& presets,
                                  const std::vector<std::string>& instruments) = 0;
    /** An action the actions builder does not know; null for unknown names. */
    virtual std::unique_ptr<IParamAction> CreateProductAction(const ProductActionParts& parts, const SlotData& slotData,
                                                              const rapidxml::xml_node<char>& node,
                                                              const JuceQuilvaneLib::DeclarativeUI::SShared& shared,
                                                              const ParamNameToId& nameToId) = 0;
    /** The converter that brings older presets up to date. */
    virtual VersionnedPresetConverter& GetPresetConverter() = 0;
    /** The port factory of the output MIDI manager; `services` come with the controller's
        own (the devices, the preference, the values sent), which a product may replace. */
    virtual std::unique_ptr<IMidiOutputPortFactory> CreateMidiOutputPortFactory(OutputMidiServices& services) = 0;
};
} // namespace Quilvane::WrapperLib
