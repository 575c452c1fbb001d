#pragma once
// What the controller hands its text console: its faces, the collaborators the
// commands read and the editor's root view. (At the top of the tree, beside the
// controller's console code: it names the controller's class.)

#include "Remote/RemoteController.h"

namespace Quilvane::WrapperLib
{
class BaseController;

/** The parts of the controller a console works with. */
RemoteController::Parts ConsolePartsOf(BaseController& controller);
} // namespace Quilvane::WrapperLib
