#pragma once
// One parameter of a DSP module: its potard mapping, its normalised position
// and its cached plain value, converted lazily in either direction.

#include "framework/ProcessContext.h"

#include "PotardMapping.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <iosfwd>
#include <string>
#include <string_view>
#include <utility>

namespace Quilvane::dsp
{
/** A parameter's name, kept once per process: every record of the same name
    (the voices' copies of a module, every instance of the engine) refers to
    one text that lives until the process ends, by its number in the
    process's list of names. Copying copies the number. */
class ParamName
{
public:
    /** The empty name. */
    ParamName() noexcept = default;
    /** The process's copy of `text`, made on first use. Not for the audio thread. */
    ParamName(std::string_view text);
    ParamName(const std::string& text) : ParamName(std::string_view(text)) {}
    ParamName(const char* text) : ParamName(std::string_view(text)) {}

    const std::string& str() const noexcept;
    operator const std::string&() const noexcept { return str(); }
    bool empty() const noexcept { return mIndex == 0; }

    friend bool operator==(const ParamName& a, std::string_view b) noexcept { return a.str() == b; }
    friend bool operator!=(const ParamName& a, std::string_view b) noexcept { return a.str() != b; }
    friend std::ostream& operator<<(std::ostream& out, const ParamName& name);

private:
    /** 0 is the empty name. */
    std::uint32_t mIndex = 0;
};

/** What a parameter is, apart from its name and where it stands: its kind,
    its steps, its range and its mapping. A shape never changes once made; the
    records made alike (every voice's copy of a module, every instance of the
    engine) point at one shape kept for the rest of the process. */
struct ParamShape
{
    MappingTools::PotardMapping mapping;
    std::int32_t kind = 0;
    float stepCount = 2.0f;
    float stepSize = 1.0f;
    float low = 0.0f;
    float high = 1.0f;
};

namespace detail
{
/** The process's names and shapes are numbered, in tables of segments that
    never move once made: a reader turns a number into its entry without a
    lock (a number is handed out only after its entry is written). */
constexpr std::uint32_t kSegmentBits = 12;
constexpr std::uint32_t kSegmentSize = std::uint32_t(1) << kSegmentBits;
constexpr std::uint32_t kSegmentCount = 4096;

template <class T>
const T& SegmentEntry(const std::atomic<const T**>* segments, std::uint32_t index) noexcept
{
    return *segments[index >> kSegmentBits].load(std::memory_order_acquire)[index & (kSegmentSize - 1)];
}

/** The shapes by number; a record keeps its shape's number. */
extern std::atomic<const ParamShape**> gShapeSegments[kSegmentCount];

inline const ParamShape& ShapeAt(std::uint32_t index) noexcept
{
    return SegmentEntry(gShapeSegments, index);
}
} // namespace detail

/** A module parameter. The host speaks in positions from 0 to 1, the DSP
    code in plain values (hertz, seconds, steps...); the record keeps both and
    converts only when the other side was written since the last read.
    The owning module serialises every access (audio thread or the render
    worker of its voice); nothing here locks or allocates after building,
    except a re-forming into a shape no record of the process had before. */
class ModuleParam
{
public:
    /** `kind` of a parameter whose value is its position. */
    static constexpr std::int32_t kContinuous = 0;
    /** `kind` of a parameter that moves in steps. Mapped parameters carry
        their mapping type id (0 to 16) instead. */
    static constexpr std::int32_t kStepped = 18;

    /** `state`: which side is up to date. */
    static constexpr std::int32_t kClean = 0;
    static constexpr std::int32_t kPositionNewer = 1;
    static constexpr std::int32_t kValueNewer = 2;

    /** A continuous parameter with an empty name. */
    ModuleParam() noexcept;

    /** The value is the position, without range or clamping. */
    static ModuleParam InitContinuous(ParamName name);
    /** `count` values from `first`, `step` apart (the step may be negative). */
    static ModuleParam InitStepped(ParamName name, std::uint32_t count, float first, float step);
    /** A potard mapping of the given type id over minimum..maximum. Throws
        the mapping factory's CException for an unknown type id. */
    static ModuleParam InitMapped(ParamName name, std::uint32_t typeId, bool inverted, float minimum, float maximum,
                                  float order, float centre);

    /** The position; converts a newer plain value first. */
    float GetNormalized() { return state == kValueNewer ? RefreshPosition() : position; }
    /** The plain value; converts a newer position first. The conversion writes the cache:
        a record is read and written by one thread at a time (the engine's, between blocks). */
    float GetValue() { return state == kPositionNewer ? RefreshValue() : value; }
    /** The plain value under the modulation of input channel `input` of the
        context (position plus the channel's first sample, clamped to 0..1),
        or GetValue when that channel carries no modulation. The cache is not
        written, except by the GetNormalized it makes. */
    float GetModulatedValue(const ProcessContext& context, std::uint32_t input)
    {
        return context.IsInputLive(input) ? ModulatedValue(context.inputs[input][0]) : GetValue();
    }
    /** One plain value per frame of the context's block (rounded down to a
        multiple of 4) into `out`, modulated sample by sample by input
        channel `input` when it is live. */
    void FillModulatedBlock(const ProcessContext& context, std::uint32_t input, float* out);
    /** Converts `count` positions into plain values (`out` may be `in`). */
    void MapBlock(float* out, const float* in, std::uint32_t count) const;

    /** The plain value of a position, by this parameter's kind; no cache. */
    float ValueOf(float position) const;
    /** The current plain value without writing the cache. */
    float PeekValue() const;
    /** The current position without writing the cache. */
    float PeekNormalized() const { return state == kValueNewer ? PositionOf(value) : position; }

    /** Stores a position (state: position newer), unclamped. */
    void StorePosition(float newPosition)
    {
        position = newPosition;
        state = kPositionNewer;
    }
    /** Stores a plain value (state: value newer), unclamped. */
    void StoreValue(float newValue)
    {
        value = newValue;
        state = kValueNewer;
    }

    /** Makes the parameter mapped, in place, keeping its name: type, range,
        inverted flag; position 0, value = minimum, state clean. Throws like
        InitMapped and then leaves the record unchanged. */
    void Remap(std::uint32_t typeId, bool inverted, float minimum, float maximum, float order, float centre);
    /** Makes the parameter stepped, in place, keeping its name: position 0,
        value = the smaller bound, state clean. */
    void Restep(std::uint32_t count, float first, float step);

    const MappingTools::PotardMapping& Mapping() const { return Shape().mapping; }
    std::int32_t Kind() const { return Shape().kind; }
    float StepCount() const { return Shape().stepCount; }
    float StepSize() const { return Shape().stepSize; }
    /** The smaller and the larger plain value. */
    float Low() const { return Shape().low; }
    float High() const { return Shape().high; }
    const ParamShape& Shape() const { return detail::ShapeAt(mShape); }

    // An engine holds tens of thousands of records: four words each.
    ParamName name;
    float position = 0.0f;
    float value = 0.0f;
    /** kClean, kPositionNewer or kValueNewer. */
    std::uint32_t state : 8;

private:
    /** The shape's number (the continuous shape's for a fresh record). */
    std::uint32_t mShape : 24;

    /** Converts the newer position into the cached value and answers it. */
    float RefreshValue();
    /** Converts the newer plain value into the cached position and answers it. */
    float RefreshPosition();
    /** The plain value at the position moved by `modulation`, within 0..1. */
    float ModulatedValue(float modulation);
    /** The position of a plain value, by kind; no cache. */
    float PositionOf(float plain) const;
    /** Takes the stepped shape (bounds in order whatever the step's sign);
        position 0, state clean. */
    void SetSteps(std::uint32_t count, float first, float step);
};

static_assert(sizeof(ModuleParam) == 16, "a record is four words");

/** A parameter of the linear potard mapping (type 1) over minimum..maximum. */
inline ModuleParam MappedLinear(ParamName name, float minimum, float maximum)
{
    return ModuleParam::InitMapped(name, 1, false, minimum, maximum, 1.0f, 0.5f);
}

/** Stores a position into a parameter and keeps its changed byte: a set
    byte stays set, a clear one becomes set when the position differs from
    the current one. Answers whether the byte is set afterwards. */
bool StorePositionTracked(ModuleParam& param, std::uint8_t& changed, float position);

/** The plain-value form of StorePositionTracked; the comparison is made
    against the current plain value (that of a pending position included). */
bool StoreValueTracked(ModuleParam& param, std::uint8_t& changed, float value);

/** A float's bits, which tell -0 from +0. */
inline std::uint32_t BitsOf(float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

/** Whether a tracked store of `x` (a position when `isPosition`, else a
    plain value) would leave the record and its clear changed byte exactly as
    they are: that side is the newer one already and holds x with the same
    bits (a NaN is never held). */
inline bool StoreWouldKeep(const ModuleParam& param, std::uint8_t changed, float x, bool isPosition)
{
    const float held = isPosition ? param.position : param.value;
    const std::uint32_t newer = isPosition ? ModuleParam::kPositionNewer : ModuleParam::kValueNewer;
    return changed == 0 && param.state == newer && BitsOf(held) == BitsOf(x) && x == x;
}
} // namespace Quilvane::dsp
