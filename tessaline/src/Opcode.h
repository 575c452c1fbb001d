#pragma once
// The record of one opcode read by the parser: its name and value as written
// (trimmed), plus an identification of the name computed once so that
// consumers compare integers instead of parsing names again.

#include <cstdint>
#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace sfz
{
/** 64-bit FNV-1a over the bytes, carried out with the 32-bit offset basis and prime. */
constexpr uint64_t textHash(std::string_view text)
{
    uint64_t h = 0x811C9DC5u;
    for (const char c : text)
    {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return h;
}

/** The kind of MIDI-CC suffix an opcode name ends in. */
enum class NameCategory : int32_t
{
    Plain = 0,
    OnCc = 1,
    CurveCc = 2,
    StepCc = 3,
    SmoothCc = 4,
};

/** The category of a name, from its suffix ("_oncc12", "_cc12", "_curvecc12", ...). */
NameCategory classifyName(std::string_view name);

/** One opcode: name and value, the name's letter hash, its numbers and its category. */
struct Opcode
{
    /** Means "no number given" to nameForCategory. */
    static constexpr uint32_t kNoNumber = 0xFFFFFFFFu;

    Opcode(std::string_view name, std::string_view value);

    /** The name with every run of digits written as one '&'. */
    std::string letterPattern() const;
    /** The name rewritten for another category, with `number` or else the name's own trailing digits. */
    std::string nameForCategory(NameCategory newCategory, uint32_t number = kNoNumber) const;

    std::string name;
    std::string value;
    /** textHash of the name with each number replaced by one '&' (literal '&' left out). */
    uint64_t letterHash = 0;
    /** The numbers written in the name, left to right, modulo 65536. */
    std::vector<uint16_t> nameNumbers;
    NameCategory category = NameCategory::Plain;
};

/** Writes name="value". */
std::ostream& operator<<(std::ostream& os, const Opcode& opcode);
} // namespace sfz
