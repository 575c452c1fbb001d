#pragma once
// The process-wide bookkeeping that accompanies the controllers of a process:
// the controller count that owns the GUI toolkit's message manager, the count
// that owns the logging configuration, the list of initialised (running)
// controllers, and the time stamp of the bundle's load.

#include "VST3/BaseControllerInitFirst.h"

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Quilvane::WrapperLib
{
class ControllerLifecycle;

/** The count of constructed controllers that owns the logging configuration:
    the first loads "log.conf", the last puts the logger back to its fresh state. */
namespace FirstCtorLastDtor
{
/** Constructor side; returns this controller's id (the count after it). */
std::int32_t OnConstruct();
/** Destructor side; `text` names the caller in the log line of the last one. */
void OnDestruct(const char* text);
/** The current count. */
std::int32_t GetCount();
} // namespace FirstCtorLastDtor

/** The controllers initialised in this process, in order, each by its lifecycle (message
    thread only). */
namespace RunningControllers
{
/** Appends the controller's lifecycle; returns the count before. */
std::size_t Register(const ControllerLifecycle* controller);
/** Removes the controller's entry (logs the remaining count, category "gui"). */
void Unregister(const ControllerLifecycle* controller);
std::size_t Count();
bool Contains(const ControllerLifecycle* controller);
} // namespace RunningControllers

/** Makes the shared look-and-feel the toolkit's default, once, before the first GUI is
    built (message thread). Not done by `initialize`: the toolkit's desktop, which the default
    lives in, starts a settings query process and waits for it, which a plug-in that never
    opens its editor (a host's scan, a render) does not need. */
void InstallDefaultLookAndFeel();

/** The controller stops using the GUI toolkit: it leaves the list of running
    controllers (when it is in it); the last one to leave shuts the toolkit's GUI down. */
void ReleaseGUIToolkit(const ControllerLifecycle* controller);

/** The moment the bundle was loaded (taken by a static initialiser). */
std::chrono::steady_clock::time_point GetBundleLoadTime();
} // namespace Quilvane::WrapperLib
