// The controller's text console: one at a time, replaced at each request.

#include "VST3/ControllerConsole.h"

#include <utility>

namespace Quilvane::WrapperLib
{
ControllerConsole::ControllerConsole(Maker maker) : mMaker(std::move(maker))
{
}

ControllerConsole::~ControllerConsole() = default;

void ControllerConsole::OpenRemoteConsole(const void* data)
{
    ConsolePtr console = mMaker(data);
    // The old console's end releases the endpoint, which the new one then takes over.
    mConsole.swap(console);
}

void ControllerConsole::Close()
{
    mConsole.reset();
}
} // namespace Quilvane::WrapperLib
