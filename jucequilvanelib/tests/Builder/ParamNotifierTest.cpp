// The parameter binding of widgets and actions, and the parameter-changed
// notifier built on it: one "oneParamChanged" per burst of changes, a burst
// ending one quiet interval after its last change.

#include "BuilderTestSupport.h"

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/ParamChangedNotifier.h"

#include "CException.h"
#include "ParsedXmlDocument.h"

#include <gmock/gmock.h>

#include <fstream>
#include <limits>
#include <sstream>

namespace
{
using namespace buildertest;
using Quilvane::JuceQuilvaneLib::CreateParamChangedNotifier;
using Quilvane::JuceQuilvaneLib::ParamChangedNotifier;

constexpr unsigned kCutoff = 7;
constexpr unsigned kResonance = 8;

/** A parameter whose changes the test makes: Change() is what the plug-in's
    model does on the message thread after a change. */
class NotifierController : public ui::IParameterController
{
public:
    explicit NotifierController(unsigned id) : mId(id) {}
    unsigned GetParamId() const override { return mId; }
    int GetNbDiscreteValues() const override { return 0; }
    float GetNormalizedValue() const override { return mValue; }
    std::vector<std::string> GetValueNames() const override { return {}; }
    std::string GetName() const override { return "p" + std::to_string(mId); }
    std::string GetValueText() const override { return std::to_string(mValue); }
    void SetNormalizedValue(float value) override
    {
        mValue = value;
        ++mEdits;
    }
    void BeginEdit() override {}
    void PerformEdit(float value) override { mValue = value; }
    void EndEdit() override {}
    void SetChangeCallback(std::function<void()> callback) override { mCallback = std::move(callback); }

    void Change()
    {
        if (mCallback)
            mCallback();
    }

    unsigned mId;
    float mValue = 0.0f;
    int mEdits = 0;
    std::function<void()> mCallback;
};

/** A builder that knows two parameters by name and keeps the controllers it
    hands out, so that the test can change their parameters. */
class ParamParams : public ui::UIBuilder
{
public:
    using UIBuilder::UIBuilder;
    std::unique_ptr<ui::IParameterController> CreateParameterController(unsigned paramId, int /*flags*/,
                                                                        void* context) override
    {
        mContexts.push_back(context);
        if (paramId != kCutoff && paramId != kResonance)
            return nullptr;
        auto controller = std::make_unique<NotifierController>(paramId);
        mMade.push_back(controller.get());
        return controller;
    }
    unsigned GetParamIdFromName(const std::string& /*context*/, const std::string& name, bool& found) override
    {
        found = name == "Cutoff" || name == "Resonance";
        return name == "Cutoff" ? kCutoff : (name == "Resonance" ? kResonance : ~0u);
    }
    std::vector<NotifierController*> mMade;
    std::vector<void*> mContexts;
};

/** A binding that records which entries changed. */
class RecordingView : public ui::IViewControlled
{
public:
    using IViewControlled::IViewControlled;
    void UpdateViewFromModel(int index) override { mUpdates.push_back(index); }
    std::vector<int> mUpdates;
};

class ParamNotifier : public BuilderFixture
{
protected:
    ParamNotifier() : mParams(&mPresets, &mMidi, mRoot.get(), 0)
    {
        std::ifstream file(DataFolder() + "param_changed_notifier.xml");
        std::stringstream text;
        text << file.rdbuf();
        mDocument = std::make_unique<Quilvane::ParsedXmlDocument>(text.str(), false, "param_changed_notifier.xml");
    }

    /** The notifier made from the fixture's element of that name. */
    std::unique_ptr<ParamChangedNotifier> Make(const std::string& name)
    {
        for (auto* element = mDocument->FirstNode()->first_node("actions")->first_node(); element != nullptr;
             element = element->next_sibling())
            if (element->first_attribute("name")->value() == name)
            {
                ui::ISmartComponentListener* made = CreateParamChangedNotifier(element, name, mParams.GetShared());
                auto* notifier = dynamic_cast<ParamChangedNotifier*>(made);
                EXPECT_NE(notifier, nullptr);
                return std::unique_ptr<ParamChangedNotifier>(notifier);
            }
        ADD_FAILURE() << "no element " << name;
        return nullptr;
    }

    /** Counts the emissions of the notifier's "oneParamChanged". */
    static void Count(ParamChangedNotifier& notifier, int& emitted)
    {
        ui::SignalInfo info;
        ASSERT_TRUE(notifier.GetSignal("oneParamChanged", info));
        ASSERT_EQ(info.mKind, ui::e_void_void);
        boost::any_cast<ui::SignalOf<void()>*>(info.mObject)->connect([&emitted] { ++emitted; });
    }

    ParamParams mParams;
    std::unique_ptr<Quilvane::ParsedXmlDocument> mDocument;
};

TEST_F(ParamNotifier, BindingHasOneEntryPerIdAndReportsEachChangeByEntry)
{
    ui::SmartComponent owner("owner");
    RecordingView view(&mParams, {kResonance, 99, kCutoff}, &owner, 3);
    ASSERT_EQ(view.GetParamCount(), 3u);
    EXPECT_EQ(view.GetOwner(), &owner);
    EXPECT_EQ(view.GetFlags(), 3);
    EXPECT_EQ(view.GetParamIdFromIdx(2), kCutoff);
    EXPECT_EQ(view.GetParamIdFromIdx(3), ui::IViewControlled::kInvalidParamId);
    EXPECT_EQ(view.GetParamIdxFromId(kCutoff), 2);
    EXPECT_EQ(view.GetParamIdxFromId(1234), -1);
    // An id the generator does not know keeps its entry, without a controller.
    EXPECT_EQ(view.GetParamController(1), nullptr);
    EXPECT_FALSE(view.SetParamValue(1, 0.5f));
    ASSERT_EQ(mParams.mMade.size(), 2u);
    // Each controller is made for the binding it serves.
    EXPECT_THAT(mParams.mContexts, ::testing::Each(static_cast<void*>(&view)));

    mParams.mMade[1]->Change(); // kCutoff
    mParams.mMade[0]->Change(); // kResonance
    EXPECT_EQ(view.mUpdates, (std::vector<int>{2, 0}));

    EXPECT_TRUE(view.SetParamValue(2, 0.25f));
    EXPECT_EQ(mParams.mMade[1]->mValue, 0.25f);
    EXPECT_EQ(view.GetParamControllerById(kCutoff), mParams.mMade[1]);
}

TEST_F(ParamNotifier, BindingWithoutGeneratorHasEntriesWithoutControllers)
{
    RecordingView view(nullptr, {kCutoff}, nullptr, 0);
    EXPECT_EQ(view.GetParamCount(), 1u);
    EXPECT_EQ(view.GetParamController(0), nullptr);
}

TEST_F(ParamNotifier, BurstOfChangesEmitsOnceAtTheFirstChange)
{
    std::unique_ptr<ParamChangedNotifier> notifier = Make("default");
    ASSERT_NE(notifier, nullptr);
    EXPECT_EQ(notifier->GetName(), "default");
    EXPECT_EQ(notifier->GetInterval(), 1500);
    EXPECT_FALSE(notifier->isTimerRunning());
    int emitted = 0;
    Count(*notifier, emitted);
    ASSERT_EQ(mParams.mMade.size(), 1u);
    for (int change = 0; change < 100; ++change)
    {
        mParams.mMade[0]->Change();
        EXPECT_EQ(emitted, 1) << "change " << change;
    }
    EXPECT_TRUE(notifier->IsNotified());
    EXPECT_TRUE(notifier->isTimerRunning());
    EXPECT_EQ(notifier->getTimerInterval(), 1500);
}

TEST_F(ParamNotifier, ChangesFurtherApartThanTheIntervalEachEmit)
{
    std::unique_ptr<ParamChangedNotifier> notifier = Make("fraction");
    int emitted = 0;
    Count(*notifier, emitted);
    for (int change = 1; change <= 3; ++change)
    {
        mParams.mMade[0]->Change();
        EXPECT_EQ(emitted, change);
        notifier->timerCallback(); // one quiet interval later
        EXPECT_FALSE(notifier->IsNotified());
        // The timer keeps running; each further tick only clears the flag again.
        EXPECT_TRUE(notifier->isTimerRunning());
    }
    notifier->timerCallback();
    EXPECT_EQ(emitted, 3);
}

TEST_F(ParamNotifier, TwoParametersChangingTogetherEmitOnce)
{
    ParamChangedNotifier notifier("both", &mParams, {kCutoff, kResonance}, 1000);
    int emitted = 0;
    Count(notifier, emitted);
    ASSERT_EQ(mParams.mMade.size(), 2u);
    mParams.mMade[0]->Change();
    mParams.mMade[1]->Change();
    EXPECT_EQ(emitted, 1);
}

TEST_F(ParamNotifier, QuietIntervalEndsOnTheToolkitsTimer)
{
    std::unique_ptr<ParamChangedNotifier> notifier = Make("short");
    int emitted = 0;
    Count(*notifier, emitted);
    mParams.mMade[0]->Change();
    ASSERT_TRUE(notifier->IsNotified());
    // The message loop runs until the timer clears the flag (bounded, never a timing check).
    for (int round = 0; round < 500 && notifier->IsNotified(); ++round)
        juce::MessageManager::getInstance()->runDispatchLoopUntil(10);
    EXPECT_FALSE(notifier->IsNotified());
    mParams.mMade[0]->Change();
    EXPECT_EQ(emitted, 2);
}

TEST_F(ParamNotifier, IntervalIsTruncatedTowardZero)
{
    mParams.GetShared().mNumericConstants["QUIET"] = 100.6;
    const struct
    {
        const char* mName;
        int mInterval;
    } cases[] = {
        {"default", 1500},
        {"fraction", 250},
        {"negative", -3},
        {"expression", 201},
        // Past the range of an int the interval is the largest one, not an undefined conversion.
        {"huge", std::numeric_limits<int>::max()},
    };
    for (const auto& c : cases)
    {
        std::unique_ptr<ParamChangedNotifier> notifier = Make(c.mName);
        ASSERT_NE(notifier, nullptr) << c.mName;
        EXPECT_EQ(notifier->GetInterval(), c.mInterval) << c.mName;
    }
    EXPECT_EQ(Quilvane::JuceQuilvaneLib::TruncateInterval(std::numeric_limits<double>::quiet_NaN()), 0);
    EXPECT_EQ(Quilvane::JuceQuilvaneLib::TruncateInterval(-1e300), std::numeric_limits<int>::min());
}

TEST_F(ParamNotifier, UnknownParameterWatchesNothing)
{
    std::unique_ptr<ParamChangedNotifier> notifier = Make("unknown");
    ASSERT_NE(notifier, nullptr);
    // A name that resolves to no parameter binds no controller (its entry is
    // left out or stays empty).
    EXPECT_LE(notifier->GetParamCount(), 1u);
    for (std::size_t i = 0; i < notifier->GetParamCount(); ++i)
        EXPECT_EQ(notifier->GetParamController(i), nullptr);
}

TEST_F(ParamNotifier, IntervalThatIsNoExpressionFailsTheCreation)
{
    EXPECT_THROW(Make("not-a-number"), std::exception);
}
} // namespace

namespace
{
TEST_F(ParamNotifier, ActionsNodeMakesTheNotifierOfItsTag)
{
    ASSERT_TRUE(mParams.BuildUI(DataFolder() + "param-notifier-build.xml", "", "", true, nullptr))
        << mParams.GetBuildError();
    const auto found = mParams.GetShared().mActions.find("watch");
    ASSERT_NE(found, mParams.GetShared().mActions.end());
    auto* notifier = dynamic_cast<ParamChangedNotifier*>(found->second);
    ASSERT_NE(notifier, nullptr);
    EXPECT_EQ(notifier->GetInterval(), 100);
    int emitted = 0;
    Count(*notifier, emitted);
    ASSERT_FALSE(mParams.mMade.empty());
    for (int i = 0; i < 100; ++i)
        mParams.mMade.back()->Change();
    EXPECT_EQ(emitted, 1);
}
} // namespace
