#pragma once
// The module types of the synthesizer processor's thirteen top-level modules.
// Modules whose engine is not written yet are stand-ins with the final
// parameter layout; replacing one means changing its alias here, and no
// parameter id moves.

#include "arp/ChordGenerator.h"
#include "master/MasterFXBus.h"
#include "modulation/Glider.h"
#include "modulation/Modulations.h"
#include "processor/SynthProcessor.h"
#include "standins/StandInArpSeq.h"
#include "standins/StandInChordGenerator.h"
#include "standins/StandInDigitalPPMN.h"
#include "standins/StandInLayer.h"
#include "standins/StandInSinglePartEngine.h"

namespace Quilvane
{
namespace Processor
{
using ModulationsModule = Modulations;
using GliderModule = engine::Glider<16, dsp::SmootherSRL>;
using LayerModule = StandInLayer;
using MultiSampleEnginesModule = StandInMultiSampleEngines;
using SynthEnginesModule = StandInSynthEngines;
using MasterFXBusModule = MasterFXBus;
using ChordGeneratorModule = engine::ChordGenerator;
using ArpSeqModule = StandInArpSeq;
using MasterMeterModule = StandInDigitalPPMN;
/** The per-voice amplitude envelopes of an engine part, in the modulation
    system. */
using PartAmpEnvelopeModule = AmpEnvelopeCloner;
} // namespace Processor
} // namespace Quilvane

/** The top-level modules in parameter-id order (TopLevelModule). */
#define QUILVANE_VORNAK_MODULES                                                                      \
    ::Quilvane::Processor::ModulationsModule, ::Quilvane::Processor::GliderModule,                   \
        ::Quilvane::Processor::LayerModule, ::Quilvane::Processor::LayerModule,                      \
        ::Quilvane::Processor::MultiSampleEnginesModule, ::Quilvane::Processor::MultiSampleEnginesModule, \
        ::Quilvane::Processor::SynthEnginesModule, ::Quilvane::Processor::SynthEnginesModule,        \
        ::Quilvane::Processor::MasterFXBusModule, ::Quilvane::Processor::ChordGeneratorModule,       \
        ::Quilvane::Processor::ArpSeqModule, ::Quilvane::Processor::MasterMeterModule,               \
        ::Quilvane::Processor::MasterMeterModule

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
