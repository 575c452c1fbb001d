// Modulation drags over the product's own matrix (30 sources by 172
// destinations, sources fastest): the matrix cells are the first id plus
// 30 d plus s in the amount, switch and curve blocks; a source dragged onto a
// destination previews its route at 0.625, a drop keeps it as one step of
// the edit history that undo takes back, and leaving removes the preview.

#include "ControllerModelSupport.h"

#include "Processing/MessageThreadCall.h"
#include "Undo/UndoSystem.h"
#include "Utils/SShared.h"
#include "VST3/DadarUIBuilder.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "widgets/modulation/DestinationEditor.h"
#include "widgets/modulation/ModulationDragDest.h"
#include "widgets/modulation/ModulationDragSource.h"
#include "widgets/modulation/ModulationMatrixParamController.h"
#include "widgets/modulation/SourceEditor.h"
#include "widgets/sliders/views/SoftKnob.h"

#include "ParsedXmlDocument.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using Quilvane::WrapperLib::CallOnMessageThread;
using Quilvane::WrapperLib::DadarUIBuilder;
using Quilvane::WrapperLib::UndoSystem;
namespace lib = Quilvane::JuceQuilvaneLib;
namespace ui = lib::DeclarativeUI;

namespace
{
constexpr std::uint32_t kSources = 30;
constexpr std::uint32_t kDests = 172;
// LFO 1 is source 5 of the matrix; Layer A's filter cutoff is destination 45.
constexpr std::uint8_t kLfo1 = 5;
constexpr std::uint32_t kLayerACutoff = 45;

std::string Colours()
{
    std::string list;
    for (std::uint32_t s = 0; s < kSources; ++s)
        list += (s == 0 ? "" : ",") + std::string(s == kLfo1 ? "ffe88723" : "ff808080");
    return list;
}

std::string CellName(std::uint32_t s, std::uint32_t d, const char* kind)
{
    return "Modulations_Dst" + std::to_string(d + 1) + "_Src" + std::to_string(s + 1) + "_" + kind;
}

class ModulationDropOnContents : public ::testing::Test
{
public:
    static void SetUpTestSuite() { controllertest::InstallProductContents("modulation-drop-contents", ""); }

protected:
    void SetUp() override
    {
        mController = std::make_unique<controllertest::ModelController>("Modulation Drop Host");
        CallOnMessageThread([&] {
            mBuilder = mController->CreateUIBuilder();
            ASSERT_NE(mBuilder, nullptr);
            ui::SShared& shared = mBuilder->GetShared();
            mDocument = std::make_unique<Quilvane::ParsedXmlDocument>(
                "<components><source-editor-with-matrix nb-src=\"30\" nb-dest=\"172\" src-colors=\"" + Colours() +
                    "\">"
                    "<multiple_params param=\"Modulations_Dst1_Src1_Amount\" title=\"first-amount\"/>"
                    "<multiple_params param=\"Modulations_Dst1_Src1_Activated\" title=\"first-activated\"/>"
                    "</source-editor-with-matrix>"
                    "<modulation_drag_dest dest-index=\"45\" source-editor-name=\"Sources\"/></components>",
                false, "inline");
            const rapidxml::xml_node<>* editorElement = mDocument->FirstNode()->first_node();
            mEditorComponent = lib::SourceEditorWithMatrix::CreateFromXML(editorElement, "Sources", shared);
            mEditor = dynamic_cast<lib::SourceEditorWithMatrix*>(mEditorComponent.get());
            ASSERT_NE(mEditor, nullptr);
            // Three amount knobs, as the builder would make them from the editor's children.
            for (int k = 1; k <= 3; ++k)
            {
                auto knob =
                    std::make_unique<lib::SoftKnob>("Sources Amount " + std::to_string(k), lib::ISliderAttribute{},
                                                    mBuilder, std::vector<unsigned>{Id(CellName(0, 0, "Amount"))});
                mEditor->addChildComponent(*knob);
                mEditor->AddChildEntry(knob.get());
                mKnobs.push_back(std::move(knob));
            }
            mEditor->UpdateAfterChildrenLoading();
            shared.mComponents["Sources"] = mEditor;
            mDestComponent =
                lib::ModulationDragDestComponent::CreateFromXML(editorElement->next_sibling(), "Cutoff Dest", shared);
            mDest = dynamic_cast<lib::ModulationDragDestComponent*>(mDestComponent.get());
            ASSERT_NE(mDest, nullptr);
            mDest->InitAfterAllGUILoaded(shared);
            mSource = std::make_unique<lib::ModulationDragSource>("LFO 1 Source", false, kLfo1);
        });
    }
    void TearDown() override
    {
        CallOnMessageThread([&] {
            mBuilder->GetShared().mComponents.erase("Sources");
            mSource.reset();
            mDestComponent.reset();
            mDestinations.reset();
            mEditorComponent.reset();
            mKnobs.clear();
            mController->ReleaseUIBuilder();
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
    float Value(unsigned id) { return mBuilder->CreateParameterController(id, 0, nullptr)->GetNormalizedValue(); }
    /** A destination editor over the three blocks, checked as the builder checks it. */
    lib::DestinationEditorWithMatrix& Destinations()
    {
        if (mDestinations == nullptr)
        {
            std::string names;
            for (std::uint32_t d = 0; d < kDests; ++d)
                names += (d == 0 ? "" : ",") + std::string("Destination ") + std::to_string(d + 1);
            mDestinationsXml = std::make_unique<Quilvane::ParsedXmlDocument>(
                "<destination-editor-with-matrix nb-src=\"30\" nb-dest=\"172\" dest-names=\"" + names +
                    "\">"
                    "<multiple_params param=\"Modulations_Dst1_Src1_Amount\" title=\"first-amount\"/>"
                    "<multiple_params param=\"Modulations_Dst1_Src1_Activated\" title=\"first-activated\"/>"
                    "<multiple_params param=\"Modulations_Dst1_Src1_RemapCurve\" title=\"first-curve\"/>"
                    "</destination-editor-with-matrix>",
                false, "inline");
            mDestinations = lib::DestinationEditorWithMatrix::CreateFromXML(mDestinationsXml->FirstNode(), "Targets",
                                                                            mBuilder->GetShared());
        }
        return dynamic_cast<lib::DestinationEditorWithMatrix&>(*mDestinations);
    }
    juce::DragAndDropTarget::SourceDetails Drag() { return {juce::var(juce::String()), mSource.get(), {5, 5}}; }

    std::unique_ptr<controllertest::ModelController> mController;
    DadarUIBuilder* mBuilder = nullptr;
    std::unique_ptr<Quilvane::ParsedXmlDocument> mDocument;
    std::vector<std::unique_ptr<lib::SoftKnob>> mKnobs;
    std::unique_ptr<ui::SmartComponent> mEditorComponent;
    lib::SourceEditorWithMatrix* mEditor = nullptr;
    std::unique_ptr<ui::SmartComponent> mDestComponent;
    lib::ModulationDragDestComponent* mDest = nullptr;
    std::unique_ptr<lib::ModulationDragSource> mSource;
    std::unique_ptr<Quilvane::ParsedXmlDocument> mDestinationsXml;
    std::unique_ptr<ui::SmartComponent> mDestinations;
};
} // namespace

TEST_F(ModulationDropOnContents, EveryCellOfTheThreeBlocksIsTheFirstIdPlusThirtyDPlusS)
{
    CallOnMessageThread([&] {
        ui::ParametersAttributes declared;
        declared.mParamTitles = {"first-amount", "first-activated", "first-curve"};
        declared.mParamIds = {static_cast<int>(Id(CellName(0, 0, "Amount"))),
                              static_cast<int>(Id(CellName(0, 0, "Activated"))),
                              static_cast<int>(Id(CellName(0, 0, "RemapCurve")))};
        ui::SmartComponent owner("Panel");
        lib::ModulationMatrixParamController matrix(mBuilder, &owner, declared, {}, kDests, kSources);
        EXPECT_NO_THROW(matrix.CheckCellBlocks("Panel"));
        const std::pair<std::size_t, const char*> blocks[] = {
            {lib::ModulationMatrixParamController::kFirstAmount, "Amount"},
            {lib::ModulationMatrixParamController::kFirstActivated, "Activated"},
            {lib::ModulationMatrixParamController::kFirstCurve, "RemapCurve"}};
        int mismatches = 0;
        for (const auto& [role, kind] : blocks)
            for (std::uint32_t d = 0; d < kDests; ++d)
                for (std::uint32_t s = 0; s < kSources; ++s)
                {
                    const auto expected = static_cast<int>(Id(CellName(s, d, kind)));
                    if (matrix.GetCellParamId(role, s, d) != expected)
                        ADD_FAILURE() << kind << " " << s << " " << d << " (" << ++mismatches << ")";
                    if (role != lib::ModulationMatrixParamController::kFirstCurve &&
                        mEditor->GetMatrixCellParamId(role, s, d) != expected)
                        ADD_FAILURE() << "editor " << kind << " " << s << " " << d;
                    if (mismatches > 5)
                        return;
                }
        EXPECT_EQ(matrix.GetCellParamId(lib::ModulationMatrixParamController::kFirstAmount, kSources, 0), -1);
        EXPECT_EQ(matrix.GetCellParamId(lib::ModulationMatrixParamController::kFirstAmount, 0, kDests), -1);
    });
}

TEST_F(ModulationDropOnContents, DroppingLfo1OnTheCutoffMakesItsRouteInOneUndoStep)
{
    const unsigned cell = Id(CellName(kLfo1, kLayerACutoff, "Amount"));
    UndoSystem& undo = *mController->Face().GetUndoSystem();
    ASSERT_FLOAT_EQ(Value(cell), 0.5f);
    const std::size_t steps = undo.GetTransactionCount();
    CallOnMessageThread([&] {
        EXPECT_TRUE(Destinations().GetModulationsOfSource(kLfo1).empty());
        ASSERT_TRUE(mDest->isInterestedInDragSource(Drag()));
        mDest->itemDragEnter(Drag());
        // The route is previewed on entering and the editor lists it.
        EXPECT_FLOAT_EQ(Value(cell), 0.625f);
        ASSERT_EQ(mEditor->GetEntries().size(), 1u);
        EXPECT_EQ(mEditor->GetEntries()[0].mInfo.sourceIndex, kLfo1);
        EXPECT_EQ(mEditor->GetEntries()[0].mInfo.amountParamId, static_cast<int>(cell));
        EXPECT_TRUE(mEditor->GetEntries()[0].mIsPending);
        EXPECT_TRUE(mEditor->isVisible());
        // Its knob edits the route, in LFO 1's colour.
        EXPECT_EQ(mKnobs[0]->GetParamIdFromIdx(0), cell);
        EXPECT_EQ(mKnobs[0]->GetForeground().GetColour(), juce::Colour(0xffe88723u));
        EXPECT_FALSE(mKnobs[1]->isVisible());
        mDest->itemDropped(Drag());
        EXPECT_FALSE(mEditor->mPendingModulation.mPresent);
        // The source's destination editor lists the new route.
        const std::vector<lib::DestModulationInfo> routes = Destinations().GetModulationsOfSource(kLfo1);
        ASSERT_EQ(routes.size(), 1u);
        EXPECT_EQ(routes[0].destIndex, static_cast<int>(kLayerACutoff));
        EXPECT_EQ(routes[0].amountParamId, static_cast<int>(cell));
        EXPECT_EQ(routes[0].switchParamId, static_cast<int>(Id(CellName(kLfo1, kLayerACutoff, "Activated"))));
        EXPECT_EQ(routes[0].name, "Destination 46");
        EXPECT_FALSE(mEditor->GetEntries()[0].mIsPending);
    });
    EXPECT_FLOAT_EQ(Value(cell), 0.625f);
    EXPECT_TRUE(controllertest::WaitFor([&] { return undo.GetTransactionCount() == steps + 1; }))
        << undo.GetTransactionCount() - steps;
    EXPECT_FALSE(undo.IsTransactionOpen());
    CallOnMessageThread([&] { ASSERT_TRUE(undo.Undo()); });
    EXPECT_TRUE(controllertest::WaitFor([&] { return !undo.IsBusy(); }));
    EXPECT_FLOAT_EQ(Value(cell), 0.5f);
}

TEST_F(ModulationDropOnContents, LeavingTheDestinationTakesThePreviewBackAndClosesTheEditor)
{
    const unsigned cell = Id(CellName(kLfo1, kLayerACutoff, "Amount"));
    CallOnMessageThread([&] {
        mDest->itemDragEnter(Drag());
        ASSERT_FLOAT_EQ(Value(cell), 0.625f);
        mDest->itemDragExit(Drag());
        EXPECT_FLOAT_EQ(Value(cell), 0.5f);
        EXPECT_FALSE(mEditor->mPendingModulation.mPresent);
        EXPECT_FALSE(mEditor->isVisible());
        EXPECT_TRUE(mEditor->GetEntries().empty());
    });
}

TEST_F(ModulationDropOnContents, ASourceThatAlreadyModulatesTheDestinationAddsAndRemovesNothing)
{
    const unsigned cell = Id(CellName(kLfo1, kLayerACutoff, "Amount"));
    CallOnMessageThread([&] {
        mBuilder->CreateParameterController(cell, 0, nullptr)->SetNormalizedValue(0.8f);
        mDest->itemDragEnter(Drag());
        EXPECT_FLOAT_EQ(Value(cell), 0.8f);
        EXPECT_FALSE(mEditor->mPendingModulation.mPresent);
        EXPECT_TRUE(mEditor->isVisible());
        mDest->itemDragExit(Drag());
        EXPECT_FLOAT_EQ(Value(cell), 0.8f);
        mBuilder->CreateParameterController(cell, 0, nullptr)->SetNormalizedValue(0.5f);
    });
}
