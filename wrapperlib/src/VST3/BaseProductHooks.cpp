#include "VST3/BaseProductHooks.h"

#include "Midi/JuceMidiOutputPort.h"
#include "Midi/ParvoltOutputPort.h"
#include "VST3/IParamAction.h"
#include "VST3/VersionnedPresetConverter.h"

#include "CLog.h"
#include "Preset/PresetManager.h"
#include "PresetBrowser/PresetBrowserController.h"

namespace Quilvane::WrapperLib
{
std::unique_ptr<JuceQuilvaneLib::PresetBrowserController>
BaseProductHooks::CreatePresetBrowserController(const std::string& databasePath, PresetManager& presets,
                                                const std::vector<std::string>& instruments)
{
    // The database opens on its own thread: initialize never waits for its file or its lock.
    return std::make_unique<JuceQuilvaneLib::PresetBrowserController>(
        databasePath, &presets, instruments,
        JuceQuilvaneLib::PresetBrowserController::DatabaseOpening::kOnItsOwnThread);
}

std::unique_ptr<IParamAction> BaseProductHooks::CreateProductAction(const ProductActionParts&, const SlotData&,
                                                                    const rapidxml::xml_node<char>&,
                                                                    const JuceQuilvaneLib::DeclarativeUI::SShared&,
                                                                    const ParamNameToId&)
{
    return nullptr;
}

VersionnedPresetConverter& BaseProductHooks::GetPresetConverter()
{
    return GetDefaultPresetConverter();
}

std::unique_ptr<IMidiOutputPortFactory> BaseProductHooks::CreateMidiOutputPortFactory(OutputMidiServices&)
{
    try
    {
        return std::make_unique<ParvoltOutputPortFactory>(nullptr);
    }
    catch (const std::exception& error)
    {
        // The maker's MIDI-output library is not installed on most systems: not an
        // error; the toolkit's MIDI outputs serve.
        CLog::LogParts("midi", CLog::kInfo, "The MIDI-output library is not used: ", error.what());
    }
    return std::make_unique<JuceMidiOutputPortFactory>();
}
} // namespace Quilvane::WrapperLib
