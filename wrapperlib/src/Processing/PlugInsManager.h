#pragma once
// The plug-ins manager as the block set-up reads it: its engine-cache mode.

#include <atomic>
#include <cstdint>

namespace Quilvane::WrapperLib
{
class PlugInsManager
{
public:
    /** 0: no engine cache; otherwise processors of empty slots are kept warm. */
    std::int32_t GetEngineCacheMode() const { return mEngineCacheMode.load(std::memory_order_acquire); }
    void SetEngineCacheMode(std::int32_t mode) { mEngineCacheMode.store(mode, std::memory_order_release); }

private:
    std::atomic<std::int32_t> mEngineCacheMode{0};
};
} // namespace Quilvane::WrapperLib
