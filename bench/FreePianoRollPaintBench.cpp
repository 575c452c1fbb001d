// The free piano roll's painting with a full pattern: 1024 notes over 32
// beats and 24 rows, painted into an image of the roll's size (960 x 240).
// The counter gives the allocations of one paint. Needs an X display (the
// toolkit's graphics): run it under `xvfb-run -a`.

#include "widgets/pianoroll/FreePianoRoll.h"

#include "CountingAllocator.h"

#include <benchmark/benchmark.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>

namespace
{
namespace ql = Quilvane::JuceQuilvaneLib;
using Roll = ql::FreePianoRoll<ql::kFreePianoRollNotes>;

void BM_FreePianoRollPaint(benchmark::State& state)
{
    const juce::ScopedJuceInitialiser_GUI gui;
    Roll::Geometry geometry;
    geometry.mRows = 24;
    geometry.mLowest = 48;
    Roll roll("Roll", nullptr, {}, geometry, Roll::Colours{});
    roll.setSize(960, 240);
    Roll::NoteList notes;
    for (std::size_t i = 0; i < ql::kFreePianoRollNotes; ++i)
    {
        ql::FreePianoRollNote note;
        note.mStart = static_cast<float>(i) * 31.0f / static_cast<float>(ql::kFreePianoRollNotes);
        note.mLength = 0.25f;
        note.mPitch = note.mPlacedPitch = static_cast<std::uint8_t>(48 + (i * 7) % 24);
        note.mVelocity = static_cast<std::uint8_t>(1 + i % 127);
        note.Set(ql::FreePianoRollNote::kSelected, i % 3 == 0);
        notes.Append(note);
    }
    std::string block;
    ql::FreePianoRollRules::Encode(notes, block);
    roll.LoadData(block);
    juce::Image image(juce::Image::ARGB, 960, 240, true);
    juce::Graphics g(image);
    roll.PaintBackground(g);
    long allocations = 0;
    for (auto _ : state)
    {
        const long before = gAllocations.load();
        roll.PaintBackground(g);
        allocations += gAllocations.load() - before;
    }
    state.counters["allocations_per_paint"] =
        benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
    state.counters["notes"] = static_cast<double>(roll.GetCommitted().mCount);
}
BENCHMARK(BM_FreePianoRollPaint)->Unit(benchmark::kMicrosecond);
} // namespace
