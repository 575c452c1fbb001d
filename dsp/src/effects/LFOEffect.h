#pragma once
// The base of the modulation effects that are containers around one LFO:
// the LFO child named "LFO" first in the parameter list, then the effect's
// own parameters, and a helper that runs the LFO for one block.

#include "framework/ModuleContainer.h"
#include "modsources/LFO.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane::dsp
{
extern template class ModuleContainer<LFO>;

/** A ModuleContainer<LFO> whose own parameters start as continuous Linear
    0..1 records, one per name; subclasses re-form them. Own parameter j is
    at flat index LFO::kParamCount + j. */
class LFOEffect : public ModuleContainer<LFO>
{
public:
    /** The flat index of own parameter j. */
    static constexpr std::uint32_t Own(std::uint32_t j) { return LFO::kParamCount + j; }

    LFO& GetLFO() { return Child<0>(); }

protected:
    LFOEffect(std::string moduleName, std::uint32_t inputCount, std::uint32_t outputCount,
              const std::vector<std::string>& ownNames);

    /** Own parameter j's record. */
    ModuleParam& OwnParam(std::uint32_t j) { return mOwnParams[j]; }
    /** Own parameter j's plain value. */
    float OwnValue(std::uint32_t j) { return mOwnParams[j].GetValue(); }
    /** Own parameter j's value under the modulation of input `input`. */
    float OwnModulated(std::uint32_t j, const ProcessContext& context, std::uint32_t input)
    {
        return mOwnParams[j].GetModulatedValue(context, input);
    }

    /** Runs the LFO for one block on a copy of the context with the given
        channel lists, as a parent runs a child. */
    void RunLFO(const ProcessContext& context, float** inputs, std::uint32_t inputCount, float** outputs,
                std::uint32_t outputCount);
};
} // namespace Quilvane::dsp
