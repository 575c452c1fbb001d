#pragma once
// Helpers of the tests that drive a whole controller through its class:
// ownership that terminates and releases it, beside the host's helpers
// (ControllerHostSupport.h).

#include "ControllerHostSupport.h"

#include "VST3/BaseController.h"

#include <memory>
#include <vector>

namespace controllertest
{
struct ControllerDeleter
{
    void operator()(Quilvane::WrapperLib::BaseController* controller) const
    {
        controller->terminate();
        controller->release();
    }
};
using ControllerPtr = std::unique_ptr<Quilvane::WrapperLib::BaseController, ControllerDeleter>;

/** A controller of type T initialised in a host of that name (hosts live as long as the process). */
template <class T = Quilvane::WrapperLib::BaseController>
std::unique_ptr<T, ControllerDeleter> InitialisedInHost(const char* hostName)
{
    static std::vector<std::unique_ptr<FakeHost>> hosts;
    hosts.push_back(std::make_unique<FakeHost>(hostName));
    std::unique_ptr<T, ControllerDeleter> controller(new T());
    EXPECT_EQ(controller->initialize(hosts.back().get()), Steinberg::kResultOk);
    return controller;
}
} // namespace controllertest
