#pragma once
// The learn records of one parameter-bound control: one MidiAssignable per
// entry of its parameter binding, made when the control is set up with the
// builder's assignment manager. The control asks it, for a parameter id (-1:
// the first entry), whether mouse edits are suspended, for the tint of its
// drawing and for the learn overlay. A control set up without a manager, or
// not set up at all, shows no learn state.

#include "Midi/MidiAssignable.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class IViewControlled;
} // namespace DeclarativeUI

class MidiLearnBinding
{
public:
    /** One record per entry of the binding; the entries with a controller are
        initialised with the manager and the owner (Init's "Cannot have a
        parent null" without an owner). `reactWhenDisabled` is the owner's
        "react-to-mouse-when-disabled" flag (may be null). */
    void Init(DeclarativeUI::IMidiAssignmentLayout* manager, DeclarativeUI::SmartComponent* owner,
              const DeclarativeUI::IViewControlled& binding, const bool* reactWhenDisabled = nullptr);
    /** The entry was bound to another parameter: its record attaches afresh. */
    void Reattach(const DeclarativeUI::IViewControlled& binding, std::size_t index);
    /** Every record leaves the manager (a control whose set-up failed calls
        it before it is deleted; deleting the control does it too). */
    void Release();
    /** Every record calls it after each change of its state. */
    void SetOnChange(const std::function<void()>& onChange);
    std::size_t GetCount() const { return mRecords.size(); }

    /** The record of the entry bound to the parameter id, else the first
        record; null without records. */
    MidiAssignable* Find(int paramId) const;
    /** As Find, for callers that require one: CException "Calling
        GetMidiAssignable on IViewControlled "<owner>" with no parameters."
        without records. */
    MidiAssignable& Get(int paramId) const;

    bool IsLearnActive(int paramId) const;
    /** Transparent white without a record. */
    juce::Colour GetLearnColour(int paramId) const;
    bool PaintLearnOverlay(juce::Graphics& g, int paramId) const;

private:
    std::vector<std::unique_ptr<MidiAssignable>> mRecords;
    DeclarativeUI::SmartComponent* mOwner = nullptr;
};
} // namespace Quilvane::JuceQuilvaneLib
