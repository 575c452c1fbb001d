#pragma once
// The controller's MIDI control: the host's MIDI mapping onto the helper
// parameters, what a change of one of those helpers does, MIDI learn and the
// assignment services, and the processing thread's questions about assigned
// controllers. It owns what the controller keeps for its MIDI input
// (ControllerMidiState.h), the MIDI configurations and the controls' learn
// records (it is the IMidiAssignmentManager the editor's controls are given),
// the feeds of the learn parameters and of the MIDI page, and answers the
// processing thread's questions (IMidiAssignmentQueries). BaseController keeps
// the methods the host calls by name; its other callers use this class
// (BaseController::MidiControl()). It works through the controller's face and
// the few records it is handed, never through the controller itself.

#include "Midi/MidiRPN.h"
#include "Processing/IProcessDataController.h"
#include "VST3/IMidiAssignmentManager.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace Quilvane::WrapperLib
{
struct ControllerHostFacts;
class ControllerSlotEngines;
struct ControllerMidiState;
class ControllerLearnFeed;
class ControllerMidiConfigFeed;
class IControllerFace;
class IMidiLearnListener;
class InstrumentParamDescProxy;
class OutputHWManager;
class OutputMidiManager;
class ParamMappingMgr;
class ParameterDescriptor;

class ControllerMidiControl : public JuceQuilvaneLib::IMidiAssignmentManager, public IMidiAssignmentQueries
{
public:
    /** The controller's slots (IControllerFace::kSlotCount). */
    static constexpr std::size_t kSlots = 3;

    /** The records the controller keeps and the MIDI control reads: the slots, the
        descriptors, the managers built at initialisation (empty before) and the host's facts. */
    struct Records
    {
        /** The slots' records and the contexts their ids resolve in. */
        ControllerSlotEngines& mSlotEngines;
        InstrumentParamDescProxy& mDescriptors;
        const std::unique_ptr<OutputMidiManager>& mOutputMidiManager;
        const std::unique_ptr<OutputHWManager>& mOutputHWManager;
        const std::unique_ptr<ParamMappingMgr>& mParamMappingMgr;
        const ControllerHostFacts& mHostFacts;
    };

    ControllerMidiControl(IControllerFace& face, const Records& records);
    ~ControllerMidiControl() override;
    ControllerMidiControl(const ControllerMidiControl&) = delete;
    ControllerMidiControl& operator=(const ControllerMidiControl&) = delete;

    ControllerMidiState& GetState() { return *mState; }
    const ControllerMidiState& GetState() const { return *mState; }

    /** The controller numbers past the 128 of MIDI: aftertouch, pitch bend, and program change
        on every channel (channel 16). */
    static bool IsAftertouchController(std::int32_t controller) { return controller == 128; }
    static bool IsPitchBendController(std::int32_t controller) { return controller == 129; }
    static bool IsAllChannelsProgramChange(std::int32_t first, std::int32_t second)
    {
        return first == 16 && second == 130;
    }

    // The host's MIDI mapping and the helper parameters. The answers that are results of the
    // host's interfaces are its result codes (0: done, 1: false).
    std::uint32_t GetFirstMidiHelperId() const;
    bool IsMidiHelperId(std::uint32_t id) const;
    /** The helper parameter (or fixed route) of a bus, channel and controller. */
    std::int32_t GetMidiControllerAssignment(std::int32_t busIndex, std::int16_t channel,
                                             std::int16_t midiControllerNumber, std::uint32_t& id);
    std::int32_t HandleMidiHelperParam(std::uint32_t id, double value);
    std::int32_t HandleMidiHelperChange(std::uint32_t id, float value);
    bool HandleProgramChange(std::uint32_t id, std::int32_t midiChannelSetting, float value);
    /** The MIDI channel (0 to 15) of a program-change parameter of slot 0; none for other ids. */
    std::optional<std::int32_t> ProgramChangeChannel(std::uint32_t id) const;
    /** The parameter and value an RPN or NRPN message of the second configuration sets;
        false when it sets none. */
    bool HandleRpnNrpn(std::uint32_t& id, float& value, const MidiRPN::Message& message);
    void SetParamValueFromMidi(std::int32_t source, std::uint32_t id, float value);

    // MIDI learn and assignments
    bool IsMidiLearnOn() const;
    void SetMidiLearn(bool on);
    std::int32_t MIDICCAssignmentParamChanged();
    void SelectParamForLearn(std::int32_t paramId, bool flag);
    std::int32_t GetAssignedParam(std::int32_t controller, std::int32_t channel, std::int32_t configuration);
    bool SetMidiAssignment(std::int32_t paramId, std::int32_t controller, std::int32_t channel,
                           std::int32_t configuration, bool notifyHost);
    /** Writes the assignment record of every cell of the current configuration, or with
        `cleared` one per assigned parameter without controller and a last one for every
        parameter: the controls then show the current configuration's assignments. */
    void PublishAssignments(bool cleared);
    /** A controller message heard while learn is on: the selected parameter takes the
        controller, on the message thread (heard on a host thread, it is queued there and the
        call returns at once; the host hears of it from the message thread). Whether learn
        was on: the message was taken as a learn, and on the message thread the controller may
        be gone on return. */
    bool OnMidiControllerReceived(std::int32_t controller, std::int32_t channel);
    /** The controller's teardown begins: a learn still queued, or heard from now on, does nothing. */
    void WithdrawQueuedLearns();
    /** initialize again after the last teardown ran: learns heard from now on are carried out. */
    void AdmitLearns();
    /** The controller's destruction begins (before anything the learns write goes): what is
        queued is withdrawn, no learn work starts any more, and work running on another thread
        has ended on return. Work running on this thread, the one letting the controller go
        from inside it, is not waited for. */
    void StopLearnWork();
    /** The controller's destruction: the feeds of the learn parameters and of the MIDI page
        go while the host parameters they listen to still live. */
    void ReleaseFeeds();
    /** Whether StopLearnWork has begun. */
    bool LearnWorkStopped() const;
    /** How many timer chains a restart put off while a thread of ours waited has started. */
    std::size_t RestartRetryChains() const;
    void RemoveConfigEntry(std::int32_t controller, std::int32_t channel, std::int32_t configuration);
    void SetAssignmentMode(std::int32_t mode, std::int32_t controller, std::int32_t channel,
                           std::int32_t configuration);
    void SetAssignmentRange(std::int32_t controller, std::int32_t channel, std::int32_t configuration, float minimum,
                            float maximum);
    bool SetAssignmentFlag(std::uint8_t flag, std::int32_t controller, std::int32_t channel,
                           std::int32_t configuration);
    void NotifyAssignmentsReset();
    void NotifyAssignmentChanged(std::int32_t paramId, std::int32_t controller, std::int32_t channel,
                                 std::int32_t configuration, float minimum, float maximum);
    std::int32_t GetMidiLearnParamId() const;
    std::int32_t GetAssignmentRecordParamId() const;
    void SetLastSelectedParameterId(std::int32_t paramId, bool remove, bool toggleLearn);
    /** The descriptor name of a parameter (ids of 4000000 and above: the default descriptor). */
    std::string GetParamName(std::int32_t paramId) const;
    /** Sets slot 0's reserved "MIDI Controller" parameter to 0 (change source 2), when it has one. */
    void ResetMidiControllerParam();
    /** The MIDI page's face on the configurations, made on the first call (message thread). */
    JuceQuilvaneLib::IMidiConfigAccess* GetMidiConfigAccess() override;
    /** Makes the text of a state the current configuration; an open MIDI page shows it at
        once. False (nothing changed) when the text holds none. */
    bool RestoreConfigFromText(const std::string& text);
    /** Whether MIDI learn may assign the parameter: its descriptor says so and it is no internal parameter. */
    bool IsParamMidiAssignable(std::int32_t paramId) const;
    /** Hears of learn selections and assignment changes from now on. */
    void AddMidiLearnListener(IMidiLearnListener* listener);

    // The processing thread's questions (no allocation, lock or log)
    bool LookupMidiAssignment(std::int32_t controller, std::int32_t channel, MidiAssignment& out) const override;
    bool ApplyMidiTakeover(const MidiAssignment& assignment, std::int32_t mode, float incoming, float current,
                           float& out) override;
    bool IsMidiAssignMode() const override;
    void ResetMidiTakeoverMemory() override;
    /** Another configuration became current: the takeover memories of both roads start over. */
    void OnCurrentConfigReplaced() override;
    void SetTransportRunning(bool running) override;

protected:
    /** Makes the learn parameters reach the controls' learn records (once, at the first record). */
    void StartLearnFeed() override;

private:
    /** OnMidiControllerReceived on the message thread; whether the selected parameter took
        the controller (the caller tells the host, TellHostOfLearns). */
    bool LearnFromController(std::int32_t controller, std::int32_t channel);
    /** Asks the host to read the MIDI assignments again, where its kind of host does. */
    void AskHostToReadAssignments();
    /** On the message thread: carries out the learns queued by host threads, in order, then
        says whether one assigned. */
    bool RunQueuedLearns();
    /** On the message thread: AskHostToReadAssignments, once no thread of ours waits for the
        message thread (otherwise from a later turn of it). */
    void TellHostOfLearns();
    /** A timer's re-try of a restart put off (nothing once the controller is withdrawn). */
    struct LearnQueue;
    static void RetryTellingHostLater(const std::shared_ptr<LearnQueue>& queue);
    static constexpr int kRestartRetryMs = 10;
    /** The descriptor of a parameter id of any slot (the default descriptor past the slots). */
    const ParameterDescriptor& DescriptorOf(std::uint32_t id) const;

    IControllerFace& mFace;
    Records mRecords;
    /** Owned. A plain pointer keeps this header free of the standard library's large headers. */
    ControllerMidiState* mState;
    std::shared_ptr<LearnQueue> mLearnQueue;
    /** Follows the learn parameters for the controls' learn records once the first record
        registered (declared before the page's feed: it goes after it). */
    std::unique_ptr<ControllerLearnFeed> mLearnFeed;
    std::unique_ptr<ControllerMidiConfigFeed> mMidiConfigFeed;
};
} // namespace Quilvane::WrapperLib
