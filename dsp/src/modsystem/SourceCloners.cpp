#include "modsystem/SourceCloners.h"

namespace Quilvane::engine
{
template class ModuleCloner<dsp::LFO, 16, ClonerMode::kPerVoiceOrShared>;
template class ModuleCloner<Processor::ADSREnvelope, 16, ClonerMode::kPerVoice>;
template class ModuleCloner<Processor::ADSREnvelope, 16, ClonerMode::kPerVoiceOrShared>;
template class ModuleCloner<Processor::SampleAndHold, 16, ClonerMode::kPerVoiceOrShared>;
template class ModuleCloner<dsp::MultiPointEnvelope<64u>, 16, ClonerMode::kPerVoiceOrShared>;
} // namespace Quilvane::engine
