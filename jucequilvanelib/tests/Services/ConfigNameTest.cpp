// The name rule of text dialogs: its order of checks and its messages.

#include "Utils/ConfigName.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using Quilvane::JuceQuilvaneLib::GetValidNameCharacters;
using Quilvane::JuceQuilvaneLib::IsValidConfigName;

const std::string kLength32 = "The name's length cannot exceed 32 characters";
const std::string kEmpty = "Please enter a name for this config";
const std::string kCharacters = "Please use alphanumeric characters or any of ' _-.&(){}[]'";
const std::string kDots = "The name cannot be \".\" or \"..\"";

TEST(ConfigName, NamesAreCheckedForLengthThenEmptinessThenCharacters)
{
    struct Case
    {
        std::string name;
        int maxLength;
        std::string message; // empty: valid
    };
    const Case cases[] = {
        {"My Preset", 32, ""},
        {"Pad (soft) [v2] {x} & 'friends' _-.", 40, ""},
        {std::string(32, 'a'), 32, ""},
        {std::string(33, 'a'), 32, kLength32},
        {"a/b", 32, kCharacters},
        {"a:b", 32, kCharacters},
        {"a!", 32, kCharacters},
        {"tab\there", 32, kCharacters},
        {"caf\xc3\xa9", 32, kCharacters},
        {"", 32, kEmpty},
        {"", 0, kEmpty},
        // Length first: a long name of bad characters gets the length message.
        {"////", 3, "The name's length cannot exceed 3 characters"},
        {"", -1, "The name's length cannot exceed -1 characters"},
        // Names become file names.
        {".", 32, kDots},
        {"..", 32, kDots},
        {"...", 32, ""},
        {".hidden", 32, ""},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE("name: [" + c.name + "] max " + std::to_string(c.maxLength));
        std::string message = "unchanged";
        EXPECT_EQ(c.message.empty(), IsValidConfigName(c.name, c.maxLength, message));
        EXPECT_EQ(c.message.empty() ? "unchanged" : c.message, message);
    }
}

TEST(ConfigName, TheNameCharactersAreTheSeventyFourOfTheRule)
{
    const std::string& characters = GetValidNameCharacters();
    EXPECT_EQ(74u, characters.size());
    std::string message;
    EXPECT_TRUE(IsValidConfigName(characters, 74, message)) << message;
    for (int byte = 1; byte < 256; ++byte)
    {
        const std::string name(1, static_cast<char>(byte));
        const bool allowed = characters.find(static_cast<char>(byte)) != std::string::npos && name != ".";
        EXPECT_EQ(allowed, IsValidConfigName(name, 1, message)) << byte;
    }
}
} // namespace
