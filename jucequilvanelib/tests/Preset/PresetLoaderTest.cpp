// The preset loader on the library's own manager: the statuses of missing,
// unreadable and too-new presets, the version texts, the slot requests, and
// that a preset without name or bank never reaches the parameter wrapper.

#include "Preset/IPresetManager.h"
#include "Preset/IPresetParamWrapper.h"
#include "Preset/PresetLoader.h"
#include "Preset/PresetTextArchive.h"

#include "LogLinesCapture.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

using namespace Quilvane::JuceQuilvaneLib;
namespace stdfs = std::filesystem;

namespace
{
/** A manager without a browser, as the library's own; it tells the loader it has one. */
class TestManager : public BasicPresetManager
{
public:
    explicit TestManager(IPresetParamWrapper* wrapper) : BasicPresetManager(wrapper) {}
    PresetBrowserController* GetBrowserController() const override
    {
        return mHasBrowser ? reinterpret_cast<PresetBrowserController*>(const_cast<TestManager*>(this)) : nullptr;
    }
    void NotifyBrowserPresetLoaded(bool slot) override { mBrowserNotices.push_back(slot); }
    void BeginPresetChange(std::int32_t slot) override { mChanges.push_back(slot); }

    bool mHasBrowser = true;
    std::vector<bool> mBrowserNotices;
    std::vector<std::int32_t> mChanges;
};

std::string WritePresetFile(const std::string& folder, PresetData record)
{
    const stdfs::path path = stdfs::path(folder) / record.id.packName / record.id.name;
    stdfs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    PresetTextOArchive ar(out);
    PresetData::SaveToArchive(ar, record);
    return path.string();
}

PresetData LoaderPreset(const std::string& name, const std::string& version)
{
    PresetData record;
    record.id = PresetDataId("Factory", name, "Keys", "Mira Solberg", 0);
    record.id.instrumentIndex = 101;
    record.id.instrumentVersion = version;
    record.values = {{"Cutoff", 0.25f}, {"Level", 0.75f}};
    return record;
}

class PresetLoaderCase : public ::testing::Test
{
protected:
    std::int32_t Status(const PresetToLoadInfo& request)
    {
        PresetData preset;
        return mManager.GetPresetLoader().InitPresetToLoad(request, preset, true);
    }

    PresetToLoadInfo Request(const std::string& path, std::int32_t slot = 0)
    {
        PresetToLoadInfo request;
        request.mPath = path;
        request.mSlot = slot;
        request.mInstrumentIndex = 101;
        return request;
    }

    std::string mFolder = testsupport::FreshScratchFolder("loader");
    BasicPresetParamWrapper mWrapper;
    TestManager mManager{&mWrapper};
};
} // namespace

TEST_F(PresetLoaderCase, VersionTextsDecideTheStatus)
{
    testsupport::LogLinesCapture log({"preset"});
    const struct
    {
        const char* version;
        std::int32_t status;
        const char* logged;
    } cases[] = {
        {"3.0.1", PresetLoader::kStatusUnusable, "Error instrument preset version mismatch: 3 > 2"},
        {"x.1", PresetLoader::kStatusUnusable,
         "Error while checking if the current plugin's version is compatible with the preset's version"},
        {"2.9", PresetLoader::kStatusReady, nullptr},
        {"2", PresetLoader::kStatusReady, nullptr},
        {"", PresetLoader::kStatusReady, nullptr},
    };
    for (const auto& each : cases)
    {
        SCOPED_TRACE(each.version);
        log.Clear();
        const std::string path = WritePresetFile(mFolder, LoaderPreset(std::string("V") + each.version, each.version));
        PresetData preset;
        EXPECT_EQ(mManager.GetPresetLoader().InitPresetToLoad(Request(path), preset, false), each.status);
        EXPECT_FALSE(mManager.GetPresetLoader().IsLoadInProgress() && each.status != 0);
        if (each.logged != nullptr)
        {
            if (log.Active())
            {
                EXPECT_EQ(log.LinesWith(each.logged).size(), 1u);
            }
            EXPECT_TRUE(preset.id.name.empty()); // a refused preset is left empty
        }
        else
        {
            EXPECT_EQ(preset.values.at("Cutoff"), 0.25f);
        }
    }
}

TEST_F(PresetLoaderCase, MissingAndUnreadableFilesChangeNothing)
{
    testsupport::LogLinesCapture log({"preset"});
    PresetData before = LoaderPreset("Before", "2.0");
    mManager.Load(before, PresetToLoadInfo{});
    const std::int32_t applied = mWrapper.GetApplyCount();

    EXPECT_EQ(Status(Request(mFolder + "/Factory/Nowhere")), PresetLoader::kStatusMissingFile);
    if (log.Active())
    {
        EXPECT_EQ(log.LinesWith("Error preset file does not exist at path: ").size(), 1u);
    }

    const std::string broken = mFolder + "/Factory/Broken";
    stdfs::create_directories(mFolder + "/Factory");
    std::ofstream(broken, std::ios::binary) << "22 serialization::archive 10 garbage";
    EXPECT_EQ(Status(Request(broken)), PresetLoader::kStatusUnusable);

    mManager.RequestPresetLoad(Request(mFolder + "/Factory/Nowhere"));
    mManager.RequestPresetLoad(Request(broken));
    EXPECT_EQ(mWrapper.GetApplyCount(), applied);
    EXPECT_FALSE(mManager.GetPresetLoader().IsLoadInProgress());
}

TEST_F(PresetLoaderCase, ARequestAppliesThePresetThroughTheWrapper)
{
    const std::string path = WritePresetFile(mFolder, LoaderPreset("Glass", "2.0"));
    PresetToLoadInfo request = Request(path);
    request.mNotifyListeners = true;
    mManager.RequestPresetLoad(request);
    EXPECT_EQ(mWrapper.GetApplyCount(), 1);
    EXPECT_EQ(mWrapper.GetOrigin(), BasicPresetParamWrapper::Origin::kPresetLoad);
    EXPECT_EQ(mWrapper.GetValues().values.at("Level"), 0.75f);
    EXPECT_EQ(mManager.GetCurrentPresetData().id.name, "Glass");
    EXPECT_EQ(mManager.GetPresetLoader().GetLastLoadedPath(), path);
    EXPECT_EQ(mManager.mChanges, std::vector<std::int32_t>{0});
    EXPECT_EQ(mManager.mBrowserNotices, std::vector<bool>{false});
    EXPECT_TRUE(mManager.mModified); // asked for by the request

    // Without a browser the apply step still writes, then reports the missing browser.
    mManager.mHasBrowser = false;
    mManager.RequestPresetLoad(Request(path));
    EXPECT_EQ(mWrapper.GetApplyCount(), 2);
    EXPECT_FALSE(mManager.GetPresetLoader().IsLoadInProgress());
}

TEST_F(PresetLoaderCase, APresetWithoutNameOrBankNeverReachesTheWrapper)
{
    for (const auto& [name, pack] : {std::pair<std::string, std::string>{"", "Factory"}, {"Lead", ""}})
    {
        PresetData preset = LoaderPreset(name, "2.0");
        preset.id.packName = pack;
        EXPECT_FALSE(PresetLoader::LoadPreset(preset, 0, &mWrapper, false, false));
        EXPECT_FALSE(mManager.GetPresetLoader().ApplyPresetToLoad(Request("somewhere"), preset));
        EXPECT_FALSE(mManager.Load(preset, Request("somewhere")));
    }
    // A whole-preset request without a path never reaches the manager either.
    PresetData named = LoaderPreset("Named", "2.0");
    EXPECT_FALSE(mManager.GetPresetLoader().ApplyPresetToLoad(Request(""), named));
    EXPECT_EQ(mWrapper.GetApplyCount(), 0);
    EXPECT_FALSE(mManager.GetPresetLoader().IsLoadInProgress());
}

TEST_F(PresetLoaderCase, ASlotRequestForAMissingFileEmptiesThatSlot)
{
    PresetData current;
    current.id = PresetDataId("User", "", "", "", 1);
    current.parts = {PresetDataId("User", "A", "", "", 0), PresetDataId("User", "B", "", "", 0)};
    current.values = {{"_Slot2_Cutoff", 0.5f}, {"Level", 0.5f}};
    mManager.SetCurrentPresetData(current);

    PresetData preset;
    EXPECT_EQ(mManager.GetPresetLoader().InitPresetToLoad(Request(mFolder + "/none", 2), preset, false),
              PresetLoader::kStatusReady);
    EXPECT_EQ(preset.id.name, "Tmp");
    EXPECT_EQ(preset.id.mode, 1);
    ASSERT_EQ(preset.parts.size(), 2u);
    EXPECT_EQ(preset.parts[0].name, "A");
    EXPECT_TRUE(preset.parts[1].name.empty());
    EXPECT_EQ(preset.values.count("_Slot2_Cutoff"), 0u);
    EXPECT_TRUE(mManager.mModified);
    EXPECT_EQ(mManager.mNoticeSlot, 2);
    EXPECT_EQ(mManager.mNoticeVoice, -1);
}

TEST_F(PresetLoaderCase, TheStateRestoreMarksItsWrites)
{
    class Restoring : public TestManager
    {
    public:
        using TestManager::TestManager;
        bool IsRestoringState() const override { return true; }
    } manager(&mWrapper);
    PresetData preset = LoaderPreset("State", "2.0");
    EXPECT_TRUE(manager.Load(preset, PresetToLoadInfo{}));
    EXPECT_EQ(mWrapper.GetOrigin(), BasicPresetParamWrapper::Origin::kStateRestore);
}
