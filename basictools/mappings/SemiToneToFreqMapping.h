#pragma once

#include "IPotardMapping.h"

namespace Quilvane
{
namespace MappingTools
{
/** A span of b semitones upward from a base value a (a frequency):
    value = a * 2^(x b / 12). Its values are final (raw). */
class SemiToneToFreqMapping final : public IPotardMapping
{
public:
    SemiToneToFreqMapping(float base, float semitones);

    float Map(float position) const override;
    float InverseMap(float value) const override;
    /** The base value a. */
    float GetOrder() const override;
    /** b + 1, the parameter it was created from. */
    float GetCenter() const override;
    bool IsRaw() const override;

private:
    float mBase;    // a
    float mSpan;    // b
    float mTwelfth; // 1/12
    float mInvBase; // 1/a
    float mInvSpan; // 1/b
};
} // namespace MappingTools
} // namespace Quilvane
