#pragma once
// The module types of the synthesizer processor's thirteen top-level modules,
// one alias each; the parameter ids follow from their order and layouts.

#include "arp/ArpSeq.h"
#include "arp/ChordGenerator.h"
#include "meters/DigitalPPMN.h"
#include "layer/Layer.h"
#include "master/MasterFXBus.h"
#include "modsystem/Glider.h"
#include "modsystem/Modulations.h"
#include "processor/SynthProcessor.h"
#include "samplepart/MultiSampleEngines.h"
#include "synth/SinglePartEngine.h"

namespace Quilvane
{
namespace Processor
{
using ModulationsModule = Modulations;
using GliderModule = engine::Glider<16, dsp::SmootherSRL>;
using LayerModule = Layer;
using MultiSampleEnginesModule = MultiSampleEngines;
using SynthEnginesModule = SynthEngines;
using MasterFXBusModule = MasterFXBus;
using ChordGeneratorModule = engine::ChordGenerator;
using ArpSeqModule = engine::ArpSeq;
using MasterMeterModule = dsp::DigitalPPMN<1u>;
/** The per-voice amplitude envelopes of an engine part, in the modulation
    system. */
using PartAmpEnvelopeModule = AmpEnvelopeCloner;
} // namespace Processor
} // namespace Quilvane

/** The top-level modules in parameter-id order (TopLevelModule). */
#define QUILVANE_VORNAK_MODULES                                                                                        \
    ::Quilvane::Processor::ModulationsModule, ::Quilvane::Processor::GliderModule, ::Quilvane::Processor::LayerModule, \
        ::Quilvane::Processor::LayerModule, ::Quilvane::Processor::MultiSampleEnginesModule,                           \
        ::Quilvane::Processor::MultiSampleEnginesModule, ::Quilvane::Processor::SynthEnginesModule,                    \
        ::Quilvane::Processor::SynthEnginesModule, ::Quilvane::Processor::MasterFXBusModule,                           \
        ::Quilvane::Processor::ChordGeneratorModule, ::Quilvane::Processor::ArpSeqModule,                              \
        ::Quilvane::Processor::MasterMeterModule, ::Quilvane::Processor::MasterMeterModule

namespace Quilvane
{
namespace Processor
{
/** Capacities of the lists handed to the host after each block. */
constexpr std::uint32_t kParameterChangeCapacity = 128;
constexpr std::uint32_t kDataPacketCapacity = 10;

using VornakBase = SynthProcessor<kParameterChangeCapacity, kDataPacketCapacity, QUILVANE_VORNAK_MODULES>;
} // namespace Processor
} // namespace Quilvane

// Built once, in Vornak.cpp.
extern template class ::Quilvane::dsp::ModuleContainer<QUILVANE_VORNAK_MODULES>;
extern template class ::Quilvane::Processor::SynthProcessor<::Quilvane::Processor::kParameterChangeCapacity,
                                                            ::Quilvane::Processor::kDataPacketCapacity,
                                                            QUILVANE_VORNAK_MODULES>;
