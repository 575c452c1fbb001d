// The sound-designer utilities on a real pack: preset files written with the
// preset writer, a real database, the jobs run on the job thread, and what
// they change read back with the preset reader, ls, sqlite3 and Python's csv.

#include "SoundDesignTestSupport.h"

#include "Preset/PresetData.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>

using namespace sounddesigntest;
using Quilvane::JuceQuilvaneLib::ReadPresetFile;

namespace
{
/** Sets an environment variable for the life of the object. */
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const std::string& value) : mName(name)
    {
        if (const char* old = std::getenv(name))
            mOld = old;
        setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv()
    {
        if (mOld)
            setenv(mName, mOld->c_str(), 1);
        else
            unsetenv(mName);
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    const char* mName;
    std::optional<std::string> mOld;
};

std::vector<std::string> Names(const std::vector<PresetDataId>& ids)
{
    std::vector<std::string> names;
    for (const PresetDataId& id : ids)
        names.push_back(id.packName + "/" + id.name);
    return names;
}
} // namespace

using SoundDesignerExportFolder = PackFixture;

TEST_F(SoundDesignerExportFolder, WithoutPreferenceTheReportsGoToTheDesktop)
{
    Open();
    const ScopedEnv home("HOME", folder.string());
    const ScopedEnv config("XDG_CONFIG_HOME", (folder / "config").string());
    fs::create_directories(folder / "Desktop");
    controller->RefreshExportFolder();
    EXPECT_EQ(controller->mExportFolder, folder.string() + "/Desktop/");
    // The desktop folder ends with "/": the report's path holds two, which the file system takes.
    const std::string report = controller->ExportFilePath("report.csv");
    EXPECT_EQ(report, folder.string() + "/Desktop//report.csv");
    std::ofstream(report) << "x\n";
    EXPECT_TRUE(fs::exists(folder / "Desktop" / "report.csv"));
}

TEST_F(SoundDesignerExportFolder, AChosenFolderIsKeptAsThePreferenceAndReported)
{
    Open();
    const std::string chosen = (folder / "reports").string();
    controller->SetExportFolder(chosen);
    EXPECT_EQ(manager.mPreferences.at({0, "SoundDesign_export_folder_path"}), chosen);
    EXPECT_FALSE(manager.mSavedAtOnce);
    EXPECT_EQ(controller->mExportFolder, chosen);
    EXPECT_EQ(controller->GetStatus().first, "New path : " + chosen);
    EXPECT_EQ(controller->GetStatus().second, sdm::StatusKind::Success);

    // A job reads the preference again, on its own thread.
    manager.mPreferences[{0, "SoundDesign_export_folder_path"}] = "/elsewhere";
    std::string path;
    sdm::SoundDesignerModeController* c = controller.get();
    RunThreaded([c, &path] { path = c->ExportFilePath("a.csv"); });
    EXPECT_EQ(path, "/elsewhere/a.csv");
}

using SoundDesignerProductPresets = PackFixture;

TEST_F(SoundDesignerProductPresets, EveryPackOfTheProductIsListedInByteOrder)
{
    Write("Deep One");
    Write("Bright", kGoodComment, GoodTraits(), "alpha");
    PresetTraits user = GoodTraits();
    user.factory = false;
    Write("Mine", kGoodComment, user, "Zeta User");
    Open();
    std::vector<PresetDataId> listed;
    sdm::SoundDesignerModeController* c = controller.get();
    RunThreaded([c, &listed] { listed = c->CollectProductPresets(); });
    // "Glass Pack" < "Zeta User" < "alpha" in byte order; user packs are listed too.
    EXPECT_EQ(Names(listed), (std::vector<std::string>{"Glass Pack/Deep One", "Zeta User/Mine", "alpha/Bright"}));
    EXPECT_EQ(controller->GetStatus().first, "Getting all presets... ");
    EXPECT_EQ(controller->GetStatus().second, sdm::StatusKind::Warning);
}

TEST_F(SoundDesignerProductPresets, ADatabaseWithoutTheProductsPacksGivesNone)
{
    Open();
    EXPECT_TRUE(controller->CollectProductPresets().empty());
    manager.mBrowser = nullptr;
    EXPECT_THROW(controller->CollectProductPresets(), std::runtime_error);
}
