#pragma once
// A file carried inside an exported preset (PresetExport.cpp writes and reads
// the list that follows a preset's archive).

#include "Preset/PresetData.h"

#include <boost/filesystem/path.hpp>

#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
/** A file carried inside an exported preset: where it goes and its bytes. */
struct FileToImport
{
    boost::filesystem::path path;
    std::string content;

    /** Reads a list of these, as boost writes a std::vector of them, from the archive. */
    static void LoadList(PresetTextIArchive& ar, std::vector<FileToImport>& files);

    QUILVANE_ARCHIVED_RECORD()
};
} // namespace Quilvane::JuceQuilvaneLib
