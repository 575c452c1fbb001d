// The bounds of the mappings kept for later requests of fresh pages, and the
// list given up at exit. The list is the process's: these tests run in a
// process of their own (their own CTest test), which starts with it empty;
// the bounds' tests take back what they left kept, and the exit's test leaves
// one mapping kept (which a full list gives up first, as the oldest).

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

/** Gives back untouched mappings of `sizes` (bytes, in that order) and says
    which of them (by their places in `sizes`) are no longer mapped (not kept);
    then takes the kept ones back and unmaps them, so that the list holds none
    of them. */
std::vector<std::size_t> NotKeptOf(const std::vector<std::size_t>& sizes)
{
    std::vector<void*> mappings;
    mappings.reserve(sizes.size());
    for (const std::size_t bytes : sizes)
        mappings.push_back(Quilvane::MapFreshPages(bytes));
    for (std::size_t at = 0; at < sizes.size(); ++at)
        Quilvane::UnmapFreshPages(mappings[at], sizes[at]);
    std::vector<std::size_t> notKept;
    std::vector<std::size_t> keptSizes;
    for (std::size_t at = 0; at < sizes.size(); ++at)
    {
        if (PageIsMapped(mappings[at]))
            keptSizes.push_back(sizes[at]);
        else
            notKept.push_back(at);
    }
    for (const std::size_t bytes : keptSizes)
        ::munmap(Quilvane::MapFreshPages(bytes), bytes);
    return notKept;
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

/** The size of the mapping the exit's test leaves kept: of two pages, a
    size no bounds' test takes back. */
constexpr std::size_t kPagesLeftKept = 2;

/** The places 0 to count - 1: the mappings given back first, which a full
    list gives up. */
std::vector<std::size_t> TheFirst(std::size_t count)
{
    std::vector<std::size_t> places(count);
    for (std::size_t at = 0; at < count; ++at)
        places[at] = at;
    return places;
}

TEST(FreshPageMappingBounds, AFullListKeepsTheMappingsGivenBackLast)
{
    const std::size_t page = BoundsPage();
    const std::size_t allBytes = std::size_t(256) << 20;
    struct Case
    {
        const char* what;
        std::vector<std::size_t> sizes;
        std::vector<std::size_t> notKept;
    };
    std::vector<Case> cases;
    // One page each: the count bounds them, not the bytes. A second mapping
    // past the bound gives up the oldest left after the first one: the list
    // stays in its order after giving one up.
    cases.push_back({"1,025 of a page", std::vector<std::size_t>(1025, page), TheFirst(1)});
    cases.push_back({"1,026 of a page", std::vector<std::size_t>(1026, page), TheFirst(2)});
    // Untouched, the 65 mappings of 4 MiB hold no memory: 64 fill the bytes.
    cases.push_back({"65 of 4 MiB", std::vector<std::size_t>(65, std::size_t(4) << 20), TheFirst(1)});
    cases.push_back({"66 of 4 MiB", std::vector<std::size_t>(66, std::size_t(4) << 20), TheFirst(2)});
    // A new size (another block length) takes the place of an older one.
    Case sizeChange{"1,024 of a page, then one of two", std::vector<std::size_t>(1024, page), TheFirst(1)};
    sizeChange.sizes.push_back(2 * page);
    cases.push_back(sizeChange);
    // One mapping of the whole bytes gives up every older one.
    Case whole{"100 of a page, then 256 MiB", std::vector<std::size_t>(100, page), TheFirst(100)};
    whole.sizes.push_back(allBytes);
    cases.push_back(whole);
    // More than the whole bytes is never kept, and gives up none.
    Case tooLarge{"10 of a page, then 256 MiB and a page", std::vector<std::size_t>(10, page), {10}};
    tooLarge.sizes.push_back(allBytes + page);
    cases.push_back(tooLarge);
    for (const Case& c : cases)
        EXPECT_EQ(NotKeptOf(c.sizes), c.notKept) << c.what;
}

TEST(FreshPageMappingBounds, AMappingTakenFromTheListLeavesTheOthersInTheirAge)
{
    // Two mappings of two pages given back first, then 1,022 of a page: the
    // list is full. Taking two pages takes the newer of the two; giving back
    // three more pages then fills the list again and gives up the oldest
    // left, the older of two pages, then the first of the 1,022.
    const std::size_t page = BoundsPage();
    void* const older = Quilvane::MapFreshPages(2 * page);
    void* const newer = Quilvane::MapFreshPages(2 * page);
    std::vector<void*> pages;
    for (int made = 0; made < 1022 + 3; ++made)
        pages.push_back(Quilvane::MapFreshPages(page));
    Quilvane::UnmapFreshPages(older, 2 * page);
    Quilvane::UnmapFreshPages(newer, 2 * page);
    for (int given = 0; given < 1022; ++given)
        Quilvane::UnmapFreshPages(pages[given], page);
    void* const taken = Quilvane::MapFreshPages(2 * page);
    EXPECT_EQ(taken, newer);
    for (int given = 1022; given < 1022 + 3; ++given)
        Quilvane::UnmapFreshPages(pages[given], page);
    const bool olderKept = PageIsMapped(older) && older != taken;
    std::vector<std::size_t> notKept;
    std::size_t kept = 0;
    for (std::size_t at = 0; at < pages.size(); ++at)
    {
        if (PageIsMapped(pages[at]))
            ++kept;
        else
            notKept.push_back(at);
    }
    EXPECT_FALSE(olderKept);
    EXPECT_EQ(notKept, std::vector<std::size_t>{0});
    for (std::size_t left = 0; left < kept; ++left)
        ::munmap(Quilvane::MapFreshPages(page), page);
    if (olderKept)
        ::munmap(Quilvane::MapFreshPages(2 * page), 2 * page);
    ::munmap(taken, 2 * page);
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
