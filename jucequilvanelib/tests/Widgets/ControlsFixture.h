#pragma once
// The parameters that the buttons and small controls bind to: besides
// "Volume" and "Pan" (continuous), "Mode" with 5 discrete values and "Single"
// with one. GUI XML is built from text (written to a scratch file), with a
// fresh root and builder per build.

#include "ParamFixture.h"
#include "ScratchFolder.h"

#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <string>

namespace widgetstest
{
constexpr unsigned kMode = 5;
constexpr unsigned kSingle = 6;
constexpr unsigned kAmount = 8;
constexpr unsigned kFeedback = 9;
constexpr unsigned kThree = 10;
constexpr unsigned kBroken = 11;
/** A continuous parameter that is at 1 when the editor opens. */
constexpr unsigned kOn = 12;

/** A parameter whose edits fail (the model throws). */
class BrokenController : public FakeController
{
public:
    using FakeController::FakeController;
    void SetNormalizedValue(float /*value*/) override { throw std::runtime_error("the model refused the edit"); }
};

/** Data parameters holding a block order of 3 and of 4 bytes. */
constexpr unsigned kOrder = 13;
constexpr unsigned kLongOrder = 14;

/** A parameter that holds a block of bytes. */
class DataController : public FakeController
{
public:
    DataController(unsigned id, std::string bytes, std::vector<Call>& calls)
        : FakeController(id, calls), mBytes(std::move(bytes))
    {
    }
    bool IsData() const override { return true; }
    int GetDataSize() const override { return static_cast<int>(mBytes.size()); }
    std::string GetDataAsString() const override { return mBytes; }
    void SetData(const std::string& bytes, bool /*notify*/) override { mBytes = bytes; }
    /** New bytes from the host. */
    void ChangeData(const std::string& bytes)
    {
        mBytes = bytes;
        if (mCallback)
            mCallback();
    }
    std::string mBytes;
};

/** The discrete parameters by name: id and number of values. */
struct DiscreteParam
{
    const char* mName;
    unsigned mId;
    int mCount;
};
constexpr DiscreteParam kDiscreteParams[] = {{"Mode", kMode, 5},
                                             {"Single", kSingle, 1},
                                             {"Amount", kAmount, 2},
                                             {"Feedback", kFeedback, 4},
                                             {"Three", kThree, 3}};

/** A discrete parameter of the model: `count` values. */
class DiscreteController : public FakeController
{
public:
    DiscreteController(unsigned id, int count, std::vector<Call>& calls) : FakeController(id, calls), mCount(count) {}
    int GetNbDiscreteValues() const override { return mCount; }
    int mCount;
};

class ControlsBuilder : public ParamBuilder
{
public:
    using ParamBuilder::ParamBuilder;
    std::unique_ptr<ui::IParameterController> CreateParameterController(unsigned paramId, int flags,
                                                                        void* context) override
    {
        if (paramId == kBroken)
            return std::make_unique<BrokenController>(paramId, mCalls);
        if (paramId == kOrder || paramId == kLongOrder)
        {
            auto controller = std::make_unique<DataController>(
                paramId, paramId == kOrder ? std::string("\x02\x00\x01", 3) : std::string(4, '\0'), mCalls);
            mData.push_back(controller.get());
            return controller;
        }
        if (paramId == kOn)
        {
            auto controller = std::make_unique<FakeController>(paramId, mCalls);
            controller->mValue = 1.0f;
            mMade.push_back(controller.get());
            return controller;
        }
        for (const DiscreteParam& param : kDiscreteParams)
            if (param.mId == paramId)
            {
                auto controller = std::make_unique<DiscreteController>(paramId, param.mCount, mCalls);
                mMade.push_back(controller.get());
                return controller;
            }
        return ParamBuilder::CreateParameterController(paramId, flags, context);
    }
    unsigned GetParamIdFromName(const std::string& context, const std::string& name, bool& found) override
    {
        if (name == "Order" || name == "LongOrder")
        {
            found = true;
            return name == "Order" ? kOrder : kLongOrder;
        }
        if (name == "Broken" || name == "On")
        {
            found = true;
            return name == "Broken" ? kBroken : kOn;
        }
        for (const DiscreteParam& param : kDiscreteParams)
            if (name == param.mName)
            {
                found = true;
                return param.mId;
            }
        return ParamBuilder::GetParamIdFromName(context, name, found);
    }

    std::vector<DataController*> mData;
};

class ControlsFixture : public WidgetFixture
{
protected:
    /** Hides the built widget or, `destroyed`, destroys it with its window. */
    void HideOrDestroy(juce::Component& widget, bool destroyed)
    {
        if (destroyed)
        {
            mBuilder.reset();
            mRoot.reset();
        }
        else
            widget.setVisible(false);
    }

    /** Builds `components` (the children of the components element) on a new
        root and builder; false with the builder's error when it fails. */
    bool BuildText(const std::string& components, const std::string& styles = {})
    {
        // The process's own scratch folder: test programs run side by side.
        const std::string file = testsupport::ScratchRoot() + "/controls-" + std::to_string(++mBuilds) + ".xml";
        {
            std::ofstream out(file);
            out << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n"
                << (styles.empty() ? "" : "<predefined-styles>" + styles + "</predefined-styles>\n")
                << "  <components w=\"400\" h=\"300\">\n"
                << components << "\n  </components>\n</rootnode>\n";
        }
        mBuilder.reset();
        mRoot = std::make_unique<ui::SmartComponent>("root");
        mRoot->setSize(400, 300);
        mBuilder = std::make_unique<ControlsBuilder>(&mPresets, &mMidi, mRoot.get(), mCalls);
        mCalls.clear();
        const bool built = mBuilder->BuildUI(file, "", "", true, nullptr);
        std::remove(file.c_str());
        return built;
    }

    /** The component's software painting at scale 1. */
    static juce::Image Snapshot(juce::Component& component)
    {
        return component.createComponentSnapshot(component.getLocalBounds(), false, 1.0f);
    }

    /** The values written to the parameter ("set" calls). */
    std::vector<float> Written(unsigned id) const
    {
        std::vector<float> values;
        for (const Call& call : mCalls)
            if (call.mParamId == id && call.mWhat == "set")
                values.push_back(call.mValue);
        return values;
    }

    int mBuilds = 0;
};
} // namespace widgetstest
