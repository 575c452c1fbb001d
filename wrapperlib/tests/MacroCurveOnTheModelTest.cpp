// The curve of the first macro's first row, the editor the product's macro
// panel declares for it, over the product's own parameters, the installed
// mapping description and the controller's edit history: the first macro
// ("Brightness") drives "Colour" over its whole range; a drag of the curve's
// end point to the bottom is one step of the history, the destination takes
// at once what the macro gives through the bent curve (on the message thread
// and, at the processing side's next block, for the engine), and undoing the
// drag brings the curve and the destination's value back.

#include "EditorOnTheModelSupport.h"

#include "Macros/ParamMappingMgr.h"
#include "Processing/MessageThreadCall.h"
#include "Resources.h"
#include "Undo/UndoSystem.h"
#include "VST3/DadarUIBuilder.h"
#include "widgets/envelopes/BasicMultiPointEnvelopEditor.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace Quilvane::WrapperLib;
namespace lib = Quilvane::JuceQuilvaneLib;

namespace
{
const std::string kTitle = "Macro Envelope 1 Editor";

class MacroCurveOnTheModel : public controllertest::EditorOnTheModel
{
public:
    static void SetUpTestSuite()
    {
        controllertest::InstallProductContents("macro-curve-contents", "");
        // The description's hardware layouts name the installed controllers.
        const std::string resources = Quilvane::Resources::GetInstance()->GetResourcesFolder();
        std::filesystem::create_directories(resources + "/controllers");
        std::filesystem::copy_file(
            std::string(ORVELLA_SOURCE_DIR) + "/orvella/resources/controllers/controllers.prefmidi.xml",
            resources + "/controllers/controllers.prefmidi.xml", std::filesystem::copy_options::overwrite_existing);
        std::filesystem::copy_file(std::string(ORVELLA_SOURCE_DIR) + "/orvella/resources/mapping.pref.xml",
                                   Quilvane::Resources::GetInstance()->GetResourcesFolder() + "/mapping.pref.xml",
                                   std::filesystem::copy_options::overwrite_existing);
    }

protected:
    void SetUp() override
    {
        Open(
            "Macro Curve Host", controllertest::ProductElement("multisegment", kTitle),
            [this](const rapidxml::xml_node<>* node) {
                return lib::BasicMultiPointEnvelopEditor::Create(node, kTitle, mBuilder->GetShared());
            },
            114, 27);
    }

    lib::BasicMultiPointEnvelopEditor& Editor() { return dynamic_cast<lib::BasicMultiPointEnvelopEditor&>(*mEditor); }
    ParamMappingMgr& Mappings() { return *mController->Face().FindParamMappingMgr(); }
    float Value(const std::string& name) { return mController->Face().GetParamFloat(Id(name)); }
    /** What the processing side sends again at its next block: destination and value. */
    std::vector<std::pair<std::uint32_t, float>> Reapplied()
    {
        std::vector<std::pair<std::uint32_t, float>> pairs;
        pairs.reserve(MappingSnapshot::kMaxDestinationsPerSource);
        mController->ProcessData().MappingQueries().CollectReappliedMappedValues(0, pairs.capacity(), pairs);
        return pairs;
    }
};
} // namespace

TEST_F(MacroCurveOnTheModel, ADragOfTheCurveIsOneUndoStepAndItsDestinationFollowsAtOnceOnBothSides)
{
    UndoSystem& undo = *mController->Face().GetUndoSystem();
    const std::uint32_t macro = Id("__Macro1"), colour = Id("Colour"), endY = Id("Macro1_Mapped1_CurveY2");
    std::size_t steps = 0;
    CallOnMessageThread([&] {
        ASSERT_FALSE(Mappings().Records().GetMacros().empty());
        const MappingRow& row = Mappings().Records().GetMacros()[0].mRows[0];
        ASSERT_EQ(Mappings().Records().GetRowDestination(row), static_cast<std::int32_t>(colour));
        ASSERT_EQ(row.mCurveY.size(), 8u);
        ASSERT_EQ(row.mCurveY[1], endY);
        // The musician's move of the macro: over the straight curve, "Colour" follows it.
        mController->Face().SetParamData(11, macro, ParamValue(0.75f));
        EXPECT_FLOAT_EQ(Value("Colour"), 0.75f);
        ASSERT_EQ(Editor().mNumPoints, 2);
        EXPECT_FLOAT_EQ(Value("Macro1_Mapped1_CurveY2"), 1.0f);
        // Longer than the history's grouping of nearby changes: the drag is a step of its own.
        juce::MessageManager::getInstance()->runDispatchLoopUntil(200);
    });
    // The processing side has nothing to send again before the curve changes.
    EXPECT_TRUE(Reapplied().empty());
    CallOnMessageThread([&] {
        steps = undo.GetTransactionCount();
        mHandler.mCalls.clear();
        // The end point down to the bottom edge in steps the curve follows one by one: it ends
        // flat at 0.
        // Longer than the history's grouping of nearby changes between the steps: only the
        // gesture keeps the drag's writes together.
        Drag(*Editor().mPoints[1], {0.0f, 24.0f}, 150);
    });
    Settle(undo);
    CallOnMessageThread([&] {
        EXPECT_FLOAT_EQ(Value("Macro1_Mapped1_CurveY2"), 0.0f);
        EXPECT_FLOAT_EQ(Value("Macro1_Mapped1_CurveX2"), 1.0f);
        EXPECT_EQ(undo.GetTransactionCount(), steps + 1);
        EXPECT_FALSE(undo.IsTransactionOpen());
        // The curve's parameters are the plug-in's own: the host hears no edit of them, nor of
        // any other parameter (the destination follows inside the plug-in, as a macro move's).
        EXPECT_TRUE(mHandler.mCalls.empty()) << mHandler.mCalls.size();
        // No move of the macro: its destination already gives what the bent curve makes of it.
        EXPECT_FLOAT_EQ(Value("__Macro1"), 0.75f);
        EXPECT_FLOAT_EQ(Value("Colour"), 0.0f);
    });
    // The processing side sends it once, at its next block.
    const std::vector<std::pair<std::uint32_t, float>> bent = Reapplied();
    ASSERT_FALSE(bent.empty());
    EXPECT_EQ(bent.front().first, colour);
    EXPECT_FLOAT_EQ(bent.front().second, 0.0f);
    EXPECT_TRUE(Reapplied().empty());

    // Undone, the curve is straight again and the destination back at the macro's value.
    CallOnMessageThread([&] { ASSERT_TRUE(undo.Undo()); });
    Settle(undo);
    CallOnMessageThread([&] {
        EXPECT_FLOAT_EQ(Value("Macro1_Mapped1_CurveY2"), 1.0f);
        EXPECT_FLOAT_EQ(Value("Colour"), 0.75f);
        EXPECT_EQ(Editor().mNumPoints, 2);
    });
    const std::vector<std::pair<std::uint32_t, float>> restored = Reapplied();
    ASSERT_FALSE(restored.empty());
    EXPECT_EQ(restored.front().first, colour);
    EXPECT_FLOAT_EQ(restored.front().second, 0.75f);
}
