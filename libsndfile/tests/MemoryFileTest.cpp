// The in-memory file behind libsndfile's virtual I/O: length, seeking and
// reading at and beyond the edges of the image.

#include "MemoryFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

using namespace Quilvane;

namespace
{
/** Calls the callbacks through the table, as libsndfile does. */
struct Io
{
    MemoryFile& file;
    SF_VIRTUAL_IO& table = *file.GetVirtualIO();

    sf_count_t Length() { return table.get_filelen(&file); }
    sf_count_t Seek(sf_count_t offset, int whence) { return table.seek(offset, whence, &file); }
    sf_count_t Tell() { return table.tell(&file); }
    std::string Read(sf_count_t count)
    {
        std::string out(static_cast<size_t>(count > 0 ? count : 0), '?');
        const sf_count_t got = table.read(out.data(), count, &file);
        out.resize(static_cast<size_t>(got));
        return out;
    }
};
} // namespace

TEST(MemoryFileTest, ReadsTheImageInPiecesAndStopsAtTheEnd)
{
    MemoryFile file(std::string("0123456789"));
    Io io{file};
    EXPECT_EQ(io.Length(), 10);
    EXPECT_EQ(io.Read(4), "0123");
    EXPECT_EQ(io.Tell(), 4);
    EXPECT_EQ(io.Read(100), "456789");
    EXPECT_EQ(io.Tell(), 10);
    EXPECT_EQ(io.Read(1), "");
    EXPECT_EQ(io.Read(0), "");
    EXPECT_EQ(io.Length(), 10);
}

struct SeekCase
{
    sf_count_t start;
    sf_count_t offset;
    int whence;
    sf_count_t position;
    const char* next; // what a 3-byte read gives afterwards
};

class MemoryFileSeekTest : public ::testing::TestWithParam<SeekCase>
{
};

TEST_P(MemoryFileSeekTest, MovesThePositionAsLibsndfileAsks)
{
    const SeekCase& c = GetParam();
    MemoryFile file(std::string("abcdefghij"));
    Io io{file};
    io.Seek(c.start, 0);
    EXPECT_EQ(io.Seek(c.offset, c.whence), c.position);
    EXPECT_EQ(io.Tell(), c.position);
    EXPECT_EQ(io.Read(3), c.next);
}

INSTANTIATE_TEST_SUITE_P(Whence, MemoryFileSeekTest,
                         ::testing::Values(SeekCase{5, 2, 0, 2, "cde"},  // from the start
                                           SeekCase{5, 2, 1, 7, "hij"},  // from the position
                                           SeekCase{5, -3, 1, 2, "cde"}, // backwards
                                           SeekCase{0, -2, 2, 8, "ij"},  // from the end
                                           SeekCase{4, 9, 7, 4, "efg"},  // unknown whence keeps the position
                                           SeekCase{0, 25, 0, 25, ""},   // past the end: nothing to read
                                           SeekCase{0, 10, 0, 10, ""},   // exactly at the end
                                           SeekCase{0, -4, 0, -4, ""},   // before the start: nothing to read
                                           SeekCase{3, std::numeric_limits<sf_count_t>::max(), 1, 3,
                                                    "def"})); // no wrap-around

TEST(MemoryFileTest, WritesNothing)
{
    MemoryFile file(std::string("abc"));
    EXPECT_EQ(file.GetVirtualIO()->write("xyz", 3, &file), 0);
    EXPECT_EQ(file.GetData(), "abc");
    EXPECT_EQ(file.GetPosition(), 0);
}

TEST(MemoryFileTest, EmptyImageHasNothingToRead)
{
    MemoryFile file{std::string()};
    Io io{file};
    EXPECT_EQ(io.Length(), 0);
    EXPECT_EQ(io.Read(8), "");
}
