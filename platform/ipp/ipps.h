#pragma once
// The signal-processing primitives the engine calls by their IPP names: the
// real FFT in the packed CCS layout, the single-rate FIR filter, aligned
// buffers and vector fill and copy. Built on FFTW (single precision) and an
// SSE FIR of our own; one implementation serves every user (wavetables,
// convolution, spectra).
//
// Packed CCS layout of a real transform of length N (N + 2 floats):
//   re(0), im(0) = 0, re(1), im(1), ..., re(N/2), im(N/2) = 0.
// The forward transform is unscaled unless a flag asks otherwise; with
// IPP_FFT_DIV_INV_BY_N the inverse is divided by N, so forward then inverse
// gives the input back.

#include <cstdint>

extern "C" {

typedef float Ipp32f;
typedef unsigned char Ipp8u;
typedef int IppStatus;

/** Results. 0 is success; negative values are errors (the call did nothing). */
enum
{
    ippStsNoErr = 0,
    ippStsBadArgErr = -5,
    ippStsSizeErr = -6,
    ippStsNullPtrErr = -8,
    ippStsMemAllocErr = -9,
    ippStsDataTypeErr = -12,
    ippStsContextMatchErr = -13,
    ippStsFftOrderErr = -15,
    ippStsFftFlagErr = -16,
    ippStsFIRLenErr = -26
};

/** Scaling flags of the real FFT (exactly one is given). */
enum
{
    IPP_FFT_DIV_FWD_BY_N = 1,
    IPP_FFT_DIV_INV_BY_N = 2,
    IPP_FFT_DIV_BY_SQRTN = 4,
    IPP_FFT_NODIV_BY_ANY = 8
};

/** Algorithm hint of the FFT set-up (accepted, no effect on results). */
typedef enum
{
    ippAlgHintNone = 0,
    ippAlgHintFast = 1,
    ippAlgHintAccurate = 2
} IppHintAlgorithm;

/** Algorithm choice of the FIR filter (accepted, no effect on results). */
typedef enum
{
    ippAlgAuto = 0x00000000,
    ippAlgDirect = 0x00000001,
    ippAlgFFT = 0x00000002
} IppAlgType;

/** Element types; the FIR takes 32-bit float taps only. */
typedef enum
{
    ipp8u = 1,
    ipp16s = 4,
    ipp32s = 6,
    ipp32f = 13,
    ipp64f = 19
} IppDataType;

/** Opaque set-up records, kept inside caller-owned memory. */
typedef struct IppsFFTSpec_R_32f IppsFFTSpec_R_32f;
typedef struct IppsFIRSpec_32f IppsFIRSpec_32f;

// --- Aligned buffers (64-byte aligned; len < 1 gives null) -----------------
Ipp32f* ippsMalloc_32f(int len);
Ipp8u* ippsMalloc_8u(int len);
/** Releases a buffer of the two allocators above; null is ignored. */
void ippsFree(void* ptr);

// --- Vector fill and copy --------------------------------------------------
IppStatus ippsZero_32f(Ipp32f* pDst, int len);
IppStatus ippsSet_32f(Ipp32f val, Ipp32f* pDst, int len);
/** Copies len floats; overlapping ranges are copied as if through a temporary. */
IppStatus ippsCopy_32f(const Ipp32f* pSrc, Ipp32f* pDst, int len);

// --- Real FFT of length 2^order --------------------------------------------
/** Bytes the caller allocates (ippsMalloc_8u) for the set-up record, the
    initialisation buffer and the work buffer of a transform. */
IppStatus ippsFFTGetSize_R_32f(int order, int flag, IppHintAlgorithm hint, int* pSpecSize, int* pSpecBufferSize,
                               int* pBufferSize);
/** Builds the set-up record inside pSpec and points *ppFFTSpec at it. The
    record stays valid as long as pSpec; freeing pSpec is all the cleanup. */
IppStatus ippsFFTInit_R_32f(IppsFFTSpec_R_32f** ppFFTSpec, int order, int flag, IppHintAlgorithm hint, Ipp8u* pSpec,
                            Ipp8u* pSpecBuffer);
/** N real samples to N + 2 floats of packed spectrum (pSrc is kept). */
IppStatus ippsFFTFwd_RToCCS_32f(const Ipp32f* pSrc, Ipp32f* pDst, const IppsFFTSpec_R_32f* pFFTSpec, Ipp8u* pBuffer);
/** In place: N real samples in a buffer of N + 2 floats become the spectrum. */
IppStatus ippsFFTFwd_RToCCS_32f_I(Ipp32f* pSrcDst, const IppsFFTSpec_R_32f* pFFTSpec, Ipp8u* pBuffer);
/** In place: N + 2 floats of packed spectrum become N real samples. */
IppStatus ippsFFTInv_CCSToR_32f_I(Ipp32f* pSrcDst, const IppsFFTSpec_R_32f* pFFTSpec, Ipp8u* pBuffer);

// --- Single-rate FIR: y[n] = sum over k of taps[k] x[n - k] -----------------
/** Bytes of the set-up record and of the work buffer for tapsLen taps. */
IppStatus ippsFIRSRGetSize(int tapsLen, IppDataType tapsType, int* pSpecSize, int* pBufSize);
/** Copies the taps into the set-up record pSpec (sized by ippsFIRSRGetSize
    for at least tapsLen taps). */
IppStatus ippsFIRSRInit_32f(const Ipp32f* pTaps, int tapsLen, IppAlgType algType, IppsFIRSpec_32f* pSpec);
/** Filters numIters samples. The delay line holds the tapsLen - 1 inputs
    before pSrc[0], oldest first: read from pDlySrc (null: zeros) and, after
    the block, the last tapsLen - 1 inputs written to pDlyDst (null: not
    written). pDlySrc and pDlyDst may be the same array, and pSrc may be pDst. */
IppStatus ippsFIRSR_32f(const Ipp32f* pSrc, Ipp32f* pDst, int numIters, IppsFIRSpec_32f* pSpec, const Ipp32f* pDlySrc,
                        Ipp32f* pDlyDst, Ipp8u* pBuf);

} // extern "C"
