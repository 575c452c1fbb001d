// The controller's side of the hardware controller's ports: the part the
// hardware controls as the macro mappings change it. The link itself is
// HardwareControllerLink; the port factory is the product hooks'.

#include "VST3/BaseController.h"

#include "Midi/OutputHWManager.h"
#include "Midi/OutputMidiManager.h"

#include "CLog.h"

#include <memory>
#include <mutex>

namespace Quilvane::WrapperLib
{
void BaseController::RefreshHardwarePart()
{
    if (OutputHWManager* hardware = mHardwareOutputs->GetOutputHWManager())
        hardware->OnControlledPartChanged();
}
} // namespace Quilvane::WrapperLib
