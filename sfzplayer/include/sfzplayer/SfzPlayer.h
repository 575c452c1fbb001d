#pragma once
// The SFZ playback engine behind a flat interface: a player holds one SFZ
// instrument and plays voices of it under caller-chosen voice ids.
//
// Threads: Create, Destroy and SetDSPSettings run at construction, destruction
// and prepare; Load, GetInstrumentInfo and GetControllerLabel on a loader
// thread; the voice operations and Advance on the audio side. Load builds the
// new instrument off the audio thread and swaps it in without blocking voice
// calls; voices that still play the previous instrument keep it until they end.
// The voice operations never allocate, lock, log or touch a file: samples
// stream from disk on the engine's streaming thread (SetPreloadFrames).

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane
{
namespace SfzPlayer
{
/** One player: an instrument and its voices (opaque). */
struct Player;

/** Called with 0 when a thread of the engine starts and 1 when it ends. */
using ThreadHook = void (*)(int event, void* context);

/** Receives the engine's messages: level 1 error, 2 warning, 4 notice, 8 debug. */
using LogHook = void (*)(int level, const char* text, void* context);

/** The engine's message levels. */
enum LogLevel : int
{
    kLogError = 1,
    kLogWarning = 2,
    kLogNotice = 4,
    kLogDebug = 8,
};

/** What the instrument query fills (72 bytes). */
struct InstrumentInfo
{
    /** Record version; the caller sets 4 and the query leaves it. */
    int32_t version = 4;
    uint32_t reserved0 = 0;
    /** Channels of the widest sample the instrument plays: 1 mono, 2 stereo. */
    uint32_t channelCount = 0;
    uint32_t reserved1[5] = {};
    /** 128 bytes, one per MIDI key: 1 where a region can sound. Valid until the next Load. */
    const uint8_t* keyMap = nullptr;
    uint8_t reserved2[32] = {};
};
static_assert(sizeof(InstrumentInfo) == 72, "InstrumentInfo is a 72-byte record");
static_assert(offsetof(InstrumentInfo, channelCount) == 8, "count at byte 8");
static_assert(offsetof(InstrumentInfo, keyMap) == 32, "key map at byte 32");

/** What the zone query fills: the region a voice's first layer plays. */
struct ZoneInfo
{
    /** The sample's real path, or a generator's name ("*sine"); valid while
        the voice plays its instrument (until the next Load at the latest). */
    const char* samplePath = nullptr;
    int64_t sampleFrames = 0;
    double sampleRate = 0.0;
    /** Frames of the sample: where the region starts, its last frame, its loop's first and last. */
    int64_t offset = 0;
    int64_t end = 0;
    int64_t loopStart = 0;
    int64_t loopEnd = 0;
    /** 0 no loop, 1 one-shot, 2 continuous loop, 3 loop while held. */
    int32_t loopMode = 0;
    /** The key at which the sample plays at its own pitch, and the region's keys. */
    int32_t keyCenter = 60;
    int32_t loKey = 0;
    int32_t hiKey = 127;
};

/** Tempo and transport handed to Advance. */
struct TransportRecord
{
    int32_t kind = 31;
    float tempo = 120.0f;
    float position = 0.0f;
    float reserved = 0.0f;
    int32_t numerator = 4;
    int32_t denominator = 4;
    uint8_t playing = 0;
};

/** Highest controller number (exclusive). */
constexpr int kControllerCount = 2048;
/** The sustain pedal's controller: at 0.5 and above, released voices keep sounding. */
constexpr int kSustainController = 64;

/** Registers the hook that engine threads call when they start and end. */
void SetThreadHook(ThreadHook hook, void* context);

/**
 * The folders that instruments, their includes and their samples must lie in
 * (after resolving links). Without a call, they are the user's sample folders:
 * the folder "Quilvane" of the user's data folder ($XDG_DATA_HOME, default
 * ~/.local/share) and the folders the user added to the sample browser
 * (sfzplayer/SampleFolders.h).
 */
void SetSampleFolders(const std::vector<std::string>& folders);

/** Back to the user's sample folders after SetSampleFolders. */
void ResetSampleFolders();

/** The most memory one decoded sample of any instrument may take: its frames
 * times its kept channels (at most two) times 4 bytes. 1 GiB until set; 0 sets
 * it back. Whatever the setting, a sample may take at most 128 times the bytes
 * its file really holds on disk (a header may declare far more audio than a
 * sparse or cut file holds). A sample past either bound is refused with a
 * logged error before anything is decoded. Any thread; later loads use it.
 */
void SetMaxSampleBytes(uint64_t bytes);

/** Frames of each sample held in memory past the largest offset its regions
 * start at; the rest streams from disk while it plays. 8192 until set (at four
 * times the file's rate, the highest pitch a voice reaches, 43 ms of a 48 kHz
 * sample: ample for the streaming thread's reads); 0 sets it back;
 * kPreloadWhole holds every sample whole. A sample that a region loops over is
 * held whole when the loop is short (SetWholeLoopSeconds). Any thread; later
 * loads use it.
 */
void SetPreloadFrames(uint32_t frames);
/** SetPreloadFrames: every sample held whole. */
constexpr uint32_t kPreloadWhole = UINT32_MAX;

/** The longest loop, in seconds of its sample, that holds the sample whole
 * when a region loops over it: 4 until set; 0 sets it back. A longer loop
 * streams, its voices' rings wrapping at the loop's points (a loop whose
 * streamed part would be shorter than a ring lies in the head). Any thread;
 * later loads use it.
 */
void SetWholeLoopSeconds(double seconds);

/** Whether samples stream from disk past their heads (SetPreloadFrames) or
 * are held whole. A stream keeps to playback in real time: rendered much
 * faster, voices run out of data and play silence where it is missing,
 * unless the player renders offline (SetOfflineRendering). Off until set.
 * Any thread; later loads use it.
 */
void SetStreaming(bool on);

/** Whether the player renders offline (a host's export, faster or slower
 * than real time): a streamed voice then waits for frames not read yet, so
 * that nothing runs dry; in real time it never waits. Off until set. Any
 * thread; the next voice call uses it.
 */
void SetOfflineRendering(Player* player, bool offline);

/** Blocks in which a streamed voice of the player ran out of sample data and
 * wrote silence for the frames not read yet (diagnostics; any thread). */
uint64_t UnderrunCount(const Player* player);

/** Test hooks of the streaming thread: each read waits `microseconds` first;
 * while stalled, nothing is read. */
void SetStreamReadDelayForTests(uint32_t microseconds);
void SetStreamStalledForTests(bool stalled);

/** A new player for `polyphony` voice ids; `bufferFrames` is the largest block RenderVoice gets. */
Player* Create(uint32_t polyphony, uint32_t bufferFrames, uint32_t reserved, LogHook log = nullptr,
               void* logContext = nullptr);
/** Frees the player and every instrument it holds. */
void Destroy(Player* player);
/** The block size and output sample rate. */
void SetDSPSettings(Player* player, uint32_t blockFrames, int reserved, double sampleRate);

/** Loads the SFZ instrument at `path`; true when it is ready. Failures are logged with file and line. */
bool Load(Player* player, const char* path);
/** Fills `info` (keeping its version); false without an instrument. */
bool GetInstrumentInfo(Player* player, InstrumentInfo* info);
/** The instrument's label of a controller (label_ccN), or null. Valid until the next Load. */
const char* GetControllerLabel(Player* player, int controller);

/** Starts `note` (0..127) at `velocity` (1..127) under `voiceId`. */
void StartVoice(Player* player, int voiceId, int note, int velocity);
/** Note-off of what `voiceId` plays (held on while the sustain pedal is down). */
void StopVoice(Player* player, int voiceId);
/** Silences `voiceId` at once. */
void KillVoice(Player* player, int voiceId);
/** True when nothing of `voiceId` sounds (also without an instrument). */
bool IsVoiceFinished(Player* player, int voiceId);
/** Fills `zone` with the region `voiceId`'s first layer plays; false (and
    `zone` cleared) when the voice plays nothing. Audio side: no allocation. */
bool GetVoiceZone(Player* player, int voiceId, ZoneInfo* zone);
/** Pitch offset of `voiceId` in cents. */
void SetVoicePitch(Player* player, int voiceId, float cents);
/** Controller value (normalised 0..1) for `voiceId`, or for every voice with -1. */
void SetController(Player* player, int voiceId, int controller, float value);
/** Overwrites both buffers with `frames` frames of the voice (silence if none); true while it sounds. */
bool RenderVoice(Player* player, int voiceId, float* left, float* right, uint32_t frames);
/** Takes tempo and transport and moves the instrument's clock on by `frames`. */
void Advance(Player* player, const TransportRecord* transport, uint32_t frames);
} // namespace SfzPlayer
} // namespace Quilvane
