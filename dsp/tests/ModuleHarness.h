#pragma once
// Runs one engine module on its own, as a parent would: parameters set,
// prepared at a sample rate, then driven block by block through its control
// and audio passes. The output channels come back as float vectors, which
// can be written to WAV files for listening or for sox/soxi, and measured
// with the small analysis helpers below (level, pitch, spectrum).

#include "framework/AlignedAllocator.h"
#include "framework/Module.h"
#include "framework/ProcessContext.h"
#include "framework/UnitModule.h"

#include "../../basictools/tests/ExternalTool.h"
#include "../../basictools/tests/Fft.h"
#include "../../basictools/tests/ScratchFolder.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <unistd.h>
#include <vector>

namespace harness
{
using Quilvane::dsp::Module;
using Quilvane::dsp::ProcessContext;

/** The sample rate most tests run the engine at. */
constexpr float kRate = 48000.0f;
constexpr double kPi = 3.14159265358979323846;

/** The name a module (or processor) gives one of its parameter indices. */
template <class M>
std::string NameOf(M& module, std::uint32_t index)
{
    std::string name;
    module.GetParameterName(index, name);
    return name;
}

/** One parameter to set before the first block: a plain value (hertz,
    seconds, steps...) by default, or a normalised position. Plain values
    need a UnitModule; on other modules the value is set as a position. */
struct Param
{
    std::uint32_t index = 0;
    float value = 0.0f;
    bool isPosition = false;
};

/** A plain-value setting. */
inline Param Value(std::uint32_t index, float value)
{
    return {index, value, false};
}
/** A position setting. */
inline Param Position(std::uint32_t index, float position)
{
    return {index, position, true};
}

/** Sets one parameter as the host or a parent would. */
inline void Apply(Module& module, const Param& param)
{
    if (!param.isPosition)
        if (auto* unit = dynamic_cast<Quilvane::dsp::UnitModule*>(&module))
        {
            unit->SetParameterValue(param.index, param.value);
            return;
        }
    module.SetParameter(param.index, param.value);
}

/** One input channel fed to the module: a whole signal (shorter signals are
    padded with their last sample), marked as carrying modulation or not. */
struct InputSignal
{
    std::vector<float> samples;
    bool live = true;
};

/** How to run the module. */
struct RenderSpec
{
    std::uint32_t frames = 48000;
    float sampleRate = 48000.0f;
    /** Frames per block; rounded up to a multiple of 4 (the engine's rule). */
    std::uint32_t blockSize = 64;
    /** Input channels, from channel 0; missing ones get null buffers. */
    std::vector<InputSignal> inputs;
    /** Called before each block with the first frame of that block, to change
        parameters or trigger events mid-render. */
    std::function<void(Module&, std::uint32_t)> beforeBlock;
    /** Prepare the module (ending in a hard reset) before the first block. */
    bool prepare = true;
    /** When set, the frames of the block starting at a frame (at most
        `blockSize`, rounded up to a multiple of 4 as it is). */
    std::function<std::uint32_t(std::uint32_t)> blockAt;
};

/** The module's output channels, `frames` samples each. */
struct Rendered
{
    float sampleRate = 48000.0f;
    std::vector<std::vector<float>> channels;
    /** Blocks whose control pass said no (outputs were zero-filled). */
    std::uint32_t skippedBlocks = 0;

    const std::vector<float>& operator[](std::size_t channel) const { return channels[channel]; }
};

/** A channel buffer as the engine hands it out: 16-byte aligned, one marker
    float before the first sample. */
class Buffer
{
public:
    explicit Buffer(std::uint32_t frames) : mStorage(frames + 4, 0.0f) {}
    float* Data() { return mStorage.data() + 4; }
    void SetLive(bool live) { mStorage[3] = live ? Quilvane::dsp::kLiveMarker : 0.0f; }

private:
    Quilvane::dsp::AlignedFloatVector mStorage;
};

/** Sets the parameters, prepares the module (unless told not to) and runs it
    for setup.frames frames in blocks; answers its output channels. */
inline Rendered Render(Module& module, const std::vector<Param>& params, const RenderSpec& setup)
{
    const std::uint32_t block = std::max<std::uint32_t>(4, (setup.blockSize + 3) / 4 * 4);
    if (setup.prepare)
        module.Prepare(block, setup.sampleRate);
    for (const Param& param : params)
        Apply(module, param);

    const std::uint32_t inCount = std::max<std::uint32_t>(module.numInputs, std::uint32_t(setup.inputs.size()));
    std::vector<Buffer> inBuffers(inCount, Buffer(block));
    std::vector<Buffer> outBuffers(module.numOutputs, Buffer(block));
    std::vector<float*> inTable(inCount, nullptr);
    std::vector<float*> outTable(module.numOutputs, nullptr);
    for (std::uint32_t c = 0; c < inCount; ++c)
        if (c < setup.inputs.size())
        {
            inTable[c] = inBuffers[c].Data();
            inBuffers[c].SetLive(setup.inputs[c].live);
        }
    for (std::uint32_t c = 0; c < module.numOutputs; ++c)
        outTable[c] = outBuffers[c].Data();

    Rendered result;
    result.sampleRate = setup.sampleRate;
    result.channels.assign(module.numOutputs, std::vector<float>(setup.frames, 0.0f));

    ProcessContext context;
    context.inputs = inTable.data();
    context.inputCount = std::min<std::uint32_t>(inCount, module.numInputs);
    context.outputs = outTable.data();
    context.outputCount = module.numOutputs;

    std::uint32_t count = 0;
    for (std::uint32_t start = 0; start < setup.frames; start += count)
    {
        const std::uint32_t asked = setup.blockAt ? (setup.blockAt(start) + 3) / 4 * 4 : block;
        count = std::min({std::max<std::uint32_t>(asked, 4), block, setup.frames - start});
        context.frameCount = (count + 3) / 4 * 4;
        for (std::uint32_t c = 0; c < setup.inputs.size() && c < inCount; ++c)
        {
            const std::vector<float>& source = setup.inputs[c].samples;
            float* target = inBuffers[c].Data();
            for (std::uint32_t i = 0; i < context.frameCount; ++i)
            {
                const std::size_t at = std::size_t(start) + i;
                target[i] = source.empty() ? 0.0f : source[std::min(at, source.size() - 1)];
            }
        }
        for (std::uint32_t c = 0; c < module.numOutputs; ++c)
            std::fill(outTable[c], outTable[c] + block, 0.0f);
        if (setup.beforeBlock)
            setup.beforeBlock(module, start);
        if (!Quilvane::dsp::RunModule(module, context))
            ++result.skippedBlocks;
        for (std::uint32_t c = 0; c < module.numOutputs; ++c)
            std::copy(outTable[c], outTable[c] + count, result.channels[c].begin() + start);
    }
    return result;
}

/** Render with the frame count and rate only. */
inline Rendered Render(Module& module, const std::vector<Param>& params, std::uint32_t frames,
                       float sampleRate = 48000.0f, std::uint32_t blockSize = 64)
{
    RenderSpec setup;
    setup.frames = frames;
    setup.sampleRate = sampleRate;
    setup.blockSize = blockSize;
    return Render(module, params, setup);
}

// ---------------------------------------------------------------- files

/** The scratch folder of this test process (testsupport::ScratchRoot). */
inline std::string ScratchFolder()
{
    return testsupport::ScratchRoot();
}

/** Writes the channels (equal lengths) as a 32-bit float WAV file; false when
    the file cannot be written. */
inline bool WriteWav(const std::string& path, const std::vector<std::vector<float>>& channels, float sampleRate)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr)
        return false;
    const std::uint32_t channelCount = std::uint32_t(channels.size());
    const std::uint32_t frames = channels.empty() ? 0 : std::uint32_t(channels[0].size());
    const std::uint32_t dataBytes = frames * channelCount * 4;
    const std::uint32_t rate = std::uint32_t(std::lround(sampleRate));
    auto u32 = [&](std::uint32_t v) {
        const unsigned char b[4] = {std::uint8_t(v), std::uint8_t(v >> 8), std::uint8_t(v >> 16),
                                    std::uint8_t(v >> 24)};
        std::fwrite(b, 1, 4, file);
    };
    auto u16 = [&](std::uint16_t v) {
        const unsigned char b[2] = {std::uint8_t(v), std::uint8_t(v >> 8)};
        std::fwrite(b, 1, 2, file);
    };
    std::fwrite("RIFF", 1, 4, file);
    u32(4 + 8 + 18 + 8 + 4 + 8 + dataBytes);
    std::fwrite("WAVE", 1, 4, file);
    std::fwrite("fmt ", 1, 4, file);
    u32(18);
    u16(3); // IEEE float
    u16(std::uint16_t(channelCount));
    u32(rate);
    u32(rate * channelCount * 4);
    u16(std::uint16_t(channelCount * 4));
    u16(32);
    u16(0);
    // Non-PCM formats carry a fact chunk with the frame count.
    std::fwrite("fact", 1, 4, file);
    u32(4);
    u32(frames);
    std::fwrite("data", 1, 4, file);
    u32(dataBytes);
    for (std::uint32_t i = 0; i < frames; ++i)
        for (const std::vector<float>& channel : channels)
        {
            std::uint32_t bits;
            std::memcpy(&bits, &channel[i], 4);
            u32(bits);
        }
    const bool ok = std::ferror(file) == 0;
    return std::fclose(file) == 0 && ok;
}

inline bool WriteWav(const std::string& path, const Rendered& rendered)
{
    return WriteWav(path, rendered.channels, rendered.sampleRate);
}

/** Runs a shell command and answers its standard output ("" when it fails). */
inline std::string CommandOutput(const std::string& command)
{
    std::string text;
    if (std::FILE* pipe = ::popen((command + " 2>&1").c_str(), "r"))
    {
        char chunk[512];
        while (std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe))
            text.append(chunk, n);
        ::pclose(pipe);
    }
    return text;
}

/** True when a command-line tool a check uses is on the PATH (under CI a missing one fails the test). */
using testsupport::ToolToCheckWith;

// ---------------------------------------------------------------- analysis

/** Root mean square of samples [from, from + count) (to the end by default). */
inline double Rms(const std::vector<float>& x, std::size_t from = 0, std::size_t count = SIZE_MAX)
{
    const std::size_t end = count == SIZE_MAX ? x.size() : std::min(x.size(), from + count);
    if (from >= end)
        return 0.0;
    double sum = 0.0;
    for (std::size_t i = from; i < end; ++i)
        sum += double(x[i]) * x[i];
    return std::sqrt(sum / double(end - from));
}

/** Largest difference between neighbouring samples in [from, to). */
inline double MaxStep(const std::vector<float>& x, std::size_t from, std::size_t to)
{
    double step = 0.0;
    for (std::size_t i = std::max<std::size_t>(from, 1); i < std::min(to, x.size()); ++i)
        step = std::max(step, std::fabs(double(x[i]) - double(x[i - 1])));
    return step;
}

/** Largest magnitude of the samples. */
inline double Peak(const std::vector<float>& x, std::size_t from = 0, std::size_t count = SIZE_MAX)
{
    const std::size_t end = count == SIZE_MAX ? x.size() : std::min(x.size(), from + count);
    double peak = 0.0;
    for (std::size_t i = from; i < end; ++i)
        peak = std::max(peak, double(std::fabs(x[i])));
    return peak;
}

/** Mean of the samples. */
inline double Mean(const std::vector<float>& x, std::size_t from = 0, std::size_t count = SIZE_MAX)
{
    const std::size_t end = count == SIZE_MAX ? x.size() : std::min(x.size(), from + count);
    double sum = 0.0;
    for (std::size_t i = from; i < end; ++i)
        sum += x[i];
    return from < end ? sum / double(end - from) : 0.0;
}

/** True when every sample is finite. */
inline bool AllFinite(const std::vector<float>& x)
{
    return std::all_of(x.begin(), x.end(), [](float v) { return std::isfinite(v); });
}

/** The frequency from upward crossings of the mean, interpolated between
    samples: (crossings - 1) periods over the span from first to last. 0 with
    fewer than two crossings. */
inline double ZeroCrossingFrequency(const std::vector<float>& x, double sampleRate, std::size_t from = 0)
{
    const double mean = Mean(x, from);
    double first = -1.0;
    double last = -1.0;
    int crossings = 0;
    for (std::size_t i = from + 1; i < x.size(); ++i)
    {
        const double a = x[i - 1] - mean;
        const double b = x[i] - mean;
        if (a < 0.0 && b >= 0.0)
        {
            const double at = double(i - 1) + a / (a - b);
            if (crossings == 0)
                first = at;
            last = at;
            ++crossings;
        }
    }
    return crossings < 2 ? 0.0 : sampleRate * double(crossings - 1) / (last - first);
}

/** Hann window value for sample i of n. */
inline double Hann(std::size_t i, std::size_t n)
{
    return 0.5 - 0.5 * std::cos(2.0 * M_PI * double(i) / double(n));
}

/** The amplitude of a sinusoid at `frequency` in samples [from, from + count),
    Hann-windowed and scaled so a full-scale sine at that frequency reads 1. */
inline double DftMagnitude(const std::vector<float>& x, double frequency, double sampleRate, std::size_t from = 0,
                           std::size_t count = SIZE_MAX)
{
    const std::size_t end = count == SIZE_MAX ? x.size() : std::min(x.size(), from + count);
    const std::size_t n = end > from ? end - from : 0;
    std::complex<double> sum = 0.0;
    double windowSum = 0.0;
    const double w = 2.0 * M_PI * frequency / sampleRate;
    for (std::size_t i = 0; i < n; ++i)
    {
        const double window = Hann(i, n);
        windowSum += window;
        sum += window * double(x[from + i]) * std::polar(1.0, -w * double(i));
    }
    return windowSum > 0.0 ? 2.0 * std::abs(sum) / windowSum : 0.0;
}

/** DftMagnitude at each of several frequencies. */
inline std::vector<double> DftMagnitudes(const std::vector<float>& x, const std::vector<double>& frequencies,
                                         double sampleRate, std::size_t from = 0, std::size_t count = SIZE_MAX)
{
    std::vector<double> magnitudes;
    for (double frequency : frequencies)
        magnitudes.push_back(DftMagnitude(x, frequency, sampleRate, from, count));
    return magnitudes;
}

using testsupport::Fft;

/** A Hann-windowed power spectrum of `size` samples (a power of two) from
    `from`: bin k (0..size/2) is at k * sampleRate / size hertz and holds
    |X|^2, scaled so a full-scale sine on a bin centre sums (over its main
    lobe) to about 0.5, its mean square. */
struct Spectrum
{
    double binHz = 0.0;
    std::vector<double> power;

    /** The bin nearest a frequency. */
    std::size_t Bin(double hz) const { return std::min(power.size() - 1, std::size_t(std::lround(hz / binHz))); }
    /** Summed power of the bins whose centres lie in [lowHz, highHz). */
    double Band(double lowHz, double highHz) const
    {
        double sum = 0.0;
        for (std::size_t k = 0; k < power.size(); ++k)
        {
            const double hz = double(k) * binHz;
            if (hz >= lowHz && hz < highHz)
                sum += power[k];
        }
        return sum;
    }
    /** The bin with the most power at or above `fromHz`. */
    std::size_t PeakBin(double fromHz = 0.0) const
    {
        std::size_t best = Bin(fromHz);
        for (std::size_t k = best; k < power.size(); ++k)
            if (power[k] > power[best])
                best = k;
        return best;
    }
};

inline Spectrum PowerSpectrum(const std::vector<float>& x, double sampleRate, std::size_t size, std::size_t from = 0)
{
    std::vector<std::complex<double>> a(size);
    double windowPower = 0.0;
    for (std::size_t i = 0; i < size; ++i)
    {
        const double window = Hann(i, size);
        windowPower += window * window;
        a[i] = from + i < x.size() ? window * double(x[from + i]) : 0.0;
    }
    Fft(a);
    Spectrum spectrum;
    spectrum.binHz = sampleRate / double(size);
    spectrum.power.resize(size / 2 + 1);
    for (std::size_t k = 0; k <= size / 2; ++k)
        spectrum.power[k] = (k == 0 || k == size / 2 ? 1.0 : 2.0) * std::norm(a[k]) / (windowPower * double(size));
    return spectrum;
}

/** The power spectrum averaged over consecutive segments of `size` samples
    (Welch's method without overlap): a steadier picture of noise. */
inline Spectrum AveragedSpectrum(const std::vector<float>& x, double sampleRate, std::size_t size, std::size_t from = 0)
{
    Spectrum sum;
    std::size_t segments = 0;
    for (std::size_t start = from; start + size <= x.size(); start += size, ++segments)
    {
        Spectrum one = PowerSpectrum(x, sampleRate, size, start);
        if (sum.power.empty())
            sum = one;
        else
            for (std::size_t k = 0; k < sum.power.size(); ++k)
                sum.power[k] += one.power[k];
    }
    for (double& p : sum.power)
        p /= double(std::max<std::size_t>(1, segments));
    return sum;
}

/** Decibels of a power ratio. */
inline double PowerDb(double ratio)
{
    return 10.0 * std::log10(std::max(ratio, 1e-300));
}
} // namespace harness
