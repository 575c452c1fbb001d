#include "DynamicLibrary.h"
#include "stlutils.h"

#include "ExternalTool.h"
#include "ResidentPages.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <climits>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <fstream>
#include <thread>
#include <vector>
#include <unistd.h>

using Quilvane::DynamicLibrary;
namespace su = Quilvane::stlutils;

namespace
{
using ZlibVersionFunction = const char* (*)();

/** Builds a tiny shared library from C source with the system compiler; "" when
    no compiler is available. */
std::string BuildSharedLibrary(const std::string& folder, const std::string& name, const std::string& source,
                               const std::string& linkOptions = {})
{
    if (std::system("cc --version >/dev/null 2>&1") != 0)
        return {};
    std::filesystem::create_directories(folder);
    const std::string sourcePath = folder + "/" + name + ".c";
    std::ofstream(sourcePath) << source;
    const std::string output = folder + "/" + name + ".so";
    const std::string command = "cc -shared -fPIC " + linkOptions + " -o '" + output + "' '" + sourcePath + "'";
    return std::system(command.c_str()) == 0 ? output : std::string();
}

/** A bundle folder "<name>.vst3" whose binary is a tiny library with an entry
    function answering `entryResult` (or none when `withEntry` is false). */
std::string BuildBundle(const std::string& root, const std::string& name, bool withEntry, bool entryResult)
{
    std::string source = "int answer(void) { return 42; }\n";
    if (withEntry)
        source += std::string("int ModuleEntry(void* handle) { return ") + (entryResult ? "1" : "0") + "; }\n";
    const std::string bundle = root + "/" + name + ".vst3";
    const std::string binaryFolder = bundle + "/Contents/x86_64-linux";
    return BuildSharedLibrary(binaryFolder, name, source).empty() ? std::string() : bundle;
}
/** C source of a library whose table of `count` names ("n0", "n1", ...)
    needs one relocation per entry, with name_at(i) to read it. */
std::string NameTableSource(int count)
{
    std::string source = "static const char* const kNames[] = {";
    for (int i = 0; i < count; ++i)
        source += "\"n" + std::to_string(i) + "\",";
    source += "};\nconst char* name_at(int i) { return kNames[i]; }\n";
    return source;
}

/** The same with each name's pointer in an entry of its own, 512 bytes
    apart: packed relative relocations (DT_RELR) cannot share an entry
    between them, so the table takes 8 bytes a name. It names the C
    library's version that such a library needs (lld 14 does not add it). */
std::string SpreadNameTableSource(int count)
{
    std::string source =
        "extern const char GLIBC_ABI_DT_RELR[];\n"
        "__attribute__((visibility(\"hidden\"), used)) const void* const relr_need = GLIBC_ABI_DT_RELR;\n"
        "struct entry { const char* name; char pad[512]; };\n"
        "static const struct entry kNames[] = {";
    for (int i = 0; i < count; ++i)
        source += "{\"n" + std::to_string(i) + "\"},";
    source += "};\nconst char* name_at(int i) { return kNames[i].name; }\n";
    return source;
}

using NameAtFunction = const char* (*)(int);

/** Index of the first name_at(i) that is not "n<i>", or `count` when all are. */
int FirstWrongName(NameAtFunction nameAt, int count)
{
    for (int i = 0; i < count; ++i)
        if (std::string(nameAt(i)) != "n" + std::to_string(i))
            return i;
    return count;
}

/** Pages of `range` mapped in this process. */
std::size_t ResidentPages(const DynamicLibrary::PageRange& range)
{
    bool failed = false;
    const std::size_t resident = residentpages::ResidentPages(range.mBegin, range.mEnd, failed);
    EXPECT_FALSE(failed) << "/proc/self/pagemap unreadable";
    return resident;
}

constexpr int kTableNames = 3000; // 3000 relocations of 24 bytes: 17 whole pages at least
} // namespace

TEST(DynamicLibrary, LoadsSystemLibraryByNameAndFindsSymbol)
{
    DynamicLibrary library;
    ASSERT_TRUE(library.Load("libz.so.1", false)) << library.GetLastError();
    EXPECT_TRUE(library.IsLoaded());
    auto zlibVersion = reinterpret_cast<ZlibVersionFunction>(library.GetSymbol("zlibVersion", true));
    ASSERT_NE(nullptr, zlibVersion);
    EXPECT_EQ(0, std::string(zlibVersion()).rfind("1.", 0)) << zlibVersion();
    EXPECT_EQ("", library.GetLastError());
}

TEST(DynamicLibrary, MissingSymbolSetsErrorAndLaterLookupStillWorks)
{
    DynamicLibrary library;
    ASSERT_TRUE(library.Load("libz.so.1", false));
    EXPECT_EQ(nullptr, library.GetSymbol("sf_no_such_function", true));
    const std::string error = library.GetLastError();
    EXPECT_NE(std::string::npos, error.find("sf_no_such_function")) << error;

    EXPECT_NE(nullptr, library.GetSymbol("crc32", true));
    EXPECT_EQ(error, library.GetLastError()); // a success keeps the old text
}

TEST(DynamicLibrary, MissingPathFailsWithLoaderMessage)
{
    const std::string path = testsupport::FreshScratchFolder("MissingPath") + "/libnothing.so";
    DynamicLibrary library;
    EXPECT_FALSE(library.Load(path.c_str(), false));
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_NE(std::string::npos, library.GetLastError().find(path)) << library.GetLastError();
    // A failed load gives no symbols, not even those of the running process.
    EXPECT_EQ(nullptr, library.GetSymbol("malloc", true));
    EXPECT_EQ(nullptr, library.GetSymbol("zlibVersion", true));
}

TEST(DynamicLibrary, FileThatIsNotALibraryFailsToLoad)
{
    const std::string path = testsupport::FreshScratchFolder("NotALibrary") + "/libfake.so";
    std::ofstream(path) << "not an ELF file";
    DynamicLibrary library;
    EXPECT_FALSE(library.Load(path.c_str(), false));
    EXPECT_FALSE(library.GetLastError().empty());
}

TEST(DynamicLibrary, SecondLoadReplacesTheFirst)
{
    const std::string folder = testsupport::FreshScratchFolder("Reload");
    const std::string first = BuildSharedLibrary(folder, "libfirst", "int first_only(void) { return 1; }\n");
    const std::string second = BuildSharedLibrary(folder, "libsecond", "int second_only(void) { return 2; }\n");
    SKIP_WITHOUT(!(first.empty() || second.empty()), "a C compiler");

    DynamicLibrary library;
    ASSERT_TRUE(library.Load(first.c_str(), false));
    ASSERT_NE(nullptr, library.GetSymbol("first_only", true));
    ASSERT_TRUE(library.Load(second.c_str(), false));
    EXPECT_EQ(nullptr, library.GetSymbol("first_only", true));
    auto secondOnly = reinterpret_cast<int (*)()>(library.GetSymbol("second_only", true));
    ASSERT_NE(nullptr, secondOnly);
    EXPECT_EQ(2, secondOnly());
}

TEST(DynamicLibrary, BundleModeOpensTheBundleBinary)
{
    const std::string bundle = BuildBundle(testsupport::FreshScratchFolder("BundleOk"), "Widget", true, true);
    SKIP_WITHOUT(!bundle.empty(), "a C compiler");

    DynamicLibrary library;
    ASSERT_TRUE(library.Load((bundle + "/").c_str(), true));
    testing::internal::CaptureStdout();
    auto answer = reinterpret_cast<int (*)()>(library.GetSymbol("answer", true));
    void* missing = library.GetSymbol("absent", false);
    const std::string printed = testing::internal::GetCapturedStdout();
    ASSERT_NE(nullptr, answer);
    EXPECT_EQ(42, answer());
    EXPECT_EQ(nullptr, missing);
    EXPECT_EQ("Function not found absent\n", printed);
    EXPECT_EQ("", library.GetLastError()); // bundle mode keeps no loader text
}

TEST(DynamicLibrary, BundleWithoutEntryIsStillUsable)
{
    const std::string bundle = BuildBundle(testsupport::FreshScratchFolder("BundleNoEntry"), "Plain", false, false);
    SKIP_WITHOUT(!bundle.empty(), "a C compiler");

    DynamicLibrary library;
    ASSERT_TRUE(library.Load(bundle.c_str(), true));
    testing::internal::CaptureStdout();
    void* answer = library.GetSymbol("answer", true);
    EXPECT_EQ("Bundle Entry not found\n", testing::internal::GetCapturedStdout());
    EXPECT_NE(nullptr, answer);
}

TEST(DynamicLibrary, BundleEntryRefusalUnloadsTheBundle)
{
    const std::string bundle = BuildBundle(testsupport::FreshScratchFolder("BundleRefuses"), "Grumpy", true, false);
    SKIP_WITHOUT(!bundle.empty(), "a C compiler");

    DynamicLibrary library;
    ASSERT_TRUE(library.Load(bundle.c_str(), true));
    testing::internal::CaptureStdout();
    EXPECT_EQ(nullptr, library.GetSymbol("answer", true));
    EXPECT_EQ("FAILED what happened here ??? \n", testing::internal::GetCapturedStdout());
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_EQ(nullptr, library.GetSymbol("answer", false)); // every later lookup fails
}

TEST(DynamicLibrary, MissingBundleFailsAndKeepsLastError)
{
    const std::string folder = testsupport::FreshScratchFolder("BundleMissing");
    DynamicLibrary library;
    EXPECT_FALSE(library.Load((folder + "/libnothing.so").c_str(), false));
    const std::string error = library.GetLastError();
    ASSERT_FALSE(error.empty());
    EXPECT_FALSE(library.Load((folder + "/Nothing.vst3").c_str(), true));
    EXPECT_EQ(error, library.GetLastError());
}

namespace
{
/** True while the library at `path` is mapped in this process. */
bool IsMapped(const std::string& path)
{
    void* handle = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (handle == nullptr)
        return false;
    ::dlclose(handle);
    return true;
}
} // namespace

TEST(DynamicLibrary, ClosesOfADeferringThreadWaitForClosePendingOnAnotherThread)
{
    const std::string folder = testsupport::FreshScratchFolder("DeferredClose");
    const std::string first = BuildSharedLibrary(folder, "libdeferredone", "int deferred_one(void) { return 1; }\n");
    const std::string second = BuildSharedLibrary(folder, "libdeferredtwo", "int deferred_two(void) { return 2; }\n");
    SKIP_WITHOUT(!(first.empty() || second.empty()), "a C compiler");
    ASSERT_EQ(0u, DynamicLibrary::PendingCloseCount());

    std::size_t closedByTheDeferringThread = 1;
    std::thread deferring([&] {
        DynamicLibrary::SetClosesDeferredOnThisThread(true);
        {
            DynamicLibrary one;
            DynamicLibrary two;
            ASSERT_TRUE(one.Load(first.c_str(), false));
            ASSERT_TRUE(two.Load(second.c_str(), false));
            ASSERT_TRUE(one.Load(second.c_str(), false)); // a reload closes too
            EXPECT_NE(nullptr, two.GetSymbol("deferred_two", false));
        }
        // It never closes them itself, not even when asked.
        closedByTheDeferringThread = DynamicLibrary::ClosePending();
    });
    deferring.join();
    EXPECT_EQ(0u, closedByTheDeferringThread);
    EXPECT_FALSE(DynamicLibrary::AreClosesDeferredOnThisThread());
    // Set aside, as if closed: still mapped.
    EXPECT_EQ(3u, DynamicLibrary::PendingCloseCount());
    EXPECT_TRUE(IsMapped(first));
    EXPECT_TRUE(IsMapped(second));

    EXPECT_EQ(3u, DynamicLibrary::ClosePending());
    EXPECT_EQ(0u, DynamicLibrary::PendingCloseCount());
    EXPECT_FALSE(IsMapped(first));
    EXPECT_FALSE(IsMapped(second));
    EXPECT_EQ(0u, DynamicLibrary::ClosePending());

    // Other threads close at once.
    DynamicLibrary direct;
    ASSERT_TRUE(direct.Load(first.c_str(), false));
    direct.Load(nullptr, false);
    EXPECT_FALSE(IsMapped(first));
    EXPECT_EQ(0u, DynamicLibrary::PendingCloseCount());
}

TEST(DynamicLibrary, LoadGivesBackTheRelocationTableAndTheLibraryStillWorks)
{
    const std::string folder = testsupport::FreshScratchFolder("RelocationTable");
    constexpr int kSpreadNames = 1500; // 8 bytes each packed: 2 whole pages at least
    const struct
    {
        const char* what;
        std::string path;
        int names;
        std::size_t tableBytes;
    } cases[] = {
        {"relocations with addends", BuildSharedLibrary(folder, "libnames", NameTableSource(kTableNames)), kTableNames,
         kTableNames * 24},
        {"packed relative relocations",
         BuildSharedLibrary(folder, "libpacked", SpreadNameTableSource(kSpreadNames),
                            "-fuse-ld=lld -Wl,--pack-dyn-relocs=relr"),
         kSpreadNames, kSpreadNames * 8},
    };
    for (const auto& item : cases)
        SKIP_WITHOUT(!item.path.empty(), "a C compiler and lld");

    const auto page = static_cast<std::size_t>(::sysconf(_SC_PAGESIZE));
    for (const auto& item : cases)
    {
        SCOPED_TRACE(item.what);
        DynamicLibrary library;
        ASSERT_TRUE(library.Load(item.path.c_str(), false)) << library.GetLastError();
        auto nameAt = reinterpret_cast<NameAtFunction>(library.GetSymbol("name_at", true));
        ASSERT_NE(nullptr, nameAt);
        const DynamicLibrary::PageRange table = DynamicLibrary::RelocationTablePages(reinterpret_cast<void*>(nameAt));
        EXPECT_GE(table.Size(), item.tableBytes / page * page - page);
        EXPECT_EQ(0u, table.mBegin % page);
        EXPECT_EQ(0u, ResidentPages(table));
        EXPECT_EQ(item.names, FirstWrongName(nameAt, item.names));
    }
}

TEST(DynamicLibrary, ThreadsOpeningOneLibraryAtOnceEachGiveBackItsTable)
{
    // Two copies of this loader (the bundle's and the processor library's)
    // open libsndfile at their first use, each on a thread of its own. Each
    // opener then finds the module to give its table back; nothing it reads
    // for that may be the loader's record that the first opener's open wrote.
    const std::string folder = testsupport::FreshScratchFolder("RelocationTableAtOnce");
    const std::string path = BuildSharedLibrary(folder, "libnames", NameTableSource(kTableNames));
    SKIP_WITHOUT(!path.empty(), "a C compiler");

    constexpr int kThreads = 4;
    constexpr int kRounds = 12;
    for (int round = 0; round < kRounds; ++round)
    {
        SCOPED_TRACE("round " + std::to_string(round));
        std::vector<std::unique_ptr<DynamicLibrary>> libraries;
        for (int i = 0; i < kThreads; ++i)
            libraries.push_back(std::make_unique<DynamicLibrary>());
        std::atomic<int> ready{0};
        std::atomic<int> loaded{0};
        std::vector<std::thread> openers;
        for (int i = 0; i < kThreads; ++i)
        {
            openers.emplace_back([&, i] {
                ready.fetch_add(1);
                while (ready.load() < kThreads)
                    std::this_thread::yield();
                if (libraries[static_cast<std::size_t>(i)]->Load(path.c_str(), false))
                    loaded.fetch_add(1);
            });
        }
        for (std::thread& opener : openers)
            opener.join();
        ASSERT_EQ(kThreads, loaded.load());
        auto nameAt = reinterpret_cast<NameAtFunction>(libraries.front()->GetSymbol("name_at", true));
        ASSERT_NE(nullptr, nameAt);
        const DynamicLibrary::PageRange table = DynamicLibrary::RelocationTablePages(reinterpret_cast<void*>(nameAt));
        ASSERT_GT(table.Size(), 0u);
        EXPECT_EQ(0u, ResidentPages(table));
        EXPECT_EQ(kTableNames, FirstWrongName(nameAt, kTableNames));
        // All closed, the library goes, so the next round opens it afresh.
        libraries.clear();
        EXPECT_FALSE(IsMapped(path));
    }
}

TEST(DynamicLibrary, ReleasedRelocationTableReadsBackFromTheFile)
{
    const std::string folder = testsupport::FreshScratchFolder("RelocationTableElsewhere");
    const std::string path = BuildSharedLibrary(folder, "libnames", NameTableSource(kTableNames));
    SKIP_WITHOUT(!path.empty(), "a C compiler");

    // Loaded by someone else: the loader has just read the whole table.
    void* handle = ::dlopen(path.c_str(), RTLD_LAZY);
    ASSERT_NE(nullptr, handle) << ::dlerror();
    auto nameAt = reinterpret_cast<NameAtFunction>(::dlsym(handle, "name_at"));
    ASSERT_NE(nullptr, nameAt);
    const DynamicLibrary::PageRange table = DynamicLibrary::RelocationTablePages(reinterpret_cast<void*>(nameAt));
    ASSERT_GT(table.Size(), 0u);
    EXPECT_GT(ResidentPages(table), 0u);
    const auto* bytes = reinterpret_cast<const char*>(table.mBegin);
    const std::vector<char> before(bytes, bytes + table.Size());

    const DynamicLibrary::PageRange released = DynamicLibrary::ReleaseRelocationTable(reinterpret_cast<void*>(nameAt));
    EXPECT_EQ(table.mBegin, released.mBegin);
    EXPECT_EQ(table.mEnd, released.mEnd);
    EXPECT_EQ(0u, ResidentPages(table));
    EXPECT_EQ(kTableNames, FirstWrongName(nameAt, kTableNames));
    EXPECT_EQ(0, std::memcmp(before.data(), bytes, before.size()));
    // Again: the same range, nothing else touched.
    EXPECT_EQ(table.mEnd, DynamicLibrary::ReleaseRelocationTable(reinterpret_cast<void*>(nameAt)).mEnd);
    EXPECT_EQ(kTableNames, FirstWrongName(nameAt, kTableNames));
    ::dlclose(handle);
}

TEST(DynamicLibrary, NoRelocationPagesWithoutAModuleTableOfWholePages)
{
    const std::string folder = testsupport::FreshScratchFolder("RelocationTableSmall");
    const std::string small = BuildSharedLibrary(folder, "libsmall", NameTableSource(4));
    SKIP_WITHOUT(!small.empty(), "a C compiler");
    DynamicLibrary library;
    ASSERT_TRUE(library.Load(small.c_str(), false)) << library.GetLastError();
    const auto heap = std::make_unique<int>(1);
    int onStack = 0;
    const struct
    {
        const char* what;
        const void* address;
    } cases[] = {
        {"null", nullptr},
        {"heap", heap.get()},
        {"stack", &onStack},
        {"table under a page", library.GetSymbol("name_at", true)},
    };
    for (const auto& item : cases)
    {
        const DynamicLibrary::PageRange range = DynamicLibrary::ReleaseRelocationTable(item.address);
        EXPECT_EQ(0u, range.Size()) << item.what;
    }
}

TEST(ModulePath, IsTheAbsolutePathOfThisProgram)
{
    const std::string module = su::GetModulePath();
    ASSERT_FALSE(module.empty());
    EXPECT_EQ('/', module[0]);
    EXPECT_EQ(std::string::npos, module.find("/./"));
    // This code is linked into the test program itself.
    EXPECT_EQ(std::filesystem::canonical("/proc/self/exe").string(), std::filesystem::canonical(module).string());
}

TEST(ModulePath, RelativeLaunchStillGivesAnAbsolutePath)
{
    // Run this program again known only by a relative name: as "././<name>"
    // from its own folder, and as a bare name found through PATH from "/".
    if (std::getenv("RESB_PRINT_MODULE_PATH") != nullptr)
        GTEST_SKIP();
    const std::string self = su::GetHostFullPath();
    ASSERT_FALSE(self.empty());
    const std::string folder = su::GetParentPath(self);
    const std::string name = su::GetFileName(self);
    const std::string out = testsupport::FreshScratchFolder("RelativeLaunch") + "/out.txt";
    const std::string launches[] = {
        "cd '" + folder + "' && ././" + name,
        "cd / && PATH='" + folder + "' " + name,
    };
    for (const std::string& launch : launches)
    {
        std::filesystem::remove(out);
        const std::string command = "RESB_PRINT_MODULE_PATH='" + out + "' sh -c \"" + launch +
                                    " --gtest_filter=ModulePath.PrintForParent\" >/dev/null 2>&1";
        ASSERT_EQ(0, std::system(command.c_str())) << launch;
        std::ifstream in(out);
        std::string printed;
        std::getline(in, printed);
        EXPECT_EQ(self, printed) << launch;
    }
}

TEST(ModulePath, PrintForParent)
{
    // Helper of RelativeLaunchStillGivesAnAbsolutePath; does nothing on its own.
    const char* out = std::getenv("RESB_PRINT_MODULE_PATH");
    if (out == nullptr)
        return;
    std::ofstream(out) << su::GetModulePath() << "\n";
}

TEST(ModulePath, HostPathAndName)
{
    char buffer[PATH_MAX] = {};
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    ASSERT_GT(length, 0);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(length)), su::GetHostFullPath());
    const std::string path(buffer, static_cast<std::size_t>(length));
    EXPECT_EQ(path.substr(path.rfind('/') + 1), su::GetHostApplicationName());
    EXPECT_EQ(ORVELLA_TEST_PROGRAM, su::GetHostApplicationName());
}
