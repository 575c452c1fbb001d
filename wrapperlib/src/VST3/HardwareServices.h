#pragma once
// A parameter name to its id in a slot, as the actions' builders look them
// up; and the MIDI-assignment manager (IMidiAssignmentManager.h).

#include "VST3/IMidiAssignmentManager.h"
#include "Preset/PresetData.h"
#include "DeclarativeUI/IUndoSystem.h"
#include "Macros/ParamMappingMgr.h"
#include "Midi/OutputHWManager.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Quilvane::WrapperLib
{
class BaseController;
class IControllerFace;
class InstrumentParamDescProxy;
class PresetManager;
struct SlotData;

/** A parameter name to its id in a slot (0xFFFFFFFF for an unknown name). */
using ParamNameToId = std::function<std::uint32_t(const std::string&)>;
} // namespace Quilvane::WrapperLib
