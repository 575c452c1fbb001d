// Throughput of the SFZ parser over a large generated instrument, from memory
// and from a file on disk, and over 58 MB of files joined by includes, in
// MB/s of SFZ text.

#include "Parser.h"
#include "ParserListener.h"

#include "../basictools/tests/ScratchFolder.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
/** Keeps what a consumer would keep: the number of opcodes and the bytes of their values. */
class CountingListener final : public sfz::ParserListener
{
public:
    void onOpcode(const sfz::SourceSpan&, const sfz::SourceSpan&, const std::string&, const std::string& value) override
    {
        ++opcodes;
        valueBytes += value.size();
    }
    void onError(const sfz::SourceSpan&, const std::string&) override { ++errors; }
    uint64_t opcodes = 0;
    uint64_t valueBytes = 0;
    uint64_t errors = 0;
};

/** An instrument of many groups and regions, with comments, variables and several opcodes per line. */
std::string MakeInstrument(std::size_t targetBytes)
{
    static const char* const kNotes[] = {"c", "c#", "d", "d#", "e", "f", "f#", "g", "g#", "a", "a#", "b"};
    std::string text = "// Generated instrument for the parser benchmark.\n"
                       "#define $ROOT samples/piano\n#define $REL 0.45\n"
                       "<control> default_path=$ROOT/ note_offset=0\n"
                       "<global> volume=-3 ampeg_release=$REL amp_veltrack=85\n";
    for (int group = 0; text.size() < targetBytes; ++group)
    {
        const int lovel = 1 + (group % 8) * 16;
        text += "\n/* velocity layer " + std::to_string(group % 8) + " */\n<group> lovel=" + std::to_string(lovel) +
                " hivel=" + std::to_string(lovel + 15) + " trigger=attack loop_mode=one_shot\n";
        for (int key = 21; key <= 108; ++key)
        {
            const std::string note = std::string(kNotes[key % 12]) + std::to_string(key / 12 - 1);
            text += "<region> sample=Piano " + note + " v" + std::to_string(group % 8) + ".wav lokey=" + note +
                    " hikey=" + note + " pitch_keycenter=" + std::to_string(key) +
                    " tune=" + std::to_string(key % 7 - 3) + " // " + note +
                    "\n    cutoff_oncc74=1200 offset=" + std::to_string(key * 17) + "\n";
        }
    }
    return text;
}

const std::string& Instrument()
{
    static const std::string text = MakeInstrument(8u << 20);
    return text;
}

/** One region whose opcodes all stand on a single 4 MB line. */
const std::string& OneLongLine()
{
    static const std::string text = [] {
        std::string line = "<region>";
        for (int i = 0; line.size() < (4u << 20); ++i)
            line += " amp_velcurve_" + std::to_string(i % 128) + "=0." + std::to_string(i % 10);
        return line + "\n";
    }();
    return text;
}

/** One opcode whose value is a "$" followed by a 300 KB name that is not defined. */
const std::string& LongVariableName()
{
    static const std::string text = "#define $n_ short\n<region> sample=$" + std::string(300000, 'n') + "x.wav\n";
    return text;
}

/** The instrument written once to a scratch folder, removed when the program ends. */
struct InstrumentFile
{
    InstrumentFile() : path(std::filesystem::path(testsupport::FreshScratchFolder("sfz-bench")) / "instrument.sfz")
    {
        std::ofstream(path, std::ios::binary) << Instrument();
    }
    ~InstrumentFile() { std::filesystem::remove_all(testsupport::ScratchRoot()); }
    std::filesystem::path path;
};

/** An instrument the size of a large sampled library: a root file with comments, variables and
    16 includes of generated parts of about 3.7 MB each (seven eighths of what one parse may
    read, 58.7 MB in all), written once to a scratch folder, removed when the program ends. */
struct IncludedInstrument
{
    static constexpr int kParts = 16;
    static constexpr std::size_t kPartBytes =
        static_cast<std::size_t>(sfz::Parser::kMaxIncludedBytes / 8 * 7) / static_cast<std::size_t>(kParts);

    IncludedInstrument() : folder(testsupport::FreshScratchFolder("sfz-bench-included")), root(folder / "root.sfz")
    {
        std::string text = "// The root of a generated instrument: variables, then its parts.\n"
                           "#define $VOLUME -3\n#define $PARTS parts\n<control> default_path=samples/\n";
        std::filesystem::create_directories(folder / "parts");
        for (int part = 0; part < kParts; ++part)
        {
            const std::string name = "part" + std::to_string(part) + ".sfz";
            const std::string partText = MakeInstrument(kPartBytes);
            bytes += partText.size();
            std::ofstream(folder / "parts" / name, std::ios::binary) << partText;
            text += "/* part " + std::to_string(part) + " */ #include \"$PARTS/" + name + "\"\n";
        }
        text += "<master> volume=$VOLUME\n";
        bytes += text.size();
        std::ofstream(root, std::ios::binary) << text;
    }
    ~IncludedInstrument() { std::filesystem::remove_all(testsupport::ScratchRoot()); }
    std::filesystem::path folder;
    std::filesystem::path root;
    std::size_t bytes = 0;
};

void Report(benchmark::State& state, const CountingListener& listener, std::size_t textBytes)
{
    const double bytes = static_cast<double>(textBytes);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * textBytes));
    state.counters["MB/s"] = benchmark::Counter(bytes * 1e-6, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["opcodes"] = static_cast<double>(listener.opcodes);
    state.counters["errors"] = static_cast<double>(listener.errors);
}

void ParseFromMemory(benchmark::State& state, const std::string& text)
{
    sfz::Parser parser;
    CountingListener listener;
    parser.setListener(&listener);
    for (auto _ : state)
    {
        listener = CountingListener();
        parser.parseText("/bench/instrument.sfz", text);
        benchmark::DoNotOptimize(listener.valueBytes);
    }
    Report(state, listener, text.size());
}

void BM_SfzParseText(benchmark::State& state)
{
    ParseFromMemory(state, Instrument());
}
BENCHMARK(BM_SfzParseText)->Unit(benchmark::kMillisecond);

void BM_SfzParseOneLongLine(benchmark::State& state)
{
    ParseFromMemory(state, OneLongLine());
}
BENCHMARK(BM_SfzParseOneLongLine)->Unit(benchmark::kMillisecond);

void BM_SfzParseLongVariableName(benchmark::State& state)
{
    ParseFromMemory(state, LongVariableName());
}
BENCHMARK(BM_SfzParseLongVariableName)->Unit(benchmark::kMillisecond);

/** Parses the file at `path` and those it includes (`files` in all, `bytes` of text). */
void ParseFromDisk(benchmark::State& state, const std::filesystem::path& path, std::size_t files, std::size_t bytes)
{
    sfz::Parser parser;
    CountingListener listener;
    parser.setListener(&listener);
    for (auto _ : state)
    {
        listener = CountingListener();
        parser.parsePath(path);
        benchmark::DoNotOptimize(listener.valueBytes);
    }
    if (parser.includedFiles().size() != files || listener.errors != 0)
        state.SkipWithError("not every file was read");
    Report(state, listener, bytes);
}

void BM_SfzParseFile(benchmark::State& state)
{
    static const InstrumentFile file;
    ParseFromDisk(state, file.path, 1, Instrument().size());
}
BENCHMARK(BM_SfzParseFile)->Unit(benchmark::kMillisecond);

void BM_SfzParseIncludedFiles(benchmark::State& state)
{
    static const IncludedInstrument instrument;
    ParseFromDisk(state, instrument.root, IncludedInstrument::kParts + 1, instrument.bytes);
}
BENCHMARK(BM_SfzParseIncludedFiles)->Unit(benchmark::kMillisecond);
} // namespace
