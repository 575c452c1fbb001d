#pragma once
// A control's record of the MIDI learn state of one bound parameter: whether
// the parameter may be assigned (or take part in mapping or transfer
// assignment), whether one of those modes is on, whether the parameter is the
// one selected for assignment, and which controller and channel it follows.
// The record decides nothing: the assignment manager sets its state, the
// control asks it for the tint of its drawing and whether mouse edits are
// suspended. Message thread only.

#include <juce_graphics/juce_graphics.h>

#include <cstdint>
#include <functional>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class IMidiAssignmentLayout;
class IParameterController;
class SmartComponent;
} // namespace DeclarativeUI

class MidiAssignable
{
public:
    /** Outline of the selected control. */
    static constexpr std::uint32_t kOutlineColour = 0xFF000000u;
    /** The parameter is assigned, mapped or the current target (red at half opacity). */
    static constexpr std::uint32_t kAssignedTint = 0x80FF0000u;
    /** An eligible parameter without an assignment (blue-violet at half opacity). */
    static constexpr std::uint32_t kUnassignedTint = 0x808A2BE2u;
    /** Nothing to show (transparent white). */
    static constexpr std::uint32_t kNoTint = 0x00FFFFFFu;

    MidiAssignable() = default;
    /** Stops hearing of the manager (a record never stays registered past its control). */
    virtual ~MidiAssignable();
    MidiAssignable(const MidiAssignable&) = delete;
    MidiAssignable& operator=(const MidiAssignable&) = delete;

    /** Stores the manager and the owning control, registers with the manager
        and attaches the parameter controller (when there is one). Throws
        CException "Cannot have a parent null" without a control, the record
        left as it was. */
    void Init(DeclarativeUI::IMidiAssignmentLayout* manager, DeclarativeUI::SmartComponent* owner,
              DeclarativeUI::IParameterController* controller);
    /** Binds the record to the controller of its parameter (again after the
        entry was bound to another parameter): its capabilities and the
        assignment shown are taken afresh; selection and map target cleared. */
    void Attach(DeclarativeUI::IParameterController* controller);
    /** Leaves the manager's records; the record paints nothing afterwards. */
    void Release();
    /** The owner's "react-to-mouse-when-disabled" flag, read at each paint
        (the flag lives in the owner; null: the owner has none). */
    void WatchReactWhenDisabled(const bool* flag) { mReactWhenDisabled = flag; }
    /** Called after every change of the record's state, with the owner's
        repaint (a control that draws on another thread takes its copy here). */
    void SetOnChange(std::function<void()> onChange) { mOnChange = std::move(onChange); }

    /** The bound parameter's id; -1 before Attach with a controller. */
    int GetParamId() const { return mParamId; }
    DeclarativeUI::SmartComponent* GetOwner() const { return mComponent; }
    DeclarativeUI::IMidiAssignmentLayout* GetManager() const { return mManager; }

    // ---------------------------------------------------------------- state, set by the manager
    /** "MIDI Assign": only a MIDI-assignable record takes it. */
    void SetMidiLearnModeOn(bool on);
    void SetSelectedForMidiAssignment(bool selected);
    /** The controller (0-129) and channel (0-15) shown; (-1, -1) for none. */
    void SetAssignedController(int controller, int channel);
    /** Each stores only when the record can take part in that kind of assignment. */
    void SetMapAssignModeOn(bool on);
    void SetMapAssignModeOnForDestination(bool on);
    void SetCurrentMapTarget(bool on);
    void SetMappedToCurrentSource(bool on);
    void SetTransferAssignModeOn(bool on);
    void SetCurrentTransferTarget(bool on);

    bool IsMidiAssignable() const { return mIsMidiAssignable; }
    bool IsMidiLearnModeOn() const { return mMidiLearnModeOn; }
    bool IsSelectedForMidiAssignment() const { return mIsSelectedForMidiAssignment; }
    int GetAssignedController() const { return mAssignedController; }
    int GetAssignedChannel() const { return mAssignedChannel; }
    /** The selected control or the current map target: the overlay outlines it. */
    bool IsLearnHighlighted() const { return mIsSelectedForMidiAssignment || mIsCurrentMapTarget; }
    /** One of the four mode flags is on (learn, map assign, map assign for a
        destination, transfer assign). */
    bool HasLearnState() const;

    // ---------------------------------------------------------------- what the controls ask
    /** An assignment mode holds the parameter: the control does not change it
        on drags, presses or double-clicks (the wheel still does). */
    bool IsAssignModeActive() const;
    /** The owner counts as enabled: neither it nor an ancestor is disabled, or
        it reacts to the mouse when disabled. */
    bool OwnerCountsAsEnabled() const;
    /** The tint of the control's state: transparent without a control, when
        the control does not count as enabled or no mode is on; else red or
        blue-violet at half opacity by the assignment state. */
    juce::Colour GetLearnOverlayColour() const;
    /** Outlines the selected control (1 px in, 2 px wide, corner 1) and leaves
        the tint as the current colour of g; true when the caller must now
        fill its shape with it. False, drawing nothing, without a manager or a
        control, when the control does not count as enabled or no mode is on. */
    bool PaintLearnOverlay(juce::Graphics& g) const;
    /** Draws the image over (0, 0, width, height) with its alpha channel filled
        by the current colour of g (the overlay in the shape of the image);
        false, drawing nothing, when the image has no pixel with alpha. */
    static bool TintImage(juce::Graphics& g, const juce::Image& image, int width, int height);

private:
    void RepaintOwner() const;
    /** Stores the value and repaints when the record may take it. */
    void StoreIf(bool allowed, bool& field, bool value);

    bool mIsMidiAssignable = false;
    bool mIsMappingSource = false;
    bool mIsMappingDestination = false;
    bool mIsCurrentMapTarget = false;
    bool mIsMappedToCurrentSource = false;
    bool mIsTransferAssignable = false;
    bool mIsCurrentTransferTarget = false;
    DeclarativeUI::IMidiAssignmentLayout* mManager = nullptr;
    DeclarativeUI::SmartComponent* mComponent = nullptr;
    bool mIsSelectedForMidiAssignment = false;
    bool mMidiLearnModeOn = false;
    bool mMapAssignModeOn = false;
    bool mMapAssignModeOnForDestination = false;
    bool mTransferAssignModeOn = false;
    int mAssignedController = -1;
    int mAssignedChannel = -1;

    int mParamId = -1;
    bool mRegistered = false;
    const bool* mReactWhenDisabled = nullptr;
    std::function<void()> mOnChange;
};
} // namespace Quilvane::JuceQuilvaneLib
