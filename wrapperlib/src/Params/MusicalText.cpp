#include "Params/MusicalText.h"

#include "Params/NumberText.h"

#include <algorithm>
#include <cctype>
#include <cmath>

namespace Quilvane::WrapperLib
{
namespace
{
/** The value rounded to `decimals` decimals, as FormatFixed prints it. */
double Rounded(double value, int decimals)
{
    return ReadLeadingNumber(FormatFixed(value, decimals));
}

/** True when the value is a whole number to within its printed precision. */
bool IsWhole(double value, double tolerance)
{
    return std::fabs(value - std::round(value)) < tolerance;
}

/** A signed text: "+7", "-12", "0" (a value that rounds to 0 has no sign). */
std::string Signed(double value, int decimals)
{
    std::string text = FormatFixed(value, decimals);
    if (Rounded(value, decimals) == 0.0)
        return FormatFixed(0.0, decimals);
    return value > 0.0 ? "+" + text : text;
}

bool EndsWith(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

/** The text without leading and trailing blanks, in lower case. */
std::string Folded(std::string_view text)
{
    std::string folded;
    for (const char c : text)
        folded += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::size_t first = folded.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return folded.substr(first, folded.find_last_not_of(" \t") - first + 1);
}

std::string Frequency(double hertz)
{
    if (std::fabs(Rounded(hertz, 0)) >= 1000.0)
        return ThreeSignificant(hertz / 1000.0) + " kHz";
    return ThreeSignificant(hertz) + " Hz";
}

std::string Time(double seconds)
{
    const double millis = seconds * 1000.0;
    const double magnitude = std::fabs(millis);
    if (magnitude < 0.05)
        return "0 ms";
    if (magnitude < 9.95)
        return FormatFixed(millis, 1) + " ms";
    if (std::fabs(Rounded(millis, 0)) < 1000.0)
        return FormatFixed(millis, 0) + " ms";
    return ThreeSignificant(seconds) + " s";
}

std::string Semitones(double value)
{
    return (IsWhole(value, 0.005) ? Signed(std::round(value), 0) : Signed(value, 2)) + " st";
}

std::string Cents(double value)
{
    return (IsWhole(value, 0.05) ? Signed(std::round(value), 0) : Signed(value, 1)) + " ct";
}

std::string Percent(double value)
{
    if (std::fabs(Rounded(value, 1)) >= 10.0)
        return FormatFixed(value, 0);
    return Rounded(value, 1) == 0.0 ? std::string("0") : FormatFixed(value, 1);
}

std::string Degrees(double value)
{
    const double whole = std::round(value);
    // U+00B0, the degree sign, in UTF-8.
    return FormatFixed(whole == 0.0 ? 0.0 : whole, 0) + "\xC2\xB0";
}

/** The pitch classes of a key, with sharps, from C. */
constexpr const char* kKeyClasses[] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
constexpr int kHighestKey = 127;

std::string Note(double value)
{
    const double rounded = std::round(value);
    const int key = rounded < 0.0 ? 0 : rounded > kHighestKey ? kHighestKey : static_cast<int>(rounded);
    return std::string(kKeyClasses[key % 12]) + std::to_string(key / 12 - 2);
}

/** The key a note's name means ("C3" 60, "c#3" 61, "Db3" 61, "C-2" 0), or a
    bare number's key; false for anything else. */
bool KeyOf(const std::string& folded, bool found, double number, double& value)
{
    constexpr int kClassOfLetter[] = {9, 11, 0, 2, 4, 5, 7}; // a .. g
    if (folded.empty() || folded[0] < 'a' || folded[0] > 'g')
    {
        // A bare number is the key; a word that names no note is nothing.
        value = number;
        return found && (folded.empty() || !std::isalpha(static_cast<unsigned char>(folded[0])));
    }
    int pitchClass = kClassOfLetter[folded[0] - 'a'];
    std::size_t at = 1;
    if (at < folded.size() && folded[at] == '#')
    {
        ++pitchClass;
        ++at;
    }
    else if (at < folded.size() && folded[at] == 'b')
    {
        --pitchClass;
        ++at;
    }
    const std::string octave = folded.substr(at);
    if (octave.empty() || !found || octave.find_first_not_of("-0123456789 ") != std::string::npos)
        return false;
    value = (number + 2.0) * 12.0 + pitchClass;
    return true;
}

std::string SignedAmount(double value)
{
    if (std::fabs(Rounded(value, 1)) >= 10.0)
        return Signed(value, 0);
    return Signed(value, 1) == FormatFixed(0.0, 1) ? std::string("0") : Signed(value, 1);
}

/** A low-pass-to-high-pass morph: how far it stands from the notch in the
    middle towards either end, in per cent. */
std::string LowHigh(double value)
{
    const double side = (value - 0.5) * 200.0;
    if (Percent(std::fabs(side)) == "0")
        return "Notch";
    return (side < 0.0 ? "LP " : "HP ") + Percent(std::fabs(side)) + " %";
}

bool LowHighOf(const std::string& folded, bool found, double number, double& value)
{
    if (folded == "notch")
    {
        value = 0.5;
        return true;
    }
    const bool low = folded.rfind("lp", 0) == 0;
    const bool high = folded.rfind("hp", 0) == 0;
    if (!low && !high)
    {
        value = number / 100.0;
        return found;
    }
    const double side = found ? std::fabs(number) : 100.0;
    value = 0.5 + (low ? -side : side) / 200.0;
    return true;
}

/** The vowels of a vowel morph, in their order. */
constexpr char kVowels[] = {'A', 'E', 'I', 'O', 'U'};
constexpr int kLastVowel = 4;

/** A place on the vowel morph: the vowel it stands on, or the two it lies
    between and how far it is from the first, in per cent. */
std::string Vowel(double value)
{
    const double place = value < 0.0 ? 0.0 : value > kLastVowel ? kLastVowel : value;
    int first = static_cast<int>(std::floor(place));
    double share = (place - first) * 100.0;
    if (Percent(share) == "100")
    {
        // Rounds to the next vowel.
        ++first;
        share = 0.0;
    }
    if (Percent(share) == "0")
        share = 0.0;
    if (share == 0.0 || first >= kLastVowel)
        return std::string(1, kVowels[std::min(first, kLastVowel)]);
    return std::string(1, kVowels[first]) + "-" + kVowels[first + 1] + " " + Percent(share) + " %";
}

bool VowelOf(const std::string& folded, bool found, double number, double& value)
{
    const auto place = [](char letter) {
        for (int k = 0; k <= kLastVowel; ++k)
            if (std::tolower(static_cast<unsigned char>(kVowels[k])) == letter)
                return k;
        return -1;
    };
    const int first = folded.empty() ? -1 : place(folded[0]);
    if (first < 0)
    {
        value = number;
        return found && (folded.empty() || !std::isalpha(static_cast<unsigned char>(folded[0])));
    }
    if (folded.size() == 1)
    {
        value = first;
        return true;
    }
    if (folded.size() < 3 || folded[1] != '-' || place(folded[2]) != first + 1 || !found)
        return false;
    value = first + std::fabs(number) / 100.0;
    return true;
}

std::string Cycles(double value)
{
    const double shown = Rounded(value, 2);
    const std::string number =
        IsWhole(shown, 0.001) ? FormatFixed(std::round(shown) == 0.0 ? 0.0 : shown, 0) : FormatFixed(value, 2);
    return number + (shown == 1.0 ? " cycle" : " cycles");
}

std::string Pan(double value)
{
    const double amount = std::round(std::fabs(value));
    if (!(amount >= 1.0))
        return "C";
    return (value < 0.0 ? "L " : "R ") + FormatFixed(amount, 0);
}
} // namespace

std::string ThreeSignificant(double value)
{
    if (!std::isfinite(value) || value == 0.0)
        return FormatFixed(value, 0);
    // The decimals by magnitude, one fewer when rounding reaches the next magnitude.
    for (int decimals = 4; decimals > 0; --decimals)
    {
        const double limit = std::pow(10.0, 3 - decimals);
        if (std::fabs(Rounded(value, decimals)) < limit)
            return FormatFixed(value, decimals);
    }
    return FormatFixed(value, 0);
}

bool MusicalValueOf(MusicalKind kind, std::string_view text, bool found, double number, double& value)
{
    const std::string folded = Folded(text);
    const bool millis = folded.find("ms") != std::string::npos;
    switch (kind)
    {
    case MusicalKind::kPan:
        if (folded == "c")
        {
            value = 0.0;
            return true;
        }
        if (!found)
            return false;
        value = folded[0] == 'l' ? -std::fabs(number) : folded[0] == 'r' ? std::fabs(number) : number;
        return true;
    case MusicalKind::kFrequency:
        value = found && folded.find("khz") != std::string::npos ? number * 1000.0 : number;
        return found;
    case MusicalKind::kSeconds:
        value = millis ? number / 1000.0 : number;
        return found;
    case MusicalKind::kMillis:
        value = !millis && !folded.empty() && folded.back() == 's' ? number * 1000.0 : number;
        return found;
    case MusicalKind::kNote:
        return KeyOf(folded, found, number, value);
    case MusicalKind::kLowHigh:
        return LowHighOf(folded, found, number, value);
    case MusicalKind::kVowel:
        return VowelOf(folded, found, number, value);
    case MusicalKind::kSemitones:
    case MusicalKind::kCents:
    case MusicalKind::kSigned:
    case MusicalKind::kPercent:
    case MusicalKind::kDecibels:
    case MusicalKind::kDegrees:
    case MusicalKind::kCycles:
    case MusicalKind::kPlain:
        break;
    }
    value = number;
    return found;
}

bool TextCarriesUnit(MusicalKind kind)
{
    return kind != MusicalKind::kPlain && kind != MusicalKind::kPercent && kind != MusicalKind::kDecibels;
}

MusicalKind MusicalKindOf(std::string_view unit, std::string_view name, double minimum, double maximum)
{
    if (unit == "Hz")
        return MusicalKind::kFrequency;
    if (unit == "s" || unit.substr(0, 4) == "s-ms")
        return MusicalKind::kSeconds;
    if (unit == "ms" || unit.substr(0, 4) == "ms-s")
        return MusicalKind::kMillis;
    if (unit == "st")
        return MusicalKind::kSemitones;
    if (unit == "ct")
        return MusicalKind::kCents;
    if (unit == "%" && EndsWith(name, "Pan") && minimum < 0.0 && minimum == -maximum)
        return MusicalKind::kPan;
    if (unit == "%")
        return MusicalKind::kPercent;
    if (unit == "dB")
        return MusicalKind::kDecibels;
    if (unit == "deg")
        return MusicalKind::kDegrees;
    if (unit == "key")
        return MusicalKind::kNote;
    if (unit == "+/-")
        return MusicalKind::kSigned;
    if (unit == "LP-HP")
        return MusicalKind::kLowHigh;
    if (unit == "vowel")
        return MusicalKind::kVowel;
    if (unit == "cycles")
        return MusicalKind::kCycles;
    return MusicalKind::kPlain;
}

std::string MusicalText(MusicalKind kind, double value)
{
    switch (kind)
    {
    case MusicalKind::kFrequency:
        return Frequency(value);
    case MusicalKind::kSeconds:
        return Time(value);
    case MusicalKind::kMillis:
        return Time(value / 1000.0);
    case MusicalKind::kSemitones:
        return Semitones(value);
    case MusicalKind::kCents:
        return Cents(value);
    case MusicalKind::kPan:
        return Pan(value);
    case MusicalKind::kPercent:
        return Percent(value);
    case MusicalKind::kDecibels:
        return FormatFixed(value, 1);
    case MusicalKind::kDegrees:
        return Degrees(value);
    case MusicalKind::kNote:
        return Note(value);
    case MusicalKind::kSigned:
        return SignedAmount(value);
    case MusicalKind::kLowHigh:
        return LowHigh(value);
    case MusicalKind::kVowel:
        return Vowel(value);
    case MusicalKind::kCycles:
        return Cycles(value);
    case MusicalKind::kPlain:
        break;
    }
    return {};
}
} // namespace Quilvane::WrapperLib
