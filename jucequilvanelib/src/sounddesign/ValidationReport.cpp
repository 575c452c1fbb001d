// The validation report: a CSV text of every finding of the last validation,
// the errors first and the warnings second.

#include "sounddesign/SoundDesignerModeController.h"
#include "sounddesign/SoundDesignerTypes.h"

#include "InstrumentCatalog/InstrumentCatalog.h"

#include <ctime>

namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
{
namespace
{
void WriteReportRows(std::ostream& out, const PresetCheckResultContainer& results)
{
    for (const auto& [code, entries] : results.GetResults())
        for (const PresetCheckResult& entry : entries)
        {
            const PresetDataId& id = entry.preset.id;
            const std::string instrument =
                id.instrumentIndex >= 0 && id.instrumentIndex < 105
                    ? InstrumentCatalog::GetDisplayName(static_cast<std::uint32_t>(id.instrumentIndex), false)
                    : std::string();
            // The characteristics' values share the one Styles column.
            std::string styles;
            for (const auto& [key, values] : id.characteristics)
                for (const std::string& value : values)
                    styles += (styles.empty() ? "" : ", ") + value;
            out << CsvField(id.name) << ',' << CsvField(id.soundDesigner) << ',' << CsvField(id.packName) << ','
                << CsvField(instrument) << ',' << CsvField(id.type) << ',' << CsvField(id.comment) << ','
                << CsvField(ValidationErrorName(code)) << ',' << CsvField(entry.message) << ',' << CsvField(styles)
                << '\n';
        }
}
} // namespace

void SoundDesignerModeController::WriteValidationReport(std::ostream& out) const
{
    const auto [errors, warnings] = CopyResults();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char when[128] = {};
    std::strftime(when, sizeof when, "%c", &local);
    out << "Validation of bank " << mPackName << " on " << when << "\n\n";
    out << "Preset,Designer,Bank,Instrument,Type,Comment,Error Type,Error Message,Styles\n";
    WriteReportRows(out, errors);
    out << '\n';
    WriteReportRows(out, warnings);
    out << '\n';
}
} // namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
