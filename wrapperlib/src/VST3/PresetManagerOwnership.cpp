// The wrapper's preset manager takes over the preset browser controller,
// whose class lives with the preset browser, and passes the database's
// changes on to it.

#include "Preset/PresetManager.h"
#include "PresetBrowser/PresetBrowserController.h"

namespace Quilvane::WrapperLib
{
namespace
{
void DeleteBrowserController(JuceQuilvaneLib::PresetBrowserController* controller)
{
    // The fill's thread calls the product's overrides: it ends while they still exist.
    if (controller != nullptr)
        controller->StopFill();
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
