#pragma once
// Comparing two leaf modules' whole state: a module copied from one kept
// once per process must be the module building it in place gives.

#include "framework/ModuleParam.h"
#include "framework/UnitModule.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace harness
{
/** Two leaf modules alike in every header field, record and changed byte:
    each record's shape too (its steps, its range, its mapping's class,
    bytes, range, inversion, and the values it gives along the travel). */
inline void ExpectLeafAlike(const Quilvane::dsp::UnitModule& got, const Quilvane::dsp::UnitModule& built,
                            const std::string& where)
{
    EXPECT_EQ(got.name.str(), built.name.str()) << where;
    EXPECT_EQ(got.numInputs, built.numInputs) << where;
    EXPECT_EQ(got.numOutputs, built.numOutputs) << where;
    EXPECT_EQ(got.resetPending, built.resetPending) << where;
    EXPECT_EQ(got.anyChanged, built.anyChanged) << where;
    ASSERT_EQ(got.GetNumParameters(), built.GetNumParameters()) << where;
    for (std::uint32_t p = 0; p < built.GetNumParameters(); ++p)
    {
        const Quilvane::dsp::ModuleParam& a = got.params[p];
        const Quilvane::dsp::ModuleParam& b = built.params[p];
        const std::string at = where + ", parameter " + std::to_string(p);
        EXPECT_EQ(a.name.str(), b.name.str()) << at;
        EXPECT_EQ(a.position, b.position) << at;
        EXPECT_EQ(a.value, b.value) << at;
        EXPECT_EQ(a.state, b.state) << at;
        EXPECT_EQ(a.Kind(), b.Kind()) << at;
        EXPECT_EQ(a.Low(), b.Low()) << at;
        EXPECT_EQ(a.High(), b.High()) << at;
        EXPECT_EQ(a.StepCount(), b.StepCount()) << at;
        EXPECT_EQ(a.StepSize(), b.StepSize()) << at;
        EXPECT_EQ(a.Mapping().IsInverted(), b.Mapping().IsInverted()) << at;
        EXPECT_TRUE(a.Mapping().HoldsSameAs(b.Mapping())) << at;
        for (const float travel : {0.0f, 0.25f, 0.5f, 0.9f, 1.0f})
            EXPECT_EQ(a.ValueOf(travel), b.ValueOf(travel)) << at << ", at " << travel;
        EXPECT_EQ(got.changed[p], built.changed[p]) << at;
    }
}
} // namespace harness
