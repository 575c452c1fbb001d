// The temporary preset file that undo loads presets from: whatever the
// preset's name, the file is one plain file directly inside its folder.

#include "ParamTestSupport.h"

#include "Undo/TemporaryPresetFile.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;
namespace tpf = Quilvane::WrapperLib::TemporaryPresetFile;

const std::string kExtension = ".orvpreset";

struct NameCase
{
    std::string name;
    std::string expected; // empty: only the safety rules are checked
};

std::vector<NameCase> HostileNames()
{
    return {
        {"../x", "___x"},
        {"/abs", "_abs"},
        {"a/b", "a_b"},
        {"..", "Preset"},
        {".", "Preset"},
        {"", "Preset"},
        {"...", "Preset"},
        {"//", "Preset"},
        {"..\\..\\win", "___.._win"},
        {".hidden", "_hidden"},
        {"tab\tand\nnewline", "tab_and_newline"},
        {std::string("nul\0inside", 10), "nul_inside"},
        {"trailing   ", "trailing"},
        {"Warm Pad", "Warm Pad"},
        {"Caf\xc3\xa9 \xe2\x99\xaa", "Caf\xc3\xa9 \xe2\x99\xaa"},
        {std::string(5000, 'a'), ""},
        {std::string(300, '/') + "x", ""},
        {std::string(150, 'b') + std::string(100, '\xe2'), ""},
    };
}

bool IsValidUtf8(const std::string& text)
{
    for (std::size_t i = 0; i < text.size();)
    {
        const auto c = static_cast<unsigned char>(text[i]);
        const std::size_t length = c < 0x80 ? 1 : (c >> 5) == 0x6 ? 2 : (c >> 4) == 0xe ? 3 : (c >> 3) == 0x1e ? 4 : 0;
        if (length == 0 || i + length > text.size())
            return false;
        for (std::size_t k = 1; k < length; ++k)
            if ((static_cast<unsigned char>(text[i + k]) & 0xc0) != 0x80)
                return false;
        i += length;
    }
    return true;
}

TEST(UndoTemporaryPresetFileTest, NamesBecomeOneSafeComponent)
{
    for (const NameCase& c : HostileNames())
    {
        const std::string safe = tpf::SafeFileNameComponent(c.name, kExtension);
        SCOPED_TRACE(c.name.substr(0, 40));
        if (!c.expected.empty())
        {
            EXPECT_EQ(safe, c.expected);
        }
        EXPECT_FALSE(safe.empty());
        EXPECT_EQ(safe.find('/'), std::string::npos);
        EXPECT_EQ(safe.find('\0'), std::string::npos);
        EXPECT_NE(safe.front(), '.');
        EXPECT_LE(safe.size() + kExtension.size(), tpf::kMaxComponentBytes);
    }
}

TEST(UndoTemporaryPresetFileTest, LongUtf8NameIsCutAtACharacterBoundary)
{
    std::string name;
    for (int i = 0; i < 200; ++i)
        name += "\xe2\x99\xaa"; // three-byte character
    const std::string safe = tpf::SafeFileNameComponent(name, kExtension);
    EXPECT_TRUE(IsValidUtf8(safe));
    EXPECT_EQ(safe.size() % 3, 0u);
    EXPECT_LE(safe.size() + kExtension.size(), tpf::kMaxComponentBytes);
}

TEST(UndoTemporaryPresetFileTest, WritesOnlyInsideTheFolder)
{
    const std::string root = testsupport::FreshScratchFolder("undo-tmp-" + std::to_string(::getpid()));
    const std::string folder = root + "/presets/tmp";
    for (const NameCase& c : HostileNames())
    {
        SCOPED_TRACE(c.name.substr(0, 40));
        std::string path;
        const std::string content = "content of " + c.name.substr(0, 20);
        ASSERT_TRUE(tpf::Write(folder, c.name, kExtension, content, path));
        EXPECT_EQ(fs::path(path).parent_path(), fs::path(folder));
        EXPECT_TRUE(fs::is_regular_file(path));
        std::ifstream in(path, std::ios::binary);
        std::stringstream read;
        read << in.rdbuf();
        EXPECT_EQ(read.str(), content);
    }
    // Nothing but the folder appeared next to it or above it.
    std::vector<std::string> entries;
    for (const auto& entry : fs::recursive_directory_iterator(root))
    {
        const std::string path = entry.path().string();
        if (path != folder && path.rfind(folder + "/", 0) != 0)
            entries.push_back(path);
    }
    EXPECT_EQ(entries, std::vector<std::string>{root + "/presets"});
}

TEST(UndoTemporaryPresetFileTest, LinkOfTheSameNameIsReplacedNotFollowed)
{
    const std::string root = testsupport::FreshScratchFolder("undo-link-" + std::to_string(::getpid()));
    const std::string folder = root + "/tmp";
    fs::create_directories(folder);
    const std::string outside = root + "/outside.txt";
    std::ofstream(outside) << "keep";
    fs::create_symlink(outside, folder + "/Pad" + kExtension);

    std::string path;
    ASSERT_TRUE(tpf::Write(folder, "Pad", kExtension, "new", path));
    EXPECT_FALSE(fs::is_symlink(path));
    std::ifstream in(outside);
    std::string kept;
    in >> kept;
    EXPECT_EQ(kept, "keep");
}

TEST(UndoTemporaryPresetFileTest, UnwritableFolderFails)
{
    const std::string root = testsupport::FreshScratchFolder("undo-fail-" + std::to_string(::getpid()));
    std::ofstream(root + "/file") << "x";
    std::string path;
    EXPECT_FALSE(tpf::Write(root + "/file/sub", "Pad", kExtension, "new", path));
}
} // namespace
