#pragma once

// What the built-in wavetable's band-limited levels depend on beyond the
// engine's own code, for the records' generator and the tests that compare
// the records with band-limiting at run time. Not part of the engine.

#include <cstddef>
#include <cstdint>
#include <string>

namespace Quilvane::dsp
{
/** This machine as FFTW and the C library's maths pick their code by it: the
    CPU's vector units they choose between (sse2, avx, avx2, fma, fma4) and the
    C library's version. Two machines alike here run the same FFT code and
    make the same twiddles. */
std::string BandLimitMachine();
/** What band-limiting `count` floats of frames gives beyond the engine's own
    code, one line a part: for each level's transform, the bits its forward
    and inverse transforms make of one fixed input on this machine (FFTW's
    code and twiddles, by a hash), and the frames' bits (by a hash). Equal
    texts on two machines mean equal levels. */
std::string BandLimitDependencies(const float* frames, std::size_t count);
/** The FNV-1a hash of BandLimitDependencies' text. */
std::uint64_t BandLimitFingerprint(const float* frames, std::size_t count);
} // namespace Quilvane::dsp
