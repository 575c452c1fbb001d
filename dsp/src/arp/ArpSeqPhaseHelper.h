#pragma once
// The arpeggiator's tempo clock.

#include "modsources/IGenerator.h"

namespace Quilvane::engine
{
/** The generator base used only as a tempo clock: it renders nothing of its
    own; its owner reads the base's phase, cycle-start and cycle-index
    buffers after each audio pass. Unnamed, no inputs or outputs. */
class ArpSeqPhaseHelper : public dsp::IGenerator
{
public:
    ArpSeqPhaseHelper();
    /** Nothing to write. True. */
    bool Generate(const dsp::ProcessContext& context) override;
};
} // namespace Quilvane::engine
