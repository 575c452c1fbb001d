// The preset record's text archive: what is written (checked against boost's
// own reader and a hand-composed text), how the stored versions 0 to 9 read,
// and the refusal of later versions and of broken input.

#include "Preset/FileToImport.h"
#include "Preset/PresetData.h"
#include "Preset/PresetTextArchive.h"

#include "ScratchFolder.h"

#include <boost/archive/text_iarchive.hpp>
#include <boost/serialization/map.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/utility.hpp>
#include <boost/serialization/vector.hpp>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>

using namespace Quilvane::JuceQuilvaneLib;

namespace
{
std::string Write(PresetData& record)
{
    std::ostringstream out;
    {
        PresetTextOArchive ar(out);
        PresetData::SaveToArchive(ar, record);
    }
    return out.str();
}

PresetData ReadFrom(std::istream& in)
{
    PresetTextIArchive ar(in);
    PresetData record;
    PresetData::LoadFromArchive(ar, record);
    // A whole archive was read: only its final line break is left.
    EXPECT_LE(ar.InputLeft(), 1u);
    return record;
}

/** The record read from the text, through a string stream (a copy) and through a view of the
    text in place, which read the same record or fail with the same error. */
PresetData Read(const std::string& text)
{
    PresetData viewed;
    std::string viewError;
    try
    {
        PresetTextView view(text);
        std::istream in(&view);
        viewed = ReadFrom(in);
    }
    catch (const std::exception& error)
    {
        viewError = std::string("error: ") + error.what();
    }
    std::istringstream in(text);
    try
    {
        PresetData record = ReadFrom(in);
        EXPECT_EQ(viewError, "");
        EXPECT_EQ(viewed, record);
        return record;
    }
    catch (const std::exception& error)
    {
        EXPECT_EQ(viewError, std::string("error: ") + error.what());
        throw;
    }
}

std::string Fixture(const std::string& name)
{
    std::ifstream in(std::string(ORVELLA_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_FALSE(text.str().empty()) << name;
    return text.str();
}

/** A preset with something in every archived and mirrored member. */
PresetData FullRecord()
{
    PresetData record;
    PresetDataId& id = record.id;
    id = PresetDataId("Pack two", "Name with blanks\nand a line", "Keys", "Ann", 1);
    id.instrumentIndex = 60;
    id.legacyType = "Bass";
    id.legacyCharacteristics = {"Warm", ""};
    id.isFactory = true;
    id.isFavorite = true;
    id.comment = "3 words here";
    id.lastSaveTime = std::numeric_limits<std::uint64_t>::max();
    id.instrumentVersion = "5.1";
    id.flagA = 255;
    id.flagB = 1;
    id.flagC = 2;
    id.variationIndex = 4;
    id.productIds = {1, -2, 2147483647};
    id.auxiliaryText = "aux";
    id.metadata = {{"Custom", "kept"}, {"SampleDuration", "44100"}};
    id.playlistPreset = 1;
    id.instrumentPart1 = 3;
    id.instrumentPart2 = 22;
    id.instVersionPart2 = "2.0";
    id.instrumentPart1VariationIdx = 0;
    id.instrumentPart2VariationIdx = 1;
    id.pwVersionFirst = "1.0";
    id.pwVersionLast = "2.0.2";
    id.originalPackName = "Origin pack";
    id.originalPresetName = "Origin";
    id.originalFactory = true;
    id.artist = "Artist";
    id.subtype = "Sub";
    id.characteristics = {{"Mood", {"Dark", "Soft"}}, {"Timbre", {}}};
    id.hardwareVersion = 3;
    id.isInitPreset = 0;
    record.parts = {PresetDataId("P", "Part 1", "", "", 0), PresetDataId("P", "Part 2", "", "", 0)};
    record.parts[1].instrumentPart1 = 5;
    record.subParts = {{PresetDataId("S", "Sub", "", "", 0)}, {}};
    record.values = {{"Cutoff", 0.1f}, {"Gain", -3.25e-7f}, {"Max", std::numeric_limits<float>::max()}};
    record.textValues = {{"Data", std::string("\0\x01 binary\n", 10)}, {"Empty", ""}};
    return record;
}
} // namespace

// ---- What a boost 1.74 reader of library version 10 reads.

namespace mirror
{
// The records as a plain boost program would declare them, read with boost's own
// containers: what any reader of the archive format sees.
struct Id
{
    std::string name, packName;
    std::int32_t instrumentIndex = 0;
    std::string soundDesigner, legacyType;
    std::vector<std::string> legacyCharacteristics;
    bool isFactory = false, isFavorite = false;
    std::string comment;
    std::uint64_t lastSaveTime = 0;
    std::string instrumentVersion;
    std::uint8_t flagA = 0, flagB = 0, flagC = 0;
    std::int32_t mode = 0, variationIndex = 0;
    std::vector<std::int32_t> productIds;
    std::string auxiliaryText;
    std::map<std::string, std::string> metadata;

    template <class Archive>
    void serialize(Archive& ar, unsigned int)
    {
        ar& name& packName& instrumentIndex& soundDesigner& legacyType& legacyCharacteristics& isFactory& isFavorite&
            comment& lastSaveTime& instrumentVersion& flagA& flagB& flagC& mode& variationIndex& productIds&
                auxiliaryText& metadata;
    }
};

struct Data
{
    Id id;
    std::vector<Id> parts;
    std::vector<std::vector<Id>> subParts;
    std::map<std::string, float> values;
    std::map<std::string, std::string> textValues;

    template <class Archive>
    void serialize(Archive& ar, unsigned int)
    {
        ar& id& parts& subParts& values& textValues;
    }
};

void ExpectSame(const Id& read, const PresetDataId& written)
{
    EXPECT_EQ(read.name, written.name);
    EXPECT_EQ(read.packName, written.packName);
    EXPECT_EQ(read.instrumentIndex, written.instrumentIndex);
    EXPECT_EQ(read.soundDesigner, written.soundDesigner);
    EXPECT_EQ(read.legacyType, written.legacyType);
    EXPECT_EQ(read.legacyCharacteristics, written.legacyCharacteristics);
    EXPECT_EQ(read.isFactory, written.isFactory);
    EXPECT_EQ(read.isFavorite, written.isFavorite);
    EXPECT_EQ(read.comment, written.comment);
    EXPECT_EQ(read.lastSaveTime, written.lastSaveTime);
    EXPECT_EQ(read.instrumentVersion, written.instrumentVersion);
    EXPECT_EQ(read.flagA, written.flagA);
    EXPECT_EQ(read.flagB, written.flagB);
    EXPECT_EQ(read.flagC, written.flagC);
    EXPECT_EQ(read.mode, written.mode);
    EXPECT_EQ(read.variationIndex, written.variationIndex);
    EXPECT_EQ(read.productIds, written.productIds);
    EXPECT_EQ(read.auxiliaryText, written.auxiliaryText);
    EXPECT_EQ(read.metadata, written.metadata);
}
} // namespace mirror

BOOST_CLASS_VERSION(mirror::Id, 7)
BOOST_CLASS_VERSION(mirror::Data, 7)

TEST(PresetArchiveFormat, BoostsOwnReaderReadsTheWrittenFileAsLibraryVersion10)
{
    PresetData record = FullRecord();
    const std::string path = testsupport::FreshScratchFolder("boost-reader") + "/Preset";
    {
        std::ofstream out(path, std::ios::binary);
        PresetTextOArchive ar(out);
        PresetData::SaveToArchive(ar, record);
    }
    // The file's first 36 bytes, as the shell sees them.
    FILE* head = ::popen(("head -c 36 '" + path + "'").c_str(), "r");
    ASSERT_NE(head, nullptr);
    char bytes[64] = {};
    const std::size_t got = std::fread(bytes, 1, sizeof bytes - 1, head);
    ::pclose(head);
    EXPECT_EQ(std::string(bytes, got), "22 serialization::archive 10 0 7 0 7");

    std::ifstream in(path, std::ios::binary);
    boost::archive::text_iarchive ar(in);
    EXPECT_EQ(ar.get_library_version(), boost::archive::library_version_type(10));
    mirror::Data read;
    ar >> read;
    mirror::ExpectSame(read.id, record.id);
    ASSERT_EQ(read.parts.size(), 2u);
    mirror::ExpectSame(read.parts[1], record.parts[1]);
    ASSERT_EQ(read.subParts.size(), 2u);
    ASSERT_EQ(read.subParts[0].size(), 1u);
    mirror::ExpectSame(read.subParts[0][0], record.subParts[0][0]);
    EXPECT_EQ(read.values, record.values);
    EXPECT_EQ(read.textValues, record.textValues);
}

TEST(PresetArchiveFormat, WritesBoostsCollectionFormsBehindTheVersion10Header)
{
    PresetData record;
    record.id.name = "N";
    record.values = {{"a", 0.5f}};
    // Preambles (tracking flag, class version) before the first PresetData, PresetDataId,
    // list of texts, map and pair of each type (the text map of textValues had its preamble
    // in the identity's metadata); none before the list of integers; a text is its length,
    // a blank and its bytes; lists and maps are count, item version, elements.
    const std::string expected = "22 serialization::archive 10 0 7 0 7 "
                                 "1 N 0  0 0  7 Unknown 0 0 0 0 0 0 0  0 0  0 0 0 0 -1 0 0 0  0 0 0 0 "
                                 "0 0 0 7 "
                                 "0 0 0 0 "
                                 "0 0 1 0 0 0 1 a 5.000000000e-01 "
                                 "0 0\n";
    EXPECT_EQ(Write(record), expected);
}

namespace
{
/** Writes the floats as a record's values, one name each in the values' order, and checks
    that each value's text is what the classic locale's "%.9e" makes of it; gives the record
    and its text. */
std::pair<PresetData, std::string> ExpectEachFloatInPrintfForm(const std::vector<float>& floats)
{
    PresetData record;
    for (std::size_t i = 0; i < floats.size(); ++i)
    {
        char name[32];
        std::snprintf(name, sizeof name, "v%06zu", i);
        record.values[name] = floats[i];
    }
    std::string text = Write(record);
    std::size_t at = 0;
    for (std::size_t i = 0; i < floats.size(); ++i)
    {
        char expected[96];
        std::snprintf(expected, sizeof expected, " 7 v%06zu %.9e ", i, static_cast<double>(floats[i]));
        const std::size_t found = text.find(expected, at);
        EXPECT_NE(found, std::string::npos) << "value " << i << ": " << expected;
        if (found == std::string::npos)
            break;
        at = found + 1;
    }
    return {std::move(record), std::move(text)};
}
} // namespace

TEST(PresetArchiveFormat, EveryFloatIsWrittenInTheClassicPrintfForm)
{
    // Edge values and random bit patterns: each value's text is what the classic locale's
    // "%.9e" makes of it, in the record's order of names.
    std::vector<float> floats = {0.0f,
                                 -0.0f,
                                 1.0f,
                                 -1.0f,
                                 0.1f,
                                 1.0f / 3.0f,
                                 9.999999e-10f,
                                 123456789.0f,
                                 std::numeric_limits<float>::min(),
                                 std::numeric_limits<float>::denorm_min(),
                                 std::numeric_limits<float>::max(),
                                 -std::numeric_limits<float>::max(),
                                 std::numeric_limits<float>::epsilon()};
    std::mt19937 random(55);
    while (floats.size() < 3000)
    {
        const std::uint32_t bits = static_cast<std::uint32_t>(random());
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof value);
        if (std::isfinite(value))
            floats.push_back(value);
    }
    const auto [record, text] = ExpectEachFloatInPrintfForm(floats);
    EXPECT_EQ(Read(text).values, record.values);
}

TEST(PresetArchiveFormat, FloatsAtEveryDecimalStepAndRoundingTieAreWrittenInTheClassicPrintfForm)
{
    // The writer rounds the floats of ordinary sizes itself: each value's text is still what
    // "%.9e" makes of it around every power of ten a float reaches, where ten digits round up
    // to the next power, at exact ties (to the even digit, up and down), and through every
    // binary exponent, both signs.
    std::vector<float> floats;
    const auto around = [&floats](float value, int steps) {
        float below = value;
        float above = value;
        for (int i = 0; i < steps; ++i)
        {
            below = std::nextafter(below, 0.0f);
            above = std::nextafter(above, std::numeric_limits<float>::infinity());
            floats.insert(floats.end(), {below, above});
        }
        floats.push_back(value);
    };
    for (int exponent = -45; exponent <= 38; ++exponent)
    {
        const double power = std::pow(10.0, exponent);
        around(static_cast<float>(power), 6);
        // 9.9999999995 x 10^(e-1) and its neighbours: the tenth digit's rounding carries.
        around(static_cast<float>(power * 0.99999999995), 6);
    }
    // Exact ties at the tenth digit: 3.0517578125e-05 goes down to the even ...812, and
    // 9.1552734375e-05 up to ...438.
    for (const std::uint32_t bits : {0x38000000u, 0x38c00000u, 0x3a100000u, 0x3b840000u, 0x3e008000u, 0x3f802000u,
                                     0x41800400u, 0x45000020u, 0x47000004u, 0x48000002u, 0x48800001u})
    {
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof value);
        floats.push_back(value);
    }
    for (std::uint32_t biased = 1; biased < 255; ++biased)
        for (std::uint32_t mantissa = 0; mantissa < (1u << 23); mantissa += 65537)
        {
            const std::uint32_t bits = (biased << 23) | mantissa;
            float value = 0.0f;
            std::memcpy(&value, &bits, sizeof value);
            floats.push_back(value);
        }
    const std::size_t positive = floats.size();
    for (std::size_t i = 0; i < positive; ++i)
        floats.push_back(-floats[i]);

    auto [record, text] = ExpectEachFloatInPrintfForm(floats);
    // The measuring archive counts the same characters.
    std::ostringstream counted;
    {
        PresetTextOArchive ar(counted, ArchiveOutput::kLength);
        PresetData::SaveToArchive(ar, record);
    }
    EXPECT_EQ(counted.str().size(), text.size());
    EXPECT_EQ(Read(text).values, record.values);
}

namespace
{
/** The record as boost's own containers hold it (after writing has prepared it). */
mirror::Data MirrorOf(const PresetData& record)
{
    const auto idOf = [](const PresetDataId& id) {
        mirror::Id copy;
        copy.name = id.name;
        copy.packName = id.packName;
        copy.instrumentIndex = id.instrumentIndex;
        copy.soundDesigner = id.soundDesigner;
        copy.legacyType = id.legacyType;
        copy.legacyCharacteristics = id.legacyCharacteristics;
        copy.isFactory = id.isFactory;
        copy.isFavorite = id.isFavorite;
        copy.comment = id.comment;
        copy.lastSaveTime = id.lastSaveTime;
        copy.instrumentVersion = id.instrumentVersion;
        copy.flagA = id.flagA;
        copy.flagB = id.flagB;
        copy.flagC = id.flagC;
        copy.mode = id.mode;
        copy.variationIndex = id.variationIndex;
        copy.productIds = id.productIds;
        copy.auxiliaryText = id.auxiliaryText;
        copy.metadata = id.metadata;
        return copy;
    };
    mirror::Data data;
    data.id = idOf(record.id);
    for (const PresetDataId& part : record.parts)
        data.parts.push_back(idOf(part));
    for (const std::vector<PresetDataId>& list : record.subParts)
    {
        data.subParts.emplace_back();
        for (const PresetDataId& part : list)
            data.subParts.back().push_back(idOf(part));
    }
    data.values = record.values;
    data.textValues = record.textValues;
    return data;
}

template <class Archive, class Body>
std::string WriteWith(Body&& body)
{
    std::ostringstream out;
    {
        Archive ar(out);
        body(ar);
    }
    return out.str();
}

/** Many values of every size and form, a few not finite (written as 0). */
PresetData RecordWithManyValues()
{
    PresetData record = FullRecord();
    std::mt19937 random(91);
    for (int i = 0; i < 5000; ++i)
    {
        const std::uint32_t bits = static_cast<std::uint32_t>(random());
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof value);
        const std::string name = std::string(static_cast<std::size_t>(i % 37), 'n') + "_" + std::to_string(bits);
        record.values[name] = value;
    }
    record.values["zero"] = 0.0f;
    record.values["negative zero"] = -0.0f;
    record.values["not a number"] = std::numeric_limits<float>::quiet_NaN();
    record.values["infinite"] = -std::numeric_limits<float>::infinity();
    record.values[std::string("\0 and blanks \n", 15)] = 0.25f;
    // Names longer than the pieces the archive writes in.
    record.values[std::string(70000, 'L')] = -0.5f;
    record.values[std::string(130000, 'M')] = 3.0f;
    return record;
}
} // namespace

TEST(PresetArchiveFormat, TheValuesAreWrittenInBoostsOwnCharacters)
{
    // The record's writer against boost's own map and pair writers, byte for byte: one
    // record, two records in one archive (the second without preambles), an empty map, and
    // a plain boost archive (which the record's writer leaves wholly to boost).
    PresetData record = RecordWithManyValues();
    const std::string once = Write(record);
    const mirror::Data data = MirrorOf(record);
    EXPECT_EQ(once, WriteWith<PresetTextOArchive>([&](auto& ar) { ar << data; }));

    PresetData second = FullRecord();
    const std::string twice = WriteWith<PresetTextOArchive>([&](auto& ar) {
        PresetData::SaveToArchive(ar, record);
        PresetData::SaveToArchive(ar, second);
    });
    const mirror::Data secondData = MirrorOf(second);
    EXPECT_EQ(twice, WriteWith<PresetTextOArchive>([&](auto& ar) { ar << data << secondData; }));

    PresetData empty = FullRecord();
    empty.values.clear();
    const std::string emptyText = Write(empty);
    const mirror::Data emptyData = MirrorOf(empty);
    EXPECT_EQ(emptyText, WriteWith<PresetTextOArchive>([&](auto& ar) { ar << emptyData; }));

    const std::string plain =
        WriteWith<boost::archive::text_oarchive>([&](auto& ar) { PresetData::SaveToArchive(ar, record); });
    EXPECT_EQ(plain, WriteWith<boost::archive::text_oarchive>([&](auto& ar) { ar << data; }));
}

TEST(PresetArchiveFormat, AMeasuringArchiveGivesAsManyCharactersAsTheText)
{
    // Values of every exponent and sign (and some not finite, written as 0), one record and
    // two in one archive: the measuring archive gives the text's length, and the text itself
    // wherever boost writes.
    PresetData record = RecordWithManyValues();
    for (int exponent = -149; exponent <= 127; ++exponent)
        for (const float sign : {1.0f, -1.0f})
            record.values["e" + std::to_string(exponent) + (sign < 0 ? "-" : "+")] = sign * std::ldexp(1.0f, exponent);
    record.values["max"] = -std::numeric_limits<float>::max();
    PresetData second = FullRecord();
    for (const bool twice : {false, true})
    {
        const auto write = [&](ArchiveOutput output) {
            std::ostringstream out;
            {
                PresetTextOArchive ar(out, output);
                PresetData::SaveToArchive(ar, record);
                if (twice)
                    PresetData::SaveToArchive(ar, second);
            }
            return out.str();
        };
        const std::string text = write(ArchiveOutput::kText);
        const std::string measured = write(ArchiveOutput::kLength);
        ASSERT_EQ(measured.size(), text.size()) << "twice " << twice;
        for (std::size_t i = 0; i < text.size(); ++i)
        {
            if (measured[i] != text[i])
            {
                ASSERT_EQ(measured[i], ' ') << "at " << i;
            }
        }
        // Everything up to the first entry the archive writes itself is boost's own text.
        const std::size_t firstBlank = measured.find("   ");
        ASSERT_NE(firstBlank, std::string::npos);
        EXPECT_EQ(measured.substr(0, firstBlank), text.substr(0, firstBlank));
    }
}

/** The record (with `named` in place of its values when given) written alone (order 0),
    before (1) or after (2) `other` in one archive. */
template <class Archive>
std::string WriteInOrder(PresetData record, const PresetData::NamedValues* named, int order, PresetData other)
{
    const PresetData before = record;
    const std::string text = WriteWith<Archive>([&](auto& ar) {
        if (order == 2)
            PresetData::SaveToArchive(ar, other);
        if (named != nullptr)
            PresetData::SaveToArchive(ar, record, *named);
        else
            PresetData::SaveToArchive(ar, record);
        if (order == 1)
            PresetData::SaveToArchive(ar, other);
    });
    // A record written with values in place keeps its own.
    if (named != nullptr)
    {
        EXPECT_EQ(record.values, before.values);
    }
    return text;
}

TEST(PresetArchiveFormat, ValuesInPlaceOfTheRecordsWriteTheRecordThatHoldsThem)
{
    // Many values (some not finite, some long names) given as a name-ordered list beside a
    // record with other values: the very text of the record holding just the listed ones,
    // alone, before and after another record in one archive, and through a plain boost
    // archive.
    const PresetData full = RecordWithManyValues();
    std::vector<std::string> names;
    for (const auto& entry : full.values)
        names.push_back(entry.first);
    PresetData::NamedValues named;
    for (const std::string& name : names)
        named.emplace_back(&name, full.values.at(name));
    PresetData bare = full;
    bare.values = {{"not written", 1.0f}};
    for (const int order : {0, 1, 2})
    {
        EXPECT_EQ(WriteInOrder<PresetTextOArchive>(bare, &named, order, FullRecord()),
                  WriteInOrder<PresetTextOArchive>(full, nullptr, order, FullRecord()))
            << order;
        EXPECT_EQ(WriteInOrder<boost::archive::text_oarchive>(bare, &named, order, FullRecord()),
                  WriteInOrder<boost::archive::text_oarchive>(full, nullptr, order, FullRecord()))
            << order;
    }
    // No values at all.
    PresetData empty = full;
    empty.values.clear();
    EXPECT_EQ(
        WriteInOrder<PresetTextOArchive>(bare, std::make_unique<PresetData::NamedValues>().get(), 0, FullRecord()),
        WriteInOrder<PresetTextOArchive>(empty, nullptr, 0, FullRecord()));
}

TEST(PresetArchiveFormat, ARecordReadsBackEqualThroughOurReader)
{
    PresetData record = FullRecord();
    const std::string text = Write(record);
    const PresetData read = Read(text);
    EXPECT_EQ(read, record);
    EXPECT_EQ(read.id.characteristics, record.id.characteristics);
    EXPECT_EQ(Write(const_cast<PresetData&>(read)), text);
}

TEST(PresetArchiveFormat, WritingCleansValuesAndSynchronisesMetadataInTheCallersRecord)
{
    PresetData record;
    record.values = {{"inf", std::numeric_limits<float>::infinity()},
                     {"nan", std::numeric_limits<float>::quiet_NaN()},
                     {"ok", 0.5f}};
    record.id.metadata = {{"Tags", "x"}, {"PlaylistPreset", "3"}};
    record.id.instrumentPart1 = 3;
    const std::string text = Write(record);
    const std::map<std::string, float> cleaned{{"inf", 0.0f}, {"nan", 0.0f}, {"ok", 0.5f}};
    EXPECT_EQ(record.values, cleaned);
    const std::map<std::string, std::string> synced{{"InstVersionPart1", ""}, {"InstrumentPart1", "3"}};
    EXPECT_EQ(record.id.metadata, synced);
    EXPECT_EQ(text.find("Tags"), std::string::npos);
    EXPECT_EQ(text.find("PlaylistPreset"), std::string::npos);

    const PresetData read = Read(text);
    EXPECT_EQ(read.values, cleaned);
    EXPECT_EQ(read.id.instrumentPart1, 3u);
    EXPECT_EQ(read.id.instVersionPart1, "");
    EXPECT_EQ(read.id.metadata, synced);
}

TEST(PresetArchiveFormat, SideRecordsCarryTheirOwnClassVersions)
{
    std::ostringstream out;
    {
        PresetTextOArchive ar(out);
        PresetDataFactoryModified favourite;
        favourite.isFavorite = true;
        FileToImport file;
        file.path = "images/pack image.png";
        file.content = std::string("\x89PNG\0 x", 7);
        const PresetDataFactoryModified& constFavourite = favourite;
        const FileToImport& constFile = file;
        ar << constFavourite << constFile;
    }
    EXPECT_EQ(out.str(), "22 serialization::archive 10 0 7 1 0 1 21 images/pack image.png 7 " +
                             std::string("\x89PNG\0 x", 7) + "\n");
    std::istringstream in(out.str());
    PresetTextIArchive ar(in);
    PresetDataFactoryModified favourite;
    FileToImport file;
    ar >> favourite >> file;
    EXPECT_TRUE(favourite.isFavorite);
    EXPECT_EQ(file.path.string(), "images/pack image.png");
    EXPECT_EQ(file.content, std::string("\x89PNG\0 x", 7));
}

// ---- A map's later entries (read by the archive itself) against its first (read by boost).

namespace
{
/** What reading the text gives: the error, or the values and texts (floats by their bits)
    but for the names left out. */
std::string Outcome(const std::string& text, const std::set<std::string>& leftOut)
{
    PresetData record;
    try
    {
        record = Read(text);
    }
    catch (const std::exception& error)
    {
        return std::string("error: ") + error.what();
    }
    std::ostringstream out;
    for (const auto& [name, value] : record.values)
        if (leftOut.count(name) == 0)
        {
            std::uint32_t bits = 0;
            std::memcpy(&bits, &value, sizeof bits);
            out << "[" << name << "]=" << std::hex << bits << std::dec << " ";
        }
    for (const auto& [name, value] : record.textValues)
        if (leftOut.count(name) == 0)
            out << "[" << name << "]=[" << value << "] ";
    return out.str();
}

/** The written text with `entries` in place of the two entries of `written`. */
std::string WithEntries(PresetData record, const std::string& written, const std::string& entries)
{
    std::string text = Write(record);
    const std::size_t at = text.find(written);
    EXPECT_NE(at, std::string::npos) << written;
    if (at != std::string::npos)
        text.replace(at, written.size(), entries);
    return text;
}

struct EntryForm
{
    const char* text;
    bool reads;
};

/** Each entry form read as a map's first entry (by boost) and as its second (by the
    archive, or handed back to boost): the same outcome, and the expected one. */
void ExpectEntriesReadAlike(bool floats, const std::vector<EntryForm>& forms)
{
    PresetData record = FullRecord();
    std::string first;
    std::string second;
    if (floats)
    {
        record.values = {{"a", 0.25f}, {"m", 0.75f}};
        first = "1 a 2.500000000e-01";
        second = "1 m 7.500000000e-01";
    }
    else
    {
        record.textValues = {{"a", "p"}, {"m", "q"}};
        first = "1 a 1 p";
        second = "1 m 1 q";
    }
    const std::string both = first + " " + second;
    for (const EntryForm& form : forms)
    {
        const std::string asFirst = WithEntries(record, both, form.text + (" " + second));
        const std::string asSecond = WithEntries(record, both, first + " " + form.text);
        const std::string byBoost = Outcome(asFirst, {"a", "m"});
        EXPECT_EQ(Outcome(asSecond, {"a", "m"}), byBoost) << "[" << form.text << "]";
        EXPECT_EQ(byBoost.rfind("error: ", 0) != 0, form.reads) << "[" << form.text << "] " << byBoost;
    }
}
} // namespace

TEST(PresetArchivePlainEntries, FloatEntriesReadAsBoostReadsThem)
{
    ExpectEntriesReadAlike(true,
                           {{"1 b 0.5", true},
                            {"1 b 5.000000000e-01", true},
                            {"1 b -0", true},
                            {"1 b -0.0e+00", true},
                            {"1 b 007", true},
                            {"1 b 1E5", true},
                            {"1 b 1e+5", true},
                            {"1 b 1e-5", true},
                            {"1 b 3.40282346e38", true},
                            {"1 b 3.40282356e38", true},
                            {"1 b 1e-40", true},
                            {"1 b 1e-50", true},
                            {"1 b -1e-50", true},
                            {"1 b 0.1000000000000000000000000000000000000000000000000000000000000000000001", true},
                            {"1 b 1e00000000000000000000000000000000000000000000000000000000000000000001", true},
                            {"1 b .5", true},
                            {"1 b 1.", true},
                            {"1 b +1", true},
                            {"1 b 1.5\t", true},
                            {"1 b\n1.5\n", true},
                            {"1 b1.5", true},
                            {"1 b 1.5e", false},
                            {"1 b 1.5e+", false},
                            {"1 b -", false},
                            {"1 b 1e39", false},
                            {"1 b -1e39", false},
                            {"1 b 3.4028236e38", false},
                            {"1 b nan", false},
                            {"1 b inf", false},
                            {"1 b 0x1p3", false},
                            {"1 b 1.5x", false},
                            {"01 b 0.5", true},
                            {"\n1 b 0.5", true},
                            {"+1 b 0.5", true},
                            {"4 b 0.5", true},
                            {"0  0.5", true},
                            {"3 b c 0.5", true},
                            {"1\tb 0.5", false},
                            {"1  b 0.5", false},
                            {"-1 b 0.5", false},
                            {"99999999999999999999 b 0.5", false},
                            {"x b 0.5", false}});
}

TEST(PresetArchivePlainEntries, ManyEntriesReadBackThroughAStringAndAFile)
{
    // Thousands of values and texts (through a file, read in the stream's buffer-sized
    // pieces): what boost's own reader reads, and written again the very same text.
    PresetData record = RecordWithManyValues();
    for (int i = 0; i < 3000; ++i)
        record.textValues["text " + std::to_string(i)] =
            std::string(static_cast<std::size_t>(i % 23), static_cast<char>('a' + i % 26));
    const std::string text = Write(record);
    const std::string path = testsupport::FreshScratchFolder("plain-entries") + "/Preset";
    {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }
    PresetData fromFile;
    {
        std::ifstream in(path, std::ios::binary);
        PresetData::ReadFromArchiveStream(fromFile, in);
    }
    const PresetData fromText = Read(text);
    EXPECT_EQ(fromFile, fromText);
    EXPECT_EQ(Write(fromFile), text);
    EXPECT_EQ(Write(const_cast<PresetData&>(fromText)), text);

    std::istringstream in(text);
    boost::archive::text_iarchive ar(in);
    mirror::Data mirrored;
    ar >> mirrored;
    EXPECT_EQ(fromText.values, mirrored.values);
    EXPECT_EQ(fromText.textValues, mirrored.textValues);
}

TEST(PresetArchivePlainEntries, TextEntriesReadAsBoostReadsThem)
{
    ExpectEntriesReadAlike(false, {{"1 b 1 y", true},
                                   {"1 b 0 ", true},
                                   {"1 b 3 y z", true},
                                   {"1 b 01 y", true},
                                   {"1 b\n1 y", true},
                                   {"1 b +1 y", true},
                                   {"1 b 1\ty", false},
                                   {"1 b 1", false},
                                   {"1 b y", false},
                                   {"1 b -1 y", false},
                                   {"1 b 99999999999999999999 y", false},
                                   {"2 b 1 y", true},
                                   {"1 b 100000 y", false}});
}

// ---- Stored versions 0 to 9 (fixtures composed from each version's field order).

namespace
{
PresetDataId StoredPart(unsigned int version, const std::string& name)
{
    PresetDataId part;
    part.name = name;
    part.packName = version == 0 ? "User" : "Pack";
    part.instrumentIndex = version == 0 ? 0 : 9;
    return part;
}

/** What each fixture holds once read: the members its version stores, the rest default. */
PresetData ExpectedStored(unsigned int version)
{
    PresetData expected;
    PresetDataId& id = expected.id;
    id.name = "Name";
    id.soundDesigner = "Ann";
    id.legacyType = "Bass";
    if (version == 0)
    {
        id.isFactory = true;
        id.packName = "Factory";
        // Head fields x, y, z = 1, 2, 3 land in flagB, flagA, flagC; the stored mode 5 reads as 1.
        id.flagB = 1;
        id.flagA = 2;
        id.flagC = 3;
        id.mode = 1;
        expected.values = {{"Cutoff", 0.5f}, {"Gain", 0.75f}};
        expected.textValues = {{"Empty", ""}, {"Inf", "inf"}, {"Name", "abc"}};
    }
    else
    {
        id.packName = "Pack";
        id.instrumentIndex = 7;
        id.legacyCharacteristics = {"Warm", "Round"};
        id.isFavorite = true;
        id.comment = "Hello you";
        id.lastSaveTime = 1600000000;
        id.instrumentVersion = "1.2";
        expected.values = {{"Gain", 0.25f}};
        expected.textValues = {{"Cutoff", "0.5"}, {"Name", "abc"}};
    }
    if (version >= 2)
    {
        id.flagA = 4;
        id.flagB = 5;
        id.flagC = 6;
        id.mode = 1;
    }
    if (version >= 4)
        id.variationIndex = 2;
    if (version >= 5)
    {
        id.productIds = {11, -3};
        id.auxiliaryText = "aux";
    }
    if (version == 6)
        id.metadata = {{"SampleDuration", "44100"}};
    if (version >= 7)
    {
        id.metadata = {{"Characteristics", "Mood,Dark|Soft;;Timbre"},
                       {"Custom", "y"},
                       {"InstVersionPart1", ""},
                       {"InstrumentPart1", "3"},
                       {"OriginalFactory", "2"},
                       {"PlaylistPreset", "2"},
                       {"Tags", "x"}};
        id.characteristics = {{"Mood", {"Dark", "Soft"}}, {"Timbre", {}}};
        id.instrumentPart1 = 3;
        id.originalFactory = true;
        // Version 9 stores the playlist marker once more, after the metadata: that one counts.
        id.playlistPreset = version == 9 ? 5 : 2;
    }
    expected.parts = {StoredPart(version, "Part1")};
    if (version >= 3)
        expected.subParts = {{StoredPart(version, "Sub1")}};
    return expected;
}
} // namespace

TEST(PresetArchiveStoredVersions, EachVersionReadsWithItsConversions)
{
    for (unsigned int version = 0; version <= 9; ++version)
    {
        SCOPED_TRACE("stored version " + std::to_string(version));
        PresetData read;
        ASSERT_NO_THROW(read = Read(Fixture("stored-version-" + std::to_string(version) + ".preset")));
        const PresetData expected = ExpectedStored(version);
        EXPECT_EQ(read.id, expected.id);
        EXPECT_EQ(read.parts, expected.parts);
        EXPECT_EQ(read.subParts, expected.subParts);
        EXPECT_EQ(read.values, expected.values);
        EXPECT_EQ(read.textValues, expected.textValues);
    }
}

TEST(PresetArchiveStoredVersions, VersionZeroKeepsANonPositiveModeAndNamesTheUserPack)
{
    // Version 0 head x y z mode flag, then a version-0 identity that is not a factory preset.
    const std::string text = "22 serialization::archive 10 0 0 0 0 0 -2 0 0 0 1 N 0  7 Unknown 0 "
                             "0 0 0 0 0 0 0 0 0 0 0 0\n";
    const PresetData read = Read(text);
    EXPECT_EQ(read.id.mode, -2);
    EXPECT_EQ(read.id.packName, "User");
    EXPECT_FALSE(read.id.isFactory);
}

TEST(PresetArchiveStoredVersions, VersionSixAddsNoSampleDurationForZero)
{
    std::string text = Fixture("stored-version-6.preset");
    const std::size_t duration = text.find(" 44100 ");
    ASSERT_NE(duration, std::string::npos);
    text.replace(duration, 7, " 0 ");
    EXPECT_TRUE(Read(text).id.metadata.empty());
}

TEST(PresetArchiveStoredVersions, Version10IsRefusedForEitherRecord)
{
    for (const auto& [fixture, message] :
         {std::pair{"stored-version-10.preset", "PresetData version 10 is too high. Can't read preset."},
          std::pair{"stored-id-version-10.preset", "PresetDataId version 10 is too high. Can't read preset."}})
    {
        try
        {
            Read(Fixture(fixture));
            ADD_FAILURE() << fixture << " was read";
        }
        catch (const std::runtime_error& error)
        {
            EXPECT_STREQ(error.what(), message);
        }
    }
}

// ---- Broken input.

namespace
{
/** Reads the text, expecting an error; the error's text. */
std::string ReadError(const std::string& text)
{
    try
    {
        Read(text);
    }
    catch (const std::exception& error)
    {
        return error.what();
    }
    return "read without error";
}
} // namespace

TEST(PresetArchiveBrokenInput, EveryTruncationIsRefused)
{
    PresetData record = FullRecord();
    const std::string text = Write(record);
    // Everything but the final line break is needed.
    for (std::size_t size = 0; size + 1 < text.size(); ++size)
        EXPECT_NE(ReadError(text.substr(0, size)), "read without error") << "first " << size << " bytes";
    EXPECT_EQ(Read(text.substr(0, text.size() - 1)), record);
}

TEST(PresetArchiveBrokenInput, HugeLengthsAndCountsAreRefusedBeforeAllocating)
{
    const std::string head = "22 serialization::archive 10 0 7 0 7 ";
    for (const std::string& text :
         {head + "18446744073709551615 x", head + "4000000000 x", head + "1 N 0  0 0  7 Unknown 0 0 999999999999 0 x",
          head + "1 N 0  0 0  7 Unknown 0 0 0 0 0 0 0  0 0  0 0 0 0 -1 4000000000 0 1"})
        EXPECT_NE(ReadError(text).find("runs past the end of the input"), std::string::npos) << text;
}

TEST(PresetArchiveBrokenInput, RandomBytesAfterTheSignatureAreRefused)
{
    std::mt19937 random(20261218);
    // Digits and blanks reach further into the reader than arbitrary bytes.
    const std::string alphabet = "0123456789 0123456789      -";
    for (int sample = 0; sample < 400; ++sample)
    {
        std::string text = "22 serialization::archive 10 ";
        const std::size_t size = random() % 300;
        for (std::size_t i = 0; i < size; ++i)
            text += sample % 2 == 0 ? alphabet[random() % alphabet.size()] : static_cast<char>(random() % 256);
        EXPECT_NE(ReadError(text), "read without error") << text;
    }
}

TEST(PresetArchiveBrokenInput, SignatureAndLibraryVersionAreChecked)
{
    EXPECT_EQ(ReadError(""), "input stream error");
    EXPECT_EQ(ReadError("22 serialization::arch"), "input stream error");
    EXPECT_EQ(ReadError("99999999999 serialization::archive 10"), "invalid signature");
    EXPECT_EQ(ReadError("22 serialization::archivX 10 0 7"), "invalid signature");
    EXPECT_EQ(ReadError("22 serialization::archive 99 0 7"), "unsupported version");
    EXPECT_EQ(ReadError("22 serialization::archive 10 0 7 0 7 1 N 0 "), "input stream error");
}
