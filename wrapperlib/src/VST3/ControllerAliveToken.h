#pragma once
// The token the controller shares with the jobs it posts to the message thread:
// a job takes the lock and acts only while the token still names the controller
// (its destructor clears it under the same lock).

#include "VST3/BaseController.h"

#include <mutex>

namespace Quilvane::WrapperLib
{
struct BaseController::AliveToken
{
    std::mutex mMutex;
    BaseController* mController = nullptr;
};
} // namespace Quilvane::WrapperLib
