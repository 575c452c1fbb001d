// The wrapper's preset manager takes over the preset browser controller,
// whose class lives with the preset browser.

#include "Preset/PresetManager.h"
#include "PresetBrowser/PresetBrowserController.h"

namespace Quilvane::WrapperLib
{
namespace
{
void DeleteBrowserController(JuceQuilvaneLib::PresetBrowserController* controller)
{
    delete controller;
}
} // namespace

void PresetManager::SetBrowserController(std::unique_ptr<JuceQuilvaneLib::PresetBrowserController> controller)
{
    // The previous controller goes once the new one is in place.
    auto previous = std::move(mBrowserController);
    mBrowserController = {controller.release(), &DeleteBrowserController};
}
} // namespace Quilvane::WrapperLib
