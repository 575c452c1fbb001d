#pragma once
// Fixtures of the sound-designer tests: a pack of preset files written with the
// preset writer below a scratch presets folder, a real preset database filled
// from them, a manager that answers with its browser controller, a samples
// manager that names the preset's sample parameter, and the job runner driven
// with the message loop running.

#include "BrowserControllerTestSupport.h"

#include "sounddesign/SoundDesignerModeController.h"

#include "DeclarativeUI/BuilderServices.h"
#include "Preset/ISamplesManager.h"
#include "Preset/Spelling/HunspellSpellChecker.h"

#include "ExternalTool.h"
#include "Resources.h"
#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace sounddesigntest
{
using namespace browsertest;
namespace sdm = Quilvane::JuceQuilvaneLib::SoundDesignManager;
using Quilvane::JuceQuilvaneLib::PresetCheckResult;
using Quilvane::JuceQuilvaneLib::PresetCheckResultContainer;
using Quilvane::JuceQuilvaneLib::PresetDataId;

/** A comment every rule accepts. */
inline const std::string kGoodComment = "A warm analog bass with a soft attack.";

/** A preset every release rule accepts (but the ones a test breaks). */
inline PresetTraits GoodTraits()
{
    PresetTraits traits;
    traits.characteristics = {{"Characteristics", {"Analog"}}};
    return traits;
}

/** The names in a folder, sorted. */
inline std::vector<std::string> FilesIn(const fs::path& folder)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

/** A samples manager whose one sample parameter is "SamplePath", read where it is written. */
class PathSamplesManager : public Quilvane::JuceQuilvaneLib::ISamplesManager
{
public:
    std::vector<std::int32_t> GetSampleIds() const override { return {1}; }
    std::vector<std::string> GetFileExtensions() const override { return {".wav"}; }
    std::string GetSamplesFolder() const override { return mFolder; }
    std::int32_t SetSamplePath(const std::string& /*path*/, std::int32_t /*id*/, bool /*apply*/) override { return 0; }
    std::vector<std::string> GetSampleParameterNames() const override { return {"SamplePath"}; }
    std::string mFolder;
};

/** The manager of the tests, with the mode marker flags the test sets and slot preferences
    kept in memory. */
class DesignerManager : public ManagerWithBrowser, public Quilvane::JuceQuilvaneLib::DeclarativeUI::IUIPresetManager
{
public:
    bool GetSlotPreference(int slot, const std::string& key, std::string& value) override
    {
        const auto found = mPreferences.find({slot, key});
        if (found == mPreferences.end())
            return false;
        value = found->second;
        return true;
    }
    void SetSlotPreference(int slot, const std::string& key, const std::string& value, bool save) override
    {
        mPreferences[{slot, key}] = value;
        mSavedAtOnce = mSavedAtOnce || save;
    }
    const std::vector<std::string>* GetInstrumentVariations() override { return nullptr; }
    bool IsSoundDesignerMode() override { return mSoundDesignMode; }
    std::map<std::pair<int, std::string>, std::string> mPreferences;
    bool mSavedAtOnce = false;
    /** The parameters of the instrument: their ids are their places here. */
    std::vector<std::uint32_t> GetPartParameterIds(std::int32_t /*part*/) override
    {
        std::vector<std::uint32_t> ids;
        for (std::uint32_t id = 0; id < mParameterNames.size(); ++id)
            ids.push_back(id);
        return ids;
    }
    std::string GetParameterName(std::uint32_t id) override
    {
        return id < mParameterNames.size() ? mParameterNames[id] : std::string();
    }
    std::vector<std::string> mParameterNames;

    /** Records the instruments whose parameter descriptions were asked for. */
    bool LoadInstrumentParameters(std::int32_t catalogIndex) override
    {
        mLoadedInstruments.push_back(catalogIndex);
        return true;
    }
    std::vector<std::int32_t> mLoadedInstruments;

    bool IsSoundDesignMode() const override { return mSoundDesignMode; }
    bool IsSoundDesignFilePresent() const override { return mSoundDesignFilePresent; }
    bool IsValidatorMode() const override { return mValidatorMode; }
    bool mSoundDesignMode = true;
    bool mSoundDesignFilePresent = true;
    bool mValidatorMode = false;
};

/** The pack "Glass Pack" below <scratch>/presets/Orvella/Factory, its database and a
    controller on it (with the system's en_US dictionary). */
class PackFixture : public MessageManagerTest
{
protected:
    static constexpr const char* kPack = "Glass Pack";

    void SetUp() override
    {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        folder = fs::path(testsupport::FreshScratchFolder(std::string("sd-") + test->name()));
        presets = folder / "presets";
        fs::create_directories(presets);
        manager.mPresetsFolder = presets.string();
    }
    void TearDown() override
    {
        controller.reset();
        browser.reset();
    }

    fs::path Write(const std::string& name, const std::string& comment = kGoodComment,
                   PresetTraits traits = GoodTraits(), const std::string& pack = kPack)
    {
        return WritePreset(presets, traits.factory ? "Orvella/Factory" : "Orvella/User", pack, name, traits, comment);
    }

    /** Fills the database from the files and builds the controller on the pack. */
    void Open(const std::string& pack = kPack)
    {
        browser = std::make_unique<PresetBrowserController>(Database(), &manager, std::vector<std::string>{"Orvella"});
        manager.mBrowser = browser.get();
        browser->Initialize(true, false, false);
        controller = std::make_unique<sdm::SoundDesignerModeController>(
            manager, 101, Quilvane::JuceQuilvaneLib::HunspellSpellChecker::Load());
        controller->SelectBank(pack);
    }

    /** A resources folder with the product's own words, and with the English dictionaries of
        the system (as the bundle carries them) when asked. */
    fs::path DictionaryResources(bool english) const
    {
        const fs::path resources = folder / "resources";
        fs::create_directories(resources / "dictionary");
        fs::copy_file(fs::path(ORVELLA_SOURCE_DIR) / "orvella/resources/dictionary/en_US_quilvane.dic",
                      resources / "dictionary/en_US_quilvane.dic", fs::copy_options::overwrite_existing);
        if (english)
            for (const char* file : {"en_US.aff", "en_US.dic"})
                fs::copy_file(fs::path("/usr/share/hunspell") / file, resources / "dictionary" / file,
                              fs::copy_options::overwrite_existing);
        return resources;
    }

    /** Opens the pack and validates it with the spell checker the window's controller loads for
        itself from the resources of DictionaryResources(english). */
    void ValidateWithInstalledDictionaries(bool english)
    {
        const fs::path resources = DictionaryResources(english);
        Quilvane::Resources& installed = *Quilvane::Resources::GetInstance();
        const std::string previous = installed.GetResourcesFolder();
        installed.SetResourcesFolder(resources.string());
        Open();
        controller = std::make_unique<sdm::SoundDesignerModeController>(manager, 101);
        controller->SelectBank(kPack);
        Validate();
        installed.SetResourcesFolder(previous);
    }

    std::string Database() const { return (presets / "db.db3").string(); }
    fs::path PackFolder(const std::string& pack = kPack) const { return presets / "Orvella/Factory" / pack; }

    /** Runs the job on the job thread with the message loop running, and reports its end. */
    void RunThreaded(std::function<void()> job)
    {
        controller->RunJob(std::move(job), true);
        ASSERT_TRUE(PumpUntil([this] { return controller->GetJobState() == sdm::JobState::Finished; }, 60000));
        EXPECT_TRUE(controller->ReportFinishedJob());
        EXPECT_EQ(controller->GetJobState(), sdm::JobState::Idle);
    }

    void Validate()
    {
        sdm::SoundDesignerModeController* c = controller.get();
        RunThreaded([c] { c->ValidatePack(); });
    }

    /** The ids of a result set, each as often as it has results. */
    static std::multiset<std::int32_t> Ids(const PresetCheckResultContainer& results)
    {
        std::multiset<std::int32_t> ids;
        for (const auto& [id, entries] : results.GetResults())
            for (std::size_t n = 0; n < entries.size(); ++n)
                ids.insert(id);
        return ids;
    }

    /** The first result of an id. */
    PresetCheckResult FirstOf(const PresetCheckResultContainer& results, std::int32_t id) const
    {
        const auto found = results.GetResults().find(id);
        EXPECT_NE(found, results.GetResults().end()) << "no result of id " << id;
        return found == results.GetResults().end() ? PresetCheckResult() : found->second.front();
    }

    fs::path folder;
    fs::path presets;
    DesignerManager manager;
    std::unique_ptr<PresetBrowserController> browser;
    std::unique_ptr<sdm::SoundDesignerModeController> controller;
};
} // namespace sounddesigntest
