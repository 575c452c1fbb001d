#pragma once
// The token an owner shares with the jobs it posts to the message thread: a
// job takes the lock and acts on the parts it was handed only while the token
// says the owner lives (the owner's destructor clears it under the same lock).

#include <mutex>

namespace Quilvane::WrapperLib
{
struct OwnerAliveToken
{
    std::mutex mMutex;
    bool mAlive = false;
};
} // namespace Quilvane::WrapperLib
