// View linking while a preset loads: the values that the load applies are
// the preset's own and are not passed on to the linked parameters, while
// the controlling parameter of a switched link still switches it; after the
// load the link passes changes on again.

#include "FrameWindowFixture.h"

#include "Preset/IPresetManager.h"
#include "Preset/PresetLoader.h"
#include "actions/ViewLinked.h"

#include <memory>
#include <string>
#include <vector>

namespace
{
using namespace framelasttest;
using Quilvane::JuceQuilvaneLib::IPresetManager;
using Quilvane::JuceQuilvaneLib::PresetLoader;
using Quilvane::JuceQuilvaneLib::ViewLinked;

/** A loader that is busy while the test says so. */
class SwitchedLoader : public PresetLoader
{
public:
    SwitchedLoader(IPresetManager* manager, const bool& busy) : PresetLoader(manager), mBusy(busy) {}
    bool IsBusy() const override { return mBusy; }

private:
    const bool& mBusy;
};

/** The plug-in's preset manager as the builder sees it: both faces. */
class LoadingPresets : public FakePresetManager, public IPresetManager
{
public:
    LoadingPresets() { SetPresetLoader(std::make_unique<SwitchedLoader>(this, mLoading)); }
    bool mLoading = false;
};

class ViewLinkedPresetLoadTest : public FrameWindowFixture
{
protected:
    ViewLinkedPresetLoadTest()
    {
        mBuilder.reset();
        mBuilder = std::make_unique<ParamBuilder>(&mLoadingPresets, &mMidi, mRoot.get(), mCalls);
    }
    ~ViewLinkedPresetLoadTest() override { mBuilder.reset(); }
    std::vector<float> Sets(unsigned id) const
    {
        std::vector<float> values;
        for (const Call& call : mCalls)
            if (call.mParamId == id && call.mWhat == "set")
                values.push_back(call.mValue);
        return values;
    }

    LoadingPresets mLoadingPresets;
};

TEST_F(ViewLinkedPresetLoadTest, ALoadsValuesAreNotPassedOnAndLaterChangesAre)
{
    ASSERT_TRUE(Build("viewlinked.xml")) << mBuilder->GetBuildError();
    ASSERT_NE(ActionAs<ViewLinked>("Link"), nullptr);
    mLoadingPresets.mLoading = true;
    mBuilder->Controller(kFirstNumbered + 1)->Change(0.7f);
    EXPECT_TRUE(Sets(kFirstNumbered + 2).empty()) << "the preset's value of the other parameter stays";
    mLoadingPresets.mLoading = false;
    mBuilder->Controller(kFirstNumbered + 1)->Change(0.4f);
    EXPECT_EQ(Sets(kFirstNumbered + 2), std::vector<float>{0.4f});
}

TEST_F(ViewLinkedPresetLoadTest, TheControllingParameterSwitchesTheLinkDuringALoad)
{
    ASSERT_TRUE(Build("viewlinked.xml")) << mBuilder->GetBuildError();
    auto* switched = ActionAs<ViewLinked>("Switched");
    ASSERT_NE(switched, nullptr);
    mLoadingPresets.mLoading = true;
    mBuilder->Controller(kFirstNumbered + 5)->Change(0.0f);
    EXPECT_FALSE(switched->IsActive());
    mBuilder->Controller(kFirstNumbered + 5)->Change(1.0f);
    EXPECT_TRUE(switched->IsActive());
    mBuilder->Controller(kFirstNumbered + 3)->Change(0.6f);
    EXPECT_TRUE(Sets(kFirstNumbered + 4).empty());
    mLoadingPresets.mLoading = false;
    mBuilder->Controller(kFirstNumbered + 3)->Change(0.2f);
    EXPECT_EQ(Sets(kFirstNumbered + 4), std::vector<float>{0.2f});
}
} // namespace
