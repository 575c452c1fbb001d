#pragma once
// Presents a module with fewer inputs and outputs than it declares: the
// outputs it is not given are null, and it leaves them unwritten.

#include "framework/ProcessContext.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace Quilvane::engine
{
/** Module M declared with In inputs and Out outputs. Its passes hand M the
    first In inputs and an output list as long as M's own output count whose
    first Out entries are the outer outputs and the rest null. */
template <class M, std::uint32_t In, std::uint32_t Out>
class IOSubset : public M
{
public:
    template <class... Args>
    explicit IOSubset(Args&&... args) : M(std::forward<Args>(args)...)
    {
        mOutputs.assign(this->numOutputs, nullptr);
        this->numInputs = In;
        this->numOutputs = Out;
    }

    bool ControlPass(const dsp::ProcessContext& context) override { return M::ControlPass(Inner(context)); }
    bool AudioPass(const dsp::ProcessContext& context) override { return M::AudioPass(Inner(context)); }

private:
    dsp::ProcessContext Inner(const dsp::ProcessContext& context)
    {
        for (std::uint32_t j = 0; j < mOutputs.size(); ++j)
            mOutputs[j] = j < Out ? context.Output(j) : nullptr;
        return context.WithChannels(context.inputs, std::min(In, context.inputCount), mOutputs.data(),
                                    static_cast<std::uint32_t>(mOutputs.size()));
    }

    /** The output list M sees (M's own output count). */
    std::vector<float*> mOutputs;
};
} // namespace Quilvane::engine
