#pragma once
// The stored form of a preset record: a boost text archive. Preset files and
// the host's state chunk are exactly this text. The archive always begins
// with "22 serialization::archive 10", the header every reader of these
// files expects, whatever the boost version that writes it.
//
// Reading treats the text as untrusted: every count and text length is
// checked against what is left of the input before anything is allocated,
// and a malformed or truncated archive throws (what was read before the
// failure stays in the target).

#include "Preset/PresetData.h"

#include <cstddef>
#include <iosfwd>
#include <string>

namespace Quilvane::JuceQuilvaneLib::PresetArchive
{
/** The text an archive starts with; used to find an archive inside a longer stream. */
inline constexpr char kSignature[] = "22 serialization::archive";
inline constexpr std::size_t kSignatureLength = sizeof(kSignature) - 1;
/** The full header written before the record. */
inline constexpr char kHeader[] = "22 serialization::archive 10";
/** Largest archive text accepted (bytes). */
inline constexpr std::size_t kMaxArchiveBytes = 64u * 1024u * 1024u;

/** Writes the record as archive text (header included) into `out`. */
void SaveToArchive(std::ostream& out, const PresetData& record);
/** The record as archive text. */
std::string SaveToArchiveText(const PresetData& record);

/** Reads a record from archive text; throws std::runtime_error (or a boost archive
    exception) on anything that is not a complete, well-formed archive. */
void ReadFromArchive(PresetData& target, const char* text, std::size_t size);
void ReadFromArchive(PresetData& target, const std::string& text);
} // namespace Quilvane::JuceQuilvaneLib::PresetArchive
