#include "Preset/PresetArchive.h"

#include <boost/archive/text_iarchive.hpp>
#include <boost/archive/text_oarchive.hpp>

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib::PresetArchive
{
namespace
{
/** Record layout version, written after the header. */
constexpr std::uint32_t kRecordVersion = 1;
/** Parts nested deeper than a multi preset's parts of parts are refused. */
constexpr std::uint32_t kMaxEntries = 1u << 20;

// ---- Writing

void WriteText(boost::archive::text_oarchive& ar, const std::string& text)
{
    ar << text;
}

void WriteId(boost::archive::text_oarchive& ar, const PresetDataId& id)
{
    for (const std::string* text : {&id.mName, &id.mBank, &id.mType, &id.mOther})
        WriteText(ar, *text);
    ar << id.mNumber;
    WriteText(ar, id.mAuthor);
    WriteText(ar, id.mCategory);
    ar << id.mInstrumentIndex;
    WriteText(ar, id.mVersion);
    ar << id.mVariationIndex;
    const std::int32_t liked = id.mLiked ? 1 : 0;
    ar << liked;
}

void WriteIds(boost::archive::text_oarchive& ar, const std::vector<PresetDataId>& ids)
{
    const auto count = static_cast<std::uint32_t>(ids.size());
    ar << count;
    for (const PresetDataId& id : ids)
        WriteId(ar, id);
}

void WriteTextMap(boost::archive::text_oarchive& ar, const std::map<std::string, std::string>& map)
{
    const auto count = static_cast<std::uint32_t>(map.size());
    ar << count;
    for (const auto& [key, text] : map)
    {
        WriteText(ar, key);
        WriteText(ar, text);
    }
}

// ---- Reading: every length and count is checked against the input left.

class BoundedReader
{
public:
    BoundedReader(std::istringstream& in, std::size_t total)
        : mIn(in), mTotal(total), mArchive(in, boost::archive::no_codecvt)
    {
    }

    std::uint32_t Count(std::size_t minBytesPerEntry)
    {
        std::uint32_t count = 0;
        mArchive >> count;
        if (count > kMaxEntries || static_cast<std::size_t>(count) * minBytesPerEntry > Left())
            throw std::runtime_error("preset archive: entry count " + std::to_string(count) + " exceeds the data");
        return count;
    }

    std::string Text()
    {
        std::uint64_t size = 0;
        mArchive >> size;
        // One separating blank, then the bytes.
        if (mIn.get() != ' ' || size > Left())
            throw std::runtime_error("preset archive: text length " + std::to_string(size) + " exceeds the data");
        std::string text(static_cast<std::size_t>(size), '\0');
        if (size > 0)
        {
            mIn.read(text.data(), static_cast<std::streamsize>(size));
            if (!mIn || static_cast<std::uint64_t>(mIn.gcount()) != size)
                throw std::runtime_error("preset archive: truncated text");
        }
        return text;
    }

    template <class T>
    T Number()
    {
        T value{};
        mArchive >> value;
        return value;
    }

    void Id(PresetDataId& id)
    {
        for (std::string* text : {&id.mName, &id.mBank, &id.mType, &id.mOther})
            *text = Text();
        id.mNumber = Number<std::int32_t>();
        id.mAuthor = Text();
        id.mCategory = Text();
        id.mInstrumentIndex = Number<std::int32_t>();
        id.mVersion = Text();
        id.mVariationIndex = Number<std::int32_t>();
        id.mLiked = Number<std::int32_t>() != 0;
    }

    void Ids(std::vector<PresetDataId>& ids)
    {
        // An identity holds at least seven texts and five numbers.
        const std::uint32_t count = Count(24);
        ids.clear();
        ids.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i)
        {
            ids.emplace_back();
            Id(ids.back());
        }
    }

    void TextMap(std::map<std::string, std::string>& map)
    {
        const std::uint32_t count = Count(4);
        map.clear();
        for (std::uint32_t i = 0; i < count; ++i)
        {
            std::string key = Text();
            map[std::move(key)] = Text();
        }
    }

    void Record(PresetData& target)
    {
        const auto version = Number<std::uint32_t>();
        if (version == 0 || version > kRecordVersion)
            throw std::runtime_error("preset archive: unknown record version " + std::to_string(version));
        Id(target.mId);
        const std::uint32_t values = Count(4);
        target.mValues.clear();
        for (std::uint32_t i = 0; i < values; ++i)
        {
            std::string name = Text();
            target.mValues[std::move(name)] = Number<float>();
        }
        TextMap(target.mData);
        TextMap(target.mTexts);
        Ids(target.mParts);
        const std::uint32_t lists = Count(2);
        target.mSubParts.clear();
        target.mSubParts.resize(lists);
        for (std::vector<PresetDataId>& list : target.mSubParts)
            Ids(list);
    }

private:
    std::size_t Left()
    {
        const std::streampos position = mIn.tellg();
        if (position < 0)
            return 0;
        const auto at = static_cast<std::size_t>(position);
        return at < mTotal ? mTotal - at : 0;
    }

    std::istringstream& mIn;
    std::size_t mTotal;
    boost::archive::text_iarchive mArchive;
};
} // namespace

void SaveToArchive(std::ostream& out, const PresetData& record)
{
    // The header is ours; boost writes the body after it.
    out << kHeader << ' ';
    boost::archive::text_oarchive ar(out, boost::archive::no_header | boost::archive::no_codecvt);
    ar << kRecordVersion;
    WriteId(ar, record.mId);
    const auto values = static_cast<std::uint32_t>(record.mValues.size());
    ar << values;
    for (const auto& [name, value] : record.mValues)
    {
        WriteText(ar, name);
        // A value that is not a number would make the whole archive unreadable.
        const float stored = value == value && std::abs(value) <= std::numeric_limits<float>::max() ? value : 0.0f;
        ar << stored;
    }
    WriteTextMap(ar, record.mData);
    WriteTextMap(ar, record.mTexts);
    WriteIds(ar, record.mParts);
    const auto lists = static_cast<std::uint32_t>(record.mSubParts.size());
    ar << lists;
    for (const std::vector<PresetDataId>& list : record.mSubParts)
        WriteIds(ar, list);
}

std::string SaveToArchiveText(const PresetData& record)
{
    std::ostringstream out;
    SaveToArchive(out, record);
    return out.str();
}

void ReadFromArchive(PresetData& target, const char* text, std::size_t size)
{
    if (text == nullptr || size < kSignatureLength || std::memcmp(text, kSignature, kSignatureLength) != 0)
        throw std::runtime_error("preset archive: no archive signature");
    if (size > kMaxArchiveBytes)
        throw std::runtime_error("preset archive: " + std::to_string(size) + " bytes is too large");
    std::istringstream in(std::string(text, size));
    BoundedReader reader(in, size);
    reader.Record(target);
}

void ReadFromArchive(PresetData& target, const std::string& text)
{
    ReadFromArchive(target, text.data(), text.size());
}
} // namespace Quilvane::JuceQuilvaneLib::PresetArchive
