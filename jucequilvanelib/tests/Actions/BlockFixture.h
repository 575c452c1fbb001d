#pragma once
// What the tests of the smaller actions share: the actions fixture of the
// builder's tests, an undo system that records its transactions around the
// parameter writes, and a block of value parameters.

#include "ActionsTestSupport.h"

#include "JournalingUndo.h"

#include <gmock/gmock.h>

namespace actionsmore
{
using namespace buildertest;

/** Records "begin <name>" and "end" and, between them, the writes of the
    parameters that report to it. */
using RecordingUndo = buildertest::JournalingUndo;

/** A fixture with parameters P0 .. P<n-1> (ids 100 ..) whose writes are
    journaled inside the undo system's transactions. */
class BlockFixture : public ActionsFixture
{
protected:
    explicit BlockFixture(int count = 4)
    {
        MakeParamBuilder();
        for (int i = 0; i < count; ++i)
            mBlock.push_back(&Builder().AddParameter("P" + std::to_string(i), 100u + static_cast<unsigned>(i), {}));
    }
    ~BlockFixture() override { mBuilder.reset(); }

    /** The block's parameter declarations: a "param" and "multiple_params" children. */
    std::string Params(int count) const
    {
        std::string xml = R"(param="P0">)";
        for (int i = 1; i < count; ++i)
            xml += R"(<multiple_params param="P)" + std::to_string(i) + R"("/>)";
        return xml;
    }
    std::vector<float> Values() const
    {
        std::vector<float> values;
        for (const FakeParameter* parameter : mBlock)
            values.push_back(parameter->mValue);
        return values;
    }
    void SetValues(const std::vector<float>& values)
    {
        for (std::size_t i = 0; i < values.size() && i < mBlock.size(); ++i)
            mBlock[i]->mValue = values[i];
    }
    /** Connects a recorder to an int signal of a registry. */
    void Listen(ui::Signals& signals, const std::string& name)
    {
        ui::SignalInfo info;
        ASSERT_TRUE(signals.GetSignal(name, info)) << name;
        boost::any_cast<ui::SignalOf<void(int)>*>(info.mObject)->connect([this, name](int value) {
            mSignals.push_back(name + "(" + std::to_string(value) + ")");
        });
    }

    std::vector<FakeParameter*> mBlock;
    RecordingUndo mUndo;
    std::vector<std::string> mSignals;
};

MATCHER_P(FloatsNear, expected, "")
{
    if (arg.size() != expected.size())
        return false;
    for (std::size_t i = 0; i < arg.size(); ++i)
        if (std::abs(arg[i] - expected[i]) > 1e-5f)
            return false;
    return true;
}
} // namespace actionsmore
