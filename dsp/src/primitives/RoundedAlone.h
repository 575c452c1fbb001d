#pragma once

// A product kept to its own rounding, whatever the build's flags.

namespace Quilvane::dsp
{
/** `product` as it stands, hidden from the optimiser by an empty asm: no
    later sum or difference can fuse with it into one rounding (an FMA
    contraction, which GCC's default -ffp-contract=fast and clang's default
    'on' make wherever FMA is enabled). One form, exact under both compilers
    (clang's `#pragma clang fp contract(off)` would need a second form for
    GCC, which has no such pragma). It adds no arithmetic; GCC may allocate
    a register or two differently around it. Clang -O3 keeps the DC
    blocker's channel states in memory around it instead of in registers, so
    a clang Release build would need a bench of that first. */
template <class T>
[[gnu::always_inline]] inline T RoundedAlone(T product)
{
    __asm__("" : "+x"(product));
    return product;
}
} // namespace Quilvane::dsp
