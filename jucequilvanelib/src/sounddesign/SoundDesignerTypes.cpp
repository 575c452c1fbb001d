#include "sounddesign/SoundDesignerTypes.h"

#include "InstrumentCatalog/PresetValidationTexts.h"

namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
{
std::string CsvField(const std::string& text)
{
    if (text.find_first_of(",\"\r\n") == std::string::npos)
        return text;
    std::string quoted = "\"";
    for (const char c : text)
    {
        if (c == '"')
            quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

std::string ValidationErrorName(std::int32_t id)
{
    // The organ check's unknown-effect kind (41) has no name of its own.
    return PresetValidationTexts::GetIssueText(id).value_or("Error " + std::to_string(id));
}

std::string ValidationErrorHelp(std::int32_t id)
{
    return PresetValidationTexts::GetFixText(id).value_or(std::string());
}
} // namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
