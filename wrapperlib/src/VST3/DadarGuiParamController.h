#pragma once
// The GUI's handle on one parameter of the controller: what a widget's
// parameter binding reads (value, value names, texts) and how it edits (one
// host edit, or a gesture of many). As a listener of its parameter it hears
// every change but its own edits, and hands it to the widget's change
// callback on the message thread.

#include "DeclarativeUI/IParameterController.h"
#include "Params/GuiParamController.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Quilvane::WrapperLib
{
class IControllerFace;
class BaseParameter;

class DadarGuiParamController : public GuiParamController,
                                public JuceQuilvaneLib::DeclarativeUI::IParameterController,
                                private juce::AsyncUpdater
{
public:
    /** Registers with the controller for the parameter and draws its own
        change-source number. */
    DadarGuiParamController(IControllerFace& controller, std::uint32_t paramId);
    ~DadarGuiParamController() override;

    unsigned GetParamId() const override { return mParamId; }
    int GetNbDiscreteValues() const override;
    float GetNormalizedValue() const override;
    std::vector<std::string> GetValueNames() const override;
    std::string GetName() const override;
    std::string GetValueText() const override;
    /** A host parameter's text at the position; empty for the others. */
    std::string GetValueTextAt(float normalized) const override;
    std::string GetUnitText() const override;
    float GetDefaultNormalizedValue() const override;
    /** The host parameter's mapping; linear over 0..1 for the others. */
    MappingTools::PotardMapping GetMapping() const override;

    /** A data parameter holds a block of bytes (a path, a table) instead of a number. */
    bool IsData() const override;
    int GetDataSize() const override;
    std::string GetDataAsString() const override;
    /** Stores the block as the parameter's new value; every other listener of
        the parameter hears of it (the model has no silent data write). */
    void SetData(const std::string& bytes, bool notify) override;

    /** One host edit: begin, the value, end. A value outside 0..1 is limited
        to it; NaN changes nothing. */
    void SetNormalizedValue(float value) override;
    void BeginEdit() override;
    /** An edit the host hears beside other joint edits (ControllerHostParams::BeginJointEdit). */
    void BeginJointEdit() override;
    void PerformEdit(float value) override;
    void EndEdit() override;
    /** Straight to the processor: no undo step, no host edit, the model's value unchanged. */
    void SendToEngine(float value) override;

    /** While MIDI learn is on, a press on a control of an assignable parameter
        selects it for assignment (a popup-menu click removes its assignment)
        and is taken. Otherwise a right-button press opens the host's context
        menu of a host parameter and is taken; any other press is left to the
        widget (Ctrl with the left button is the sliders' fine drag, so it asks
        for no menu). */
    bool HandlePress(bool popupMenuClick) override;
    /** The parameter description's MIDI-learn flag. */
    bool IsMidiAssignable() const override;
    /** The parameter's roles in the map and transfer assignment modes. */
    bool IsMappingSource() const override;
    bool IsMappingDestination() const override;
    bool IsTransferAssignable() const override;
    /** The parameter description's persistence flags: false for a parameter whose changes
        leave the preset unmodified and that neither the state nor presets save. */
    bool IsStored() const override;
    /** The parameter description's sample-path flag. */
    bool IsAudioSamplePath() const override;

    void SetChangeCallback(std::function<void()> callback) override { mCallback = std::move(callback); }
    /** True while a change that the controller made itself (host automation,
        a preset, slot or state being applied) is handed to a widget. */
    bool IsChangeInProgress() const override;

    /** Follows another parameter from now on (same change-source number). */
    void Rebind(std::uint32_t paramId);

    void OnParamChanged(const ParamValue& value) override;
    /** A hardware position report is shown like any change. */
    void OnParamChangedFromSource6(const ParamValue& value) override;

private:
    /** The parameter object, or null when the id names none (now). */
    BaseParameter* FindParameter() const;
    /** Calls the widget's callback now on the message thread, else once
        from the message thread, however many changes came meanwhile. */
    void NotifyChange(bool fromController);
    void handleAsyncUpdate() override;
    /** Calls the widget's callback, marked as a change of the controller's own
        when it is one. */
    void Deliver(bool fromController);
    /** Whether the change being applied now is the controller's own. */
    bool IsControllerChange() const;

    IControllerFace& mController;
    std::function<void()> mCallback;
    /** A change of the controller's own waits for the message thread. */
    std::atomic<bool> mPendingControllerChange{false};
    /** Deliveries of the controllers' own changes running now (message thread only). */
    static int sControllerChangesDelivering;
};
} // namespace Quilvane::WrapperLib
