#pragma once
// Helpers of the tests of the sliders' drag, switch, region, sum and fade
// features: calling a slider's slot by name, expecting an element to be
// refused, mouse events that remember their press, and region blocks.

#include "FeatureFixture.h"

#include "DeclarativeUI/Signals.h"

#include "CException.h"

#include <boost/any.hpp>

#include <cstring>
#include <functional>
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
