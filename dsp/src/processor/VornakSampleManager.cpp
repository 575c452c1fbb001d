#include "processor/VornakSampleManager.h"

#include "MemoryFile.h"
#include "ReadWholeFile.h"

#include <stdexcept>

namespace Quilvane
{
namespace Processor
{
namespace
{
/** Memory-decoded files are always cut at this length. */
constexpr int kMemoryMaxMs = 60000;
} // namespace

void VornakSampleManager::LoadSample(std::uint32_t slot, const std::string& path)
{
    if (path.find(".vexx") == std::string::npos)
    {
        engine::EngineSampleManager::LoadSample(slot, path);
        return;
    }
    if (slot >= kSlotCount)
        return;
    SamplePtr sample;
    if (const std::optional<std::string> real = LoadablePath(path))
    {
        try
        {
            sample = DecodeFromMemory(*real);
            if (sample == nullptr)
            {
                // Less than a millisecond of audio: nothing changes.
                EndLoad(slot);
                return;
            }
        }
        catch (const std::exception& error)
        {
            mReader.Close();
            LogLoadError(path, error.what());
        }
        catch (...)
        {
            mReader.Close();
            LogLoadError(path, "unknown error");
        }
    }
    try
    {
        // A file that could not be decoded empties the slot.
        if (sample == nullptr)
            sample = GetResources()->CreateResource<dsp::SmartSampleData>();
        HandOver(slot, sample);
    }
    catch (...)
    {
        EndLoad(slot);
    }
}

VornakSampleManager::SamplePtr VornakSampleManager::DecodeFromMemory(const std::string& path)
{
    std::string bytes;
    ReadWholeFile(path, bytes);
    if (bytes.empty())
        throw std::runtime_error("the file is missing or empty");
    MemoryFile memory(std::move(bytes));
    // The reader lets go of the image before the image is destroyed.
    struct CloseReader
    {
        LibSndFile& reader;
        ~CloseReader()
        {
            try
            {
                reader.Close();
            }
            catch (...)
            {
            }
        }
    } closeReader{mReader};
    if (!mReader.OpenVirtual(memory))
        throw std::runtime_error("libsndfile error: " + mReader.ErrorText());
    const int declaredRate = mReader.GetInfo().samplerate;
    if (declaredRate < 1 || declaredRate > SndFileReader::kMaxSampleRate)
        throw std::runtime_error(RateError(declaredRate));
    std::vector<float> left;
    std::vector<float> right;
    const bool complete = SndFileReader::ReadChannels(mReader, left, right, kMemoryMaxMs, mEngineRate.load());
    const float rate = static_cast<float>(declaredRate);
    const int channels = mReader.GetInfo().channels;
    if (!complete && (channels == 1 || channels == 2))
        throw std::runtime_error("the file ends before its last frame");
    if (!SndFileReader::AllFinite(left) || !SndFileReader::AllFinite(right))
        throw std::runtime_error(SndFileReader::kNotFiniteError);
    if (static_cast<double>(left.size()) / (0.001 * rate) < 1.0)
        return nullptr;
    // Memory files carry no instrument data.
    const SF_INSTRUMENT instrument{};
    if (right.empty())
        return GetResources()->CreateResource<dsp::SmartSampleData>(left, instrument, rate);
    auto sample = GetResources()->CreateResource<dsp::SmartSampleData>(left.size(), left.data(), right.size(),
                                                                       right.data(), instrument, rate);
    sample->Analyse();
    return sample;
}
} // namespace Processor
} // namespace Quilvane
