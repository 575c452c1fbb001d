// What the sample browsers scan on the message thread when they fill: the
// bank list of a sample root (factory and user banks) and the sample list of
// every bank, over a library of 2,000 files in 20 banks (plus files of other
// kinds and folders that the lists leave out), as the library reads them and
// as the browsers' lists show them (one row component per bank and sample).
// The goal: a whole fill under 20 ms, so that the scans may stay on the
// message thread.

#include "BenchScratch.h"
#include "SampleBrowser/SampleBrowserLists.h"
#include "SampleBrowser/SampleLibrary.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
namespace Library = Quilvane::JuceQuilvaneLib::SampleLibrary;

const std::vector<std::string> kExtensions{".wav", ".aif", ".aiff", ".flac"};
constexpr int kBanks = 20;
constexpr int kFilesPerBank = 100;

/** The library, made once in a fresh temporary folder: empty files are enough
    for the scans, which read names and kinds only. */
const std::string& LibraryRoot()
{
    static const std::string root = [] {
        std::string pattern = (BenchScratch() / "sample-browser-scan-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        for (int bank = 0; bank < kBanks; ++bank)
        {
            const fs::path folder =
                fs::path(pattern) / (bank % 2 == 0 ? "Factory" : "User") / ("Bank " + std::to_string(bank));
            fs::create_directories(folder / "Not a sample.wav");
            std::ofstream(folder / "notes.txt") << "x";
            for (int file = 0; file < kFilesPerBank; ++file)
                std::ofstream(folder / ("Hit " + std::to_string(kFilesPerBank - file) + (file % 3 ? ".wav" : ".WAV")));
        }
        return pattern;
    }();
    return root;
}

void FillsTheBankListAndEveryBanksSampleList(benchmark::State& state)
{
    const std::string& root = LibraryRoot();
    std::size_t samples = 0;
    for (auto _ : state)
    {
        samples = 0;
        const std::vector<Library::Bank> banks = Library::ListBanks(root, "", "My Samples", {});
        for (const Library::Bank& bank : banks)
            samples += Library::ListSamples(Library::BankFolder(root, "", bank), kExtensions).size();
        benchmark::DoNotOptimize(samples);
    }
    state.counters["samples"] = static_cast<double>(samples);
}
BENCHMARK(FillsTheBankListAndEveryBanksSampleList)->Unit(benchmark::kMillisecond);

void FillsOneBanksSampleList(benchmark::State& state)
{
    const std::string folder = (fs::path(LibraryRoot()) / "Factory" / "Bank 0").string();
    for (auto _ : state)
        benchmark::DoNotOptimize(Library::ListSamples(folder, kExtensions));
}
BENCHMARK(FillsOneBanksSampleList)->Unit(benchmark::kMillisecond);

void FillsTheBrowsersListsWithEveryBankAndSample(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI toolkit;
    const std::string& root = LibraryRoot();
    Quilvane::JuceQuilvaneLib::SampleBankList banks("Banks", 0, {});
    banks.SetOwner(nullptr, Quilvane::JuceQuilvaneLib::SampleBankList::Kind::kAll, "My Samples", "");
    Quilvane::JuceQuilvaneLib::SampleList samples("Samples", 0);
    samples.mAcceptedExtensions = kExtensions;
    banks.setSize(300, 600);
    samples.setSize(600, 600);
    std::size_t rows = 0;
    for (auto _ : state)
    {
        rows = 0;
        banks.ShowFolder(root, true, false, false);
        for (std::size_t i = 0; i < banks.GetRowCount(); ++i)
        {
            const auto* bank = banks.GetRow(i);
            samples.ShowFolder(Library::BankFolder(root, "", {bank->GetPath(), bank->IsFactory(), false}), true,
                               bank->IsFactory(), false);
            rows += samples.GetRowCount();
        }
        benchmark::DoNotOptimize(rows);
    }
    state.counters["samples"] = static_cast<double>(rows);
}
BENCHMARK(FillsTheBrowsersListsWithEveryBankAndSample)->Unit(benchmark::kMillisecond);
} // namespace
