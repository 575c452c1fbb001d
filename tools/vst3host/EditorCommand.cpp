#include "HostCommands.h"

#include "EditorSession.h"
#include "Fields.h"
#include "HostedPlugin.h"
#include "Patience.h"
#include "ProcessCounts.h"
#include "X11Desktop.h"

#include "WavStream.h"

#include "VST3/EditorProbe.h"
#include "pluginterfaces/vst/ivstcomponent.h"

#include <sys/resource.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// The GUI toolkit's OpenGL context (JUCE 7.0.5, in the plug-ins this host
// opens) keeps the X visual record of every attachment; that is the toolkit's
// and not the plug-in's to free. The record is named by the X library's
// function that allocates it, the frame next to the allocator: the checker
// matches the frames from the allocator on and stops at the first that
// matches, so it reads the names of two small libraries only and never the
// plug-in's debug information (a toolkit function's name, a few frames
// further, cost a third of a second of symbolizing per check). Neither this
// host nor the plug-ins' own code asks the X library for visual records.
extern "C" const char* __lsan_default_suppressions ()
{
    return "leak:XGetVisualInfo\n";
}

// The leak checker of a sanitizer build (absent otherwise).
extern "C" int __lsan_do_recoverable_leak_check () __attribute__ ((weak));

namespace Quilvane {
namespace Vst3Host {
namespace {

// The times the calling thread has waited so far (its voluntary context
// switches).
long MessageThreadWakes ()
{
    rusage usage{};
    return ::getrusage (RUSAGE_THREAD, &usage) == 0 ? usage.ru_nvcsw : 0;
}

// In a sanitizer build: whether memory became unreachable so far (the
// checker prints what it found on standard error). The editors are closed
// and the plug-in is still loaded, so what its GL driver keeps until the
// display closes is still reachable and does not count.
void PrintLeakCheck (const char* stage)
{
    if (__lsan_do_recoverable_leak_check == nullptr)
        return;
    std::fflush (stdout);
    const int found = __lsan_do_recoverable_leak_check ();
    std::printf ("leaks\tstage=%s\tfound=%d\n", stage, found != 0 ? 1 : 0);
}

// The host's side of the plug-in's parameter edits: gestures and value
// changes as the toolkit reports them, printed in the order they came.
class GestureLog final : private juce::AudioProcessorParameter::Listener
{
public:
    explicit GestureLog (juce::AudioPluginInstance& plugin)
        : mParams (plugin.getParameters ())
    {
        for (auto* param : mParams)
            param->addListener (this);
    }

    ~GestureLog () override
    {
        for (auto* param : mParams)
            param->removeListener (this);
    }

    GestureLog (const GestureLog&) = delete;
    GestureLog& operator= (const GestureLog&) = delete;

    void Print ()
    {
        std::vector<std::string> lines;
        {
            const std::lock_guard<std::mutex> lock (mMutex);
            lines.swap (mLines);
        }
        for (const std::string& line : lines)
            std::printf ("%s\n", line.c_str ());
        std::fflush (stdout);
    }

    // One "gestures" line per parameter that saw any: its begins, performs
    // and ends.
    void PrintCounts ()
    {
        const std::lock_guard<std::mutex> lock (mMutex);
        for (const auto& [id, counts] : mCounts)
            std::printf ("gestures\tparam=%s\tbegin=%d\tperform=%d\tend=%d\n", id.c_str (), counts[0], counts[1],
                         counts[2]);
        std::fflush (stdout);
    }

private:
    std::string IdOf (int index) const
    {
        if (index >= 0 && index < mParams.size ())
            if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (mParams[index]))
                return Clean (hosted->getParameterID ());
        return std::to_string (index);
    }

    // kind: 0 begin, 1 perform, 2 end.
    void Add (const std::string& id, int kind, std::string line)
    {
        const std::lock_guard<std::mutex> lock (mMutex);
        mLines.push_back (std::move (line));
        ++mCounts[id][static_cast<size_t> (kind)];
    }

    void parameterValueChanged (int index, float value) override
    {
        const std::string id = IdOf (index);
        Add (id, 1, "gesture\tparam=" + id + "\tkind=perform\tvalue=" + Number (value));
    }

    void parameterGestureChanged (int index, bool starting) override
    {
        const std::string id = IdOf (index);
        Add (id, starting ? 0 : 2, "gesture\tparam=" + id + "\tkind=" + (starting ? "begin" : "end"));
    }

    const juce::Array<juce::AudioProcessorParameter*> mParams;
    std::mutex mMutex;
    std::vector<std::string> mLines;
    std::map<std::string, std::array<int, 3>> mCounts;
};

// Hands the plug-in's editor probe the answers of its file choosers and
// prints a "choosers" line (answers=0 when the plug-in has no probe).
void AnswerFileChoosers (juce::AudioPluginInstance& plugin, const std::vector<std::string>& answers)
{
    using namespace Steinberg;
    void* face = nullptr;
    Steinberg::Vst::IComponent* component = ComponentOf (plugin);
    if (component->queryInterface (WrapperLib::kEditorProbeIid.toTUID (), &face) != kResultOk || face == nullptr)
    {
        std::printf ("choosers\tanswers=0\n");
        std::fflush (stdout);
        return;
    }
    auto* editorProbe = static_cast<WrapperLib::IEditorProbe*> (face);
    std::string text;
    for (size_t i = 0; i < answers.size (); ++i)
        text += (i == 0 ? "" : "\n") + answers[i];
    const bool taken = editorProbe->AnswerFileChoosers (text.c_str ()) == kResultOk;
    editorProbe->release ();
    std::printf ("choosers\tanswers=%zu\n", taken ? answers.size () : size_t (0));
    std::fflush (stdout);
}

// Whether the plug-in's editor has a mouse button down, as its probe tells:
// 1 or 0, -1 when the plug-in has no probe or no editor is open.
int EditorButtonDown (juce::AudioPluginInstance& plugin)
{
    using namespace Steinberg;
    void* face = nullptr;
    Steinberg::Vst::IComponent* component = ComponentOf (plugin);
    if (component->queryInterface (WrapperLib::kEditorProbeIid.toTUID (), &face) != kResultOk || face == nullptr)
        return -1;
    auto* editorProbe = static_cast<WrapperLib::IEditorProbe*> (face);
    int32 down = 0;
    const bool known = editorProbe->GetMouseButtonDown (down) == kResultOk;
    editorProbe->release ();
    return known ? (down != 0 ? 1 : 0) : -1;
}

// Asks the plug-in's editor probe to take back the edit history's last
// step and prints an "undo" line (done=0 when there was none or no probe).
void UndoInEditor (juce::AudioPluginInstance& plugin, size_t after)
{
    using namespace Steinberg;
    void* face = nullptr;
    Steinberg::Vst::IComponent* component = ComponentOf (plugin);
    bool done = false;
    if (component->queryInterface (WrapperLib::kEditorProbeIid.toTUID (), &face) == kResultOk && face != nullptr)
    {
        auto* editorProbe = static_cast<WrapperLib::IEditorProbe*> (face);
        done = editorProbe->UndoStep () == kResultOk;
        editorProbe->release ();
    }
    std::printf ("undo\tdone=%d\tafter=%zu\n", done ? 1 : 0, after);
    std::fflush (stdout);
}

// Runs the message loop until the plug-in's editor probe says its edit
// history records an edit made now (60 s on the Patience clock at most) and
// prints an "undoready" line (recording=0 when it never did or there is no
// probe).
void WaitForUndoRecording (juce::AudioPluginInstance& plugin, size_t after)
{
    using namespace Steinberg;
    void* face = nullptr;
    Steinberg::Vst::IComponent* component = ComponentOf (plugin);
    int32 recording = 0;
    const auto started = std::chrono::steady_clock::now ();
    if (component->queryInterface (WrapperLib::kEditorProbeIid.toTUID (), &face) == kResultOk && face != nullptr)
    {
        auto* editorProbe = static_cast<WrapperLib::IEditorProbe*> (face);
        Patience waited;
        while ((editorProbe->GetUndoRecording (recording) != kResultOk || recording == 0) && !waited.Passed (60.0))
            RunMessageLoop (0.02);
        editorProbe->release ();
    }
    const double ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now () - started).count ();
    std::printf ("undoready\trecording=%d\twaitedMs=%s\tafter=%zu\n", recording != 0 ? 1 : 0, Number (ms).c_str (), after);
    std::fflush (stdout);
}

// Prints what the plug-in's editor probe says of the point: the name and
// text of the component there and the plug-in's undo steps.
void PrintProbe (juce::AudioPluginInstance& plugin, const ProbeSpec& probe)
{
    using namespace Steinberg;
    void* face = nullptr;
    Steinberg::Vst::IComponent* component = ComponentOf (plugin);
    if (component->queryInterface (WrapperLib::kEditorProbeIid.toTUID (), &face) != kResultOk || face == nullptr)
    {
        std::printf ("probe\tx=%d\ty=%d\tfound=0\tafter=%zu\n", probe.x, probe.y, probe.after);
        std::fflush (stdout);
        return;
    }
    auto* editorProbe = static_cast<WrapperLib::IEditorProbe*> (face);
    std::array<char8, 512> name{}, text{};
    const bool found = editorProbe->GetTextAt (probe.x, probe.y, name.data (), text.data (),
                                               static_cast<int32> (name.size ())) == kResultOk;
    int32 steps = 0, applied = 0;
    const bool undo = editorProbe->GetUndoSteps (steps, applied) == kResultOk;
    editorProbe->release ();
    std::printf ("probe\tx=%d\ty=%d\tfound=%d\tname=%s\ttext=%s\tundo=%d\tapplied=%d\tafter=%zu\n", probe.x, probe.y,
                 found ? 1 : 0, Clean (std::string (name.data ())).c_str (), Clean (std::string (text.data ())).c_str (), undo ? steps : -1,
                 undo ? applied : -1, probe.after);
    std::fflush (stdout);
}

// Writes the plug-in's listing of its editor's shown components (its layout probe) into
// `file` and prints a "layout" line (lines=-1 when the plug-in has no layout probe or no
// editor is shown).
void WriteLayout (juce::AudioPluginInstance& plugin, const std::string& file, size_t after)
{
    using namespace Steinberg;
    void* face = nullptr;
    Steinberg::Vst::IComponent* component = ComponentOf (plugin);
    long lines = -1;
    if (component->queryInterface (WrapperLib::kEditorLayoutProbeIid.toTUID (), &face) == kResultOk && face != nullptr)
    {
        auto* layoutProbe = static_cast<WrapperLib::IEditorLayoutProbe*> (face);
        std::vector<char8> text (1 << 20);
        int32 needed = 0;
        tresult listed = layoutProbe->GetShownComponents (text.data (), static_cast<int32> (text.size ()), needed);
        if (listed == kInvalidArgument && needed > 0)
        {
            text.resize (static_cast<size_t> (needed));
            listed = layoutProbe->GetShownComponents (text.data (), needed, needed);
        }
        layoutProbe->release ();
        if (listed == kResultOk)
        {
            const std::string listing (text.data ());
            std::ofstream out (file, std::ios::binary);
            out << listing;
            if (!out.flush ())
                throw std::runtime_error ("cannot write the editor's layout to " + file);
            lines = static_cast<long> (std::count (listing.begin (), listing.end (), '\n'));
        }
    }
    std::printf ("layout\tfile=%s\tlines=%ld\tafter=%zu\n", Clean (file).c_str (), lines, after);
    std::fflush (stdout);
}

// Silent blocks processed on a thread of its own at the pace of real time,
// as a host's audio thread runs while its transport stands: the plug-in's
// engine answers the editor (its values and data) as it does in a host. With
// held notes the first block starts them and they sound until the end, or
// until the block after the host's release.
class SilentPlayer
{
public:
    SilentPlayer (juce::AudioPluginInstance& instance, double sampleRate, int blockSize, std::vector<int> heldNotes,
                  std::string recordFile = {})
        : mInstance (instance), mSampleRate (sampleRate), mBlockSize (blockSize), mHeldNotes (std::move (heldNotes)),
          mRecordFile (std::move (recordFile))
    {
        // The recording's room is taken before the audio thread starts.
        if (!mRecordFile.empty ())
            mRecording.assign (static_cast<size_t> (kRecordSeconds * mSampleRate) * 2, 0.0f);
        mInstance.prepareToPlay (mSampleRate, mBlockSize);
        mThread = std::thread ([this] { Run (); });
    }

    ~SilentPlayer ()
    {
        mStop.store (true);
        mThread.join ();
        mInstance.releaseResources ();
        std::printf ("audio\tblocks=%ld\n", mBlocks.load ());
        if (!mRecordFile.empty ())
            WriteRecording ();
        std::fflush (stdout);
    }

    long Blocks () const { return mBlocks.load (); }
    // Whether a release was asked for already (the held notes end once).
    bool ReleaseAsked () const { return mRelease.load (); }

private:
    void Run ()
    {
        const int channels = std::max (1, std::max (mInstance.getTotalNumInputChannels (), mInstance.getTotalNumOutputChannels ()));
        juce::AudioBuffer<float> buffer (channels, mBlockSize);
        juce::MidiBuffer midi;
        const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration> (
            std::chrono::duration<double> (mBlockSize / mSampleRate));
        auto next = std::chrono::steady_clock::now ();
        while (!mStop.load ())
        {
            buffer.clear ();
            midi.clear ();
            if (mBlocks.load () == 0)
                for (const int note : mHeldNotes)
                    midi.addEvent (juce::MidiMessage::noteOn (1, note, static_cast<juce::uint8> (100)), 0);
            const bool releasing = !mHeldNotes.empty () && mBlocks.load () > 0 && mRelease.load () && mReleasedAt.load () < 0;
            if (releasing)
                for (const int note : mHeldNotes)
                    midi.addEvent (juce::MidiMessage::noteOff (1, note), 0);
            mInstance.processBlock (buffer, midi);
            Record (buffer);
            // Counted before the release is told: once a caller sees the
            // release, the count already holds its block.
            const long block = mBlocks.fetch_add (1);
            if (releasing)
                mReleasedAt.store (block);
            next += period;
            std::this_thread::sleep_until (next);
        }
    }

public:
    // Releases the held notes in the next block and waits (running the
    // message loop) until that block has been processed; the block's number,
    // or -1 when no block took the release within `seconds` (Patience).
    long Release (double seconds)
    {
        mRelease.store (true);
        Patience waited;
        while (mReleasedAt.load () < 0 && !waited.Passed (seconds))
            RunMessageLoop (0.01);
        return mReleasedAt.load ();
    }

private:
    static constexpr double kRecordSeconds = 120.0;

    // Interleaved stereo (one channel twice for a mono output), until the room is full.
    void Record (const juce::AudioBuffer<float>& buffer)
    {
        if (mRecording.empty ())
            return;
        const int right = buffer.getNumChannels () > 1 ? 1 : 0;
        const size_t room = mRecording.size () / 2;
        for (int i = 0; i < buffer.getNumSamples () && mRecorded < room; ++i, ++mRecorded)
        {
            mRecording[2 * mRecorded] = buffer.getSample (0, i);
            mRecording[2 * mRecorded + 1] = buffer.getSample (right, i);
        }
    }

    void WriteRecording ()
    {
        const std::vector<unsigned char> header = WavHeader (static_cast<uint32_t> (mRecorded), mSampleRate, true);
        std::FILE* file = std::fopen (mRecordFile.c_str (), "wb");
        const bool written = file != nullptr && std::fwrite (header.data (), 1, header.size (), file) == header.size () &&
                             std::fwrite (mRecording.data (), sizeof (float), 2 * mRecorded, file) == 2 * mRecorded;
        if (file != nullptr)
            std::fclose (file);
        if (!written)
            throw std::runtime_error ("cannot write the recording " + mRecordFile);
        std::printf ("record\tfile=%s\tframes=%zu\trate=%s\tblock=%d\n", Clean (mRecordFile).c_str (), mRecorded,
                     Number (mSampleRate).c_str (), mBlockSize);
    }

    juce::AudioPluginInstance& mInstance;
    const double mSampleRate;
    const int mBlockSize;
    const std::vector<int> mHeldNotes;
    std::atomic<bool> mStop{false};
    std::atomic<bool> mRelease{false};
    std::atomic<long> mReleasedAt{-1};
    std::atomic<long> mBlocks{0};
    const std::string mRecordFile;
    std::vector<float> mRecording;
    size_t mRecorded = 0; // frames, written by the audio thread only
    std::thread mThread;
};

// Whether the box shows other pixels in `now` than in `before` (the box
// clipped to the pictures).
bool BoxChanged (const Pixels& before, const Pixels& now, const BoxSpec& box)
{
    const int right = std::min ({box.x + box.w, before.width, now.width});
    const int bottom = std::min ({box.y + box.h, before.height, now.height});
    for (int y = std::max (box.y, 0); y < bottom; ++y)
        for (int x = std::max (box.x, 0); x < right; ++x)
            if (before.At (x, y) != now.At (x, y))
                return true;
    return false;
}

// Runs the message loop until every box shows other pixels than in
// `before`, for at most `seconds` (Patience); prints a "change" line (its
// time the wall time).
void WaitForChange (const EditorSession& session, const Pixels& before, const std::vector<BoxSpec>& boxes,
                    double seconds)
{
    const auto start = std::chrono::steady_clock::now ();
    Patience waited;
    std::vector<bool> changed (boxes.size (), false);
    bool all = false;
    Pixels now;
    for (;;)
    {
        session.Capture (now);
        all = true;
        for (size_t i = 0; i < boxes.size (); ++i)
        {
            changed[i] = changed[i] || BoxChanged (before, now, boxes[i]);
            all = all && changed[i];
        }
        if (all || waited.Passed (seconds))
            break;
        RunMessageLoop (0.05);
    }
    const double ms = std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now () - start).count ();
    std::printf ("change\tchanged=%d\tms=%s\n", all ? 1 : 0, Number (ms).c_str ());
    std::fflush (stdout);
}

void PrintThreads (const char* stage, const ProcessCounts& counts)
{
    std::string names;
    for (const std::string& name : counts.names)
        names += (names.empty () ? "" : ",") + Clean (name);
    std::printf ("threads\tstage=%s\tcount=%d\tplugin=%d\tnames=%s\n", stage, counts.threads, counts.pluginThreads,
                 names.c_str ());
    std::fflush (stdout);
}

} // namespace

int OpenEditor (const std::string& bundle, const EditorOptions& options)
{
    HangGuard guard (options.hangSeconds, kHungExitCode);
    HangGuard::Step ("opening the X display");
    X11Desktop desktop;
    if (!options.drags.empty () && !desktop.CanMovePointer ())
        throw std::runtime_error ("the X server has no XTest extension: --drag, --right-click and --key cannot work");
    int rc = 0;
    {
        HangGuard::Step ("loading the plug-in");
        HostedPlugin host (bundle, 44100.0, 512);
        std::vector<juce::AudioProcessorParameter*> sets;
        for (const ParamSpec& item : options.sets)
            sets.push_back (host.FindParameter (item.id));
        GestureLog gestures (*host.instance);
        if (!options.stateIn.empty ())
            LoadStateFrom (*host.instance, options.stateIn, options.stateRaw);
        if (!options.chooserAnswers.empty ())
            AnswerFileChoosers (*host.instance, options.chooserAnswers);
        RunMessageLoop (0.05);
        const ProcessCounts beforeOpening = SettledCounts ();
        PrintThreads ("before", beforeOpening);
        std::unique_ptr<SilentPlayer> player;
        if (options.play)
            player = std::make_unique<SilentPlayer> (*host.instance, 44100.0, 512, options.heldNotes, options.recordFile);

        bool buttonDown = false; // a --press not yet let go
        const int openings = options.sizeOnly ? 1 : 1 + options.reopen;
        for (int opening = 0; opening < openings; ++opening)
        {
            EditorSession session (*host.instance, desktop);
            session.SetButtonReader ([&host] { return EditorButtonDown (*host.instance); });
            if (!session.Open ())
            {
                std::printf ("noeditor\treason=the plug-in has no editor\n");
                std::fprintf (stderr, "error: the plug-in has no editor\n");
                rc = 4;
                break;
            }
            if (options.sizeOnly)
            {
                std::printf ("size\twidth=%d\theight=%d\n", session.Width (), session.Height ());
                break;
            }
            const double firstFrame = session.WaitForFirstFrame (60.0);
            std::printf ("editor\topen=%d\twidth=%d\theight=%d\tfirstFrameMs=%s\n", opening, session.Width (),
                         session.Height (), Number (firstFrame).c_str ());
            std::fflush (stdout);
            HangGuard::Step ("running the open editor");
            if (opening == 0)
            {
                auto capture = options.captures.begin ();
                auto screenCapture = options.screenCaptures.begin ();
                auto probe = options.probes.begin ();
                auto layout = options.layouts.begin ();
                auto restore = options.restores.begin ();
                const auto captureAfter = [&] (size_t made) {
                    for (; restore != options.restores.end () && restore->first == made; ++restore)
                    {
                        RunMessageLoop (options.waitSeconds);
                        HangGuard::Step ("restoring a state in the open editor");
                        LoadStateFrom (*host.instance, restore->second, true);
                        std::printf ("restore\tfile=%s\tafter=%zu\n", Clean (restore->second).c_str (), made);
                        std::fflush (stdout);
                    }
                    for (; screenCapture != options.screenCaptures.end () && screenCapture->first == made; ++screenCapture)
                    {
                        RunMessageLoop (options.waitSeconds);
                        gestures.Print ();
                        int editorX = 0, editorY = 0;
                        HangGuard::Step ("capturing the screen");
                        const Pixels shown = session.CaptureScreen (editorX, editorY);
                        WritePng (shown, screenCapture->second);
                        std::printf ("screenpng\tfile=%s\twidth=%d\theight=%d\teditorX=%d\teditorY=%d\tafter=%zu\n",
                                     Clean (screenCapture->second).c_str (), shown.width, shown.height, editorX, editorY,
                                     made);
                        std::fflush (stdout);
                    }
                    bool captured = false;
                    for (; capture != options.captures.end () && capture->first == made; ++capture)
                    {
                        captured = true;
                        RunMessageLoop (options.waitSeconds);
                        // What the drags before the capture edited comes before its line.
                        gestures.Print ();
                        HangGuard::Step ("capturing the editor");
                        const Pixels shown = session.Capture ();
                        WritePng (shown, capture->second);
                        std::printf ("png\tfile=%s\twidth=%d\theight=%d\tnonblank=%d\tafter=%zu\n",
                                     Clean (capture->second).c_str (), shown.width, shown.height,
                                     Examine (shown).nonblank ? 1 : 0, made);
                        std::fflush (stdout);
                    }
                    for (; probe != options.probes.end () && probe->after == made; ++probe)
                    {
                        RunMessageLoop (options.waitSeconds);
                        gestures.Print ();
                        HangGuard::Step ("asking the editor's probe");
                        PrintProbe (*host.instance, *probe);
                    }
                    for (; layout != options.layouts.end () && layout->first == made; ++layout)
                    {
                        // Right after a capture the listing is of the picture's editor.
                        RunMessageLoop (captured ? 0.0 : options.waitSeconds);
                        HangGuard::Step ("listing the editor's shown components");
                        WriteLayout (*host.instance, layout->second, made);
                    }
                };
                Pixels beforeChange;
                const auto keepBeforeChange = [&] {
                    if (!options.changeBoxes.empty ())
                        beforeChange = session.Capture ();
                };
                for (size_t i = 0; i < options.drags.size (); ++i)
                {
                    captureAfter (i);
                    if (i + 1 == options.drags.size ())
                        keepBeforeChange ();
                    const DragSpec& drag = options.drags[i];
                    HangGuard::Step ("an input to the editor (pointer, key, automation)");
                    if (drag.pointer == DragSpec::Pointer::kSet)
                    {
                        host.FindParameter (drag.set.id)->setValue (static_cast<float> (drag.set.value));
                        std::printf ("automation\tparam=%s\tvalue=%s\tafter=%zu\n", Clean (drag.set.id).c_str (),
                                     Number (drag.set.value).c_str (), i);
                    }
                    else if (drag.pointer == DragSpec::Pointer::kRelease)
                    {
                        if (player == nullptr || options.heldNotes.empty ())
                            throw std::runtime_error ("--release-now needs --play and --hold-note");
                        const long block = player->Release (60.0);
                        if (block < 0)
                            throw std::runtime_error ("no block released the held notes");
                        std::printf ("release\tnote=%d\tblock=%ld\tafter=%zu\n", options.heldNotes.front (), block, i);
                    }
                    else if (drag.pointer == DragSpec::Pointer::kUndo)
                        UndoInEditor (*host.instance, i);
                    else if (drag.pointer == DragSpec::Pointer::kUndoReady)
                        WaitForUndoRecording (*host.instance, i);
                    else if (!drag.key.empty ())
                        session.Key (drag.key, drag.keyHeld);
                    else if (drag.pointer == DragSpec::Pointer::kPress)
                        buttonDown = (session.Press (drag.x0, drag.y0), true);
                    else if (drag.pointer == DragSpec::Pointer::kLift)
                        buttonDown = (session.Lift (), false);
                    else if (drag.pointer == DragSpec::Pointer::kMove)
                        session.Move (drag.x0, drag.y0, drag.x1, drag.y1, drag.holdSeconds);
                    else
                        session.Drag (drag.x0, drag.y0, drag.x1, drag.y1, drag.holdSeconds, 12, drag.button);
                    if (player != nullptr)
                        std::printf ("action\tindex=%zu\tblock=%ld\n", i, player->Blocks ());
                    gestures.Print ();
                }
                captureAfter (options.drags.size ());
                if (options.drags.empty ())
                    keepBeforeChange ();
                // Host automation: the value goes to the plug-in, as a
                // host's automation lane sends it, without notifying the
                // host's own listeners.
                for (size_t i = 0; i < sets.size (); ++i)
                {
                    sets[i]->setValue (static_cast<float> (options.sets[i].value));
                    std::printf ("automation\tparam=%s\tvalue=%s\n", Clean (options.sets[i].id).c_str (),
                                 Number (options.sets[i].value).c_str ());
                }
                if (options.releaseNote && player != nullptr && !options.heldNotes.empty () && !player->ReleaseAsked ())
                {
                    const long block = player->Release (60.0);
                    if (block < 0)
                        throw std::runtime_error ("no block released the held notes");
                    std::printf ("release\tnote=%d\tblock=%ld\n", options.heldNotes.front (), block);
                    std::fflush (stdout);
                }
                if (!options.changeBoxes.empty ())
                    WaitForChange (session, beforeChange, options.changeBoxes, options.changeSeconds);
            }
            if (opening == 0 && options.stalls)
                RunMessageLoopMeasuringStalls (options.waitSeconds);
            else
            {
                // How often the message thread woke (left the processor to
                // wait) while the editor stood open.
                const long wakesBefore = MessageThreadWakes ();
                const double loopStart = juce::Time::getMillisecondCounterHiRes ();
                RunMessageLoop (options.waitSeconds);
                std::printf ("loop\topen=%d\tseconds=%s\twakes=%ld\n", opening,
                             Number ((juce::Time::getMillisecondCounterHiRes () - loopStart) / 1000.0).c_str (),
                             MessageThreadWakes () - wakesBefore);
                std::fflush (stdout);
            }
            HangGuard::Step ("capturing the editor");
            const Pixels shown = session.Capture ();
            const FrameStats stats = Examine (shown);
            std::printf ("frame\topen=%d\tnonblank=%d\tpainted=%s\tcolours=%d\n", opening, stats.nonblank ? 1 : 0,
                         Number (stats.painted).c_str (), stats.colours);
            if (!stats.nonblank || firstFrame < 0.0)
                rc = 3;
            if (opening == openings - 1 && !options.pngFile.empty ())
            {
                WritePng (shown, options.pngFile);
                std::printf ("png\tfile=%s\twidth=%d\theight=%d\tnonblank=%d\n", Clean (options.pngFile).c_str (),
                             shown.width, shown.height, stats.nonblank ? 1 : 0);
            }
            if (buttonDown && !options.closeHeld)
                buttonDown = (session.Lift (), false);
            // The presses and releases the editor could tell of and took.
            std::printf ("buttons\topen=%d\ttold=%d\ttaken=%d\n", opening, session.ButtonsTold (), session.ButtonsTaken ());
            session.Close ();
            if (player != nullptr)
                std::printf ("closed\topen=%d\tblock=%ld\n", opening, player->Blocks ());
            gestures.Print ();
        }
        if (buttonDown)
            desktop.PressButton (false, 1);
        // A recording goes on after the last closing: what the plug-in plays
        // without its editor.
        if (player != nullptr && !options.recordFile.empty ())
            RunMessageLoop (options.waitSeconds);
        HangGuard::Step ("stopping the audio thread");
        player.reset ();
        RunMessageLoop (0.05);
        HangGuard::Step ("saving the state and checking for leaks");
        if (!options.stateOut.empty ())
            SaveStateToFile (*host.instance, options.stateOut, true);
        gestures.Print ();
        gestures.PrintCounts ();
        // A thread the editor started may take a while to end on a loaded machine: the threads are read
        // until they are back to those before the first opening (a second at most), else as they settled.
        // (The line tells of threads alone: a descriptor still open after the closing does not hold it up.)
        PrintThreads ("closed", ThreadsOnceBackTo (beforeOpening));
        PrintLeakCheck ("closed");
        PrintParameters (*host.instance);
        HangGuard::Step ("unloading the plug-in");
    }
    PrintThreads ("unloaded", SettledCounts ());
    if (rc == 0 && !options.sizeOnly)
        std::printf ("editors\tcount=%d\n", 1 + options.reopen);
    return rc;
}

} // namespace Vst3Host
} // namespace Quilvane
