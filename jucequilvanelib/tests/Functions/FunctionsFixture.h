#pragma once
// What the function editors' tests share: the widgets' fake parameters,
// values set as the host sets them, the values a widget wrote, and pointer
// events given straight to a component.

#include "../Widgets/ParamFixture.h"

#include <map>
#include <string>
#include <vector>

namespace functionstest
{
using namespace widgetstest;

/** The id of "Param<n>". */
constexpr unsigned P(unsigned n)
{
    return kFirstNumbered + n;
}

class FunctionsFixture : public WidgetFixture
{
protected:
    FakeController& Param(unsigned id)
    {
        FakeController* controller = mBuilder->Controller(id);
        EXPECT_NE(controller, nullptr) << id;
        return *controller;
    }
    /** Values from the host, as a preset or automation brings them. */
    void Set(const std::map<unsigned, float>& values)
    {
        for (const auto& [id, value] : values)
            Param(id).Change(value);
    }
    /** Every value written to the parameter (a set or a perform). */
    std::vector<float> Written(unsigned id) const
    {
        std::vector<float> values;
        for (const Call& call : mCalls)
            if (call.mParamId == id && (call.mWhat == "perform" || call.mWhat == "set"))
                values.push_back(call.mValue);
        return values;
    }
    /** A pointer event on the component at `at`, pressed at `down` (its own coordinates). */
    juce::MouseEvent Event(juce::Component& component, juce::Point<float> at, juce::Point<float> down,
                           juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
    {
        mTime += 20;
        return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), at, mods, 0.0f, 0.0f, 0.0f, 0.0f,
                                0.0f, &component, &component, juce::Time(mTime), down, juce::Time(mTime), 1,
                                at != down);
    }
};
} // namespace functionstest
