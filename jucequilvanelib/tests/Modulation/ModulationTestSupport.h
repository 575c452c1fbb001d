#pragma once
// What the modulation widgets' tests share: the recorded parameters' ids.

#include "../Widgets/ParamFixture.h"

namespace modulationtest
{
/** The id of "Param<n>" of the recorded parameters. */
constexpr unsigned Param(unsigned n)
{
    return widgetstest::kFirstNumbered + n;
}
} // namespace modulationtest
