#pragma once
// Data parameters as the model holds them, for widgets that write paths and
// names into bound parameters: a controller holding bytes of a fixed size (0:
// any) that counts its writes, and a generator that records what it made.

#include "DeclarativeUI/IParameterController.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testsupport
{
class DataController : public Quilvane::JuceQuilvaneLib::DeclarativeUI::IParameterController
{
public:
    DataController(unsigned id, int size) : mId(id), mSize(size) {}
    unsigned GetParamId() const override { return mId; }
    int GetNbDiscreteValues() const override { return 0; }
    float GetNormalizedValue() const override { return 0.0f; }
    std::vector<std::string> GetValueNames() const override { return {}; }
    std::string GetName() const override { return "data"; }
    std::string GetValueText() const override { return mBytes; }
    void SetNormalizedValue(float) override {}
    void BeginEdit() override {}
    void PerformEdit(float) override {}
    void EndEdit() override {}
    void SetChangeCallback(std::function<void()> callback) override { mCallback = std::move(callback); }
    bool IsData() const override { return true; }
    int GetDataSize() const override { return mSize; }
    std::string GetDataAsString() const override { return mBytes; }
    void SetData(const std::string& bytes, bool notify) override
    {
        mBytes = bytes;
        ++mWrites;
        if (notify && mCallback)
            mCallback();
    }

    unsigned mId;
    int mSize;
    std::string mBytes;
    int mWrites = 0;
    std::function<void()> mCallback;
};

class DataGenerator : public Quilvane::JuceQuilvaneLib::DeclarativeUI::IParameterControllerGenerator
{
public:
    /** The sizes of some ids; the others take any size. */
    explicit DataGenerator(std::map<unsigned, int> sizes = {}) : mSizes(std::move(sizes)) {}
    std::unique_ptr<Quilvane::JuceQuilvaneLib::DeclarativeUI::IParameterController>
    CreateParameterController(unsigned id, int, void*) override
    {
        const auto size = mSizes.find(id);
        auto made = std::make_unique<DataController>(id, size == mSizes.end() ? 0 : size->second);
        mMade.push_back(made.get());
        return made;
    }
    void RebindParameterController(Quilvane::JuceQuilvaneLib::DeclarativeUI::IParameterController&, unsigned, int,
                                   void*) override
    {
    }
    std::vector<DataController*> mMade;

private:
    std::map<unsigned, int> mSizes;
};
} // namespace testsupport
