#pragma once
// How the controller's three learn parameters reach the learn records of the
// editor's controls: "MIDI Assign" (learn mode, also mirrored into the
// controller's learn flag when a control switched it), the parameter selected
// for assignment and the record of each assignment change; and, when the
// product has them, the map assignment mode, its target, the mapped marks and
// the transfer assignment mode. Each is followed by a GUI parameter
// controller, so every change arrives on the message thread, whichever
// thread made it.

#include <memory>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class MidiLearnRecords;
} // namespace Quilvane::JuceQuilvaneLib

namespace Quilvane::WrapperLib
{
class ControllerMidiControl;
class IControllerFace;
class ParamMappingMgr;
class DadarGuiParamController;

class ControllerLearnFeed
{
public:
    /** Follows the learn parameters the controller has and hands the records
        the current learn mode and selection at once. */
    ControllerLearnFeed(IControllerFace& controller, ControllerMidiControl& midi,
                        JuceQuilvaneLib::MidiLearnRecords& records, ParamMappingMgr* mappings = nullptr);
    ~ControllerLearnFeed();
    ControllerLearnFeed(const ControllerLearnFeed&) = delete;
    ControllerLearnFeed& operator=(const ControllerLearnFeed&) = delete;

private:
    void OnLearnModeChanged();
    void OnSelectionChanged();
    void OnAssignmentRecordChanged();
    void OnMapModeChanged();
    void OnMapTargetChanged();
    void OnMappedChanged();
    void OnTransferModeChanged();

    IControllerFace& mController;
    ControllerMidiControl& mMidi;
    JuceQuilvaneLib::MidiLearnRecords& mRecords;
    ParamMappingMgr* mMappings;
    std::unique_ptr<DadarGuiParamController> mLearnMode;
    std::unique_ptr<DadarGuiParamController> mSelection;
    std::unique_ptr<DadarGuiParamController> mAssignmentRecord;
    std::unique_ptr<DadarGuiParamController> mMapMode;
    std::unique_ptr<DadarGuiParamController> mMapTarget;
    std::unique_ptr<DadarGuiParamController> mMapped;
    std::unique_ptr<DadarGuiParamController> mTransferMode;
};
} // namespace Quilvane::WrapperLib
