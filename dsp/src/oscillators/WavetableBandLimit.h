#pragma once
// Band-limiting of wavetable frames: every frame (one cycle of 2048 samples)
// becomes nine mip-map levels, level 0 the frame itself and each further
// level about one octave fewer harmonics, so that the wavetable oscillator
// can play high notes without aliasing. Each level is the circular
// convolution of the frame with a symmetric low-pass kernel, computed by
// real FFT. Runs on the wavetable loader's threads, never on the audio thread.

#include "ipps.h"

#include <array>
#include <cstdint>

namespace Quilvane::dsp
{
/** Samples in one frame (one period of the wave). */
constexpr std::uint32_t kWavetableFrameSize = 2048;
/** Mip-map levels per frame: the frame and eight band-limited copies. */
constexpr std::uint32_t kWavetableLevelCount = 9;
/** The most frames a table holds. */
constexpr std::uint32_t kMaxWavetableFrames = 256;
/** Floats of a frame's FFT work buffer: the largest FFT size plus 4. */
constexpr std::uint32_t kMipMapWorkSize = 32772;

/** One frame of a wavetable with its nine mip-map levels, and the work
    buffer of its band-limiting. The levels are contiguous: level k starts
    k x 2048 floats after level 0, which is what the oscillator reads. A
    record is never copied; moving it takes over the work buffer and copies
    the levels. */
struct WavetableFrameMipMaps
{
    /** No work buffer yet: the first band-limiting allocates it (a record
        that only receives levels, as the built-in table's do, never holds
        one); the levels are left as they are. */
    WavetableFrameMipMaps();
    ~WavetableFrameMipMaps();
    WavetableFrameMipMaps(WavetableFrameMipMaps&& other) noexcept;
    WavetableFrameMipMaps& operator=(WavetableFrameMipMaps&& other) noexcept;
    WavetableFrameMipMaps(const WavetableFrameMipMaps&) = delete;
    WavetableFrameMipMaps& operator=(const WavetableFrameMipMaps&) = delete;

    /** The 2048 samples of level k (0..8). */
    float* Level(std::uint32_t k) { return mLevels.data() + k * kWavetableFrameSize; }
    const float* Level(std::uint32_t k) const { return mLevels.data() + k * kWavetableFrameSize; }

    /** FFT work space (kMipMapWorkSize floats from the IPP allocator), or
        null before the first band-limiting and once moved from. */
    float* mScratch = nullptr;
    std::uint32_t mScratchSize = 0;
    alignas(16) std::array<float, kWavetableLevelCount * kWavetableFrameSize> mLevels;
};

/** The name the loader and the oscillator use for a frame record. */
using MipMapFrame = WavetableFrameMipMaps;

/** One real FFT set-up of a power-of-two length: the IPP set-up record with
    its storage and its work buffer (inverse scaled by 1/N). Move-only. */
class RealFFT
{
public:
    RealFFT() = default;
    ~RealFFT();
    RealFFT(RealFFT&& other) noexcept;
    RealFFT& operator=(RealFFT&& other) noexcept;
    RealFFT(const RealFFT&) = delete;
    RealFFT& operator=(const RealFFT&) = delete;

    /** (Re)creates the set-up for `length` (a power of two), releasing the
        earlier one; std::bad_alloc or std::runtime_error when that fails. */
    void Create(std::uint32_t length);
    /** Releases the set-up; the length becomes 0. */
    void Release();

    /** N real samples in a buffer of N + 2 floats become the CCS spectrum. */
    void ForwardInPlace(float* data) const;
    /** A CCS spectrum of N + 2 floats becomes N real samples, divided by N. */
    void InverseInPlace(float* data) const;

    std::uint32_t Length() const { return mLength; }

private:
    std::uint32_t mLength = 0;
    IppsFFTSpec_R_32f* mSpec = nullptr;
    Ipp8u* mSpecMemory = nullptr;
    Ipp8u* mWork = nullptr;
};

/** The FFT set-ups of one worker thread, one per band-limited level (index
    k - 1 for level k). */
struct BandLimitFFTs
{
    std::array<RealFFT, kWavetableLevelCount - 1> ffts;
};

/** The name the loader uses for a thread's FFT set-ups. */
using MipMapWorkspace = BandLimitFFTs;

/** The shared kernel of a band-limited level, as built once per process. */
struct LevelKernel
{
    /** Half length L: the kernel has 2L - 1 taps, centre at distance 0. */
    std::uint32_t halfLength = 0;
    /** The FFT size N: the smallest power of two not below 4L + 2048. */
    std::uint32_t fftSize = 0;
    /** L taps, centre first. */
    const float* halfKernel = nullptr;
    /** N + 2 floats: the CCS spectrum of the kernel laid out with its centre
        tap at index L - 1 of a zeroed N-float buffer. */
    const float* spectrum = nullptr;
};

/** Builds the kernel spectra once per process (thread-safe; later calls
    return at once). They are freed at process exit. */
void BuildKernelSpectra();
/** The kernel of level k (1..8); builds the spectra when needed. */
const LevelKernel& GetLevelKernel(std::uint32_t level);

/** Gives the record its zeroed work buffer when it has none and makes sure
    the kernel spectra exist. */
void InitMipMapWork(WavetableFrameMipMaps& mipMaps);
/** Makes sure the kernel spectra exist and every set-up has its level's
    FFT size (re-creating only those that differ). Call once per thread
    before BandLimitFrame. */
void PrepareBandLimitFFTs(BandLimitFFTs& ffts);
/** Fills the nine levels of a record from 2048 samples: level 0 a copy,
    level k the frame convolved circularly with kernel k. */
void BandLimitFrame(WavetableFrameMipMaps& mipMaps, const float* frame, BandLimitFFTs& ffts);
/** One level: out[i] = sum over c of h(|c|) x frame[(i + c) mod 2048], by
    FFT of size n in `work` (at least n + 2 floats), with b = L - 1. */
void PeriodicConvolve(const float* frame, const float* spectrum, std::uint32_t n, float* out, std::uint32_t b,
                      const RealFFT& fft, float* work);
} // namespace Quilvane::dsp
