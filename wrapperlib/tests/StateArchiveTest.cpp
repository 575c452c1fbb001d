// The archive form of the host's state chunk: its fixed header, the round trip
// of every field, the text in pieces a stream takes, and the refusal of
// truncated, hostile and random input.

#include "StateSampleRecord.h"
#include "../../basictools/tests/LogLinesCapture.h"
#include "Preset/PresetTextArchive.h"
#include "VST3/StateStream.h"

#include "public.sdk/source/common/memorystream.h"

#include <boost/archive/text_iarchive.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace Quilvane::WrapperLib;
using namespace Steinberg;
using Quilvane::JuceQuilvaneLib::PresetData;
using Quilvane::JuceQuilvaneLib::PresetDataId;

// ---------------------------------------------------------------------------
// The archive form

TEST(StateArchive, WritesTheFixedHeaderAndRoundTripsEveryField)
{
    const PresetData record = statetest::SampleRecord();
    const std::string text = StateStream::ToArchiveText(record);
    EXPECT_EQ(text.rfind("22 serialization::archive 10 ", 0), 0u) << text.substr(0, 40);

    PresetData read;
    StateStream::ReadFromArchiveText(read, text);
    // The written copy had its metadata brought in line with the mirrored members.
    PresetData archived = record;
    archived.PrepareForArchive();
    EXPECT_EQ(read, archived);
    EXPECT_EQ(read.values.at("Cutoff"), 0.123456789f); // exact, not approximately
    EXPECT_EQ(read.values.at("Tiny"), 1e-30f);
    EXPECT_EQ(read.textValues.at("Data Blob"), record.textValues.at("Data Blob"));
    EXPECT_TRUE(read.id.isFavorite);
    // Writing what was read gives the same text.
    EXPECT_EQ(StateStream::ToArchiveText(read), text);

    // The header is one boost itself accepts (library version 10).
    std::istringstream in(text);
    boost::archive::text_iarchive plain(in);
    EXPECT_EQ(plain.get_library_version(), boost::archive::library_version_type(10));
}

TEST(StateArchive, TheTextIsTheArchiveStreamsTextInAStringOfItsOwnSize)
{
    // The archive as a plain string stream takes it, against the measured text.
    const auto throughStringStream = [](PresetData record) {
        std::ostringstream out;
        {
            Quilvane::JuceQuilvaneLib::PresetTextOArchive ar(out);
            PresetData::SaveToArchive(ar, record);
        }
        return out.str();
    };
    PresetData large = statetest::SampleRecord();
    for (int index = 0; index < 20000; ++index)
        large.values["Parameter number " + std::to_string(index)] = static_cast<float>(index) / 20000.0f;
    large.values["Not a number"] = std::numeric_limits<float>::quiet_NaN();
    PresetData longTexts = statetest::SampleRecord();
    longTexts.id.comment = std::string(100000, 'c');
    longTexts.textValues["Long"] = std::string(300000, 't');
    for (const PresetData& record : {statetest::SampleRecord(), PresetData(), large, longTexts})
    {
        const std::string text = StateStream::ToArchiveText(record);
        EXPECT_EQ(text, throughStringStream(record));
        // No room left over from growing: at most the string's own rounding.
        EXPECT_LE(text.capacity(), std::max<std::size_t>(text.size(), 15) + 16) << text.size();
    }
}

namespace
{
/** A memory stream that keeps the size of every write and can make one of them short. */
class PieceRecordingStream : public MemoryStream
{
public:
    explicit PieceRecordingStream(std::size_t shortWrite = 0) : mShortWrite(shortWrite) {}
    tresult PLUGIN_API write(void* buffer, int32 numBytes, int32* numBytesWritten) override
    {
        mPieces.push_back(numBytes);
        if (mPieces.size() == mShortWrite)
        {
            const int32 half = numBytes / 2;
            MemoryStream::write(buffer, half, nullptr);
            if (numBytesWritten != nullptr)
                *numBytesWritten = half;
            return kResultOk;
        }
        return MemoryStream::write(buffer, numBytes, numBytesWritten);
    }
    std::vector<int32> mPieces;

private:
    std::size_t mShortWrite;
};
} // namespace

TEST(StateArchive, AStreamGetsTheArchiveTextInPiecesOfAtMost64KB)
{
    constexpr std::size_t kPiece = 64 * 1024;
    PresetData large = statetest::SampleRecord();
    for (int index = 0; index < 20000; ++index)
        large.values["Parameter number " + std::to_string(index)] = static_cast<float>(index) / 20000.0f;
    PresetData longTexts = statetest::SampleRecord();
    longTexts.id.comment = std::string(100000, 'c');
    longTexts.textValues["Long"] = std::string(300000, 't');
    // The values in place of the record's: the list getState writes from.
    PresetData listed = statetest::SampleRecord();
    std::vector<std::string> names;
    for (int index = 0; index < 9000; ++index)
        names.push_back("Listed value " + std::to_string(100000 + index));
    PresetData::NamedValues values;
    for (const std::string& name : names)
        values.emplace_back(&name, static_cast<float>(name.size()) * 0.01f);
    for (const PresetData& record : {statetest::SampleRecord(), PresetData(), large, longTexts, listed})
    {
        const bool withList = &record == &listed;
        const std::string text =
            withList ? StateStream::ToArchiveText(record, values) : StateStream::ToArchiveText(record);
        auto stream = owned(new PieceRecordingStream());
        const char head[] = "before";
        stream->write(const_cast<char*>(head), 6, nullptr);
        stream->mPieces.clear();
        if (withList)
            StateStream::WritePresetDataToStream(*stream, PresetData(record), values);
        else if (&record == &large)
            StateStream::WritePresetDataToStream(*stream, record);
        else
            StateStream::WritePresetDataToStream(*stream, PresetData(record));
        // Written at the stream's position, byte for byte the text.
        EXPECT_EQ(std::string(stream->getData(), static_cast<std::size_t>(stream->getSize())), "before" + text)
            << text.size();
        // Whole pieces up to the last, none empty.
        ASSERT_EQ(stream->mPieces.size(), (text.size() + kPiece - 1) / kPiece) << text.size();
        for (std::size_t piece = 0; piece < stream->mPieces.size(); ++piece)
            EXPECT_EQ(static_cast<std::size_t>(stream->mPieces[piece]), std::min(kPiece, text.size() - piece * kPiece))
                << piece;
    }
}

TEST(StateArchive, AfterAShortWriteNothingMoreIsWrittenAndItIsLogged)
{
    testsupport::LogLinesCapture capture({"state", "preset"});
    REQUIRE_LOG_LINES(capture);
    PresetData large = statetest::SampleRecord();
    for (int index = 0; index < 20000; ++index)
        large.values["Parameter number " + std::to_string(index)] = static_cast<float>(index) / 20000.0f;
    const std::size_t pieces = (StateStream::ToArchiveText(large).size() + 64 * 1024 - 1) / (64 * 1024);
    ASSERT_GT(pieces, 3u);
    for (const std::size_t shortWrite : {std::size_t(1), std::size_t(2), pieces})
    {
        capture.Clear();
        auto stream = owned(new PieceRecordingStream(shortWrite));
        StateStream::WritePresetDataToStream(*stream, PresetData(large));
        EXPECT_EQ(stream->mPieces.size(), shortWrite);
        EXPECT_EQ(capture.LinesWith("error while writing in IBstream").size(), 1u) << shortWrite;
    }
}

TEST(StateArchive, ABlankRecordKeepsThePlaceholderTexts)
{
    PresetData read;
    read.values["stale"] = 1.0f;
    StateStream::ReadFromArchiveText(read, StateStream::ToArchiveText(PresetData()));
    EXPECT_EQ(read, PresetData());
    EXPECT_EQ(read.id.legacyType, "Unknown");
    EXPECT_EQ(read.id.legacyCategory, "Custom");
    EXPECT_EQ(read.id.variationIndex, -1);
}

TEST(StateArchive, EveryTruncationIsRefused)
{
    const std::string text = StateStream::ToArchiveText(statetest::SampleRecord());
    // Every cut that loses a token must throw; a cut inside the trailing blank-free end
    // may still read the last number, so stop one token before the end.
    const std::size_t lastToken = text.find_last_of(' ');
    for (std::size_t size = 0; size < lastToken; ++size)
    {
        PresetData read;
        EXPECT_ANY_THROW(StateStream::ReadFromArchiveText(read, text.substr(0, size))) << "cut at " << size;
    }
}

TEST(StateArchive, HostileCountsAndLengthsAreRefusedBeforeAllocating)
{
    // Header, then tracking flag and class version of the record and of its identity.
    const std::string header = "22 serialization::archive 10 0 7 0 7 ";
    // A blank identity named "Name": its texts, numbers and empty lists up to the empty
    // metadata map. Lists are tracking flag and class version (first of their type), count,
    // item version.
    const std::string id = "4 Name 0  0 0  7 Unknown 0 0 0 0 0 0 0  0 0  0 0 0 0 -1 0 0 0  0 0 0 0 ";
    // Parts and part lists, both empty.
    const std::string noParts = "0 0 0 7 0 0 0 0 ";
    const struct
    {
        const char* mWhat;
        std::string mText;
    } cases[] = {
        {"huge name length", header + "18446744073709551615 x"},
        {"name longer than the data", header + "999999 abc"},
        {"huge part count", header + id + "0 0 4000000000 7 "},
        {"part count beyond the data", header + id + "0 0 100000 7 "},
        {"huge value count", header + id + noParts + "0 0 4294967295 0 0 0 1 a 0.5"},
        {"negative count", header + id + "0 0 -1 7 "},
        {"record version too high", "22 serialization::archive 10 0 10 0 7 " + id},
        {"identity version too high", "22 serialization::archive 10 0 7 0 99 " + id},
        {"newer library version", "22 serialization::archive 99 0 7 0 7 " + id},
        {"not a number", header + id + noParts + "0 0 1 0 0 0 1 a abc"},
        {"wrong signature", "22 serialization::archivX 10 0 7 0 7 " + id},
        {"signature length lies", "99 serialization::archive 10 0 7 0 7 " + id},
        {"empty", ""},
    };
    for (const auto& entry : cases)
    {
        PresetData read;
        EXPECT_ANY_THROW(StateStream::ReadFromArchiveText(read, entry.mText)) << entry.mWhat;
    }
    // A well-formed identity with nothing after it is truncated too.
    PresetData read;
    EXPECT_ANY_THROW(StateStream::ReadFromArchiveText(read, header + id));
}

TEST(StateArchive, RandomBytesBehindTheSignatureNeverCrash)
{
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> byte(0, 255);
    const std::size_t kSignatureLength = Quilvane::JuceQuilvaneLib::kPresetArchiveSignature.size();
    const std::string valid = StateStream::ToArchiveText(statetest::SampleRecord());
    for (int round = 0; round < 300; ++round)
    {
        std::string text = valid;
        // Flip a few bytes after the header: most reads fail, none may crash or hang.
        for (int flips = 0; flips < 1 + round % 5; ++flips)
            text[kSignatureLength + static_cast<std::size_t>(byte(random)) % (text.size() - kSignatureLength)] =
                static_cast<char>(byte(random));
        PresetData read;
        try
        {
            StateStream::ReadFromArchiveText(read, text);
        }
        catch (const std::exception&)
        {
        }
    }
}
