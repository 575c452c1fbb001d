#pragma once

// The test instrument's editor, in plain Xlib (its look: TestSineLook.h): a
// child window of the host's "X11EmbedWindowID" parent. Dragging over the
// control sets the gain through the host's component handler (beginEdit,
// performEdit, endEdit); a gain set by the host shows on the next timer
// tick. The window's events and the repaint timer run on the host's
// IRunLoop, queried from the frame.

#include "TestSineLook.h"

#include "public.sdk/source/common/pluginview.h"
#include "public.sdk/source/vst/vsteditcontroller.h"

#include <cstdint>
#include <memory>

namespace TestSine {

class View final : public Steinberg::CPluginView
{
public:
    // Edits parameter `param` of `controller`, which it keeps referenced.
    View (Steinberg::Vst::EditController* controller, Steinberg::Vst::ParamID param);
    ~View () override;

    Steinberg::tresult PLUGIN_API isPlatformTypeSupported (Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API attached (void* parent, Steinberg::FIDString type) override;
    Steinberg::tresult PLUGIN_API removed () override;

private:
    struct Surface;
    void Detach ();

    Steinberg::IPtr<Steinberg::Vst::EditController> mController;
    Steinberg::Vst::ParamID mParam;
    std::unique_ptr<Surface> mSurface;
};

} // namespace TestSine
