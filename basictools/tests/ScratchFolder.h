#pragma once
// A scratch folder for one test process: a fresh mkdtemp folder under
// $ORVELLA_TEST_TMP when set, else under the system's temporary folder.
// Never the source tree or $HOME.

#include <cstdlib>
#include <filesystem>
#include <string>

namespace testsupport
{
/** The program's scratch root (created on first use), without a trailing "/". */
inline const std::string& ScratchRoot()
{
    static const std::string root = [] {
        // One folder per process: the test runner starts each test case as a
        // process of its own, several at a time.
        std::filesystem::path parent = std::filesystem::temp_directory_path();
        if (const char* fromEnv = std::getenv("ORVELLA_TEST_TMP"); fromEnv != nullptr && fromEnv[0] != '\0')
        {
            std::filesystem::create_directories(fromEnv);
            parent = fromEnv;
        }
        std::string pattern = (parent / "orvella-test-XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        return std::filesystem::canonical(pattern).string();
    }();
    return root;
}

/** A fresh, empty folder named `name` under the scratch root. */
inline std::string FreshScratchFolder(const std::string& name)
{
    const std::filesystem::path folder = std::filesystem::path(ScratchRoot()) / name;
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder.string();
}
} // namespace testsupport

namespace testsupport
{
/** A fresh folder with a short path, in the system's temporary folder: for
    local sockets, whose address holds a path of at most 107 bytes (the
    scratch root of a build tree is deeper than that allows). The caller
    removes it. */
inline std::string ShortScratchFolder()
{
    std::string pattern = "/tmp/orvella-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr)
        std::abort();
    return pattern;
}
} // namespace testsupport
