#pragma once
// A preset record with every kind of field the state's archive carries (texts
// with blanks and bytes, tiny and negative values, parts and sub-parts), for the
// tests of the archive and of the state's streams.

#include "Preset/PresetData.h"

#include <string>

namespace Quilvane::WrapperLib::statetest
{
/** The record: "Warm Pad" of instrument 101, a favourite, with one part. */
inline JuceQuilvaneLib::PresetData SampleRecord()
{
    JuceQuilvaneLib::PresetData record;
    record.id = JuceQuilvaneLib::PresetDataId("Factory", "Warm Pad", "Single", "note", 1);
    record.id.instrumentIndex = 101;
    record.id.instrumentVersion = "1.4.9";
    record.id.isFavorite = true;
    record.values = {{"Cutoff", 0.123456789f}, {"Level", 1.0f}, {"Name with blanks", -0.5f}, {"Tiny", 1e-30f}};
    record.textValues = {{"Data Blob", std::string("\0\x01\xff two words\n", 15)}};
    record.textValues["__STATE__RESERVED__MODIFIED"] = "1";
    record.textValues["empty"] = "";
    JuceQuilvaneLib::PresetDataId part("Bank A", "Part A", "", "", 0);
    part.instrumentIndex = 60;
    record.parts = {part, JuceQuilvaneLib::PresetDataId()};
    record.subParts = {{part}, {}};
    return record;
}
} // namespace Quilvane::WrapperLib::statetest
