#include "CTiming.h"

#include "CLog.h"

#include <utility>

CTiming::CTiming(std::string name, std::string category, int level)
    : mName(std::move(name)), mCategory(std::move(category)), mLevel(level), mStart(std::chrono::steady_clock::now())
{
}

CTiming::~CTiming()
{
    CLog::LogParts(mCategory, mLevel, mName, " : ", ElapsedMilliseconds(), " ms");
}

double CTiming::ElapsedMilliseconds() const
{
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - mStart).count();
}
