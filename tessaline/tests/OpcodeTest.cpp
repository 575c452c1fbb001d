// The opcode record: trimming, letter hash, name numbers and CC categories.

#include "Opcode.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

using sfz::classifyName;
using sfz::NameCategory;
using sfz::Opcode;
using sfz::textHash;

TEST(OpcodeTest, TextHashIsFnv1aWithThe32BitBasisIn64BitArithmetic)
{
    EXPECT_EQ(textHash(""), 0x811C9DC5u);
    // One step by hand: (basis ^ 'a') * prime, kept to 64 bits.
    EXPECT_EQ(textHash("a"), (0x811C9DC5ull ^ 'a') * 16777619ull);
    // Neither standard FNV-1a: the 32-bit result of "a" is 0xE40C292C.
    EXPECT_NE(textHash("a"), 0xE40C292Cull);
    EXPECT_NE(textHash("a"), 0xAF63DC4C8601EC8Cull);
}

TEST(OpcodeTest, NameAndValueAreTrimmed)
{
    const Opcode opcode("lokey", " \t c4 \t ");
    EXPECT_EQ(opcode.name, "lokey");
    EXPECT_EQ(opcode.value, "c4");
    const Opcode blank(" \n\v\f\r", " \t");
    EXPECT_EQ(blank.name, "");
    EXPECT_EQ(blank.value, "");
}

TEST(OpcodeTest, CategoryReadsTheNameAsReceived)
{
    const Opcode spaced("cutoff_cc1 ", "0");
    EXPECT_EQ(spaced.name, "cutoff_cc1");
    EXPECT_EQ(spaced.category, NameCategory::Plain);
    EXPECT_EQ(Opcode("cutoff_cc1", "0").category, NameCategory::OnCc);
}

TEST(OpcodeTest, ClassifiesCcSuffixes)
{
    const struct
    {
        const char* name;
        NameCategory category;
    } cases[] = {
        {"cutoff_oncc74", NameCategory::OnCc},
        {"cutoff_cc74", NameCategory::OnCc},
        {"pitch_curvecc1", NameCategory::CurveCc},
        {"amp_stepcc12", NameCategory::StepCc},
        {"pan_smoothcc3", NameCategory::SmoothCc},
        {"cutoff_cc", NameCategory::Plain},
        {"amp_velcurve_127", NameCategory::Plain},
        {"123", NameCategory::Plain},
        {"_cc1", NameCategory::OnCc},
        {"cc1", NameCategory::Plain},
        {"", NameCategory::Plain},
    };
    for (const auto& c : cases)
        EXPECT_EQ(classifyName(c.name), c.category) << c.name;
}

TEST(OpcodeTest, LetterHashAndNumbers)
{
    const struct
    {
        const char* name;
        const char* hashedAs;
        std::vector<uint16_t> numbers;
    } cases[] = {
        {"amp_velcurve_127", "amp_velcurve_&", {127}},
        {"cutoff_oncc74", "cutoff_oncc&", {74}},
        {"eq3_vel2freq", "eq&_vel&freq", {3, 2}},
        {"123", "&", {123}},
        {"a70000", "a&", {4464}},
        {"b65536", "b&", {0}},
        {"c99999999999", "c", {}},
        {"eq&_freq", "eq_freq", {}},
        {"", "", {}},
        {"a7", "a&", {7}},
        {"a007", "a&", {7}},
    };
    for (const auto& c : cases)
    {
        const Opcode opcode(c.name, "");
        EXPECT_EQ(opcode.letterHash, textHash(c.hashedAs)) << c.name;
        EXPECT_EQ(opcode.nameNumbers, c.numbers) << c.name;
    }
}

TEST(OpcodeTest, LetterPatternKeepsAmpersandsAndReplacesEveryDigitRun)
{
    EXPECT_EQ(Opcode("eq&_freq", "").letterPattern(), "eq&_freq");
    EXPECT_EQ(Opcode("eq3_vel2freq", "").letterPattern(), "eq&_vel&freq");
    EXPECT_EQ(Opcode("c99999999999", "").letterPattern(), "c&");
    EXPECT_EQ(Opcode("12ab", "").letterPattern(), "&ab");
}

TEST(OpcodeTest, NameForCategory)
{
    EXPECT_EQ(Opcode("cutoff_cc7", "").nameForCategory(NameCategory::CurveCc), "cutoff_curvecc7");
    EXPECT_EQ(Opcode("cutoff_oncc7", "").nameForCategory(NameCategory::Plain), "cutoff");
    EXPECT_EQ(Opcode("pitch_oncc1", "").nameForCategory(NameCategory::StepCc, 64), "pitch_stepcc64");
    EXPECT_EQ(Opcode("volume", "").nameForCategory(NameCategory::OnCc, 10), "volume_oncc10");
    EXPECT_EQ(Opcode("volume", "").nameForCategory(NameCategory::SmoothCc), "volume_smoothcc");
    EXPECT_EQ(Opcode("amp_velcurve_127", "").nameForCategory(NameCategory::Plain), "amp_velcurve_127");
    EXPECT_EQ(Opcode("cutoff_cc7", "").nameForCategory(static_cast<NameCategory>(99)), "cutoff");
}

TEST(OpcodeTest, WritesNameEqualsQuotedValue)
{
    std::ostringstream out;
    out << Opcode("sample", " piano c4.wav ");
    EXPECT_EQ(out.str(), "sample=\"piano c4.wav\"");
}
