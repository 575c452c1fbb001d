#include "Utils/StreamReader.h"

#include "Utils/SampleFifo.h"

#include <algorithm>
#include <map>

namespace Quilvane::JuceQuilvaneLib
{
std::shared_ptr<StreamReader> StreamReader::For(SampleFifo* fifo)
{
    if (fifo == nullptr)
        return nullptr;
    // The readers by ring; an entry lives while a widget holds its reader.
    static std::map<SampleFifo*, std::weak_ptr<StreamReader>> readers;
    for (auto entry = readers.begin(); entry != readers.end();)
        entry = entry->second.expired() ? readers.erase(entry) : std::next(entry);
    std::weak_ptr<StreamReader>& slot = readers[fifo];
    std::shared_ptr<StreamReader> reader = slot.lock();
    if (!reader)
    {
        reader = std::make_shared<StreamReader>(*fifo);
        slot = reader;
    }
    return reader;
}

StreamReader::StreamReader(SampleFifo& fifo) : mFifo(fifo), mAttachment(fifo), mChunk(kChunk)
{
}

void StreamReader::AddListener(Listener* listener)
{
    if (listener != nullptr && std::find(mListeners.begin(), mListeners.end(), listener) == mListeners.end())
        mListeners.push_back(listener);
}

void StreamReader::RemoveListener(Listener* listener)
{
    mListeners.erase(std::remove(mListeners.begin(), mListeners.end(), listener), mListeners.end());
}

std::uint32_t StreamReader::Pull()
{
    // Values that come while the pull runs wait for the next one: a pull
    // takes at most what a full ring holds.
    const std::uint32_t most = GetCapacity();
    std::uint32_t total = 0;
    while (total < most)
    {
        const std::uint32_t taken = mFifo.TryRead(mChunk.data(), std::min(kChunk, most - total));
        if (taken == 0)
            break;
        for (Listener* listener : mListeners)
            listener->OnStreamValues(mChunk.data(), taken);
        total += taken;
    }
    return total;
}

float StreamReader::GetSampleRate() const
{
    return mFifo.GetSampleRate();
}

std::uint32_t StreamReader::GetCapacity() const
{
    const float rate = mFifo.GetSampleRate();
    return rate > 0.0f && rate < 1e7f ? static_cast<std::uint32_t>(rate * SampleFifo::kSeconds) + 1 : 0;
}
} // namespace Quilvane::JuceQuilvaneLib
