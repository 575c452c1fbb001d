#pragma once
// Reading and writing preset records on the host's state streams (VST3
// IBStream), finding an archive behind foreign bytes, and recognising a VST2
// bank chunk (optional "VstW" header, then a "CcnK" block of kind "FBCh" or
// "FxBk") whose opaque chunk carries the archive. Everything read from the
// stream is bounded: the rest of a stream larger than the largest archive is
// refused before anything is allocated.

#include "Preset/PresetData.h"

#include "pluginterfaces/base/ibstream.h"

#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>

namespace Quilvane::WrapperLib::StateStream
{
/** Largest state (and preset file) the controller reads, in bytes. */
inline constexpr std::size_t kMaxArchiveBytes = 64u * 1024u * 1024u;

/** The record as archive text: the archive header of library version 10, the record
    (PresetData::SaveToArchive, which first prepares the copy for archiving) and the final
    line break. */
std::string ToArchiveText(JuceQuilvaneLib::PresetData record);
/** The same with `values` in place of the record's own values (PresetData::SaveToArchive). */
std::string ToArchiveText(JuceQuilvaneLib::PresetData record, const JuceQuilvaneLib::PresetData::NamedValues& values);
/** Reads one whole archive text into `target`. Throws when the text is larger than
    kMaxArchiveBytes or is not a complete, well-formed archive; what was read before the
    failure stays in `target`. */
void ReadFromArchiveText(JuceQuilvaneLib::PresetData& target, const std::string& text);

/** The bytes of a file stream from its position to its end, read in large pieces. */
std::string ReadToEnd(std::istream& in);

/** Writes the record as archive text (the same bytes as ToArchiveText) in pieces of at
    most 64 KB, without holding the whole text; logs a short write and writes no more after it. */
void WritePresetDataToStream(Steinberg::IBStream& stream, const JuceQuilvaneLib::PresetData& record);
/** The same for a record the caller gives up: it is archived without a copy. */
void WritePresetDataToStream(Steinberg::IBStream& stream, JuceQuilvaneLib::PresetData&& record);
/** The same with `values` in place of the record's own values (PresetData::SaveToArchive). */
void WritePresetDataToStream(Steinberg::IBStream& stream, JuceQuilvaneLib::PresetData&& record,
                             const JuceQuilvaneLib::PresetData::NamedValues& values);
/** Reads the rest of the stream as archive text into `target`; throws when it is not one. */
void ReadPresetDataFromStream(JuceQuilvaneLib::PresetData& target, Steinberg::IBStream& stream);
/** Whether the rest of the stream starts with the archive signature (the position is kept). */
bool StartsWithArchiveSignature(Steinberg::IBStream& stream);
/** Moves the stream to the archive signature found in its rest (see the rules in the .cpp). */
void SeekToArchiveSignature(Steinberg::IBStream& stream);

/** The bytes from the current position to the end; throws when there are more than the
    largest archive. Short reads are logged and leave zero bytes. The position moves to the end. */
std::string ReadRest(Steinberg::IBStream& stream);

/** What the VST2 bank reader found. */
struct Vst2Bank
{
    /** The opaque chunk of an "FBCh" bank; none for a bank of programs. */
    std::optional<std::string> mChunk;
};
/** Reads a VST2 bank at the current position. Nothing (position kept) when the stream holds
    no bank; throws std::runtime_error on a bank whose sizes do not fit the stream. */
std::optional<Vst2Bank> ReadVst2Bank(Steinberg::IBStream& stream);
} // namespace Quilvane::WrapperLib::StateStream
