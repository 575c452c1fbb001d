// Parameter edits in the history: applied through the controller's edit path
// with origin 2, merged per parameter within a transaction, dropped when they
// come back to the old value, and described with the parameter's value texts.

#include "ParamTestSupport.h"
#include "UndoTestSupport.h"

#include "Params/InternalParam.h"
#include "Params/ParameterDescriptor.h"
#include "Params/VstParam.h"
#include "Undo/ParameterUndoableChange.h"
#include "Undo/UndoSystem.h"

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace
{
using namespace Quilvane::WrapperLib;
using Quilvane::MappingTools::PotardMapping;
using namespace std::chrono_literals;

constexpr std::int32_t kUndoCutoff = 1000005;   // host parameter, slot 1 index 5
constexpr std::int32_t kUndoMode = 1000006;     // discrete host parameter
constexpr std::int32_t kInternal = -2147483647; // internal parameter (bit 31 set)

/** The controller as far as parameter edits of the history need it. */
class FakeController : public IParameterUndoHost
{
public:
    FakeController()
    {
        modeItems.mTexts = {"Off", "Low", "High"};
        descriptors[kUndoMode].mIsList = true;
        descriptors[kUndoMode].mItemList = &modeItems;
        descriptors[kUndoCutoff];
        descriptors[kInternal];
        parameters[kUndoCutoff] = std::make_unique<VstParam>(kUndoCutoff, false, "Cutoff", "Hz", 1, 0.0f, nullptr, 0,
                                                             PotardMapping(), nullptr);
        parameters[kUndoMode] = std::make_unique<VstParam>(kUndoMode, true, "Mode", "", 1, 0.0f, &modeItems.mTexts, 0,
                                                           PotardMapping(), nullptr);
        parameters[kInternal] = std::make_unique<InternalParam>(static_cast<std::uint32_t>(kInternal), "Hidden", false,
                                                                nullptr, "", ParamValue(0.0f), nullptr);
    }

    void BeginEdit(std::int32_t origin, std::int32_t id) override
    {
        calls.push_back("begin " + std::to_string(origin) + " " + std::to_string(id));
    }
    void SetParamData(std::int32_t origin, std::int32_t id, const ParamValue& value) override
    {
        calls.push_back("set " + std::to_string(origin) + " " + std::to_string(id));
        values[id] = value;
    }
    void EndEdit(std::int32_t origin, std::int32_t id) override
    {
        calls.push_back("end " + std::to_string(origin) + " " + std::to_string(id));
    }
    const ParameterDescriptor& GetParamDescriptor(std::int32_t id) override { return descriptors.at(id); }
    BaseParameter& GetParamInterface(std::int32_t id) override { return *parameters.at(id); }
    bool HasPresetManager() const override { return hasPresetManager; }
    void MarkPresetModified(std::int32_t value) override { marks.push_back(value); }

    ParamItemList modeItems;
    std::map<std::int32_t, ParameterDescriptor> descriptors;
    std::map<std::int32_t, std::unique_ptr<BaseParameter>> parameters;
    std::map<std::int32_t, ParamValue> values;
    std::vector<std::string> calls;
    std::vector<std::int32_t> marks;
    bool hasPresetManager = true;
};

std::string HostText(FakeController& controller, std::int32_t id, float value)
{
    String128 text = {};
    dynamic_cast<VstParam&>(controller.GetParamInterface(id)).toString(value, text);
    std::string result;
    for (std::size_t i = 0; i < 128 && text[i] != 0; ++i)
        result += static_cast<char>(text[i]);
    return result;
}

class UndoParameterChangeTest : public undotest::MessageLoopTest
{
protected:
    void Record(std::int32_t id, float from, float to)
    {
        undo.AddChange(std::make_unique<ParameterUndoableChange>(id, ParamValue(from), ParamValue(to), controller));
    }

    FakeController controller;
    UndoSystem undo;
};

TEST_F(UndoParameterChangeTest, UndoAndRedoApplyValuesThroughTheEditPathWithOrigin2)
{
    Record(kUndoCutoff, 0.25f, 0.75f);
    std::this_thread::sleep_for(200ms);
    ASSERT_TRUE(undo.Undo());
    EXPECT_TRUE(controller.values.at(kUndoCutoff).EqualsFloat(0.25f));
    const std::string id = std::to_string(kUndoCutoff);
    EXPECT_EQ(controller.calls, (std::vector<std::string>{"begin 2 " + id, "set 2 " + id, "end 2 " + id}));
    EXPECT_EQ(controller.marks, std::vector<std::int32_t>{0});

    std::this_thread::sleep_for(200ms);
    controller.hasPresetManager = false;
    ASSERT_TRUE(undo.Redo());
    EXPECT_TRUE(controller.values.at(kUndoCutoff).EqualsFloat(0.75f));
    EXPECT_EQ(controller.marks.size(), 1u);
}

TEST_F(UndoParameterChangeTest, EditsOfOneParameterMergeAndVanishWhenTheyComeBack)
{
    Record(kUndoCutoff, 0.1f, 0.2f);
    std::this_thread::sleep_for(30ms);
    Record(kUndoCutoff, 0.2f, 0.3f);
    std::this_thread::sleep_for(30ms);
    Record(kUndoCutoff, 0.3f, 0.4f);
    ASSERT_EQ(undo.GetTransactionCount(), 1u);
    ASSERT_EQ(undo.GetTransaction(1).mChanges.size(), 1u);
    const auto& merged = dynamic_cast<const ParameterUndoableChange&>(*undo.GetTransaction(1).mChanges[0]);
    EXPECT_TRUE(merged.GetOldValue().EqualsFloat(0.1f));
    EXPECT_TRUE(merged.GetNewValue().EqualsFloat(0.4f));
    // A frequency's text carries its unit ("Hz" or "kHz"): no second unit after it.
    EXPECT_EQ(merged.GetDescription(),
              "Cutoff : " + HostText(controller, kUndoCutoff, 0.1f) + " > " + HostText(controller, kUndoCutoff, 0.4f));
    EXPECT_NE(HostText(controller, kUndoCutoff, 0.4f).find("Hz"), std::string::npos);

    // Another parameter in the same burst stays a change of its own.
    Record(kUndoMode, 0.0f, 0.5f);
    EXPECT_EQ(undo.GetTransaction(1).mChanges.size(), 2u);
    Record(kUndoMode, 0.5f, 0.0f);
    EXPECT_EQ(undo.GetTransaction(1).mChanges.size(), 1u);

    // Back to the first old value: the change and then the transaction go away.
    Record(kUndoCutoff, 0.4f, 0.1f);
    EXPECT_EQ(undo.GetTransactionCount(), 0u);
    EXPECT_EQ(undo.GetCurrentTransactionNumber(), 0);
}

TEST_F(UndoParameterChangeTest, EmptyTransactionStaysWhileAnEditIsInProgress)
{
    undo.BeginEdit(kUndoCutoff);
    Record(kUndoCutoff, 0.1f, 0.2f);
    Record(kUndoCutoff, 0.2f, 0.1f);
    EXPECT_EQ(undo.GetTransactionCount(), 1u);
    EXPECT_EQ(undo.GetTransactionName(1), "<Empty Transaction>");
    undo.EndEdit(kUndoCutoff);
    EXPECT_EQ(undo.GetTransactionCount(), 0u);
}

TEST_F(UndoParameterChangeTest, DescriptionsOfDiscreteInternalAndDataValues)
{
    struct Case
    {
        std::int32_t id;
        ParamValue from;
        ParamValue to;
        std::string expected;
    };
    const char bytes[] = "sample.wav";
    const std::vector<Case> cases = {
        {kUndoMode, ParamValue(0.0f), ParamValue(0.5f), "Mode : Off > Low"},
        {kUndoMode, ParamValue(-3.0f), ParamValue(1.0f), "Mode : Off > High"},
        {kUndoMode, ParamValue(0.99f), ParamValue(1e30f), "Mode : High > High"},
        {kInternal, ParamValue(0.5f), ParamValue(0.125f), "Hidden : 0.500 > 0.125"},
        {kInternal, ParamValue(bytes, sizeof bytes), ParamValue(0.5f), "Hidden modified"},
        {kInternal, ParamValue(0.5f), ParamValue(bytes, sizeof bytes), "Hidden : 0.500 > 0.000"},
    };
    for (const Case& c : cases)
    {
        const ParameterUndoableChange change(c.id, c.from, c.to, controller);
        EXPECT_EQ(change.GetDescription(), c.expected);
    }
}

TEST_F(UndoParameterChangeTest, DataNewValueIsLoggedAsAnError)
{
    testsupport::LogLinesCapture log({"internal"});
    REQUIRE_LOG_LINES(log);
    const char bytes[] = "abc";
    const ParameterUndoableChange change(kInternal, ParamValue(0.5f), ParamValue(bytes, sizeof bytes), controller);
    EXPECT_FALSE(log.LinesWith("GetFloat called on a ParamValue containing data.").empty());
}

TEST_F(UndoParameterChangeTest, OtherChangesDoNotMerge)
{
    ParameterUndoableChange change(kUndoCutoff, ParamValue(0.1f), ParamValue(0.2f), controller);
    const ParameterUndoableChange other(kUndoMode, ParamValue(0.1f), ParamValue(0.2f), controller);
    const LambdaUndoableChange lambda([] { return true; }, [] { return true; }, "x");
    EXPECT_FALSE(change.MergeWith(other));
    EXPECT_FALSE(change.MergeWith(lambda));
    EXPECT_FALSE(change.IsNoOp());
}
} // namespace
