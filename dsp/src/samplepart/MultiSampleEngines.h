#pragma once
// The sample part of a layer: the single-part engine over the multi-sample
// engine (SFZ voice players), the per-voice amplifiers and the part bypass.

#include "samplepart/MultiSampleEngine.h"
#include "synth/SinglePartEngine.h"

namespace Quilvane::Processor
{
/** The sample part of a layer ("MultiSample1", "MultiSample2"). */
class MultiSampleEngines : public SinglePartEngine<MultiSampleEngine>
{
public:
    using SinglePartEngine<MultiSampleEngine>::SinglePartEngine;
};
} // namespace Quilvane::Processor

extern template class ::Quilvane::dsp::ModuleContainer<::Quilvane::Processor::MultiSampleEngine,
                                                       ::Quilvane::Processor::VCACloner>;
extern template class ::Quilvane::Processor::SinglePartEngine<::Quilvane::Processor::MultiSampleEngine>;
