#pragma once
// The editor's list of the frequencies the synth parts' harmonic engines
// play, for the scopes' window: one float per synth part, the frequency of
// the first partial of the part's harmonic feedback, 0 while the part plays
// no harmonic voice (its spectrum then holds no partial that sounds). Filled
// on the message thread, where the engine's data messages arrive.

#include <array>
#include <cstddef>
#include <cstdint>

namespace Quilvane::WrapperLib
{
class IProcessDataController;

class ScopeFrequencies
{
public:
    /** The editor's list (a data parameter of this many floats). */
    static constexpr const char* kListName = "Editor_ScopeFrequencies";
    static constexpr std::uint32_t kSynthParts = 2;
    /** One partial of the engine's spectrum: frequency, then the gains of
        the two outputs (floats). */
    static constexpr std::size_t kPartialBytes = 3 * sizeof(float);

    /** The frequency a part's spectrum shows: its first partial's, or 0 when
        no partial sounds or the block holds no whole partial. */
    static float FirstPartialFrequency(const void* spectrum, std::size_t size);

    /** For a data message of the engine (`paramId` with its slot): when it is
        a synth part's harmonic feedback and the slot's instrument has the
        list, sets that part's entry and, when it changed, the list through
        the controller. Anything else is left alone. */
    void Take(IProcessDataController& controller, std::uint32_t paramId, const void* bytes, std::size_t size);

private:
    /** The ids an instrument gives the list and the parts' feedback. */
    struct Resolved
    {
        std::int32_t mInstrument = -1;
        bool mHasList = false;
        std::uint32_t mList = 0;
        std::array<std::uint32_t, kSynthParts> mFeedback{};
        std::array<float, kSynthParts> mValues{};
    };
    static constexpr std::size_t kSlots = 4;
    std::array<Resolved, kSlots> mSlots{};
};
} // namespace Quilvane::WrapperLib
