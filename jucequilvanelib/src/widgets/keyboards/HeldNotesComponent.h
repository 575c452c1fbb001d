#pragma once
// What every keyboard whose mouse holds notes shares: a keyboard that stops
// showing releases them, so no note is left sounding.

#include "DeclarativeUI/SmartComponent.h"

namespace Quilvane::JuceQuilvaneLib
{
/** A component whose mouse gestures hold notes. When it stops showing (hidden, or the
    editor's window closing takes it off the screen without destroying it) it releases
    them through ReleaseHeldNotes. */
class HeldNotesComponent : public DeclarativeUI::SmartComponent
{
public:
    using DeclarativeUI::SmartComponent::SmartComponent;

    /** Every note the mouse holds goes to 0 and the gestures end. */
    virtual void ReleaseHeldNotes() = 0;

    void visibilityChanged() override
    {
        SmartComponent::visibilityChanged();
        if (!isShowing())
            ReleaseHeldNotes();
    }
    void parentHierarchyChanged() override
    {
        SmartComponent::parentHierarchyChanged();
        if (!isShowing())
            ReleaseHeldNotes();
    }
};
} // namespace Quilvane::JuceQuilvaneLib
