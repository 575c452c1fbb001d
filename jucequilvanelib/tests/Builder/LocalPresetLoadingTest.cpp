// A local preset's load raises the preset manager's loading state before the
// first value changes and lowers it after the last, however the load ends.

#include "ActionsTestSupport.h"

#include "LocalPresetFiles.h"
#include "ScratchFolder.h"

#include <boost/any.hpp>

#include <utility>
#include <vector>

namespace
{
using namespace buildertest;
using Quilvane::JuceQuilvaneLib::LocalPresetManager;

constexpr unsigned kVolume = 5;

class LocalPresetLoading : public ActionsFixture
{
protected:
    LocalPresetLoading() : mFolder(testsupport::FreshScratchFolder("local-preset-loading"))
    {
        MakeParamBuilder();
        mVolume = &Builder().AddParameter("Volume", kVolume, {});
        EXPECT_EQ(
            BuildActions(ParseActions(R"(<actions><localpresetmanager title="L" extension="lp" path=")" + mFolder +
                                      R"("><controlled-block><controlled param="Volume"/></controlled-block>
                                               </localpresetmanager></actions>)")),
            "");
        mPresets.mOnLoadingPreset = [this](bool loading) { mVolumeAtState.emplace_back(loading, mVolume->mValue); };
    }
    ~LocalPresetLoading() override { mBuilder.reset(); }
    LocalPresetManager& Manager() { return dynamic_cast<LocalPresetManager&>(*Action("L")); }

    void WriteUserPreset(const std::string& name, const std::string& value, int declared = 1)
    {
        WriteLocalUserPreset(Manager(), mFolder, name + ".lp", value, declared);
    }
    std::size_t Index(const std::string& name) { return LocalUserPresetIndex(Manager(), name); }

    std::string mFolder;
    FakeParameter* mVolume = nullptr;
    /** The state set and the volume at that moment. */
    std::vector<std::pair<bool, float>> mVolumeAtState;
};

TEST_F(LocalPresetLoading, TheLoadingStateFramesEveryLoad)
{
    WriteUserPreset("Good", "0.750000");
    WriteUserPreset("Corrupted", "0.250000", 3);
    const std::size_t good = Index("Good");
    const std::size_t corrupted = Index("Corrupted");
    const struct
    {
        const char* what;
        std::size_t index;
        bool loaded;
        float volumeAfter;
    } cases[] = {
        {"a preset that loads", good, true, 0.75f},
        {"a preset that is corrupted", corrupted, false, 0.75f},
        {"an index past the lists", 99, false, 0.75f},
    };
    mVolume->mValue = 0.5f;
    for (const auto& c : cases)
    {
        mVolumeAtState.clear();
        const float before = mVolume->mValue;
        EXPECT_EQ(Manager().LoadPreset(c.index, 0), c.loaded) << c.what;
        EXPECT_EQ(mVolumeAtState, (std::vector<std::pair<bool, float>>{{true, before}, {false, c.volumeAfter}}))
            << c.what;
    }
    EXPECT_EQ(mPresets.mLoadingStates, (std::vector<bool>{true, false, true, false, true, false}));
}

TEST_F(LocalPresetLoading, ALoadStartedDuringALoadLeavesTheStateAlone)
{
    WriteUserPreset("Good", "0.750000");
    const std::size_t good = Index("Good");
    ui::SignalInfo info;
    ASSERT_TRUE(Manager().GetSignal("LocalPresetLoading", info));
    std::vector<bool> inner;
    boost::any_cast<ui::SignalOf<void(int)>*>(info.mObject)->connect([&](int loading) {
        if (loading == 1)
            inner.push_back(Manager().LoadPreset(good, 0));
    });
    EXPECT_TRUE(Manager().LoadPreset(good, 0));
    EXPECT_EQ(inner, std::vector<bool>{false});
    EXPECT_EQ(mPresets.mLoadingStates, (std::vector<bool>{true, false}));
}
} // namespace
