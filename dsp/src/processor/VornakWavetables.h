#pragma once
// The synth parts' wavetables: the path each part asks for, its hand-over to
// the part's wavetable loader (a worker thread), and the table the part's
// sixteen wavetable oscillators play. Every part starts with the built-in
// table that all instances in the process play from one copy. Audio thread,
// except the loaders' work: no allocation, lock or file I/O.

#include "processor/VornakModules.h"
#include "synth/WavetableLoader.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace Quilvane
{
namespace Processor
{
class VornakWavetables
{
public:
    /** The parts whose oscillators the tables go to. */
    VornakWavetables(SynthEnginesModule& synth1, SynthEnginesModule& synth2) : mParts{&synth1, &synth2} {}
    VornakWavetables(const VornakWavetables&) = delete;
    VornakWavetables& operator=(const VornakWavetables&) = delete;

    /** Makes each part's loader (room reserved for the longest path) and
        gives each part's oscillators the built-in table. */
    void Initialise(std::uint32_t maxPathSize);
    /** A part's new requested path (bytes, no terminator; at most the size
        Initialise reserved: no allocation). An unchanged path changes nothing. */
    void SetPath(std::uint32_t synthPart, const char* text, std::uint32_t length);
    /** Installs a part's finished table and sends its new request. */
    void Update(std::uint32_t synthPart);
    /** No path waits and no load is in flight: Update has nothing to do. */
    bool Idle(std::uint32_t synthPart) const
    {
        const Slot& wavetable = mSlots[synthPart];
        return !wavetable.pathChanged && !wavetable.loadInFlight.load();
    }
    /** A path waits or a load is in flight for either part. */
    bool IsBusy() const;
    /** A synth part's requested wavetable path (bytes, no terminator). */
    const std::vector<char>& GetWavetablePath(std::uint32_t synthPart) const { return mSlots[synthPart].requestedPath; }
    /** The wavetable a synth part plays (its frame records). */
    const std::vector<dsp::MipMapFrame>& GetWavetable(std::uint32_t synthPart) const
    {
        return *mSlots[synthPart].playing;
    }

private:
    /** A wavetable path of a synth part and its hand-over to the wavetable
        loader. */
    struct Slot
    {
        std::vector<char> requestedPath;
        bool pathChanged = false;
        /** A request was sent to the loader and its answer not yet taken. */
        std::atomic<bool> loadInFlight{false};
        /** The loader of the part, with its worker thread. */
        std::unique_ptr<ChromalyShared::WavetableLoader> loader;
        /** The last table the loader gave. */
        std::vector<dsp::MipMapFrame> waves;
        /** The table the part's oscillators play: the process's shared
            built-in table until the loader gives one, then `waves`. */
        const std::vector<dsp::MipMapFrame>* playing = &waves;
        bool hasWaves = false;
    };

    /** Gives a synth part's sixteen wavetable oscillators the part's table. */
    void HandToVoices(std::uint32_t synthPart);

    std::array<SynthEnginesModule*, 2> mParts;
    std::array<Slot, 2> mSlots;
};
} // namespace Processor
} // namespace Quilvane
