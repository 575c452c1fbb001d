// The modulation manager over the product's own modulation matrix: the
// installed contents' amount and activated blocks (30 sources per
// destination, sources fastest) plus the editor's two selection parameters.
// Selecting a source rebinds every destination knob to that source's amount
// and activated parameters of its destination; hovering another source
// title previews it once the pointer has rested 50 ms.

#include "ControllerModelSupport.h"

#include "Utils/SShared.h"
#include "Processing/MessageThreadCall.h"
#include "VST3/DadarUIBuilder.h"
#include "actions/ModulationManager.h"
#include "widgets/buttons/ButtonControlled.h"
#include "widgets/common/ModulationManagerDest.h"
#include "widgets/sliders/views/SoftKnob.h"

#include "ParsedXmlDocument.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace Quilvane::WrapperLib;
namespace lib = Quilvane::JuceQuilvaneLib;
namespace ui = lib::DeclarativeUI;

namespace
{
constexpr int kMatrixSources = 30;
constexpr int kDests = 3;
constexpr int kUsedSources = 2;

/** A knob that shows its own parameter (entry 0) or, in modulation mode, the
    amount (entry 1) and activated switch (entry 2) the manager points it at. */
class ModulationKnob : public lib::SoftKnob, public lib::ModulationManagerDest
{
public:
    ModulationKnob(const std::string& name, ui::IParameterControllerGenerator* generator,
                   const std::vector<unsigned>& ids)
        : SoftKnob(name, lib::ISliderAttribute{}, generator, ids)
    {
    }
    int GetAmountEntryIndex() const override { return 1; }
    int GetSecondAmountEntryIndex() const override { return 2; }
    void OnRegistered(int value) override { mDest = value; }
    float GetNeutralAmount() const override { return 0.5f; }
    void SetModulationMode(bool on) override { mModulation = on; }

    int mDest = -1;
    bool mModulation = false;
};

std::string Choice(const std::string& name, int values)
{
    std::string xml = "<param name=\"" + name + "\" transmittedtoprocessor=\"0\" default_item=\"0\">";
    for (int i = 0; i < values; ++i)
        xml += "<item text=\"" + (i == 0 ? std::string("None") : "Item " + std::to_string(i)) + "\"/>";
    return xml + "</param>\n";
}

std::string ManagerXml()
{
    std::string xml = R"(<actions><modulationmanager title="Mods" hover-on-src="1">
        <multiple_params param="Modulations_Dst1_Src1_Amount" title="first-amount"/>
        <multiple_params param="ModMatrix_CurrentSrc" title="current-mod-src"/>
        <multiple_params param="ModMatrix_CurrentDst" title="current-mod-dest"/>
        <multiple_params param="Modulations_Dst1_Src1_Activated" title="first-activated"/>)";
    for (int s = 0; s < kMatrixSources; ++s)
        xml += s < kUsedSources ? "<src title=\"Src" + std::to_string(s + 1) + " Title\"/>" : std::string("<src/>");
    for (int d = 0; d < kDests; ++d)
        xml += "<dest title=\"Dest" + std::to_string(d + 1) + " Knob\"/>";
    return xml + "</modulationmanager></actions>";
}

class ModulationManagerOnContents : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        controllertest::InstallProductContents("modulation-manager-contents",
                                               Choice("ModMatrix_CurrentSrc", kMatrixSources + 1) +
                                                   Choice("ModMatrix_CurrentDst", kDests + 1));
    }

protected:
    void SetUp() override
    {
        mController = std::make_unique<controllertest::ModelController>("Modulation Host");
        CallOnMessageThread([&] {
            mBuilder = mController->CreateUIBuilder();
            ASSERT_NE(mBuilder, nullptr);
            ui::SShared& shared = mBuilder->GetShared();
            const unsigned currentSrc = Id("ModMatrix_CurrentSrc");
            for (int s = 0; s < kUsedSources; ++s)
            {
                auto title = std::make_unique<lib::ButtonControlled>("Src" + std::to_string(s + 1) + " Title", true,
                                                                     mBuilder, currentSrc);
                shared.mComponents[title->GetName()] = title.get();
                mTitles.push_back(std::move(title));
            }
            const char* own[kDests] = {"LayerA_Volume", "LayerB_Volume", "MasterFX_Reverb_Wet"};
            for (int d = 0; d < kDests; ++d)
            {
                // Entries 1 and 2 start on source 1 of destination 1; the manager moves them.
                auto knob = std::make_unique<ModulationKnob>(
                    "Dest" + std::to_string(d + 1) + " Knob", mBuilder,
                    std::vector<unsigned>{Id(own[d]), Id("Modulations_Dst1_Src1_Amount"),
                                          Id("Modulations_Dst1_Src1_Activated")});
                shared.mComponents[knob->GetName()] = knob.get();
                mKnobs.push_back(std::move(knob));
            }
            // Every pair of the fixture holds its own amount, so a binding shows whose it is.
            for (int s = 0; s < kUsedSources; ++s)
                for (int d = 0; d < kDests; ++d)
                    Write(Amount(s, d), 0.1f * static_cast<float>(1 + s * kDests + d));
            mDocument = std::make_unique<Quilvane::ParsedXmlDocument>(ManagerXml(), false, "inline");
            ASSERT_NO_THROW(mBuilder->BuildActionsNode(mDocument->FirstNode()));
            mManager = dynamic_cast<lib::ModulationManager*>(shared.mActions.at("Mods"));
            ASSERT_NE(mManager, nullptr);
        });
    }
    void TearDown() override
    {
        CallOnMessageThread([&] {
            mController->ReleaseUIBuilder();
            mKnobs.clear();
            mTitles.clear();
        });
        mController.reset();
    }

    unsigned Id(const std::string& name)
    {
        bool found = false;
        const unsigned id = mBuilder->GetParamIdFromName("test", name, found);
        EXPECT_TRUE(found) << name;
        return id;
    }
    unsigned Amount(int s, int d)
    {
        return Id("Modulations_Dst" + std::to_string(d + 1) + "_Src" + std::to_string(s + 1) + "_Amount");
    }
    unsigned Activated(int s, int d)
    {
        return Id("Modulations_Dst" + std::to_string(d + 1) + "_Src" + std::to_string(s + 1) + "_Activated");
    }
    void Write(unsigned id, float value)
    {
        mBuilder->CreateParameterController(id, 0, nullptr)->SetNormalizedValue(value);
    }
    /** Whether every knob is bound to source s of its own destination, and shows that amount. */
    bool BoundTo(int s)
    {
        for (int d = 0; d < kDests; ++d)
        {
            const ModulationKnob& knob = *mKnobs[static_cast<std::size_t>(d)];
            const ui::IParameterController* amount = knob.GetParamController(1);
            if (knob.GetParamIdFromIdx(1) != Amount(s, d) || knob.GetParamIdFromIdx(2) != Activated(s, d) ||
                amount == nullptr || !knob.mModulation)
                return false;
            if (std::abs(amount->GetNormalizedValue() - 0.1f * static_cast<float>(1 + s * kDests + d)) > 1e-4f)
                return false;
        }
        return true;
    }

    std::unique_ptr<controllertest::ModelController> mController;
    DadarUIBuilder* mBuilder = nullptr;
    std::vector<std::unique_ptr<lib::ButtonControlled>> mTitles;
    std::vector<std::unique_ptr<ModulationKnob>> mKnobs;
    std::unique_ptr<Quilvane::ParsedXmlDocument> mDocument;
    lib::ModulationManager* mManager = nullptr;
};
} // namespace

TEST_F(ModulationManagerOnContents, TheMatrixLayoutOfTheContentsIsTheManagersPairLayout)
{
    CallOnMessageThread([&] {
        for (int s = 0; s < kUsedSources; ++s)
            for (int d = 0; d < kDests; ++d)
                EXPECT_EQ(mManager->PairId(Amount(0, 0), s, d), Amount(s, d)) << s << d;
        EXPECT_EQ(mManager->PairId(Amount(0, 0), kMatrixSources, 0), ui::IViewControlled::kInvalidParamId);
        EXPECT_EQ(mManager->PairId(Amount(0, 0), 0, kDests), ui::IViewControlled::kInvalidParamId);
        for (int d = 0; d < kDests; ++d)
        {
            EXPECT_EQ(mKnobs[static_cast<std::size_t>(d)]->mDest, d);
            EXPECT_FALSE(mKnobs[static_cast<std::size_t>(d)]->mModulation);
        }
        // Each title's on value selects its own source.
        EXPECT_FLOAT_EQ(mTitles[1]->GetStateValue(true), 2.0f / static_cast<float>(kMatrixSources));
    });
}

TEST_F(ModulationManagerOnContents, SelectingASourceRebindsEveryDestinationToThatSource)
{
    for (int s = 0; s < kUsedSources; ++s)
    {
        CallOnMessageThread([&] { mTitles[static_cast<std::size_t>(s)]->SetToggleState(true); });
        EXPECT_TRUE(controllertest::WaitFor([&] { return mManager->GetCurrentSrc() == s && BoundTo(s); })) << s;
    }
    // An edit of a bound knob's amount is an edit of that pair's parameter.
    CallOnMessageThread([&] { static_cast<ui::IViewControlled&>(*mKnobs[2]).SetParamValue(1, 0.9f); });
    EXPECT_TRUE(controllertest::WaitFor([&] {
        return std::abs(mBuilder->CreateParameterController(Amount(1, 2), 0, nullptr)->GetNormalizedValue() - 0.9f) <
               1e-4f;
    }));
    // Back to no source: every knob leaves modulation mode.
    CallOnMessageThread(
        [&] { mBuilder->CreateParameterController(Id("ModMatrix_CurrentSrc"), 0, nullptr)->SetNormalizedValue(0.0f); });
    EXPECT_TRUE(controllertest::WaitFor(
        [&] { return mManager->GetCurrentSrc() == -1 && !mKnobs[0]->mModulation && !mKnobs[2]->mModulation; }));
}

TEST_F(ModulationManagerOnContents, HoveringAnotherSourcePreviewsItAfterFiftyMilliseconds)
{
    CallOnMessageThread([&] { mTitles[0]->SetToggleState(true); });
    ASSERT_TRUE(controllertest::WaitFor([&] { return BoundTo(0); }));
    CallOnMessageThread([&] {
        mManager->OnMouseEnter(mTitles[1].get());
        EXPECT_TRUE(BoundTo(0)) << "a hover takes effect only after the pause";
        EXPECT_TRUE(mManager->isTimerRunning(lib::ModulationManager::kSrcHoverTimer));
        EXPECT_EQ(mManager->getTimerInterval(lib::ModulationManager::kSrcHoverTimer), 50);
    });
    ASSERT_TRUE(controllertest::WaitFor([&] { return BoundTo(1); }));
    // The selection is unchanged; leaving the title returns to the selected source.
    CallOnMessageThread([&] {
        EXPECT_EQ(mManager->GetCurrentSrc(), 0);
        mManager->OnMouseExit(mTitles[1].get());
    });
    EXPECT_TRUE(controllertest::WaitFor([&] { return BoundTo(0); }));
}

TEST_F(ModulationManagerOnContents, SelectingADestinationLeavesSourceMode)
{
    CallOnMessageThread([&] { mTitles[1]->SetToggleState(true); });
    ASSERT_TRUE(controllertest::WaitFor([&] { return BoundTo(1); }));
    CallOnMessageThread(
        [&] { mBuilder->CreateParameterController(Id("ModMatrix_CurrentDst"), 0, nullptr)->SetNormalizedValue(0.5f); });
    EXPECT_TRUE(controllertest::WaitFor([&] {
        return mManager->GetCurrentDest() == 1 && mManager->GetCurrentSrc() == -1;
    })) << mManager->GetCurrentDest()
        << " " << mManager->GetCurrentSrc();
}
