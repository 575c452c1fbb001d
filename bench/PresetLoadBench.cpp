// A factory preset on its way in: the whole load of a request (file read,
// version check, conversions, values written through the parameter wrapper)
// and, apart, the archive read alone. The preset is one of the factory bank's
// sources, completed over the contents and written as the bank tool writes it.

#include "BenchScratch.h"
#include "Content/ContentsDescriptors.h"
#include "Params/ParameterDescriptors.h"
#include "Preset/FactoryBankSource.h"
#include "Preset/IPresetManager.h"
#include "Preset/IPresetParamWrapper.h"
#include "Preset/PresetLoader.h"

#include <boost/filesystem/path.hpp>
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

using namespace Quilvane::JuceQuilvaneLib;

namespace
{
/** The bank source written as a preset file in a scratch folder; its path. */
const std::string& FactoryPresetFile()
{
    static const std::string path = [] {
        std::string pattern = (BenchScratch() / "orvella-presetload-bench-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        namespace Bank = Quilvane::WrapperLib;
        PresetData preset = Bank::ReadFactoryPresetSource(ORVELLA_BANK_SOURCE);
        const Quilvane::WrapperLib::ParameterDescriptors& set =
            Bank::LoadContentsDescriptors(ORVELLA_CONTENTS_FILE, Bank::kFactoryBankInstrument);
        Bank::CompleteFactoryPreset(preset, Bank::FactoryBankBase(ORVELLA_BANK_FOLDER, set), set);
        const std::string file = pattern + "/" + preset.id.name;
        if (!WritePresetFile(file, preset))
            std::abort();
        return file;
    }();
    return path;
}

void BM_FactoryPresetLoad(benchmark::State& state)
{
    BasicPresetParamWrapper wrapper;
    BasicPresetManager manager(&wrapper);
    PresetToLoadInfo request;
    request.mPath = FactoryPresetFile();
    request.mInstrumentIndex = 101;
    for (auto _ : state)
    {
        PresetData preset;
        if (manager.GetPresetLoader().InitPresetToLoad(request, preset, true) != PresetLoader::kStatusReady ||
            !manager.Load(preset, request))
            state.SkipWithError("the preset did not load");
        benchmark::DoNotOptimize(wrapper.GetValues());
    }
}
BENCHMARK(BM_FactoryPresetLoad)->Unit(benchmark::kMicrosecond);

void BM_FactoryPresetArchiveRead(benchmark::State& state)
{
    std::ifstream in(FactoryPresetFile(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string text = bytes.str();
    for (auto _ : state)
    {
        std::istringstream stream(text);
        PresetData preset;
        PresetData::ReadFromArchiveStream(preset, stream);
        benchmark::DoNotOptimize(preset.values);
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(text.size()));
}
BENCHMARK(BM_FactoryPresetArchiveRead)->Unit(benchmark::kMicrosecond);
} // namespace
