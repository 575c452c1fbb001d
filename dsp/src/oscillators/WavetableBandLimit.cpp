#include "oscillators/WavetableBandLimit.h"

#include "tables/WavetableKernelData.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <utility>

namespace Quilvane::dsp
{
namespace
{
constexpr std::uint32_t kBandLimitedLevels = kWavetableLevelCount - 1;
static_assert(WavetableKernelData::kLevelKernelCount == kBandLimitedLevels, "one kernel per band-limited level");

/** The smallest power of two not below 4L + 2048: room for the 3b + 2048
    samples of periodic input and the 2b + 1 taps without wrap-around into
    the samples that are read. */
std::uint32_t FftSizeFor(std::uint32_t halfLength)
{
    const std::uint32_t needed = 4 * halfLength + kWavetableFrameSize;
    std::uint32_t n = 1;
    while (n < needed)
        n <<= 1;
    return n;
}

int OrderOf(std::uint32_t length)
{
    int order = 0;
    while ((1u << order) < length)
        ++order;
    return order;
}

float* AllocateFloats(std::uint32_t count)
{
    float* data = ippsMalloc_32f(static_cast<int>(count));
    if (data == nullptr)
        throw std::bad_alloc();
    ippsZero_32f(data, static_cast<int>(count));
    return data;
}

/** The process's kernels and their spectra: built on first use (a function
    static, so the one-time initialisation is thread-safe), freed at exit. */
class KernelSpectra
{
public:
    KernelSpectra()
    {
        for (std::uint32_t k = 0; k < kBandLimitedLevels; ++k)
        {
            LevelKernel& kernel = mKernels[k];
            kernel.halfLength = WavetableKernelData::kHalfLengths[k];
            kernel.halfKernel = WavetableKernelData::kHalfKernels[k];
            kernel.fftSize = FftSizeFor(kernel.halfLength);
            mSpectra[k] = AllocateFloats(kernel.fftSize + 2);
            // Centre tap at index L - 1, the taps at L - 1 ± c.
            const std::uint32_t centre = kernel.halfLength - 1;
            for (std::uint32_t c = 0; c < kernel.halfLength; ++c)
            {
                mSpectra[k][centre + c] = kernel.halfKernel[c];
                mSpectra[k][centre - c] = kernel.halfKernel[c];
            }
            RealFFT fft;
            fft.Create(kernel.fftSize);
            fft.ForwardInPlace(mSpectra[k]);
            kernel.spectrum = mSpectra[k];
        }
    }
    ~KernelSpectra()
    {
        for (float* spectrum : mSpectra)
            ippsFree(spectrum);
    }
    KernelSpectra(const KernelSpectra&) = delete;
    KernelSpectra& operator=(const KernelSpectra&) = delete;

    const LevelKernel& Kernel(std::uint32_t k) const { return mKernels[k]; }

private:
    std::array<LevelKernel, kBandLimitedLevels> mKernels{};
    std::array<float*, kBandLimitedLevels> mSpectra{};
};

const KernelSpectra& Spectra()
{
    static const KernelSpectra spectra;
    return spectra;
}

/** Writes work[m] = frame[(m - offset) mod 2048] for 0 <= m < count. */
void WritePeriodic(const float* frame, std::uint32_t offset, float* work, std::uint32_t count)
{
    std::uint32_t source = (kWavetableFrameSize - offset % kWavetableFrameSize) % kWavetableFrameSize;
    std::uint32_t m = 0;
    while (m < count)
    {
        const std::uint32_t run = std::min(kWavetableFrameSize - source, count - m);
        std::memcpy(work + m, frame + source, run * sizeof(float));
        m += run;
        source = 0;
    }
}

/** a = a x b over `bins` complex CCS bins. */
void MultiplySpectra(float* a, const float* b, std::uint32_t bins)
{
    for (std::uint32_t i = 0; i < bins; ++i)
    {
        const float re = a[2 * i] * b[2 * i] - a[2 * i + 1] * b[2 * i + 1];
        const float im = a[2 * i] * b[2 * i + 1] + a[2 * i + 1] * b[2 * i];
        a[2 * i] = re;
        a[2 * i + 1] = im;
    }
}
} // namespace

// --- Frame records ----------------------------------------------------------

WavetableFrameMipMaps::WavetableFrameMipMaps() = default;

WavetableFrameMipMaps::~WavetableFrameMipMaps()
{
    ippsFree(mScratch);
}

WavetableFrameMipMaps::WavetableFrameMipMaps(WavetableFrameMipMaps&& other) noexcept
    : mScratch(std::exchange(other.mScratch, nullptr)), mScratchSize(std::exchange(other.mScratchSize, 0)),
      mLevels(other.mLevels)
{
}

WavetableFrameMipMaps& WavetableFrameMipMaps::operator=(WavetableFrameMipMaps&& other) noexcept
{
    if (this != &other)
    {
        ippsFree(mScratch);
        mScratch = std::exchange(other.mScratch, nullptr);
        mScratchSize = std::exchange(other.mScratchSize, 0);
        mLevels = other.mLevels;
    }
    return *this;
}

// --- Real FFT set-ups -------------------------------------------------------

RealFFT::~RealFFT()
{
    Release();
}

RealFFT::RealFFT(RealFFT&& other) noexcept
    : mLength(std::exchange(other.mLength, 0)), mSpec(std::exchange(other.mSpec, nullptr)),
      mSpecMemory(std::exchange(other.mSpecMemory, nullptr)), mWork(std::exchange(other.mWork, nullptr))
{
}

RealFFT& RealFFT::operator=(RealFFT&& other) noexcept
{
    if (this != &other)
    {
        Release();
        mLength = std::exchange(other.mLength, 0);
        mSpec = std::exchange(other.mSpec, nullptr);
        mSpecMemory = std::exchange(other.mSpecMemory, nullptr);
        mWork = std::exchange(other.mWork, nullptr);
    }
    return *this;
}

void RealFFT::Create(std::uint32_t length)
{
    Release();
    const int order = OrderOf(length);
    int specSize = 0;
    int initSize = 0;
    int workSize = 0;
    if (ippsFFTGetSize_R_32f(order, IPP_FFT_DIV_INV_BY_N, ippAlgHintFast, &specSize, &initSize, &workSize) !=
        ippStsNoErr)
        throw std::runtime_error("real FFT: unsupported length");
    mSpecMemory = ippsMalloc_8u(std::max(specSize, 1));
    mWork = ippsMalloc_8u(std::max(workSize, 1));
    Ipp8u* init = initSize > 0 ? ippsMalloc_8u(initSize) : nullptr;
    const bool allocated = mSpecMemory != nullptr && mWork != nullptr && (initSize <= 0 || init != nullptr);
    const IppStatus status =
        allocated ? ippsFFTInit_R_32f(&mSpec, order, IPP_FFT_DIV_INV_BY_N, ippAlgHintFast, mSpecMemory, init)
                  : ippStsMemAllocErr;
    ippsFree(init);
    if (status != ippStsNoErr)
    {
        Release();
        if (!allocated)
            throw std::bad_alloc();
        throw std::runtime_error("real FFT: set-up failed");
    }
    mLength = length;
}

void RealFFT::Release()
{
    ippsFree(mSpecMemory);
    ippsFree(mWork);
    mSpecMemory = nullptr;
    mWork = nullptr;
    mSpec = nullptr;
    mLength = 0;
}

void RealFFT::ForwardInPlace(float* data) const
{
    ippsFFTFwd_RToCCS_32f_I(data, mSpec, mWork);
}

void RealFFT::InverseInPlace(float* data) const
{
    ippsFFTInv_CCSToR_32f_I(data, mSpec, mWork);
}

// --- Band-limiting ----------------------------------------------------------

void BuildKernelSpectra()
{
    (void)Spectra();
}

const LevelKernel& GetLevelKernel(std::uint32_t level)
{
    return Spectra().Kernel(std::clamp<std::uint32_t>(level, 1, kBandLimitedLevels) - 1);
}

void InitMipMapWork(WavetableFrameMipMaps& mipMaps)
{
    if (mipMaps.mScratch == nullptr)
    {
        mipMaps.mScratch = AllocateFloats(kMipMapWorkSize);
        mipMaps.mScratchSize = kMipMapWorkSize;
    }
    else
    {
        ippsZero_32f(mipMaps.mScratch, static_cast<int>(mipMaps.mScratchSize));
    }
    BuildKernelSpectra();
}

void PrepareBandLimitFFTs(BandLimitFFTs& ffts)
{
    for (std::uint32_t k = 0; k < kBandLimitedLevels; ++k)
    {
        const std::uint32_t size = Spectra().Kernel(k).fftSize;
        if (ffts.ffts[k].Length() != size)
            ffts.ffts[k].Create(size);
    }
}

void PeriodicConvolve(const float* frame, const float* spectrum, std::uint32_t n, float* out, std::uint32_t b,
                      const RealFFT& fft, float* work)
{
    std::memset(work, 0, (n + 2) * sizeof(float));
    // Frame sample 0 at index 2b: the kernel's centre sits at index b, so
    // the convolution's sample 3b + i is the zero-phase result for sample i.
    WritePeriodic(frame, 2 * b, work, std::min(3 * b + kWavetableFrameSize, n));
    fft.ForwardInPlace(work);
    MultiplySpectra(work, spectrum, n / 2 + 1);
    fft.InverseInPlace(work);
    std::memcpy(out, work + 3 * b, kWavetableFrameSize * sizeof(float));
}

void BandLimitFrame(WavetableFrameMipMaps& mipMaps, const float* frame, BandLimitFFTs& ffts)
{
    if (mipMaps.mScratch == nullptr)
        InitMipMapWork(mipMaps);
    std::memcpy(mipMaps.Level(0), frame, kWavetableFrameSize * sizeof(float));
    for (std::uint32_t k = 0; k < kBandLimitedLevels; ++k)
    {
        const LevelKernel& kernel = Spectra().Kernel(k);
        const RealFFT& fft = ffts.ffts[k];
        // A set-up of another size would read past the spectrum or the work
        // buffer: prepare it here rather than convolve wrongly.
        if (fft.Length() != kernel.fftSize)
            ffts.ffts[k].Create(kernel.fftSize);
        PeriodicConvolve(frame, kernel.spectrum, kernel.fftSize, mipMaps.Level(k + 1), kernel.halfLength - 1, fft,
                         mipMaps.mScratch);
    }
}
} // namespace Quilvane::dsp
