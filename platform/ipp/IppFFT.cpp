// The real FFT in the packed CCS layout, on FFTW single precision.
//
// FFTW's planner is not thread-safe, its execute functions are. Plans are
// therefore made once per transform length, under one mutex, by a
// process-wide registry that keeps them until exit; a set-up record (which
// lives in caller memory and is released by a plain ippsFree) only points at
// them. Execution uses FFTW's new-array functions: no lock, no allocation.
// Each length has plans for aligned arrays (the fast path for buffers from
// ippsMalloc) and plans that accept any alignment. The planner starts from
// the wisdom made at build time (IppPlannerWisdom.h), so that a set-up
// looks its plans up rather than searching for them.

#include "IppAlign.h"
#include "IppPlannerWisdom.h"
#include "ipps.h"

#include <fftw3.h>

#include <dlfcn.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>

namespace
{
constexpr int kMaxOrder = 27;
constexpr std::uint32_t kSpecMagic = 0x52464654u; // "RFFT"

/** One kind of transform, for aligned and for arbitrary arrays. */
struct PlanPair
{
    fftwf_plan aligned = nullptr;
    fftwf_plan unaligned = nullptr;

    bool Valid() const { return aligned != nullptr && unaligned != nullptr; }
    void Destroy()
    {
        if (aligned != nullptr)
            fftwf_destroy_plan(aligned);
        if (unaligned != nullptr)
            fftwf_destroy_plan(unaligned);
        aligned = unaligned = nullptr;
    }
};

/** The plans of one transform length. */
struct PlanSet
{
    PlanPair forward;        // out of place, input kept
    PlanPair forwardInPlace; // real samples to spectrum in one buffer
    PlanPair inverseInPlace; // spectrum to real samples in one buffer
};

/** The process's one owner of FFTW plans, one set per order. */
class PlanRegistry
{
public:
    static PlanRegistry& Instance()
    {
        static PlanRegistry registry;
        return registry;
    }

    /** The plans for 2^order, made on first use; null when FFTW fails. */
    const PlanSet* Get(int order)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        std::unique_ptr<PlanSet>& slot = mSets[static_cast<std::size_t>(order)];
        if (!slot)
            slot = Make(1 << order);
        return slot.get();
    }

    ~PlanRegistry()
    {
        for (std::unique_ptr<PlanSet>& set : mSets)
            if (set)
                Destroy(*set);
    }

    /** True when every plan of 2^order can be made from wisdom alone. */
    bool HasWisdomFor(int order)
    {
        std::lock_guard<std::mutex> lock(mMutex);
        PlanSet probe;
        const bool known = MakeInto(probe, 1 << order, FFTW_WISDOM_ONLY);
        Destroy(probe);
        return known;
    }

private:
    PlanRegistry()
    {
        KeepFftwLoaded();
        // Wisdom of another FFTW build is refused here as a whole; wisdom
        // that names code the CPU cannot run is dropped by the planner when
        // it meets it. Either way planning simply searches as before.
        if (Quilvane::ipp::kPlannerWisdom[0] != '\0')
            (void)fftwf_import_wisdom_from_string(Quilvane::ipp::kPlannerWisdom);
    }

    /** FFTW's planner and its solver tables hang from FFTW's own static data,
        and fftwf_cleanup would also invalidate plans of any other user of the
        shared FFTW in the process. When this code sits in a library that is
        unloaded, FFTW would be unloaded with it and its planner lost (and
        made anew at every reload). Keeping FFTW loaded for the rest of the
        process keeps that one planner reachable and reused. */
    static void KeepFftwLoaded()
    {
        Dl_info info{};
        if (dladdr(reinterpret_cast<void*>(&fftwf_execute), &info) == 0 || info.dli_fname == nullptr)
            return;
        // Takes a reference that is never given back: FFTW stays mapped.
        (void)dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD | RTLD_NODELETE);
    }

    static void Destroy(PlanSet& set)
    {
        set.forward.Destroy();
        set.forwardInPlace.Destroy();
        set.inverseInPlace.Destroy();
    }

    /** Plans for length n, or null when FFTW makes none. */
    static std::unique_ptr<PlanSet> Make(int n)
    {
        auto set = std::make_unique<PlanSet>();
        if (MakeInto(*set, n, 0))
            return set;
        Destroy(*set);
        return nullptr;
    }

    /** Fills `set` with the plans for length n, planned with FFTW_ESTIMATE
        and `extraFlags`, on scratch arrays from fftwf_malloc (FFTW_ESTIMATE
        neither reads nor writes them); false when any is missing. */
    static bool MakeInto(PlanSet& set, int n, unsigned extraFlags)
    {
        const std::size_t floats = static_cast<std::size_t>(n) + 2;
        float* a = static_cast<float*>(fftwf_malloc(floats * sizeof(float)));
        float* b = static_cast<float*>(fftwf_malloc(floats * sizeof(float)));
        if (a != nullptr && b != nullptr)
        {
            const auto spectrumA = reinterpret_cast<fftwf_complex*>(a);
            const auto spectrumB = reinterpret_cast<fftwf_complex*>(b);
            for (const unsigned alignment : {0u, static_cast<unsigned>(FFTW_UNALIGNED)})
            {
                const unsigned flags = FFTW_ESTIMATE | extraFlags | alignment;
                PlanPair* pairs[] = {&set.forward, &set.forwardInPlace, &set.inverseInPlace};
                fftwf_plan plans[] = {
                    fftwf_plan_dft_r2c_1d(n, a, spectrumB, flags | FFTW_PRESERVE_INPUT),
                    fftwf_plan_dft_r2c_1d(n, a, spectrumA, flags),
                    fftwf_plan_dft_c2r_1d(n, spectrumA, a, flags),
                };
                for (int i = 0; i < 3; ++i)
                    (alignment == 0 ? pairs[i]->aligned : pairs[i]->unaligned) = plans[i];
            }
        }
        fftwf_free(a);
        fftwf_free(b);
        return set.forward.Valid() && set.forwardInPlace.Valid() && set.inverseInPlace.Valid();
    }

    std::mutex mMutex;
    std::array<std::unique_ptr<PlanSet>, kMaxOrder + 1> mSets;
};

bool IsAligned(const void* p)
{
    return fftwf_alignment_of(static_cast<float*>(const_cast<void*>(p))) == 0;
}

/** Multiplies n floats by s (nothing when s is 1). */
void Scale(float* p, int n, float s)
{
    if (s == 1.0f)
        return;
    for (int i = 0; i < n; ++i)
        p[i] *= s;
}

bool ValidFlag(int flag)
{
    return flag == IPP_FFT_DIV_FWD_BY_N || flag == IPP_FFT_DIV_INV_BY_N || flag == IPP_FFT_DIV_BY_SQRTN ||
           flag == IPP_FFT_NODIV_BY_ANY;
}
} // namespace

/** The set-up record, placed in the caller's spec memory. */
struct IppsFFTSpec_R_32f
{
    std::uint32_t magic;
    int length;
    float forwardScale;
    float inverseScale;
    const PlanSet* plans;
};

namespace
{
/** The record behind a caller's pointer, or null when it is none of ours. */
const IppsFFTSpec_R_32f* Checked(const IppsFFTSpec_R_32f* spec)
{
    return spec != nullptr && spec->magic == kSpecMagic ? spec : nullptr;
}
} // namespace

bool Quilvane::ipp::PlannerHasWisdomFor(int order)
{
    return order >= 0 && order <= kMaxOrder && PlanRegistry::Instance().HasWisdomFor(order);
}

extern "C" {

IppStatus ippsFFTGetSize_R_32f(int order, int flag, IppHintAlgorithm, int* pSpecSize, int* pSpecBufferSize,
                               int* pBufferSize)
{
    if (pSpecSize == nullptr || pSpecBufferSize == nullptr || pBufferSize == nullptr)
        return ippStsNullPtrErr;
    if (order < 0 || order > kMaxOrder)
        return ippStsFftOrderErr;
    if (!ValidFlag(flag))
        return ippStsFftFlagErr;
    constexpr int kSlack = static_cast<int>(Quilvane::ipp::kAlignment);
    *pSpecSize = static_cast<int>(sizeof(IppsFFTSpec_R_32f)) + kSlack;
    // Neither buffer is used; their sizes are non-zero so that callers that
    // allocate them get real blocks.
    *pSpecBufferSize = kSlack;
    *pBufferSize = kSlack;
    return ippStsNoErr;
}

IppStatus ippsFFTInit_R_32f(IppsFFTSpec_R_32f** ppFFTSpec, int order, int flag, IppHintAlgorithm, Ipp8u* pSpec, Ipp8u*)
{
    if (ppFFTSpec == nullptr || pSpec == nullptr)
        return ippStsNullPtrErr;
    if (order < 0 || order > kMaxOrder)
        return ippStsFftOrderErr;
    if (!ValidFlag(flag))
        return ippStsFftFlagErr;
    const PlanSet* plans = PlanRegistry::Instance().Get(order);
    if (plans == nullptr)
        return ippStsMemAllocErr;

    const int n = 1 << order;
    const float byN = 1.0f / static_cast<float>(n);
    const float bySqrtN = static_cast<float>(1.0 / std::sqrt(static_cast<double>(n)));
    auto* spec = new (Quilvane::ipp::AlignPointer(pSpec)) IppsFFTSpec_R_32f{kSpecMagic, n, 1.0f, 1.0f, plans};
    if (flag == IPP_FFT_DIV_FWD_BY_N)
        spec->forwardScale = byN;
    else if (flag == IPP_FFT_DIV_INV_BY_N)
        spec->inverseScale = byN;
    else if (flag == IPP_FFT_DIV_BY_SQRTN)
        spec->forwardScale = spec->inverseScale = bySqrtN;
    *ppFFTSpec = spec;
    return ippStsNoErr;
}

IppStatus ippsFFTFwd_RToCCS_32f(const Ipp32f* pSrc, Ipp32f* pDst, const IppsFFTSpec_R_32f* pFFTSpec, Ipp8u*)
{
    if (pSrc == nullptr || pDst == nullptr || pFFTSpec == nullptr)
        return ippStsNullPtrErr;
    const IppsFFTSpec_R_32f* spec = Checked(pFFTSpec);
    if (spec == nullptr)
        return ippStsContextMatchErr;
    if (pSrc == pDst)
        return ippsFFTFwd_RToCCS_32f_I(pDst, pFFTSpec, nullptr);
    const PlanPair& pair = spec->plans->forward;
    fftwf_execute_dft_r2c(IsAligned(pSrc) && IsAligned(pDst) ? pair.aligned : pair.unaligned, const_cast<float*>(pSrc),
                          reinterpret_cast<fftwf_complex*>(pDst));
    Scale(pDst, spec->length + 2, spec->forwardScale);
    return ippStsNoErr;
}

IppStatus ippsFFTFwd_RToCCS_32f_I(Ipp32f* pSrcDst, const IppsFFTSpec_R_32f* pFFTSpec, Ipp8u*)
{
    if (pSrcDst == nullptr || pFFTSpec == nullptr)
        return ippStsNullPtrErr;
    const IppsFFTSpec_R_32f* spec = Checked(pFFTSpec);
    if (spec == nullptr)
        return ippStsContextMatchErr;
    const PlanPair& pair = spec->plans->forwardInPlace;
    fftwf_execute_dft_r2c(IsAligned(pSrcDst) ? pair.aligned : pair.unaligned, pSrcDst,
                          reinterpret_cast<fftwf_complex*>(pSrcDst));
    Scale(pSrcDst, spec->length + 2, spec->forwardScale);
    return ippStsNoErr;
}

IppStatus ippsFFTInv_CCSToR_32f_I(Ipp32f* pSrcDst, const IppsFFTSpec_R_32f* pFFTSpec, Ipp8u*)
{
    if (pSrcDst == nullptr || pFFTSpec == nullptr)
        return ippStsNullPtrErr;
    const IppsFFTSpec_R_32f* spec = Checked(pFFTSpec);
    if (spec == nullptr)
        return ippStsContextMatchErr;
    // The imaginary parts of DC and Nyquist carry nothing in a real signal's
    // spectrum; whatever a caller left there must not leak into the result.
    pSrcDst[1] = 0.0f;
    pSrcDst[2 * (spec->length / 2) + 1] = 0.0f;
    const PlanPair& pair = spec->plans->inverseInPlace;
    fftwf_execute_dft_c2r(IsAligned(pSrcDst) ? pair.aligned : pair.unaligned, reinterpret_cast<fftwf_complex*>(pSrcDst),
                          pSrcDst);
    Scale(pSrcDst, spec->length, spec->inverseScale);
    return ippStsNoErr;
}

} // extern "C"
