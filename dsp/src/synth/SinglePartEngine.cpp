#include "synth/SinglePartEngineImpl.h"

template class ::Quilvane::dsp::ModuleContainer<::Quilvane::Processor::SynthEngine, ::Quilvane::Processor::VCACloner>;
template class ::Quilvane::Processor::SinglePartEngine<::Quilvane::Processor::SynthEngine>;
