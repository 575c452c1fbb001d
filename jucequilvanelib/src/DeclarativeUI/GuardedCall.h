#pragma once
// Entry points that the toolkit calls from the host's event loop or from its
// render thread must not let an exception out: RunGuarded runs the work and
// logs what it threw instead.

#include "CLog.h"

#include <exception>
#include <utility>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
/** Runs `work`; an exception is logged (category "gui", level error) after
    `what` and goes no further. */
template <class Work>
void RunGuarded(const char* what, Work&& work) noexcept
{
    try
    {
        std::forward<Work>(work)();
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("gui", CLog::kError, what, ": ", error.what());
    }
    catch (...)
    {
        CLog::LogParts("gui", CLog::kError, what, ": unknown exception");
    }
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
