#pragma once
// Helpers of the tests that drive a whole controller through its class:
// ownership that terminates and releases it, beside the host's helpers
// (ControllerHostSupport.h).

#include "ControllerHostSupport.h"

#include "Params/BaseParameter.h"
#include "VST3/BaseController.h"

#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace controllertest
{
/** The reserved parameter `name` of the first slot (0, and a failure, when none). */
inline std::uint32_t ReservedId(const Quilvane::WrapperLib::BaseController& controller, const char* name)
{
    const std::optional<std::uint32_t> id = controller.GetReservedParamId(name);
    EXPECT_TRUE(id.has_value()) << name;
    return id.value_or(0);
}

/** The "MIDI Controller" value that chooses the controller of this name. */
inline float MidiControllerChoice(Quilvane::WrapperLib::BaseController& controller, const std::string& name)
{
    const std::vector<std::string>& names =
        controller.FindParameter(ReservedId(controller, "MIDI Controller"))->GetItems();
    const auto found = std::find(names.begin(), names.end(), name);
    EXPECT_NE(found, names.end()) << name;
    return static_cast<float>(found - names.begin()) / static_cast<float>(names.size() - 1);
}

struct ControllerDeleter
{
    void operator()(Quilvane::WrapperLib::BaseController* controller) const
    {
        controller->terminate();
        controller->release();
    }
};
using ControllerPtr = std::unique_ptr<Quilvane::WrapperLib::BaseController, ControllerDeleter>;

/** Initialises a controller in a host of that name (hosts live as long as the process).
    A controller that does not initialise is a fatal failure: a fixture that makes one in
    its set-up fails its test there; the rest of the set-up still runs, the body does not. */
inline void InitialiseInHost(Quilvane::WrapperLib::BaseController& controller, const char* hostName)
{
    static std::vector<std::unique_ptr<FakeHost>> hosts;
    hosts.push_back(std::make_unique<FakeHost>(hostName));
    ASSERT_EQ(controller.initialize(hosts.back().get()), Steinberg::kResultOk);
}

/** A controller of type T initialised in a host of that name. */
template <class T = Quilvane::WrapperLib::BaseController>
std::unique_ptr<T, ControllerDeleter> InitialisedInHost(const char* hostName)
{
    std::unique_ptr<T, ControllerDeleter> controller(new T());
    InitialiseInHost(*controller, hostName);
    return controller;
}
} // namespace controllertest
