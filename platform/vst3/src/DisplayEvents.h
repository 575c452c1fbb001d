#pragma once

namespace Quilvane {
namespace Vst3Platform {

// The file descriptor of the toolkit's connection to the X server, or -1
// while it has none. Events the X library has already read from it (while
// the toolkit painted or synchronised, say) wait in the library's queue and
// no longer make the descriptor readable: whoever dispatches the toolkit's
// messages also runs its callback now and then, which takes what is queued
// and returns at once when nothing is.
int ToolkitDisplayFd ();

} // namespace Vst3Platform
} // namespace Quilvane
