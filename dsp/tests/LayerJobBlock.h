#pragma once
// One layer block as the processor's render jobs run it, shared by the
// tests that compare it with the sequential block.

#include "layer/Layer.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace harness
{
/** The start job, each listed voice on a thread of its own, then the finish. */
inline void RunLayerJobBlock(Quilvane::Processor::Layer& layer, const Quilvane::dsp::ProcessContext& context,
                             const Quilvane::Processor::VoiceIndexList& list)
{
    ASSERT_TRUE(layer.RenderModuleJob(context, list));
    std::vector<std::thread> workers;
    for (const std::uint32_t v : list)
        workers.emplace_back([&layer, context, v] { layer.RenderVoiceJob(context, v); });
    for (std::thread& worker : workers)
        worker.join();
    layer.FinishParallelBlock(context, list, true);
}
} // namespace harness
