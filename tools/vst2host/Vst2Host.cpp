// orvella-vst2host: loads a VST2 plug-in binary as a VST2 host does (dlopen,
// VSTPluginMain with our host callback) and drives it through its dispatcher
// from the command line: effect information, parameters, offline rendering
// of notes to a WAV file, chunks, vendor-specific requests, can-do texts and
// the editor in an X11 window of ours.

#include "Vst3Companion.h"

#include "vst2platform/EffectInterface.h"

#include <X11/Xlib.h>
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace Quilvane::Vst2;

void PrintUsage()
{
    std::fprintf(stderr,
                 "usage: orvella-vst2host <command> <plugin.so> [options]\n"
                 "  info <so>\n"
                 "  params <so> [--chunk-in f] [--param index=value ...]\n"
                 "  render <so> --rate R [--block N] --seconds S [--note t:key:vel:dur ...]\n"
                 "         [--param index=value ...] [--chunk-in f] [--chunk-out f] [--offline] --out file.wav\n"
                 "         [--chunk-at t:f ...] [--param-at t:index=value ...] [--automate seed:changes:until]\n"
                 "         [--then <the options of another render, of a fresh effect> ...]\n"
                 "  chunk-save <so> <file> [--param index=value ...]\n"
                 "  restore <so> [--skip index ...]\n"
                 "  query <so> [--host-can-do text ...] [--vendor index:value[:bytes] ...] [--can-do text ...]\n"
                 "         [--label index ...]\n"
                 "  editor <so> [--host-can-do text ...] [--wait S]\n"
                 "  close <so> [--busy-ms N] [--vst3 vst2-first|vst3-first] [--unload | --leave-open]\n"
                 "         (plays a note, holds the plug-in's message thread in this host's callback for N ms\n"
                 "         (800 by default) while it delivers the note's values, closes the effect meanwhile,\n"
                 "         and exits without unloading the module; --vst3: a VST3 instance made through the\n"
                 "         module's factory is terminated and the factory released too, in the order given;\n"
                 "         --unload: the module is unloaded before the exit; --leave-open: nothing is closed,\n"
                 "         the host exits with the effect open)\n"
                 "  (numbers may be given as 0x... ; a four-character code as 'abcd')\n");
}

// ---------------------------------------------------------------------------
// The host side

struct HostState
{
    double sampleRate = 44100.0;
    std::int32_t blockSize = 512;
    bool offline = false;
    std::set<std::string> canDo;
    VstTimeInfo time = {};
    std::int32_t windowWidth = 0;
    std::int32_t windowHeight = 0;
    std::int32_t vendorCalls = 0;
};

HostState gHost;

/** A callback the plug-in makes from a thread other than the host's main thread
    while `busyMs` is set waits there that long, once: the plug-in's message
    thread is then busy in the middle of its work. */
struct BusyCallback
{
    std::thread::id mainThread = std::this_thread::get_id();
    std::atomic<int> busyMs{0};
    std::atomic<bool> entered{false};
    std::atomic<bool> left{false};

    void Hold()
    {
        if (busyMs.load() <= 0 || std::this_thread::get_id() == mainThread || entered.exchange(true))
            return;
        std::this_thread::sleep_for(std::chrono::milliseconds(busyMs.load()));
        left = true;
    }
};

BusyCallback gBusy;

std::string Hex(const void* data, std::intptr_t size)
{
    std::string text;
    char byte[3];
    for (std::intptr_t i = 0; i < size; ++i)
    {
        std::snprintf(byte, sizeof(byte), "%02x", static_cast<const unsigned char*>(data)[i]);
        text += byte;
    }
    return text;
}

std::intptr_t HostCallbackProc(AEffect* /*effect*/, std::int32_t opcode, std::int32_t index, std::intptr_t value,
                               void* ptr, float /*opt*/)
{
    gBusy.Hold();
    switch (opcode)
    {
    case kHostVersion:
        return kInterfaceVersion;
    case kHostGetTime:
        return reinterpret_cast<std::intptr_t>(&gHost.time);
    case kHostGetSampleRate:
        return static_cast<std::intptr_t>(gHost.sampleRate);
    case kHostGetBlockSize:
        return gHost.blockSize;
    case kHostGetCurrentProcessLevel:
        return gHost.offline ? kProcessLevelOffline : 2;
    case kHostGetProductString:
    case kHostGetVendorString:
        if (ptr != nullptr)
            std::snprintf(static_cast<char*>(ptr), kProductTextBytes, "%s",
                          opcode == kHostGetProductString ? "orvella-vst2host" : "Quilvane");
        return 1;
    case kHostCanDo:
        return ptr != nullptr && gHost.canDo.count(static_cast<const char*>(ptr)) != 0 ? 1 : 0;
    case kHostVendorSpecific:
        // What a plug-in tells its host beside the interface: one line per message.
        ++gHost.vendorCalls;
        std::printf("host-vendor\tindex=0x%08x\tsize=%lld\tdata=%s\n", static_cast<unsigned>(index),
                    static_cast<long long>(value),
                    ptr != nullptr && value > 0 && value <= 64 ? Hex(ptr, value).c_str() : "");
        return 1;
    case kHostSizeWindow:
        gHost.windowWidth = index;
        gHost.windowHeight = static_cast<std::int32_t>(value);
        return 1;
    case kHostAutomate:
    case kHostBeginEdit:
    case kHostEndEdit:
    case kHostIdle:
    case kHostUpdateDisplay:
    case kHostIOChanged:
        return 1;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------------------
// The plug-in

class Plugin
{
public:
    explicit Plugin(const std::string& path)
    {
        mLibrary = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (mLibrary == nullptr)
            throw std::runtime_error(std::string("cannot load: ") + ::dlerror());
        auto main = reinterpret_cast<PluginMainProc>(::dlsym(mLibrary, "VSTPluginMain"));
        if (main == nullptr)
            throw std::runtime_error("the binary exports no VSTPluginMain");
        mEffect = main(&HostCallbackProc);
        if (mEffect == nullptr || mEffect->magic != kEffectMagic)
            throw std::runtime_error("VSTPluginMain gave no effect");
        Call(kEffOpen);
    }

    ~Plugin() { Close(); }

    /** Suspends the effect when it runs and closes it (once). The library stays loaded. */
    void Close()
    {
        if (mEffect == nullptr)
            return;
        if (mResumed)
            Call(kEffMainsChanged, 0, 0);
        mResumed = false;
        Call(kEffClose);
        mEffect = nullptr;
    }

    void* Library() const { return mLibrary; }

    std::intptr_t Call(std::int32_t opcode, std::int32_t index = 0, std::intptr_t value = 0, void* ptr = nullptr,
                       float opt = 0.0f)
    {
        return mEffect->dispatcher(mEffect, opcode, index, value, ptr, opt);
    }

    void Resume(double rate, std::int32_t block)
    {
        gHost.sampleRate = rate;
        gHost.blockSize = block;
        gHost.time = {};
        gHost.time.sampleRate = rate;
        gHost.time.tempo = 120.0;
        gHost.time.timeSigNumerator = 4;
        gHost.time.timeSigDenominator = 4;
        gHost.time.flags = kTimeTransportPlaying | kTimeTempoValid | kTimePpqPosValid | kTimeTimeSigValid;
        Call(kEffSetSampleRate, 0, 0, nullptr, static_cast<float>(rate));
        Call(kEffSetBlockSize, 0, block);
        Call(kEffMainsChanged, 0, 1);
        mResumed = true;
    }

    void Suspend()
    {
        Call(kEffMainsChanged, 0, 0);
        mResumed = false;
    }

    std::string Text(std::int32_t opcode, std::int32_t index = 0)
    {
        char text[256] = {};
        Call(opcode, index, 0, text);
        text[255] = '\0';
        return text;
    }

    AEffect* mEffect = nullptr;

private:
    void* mLibrary = nullptr;
    bool mResumed = false;
};

// ---------------------------------------------------------------------------
// Command-line pieces

std::int64_t ParseInteger(const std::string& text)
{
    if (text.size() == 6 && text.front() == '\'' && text.back() == '\'')
        return FourCC(text[1], text[2], text[3], text[4]);
    std::size_t used = 0;
    const long long value = std::stoll(text, &used, 0);
    if (used != text.size())
        throw std::invalid_argument("bad number '" + text + "'");
    return value;
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::size_t begin = 0;
    for (;;)
    {
        const std::size_t end = text.find(separator, begin);
        parts.push_back(text.substr(begin, end - begin));
        if (end == std::string::npos)
            return parts;
        begin = end + 1;
    }
}

struct Note
{
    double time = 0.0;
    int key = 60;
    int velocity = 100;
    double duration = 1.0;
};

struct Options
{
    double rate = 44100.0;
    std::int32_t block = 512;
    double seconds = 2.0;
    double wait = 2.0;
    bool offline = false;
    std::vector<Note> notes;
    std::vector<std::pair<std::int32_t, float>> params;
    std::string chunkIn;
    /** Chunks handed over during the render, before the block that starts at or after the time. */
    std::vector<std::pair<double, std::string>> chunksAt;
    /** Parameter values set during the render, after the chunks due at the same block. */
    struct TimedValue
    {
        double time;
        std::int32_t index;
        float value;
    };
    std::vector<TimedValue> paramsAt;
    /** Random automation until `automateUntil` seconds: `automateChanges` values of random
        parameters in every block, drawn with `automateSeed`. */
    std::uint32_t automateSeed = 1;
    std::int32_t automateChanges = 0;
    double automateUntil = 0.0;
    std::string chunkOut;
    std::string out;
    std::vector<std::string> vendor;
    std::vector<std::string> canDo;
    std::vector<std::int32_t> labels;
    /** Parameters `restore` leaves alone. */
    std::vector<std::int32_t> skip;
};

Options ParseOptions(const std::vector<std::string>& args, std::size_t first)
{
    Options options;
    for (std::size_t i = first; i < args.size(); ++i)
    {
        const std::string& opt = args[i];
        if (opt == "--offline")
        {
            options.offline = true;
            continue;
        }
        if (i + 1 >= args.size())
            throw std::invalid_argument("missing value after " + opt);
        const std::string& value = args[++i];
        if (opt == "--rate")
            options.rate = std::stod(value);
        else if (opt == "--block")
            options.block = static_cast<std::int32_t>(ParseInteger(value));
        else if (opt == "--seconds")
            options.seconds = std::stod(value);
        else if (opt == "--wait")
            options.wait = std::stod(value);
        else if (opt == "--note")
        {
            const auto parts = Split(value, ':');
            if (parts.size() != 4)
                throw std::invalid_argument("bad note '" + value + "'");
            options.notes.push_back(
                {std::stod(parts[0]), std::stoi(parts[1]), std::stoi(parts[2]), std::stod(parts[3])});
        }
        else if (opt == "--param")
        {
            const auto parts = Split(value, '=');
            if (parts.size() != 2)
                throw std::invalid_argument("bad parameter '" + value + "'");
            options.params.emplace_back(static_cast<std::int32_t>(ParseInteger(parts[0])), std::stof(parts[1]));
        }
        else if (opt == "--skip")
            options.skip.push_back(static_cast<std::int32_t>(ParseInteger(value)));
        else if (opt == "--chunk-in")
            options.chunkIn = value;
        else if (opt == "--chunk-at")
        {
            const std::size_t colon = value.find(':');
            if (colon == std::string::npos)
                throw std::invalid_argument("bad chunk-at '" + value + "' (t:file)");
            options.chunksAt.emplace_back(std::stod(value.substr(0, colon)), value.substr(colon + 1));
        }
        else if (opt == "--param-at")
        {
            const std::size_t colon = value.find(':');
            const auto parts = Split(colon == std::string::npos ? std::string() : value.substr(colon + 1), '=');
            if (colon == std::string::npos || parts.size() != 2)
                throw std::invalid_argument("bad param-at '" + value + "' (t:index=value)");
            options.paramsAt.push_back({std::stod(value.substr(0, colon)),
                                        static_cast<std::int32_t>(ParseInteger(parts[0])), std::stof(parts[1])});
        }
        else if (opt == "--automate")
        {
            const auto parts = Split(value, ':');
            if (parts.size() != 3)
                throw std::invalid_argument("bad automate '" + value + "' (seed:changes:until)");
            options.automateSeed = static_cast<std::uint32_t>(ParseInteger(parts[0]));
            options.automateChanges = static_cast<std::int32_t>(ParseInteger(parts[1]));
            options.automateUntil = std::stod(parts[2]);
        }
        else if (opt == "--chunk-out")
            options.chunkOut = value;
        else if (opt == "--out")
            options.out = value;
        else if (opt == "--host-can-do")
            gHost.canDo.insert(value);
        else if (opt == "--vendor")
            options.vendor.push_back(value);
        else if (opt == "--can-do")
            options.canDo.push_back(value);
        else if (opt == "--label")
            options.labels.push_back(static_cast<std::int32_t>(ParseInteger(value)));
        else
            throw std::invalid_argument("unknown option " + opt);
    }
    if (options.rate < 8000.0 || options.rate > 384000.0 || options.block < 1 || options.block > 65536 ||
        options.seconds <= 0.0 || options.seconds > 600.0)
        throw std::invalid_argument("rate, block or length out of range");
    gHost.offline = options.offline;
    return options;
}

std::vector<char> ReadFile(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + file);
    // In large pieces: the plug-in's chunk is over a megabyte, which a character
    // at a time took a tenth of a second to read in the sanitizer trees. A pipe
    // has no size to ask for, so the pieces are read until the end.
    std::vector<char> bytes;
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (!error)
        bytes.reserve(static_cast<std::size_t>(size));
    std::vector<char> piece(std::size_t{1} << 16);
    while (in.read(piece.data(), static_cast<std::streamsize>(piece.size())) || in.gcount() > 0)
        bytes.insert(bytes.end(), piece.data(), piece.data() + in.gcount());
    if (in.bad())
        throw std::runtime_error("cannot read " + file);
    return bytes;
}

void WriteFile(const std::string& file, const void* data, std::size_t size)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    if (!out)
        throw std::runtime_error("cannot write " + file);
}

/** Lets the plug-in's message thread apply what was posted to it (a restored chunk). */
void Settle(Plugin& plugin)
{
    std::vector<float> last;
    for (int round = 0; round < 50; ++round)
    {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        plugin.Call(kEffEditIdle);
        std::vector<float> now;
        for (std::int32_t i = 0; i < plugin.mEffect->numParams; ++i)
            now.push_back(plugin.mEffect->getParameter(plugin.mEffect, i));
        if (round >= 5 && now == last)
            return;
        last = std::move(now);
    }
}

void ApplyChunkAndParams(Plugin& plugin, const Options& options)
{
    if (!options.chunkIn.empty())
    {
        std::vector<char> chunk = ReadFile(options.chunkIn);
        const std::intptr_t accepted =
            plugin.Call(kEffSetChunk, 0, static_cast<std::intptr_t>(chunk.size()), chunk.data());
        std::printf("chunk\tloaded=%zu\taccepted=%lld\n", chunk.size(), static_cast<long long>(accepted));
    }
    for (const auto& [index, value] : options.params)
        plugin.mEffect->setParameter(plugin.mEffect, index, value);
    if (!options.chunkIn.empty() || !options.params.empty())
        Settle(plugin);
}

void SaveChunk(Plugin& plugin, const std::string& file)
{
    void* data = nullptr;
    const std::intptr_t size = plugin.Call(kEffGetChunk, 0, 0, &data);
    if (size <= 0 || data == nullptr)
        throw std::runtime_error("the plug-in gave no chunk");
    WriteFile(file, data, static_cast<std::size_t>(size));
    std::printf("chunk\tsaved=%lld\tfile=%s\n", static_cast<long long>(size), file.c_str());
}

void PrintParams(Plugin& plugin)
{
    std::printf("params\tcount=%d\n", plugin.mEffect->numParams);
    for (std::int32_t i = 0; i < plugin.mEffect->numParams; ++i)
        std::printf("param\tindex=%d\tname=%s\tvalue=%.9g\tdisplay=%s\tlabel=%s\tautomatable=%d\n", i,
                    plugin.Text(kEffGetParamName, i).c_str(),
                    static_cast<double>(plugin.mEffect->getParameter(plugin.mEffect, i)),
                    plugin.Text(kEffGetParamDisplay, i).c_str(), plugin.Text(kEffGetParamLabel, i).c_str(),
                    plugin.Call(kEffCanBeAutomated, i) != 0 ? 1 : 0);
}

// ---------------------------------------------------------------------------
// Commands

/** Saves the chunk, sets every automatable parameter (but the skipped ones) to another
    value, hands the chunk back and reads each: one "notrestored" line per value that did
    not come back, then the counts; 3 when any did not. */
int Restore(Plugin& plugin, const Options& options)
{
    AEffect& effect = *plugin.mEffect;
    void* data = nullptr;
    const std::intptr_t size = plugin.Call(kEffGetChunk, 0, 0, &data);
    if (size <= 0 || data == nullptr)
        throw std::runtime_error("the plug-in gave no chunk");
    std::vector<char> chunk(static_cast<const char*>(data), static_cast<const char*>(data) + size);

    std::vector<std::int32_t> indices;
    std::vector<float> saved;
    for (std::int32_t i = 0; i < effect.numParams; ++i)
    {
        if (plugin.Call(kEffCanBeAutomated, i) == 0 ||
            std::find(options.skip.begin(), options.skip.end(), i) != options.skip.end())
            continue;
        indices.push_back(i);
        saved.push_back(effect.getParameter(&effect, i));
    }
    // Half the range away: another step of any list.
    std::vector<float> set(saved.size());
    for (std::size_t k = 0; k < indices.size(); ++k)
    {
        set[k] = saved[k] < 0.5f ? saved[k] + 0.5f : saved[k] - 0.5f;
        effect.setParameter(&effect, indices[k], set[k]);
    }
    Settle(plugin);
    std::size_t changed = 0;
    for (std::size_t k = 0; k < indices.size(); ++k)
        if (std::abs(effect.getParameter(&effect, indices[k]) - saved[k]) > 1e-6f)
            ++changed;

    plugin.Call(kEffSetChunk, 0, static_cast<std::intptr_t>(chunk.size()), chunk.data());
    Settle(plugin);
    std::size_t lost = 0;
    for (std::size_t k = 0; k < indices.size(); ++k)
    {
        const float read = effect.getParameter(&effect, indices[k]);
        if (std::abs(read - saved[k]) <= 1e-6f)
            continue;
        ++lost;
        std::printf("notrestored\tindex=%d\tname=%s\tsaved=%.9g\tset=%.9g\tread=%.9g\n", indices[k],
                    plugin.Text(kEffGetParamName, indices[k]).c_str(), static_cast<double>(saved[k]),
                    static_cast<double>(set[k]), static_cast<double>(read));
    }
    std::printf("restore\tautomatable=%zu\tchanged=%zu\tnotrestored=%zu\n", indices.size(), changed, lost);
    return lost > 0 ? 3 : 0;
}

int Info(Plugin& plugin)
{
    const AEffect& e = *plugin.mEffect;
    std::printf("effect\tmagic=0x%08x\tparams=%d\tprograms=%d\tinputs=%d\toutputs=%d\tflags=0x%x\tunique=0x%08x"
                "\tversion=%d\tvendorversion=%lld\tcategory=%lld\tvstversion=%lld\n",
                static_cast<unsigned>(e.magic), e.numParams, e.numPrograms, e.numInputs, e.numOutputs,
                static_cast<unsigned>(e.flags), static_cast<unsigned>(e.uniqueID), e.version,
                static_cast<long long>(plugin.Call(kEffGetVendorVersion)),
                static_cast<long long>(plugin.Call(kEffGetPlugCategory)),
                static_cast<long long>(plugin.Call(kEffGetVstVersion)));
    std::printf("names\teffect=%s\tvendor=%s\tproduct=%s\tprogram=%s\n", plugin.Text(kEffGetEffectName).c_str(),
                plugin.Text(kEffGetVendorString).c_str(), plugin.Text(kEffGetProductString).c_str(),
                plugin.Text(kEffGetProgramName).c_str());
    std::printf("midi\tinputs=%lld\toutputs=%lld\n", static_cast<long long>(plugin.Call(kEffGetNumMidiInputChannels)),
                static_cast<long long>(plugin.Call(kEffGetNumMidiOutputChannels)));
    return 0;
}

/** The energy of a tone in a signal (Goertzel), for a rough pitch check. */
double ToneEnergy(const std::vector<float>& signal, double frequency, double rate)
{
    const double w = 2.0 * M_PI * frequency / rate;
    const double coefficient = 2.0 * std::cos(w);
    double s1 = 0.0;
    double s2 = 0.0;
    for (std::size_t i = 0; i < signal.size(); ++i)
    {
        // A Hann window keeps neighbouring tones apart.
        const double window =
            0.5 - 0.5 * std::cos(2.0 * M_PI * static_cast<double>(i) / static_cast<double>(signal.size()));
        const double s = static_cast<double>(signal[i]) * window + coefficient * s1 - s2;
        s2 = s1;
        s1 = s;
    }
    return (s1 * s1 + s2 * s2 - coefficient * s1 * s2) / static_cast<double>(signal.size());
}

void WriteWav(const std::string& file, const std::vector<std::vector<float>>& channels, double rate)
{
    const std::uint32_t frames = channels.empty() ? 0 : static_cast<std::uint32_t>(channels[0].size());
    const auto count = static_cast<std::uint16_t>(channels.size());
    std::vector<char> bytes;
    auto put = [&bytes](std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    };
    const std::uint32_t dataSize = frames * count * 4u;
    bytes.insert(bytes.end(), {'R', 'I', 'F', 'F'});
    put(36 + dataSize, 4);
    bytes.insert(bytes.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put(16, 4);
    put(3, 2); // IEEE float
    put(count, 2);
    put(static_cast<std::uint32_t>(rate), 4);
    put(static_cast<std::uint32_t>(rate) * count * 4u, 4);
    put(count * 4u, 2);
    put(32, 2);
    bytes.insert(bytes.end(), {'d', 'a', 't', 'a'});
    put(dataSize, 4);
    for (std::uint32_t f = 0; f < frames; ++f)
        for (const auto& channel : channels)
        {
            std::uint32_t raw = 0;
            std::memcpy(&raw, &channel[f], 4);
            put(raw, 4);
        }
    WriteFile(file, bytes.data(), bytes.size());
}

int Render(Plugin& plugin, const Options& options)
{
    if (options.out.empty())
        throw std::invalid_argument("render needs --out");
    ApplyChunkAndParams(plugin, options);
    plugin.Resume(options.rate, options.block);
    AEffect* effect = plugin.mEffect;
    const auto frames = static_cast<std::int64_t>(options.seconds * options.rate);
    std::vector<std::vector<float>> out(static_cast<std::size_t>(std::max(effect->numOutputs, 0)),
                                        std::vector<float>(static_cast<std::size_t>(frames), 0.0f));
    std::vector<std::vector<float>> in(static_cast<std::size_t>(std::max(effect->numInputs, 0)),
                                       std::vector<float>(static_cast<std::size_t>(options.block), 0.0f));
    std::vector<float*> inPointers;
    for (auto& channel : in)
        inPointers.push_back(channel.data());
    std::vector<float*> outPointers(out.size());

    // Note-ons and note-offs at their frames.
    struct Timed
    {
        std::int64_t frame;
        unsigned char status;
        unsigned char key;
        unsigned char velocity;
    };
    std::vector<Timed> timed;
    for (const Note& note : options.notes)
    {
        // To the nearest frame, as the VST3 host places them: a time written as frame / rate
        // comes back to its frame.
        const auto on = static_cast<std::int64_t>(std::llround(note.time * options.rate));
        const auto off = static_cast<std::int64_t>(std::llround((note.time + note.duration) * options.rate));
        timed.push_back({on, 0x90, static_cast<unsigned char>(note.key), static_cast<unsigned char>(note.velocity)});
        timed.push_back({off, 0x80, static_cast<unsigned char>(note.key), 0});
    }
    std::stable_sort(timed.begin(), timed.end(), [](const Timed& a, const Timed& b) { return a.frame < b.frame; });

    std::vector<VstMidiEvent> midi(timed.size());
    std::vector<char> eventBlock(sizeof(VstEvents) + sizeof(VstEvent*) * (timed.size() + 2));
    std::size_t next = 0;
    std::vector<std::pair<double, std::string>> chunksAt = options.chunksAt;
    std::stable_sort(chunksAt.begin(), chunksAt.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::size_t nextChunk = 0;
    std::vector<Options::TimedValue> paramsAt = options.paramsAt;
    std::stable_sort(paramsAt.begin(), paramsAt.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
    std::size_t nextValue = 0;
    std::mt19937 random(options.automateSeed);
    std::int64_t automated = 0;
    for (std::int64_t done = 0; done < frames;)
    {
        const std::int32_t count = static_cast<std::int32_t>(std::min<std::int64_t>(options.block, frames - done));
        while (nextChunk < chunksAt.size() &&
               static_cast<std::int64_t>(chunksAt[nextChunk].first * options.rate) <= done)
        {
            std::vector<char> chunk = ReadFile(chunksAt[nextChunk].second);
            const std::intptr_t accepted =
                plugin.Call(kEffSetChunk, 0, static_cast<std::intptr_t>(chunk.size()), chunk.data());
            std::printf("chunk\tloaded=%zu\taccepted=%lld\tat=%lld\n", chunk.size(), static_cast<long long>(accepted),
                        static_cast<long long>(done));
            ++nextChunk;
        }
        while (nextValue < paramsAt.size() &&
               static_cast<std::int64_t>(paramsAt[nextValue].time * options.rate) <= done)
        {
            effect->setParameter(effect, paramsAt[nextValue].index, paramsAt[nextValue].value);
            ++nextValue;
        }
        if (effect->numParams > 0 && static_cast<double>(done) < options.automateUntil * options.rate)
            for (std::int32_t change = 0; change < options.automateChanges; ++change)
            {
                const auto index = static_cast<std::int32_t>(random() % static_cast<std::uint32_t>(effect->numParams));
                // Now and then the ends of the range, else anywhere in it.
                const std::uint32_t kind = random() % 8;
                const float value = kind == 0   ? 0.0f
                                    : kind == 1 ? 1.0f
                                                : static_cast<float>(random() % 1000001) / 1000000.0f;
                effect->setParameter(effect, index, value);
                ++automated;
            }
        auto* events = reinterpret_cast<VstEvents*>(eventBlock.data());
        events->numEvents = 0;
        events->reserved = 0;
        while (next < timed.size() && timed[next].frame < done + count)
        {
            VstMidiEvent& event = midi[next];
            event = {};
            event.type = kMidiEventType;
            event.byteSize = sizeof(VstMidiEvent);
            event.deltaFrames = static_cast<std::int32_t>(std::max<std::int64_t>(0, timed[next].frame - done));
            event.midiData[0] = static_cast<char>(timed[next].status);
            event.midiData[1] = static_cast<char>(timed[next].key);
            event.midiData[2] = static_cast<char>(timed[next].velocity);
            EventPointers(*events)[events->numEvents++] = reinterpret_cast<VstEvent*>(&event);
            ++next;
        }
        if (events->numEvents > 0)
            plugin.Call(kEffProcessEvents, 0, 0, events);
        for (std::size_t c = 0; c < out.size(); ++c)
            outPointers[c] = out[c].data() + done;
        effect->processReplacing(effect, inPointers.data(), outPointers.data(), count);
        gHost.time.samplePos += count;
        gHost.time.ppqPos = gHost.time.samplePos / options.rate * 2.0;
        done += count;
    }
    plugin.Suspend();

    double peak = 0.0;
    double sum = 0.0;
    std::int64_t nonFinite = 0;
    for (const auto& channel : out)
        for (const float sample : channel)
        {
            if (!std::isfinite(sample))
            {
                ++nonFinite;
                continue;
            }
            peak = std::max(peak, static_cast<double>(std::fabs(sample)));
            sum += static_cast<double>(sample) * static_cast<double>(sample);
        }
    const double total = static_cast<double>(std::max<std::int64_t>(1, frames * static_cast<std::int64_t>(out.size())));
    const double rms = std::sqrt(sum / total);
    auto dB = [](double level) { return level > 0.0 ? 20.0 * std::log10(level) : -999.0; };

    // The chord's tones against the semitones between them, on the first output.
    double chord = 0.0;
    double between = 0.0;
    if (!out.empty() && !options.notes.empty())
    {
        std::vector<float> mono(out[0]);
        for (const Note& note : options.notes)
        {
            chord += ToneEnergy(mono, 440.0 * std::pow(2.0, (note.key - 69) / 12.0), options.rate);
            between += ToneEnergy(mono, 440.0 * std::pow(2.0, (note.key - 69 + 1) / 12.0), options.rate);
        }
    }
    WriteWav(options.out, out, options.rate);
    if (options.automateChanges > 0)
        std::printf("automate\tseed=%u\tchanges=%lld\n", options.automateSeed, static_cast<long long>(automated));
    std::printf("render\tframes=%lld\tchannels=%zu\tlatency=%d\tpeak_db=%.2f\trms_db=%.2f\tnonfinite=%lld\t"
                "tones_db=%.2f\tbetween_db=%.2f\tfile=%s\n",
                static_cast<long long>(frames), out.size(), effect->initialDelay, dB(peak), dB(rms),
                static_cast<long long>(nonFinite), 10.0 * std::log10(chord + 1e-30), 10.0 * std::log10(between + 1e-30),
                options.out.c_str());
    if (!options.chunkOut.empty())
        SaveChunk(plugin, options.chunkOut);
    return nonFinite == 0 ? 0 : 3;
}

int Query(Plugin& plugin, const Options& options)
{
    for (const std::string& request : options.vendor)
    {
        const auto parts = Split(request, ':');
        if (parts.size() < 2 || parts.size() > 3)
            throw std::invalid_argument("bad vendor request '" + request + "'");
        const auto index = static_cast<std::int32_t>(ParseInteger(parts[0]));
        const auto value = static_cast<std::intptr_t>(ParseInteger(parts[1]));
        const std::size_t size = parts.size() == 3 ? static_cast<std::size_t>(ParseInteger(parts[2])) : 0;
        // A record of `size` bytes, marked so that what the plug-in writes shows.
        std::vector<unsigned char> record(std::max<std::size_t>(size, 1), 0xEE);
        const std::intptr_t answer = plugin.Call(kEffVendorSpecific, index, value, size > 0 ? record.data() : nullptr);
        std::printf("vendor\tindex=0x%08x\tvalue=%lld\tanswer=%lld\tdata=%s\n", static_cast<unsigned>(index),
                    static_cast<long long>(value), static_cast<long long>(answer),
                    size > 0 ? Hex(record.data(), static_cast<std::intptr_t>(size)).c_str() : "");
    }
    for (const std::string& text : options.canDo)
    {
        std::vector<char> copy(text.begin(), text.end());
        copy.push_back('\0');
        std::printf("can-do\ttext=%s\tanswer=%lld\n", text.c_str(),
                    static_cast<long long>(plugin.Call(kEffCanDo, 0, 0, copy.data())));
    }
    for (const std::int32_t index : options.labels)
        std::printf("label\tindex=%d\tname=%s\tlabel=%s\n", index, plugin.Text(kEffGetParamName, index).c_str(),
                    plugin.Text(kEffGetParamLabel, index).c_str());
    return 0;
}

/** A desktop's window manager has made its atoms long before any plug-in loads; a bare X
    server (xvfb-run) has not, and a toolkit that only looks them up would get none. */
/** The host's connection stays open from here on: a server whose last client leaves
    starts afresh, without them. */
Display* OpenDisplayWithWindowManagerAtoms()
{
    Display* display = ::XOpenDisplay(nullptr);
    if (display == nullptr)
        throw std::runtime_error("no X display");
    for (const char* name : {"WM_PROTOCOLS", "WM_TAKE_FOCUS", "WM_DELETE_WINDOW", "_NET_WM_PING", "WM_CHANGE_STATE",
                             "WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN"})
        ::XInternAtom(display, name, False);
    ::XSync(display, False);
    return display;
}

int Editor(Plugin& plugin, const Options& options, Display* display)
{
    if ((plugin.mEffect->flags & kFlagHasEditor) == 0)
    {
        std::printf("editor\tnone\n");
        return 4;
    }
    ERect* rect = nullptr;
    plugin.Call(kEffEditGetRect, 0, 0, &rect);
    int width = rect != nullptr ? rect->right - rect->left : 0;
    int height = rect != nullptr ? rect->bottom - rect->top : 0;
    std::printf("editor\trect=%dx%d\n", width, height);
    const Window window =
        ::XCreateSimpleWindow(display, DefaultRootWindow(display), 0, 0, static_cast<unsigned>(std::max(width, 64)),
                              static_cast<unsigned>(std::max(height, 64)), 0, 0, 0);
    ::XMapWindow(display, window);
    ::XSync(display, False);
    const std::intptr_t opened =
        plugin.Call(kEffEditOpen, 0, 0, reinterpret_cast<void*>(static_cast<std::uintptr_t>(window)));
    std::printf("editor\topened=%lld\n", static_cast<long long>(opened));
    std::fflush(stdout);
    const auto end =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(static_cast<int>(options.wait * 1000));
    while (std::chrono::steady_clock::now() < end)
    {
        while (::XPending(display) > 0)
        {
            XEvent event;
            ::XNextEvent(display, &event);
        }
        plugin.Call(kEffEditIdle);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    plugin.Call(kEffEditClose);
    ::XDestroyWindow(display, window);
    ::XCloseDisplay(display);
    std::printf("editor\tclosed\tvendor_calls=%d\tsize=%dx%d\n", gHost.vendorCalls, gHost.windowWidth,
                gHost.windowHeight);
    return opened != 0 ? 0 : 3;
}

/** `close`: the effect (and a VST3 instance of the same module) closed while the
    plug-in's message thread is held in this host's callback, in the middle of
    delivering a note's values; then the exit handlers run (main returns). */
int Close(const std::vector<std::string>& args)
{
    int busyMs = 800;
    std::string vst3Order;
    bool unload = false;
    bool leaveOpen = false;
    for (std::size_t i = 2; i < args.size(); ++i)
    {
        if (args[i] == "--unload")
            unload = true;
        else if (args[i] == "--leave-open")
            leaveOpen = true;
        else if (args[i] == "--busy-ms" && i + 1 < args.size())
            busyMs = static_cast<int>(ParseInteger(args[++i]));
        else if (args[i] == "--vst3" && i + 1 < args.size() &&
                 (args[i + 1] == "vst2-first" || args[i + 1] == "vst3-first"))
            vst3Order = args[++i];
        else
            throw std::invalid_argument("unknown or incomplete close option: '" + args[i] + "'");
    }
    auto plugin = std::make_unique<Plugin>(args[1]);
    void* library = plugin->Library();
    std::unique_ptr<Vst3Companion> vst3;
    if (!vst3Order.empty())
        vst3 = std::make_unique<Vst3Companion>(library);
    constexpr double kRate = 48000.0;
    constexpr std::int32_t kBlock = 512;
    plugin->Resume(kRate, kBlock);
    AEffect* effect = plugin->mEffect;
    std::vector<std::vector<float>> out(static_cast<std::size_t>(std::max(effect->numOutputs, 0)),
                                        std::vector<float>(kBlock, 0.0f));
    std::vector<float*> outPointers;
    for (auto& channel : out)
        outPointers.push_back(channel.data());
    std::vector<float> silence(kBlock, 0.0f);
    std::vector<float*> inPointers(static_cast<std::size_t>(std::max(effect->numInputs, 0)), silence.data());
    auto play = [&](int key, int blocks) {
        VstMidiEvent event = {};
        event.type = kMidiEventType;
        event.byteSize = sizeof(VstMidiEvent);
        event.midiData[0] = static_cast<char>(0x90);
        event.midiData[1] = static_cast<char>(key);
        event.midiData[2] = 100;
        std::vector<char> block(sizeof(VstEvents) + 2 * sizeof(VstEvent*));
        auto* events = reinterpret_cast<VstEvents*>(block.data());
        events->numEvents = 1;
        EventPointers(*events)[0] = reinterpret_cast<VstEvent*>(&event);
        plugin->Call(kEffProcessEvents, 0, 0, events);
        for (int b = 0; b < blocks; ++b)
        {
            effect->processReplacing(effect, inPointers.data(), outPointers.data(), kBlock);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    };
    play(60, 20);
    // The next note's values reach the message thread, which calls the host on their way.
    gBusy.busyMs = busyMs;
    const auto armed = std::chrono::steady_clock::now();
    for (int key = 62; !gBusy.entered && key < 100; key += 2)
    {
        play(key, 10);
        if (std::chrono::steady_clock::now() - armed > std::chrono::seconds(20))
            break;
    }
    if (!gBusy.entered)
    {
        std::fprintf(stderr, "orvella-vst2host: the message thread never called the host\n");
        return 3;
    }
    if (leaveOpen)
    {
        // As a host that exits without closing: the effect (and the VST3 instance) stay open.
        std::printf("close\tbusy_ms=%d\tleft_open=1\n", busyMs);
        vst3.release();
        plugin.release();
        return 0;
    }
    const auto closing = std::chrono::steady_clock::now();
    auto closeVst3 = [&] {
        if (vst3 == nullptr)
            return;
        vst3->CloseInstance();
        vst3->ReleaseFactory();
    };
    if (vst3Order == "vst3-first")
        closeVst3();
    plugin->Close();
    if (vst3Order == "vst2-first")
        closeVst3();
    const auto closed = std::chrono::steady_clock::now();
    std::printf("close\tbusy_ms=%d\tclose_ms=%lld\tstill_busy=%d\tvst3=%s\n", busyMs,
                static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(closed - closing).count()),
                gBusy.left ? 0 : 1, vst3Order.empty() ? "none" : vst3Order.c_str());
    vst3.reset();
    plugin.reset();
    if (unload)
        ::dlclose(library);
    // Returning from main runs the process's exit handlers, the module's static
    // objects' destructors among them.
    return 0;
}

int Run(const std::vector<std::string>& args)
{
    if (args.size() < 2)
    {
        PrintUsage();
        return 2;
    }
    const std::string& command = args[0];
    const bool withFile = command == "chunk-save";
    if (withFile && args.size() < 3)
    {
        PrintUsage();
        return 2;
    }
    if (command == "render")
    {
        // Several renders, each of a fresh effect, between "--then"s: one process
        // loads the module once for them all. Every render's options are read
        // before the first render starts; the status is the first failed one's.
        std::vector<Options> renders;
        std::vector<std::string> group(args.begin(), args.begin() + 2);
        for (std::size_t i = 2; i <= args.size(); ++i)
        {
            if (i < args.size() && args[i] != "--then")
            {
                group.push_back(args[i]);
                continue;
            }
            renders.push_back(ParseOptions(group, 2));
            group.resize(2);
        }
        int status = 0;
        for (const Options& options : renders)
        {
            gHost.offline = options.offline;
            Plugin plugin(args[1]);
            const int rendered = Render(plugin, options);
            if (status == 0)
                status = rendered;
        }
        return status;
    }
    if (command == "close")
        return Close(args);
    const Options options = ParseOptions(args, withFile ? 3 : 2);
    Display* display = command == "editor" ? OpenDisplayWithWindowManagerAtoms() : nullptr;
    Plugin plugin(args[1]);
    if (command == "info")
        return Info(plugin);
    if (command == "params")
    {
        ApplyChunkAndParams(plugin, options);
        PrintParams(plugin);
        return 0;
    }
    if (command == "chunk-save")
    {
        ApplyChunkAndParams(plugin, options);
        SaveChunk(plugin, args[2]);
        return 0;
    }
    if (command == "restore")
        return Restore(plugin, options);
    if (command == "query")
        return Query(plugin, options);
    if (command == "editor")
        return Editor(plugin, options, display);
    PrintUsage();
    return 2;
}
} // namespace

int main(int argc, char** argv)
{
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    try
    {
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    }
    catch (const std::exception& error)
    {
        std::fprintf(stderr, "orvella-vst2host: %s\n", error.what());
        return 1;
    }
}
