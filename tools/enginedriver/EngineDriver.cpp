// orvella-enginedriver: loads a processor library by path and drives it the
// way the plug-in does, without a plug-in host.
//
//   orvella-enginedriver info <lib>
//   orvella-enginedriver params <lib>
//   orvella-enginedriver render <lib> --rate R --seconds S [--set id=value ...]
//                        [--note time:key:vel:dur ...] --out file.wav

#include "EngineHost.h"
#include "OfflineRender.h"
#include "WavWriter.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{
using namespace Quilvane::EngineDriver;

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
/** Sample rates are whole Hz, as a WAV file stores them. */
constexpr long kMaxRate = 10000000;

/** Rates whose slice size `info` shows; the last lies below every processor's
    range and shows the refusal. */
constexpr float kInfoRates[] = {44100.0f, 48000.0f, 384000.0f, 22050.0f};

const char* const kUsage = "usage:\n"
                           "  orvella-enginedriver info <lib>\n"
                           "  orvella-enginedriver params <lib>\n"
                           "  orvella-enginedriver render <lib> --rate R --seconds S [--set id=value ...]\n"
                           "                       [--note time:key:vel:dur ...] --out file.wav\n";

int Usage(const std::string& problem)
{
    if (!problem.empty())
        std::fprintf(stderr, "orvella-enginedriver: %s\n", problem.c_str());
    std::fputs(kUsage, stderr);
    return kExitUsage;
}

int Failure(const std::string& problem)
{
    std::fprintf(stderr, "orvella-enginedriver: %s\n", problem.c_str());
    return kExitFailure;
}

/** A whole text as a finite number. */
bool ParseNumber(const std::string& text, double& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return errno == 0 && end == text.c_str() + text.size() && std::isfinite(value);
}

/** A whole text as an integer within [minimum, maximum]. */
bool ParseInteger(const std::string& text, long minimum, long maximum, long& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtol(text.c_str(), &end, 10);
    return errno == 0 && end == text.c_str() + text.size() && value >= minimum && value <= maximum;
}

/** The parts of `text` between `separator`s. */
std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start))
    {
        parts.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

/** "id=value": an id of the processor and a normalised value from 0 to 1. */
bool ParseSet(const std::string& text, uint32_t parameterCount, ParameterRequest& parameter)
{
    const std::vector<std::string> parts = Split(text, '=');
    long id = 0;
    double value = 0.0;
    if (parts.size() != 2 || !ParseInteger(parts[0], 0, long(parameterCount) - 1, id) ||
        !ParseNumber(parts[1], value) || value < 0.0 || value > 1.0)
        return false;
    parameter = ParameterRequest{static_cast<uint32_t>(id), static_cast<float>(value)};
    return true;
}

/** "time:key:vel:dur": seconds from the start, MIDI key 0-127, velocity
    1-127, length in seconds above 0. */
bool ParseNote(const std::string& text, NoteRequest& note)
{
    const std::vector<std::string> parts = Split(text, ':');
    long key = 0;
    long velocity = 0;
    if (parts.size() != 4 || !ParseNumber(parts[0], note.seconds) || note.seconds < 0.0 ||
        !ParseInteger(parts[1], 0, 127, key) || !ParseInteger(parts[2], 1, 127, velocity) ||
        !ParseNumber(parts[3], note.duration) || note.duration <= 0.0)
        return false;
    note.key = static_cast<uint8_t>(key);
    note.velocity = static_cast<uint8_t>(velocity);
    return true;
}

/** Loads the library and creates an initialised processor. */
bool OpenProcessor(EngineHost& host, const std::string& library)
{
    if (!host.Load(library) || !host.CreateProcessor())
    {
        Failure(host.GetError());
        return false;
    }
    return true;
}

int Info(const std::string& library)
{
    EngineHost host;
    if (!OpenProcessor(host, library))
        return kExitFailure;
    const Quilvane::Processor::Info_V6& info = host.GetInfo();
    std::printf("library: %s\n", library.c_str());
    std::printf("version: %s\n", host.GetVersion().c_str());
    std::printf("vendor: %s\n", host.GetVendor().c_str());
    std::printf("product: %s\n", host.GetProductName().c_str());
    std::printf("factory level: %d\n", host.GetFactoryLevel());
    std::printf("processor level: %u\n", host.GetProcessorLevel());
    std::printf("parameter count: %u\n", host.GetParameterCount());
    std::printf("outputs: %d, auxiliary buffers: %d\n", info.outputCount, info.auxiliaryCount);
    std::printf("sample rates: %g to %g Hz\n", info.minSampleRate, info.maxSampleRate);
    for (const float rate : kInfoRates)
    {
        if (host.AcceptsSampleRate(rate))
            std::printf("slice size at %g Hz: %u\n", rate, host.GetSliceSize(rate));
        else
            std::printf("slice size at %g Hz: refused\n", rate);
    }
    return EXIT_SUCCESS;
}

int Params(const std::string& library)
{
    EngineHost host;
    if (!OpenProcessor(host, library))
        return kExitFailure;
    for (const ParameterDescription& parameter : host.GetParameters())
    {
        if (parameter.isData)
            std::printf("%u\t%s\tdata %lld bytes\n", parameter.id, parameter.name.c_str(),
                        static_cast<long long>(parameter.dataSize));
        else
            std::printf("%u\t%s\t%g..%g\n", parameter.id, parameter.name.c_str(), parameter.minimum, parameter.maximum);
    }
    return EXIT_SUCCESS;
}

int Render(const std::string& library, const std::vector<std::string>& options)
{
    long rate = 0;
    std::string out;
    RenderRequest request;
    request.seconds = -1.0;
    std::vector<std::string> sets;
    for (size_t i = 0; i < options.size(); ++i)
    {
        const std::string& option = options[i];
        if (i + 1 == options.size())
            return Usage(option + " needs a value");
        const std::string& value = options[++i];
        if (option == "--rate")
        {
            if (!ParseInteger(value, 1, kMaxRate, rate))
                return Usage("bad rate " + value + " (whole Hz)");
        }
        else if (option == "--seconds")
        {
            if (!ParseNumber(value, request.seconds) || request.seconds < 0.0)
                return Usage("bad length " + value);
        }
        else if (option == "--out")
            out = value;
        else if (option == "--set")
            sets.push_back(value); // checked against the processor's ids below
        else if (option == "--note")
        {
            NoteRequest note;
            if (!ParseNote(value, note))
                return Usage("bad note " + value + " (time:key:vel:dur)");
            request.notes.push_back(note);
        }
        else
            return Usage("unknown option " + option);
    }
    if (rate <= 0 || request.seconds < 0.0 || out.empty())
        return Usage("render needs --rate, --seconds and --out");

    EngineHost host;
    if (!OpenProcessor(host, library))
        return kExitFailure;
    for (const std::string& set : sets)
    {
        ParameterRequest parameter;
        if (!ParseSet(set, host.GetParameterCount(), parameter))
            return Usage("bad parameter value " + set + " (id below " + std::to_string(host.GetParameterCount()) +
                         "=value from 0 to 1)");
        request.parameters.push_back(parameter);
    }
    if (!host.Prepare(static_cast<float>(rate)))
        return Failure(host.GetError());

    OfflineRender render(host, request);
    if (!render.Run())
        return Failure("the processor refused a slice");
    std::string error;
    if (!WriteFloatWav(out, render.GetInterleaved(), host.GetOutputCount(), static_cast<uint32_t>(rate), error))
        return Failure(error);
    std::printf("rendered %llu frames in %llu slices of %u frames to %s\n",
                static_cast<unsigned long long>(render.GetFrameCount()),
                static_cast<unsigned long long>(render.GetSliceCount()), host.GetPreparedSliceSize(), out.c_str());
    return EXIT_SUCCESS;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage("");
    const std::string command = argv[1];
    const std::string library = argv[2];
    const std::vector<std::string> options(argv + 3, argv + argc);
    if (command == "info" && options.empty())
        return Info(library);
    if (command == "params" && options.empty())
        return Params(library);
    if (command == "render")
        return Render(library, options);
    return Usage("unknown command " + command);
}
