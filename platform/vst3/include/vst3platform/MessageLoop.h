#pragma once

// The GUI toolkit's message loop inside a VST3 plug-in on Linux.
//
// While no host run loop is attached, a message thread of our own runs the
// toolkit's dispatch loop, so timers and posted messages run in every host,
// including one that never opens an editor. When an editor receives the
// host's run loop, dispatching moves to the host's UI thread: the toolkit's
// file descriptors and a timer are registered with the host, and our thread
// stops until the run loop is detached again.
//
// An exception escaping a posted action or a timer callback is caught and
// logged (category "gui"); it never reaches the host.

#include "pluginterfaces/gui/iplugview.h"

namespace Quilvane {
namespace Vst3Platform {

// Takes one reference on the loop (one per plug-in instance). The first
// creates the toolkit's message manager and starts the message thread.
void AcquireMessageLoop ();

// Drops one reference. The last stops the message thread, detaches from any
// host run loop and shuts the toolkit's message side down, so that no thread
// of ours is left running. Extra releases are ignored.
void ReleaseMessageLoop ();

// Moves dispatching onto the host's run loop; call it on the host's UI
// thread (which becomes the toolkit's message thread). Nested attachments of
// the same run loop are counted; a different run loop while one is attached
// is refused, and so is any run loop while no reference is held. Returns
// true when the run loop is (now) in use.
bool AttachHostRunLoop (Steinberg::Linux::IRunLoop* runLoop);

// Balances AttachHostRunLoop; the last detach unregisters our handlers and
// restarts our own message thread while references remain.
void DetachHostRunLoop ();

// Closes a descriptor just removed from the toolkit's loop (its callback
// unregistered). While a host run loop is attached and a change of the
// toolkit's set waits for the host's next timer call, the host still polls
// the descriptor; it is closed right after that call has taken it out, so the
// host never holds a closed (or reused) number. Otherwise it is closed at once.
void CloseRemovedDescriptor (int fd);

// On the toolkit's message thread: runs its messages, timers and file
// descriptor callbacks for about `milliseconds` before returning, so that
// what the caller just showed is painted before it goes on; elsewhere it
// does nothing. Whichever loop dispatches (ours or the host's), the same
// toolkit queue is served.
void RunMessageLoopFor (int milliseconds);

// Work of the plug-in queued on the message thread that the host call which
// queued it did not wait for (a teardown left to run later). While any is
// held, ModuleExit waits for it, so the module's static objects are never
// destroyed under it when the host unloads the module or exits.
void BeginLateWork ();
void EndLateWork ();
// Waits until no late work is held, at most `milliseconds`; on the toolkit's
// message thread, where that work would have to run, it does not wait.
// Returns true when none is held.
bool WaitForLateWork (int milliseconds);

// Called where the host lets go of the plug-in's last object (a VST2
// effect's close, the factory's last release, the module's exit): waits, at
// most `milliseconds`, for late work, then, when no reference is held any
// more, ends what the last release left running. A last release made by one
// of our thread's own callbacks (a teardown that ran late) only asks the
// thread to stop: the thread is joined here and the toolkit's message side
// shut down, so no thread, timer or callback of ours runs once this returns
// and the host may exit or unload the module. On the toolkit's message
// thread it neither waits nor joins. Returns true when nothing of the loop
// is left running (or references remain and no late work is held).
bool SettleMessageLoop (int milliseconds);
// The longest SettleMessageLoop waits where the host lets go.
constexpr int kSettleWaitMs = 10000;

// Registers a stop of our message thread with the process's exit handlers,
// to run before the static objects made until now are destroyed, for a host
// that exits (or unloads the module) without closing every instance or
// releasing the factory first: late work is waited for (kSettleWaitMs at
// most), then our thread leaves its loop between two callbacks (waited for
// two seconds at most) and is never started again, references or not. Call
// it once the objects the thread's work uses are made (a controller's
// initialisation, a teardown left to run late); each call adds one handler.
void StopAtExit ();

// The loop's state, for diagnostics and tests.
int GetMessageLoopReferenceCount ();
bool IsOwnMessageThreadRunning ();
bool IsHostRunLoopAttached ();

} // namespace Vst3Platform
} // namespace Quilvane
