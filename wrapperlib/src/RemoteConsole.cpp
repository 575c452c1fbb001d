// The controller's text console: made at the standalone host's request, on
// the product's endpoint. (At the top of the tree: the controller owns the
// console, and the console drives the controller.)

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
            &controller.GetPerformanceManager(),
            &controller.SlotEngines(),
            &controller.GetEngineCacheSettings(),
            controller.GetCommonNoteParamBase(),
            [owner] { return owner->Editor().GetRootView(); }};
}

void BaseController::RemoteConsoleDeleter::operator()(RemoteController* console) const
{
    delete console;
}

BaseController::RemoteConsolePtr BaseController::CreateRemoteController(const void* /*data*/)
{
    return RemoteConsolePtr(new RemoteController(ConsolePartsOf(*this), kConsoleEndpoint));
}

void BaseController::OpenRemoteConsole(const void* data)
{
    RemoteConsolePtr console = CreateRemoteController(data);
    // The old console's end releases the endpoint, which the new one then takes over.
    mRemoteConsole.swap(console);
}

void BaseController::CloseRemoteConsole()
{
    mRemoteConsole.reset();
}
} // namespace Quilvane::WrapperLib
