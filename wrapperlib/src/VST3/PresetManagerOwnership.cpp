// The wrapper's preset manager takes over the preset browser controller,
// whose class lives with the preset browser, passes the database's changes
// on to it, and reads the slots' presets from the files it records.

#include "Preset/PresetManager.h"
#include "Preset/PresetManagerHelpers.h"
#include "PresetBrowser/PresetBrowserController.h"

#include <boost/filesystem/path.hpp>

namespace Quilvane::WrapperLib
{
namespace
{
void DeleteBrowserController(JuceQuilvaneLib::PresetBrowserController* controller)
{
    // The fill's thread calls the product's overrides: it ends while they still exist.
    if (controller != nullptr)
        controller->Fill().StopFill();
    delete controller;
}
} // namespace

void PresetManager::SetBrowserController(std::unique_ptr<JuceQuilvaneLib::PresetBrowserController> controller)
{
    // The previous controller goes once the new one is in place.
    auto previous = std::move(mBrowserController);
    mBrowserController = {controller.release(), &DeleteBrowserController};
}

void PresetManager::NotifyDatabaseChanged()
{
    // Without a shown browser the controller counts nothing (its lists are
    // counted when the browser opens).
    if (mBrowserController != nullptr)
        mBrowserController->UpdateSmartFilledControllers(true);
}
} // namespace Quilvane::WrapperLib

namespace Quilvane::WrapperLib::PresetManagerHelpers
{
std::optional<PresetData> ReadPresetForSlot(const IPresetManager& manager, const PresetDataId& id)
{
    JuceQuilvaneLib::PresetBrowserController* browser = manager.GetBrowserController();
    if (browser == nullptr)
        return std::nullopt;
    const std::string path = browser->GetPresetPathByIdentity(id, true);
    if (path.empty())
        return std::nullopt;
    PresetData preset;
    if (!JuceQuilvaneLib::ReadPresetFile(preset, path, 3))
        return std::nullopt;
    return preset;
}
} // namespace Quilvane::WrapperLib::PresetManagerHelpers
