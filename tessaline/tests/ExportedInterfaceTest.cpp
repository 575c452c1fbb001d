// libtessaline.so as a client meets it: loaded with dlopen, bound by the
// eleven plain names, and listened to through Tessaline::IParseListener.

#include <tessaline/Tessaline.h>

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

using Tessaline::IParseListener;
using Tessaline::ParserImpl;

// Present in sanitizer builds only.
extern "C" int __lsan_do_recoverable_leak_check() __attribute__((weak));

namespace
{
const std::string kDataDir = ORVELLA_TEST_DATA_DIR;
using Events = std::vector<std::string>;

/** The library, opened once for the whole test program, with its eleven entries. */
struct Library
{
    Library()
    {
        handle = ::dlopen(TESSALINE_LIBRARY_PATH, RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            throw std::runtime_error(std::string("dlopen failed: ") + ::dlerror());
        bind(create, "create");
        bind(destroy, "destroy");
        bind(addListener, "addListener");
        bind(removeListener, "removeListener");
        bind(clear, "clear");
        bind(parseFile, "parseFile");
        bind(getOriginalDirectory, "getOriginalDirectory");
        bind(getErrorCount, "getErrorCount");
        bind(getWarningCount, "getWarningCount");
        bind(getIncludeFiles, "getIncludeFiles");
        bind(getDefines, "getDefines");
    }

    template <class F>
    void bind(F*& function, const char* name)
    {
        function = reinterpret_cast<F*>(::dlsym(handle, name));
        if (function == nullptr)
            throw std::runtime_error(std::string("missing export ") + name);
    }

    void* handle = nullptr;
    decltype(::create)* create = nullptr;
    decltype(::destroy)* destroy = nullptr;
    decltype(::addListener)* addListener = nullptr;
    decltype(::removeListener)* removeListener = nullptr;
    decltype(::clear)* clear = nullptr;
    decltype(::parseFile)* parseFile = nullptr;
    decltype(::getOriginalDirectory)* getOriginalDirectory = nullptr;
    decltype(::getErrorCount)* getErrorCount = nullptr;
    decltype(::getWarningCount)* getWarningCount = nullptr;
    decltype(::getIncludeFiles)* getIncludeFiles = nullptr;
    decltype(::getDefines)* getDefines = nullptr;
};

Library& Lib()
{
    static Library library;
    return library;
}

/** Records every call as a line of text and checks the NUL after each text. */
class RecordingListener : public IParseListener
{
public:
    void onBegin() override { record("begin"); }
    void onEnd() override { record("end"); }
    void onHeader(const char* text, uint64_t length) override { record("<" + take(text, length) + ">"); }
    void onError(const char* text, uint64_t length) override { record("error: " + take(text, length)); }
    void onWarning(const char* text, uint64_t length) override { record("warning: " + take(text, length)); }
    void onOpcode(const char* name, uint64_t nameLength, const char* value, uint64_t valueLength) override
    {
        record(take(name, nameLength) + "=[" + take(value, valueLength) + "]");
    }

    int count(const std::string& event) const
    {
        return static_cast<int>(std::count(events.begin(), events.end(), event));
    }

    Events events;
    /** Runs after each event is recorded, to act from inside the parse. */
    std::function<void(const std::string&)> reaction;

private:
    static std::string take(const char* text, uint64_t length)
    {
        EXPECT_EQ(text[length], '\0');
        return std::string(text, length);
    }

    void record(const std::string& event)
    {
        events.push_back(event);
        if (reaction)
            reaction(event);
    }
};

/** One instance per test, destroyed at the end. */
class ExportedInterfaceTest : public testing::Test
{
protected:
    void SetUp() override
    {
        handle = Lib().create();
        ASSERT_NE(handle, nullptr);
        Lib().addListener(handle, &listener);
    }
    void TearDown() override { Lib().destroy(handle); }

    void parse(const std::string& path)
    {
        listener.events.clear();
        Lib().parseFile(handle, path.c_str());
    }

    std::vector<std::string> includeFiles()
    {
        std::vector<char> buffer(Tessaline::kIncludeFilesBufferSize, 0);
        Lib().getIncludeFiles(handle, buffer.data());
        uint64_t count = 0;
        std::memcpy(&count, buffer.data() + Tessaline::kIncludeFilesCountOffset, sizeof count);
        std::vector<std::string> files;
        for (uint64_t i = 0; i < count; ++i)
            files.emplace_back(buffer.data() + i * Tessaline::kIncludeFileRecordSize);
        std::sort(files.begin(), files.end());
        return files;
    }

    /** name -> value records, and the count stored after them. */
    std::vector<std::pair<std::string, std::string>> defines(uint64_t* count = nullptr)
    {
        std::vector<char> buffer(Tessaline::kDefinesBufferSize, 0);
        Lib().getDefines(handle, buffer.data());
        uint64_t stored = 0;
        std::memcpy(&stored, buffer.data() + Tessaline::kDefinesCountOffset, sizeof stored);
        if (count != nullptr)
            *count = stored;
        std::vector<std::pair<std::string, std::string>> records;
        for (uint64_t i = 0; i < stored; ++i)
        {
            const char* record = buffer.data() + i * Tessaline::kDefineRecordSize;
            records.emplace_back(record, record + Tessaline::kDefineValueOffset);
        }
        std::sort(records.begin(), records.end());
        return records;
    }

    std::string originalDirectory()
    {
        char buffer[Tessaline::kOriginalDirectoryBufferSize] = {};
        Lib().getOriginalDirectory(handle, buffer);
        return buffer;
    }

    ParserImpl* handle = nullptr;
    RecordingListener listener;
};

std::string WriteScratch(const std::string& name, const std::string& text)
{
    const std::string path = testsupport::FreshScratchFolder("exports-" + name) + "/" + name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}
} // namespace

TEST_F(ExportedInterfaceTest, HeadersOpcodesAndValuesComeInFileOrder)
{
    parse(kDataDir + "/order.sfz");
    const Events expected = {"begin",
                             "<control>",
                             "default_path=[samples/]",
                             "<global>",
                             "volume=[-6]",
                             "ampeg_release=[0.5]",
                             "<group>",
                             "lovel=[1]",
                             "hivel=[100]",
                             "<region>",
                             "sample=[piano c4.wav]",
                             "key=[60]",
                             "pitch_keycenter=[c4]",
                             "<region>",
                             "sample=[piano d4.wav]",
                             "key=[62]",
                             "tune=[  5]",
                             "end"};
    EXPECT_EQ(listener.events, expected);
    EXPECT_EQ(Lib().getErrorCount(handle), 0u);
    EXPECT_EQ(Lib().getWarningCount(handle), 0u);
    EXPECT_EQ(originalDirectory(), kDataDir);
    EXPECT_EQ(includeFiles(), (std::vector<std::string>{kDataDir + "/order.sfz"}));
    EXPECT_EQ(defines(), (std::vector<std::pair<std::string, std::string>>{{"VEL", "100"}}));
}

TEST_F(ExportedInterfaceTest, ThreeHundredDefinesGive256Records)
{
    parse(kDataDir + "/defines300.sfz");
    uint64_t count = 0;
    const auto records = defines(&count);
    EXPECT_EQ(count, 256u);
    std::set<std::string> names;
    for (const auto& [name, value] : records)
    {
        // Names without the "$", values as written: $v17 holds 17.
        ASSERT_EQ(name.rfind('v', 0), 0u) << name;
        EXPECT_EQ(name.substr(1), value);
        names.insert(name);
    }
    EXPECT_EQ(names.size(), 256u);
    EXPECT_EQ(listener.count("sample=[1.wav]"), 1);
}

TEST_F(ExportedInterfaceTest, LongTextsAreCutAfter255BytesAndNothingBeyondTheNulIsWritten)
{
    const std::string value(300, 'x');
    const std::string path = WriteScratch("long.sfz", "#define $long " + value + "\n");
    parse(path);
    std::vector<char> buffer(Tessaline::kDefinesBufferSize, '#');
    Lib().getDefines(handle, buffer.data());
    const char* valueField = buffer.data() + Tessaline::kDefineValueOffset;
    EXPECT_EQ(std::string(valueField), std::string(255, 'x'));
    EXPECT_EQ(std::string(buffer.data()), "long");
    EXPECT_EQ(buffer[5], '#');                            // after the name's NUL
    EXPECT_EQ(buffer[Tessaline::kDefineRecordSize], '#'); // the second record
    uint64_t count = 0;
    std::memcpy(&count, buffer.data() + Tessaline::kDefinesCountOffset, sizeof count);
    EXPECT_EQ(count, 1u);
}

TEST_F(ExportedInterfaceTest, SelfIncludeStopsAtTheDepthLimit)
{
    parse(kDataDir + "/self_include.sfz");
    EXPECT_EQ(listener.count("sample=[self.wav]"), 32);
    EXPECT_EQ(listener.count("error: Exceeded maximum include depth (32)"), 1);
    EXPECT_EQ(Lib().getErrorCount(handle), 1u);
    EXPECT_EQ(includeFiles(), (std::vector<std::string>{kDataDir + "/self_include.sfz"}));
}

TEST_F(ExportedInterfaceTest, IncludingItselfTwiceIsCutOffCheaply)
{
    // Without the cut-off this reads the file about 2^32 times. Below the
    // limit, each second #include stops at once with the same error.
    parse(kDataDir + "/self_include_twice.sfz");
    EXPECT_EQ(listener.count("sample=[twice.wav]"), 32);
    EXPECT_EQ(listener.count("error: Exceeded maximum include depth (32)"), 33);
    EXPECT_EQ(Lib().getErrorCount(handle), 33u);
}

TEST_F(ExportedInterfaceTest, EmptyPathGivesOneOpenError)
{
    parse("");
    EXPECT_EQ(listener.events, (Events{"begin", "error: Cannot open file for reading: ", "end"}));
    EXPECT_EQ(Lib().getErrorCount(handle), 1u);
    EXPECT_TRUE(includeFiles().empty());
    EXPECT_EQ(originalDirectory(), "");
}

TEST_F(ExportedInterfaceTest, RunawayDefinitionsEndWithErrors)
{
    parse(kDataDir + "/define_cycle.sfz");
    EXPECT_EQ(Lib().getErrorCount(handle), 3u);
    EXPECT_EQ(listener.count("sample=[fine.wav]"), 1);
    EXPECT_EQ(listener.events.back(), "end");
}

TEST_F(ExportedInterfaceTest, IncludedFilesAreListedOnceAndResolvedFromTheRoot)
{
    const std::string folder = kDataDir + "/includes";
    parse(folder + "/root.sfz");
    EXPECT_EQ(includeFiles(),
              (std::vector<std::string>{folder + "/root.sfz", folder + "/sub/x.sfz", folder + "/y.sfz"}));
    EXPECT_EQ(listener.count("from=[y]"), 2);
    EXPECT_EQ(listener.count("from=[wrong_folder]"), 0);
    EXPECT_EQ(listener.count("sample=[after.wav]"), 1);
    EXPECT_EQ(Lib().getErrorCount(handle), 1u);

    // The next relative root is found in the folder of this one, clear or not.
    Lib().clear(handle);
    parse("y.sfz");
    EXPECT_EQ(listener.events, (Events{"begin", "<region>", "from=[y]", "end"}));
}

TEST_F(ExportedInterfaceTest, ClearDropsTheResultsButNotTheDirectory)
{
    parse(kDataDir + "/broken.sfz");
    EXPECT_GT(Lib().getErrorCount(handle), 0u);
    EXPECT_GT(Lib().getWarningCount(handle), 0u);
    Lib().clear(handle);
    EXPECT_EQ(Lib().getErrorCount(handle), 0u);
    EXPECT_EQ(Lib().getWarningCount(handle), 0u);
    EXPECT_TRUE(includeFiles().empty());
    uint64_t count = 99;
    EXPECT_TRUE(defines(&count).empty());
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(originalDirectory(), kDataDir);
}

TEST_F(ExportedInterfaceTest, ListenerAddedTwiceHearsOnceAndNothingAfterRemoval)
{
    RecordingListener second;
    Lib().addListener(handle, &second);
    Lib().addListener(handle, &second);
    Lib().addListener(handle, nullptr);
    parse(kDataDir + "/self_include.sfz");
    EXPECT_EQ(second.count("sample=[self.wav]"), 32);
    EXPECT_EQ(second.count("begin"), 1);
    Lib().removeListener(handle, &second);
    Lib().removeListener(handle, &second);
    second.events.clear();
    parse(kDataDir + "/order.sfz");
    EXPECT_TRUE(second.events.empty());
    EXPECT_FALSE(listener.events.empty());
}

TEST_F(ExportedInterfaceTest, NoListenerStillCounts)
{
    Lib().removeListener(handle, &listener);
    parse(kDataDir + "/broken.sfz");
    EXPECT_TRUE(listener.events.empty());
    EXPECT_EQ(Lib().getErrorCount(handle), 8u);
    EXPECT_EQ(Lib().getWarningCount(handle), 2u);
}

TEST_F(ExportedInterfaceTest, StaleHandlesAreRefused)
{
    parse(kDataDir + "/broken.sfz");
    ParserImpl* first = handle;
    handle = Lib().create(); // the first handle is stale from here on
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(Lib().getErrorCount(first), 0u);
    EXPECT_EQ(Lib().getWarningCount(first), 0u);
    listener.events.clear();
    Lib().parseFile(first, (kDataDir + "/order.sfz").c_str());
    EXPECT_TRUE(listener.events.empty());
    std::vector<char> buffer(Tessaline::kDefinesBufferSize, '#');
    Lib().getDefines(first, buffer.data());
    Lib().getIncludeFiles(first, buffer.data());
    Lib().getOriginalDirectory(first, buffer.data());
    EXPECT_TRUE(std::all_of(buffer.begin(), buffer.end(), [](char c) { return c == '#'; }));
    Lib().destroy(first); // refused: the current instance stays

    Lib().addListener(handle, &listener);
    parse(kDataDir + "/order.sfz");
    EXPECT_FALSE(listener.events.empty());

    Lib().destroy(handle);
    EXPECT_EQ(Lib().getErrorCount(handle), 0u);
    listener.events.clear();
    Lib().parseFile(handle, (kDataDir + "/order.sfz").c_str());
    EXPECT_TRUE(listener.events.empty());
    Lib().parseFile(nullptr, "");
    EXPECT_EQ(Lib().getErrorCount(nullptr), 0u);
    handle = nullptr;
}

TEST_F(ExportedInterfaceTest, NoHandleIsGivenOutTwice)
{
    // Instances made and freed in turn often land at the same address; each
    // handle of a destroyed or replaced instance stays refused all the same.
    std::vector<ParserImpl*> earlier;
    for (int i = 0; i < 64; ++i)
    {
        earlier.push_back(handle);
        if (i % 2 == 0)
            Lib().destroy(handle);
        handle = Lib().create();
        ASSERT_NE(handle, nullptr);
        Lib().parseFile(handle, (kDataDir + "/broken.sfz").c_str());
        ASSERT_EQ(Lib().getErrorCount(handle), 8u);
        for (ParserImpl* old : earlier)
        {
            ASSERT_NE(old, handle);
            ASSERT_EQ(Lib().getErrorCount(old), 0u);
        }
    }
}

TEST_F(ExportedInterfaceTest, ASecondCreateFreesTheFirstInstance)
{
    if (__lsan_do_recoverable_leak_check == nullptr)
        GTEST_SKIP() << "needs the leak checker of a sanitizer build";
    for (int i = 0; i < 3; ++i)
    {
        handle = Lib().create();
        ASSERT_NE(handle, nullptr);
    }
    // The instances replaced above are unreachable now: any still allocated is a leak.
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
}

TEST_F(ExportedInterfaceTest, NoExceptionCrossesTheInterface)
{
    listener.reaction = [](const std::string& event) {
        if (event == "<global>")
            throw std::runtime_error("thrown by a listener");
    };
    parse(kDataDir + "/order.sfz");
    // The parse ended where the listener threw; the library stays usable.
    EXPECT_EQ(listener.events.back(), "<global>");
    listener.reaction = nullptr;
    parse(kDataDir + "/order.sfz");
    EXPECT_EQ(listener.events.back(), "end");
    EXPECT_EQ(includeFiles(), (std::vector<std::string>{kDataDir + "/order.sfz"}));
}

TEST_F(ExportedInterfaceTest, CallsFromInsideAListenerAreSafe)
{
    RecordingListener late;
    listener.reaction = [&](const std::string& event) {
        if (event != "<global>")
            return;
        // Changing the instance while it delivers is refused...
        Lib().addListener(handle, &late);
        Lib().removeListener(handle, &listener);
        Lib().clear(handle);
        Lib().parseFile(handle, (kDataDir + "/self_include.sfz").c_str());
        // ...reading it is fine.
        EXPECT_EQ(Lib().getErrorCount(handle), 0u);
    };
    parse(kDataDir + "/order.sfz");
    EXPECT_EQ(listener.events.back(), "end");
    EXPECT_EQ(listener.count("<region>"), 2);
    EXPECT_TRUE(late.events.empty());
    EXPECT_EQ(includeFiles(), (std::vector<std::string>{kDataDir + "/order.sfz"}));
}

TEST_F(ExportedInterfaceTest, DestroyFromInsideAListenerEndsDeliveryAndFreesLater)
{
    listener.reaction = [&](const std::string& event) {
        if (event == "<global>")
            Lib().destroy(handle);
    };
    parse(kDataDir + "/order.sfz");
    EXPECT_EQ(listener.events.back(), "<global>");
    EXPECT_EQ(Lib().getErrorCount(handle), 0u);
    // A new instance works at once; the destroyed one was freed after its parse.
    handle = Lib().create();
    ASSERT_NE(handle, nullptr);
    listener.reaction = nullptr;
    Lib().addListener(handle, &listener);
    parse(kDataDir + "/order.sfz");
    EXPECT_EQ(listener.events.back(), "end");
}

TEST_F(ExportedInterfaceTest, CreateFromInsideAListenerReplacesTheParsingInstance)
{
    ParserImpl* replacement = nullptr;
    listener.reaction = [&](const std::string& event) {
        if (event == "<global>" && replacement == nullptr)
            replacement = Lib().create();
    };
    parse(kDataDir + "/order.sfz");
    ASSERT_NE(replacement, nullptr);
    EXPECT_EQ(listener.events.back(), "<global>");
    EXPECT_EQ(Lib().getErrorCount(handle), 0u); // the old handle is refused
    handle = replacement;
    listener.reaction = nullptr;
    Lib().addListener(handle, &listener);
    parse(kDataDir + "/order.sfz");
    EXPECT_EQ(listener.events.back(), "end");
}

TEST_F(ExportedInterfaceTest, CreateWithoutAWorkingDirectoryMakesNoInstance)
{
    // A working directory that has been removed cannot be read back.
    const std::filesystem::path previous = std::filesystem::current_path();
    const std::string gone = testsupport::FreshScratchFolder("removed-cwd");
    std::filesystem::current_path(gone);
    std::filesystem::remove(gone);
    ParserImpl* made = Lib().create();
    std::filesystem::current_path(previous);
    EXPECT_EQ(made, nullptr);
    // The instance made before stays current.
    parse(kDataDir + "/order.sfz");
    EXPECT_EQ(listener.events.back(), "end");
}

TEST(ExportedInterfaceCreate, StartsFromTheWorkingDirectory)
{
    ParserImpl* handle = Lib().create();
    ASSERT_NE(handle, nullptr);
    char buffer[Tessaline::kOriginalDirectoryBufferSize] = {};
    Lib().getOriginalDirectory(handle, buffer);
    const std::string cwd = std::filesystem::current_path().string();
    if (cwd.size() <= Tessaline::kMaxBufferText)
    {
        EXPECT_EQ(std::string(buffer), cwd);
    }
    EXPECT_EQ(Lib().getErrorCount(handle), 0u);
    Lib().destroy(handle);
}
