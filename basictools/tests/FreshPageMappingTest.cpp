// Fresh anonymous pages: whole pages of zeros that come into memory only
// where they are written, for any size asked for, none included.

#include "FreshPageMapping.h"

#include "ResidentPages.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include <unistd.h>

namespace
{
using residentpages::ResidentPages;

TEST(FreshPageMapping, PagesOfAnySizeReadAsZerosAndComeIntoMemoryOnlyWhereWritten)
{
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    for (const std::size_t bytes : {std::size_t(0), std::size_t(1), page, 3 * page + 5, std::size_t(1) << 22})
    {
        SCOPED_TRACE(bytes);
        auto* pages = static_cast<unsigned char*>(Quilvane::MapFreshPages(bytes));
        ASSERT_NE(pages, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(pages) % page, 0u);
        // At least one whole page, even for none.
        const std::size_t held = bytes == 0 ? page : bytes;
        EXPECT_EQ(ResidentPages(pages, held), 0u);
        // A write brings in the page it falls on, and only that one.
        pages[held - 1] = 7;
        EXPECT_EQ(ResidentPages(pages, held), 1u);
        std::size_t nonZero = 0;
        for (std::size_t at = 0; at + 1 < held; ++at)
            nonZero += pages[at] != 0 ? 1 : 0;
        EXPECT_EQ(nonZero, 0u);
        EXPECT_EQ(pages[held - 1], 7);
        Quilvane::UnmapFreshPages(pages, bytes);
    }
}

TEST(FreshPageMapping, PagesGivenBackAndMappedAgainAreZerosAgain)
{
    const std::size_t bytes = std::size_t(1) << 20;
    for (int round = 0; round < 3; ++round)
    {
        auto* pages = static_cast<unsigned char*>(Quilvane::MapFreshPages(bytes));
        for (std::size_t at = 0; at < bytes; at += 4096)
            ASSERT_EQ(pages[at], 0) << "round " << round << " at " << at;
        std::memset(pages, 0xA5, bytes);
        Quilvane::UnmapFreshPages(pages, bytes);
    }
    // Null is nothing to give back.
    Quilvane::UnmapFreshPages(nullptr, bytes);
}
} // namespace
