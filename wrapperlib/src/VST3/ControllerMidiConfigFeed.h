#pragma once
// The controller's MIDI configurations as the MIDI page sees them: the page's
// cell edits go through the controller's MIDI control, and the assignments
// and learn selections made elsewhere (learn, the hardware, the host) reach
// the page when the controller's assignment record and selection parameters
// change; their followers hand the change over on the message thread,
// whichever thread made it.

#include "Midi/MidiConfigAccess.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::WrapperLib
{
class ControllerMidiControl;
class DadarGuiParamController;
class IControllerFace;

class ControllerMidiConfigFeed : private JuceQuilvaneLib::MidiConfigAccess::ICellEdits
{
public:
    using ParamNames = std::function<std::string(std::int32_t)>;
    using ParamIds = std::function<std::vector<std::int32_t>()>;

    ControllerMidiConfigFeed(IControllerFace& controller, ControllerMidiControl& midi,
                             JuceQuilvaneLib::MidiConfigManager& configs, ParamNames paramNames, ParamIds paramIds);
    ~ControllerMidiConfigFeed() override;
    ControllerMidiConfigFeed(const ControllerMidiConfigFeed&) = delete;
    ControllerMidiConfigFeed& operator=(const ControllerMidiConfigFeed&) = delete;

    JuceQuilvaneLib::MidiConfigAccess& Access() { return mAccess; }

private:
    bool SetMidiAssignment(std::int32_t paramId, std::int32_t controller, std::int32_t channel,
                           std::int32_t configuration, bool notifyHost) override;
    void SetAssignmentRange(std::int32_t controller, std::int32_t channel, std::int32_t configuration, float minimum,
                            float maximum) override;
    void SelectParamForLearn(std::int32_t paramId, bool flag) override;
    void SetMidiLearn(bool on) override;
    std::string GetParamName(std::int32_t paramId) override;
    std::vector<std::int32_t> GetParamIds() override;
    void PublishAssignments(bool cleared) override;

    ControllerMidiControl& mMidi;
    ParamNames mParamNames;
    ParamIds mParamIds;
    JuceQuilvaneLib::MidiConfigAccess mAccess;
    std::unique_ptr<DadarGuiParamController> mAssignmentRecord;
    std::unique_ptr<DadarGuiParamController> mSelection;
};
} // namespace Quilvane::WrapperLib
