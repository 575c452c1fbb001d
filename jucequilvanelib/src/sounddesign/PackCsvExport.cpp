// The pack CSV table: one line of eight ";"-separated fields per preset to
// process, without quoting.

#include "sounddesign/SoundDesignerModeController.h"

#include "Preset/IPresetManager.h"
#include "PresetBrowser/PresetBrowserController.h"

#include "InstrumentCatalog/InstrumentCatalog.h"

#include "stlutils.h"

#include <boost/filesystem/path.hpp>

#include <fstream>

namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
{
namespace
{
/** A field as the unquoted table can carry it (each line, like the header, ends with a
    separator: a separator or a line end inside it becomes a
    blank, so that every line keeps its eight separators and one preset). */
std::string PackField(std::string text)
{
    for (char& c : text)
        if (c == ';' || c == '\n' || c == '\r')
            c = ' ';
    return text;
}
} // namespace

void SoundDesignerModeController::ExportPackToCsv()
{
    SetStatus("Exporting " + mPackName + " to CSV", StatusKind::Success);
    const std::vector<PresetDataId> presets = CollectPresetsToProcess();
    std::ofstream out(ExportFilePath(mPackName + ".csv"), std::ios::binary | std::ios::trunc);
    if (!out)
    {
        SetStatus("Error when trying to open file", StatusKind::Error);
        return;
    }
    out << "Preset;Designer;Bank;Instrument;Type;Subtype;Artist;Comment;\n";
    for (const PresetDataId& id : presets)
    {
        const std::string path = PresetPathOf(id);
        PresetData preset;
        if (!ReadPresetFile(preset, path, 2))
            continue;
        if (IsStopRequested())
        {
            SetProgress(1.0);
            SetStatus("Export cancelled", StatusKind::Warning);
            return;
        }
        std::string comment = id.comment;
        stlutils::ReplaceAll(comment, ";", ".");
        const std::string instrument =
            id.instrumentIndex >= 0 && id.instrumentIndex < static_cast<std::int32_t>(InstrumentCatalog::kRowCount)
                ? InstrumentCatalog::GetName(static_cast<std::uint32_t>(id.instrumentIndex))
                : std::string();
        out << PackField(id.name) << ";" << PackField(id.soundDesigner) << ";" << PackField(id.packName) << ";"
            << PackField(instrument) << ";" << PackField(id.type) << ";" << PackField(id.subtype) << ";"
            << PackField(id.artist) << ";" << PackField(comment) << ";\n";
        AddProgress(1.0 / static_cast<double>(presets.size()));
    }
    out.close();
    if (!out)
        SetStatus("Error when trying to open file", StatusKind::Error);
    else
        SetStatus("Successfully exported to CSV", StatusKind::Success);
}
} // namespace Quilvane::JuceQuilvaneLib::SoundDesignManager
