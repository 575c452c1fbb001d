#include "ZipFile.h"

#include "CException.h"

#include "../../basictools/tests/ExternalTool.h"
#include "../../basictools/tests/LogLinesCapture.h"
#include "../../basictools/tests/ScratchFolder.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <functional>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <vector>

using Quilvane::CException;
using Quilvane::ZipFile;
using testsupport::LogLinesCapture;
using testsupport::ReadFileBytes;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::WriteFileBytes;

namespace
{
using Entries = std::map<std::string, std::string>;

std::string RandomBytes(size_t count, unsigned seed)
{
    std::mt19937 generator(seed);
    std::string bytes(count, '\0');
    for (char& byte : bytes)
        byte = char(generator() & 0xFF);
    return bytes;
}

/** Text that deflates well, so zip really compresses it. */
std::string CompressibleText(size_t lines)
{
    std::string text;
    for (size_t i = 0; i < lines; ++i)
        text += "line " + std::to_string(i) + ": the quick brown fox jumps over the lazy dog\n";
    return text;
}

std::string ToBytes(const ZipFile& zip)
{
    std::ostringstream out(std::ios::binary);
    out << zip;
    return out.str();
}

ZipFile FromBytes(const std::string& bytes)
{
    ZipFile zip;
    std::istringstream in(bytes, std::ios::binary);
    zip << in;
    return zip;
}

ZipFile FromEntries(const std::vector<std::pair<std::string, std::string>>& entries)
{
    ZipFile zip;
    for (const auto& [name, bytes] : entries)
    {
        std::istringstream in(bytes, std::ios::binary);
        EXPECT_TRUE(zip.AddFile(name, in)) << name;
    }
    return zip;
}

std::vector<std::string> DirectoryNames(const ZipFile& zip)
{
    std::vector<std::string> names;
    for (const ZipFile::DirectoryEntry& entry : zip.GetDirectoryEntries())
        names.push_back(entry.mFileName);
    return names;
}

uint32_t ZlibCrc(const std::string& bytes)
{
    return uint32_t(crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), uInt(bytes.size())));
}

void Put16At(std::string& bytes, size_t at, uint16_t value)
{
    bytes[at] = char(value & 0xFF);
    bytes[at + 1] = char(value >> 8);
}

void Put32At(std::string& bytes, size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + size_t(i)] = char((value >> (8 * i)) & 0xFF);
}

uint16_t Get16At(const std::string& bytes, size_t at)
{
    return uint16_t(uint8_t(bytes[at]) | (uint8_t(bytes[at + 1]) << 8));
}

/** The MS-DOS date (high half) and time (low half) of a moment, local time. */
uint32_t DosStamp(std::time_t moment)
{
    std::tm local{};
    localtime_r(&moment, &local);
    const uint32_t date = uint32_t(local.tm_mday + (local.tm_mon + 1) * 32 + (local.tm_year - 80) * 512);
    const uint32_t time = uint32_t(local.tm_hour * 2048 + local.tm_min * 32 + local.tm_sec / 2);
    return date << 16 | time;
}

/** Replaces every occurrence of a text by another of the same length: turns
    a placeholder name into one our own writer would refuse to write. */
void ReplaceAll(std::string& bytes, const std::string& from, const std::string& to)
{
    ASSERT_EQ(from.size(), to.size());
    for (size_t at = bytes.find(from); at != std::string::npos; at = bytes.find(from, at + to.size()))
        bytes.replace(at, from.size(), to);
}

/** How many lines of the level hold the text. */
size_t Logged(const LogLinesCapture& log, const std::string& level, const std::string& text)
{
    const std::vector<std::string> lines = log.LinesWith(text);
    return size_t(std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return line.find(" " + level + " ") != std::string::npos;
    }));
}

/** Reading must fail with a CException whose text starts as given. */
void ExpectReadFailure(const std::string& archive, const std::string& textStart, ZipFile* zip = nullptr)
{
    ZipFile local;
    ZipFile& target = zip ? *zip : local;
    std::istringstream in(archive, std::ios::binary);
    try
    {
        target.Read(in);
        ADD_FAILURE() << "no exception, expected \"" << textStart << "\"";
    }
    catch (const CException& e)
    {
        EXPECT_EQ(0u, std::string(e.what()).rfind(textStart, 0)) << e.what();
    }
}

/** A stream buffer that answers a chosen length when asked for its end but
    holds only its content: a stream that is too large or that delivers less
    than it announced. */
class AnnouncingBuffer : public std::streambuf
{
public:
    AnnouncingBuffer(std::string content, std::streamoff announced)
        : mContent(std::move(content)), mAnnounced(announced)
    {
        setg(mContent.data(), mContent.data(), mContent.data() + mContent.size());
    }

protected:
    pos_type seekoff(off_type offset, std::ios::seekdir dir, std::ios::openmode) override
    {
        const off_type from = dir == std::ios::end   ? off_type(mAnnounced)
                              : dir == std::ios::cur ? off_type(mPosition)
                                                     : 0;
        return seekpos(pos_type(from + offset), std::ios::in);
    }

    pos_type seekpos(pos_type position, std::ios::openmode) override
    {
        const off_type at = std::min<off_type>(off_type(position), off_type(mContent.size()));
        setg(eback(), eback() + at, egptr());
        mPosition = position;
        return position;
    }

private:
    std::string mContent;
    std::streamoff mAnnounced;
    pos_type mPosition = 0; // where the stream believes it is, past the content too
};

class ZipFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mDir = testsupport::FreshScratchFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    }

    std::string Path(const std::string& name) const { return mDir + "/" + name; }

    /** Writes files under a folder of the scratch folder, creating subfolders. */
    void MakeFiles(const std::string& folder, const Entries& files) const
    {
        for (const auto& [name, bytes] : files)
        {
            const std::filesystem::path path = std::filesystem::path(Path(folder)) / name;
            std::filesystem::create_directories(path.parent_path());
            WriteFileBytes(path.string(), bytes);
        }
    }

    static ZipFile ReadFile(const std::string& path)
    {
        ZipFile zip;
        std::ifstream in(path, std::ios::binary);
        zip.Read(in);
        return zip;
    }

    static void WriteFile(const ZipFile& zip, const std::string& path)
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        zip.Write(out);
    }

    std::string mDir;
};

// A small archive of one stored entry and the offsets of its fields.
const std::string kName = "a.txt";
const std::string kData = "hello world";
constexpr size_t kCentral = 30 + 5 + 11;   // the central header's start
constexpr size_t kEnd = kCentral + 46 + 5; // the end record's start
} // namespace

TEST_F(ZipFileTest, RoundTripKeepsNamesBytesOrderAndRecords)
{
    const std::vector<std::pair<std::string, std::string>> entries = {
        {"b.txt", "second"}, {"folder/bin.dat", RandomBytes(3000, 1)}, {"empty", ""}};
    const std::time_t before = std::time(nullptr);
    const ZipFile zip = FromEntries(entries);
    const std::time_t after = std::time(nullptr);

    const auto& records = zip.GetDirectoryEntries();
    ASSERT_EQ(3u, records.size());
    uint32_t offset = 0;
    for (size_t i = 0; i < records.size(); ++i)
    {
        const auto& [name, bytes] = entries[i];
        EXPECT_EQ(name, records[i].mFileName);
        EXPECT_EQ(offset, records[i].mLocalHeaderOffset) << name;
        EXPECT_EQ(ZlibCrc(bytes), records[i].mCrc32) << name;
        EXPECT_EQ(bytes.size(), records[i].mCompressedSize);
        EXPECT_EQ(bytes.size(), records[i].mUncompressedSize);
        EXPECT_EQ(0, records[i].mCompressionMethod);
        EXPECT_TRUE(records[i].mExtraField.empty());
        const uint32_t stamp = uint32_t(records[i].mLastModDate) << 16 | records[i].mLastModTime;
        EXPECT_LE(DosStamp(before), stamp);
        EXPECT_GE(DosStamp(after), stamp);
        offset += uint32_t(30 + name.size() + bytes.size());
    }

    const ZipFile back = FromBytes(ToBytes(zip));
    EXPECT_EQ(DirectoryNames(zip), DirectoryNames(back));
    EXPECT_EQ(zip.GetDatas(), back.GetDatas());
    EXPECT_EQ(Entries(entries.begin(), entries.end()), back.GetDatas());
}

TEST_F(ZipFileTest, AddingTheSameNameTwiceKeepsTheFirstAndWarns)
{
    LogLinesCapture log({"common"});
    ASSERT_TRUE(log.Active());
    ZipFile zip = FromEntries({{"same", "first"}});
    std::istringstream again("second");
    EXPECT_FALSE(zip.AddFile("same", again));
    EXPECT_EQ("first", zip.GetDatas().at("same"));
    EXPECT_EQ(1u, zip.GetDirectoryEntries().size());
    EXPECT_EQ(1u, Logged(log, "warning", "This file same is already in the ZipFile"));
}

TEST_F(ZipFileTest, AddFileRefusesStreamsItCannotReadWhole)
{
    struct Case
    {
        const char* what;
        std::string content;
        std::streamoff announced;
    };
    const Case cases[] = {
        {"larger than 4 GiB", "", std::streamoff(5) << 30},
        {"delivers less than announced", "0123456789", 100},
    };
    for (const Case& c : cases)
    {
        ZipFile zip;
        AnnouncingBuffer buffer(c.content, c.announced);
        std::istream in(&buffer);
        EXPECT_FALSE(zip.AddFile("x", in)) << c.what;
        EXPECT_TRUE(zip.GetDatas().empty()) << c.what;
        EXPECT_TRUE(zip.GetDirectoryEntries().empty()) << c.what;
    }
}

TEST_F(ZipFileTest, UnsafeEntryNamesAreRefusedWhenAddedAndWhenRead)
{
    struct Case
    {
        std::string name;
        bool safe;
    };
    const Case cases[] = {
        {"../x", false},
        {"a/../../x", false},
        {"/etc/passwd", false},
        {"a\\..\\x", false},
        {"..", false},
        {"\\abs", false},
        {std::string("a\0b", 3), false},
        {"notes..txt", true},
        {"...", true},
        {".hidden/a", true},
        {"a/b/c.txt", true},
    };
    for (const Case& c : cases)
    {
        ZipFile adding;
        std::istringstream in("data");
        EXPECT_EQ(c.safe, adding.AddFile(c.name, in)) << c.name;

        // Our writer refuses such names, so write a placeholder and rename it.
        const std::string placeholder(c.name.size(), 'q');
        std::string archive = ToBytes(FromEntries({{placeholder, "data"}}));
        ReplaceAll(archive, placeholder, c.name);
        if (c.safe)
        {
            EXPECT_EQ((Entries{{c.name, "data"}}), FromBytes(archive).GetDatas()) << c.name;
            continue;
        }
        ZipFile reading;
        ExpectReadFailure(archive, "unsafe entry name in zip file", &reading);
        EXPECT_TRUE(reading.GetDatas().empty()) << c.name;
    }
}

TEST_F(ZipFileTest, WrittenArchivePassesUnzipAndExtractsIdentically)
{
    SKIP_WITHOUT_TOOL("unzip");
    const Entries files = {
        {"readme.txt", CompressibleText(50)}, {"bank/preset one", RandomBytes(70000, 2)}, {"bank/empty", ""}};
    WriteFile(FromEntries({files.begin(), files.end()}), Path("ours.zip"));

    ASSERT_EQ(0, RunCommand("unzip -t " + ShellQuote(Path("ours.zip"))));
    for (const auto& [name, bytes] : files)
    {
        ASSERT_EQ(0, RunCommand("unzip -p " + ShellQuote(Path("ours.zip")) + " " + ShellQuote(name) + " > " +
                                ShellQuote(Path("extracted"))));
        EXPECT_EQ(bytes, ReadFileBytes(Path("extracted"))) << name;
    }
}

TEST_F(ZipFileTest, NamesOutsideAsciiAreMarkedUtf8AndListWhole)
{
    SKIP_WITHOUT_TOOL("zipinfo");
    const Entries files = {{"Orvella/User/Ωmega ☃/Été", "a"}, {"plain", "b"}};
    WriteFile(FromEntries({files.begin(), files.end()}), Path("names.zip"));
    const std::string listing =
        testsupport::CommandOutput("LC_ALL=C.UTF-8 zipinfo -1 " + ShellQuote(Path("names.zip")));
    EXPECT_EQ(listing, "Orvella/User/Ωmega ☃/Été\nplain\n");
    // Bit 11 of the general purpose flags in both headers of the name outside ASCII, and only there.
    const ZipFile back = FromBytes(ReadFileBytes(Path("names.zip")));
    for (const ZipFile::DirectoryEntry& entry : back.GetDirectoryEntries())
        EXPECT_EQ(entry.mFlags & 0x0800, entry.mFileName == "plain" ? 0 : 0x0800) << entry.mFileName;
    const std::string bytes = ReadFileBytes(Path("names.zip"));
    EXPECT_EQ(static_cast<unsigned char>(bytes[7]) & 0x08, 0x08) << "local header of the first entry";
    ASSERT_EQ(0, RunCommand("cd " + ShellQuote(mDir) + " && LC_ALL=C.UTF-8 unzip -q names.zip -d utf8"));
    EXPECT_EQ(ReadFileBytes(mDir + "/utf8/Orvella/User/Ωmega ☃/Été"), "a");
}

TEST_F(ZipFileTest, ReadsArchivesMadeByZipAndWritesThemBackValid)
{
    SKIP_WITHOUT_TOOL("zip");
    SKIP_WITHOUT_TOOL("unzip");
    const Entries files = {
        {"text.txt", CompressibleText(2000)}, {"random.bin", RandomBytes(20000, 3)}, {"sub/deep.txt", "deep\n"}};
    MakeFiles("in", files);
    Entries expected = files;
    expected["sub/"] = ""; // zip records the folder itself

    struct Case
    {
        const char* options;
        bool deflates;
    };
    for (const Case& c : {Case{"-0", false}, Case{"", true}})
    {
        SCOPED_TRACE(std::string("zip options '") + c.options + "'");
        const std::string archive = Path(std::string("zip") + c.options + ".zip");
        ASSERT_EQ(0, RunCommand("cd " + ShellQuote(Path("in")) + " && zip -q -r " + c.options + " " +
                                ShellQuote(archive) + " text.txt random.bin sub"));
        const ZipFile zip = ReadFile(archive);
        EXPECT_EQ(expected, zip.GetDatas());
        bool anyDeflated = false;
        for (const auto& record : zip.GetDirectoryEntries())
            anyDeflated = anyDeflated || record.mCompressionMethod == 8;
        EXPECT_EQ(c.deflates, anyDeflated) << "the case does not exercise what it claims";

        // Written back: stored entries, no local extra field, central extra kept.
        const std::string rewritten = Path("rewritten.zip");
        WriteFile(zip, rewritten);
        EXPECT_EQ(0, RunCommand("unzip -t " + ShellQuote(rewritten)));
        EXPECT_EQ(0, Get16At(ReadFileBytes(rewritten), 28)) << "local extra length";
        const ZipFile back = ReadFile(rewritten);
        EXPECT_EQ(expected, back.GetDatas());
        ASSERT_EQ(zip.GetDirectoryEntries().size(), back.GetDirectoryEntries().size());
        for (size_t i = 0; i < back.GetDirectoryEntries().size(); ++i)
        {
            EXPECT_EQ(zip.GetDirectoryEntries()[i].mExtraField, back.GetDirectoryEntries()[i].mExtraField);
            EXPECT_EQ(0, back.GetDirectoryEntries()[i].mCompressionMethod);
        }
    }
}

TEST_F(ZipFileTest, ArchivesBeyondWhatWeReadAreRefusedByName)
{
    struct Case
    {
        const char* tool;
        std::string command; // run in the folder of "secret.txt", writes "out.zip"
        std::string textStart;
    };
    const Case cases[] = {
        {"zip", "zip -q -0 -P password out.zip secret.txt", "encrypted entry secret.txt in zip file is not supported"},
        {"zip", "cat secret.txt | zip -q -0 out.zip -", "entry - in zip file has ZIP64 sizes, which are not supported"},
        {"python3",
         "python3 -c \"import zipfile,sys; z=zipfile.ZipFile(sys.stdout.buffer,'w'); "
         "z.writestr('secret.txt','top secret'); z.close()\" | cat > out.zip",
         "entry secret.txt in zip file is followed by a data descriptor, which is not supported"},
    };
    MakeFiles("in", {{"secret.txt", "top secret"}});
    std::string missing;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.command);
        if (!testsupport::HaveTool(c.tool))
        {
            missing += std::string(" ") + c.tool;
            continue;
        }
        std::filesystem::remove(Path("in/out.zip"));
        ASSERT_EQ(0, RunCommand("cd " + ShellQuote(Path("in")) + " && " + c.command));
        ExpectReadFailure(ReadFileBytes(Path("in/out.zip")), c.textStart);
    }
    SKIP_WITHOUT(missing.empty(), "cases skipped, missing:" + missing);
}

TEST_F(ZipFileTest, DamagedArchivesAreRefusedWithTheirReason)
{
    const std::string good = ToBytes(FromEntries({{kName, kData}}));
    ASSERT_EQ(kEnd + 22, good.size());
    ASSERT_EQ((Entries{{kName, kData}}), FromBytes(good).GetDatas());

    struct Case
    {
        const char* what;
        std::function<void(std::string&)> damage;
        std::string textStart;
    };
    const std::string crc = std::to_string(ZlibCrc(kData));
    const Case cases[] = {
        {"a data byte flipped", [](std::string& a) { a[35] ^= 1; }, "crc32 mismatch of a.txt in zip file"},
        {"crc changed in both headers", [](std::string& a) { Put32At(a, 14, 1234), Put32At(a, kCentral + 16, 1234); },
         "crc32 mismatch of a.txt in zip file: the data gives " + crc + ", the header says 1234"},
        {"local crc differs from its record", [](std::string& a) { Put32At(a, 14, 1234); },
         "incorrect local header always <local value>[<directory value>]\n" + std::string(284, ' ') +
             "crc32, compressedsize, uncompressed, compressmethod, filename \n1234[" + crc +
             "]\n11[11]\n11[11]\n0[0]\na.txt[a.txt]\n"},
        {"an unknown method", [](std::string& a) { Put16At(a, 8, 12), Put16At(a, kCentral + 10, 12); },
         "unsupported compression method 12 of a.txt in zip file"},
        {"stored data that is not deflate data", [](std::string& a) { Put16At(a, 8, 8), Put16At(a, kCentral + 10, 8); },
         "corrupted deflated data of a.txt in zip file"},
        {"encrypted flag", [](std::string& a) { Put16At(a, 6, 1), Put16At(a, kCentral + 8, 1); },
         "encrypted entry a.txt in zip file is not supported"},
        {"stored sizes that differ", [](std::string& a) { Put32At(a, 22, 12), Put32At(a, kCentral + 24, 12); },
         "stored entry a.txt in zip file has a compressed size of 11 and an uncompressed size of 12"},
        {"a second disk", [](std::string& a) { Put16At(a, kEnd + 4, 1); },
         "We dont support more than one disk, this disk id is 1the central dir records start on disk 0("},
        {"record counts that differ", [](std::string& a) { Put16At(a, kEnd + 8, 2); },
         "We dont support more than one disk, this disk id is ("},
        {"no end record", [](std::string& a) { Put32At(a, kEnd, 0x01020304); },
         "incorrect file format, signature of end dir central in zip file is 16909060("},
        {"a record count beyond the headers", [](std::string& a) { Put16At(a, kEnd + 8, 2), Put16At(a, kEnd + 10, 2); },
         "incorrect file format, signature of dir central in zip file is 101010256("},
        {"a local offset into the data", [](std::string& a) { Put32At(a, kCentral + 42, 4); },
         "incorrect file format, signature of local header in zip file is "},
        {"a local offset beyond the end", [](std::string& a) { Put32At(a, kCentral + 42, 100000); },
         "truncated zip file: it ends at offset 119 but data is needed up to offset 100000"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string archive = good;
        c.damage(archive);
        ZipFile zip;
        ExpectReadFailure(archive, c.textStart, &zip);
        EXPECT_EQ(0u, zip.GetDatas().count(kName));
    }
}

TEST_F(ZipFileTest, EveryTruncationIsRefused)
{
    std::vector<std::pair<std::string, std::string>> archives = {
        {"ours", ToBytes(FromEntries({{"one", RandomBytes(300, 4)}, {"two", CompressibleText(5)}}))}};
    if (testsupport::HaveTool("zip"))
    {
        MakeFiles("in", {{"text.txt", CompressibleText(40)}, {"tiny", "x"}});
        ASSERT_EQ(0, RunCommand("cd " + ShellQuote(Path("in")) + " && zip -q " + ShellQuote(Path("z.zip")) +
                                " text.txt tiny"));
        archives.emplace_back("zip", ReadFileBytes(Path("z.zip")));
    }
    for (const auto& [origin, archive] : archives)
    {
        ASSERT_NO_THROW(FromBytes(archive)) << origin;
        for (size_t length = 4; length < archive.size(); ++length)
        {
            ZipFile zip;
            std::istringstream in(archive.substr(0, length), std::ios::binary);
            EXPECT_THROW(zip.Read(in), CException) << origin << " cut to " << length << " bytes";
        }
    }
}

TEST_F(ZipFileTest, StreamsThatAreNotArchivesReadAsNothing)
{
    LogLinesCapture log({"common"});
    ASSERT_TRUE(log.Active());
    for (const std::string text : {"", "PK", "not a zip archive at all"})
    {
        log.Clear();
        ZipFile zip;
        std::istringstream in(text);
        EXPECT_NO_THROW(zip.Read(in)) << text;
        EXPECT_TRUE(zip.GetDatas().empty());
        EXPECT_TRUE(zip.GetDirectoryEntries().empty());
        EXPECT_EQ(1u, Logged(log, "warning", "there is no data in this zip, or it is corrupted")) << text;
    }
}

TEST_F(ZipFileTest, DuplicateNamesInAnArchiveKeepTheFirstAndWriteBackValid)
{
    std::string archive = ToBytes(FromEntries({{"n1", "first"}, {"n2", "second!"}}));
    ReplaceAll(archive, "n2", "n1");
    const ZipFile zip = FromBytes(archive);
    EXPECT_EQ((Entries{{"n1", "first"}}), zip.GetDatas());
    EXPECT_EQ((std::vector<std::string>{"n1", "n1"}), DirectoryNames(zip));

    // Both records now carry the first entry's bytes; the archive stays consistent.
    const ZipFile back = FromBytes(ToBytes(zip));
    EXPECT_EQ(zip.GetDatas(), back.GetDatas());
    EXPECT_EQ(2u, back.GetDirectoryEntries().size());
}

TEST_F(ZipFileTest, AWrongCentralDirectoryOffsetIsLoggedAndTheComputedOneUsed)
{
    LogLinesCapture log({"common"});
    ASSERT_TRUE(log.Active());
    std::string archive = ToBytes(FromEntries({{kName, kData}}));
    Put32At(archive, kEnd + 16, 7);
    EXPECT_EQ((Entries{{kName, kData}}), FromBytes(archive).GetDatas());
    EXPECT_EQ(1u, Logged(log, "error",
                         "the position of the central directory computed by parsing the file and the one "
                         "using the end central dir are different"));
}

TEST_F(ZipFileTest, AFailedReadKeepsWhatCameBeforeAndCannotBeWritten)
{
    LogLinesCapture log({"common"});
    ASSERT_TRUE(log.Active());
    std::string archive = ToBytes(FromEntries({{"good", "fine"}, {"bad", "broken"}}));
    archive[30 + 4 + 4 + 30 + 3] ^= 1; // first byte of "bad"'s data
    ZipFile zip;
    ExpectReadFailure(archive, "crc32 mismatch of bad in zip file", &zip);
    EXPECT_EQ(1u, Logged(log, "error", "crc32 mismatch of bad in zip file"));
    EXPECT_EQ((Entries{{"good", "fine"}}), zip.GetDatas());
    EXPECT_EQ(2u, zip.GetDirectoryEntries().size());

    std::ostringstream out;
    try
    {
        zip.Write(out);
        ADD_FAILURE() << "writing a record without data must throw";
    }
    catch (const CException& e)
    {
        const std::string text = e.what();
        EXPECT_EQ(0u, text.rfind("ZipFile is corrupted, a directory entry does not exist in datas(", 0)) << text;
    }
    std::istringstream more("more");
    EXPECT_FALSE(zip.AddFile("more", more));
    EXPECT_EQ(0u, zip.GetDatas().count("more"));
    EXPECT_EQ(1u, Logged(log, "warning", "This file bad is in the directories entry but not in the data map"));
}

TEST_F(ZipFileTest, ReadingIntoAZipThatHoldsEntriesAddsTheArchivesEntries)
{
    ZipFile zip = FromEntries({{"mine", "added before"}});
    std::istringstream in(ToBytes(FromEntries({{"theirs", "from the archive"}})), std::ios::binary);
    zip.Read(in);
    const Entries expected = {{"mine", "added before"}, {"theirs", "from the archive"}};
    EXPECT_EQ(expected, zip.GetDatas());
    EXPECT_EQ((std::vector<std::string>{"mine", "theirs"}), DirectoryNames(zip));
    EXPECT_EQ(expected, FromBytes(ToBytes(zip)).GetDatas());
}

TEST_F(ZipFileTest, AZipBombIsRefusedAndOrdinaryArchivesStillRead)
{
    SKIP_WITHOUT_TOOL("zip");
    LogLinesCapture log({"common"});
    // 32 MiB of zeros deflate to about 32 KiB: a thousand times their archive.
    MakeFiles("bomb", {{"zeros.bin", std::string(size_t(32) << 20, '\0')}});
    ASSERT_EQ(0, RunCommand("cd " + ShellQuote(Path("bomb")) + " && zip -q -9 ../bomb.zip zeros.bin"));
    const std::string bomb = ReadFileBytes(Path("bomb.zip"));
    ASSERT_LT(bomb.size(), size_t(1) << 20);
    ZipFile zip;
    const std::string refusal =
        "zip file of " + std::to_string(bomb.size()) + " bytes expands to 33554432 bytes, more than 100 times its size";
    ExpectReadFailure(bomb, refusal, &zip);
    EXPECT_TRUE(zip.GetDatas().empty());
    if (log.Active())
    {
        EXPECT_EQ(1u, Logged(log, "error", refusal));
    }

    // What real archives hold reads as before: text that deflates well, and a
    // small run of zeros that deflates far better than the ratio.
    const Entries files = {{"text.txt", CompressibleText(40000)}, {"small zeros.bin", std::string(512 * 1024, '\0')}};
    MakeFiles("ordinary", files);
    ASSERT_EQ(0, RunCommand("cd " + ShellQuote(Path("ordinary")) +
                            " && zip -q -9 ../ordinary.zip text.txt 'small zeros.bin'"));
    EXPECT_EQ(files, ReadFile(Path("ordinary.zip")).GetDatas());
}

TEST_F(ZipFileTest, DeclaredSizesPastTheLimitsAreRefusedBeforeInflating)
{
    // Records made to declare large deflated entries: the sizes alone are
    // refused, before any data is inflated or allocated.
    const auto declaring = [](std::vector<uint32_t> sizes) {
        std::vector<std::pair<std::string, std::string>> entries;
        for (size_t i = 0; i < sizes.size(); ++i)
            entries.emplace_back("e" + std::to_string(i), "x");
        std::string archive = ToBytes(FromEntries(entries));
        size_t record = 0;
        for (size_t at = archive.find("PK\1\2"); at != std::string::npos; at = archive.find("PK\1\2", at + 4))
        {
            Put16At(archive, at + 10, 8);
            Put32At(archive, at + 24, sizes[record++]);
        }
        return archive;
    };
    const uint32_t mib = 1u << 20;
    const struct
    {
        const char* what;
        std::vector<uint32_t> sizes;
        std::string textStart;
    } cases[] = {
        {"one entry past 512 MiB",
         {1, 600 * mib},
         "entry e1 in zip file expands to 629145600 bytes, more than the 536870912 bytes allowed for one entry"},
        {"entries past 1 GiB together",
         {400 * mib, 400 * mib, 400 * mib},
         "zip file expands to more than the 1073741824 bytes allowed in total (at entry e2)"},
        {"a small archive declaring 2 MiB",
         {1, 2 * mib},
         "zip file of 184 bytes expands to 2097153 bytes, more than 100 times its size"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ExpectReadFailure(declaring(c.sizes), c.textStart);
    }
}

TEST_F(ZipFileTest, DeflatedEntriesPassUnzipAndReadBackWhole)
{
    SKIP_WITHOUT_TOOL("unzip");
    const std::string text = CompressibleText(400);
    const std::string noise = RandomBytes(20000, 7);
    ZipFile zip;
    const auto add = [&zip](const std::string& name, const std::string& bytes, bool deflate) {
        std::istringstream in(bytes, std::ios::binary);
        return zip.AddFile(name, in, deflate);
    };
    ASSERT_TRUE(add("projects/", "", true));
    ASSERT_TRUE(add("projects/song.txt", text, true));
    ASSERT_TRUE(add("projects/noise.bin", noise, true));
    ASSERT_TRUE(add("projects/empty", "", true));
    ASSERT_TRUE(add("projects/stored", "kept as is", false));
    EXPECT_FALSE(add("projects/sub/", "bytes in a folder", true));

    const auto& records = zip.GetDirectoryEntries();
    ASSERT_EQ(5u, records.size());
    EXPECT_EQ(0, records[0].mCompressionMethod); // a folder holds nothing to deflate
    EXPECT_EQ(0x10u, records[0].mExternalAttributes);
    EXPECT_EQ(8, records[1].mCompressionMethod);
    EXPECT_LT(records[1].mCompressedSize * 10, records[1].mUncompressedSize);
    EXPECT_EQ(ZlibCrc(text), records[1].mCrc32);
    EXPECT_EQ(0, records[4].mCompressionMethod);
    // Offsets follow what is really written: the deflated sizes, not the plain ones.
    EXPECT_EQ(30u + 9u + 30u + 17u + records[1].mCompressedSize, records[2].mLocalHeaderOffset);

    WriteFile(zip, Path("deflated.zip"));
    ASSERT_EQ(0, RunCommand("unzip -tq " + ShellQuote(Path("deflated.zip"))));
    ASSERT_EQ(0, RunCommand("cd " + ShellQuote(mDir) + " && unzip -q deflated.zip -d out"));
    EXPECT_TRUE(std::filesystem::is_directory(Path("out/projects")));
    EXPECT_EQ(text, ReadFileBytes(Path("out/projects/song.txt")));
    EXPECT_EQ(noise, ReadFileBytes(Path("out/projects/noise.bin")));
    EXPECT_EQ("", ReadFileBytes(Path("out/projects/empty")));

    // Our own reader inflates the archive back to the same entries, and the
    // maximum level gives what zlib's own level 9 gives.
    const ZipFile back = FromBytes(ReadFileBytes(Path("deflated.zip")));
    EXPECT_EQ(zip.GetDatas(), back.GetDatas());
    uLongf bound = compressBound(uLong(text.size()));
    std::string zlibBytes(bound, '\0');
    ASSERT_EQ(Z_OK, compress2(reinterpret_cast<Bytef*>(zlibBytes.data()), &bound,
                              reinterpret_cast<const Bytef*>(text.data()), uLong(text.size()), 9));
    EXPECT_EQ(bound - 6, records[1].mCompressedSize); // the zlib form adds a 2-byte header and a 4-byte sum
}
