// The controller's text console, on the product's endpoint: what its owner
// (VST3/ControllerConsole.h) makes at the standalone host's request, over the
// faces the controller hands it. (At the top of the tree: the controller owns
// the console, and the console drives the controller.)

#include "RemoteConsole.h"

#include "VST3/ControllerSlotEngines.h"

namespace Quilvane::WrapperLib
{
namespace
{
constexpr const char* kConsoleEndpoint = "Orvella.control";
} // namespace

RemoteController::Parts ConsolePartsOf(const ConsoleFaces& faces)
{
    return {&faces.mFace,          &faces.mNotifier,    &faces.mHost,
            &faces.mPerformance,   &faces.mSlotEngines, &faces.mSlotEngines.GetEngineCacheSettings(),
            faces.mCommonNoteBase, faces.mRootView};
}

void ControllerConsole::Deleter::operator()(RemoteController* console) const
{
    delete console;
}

ControllerConsole::ConsolePtr MakeRemoteConsole(const ConsoleFaces& faces, const void* /*data*/)
{
    return ControllerConsole::ConsolePtr(new RemoteController(ConsolePartsOf(faces), kConsoleEndpoint));
}
} // namespace Quilvane::WrapperLib
