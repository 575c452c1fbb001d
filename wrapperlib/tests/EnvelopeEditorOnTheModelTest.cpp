// A function's loopable envelope editor over the product's own parameters
// and the controller's edit history: a point inserted with the mouse's
// insertion is one undo step, and undoing it brings the point count and the
// shifted point values back; the editor follows them.

#include "ControllerModelSupport.h"

#include "Processing/MessageThreadCall.h"
#include "Undo/UndoSystem.h"
#include "Utils/SShared.h"
#include "VST3/DadarUIBuilder.h"
#include "widgets/envelopes/MsegRegenDrawingFeature.h"

#include "ParsedXmlDocument.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace Quilvane::WrapperLib;
namespace lib = Quilvane::JuceQuilvaneLib;
namespace ui = lib::DeclarativeUI;

namespace
{
std::string EnvelopeContentsList(const std::string& contents, const std::string& tag)
{
    const std::string open = "<" + tag + ">\n";
    const std::size_t begin = contents.find(open);
    const std::size_t end = contents.find("</" + tag + ">");
    EXPECT_NE(begin, std::string::npos) << tag;
    return contents.substr(begin + open.size(), end - begin - open.size());
}

/** Function 1's editor as the product's GUI declares it. */
std::string FunctionEditorXml()
{
    const std::string m = "Function1_MultiPointEnvelope_";
    std::string xml = R"(<regen-drawing_loopablemultisegment title="Function 1 Editor" max-points="64"
        widgets-scale="0.5" max-tension="1000" segment-color="FF7FB6D9" grid-size="32">)";
    const auto param = [&xml](const std::string& name, const std::string& title) {
        xml += "<multiple_params param=\"" + name + "\"" + (title.empty() ? "" : " title=\"" + title + "\"") + "/>";
    };
    for (int k = 1; k <= 64; ++k)
    {
        param(m + "PointX" + std::to_string(k), "");
        param(m + "PointY" + std::to_string(k), "");
    }
    for (int k = 1; k < 64; ++k)
        param(m + "Tension" + std::to_string(k), "");
    param(m + "LastActivePointIndex", "EnvelopLastActivePointIndex");
    param(m + "LoopStartPoint", "Loop Start");
    param(m + "SustainPoint", "Sustain Point");
    param(m + "LoopOn", "Display Sust Point");
    param(m + "Bipolar", "Bipolar");
    param("Function1_Editor_RegenOn", "Regen On");
    param("Function1_Editor_RegenAmount", "Regen Amount");
    param("Function1_Editor_DrawingTool", "Drawing Tool");
    param("Function1_Editor_SnapToGrid", "Snap To Grid");
    return xml + "</regen-drawing_loopablemultisegment>";
}

class EnvelopeEditorOnTheModel : public ::testing::Test
{
public:
    static void SetUpTestSuite()
    {
        const std::string contents =
            testsupport::ReadFileBytes(std::string(ORVELLA_SOURCE_DIR) + "/orvella/resources/Orvella.xml");
        controllertest::InstallProduct("envelope-editor-contents", EnvelopeContentsList(contents, "vst"),
                                       EnvelopeContentsList(contents, "internal"), " version=\"2.0.2\"",
                                       EnvelopeContentsList(contents, "hostorder"),
                                       EnvelopeContentsList(contents, "vstappended"));
    }

protected:
    void SetUp() override
    {
        mController = std::make_unique<controllertest::ModelController>("Envelope Host");
        CallOnMessageThread([&] {
            mBuilder = mController->CreateUIBuilder();
            ASSERT_NE(mBuilder, nullptr);
            mDocument = std::make_unique<Quilvane::ParsedXmlDocument>(FunctionEditorXml(), false, "inline");
            mEditor = lib::MsegRegenDrawingFeature<lib::LoopableMultipointEnvelopEditor>::Create(
                mDocument->FirstNode(), "Function 1 Editor", mBuilder->GetShared());
            mEditor->setSize(568, 176);
            mEditor->UpdateAfterChildrenLoading();
        });
    }
    void TearDown() override
    {
        CallOnMessageThread([&] {
            mEditor.reset();
            mController->ReleaseUIBuilder();
        });
        mController.reset();
    }

    lib::LoopableMultipointEnvelopEditor& Editor()
    {
        return dynamic_cast<lib::LoopableMultipointEnvelopEditor&>(*mEditor);
    }
    float Value(const std::string& name)
    {
        bool found = false;
        const unsigned id = mBuilder->GetParamIdFromName("test", name, found);
        EXPECT_TRUE(found) << name;
        return mBuilder->CreateParameterController(id, 0, nullptr)->GetNormalizedValue();
    }

    std::unique_ptr<controllertest::ModelController> mController;
    DadarUIBuilder* mBuilder = nullptr;
    std::unique_ptr<Quilvane::ParsedXmlDocument> mDocument;
    std::unique_ptr<ui::SmartComponent> mEditor;
};
} // namespace

TEST_F(EnvelopeEditorOnTheModel, AnInsertedPointIsOneUndoStepAndUndoingItRemovesIt)
{
    UndoSystem& undo = *mController->Face().GetUndoSystem();
    const std::string m = "Function1_MultiPointEnvelope_";
    float countBefore = 0.0f, lastXBefore = 0.0f, nextXBefore = 0.0f;
    int points = 0;
    std::size_t stepsBefore = 0;
    CallOnMessageThread([&] {
        points = Editor().mNumPoints;
        countBefore = Value(m + "LastActivePointIndex");
        lastXBefore = Value(m + "PointX" + std::to_string(points));
        nextXBefore = Value(m + "PointX" + std::to_string(points + 1));
        stepsBefore = undo.GetTransactionCount();
        // A point between the last two: the last point's values move up one place.
        EXPECT_EQ(Editor().InsertPoint(400, 88, true, 0.5f, 0.5f), points - 1);
    });
    ASSERT_GE(points, 2);
    EXPECT_TRUE(WaitFor([&] { return !undo.IsBusy(); }));
    CallOnMessageThread([&] {
        EXPECT_EQ(undo.GetTransactionCount(), stepsBefore + 1);
        EXPECT_NE(undo.GetTransactionName(undo.GetCurrentTransactionNumber()).find("Adding Point"), std::string::npos);
        EXPECT_GT(Value(m + "LastActivePointIndex"), countBefore);
        EXPECT_NEAR(Value(m + "PointX" + std::to_string(points)), 400.0f / 568.0f, 1e-3f);
        EXPECT_FLOAT_EQ(Value(m + "PointX" + std::to_string(points + 1)), 1.0f);
        EXPECT_EQ(Editor().mNumPoints, points + 1);
        ASSERT_TRUE(undo.Undo());
    });
    EXPECT_TRUE(WaitFor([&] { return !undo.IsBusy(); }));
    CallOnMessageThread([&] {});
    CallOnMessageThread([&] {
        EXPECT_FLOAT_EQ(Value(m + "LastActivePointIndex"), countBefore);
        EXPECT_FLOAT_EQ(Value(m + "PointX" + std::to_string(points)), lastXBefore);
        EXPECT_FLOAT_EQ(Value(m + "PointX" + std::to_string(points + 1)), nextXBefore);
        EXPECT_EQ(Editor().mNumPoints, points);
    });
}
