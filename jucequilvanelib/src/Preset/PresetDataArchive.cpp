// What the record classes put into their text archive, and how records of
// every older class version are read and converted.
//
// Writing uses boost's own forms for the standard containers. Their text is
// the same for archive library version 10 and boost 1.74's version 18: a list
// or map is its element count, the item version and the elements; a class
// (each list and map type, std::pair, our records; not a list of integers,
// not std::string) has its tracking flag and class version written before its
// first occurrence; a text is its length, a blank and its bytes. Only floats
// look different (boost 1.74 writes "5.000000000e-01" where older versions
// wrote "0.5"); every reader reads both.
//
// Reading mirrors those forms with readers of our own (the list, map and
// pair readers below have the same class preamble as the types they read),
// so that every length and count is checked before anything is allocated.

#include "Preset/FileToImport.h"
#include "NumberText.h"
#include "Preset/PresetData.h"
#include "Preset/PresetLayerTables.h"
#include "Preset/PresetTextArchive.h"

#include <boost/serialization/map.hpp>
#include <boost/serialization/string.hpp>
#include <boost/serialization/utility.hpp>
#include <boost/serialization/vector.hpp>

#include <cmath>
#include <stdexcept>
#include <type_traits>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
using InArchive = boost::archive::text_iarchive;
using OutArchive = boost::archive::text_oarchive;

/** The highest stored class version of PresetData and PresetDataId that is read. */
constexpr unsigned int kHighestReadableVersion = 9;

void RefuseVersionAbove9(const char* recordClass, unsigned int version)
{
    if (version > kHighestReadableVersion)
        throw std::runtime_error(std::string(recordClass) + " version " + std::to_string(version) +
                                 " is too high. Can't read preset.");
}

// ---- Readers of one element, by type.
void ReadItem(InArchive& ar, std::string& item)
{
    item = PresetTextIArchive::Of(ar).ReadText();
}

void ReadItem(InArchive& ar, PresetDataId& item)
{
    ar >> item;
}

void ReadItem(InArchive& ar, FileToImport& item)
{
    ar >> item;
}

template <class T>
void ReadItem(InArchive& ar, std::vector<T>& item);

/** Reads what boost writes for a std::vector<T> (T a class or std::string). */
template <class T>
struct ListReader
{
    std::vector<T>& target;

    template <class Archive>
    void serialize(Archive& ar, unsigned int /*version*/)
    {
        const std::uint64_t count = PresetTextIArchive::Of(ar).ReadCollectionHead();
        target.clear();
        for (std::uint64_t i = 0; i < count; ++i)
        {
            target.emplace_back();
            ReadItem(ar, target.back());
        }
    }
};

template <class T>
void ReadItem(InArchive& ar, std::vector<T>& item)
{
    ListReader<T> reader{item};
    ar >> reader;
}

void ReadItem(InArchive& ar, float& item)
{
    ar >> item;
}

/** Reads what boost writes for a std::pair<const Key, Value> of a map. */
template <class Key, class Value>
struct MapEntryReader
{
    Key key{};
    Value value{};

    template <class Archive>
    void serialize(Archive& ar, unsigned int /*version*/)
    {
        ReadItem(ar, key);
        ReadItem(ar, value);
    }
};

/** Reads what boost writes for a std::map<Key, Value>. */
template <class Key, class Value>
struct MapReader
{
    std::map<Key, Value>& target;

    template <class Archive>
    void serialize(Archive& ar, unsigned int /*version*/)
    {
        const std::uint64_t count = PresetTextIArchive::Of(ar).ReadCollectionHead();
        target.clear();
        for (std::uint64_t i = 0; i < count; ++i)
        {
            MapEntryReader<Key, Value> entry;
            ar >> entry;
            target.insert_or_assign(std::move(entry.key), std::move(entry.value));
            // Boost has read the pair's preamble: the archive reads the entries that follow
            // in the plain form at a fraction of the cost, handing back the first other one.
            if constexpr (std::is_same_v<Key, std::string> &&
                          (std::is_same_v<Value, float> || std::is_same_v<Value, std::string>))
                i += PresetTextIArchive::Of(ar).ReadPlainEntries(target, count - 1 - i);
        }
    }
};

template <class Key, class Value>
void ReadItem(InArchive& ar, std::map<Key, Value>& item)
{
    MapReader<Key, Value> reader{item};
    ar >> reader;
}

/** Writes what boost writes for a std::map<std::string, float> (this type has the map's
    class preamble): the element count, the item version and the entries, of the map or of
    values in name order standing for it. Boost writes the first entry, with the pair's
    preamble when the archive has none yet; the archive writes the others in the same
    characters at a fraction of the cost, handing back to boost any entry it does not write
    itself. */
struct FloatMapWriter
{
    const std::map<std::string, float>* map = nullptr;
    const PresetData::NamedValues* named = nullptr;

    template <class Archive>
    void serialize(Archive& ar, unsigned int /*version*/)
    {
        const boost::serialization::collection_size_type count(map != nullptr ? map->size() : named->size());
        ar << BOOST_SERIALIZATION_NVP(count);
        const boost::serialization::item_version_type item_version(
            boost::serialization::version<std::map<std::string, float>::value_type>::value);
        ar << BOOST_SERIALIZATION_NVP(item_version);
        PresetTextOArchive* archive = PresetTextOArchive::Find(ar);
        if (map != nullptr)
            for (auto at = map->begin(); at != map->end();)
            {
                ar << boost::serialization::make_nvp("item", *at++);
                if (archive != nullptr)
                    at = archive->WriteFloatEntries(at, map->end());
            }
        else
            for (auto at = named->begin(); at != named->end();)
            {
                // The map's own entry type, for boost's preamble of it.
                const std::map<std::string, float>::value_type entry(*at->first, at->second);
                ++at;
                ar << boost::serialization::make_nvp("item", entry);
                if (archive != nullptr)
                    at = archive->WriteFloatEntries(at, named->end());
            }
    }
};

/** A list of 32-bit integers: boost writes it without a class preamble. */
void ReadItem(InArchive& ar, std::vector<std::int32_t>& item)
{
    const std::uint64_t count = PresetTextIArchive::Of(ar).ReadCollectionHead();
    item.clear();
    for (std::uint64_t i = 0; i < count; ++i)
    {
        std::int32_t value = 0;
        ar >> value;
        item.push_back(value);
    }
}

/** Version 0 kept every parameter as text: the texts that read as a finite float become
    values (replacing a value of the same name); the others stay texts. */
void MoveNumericTextsToValues(PresetData& record)
{
    for (auto entry = record.textValues.begin(); entry != record.textValues.end();)
    {
        float value = 0.0f;
        bool numeric = false;
        try
        {
            value = Quilvane::StringToFloat(entry->second);
            // "nan" and "inf" read as floats too, but would reach the engine as such.
            numeric = std::isfinite(value);
        }
        catch (const std::exception&)
        {
            numeric = false;
        }
        if (!numeric)
        {
            ++entry;
            continue;
        }
        record.values[entry->first] = value;
        entry = record.textValues.erase(entry);
    }
}

/** The head of a stored PresetData: the version-0 fields and the identity. */
void LoadHead(InArchive& ar, PresetData& record, unsigned int version)
{
    RefuseVersionAbove9("PresetData", version);
    if (version > 0)
    {
        ar >> record.id;
        return;
    }
    std::uint8_t x = 0;
    std::uint8_t y = 0;
    std::uint8_t z = 0;
    std::int32_t storedMode = 0;
    bool discarded = false;
    ar >> x >> y >> z >> storedMode >> discarded;
    ar >> record.id;
    // The version-0 fields land crosswise: the first in flagB, the second in flagA.
    record.id.flagB = x;
    record.id.flagA = y;
    record.id.flagC = z;
    record.id.mode = storedMode <= 0 ? storedMode : 1;
}
} // namespace

// ---- PresetDataId

template <class Archive>
void PresetDataId::save(Archive& ar, unsigned int /*version*/) const
{
    ar << name << packName << instrumentIndex << soundDesigner << legacyType << legacyCharacteristics << isFactory
       << isFavorite << comment << lastSaveTime << instrumentVersion << flagA << flagB << flagC << mode
       << variationIndex << productIds << auxiliaryText;
    const std::map<std::string, std::string> synced = SyncedMetadata();
    ar << synced;
}

template <class Archive>
void PresetDataId::load(Archive& ar, unsigned int version)
{
    RefuseVersionAbove9("PresetDataId", version);
    ReadItem(ar, name);
    if (version == 0)
    {
        ReadItem(ar, soundDesigner);
        ReadItem(ar, legacyType);
        ar >> isFactory;
        packName = isFactory ? FactoryFolderName : UserFolderName;
        return;
    }
    ReadItem(ar, packName);
    ar >> instrumentIndex;
    ReadItem(ar, soundDesigner);
    ReadItem(ar, legacyType);
    ReadItem(ar, legacyCharacteristics);
    ar >> isFactory >> isFavorite;
    ReadItem(ar, comment);
    ar >> lastSaveTime;
    ReadItem(ar, instrumentVersion);
    if (version == 1)
        return;
    ar >> flagA >> flagB >> flagC >> mode;
    if (version < 4)
        return;
    ar >> variationIndex;
    if (version == 4)
        return;
    ReadItem(ar, productIds);
    ReadItem(ar, auxiliaryText);
    if (version == 5)
        return;
    if (version == 6)
    {
        std::uint64_t sampleDuration = 0;
        ar >> sampleDuration;
        if (sampleDuration != 0)
            metadata[OptionalKey(PresetIdOptionalKey::SampleDuration)] = std::to_string(sampleDuration);
        return;
    }
    ReadItem(ar, metadata);
    ReadMirroredMembers();
    if (version < 8)
        return;
    std::vector<std::string> discarded;
    ReadItem(ar, discarded);
    if (version == 9)
        ar >> playlistPreset;
}

// ---- PresetData

template <class Archive>
void PresetData::save(Archive& ar, unsigned int /*version*/) const
{
    PresetTextOArchive* archive = PresetTextOArchive::Find(ar);
    const NamedValues* named = archive != nullptr ? archive->TakeValuesInPlace() : nullptr;
    ar << id << parts << subParts;
    bool allFinite = true;
    if (named != nullptr)
        for (const auto& entry : *named)
            allFinite = allFinite && std::isfinite(entry.second);
    else
        for (const auto& entry : values)
            allFinite = allFinite && std::isfinite(entry.second);
    if (allFinite)
    {
        const FloatMapWriter writer{named != nullptr ? nullptr : &values, named};
        ar << writer;
    }
    else if (named != nullptr)
    {
        // What cleaning the record's values would leave: 0 for a value that is not finite.
        NamedValues cleaned = *named;
        for (auto& entry : cleaned)
            if (!std::isfinite(entry.second))
                entry.second = 0.0f;
        const FloatMapWriter writer{nullptr, &cleaned};
        ar << writer;
    }
    else
    {
        PresetData cleaned;
        cleaned.values = values;
        cleaned.CleanValues();
        const FloatMapWriter writer{&cleaned.values, nullptr};
        ar << writer;
    }
    ar << textValues;
}

template <class Archive>
void PresetData::load(Archive& ar, unsigned int version)
{
    LoadHead(ar, *this, version);
    ReadItem(ar, parts);
    if (version >= 3)
        ReadItem(ar, subParts);
    ReadItem(ar, values);
    ReadItem(ar, textValues);
    if (version == 0)
        MoveNumericTextsToValues(*this);
}

void PresetData::SaveToArchive(boost::archive::text_oarchive& ar, PresetData& record)
{
    record.PrepareForArchive();
    ar << static_cast<const PresetData&>(record);
}

void PresetData::SaveToArchive(boost::archive::text_oarchive& ar, PresetData& record, const NamedValues& values)
{
    PresetTextOArchive* archive = PresetTextOArchive::Find(ar);
    if (archive == nullptr)
    {
        // Only our archive takes values in place of the record's: another gets them in the
        // record for the time of the write.
        std::map<std::string, float> own;
        own.swap(record.values);
        for (const auto& [name, value] : values)
            record.values.insert_or_assign(record.values.end(), *name, value);
        try
        {
            SaveToArchive(ar, record);
        }
        catch (...)
        {
            record.values.swap(own);
            throw;
        }
        record.values.swap(own);
        return;
    }
    record.PrepareForArchive();
    archive->SetValuesInPlace(&values);
    ar << static_cast<const PresetData&>(record);
    archive->TakeValuesInPlace();
}

void PresetData::LoadFromArchive(PresetTextIArchive& ar, PresetData& record)
{
    ar >> record;
}

// ---- PresetDataParseHelper: the head only.

template <class Archive>
void PresetDataParseHelper::load(Archive& ar, unsigned int version)
{
    LoadHead(ar, record, version);
}

// ---- PresetDataFactoryModified

template <class Archive>
void PresetDataFactoryModified::save(Archive& ar, unsigned int /*version*/) const
{
    ar << isFavorite;
}

template <class Archive>
void PresetDataFactoryModified::load(Archive& ar, unsigned int /*version*/)
{
    ar >> isFavorite;
}

// ---- FileToImport

template <class Archive>
void FileToImport::save(Archive& ar, unsigned int /*version*/) const
{
    ar << path.string() << content;
}

template <class Archive>
void FileToImport::load(Archive& ar, unsigned int /*version*/)
{
    path = PresetTextIArchive::Of(ar).ReadText();
    content = PresetTextIArchive::Of(ar).ReadText();
}

void FileToImport::LoadList(PresetTextIArchive& ar, std::vector<FileToImport>& files)
{
    ReadItem(ar, files);
}

// The record classes are written through boost's text output archive and read through
// PresetTextIArchive (seen by boost as its text input archive).
template void PresetDataId::save<OutArchive>(OutArchive&, unsigned int) const;
template void PresetDataId::load<InArchive>(InArchive&, unsigned int);
template void PresetData::save<OutArchive>(OutArchive&, unsigned int) const;
template void PresetData::load<InArchive>(InArchive&, unsigned int);
template void PresetDataParseHelper::load<InArchive>(InArchive&, unsigned int);
template void PresetDataFactoryModified::save<OutArchive>(OutArchive&, unsigned int) const;
template void PresetDataFactoryModified::load<InArchive>(InArchive&, unsigned int);
template void FileToImport::save<OutArchive>(OutArchive&, unsigned int) const;
template void FileToImport::load<InArchive>(InArchive&, unsigned int);
} // namespace Quilvane::JuceQuilvaneLib
