#include "InstrumentCatalog/PresetValidationTexts.h"

namespace Quilvane::JuceQuilvaneLib::PresetValidationTexts
{
namespace
{
std::optional<std::string> Find(const TextTable& table, int code)
{
    const auto found = table.find(code);
    if (found == table.end())
        return std::nullopt;
    return found->second;
}
} // namespace

const TextTable& IssueTexts()
{
    // Codes 36 and 37 are two issues whose texts differ by one blank; code 41 has no text.
    static const TextTable texts{
        {0, "Comment shoud start with a capital letter "},
        {1, "Comment shoud finish with '.'"},
        {2, "[Preset] invalid [( ] instead of [(]"},
        {3, "[Preset] invalid [ )] instead of [)]"},
        {4, "[Preset] name should not contain _"},
        {5, "[Preset] All word should start with a capital letter"},
        {6, "Pack name should not contain _"},
        {7, "Invalid Instrument Variation"},
        {8, "Invalid Factory for file"},
        {9, "Invalid Favorite for file"},
        {10, "Invalid Styles"},
        {11, "Invalid Subtype"},
        {12, "Macro - invalid min or max value"},
        {13, "Macro - corrupted macro on main slot"},
        {14, "Patchwell - All parts should be ON in the studio"},
        {15, "Invalid param __STATE__RESERVED__ on the preset"},
        {16, "Preset have custom Pwv control panel assignments"},
        {17, "Guideline"},
        {18, "All pack word should start with a capital letter"},
        {19, "Comment must have at least 20 characters"},
        {20, "No comments"},
        {21, "Pack name length should be"},
        {22, "Invalid Type"},
        {23, "Invalid Sound Designer"},
        {24, "Invalid Tribute Artist"},
        {25, "Invalid Pack"},
        {26, "Invalid PackName for file"},
        {27, "Invalid PresetName for file (does not match the filesystem)"},
        {28, "The sample used by the preset cannot be found on the filesystem"},
        {29, "The preset name shouldn't contain the word \"quilvane\""},
        {30, "Invalid char in preset name"},
        {31, "Filename Check not passed"},
        {32, "Preset name is too long"},
        {33, "Invalid char in sample name"},
        {34, "Invalid file"},
        {35, "Invalid Mode for Patchwell preset file"},
        {36, "Invalid PresetData Version for file"},
        {37, "Invalid PresetDataVersion for file"},
        {38, "Invalid Header Boost for file"},
        {39, "Invalid Metadata PlaylistPreset for file"},
        {40, "Invalid Instrument ID"},
        {42, "Error in algorithm"},
        {43, "Invalid Preset Data for file"},
        {44, "Preset's comment may contain spell errors"},
        {45, "Preset's name may contain spell errors"},
        {46, "Missing or Invalid instrument version"},
        {47, "Preset contains negative parameter values"},
    };
    return texts;
}

const TextTable& FixTexts()
{
    static const TextTable texts{
        {10, "Remove characteristics not authorized."},
        {11, "Force the type according to the subtype."},
        {12, "Reset Min-Max to 0-1 and change macro value while keeping the parameter value when it's possible"},
        {13, "Reset invalid (invisible) macro on slot 0, keep existing macros on slot 1."},
        {14, "Set Parts to Active."},
    };
    return texts;
}

std::optional<std::string> GetIssueText(int code)
{
    return Find(IssueTexts(), code);
}

std::optional<std::string> GetFixText(int code)
{
    return Find(FixTexts(), code);
}
} // namespace Quilvane::JuceQuilvaneLib::PresetValidationTexts
