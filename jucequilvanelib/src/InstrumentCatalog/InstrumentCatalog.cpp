#include "InstrumentCatalog/InstrumentCatalog.h"

#include <algorithm>

namespace Quilvane::JuceQuilvaneLib::InstrumentCatalog
{
namespace
{
/** The rows whose display name never carries the version. */
bool IsVersionless(std::uint32_t index)
{
    static constexpr std::array<std::uint32_t, 13> kVersionless{15, 22, 48, 60, 66, 71, 77, 78, 82, 84, 86, 96, 101};
    return std::find(kVersionless.begin(), kVersionless.end(), index) != kVersionless.end();
}
} // namespace

const Rows& Entries()
{
    // name, major version, id, category, suffix, dashed id. Rows 1, 60 and 101 are the
    // two Patchwell generations and this product; the others are placeholders that keep
    // the line's categories, effect rows and versionless rows.
    static const Rows rows{{
        {"", 0, "", 0, "", ""},                                            // 0
        {"Patchwell", 4, "patchwell4", 8, " ", "patchwell-4"},             // 1
        {"Instrument 2", 3, "instrument2", 1, " V", "instrument-2"},       // 2
        {"Instrument 3", 4, "instrument3", 1, " V", "instrument-3"},       // 3
        {"Instrument 4", 5, "instrument4", 1, " V", "instrument-4"},       // 4
        {"Instrument 5", 6, "instrument5", 1, " V", "instrument-5"},       // 5
        {"Instrument 6", 1, "instrument6", 1, " V", "instrument-6"},       // 6
        {"Instrument 7", 2, "instrument7", 1, " V", "instrument-7"},       // 7
        {"Instrument 8", 3, "instrument8", 1, " V", "instrument-8"},       // 8
        {"Instrument 9", 4, "instrument9", 3, " V", "instrument-9"},       // 9
        {"Instrument 10", 1, "instrument10", 0, "", "instrument-10"},      // 10
        {"Instrument 11", 6, "instrument11", 4, " V", "instrument-11"},    // 11
        {"Instrument 12", 1, "instrument12", 3, " V", "instrument-12"},    // 12
        {"Instrument 13", 2, "instrument13", 1, " V", "instrument-13"},    // 13
        {"Instrument 14", 3, "instrument14", 4, " V", "instrument-14"},    // 14
        {"Instrument 15", 4, "instrument15", 1, "", "instrument-15"},      // 15
        {"Instrument 16", 5, "instrument16", 3, " V", "instrument-16"},    // 16
        {"Instrument 17", 6, "instrument17", 3, " V", "instrument-17"},    // 17
        {"Instrument 18", 1, "instrument18", 4, " V", "instrument-18"},    // 18
        {"Instrument 19", 2, "instrument19", 1, " V", ""},                 // 19
        {"Effect 20", 1, "effect20", 9, "", ""},                           // 20
        {"Instrument 21", 4, "instrument21", 1, " V", ""},                 // 21
        {"Instrument 22", 5, "instrument22", 1, "", "instrument-22"},      // 22
        {"Instrument 23", 6, "instrument23", 3, " V", "instrument-23"},    // 23
        {"Effect 24", 1, "effect24", 9, "", "effect-24"},                  // 24
        {"Instrument 25", 2, "instrument25", 1, " V", "instrument-25"},    // 25
        {"Instrument 26", 3, "instrument26", 1, " V", "instrument-26"},    // 26
        {"Instrument 27", 4, "instrument27", 1, " V", "instrument-27"},    // 27
        {"Instrument 28", 5, "instrument28", 3, " V", "instrument-28"},    // 28
        {"Effect 29", 1, "effect29", 9, "", "effect-29"},                  // 29
        {"Effect 30", 1, "effect30", 9, "", "effect-30"},                  // 30
        {"Effect 31", 1, "effect31", 9, "", "effect-31"},                  // 31
        {"Effect 32", 1, "effect32", 9, "", "effect-32"},                  // 32
        {"Effect 33", 1, "effect33", 9, "", "effect-33"},                  // 33
        {"Instrument 34", 1, "instrument34", 0, "", ""},                   // 34
        {"Instrument 35", 6, "instrument35", 1, " V", "instrument-35"},    // 35
        {"Instrument 36", 1, "instrument36", 1, " V", "instrument-36"},    // 36
        {"Instrument 37", 2, "instrument37", 1, " V", "instrument-37"},    // 37
        {"Instrument 38", 3, "instrument38", 4, " V", "instrument-38"},    // 38
        {"Instrument 39", 1, "instrument39", 0, "", "instrument-39"},      // 39
        {"Effect 40", 1, "effect40", 9, "", "effect-40"},                  // 40
        {"Effect 41", 1, "effect41", 9, "", "effect-41"},                  // 41
        {"Effect 42", 1, "effect42", 9, "", "effect-42"},                  // 42
        {"Effect 43", 1, "effect43", 9, "", "effect-43"},                  // 43
        {"Effect 44", 1, "effect44", 9, "", "effect-44"},                  // 44
        {"Effect 45", 1, "effect45", 9, "", "effect-45"},                  // 45
        {"Effect 46", 1, "effect46", 9, "", "effect-46"},                  // 46
        {"Effect 47", 1, "effect47", 9, "", "effect-47"},                  // 47
        {"Instrument 48", 1, "instrument48", 10, "", "instrument-48"},     // 48
        {"Effect 49", 1, "effect49", 9, "", "effect-49"},                  // 49
        {"Instrument 50", 1, "instrument50", 0, "", "instrument-50"},      // 50
        {"Instrument 51", 4, "instrument51", 1, " V", "instrument-51"},    // 51
        {"Instrument 52", 5, "instrument52", 2, " V", "instrument-52"},    // 52
        {"Instrument 53", 6, "instrument53", 2, " V", "instrument-53"},    // 53
        {"Effect 54", 1, "effect54", 9, "", "effect-54"},                  // 54
        {"Effect 55", 1, "effect55", 9, "", "effect-55"},                  // 55
        {"Effect 56", 1, "effect56", 9, "", "effect-56"},                  // 56
        {"Instrument 57", 4, "instrument57", 2, " V", "instrument-57"},    // 57
        {"Instrument 58", 5, "instrument58", 2, " V", "instrument-58"},    // 58
        {"Instrument 59", 6, "instrument59", 3, " V", "instrument-59"},    // 59
        {"Patchwell", 5, "patchwell", 8, " V", "patchwell"},               // 60
        {"Effect 61", 1, "effect61", 9, "", "effect-61"},                  // 61
        {"Effect 62", 1, "effect62", 9, "", "effect-62"},                  // 62
        {"Effect 63", 1, "effect63", 9, "", "effect-63"},                  // 63
        {"Effect 64", 1, "effect64", 9, "", "effect-64"},                  // 64
        {"Instrument 65", 6, "instrument65", 2, " V", "instrument-65"},    // 65
        {"Instrument 66", 1, "instrument66", 2, "", "instrument-66"},      // 66
        {"Instrument 67", 1, "instrument67", 10, "", "instrument-67"},     // 67
        {"Instrument 68", 3, "instrument68", 2, " V", "instrument-68"},    // 68
        {"Instrument 69", 4, "instrument69", 7, " V", ""},                 // 69
        {"Instrument 70", 5, "instrument70", 2, " V", "instrument-70"},    // 70
        {"Instrument 71", 0, "instrument71", 0, "", ""},                   // 71
        {"Instrument 72", 1, "instrument72", 2, " V", "instrument-72"},    // 72
        {"Instrument 73", 2, "instrument73", 3, " V", "instrument-73"},    // 73
        {"Effect 74", 1, "effect74", 9, "", "effect-74"},                  // 74
        {"Instrument 75", 4, "instrument75", 2, " V", "instrument-75"},    // 75
        {"Effect 76", 1, "effect76", 9, "", "effect-76"},                  // 76
        {"Instrument 77", 6, "instrument77", 2, "", "instrument-77"},      // 77
        {"Instrument 78", 1, "instrument78", 2, "", "instrument-78"},      // 78
        {"Effect 79", 1, "effect79", 9, "", "effect-79"},                  // 79
        {"Effect 80", 1, "effect80", 9, "", "effect-80"},                  // 80
        {"Effect 81", 1, "effect81", 9, "", "effect-81"},                  // 81
        {"Instrument 82", 5, "instrument82", 5, "", "instrument-82"},      // 82
        {"Effect 83", 1, "effect83", 9, "", "effect-83"},                  // 83
        {"Instrument 84", 1, "instrument84", 6, "", "instrument-84"},      // 84
        {"Effect 85", 1, "effect85", 9, "", "effect-85"},                  // 85
        {"Instrument 86", 3, "instrument86", 7, "", "instrument-86"},      // 86
        {"Instrument 87", 4, "instrument87", 7, " V", "instrument-87"},    // 87
        {"Instrument 88", 5, "instrument88", 3, " V", "instrument-88"},    // 88
        {"Effect 89", 1, "effect89", 9, "", "effect-89"},                  // 89
        {"Effect 90", 1, "effect90", 9, "", "effect-90"},                  // 90
        {"Instrument 91", 2, "instrument91", 7, " V", "instrument-91"},    // 91
        {"Instrument 92", 3, "instrument92", 7, " V", "instrument-92"},    // 92
        {"Effect 93", 1, "effect93", 9, "", "effect-93"},                  // 93
        {"Instrument 94", 5, "instrument94", 7, " V", "instrument-94"},    // 94
        {"Effect 95", 1, "effect95", 9, "", "effect-95"},                  // 95
        {"Instrument 96", 1, "instrument96", 7, "", "instrument-96"},      // 96
        {"Instrument 97", 2, "instrument97", 7, " V", "instrument-97"},    // 97
        {"Instrument 98", 3, "instrument98", 7, " V", "instrument-98"},    // 98
        {"Effect 99", 1, "effect99", 9, "", "effect-99"},                  // 99
        {"Effect 100", 1, "effect100", 9, "", "effect-100"},               // 100
        {"Orvella", 2, "orvella", 7, "", "orvella"},                       // 101
        {"Instrument 102", 1, "instrument102", 7, " V", "instrument-102"}, // 102
        {"Instrument 103", 2, "instrument103", 7, " V", "instrument-103"}, // 103
        {"Effect 104", 1, "effect104", 9, "", "effect-104"},               // 104
    }};
    return rows;
}

InstrumentCatalogEntry GetEntry(std::uint32_t index)
{
    return index < kRowCount ? Entries()[index] : InstrumentCatalogEntry{};
}

std::int32_t GetCategoryCode(std::uint32_t index)
{
    return index < kRowCount ? Entries()[index].category : 0;
}

const std::map<std::uint32_t, std::string>& ShortNames()
{
    static const std::map<std::uint32_t, std::string> names{
        {11, "Inst 11"}, {60, "Multi"},   {69, "Sampler"}, {77, "Inst 77"}, {78, "Inst 78"},
        {82, "Inst 82"}, {84, "Inst 84"}, {86, "Inst 86"}, {96, "Inst 96"}, {101, "Orv"}};
    return names;
}

const std::map<std::uint32_t, std::uint32_t>& Successors()
{
    static const std::map<std::uint32_t, std::uint32_t> successors{
        {1, 60}, {3, 94}, {4, 72}, {6, 68}, {7, 58}, {8, 103}, {9, 88}, {16, 28}, {17, 59}, {18, 38}, {28, 73}};
    return successors;
}

const std::map<std::string, std::string>& FormerDisplayNames()
{
    static const std::map<std::string, std::string> names{
        {"Effect 46 Classic", "Effect 46"}, {"Instrument 51 V3", "Instrument 51 V4"}, {"Patchwell 4", "Patchwell V"}};
    return names;
}

std::string GetName(std::uint32_t index)
{
    return index < kRowCount ? Entries()[index].name : std::string();
}

std::string GetDisplayName(std::uint32_t index, bool withVersion)
{
    if (index == 0 || index >= kRowCount)
        return {};
    const InstrumentCatalogEntry& row = Entries()[index];
    std::string text = row.name + row.suffix;
    if (withVersion && !IsVersionless(index) && row.majorVersion >= 2)
        text += std::to_string(row.majorVersion);
    return text;
}

bool HasVersionlessName(std::uint32_t index)
{
    return IsVersionless(index);
}

std::uint32_t IndexFromName(const std::string& text)
{
    for (std::uint32_t index = 0; index < kRowCount; ++index)
        if (GetDisplayName(index, true) == text)
            return index;
    return 0;
}

std::vector<std::string> GetIndexesOfCategory9()
{
    std::vector<std::string> indexes;
    indexes.reserve(50);
    for (std::uint32_t index = 0; index < kRowCount; ++index)
        if (Entries()[index].category == kEffectCategory)
            indexes.push_back(std::to_string(index));
    return indexes;
}

bool IsEffect(std::uint32_t index)
{
    return index < kRowCount && Entries()[index].category == kEffectCategory;
}

std::string GetShortName(std::uint32_t index)
{
    const auto found = ShortNames().find(index);
    return found != ShortNames().end() ? found->second : GetName(index);
}

std::string FindByAlias(const std::string& text)
{
    for (const auto& [index, shortName] : ShortNames())
        if (shortName == text)
            return GetName(index);
    return text;
}

std::optional<std::uint32_t> GetSuccessor(std::uint32_t index)
{
    const auto found = Successors().find(index);
    if (found == Successors().end())
        return std::nullopt;
    return found->second;
}
} // namespace Quilvane::JuceQuilvaneLib::InstrumentCatalog

namespace Quilvane::JuceQuilvaneLib
{
bool UsesSamples(std::uint32_t catalogIndex)
{
    return catalogIndex == InstrumentCatalog::kProductIndex;
}
} // namespace Quilvane::JuceQuilvaneLib
