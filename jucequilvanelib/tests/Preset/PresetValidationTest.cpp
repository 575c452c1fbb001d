// The sound designers' pack checks: a fixture pack written by our writer whose
// presets break known rules, the edge cases of the pack rules, and the name,
// referenced-file and spelling checks (against Debian's en_US dictionary).

#include "Preset/PresetValidation.h"
#include "InstrumentCatalog/PresetValidationTexts.h"
#include "Preset/PresetTextArchive.h"
#include "Preset/SpellChecker.h"
#include "Preset/Spelling/HunspellSpellChecker.h"

#include "ExternalTool.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <set>
#include <sstream>

using namespace Quilvane::JuceQuilvaneLib;
using testsupport::WriteFileBytes;
namespace stdfs = std::filesystem;

namespace
{
using Codes = std::multiset<std::int32_t>;

const PresetValidation::AcceptedValues kTypes{
    {"Keys", {"Piano", "Electric Piano"}}, {"Pad", {"Warm Pad"}}, {"Template", {}}};
const PresetValidation::AcceptedValues kCharacteristics{{"Timbre", {"Warm", "Bright"}}, {"Style", {"Ambient"}}};
const std::vector<std::string> kExtraPacks{"Tidal Glass"};

/** A preset that breaks no pack rule. */
PresetData GoodPreset(const std::string& name = "Glass Harp")
{
    PresetData preset;
    preset.id = PresetDataId("Tidal Glass", name, "Keys", "Mira Solberg", 0);
    preset.id.instrumentIndex = 101;
    preset.id.isFactory = true;
    preset.id.subtype = "Piano";
    preset.id.characteristics = {{"Timbre", {"Warm"}}};
    preset.id.comment = "A warm glass harp for quiet evenings.";
    preset.values["Volume"] = 0.5f;
    return preset;
}

Codes CodesOf(const PresetCheckResultContainer& results)
{
    Codes codes;
    for (const auto& [code, entries] : results.GetResults())
        for (std::size_t i = 0; i < entries.size(); ++i)
            codes.insert(code);
    return codes;
}

std::vector<std::string> Messages(const PresetCheckResultContainer& results, std::int32_t code)
{
    std::vector<std::string> messages;
    if (const auto found = results.GetResults().find(code); found != results.GetResults().end())
        for (const PresetCheckResult& entry : found->second)
            messages.push_back(entry.message);
    return messages;
}

struct Validated
{
    PresetCheckResultContainer errors;
    PresetCheckResultContainer warnings;
    bool modified = false;
};

Validated Validate(PresetData preset, bool checkDesigner = true)
{
    Validated run;
    PresetValidation::ValidatePackPreset(run.errors, run.warnings, preset, kTypes, kCharacteristics, kExtraPacks,
                                         run.modified, checkDesigner);
    return run;
}

std::string MappingText(std::int32_t reference)
{
    std::string text(8, '\0');
    std::memcpy(text.data(), &reference, sizeof reference);
    return text;
}

struct FixtureCase
{
    const char* what;
    std::function<void(PresetData&)> breakIt;
    Codes errors;
    Codes warnings;
};

TEST(PresetPackValidation, AFixturePackFilesTheExpectedCodes)
{
    const std::vector<FixtureCase> cases{
        {"good", [](PresetData&) {}, {}, {}},
        {"user favourite",
         [](PresetData& p) {
             p.id.isFactory = false;
             p.id.isFavorite = true;
         },
         {8, 9},
         {}},
        {"unknown type", [](PresetData& p) { p.id.type = "Drums"; }, {22}, {}},
        {"subtype of another type", [](PresetData& p) { p.id.subtype = "Warm Pad"; }, {11}, {}},
        {"unknown designer and artist",
         [](PresetData& p) {
             p.id.soundDesigner = "Nobody Known";
             p.id.artist = "Nobody Famous";
         },
         {23, 24},
         {}},
        {"characteristics",
         [](PresetData& p) {
             p.id.characteristics = {{"Timbre", {"Warm", "Muddy"}}, {"Mood", {"Sad"}}};
         },
         {10, 10},
         {}},
        {"no characteristic",
         [](PresetData& p) {
             p.id.characteristics = {{"Timbre", {}}};
         },
         {},
         {10}},
        {"pack of no table",
         [](PresetData& p) { p.id.packName = "my_Own Pack With A Very Long Name"; },
         {25, 18, 6, 21},
         {}},
        {"reserved data and short comment",
         [](PresetData& p) {
             p.textValues["a__STATE__RESERVED__"] = "x";
             p.textValues["b__STATE__RESERVED__"] = "y";
             p.id.comment = "  lower case  ";
         },
         {},
         {15, 19, 1, 0}},
        {"name wording",
         [](PresetData& p) {
             p.id.name = "( Quilvane_lead soft )";
             p.id.comment = "";
         },
         {29, 2, 3, 4, 5},
         {20}},
        {"player preset",
         [](PresetData& p) {
             p.id.instrumentIndex = 60;
             p.values["Part1_OnOff"] = 0.0f;
             p.values["Part2_OnOff"] = 1.0f;
             p.textValues["Macro1_Mapped1"] = MappingText(12);
             p.textValues["Macro4_Mapped36"] = MappingText(-1);
             p.values["Macro1_MinValue1"] = -0.5f;
             p.values["Macro1_MaxValue1"] = 1.000001f;
             p.textValues["_Slot2_Macro2_Mapped3"] = MappingText(-1);
             p.values["_Slot2_Macro2_MaxValue3"] = 1.5f;
         },
         {35, 14, 13},
         {12, 12}},
        {"hardware mappings",
         [](PresetData& p) {
             p.values["HardwareMappingChanged"] = 1.0f;
             p.values["_Slot1_HardwareMappingChanged"] = 1.0f;
             p.values["_Slot2_HardwareMappingChanged"] = 1.0f;
         },
         {16, 16, 16},
         {}},
        {"variation out of step",
         [](PresetData& p) {
             p.id.instrumentIndex = 20;
             p.values["Variations"] = 0.75f;
             p.id.variationIndex = 0;
         },
         {7},
         {}},
    };

    // The pack is written as preset files by our writer and read back before the checks.
    const std::string folder = testsupport::FreshScratchFolder("pack-" + std::to_string(::getpid()));
    for (const FixtureCase& c : cases)
    {
        PresetData preset = GoodPreset();
        c.breakIt(preset);
        const std::string path = folder + "/" + c.what;
        {
            std::ofstream out(path, std::ios::binary);
            PresetTextOArchive ar(out);
            PresetData::SaveToArchive(ar, preset);
        }
        Validated run;
        EXPECT_EQ(PresetData::ProbeArchiveVersion(run.errors, path), 7) << c.what;
        PresetData read;
        std::ifstream in(path, std::ios::binary);
        PresetData::ReadFromArchiveStream(read, in);
        PresetValidation::ValidatePackPreset(run.errors, run.warnings, read, kTypes, kCharacteristics, kExtraPacks,
                                             run.modified, true);
        EXPECT_EQ(CodesOf(run.errors), c.errors) << c.what;
        EXPECT_EQ(CodesOf(run.warnings), c.warnings) << c.what;
    }
}

TEST(PresetPackValidation, MessagesNameTheFileLabel)
{
    PresetData preset = GoodPreset();
    preset.id.isFactory = false;
    preset.id.type = "Drums";
    preset.id.packName = "Tidal Glass Tribute";
    const Validated run = Validate(preset);
    const std::string label = "Orvella/User/Tidal Glass Tribute/Glass Harp";
    EXPECT_EQ(Messages(run.errors, 8), std::vector<std::string>{label});
    EXPECT_EQ(Messages(run.errors, 22), std::vector<std::string>{"Invalid Type Drums for file " + label});
    EXPECT_EQ(Messages(run.errors, 24),
              std::vector<std::string>{"Tribute pack Tidal Glass Tribute have empty Tribute Artist for file" + label});
    EXPECT_EQ(Messages(run.errors, 25), std::vector<std::string>{"Tidal Glass Tribute for file " + label});
    EXPECT_TRUE(run.modified);
    // The entries carry the preset, and its path below the root folder.
    EXPECT_EQ(run.errors.GetResults().at(8)[0].reportedPath, "/" + label);
}

TEST(PresetPackValidation, EdgeCasesOfThePackRules)
{
    struct Case
    {
        const char* what;
        std::function<void(PresetData&)> change;
        Codes errors;
        Codes warnings;
    };
    const std::vector<Case> cases{
        {"template without subtype",
         [](PresetData& p) {
             p.id.type = "Template";
             p.id.subtype = "";
         },
         {},
         {}},
        {"other type without subtype", [](PresetData& p) { p.id.subtype = ""; }, {11}, {}},
        {"the Default preset",
         [](PresetData& p) {
             p.id.name = "Default";
             p.id.type = "Template";
             p.id.subtype = "";
             p.id.characteristics = {{"Timbre", {}}};
         },
         {},
         {}},
        {"the Default preset with content",
         [](PresetData& p) {
             p.id.name = "Default";
             p.id.characteristics = {{"Timbre", {"Warm"}}, {"Style", {"Nope"}}};
         },
         {22, 11, 10, 10},
         {}},
        {"19 characters", [](PresetData& p) { p.id.comment = "Nineteen chars abc."; }, {}, {19}},
        {"20 characters", [](PresetData& p) { p.id.comment = "Twenty characters x."; }, {}, {}},
        {"one letter", [](PresetData& p) { p.id.comment = "A"; }, {}, {20}},
        {"comment opening with a digit",
         [](PresetData& p) { p.id.comment = "8 voices of warm glass, softly."; },
         {},
         {}},
        {"pack Synth Sounds", [](PresetData& p) { p.id.packName = "Synth Sounds"; }, {25}, {}},
        {"pack my Sounds", [](PresetData& p) { p.id.packName = "my Sounds"; }, {25, 18}, {}},
        {"pack Bells and Pads", [](PresetData& p) { p.id.packName = "Bells and Pads"; }, {25}, {}},
        {"name wPad", [](PresetData& p) { p.id.name = "wPad Motion"; }, {}, {}},
        {"name dub", [](PresetData& p) { p.id.name = "dub Motion"; }, {5}, {}},
        {"name dB", [](PresetData& p) { p.id.name = "dB Motion"; }, {}, {}},
        {"the exempt brand name", [](PresetData& p) { p.id.name = "Quilvane Signature"; }, {}, {}},
        {"pack of 24 bytes", [](PresetData& p) { p.id.packName = std::string(24, 'A'); }, {25}, {}},
        {"pack of 25 bytes", [](PresetData& p) { p.id.packName = std::string(25, 'A'); }, {25, 21}, {}},
        {"instrument 22 pack table",
         [](PresetData& p) {
             p.id.instrumentIndex = 22;
             p.id.packName = "Chromaly 5.0";
         },
         {},
         {}},
        {"not a number in a mapped bound",
         [](PresetData& p) {
             p.textValues["Macro1_Mapped1"] = "";
             p.values["Macro1_MinValue1"] = std::nanf("");
             p.values["Macro1_MaxValue1"] = 1.0001f;
         },
         {},
         {12}},
        {"a short mapping text on the player",
         [](PresetData& p) {
             p.id.instrumentIndex = 60;
             p.id.mode = 1;
             p.textValues["Macro1_Mapped1"] = "ab";
         },
         {13},
         {}},
    };
    for (const Case& c : cases)
    {
        PresetData preset = GoodPreset();
        c.change(preset);
        const Validated run = Validate(preset);
        EXPECT_EQ(CodesOf(run.errors), c.errors) << c.what;
        EXPECT_EQ(CodesOf(run.warnings), c.warnings) << c.what;
    }
    // The designer rule runs only when asked for.
    PresetData unknownDesigner = GoodPreset();
    unknownDesigner.id.soundDesigner = "Nobody Known";
    EXPECT_EQ(CodesOf(Validate(unknownDesigner, true).errors), Codes{23});
    EXPECT_TRUE(Validate(unknownDesigner, false).errors.IsEmpty());
}

// A name holding the protected word is refused under an issue text that names that word.
TEST(PresetPackValidation, TheProtectedWordIsNamedInItsIssueText)
{
    PresetData preset = GoodPreset();
    preset.id.name = "Deep QUILVANE Pad";
    EXPECT_EQ(CodesOf(Validate(preset).errors), Codes{29});
    EXPECT_EQ(PresetValidationTexts::GetIssueText(29), "The preset name shouldn't contain the word \"" +
                                                           std::string(PresetValidation::ProtectedBrandWord) + "\"");
}

TEST(PresetPackValidation, RangeMessagesAndTheTrimmedComment)
{
    PresetData preset = GoodPreset();
    preset.textValues["Macro2_Mapped5"] = MappingText(-1);
    preset.values["Macro2_MinValue5"] = -0.25f;
    // The product's own rows name their range after the row.
    preset.values["Macro2_Mapped5_RangeEnd"] = 1.5f;
    preset.values["Macro2_Mapped6_RangeEnd"] = 1.5f; // no such row: not checked
    preset.id.comment = "\t A warm glass harp for quiet evenings.  \n";
    Validated run;
    PresetValidation::ValidatePackPreset(run.errors, run.warnings, preset, kTypes, kCharacteristics, kExtraPacks,
                                         run.modified, true);
    EXPECT_EQ(Messages(run.warnings, 12),
              (std::vector<std::string>{"Macro2_MinValue5 -0.250000 in Orvella/Factory/Tidal Glass/Glass Harp",
                                        "Macro2_Mapped5_RangeEnd 1.500000 in Orvella/Factory/Tidal Glass/Glass Harp"}));
    EXPECT_EQ(preset.id.comment, "A warm glass harp for quiet evenings.");
    EXPECT_FALSE(run.modified);
}

TEST(PresetPackValidation, VariationsAgainstTheStoredIndex)
{
    struct Case
    {
        std::int32_t instrument;
        float value;
        std::int32_t stored;
        bool consistent;
    };
    // Instrument 20 has two variations, 101 none, 26 three (and may lack the parameter).
    const Case cases[] = {{20, 0.0f, 0, true},   {20, 0.6f, 1, true},
                          {20, 1.0f, 1, true},   {20, 0.6f, 0, false},
                          {20, -3.0f, 0, true},  {101, 0.9f, 5, true},
                          {20, 0.0f, -1, false}, {20, std::numeric_limits<float>::infinity(), 1, true}};
    for (const Case& c : cases)
    {
        PresetData preset = GoodPreset();
        preset.id.instrumentIndex = c.instrument;
        preset.values["Variations"] = c.value;
        preset.id.variationIndex = c.stored;
        EXPECT_EQ(PresetValidation::CheckVariation(preset, 0), c.consistent) << c.instrument << " " << c.value;
    }
    PresetData missing = GoodPreset();
    missing.id.instrumentIndex = 20;
    EXPECT_FALSE(PresetValidation::CheckVariation(missing, 0));
    missing.id.instrumentIndex = 26;
    EXPECT_TRUE(PresetValidation::CheckVariation(missing, 0));
    EXPECT_FALSE(PresetValidation::IsVariationIndexValid(20, 2));
    EXPECT_TRUE(PresetValidation::IsVariationIndexValid(101, -1));
}

TEST(PresetNameChecks, NameLengthRuleAndCharacters)
{
    struct Case
    {
        std::string name;
        std::int32_t instrument;
        bool checkLength;
        std::string fileName;
        Codes codes;
    };
    const std::vector<Case> cases{
        {std::string(32, 'A'), 101, true, "File", {}},
        {std::string(33, 'A'), 101, true, "File", {32}},
        {std::string(33, 'A'), 101, false, "File", {}},
        {std::string(14, 'A'), 66, true, "File", {32}},
        {std::string(13, 'A'), 66, true, "File", {}},
        {"Lead/Bass", 101, true, "Lead Bass", {30}},
        {"Lead Bass", 101, true, "Lead*Bass", {30}},
        {"Trailing ", 101, true, "Trailing", {31}},
        {"", 101, true, "", {31}},
        {"CON", 101, true, "CON", {31}},
    };
    for (const Case& c : cases)
    {
        PresetData preset = GoodPreset(c.name);
        preset.id.instrumentIndex = c.instrument;
        PresetCheckResultContainer results;
        PresetValidation::CheckPresetName(preset, results, c.fileName, c.checkLength);
        EXPECT_EQ(CodesOf(results), c.codes) << c.name;
    }
    PresetData longName = GoodPreset(std::string(33, 'A'));
    PresetCheckResultContainer results;
    PresetValidation::CheckPresetName(longName, results, "File", true);
    EXPECT_EQ(Messages(results, 32),
              std::vector<std::string>{std::string(33, 'A') + " (32 characters max for instrument Orvella)"});
    PresetData slash = GoodPreset("Lead/Bass");
    results.Clear();
    PresetValidation::CheckPresetName(slash, results, "Lead:Bass", false);
    EXPECT_EQ(Messages(results, 30), (std::vector<std::string>{"Lead/Bass - [PDATA]", "Lead:Bass - [DISK]"}));
}

TEST(PresetNameChecks, ReferencedFilesExistWithTheirLetterCase)
{
    const std::string folder = testsupport::FreshScratchFolder("samples-" + std::to_string(::getpid()));
    WriteFileBytes(folder + "/Bells.wav", "RIFF");
    stdfs::create_directories(folder + "/Kit/Snares");
    WriteFileBytes(folder + "/Kit/Snares/Tight.wav", "RIFF");
    const PresetData preset = GoodPreset();
    struct Case
    {
        std::string path;
        std::string name;
        Codes codes;
    };
    const std::vector<Case> cases{
        {folder + "/Bells.wav", "Bells.wav", {}},
        {folder + "/bells.WAV", "bells.WAV", {33}},
        {folder + "/kit/SNARES/Tight.wav", "Tight.wav", {33}},
        {folder + "/Missing.wav", "Missing.wav", {28}},
        {folder + "/kit/Missing.wav", "Missing.wav", {28}},
        {"", "Some/Name", {}},
        {"", "Some*Name", {33}},
        {"", " Blank", {31}},
    };
    for (const Case& c : cases)
    {
        PresetCheckResultContainer results;
        PresetValidation::CheckReferencedFile(results, preset, c.path, c.name);
        EXPECT_EQ(CodesOf(results), c.codes) << c.path << " " << c.name;
    }
    PresetCheckResultContainer results;
    PresetValidation::CheckReferencedFile(results, preset, folder + "/Missing.wav", "Missing.wav");
    PresetValidation::CheckReferencedFile(results, preset, folder + "/bells.WAV", "bells.WAV");
    EXPECT_EQ(Messages(results, 28),
              std::vector<std::string>{"Glass Harp -> \"" + folder + "/Missing.wav\" not found. "});
    EXPECT_EQ(Messages(results, 33),
              std::vector<std::string>{"Glass Harp -> Path " + folder +
                                       "/bells.WAV doesn't have the right case: expected " + folder + "/Bells.wav"});
    EXPECT_EQ(results.GetResults().at(28)[0].preset, preset);
}

/** A spell checker that knows a fixed set of words and suggests "fix-" + the word. */
class WordListSpeller : public ISpellChecker
{
public:
    bool Spell(const std::string& word) override
    {
        checked.push_back(word);
        return known.count(word) != 0;
    }
    std::vector<std::string> Suggest(const std::string& word) override
    {
        if (word == "zzz")
            return {};
        return {"fix-" + word, "other"};
    }

    std::set<std::string> known{"A", "warm", "pad", "for", "quiet", "nights", "Lead", "Bass", "a", "glass", "it"};
    std::vector<std::string> checked;
};

TEST(PresetNameChecks, CommentWordsLoseTheirPunctuationAndQuotes)
{
    struct Case
    {
        const char* comment;
        std::vector<std::string> checked;
        std::vector<std::string> reported;
    };
    const std::vector<Case> cases{
        {"  A warm pad,  for quiet nights.  ", {"A", "warm", "pad", "for", "quiet", "nights"}, {}},
        {"warm!, pad", {"warm!", "pad"}, {"warm! -> (fix-warm!, other)"}},
        {"\"glass\" (pad) [warm] 'it'", {"glass", "pad", "warm", "it"}, {}},
        {"Lead/Bass /pad pad/ Lead/zzz/a",
         {"Lead", "Bass", "/pad", "pad/", "Lead", "zzz/a"},
         {"/pad -> (fix-/pad, other)", "pad/ -> (fix-pad/, other)", "zzz/a -> (fix-zzz/a, other)"}},
        {"zzz", {"zzz"}, {"zzz"}},
        {"\"\" , x", {"x"}, {"x -> (fix-x, other)"}},
    };
    for (const Case& c : cases)
    {
        PresetData preset = GoodPreset("Pad");
        preset.id.comment = c.comment;
        WordListSpeller speller;
        PresetCheckResultContainer results;
        PresetValidation::CheckCommentSpelling(results, preset, speller);
        EXPECT_EQ(speller.checked, c.checked) << c.comment;
        std::vector<std::string> expected;
        for (const std::string& element : c.reported)
            expected.push_back("Pad: " + element);
        EXPECT_EQ(Messages(results, 44), expected) << c.comment;
    }
    for (const std::int32_t skipped : {16, 18})
    {
        PresetData preset = GoodPreset();
        preset.id.instrumentIndex = skipped;
        preset.id.comment = "zzz qqq";
        WordListSpeller speller;
        PresetCheckResultContainer results;
        PresetValidation::CheckCommentSpelling(results, preset, speller);
        EXPECT_TRUE(results.IsEmpty());
        EXPECT_TRUE(speller.checked.empty());
    }
}

TEST(PresetNameChecks, MisspelledCommentWordsAgainstTheEnglishDictionary)
{
    const std::unique_ptr<HunspellSpellChecker> speller = HunspellSpellChecker::Load();
    SKIP_WITHOUT(speller != nullptr, "the en_US dictionary (hunspell-en-us)");
    PresetData preset = GoodPreset();
    preset.id.comment = "A warm sonud for quiet evenings.";
    PresetCheckResultContainer results;
    PresetValidation::CheckCommentSpelling(results, preset, *speller);
    const std::vector<std::string> messages = Messages(results, 44);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].rfind("Glass Harp: sonud -> (", 0), 0u) << messages[0];
    EXPECT_NE(messages[0].find("sound"), std::string::npos) << messages[0];
    EXPECT_EQ(messages[0].back(), ')');
    EXPECT_EQ(results.GetResults().at(44)[0].preset, preset);
    EXPECT_EQ(HunspellSpellChecker::Load("/nonexistent", "en_US"), nullptr);
}
} // namespace
