// A parameter-sum slider bound to the controller's own parameter model:
// moving the offset writes the result, another widget moving the base
// rewrites the offset, and a change the host automates is followed without
// sending the host an edit of the offset back.

#include "ControllerTestSupport.h"

#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Processing/MessageThreadCall.h"
#include "VST3/DadarUIBuilder.h"
#include "widgets/sliders/ISlider.h"
#include "widgets/sliders/features/WithParamSum.h"

#include "DeclarativeUI/ParameterNodes.h"

#include <gtest/gtest.h>

#include <rapidxml/rapidxml.hpp>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace Quilvane::WrapperLib;
using controllertest::ControllerPtr;
using controllertest::RecordingHandler;
namespace lib = Quilvane::JuceQuilvaneLib;
namespace ui = Quilvane::JuceQuilvaneLib::DeclarativeUI;

namespace
{
constexpr std::uint32_t kProduct = BaseController::kProductIndex;

/** A plain slider with the sum feature. */
class SumSlider : public lib::ISlider, public lib::WithParamSum
{
public:
    using ISlider::ISlider;
    lib::ISlider& GetSlider() override { return *this; }
    const lib::ISlider& GetSlider() const override { return *this; }
    void UpdateViewFromModel(int index) override
    {
        ISlider::UpdateViewFromModel(index);
        WithParamSum::UpdateViewFromModel(index);
    }
};

class SliderSumOnTheModel : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        controllertest::InstallProduct(
            "slider-sum-on-the-model",
            "<param name=\"VST3_CtrlAllSoundsOff\"/>\n<param name=\"VST3_CtrlAllNotesOff\"/>\n"
            "<param name=\"Base\" defaultvalnorm=\"0.25\"/>\n<param name=\"Offset\" defaultvalnorm=\"0.5\"/>\n"
            "<param name=\"Result\" defaultvalnorm=\"0.5\"/>\n",
            "<param name=\"PresetLoading\" transmittedtoprocessor=\"0\"/>\n");
    }

protected:
    void SetUp() override
    {
        mController = controllertest::InitialisedInHost("Slider Sum Host");
        mController->setComponentHandler(&mHandler);
        CallOnMessageThread([&] {
            mController->CreateUIBuilder(0, "", nullptr);
            mBuilder = dynamic_cast<DadarUIBuilder*>(mController->GetSlotRecord(0).mInstrumentUI.get());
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
            mText = R"(<slider sum-offset-type="positive"/>)";
            mDocument.parse<0>(mText.data());
            mSlider->WithParamSum::SetAttributes(mDocument.first_node(), "Sum", mBuilder->GetShared(), params);
            mSlider->UpdateViewFromModel(0);
        });
    }
    void TearDown() override
    {
        CallOnMessageThread([&] {
            mOtherWidget.reset();
            mSlider.reset();
            mController->GetSlotRecord(0).mInstrumentUI.reset();
        });
        mController->setComponentHandler(nullptr);
        mController.reset();
    }

    static std::uint32_t Id(const char* name)
    {
        const auto [index, found] = InstrumentParamDescArray::GetInstance()->FindParamIdByName(kProduct, name);
        EXPECT_TRUE(found) << name;
        return ParamIdInSlot(index, 0);
    }
    float Value(std::uint32_t id) const { return static_cast<float>(mController->getParamNormalized(id)); }
    long Performed(std::uint32_t id) const
    {
        return std::count(mHandler.mPerformed.begin(), mHandler.mPerformed.end(), id);
    }

    ControllerPtr mController;
    RecordingHandler mHandler;
    DadarUIBuilder* mBuilder = nullptr;
    std::unique_ptr<SumSlider> mSlider;
    std::unique_ptr<ui::IParameterController> mOtherWidget;
    std::string mText;
    rapidxml::xml_document<> mDocument;
    std::uint32_t mBase = 0;
    std::uint32_t mOffset = 0;
    std::uint32_t mResult = 0;
};
} // namespace

TEST_F(SliderSumOnTheModel, TheOffsetWritesTheResultAndAnotherWidgetsBaseRewritesTheOffset)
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

TEST_F(SliderSumOnTheModel, AnAutomatedChangeSendsTheHostNoEditBack)
{
    mHandler.mCalls.clear();
    mHandler.mPerformed.clear();
    CallOnMessageThread([&] {
        // The host automates the base and then the result: the offset stays.
        EXPECT_EQ(mController->setParamNormalized(mBase, 0.4), Steinberg::kResultOk);
        EXPECT_EQ(mController->setParamNormalized(mResult, 0.9), Steinberg::kResultOk);
    });
    EXPECT_NEAR(Value(mOffset), 0.5, 1e-6);
    EXPECT_EQ(Performed(mOffset), 0);
    // From the host's own thread the change reaches the slider later, marked the same.
    EXPECT_EQ(mController->setParamNormalized(mBase, 0.3), Steinberg::kResultOk);
    ASSERT_TRUE(controllertest::WaitFor([&] {
        bool seen = false;
        CallOnMessageThread([&] { seen = mSlider->GetBaseValue() == 0.3f; });
        return seen;
    }));
    CallOnMessageThread([] {});
    EXPECT_NEAR(Value(mOffset), 0.5, 1e-6);
    EXPECT_EQ(Performed(mOffset), 0);
    // The offset itself still writes the result.
    CallOnMessageThread([&] { EXPECT_EQ(mController->setParamNormalized(mOffset, 0.2), Steinberg::kResultOk); });
    EXPECT_NEAR(Value(mResult), 0.5, 1e-6);
}
