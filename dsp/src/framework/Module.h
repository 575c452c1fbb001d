#pragma once
// The base of every DSP module of the sound engine: its header (name,
// channel counts, reset-pending flag), its passes and the step by which a
// parent runs a child for one block.

#include "framework/ModuleParam.h"
#include "framework/ProcessContext.h"

#include <cstdint>
#include <string>

namespace Quilvane::dsp
{
/** A unit of the engine's module tree. Parameters are addressed by a flat
    index; a module reads its input channels and writes its output channels
    once per block, after a control pass that answers whether it may run.
    Everything but `Terminate` and destruction runs on the audio thread (or on
    the render worker of a voice), one block at a time, without locks. */
class Module
{
public:
    /** Sets `resetPending`. */
    Module(std::string moduleName, std::uint32_t inputCount, std::uint32_t outputCount);
    virtual ~Module();

    Module(const Module&) = default;
    Module(Module&&) = default;
    Module& operator=(const Module&) = default;
    Module& operator=(Module&&) = default;

    /** Prepares for blocks of at most maxFrames frames at sampleRate hertz;
        ends in a hard reset. May be repeated. */
    virtual void Prepare(std::uint32_t maxFrames, float sampleRate);
    /** Stops background work, once, before destruction; no pass runs after it. */
    virtual void Terminate();
    /** Restarts the DSP state; a hard reset also marks every parameter changed. */
    virtual void Reset(bool hard);
    /** Stores a normalised position. */
    virtual bool SetParameter(std::uint32_t index, float position) = 0;
    /** The normalised position of a parameter. */
    virtual float GetParameter(std::uint32_t index) = 0;
    /** Appends the parameter's full name ("module_parameter") to `out`. */
    virtual void GetParameterName(std::uint32_t index, std::string& out) = 0;
    /** The module's own preparation: buffers, sample-rate coefficients. */
    virtual void PrepareImpl(std::uint32_t maxFrames, float sampleRate) = 0;
    /** The module's own return to its initial signal state. */
    virtual void ResetImpl(bool hard) = 0;
    /** The per-block control update; false skips the audio pass. */
    virtual bool ControlPass(const ProcessContext& context) = 0;
    /** Writes `fill` into the module's changed flags. */
    virtual void ClearChanged(bool fill);
    /** Once the module is built: the blocks of its parameter records (and
        of those of the children it runs as a container) made no larger than
        their records, as lists built by appending leave them with room to
        spare. Nothing here. Not for the audio thread. */
    virtual void FitRecords();
    /** Renders one block into the context's outputs. */
    virtual bool AudioPass(const ProcessContext& context) = 0;

    /** Appends "name_" to `out`, or nothing when the name is empty. */
    void AppendNamePrefix(std::string& out) const;

    /** May be empty (the top-level processor's is). Kept once per process,
        as parameter names are: the voices' copies share one text. */
    ParamName name;
    std::uint32_t numInputs;
    std::uint32_t numOutputs;
    /** Set by construction, Prepare and Reset; cleared by the parent right
        after the module's audio pass. Passes read it to jump their state
        instead of gliding. */
    bool resetPending = true;
};

/** The first half of RunModule: the child's control pass, answering whether
    its audio pass may follow (the pass agreed and the context carries no
    more channels than the child declares). */
template <class M>
bool RunControlPass(M& child, const ProcessContext& context)
{
    return child.ControlPass(context) && child.numInputs >= context.inputCount &&
           child.numOutputs >= context.outputCount;
}

/** RunControlPass for a child whose type is M itself and never a subclass
    of it (an element of an array of M): M's own pass called straight. */
template <class M>
bool RunExactControlPass(M& child, const ProcessContext& context)
{
    return child.M::ControlPass(context) && child.numInputs >= context.inputCount &&
           child.numOutputs >= context.outputCount;
}

/** The second half of RunModule, after a control pass that agreed: clears
    the child's reset-pending and changed flags as its audio pass would have
    been followed by. A parent that rendered the child's block by other means
    calls this alone. */
template <class M>
void FinishModuleBlock(M& child)
{
    child.resetPending = false;
    child.ClearChanged(false);
}

/** Runs a child for one block as every parent does: its control pass, then,
    when that agreed and the context carries no more channels than the child
    declares, its audio pass, after which its reset-pending flag and changed
    flags are cleared. Answers the audio pass's result, or false when the
    child did not run (its flags then stay for the block in which it does). */
template <class M>
bool RunModule(M& child, const ProcessContext& context)
{
    if (!RunControlPass(child, context))
        return false;
    const bool result = child.AudioPass(context);
    FinishModuleBlock(child);
    return result;
}

/** RunModule for a child whose type is M itself and never a subclass of it
    (an element of an array of M): the same steps, with M's own passes called
    straight instead of through the virtual table, so a cloner's one clone
    costs no indirect calls. */
template <class M>
bool RunExactModule(M& child, const ProcessContext& context)
{
    if (!(child.M::ControlPass(context) && child.numInputs >= context.inputCount &&
          child.numOutputs >= context.outputCount))
        return false;
    const bool result = child.M::AudioPass(context);
    child.resetPending = false;
    child.M::ClearChanged(false);
    return result;
}
} // namespace Quilvane::dsp
