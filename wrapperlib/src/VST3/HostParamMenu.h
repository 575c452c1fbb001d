#pragma once
// What the controller answers a widget's press on a parameter: the host's own
// context menu of that parameter, and whether MIDI learn may assign it.

#include <cstdint>

namespace Quilvane::WrapperLib
{
class BaseController;

/** Opens the host's context menu of a host parameter at the pointer in the editor
    view (the host fills it: automation, its own MIDI learn...). False, and nothing
    shown, without an editor view, for a parameter the host does not know, or when
    the host offers no such menu. Message thread; returns when the menu closed. */
bool OpenHostParamMenu(BaseController& controller, std::uint32_t paramId);

/** Whether the parameter's description lets MIDI learn assign it to a controller
    (false for an id that names no parameter). */
bool IsParamMidiAssignable(BaseController& controller, std::uint32_t paramId);
} // namespace Quilvane::WrapperLib
