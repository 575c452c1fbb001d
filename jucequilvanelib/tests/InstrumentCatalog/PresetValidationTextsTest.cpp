// The issue and fix texts of the preset validation, by code.

#include "InstrumentCatalog/PresetValidationTexts.h"

#include <gtest/gtest.h>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
TEST(PresetValidationTextTables, CodesWithAndWithoutText)
{
    EXPECT_EQ(PresetValidationTexts::IssueTexts().size(), 47u);
    for (int code = -2; code <= 50; ++code)
        EXPECT_EQ(PresetValidationTexts::GetIssueText(code).has_value(), code >= 0 && code <= 47 && code != 41) << code;
    EXPECT_EQ(PresetValidationTexts::FixTexts().size(), 5u);
    for (int code = 0; code <= 20; ++code)
        EXPECT_EQ(PresetValidationTexts::GetFixText(code).has_value(), code >= 10 && code <= 14) << code;
}

TEST(PresetValidationTextTables, TextsAsWritten)
{
    const std::pair<int, const char*> issues[] = {
        {0, "Comment shoud start with a capital letter "}, {1, "Comment shoud finish with '.'"},
        {2, "[Preset] invalid [( ] instead of [(]"},       {15, "Invalid param __STATE__RESERVED__ on the preset"},
        {36, "Invalid PresetData Version for file"},       {37, "Invalid PresetDataVersion for file"},
        {47, "Preset contains negative parameter values"},
    };
    for (const auto& [code, text] : issues)
        EXPECT_EQ(PresetValidationTexts::GetIssueText(code), text) << code;
    EXPECT_FALSE(PresetValidationTexts::GetIssueText(29).value().empty());
    EXPECT_EQ(PresetValidationTexts::GetFixText(10), "Remove characteristics not authorized.");
    EXPECT_EQ(PresetValidationTexts::GetFixText(14), "Set Parts to Active.");
}
} // namespace
} // namespace Quilvane::JuceQuilvaneLib
