#pragma once
// What the controller answers a widget's press on a parameter (the host's own
// context menu of that parameter), and what a parameter's description tells the
// editor: whether MIDI learn may assign it, whether presets store it, whether it
// holds a sample path.

#include <cstdint>

namespace Quilvane::WrapperLib
{
class IControllerFace;

/** Opens the host's context menu of a host parameter at the pointer in the editor
    view (the host fills it: automation, its own MIDI learn...). False, and nothing
    shown, without an editor view, for a parameter the host does not know, or when
    the host offers no such menu. Message thread; returns when the menu closed. */
bool OpenHostParamMenu(IControllerFace& controller, std::uint32_t paramId);

/** Whether the parameter's description lets MIDI learn assign it to a controller
    (false for an id that names no parameter). */
bool IsParamMidiAssignable(IControllerFace& controller, std::uint32_t paramId);

/** Whether presets and the state store the parameter: false exactly when its changes
    leave the preset unmodified ("notsetmodified", a preference-file value or a meter)
    and it is saved neither in the state nor in presets. True for an id whose
    description is unknown (the editor's default). */
bool IsParamStored(IControllerFace& controller, std::uint32_t paramId);

/** The parameter's roles in the macro mappings and the parameter transfer:
    a source is "mappable" (a macro or a hardware control), a destination is
    any other automatable host parameter, a transfer target has
    "param-transfer-target" (all false for an id that names no parameter). */
bool IsParamMappingSource(IControllerFace& controller, std::uint32_t paramId);
bool IsParamMappingDestination(IControllerFace& controller, std::uint32_t paramId);
bool IsParamTransferTarget(IControllerFace& controller, std::uint32_t paramId);

/** Whether the parameter's description makes it an audio sample's path (false for an
    id that names no parameter). */
bool IsParamAudioSamplePath(IControllerFace& controller, std::uint32_t paramId);
} // namespace Quilvane::WrapperLib
