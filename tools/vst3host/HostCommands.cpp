#include "HostCommands.h"

#include "ChangedOnlyBlocks.h"
#include "Fields.h"
#include "HostedPlugin.h"
#include "Patience.h"
#include "ProcessCounts.h"
#include "WavStream.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "public.sdk/source/common/memorystream.h"

#include <dlfcn.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace Quilvane {
namespace Vst3Host {
namespace {

// <bundle>/Contents/x86_64-linux/<Name>.so
std::string TextOf (const Steinberg::char16* text)
{
    return Clean (juce::String (juce::CharPointer_UTF16 (reinterpret_cast<const juce::CharPointer_UTF16::CharType*> (text))));
}

std::string CidHex (const Steinberg::TUID cid)
{
    static const char* digits = "0123456789ABCDEF";
    std::string hex;
    for (int i = 0; i < 16; ++i)
    {
        const auto byte = static_cast<unsigned char> (cid[i]);
        hex += digits[byte >> 4];
        hex += digits[byte & 15];
    }
    return hex;
}

template <class Interface>
Interface* Query (Steinberg::FUnknown* object)
{
    void* result = nullptr;
    if (object->queryInterface (Interface::iid, &result) != Steinberg::kResultOk)
        return nullptr;
    return static_cast<Interface*> (result);
}

std::vector<char> ReadFile (const std::string& file)
{
    std::ifstream in (file, std::ios::binary | std::ios::ate);
    if (!in)
        throw std::runtime_error ("cannot read " + file);
    // In one read of the file's size (a saved state is megabytes), not a character at a time.
    const std::streamoff size = in.tellg ();
    if (size < 0 || !in.seekg (0))
    {
        // A pipe has no size: read to its end.
        std::ifstream stream (file, std::ios::binary);
        return std::vector<char> ((std::istreambuf_iterator<char> (stream)), std::istreambuf_iterator<char> ());
    }
    std::vector<char> data (static_cast<size_t> (size));
    if (!data.empty () && !in.read (data.data (), static_cast<std::streamsize> (data.size ())))
        throw std::runtime_error ("cannot read " + file);
    return data;
}

void WriteFile (const std::string& file, const void* data, size_t size)
{
    std::ofstream out (file, std::ios::binary | std::ios::trunc);
    out.write (static_cast<const char*> (data), static_cast<std::streamsize> (size));
    if (!out)
        throw std::runtime_error ("cannot write " + file);
}

// JUCE keeps a VST3 plug-in's state as binary XML (`copyXmlToBinary`): a
// "VST3PluginState" element whose "IComponent" and "IEditController" children
// hold the chunks in the toolkit's base64, whose characters XML writes as they
// are. The raw forms read and write the component chunk: they find its text in
// that form, or put it there, as it stands, instead of having the toolkit parse
// or write the megabytes of XML once more (the plug-in receives the same bytes).
constexpr std::string_view componentOpen = "<IComponent>";
constexpr std::string_view componentClose = "</IComponent>";

juce::MemoryBlock ComponentChunkOf (const juce::MemoryBlock& state)
{
    const std::string_view form (static_cast<const char*> (state.getData ()), state.getSize ());
    const size_t open = form.find (componentOpen);
    const size_t begin = open == std::string_view::npos ? open : open + componentOpen.size ();
    const size_t end = begin == std::string_view::npos ? begin : form.find ('<', begin);
    juce::MemoryBlock chunk;
    if (end == std::string_view::npos || form.substr (end, componentClose.size ()) != componentClose ||
        !chunk.fromBase64Encoding (juce::String::fromUTF8 (form.data () + begin, static_cast<int> (end - begin))))
        throw std::runtime_error ("the plug-in saved no component state");
    return chunk;
}

// The form JUCE's `setStateInformation` reads, with `chunk` as both the
// component's and the controller's state: the element written once with a
// stand-in text in each child, the chunk's base64 put in place of each.
juce::MemoryBlock WrappedState (const std::vector<char>& chunk)
{
    constexpr std::string_view standIn = ">-<"; // '-' is in no base64 text, nor between tags here
    juce::XmlElement state ("VST3PluginState");
    state.createNewChildElement ("IComponent")->addTextElement ("-");
    state.createNewChildElement ("IEditController")->addTextElement ("-");
    juce::MemoryBlock shell;
    juce::AudioProcessor::copyXmlToBinary (state, shell);
    const juce::String text = juce::MemoryBlock (chunk.data (), chunk.size ()).toBase64Encoding ();
    const std::string_view base64 (text.toRawUTF8 (), text.getNumBytesAsUTF8 ());

    const std::string_view form (static_cast<const char*> (shell.getData ()), shell.getSize ());
    std::string joined;
    joined.reserve (form.size () + 2 * base64.size ());
    size_t from = 0;
    int placed = 0;
    for (size_t at = form.find (standIn); at != std::string_view::npos; at = form.find (standIn, from), ++placed)
    {
        joined.append (form.substr (from, at + 1 - from)).append (base64);
        from = at + 2;
    }
    if (placed != 2)
        throw std::runtime_error ("the toolkit wrote its state form otherwise: cannot place the chunk");
    joined.append (form.substr (from));
    juce::MemoryBlock wrapped (joined.data (), joined.size ());
    // The length after the magic number counts the text without its closing zero.
    static_cast<uint32_t*> (wrapped.getData ())[1] =
        juce::ByteOrder::swapIfBigEndian (static_cast<uint32_t> (wrapped.getSize () - 9));
    return wrapped;
}

void SaveStateTo (juce::AudioPluginInstance& instance, const std::string& file, bool raw = false)
{
    juce::MemoryBlock state;
    instance.getStateInformation (state);
    if (raw)
        state = ComponentChunkOf (state);
    WriteFile (file, state.getData (), state.getSize ());
    std::printf ("state\tsaved=%zu\tfile=%s\n", state.getSize (), Clean (file).c_str ());
}

// A save while the instance plays. The plug-in's restore has ended when its
// setState returns; what it left to the host's message thread (the notices
// of its new values) runs first, as a host's message loop turns between a
// restore and a later save, so that the save never lands in the middle of
// one. A message thread that does not come round in time saves nothing.
void SaveStateDuringRender (juce::AudioPluginInstance& instance, const std::string& file, bool raw)
{
    constexpr int kDispatchLimitMs = 10000;
    if (!DispatchPostedMessages (kDispatchLimitMs))
        throw std::runtime_error ("the plug-in's messages were not dispatched within " +
                                  std::to_string (kDispatchLimitMs / 1000) + " s: no state saved into " + file);
    SaveStateTo (instance, file, raw);
}

void PrintCounts (const char* stage, const ProcessCounts& counts)
{
    std::printf ("cycle\tstage=%s\tthreads=%d\tfds=%d\tpluginThreads=%d\n", stage, counts.threads, counts.fds,
                 counts.pluginThreads);
}

// Random notes for a run of blocks: one starts every 0.15 s (up to ten
// held), each lasting up to a second, with now and then a modulation wheel
// or pitch bend message. Held notes carry over into the next run.
class RandomNotes
{
public:
    RandomNotes () { held.reserve (16); } // ten at most: no allocation while playing

    void Start (double sampleRate)
    {
        rate = sampleRate;
        gap = static_cast<int64_t> (std::llround (0.15 * sampleRate));
        nextNote = 0;
    }

    // Adds the events of the block of `n` frames at `pos` to `midi`.
    void Fill (juce::MidiBuffer& midi, int64_t pos, int n, std::mt19937& random)
    {
        const auto pick = [&random] (size_t count) { return std::uniform_int_distribution<size_t> (0, count - 1) (random); };
        const auto chance = [&random] (double p) { return std::uniform_real_distribution<double> (0.0, 1.0) (random) < p; };
        for (auto it = held.begin (); it != held.end ();)
        {
            if (it->offAt < pos + n)
            {
                midi.addEvent (juce::MidiMessage::noteOff (1, it->key), static_cast<int> (std::max<int64_t> (0, it->offAt - pos)));
                it = held.erase (it);
            }
            else
                ++it;
        }
        if (pos + n > nextNote)
        {
            if (held.size () < 10)
            {
                const int key = 24 + static_cast<int> (pick (85));
                const int velocity = 1 + static_cast<int> (pick (127));
                const int at = static_cast<int> (std::max<int64_t> (0, nextNote - pos));
                midi.addEvent (juce::MidiMessage::noteOn (1, key, static_cast<juce::uint8> (velocity)), at);
                held.push_back ({key, pos + at + 1 + static_cast<int64_t> (pick (static_cast<size_t> (rate)))});
            }
            nextNote += gap;
        }
        if (chance (0.02))
            midi.addEvent (juce::MidiMessage::controllerEvent (1, 1, static_cast<int> (pick (128))), 0);
        if (chance (0.02))
            midi.addEvent (juce::MidiMessage::pitchWheel (1, static_cast<int> (pick (16384))), 0);
    }

private:
    struct HeldNote
    {
        int key;
        int64_t offAt;
    };
    std::vector<HeldNote> held;
    double rate = 44100.0;
    int64_t gap = 1;
    int64_t nextNote = 0;
};

} // namespace

int ListClasses (const std::string& bundle)
{
    using namespace Steinberg;
    const std::string module = ModuleFile (bundle);
    void* handle = dlopen (module.c_str (), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
    {
        const char* error = dlerror ();
        throw std::runtime_error ("cannot load " + module + ": " + (error != nullptr ? error : "?"));
    }
    using EntryFunc = bool (*) (void*);
    using ExitFunc = bool (*) ();
    using FactoryFunc = IPluginFactory* (*)();
    auto entry = reinterpret_cast<EntryFunc> (dlsym (handle, "ModuleEntry"));
    auto exit = reinterpret_cast<ExitFunc> (dlsym (handle, "ModuleExit"));
    auto getFactory = reinterpret_cast<FactoryFunc> (dlsym (handle, "GetPluginFactory"));
    if (entry == nullptr || exit == nullptr || getFactory == nullptr)
    {
        dlclose (handle);
        throw std::runtime_error ("missing entry points in " + module);
    }
    if (!entry (handle))
    {
        dlclose (handle);
        throw std::runtime_error ("ModuleEntry failed in " + module);
    }

    int rc = 0;
    if (IPluginFactory* factory = getFactory ())
    {
        PFactoryInfo info;
        factory->getFactoryInfo (&info);
        std::printf ("factory\tvendor=%s\turl=%s\temail=%s\tflags=%d\n", Clean (info.vendor).c_str (),
                     Clean (info.url).c_str (), Clean (info.email).c_str (), info.flags);
        IPluginFactory2* factory2 = Query<IPluginFactory2> (factory);
        IPluginFactory3* factory3 = Query<IPluginFactory3> (factory);
        const int32 count = factory->countClasses ();
        std::printf ("classes\tcount=%d\n", count);
        for (int32 i = 0; i < count; ++i)
        {
            PClassInfo base;
            if (factory->getClassInfo (i, &base) != kResultOk)
            {
                rc = 1;
                continue;
            }
            std::string name = Clean (base.name), category = Clean (base.category), sub, version, sdk, vendor;
            uint32 flags = 0;
            PClassInfoW wide;
            PClassInfo2 info2;
            if (factory3 != nullptr && factory3->getClassInfoUnicode (i, &wide) == kResultOk)
            {
                name = TextOf (wide.name);
                sub = Clean (wide.subCategories);
                version = TextOf (wide.version);
                sdk = TextOf (wide.sdkVersion);
                vendor = TextOf (wide.vendor);
                flags = wide.classFlags;
            }
            else if (factory2 != nullptr && factory2->getClassInfo2 (i, &info2) == kResultOk)
            {
                sub = Clean (info2.subCategories);
                version = Clean (info2.version);
                sdk = Clean (info2.sdkVersion);
                vendor = Clean (info2.vendor);
                flags = info2.classFlags;
            }
            std::printf ("class\tindex=%d\tcid=%s\tname=%s\tcategory=%s\tsubCategories=%s\tversion=%s\t"
                         "sdkVersion=%s\tvendor=%s\tcardinality=%d\tclassFlags=%u\n",
                         i, CidHex (base.cid).c_str (), name.c_str (), category.c_str (), sub.c_str (),
                         version.c_str (), sdk.c_str (), vendor.c_str (), base.cardinality, flags);
        }
        if (factory3 != nullptr)
            factory3->release ();
        if (factory2 != nullptr)
            factory2->release ();
        factory->release ();
    }
    else
    {
        std::fprintf (stderr, "error: GetPluginFactory returned null\n");
        rc = 1;
    }
    exit ();
    dlclose (handle);
    return rc;
}

int Render (const std::string& bundle, const RenderOptions& options)
{
    HostedPlugin host (bundle, options.sampleRate, options.blockSize);
    juce::AudioPluginInstance& plugin = *host.instance;
    for (const RenderOptions::StateIn& state : options.statesIn)
        LoadStateFrom (plugin, state.file, state.raw);
    if (plugin.getTotalNumOutputChannels () < 1)
        throw std::runtime_error ("the plug-in has no audio output");

    // Timed MIDI and parameter changes, in samples.
    struct TimedMidi
    {
        int64_t at;
        juce::MidiMessage message;
    };
    std::vector<TimedMidi> midiEvents;
    for (const NoteSpec& note : options.notes)
    {
        const auto on = static_cast<int64_t> (std::llround (note.start * options.sampleRate));
        const auto off = static_cast<int64_t> (std::llround ((note.start + note.duration) * options.sampleRate));
        midiEvents.push_back ({on, juce::MidiMessage::noteOn (1, note.key, static_cast<juce::uint8> (note.velocity))});
        midiEvents.push_back ({std::max (off, on + 1), juce::MidiMessage::noteOff (1, note.key)});
    }
    for (const MidiSpec& item : options.midi)
    {
        const auto at = static_cast<int64_t> (std::llround (item.time * options.sampleRate));
        const int b0 = item.bytes.at (0), b1 = item.bytes.size () > 1 ? item.bytes[1] : 0,
                  b2 = item.bytes.size () > 2 ? item.bytes[2] : 0;
        midiEvents.push_back ({at, item.bytes.size () == 2 ? juce::MidiMessage (b0, b1) : juce::MidiMessage (b0, b1, b2)});
    }
    std::stable_sort (midiEvents.begin (), midiEvents.end (), [] (const auto& a, const auto& b) { return a.at < b.at; });

    struct TimedParam
    {
        int64_t at;
        juce::AudioProcessorParameter* param;
        float value;
    };
    std::vector<TimedParam> paramEvents;
    for (const ParamSpec& item : options.params)
        paramEvents.push_back ({static_cast<int64_t> (std::llround (item.time * options.sampleRate)),
                                host.FindParameter (item.id), static_cast<float> (item.value)});
    std::stable_sort (paramEvents.begin (), paramEvents.end (), [] (const auto& a, const auto& b) { return a.at < b.at; });

    // An export: the plug-in is told that it is not processing in real time.
    plugin.setNonRealtime (options.offline);
    plugin.prepareToPlay (options.sampleRate, options.blockSize);
    const int channels = std::max (plugin.getTotalNumInputChannels (), plugin.getTotalNumOutputChannels ());
    const auto total = static_cast<int64_t> (std::llround (options.seconds * options.sampleRate));
    juce::AudioBuffer<float> buffer (channels, options.blockSize);
    juce::MidiBuffer midi;
    // Each block hands the plug-in only what changed since the last.
    ChangedOnlyBlocks blocksOut (plugin);
    // A pre-roll, as a host that plays in real time gives the plug-in before
    // the first note (files a restored state names load meanwhile): silent
    // blocks at their own pace, not recorded.
    const auto blockTime = std::chrono::duration<double> (options.blockSize / options.sampleRate);
    const auto prerollEnd = std::chrono::steady_clock::now () + std::chrono::duration<double> (options.prerollSeconds);
    while (options.prerollSeconds > 0.0 && std::chrono::steady_clock::now () < prerollEnd)
    {
        buffer.clear ();
        blocksOut.Process (buffer, midi);
        std::this_thread::sleep_for (blockTime);
    }
    std::minstd_rand random (20240611u);
    std::uniform_int_distribution<int> blockSizes (1, options.blockSize);

    // Restores during the render, as a host that loads a project or a snapshot while it plays.
    std::vector<RenderOptions::StateAt> statesAt = options.statesAt;
    std::stable_sort (statesAt.begin (), statesAt.end (), [] (const auto& a, const auto& b) { return a.time < b.time; });
    size_t nextState = 0;
    // Saves during the render, as a host that saves a project while it plays.
    std::vector<RenderOptions::StateAt> statesOutAt = options.statesOutAt;
    std::stable_sort (statesOutAt.begin (), statesOutAt.end (), [] (const auto& a, const auto& b) { return a.time < b.time; });
    size_t nextSave = 0;
    const auto saveDue = [&] (int64_t pos) {
        for (; nextSave < statesOutAt.size () &&
               (pos >= total || static_cast<int64_t> (std::llround (statesOutAt[nextSave].time * options.sampleRate)) <= pos);
             ++nextSave)
            SaveStateDuringRender (plugin, statesOutAt[nextSave].state.file, statesOutAt[nextSave].state.raw);
    };

    // Each block goes to the file and into the levels as it comes out.
    WavStream wav (options.outFile, static_cast<uint64_t> (total), options.sampleRate, options.float32);
    StereoLevels levels;
    size_t nextMidi = 0, nextParam = 0;
    int64_t blocks = 0;
    std::vector<double> reactivations = options.reactivations;
    std::sort (reactivations.begin (), reactivations.end ());
    size_t nextReactivation = 0;
    for (int64_t pos = 0; pos < total;)
    {
        for (; nextReactivation < reactivations.size () &&
               static_cast<int64_t> (std::llround (reactivations[nextReactivation] * options.sampleRate)) <= pos;
             ++nextReactivation)
        {
            plugin.releaseResources ();
            plugin.prepareToPlay (options.sampleRate, options.blockSize);
            blocksOut.MarkChanged ();
        }
        while (nextState < statesAt.size () &&
               static_cast<int64_t> (std::llround (statesAt[nextState].time * options.sampleRate)) <= pos)
        {
            LoadStateFrom (plugin, statesAt[nextState].state.file, statesAt[nextState].state.raw);
            blocksOut.MarkChanged ();
            ++nextState;
        }
        saveDue (pos);
        // Parameter changes due now reach the plug-in with this block.
        while (nextParam < paramEvents.size () && paramEvents[nextParam].at <= pos)
        {
            paramEvents[nextParam].param->setValue (paramEvents[nextParam].value);
            blocksOut.MarkChanged ();
            ++nextParam;
        }
        int64_t length = options.varyingBlocks ? blockSizes (random) : options.blockSize;
        length = std::min (length, total - pos);
        // A block ends where the next parameter change is due.
        if (nextParam < paramEvents.size ())
            length = std::min (length, paramEvents[nextParam].at - pos);
        const int n = static_cast<int> (length);

        midi.clear ();
        while (nextMidi < midiEvents.size () && midiEvents[nextMidi].at < pos + length)
        {
            midi.addEvent (midiEvents[nextMidi].message, static_cast<int> (std::max<int64_t> (0, midiEvents[nextMidi].at - pos)));
            ++nextMidi;
        }
        buffer.setSize (channels, n, false, false, true);
        buffer.clear ();
        blocksOut.Process (buffer, midi);
        const float* l = buffer.getReadPointer (0);
        const float* r = buffer.getReadPointer (buffer.getNumChannels () > 1 ? 1 : 0);
        wav.Write (l, r, n);
        levels.Add (l, r, n);
        pos += length;
        ++blocks;
    }
    saveDue (total);
    plugin.releaseResources ();

    wav.Finish ();
    std::printf ("render\tframes=%lld\tchannels=2\trate=%s\tblocks=%lld\tdirectBlocks=%lld\tlatency=%d\tpeak=%s\trms=%s\tfile=%s\n",
                 static_cast<long long> (total), Number (options.sampleRate).c_str (), static_cast<long long> (blocks),
                 blocksOut.DirectBlocks (), plugin.getLatencySamples (),
                 Number (levels.Peak ()).c_str (), Number (levels.Rms ()).c_str (), Clean (options.outFile).c_str ());
    if (!options.stateOut.empty ())
        SaveStateTo (plugin, options.stateOut, options.stateOutRaw);
    if (options.listParams)
    {
        // Values the plug-in changed on the message thread arrive after a few turns.
        host.Settle (options.sampleRate, options.blockSize);
        PrintParameters (plugin);
    }
    return 0;
}

int Automate (const std::string& bundle, const AutomateOptions& options)
{
    HostedPlugin host (bundle, options.segments);
    juce::AudioPluginInstance& plugin = *host.instance;

    std::vector<juce::AudioProcessorParameter*> params;
    for (auto* param : plugin.getParameters ())
        if (param->isAutomatable ())
            params.push_back (param);
    if (params.empty ())
        throw std::runtime_error ("the plug-in has no automatable parameter");
    std::printf ("automate\tseed=%u\tparams=%zu\tsegments=%zu\tseconds=%s\tchanges=%d\n", options.seed, params.size (),
                 options.segments.size (), Number (options.seconds).c_str (), options.changesPerBlock);
    std::fflush (stdout);

    const auto idOf = [] (juce::AudioProcessorParameter* param) {
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (param))
            return Clean (hosted->getParameterID ());
        return std::to_string (param->getParameterIndex ());
    };

    std::mt19937 random (options.seed);
    const auto pick = [&random] (size_t count) { return std::uniform_int_distribution<size_t> (0, count - 1) (random); };

    // The last changes, for the report of a non-finite sample.
    struct Change
    {
        juce::AudioProcessorParameter* param;
        float value;
    };
    std::vector<Change> recent;
    const size_t recentLimit = 32;
    const auto set = [&] (juce::AudioProcessorParameter* param, float value) {
        param->setValue (value);
        if (recent.size () == recentLimit)
            recent.erase (recent.begin ());
        recent.push_back ({param, value});
    };

    // Parameters switched between 0 and 1 every block for a while.
    struct Toggle
    {
        juce::AudioProcessorParameter* param;
        int blocksLeft;
    };
    std::vector<Toggle> toggles;

    RandomNotes notes;

    int64_t nonFinite = 0, totalFrames = 0, blocks = 0, changes = 0;
    double peak = 0.0;
    bool reported = false;
    for (size_t s = 0; s < options.segments.size (); ++s)
    {
        const AutomateSegment& segment = options.segments[s];
        plugin.prepareToPlay (segment.sampleRate, segment.blockSize);
        const int channels = std::max (plugin.getTotalNumInputChannels (), plugin.getTotalNumOutputChannels ());
        juce::AudioBuffer<float> buffer (channels, segment.blockSize);
        juce::MidiBuffer midi;
        std::uniform_int_distribution<int> blockSizes (1, segment.blockSize);
        const auto total = static_cast<int64_t> (std::llround (options.seconds * segment.sampleRate));
        notes.Start (segment.sampleRate);
        int64_t segmentNonFinite = 0;
        for (int64_t pos = 0; pos < total;)
        {
            const int n = static_cast<int> (std::min<int64_t> (
                segment.varyingBlocks ? blockSizes (random) : segment.blockSize, total - pos));

            // Parameter changes for this block: random values, the two
            // extremes, and the start of a run of toggles.
            for (int c = 0; c < options.changesPerBlock; ++c)
            {
                juce::AudioProcessorParameter* param = params[pick (params.size ())];
                const double kind = std::uniform_real_distribution<double> (0.0, 1.0) (random);
                if (kind < 0.4)
                    set (param, std::uniform_real_distribution<float> (0.0f, 1.0f) (random));
                else if (kind < 0.6)
                    set (param, 0.0f);
                else if (kind < 0.8)
                    set (param, 1.0f);
                else if (toggles.size () < 8)
                    toggles.push_back ({param, static_cast<int> (4 + pick (29))});
                ++changes;
            }
            for (Toggle& toggle : toggles)
            {
                set (toggle.param, toggle.param->getValue () >= 0.5f ? 0.0f : 1.0f);
                --toggle.blocksLeft;
            }
            toggles.erase (std::remove_if (toggles.begin (), toggles.end (), [] (const Toggle& t) { return t.blocksLeft <= 0; }),
                           toggles.end ());

            midi.clear ();
            notes.Fill (midi, pos, n, random);

            buffer.setSize (channels, n, false, false, true);
            buffer.clear ();
            plugin.processBlock (buffer, midi);
            for (int ch = 0; ch < buffer.getNumChannels (); ++ch)
            {
                const float* samples = buffer.getReadPointer (ch);
                for (int i = 0; i < n; ++i)
                {
                    if (!std::isfinite (samples[i]))
                    {
                        if (nonFinite == 0)
                            std::printf ("nonfinite\tsegment=%zu\tframe=%lld\tchannel=%d\n", s,
                                         static_cast<long long> (pos) + i, ch);
                        ++nonFinite;
                        ++segmentNonFinite;
                        continue;
                    }
                    peak = std::max (peak, static_cast<double> (std::fabs (samples[i])));
                }
            }
            if (nonFinite > 0 && !reported)
            {
                reported = true;
                for (const Change& change : recent)
                    std::printf ("change\tid=%s\tname=%s\tvalue=%s\n", idOf (change.param).c_str (),
                                 Clean (change.param->getName (128)).c_str (), Number (change.value).c_str ());
            }
            pos += n;
            totalFrames += n;
            ++blocks;
        }
        plugin.releaseResources ();
        std::printf ("segment\tindex=%zu\trate=%s\tblock=%d\tvarying=%d\tframes=%lld\tnonfinite=%lld\n", s,
                     Number (segment.sampleRate).c_str (), segment.blockSize, segment.varyingBlocks ? 1 : 0,
                     static_cast<long long> (total), static_cast<long long> (segmentNonFinite));
        std::fflush (stdout);
    }
    std::printf ("automated\tseed=%u\tblocks=%lld\tframes=%lld\tchanges=%lld\tnonfinite=%lld\tpeak=%s\n", options.seed,
                 static_cast<long long> (blocks), static_cast<long long> (totalFrames), static_cast<long long> (changes),
                 static_cast<long long> (nonFinite), Number (peak).c_str ());
    return nonFinite > 0 ? 3 : 0;
}

namespace {

// Aborts the process when a watched call has not returned in time. Each
// thread owns one slot and marks the call it is in.
class Watchdog
{
public:
    struct Slot
    {
        std::atomic<int64_t> since{0}; // steady-clock nanoseconds, 0 when idle
        std::atomic<const char*> call{nullptr};
        const char* thread = "";
    };

    // Marks a call on a slot for its lifetime.
    class Call
    {
    public:
        Call (Slot& callSlot, const char* what)
            : slot (callSlot)
        {
            callSlot.call.store (what);
            callSlot.since.store (Now ());
        }
        ~Call () { slot.since.store (0); }
        Call (const Call&) = delete;
        Call& operator= (const Call&) = delete;

    private:
        Slot& slot;
    };

    Watchdog (double limitSeconds, uint32_t firstSeed, const std::vector<const char*>& threads)
        : slots (MakeSlots (threads)), limit (static_cast<int64_t> (limitSeconds * 1e9)), seed (firstSeed),
          watcher (std::chrono::milliseconds (100), [this] { Check (); })
    {
    }

    Slot& operator[] (size_t index) { return slots[index]; }

private:
    static int64_t Now ()
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds> (std::chrono::steady_clock::now ().time_since_epoch ()).count ();
    }

    static std::vector<Slot> MakeSlots (const std::vector<const char*>& threads)
    {
        std::vector<Slot> made (threads.size ());
        for (size_t i = 0; i < threads.size (); ++i)
            made[i].thread = threads[i];
        return made;
    }

    void Check ()
    {
        for (Slot& slot : slots)
        {
            const int64_t since = slot.since.load ();
            if (since != 0 && Now () - since > limit)
            {
                const char* call = slot.call.load ();
                std::fprintf (stderr, "stress: watchdog: %s on the %s thread did not return within %g s (seed %u)\n",
                              call != nullptr ? call : "?", slot.thread, static_cast<double> (limit) / 1e9, seed);
                std::printf ("watchdog\tthread=%s\tcall=%s\tseconds=%s\tseed=%u\n", slot.thread,
                             call != nullptr ? call : "?", Number (static_cast<double> (limit) / 1e9).c_str (), seed);
                std::fflush (stdout);
                std::fflush (stderr);
                std::abort ();
            }
        }
    }

    std::vector<Slot> slots;
    const int64_t limit;
    const uint32_t seed;
    Watcher watcher; // last: it starts checking once the rest is made
};

// A reference to an interface of the plug-in, released at the end.
template <class Interface>
struct Held
{
    Interface* pointer = nullptr;
    explicit Held (Interface* p)
        : pointer (p) {}
    ~Held ()
    {
        if (pointer != nullptr)
            pointer->release ();
    }
    Held (const Held&) = delete;
    Held& operator= (const Held&) = delete;
    Interface* operator->() const { return pointer; }
};

} // namespace

int Stress (const std::string& bundle, const StressOptions& options)
{
    using namespace Steinberg;
    HostedPlugin host (bundle, options.segments);
    juce::AudioPluginInstance& plugin = *host.instance;
    Vst::IComponent* component = ComponentOf (plugin);
    Held<Vst::IEditController> controller (Query<Vst::IEditController> (component));
    Held<Vst::IAudioProcessor> processor (Query<Vst::IAudioProcessor> (component));
    if (controller.pointer == nullptr || processor.pointer == nullptr)
        throw std::runtime_error ("stress needs a plug-in whose component is its edit controller and audio processor");

    // Every parameter is read; all but the read-only ones are set.
    std::vector<Vst::ParamID> readable, writable;
    for (int32 i = 0; i < controller->getParameterCount (); ++i)
    {
        Vst::ParameterInfo info{};
        if (controller->getParameterInfo (i, info) != kResultOk)
            continue;
        readable.push_back (info.id);
        if ((info.flags & Vst::ParameterInfo::kIsReadOnly) == 0)
            writable.push_back (info.id);
    }
    if (writable.empty ())
        throw std::runtime_error ("the plug-in has no parameter to set");
    std::printf ("stress\tseed=%u\tparams=%zu\twritable=%zu\tsegments=%zu\tseconds=%s\tthreads=%d\tcalls=%d\tstates=%d\t"
                 "toggles=%d\twatchdog=%s\n",
                 options.seed, readable.size (), writable.size (), options.segments.size (), Number (options.seconds).c_str (),
                 options.threads, options.calls, options.stateOps, options.toggles, Number (options.watchdogSeconds).c_str ());
    std::fflush (stdout);

    std::vector<const char*> names{"message", "audio"};
    for (int t = 0; t < options.threads; ++t)
        names.push_back ("controller");
    Watchdog watchdog (options.watchdogSeconds, options.seed, names);
    Watchdog::Slot& messageSlot = watchdog[0];
    Watchdog::Slot& audioSlot = watchdog[1];

    std::mt19937 random (options.seed);
    const auto pick = [&random] (size_t count) { return std::uniform_int_distribution<size_t> (0, count - 1) (random); };

    // Processes `frames` frames in blocks (of random sizes up to the largest
    // when varying) with random notes; counts non-finite samples.
    RandomNotes notes;
    std::atomic<int64_t> nonFinite{0};
    double peak = 0.0;
    int64_t blocks = 0, frames = 0;
    // The first segment's controller threads start once its notes were heard
    // (or half of it has played): random values may well silence the
    // instrument, and how soon they arrive must not decide whether the run
    // hears anything.
    std::atomic<bool> heard{false};
    const auto play = [&] (double sampleRate, int blockSize, bool varying, int64_t total, std::mt19937& rng,
                           size_t segment, bool toggleProcessing) {
        const int channels = std::max (plugin.getTotalNumInputChannels (), plugin.getTotalNumOutputChannels ());
        juce::AudioBuffer<float> buffer (channels, blockSize);
        juce::MidiBuffer midi;
        midi.ensureSize (4096);
        std::uniform_int_distribution<int> blockSizes (1, blockSize);
        notes.Start (sampleRate);
        for (int64_t pos = 0; pos < total;)
        {
            const int n = static_cast<int> (std::min<int64_t> (varying ? blockSizes (rng) : blockSize, total - pos));
            midi.clear ();
            notes.Fill (midi, pos, n, rng);
            buffer.setSize (channels, n, false, false, true);
            buffer.clear ();
            {
                Watchdog::Call call (audioSlot, "process");
                plugin.processBlock (buffer, midi);
            }
            if (toggleProcessing && std::uniform_int_distribution<int> (0, 99) (rng) == 0)
            {
                Watchdog::Call call (audioSlot, "setProcessing");
                processor->setProcessing (false);
                processor->setProcessing (true);
            }
            for (int ch = 0; ch < buffer.getNumChannels (); ++ch)
            {
                const float* samples = buffer.getReadPointer (ch);
                for (int i = 0; i < n; ++i)
                {
                    if (!std::isfinite (samples[i]))
                    {
                        if (nonFinite.fetch_add (1) == 0)
                            std::printf ("nonfinite\tsegment=%zu\tframe=%lld\tchannel=%d\n", segment,
                                         static_cast<long long> (pos) + i, ch);
                        continue;
                    }
                    peak = std::max (peak, static_cast<double> (std::fabs (samples[i])));
                }
            }
            pos += n;
            frames += n;
            ++blocks;
            if (peak > 0.01 || 2 * pos >= total)
                heard.store (true, std::memory_order_release);
        }
        heard.store (true, std::memory_order_release);
    };

    // Sample rates and block sizes of the activation cycles between segments.
    static const double toggleRates[] = {44100.0, 48000.0, 88200.0, 96000.0, 176400.0, 192000.0};
    static const int toggleBlocks[] = {32, 64, 128, 256, 512, 1024, 2048, 4096};

    std::atomic<int64_t> badValues{0};
    int64_t calls = 0, stateOps = 0, toggles = 0;
    std::vector<juce::MemoryBlock> saved;
    for (size_t s = 0; s < options.segments.size (); ++s)
    {
        const AutomateSegment& segment = options.segments[s];
        {
            Watchdog::Call call (messageSlot, "prepareToPlay");
            plugin.prepareToPlay (segment.sampleRate, segment.blockSize);
        }
        const int64_t nonFiniteBefore = nonFinite.load ();
        const int64_t badBefore = badValues.load ();

        std::atomic<int> running{1 + options.threads};
        std::vector<std::thread> workers;
        std::mt19937 audioRandom (options.seed + 7919u * static_cast<uint32_t> (s + 1));
        workers.emplace_back ([&, s] {
            play (segment.sampleRate, segment.blockSize, segment.varyingBlocks,
                  static_cast<int64_t> (std::llround (options.seconds * segment.sampleRate)), audioRandom, s, true);
            --running;
        });
        for (int t = 0; t < options.threads; ++t)
        {
            workers.emplace_back ([&, t, s] {
                std::mt19937 rng (options.seed + 104729u * static_cast<uint32_t> (s + 1) + static_cast<uint32_t> (t + 1));
                Watchdog::Slot& slot = watchdog[2 + static_cast<size_t> (t)];
                std::uniform_real_distribution<double> unit (0.0, 1.0);
                while (s == 0 && !heard.load (std::memory_order_acquire))
                    std::this_thread::yield ();
                for (int c = 0; c < options.calls; ++c)
                {
                    const double kind = unit (rng);
                    if (kind < 0.35)
                    {
                        const Vst::ParamID id = readable[std::uniform_int_distribution<size_t> (0, readable.size () - 1) (rng)];
                        Vst::ParamValue value = 0.0;
                        {
                            Watchdog::Call call (slot, "getParamNormalized");
                            value = controller->getParamNormalized (id);
                        }
                        if (!(value >= 0.0 && value <= 1.0) && badValues.fetch_add (1) == 0)
                            std::printf ("badvalue\tsegment=%zu\tid=%u\tvalue=%s\n", s, id, Number (value).c_str ());
                    }
                    else
                    {
                        const Vst::ParamID id = writable[std::uniform_int_distribution<size_t> (0, writable.size () - 1) (rng)];
                        const double value = kind < 0.75 ? unit (rng) : (kind < 0.875 ? 0.0 : 1.0);
                        Watchdog::Call call (slot, "setParamNormalized");
                        controller->setParamNormalized (id, value);
                    }
                    if (c % 64 == 63)
                        std::this_thread::yield ();
                }
                --running;
            });
        }

        // The message thread: dispatches the host's messages and works the
        // state while the others run, spreading its state operations over
        // the first stretch of the segment.
        int segmentStates = 0;
        while (running.load () > 0 || segmentStates < options.stateOps)
        {
            {
                Watchdog::Call call (messageSlot, "message dispatch");
                juce::MessageManager::getInstance ()->runDispatchLoopUntil (2);
            }
            if (segmentStates >= options.stateOps)
                continue;
            ++segmentStates;
            ++stateOps;
            const double kind = std::uniform_real_distribution<double> (0.0, 1.0) (random);
            if (saved.empty () || kind < 0.3)
            {
                // A state to come back to later, kept among the last eight.
                juce::MemoryBlock state;
                {
                    Watchdog::Call call (messageSlot, "getState");
                    plugin.getStateInformation (state);
                }
                if (saved.size () < 8)
                    saved.push_back (std::move (state));
                else
                    saved[pick (saved.size ())] = std::move (state);
            }
            else if (kind < 0.5)
            {
                // A round trip: the state just taken, restored at once.
                juce::MemoryBlock state;
                Watchdog::Call call (messageSlot, "getState/setState round trip");
                plugin.getStateInformation (state);
                plugin.setStateInformation (state.getData (), static_cast<int> (state.getSize ()));
            }
            else if (kind < 0.8)
            {
                const juce::MemoryBlock& state = saved[pick (saved.size ())];
                Watchdog::Call call (messageSlot, "setState (earlier state)");
                plugin.setStateInformation (state.getData (), static_cast<int> (state.getSize ()));
            }
            else
            {
                // Several restores in a row, with no dispatch between them.
                const size_t count = 2 + pick (3);
                for (size_t i = 0; i < count; ++i)
                {
                    const juce::MemoryBlock& state = saved[pick (saved.size ())];
                    Watchdog::Call call (messageSlot, "setState (one of a sequence)");
                    plugin.setStateInformation (state.getData (), static_cast<int> (state.getSize ()));
                }
            }
        }
        for (std::thread& worker : workers)
            worker.join ();
        calls += static_cast<int64_t> (options.threads) * options.calls;
        {
            Watchdog::Call call (messageSlot, "releaseResources");
            plugin.releaseResources ();
        }

        // Activation cycles at random settings, a few blocks played in each.
        for (int t = 0; t < options.toggles; ++t)
        {
            const double rate = toggleRates[pick (std::size (toggleRates))];
            const int block = toggleBlocks[pick (std::size (toggleBlocks))];
            const bool varying = pick (2) == 1;
            {
                Watchdog::Call call (messageSlot, "prepareToPlay");
                plugin.prepareToPlay (rate, block);
            }
            play (rate, block, varying, 4 * static_cast<int64_t> (block), random, s, false);
            {
                Watchdog::Call call (messageSlot, "releaseResources");
                plugin.releaseResources ();
            }
            ++toggles;
        }
        std::printf ("segment\tindex=%zu\trate=%s\tblock=%d\tvarying=%d\tstates=%d\tnonfinite=%lld\tbadvalues=%lld\n", s,
                     Number (segment.sampleRate).c_str (), segment.blockSize, segment.varyingBlocks ? 1 : 0, segmentStates,
                     static_cast<long long> (nonFinite.load () - nonFiniteBefore),
                     static_cast<long long> (badValues.load () - badBefore));
        std::fflush (stdout);
    }
    {
        Watchdog::Call call (messageSlot, "message dispatch");
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (30);
    }
    std::printf ("stressed\tseed=%u\tblocks=%lld\tframes=%lld\tcalls=%lld\tstates=%lld\ttoggles=%lld\tnonfinite=%lld\t"
                 "badvalues=%lld\tpeak=%s\n",
                 options.seed, static_cast<long long> (blocks), static_cast<long long> (frames),
                 static_cast<long long> (calls), static_cast<long long> (stateOps), static_cast<long long> (toggles),
                 static_cast<long long> (nonFinite.load ()), static_cast<long long> (badValues.load ()),
                 Number (peak).c_str ());
    return nonFinite.load () > 0 || badValues.load () > 0 ? 3 : 0;
}

int SaveState (const std::string& bundle, const std::string& file, const std::vector<ParamSpec>& params, bool raw)
{
    HostedPlugin host (bundle, 44100.0, 512);
    for (const ParamSpec& item : params)
        host.FindParameter (item.id)->setValue (static_cast<float> (item.value));
    host.Settle (44100.0, 512);
    SaveStateTo (*host.instance, file, raw);
    return 0;
}

int LoadState (const std::string& bundle, const std::string& file, bool raw)
{
    HostedPlugin host (bundle, 44100.0, 512);
    LoadStateFrom (*host.instance, file, raw);
    host.Settle (44100.0, 512);
    PrintParameters (*host.instance);
    return 0;
}

int ListParameters (const std::string& bundle)
{
    using namespace Steinberg;
    HostedPlugin host (bundle, 44100.0, 512);
    PrintParameters (*host.instance);
    // The toolkit lists the parameters by unit; a host that lists them as the plug-in
    // does reads them in the controller's own order.
    Held<Vst::IEditController> controller (Query<Vst::IEditController> (ComponentOf (*host.instance)));
    if (controller.pointer == nullptr)
        return 0;
    for (int32 i = 0; i < controller->getParameterCount (); ++i)
    {
        Vst::ParameterInfo info{};
        if (controller->getParameterInfo (i, info) != kResultOk)
            continue;
        std::printf ("hostparam\tindex=%d\tid=%u\tname=%s\tflags=0x%x\n", static_cast<int> (i),
                     static_cast<unsigned> (info.id), TextOf (info.title).c_str (),
                     static_cast<unsigned> (info.flags));
    }
    return 0;
}

int Restore (const std::string& bundle)
{
    using namespace Steinberg;
    HostedPlugin host (bundle, 44100.0, 512);
    host.Settle (44100.0, 512);
    juce::AudioPluginInstance& plugin = *host.instance;
    Held<Vst::IEditController> controller (Query<Vst::IEditController> (ComponentOf (plugin)));
    if (controller.pointer == nullptr)
        throw std::runtime_error ("restore needs a plug-in whose component is its edit controller");

    struct Entry
    {
        juce::AudioProcessorParameter* parameter;
        Vst::ParamID id;
        double saved;
        double set;
    };
    std::vector<Entry> entries;
    for (auto* parameter : plugin.getParameters ())
    {
        auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (parameter);
        if (hosted == nullptr || !parameter->isAutomatable () || parameter == plugin.getBypassParameter ())
            continue;
        const auto id = static_cast<Vst::ParamID> (std::stoul (hosted->getParameterID ().toStdString ()));
        entries.push_back ({parameter, id, controller->getParamNormalized (id), 0.0});
    }
    juce::MemoryBlock state;
    plugin.getStateInformation (state);

    // Every value moves away from the state's: a list by one step, any other by 0.4.
    for (Entry& entry : entries)
    {
        const int steps = entry.parameter->getNumSteps ();
        const double step = steps > 1 && steps < 0x7fffffff ? 1.0 / (steps - 1) : 0.4;
        entry.set = entry.saved < 0.5 ? std::min (1.0, entry.saved + step) : std::max (0.0, entry.saved - step);
        entry.parameter->setValue (static_cast<float> (entry.set));
    }
    host.Settle (44100.0, 512);
    size_t changed = 0;
    for (const Entry& entry : entries)
        if (std::abs (controller->getParamNormalized (entry.id) - entry.saved) > 1e-6)
            ++changed;

    plugin.setStateInformation (state.getData (), static_cast<int> (state.getSize ()));
    host.Settle (44100.0, 512);
    size_t lost = 0;
    for (const Entry& entry : entries)
    {
        const double read = controller->getParamNormalized (entry.id);
        if (std::abs (read - entry.saved) <= 1e-6 && std::abs (entry.parameter->getValue () - entry.saved) <= 1e-6)
            continue;
        ++lost;
        std::printf ("notrestored\tid=%u\tname=%s\tsaved=%s\tset=%s\tread=%s\n", static_cast<unsigned> (entry.id),
                     Clean (entry.parameter->getName (128)).c_str (), Number (entry.saved).c_str (),
                     Number (entry.set).c_str (), Number (read).c_str ());
    }
    std::printf ("restore\tautomatable=%zu\tchanged=%zu\tnotrestored=%zu\n", entries.size (), changed, lost);
    return lost > 0 ? 3 : 0;
}

namespace {

// An instance of a session: set up, restores `state` (a component chunk),
// then stays active and plays a second at its own pace, a chord for half of it, as a
// host playing a session does, so that what the state loads in the
// background (samples, an impulse response) is loaded and running.
void PlaySession (HostedPlugin& host, const std::string& state)
{
    juce::AudioPluginInstance& plugin = *host.instance;
    constexpr double kRate = 44100.0;
    constexpr int kBlock = 256;
    plugin.prepareToPlay (kRate, kBlock);
    LoadStateFrom (plugin, state, true);
    const int channels = std::max (1, std::max (plugin.getTotalNumInputChannels (), plugin.getTotalNumOutputChannels ()));
    juce::AudioBuffer<float> buffer (channels, kBlock);
    juce::MidiBuffer midi;
    const auto blockTime = std::chrono::duration<double> (kBlock / kRate);
    const auto start = std::chrono::steady_clock::now ();
    const auto release = start + std::chrono::milliseconds (500);
    const auto end = start + std::chrono::seconds (1);
    constexpr int kChord[] = {48, 55, 60, 64};
    bool sounding = false;
    for (auto now = start; now < end; now = std::chrono::steady_clock::now ())
    {
        midi.clear ();
        if (!sounding && now < release)
            for (const int key : kChord)
                midi.addEvent (juce::MidiMessage::noteOn (1, key, static_cast<juce::uint8> (100)), 0);
        else if (sounding && now >= release)
            for (const int key : kChord)
                midi.addEvent (juce::MidiMessage::noteOff (1, key), 0);
        sounding = now < release;
        buffer.clear ();
        plugin.processBlock (buffer, midi);
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (0);
        std::this_thread::sleep_for (blockTime);
    }
}

} // namespace

int Cycle (const std::string& bundle, int count, bool hold, const std::string& sessionState)
{
    auto note = [] (ProcessCounts& during) {
        const ProcessCounts now = Counts ();
        during.threads = std::max (during.threads, now.threads);
        during.fds = std::max (during.fds, now.fds);
        during.pluginThreads = std::max (during.pluginThreads, now.pluginThreads);
    };
    auto make = [&bundle, &sessionState] {
        auto host = std::make_unique<HostedPlugin> (bundle, 44100.0, 256);
        host->Settle (44100.0, 256);
        if (!sessionState.empty ())
            PlaySession (*host, sessionState);
        return host;
    };
    // A session's instances are deactivated before they go, as a host does.
    auto end = [&sessionState] (std::unique_ptr<HostedPlugin>& host) {
        if (!sessionState.empty ())
            host->instance->releaseResources ();
        host.reset ();
    };
    // The counts wait for the process's threads and descriptors to settle (at
    // least 20 ms each). What of a wait is the host's own is its wall less the
    // CPU the process's other threads (the plug-in's) used during it: that is
    // printed, with the number of waits, so that a figure of the whole process
    // can leave it out. On one core it is the main thread's idle and its own
    // counting; with more cores it errs on the small side.
    double counting = 0.0;
    int waits = 0;
    auto timed = [&counting, &waits] (auto&& counts) {
        const auto clock = [] (clockid_t id) {
            timespec t{};
            clock_gettime (id, &t);
            return static_cast<double> (t.tv_sec) + static_cast<double> (t.tv_nsec) * 1e-9;
        };
        const auto start = std::chrono::steady_clock::now ();
        const double process = clock (CLOCK_PROCESS_CPUTIME_ID);
        const double own = clock (CLOCK_THREAD_CPUTIME_ID);
        ProcessCounts result = counts ();
        const double others = (clock (CLOCK_PROCESS_CPUTIME_ID) - process) - (clock (CLOCK_THREAD_CPUTIME_ID) - own);
        const double wall = std::chrono::duration<double> (std::chrono::steady_clock::now () - start).count ();
        counting += std::max (0.0, wall - others);
        ++waits;
        return result;
    };
    auto settled = [&timed] { return timed ([] { return SettledCounts (); }); };
    PrintCounts ("initial", Counts ());
    make (); // the host's own one-time set-up (module cache, timers)
    const ProcessCounts before = settled ();
    PrintCounts ("before", before);
    ProcessCounts during;
    if (hold)
    {
        std::printf ("held\tinstances=0\tresidentKiB=%ld\tthreads=%d\n", ResidentKiB (), before.threads);
        std::vector<std::unique_ptr<HostedPlugin>> held;
        for (int i = 0; i < count; ++i)
        {
            held.push_back (make ());
            note (during);
            std::printf ("held\tinstances=%d\tresidentKiB=%ld\tthreads=%d\n", i + 1, ResidentKiB (),
                         settled ().threads);
        }
        // Every thread of the process while all instances live.
        const ProcessCounts all = settled ();
        std::printf ("threads\tinstances=%d\ttotal=%d\trealtime=%d\n", count, all.threads, all.realtimeThreads);
        for (size_t i = 0; i < all.names.size (); ++i)
            std::printf ("thread\tname=%s\tpolicy=%s\tpriority=%d\n", Clean (all.names[i]).c_str (),
                         PolicyName (all.policies[i]), all.priorities[i]);
        for (auto& host : held)
            end (host);
    }
    else
    {
        for (int i = 0; i < count; ++i)
        {
            auto host = make ();
            note (during);
            end (host);
        }
    }
    const ProcessCounts after = timed ([&before] { return CountsOnceBackTo (before); });
    PrintCounts ("during", during);
    PrintCounts ("after", after);
    std::printf ("cycles\tcount=%d\n", count);
    std::printf ("counting\tseconds=%.6f\twaits=%d\n", counting, waits);
    return 0;
}

void SaveStateToFile (juce::AudioPluginInstance& instance, const std::string& file, bool raw)
{
    SaveStateTo (instance, file, raw);
}

namespace {
int statesRefused = 0;

// Whether `data` starts as the toolkit's saved form does (its header's number);
// the toolkit passes nothing of any other bytes to the plug-in, and says nothing.
bool InToolkitForm (const std::vector<char>& data)
{
    juce::MemoryBlock shell;
    juce::AudioProcessor::copyXmlToBinary (juce::XmlElement ("VST3PluginState"), shell);
    return data.size () >= 8 && std::memcmp (data.data (), shell.getData (), 4) == 0;
}
} // namespace

int StatesRefused ()
{
    return statesRefused;
}

// The toolkit's restore drops the plug-in's answers, so the component chunk is
// offered to the plug-in's setState here first: a chunk it refuses (it keeps the
// state it had) is reported as refused, and only an accepted one goes on to the
// toolkit's restore, which gives it to the component and the controller as before.
void LoadStateFrom (juce::AudioPluginInstance& instance, const std::string& file, bool raw)
{
    const std::vector<char> data = ReadFile (file);
    juce::MemoryBlock state;
    juce::MemoryBlock chunk;
    if (raw)
    {
        chunk = juce::MemoryBlock (data.data (), data.size ());
        state = WrappedState (data);
    }
    else
    {
        if (!InToolkitForm (data))
            throw std::runtime_error (Clean (file) +
                                      " is not a state in the form this host saves: a plug-in's own chunk (its preset "
                                      "file, or what --state-out-raw saves) loads with --state-in-raw");
        state = juce::MemoryBlock (data.data (), data.size ());
        chunk = ComponentChunkOf (state);
    }
    Steinberg::MemoryStream stream (chunk.getData (), static_cast<Steinberg::TSize> (chunk.getSize ()));
    if (const Steinberg::tresult result = ComponentOf (instance)->setState (&stream); result != Steinberg::kResultOk)
    {
        ++statesRefused;
        std::fprintf (stderr, "error: the plug-in refused the state in %s (setState answered %d): it keeps its own\n",
                      Clean (file).c_str (), static_cast<int> (result));
        std::printf ("state\trefused=%zu\tresult=%d\tfile=%s\n", data.size (), static_cast<int> (result),
                     Clean (file).c_str ());
        return;
    }
    instance.setStateInformation (state.getData (), static_cast<int> (state.getSize ()));
    std::printf ("state\tloaded=%zu\tfile=%s\n", data.size (), Clean (file).c_str ());
}

Steinberg::Vst::IComponent* ComponentOf (juce::AudioPluginInstance& plugin)
{
    struct Visitor : juce::ExtensionsVisitor
    {
        Steinberg::Vst::IComponent* component = nullptr;
        void visitVST3Client (const VST3Client& client) override { component = client.getIComponentPtr (); }
    } visitor;
    plugin.getExtensions (visitor);
    if (visitor.component == nullptr)
        throw std::runtime_error ("the instance is not a VST3 plug-in");
    return visitor.component;
}

} // namespace Vst3Host
} // namespace Quilvane
