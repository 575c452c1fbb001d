#pragma once
// Exported presets and banks: one zip archive whose entries are the presets'
// text archives, each followed by the files that travel with the preset, and
// the picture of the bank. PresetData::Export writes it (PresetExport.cpp);
// the preset manager's import reads it back with ZipFile and
// PresetData::ReadFilesToImport.

#include "Preset/PresetData.h"

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
/** The outcome of an export: on failure, a message for the user. */
struct ExportResult
{
    bool succeeded = false;
    /** Empty on success. */
    std::string message;
};

/** One file that goes into the archive with a preset. */
struct FileToExport
{
    /** The file on disk to read. */
    std::string sourcePath;
    /** The name under which the file is carried (the path it gets on import). */
    std::string archivePath;
    /** Free for the collecting side; the export does not read it. */
    std::string extra;
};

/** Called once per exported preset with the preset and an empty list to fill with the
    files that belong to it. */
using ExportFilesCallback = std::function<void(PresetData&, std::vector<FileToExport>&)>;

/** Called once per imported preset with the preset and the files that came with it. */
using ImportFilesCallback = std::function<void(PresetData&, std::vector<FileToImport>&)>;

/** Appends the readable files of the list to the stream as a second text archive holding
    a list of FileToImport (path: the archive path, content: the file's bytes). A missing
    or unreadable file is reported and left out; nothing is written when no file is left. */
void AddFilesToStream(std::ostream& out, const std::vector<FileToExport>& files);

/** The export callback of a preset manager: asks the manager for the additional files of
    each exported preset. Keeps the manager's address only; must not outlive it. */
template <class Manager>
struct ExportFilesCollector
{
    Manager* manager = nullptr;

    void operator()(PresetData& preset, std::vector<FileToExport>& files) const
    {
        manager->GetAdditionalFilesToExport(preset, files, false);
    }
};

/** The import callback of a preset manager: hands each imported preset's files to the
    manager. Keeps the manager's address only; must not outlive it. */
template <class Manager>
struct ImportFilesDispatcher
{
    Manager* manager = nullptr;

    void operator()(PresetData& preset, std::vector<FileToImport>& files) const
    {
        manager->ImportAdditionalFiles(preset, files, false);
    }
};

template <class Manager>
ExportFilesCallback MakeExportFilesCallback(Manager& manager)
{
    return ExportFilesCollector<Manager>{&manager};
}

template <class Manager>
ImportFilesCallback MakeImportFilesCallback(Manager& manager)
{
    return ImportFilesDispatcher<Manager>{&manager};
}
} // namespace Quilvane::JuceQuilvaneLib
