#pragma once
// What a test host reads of the open editor through the controller's
// queryInterface: the text the component under a point of the editor draws,
// read from the component tree, and the length of the edit history. Nothing
// but the SDK's base types, so that a host includes it as it stands.

#include "pluginterfaces/base/funknown.h"

namespace Quilvane::WrapperLib
{
/** The probe's interface id. */
inline const Steinberg::FUID kEditorProbeIid(0x5A3C41E7, 0x2B8D4F16, 0x9E07C3A2, 0x71D45B08);

class IEditorProbe : public Steinberg::FUnknown
{
public:
    /** The name and the text of the innermost shown component at (x, y) of the editor's window (its
        pixels) whose text is not empty, each written with its terminating zero into `size` bytes
        (cut to fit); kResultFalse when no editor is open or no text is there. Message thread. */
    virtual Steinberg::tresult PLUGIN_API GetTextAt(Steinberg::int32 x, Steinberg::int32 y, Steinberg::char8* name,
                                                    Steinberg::char8* text, Steinberg::int32 size) = 0;
    /** The edit history's transactions and how many of them are applied. */
    virtual Steinberg::tresult PLUGIN_API GetUndoSteps(Steinberg::int32& count, Steinberg::int32& applied) = 0;
};
} // namespace Quilvane::WrapperLib
