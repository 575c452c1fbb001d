#pragma once
// A slot's polyphony limiter as the controller drives it: which instrument's
// voice limits apply to the slot, and in which mode. The controller selects
// the product's instrument when processing starts, the slots' instruments
// whenever the slot engines are set up, and no instrument at termination.

#include <cstdint>

namespace Quilvane::WrapperLib
{
class PolyLimiter
{
public:
    /** Selects the voice limits of an instrument (catalog index) in a mode: 1 while both
        parts hold an instrument, else 0. Instrument 0 (no instrument) drops the
        per-instrument limits and targets, and with them the mode. */
    void SetInstrument(std::int32_t instrument, std::int32_t mode)
    {
        mInstrument = instrument;
        mMode = instrument != 0 ? mode : 0;
    }

    /** The instrument whose limits are selected; 0 for none. */
    std::int32_t GetInstrument() const { return mInstrument; }
    std::int32_t GetMode() const { return mMode; }

private:
    std::int32_t mInstrument = 0;
    std::int32_t mMode = 0;
};
} // namespace Quilvane::WrapperLib
