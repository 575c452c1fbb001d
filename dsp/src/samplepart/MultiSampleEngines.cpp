#include "samplepart/MultiSampleEngines.h"

#include "synth/SinglePartEngineImpl.h"

template class ::Quilvane::dsp::ModuleContainer<::Quilvane::Processor::MultiSampleEngine,
                                                ::Quilvane::Processor::VCACloner>;
template class ::Quilvane::Processor::SinglePartEngine<::Quilvane::Processor::MultiSampleEngine>;
