#include "processor/VornakWavetables.h"

#include <algorithm>
#include <utility>

namespace Quilvane
{
namespace Processor
{
void VornakWavetables::Initialise(std::uint32_t maxPathSize)
{
    for (Slot& wavetable : mSlots)
    {
        wavetable.requestedPath.reserve(maxPathSize);
        // Every part starts with the built-in table, which all instances
        // in the process play from one copy.
        wavetable.loader = std::make_unique<ChromalyShared::WavetableLoader>();
        wavetable.loader->mPath.clear();
        wavetable.playing = &ChromalyShared::WavetableLoader::SharedBuiltInRecords();
        wavetable.hasWaves = !wavetable.playing->empty();
    }
    for (std::uint32_t synthPart = 0; synthPart < 2; ++synthPart)
        HandToVoices(synthPart);
}

void VornakWavetables::SetPath(std::uint32_t synthPart, const char* text, std::uint32_t length)
{
    Slot& wavetable = mSlots[synthPart];
    const std::vector<char>& current = wavetable.requestedPath;
    if (current.size() == length && std::equal(current.begin(), current.end(), text))
        return;
    // The capacity was reserved for the longest path: no allocation.
    wavetable.requestedPath.assign(text, text + length);
    wavetable.pathChanged = true;
}

void VornakWavetables::HandToVoices(std::uint32_t synthPart)
{
    const std::vector<dsp::MipMapFrame>& waves = *mSlots[synthPart].playing;
    SynthEnginesModule& part = *mParts[synthPart];
    for (std::uint32_t voice = 0; voice < SynthEngine::kVoiceCount; ++voice)
    {
        dsp::WTOsc& oscillator = part.GetEngine().GetVoice(voice).Wavetable().Engine();
        oscillator.SetWavetable(waves.data(), waves.data() + waves.size());
        oscillator.Reset(false);
    }
}

void VornakWavetables::Update(std::uint32_t synthPart)
{
    Slot& wavetable = mSlots[synthPart];
    // No load in flight and no new path: nothing to take in or to ask for.
    if (Idle(synthPart))
        return;
    ChromalyShared::WavetableLoader& loader = *wavetable.loader;
    if (wavetable.loadInFlight.load() && loader.mLoadRequest.load() == 0)
    {
        // A finished table swaps in by exchanging vectors; the previous one
        // goes back to the loader, whose worker frees it off the audio
        // thread. A failed load (a bad file) leaves the current table playing.
        if (loader.mLoadSucceeded.load() != 0)
        {
            std::swap(wavetable.waves, loader.mMipMaps);
            wavetable.playing = &wavetable.waves;
            wavetable.hasWaves = !wavetable.waves.empty();
            loader.mDiscardRequested.exchange(loader.mMipMaps.empty() ? 0 : 1);
            loader.Notify();
            HandToVoices(synthPart);
        }
        wavetable.loadInFlight.store(false);
    }
    if (!wavetable.pathChanged || wavetable.loadInFlight.load() || loader.mLoadRequest.load() != 0)
        return;
    wavetable.pathChanged = false;
    // The loader reserved room for the longest path: no allocation.
    loader.mPath.assign(wavetable.requestedPath.begin(), wavetable.requestedPath.end());
    wavetable.loadInFlight.store(true);
    loader.mLoadRequest.exchange(1);
    loader.Notify();
}

bool VornakWavetables::IsBusy() const
{
    for (const Slot& wavetable : mSlots)
    {
        if (wavetable.pathChanged || wavetable.loadInFlight.load())
            return true;
    }
    return false;
}
} // namespace Processor
} // namespace Quilvane
