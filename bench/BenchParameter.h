#pragma once
// A parameter of the benchmarks' widgets: a value of some steps (0 for a
// continuous one) or a block of data, which the benchmark changes as the host
// or the engine's feed would, telling the widget through its callback.

#include "DeclarativeUI/IParameterController.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace benchparams
{
class Parameter : public Quilvane::JuceQuilvaneLib::DeclarativeUI::IParameterController
{
public:
    Parameter(unsigned id, float value, int steps, bool data = false)
        : mId(id), mValue(value), mSteps(steps), mIsData(data)
    {
    }
    unsigned GetParamId() const override { return mId; }
    int GetNbDiscreteValues() const override { return mSteps; }
    float GetNormalizedValue() const override { return mValue; }
    std::vector<std::string> GetValueNames() const override { return {}; }
    std::string GetName() const override { return "p"; }
    std::string GetValueText() const override { return {}; }
    void SetNormalizedValue(float value) override { mValue = value; }
    void BeginEdit() override {}
    void PerformEdit(float value) override { mValue = value; }
    void EndEdit() override {}
    void SetChangeCallback(std::function<void()> callback) override { mCallback = std::move(callback); }
    bool IsData() const override { return mIsData; }
    int GetDataSize() const override { return static_cast<int>(mData.size()); }
    std::string GetDataAsString() const override { return mData; }

    /** A new value, told to the widget. */
    void Change(float value)
    {
        mValue = value;
        if (mCallback)
            mCallback();
    }
    /** A new block of data, told to the widget. */
    void ChangeData(const std::string& data)
    {
        mData = data;
        if (mCallback)
            mCallback();
    }

private:
    unsigned mId;
    float mValue;
    int mSteps;
    bool mIsData;
    std::string mData;
    std::function<void()> mCallback;
};
} // namespace benchparams
