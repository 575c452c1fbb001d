// The microtuning client against a stand-in master library (built next to
// this test as libMTS.so) and without any master library.

#include "MTSClient.h"

#include "../../../basictools/tests/ScratchFolder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

using namespace Quilvane::mtsesp;
namespace fs = std::filesystem;

namespace
{
/** Deregisters and deletes a client when the test ends. */
struct ClientDeleter
{
    void operator()(MTSClient* client) const { MTS_DeregisterClient(client); }
};
using ClientPtr = std::unique_ptr<MTSClient, ClientDeleter>;

/** The controls of one loaded copy of the stand-in master. */
struct FakeMaster
{
    explicit FakeMaster(const std::string& path) : handle(::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL))
    {
        if (handle == nullptr)
            return;
        setPresent = Bind<void (*)(bool)>("FakeMaster_SetPresent");
        clientCount = Bind<int (*)()>("FakeMaster_ClientCount");
        setFrequency = Bind<void (*)(int, double)>("FakeMaster_SetFrequency");
        setChannelFrequency = Bind<void (*)(int, int, double)>("FakeMaster_SetChannelFrequency");
        useChannel = Bind<void (*)(int, bool)>("FakeMaster_UseChannel");
        setFiltered = Bind<void (*)(int, bool)>("FakeMaster_SetFiltered");
        setChannelFiltered = Bind<void (*)(int, int, bool)>("FakeMaster_SetChannelFiltered");
        reset = Bind<void (*)()>("FakeMaster_Reset");
        reset();
    }
    ~FakeMaster()
    {
        if (handle != nullptr)
            ::dlclose(handle);
    }
    template <class F>
    F Bind(const char* name)
    {
        return reinterpret_cast<F>(::dlsym(handle, name));
    }

    void* handle;
    void (*setPresent)(bool) = nullptr;
    int (*clientCount)() = nullptr;
    void (*setFrequency)(int, double) = nullptr;
    void (*setChannelFrequency)(int, int, double) = nullptr;
    void (*useChannel)(int, bool) = nullptr;
    void (*setFiltered)(int, bool) = nullptr;
    void (*setChannelFiltered)(int, int, bool) = nullptr;
    void (*reset)() = nullptr;
};

double EqualTempered(int note)
{
    return 440.0 * std::exp2((note - 69) / 12.0);
}

/** True when a master library is installed where the default search looks
    first; tests of the default search then cannot control what it finds. */
bool SystemMasterInstalled()
{
    return fs::exists("/usr/local/lib/libMTS.so") || fs::exists("/usr/lib/libMTS.so");
}

/** Points HOME at a folder for the duration of a test. */
class HomeOverride
{
public:
    explicit HomeOverride(const std::string& home)
    {
        if (const char* old = std::getenv("HOME"))
            mOld = old;
        ::setenv("HOME", home.c_str(), 1);
    }
    ~HomeOverride() { ::setenv("HOME", mOld.c_str(), 1); }

private:
    std::string mOld;
};
} // namespace

TEST(MTSClientWithoutMaster, AnswersNoMasterAndRetunesNothing)
{
    // No file, a relative name (never looked up in the current folder or the
    // loader's path), and a real library that is no master library.
    for (const std::string& path :
         {std::string("/nonexistent/libMTS.so"), std::string("libMTS.so"), std::string("libm.so.6"), std::string("")})
    {
        ClientPtr client(MTS_RegisterClientWithLibrary(path));
        ASSERT_NE(client, nullptr);
        EXPECT_FALSE(MTS_HasMaster(client.get())) << path;
        EXPECT_EQ(MTS_GetLibraryPath(client.get()), "") << path;
        for (int note : {0, 60, 127})
        {
            EXPECT_FALSE(MTS_ShouldFilterNote(client.get(), static_cast<char>(note), 0));
            EXPECT_EQ(MTS_RetuningInSemitones(client.get(), static_cast<char>(note), 0), 0.0);
        }
    }
    EXPECT_FALSE(MTS_HasMaster(nullptr));
    EXPECT_EQ(MTS_RetuningInSemitones(nullptr, 60, 0), 0.0);
    MTS_DeregisterClient(nullptr);
}

TEST(MTSClientWithoutMaster, ALibraryWithoutTheMasterFunctionsIsNotKept)
{
    Dl_info info{};
    // The C library's own file: loadable, but no master library.
    ASSERT_NE(::dladdr(reinterpret_cast<void*>(&::getpid), &info), 0);
    ClientPtr client(MTS_RegisterClientWithLibrary(fs::canonical(info.dli_fname).string()));
    EXPECT_EQ(MTS_GetLibraryPath(client.get()), "");
    EXPECT_FALSE(MTS_HasMaster(client.get()));
}

class MTSClientWithFakeMaster : public ::testing::Test
{
protected:
    FakeMaster master{FAKE_MTS_MASTER_PATH};
};

TEST_F(MTSClientWithFakeMaster, RegistersAndDeregistersWithTheLibrary)
{
    ASSERT_NE(master.handle, nullptr) << ::dlerror();
    const int before = master.clientCount();
    {
        ClientPtr first(MTS_RegisterClientWithLibrary(FAKE_MTS_MASTER_PATH));
        EXPECT_EQ(MTS_GetLibraryPath(first.get()), FAKE_MTS_MASTER_PATH);
        EXPECT_EQ(master.clientCount(), before + 1);
        ClientPtr second(MTS_RegisterClientWithLibrary(FAKE_MTS_MASTER_PATH));
        EXPECT_EQ(master.clientCount(), before + 2);
    }
    EXPECT_EQ(master.clientCount(), before);
}

TEST_F(MTSClientWithFakeMaster, LibraryWithoutMasterRetunesNothing)
{
    ASSERT_NE(master.handle, nullptr);
    master.setFrequency(60, EqualTempered(61));
    master.setFiltered(60, true);
    ClientPtr client(MTS_RegisterClientWithLibrary(FAKE_MTS_MASTER_PATH));
    EXPECT_FALSE(MTS_HasMaster(client.get()));
    EXPECT_EQ(MTS_RetuningInSemitones(client.get(), 60, 0), 0.0);
    EXPECT_FALSE(MTS_ShouldFilterNote(client.get(), 60, 0));
}

TEST_F(MTSClientWithFakeMaster, RetuningFollowsTheMastersTable)
{
    ASSERT_NE(master.handle, nullptr);
    ClientPtr client(MTS_RegisterClientWithLibrary(FAKE_MTS_MASTER_PATH));
    master.setPresent(true);
    EXPECT_TRUE(MTS_HasMaster(client.get()));

    struct Case
    {
        int note;
        double semitones;
    };
    const Case cases[] = {{126, 3.5}, {60, 0.5}, {69, -0.25}, {0, 12.0}, {127, -1.0}, {64, 0.0}};
    for (const Case& c : cases)
        master.setFrequency(c.note, EqualTempered(c.note) * std::exp2(c.semitones / 12.0));
    for (const Case& c : cases)
    {
        EXPECT_NEAR(MTS_RetuningInSemitones(client.get(), static_cast<char>(c.note), 0), c.semitones, 1e-9)
            << "note " << c.note;
        // Without a channel the common table holds as well.
        EXPECT_NEAR(MTS_RetuningInSemitones(client.get(), static_cast<char>(c.note), -1), c.semitones, 1e-9);
    }
    // A note outside MIDI (a negative char) is not looked up.
    EXPECT_EQ(MTS_RetuningInSemitones(client.get(), static_cast<char>(-3), 0), 0.0);

    // Entries that are no frequency retune nothing instead of giving NaN.
    master.setFrequency(10, 0.0);
    master.setFrequency(11, -5.0);
    master.setFrequency(12, NAN);
    for (int note : {10, 11, 12})
        EXPECT_EQ(MTS_RetuningInSemitones(client.get(), static_cast<char>(note), 0), 0.0) << note;

    // The master going away stops the retuning at once.
    master.setPresent(false);
    EXPECT_EQ(MTS_RetuningInSemitones(client.get(), 60, 0), 0.0);
}

TEST_F(MTSClientWithFakeMaster, ChannelsWithTablesOfTheirOwn)
{
    ASSERT_NE(master.handle, nullptr);
    ClientPtr client(MTS_RegisterClientWithLibrary(FAKE_MTS_MASTER_PATH));
    master.setPresent(true);
    master.setFrequency(60, EqualTempered(60) * std::exp2(1.0 / 12.0));
    master.setChannelFrequency(3, 60, EqualTempered(60) * std::exp2(-2.0 / 12.0));
    master.setChannelFiltered(3, 61, true);
    master.setFiltered(62, true);

    // Channel 3's own table counts only while the master uses it.
    EXPECT_NEAR(MTS_RetuningInSemitones(client.get(), 60, 3), 1.0, 1e-9);
    master.useChannel(3, true);
    EXPECT_NEAR(MTS_RetuningInSemitones(client.get(), 60, 3), -2.0, 1e-9);
    EXPECT_NEAR(MTS_RetuningInSemitones(client.get(), 60, 4), 1.0, 1e-9);
    EXPECT_NEAR(MTS_RetuningInSemitones(client.get(), 60, -1), 1.0, 1e-9);

    struct Case
    {
        int note;
        int channel;
        bool filtered;
    };
    const Case cases[] = {{61, 3, true}, {62, 3, false}, {61, 4, false}, {62, 4, true}, {62, -1, true}, {60, 0, false}};
    for (const Case& c : cases)
        EXPECT_EQ(MTS_ShouldFilterNote(client.get(), static_cast<char>(c.note), static_cast<char>(c.channel)),
                  c.filtered)
            << "note " << c.note << " channel " << c.channel;
}

TEST(MTSClientSearch, FindsTheLibraryUnderHomeButNeverInTheCurrentFolder)
{
    if (SystemMasterInstalled())
        GTEST_SKIP() << "a master library is installed system-wide";
    const std::string home = testsupport::FreshScratchFolder("home");
    const std::string work = testsupport::FreshScratchFolder("work");
    const HomeOverride homeOverride(home);

    // A library in the current folder is ignored.
    fs::copy_file(FAKE_MTS_MASTER_PATH, work + "/libMTS.so");
    const fs::path oldFolder = fs::current_path();
    fs::current_path(work);
    {
        ClientPtr client(MTS_RegisterClient());
        EXPECT_EQ(MTS_GetLibraryPath(client.get()), "");
        EXPECT_FALSE(MTS_HasMaster(client.get()));
    }
    fs::current_path(oldFolder);

    // One under $HOME/.local/lib is bound.
    fs::create_directories(home + "/.local/lib");
    const std::string installed = home + "/.local/lib/libMTS.so";
    fs::copy_file(FAKE_MTS_MASTER_PATH, installed);
    const auto paths = MTS_DefaultLibraryPaths();
    ASSERT_EQ(paths.size(), 3u);
    EXPECT_EQ(paths[0], "/usr/local/lib/libMTS.so");
    EXPECT_EQ(paths[1], "/usr/lib/libMTS.so");
    EXPECT_EQ(paths[2], installed);

    FakeMaster master(installed);
    ASSERT_NE(master.handle, nullptr);
    ClientPtr client(MTS_RegisterClient());
    EXPECT_EQ(MTS_GetLibraryPath(client.get()), installed);
    EXPECT_EQ(master.clientCount(), 1);
    master.setPresent(true);
    EXPECT_TRUE(MTS_HasMaster(client.get()));
    client.reset();
    EXPECT_EQ(master.clientCount(), 0);
}

TEST(MTSClientSearch, NoHomeFolderMeansOnlyTheSystemFolders)
{
    const std::string old = std::getenv("HOME") != nullptr ? std::getenv("HOME") : "";
    ::unsetenv("HOME");
    EXPECT_EQ(MTS_DefaultLibraryPaths().size(), 2u);
    ::setenv("HOME", "relative/home", 1);
    EXPECT_EQ(MTS_DefaultLibraryPaths().size(), 2u);
    ::setenv("HOME", old.c_str(), 1);
}
