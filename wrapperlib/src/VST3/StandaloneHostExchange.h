#pragma once
// The controller's exchange with the maker's standalone host: the mailbox of
// what the plug-in tells it (StandaloneHostNotifier), what it is told when the
// host attaches (the pending messages, the port settings of the hardware
// descriptions, the pending value list, the sample-rate range), and the host's
// messages (the ports it chose, the console's request, the first-start notice's
// focus), and the link the host reaches them through (StandaloneHostLink.h,
// made on the first query). Message thread only. What those messages ask of
// the controller goes through a face of its own (IStandaloneHostRequests), the
// console's request to the console's owner (IConsoleRequests).

#include "VST3/StandaloneHostNotifier.h"

#include "pluginterfaces/base/funknown.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace Quilvane::WrapperLib
{
class BaseParameter;
class StandaloneHostLink;
class OutputMidiManager;
class SampleRateSupport;
class ParamValue;

/** The standalone host's request for the text console, to the console's owner. */
class IConsoleRequests
{
public:
    /** The request's data handed on. */
    virtual void OpenRemoteConsole(const void* data) = 0;

protected:
    ~IConsoleRequests() = default;
};

/** What the standalone host's messages ask of the controller. */
class IStandaloneHostRequests
{
public:
    /** An open editor's first-start notice takes the keyboard focus. */
    virtual void FocusFirstStartNotice() = 0;
    /** Slot 0's reserved parameter of that kind name; none when absent. */
    virtual std::optional<std::uint32_t> GetReservedParamId(const std::string& name) const = 0;
    virtual BaseParameter* FindParameter(std::uint32_t id) = 0;
    /** Sets a parameter's value as a change of that kind (source). */
    virtual bool SetParamData(std::int32_t changeKind, std::uint32_t id, ParamValue value) = 0;

protected:
    ~IStandaloneHostRequests() = default;
};

class StandaloneHostExchange : public JuceQuilvaneLib::StandaloneHostNotifier,
                               public JuceQuilvaneLib::IStandaloneHostListener
{
public:
    StandaloneHostExchange(IStandaloneHostRequests& requests, IConsoleRequests& console,
                           const std::unique_ptr<OutputMidiManager>& outputMidi, const SampleRateSupport& rates);
    ~StandaloneHostExchange() override;
    StandaloneHostExchange(const StandaloneHostExchange&) = delete;
    StandaloneHostExchange& operator=(const StandaloneHostExchange&) = delete;

    /** Answers the owner's query for the standalone host's link (made on the first query,
        over this exchange): the link, with a reference of the owner counted. */
    Steinberg::tresult QueryPort(Steinberg::FUnknown& owner, void** obj);

    /** The standalone host connects: it gets the pending messages, then the port settings
        of the descriptions, the pending value list and the sample-rate range. */
    void Attach(JuceQuilvaneLib::IStandaloneHostReceiver* receiver) override;
    void OnStandaloneHostMessage(std::int32_t type, const void* data) override;
    /** Posts a NUL-terminated text of the port messages (no text: no bytes). */
    void PostText(std::int32_t type, const std::string& text);

private:
    /** The host chose an input port: the controller of that port becomes "MIDI Controller"'s value. */
    void SelectInputPort(const std::string& port);

    IStandaloneHostRequests& mRequests;
    IConsoleRequests& mConsole;
    const std::unique_ptr<OutputMidiManager>& mOutputMidi;
    /** The sample-rate range the processor reported (the controller's, read at each attach). */
    const SampleRateSupport& mRates;
    std::once_flag mLinkMade;
    std::unique_ptr<StandaloneHostLink> mLink;
};
} // namespace Quilvane::WrapperLib
