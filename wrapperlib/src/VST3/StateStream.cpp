#include "VST3/StateStream.h"

#include "Preset/PresetTextArchive.h"

#include "CLog.h"

#include <array>
#include <cstring>
#include <istream>
#include <ostream>
#include <streambuf>
#include <stdexcept>
#include <utility>
#include <vector>

using namespace Steinberg;

namespace Quilvane::WrapperLib::StateStream
{
namespace
{
constexpr std::string_view kSignature = JuceQuilvaneLib::kPresetArchiveSignature;

int64 Tell(IBStream& stream)
{
    int64 position = 0;
    if (stream.tell(&position) != kResultOk || position < 0)
        throw std::runtime_error("state stream: position unknown");
    return position;
}

void SeekTo(IBStream& stream, int64 position)
{
    int64 reached = 0;
    if (stream.seek(position, IBStream::kIBSeekSet, &reached) != kResultOk || reached != position)
        throw std::runtime_error("state stream: cannot seek");
}

/** Bytes from the position to the end (the position is kept). */
int64 RestSize(IBStream& stream)
{
    const int64 position = Tell(stream);
    int64 end = 0;
    if (stream.seek(0, IBStream::kIBSeekEnd, &end) != kResultOk)
        throw std::runtime_error("state stream: cannot seek to the end");
    SeekTo(stream, position);
    return end > position ? end - position : 0;
}

/** Reads exactly `count` bytes; false (position unknown) when fewer arrive. */
bool ReadExactly(IBStream& stream, void* buffer, int32 count)
{
    int32 got = 0;
    return stream.read(buffer, count, &got) == kResultOk && got == count;
}

std::uint32_t BigEndian(const unsigned char* bytes)
{
    return (std::uint32_t(bytes[0]) << 24) | (std::uint32_t(bytes[1]) << 16) | (std::uint32_t(bytes[2]) << 8) |
           std::uint32_t(bytes[3]);
}

// Sizes of the VST2 records.
constexpr int32 kWrapperHeaderBytes = 16; // "VstW", header size, version, bypass
constexpr int32 kBankHeaderBytes = 156;   // "CcnK", size, kind, version, id, version, count, 128 reserved
} // namespace

namespace
{
/** Counts what is written through it and keeps nothing. */
class CountingBuffer : public std::streambuf
{
public:
    std::size_t mCount = 0;

protected:
    int_type overflow(int_type character) override
    {
        if (traits_type::eq_int_type(character, traits_type::eof()))
            return traits_type::not_eof(character);
        ++mCount;
        return character;
    }
    std::streamsize xsputn(const char*, std::streamsize count) override
    {
        mCount += static_cast<std::size_t>(count);
        return count;
    }
};

/** Appends what is written through it to a text. */
class AppendingBuffer : public std::streambuf
{
public:
    explicit AppendingBuffer(std::string& text) : mText(text) {}

protected:
    int_type overflow(int_type character) override
    {
        if (traits_type::eq_int_type(character, traits_type::eof()))
            return traits_type::not_eof(character);
        mText.push_back(traits_type::to_char_type(character));
        return character;
    }
    std::streamsize xsputn(const char* bytes, std::streamsize count) override
    {
        mText.append(bytes, static_cast<std::size_t>(count));
        return count;
    }

private:
    std::string& mText;
};

void WriteArchive(std::streambuf& buffer, JuceQuilvaneLib::PresetData& record, JuceQuilvaneLib::ArchiveOutput output,
                  const JuceQuilvaneLib::PresetData::NamedValues* values)
{
    std::ostream out(&buffer);
    {
        // The archive writes its final line break when it closes.
        JuceQuilvaneLib::PresetTextOArchive ar(out, output);
        if (values != nullptr)
            JuceQuilvaneLib::PresetData::SaveToArchive(ar, record, *values);
        else
            JuceQuilvaneLib::PresetData::SaveToArchive(ar, record);
    }
    if (!out)
        throw std::runtime_error("preset archive: the record could not be written");
}
} // namespace

namespace
{
std::string ArchiveText(JuceQuilvaneLib::PresetData& record, const JuceQuilvaneLib::PresetData::NamedValues* values)
{
    // A state of 20,000 values is about a megabyte of text: it is measured
    // first and then written once into a text of exactly its size, instead of
    // a growing buffer (twice the text while it grows) and its copy.
    CountingBuffer counting;
    WriteArchive(counting, record, JuceQuilvaneLib::ArchiveOutput::kLength, values);
    std::string text;
    text.reserve(counting.mCount);
    AppendingBuffer appending(text);
    WriteArchive(appending, record, JuceQuilvaneLib::ArchiveOutput::kText, values);
    return text;
}
} // namespace

std::string ToArchiveText(JuceQuilvaneLib::PresetData record)
{
    return ArchiveText(record, nullptr);
}

std::string ToArchiveText(JuceQuilvaneLib::PresetData record, const JuceQuilvaneLib::PresetData::NamedValues& values)
{
    return ArchiveText(record, &values);
}

void ReadFromArchiveText(JuceQuilvaneLib::PresetData& target, const std::string& text)
{
    if (text.size() > kMaxArchiveBytes)
        throw std::runtime_error("preset archive: " + std::to_string(text.size()) + " bytes is too large");
    // Read where it lies, without a copy of the text.
    JuceQuilvaneLib::PresetTextView view(text);
    std::istream in(&view);
    JuceQuilvaneLib::PresetData::ReadFromArchiveStream(target, in);
}

std::string ReadToEnd(std::istream& in)
{
    // Taken a character at a time, a preset file of a megabyte costs more than its parsing.
    std::string text;
    if (const std::istream::pos_type at = in.tellg(); at >= 0)
    {
        in.seekg(0, std::ios::end);
        const std::istream::pos_type end = in.tellg();
        if (end >= at && static_cast<std::size_t>(end - at) <= kMaxArchiveBytes)
            text.reserve(static_cast<std::size_t>(end - at));
        in.clear();
        in.seekg(at);
    }
    char piece[65536];
    while (in.read(piece, sizeof piece) || in.gcount() > 0)
        text.append(piece, static_cast<std::size_t>(in.gcount()));
    return text;
}

namespace
{
/** Hands what is written through it to a host stream a piece at a time, so that the
    archive text (about a megabyte) is never held whole beside the host's copy of it.
    After a short write nothing more is written, and the failure is logged once. */
class StreamPieceBuffer : public std::streambuf
{
public:
    explicit StreamPieceBuffer(IBStream& stream) : mStream(stream), mPiece(kPieceBytes)
    {
        setp(mPiece.data(), mPiece.data() + mPiece.size());
    }
    /** Writes what is left. */
    void Finish() { WritePiece(); }

protected:
    int_type overflow(int_type character) override
    {
        WritePiece();
        if (!traits_type::eq_int_type(character, traits_type::eof()))
        {
            *pptr() = traits_type::to_char_type(character);
            pbump(1);
        }
        return traits_type::not_eof(character);
    }

private:
    static constexpr std::size_t kPieceBytes = 64 * 1024;

    void WritePiece()
    {
        const auto count = static_cast<int32>(pptr() - pbase());
        setp(mPiece.data(), mPiece.data() + mPiece.size());
        if (count == 0 || mFailed)
            return;
        int32 written = 0;
        if (mStream.write(mPiece.data(), count, &written) != kResultOk || written != count)
        {
            mFailed = true;
            CLog::LogParts("preset", CLog::kError, "error while writing in IBstream");
        }
    }

    IBStream& mStream;
    std::vector<char> mPiece;
    bool mFailed = false;
};

void WriteToStream(IBStream& stream, JuceQuilvaneLib::PresetData& record,
                   const JuceQuilvaneLib::PresetData::NamedValues* values)
{
    StreamPieceBuffer pieces(stream);
    WriteArchive(pieces, record, JuceQuilvaneLib::ArchiveOutput::kText, values);
    pieces.Finish();
}
} // namespace

void WritePresetDataToStream(IBStream& stream, const JuceQuilvaneLib::PresetData& record)
{
    JuceQuilvaneLib::PresetData copy = record;
    WriteToStream(stream, copy, nullptr);
}

void WritePresetDataToStream(IBStream& stream, JuceQuilvaneLib::PresetData&& record)
{
    // The record the caller gives up is archived in place and gone when this returns.
    JuceQuilvaneLib::PresetData archived = std::move(record);
    WriteToStream(stream, archived, nullptr);
}

void WritePresetDataToStream(IBStream& stream, JuceQuilvaneLib::PresetData&& record,
                             const JuceQuilvaneLib::PresetData::NamedValues& values)
{
    JuceQuilvaneLib::PresetData archived = std::move(record);
    WriteToStream(stream, archived, &values);
}

std::string ReadRest(IBStream& stream)
{
    const int64 size = RestSize(stream);
    if (size > static_cast<int64>(kMaxArchiveBytes))
        throw std::runtime_error("state stream: " + std::to_string(size) + " bytes is larger than any state");
    std::string text(static_cast<std::size_t>(size), '\0');
    int32 got = 0;
    if (size > 0 && (stream.read(text.data(), static_cast<int32>(size), &got) != kResultOk || got != size))
        CLog::LogParts("preset", CLog::kError, "error while reading in IBstream");
    return text;
}

void ReadPresetDataFromStream(JuceQuilvaneLib::PresetData& target, IBStream& stream)
{
    ReadFromArchiveText(target, ReadRest(stream));
}

bool StartsWithArchiveSignature(IBStream& stream)
{
    const int64 position = Tell(stream);
    if (RestSize(stream) <= static_cast<int64>(kSignature.size()))
        return false;
    std::array<char, kSignature.size()> head{};
    const bool read = ReadExactly(stream, head.data(), static_cast<int32>(head.size()));
    SeekTo(stream, position);
    return read && std::string_view(head.data(), head.size()) == kSignature;
}

void SeekToArchiveSignature(IBStream& stream)
{
    const int64 position = Tell(stream);
    const std::string rest = ReadRest(stream);
    std::vector<std::size_t> found;
    for (std::size_t at = rest.find(kSignature); at != std::string::npos; at = rest.find(kSignature, at + 1))
        found.push_back(at);
    std::size_t offset = 0;
    if (found.size() == 1)
        offset = found[0];
    else if (found.empty())
        CLog::LogParts("preset", CLog::kError, "No VST3 State found in IBstream");
    else
        // A wrapped chunk repeats the signature: the archive of the state is the second one.
        offset = found[1];
    SeekTo(stream, position + static_cast<int64>(offset));
}

std::optional<Vst2Bank> ReadVst2Bank(IBStream& stream)
{
    const int64 start = Tell(stream);
    const int64 rest = RestSize(stream);
    int64 at = start;
    unsigned char word[4];
    if (rest < 4 || !ReadExactly(stream, word, 4))
    {
        SeekTo(stream, start);
        return std::nullopt;
    }
    if (std::memcmp(word, "VstW", 4) == 0)
    {
        unsigned char header[kWrapperHeaderBytes - 4];
        if (!ReadExactly(stream, header, sizeof header))
            throw std::runtime_error("VST2 state: truncated wrapper header");
        const std::uint32_t headerSize = BigEndian(header);
        // The header size counts from after its own field.
        if (headerSize < 8 || static_cast<int64>(headerSize) + 8 > rest)
            throw std::runtime_error("VST2 state: bad wrapper header size");
        at = start + 8 + headerSize;
        SeekTo(stream, at);
        if (!ReadExactly(stream, word, 4))
            throw std::runtime_error("VST2 state: no bank after the wrapper header");
    }
    if (std::memcmp(word, "CcnK", 4) != 0)
    {
        SeekTo(stream, start);
        return std::nullopt;
    }
    unsigned char header[kBankHeaderBytes - 4];
    if (!ReadExactly(stream, header, sizeof header))
    {
        // Too short to be a bank: not one.
        SeekTo(stream, start);
        return std::nullopt;
    }
    const unsigned char* kind = header + 4;
    const bool opaque = std::memcmp(kind, "FBCh", 4) == 0;
    if (!opaque && std::memcmp(kind, "FxBk", 4) != 0)
    {
        SeekTo(stream, start);
        return std::nullopt;
    }
    Vst2Bank bank;
    if (!opaque)
        return bank;
    unsigned char sizeField[4];
    if (!ReadExactly(stream, sizeField, 4))
        throw std::runtime_error("VST2 state: truncated bank chunk size");
    const std::uint32_t chunkSize = BigEndian(sizeField);
    const int64 left = rest - (Tell(stream) - start);
    if (static_cast<int64>(chunkSize) > left || chunkSize > kMaxArchiveBytes)
        throw std::runtime_error("VST2 state: bank chunk of " + std::to_string(chunkSize) + " bytes exceeds the data");
    std::string chunk(chunkSize, '\0');
    if (chunkSize > 0 && !ReadExactly(stream, chunk.data(), static_cast<int32>(chunkSize)))
        throw std::runtime_error("VST2 state: truncated bank chunk");
    if (!chunk.empty())
        bank.mChunk = std::move(chunk);
    return bank;
}
} // namespace Quilvane::WrapperLib::StateStream
