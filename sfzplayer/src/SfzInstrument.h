#pragma once
// The description of a loaded SFZ instrument: its regions with the opcodes we
// play, its samples (heads, or whole when a region loops over a short stretch) and its controller labels. Built by
// LoadInstrument on the loader thread, read-only afterwards (apart from the
// round-robin counters, which only the audio side touches).

#include <sfzplayer/SfzPlayer.h>

#include "SampleStore.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane
{
namespace SfzPlayer
{
/** How a region's sample repeats. */
enum class LoopMode : int
{
    NoLoop = 0,
    OneShot = 1,
    Continuous = 2,
    Sustain = 3,
};

/** A controller range a region asks for (locc/hicc), in 0..127 units. */
struct ControllerRange
{
    int controller = 0;
    float low = 0.0f;
    float high = 127.0f;
};

/** A controller's share of an envelope value: value x amount at full controller. */
struct ControllerAmount
{
    int controller = 0;
    float amount = 0.0f;
};

/** How a crossfade's gain follows its position across the range: in
    amplitude (gain: the two sides' levels add up to one) or in power (the
    square root of that: their powers add up to one). */
enum class CrossfadeCurve : int
{
    Gain = 0,
    Power = 1,
};

/** A crossfade's range in 0..127 units (key, velocity or controller): a fade
    in rises from 0 at `low` to 1 at `high`, a fade out falls from 1 at `low`
    to 0 at `high`. A range of no length is a step at its point. */
struct CrossfadeRange
{
    float low = 0.0f;
    float high = 0.0f;
};

/** The gain of a fade in over `range` at `value`. */
float CrossfadeIn(const CrossfadeRange& range, float value, CrossfadeCurve curve);
/** The gain of a fade out over `range` at `value`. */
float CrossfadeOut(const CrossfadeRange& range, float value, CrossfadeCurve curve);

/** A controller's fade in and fade out (xfin_loccN ... xfout_hiccN). */
struct ControllerCrossfade
{
    int controller = 0;
    CrossfadeRange in{0.0f, 0.0f};
    CrossfadeRange out{127.0f, 127.0f};
};

/** Amplitude envelope times in seconds, sustain as a level 0..1. */
struct Envelope
{
    /** The envelope's values in order, for the controller lists below. */
    enum Stage
    {
        kDelay,
        kAttack,
        kHold,
        kDecay,
        kSustain,
        kRelease,
        kStageCount
    };

    float delay = 0.0f;
    float attack = 0.0f;
    float hold = 0.0f;
    float decay = 0.0f;
    float sustain = 1.0f;
    float release = 0.001f;

    float& Value(int stage)
    {
        float* values[kStageCount] = {&delay, &attack, &hold, &decay, &sustain, &release};
        return *values[stage];
    }
};

/** One playable region. */
struct Region
{
    const SampleData* sample = nullptr;
    int loKey = 0, hiKey = 127;
    int loVel = 1, hiVel = 127;
    std::vector<ControllerRange> controllerRanges;
    int seqLength = 1, seqPosition = 1;
    int keyCenter = 60;
    float keyTrack = 100.0f; // cents per key
    float tune = 0.0f;       // cents
    int transpose = 0;       // semitones
    float volumeDb = 0.0f;
    float amplitude = 1.0f;  // 0..1 (written in percent)
    float pan = 0.0f;        // -100..100
    float velTrack = 100.0f; // percent
    int64_t offset = 0;
    int64_t end = -1; // last frame played, -1: the sample's last
    LoopMode loopMode = LoopMode::NoLoop;
    int64_t loopStart = 0;
    int64_t loopEnd = -1;
    Envelope ampeg;
    /** Per envelope value: the controllers that add to it (ampeg_<stage>_onccN). */
    std::vector<ControllerAmount> ampegControllers[Envelope::kStageCount];
    /** Crossfades over the key, the velocity and controllers. */
    CrossfadeRange fadeInKey{0.0f, 0.0f}, fadeOutKey{127.0f, 127.0f};
    CrossfadeRange fadeInVelocity{0.0f, 0.0f}, fadeOutVelocity{127.0f, 127.0f};
    CrossfadeCurve keyCurve = CrossfadeCurve::Power;
    CrossfadeCurve velocityCurve = CrossfadeCurve::Power;
    CrossfadeCurve controllerCurve = CrossfadeCurve::Power;
    std::vector<ControllerCrossfade> controllerCrossfades;
    /** Controllers whose values times their percent multiply the amplitude
        (amplitude_onccN), and that add to the pan (pan_onccN, -200..200 at full). */
    std::vector<ControllerAmount> amplitudeControllers;
    std::vector<ControllerAmount> panControllers;
    /** Whether the region's level or pan follows controllers while it plays. */
    bool FollowsControllers() const
    {
        return !controllerCrossfades.empty() || !amplitudeControllers.empty() || !panControllers.empty();
    }
    /** Cents from the sample's own pitch to the key centre's: a generator's
        cycle sounds note 60 as written, so its key centre shifts it. */
    float rootCents = 0.0f;
    /** The sample plays at its own rate whatever the note (noise). */
    bool fixedPitch = false;
    /** The sample is a generator's band-limited cycles (MakeGenerator): a
        note plays the richest that stays below the output's Nyquist. */
    bool bandLimited = false;
};

/** A generator's cycle: its frames, the note it sounds at its own rate
    (note 60), its band-limited tables and their harmonics (the first's; each
    next has half as many). */
constexpr int64_t kGeneratorCycleFrames = 2048;
constexpr double kGeneratorRootHz = 261.6255653005986;
constexpr int kGeneratorTables = 7;
constexpr int kGeneratorTopHarmonic = 64;

/** The gain of a region's key and velocity crossfades for a note. */
float KeyVelocityCrossfade(const Region& region, int note, int velocity);

/** A whole instrument. */
struct Instrument
{
    std::vector<Region> regions;
    /** Shared with every other instrument that plays the same files. */
    std::vector<std::shared_ptr<const SampleData>> samples;
    std::array<std::string, kControllerCount> labels;
    /** The controllers' values before the first change (set_ccN), normalised. */
    std::array<float, kControllerCount> initialControllers{};
    std::array<uint8_t, 128> keyMap{};
    /** Round-robin counter per region (audio side only). */
    std::vector<uint32_t> seqCounters;
};

/** Reports a message at a level (LogLevel). */
struct LoadLog
{
    LogHook hook = nullptr;
    void* context = nullptr;
    void Write(int level, const std::string& text) const;
};

/**
 * Parses and loads the instrument at `path`. Every file it reads must lie in
 * the sample folders. Returns null (after logging why, with file and line)
 * when the file cannot be read, the text has errors or no region can play.
 * Regions whose sample cannot be read are left out with a logged error.
 */
std::unique_ptr<Instrument> LoadInstrument(const std::string& path, const LoadLog& log);

/** The decoded sample bound of SetMaxSampleBytes. */
uint64_t MaxSampleBytes();
/** Decoded bytes a sample may take per byte its file holds on disk. */
constexpr uint64_t kDecodedBytesPerDiskByte = 128;
} // namespace SfzPlayer
} // namespace Quilvane
