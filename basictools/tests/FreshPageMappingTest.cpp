// Fresh anonymous pages: whole pages of zeros that come into memory only
// where they are written, for any size asked for, none included, and never
// as huge pages.

#include "FreshPageMapping.h"

#include "ResidentPages.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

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

/** The "VmFlags" of the mapping of /proc/self/smaps that holds `at`; empty
    when none does. */
std::string MappingFlags(const void* at)
{
    const auto address = reinterpret_cast<std::uintptr_t>(at);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool holds = false;
    while (std::getline(smaps, line))
    {
        std::uintptr_t begin = 0;
        std::uintptr_t end = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> begin >> dash >> end && dash == '-' && line.find(':') > line.find(' '))
            holds = address >= begin && address < end;
        else if (holds && line.rfind("VmFlags:", 0) == 0)
            return line.substr(8) + " ";
    }
    return {};
}

TEST(FreshPageMapping, PagesAreNeverHugePages)
{
    // Where huge pages are always on, a first write into an empty aligned
    // window would zero-fill the whole huge page on the writing thread (the
    // audio thread, for rows written at their first pass) and keep it all in
    // memory: every mapping asks for small pages only ("nh").
    if (!std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled"))
        GTEST_SKIP() << "no transparent huge pages in this system";
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    for (const std::size_t bytes : {std::size_t(0), page, std::size_t(1) << 22, (std::size_t(1) << 23) + 5})
    {
        SCOPED_TRACE(bytes);
        auto* pages = static_cast<unsigned char*>(Quilvane::MapFreshPages(bytes));
        const std::size_t held = bytes == 0 ? page : bytes;
        for (const std::size_t at : {std::size_t(0), held / 2, held - 1})
        {
            const std::string flags = MappingFlags(pages + at);
            ASSERT_FALSE(flags.empty()) << at;
            EXPECT_NE(flags.find(" nh "), std::string::npos) << at << ":" << flags;
        }
        // Written all through, it is still in small pages, one for each page written.
        std::memset(pages, 1, held);
        EXPECT_NE(MappingFlags(pages).find(" nh "), std::string::npos);
        Quilvane::UnmapFreshPages(pages, bytes);
    }
}
} // namespace
