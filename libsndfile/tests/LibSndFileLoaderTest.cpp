// Binding libsndfile at run time: where the library is taken from, what a
// failed load reports, and what a library without the functions gives.

#include "LibSndFileLoader.h"

#include "SndFileTestSupport.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <thread>

using namespace Quilvane;
namespace fs = std::filesystem;

namespace
{
const char* const kSystemName = "libsndfile.so.1";

/** The file the dynamic loader resolves the system's libsndfile to. */
std::string SystemLibraryFile()
{
    LibSndFileLoader loader({kSystemName});
    auto* open = loader.sf_open.target<SNDFILE* (*)(const char*, int, SF_INFO*)>();
    Dl_info where{};
    if (!open || !dladdr(reinterpret_cast<void*>(*open), &where) || !where.dli_fname)
        return {};
    return fs::canonical(where.dli_fname).string();
}

/** Where the program-data Shared folder's copy of libsndfile goes. */
std::string SharedCopyPath()
{
    return sndtest::ScratchPath("data") + "/Quilvane/Shared/libsndfile.so";
}

/** Counts how many of the thirteen functions are bound. */
int BoundCount(const LibSndFileLoader& l)
{
    const bool bound[] = {
        bool(l.sf_open),           bool(l.sf_close),          bool(l.sf_readf_float),  bool(l.sf_seek),
        bool(l.sf_strerror),       bool(l.sf_write_sync),     bool(l.sf_writef_float), bool(l.sf_get_chunk_iterator),
        bool(l.sf_get_chunk_size), bool(l.sf_get_chunk_data), bool(l.sf_open_virtual), bool(l.sf_command),
        bool(l.sf_readf_short)};
    int count = 0;
    for (bool b : bound)
        count += b ? 1 : 0;
    return count;
}

class LibSndFileLoaderTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // The private copy is put in place before anything binds libsndfile, so
        // the process-wide binding must pick it over the system's library.
        sndtest::ScratchFolder();
        const std::string target = SystemLibraryFile();
        ASSERT_FALSE(target.empty());
        fs::create_directories(fs::path(SharedCopyPath()).parent_path());
        std::error_code ignored;
        fs::remove(SharedCopyPath(), ignored);
        fs::create_symlink(target, SharedCopyPath());
    }
};
} // namespace

TEST_F(LibSndFileLoaderTest, SystemLibraryBindsAllThirteenFunctions)
{
    LibSndFileLoader loader({kSystemName});
    EXPECT_EQ(loader.GetLibraryPath(), kSystemName);
    EXPECT_EQ(BoundCount(loader), 13);
    // The bound functions are libsndfile's: a missing file fails to open and leaves its reason.
    SF_INFO info{};
    EXPECT_EQ(loader.sf_open("/nonexistent/file.wav", SFM_READ, &info), nullptr);
    ASSERT_NE(loader.sf_strerror(nullptr), nullptr);
    EXPECT_STRNE(loader.sf_strerror(nullptr), "");
}

TEST_F(LibSndFileLoaderTest, UnloadableLibraryReportsPathAndReason)
{
    const std::string missing = "/nonexistent/libsndfile.so";
    try
    {
        LibSndFileLoader loader({missing});
        FAIL() << "a missing library must not load";
    }
    catch (const std::runtime_error& error)
    {
        const std::string text = error.what();
        const std::string prefix = "ERROR : unable to load libsndfile at " + missing + ": ";
        ASSERT_EQ(text.compare(0, prefix.size(), prefix), 0) << text;
        EXPECT_GT(text.size(), prefix.size()) << "the loader's reason is missing";
    }
}

TEST_F(LibSndFileLoaderTest, EveryFailedCandidateIsNamed)
{
    // Not a shared library at all.
    const std::string bogus = sndtest::ScratchPath("bogus.so");
    sndtest::WriteBytes(bogus, "not an ELF file");
    try
    {
        LibSndFileLoader loader({bogus, "/nonexistent/libsndfile.so"});
        FAIL() << "no candidate can load";
    }
    catch (const std::runtime_error& error)
    {
        const std::string text = error.what();
        EXPECT_NE(text.find("ERROR : unable to load libsndfile at " + bogus + ": "), std::string::npos) << text;
        EXPECT_NE(text.find("; /nonexistent/libsndfile.so: "), std::string::npos) << text;
    }
}

TEST_F(LibSndFileLoaderTest, FallsBackToNextCandidate)
{
    LibSndFileLoader loader({"/nonexistent/libsndfile.so", kSystemName});
    EXPECT_EQ(loader.GetLibraryPath(), kSystemName);
    EXPECT_EQ(BoundCount(loader), 13);
}

TEST_F(LibSndFileLoaderTest, MissingSymbolsLeaveEmptyFunctionsThatThrowWhenCalled)
{
    // A real library that exports none of libsndfile's functions.
    LibSndFileLoader loader({"libm.so.6"});
    EXPECT_EQ(BoundCount(loader), 0);
    EXPECT_THROW(loader.sf_open("x.wav", SFM_READ, nullptr), std::bad_function_call);
    EXPECT_THROW(loader.sf_close(nullptr), std::bad_function_call);
}

TEST_F(LibSndFileLoaderTest, CandidatesPreferSharedCopyAndEndWithSystemLibrary)
{
    const std::vector<std::string> candidates = LibSndFileLoader::LibraryCandidates();
    ASSERT_EQ(candidates.size(), 2u);
    EXPECT_EQ(candidates.front(), SharedCopyPath());
    EXPECT_EQ(candidates.back(), kSystemName);
}

TEST_F(LibSndFileLoaderTest, NeverTakesALibraryFromTheCurrentFolder)
{
    // A planted "libsndfile.so" in the current folder must be ignored.
    const std::string planted = sndtest::ScratchPath("cwd");
    fs::create_directories(planted);
    sndtest::WriteBytes(planted + "/libsndfile.so", "planted");
    const fs::path previous = fs::current_path();
    fs::current_path(planted);
    const std::vector<std::string> candidates = LibSndFileLoader::LibraryCandidates();
    fs::current_path(previous);
    for (const std::string& candidate : candidates)
    {
        const bool absolute = !candidate.empty() && candidate.front() == '/';
        const bool byName = candidate.find('/') == std::string::npos;
        EXPECT_TRUE(absolute || byName) << candidate;
        EXPECT_NE(candidate, "libsndfile.so") << "resolved against the current folder";
    }
}

TEST_F(LibSndFileLoaderTest, InstanceIsOneBindingOfTheSharedCopy)
{
    std::vector<LibSndFileLoader*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = &LibSndFileLoader::Instance(); });
    for (std::thread& t : threads)
        t.join();
    for (LibSndFileLoader* loader : seen)
        EXPECT_EQ(loader, seen.front());
    EXPECT_EQ(seen.front()->GetLibraryPath(), SharedCopyPath());
    EXPECT_EQ(BoundCount(*seen.front()), 13);
}
