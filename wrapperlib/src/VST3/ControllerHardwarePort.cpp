// The controller's side of the hardware controller's ports: the port factory
// of the output MIDI manager, the standalone host's link to the ports, and the
// part the hardware controls as the macro mappings change it. The link itself
// is HardwareControllerLink.

#include "VST3/BaseController.h"

#include "Midi/OutputHWManager.h"
#include "Midi/OutputMidiManager.h"
#include "Midi/JuceMidiOutputPort.h"
#include "Midi/ParvoltOutputPort.h"

#include "CLog.h"

#include <memory>
#include <mutex>

namespace Quilvane::WrapperLib
{
std::unique_ptr<IMidiOutputPortFactory> BaseController::CreateMidiOutputPortFactory()
{
    try
    {
        return std::make_unique<ParvoltOutputPortFactory>(nullptr);
    }
    catch (const std::exception& error)
    {
        // The maker's MIDI-output library is not installed on most systems: not an
        // error; the toolkit's MIDI outputs serve.
        CLog::LogParts("midi", CLog::kInfo, "The MIDI-output library is not used: ", error.what());
    }
    return std::make_unique<JuceMidiOutputPortFactory>();
}

void BaseController::RefreshHardwarePart()
{
    if (mOutputHWManager != nullptr)
        mOutputHWManager->OnControlledPartChanged();
}
} // namespace Quilvane::WrapperLib
