#pragma once
// Helpers of the tests of the sliders' drag, switch, region, sum and fade
// features: calling a slider's slot by name, presses and drags along the
// vertical axis, and a parameter model that adds a data parameter of 8 bytes
// to the sliders' model parameters.

#include "FeatureFixture.h"

#include "DeclarativeUI/Signals.h"

#include "CException.h"

#include <boost/any.hpp>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace featuretest
{
/** Calls a slot of the slider registered with that signature. */
template <class Signature, class... Args>
void CallSlot(ui::SmartComponent& component, const std::string& name, Args... args)
{
    ui::SignalInfo info;
    ASSERT_TRUE(component.GetSlot(name, info)) << name;
    boost::any_cast<ui::SlotFunction<Signature>>(info.mObject)(args...);
}

/** Expects `make` to throw CException with a text that holds `message`. */
inline void ExpectRefused(const std::function<void()>& make, const std::string& message)
{
    try
    {
        make();
        ADD_FAILURE() << "no error, expected: " << message;
    }
    catch (const Quilvane::CException& error)
    {
        EXPECT_NE(std::string(error.what()).find(message), std::string::npos) << error.what();
    }
}

/** A mouse event at (x, y) of the slider that remembers where the press was. */
inline juce::MouseEvent DragEvent(juce::Component& slider, juce::Point<float> at, juce::Point<float> down,
                                  juce::ModifierKeys mods = juce::ModifierKeys::leftButtonModifier)
{
    const juce::Time now = juce::Time::getCurrentTime();
    return {juce::Desktop::getInstance().getMainMouseSource(),
            at,
            mods,
            juce::MouseInputSource::defaultPressure,
            juce::MouseInputSource::defaultOrientation,
            juce::MouseInputSource::defaultRotation,
            juce::MouseInputSource::defaultTiltX,
            juce::MouseInputSource::defaultTiltY,
            &slider,
            &slider,
            now,
            down,
            now,
            1,
            at != down};
}

/** A data parameter of the model: a block of bytes that the widget writes
    as a user edit. */
class DataController : public FakeController
{
public:
    DataController(unsigned id, std::vector<Call>& calls, std::size_t size)
        : FakeController(id, calls), mBytes(size, '\0')
    {
    }
    bool IsData() const override { return true; }
    int GetDataSize() const override { return static_cast<int>(mBytes.size()); }
    std::string GetDataAsString() const override { return mBytes; }
    void SetData(const std::string& bytes, bool /*notify*/) override
    {
        mBytes = bytes;
        mCalls.push_back({mId, "data", 0.0f});
    }
    /** A change of the bytes from the host. */
    void ChangeData(const std::string& bytes)
    {
        mBytes = bytes;
        if (mCallback)
            mCallback();
    }

    std::string mBytes;
};

/** The sliders' model parameters plus data parameters with the ids 70 (8
    bytes) and 71 (4 bytes), known by those numbers. */
class DataGenerator : public ui::IParameterControllerGenerator
{
public:
    static constexpr unsigned kRegion = 70;
    static constexpr unsigned kShortData = 71;

    DataGenerator(ui::IParameterControllerGenerator& model, std::vector<Call>& calls) : mModel(model), mCalls(calls) {}
    std::unique_ptr<ui::IParameterController> CreateParameterController(unsigned paramId, int flags,
                                                                        void* context) override
    {
        if (paramId != kRegion && paramId != kShortData)
            return mModel.CreateParameterController(paramId, flags, context);
        auto made = std::make_unique<DataController>(paramId, mCalls, paramId == kRegion ? 8u : 4u);
        mData.push_back(made.get());
        return made;
    }
    void RebindParameterController(ui::IParameterController&, unsigned, int, void*) override {}

    DataController& Data(unsigned id)
    {
        for (auto made = mData.rbegin(); made != mData.rend(); ++made)
            if ((*made)->mId == id)
                return **made;
        throw std::runtime_error("no data controller");
    }

private:
    ui::IParameterControllerGenerator& mModel;
    std::vector<Call>& mCalls;
    std::vector<DataController*> mData;
};

/** Two floats as the 8 bytes of a region. */
inline std::string RegionBytes(float start, float end)
{
    std::string bytes(8, '\0');
    std::memcpy(bytes.data(), &start, 4);
    std::memcpy(bytes.data() + 4, &end, 4);
    return bytes;
}

inline std::pair<float, float> RegionOf(const std::string& bytes)
{
    std::pair<float, float> region{-2.0f, -2.0f};
    if (bytes.size() == 8)
    {
        std::memcpy(&region.first, bytes.data(), 4);
        std::memcpy(&region.second, bytes.data() + 4, 4);
    }
    return region;
}
} // namespace featuretest
