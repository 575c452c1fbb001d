// The host's "console" command: the host attaches to the plug-in as the
// maker's standalone host does (its link through the controller's
// queryInterface), asks for the plug-in's text console and then plays the
// instrument in real time, block after block, with the MIDI messages the
// console's commands hand it, until it is stopped (SIGTERM or SIGINT) or the
// given seconds have passed.

#include "ChangedOnlyBlocks.h"
#include "Fields.h"
#include "HostCommands.h"
#include "HostedPlugin.h"
#include "WavStream.h"

#include "VST3/StandaloneHostPort.h"

#include <juce_events/juce_events.h>

#include <csignal>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace Quilvane {
namespace Vst3Host {

namespace {

using namespace Steinberg;

// The standalone host's message kinds the host sends and the one it plays.
constexpr int32 kConsoleRequest = 2;
constexpr int32 kMidiMessage = 3;
// The longest a recording grows (frames): ten minutes at 48 kHz.
constexpr size_t kMostRecordedFrames = 10 * 60 * 48000;

volatile std::sig_atomic_t gStopRequested = 0;

extern "C" void RequestStop (int)
{
    gStopRequested = 1;
}

// What the plug-in sends its standalone host, kept until the render loop takes
// it: the MIDI messages in order, and how many notifications of other kinds came.
class ConsoleSink final : public WrapperLib::IStandaloneHostSink
{
public:
    void PLUGIN_API Receive (int32 type, const void* data, int64 size) override
    {
        const std::lock_guard<std::mutex> lock (mutex);
        if (type == kMidiMessage && size > 0 && data != nullptr)
        {
            const auto* bytes = static_cast<const unsigned char*> (data);
            pending.emplace_back (bytes, bytes + size);
        }
        else
            ++others;
    }

    std::vector<std::vector<unsigned char>> Take ()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        std::vector<std::vector<unsigned char>> taken;
        taken.swap (pending);
        return taken;
    }

    long Others ()
    {
        const std::lock_guard<std::mutex> lock (mutex);
        return others;
    }

private:
    std::mutex mutex;
    std::vector<std::vector<unsigned char>> pending;
    long others = 0;
};

// Asks again while the plug-in's message thread does not take the call up in
// time (it may be loading its presets at the start), for at most a minute.
template <class Call>
bool Patiently (Call call)
{
    const auto deadline = std::chrono::steady_clock::now () + std::chrono::minutes (1);
    while (call () != kResultOk)
    {
        if (std::chrono::steady_clock::now () > deadline)
            return false;
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (10);
    }
    return true;
}

std::string Hex (const std::vector<unsigned char>& bytes)
{
    std::string text;
    char byte[4];
    for (const unsigned char b : bytes)
    {
        std::snprintf (byte, sizeof byte, "%s%02x", text.empty () ? "" : " ", b);
        text += byte;
    }
    return text;
}

} // namespace

int Console (const std::string& bundle, const ConsoleOptions& options)
{
    HostedPlugin host (bundle, options.sampleRate, options.blockSize);
    juce::AudioPluginInstance& plugin = *host.instance;
    Vst::IComponent* component = ComponentOf (plugin);
    void* face = nullptr;
    if (component->queryInterface (WrapperLib::kStandaloneHostPortIid.toTUID (), &face) != kResultOk || face == nullptr)
    {
        std::printf ("console\tstate=nolink\n");
        return 4;
    }
    auto* port = static_cast<WrapperLib::IStandaloneHostPort*> (face);

    plugin.prepareToPlay (options.sampleRate, options.blockSize);
    const int channels = std::max (plugin.getTotalNumInputChannels (), plugin.getTotalNumOutputChannels ());
    juce::AudioBuffer<float> buffer (std::max (channels, 1), options.blockSize);
    juce::MidiBuffer midi;
    ChangedOnlyBlocks blocksOut (plugin);

    ConsoleSink sink;
    if (!Patiently ([&] { return port->ConnectHost (&sink); }) || !Patiently ([&] { return port->SendToPlugIn (kConsoleRequest, nullptr); }))
    {
        Patiently ([&] { return port->ConnectHost (nullptr); });
        port->release ();
        throw std::runtime_error ("the plug-in's message thread did not take the standalone host's calls");
    }

    struct sigaction stop
    {
    };
    stop.sa_handler = RequestStop;
    sigemptyset (&stop.sa_mask);
    struct sigaction previousTerm
    {
    }, previousInt{};
    sigaction (SIGTERM, &stop, &previousTerm);
    sigaction (SIGINT, &stop, &previousInt);
    std::printf ("console\tstate=open\trate=%s\tblock=%d\n", Number (options.sampleRate).c_str (), options.blockSize);
    std::fflush (stdout);

    const auto total = static_cast<int64_t> (std::llround (options.seconds * options.sampleRate));
    std::vector<float> recorded[2];
    StereoLevels levels;
    int64_t blocks = 0, frames = 0;
    long played = 0;
    const auto blockTime = std::chrono::duration<double> (options.blockSize / options.sampleRate);
    const auto start = std::chrono::steady_clock::now ();
    while (gStopRequested == 0 && (total == 0 || frames < total))
    {
        // What the console played since the last block starts with this one, in order.
        midi.clear ();
        for (const std::vector<unsigned char>& message : sink.Take ())
        {
            midi.addEvent (message.data (), static_cast<int> (message.size ()), 0);
            std::printf ("consolemidi\tblock=%lld\tbytes=%s\n", static_cast<long long> (blocks), Hex (message).c_str ());
            ++played;
        }
        if (!midi.isEmpty ())
        {
            blocksOut.MarkChanged ();
            std::fflush (stdout);
        }
        const int n = static_cast<int> (total == 0 ? options.blockSize : std::min<int64_t> (options.blockSize, total - frames));
        buffer.setSize (buffer.getNumChannels (), n, false, false, true);
        buffer.clear ();
        blocksOut.Process (buffer, midi);
        const float* l = buffer.getReadPointer (0);
        const float* r = buffer.getReadPointer (buffer.getNumChannels () > 1 ? 1 : 0);
        levels.Add (l, r, n);
        if (!options.outFile.empty () && recorded[0].size () + static_cast<size_t> (n) <= kMostRecordedFrames)
        {
            recorded[0].insert (recorded[0].end (), l, l + n);
            recorded[1].insert (recorded[1].end (), r, r + n);
        }
        frames += n;
        ++blocks;
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (0);
        // Real time: each block waits for its turn (a late one does not).
        std::this_thread::sleep_until (start + std::chrono::duration_cast<std::chrono::steady_clock::duration> (blockTime * static_cast<double> (blocks)));
    }
    sigaction (SIGTERM, &previousTerm, nullptr);
    sigaction (SIGINT, &previousInt, nullptr);

    Patiently ([&] { return port->ConnectHost (nullptr); });
    port->release ();
    plugin.releaseResources ();
    if (!options.outFile.empty ())
    {
        WavStream wav (options.outFile, recorded[0].size (), options.sampleRate, true);
        wav.Write (recorded[0].data (), recorded[1].data (), static_cast<int> (recorded[0].size ()));
        wav.Finish ();
    }
    std::printf ("console\tstate=closed\tblocks=%lld\tframes=%lld\tplayed=%ld\tnotifications=%ld\tpeak=%s\trms=%s\tfile=%s\n",
                 static_cast<long long> (blocks), static_cast<long long> (frames), played, sink.Others (),
                 Number (levels.Peak ()).c_str (), Number (levels.Rms ()).c_str (), Clean (options.outFile).c_str ());
    return 0;
}

} // namespace Vst3Host
} // namespace Quilvane
