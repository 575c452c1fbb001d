// Character sources: bytes, look-ahead, put-back and positions.

#include "Reader.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>

using sfz::FileReader;
using sfz::Reader;
using sfz::StringViewReader;

namespace
{
std::string WriteScratchFile(const std::string& name, const std::string& bytes)
{
    const std::string path = testsupport::FreshScratchFolder("reader") + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

void ExpectPosition(const Reader& reader, uint64_t line, uint64_t column)
{
    EXPECT_EQ(reader.position().line, line);
    EXPECT_EQ(reader.position().column, column);
}
} // namespace

TEST(ReaderTest, PuttingBackANewlineRestoresTheColumnOfTheLineBefore)
{
    StringViewReader reader("mem.sfz", "a\nb");
    EXPECT_EQ(reader.takeChar(), 'a');
    EXPECT_EQ(reader.takeChar(), '\n');
    EXPECT_EQ(reader.takeChar(), 'b');
    ExpectPosition(reader, 1, 1);
    reader.unreadChar('b');
    ExpectPosition(reader, 1, 0);
    reader.unreadChar('\n');
    ExpectPosition(reader, 0, 1);
    EXPECT_EQ(reader.takeChar(), '\n');
    ExpectPosition(reader, 1, 0);
}

TEST(ReaderTest, UnreadTextRestoresPositionAndOrder)
{
    StringViewReader reader("mem.sfz", "ab\ncd");
    std::string taken;
    for (int i = 0; i < 4; ++i)
        taken.push_back(static_cast<char>(reader.takeChar()));
    ASSERT_EQ(taken, "ab\nc");
    ExpectPosition(reader, 1, 1);
    reader.unreadText(taken);
    ExpectPosition(reader, 0, 0);
    for (const char expected : std::string("ab\ncd"))
        EXPECT_EQ(reader.takeChar(), static_cast<unsigned char>(expected));
    EXPECT_EQ(reader.takeChar(), -1);
    ExpectPosition(reader, 1, 2);
}

TEST(ReaderTest, PeekDoesNotMoveAndTheNextTakeAdvancesOnce)
{
    StringViewReader reader("mem.sfz", "\nx");
    EXPECT_EQ(reader.peekNext(), '\n');
    EXPECT_EQ(reader.peekNext(), '\n');
    ExpectPosition(reader, 0, 0);
    EXPECT_EQ(reader.takeChar(), '\n');
    ExpectPosition(reader, 1, 0);
    EXPECT_EQ(reader.peekNext(), 'x');
    ExpectPosition(reader, 1, 0);
}

TEST(ReaderTest, UnreadEndOfSourceChangesNothing)
{
    StringViewReader reader("mem.sfz", "q");
    reader.unreadChar(-1);
    ExpectPosition(reader, 0, 0);
    EXPECT_EQ(reader.takeChar(), 'q');
    EXPECT_EQ(reader.takeChar(), -1);
}

TEST(ReaderTest, CarriageReturnIsTheLastColumnOfItsLine)
{
    StringViewReader reader("mem.sfz", "ab\r\nc");
    for (int i = 0; i < 3; ++i)
        reader.takeChar();
    ExpectPosition(reader, 0, 3);
    reader.takeChar();
    ExpectPosition(reader, 1, 0);
}

TEST(ReaderTest, HighBytesComeOutAsOrdinaryBytes)
{
    const std::string bytes = "\x80\xFF\xE2\x99\xAF";
    StringViewReader memory("mem.sfz", bytes);
    FileReader file(WriteScratchFile("high.sfz", bytes));
    ASSERT_FALSE(file.openFailed());
    for (Reader* reader : {static_cast<Reader*>(&memory), static_cast<Reader*>(&file)})
    {
        for (const char c : bytes)
            EXPECT_EQ(reader->takeChar(), static_cast<unsigned char>(c));
        EXPECT_EQ(reader->takeChar(), -1);
        ExpectPosition(*reader, 0, bytes.size());
        // Back through the put-back stack too.
        reader->unreadText(bytes);
        EXPECT_EQ(reader->peekNext(), 0x80);
        EXPECT_EQ(reader->takeChar(), 0x80);
        EXPECT_EQ(reader->takeChar(), 0xFF);
    }
}

TEST(ReaderTest, AtTheEndEveryOperationReportsTheEnd)
{
    StringViewReader reader("mem.sfz", "  ");
    EXPECT_EQ(reader.skipAnyOf(" "), 2u);
    EXPECT_TRUE(reader.atEnd());
    EXPECT_FALSE(reader.acceptChar(' '));
    EXPECT_FALSE(reader.nextIsOneOf(" \t"));
    EXPECT_EQ(reader.skipAnyOf(" "), 0u);
    EXPECT_EQ(reader.takeChar(), -1);
    EXPECT_EQ(reader.peekNext(), -1);
    ExpectPosition(reader, 0, 2);
}

TEST(ReaderTest, AcceptSkipAndNextIsOneOf)
{
    StringViewReader reader("mem.sfz", "\t \tx=");
    EXPECT_FALSE(reader.acceptChar('x'));
    EXPECT_EQ(reader.skipAnyOf(""), 0u);
    EXPECT_TRUE(reader.nextIsOneOf("\t"));
    EXPECT_FALSE(reader.nextIsOneOf(""));
    EXPECT_EQ(reader.skipAnyOf(" \t"), 3u);
    EXPECT_TRUE(reader.acceptChar('x'));
    EXPECT_TRUE(reader.acceptChar('='));
    EXPECT_TRUE(reader.atEnd());
}

TEST(ReaderTest, EmptySourcesEndAtOnce)
{
    StringViewReader memory("mem.sfz", "");
    EXPECT_TRUE(memory.atEnd());
    FileReader file(WriteScratchFile("empty.sfz", ""));
    EXPECT_FALSE(file.openFailed());
    EXPECT_TRUE(file.atEnd());
}

TEST(ReaderTest, FileIsReadByteForByteWithoutNewlineTranslation)
{
    FileReader file(WriteScratchFile("crlf.sfz", "a\r\nb"));
    ASSERT_FALSE(file.openFailed());
    std::string read;
    for (int c = file.takeChar(); c != -1; c = file.takeChar())
        read.push_back(static_cast<char>(c));
    EXPECT_EQ(read, "a\r\nb");
    EXPECT_EQ(file.position().file->string(), testsupport::ScratchRoot() + "/reader/crlf.sfz");
}

TEST(ReaderTest, WhatCannotBeReadAsAFileFailsToOpen)
{
    const std::string folder = testsupport::FreshScratchFolder("reader-folder");
    // A missing file, a folder, and a device that would never end.
    for (const std::string& path : {folder + "/missing.sfz", folder, std::string("/dev/zero")})
    {
        FileReader reader(path);
        EXPECT_TRUE(reader.openFailed()) << path;
        EXPECT_EQ(reader.takeChar(), -1) << path;
    }
}

TEST(ReaderTest, PositionsOutliveTheirReader)
{
    sfz::SourcePosition kept;
    {
        StringViewReader reader("kept.sfz", "x");
        reader.takeChar();
        kept = reader.position();
    }
    ASSERT_TRUE(kept.file);
    EXPECT_EQ(kept.file->string(), "kept.sfz");
    EXPECT_EQ(kept.column, 1u);
}

TEST(ReaderTest, ALargeFileReadsLikeTheSameTextInMemoryAcrossItsChunks)
{
    // Several chunks of a file, with runs taken at once, single bytes, and
    // texts and newlines put back across chunk ends: both sources give the
    // same bytes at the same positions.
    std::string text;
    for (int i = 0; text.size() < 300000; ++i)
        text += "<region> sample=s" + std::to_string(i) + ".wav lokey=" + std::to_string(i % 128) +
                (i % 3 == 0 ? "\r\n" : "\n");
    StringViewReader memory("mem.sfz", text);
    FileReader file(WriteScratchFile("large.sfz", text));
    ASSERT_FALSE(file.openFailed());
    const auto notBlank = [](int c) { return c != ' ' && c != '\n'; };
    std::string fromMemory;
    std::string fromFile;
    for (int step = 0; !memory.atEnd(); ++step)
    {
        std::string runMemory;
        std::string runFile;
        const std::size_t takenMemory = memory.takeWhileInto(runMemory, notBlank);
        const std::size_t takenFile = file.takeWhileInto(runFile, notBlank);
        ASSERT_EQ(runMemory, runFile);
        ASSERT_EQ(takenMemory, runMemory.size());
        ASSERT_EQ(takenFile, runFile.size());
        if (step % 7 == 3 && !runMemory.empty())
        {
            // Put the run back and take it again.
            memory.unreadText(runMemory);
            file.unreadText(runFile);
            ASSERT_EQ(memory.position().column, file.position().column);
            runMemory.clear();
            runFile.clear();
            memory.takeWhileInto(runMemory, notBlank);
            file.takeWhileInto(runFile, notBlank);
            ASSERT_EQ(runMemory, runFile);
        }
        fromMemory += runMemory;
        fromFile += runFile;
        const int c = memory.takeChar();
        ASSERT_EQ(file.takeChar(), c);
        if (c == -1)
            break;
        if (c == '\n' && step % 5 == 0)
        {
            memory.unreadChar('\n');
            file.unreadChar('\n');
            ASSERT_EQ(memory.position().line, file.position().line);
            ASSERT_EQ(memory.takeChar(), '\n');
            ASSERT_EQ(file.takeChar(), '\n');
        }
        fromMemory.push_back(static_cast<char>(c));
        fromFile.push_back(static_cast<char>(c));
        ASSERT_EQ(memory.position().line, file.position().line);
        ASSERT_EQ(memory.position().column, file.position().column);
    }
    EXPECT_EQ(fromMemory, text);
    EXPECT_EQ(fromFile, text);
    EXPECT_TRUE(file.atEnd());
    std::size_t lines = 0;
    for (const char c : text)
        lines += c == '\n';
    EXPECT_EQ(memory.position().line, lines);
}
