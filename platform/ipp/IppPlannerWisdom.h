#pragma once
// What FFTW's planner learnt at build time. The build runs the layer's own
// planning for every transform order up to kWisdomMaxOrder once and stores
// the planner's choices (FFTW "wisdom") as text in the library; the layer
// hands that text to the planner before its first set-up, so that set-ups
// at run time look their plans up instead of searching for them. Wisdom
// that does not fit the running machine (a CPU without a vector unit the
// build machine had) is dropped by FFTW, which then plans as usual.

namespace Quilvane::ipp
{
/** Every order from 1 to this one is covered by the stored wisdom. */
inline constexpr int kWisdomMaxOrder = 17;

/** The wisdom text (FFTW's export format); empty in the build tool that
    makes it. */
extern const char kPlannerWisdom[];

/** True when the planner can make every transform the layer uses for
    2^order from wisdom alone, without a search. */
bool PlannerHasWisdomFor(int order);
} // namespace Quilvane::ipp
