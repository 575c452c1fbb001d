// The player runtime: voice slots that play regions of an instrument, and the
// hand-over of a newly loaded instrument to the audio side.
//
// Hand-over: the loader builds the instrument, exchanges the player's current
// pointer, then waits (on the loader thread) until no audio-side call that may
// have read the old pointer is still running. The old instrument goes to a
// retired list and is freed by the loader only once no voice slot plays it, so
// the audio side never waits and never frees anything.
//
// Streaming: a layer plays its sample's head from memory, then the rest from
// a ring of the player's that the streaming thread fills ahead of it
// (SampleStore.h). Where the ring has not caught up, the layer writes silence
// and the player counts an underrun.

#include <sfzplayer/SfzPlayer.h>

#include "sfzplayer/SampleFolders.h"
#include "DspMath.h"
#include "FreshPageMapping.h"
#include "SampleStore.h"
#include "SfzInstrument.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <thread>
#include <type_traits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Quilvane
{
namespace SfzPlayer
{
namespace
{
/** Regions one voice id can play at once (layers of one note). */
constexpr int kMaxLayers = 8;
/** Streaming rings per voice id: one for each layer it can play, so that
    every layer a note starts streams (rings are in memory only once used). */
constexpr uint32_t kRingsPerVoice = kMaxLayers;

std::atomic<ThreadHook> gThreadHook{nullptr};
std::atomic<void*> gThreadHookContext{nullptr};

/** A linear amplitude envelope: delay, attack, hold, decay, sustain, release. */
struct EnvelopeState
{
    enum Stage
    {
        Delay,
        Attack,
        Hold,
        Decay,
        Sustain,
        Release,
        Done
    };

    Stage stage = Done;
    float level = 0.0f;
    float step = 0.0f;
    int64_t remaining = 0;
    const Envelope* shape = nullptr;
    double sampleRate = 44100.0;

    int64_t Samples(float seconds) const { return static_cast<int64_t>(std::lround(seconds * sampleRate)); }

    void Start(const Envelope& envelope, double rate)
    {
        shape = &envelope;
        sampleRate = rate;
        level = 0.0f;
        Enter(Delay);
    }

    void Enter(Stage next)
    {
        stage = next;
        switch (stage)
        {
        case Delay:
            remaining = Samples(shape->delay);
            break;
        case Attack:
            remaining = Samples(shape->attack);
            step = remaining > 0 ? (1.0f - level) / static_cast<float>(remaining) : 0.0f;
            if (remaining == 0)
                level = 1.0f;
            break;
        case Hold:
            level = 1.0f;
            remaining = Samples(shape->hold);
            break;
        case Decay:
            remaining = Samples(shape->decay);
            step = remaining > 0 ? (shape->sustain - 1.0f) / static_cast<float>(remaining) : 0.0f;
            if (remaining == 0)
                level = shape->sustain;
            break;
        case Sustain:
            level = shape->sustain;
            // A note that has decayed to nothing has ended.
            if (level <= 0.0f)
                stage = Done;
            break;
        case Release:
            remaining = std::max<int64_t>(1, Samples(shape->release));
            step = -level / static_cast<float>(remaining);
            break;
        case Done:
            level = 0.0f;
            break;
        }
        if (remaining == 0 && stage != Sustain && stage != Done)
            Advance();
    }

    /** Moves to the stage after the current one. */
    void Advance()
    {
        switch (stage)
        {
        case Delay:
            Enter(Attack);
            break;
        case Attack:
            Enter(Hold);
            break;
        case Hold:
            Enter(Decay);
            break;
        case Decay:
            Enter(Sustain);
            break;
        case Release:
            Enter(Done);
            break;
        default:
            break;
        }
    }

    void BeginRelease()
    {
        if (stage == Done || stage == Release)
            return;
        if (stage == Delay)
        {
            Enter(Done);
            return;
        }
        Enter(Release);
    }

    /** The level for this sample, then one step on. */
    float Next()
    {
        const float out = stage == Delay ? 0.0f : level;
        if (stage != Sustain && stage != Done)
        {
            if (stage == Attack || stage == Decay || stage == Release)
                level += step;
            if (--remaining <= 0)
            {
                if (stage == Release)
                    level = 0.0f;
                Advance();
            }
        }
        return out;
    }
};

/** One region sounding under a voice id. */
struct LayerVoice
{
    const Region* region = nullptr;
    bool active = false;
    double position = 0.0;
    double rateRatio = 1.0; // sample rate over output rate
    float baseCents = 0.0f;
    /** Where the layer's frames start in its sample's data: a generator's
        band-limited cycle for the note. */
    int64_t dataOffset = 0;
    /** The gain of the region's volume, amplitude, velocity and key and velocity crossfades. */
    float baseGain = 1.0f;
    /** That with the pan and the controllers' shares (crossfades, amplitude,
        pan) per channel: as applied now, and their steps a frame while a
        block ramps them to new values. */
    float gainLeft = 1.0f;
    float gainRight = 1.0f;
    float stepLeft = 0.0f;
    float stepRight = 0.0f;
    bool released = false;
    /** The ring the rest of a streamed sample comes from, its stream, how
        that runs through the sample and the loop's lap the layer plays. */
    StreamRing* ring = nullptr;
    uint32_t stream = 0;
    StreamLayout layout;
    int64_t lap = 0;
    /** Offline: a wait for the stream timed out, the layer waits no more. */
    bool waitedInVain = false;
    /** The region's envelope with the controllers' shares added at the note's start. */
    Envelope shape;
    EnvelopeState envelope;
};

/** A voice's controller values, NaN until set, read and written without
    ordering from either side. They live on fresh zero pages of their own,
    each kept as its bits exclusive-or those of the quiet NaN: untouched
    memory reads as "not set", and a voice costs memory only for the pages
    of controllers really set. */
class ControllerValues
{
public:
    ControllerValues() : mBits(static_cast<uint32_t*>(MapFreshPages(kBytes))) {}
    ~ControllerValues() { UnmapFreshPages(mBits, kBytes); }
    ControllerValues(const ControllerValues&) = delete;
    ControllerValues& operator=(const ControllerValues&) = delete;

    float Load(int controller) const
    {
        const uint32_t bits = __atomic_load_n(mBits + controller, __ATOMIC_RELAXED) ^ kUnsetBits;
        float value;
        std::memcpy(&value, &bits, sizeof value);
        return value;
    }
    void Store(int controller, float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, sizeof bits);
        __atomic_store_n(mBits + controller, bits ^ kUnsetBits, __ATOMIC_RELAXED);
    }

private:
    static constexpr size_t kBytes = size_t(kControllerCount) * sizeof(uint32_t);
    static_assert(std::numeric_limits<float>::has_quiet_NaN && sizeof(float) == sizeof(uint32_t));
    static constexpr uint32_t kUnsetBits = 0x7fc00000u; // the bits of the quiet NaN
    uint32_t* mBits = nullptr;
};

// A player's layers lie in fresh zero pages, left as the pages hold them until a note
// starts: StartVoice begins every layer it counts from a default LayerVoice (so the
// members' own defaults hold on a voice's first note too), and nothing reads a layer
// beyond a voice's count. A voice that never plays costs no memory for its layers.
static_assert(std::is_aggregate_v<LayerVoice> && std::is_trivially_destructible_v<LayerVoice>,
              "a layer lives in the zero pages as they are");

/** A player's layers, kMaxLayers for each voice id, in fresh zero pages. */
class LayerStore
{
public:
    explicit LayerStore(uint32_t voices)
        : mBytes(size_t(voices) * kMaxLayers * sizeof(LayerVoice)),
          mLayers(static_cast<LayerVoice*>(MapFreshPages(mBytes)))
    {
    }
    ~LayerStore() { UnmapFreshPages(mLayers, mBytes); }
    LayerStore(const LayerStore&) = delete;
    LayerStore& operator=(const LayerStore&) = delete;

    LayerVoice* OfVoice(uint32_t voice) const { return mLayers + size_t(voice) * kMaxLayers; }

private:
    size_t mBytes;
    LayerVoice* mLayers;
};

/** Everything one voice id holds. */
struct VoiceSlot
{
    /** The instrument the voice plays; null when silent. Keeps that instrument alive. */
    std::atomic<Instrument*> instrument{nullptr};
    /** kMaxLayers layers in the player's layer store; the first layerCount sound. */
    LayerVoice* layers = nullptr;
    int layerCount = 0;
    std::atomic<float> pitchCents{0.0f};
    bool released = false;
    bool heldBySustain = false;
    /** Controller values, NaN until set. */
    ControllerValues controllers;
};
} // namespace

struct Player
{
    uint32_t polyphony = 16;
    uint32_t blockFrames = 4096;
    double sampleRate = 44100.0;
    LoadLog log;
    std::unique_ptr<LayerStore> layerStore;
    std::unique_ptr<VoiceSlot[]> voices;

    /** Owned by the loader side; `current` is its audio-side view. */
    std::unique_ptr<Instrument> owned;
    std::atomic<Instrument*> current{nullptr};
    /** Audio-side calls running that may have read `current`. */
    std::atomic<int> audioUsers{0};
    std::vector<std::unique_ptr<Instrument>> retired;

    TransportRecord transport;
    uint64_t clock = 0;
    StreamClient stream;
    /** Rendering offline: streamed voices wait for their frames. */
    std::atomic<bool> offline{false};

    VoiceSlot* Slot(int voiceId) const
    {
        if (voiceId < 0 || static_cast<uint32_t>(voiceId) >= polyphony)
            return nullptr;
        return &voices[static_cast<size_t>(voiceId)];
    }

    /** Frees the retired instruments that no voice plays any more (loader side). */
    void CollectRetired()
    {
        auto inUse = [this](const Instrument* instrument) {
            for (uint32_t v = 0; v < polyphony; ++v)
                if (voices[v].instrument.load() == instrument)
                    return true;
            return false;
        };
        // The streamer may be reading a sample of an instrument that just fell silent.
        WithoutFills([&] {
            retired.erase(std::remove_if(retired.begin(), retired.end(),
                                         [&](const std::unique_ptr<Instrument>& i) { return !inUse(i.get()); }),
                          retired.end());
        });
    }

    void Publish(std::unique_ptr<Instrument> instrument)
    {
        current.exchange(instrument.get());
        // Any audio call that read the old pointer has finished once this
        // count has been seen at zero; later calls see the new one.
        while (audioUsers.load() != 0)
            std::this_thread::yield();
        if (owned)
            retired.push_back(std::move(owned));
        owned = std::move(instrument);
        CollectRetired();
    }
};

namespace
{
/** Marks an audio-side call that reads the player's current instrument. */
class AudioUse
{
public:
    explicit AudioUse(Player& player) : mPlayer(player) { mPlayer.audioUsers.fetch_add(1); }
    ~AudioUse() { mPlayer.audioUsers.fetch_sub(1); }
    AudioUse(const AudioUse&) = delete;
    AudioUse& operator=(const AudioUse&) = delete;

private:
    Player& mPlayer;
};

float ControllerValue(const VoiceSlot& slot, const Instrument& instrument, int controller)
{
    const float value = slot.controllers.Load(controller);
    return std::isnan(value) ? instrument.initialControllers[static_cast<size_t>(controller)] : value;
}

bool ControllersAllow(const Region& region, const VoiceSlot& slot, const Instrument& instrument)
{
    for (const ControllerRange& range : region.controllerRanges)
    {
        const float value = ControllerValue(slot, instrument, range.controller) * 127.0f;
        if (value < range.low - 0.5f || value > range.high + 0.5f)
            return false;
    }
    return true;
}

/** A layer's gains per channel at the voice's controller values: its base
    gain, the controller crossfades and amplitude shares, and the pan with the
    controllers' shares (a pan lowers the far side only). */
void ChannelGains(const Region& region, float baseGain, const VoiceSlot& slot, const Instrument& instrument,
                  float& left, float& right)
{
    float gain = baseGain;
    for (const ControllerCrossfade& fade : region.controllerCrossfades)
    {
        const float value = ControllerValue(slot, instrument, fade.controller) * 127.0f;
        gain *=
            CrossfadeIn(fade.in, value, region.controllerCurve) * CrossfadeOut(fade.out, value, region.controllerCurve);
    }
    for (const ControllerAmount& share : region.amplitudeControllers)
        gain *= share.amount * 0.01f * ControllerValue(slot, instrument, share.controller);
    float pan = region.pan;
    for (const ControllerAmount& share : region.panControllers)
        pan += share.amount * ControllerValue(slot, instrument, share.controller);
    pan = std::clamp(pan, -100.0f, 100.0f);
    left = gain * std::min(1.0f, 1.0f - pan * 0.01f);
    right = gain * std::min(1.0f, 1.0f + pan * 0.01f);
}

/** The offset of the band-limited generator cycle for a note `cents` from
    note 60: the richest whose harmonics stay below 0.45 of the output rate
    with two semitones to spare for bends. */
int64_t GeneratorTableOffset(float cents, double outputRate)
{
    const double hz = kGeneratorRootHz * std::exp2((static_cast<double>(cents) + 200.0) / 1200.0);
    int table = 0;
    while (table + 1 < kGeneratorTables && (kGeneratorTopHarmonic >> table) * hz > 0.45 * outputRate)
        ++table;
    return table * kGeneratorCycleFrames;
}

/** Ends a layer: it gives its ring back. */
void EndLayer(LayerVoice& layer)
{
    layer.active = false;
    if (layer.ring != nullptr)
        EndStream(*layer.ring);
    layer.ring = nullptr;
    layer.stream = 0;
}

void SilenceSlot(VoiceSlot& slot)
{
    for (int i = 0; i < slot.layerCount; ++i)
        EndLayer(slot.layers[i]);
    slot.layerCount = 0;
    slot.released = false;
    slot.heldBySustain = false;
    slot.instrument.store(nullptr);
}

void ReleaseSlot(VoiceSlot& slot)
{
    slot.released = true;
    slot.heldBySustain = false;
    for (int i = 0; i < slot.layerCount; ++i)
    {
        LayerVoice& layer = slot.layers[i];
        if (!layer.active || layer.region->loopMode == LoopMode::OneShot)
            continue;
        layer.released = true;
        layer.envelope.BeginRelease();
    }
}

/** Where a held layer plays a stretch of frames side by side, four at a
    time: frames [0, answer) of `left` and `right` get what the
    frame-by-frame loop adds, and `position` moves on as it does (its loop's
    wrap included where `looping`). Frame f of the sample is at
    data[f - base]. Answers 0 (nothing done) where that cannot be
    had to the bit.

    The frame-by-frame loop adds `increment` to a double position frame
    after frame. While the position stays within one binade [2^(e-1), 2^e),
    every value there is a multiple of that binade's unit, so each sum
    rounds the increment alone to that unit: the position moves by one
    fixed step `r`, and frame k's position is exactly p0 + k r. Only an
    increment that lies halfway between two multiples of the unit rounds
    by the position's parity; then, or where the stretch leaves the binade,
    reaches `limit` (the first frame whose neighbour is not the next frame
    of the data) or is shorter than four frames, the stretch is not taken. */
uint32_t RenderSteadyStretch(const float* dataLeft, const float* dataRight, int64_t base, double& position,
                             double increment, int64_t limit, bool looping, double loopEnd, double loopLength,
                             float level, const float* levels, float gainLeft, float gainRight, float* left,
                             float* right, uint32_t count)
{
#if defined(__SSE2__)
    const double p0 = position;
    if (!(p0 >= 1.0) || !(increment > 0.0) || limit > std::numeric_limits<int32_t>::max() || base > limit ||
        base < std::numeric_limits<int32_t>::min() || count < 4)
        return 0;
    int exponent = 0;
    std::frexp(p0, &exponent);
    const double top = std::ldexp(1.0, exponent);
    if (!(increment < top * 0.25))
        return 0;
    // The increment in halves of the binade's unit: an odd whole number is a tie.
    const double halves = std::ldexp(increment, 54 - exponent);
    if (halves == std::floor(halves) && std::fmod(halves, 2.0) == 1.0)
        return 0;
    const double p1 = p0 + increment;
    if (!(p1 < top))
        return 0;
    const double step = p1 - p0;
    const double bound = std::min(static_cast<double>(limit), top);
    if (!(p0 < bound))
        return 0;
    const double room = (bound - p0) / step;
    uint32_t n = room >= static_cast<double>(count) ? count : static_cast<uint32_t>(room);
    while (n > 0 && p0 + static_cast<double>(n - 1) * step >= bound)
        --n;
    while (n < count && p0 + static_cast<double>(n) * step < bound)
        ++n;
    n &= ~3u;
    if (n == 0)
        return 0;

    const __m128d start = _mm_set1_pd(p0);
    const __m128d steps = _mm_set1_pd(step);
    const __m128 steadyLevel = _mm_set1_ps(level);
    const __m128 gainsLeft = _mm_set1_ps(gainLeft);
    const __m128 gainsRight = _mm_set1_ps(gainRight);
    const bool mono = dataLeft == dataRight;
    const __m128i first = _mm_set1_epi32(static_cast<int32_t>(base));
    alignas(16) int32_t at[4];
    // Frames at[k] and at[k] + 1 of `data`, for the four frames: (at[k]) and (at[k] + 1) lane by lane.
    const auto neighbours = [&at](const float* data, __m128& here, __m128& next) {
        const __m128 zero = _mm_setzero_ps();
        const __m128 pairs01 = _mm_loadh_pi(_mm_loadl_pi(zero, reinterpret_cast<const __m64*>(data + at[0])),
                                            reinterpret_cast<const __m64*>(data + at[1]));
        const __m128 pairs23 = _mm_loadh_pi(_mm_loadl_pi(zero, reinterpret_cast<const __m64*>(data + at[2])),
                                            reinterpret_cast<const __m64*>(data + at[3]));
        here = _mm_shuffle_ps(pairs01, pairs23, _MM_SHUFFLE(2, 0, 2, 0));
        next = _mm_shuffle_ps(pairs01, pairs23, _MM_SHUFFLE(3, 1, 3, 1));
    };
    for (uint32_t i = 0; i < n; i += 4)
    {
        const double k = static_cast<double>(i);
        const __m128d frames01 = _mm_add_pd(start, _mm_mul_pd(_mm_set_pd(k + 1.0, k), steps));
        const __m128d frames23 = _mm_add_pd(start, _mm_mul_pd(_mm_set_pd(k + 3.0, k + 2.0), steps));
        const __m128i index01 = _mm_cvttpd_epi32(frames01);
        const __m128i index23 = _mm_cvttpd_epi32(frames23);
        const __m128 frac01 = _mm_cvtpd_ps(_mm_sub_pd(frames01, _mm_cvtepi32_pd(index01)));
        const __m128 frac23 = _mm_cvtpd_ps(_mm_sub_pd(frames23, _mm_cvtepi32_pd(index23)));
        const __m128 frac = _mm_movelh_ps(frac01, frac23);
        _mm_store_si128(reinterpret_cast<__m128i*>(at), _mm_sub_epi32(_mm_unpacklo_epi64(index01, index23), first));
        __m128 l0, l1;
        neighbours(dataLeft, l0, l1);
        const __m128 scale = levels != nullptr ? _mm_loadu_ps(levels + i) : steadyLevel;
        const __m128 sampleLeft = _mm_mul_ps(_mm_add_ps(l0, _mm_mul_ps(frac, _mm_sub_ps(l1, l0))), scale);
        __m128 sampleRight = sampleLeft;
        if (!mono)
        {
            __m128 r0, r1;
            neighbours(dataRight, r0, r1);
            sampleRight = _mm_mul_ps(_mm_add_ps(r0, _mm_mul_ps(frac, _mm_sub_ps(r1, r0))), scale);
        }
        _mm_storeu_ps(left + i, _mm_add_ps(_mm_loadu_ps(left + i), _mm_mul_ps(sampleLeft, gainsLeft)));
        _mm_storeu_ps(right + i, _mm_add_ps(_mm_loadu_ps(right + i), _mm_mul_ps(sampleRight, gainsRight)));
    }
    // The last frame's position, then its step and wrap as the frame-by-frame loop takes them.
    position = p0 + static_cast<double>(n - 1) * step;
    position += increment;
    if (looping)
        while (position >= loopEnd)
            position -= loopLength;
    return n;
#else
    (void)dataLeft, (void)dataRight, (void)base, (void)position, (void)increment, (void)limit, (void)looping,
        (void)loopEnd;
    (void)loopLength, (void)level, (void)levels, (void)gainLeft, (void)gainRight, (void)left, (void)right, (void)count;
    return 0;
#endif
}

/** Adds `frames` frames of a layer into left and right. `Held`: the layer
    holds its sustain, whose level stands for the whole block, and its
    envelope is not stepped per frame (the frames come out as when it is).
    False once the layer has ended. */
template <bool Held>
bool RenderFrames(LayerVoice& layer, const float* dataLeft, const float* dataRight, double increment, float* left,
                  float* right, uint32_t frames)
{
    const Region& region = *layer.region;
    const bool loopWhileHeld = region.loopMode == LoopMode::Sustain;
    const double loopLength = static_cast<double>(region.loopEnd - region.loopStart + 1);
    const float heldLevel = layer.envelope.level;
    const double loopEnd = static_cast<double>(region.loopEnd) + 1.0;
    double position = layer.position;
    // A release comes between blocks: the loop holds for the whole block.
    const bool looping = region.loopMode == LoopMode::Continuous || (loopWhileHeld && !layer.released);
    float gainLeft = layer.gainLeft;
    float gainRight = layer.gainRight;
    // A layer whose gains stand still plays stretches four frames at a time
    // where they come out the same (held, or within its envelope's attack,
    // decay or release); the frames between them one by one. Frames below `limit`
    // read the data's next frame as their neighbour.
    const bool steady =
        layer.stepLeft == 0.0f && layer.stepRight == 0.0f && !std::signbit(gainLeft) && !std::signbit(gainRight);
    constexpr uint32_t kStageStretch = 64;
    float stageLevels[kStageStretch + 1];
    const int64_t limit = looping ? std::min(region.loopEnd, region.end) : region.end;
    uint32_t singleFrames = 0;

    for (uint32_t i = 0; i < frames; ++i)
    {
        if (steady && singleFrames == 0)
        {
            uint32_t done = 0;
            if (Held)
                done = RenderSteadyStretch(dataLeft, dataRight, 0, position, increment, limit, looping, loopEnd,
                                           loopLength, heldLevel, nullptr, gainLeft, gainRight, left + i, right + i,
                                           frames - i);
            else
            {
                // The envelope's levels for the frames before its stage's last one, as Next() gives them.
                EnvelopeState& envelope = layer.envelope;
                const EnvelopeState::Stage stage = envelope.stage;
                const bool ramps =
                    stage == EnvelopeState::Attack || stage == EnvelopeState::Decay || stage == EnvelopeState::Release;
                if (ramps && envelope.remaining > 4)
                {
                    const auto span = static_cast<uint32_t>(
                        std::min<int64_t>({envelope.remaining - 1, frames - i, int64_t(kStageStretch)}));
                    float stepped = envelope.level;
                    for (uint32_t k = 0; k <= span; ++k)
                    {
                        stageLevels[k] = stepped;
                        stepped += envelope.step;
                    }
                    done = RenderSteadyStretch(dataLeft, dataRight, 0, position, increment, limit, looping, loopEnd,
                                               loopLength, 0.0f, stageLevels, gainLeft, gainRight, left + i, right + i,
                                               span);
                    if (done > 0)
                    {
                        envelope.level = stageLevels[done];
                        envelope.remaining -= done;
                    }
                }
            }
            i += done;
            // Where no stretch could be taken, the next few frames go one by one.
            singleFrames = done == 0 ? 4 : 0;
            if (i >= frames)
                break;
        }
        if (singleFrames > 0)
            --singleFrames;
        const int64_t index = static_cast<int64_t>(position);
        if (index > region.end || (!Held && layer.envelope.stage == EnvelopeState::Done))
        {
            layer.position = position;
            return layer.active = false;
        }
        const float frac = static_cast<float>(position - static_cast<double>(index));
        int64_t nextIndex = index + 1;
        if (looping && index >= region.loopEnd)
            nextIndex = region.loopStart;
        const bool hasNext = nextIndex <= region.end;
        const float l0 = dataLeft[index];
        const float r0 = dataRight[index];
        const float l1 = hasNext ? dataLeft[nextIndex] : 0.0f;
        const float r1 = hasNext ? dataRight[nextIndex] : 0.0f;
        const float level = Held ? heldLevel : layer.envelope.Next();
        left[i] += (l0 + frac * (l1 - l0)) * level * gainLeft;
        right[i] += (r0 + frac * (r1 - r0)) * level * gainRight;
        gainLeft += layer.stepLeft;
        gainRight += layer.stepRight;
        position += increment;
        if (looping)
            while (position >= loopEnd)
                position -= loopLength;
    }
    layer.position = position;
    layer.gainLeft = gainLeft;
    layer.gainRight = gainRight;
    return layer.active;
}

/** Frames of a streamed layer's sample in one piece of memory: frame f, for
    f in [base, limit) where it was found, is at left[f - base] and right[f - base]. */
struct FrameRun
{
    const float* left;
    const float* right;
    int64_t base;
    int64_t limit;
};

/** The run that holds frame `index` played in lap `lap` (in the head or the
    ring); false when the ring has not got it yet. */
bool FindRun(const LayerVoice& layer, int64_t index, int64_t lap, FrameRun& run)
{
    const SampleData& sample = *layer.region->sample;
    if (index < sample.heldFrames)
    {
        run = {sample.left.data(), sample.right.empty() ? sample.left.data() : sample.right.data(), 0,
               sample.heldFrames};
        return true;
    }
    const StreamLayout& layout = layer.layout;
    if (layer.ring == nullptr || index >= layout.LapEnd(lap))
        return false;
    const int64_t at = layout.Index(lap, index);
    const int64_t written = StreamWritten(*layer.ring, layer.stream);
    if (at >= written)
        return false;
    // Frames from `index` on lie side by side in the ring up to its end, the
    // last frame written and the lap's end.
    const int64_t slot = at % StreamRing::kFrames;
    run = {layer.ring->Left(), sample.right.empty() ? layer.ring->Left() : layer.ring->Right(), index - slot,
           std::min({index + written - at, index - slot + StreamRing::kFrames, layout.LapEnd(lap)})};
    return true;
}

bool FetchFrame(const LayerVoice& layer, int64_t index, int64_t lap, float& left, float& right)
{
    FrameRun run{};
    if (!FindRun(layer, index, lap, run))
        return false;
    left = run.left[index - run.base];
    right = run.right[index - run.base];
    return true;
}

/** The stream's number of the first frame a streamed layer at `index` still reads. */
int64_t StreamPosition(const LayerVoice& layer, int64_t index)
{
    return layer.layout.Index(layer.lap, std::max(index, layer.layout.LapStart(layer.lap)));
}

/** Renders the frames of a streamed layer from output frame `i` on while
    its position stays below frame `last` of the run (both neighbours of
    every frame played lie in the run) and, unless `Held`, its envelope has
    not ended; the run's span is fetched into the cache first. The position
    moves on by `increment` a frame, the loop's wrap left to the caller.
    Answers the output frame it stopped at. */
template <bool Held>
uint32_t RenderRun(LayerVoice& layer, const FrameRun& run, int64_t last, double increment, float* left, float* right,
                   uint32_t i, uint32_t frames, double& position)
{
    const float* runLeft = run.left;
    const float* runRight = run.right;
    const int64_t base = run.base;
    float gainLeft = layer.gainLeft;
    float gainRight = layer.gainRight;
    const float stepLeft = layer.stepLeft;
    const float stepRight = layer.stepRight;
    const float heldLevel = layer.envelope.level;
    const double stop = static_cast<double>(last);
    // The frames this block reads from the run, a cache line at a time.
    constexpr int64_t kLineFloats = 64 / sizeof(float);
    const double reach = position + increment * static_cast<double>(frames - i) + 1.0;
    const int64_t first = static_cast<int64_t>(position) - base;
    const int64_t end = std::min(last, static_cast<int64_t>(reach)) - base;
    for (int64_t at = first; at <= end; at += kLineFloats)
    {
        __builtin_prefetch(runLeft + at);
        if (runRight != runLeft)
            __builtin_prefetch(runRight + at);
    }
    // Held with its gains standing still: a stretch four frames at a time first.
    if (Held && stepLeft == 0.0f && stepRight == 0.0f && !std::signbit(gainLeft) && !std::signbit(gainRight))
    {
        const uint32_t done =
            RenderSteadyStretch(runLeft, runRight, base, position, increment, last, false, 0.0, 0.0, heldLevel, nullptr,
                                gainLeft, gainRight, left + i, right + i, frames - i);
        i += done;
        if (done > 0 && (i >= frames || !(position < stop)))
            return i;
    }
    do
    {
        if (!Held && layer.envelope.stage == EnvelopeState::Done)
            break;
        const int64_t index = static_cast<int64_t>(position);
        const int64_t at = index - base;
        const float frac = static_cast<float>(position - static_cast<double>(index));
        const float l0 = runLeft[at];
        const float r0 = runRight[at];
        const float l1 = runLeft[at + 1];
        const float r1 = runRight[at + 1];
        const float level = Held ? heldLevel : layer.envelope.Next();
        left[i] += (l0 + frac * (l1 - l0)) * level * gainLeft;
        right[i] += (r0 + frac * (r1 - r0)) * level * gainRight;
        gainLeft += stepLeft;
        gainRight += stepRight;
        position += increment;
        ++i;
    } while (i < frames && position < stop);
    layer.gainLeft = gainLeft;
    layer.gainRight = gainRight;
    return i;
}

/** RenderFrames for a streamed sample: frame by frame across the head and
    the ring, lap by lap round a loop, silence for frames not read yet
    (`missing` is set then) unless `wait` (offline) waits for them. The
    frames that are there come out as from a whole sample. */
template <bool Held>
bool RenderStreamedFrames(LayerVoice& layer, double increment, float* left, float* right, uint32_t frames, bool wait,
                          bool& missing)
{
    const Region& region = *layer.region;
    const bool looping =
        region.loopMode == LoopMode::Continuous || (region.loopMode == LoopMode::Sustain && !layer.released);
    const double loopLength = static_cast<double>(region.loopEnd - region.loopStart + 1);
    const double loopEnd = static_cast<double>(region.loopEnd) + 1.0;
    const float heldLevel = layer.envelope.level;
    double position = layer.position;
    // Takes a position past the loop's end round into the loop's next lap.
    const auto wrap = [&] {
        if (looping)
            while (position >= loopEnd)
            {
                position -= loopLength;
                ++layer.lap;
            }
    };
    uint32_t i = 0;
    while (i < frames)
    {
        int64_t index = static_cast<int64_t>(position);
        if (index > region.end || (!Held && layer.envelope.stage == EnvelopeState::Done))
        {
            layer.position = position;
            return layer.active = false;
        }
        const bool wraps = looping && index >= region.loopEnd;
        FrameRun run{};
        if (!wraps && FindRun(layer, index, layer.lap, run))
        {
            // Frames below `last` have both neighbours in the run, come
            // before the loop's end and the region's: the stretch up to it
            // plays from the run's memory alone, the loop's wrap after it.
            const int64_t last =
                std::min({run.limit - 1, region.end, looping ? region.loopEnd : std::numeric_limits<int64_t>::max()});
            if (index < last)
            {
                i = RenderRun<Held>(layer, run, last, increment, left, right, i, frames, position);
                wrap();
                continue;
            }
        }
        // A frame whose neighbours lie in two runs (or laps), or one not read yet.
        const int64_t nextIndex = wraps ? region.loopStart : index + 1;
        const int64_t nextLap = wraps ? layer.lap + 1 : layer.lap;
        const bool hasNext = nextIndex <= region.end;
        float l0 = 0.0f, r0 = 0.0f, l1 = 0.0f, r1 = 0.0f;
        const auto fetch = [&] {
            return FetchFrame(layer, index, layer.lap, l0, r0) &&
                   (!hasNext || FetchFrame(layer, nextIndex, nextLap, l1, r1));
        };
        bool present = fetch();
        if (!present && wait && layer.ring != nullptr && !layer.waitedInVain)
        {
            const StreamLayout& layout = layer.layout;
            int64_t needed = index >= layout.head ? layout.Index(layer.lap, index) : 0;
            if (hasNext && nextIndex >= layout.head)
                needed = std::max(needed, layout.Index(nextLap, nextIndex));
            layer.waitedInVain = !WaitForStream(*layer.ring, layer.stream, StreamPosition(layer, index), needed);
            present = fetch();
        }
        const float level = Held ? heldLevel : layer.envelope.Next();
        if (present)
        {
            const float frac = static_cast<float>(position - static_cast<double>(index));
            left[i] += (l0 + frac * (l1 - l0)) * level * layer.gainLeft;
            right[i] += (r0 + frac * (r1 - r0)) * level * layer.gainRight;
        }
        else
            missing = true;
        layer.gainLeft += layer.stepLeft;
        layer.gainRight += layer.stepRight;
        position += increment;
        wrap();
        ++i;
    }
    layer.position = position;
    return layer.active;
}

/** Adds `frames` frames of one layer into the buffers; false once it has
    ended. `wait`: offline, a streamed layer waits for frames not read yet. */
bool RenderLayer(LayerVoice& layer, float pitchCents, float* left, float* right, uint32_t frames, StreamClient& stream,
                 bool wait)
{
    const SampleData& sample = *layer.region->sample;
    const double increment = layer.region->fixedPitch
                                 ? layer.rateRatio
                                 : layer.rateRatio * std::exp2((layer.baseCents + pitchCents) / 1200.0);
    const bool held = layer.envelope.stage == EnvelopeState::Sustain;
    if (sample.Whole())
    {
        const float* dataLeft = sample.left.data() + layer.dataOffset;
        const float* dataRight = sample.right.empty() ? dataLeft : sample.right.data() + layer.dataOffset;
        if (held)
            return RenderFrames<true>(layer, dataLeft, dataRight, increment, left, right, frames);
        return RenderFrames<false>(layer, dataLeft, dataRight, increment, left, right, frames);
    }
    // A file that vanished or changed ends the layers that stream it.
    if (layer.ring != nullptr && layer.ring->failedStream.load(std::memory_order_acquire) == layer.stream)
    {
        EndLayer(layer);
        return false;
    }
    // A sustain loop let go: the stream runs on from the lap played now to the sample's end.
    if (layer.ring != nullptr && layer.released && layer.region->loopMode == LoopMode::Sustain &&
        layer.layout.tailLap == StreamLayout::kLoopsOn)
    {
        layer.stream = EndStreamLoop(*layer.ring, layer.stream, layer.lap);
        layer.layout.tailLap = layer.lap;
    }
    bool missing = false;
    const bool sounding = held ? RenderStreamedFrames<true>(layer, increment, left, right, frames, wait, missing)
                               : RenderStreamedFrames<false>(layer, increment, left, right, frames, wait, missing);
    if (missing)
        stream.underruns.fetch_add(1, std::memory_order_relaxed);
    if (!sounding)
        EndLayer(layer);
    else if (layer.ring != nullptr)
        ConsumeStream(*layer.ring, StreamPosition(layer, static_cast<int64_t>(layer.position)));
    return sounding;
}
} // namespace

void SetThreadHook(ThreadHook hook, void* context)
{
    gThreadHookContext.store(context);
    gThreadHook.store(hook);
}

void CallThreadHook(int event)
{
    if (ThreadHook hook = gThreadHook.load())
        hook(event, gThreadHookContext.load());
}

void SetOfflineRendering(Player* player, bool offline)
{
    if (player != nullptr)
        player->offline.store(offline, std::memory_order_relaxed);
}

uint64_t UnderrunCount(const Player* player)
{
    return player != nullptr ? player->stream.underruns.load(std::memory_order_relaxed) : 0;
}

void SetStreamReadDelayForTests(uint32_t microseconds)
{
    SetStreamReadDelay(std::chrono::microseconds(microseconds));
}

void SetStreamStalledForTests(bool stalled)
{
    SetStreamStalled(stalled);
}

void SetSampleFolders(const std::vector<std::string>& folders)
{
    SetAllowedFolders(folders);
}

void ResetSampleFolders()
{
    ClearAllowedFolders();
}

namespace
{
constexpr uint64_t kDefaultMaxSampleBytes = uint64_t{1} << 30;
std::atomic<uint64_t> gMaxSampleBytes{kDefaultMaxSampleBytes};
} // namespace

void SetMaxSampleBytes(uint64_t bytes)
{
    gMaxSampleBytes.store(bytes == 0 ? kDefaultMaxSampleBytes : bytes);
}

uint64_t MaxSampleBytes()
{
    return gMaxSampleBytes.load();
}

Player* Create(uint32_t polyphony, uint32_t bufferFrames, uint32_t, LogHook log, void* logContext)
{
    auto player = std::make_unique<Player>();
    player->polyphony = std::max<uint32_t>(1, polyphony);
    player->blockFrames = bufferFrames;
    player->log = {log, logContext};
    player->layerStore = std::make_unique<LayerStore>(player->polyphony);
    player->voices.reset(new VoiceSlot[player->polyphony]);
    for (uint32_t voice = 0; voice < player->polyphony; ++voice)
        player->voices[voice].layers = player->layerStore->OfVoice(voice);
    player->stream.log = &player->log;
    RegisterStreamClient(player->stream, player->polyphony * kRingsPerVoice);
    return player.release();
}

void Destroy(Player* player)
{
    if (player == nullptr)
        return;
    UnregisterStreamClient(player->stream);
    delete player;
}

void SetDSPSettings(Player* player, uint32_t blockFrames, int, double sampleRate)
{
    if (player == nullptr)
        return;
    player->blockFrames = blockFrames;
    if (sampleRate > 0.0)
        player->sampleRate = sampleRate;
}

bool Load(Player* player, const char* path)
{
    if (player == nullptr)
        return false;
    player->CollectRetired();
    if (path == nullptr || path[0] == '\0')
        return false;
    std::unique_ptr<Instrument> instrument = LoadInstrument(path, player->log);
    if (!instrument)
        return false;
    // The streaming thread runs only for players that stream.
    if (std::any_of(instrument->samples.begin(), instrument->samples.end(),
                    [](const std::shared_ptr<const SampleData>& sample) { return !sample->Whole(); }))
        StartStreamer();
    player->Publish(std::move(instrument));
    return true;
}

bool GetInstrumentInfo(Player* player, InstrumentInfo* info)
{
    if (info == nullptr)
        return false;
    const int32_t version = info->version;
    *info = InstrumentInfo{};
    info->version = version;
    if (player == nullptr || !player->owned)
        return false;
    uint32_t channels = 0;
    for (const std::shared_ptr<const SampleData>& sample : player->owned->samples)
        channels = std::max<uint32_t>(channels, sample->right.empty() ? 1u : 2u);
    info->channelCount = channels;
    info->keyMap = player->owned->keyMap.data();
    return true;
}

const char* GetControllerLabel(Player* player, int controller)
{
    if (player == nullptr || !player->owned || controller < 0 || controller >= kControllerCount)
        return nullptr;
    const std::string& label = player->owned->labels[static_cast<size_t>(controller)];
    return label.empty() ? nullptr : label.c_str();
}

bool GetVoiceZone(Player* player, int voiceId, ZoneInfo* zone)
{
    if (zone == nullptr)
        return false;
    *zone = ZoneInfo{};
    const VoiceSlot* slot = player != nullptr ? player->Slot(voiceId) : nullptr;
    // The instrument the voice holds keeps its regions alive.
    if (slot == nullptr || slot->instrument.load() == nullptr || slot->layerCount == 0 ||
        slot->layers[0].region == nullptr)
        return false;
    const Region& region = *slot->layers[0].region;
    zone->samplePath = region.sample->path.c_str();
    zone->sampleFrames = region.sample->frames;
    zone->sampleRate = region.sample->sampleRate;
    zone->offset = region.offset;
    zone->end = region.end;
    zone->loopStart = region.loopStart;
    zone->loopEnd = region.loopEnd;
    zone->loopMode = static_cast<int32_t>(region.loopMode);
    zone->keyCenter = region.keyCenter;
    zone->loKey = region.loKey;
    zone->hiKey = region.hiKey;
    return true;
}

void StartVoice(Player* player, int voiceId, int note, int velocity)
{
    if (player == nullptr)
        return;
    VoiceSlot* slot = player->Slot(voiceId);
    if (slot == nullptr)
        return;
    AudioUse use(*player);
    SilenceSlot(*slot);
    Instrument* instrument = player->current.load();
    if (instrument == nullptr)
        return;
    note = std::clamp(note, 0, 127);
    velocity = std::clamp(velocity, 1, 127);
    slot->instrument.store(instrument);

    const float velocityCurve = static_cast<float>(velocity * velocity) / (127.0f * 127.0f);
    for (size_t r = 0; r < instrument->regions.size() && slot->layerCount < kMaxLayers; ++r)
    {
        const Region& region = instrument->regions[r];
        if (note < region.loKey || note > region.hiKey || velocity < region.loVel || velocity > region.hiVel)
            continue;
        // Round robin: every region of the key counts the notes it is asked for.
        const uint32_t turn = instrument->seqCounters[r]++;
        if (static_cast<int>(turn % static_cast<uint32_t>(region.seqLength)) != region.seqPosition - 1)
            continue;
        if (!ControllersAllow(region, *slot, *instrument))
            continue;
        // A layer that the key or the velocity fades out entirely stays silent.
        const float fade = KeyVelocityCrossfade(region, note, velocity);
        if (fade <= 0.0f)
            continue;

        LayerVoice& layer = slot->layers[slot->layerCount++];
        layer = LayerVoice{};
        layer.region = &region;
        layer.active = true;
        layer.released = false;
        layer.position = static_cast<double>(region.offset);
        layer.rateRatio = region.sample->sampleRate / player->sampleRate;
        layer.baseCents = static_cast<float>(note - region.keyCenter) * region.keyTrack +
                          static_cast<float>(region.transpose) * 100.0f + region.tune + region.rootCents;
        layer.dataOffset = region.bandLimited
                               ? GeneratorTableOffset(layer.baseCents + slot->pitchCents.load(), player->sampleRate)
                               : 0;
        const float track = region.velTrack * 0.01f;
        const float velocityGain = track >= 0.0f ? 1.0f - track + track * velocityCurve : 1.0f + track * velocityCurve;
        layer.baseGain = dsp::DecibelsToGainPow(region.volumeDb) * region.amplitude * velocityGain * fade;
        ChannelGains(region, layer.baseGain, *slot, *instrument, layer.gainLeft, layer.gainRight);
        layer.shape = region.ampeg;
        for (int stage = 0; stage < Envelope::kStageCount; ++stage)
        {
            float& value = layer.shape.Value(stage);
            for (const ControllerAmount& share : region.ampegControllers[stage])
                value += ControllerValue(*slot, *instrument, share.controller) * share.amount;
            value = stage == Envelope::kSustain ? std::clamp(value, 0.0f, 1.0f) : std::max(value, 0.0f);
        }
        layer.envelope.Start(layer.shape, player->sampleRate);
        layer.ring = nullptr;
        layer.stream = 0;
        layer.lap = 0;
        layer.waitedInVain = false;
        const SampleData& sample = *region.sample;
        if (!sample.Whole() && region.end >= sample.heldFrames)
        {
            const bool loops = region.loopMode == LoopMode::Continuous || region.loopMode == LoopMode::Sustain;
            layer.layout = StreamLayout{};
            layer.layout.head = sample.heldFrames;
            layer.layout.frames = sample.frames;
            layer.layout.loopStart = region.loopStart;
            layer.layout.loopEnd = loops ? region.loopEnd : -1;
            layer.ring = StartStream(player->stream, sample, layer.layout.loopStart, layer.layout.loopEnd);
            if (layer.ring != nullptr)
                layer.stream = layer.ring->stream.load(std::memory_order_relaxed);
        }
    }
    if (slot->layerCount == 0)
        slot->instrument.store(nullptr);
}

void StopVoice(Player* player, int voiceId)
{
    VoiceSlot* slot = player != nullptr ? player->Slot(voiceId) : nullptr;
    if (slot == nullptr || slot->layerCount == 0 || slot->released)
        return;
    if (slot->controllers.Load(kSustainController) >= 0.5f)
    {
        slot->heldBySustain = true;
        return;
    }
    ReleaseSlot(*slot);
}

void KillVoice(Player* player, int voiceId)
{
    if (VoiceSlot* slot = player != nullptr ? player->Slot(voiceId) : nullptr)
        SilenceSlot(*slot);
}

bool IsVoiceFinished(Player* player, int voiceId)
{
    const VoiceSlot* slot = player != nullptr ? player->Slot(voiceId) : nullptr;
    return slot == nullptr || slot->instrument.load() == nullptr;
}

void SetVoicePitch(Player* player, int voiceId, float cents)
{
    if (VoiceSlot* slot = player != nullptr ? player->Slot(voiceId) : nullptr)
        slot->pitchCents.store(cents, std::memory_order_relaxed);
}

void SetController(Player* player, int voiceId, int controller, float value)
{
    if (player == nullptr || controller < 0 || controller >= kControllerCount)
        return;
    if (voiceId == -1)
    {
        for (uint32_t v = 0; v < player->polyphony; ++v)
            player->voices[v].controllers.Store(controller, value);
        return;
    }
    if (VoiceSlot* slot = player->Slot(voiceId))
        slot->controllers.Store(controller, value);
}

bool RenderVoice(Player* player, int voiceId, float* left, float* right, uint32_t frames)
{
    std::fill(left, left + frames, 0.0f);
    std::fill(right, right + frames, 0.0f);
    VoiceSlot* slot = player != nullptr ? player->Slot(voiceId) : nullptr;
    if (slot == nullptr || slot->layerCount == 0)
        return false;
    if (slot->heldBySustain && !(slot->controllers.Load(kSustainController) >= 0.5f))
        ReleaseSlot(*slot);

    const float cents = slot->pitchCents.load(std::memory_order_relaxed);
    const Instrument* instrument = slot->instrument.load();
    bool sounding = false;
    for (int i = 0; i < slot->layerCount; ++i)
    {
        LayerVoice& layer = slot->layers[i];
        if (!layer.active)
            continue;
        // Gains that follow controllers move to their new values over the block.
        float targetLeft = layer.gainLeft, targetRight = layer.gainRight;
        const bool fades = layer.region->FollowsControllers() && instrument != nullptr && frames > 0;
        if (fades)
        {
            ChannelGains(*layer.region, layer.baseGain, *slot, *instrument, targetLeft, targetRight);
            layer.stepLeft = (targetLeft - layer.gainLeft) / static_cast<float>(frames);
            layer.stepRight = (targetRight - layer.gainRight) / static_cast<float>(frames);
        }
        sounding = RenderLayer(layer, cents, left, right, frames, player->stream,
                               player->offline.load(std::memory_order_relaxed)) ||
                   sounding;
        if (fades)
        {
            layer.gainLeft = targetLeft, layer.gainRight = targetRight;
            layer.stepLeft = layer.stepRight = 0.0f;
        }
    }
    if (!sounding)
        SilenceSlot(*slot);
    return sounding;
}

void Advance(Player* player, const TransportRecord* transport, uint32_t frames)
{
    if (player == nullptr)
        return;
    if (transport != nullptr)
        player->transport = *transport;
    player->clock += frames;
}
} // namespace SfzPlayer
} // namespace Quilvane
