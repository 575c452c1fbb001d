// Slider features bound to the controller's own parameter model: a drag of
// a five-step slider writes only quarter positions, pushing a switch slider
// past its minimum writes 1 to the switch and pulling back 0, and a
// parameter sum keeps result = base + offset: moving the offset writes the
// result, another widget moving the base rewrites the offset, and a change
// the host automates is followed without sending the host an edit back.

#include "ControllerModelSupport.h"

#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Processing/MessageThreadCall.h"
#include "VST3/DadarUIBuilder.h"
#include "widgets/sliders/common/ISlider.h"
#include "widgets/sliders/features/WithDiscretization.h"
#include "widgets/sliders/features/WithParamSum.h"
#include "widgets/sliders/features/WithSwitch.h"

#include "DeclarativeUI/ParameterNodes.h"

#include <gtest/gtest.h>

#include <rapidxml/rapidxml.hpp>

#include <algorithm>
#include <set>
#include <memory>
#include <string>
#include <vector>

using namespace Quilvane::WrapperLib;
using controllertest::RecordingHandler;
namespace lib = Quilvane::JuceQuilvaneLib;
namespace ui = Quilvane::JuceQuilvaneLib::DeclarativeUI;

namespace
{
using controllertest::kProduct;

/** A plain slider with one feature: the hooks these tests reach. */
template <class Feature>
class OneFeature : public lib::ISlider, public Feature
{
public:
    using Feature::SetAttributes;
    using ISlider::ISlider;
    lib::ISlider& GetSlider() override { return *this; }
    const lib::ISlider& GetSlider() const override { return *this; }
    void UpdateViewFromModel(int index) override
    {
        ISlider::UpdateViewFromModel(index);
        if constexpr (lib::SliderFeatureHooks::HasUpdateViewFromModel<Feature>::value)
            Feature::UpdateViewFromModel(index);
    }
    bool HandleMouseEvent(int kind, const juce::MouseEvent& event, int& paramId) override
    {
        if constexpr (lib::SliderFeatureHooks::HasHandleMouseEvent<Feature>::value)
            return Feature::HandleMouseEvent(kind, event, paramId);
        return false;
    }
    std::pair<float, bool> ComputeDraggedValue(int paramId, float start, float delta) override
    {
        if constexpr (lib::SliderFeatureHooks::HasComputeDraggedValue<Feature>::value)
        {
            const lib::DraggedValue answer = Feature::ComputeDraggedValue(paramId, start, delta);
            if (answer.first != lib::SliderFeature::kNoDraggedValue)
                return answer;
        }
        return {start + delta, false};
    }
};
using SumSlider = OneFeature<lib::WithParamSum>;

class SliderFeaturesOnTheModel : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        controllertest::InstallProduct(
            "slider-features-on-the-model",
            "<param name=\"VST3_CtrlAllSoundsOff\"/>\n<param name=\"VST3_CtrlAllNotesOff\"/>\n"
            "<param name=\"Base\" defaultvalnorm=\"0.25\"/>\n<param name=\"Offset\" defaultvalnorm=\"0.5\"/>\n"
            "<param name=\"Result\" defaultvalnorm=\"0.5\"/>\n<param name=\"Level\" defaultvalnorm=\"0.25\"/>\n"
            "<param name=\"LevelOff\" defaultvalnorm=\"0\"/>\n",
            "<param name=\"PresetLoading\" transmittedtoprocessor=\"0\"/>\n");
    }

protected:
    void SetUp() override
    {
        mController = std::make_unique<controllertest::ModelController>("Slider Features Host");
        mController->Edit().setComponentHandler(&mHandler);
        CallOnMessageThread([&] {
            mBuilder = mController->CreateUIBuilder();
            ASSERT_NE(mBuilder, nullptr);
            mBase = Id("Base");
            mOffset = Id("Offset");
            mResult = Id("Result");
            // The offset is the slider's first parameter; the sum on plain positions.
            const std::vector<unsigned> ids{mOffset, mBase, mResult};
            mSlider = std::make_unique<SumSlider>("Sum", lib::ISliderAttribute(), mBuilder, ids);
            ui::ParametersAttributes params;
            params.mParamIds = {static_cast<int>(mOffset), static_cast<int>(mBase), static_cast<int>(mResult)};
            params.mParamTitles = {"sum-offset", "sum-base", "sum-result"};
            Configure(*mSlider, R"(<slider sum-offset-type="positive"/>)", "Sum", params);
        });
    }

    /** Reads the feature's attributes from an element, then the first update. */
    template <class Slider>
    void Configure(Slider& slider, const std::string& xml, const char* name, const ui::ParametersAttributes& params)
    {
        mTexts.push_back(std::make_unique<std::string>(xml));
        mDocuments.push_back(std::make_unique<rapidxml::xml_document<>>());
        mDocuments.back()->parse<0>(mTexts.back()->data());
        slider.SetAttributes(mDocuments.back()->first_node(), name, mBuilder->GetShared(), params);
        slider.UpdateViewFromModel(0);
    }
    /** A vertical 40 x 200 slider of one feature on the level. */
    template <class Feature>
    std::unique_ptr<OneFeature<Feature>> MakeOnLevel(const std::string& xml, std::vector<unsigned> more,
                                                     std::vector<std::string> titles)
    {
        std::vector<unsigned> ids{Id("Level")};
        ids.insert(ids.end(), more.begin(), more.end());
        lib::ISliderAttribute settings;
        settings.mUnboundedDrag = false;
        auto slider = std::make_unique<OneFeature<Feature>>("Dragged", settings, mBuilder, ids);
        slider->setBounds(0, 0, 40, 200);
        ui::ParametersAttributes params;
        titles.insert(titles.begin(), "");
        for (const unsigned id : ids)
            params.mParamIds.push_back(static_cast<int>(id));
        params.mParamTitles = titles;
        Configure(*slider, xml, "Dragged", params);
        return slider;
    }
    juce::MouseEvent Event(juce::Component& slider, float y, float downY)
    {
        mTime += 20;
        const juce::Point<float> at(20.0f, y);
        const juce::Point<float> down(20.0f, downY);
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at,
                                juce::ModifierKeys::leftButtonModifier, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &slider, &slider,
                                juce::Time(mTime), down, juce::Time(mTime), 1, at != down);
    }
    void TearDown() override
    {
        CallOnMessageThread([&] {
            mOtherWidget.reset();
            mSlider.reset();
            mController->ReleaseUIBuilder();
        });
        mController->Edit().setComponentHandler(nullptr);
        mController.reset();
    }

    static std::uint32_t Id(const char* name)
    {
        const auto [index, found] = InstrumentParamDescArray::GetInstance()->FindParamIdByName(kProduct, name);
        EXPECT_TRUE(found) << name;
        return ParamIdInSlot(index, 0);
    }
    float Value(std::uint32_t id) const { return static_cast<float>(mController->Edit().getParamNormalized(id)); }
    long Performed(std::uint32_t id) const
    {
        return std::count(mHandler.mPerformed.begin(), mHandler.mPerformed.end(), id);
    }

    std::unique_ptr<controllertest::ModelController> mController;
    RecordingHandler mHandler;
    DadarUIBuilder* mBuilder = nullptr;
    std::unique_ptr<SumSlider> mSlider;
    std::unique_ptr<ui::IParameterController> mOtherWidget;
    std::vector<std::unique_ptr<std::string>> mTexts;
    std::vector<std::unique_ptr<rapidxml::xml_document<>>> mDocuments;
    juce::int64 mTime = juce::Time::currentTimeMillis();
    std::uint32_t mBase = 0;
    std::uint32_t mOffset = 0;
    std::uint32_t mResult = 0;
};
} // namespace

TEST_F(SliderFeaturesOnTheModel, TheOffsetWritesTheResultAndAnotherWidgetsBaseRewritesTheOffset)
{
    // The first update (the offset) made the result 0.25 + 0.5.
    EXPECT_NEAR(Value(mResult), 0.75, 1e-6);
    CallOnMessageThread([&] {
        mOtherWidget = mBuilder->CreateParameterController(mBase, 0, nullptr);
        ASSERT_NE(mOtherWidget, nullptr);
        mOtherWidget->SetNormalizedValue(0.5f);
    });
    EXPECT_NEAR(Value(mBase), 0.5, 1e-6);
    EXPECT_NEAR(Value(mOffset), 0.25, 1e-6);
    EXPECT_NEAR(Value(mResult), 0.75, 1e-6);
    EXPECT_EQ(Performed(mOffset), 1);
}

TEST_F(SliderFeaturesOnTheModel, AnAutomatedChangeSendsTheHostNoEditBack)
{
    mHandler.mCalls.clear();
    mHandler.mPerformed.clear();
    CallOnMessageThread([&] {
        // The host automates the base and then the result: the offset stays.
        EXPECT_EQ(mController->Edit().setParamNormalized(mBase, 0.4), Steinberg::kResultOk);
        EXPECT_EQ(mController->Edit().setParamNormalized(mResult, 0.9), Steinberg::kResultOk);
    });
    EXPECT_NEAR(Value(mOffset), 0.5, 1e-6);
    EXPECT_EQ(Performed(mOffset), 0);
    // From the host's own thread the change reaches the slider later, marked the same.
    EXPECT_EQ(mController->Edit().setParamNormalized(mBase, 0.3), Steinberg::kResultOk);
    ASSERT_TRUE(controllertest::WaitFor([&] {
        bool seen = false;
        CallOnMessageThread([&] { seen = mSlider->GetBaseValue() == 0.3f; });
        return seen;
    }));
    CallOnMessageThread([] {});
    EXPECT_NEAR(Value(mOffset), 0.5, 1e-6);
    EXPECT_EQ(Performed(mOffset), 0);
    // The offset itself still writes the result.
    CallOnMessageThread([&] { EXPECT_EQ(mController->Edit().setParamNormalized(mOffset, 0.2), Steinberg::kResultOk); });
    EXPECT_NEAR(Value(mResult), 0.5, 1e-6);
}

TEST_F(SliderFeaturesOnTheModel, FiveStepsDragTheLevelOnlyToQuarterPositions)
{
    const std::uint32_t level = Id("Level");
    CallOnMessageThread([&] {
        mController->Edit().setParamNormalized(level, 0.0);
        auto slider = MakeOnLevel<lib::WithDiscretization>(R"(<slider steps="5"/>)", {}, {});
        mHandler.mCalls.clear();
        slider->mouseDown(Event(*slider, 150.0f, 150.0f));
        for (int up = 1; up <= 150; ++up)
            slider->mouseDrag(Event(*slider, 150.0f - static_cast<float>(up), 150.0f));
        for (int up = 149; up >= 0; --up)
            slider->mouseDrag(Event(*slider, 150.0f - static_cast<float>(up), 150.0f));
        slider->mouseUp(Event(*slider, 150.0f, 150.0f));
    });
    std::set<double> values;
    for (const RecordingHandler::Call& call : mHandler.mCalls)
        if (call.mKind == 'p' && call.mId == level)
            values.insert(call.mValue);
    EXPECT_EQ(values, (std::set<double>{0.0, 0.25, 0.5, 0.75, 1.0}));
    EXPECT_NEAR(Value(level), 0.0, 1e-6);
}

TEST_F(SliderFeaturesOnTheModel, TheSwitchTakesOnePastTheMinimumAndZeroBack)
{
    const std::uint32_t level = Id("Level");
    const std::uint32_t off = Id("LevelOff");
    CallOnMessageThread([&] {
        auto slider = MakeOnLevel<lib::WithSwitch>("<slider/>", {off}, {"Switch"});
        slider->mouseDown(Event(*slider, 100.0f, 100.0f));
        slider->mouseDrag(Event(*slider, 200.0f, 100.0f)); // the level reaches 0
        EXPECT_FLOAT_EQ(Value(level), 0.0f);
        slider->mouseDrag(Event(*slider, 240.0f, 100.0f)); // 40 px past it: 0.16
        EXPECT_FLOAT_EQ(Value(off), 1.0f);
        EXPECT_TRUE(slider->mSwitchOn);
        slider->mouseDrag(Event(*slider, 200.0f, 100.0f)); // 40 px back
        EXPECT_FLOAT_EQ(Value(off), 0.0f);
        EXPECT_FALSE(slider->mSwitchOn);
        slider->mouseUp(Event(*slider, 200.0f, 100.0f));
    });
    EXPECT_FLOAT_EQ(Value(level), 0.0f);
    // The switch moved inside one gesture of its own.
    EXPECT_EQ(std::count(mHandler.mBegun.begin(), mHandler.mBegun.end(), off), 1);
    EXPECT_EQ(std::count(mHandler.mEnded.begin(), mHandler.mEnded.end(), off), 1);
    EXPECT_EQ(Performed(off), 2);
}
