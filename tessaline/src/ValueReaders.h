#pragma once
// Readers that turn an opcode's value text into a typed value: integers of
// every width, reals with unit conversions, note names, on/off switches and
// the SFZ enumerations. Each gives a value or nothing; none throws.

#include "SourcePosition.h"

#include <cstdint>
#include <optional>
#include <string_view>

namespace sfz
{
class ParserListener;

/** Flags of a ValueSpec. */
enum ValueFlags : uint32_t
{
    MayBeNote = 1,   ///< integers: a text that is no number may be a note name
    ClampLow = 2,    ///< below `lower` reads as `lower`
    ClampHigh = 4,   ///< above `upper` reads as `upper`
    AllowBelow = 8,  ///< below `lower` is accepted
    AllowAbove = 16, ///< above `upper` is accepted
    Percent = 32,    ///< reals: times 0.01
    MidiUnit = 64,   ///< reals: times 1/127
    BendUnit = 128,  ///< reals: times 1/8191
    WrapPhase = 256, ///< reals: wrapped into [0, 1) before the bound tests
    Decibel = 512,   ///< reals: decibels to linear gain
    FillGap = 1024,  ///< reals with MidiUnit: 0-126 read as the largest number below (v + 1)/127
};

/** The accepted range of a value and what to do outside it. */
template <class T>
struct ValueSpec
{
    T defaultValue{}; ///< for the consumer; no reader looks at it
    T lower{};
    T upper{};
    uint32_t flags = 0;
};

/** Integer readers: int8/16/32/64 and uint8/16/32. */
template <class T>
std::optional<T> readInteger(std::string_view value, const ValueSpec<T>& rules);
/** The bound rule and the type's limits on an integer in hand. */
template <class T>
std::optional<T> checkInteger(int64_t x, const ValueSpec<T>& rules);

/** The longest leading real of `text`; `rest`, when given, receives the text after it. */
template <class T>
std::optional<T> readLeadingReal(std::string_view text, std::string_view* rest = nullptr);
/** Real readers: float and double. */
template <class T>
std::optional<T> readReal(std::string_view value, const ValueSpec<T>& rules);
/** Wrap, bound rule and unit conversion on a real in hand. */
template <class T>
std::optional<T> checkReal(T x, const ValueSpec<T>& rules);

/** A note name ("c4", "C#4", "eb-1", "a♭3") as a MIDI note number 0-127. */
std::optional<uint8_t> readNoteNumber(std::string_view value);

/** "on"/"off" in any case, or an integer (non-zero is on). */
std::optional<bool> readOnOff(std::string_view value);
/** As readOnOff; the value rules is accepted for a uniform reader shape and not used. */
std::optional<bool> readOnOff(std::string_view value, const ValueSpec<bool>& rules);
/** "auto" gives -1, "off"/"on" 0/1, an integer 1 when not zero and 0 when zero. */
std::optional<int32_t> readOnOffAuto(std::string_view value, const ValueSpec<int32_t>& rules);

// Enumeration readers. The whole text must be one of the words, letter case
// included. An unknown word gives no value and, when a listener is given, a
// warning "Unknown ...: <text>" with `span`. The value rules is not used.
std::optional<int32_t> readTrigger(std::string_view value, const ValueSpec<int32_t>& rules,
                                   ParserListener* listener = nullptr, const SourceSpan& span = {});
std::optional<int32_t> readCrossfadeCurve(std::string_view value, const ValueSpec<int32_t>& rules,
                                          ParserListener* listener = nullptr, const SourceSpan& span = {});
std::optional<int32_t> readOffMode(std::string_view value, const ValueSpec<int32_t>& rules,
                                   ParserListener* listener = nullptr, const SourceSpan& span = {});
std::optional<int32_t> readFilterType(std::string_view value, const ValueSpec<int32_t>& rules,
                                      ParserListener* listener = nullptr, const SourceSpan& span = {});
std::optional<int32_t> readEqType(std::string_view value, const ValueSpec<int32_t>& rules,
                                  ParserListener* listener = nullptr, const SourceSpan& span = {});
std::optional<int32_t> readVelocityOverride(std::string_view value, const ValueSpec<int32_t>& rules,
                                            ParserListener* listener = nullptr, const SourceSpan& span = {});
std::optional<int32_t> readMaskSwitch(std::string_view value, const ValueSpec<int32_t>& rules,
                                      ParserListener* listener = nullptr, const SourceSpan& span = {});
std::optional<int32_t> readLoopMode(std::string_view value, const ValueSpec<int32_t>& rules,
                                    ParserListener* listener = nullptr, const SourceSpan& span = {});

/** The bound rule on an enumeration number in hand (upper taken as max(lower, upper)). */
std::optional<int32_t> checkEnum(int32_t x, const ValueSpec<int32_t>& rules);
/** An enumeration given by its number, within lower..max(lower, upper). */
std::optional<int32_t> readEnumNumber(std::string_view value, const ValueSpec<int32_t>& rules);

// The value types the readers are built for; each list is used for the
// declarations here and the instantiations in ValueReaders.cpp.
#define SFZ_INTEGER_VALUE_TYPES(X) X(int8_t) X(int16_t) X(int32_t) X(int64_t) X(uint8_t) X(uint16_t) X(uint32_t)
#define SFZ_REAL_VALUE_TYPES(X) X(float) X(double)

#define SFZ_DECLARE_INTEGER_READERS(T)                                                                                 \
    extern template std::optional<T> readInteger<T>(std::string_view, const ValueSpec<T>&);                            \
    extern template std::optional<T> checkInteger<T>(int64_t, const ValueSpec<T>&);
#define SFZ_DECLARE_REAL_READERS(T)                                                                                    \
    extern template std::optional<T> readLeadingReal<T>(std::string_view, std::string_view*);                          \
    extern template std::optional<T> readReal<T>(std::string_view, const ValueSpec<T>&);                               \
    extern template std::optional<T> checkReal<T>(T, const ValueSpec<T>&);
SFZ_INTEGER_VALUE_TYPES(SFZ_DECLARE_INTEGER_READERS)
SFZ_REAL_VALUE_TYPES(SFZ_DECLARE_REAL_READERS)
#undef SFZ_DECLARE_INTEGER_READERS
#undef SFZ_DECLARE_REAL_READERS
} // namespace sfz
