#include "modulation/SourceCloners.h"

namespace Quilvane::engine
{
template class ModuleCloner<dsp::LFO, 16, ClonerMode::kPerVoiceOrShared>;
template class ModuleCloner<Processor::ADSREnvelope, 16, ClonerMode::kPerVoice>;
template class ModuleCloner<Processor::ADSREnvelope, 16, ClonerMode::kPerVoiceOrShared>;
} // namespace Quilvane::engine
