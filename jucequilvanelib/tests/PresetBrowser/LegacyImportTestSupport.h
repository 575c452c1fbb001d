#pragma once
// Fixtures of the legacy project import tests: a scratch data folder with its
// projects folder and marker, a presets folder, projects zipped with the zip tool
// from staged packages, and listings of folders.

#include "BrowserControllerTestSupport.h"

#include "PresetBrowser/PlaylistLegacyImporter.h"

#include "ExternalTool.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace legacyimporttest
{
namespace fs = std::filesystem;
using Quilvane::JuceQuilvaneLib::ImportLegacyPwv;
using testsupport::RunCommand;
using testsupport::ShellQuote;
using testsupport::WriteFileBytes;

/** Every file and folder below the folder, as relative paths ("/" after folders). */
inline std::set<std::string> Listing(const fs::path& folder)
{
    std::set<std::string> found;
    if (!fs::exists(folder))
        return found;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        found.insert(fs::relative(entry.path(), folder).generic_string() + (entry.is_directory() ? "/" : ""));
    return found;
}

/** A scratch folder with <data>/projects (marker included), <presets> and a
    sibling "outside" folder; projects are zipped from staged packages. */
struct LegacyFixture
{
    std::string folder;
    fs::path data;
    fs::path projects;
    fs::path presets;

    explicit LegacyFixture(const std::string& name) : folder(testsupport::FreshScratchFolder(name))
    {
        data = fs::path(folder) / "data";
        projects = data / "projects";
        presets = fs::path(folder) / "presets";
        fs::create_directories(projects);
        fs::create_directories(presets);
        fs::create_directories(fs::path(folder) / "outside");
        WriteFileBytes((projects / "project_info.xml").string(), "");
    }

    /** The package folder of a staged project, to fill before Zip. */
    fs::path Stage(const std::string& project, const std::string& package) const
    {
        const fs::path stage = fs::path(folder) / "stage" / project / package;
        fs::create_directories(stage / "Playlist");
        return stage;
    }

    static void Concert(const fs::path& package, const std::string& xml)
    {
        WriteFileBytes((package / "Playlist" / "plugin.concert.xml").string(), xml);
    }

    /** Zips the staged project into projects/<project>.qplst with the zip tool. */
    void Zip(const std::string& project) const
    {
        const fs::path stage = fs::path(folder) / "stage" / project;
        const fs::path target = projects / (project + ".qplst");
        ASSERT_EQ(
            RunCommand("cd " + ShellQuote(stage.string()) + " && zip -q -9 -r " + ShellQuote(target.string()) + " ."),
            0);
    }

    ImportLegacyPwv Importer() const { return ImportLegacyPwv(data.string(), presets.string()); }
};

#define SKIP_WITHOUT_ZIP()                                                                                             \
    SKIP_WITHOUT(::testsupport::HaveTool("zip") && ::testsupport::HaveTool("unzip"), "zip or unzip")
} // namespace legacyimporttest
