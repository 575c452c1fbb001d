#include "BandLimitFingerprint.h"

#include "oscillators/WavetableBandLimit.h"

#include <cstdio>
#include <vector>

#if defined(__GLIBC__)
#include <gnu/libc-version.h>
#endif

namespace
{
/** FNV-1a over `size` bytes, from `hash`. */
std::uint64_t FingerprintHash(const void* data, std::size_t size, std::uint64_t hash = 14695981039346656037ull)
{
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i)
        hash = (hash ^ bytes[i]) * 1099511628211ull;
    return hash;
}

std::string Hex(std::uint64_t value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(value));
    return text;
}
} // namespace

std::string Quilvane::dsp::BandLimitMachine()
{
    std::string text;
#if defined(__x86_64__) || defined(__i386__)
    text = "x86";
    __builtin_cpu_init();
    if (__builtin_cpu_supports("sse2"))
        text += " sse2";
    if (__builtin_cpu_supports("avx"))
        text += " avx";
    if (__builtin_cpu_supports("avx2"))
        text += " avx2";
    if (__builtin_cpu_supports("fma"))
        text += " fma";
    if (__builtin_cpu_supports("fma4"))
        text += " fma4";
#else
    text = "not x86";
#endif
#if defined(__GLIBC__)
    text += std::string(", glibc ") + gnu_get_libc_version();
#endif
    return text;
}

std::string Quilvane::dsp::BandLimitDependencies(const float* frames, std::size_t count)
{
    // The set-ups band-limiting itself makes, so the same plans of the
    // layer's registry (FFTW's choice of code on this CPU, its twiddles).
    BandLimitFFTs ffts;
    PrepareBandLimitFFTs(ffts);
    std::string text;
    for (std::uint32_t k = 0; k < ffts.ffts.size(); ++k)
    {
        const RealFFT& fft = ffts.ffts[k];
        const std::uint32_t n = fft.Length();
        std::vector<float> data(n + 2u, 0.0f);
        std::uint32_t state = 12345u;
        for (std::uint32_t i = 0; i < n; ++i)
        {
            state = state * 1664525u + 1013904223u;
            data[i] = static_cast<float>(static_cast<std::int32_t>(state)) * (1.0f / 2147483648.0f);
        }
        fft.ForwardInPlace(data.data());
        const std::uint64_t forward = FingerprintHash(data.data(), data.size() * sizeof(float));
        fft.InverseInPlace(data.data());
        const std::uint64_t inverse = FingerprintHash(data.data(), n * sizeof(float));
        text += "level " + std::to_string(k + 1) + ", " + std::to_string(n) + " points: forward " + Hex(forward) +
                ", inverse " + Hex(inverse) + "\n";
    }
    return text + "frames " + std::to_string(count) +
           " floats: " + Hex(FingerprintHash(frames, count * sizeof(float))) + "\n";
}

std::uint64_t Quilvane::dsp::BandLimitFingerprint(const float* frames, std::size_t count)
{
    const std::string text = BandLimitDependencies(frames, count);
    return FingerprintHash(text.data(), text.size());
}
