#pragma once
// What a test host reads of the open editor through the controller's
// queryInterface: the text the component under a point of the editor draws,
// read from the component tree, and the length of the edit history; and the
// answers the editor's file choosers give in place of the modal dialog, which
// a test host cannot operate. A host that does not know the interface's
// private id never reaches it, so its choosers are always the dialog. And
// whether the editor has seen the pointer's button go down, so that a test
// host pressing and releasing it goes on once the editor has taken each, and
// whether the history records an edit now, so that a test host edits once it
// does. Nothing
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
    /** The answers of the file choosers the editor opens next, one line per opening, in order: the
        chosen files of a line separated by ";", an empty line a cancelled chooser. Replaces earlier
        answers; the choosers after the last answer are the dialog again. */
    virtual Steinberg::tresult PLUGIN_API AnswerFileChoosers(const Steinberg::char8* answers) = 0;
    /** Whether the open editor has seen a mouse button go down and not yet up (1) or not (0), as its
        own toolkit took the pointer's events; kResultFalse when no editor is open. Message thread. */
    virtual Steinberg::tresult PLUGIN_API GetMouseButtonDown(Steinberg::int32& down) = 0;
    /** Takes back the edit history's last applied step, as the standalone's Ctrl+Z does;
        kResultFalse when there is none. Message thread. */
    virtual Steinberg::tresult PLUGIN_API UndoStep() = 0;
    /** Whether the edit history records an edit made now (1) or not (0): it records nothing for a
        while after it was cleared (a restored state) or stepped. Message thread. */
    virtual Steinberg::tresult PLUGIN_API GetUndoRecording(Steinberg::int32& recording) = 0;
};

/** The layout probe's interface id. */
inline const Steinberg::FUID kEditorLayoutProbeIid(0x3D9B6C12, 0x7E4A4B85, 0xA1F02D6C, 0x58C39E47);

/** What a test host reads of the open editor's layout: every shown component (visible, and each
    component around it too), one line each, parents before their children and children in the
    order they are painted. A line holds, separated by tabs: the depth below the editor's root
    view, the component's name, its kind, its bounds in the window's pixels (x, y, w, h), the
    number of its children; then, for a component that draws a text on one line, its text, the
    text's area in the window's pixels (x, y, w, h), the whole text's width at its font in the
    window's pixels, its glyphs as laid out in that area and its glyphs in all, and the bounds of
    the ink of its glyphs' outlines in the window's pixels (x, y, w, h). */
class IEditorLayoutProbe : public Steinberg::FUnknown
{
public:
    /** The listing with its terminating zero into `size` bytes, `needed` set to the bytes it
        takes with its zero; kResultFalse when no editor is shown, kInvalidArgument (nothing
        written) when it does not fit. Message thread. */
    virtual Steinberg::tresult PLUGIN_API GetShownComponents(Steinberg::char8* text, Steinberg::int32 size,
                                                             Steinberg::int32& needed) = 0;
};
} // namespace Quilvane::WrapperLib
