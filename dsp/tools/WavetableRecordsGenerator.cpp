// Build tool: band-limits the built-in wavetable's frames into their nine
// levels with the engine's band-limiting code and the FFT layer's set-ups
// (the same plans the engine makes from the same stored wisdom), and writes
// the levels' bits as a C++ source that defines kLevelBits, with what they
// were made with (kMadeWith) and on what (kMadeOn).
//   dsp_wavetable_records_generator OUTPUT.cpp

#include "synth/BuiltInWavetableRecords.h"

#include "BandLimitFingerprint.h"

#include "GeneratedSourceFile.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using namespace Quilvane;
using ChromalyShared::BuiltInWavetableRecords::kFloatCount;

/** Every frame's levels, in the order kLevelBits holds them. */
std::vector<std::uint32_t> LevelBits()
{
    const std::vector<float>& frames = dsp::WavetableShapes::BuiltInTable();
    std::vector<std::uint32_t> bits;
    bits.reserve(kFloatCount);
    dsp::MipMapWorkspace workspace;
    dsp::PrepareBandLimitFFTs(workspace);
    for (std::uint32_t f = 0; f < dsp::WavetableShapes::kBuiltInFrameCount; ++f)
    {
        dsp::MipMapFrame record;
        dsp::BandLimitFrame(record, frames.data() + std::size_t(f) * dsp::kWavetableFrameSize, workspace);
        for (const float value : record.mLevels)
        {
            std::uint32_t word = 0;
            std::memcpy(&word, &value, sizeof(word));
            bits.push_back(word);
        }
    }
    return bits;
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
    {
        std::cerr << "usage: dsp_wavetable_records_generator OUTPUT.cpp\n";
        return 2;
    }
    std::vector<std::uint32_t> bits;
    std::uint64_t madeWith = 0;
    std::string madeOn;
    try
    {
        bits = LevelBits();
        const std::vector<float>& frames = dsp::WavetableShapes::BuiltInTable();
        madeWith = dsp::BandLimitFingerprint(frames.data(), frames.size());
        madeOn = dsp::BandLimitMachine();
    }
    catch (const std::exception& e)
    {
        std::cerr << "dsp_wavetable_records_generator: " << e.what() << "\n";
        return 1;
    }
    if (bits.size() != kFloatCount)
    {
        std::cerr << "dsp_wavetable_records_generator: " << bits.size() << " floats, not " << kFloatCount << "\n";
        return 1;
    }

    std::ostringstream text;
    text << "// Generated at build time by dsp_wavetable_records_generator: the built-in\n"
            "// wavetable's band-limited levels, as the bits of their floats.\n"
            "#include \"synth/BuiltInWavetableRecords.h\"\n\n"
            "namespace Quilvane::ChromalyShared::BuiltInWavetableRecords\n{\n"
            "extern const std::uint32_t kLevelBits[kFloatCount] = {\n";
    char word[16];
    for (std::size_t i = 0; i < bits.size(); ++i)
    {
        std::snprintf(word, sizeof(word), "0x%08xu,", static_cast<unsigned>(bits[i]));
        text << word << ((i % 8 == 7) ? "\n" : " ");
    }
    char fingerprint[32];
    std::snprintf(fingerprint, sizeof(fingerprint), "0x%016llxull", static_cast<unsigned long long>(madeWith));
    text << "};\n\nextern const std::uint64_t kMadeWith = " << fingerprint << ";\nextern const char kMadeOn[] = \""
         << madeOn << "\";\n} // namespace Quilvane::ChromalyShared::BuiltInWavetableRecords\n";
    if (!Quilvane::ipp::WriteGeneratedSource(argv[1], text.str(), "dsp_wavetable_records_generator"))
        return 1;
    return 0;
}
