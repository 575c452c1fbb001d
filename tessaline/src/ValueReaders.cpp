#include "ValueReaders.h"

#include "Opcode.h"
#include "ParserListener.h"
#include "TextUtils.h"

#include <absl/strings/ascii.h>
#include <absl/strings/match.h>
#include <absl/strings/numbers.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>

namespace sfz
{
namespace
{
absl::string_view toAbsl(std::string_view text)
{
    return absl::string_view(text.data(), text.size());
}

/** An optional sign and the decimal digits after it. */
std::string_view numericPrefix(std::string_view text)
{
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    while (i < text.size() && isDigit(text[i]))
        ++i;
    return text.substr(0, i);
}

std::optional<int64_t> readIntegerPrefix(std::string_view text)
{
    int64_t x = 0;
    if (!absl::SimpleAtoi(toAbsl(numericPrefix(text)), &x))
        return std::nullopt;
    return x;
}

/** The outcome of the bound rule: out of range, replaced by a bound, or accepted. */
enum class Bounded
{
    Refused,
    Lower,
    Upper,
    Accepted,
};

/** The bound rule. "Below" is asked as "not at least lower", so a NaN is below. */
template <class X, class B>
Bounded applyBoundRule(X x, B lower, B upper, uint32_t flags)
{
    if (x > upper)
    {
        if (flags & ClampHigh)
            return Bounded::Upper;
        return (flags & AllowAbove) ? Bounded::Accepted : Bounded::Refused;
    }
    if (!(x >= lower))
    {
        if (flags & ClampLow)
            return Bounded::Lower;
        return (flags & AllowBelow) ? Bounded::Accepted : Bounded::Refused;
    }
    return Bounded::Accepted;
}

/** Constants of the unit conversions, in the precision of the reader. */
template <class T>
struct RealConstants
{
    static constexpr T kPercent = static_cast<T>(0.01);
    static constexpr T kMidiUnit = static_cast<T>(0.007874015748031496);
    static constexpr T kMidiGapTop = static_cast<T>(126);
    static constexpr T kBendUnit = static_cast<T>(0.00012208521548040532);
    static constexpr T kDecibelToLog2 = static_cast<T>(0.16609640474436813);
};

struct EnumWord
{
    std::string_view word;
    int32_t number;
};

/**
 * Looks the whole text up among `words` (exact match, case included). An
 * unknown text is reported as a warning through the listener, if any.
 */
template <std::size_t N>
std::optional<int32_t> readEnumWord(std::string_view value, const EnumWord (&words)[N], std::string_view message,
                                    ParserListener* listener, const SourceSpan& span)
{
    const uint64_t hash = textHash(value);
    for (const auto& entry : words)
        if (textHash(entry.word) == hash && entry.word == value)
            return entry.number;
    if (listener != nullptr)
    {
        std::string text(message);
        text.append(value);
        listener->onWarning(span, text);
    }
    return std::nullopt;
}
} // namespace

template <class T>
std::optional<T> checkInteger(int64_t x, const ValueSpec<T>& rules)
{
    switch (applyBoundRule(x, static_cast<int64_t>(rules.lower), static_cast<int64_t>(rules.upper), rules.flags))
    {
    case Bounded::Refused:
        return std::nullopt;
    case Bounded::Lower:
        return rules.lower;
    case Bounded::Upper:
        return rules.upper;
    case Bounded::Accepted:
        break;
    }
    constexpr auto kMin = static_cast<int64_t>(std::numeric_limits<T>::min());
    constexpr auto kMax = static_cast<int64_t>(std::numeric_limits<T>::max());
    return static_cast<T>(std::clamp(x, kMin, kMax));
}

template <class T>
std::optional<T> readInteger(std::string_view value, const ValueSpec<T>& rules)
{
    std::optional<int64_t> x = readIntegerPrefix(value);
    if (!x && (rules.flags & MayBeNote))
        if (const auto note = readNoteNumber(value))
            x = *note;
    if (!x)
        return std::nullopt;
    return checkInteger<T>(*x, rules);
}

template <class T>
std::optional<T> readLeadingReal(std::string_view text, std::string_view* rest)
{
    std::size_t i = 0;
    const std::size_t n = text.size();
    auto skipDigits = [&] {
        while (i < n && isDigit(text[i]))
            ++i;
    };
    if (i < n && (text[i] == '+' || text[i] == '-'))
        ++i;
    skipDigits();
    if (i < n && text[i] == '.')
    {
        ++i;
        skipDigits();
    }
    if (i < n && text[i] == 'e')
    {
        ++i;
        if (i < n && (text[i] == '+' || text[i] == '-' || isDigit(text[i])))
            ++i;
        skipDigits();
    }
    T x{};
    bool converted;
    if constexpr (std::is_same_v<T, float>)
        converted = absl::SimpleAtof(toAbsl(text.substr(0, i)), &x);
    else
        converted = absl::SimpleAtod(toAbsl(text.substr(0, i)), &x);
    if (!converted)
        return std::nullopt;
    if (rest != nullptr)
        *rest = text.substr(i);
    return x;
}

template <class T>
std::optional<T> checkReal(T x, const ValueSpec<T>& rules)
{
    using C = RealConstants<T>;
    if (rules.flags & WrapPhase)
    {
        x -= std::trunc(x);
        if (x < T(0))
            x += T(1);
    }
    switch (applyBoundRule(x, rules.lower, rules.upper, rules.flags))
    {
    case Bounded::Refused:
        return std::nullopt;
    case Bounded::Lower:
        return rules.lower;
    case Bounded::Upper:
        return rules.upper;
    case Bounded::Accepted:
        break;
    }
    if (rules.flags & Percent)
        return x * C::kPercent;
    if (rules.flags & MidiUnit)
    {
        if ((rules.flags & FillGap) && x >= T(0) && x <= C::kMidiGapTop)
            return std::nextafter(x * C::kMidiUnit + C::kMidiUnit, T(0));
        return x * C::kMidiUnit;
    }
    if (rules.flags & BendUnit)
        return x * C::kBendUnit;
    if (rules.flags & Decibel)
        return std::pow(T(2), x * C::kDecibelToLog2);
    return x;
}

template <class T>
std::optional<T> readReal(std::string_view value, const ValueSpec<T>& rules)
{
    const auto x = readLeadingReal<T>(value);
    if (!x)
        return std::nullopt;
    return checkReal<T>(*x, rules);
}

std::optional<uint8_t> readNoteNumber(std::string_view value)
{
    if (value.empty())
        return std::nullopt;
    const char letter = absl::ascii_tolower(static_cast<unsigned char>(value[0]));
    int semitone;
    switch (letter)
    {
    case 'a':
        semitone = 9;
        break;
    case 'b':
        semitone = 11;
        break;
    case 'c':
        semitone = 0;
        break;
    case 'd':
        semitone = 2;
        break;
    case 'e':
        semitone = 4;
        break;
    case 'f':
        semitone = 5;
        break;
    case 'g':
        semitone = 7;
        break;
    default:
        return std::nullopt;
    }
    std::string_view rest = value.substr(1);
    int accidental = 0;
    auto takePrefix = [&rest](std::string_view prefix) {
        if (rest.substr(0, prefix.size()) != prefix)
            return false;
        rest.remove_prefix(prefix.size());
        return true;
    };
    if (takePrefix("#") || takePrefix("\xE2\x99\xAF"))
    {
        if (std::string_view("cdfga").find(letter) == std::string_view::npos)
            return std::nullopt;
        accidental = 1;
    }
    else if (takePrefix("b") || takePrefix("\xE2\x99\xAD"))
    {
        if (std::string_view("degab").find(letter) == std::string_view::npos)
            return std::nullopt;
        accidental = -1;
    }
    int32_t octave = 0;
    if (!absl::SimpleAtoi(toAbsl(rest), &octave))
        return std::nullopt;
    // 64-bit so that any 32-bit octave stays well defined.
    const int64_t note = semitone + accidental + 12 * static_cast<int64_t>(octave) + 12;
    if (note < 0 || note > 127)
        return std::nullopt;
    return static_cast<uint8_t>(note);
}

std::optional<bool> readOnOff(std::string_view value)
{
    if (absl::EqualsIgnoreCase(toAbsl(value), "off"))
        return false;
    if (absl::EqualsIgnoreCase(toAbsl(value), "on"))
        return true;
    if (const auto x = readIntegerPrefix(value))
        return *x != 0;
    return std::nullopt;
}

std::optional<bool> readOnOff(std::string_view value, const ValueSpec<bool>&)
{
    return readOnOff(value);
}

std::optional<int32_t> readOnOffAuto(std::string_view value, const ValueSpec<int32_t>&)
{
    if (value == "auto")
        return -1;
    if (const auto onOff = readOnOff(value))
        return *onOff ? 1 : 0;
    return std::nullopt;
}

std::optional<int32_t> readTrigger(std::string_view value, const ValueSpec<int32_t>&, ParserListener* listener,
                                   const SourceSpan& span)
{
    static constexpr EnumWord kWords[] = {
        {"attack", 0}, {"release", 1}, {"release_key", 2}, {"first", 3}, {"legato", 4},
    };
    return readEnumWord(value, kWords, "Unknown trigger value: ", listener, span);
}

std::optional<int32_t> readCrossfadeCurve(std::string_view value, const ValueSpec<int32_t>&, ParserListener* listener,
                                          const SourceSpan& span)
{
    static constexpr EnumWord kWords[] = {{"gain", 0}, {"power", 1}};
    return readEnumWord(value, kWords, "Unknown crossfade power curve: ", listener, span);
}

std::optional<int32_t> readOffMode(std::string_view value, const ValueSpec<int32_t>&, ParserListener* listener,
                                   const SourceSpan& span)
{
    static constexpr EnumWord kWords[] = {{"fast", 0}, {"normal", 1}, {"time", 2}};
    return readEnumWord(value, kWords, "Unknown off mode: ", listener, span);
}

std::optional<int32_t> readFilterType(std::string_view value, const ValueSpec<int32_t>&, ParserListener* listener,
                                      const SourceSpan& span)
{
    // The numbers 0, 1, 4, 5 and 6 belong to the enumeration but no word reads as them.
    static constexpr EnumWord kWords[] = {
        {"bpf_1p", 2},  {"bpf_2p", 3},     {"brf_1p", 7},     {"brf_2p", 7},     {"hpf_1p", 8},     {"hpf_2p", 9},
        {"hpf_4p", 10}, {"hpf_6p", 11},    {"lpf_1p", 12},    {"lpf_2p", 13},    {"lpf_4p", 14},    {"lpf_6p", 15},
        {"pink", 16},   {"lpf_2p_sv", 17}, {"hpf_2p_sv", 18}, {"bpf_2p_sv", 19}, {"brf_2p_sv", 20}, {"lsh", 21},
        {"hsh", 22},    {"peq", 23},       {"pkf_2p", 23},    {"bpk_2p", 23},
    };
    return readEnumWord(value, kWords, "Unknown/unsupported filter type: ", listener, span);
}

std::optional<int32_t> readEqType(std::string_view value, const ValueSpec<int32_t>&, ParserListener* listener,
                                  const SourceSpan& span)
{
    static constexpr EnumWord kWords[] = {{"peak", 1}, {"lshelf", 2}, {"hshelf", 3}};
    return readEnumWord(value, kWords, "Unknown EQ type: ", listener, span);
}

std::optional<int32_t> readVelocityOverride(std::string_view value, const ValueSpec<int32_t>&, ParserListener* listener,
                                            const SourceSpan& span)
{
    static constexpr EnumWord kWords[] = {{"current", 0}, {"previous", 1}};
    return readEnumWord(value, kWords, "Unknown velocity override: ", listener, span);
}

std::optional<int32_t> readMaskSwitch(std::string_view value, const ValueSpec<int32_t>&, ParserListener* listener,
                                      const SourceSpan& span)
{
    static constexpr EnumWord kWords[] = {{"mask", 0}, {"on", 0}, {"off", 1}};
    return readEnumWord(value, kWords, "Unknown mask switch: ", listener, span);
}

std::optional<int32_t> readLoopMode(std::string_view value, const ValueSpec<int32_t>&, ParserListener* listener,
                                    const SourceSpan& span)
{
    static constexpr EnumWord kWords[] = {
        {"no_loop", 0},
        {"one_shot", 1},
        {"loop_continuous", 2},
        {"loop_sustain", 3},
    };
    return readEnumWord(value, kWords, "Unknown loop mode: ", listener, span);
}

std::optional<int32_t> checkEnum(int32_t x, const ValueSpec<int32_t>& rules)
{
    const int32_t upper = std::max(rules.lower, rules.upper);
    switch (applyBoundRule(x, rules.lower, upper, rules.flags))
    {
    case Bounded::Refused:
        return std::nullopt;
    case Bounded::Lower:
        return rules.lower;
    case Bounded::Upper:
        return upper;
    case Bounded::Accepted:
        break;
    }
    return x;
}

std::optional<int32_t> readEnumNumber(std::string_view value, const ValueSpec<int32_t>& rules)
{
    const ValueSpec<int32_t> range{rules.defaultValue, rules.lower, std::max(rules.lower, rules.upper), 0};
    return readInteger<int32_t>(value, range);
}

#define SFZ_INSTANTIATE_INTEGER_READERS(T)                                                                             \
    template std::optional<T> readInteger<T>(std::string_view, const ValueSpec<T>&);                                   \
    template std::optional<T> checkInteger<T>(int64_t, const ValueSpec<T>&);
#define SFZ_INSTANTIATE_REAL_READERS(T)                                                                                \
    template std::optional<T> readLeadingReal<T>(std::string_view, std::string_view*);                                 \
    template std::optional<T> readReal<T>(std::string_view, const ValueSpec<T>&);                                      \
    template std::optional<T> checkReal<T>(T, const ValueSpec<T>&);
SFZ_INTEGER_VALUE_TYPES(SFZ_INSTANTIATE_INTEGER_READERS)
SFZ_REAL_VALUE_TYPES(SFZ_INSTANTIATE_REAL_READERS)
} // namespace sfz
