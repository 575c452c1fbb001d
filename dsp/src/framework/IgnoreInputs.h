#pragma once
// Presents a module with extra inputs that it ignores, so that it fits an
// input layout shared with other modules.

#include "framework/ProcessContext.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace Quilvane::engine
{
/** Module M with the listed input positions added to its inputs and left
    out again before M sees them: M gets the other inputs in their order.
    For example IgnoreInputs<M, 2, 3> over an M of 8 inputs declares 10 and
    hands M the inputs 0, 1 and 4 to 9. Every other operation is M's. */
template <class M, std::uint32_t... Ignored>
class IgnoreInputs : public M
{
public:
    template <class... Args>
    explicit IgnoreInputs(Args&&... args) : M(std::forward<Args>(args)...)
    {
        mKept.assign(this->numInputs, nullptr);
        this->numInputs += static_cast<std::uint32_t>(sizeof...(Ignored));
    }

    bool ControlPass(const dsp::ProcessContext& context) override { return M::ControlPass(Inner(context)); }
    bool AudioPass(const dsp::ProcessContext& context) override { return M::AudioPass(Inner(context)); }

private:
    static constexpr bool IsIgnored(std::uint32_t input) { return ((input == Ignored) || ...); }

    /** The context with the ignored inputs left out of its input list. */
    dsp::ProcessContext Inner(const dsp::ProcessContext& context)
    {
        std::uint32_t kept = 0;
        for (std::uint32_t i = 0; i < context.inputCount && kept < mKept.size(); ++i)
            if (!IsIgnored(i))
                mKept[kept++] = context.Input(i);
        return context.WithChannels(mKept.data(), kept, context.outputs, context.outputCount);
    }

    /** The input list M sees (sized for M's own inputs when built). */
    std::vector<float*> mKept;
};
} // namespace Quilvane::engine
