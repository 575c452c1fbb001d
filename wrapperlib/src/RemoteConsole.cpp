// The controller's text console, on the product's endpoint: what its owner
// (VST3/ControllerConsole.h) makes at the standalone host's request. (At the
// top of the tree: the controller owns the console, and the console drives
// the controller.)

#include "RemoteConsole.h"

#include "VST3/BaseController.h"

namespace Quilvane::WrapperLib
{
namespace
{
constexpr const char* kConsoleEndpoint = "Orvella.control";
} // namespace

RemoteController::Parts ConsolePartsOf(BaseController& controller)
{
    BaseController* const owner = &controller;
    return {owner,
            &controller.StandaloneHost(),
            owner,
            &controller.Lifecycle().Performance(),
            &controller.SlotEngines(),
            &controller.SlotEngines().GetEngineCacheSettings(),
            controller.GetCommonNoteParamBase(),
            [owner] { return owner->Editor().GetRootView(); }};
}

void ControllerConsole::Deleter::operator()(RemoteController* console) const
{
    delete console;
}

ControllerConsole::ConsolePtr MakeRemoteConsole(BaseController& controller, const void* /*data*/)
{
    return ControllerConsole::ConsolePtr(new RemoteController(ConsolePartsOf(controller), kConsoleEndpoint));
}
} // namespace Quilvane::WrapperLib
