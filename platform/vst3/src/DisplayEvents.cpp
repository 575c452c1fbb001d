#include "DisplayEvents.h"

// The toolkit's X11 window system and its symbols are declared only with the
// X headers, which this file alone takes in.
#define JUCE_GUI_BASICS_INCLUDE_XHEADERS 1
#include <juce_gui_basics/juce_gui_basics.h>

namespace Quilvane {
namespace Vst3Platform {

int ToolkitDisplayFd ()
{
    const juce::XWindowSystem* windows = juce::XWindowSystem::getInstanceWithoutCreating ();
    ::Display* display = windows != nullptr ? windows->getDisplay () : nullptr;
    return display != nullptr ? juce::X11Symbols::getInstance ()->xConnectionNumber (display) : -1;
}

} // namespace Vst3Platform
} // namespace Quilvane
