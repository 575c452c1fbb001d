#include "samples/SampleManager.h"

template class ::Quilvane::engine::SampleManager<::Quilvane::dsp::SmartSampleData, 12, 60000>;
