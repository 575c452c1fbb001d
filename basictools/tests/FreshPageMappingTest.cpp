// Fresh anonymous pages: whole pages of zeros that come into memory only
// where they are written, for any size asked for, none included, and never
// as huge pages.

#include "FreshPageMapping.h"
#include "ZeroPagesReturn.h"

#include "ResidentPages.h"
#include "Sanitizers.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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

TEST(FreshPageMapping, AMappingHandedOutAgainReadsAsZerosHoldsNoMemoryAndHasItsWholeSize)
{
    // Each row writes every byte of a mapping, gives it back and asks for
    // `next` bytes: whatever mapping comes back (a kept one or a new one)
    // reads as zeros all through, holds no page in memory and can be written
    // to its last byte.
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    struct Row
    {
        const char* name;
        std::size_t first;
        std::size_t next;
    };
    const Row rows[] = {
        {"the same size", 5 * page + 12, 5 * page + 12},
        {"the same pages, another size", 5 * page + 12, 6 * page},
        {"a page more", 2 * page, 3 * page},
        {"a page less", 3 * page, 2 * page},
        {"none after one page", page, 0},
        {"large", std::size_t(1) << 22, std::size_t(1) << 22},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        auto* first = static_cast<unsigned char*>(Quilvane::MapFreshPages(row.first));
        const std::size_t firstHeld = row.first == 0 ? page : row.first;
        std::memset(first, 0xA5, firstHeld);
        Quilvane::UnmapFreshPages(first, row.first);

        auto* next = static_cast<unsigned char*>(Quilvane::MapFreshPages(row.next));
        const std::size_t held = row.next == 0 ? page : row.next;
        const std::size_t whole = (held + page - 1) / page * page;
        EXPECT_EQ(ResidentPages(next, held), 0u);
        std::size_t nonZero = 0;
        for (std::size_t at = 0; at < whole; ++at)
            nonZero += next[at] != 0 ? 1 : 0;
        EXPECT_EQ(nonZero, 0u);
        // Its whole pages are its own: written to the end, the pages
        // before and after it (other mappings, or none) are left as they are.
        std::memset(next, 0x5A, whole);
        EXPECT_EQ(ResidentPages(next, held), whole / page);
        Quilvane::UnmapFreshPages(next, row.next);
    }
}

#if !defined(ORVELLA_ADDRESS_SANITIZER)
TEST(FreshPageMapping, AMappingGivenBackIsHandedOutForTheNextRequestOfItsPages)
{
    // Outside the sanitizer build (whose mappings never share an address) the
    // next request of as many pages takes the mapping given back, and a
    // request of other pages does not: not more (the mapping is too short),
    // nor fewer (the pages after the request would be given back with it
    // as a shorter mapping, and never unmapped).
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    void* first = Quilvane::MapFreshPages(37 * page + 3);
    Quilvane::UnmapFreshPages(first, 37 * page + 3);
    void* other = Quilvane::MapFreshPages(39 * page);
    EXPECT_NE(other, first);
    void* fewer = Quilvane::MapFreshPages(36 * page);
    EXPECT_NE(fewer, first);
    void* again = Quilvane::MapFreshPages(37 * page + 100);
    EXPECT_EQ(again, first);
    Quilvane::UnmapFreshPages(again, 37 * page + 100);
    Quilvane::UnmapFreshPages(fewer, 36 * page);
    Quilvane::UnmapFreshPages(other, 39 * page);
}
#endif

TEST(FreshPageMapping, MappingsMadeAndGivenBackOnManyThreadsAreEachTheirOwn)
{
    // Threads take and give back mappings of a few sizes at once: each one it
    // is handed reads as zeros and keeps what it wrote until it gives it back.
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    constexpr int kThreads = 6;
    std::vector<int> faults(kThreads, 0);
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread)
        threads.emplace_back([&, thread] {
            std::vector<std::pair<unsigned char*, std::size_t>> held;
            for (int round = 0; round < 300; ++round)
            {
                const std::size_t bytes = (1 + (round + thread) % 3) * page;
                auto* pages = static_cast<unsigned char*>(Quilvane::MapFreshPages(bytes));
                for (std::size_t at = 0; at < bytes; at += 512)
                    faults[thread] += pages[at] != 0 ? 1 : 0;
                std::memset(pages, 1 + thread, bytes);
                held.emplace_back(pages, bytes);
                if (held.size() == 4 || round == 299)
                {
                    std::this_thread::yield();
                    for (const auto& [mine, size] : held)
                    {
                        for (std::size_t at = 0; at < size; at += 512)
                            faults[thread] += mine[at] != 1 + thread ? 1 : 0;
                        Quilvane::UnmapFreshPages(mine, size);
                    }
                    held.clear();
                }
            }
        });
    for (std::thread& thread : threads)
        thread.join();
    for (int thread = 0; thread < kThreads; ++thread)
        EXPECT_EQ(faults[thread], 0) << "thread " << thread;
}

/** The value of the field `name` (as "VmFlags:") of the mapping of
    /proc/self/smaps that holds `at`, followed by a space; empty when none does. */
std::string MappingField(const void* at, const std::string& name)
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
        else if (holds && line.rfind(name, 0) == 0)
            return line.substr(name.size()) + " ";
    }
    return {};
}

std::string MappingFlags(const void* at)
{
    return MappingField(at, "VmFlags:");
}

TEST(FreshPageMapping, PagesAreNeverHugePages)
{
    // Where huge pages come unasked, a first write into an empty aligned
    // window would zero-fill the whole huge page on the writing thread (the
    // audio thread, for rows written at their first pass) and keep it all in
    // memory: there every mapping asks for small pages only ("nh"); where they
    // come only when asked for, no mapping asks (a call saved for each).
    if (!std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled"))
        GTEST_SKIP() << "no transparent huge pages in this system";
    const bool unasked = Quilvane::SystemMakesHugePagesUnasked("/sys/kernel/mm/transparent_hugepage");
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
            EXPECT_EQ(flags.find(" nh ") != std::string::npos, unasked) << at << ":" << flags;
        }
        // Written all through, it is still in small pages, one for each page written.
        std::memset(pages, 1, held);
        EXPECT_EQ(MappingFlags(pages).find(" nh ") != std::string::npos, unasked);
        const std::string huge = MappingField(pages, "AnonHugePages:");
        ASSERT_FALSE(huge.empty());
        EXPECT_EQ(std::stol(huge), 0) << huge;
        EXPECT_EQ(ResidentPages(pages, held), (held + page - 1) / page);
        Quilvane::UnmapFreshPages(pages, bytes);
    }
}

/** A folder of settings as the system's transparent huge pages have them,
    made in a scratch folder of its own and removed with it. */
class HugePageSettings
{
public:
    HugePageSettings() : mFolder(testsupport::FreshScratchFolder("hugepages-" + std::to_string(sMade++))) {}
    ~HugePageSettings() { std::filesystem::remove_all(mFolder); }
    HugePageSettings(const HugePageSettings&) = delete;
    HugePageSettings& operator=(const HugePageSettings&) = delete;

    /** Writes `text` into the file `name` below the folder, making the
        folders it names. */
    void Write(const std::string& name, const std::string& text) const
    {
        const std::filesystem::path file = std::filesystem::path(mFolder) / name;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file) << text;
    }
    void MakeFolder(const std::string& name) const
    {
        std::filesystem::create_directories(std::filesystem::path(mFolder) / name);
    }
    /** Makes `name` a link to itself: opening it fails (too many links). */
    void MakeLoop(const std::string& name) const
    {
        const std::filesystem::path file = std::filesystem::path(mFolder) / name;
        std::filesystem::create_directories(file.parent_path());
        std::filesystem::create_symlink(file.filename(), file);
    }
    const std::string& Folder() const { return mFolder; }

private:
    static inline int sMade = 0;
    std::string mFolder;
};

TEST(FreshPageMapping, TheSystemSettingsSayWhetherHugePagesComeUnasked)
{
    struct Row
    {
        const char* name;
        const char* enabled; // null: no such file
        struct Size
        {
            // A size's folder and its "enabled" (empty: only the folder made,
            // by that name: a folder in place of the setting cannot be read).
            std::string name;
            std::string text;
            bool loop = false; // the name a link to itself: it cannot be opened
        };
        std::vector<Size> sizes;
        bool unasked;
    };
    const Row rows[] = {
        {"only when asked", "always [madvise] never\n", {}, false},
        {"always", "[always] madvise never\n", {}, true},
        {"never", "always madvise [never]\n", {}, false},
        {"a size always",
         "always [madvise] never\n",
         {{"hugepages-2048kB", "always [inherit] madvise never\n"},
          {"hugepages-64kB", "[always] inherit madvise never\n"}},
         true},
        {"sizes inherit or never",
         "always [madvise] never\n",
         {{"hugepages-2048kB", "always [inherit] madvise never\n"},
          {"hugepages-64kB", "always inherit madvise [never]\n"}},
         false},
        {"a size always, the rest never",
         "always madvise [never]\n",
         {{"hugepages-16kB", "[always] inherit madvise never\n"}},
         true},
        {"a size without a setting of its own", "always [madvise] never\n", {{"hugepages-8kB", ""}}, false},
        {"a size's setting unreadable", "always [madvise] never\n", {{"hugepages-64kB/enabled", ""}}, true},
        {"a size's setting refused", "always [madvise] never\n", {{"hugepages-64kB/enabled", "", true}}, true},
        {"no setting", nullptr, {}, true},
        {"none chosen", "always madvise never\n", {}, true},
        {"other settings left aside", "always [madvise] never\n", {{"khugepaged", "[always] never\n"}}, false},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        const HugePageSettings settings;
        if (row.enabled != nullptr)
            settings.Write("enabled", row.enabled);
        for (const Row::Size& size : row.sizes)
        {
            if (size.loop)
                settings.MakeLoop(size.name);
            else if (size.text.empty())
                settings.MakeFolder(size.name);
            else
                settings.Write(size.name + "/enabled", size.text);
        }
        EXPECT_EQ(Quilvane::SystemMakesHugePagesUnasked(settings.Folder()), row.unasked);
    }
}

#if defined(ORVELLA_ADDRESS_SANITIZER)
// As past a heap block, an access past the end of fresh pages stops the
// sanitized program, also when the next mapping was made right after. The
// last byte of the whole pages is written here, outside the dying child, so a
// mapping cut short fails the test instead of dying where it should.
TEST(FreshPageMappingDeathTest, AWritePastTheEndStopsTheSanitizedProgram)
{
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    for (const std::size_t bytes : {std::size_t(0), page, 3 * page + 5})
    {
        SCOPED_TRACE(bytes);
        auto* pages = static_cast<volatile unsigned char*>(Quilvane::MapFreshPages(bytes));
        void* const next = Quilvane::MapFreshPages(page);
        ASSERT_NE(pages, nullptr);
        ASSERT_NE(next, nullptr);
        const std::size_t held = bytes == 0 ? page : (bytes + page - 1) / page * page;
        pages[held - 1] = 1;
        EXPECT_EQ(pages[held - 1], 1);
        EXPECT_DEATH(pages[held] = 1, "SEGV");
        Quilvane::UnmapFreshPages(next, page);
        Quilvane::UnmapFreshPages(const_cast<unsigned char*>(pages), bytes);
    }
}
#endif
} // namespace

namespace
{
using residentpages::OwnPages;

// Pages written with zeros alone go back and read as zeros; a page holding one
// other byte stays with it; pages only partly within the range are left alone,
// whatever they hold, and pages never written are no business of the call.
TEST(ZeroPagesReturn, PagesHoldingOnlyZerosGoBackAndEveryOtherByteStays)
{
    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    constexpr std::size_t kPages = 8;
    auto* pages = static_cast<unsigned char*>(Quilvane::MapFreshPages(kPages * page));
    ASSERT_NE(pages, nullptr);
    // Pages 0, 2, 3 and 6 written with zeros, page 1 with one 9 at its last byte, page 5 with
    // a 4 at its first; pages 4 and 7 never written.
    for (const std::size_t index : {0u, 2u, 3u, 6u})
        std::memset(pages + index * page, 0, page);
    std::memset(pages + page, 0, page);
    pages[2 * page - 1] = 9;
    std::memset(pages + 5 * page, 0, page);
    pages[5 * page] = 4;
    ASSERT_EQ(OwnPages(pages, kPages * page), 6u);

    EXPECT_EQ(Quilvane::ReturnZeroPages(pages, kPages * page), 4 * page);
    EXPECT_EQ(OwnPages(pages, kPages * page), 2u);
    std::size_t nonZero = 0;
    for (std::size_t at = 0; at < kPages * page; ++at)
        nonZero += pages[at] != 0 ? 1 : 0;
    EXPECT_EQ(nonZero, 2u);
    EXPECT_EQ(pages[2 * page - 1], 9);
    EXPECT_EQ(pages[5 * page], 4);
    // A page given back takes memory again only when written, and keeps what is written.
    pages[3 * page + 7] = 5;
    EXPECT_EQ(OwnPages(pages, kPages * page), 3u);
    EXPECT_EQ(pages[3 * page + 7], 5);

    // A range that starts and ends within pages: only the whole pages between go back.
    std::memset(pages, 0, kPages * page);
    ASSERT_EQ(OwnPages(pages, kPages * page), kPages);
    EXPECT_EQ(Quilvane::ReturnZeroPages(pages + 1, 3 * page - 2), page);
    EXPECT_EQ(OwnPages(pages, kPages * page), kPages - 1);
    EXPECT_EQ(OwnPages(pages + page, page), 0u);

    // Nothing to do for none, for less than a page and for null.
    EXPECT_EQ(Quilvane::ReturnZeroPages(pages, 0), 0u);
    EXPECT_EQ(Quilvane::ReturnZeroPages(pages + 5, page), 0u);
    EXPECT_EQ(Quilvane::ReturnZeroPages(nullptr, 4 * page), 0u);
    EXPECT_EQ(OwnPages(pages, kPages * page), kPages - 1);
    Quilvane::UnmapFreshPages(pages, kPages * page);
}
} // namespace
