#pragma once
// What the controller hands its text console: its faces, the collaborators the
// commands read and the editor's root view, as the console takes them. (At the
// top of the tree: the controller's folder cannot see the console's.)

#include "Remote/RemoteController.h"
#include "VST3/ControllerConsole.h"

namespace Quilvane::WrapperLib
{
/** The console's parts from the faces its owner hands it. */
RemoteController::Parts ConsolePartsOf(const ConsoleFaces& faces);
} // namespace Quilvane::WrapperLib
