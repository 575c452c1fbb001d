#include "VST3/StandaloneHostExchange.h"

#include "VST3/SampleRateSupport.h"

#include "Midi/OutputMidiManager.h"
#include "Params/BaseParameter.h"
#include "Params/ParamValue.h"
#include "VST3/ReservedStepIndex.h"
#include "VST3/StandaloneHostLink.h"

#include <algorithm>
#include <vector>

namespace Quilvane::WrapperLib
{
namespace
{
/** The change source of what the standalone host chose. */
constexpr std::int32_t kChangeFromStandaloneHost = 0;

// The kinds of the standalone host's messages the exchange sends.
constexpr std::int32_t kToHostInputPort = 1;
constexpr std::int32_t kToHostOutputPort = 2;
constexpr std::int32_t kToHostOutputEnabled = 4;
constexpr std::int32_t kToHostExcludedInput = 5;
constexpr std::int32_t kToHostExcludedOutput = 6;
constexpr std::int32_t kToHostOpenAll = 8;
constexpr std::int32_t kToHostMinRate = 17;
constexpr std::int32_t kToHostMaxRate = 18;

// The kinds the standalone host sends.
constexpr std::int32_t kFromHostInputPort = 0;
constexpr std::int32_t kFromHostOutputPort = 1;
constexpr std::int32_t kFromHostConsole = 2;
constexpr std::int32_t kFromHostFocus = 4;
} // namespace

StandaloneHostExchange::StandaloneHostExchange(IStandaloneHostRequests& requests, IConsoleRequests& console,
                                               const std::unique_ptr<OutputMidiManager>& outputMidi,
                                               const SampleRateSupport& rates)
    : mRequests(requests), mConsole(console), mOutputMidi(outputMidi), mRates(rates)
{
}

StandaloneHostExchange::~StandaloneHostExchange() = default;

Steinberg::tresult StandaloneHostExchange::QueryPort(Steinberg::FUnknown& owner, void** obj)
{
    std::call_once(mLinkMade, [this, &owner] { mLink = std::make_unique<StandaloneHostLink>(owner, *this, *this); });
    owner.addRef();
    *obj = static_cast<IStandaloneHostPort*>(mLink.get());
    return Steinberg::kResultOk;
}

void StandaloneHostExchange::PostText(std::int32_t type, const std::string& text)
{
    if (text.empty())
        Post(type, nullptr, 0);
    else
        Post(type, text.c_str(), text.size() + 1);
}

void StandaloneHostExchange::Attach(JuceQuilvaneLib::IStandaloneHostReceiver* receiver)
{
    StandaloneHostNotifier::Attach(receiver);
    if (receiver == nullptr || mOutputMidi == nullptr)
        return;
    const StandaloneSettings& settings = mOutputMidi->GetDescriptions().GetStandaloneSettings();
    for (const std::string& name : settings.excludedMidiInputs)
        PostText(kToHostExcludedInput, name);
    for (const std::string& name : settings.excludedMidiOutputs)
        PostText(kToHostExcludedOutput, name);
    if (settings.enableMidiOutput)
    {
        const std::uint8_t on = 1;
        StandaloneHostNotifier::Post(kToHostOutputEnabled, &on, 1);
    }
    if (settings.openAllInputs || settings.openAllOutputs)
    {
        const std::uint8_t flags[2] = {static_cast<std::uint8_t>(settings.openAllInputs),
                                       static_cast<std::uint8_t>(settings.openAllOutputs)};
        StandaloneHostNotifier::Post(kToHostOpenAll, flags, sizeof flags);
    }
    if (!settings.openAllInputs)
    {
        if (settings.midiInputs.empty())
        {
            const std::string input = mOutputMidi->GetInputDeviceName();
            const std::string output = mOutputMidi->GetOutputDeviceName();
            PostText(kToHostInputPort, input);
            if (!output.empty() && output != input)
                PostText(kToHostInputPort, output);
        }
        else
            for (const std::string& name : settings.midiInputs)
                PostText(kToHostInputPort, name);
    }
    if (!settings.openAllOutputs)
        for (const std::string& name : settings.midiOutputs)
            PostText(kToHostOutputPort, name);
    if (!GetPendingValues().empty())
        DeliverPendingValues();
    const auto minimum = static_cast<std::int32_t>(mRates.Minimum());
    const auto maximum = static_cast<std::int32_t>(mRates.Maximum());
    StandaloneHostNotifier::Post(kToHostMinRate, &minimum, sizeof minimum);
    StandaloneHostNotifier::Post(kToHostMaxRate, &maximum, sizeof maximum);
}

void StandaloneHostExchange::OnStandaloneHostMessage(std::int32_t type, const void* data)
{
    const auto text = [data] { return data != nullptr ? std::string(static_cast<const char*>(data)) : std::string(); };
    switch (type)
    {
    case kFromHostInputPort:
        SelectInputPort(text());
        return;
    case kFromHostOutputPort:
        if (const std::string port = text(); !port.empty() && mOutputMidi != nullptr)
            mOutputMidi->RecordOutputPortName(port);
        return;
    case kFromHostConsole:
        mConsole.OpenRemoteConsole(data);
        return;
    case kFromHostFocus:
        mRequests.FocusFirstStartNotice();
        return;
    default:
        return;
    }
}

void StandaloneHostExchange::SelectInputPort(const std::string& port)
{
    if (port.empty() || mOutputMidi == nullptr || !mOutputMidi->SelectControllerForPort(port))
        return;
    const std::optional<std::uint32_t> id = mRequests.GetReservedParamId("MIDI Controller");
    const BaseParameter* parameter = id ? mRequests.FindParameter(*id) : nullptr;
    if (parameter == nullptr)
        return;
    const std::vector<std::string>& names = parameter->GetItems();
    const std::string& current = mOutputMidi->GetCurrentController();
    if (current.empty())
    {
        mRequests.SetParamData(kChangeFromStandaloneHost, *id, ParamValue(0.0f));
        return;
    }
    const auto found = std::find(names.begin(), names.end(), current);
    if (found != names.end())
        mRequests.SetParamData(
            kChangeFromStandaloneHost, *id,
            ParamValue(ReservedEntryValue(static_cast<std::size_t>(found - names.begin()), names.size())));
}
} // namespace Quilvane::WrapperLib
