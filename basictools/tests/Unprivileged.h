#pragma once
// Tests of what folder permissions refuse (a write into a read-only folder, a
// removal inside one): root passes every permission check, so under root such
// a test runs once more as the unprivileged user "nobody", in a child of the
// test program (setpriv) with scratch, home and temporary folders that user
// owns, and the child's verdict is the test's.

#include "ExternalTool.h"

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace testsupport
{
struct UnprivilegedRun
{
    bool underRoot = false; // false: the caller runs the test itself
    int status = -1;        // the child's exit status
    std::string output;     // what the child printed
    std::string command;    // how it was started
};

/** Under root: runs the current test case again as the user nobody and answers
    what it did; otherwise answers underRoot false. */
inline UnprivilegedRun RunCurrentTestUnprivileged()
{
    UnprivilegedRun run;
    if (::geteuid() != 0)
        return run;
    run.underRoot = true;
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    const std::string name = std::string(test->test_suite_name()) + "." + test->name();

    uid_t uid = 65534;
    gid_t gid = 65534;
    if (const passwd* nobody = ::getpwnam("nobody"))
    {
        uid = nobody->pw_uid;
        gid = nobody->pw_gid;
    }
    // The folder of the test's own scratch space (ORVELLA_TEST_TMP), which other
    // users can pass through; the child's folders inside it are the child's.
    const char* base = std::getenv("ORVELLA_TEST_TMP");
    std::filesystem::path parent =
        base != nullptr && base[0] != '\0' ? std::filesystem::path(base) : std::filesystem::temp_directory_path();
    std::filesystem::create_directories(parent);
    std::string folder = (parent / "unprivileged-XXXXXX").string();
    if (::mkdtemp(folder.data()) == nullptr)
    {
        run.output = "no scratch folder for the unprivileged run under " + parent.string();
        return run;
    }
    for (const char* inner : {"", "/scratch", "/home", "/tmp", "/scans"})
    {
        const std::string path = folder + inner;
        std::filesystem::create_directories(path);
        if (::chown(path.c_str(), uid, gid) != 0)
        {
            run.output = "cannot give " + path + " to the user nobody";
            return run;
        }
    }
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").string();
    run.command = "env ORVELLA_TEST_TMP=" + ShellQuote(folder + "/scratch") + " HOME=" + ShellQuote(folder + "/home") +
                  " TMPDIR=" + ShellQuote(folder + "/tmp") +
                  " ORVELLA_VST3HOST_SCAN_CACHE=" + ShellQuote(folder + "/scans") +
                  " XDG_DATA_HOME=" + ShellQuote(folder + "/home/.local/share") +
                  " setpriv --reuid=" + std::to_string(uid) + " --regid=" + std::to_string(gid) + " --clear-groups " +
                  ShellQuote(program) + " --gtest_filter=" + ShellQuote(name) + " 2>&1";
    std::string output;
    if (FILE* pipe = ::popen(run.command.c_str(), "r"))
    {
        char buffer[4096];
        std::size_t read = 0;
        while ((read = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, read);
        const int status = ::pclose(pipe);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    run.output = output;
    if (run.status == 0)
        std::filesystem::remove_all(folder);
    return run;
}
} // namespace testsupport

/** At the start of a test that needs permissions to bind it: under root the
    test runs as the user nobody instead (a child process) and passes only when
    that run passed; the build folder must be readable by other users. */
#define RUN_UNPRIVILEGED_UNDER_ROOT()                                                                                  \
    do                                                                                                                 \
    {                                                                                                                  \
        const ::testsupport::UnprivilegedRun unprivileged = ::testsupport::RunCurrentTestUnprivileged();               \
        if (unprivileged.underRoot)                                                                                    \
        {                                                                                                              \
            EXPECT_EQ(unprivileged.status, 0) << unprivileged.command << "\n" << unprivileged.output;                  \
            EXPECT_NE(unprivileged.output.find("[  PASSED  ] 1 test."), std::string::npos)                             \
                << unprivileged.command << "\n"                                                                        \
                << unprivileged.output;                                                                                \
            return;                                                                                                    \
        }                                                                                                              \
    } while (0)
