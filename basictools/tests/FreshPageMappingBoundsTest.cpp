// The bounds of the mappings kept for later requests of fresh pages, and the
// list given up at exit. The list is the process's: these tests run in a
// process of their own (their own CTest test), which starts with it empty;
// the bounds' tests take back what they left kept, and the exit's test leaves
// one page kept (counted by the others, in whatever order they run).

#include "FreshPageMapping.h"

#include "Sanitizers.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <sys/mman.h>
#include <unistd.h>

namespace
{
#if !defined(ORVELLA_ADDRESS_SANITIZER)
std::size_t BoundsPage()
{
    return static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
}

/** Whether the page at `pages` is mapped in this process: mincore tells
    mapped (held or not) from unmapped without mapping anything itself, as a
    read of /proc/self/maps might (a buffer mapped at an address just given
    back), and whatever neighbours the kernel merged the mapping with. */
bool PageIsMapped(void* pages)
{
    unsigned char resident = 0;
    return ::mincore(pages, BoundsPage(), &resident) == 0;
}

/** Gives back `count` untouched mappings of `bytes` and says how many of
    them are still mapped (kept); then takes the kept ones back and unmaps
    them, so that the list is as before. */
std::size_t KeptOf(std::size_t count, std::size_t bytes)
{
    std::vector<void*> mappings;
    mappings.reserve(count);
    for (std::size_t made = 0; made < count; ++made)
        mappings.push_back(Quilvane::MapFreshPages(bytes));
    for (void* pages : mappings)
        Quilvane::UnmapFreshPages(pages, bytes);
    std::size_t kept = 0;
    for (void* pages : mappings)
        kept += PageIsMapped(pages) ? 1 : 0;
    for (std::size_t taken = 0; taken < kept; ++taken)
        ::munmap(Quilvane::MapFreshPages(bytes), bytes);
    return kept;
}

/** At exit, after the list is given up (its release registered at the first
    mapping, after this object was made, so it runs before this one's end):
    the mapping kept then is unmapped, and one given back after is unmapped
    too, not kept. A fault ends the process with a failure. */
struct AfterTheListIsGivenUp
{
    void* kept = nullptr;
    void* held = nullptr;
    ~AfterTheListIsGivenUp()
    {
        if (kept == nullptr)
            return;
        const bool keptStillMapped = PageIsMapped(kept);
        Quilvane::UnmapFreshPages(held, BoundsPage());
        const bool heldStillMapped = PageIsMapped(held);
        if (!keptStillMapped && !heldStillMapped)
            return;
        std::fprintf(stderr, "fresh pages at exit: %s\n",
                     keptStillMapped ? "a mapping kept is still mapped" : "a mapping given back is kept");
        std::_Exit(1);
    }
} afterTheListIsGivenUp;

/** The mapping (of two pages: the bounds' tests take back one-page
    mappings, and 4 MiB ones) the exit's test has left kept, if it ran before. */
constexpr std::size_t kPagesLeftKept = 2;
std::size_t MappingsLeftKept()
{
    return afterTheListIsGivenUp.kept != nullptr ? 1 : 0;
}

TEST(FreshPageMappingBounds, AtMostFiveHundredTwelveMappingsAreKept)
{
    // One page each: the count bounds them, not the bytes.
    EXPECT_EQ(KeptOf(513, BoundsPage()), 512 - MappingsLeftKept());
}

TEST(FreshPageMappingBounds, AtMostTwoHundredFiftySixMebibytesAreKept)
{
    // Untouched, the 65 mappings of 4 MiB hold no memory.
    const std::size_t bytes = std::size_t(4) << 20;
    EXPECT_EQ(KeptOf(65, bytes),
              ((std::size_t(256) << 20) - MappingsLeftKept() * kPagesLeftKept * BoundsPage()) / bytes);
}

TEST(FreshPageMappingBounds, TheListIsGivenUpAtExitAndKeepsNoneAfter)
{
    if (afterTheListIsGivenUp.kept != nullptr)
        return; // a repeat: the first run's pages are checked at exit
    afterTheListIsGivenUp.held = Quilvane::MapFreshPages(BoundsPage());
    void* kept = Quilvane::MapFreshPages(kPagesLeftKept * BoundsPage());
    Quilvane::UnmapFreshPages(kept, kPagesLeftKept * BoundsPage());
    ASSERT_TRUE(PageIsMapped(kept));
    afterTheListIsGivenUp.kept = kept;
}
#else
TEST(FreshPageMappingBounds, NoneAreKeptInTheSanitizerBuild)
{
    // Its mappings never share an address: the list is compiled out.
    void* first = Quilvane::MapFreshPages(1);
    Quilvane::UnmapFreshPages(first, 1);
    void* next = Quilvane::MapFreshPages(1);
    EXPECT_NE(next, first);
    Quilvane::UnmapFreshPages(next, 1);
}
#endif
} // namespace
