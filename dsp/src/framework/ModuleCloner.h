#pragma once
// A polyphonic module made of per-voice copies (clones) of a module written
// for one voice: one parameter table applied to every clone at once, the
// clones' channels laid side by side in voice order.

#include "framework/Module.h"
#include "framework/ModuleParam.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Quilvane::engine
{
/** How a cloner runs its clones. */
enum class ClonerMode : std::uint32_t
{
    /** Always one clone per voice. */
    kPerVoice = 0,
    /** Per voice while `polyphonic` is set, else clone 0 alone on a shared
        channel group after the voices' groups (modulation sources that can
        run once for all voices). */
    kPerVoiceOrShared = 1
};

/** What every cloner has whatever its clone type: the parameter records that
    mirror the clones' parameters, their changed bytes and the slots that do
    not touch the clones. */
class ModuleClonerBase : public dsp::Module
{
public:
    /** The position held by the cloner's record; 0 beyond the records. */
    float GetParameter(std::uint32_t index) override;
    /** Nothing: the clones prepare themselves. */
    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    /** Nothing: the clones reset themselves. */
    void ResetImpl(bool hard) override;
    /** True: each clone runs its own control pass. Final: the modulation
        system runs clones alone, without the cloner's block, whenever the
        cloner has nothing pending, so no cloner type may add a pass. */
    bool ControlPass(const dsp::ProcessContext& context) final;
    /** Every changed byte = fill. */
    void ClearChanged(bool fill) override;

    /** Whether a clone may have been reached since ClearTouched: every
        access to a clone, through Clone, Clones or any of the cloner's own
        passes and stores, sets it; only the const accessors do not. */
    bool IsTouched() const { return mTouched != 0; }
    /** Forgets the accesses so far (the owner has seen what they did). */
    void ClearTouched() { mTouched = 0; }
    /** Marks the cloner touched. Voice jobs on other threads reach clones
        too: the mark is only read once set, so a cloner nobody clears (all
        but the envelope sets') is written only when it is built. */
    void Touch()
    {
        if (mTouched == 0)
            mTouched = 1;
    }
    /** A changed byte may be set (the cloner's block would apply it). */
    bool HasChangePending() const { return mAnyChanged != 0; }

    std::uint32_t GetNumParameters() const { return static_cast<std::uint32_t>(params.size()); }
    /** The cloner's record at an index, or null. */
    dsp::ModuleParam* FindParam(std::uint32_t index) { return index < params.size() ? &params[index] : nullptr; }
    /** The plain value held by the cloner's record (no check of the index). */
    float GetParameterValue(std::uint32_t index) { return params[index].GetValue(); }

    /** One record per clone parameter, copied from clone 0 when built. */
    std::vector<dsp::ModuleParam> params;
    /** One changed byte per record. */
    std::vector<std::uint8_t> changed;
    /** Per voice (set) or shared (clear); read only by ClonerMode 1 cloners.
        Set when built; the owner switches it. */
    std::uint8_t polyphonic = 1;

protected:
    explicit ModuleClonerBase(std::string moduleName);

    /** Copies a clone's records as the cloner's own, with cleared changed bytes. */
    template <class T>
    void MirrorParameters(T& clone)
    {
        const std::uint32_t count = clone.GetNumParameters();
        params.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i)
            params.push_back(*clone.FindParam(i));
        changed.assign(count, 0);
    }

    /** Every changed byte set. */
    void MarkAllChanged();
    /** Answers the input list of channel group g (null when there is none). */
    static float** GroupStart(float** table, std::uint32_t channelsPerGroup, std::uint32_t group)
    {
        return table != nullptr ? table + static_cast<std::size_t>(group) * channelsPerGroup : nullptr;
    }

    std::uint32_t mCloneInputs = 0;
    std::uint32_t mCloneOutputs = 0;
    /** Set whenever a changed byte may have been set since the last clear:
        a block that changed nothing leaves the bytes as they are. */
    std::uint8_t mAnyChanged = 0;
    /** See IsTouched. */
    std::uint8_t mTouched = 1;
};

/** N clones of module type T, clone v serving voice v. The cloner's inputs
    and outputs are the clones' laid side by side in voice order (and, in
    ClonerMode 1, one more group for the shared instance). Parameters are the
    clone's, at the same indices; a value set through the cloner reaches
    every clone at once, never during the audio pass. The last template
    argument is not used. */
template <class T, std::uint32_t N, ClonerMode Mode, std::uint32_t Unused = 0>
class ModuleCloner : public ModuleClonerBase
{
    static_assert(N > 0, "a cloner holds at least one clone");

public:
    /** Channel groups the cloner carries: one per voice, plus the shared one. */
    static constexpr std::uint32_t kGroups = Mode == ClonerMode::kPerVoice ? N : N + 1;
    static constexpr std::uint32_t kCloneCount = N;

    /** Every clone built with the same arguments. */
    template <class... CloneArgs>
    explicit ModuleCloner(std::string moduleName, const CloneArgs&... cloneArgs)
        : ModuleClonerBase(std::move(moduleName)), clones(MakeClones(std::make_index_sequence<N>{}, cloneArgs...))
    {
        mCloneInputs = clones[0].numInputs;
        mCloneOutputs = clones[0].numOutputs;
        numInputs = kGroups * mCloneInputs;
        numOutputs = kGroups * mCloneOutputs;
        // A clone built by appending records holds room to spare, N times over.
        for (T& clone : clones)
            clone.FitRecords();
        MirrorParameters(clones[0]);
    }

    /** Whether the clones' block is clone 0's alone on the shared group
        (ClonerMode 1 with `polyphonic` clear), whichever voices are listed. */
    bool RunsShared() const { return Mode == ClonerMode::kPerVoiceOrShared && !polyphonic; }

    /** The clone of voice v, to be written or run (the cloner counts as
        touched); the const form only reads. */
    T& Clone(std::uint32_t voice)
    {
        Touch();
        return clones[voice];
    }
    const T& Clone(std::uint32_t voice) const { return clones[voice]; }
    /** Every clone, clone v serving voice v; the same rule as Clone. */
    std::array<T, N>& Clones()
    {
        Touch();
        return clones;
    }
    const std::array<T, N>& Clones() const { return clones; }

    /** Every clone, then the cloner's own (empty) preparation; every record
        marked changed. */
    void Prepare(std::uint32_t maxFrames, float sampleRate) override
    {
        Touch();
        for (T& clone : clones)
            clone.Prepare(maxFrames, sampleRate);
        PrepareImpl(maxFrames, sampleRate);
        ResetImpl(true);
        resetPending = true;
        MarkAllChanged();
    }

    void Terminate() override
    {
        Touch();
        for (T& clone : clones)
            clone.Terminate();
    }

    /** Every clone, then the cloner; a hard reset marks every record changed. */
    void Reset(bool hard) override
    {
        Touch();
        for (T& clone : clones)
            clone.Reset(hard);
        ResetImpl(hard);
        resetPending = true;
        if (hard)
            MarkAllChanged();
    }

    /** Every clone gets the position, then the cloner's record; false for an
        index beyond the records. */
    bool SetParameter(std::uint32_t index, float position) override
    {
        return Store(
            index, position, [](T& clone, std::uint32_t i, float x) { clone.SetParameter(i, x); },
            &dsp::StorePositionTracked);
    }

    /** The plain-value form of SetParameter. */
    bool SetParameterValue(std::uint32_t index, float value)
    {
        return Store(
            index, value, [](T& clone, std::uint32_t i, float x) { clone.SetParameterValue(i, x); },
            &dsp::StoreValueTracked);
    }

    /** "cloner_" (when named) and what clone 0 appends for the index. */
    void GetParameterName(std::uint32_t index, std::string& out) override
    {
        if (index >= params.size())
            return;
        AppendNamePrefix(out);
        clones[0].GetParameterName(index, out);
    }

    /** Re-forms a parameter as a mapped one in every clone and in the
        cloner's record, and marks it changed. */
    void SetParamMapping(std::uint32_t index, std::uint32_t typeId, bool inverted, float minimum, float maximum,
                         float order, float centre)
    {
        Reform(
            index, [&](T& clone) { clone.SetParamMapping(index, typeId, inverted, minimum, maximum, order, centre); },
            [&](dsp::ModuleParam& record) { record.Remap(typeId, inverted, minimum, maximum, order, centre); });
    }

    /** Re-forms a parameter as a stepped one in every clone and in the
        cloner's record, and marks it changed. */
    void SetParamStepped(std::uint32_t index, std::uint32_t count, float first, float step)
    {
        Reform(
            index, [&](T& clone) { clone.SetParamStepped(index, count, first, step); },
            [&](dsp::ModuleParam& record) { record.Restep(count, first, step); });
    }

    /** Runs the clones for one block. Per voice, the context must carry
        exactly one channel group per clone (plus the shared group in
        ClonerMode 1), else nothing runs and the answer is false; the answer
        is true only when every clone ran and succeeded. Shared (ClonerMode 1
        with `polyphonic` clear): clone 0 alone on the shared group. */
    bool AudioPass(const dsp::ProcessContext& context) override
    {
        Touch();
        if (RunsShared())
            return HasSharedGroup(context) && RunGroup(0, context, N);
        if (context.inputCount != kGroups * mCloneInputs || context.outputCount != kGroups * mCloneOutputs)
            return false;
        bool all = true;
        for (std::uint32_t voice = 0; voice < N; ++voice)
            all = RunGroup(voice, context, voice) && all;
        return all;
    }

    /** Runs only the clones of the listed voices (in list order), as the
        cloner's block: its own control pass first, and at the end its own
        flags cleared. Unlisted clones are not touched and keep their pending
        changes. Nothing at all happens when the context carries more
        channels than the cloner; no clone runs when the counts are not the
        cloner's full layout. Voices from N on are skipped. */
    void ProcessVoices(const dsp::ProcessContext& context, std::uint32_t voiceCount, const std::uint32_t* voices)
    {
        Touch();
        if (!ControlPass(context))
            return;
        if (context.inputCount > numInputs || context.outputCount > numOutputs)
            return;
        if (RunsShared())
        {
            if (HasSharedGroup(context))
                RunGroup(0, context, N);
        }
        else if (context.inputCount == numInputs && context.outputCount == numOutputs)
        {
            for (std::uint32_t i = 0; i < voiceCount; ++i)
                if (voices[i] < N)
                    RunGroup(voices[i], context, voices[i]);
        }
        resetPending = false;
        ClearChanged(false);
    }

    /** Hands the clone ProcessVoices would run for `voice` alone (the
        shared one when shared) and its channel group to `run` instead, when
        the cloner has no change or reset pending (its own part of the block
        is then empty) and the context carries its full layout; `run`
        answers whether it stood for the clone's whole block. False, with
        nothing run, otherwise. */
    template <class Run>
    bool RunCloneAlone(const dsp::ProcessContext& context, std::uint32_t voice, Run&& run)
    {
        return RunCloneAlone(context, context.inputs, context.inputCount, context.outputs, context.outputCount, voice,
                             run);
    }

    /** The same for the context `block.WithChannels(inputs, inputCount,
        outputs, outputCount)`, without building it: the clone's group is
        taken from the lists given. */
    template <class Run>
    bool RunCloneAlone(const dsp::ProcessContext& block, float** inputs, std::uint32_t inputCount, float** outputs,
                       std::uint32_t outputCount, std::uint32_t voice, Run&& run)
    {
        if (!MayRunAlone(inputCount, outputCount))
            return false;
        Touch();
        const bool shared = RunsShared();
        const std::uint32_t clone = shared ? 0 : voice;
        if (clone >= N)
            return false;
        const std::uint32_t group = shared ? N : voice;
        return run(clones[clone], block.WithChannels(GroupStart(inputs, mCloneInputs, group), mCloneInputs,
                                                     GroupStart(outputs, mCloneOutputs, group), mCloneOutputs));
    }

    /** RunCloneAlone for each listed voice in list order, on one child
        context whose channel lists move from group to group: `run(clone,
        group)` for each voice RunCloneAlone would hand over, `refused(voice)`
        for each voice it would not or whose `run` answered false. Neither
        may change the cloner's own flags: they are read once. A shared
        cloner runs its one clone for each voice listed, as RunCloneAlone
        would: list one voice for it to run once, as ProcessVoices does. */
    template <class Run, class Refused>
    void RunClonesAlone(const dsp::ProcessContext& block, float** inputs, std::uint32_t inputCount, float** outputs,
                        std::uint32_t outputCount, const std::uint32_t* voices, std::uint32_t voiceCount, Run&& run,
                        Refused&& refused)
    {
        const bool open = MayRunAlone(inputCount, outputCount);
        Touch();
        const bool shared = RunsShared();
        dsp::ProcessContext group = block.WithChannels(nullptr, mCloneInputs, nullptr, mCloneOutputs);
        for (std::uint32_t i = 0; i < voiceCount; ++i)
        {
            const std::uint32_t voice = voices[i];
            const std::uint32_t clone = shared ? 0 : voice;
            if (!open || clone >= N)
            {
                refused(voice);
                continue;
            }
            const std::uint32_t channels = shared ? N : voice;
            group.inputs = GroupStart(inputs, mCloneInputs, channels);
            group.outputs = GroupStart(outputs, mCloneOutputs, channels);
            if (!run(clones[clone], static_cast<const dsp::ProcessContext&>(group)))
                refused(voice);
        }
    }

private:
    /** Whether a clone may stand for its part of the block alone: nothing
        of the cloner's own is pending and the lists carry its full layout. */
    bool MayRunAlone(std::uint32_t inputCount, std::uint32_t outputCount) const
    {
        return !resetPending && mAnyChanged == 0 && inputCount == numInputs && outputCount == numOutputs;
    }

    /** Clone v serves voice v. */
    std::array<T, N> clones;

    template <class... CloneArgs, std::size_t... I>
    static std::array<T, N> MakeClones(std::index_sequence<I...>, const CloneArgs&... cloneArgs)
    {
        return {{((void)I, T(cloneArgs...))...}};
    }

    /** Hands a position or plain value to every clone, then stores it in
        the cloner's record with its changed byte. */
    template <class CloneStore>
    bool Store(std::uint32_t index, float x, CloneStore cloneStore,
               bool (*track)(dsp::ModuleParam&, std::uint8_t&, float))
    {
        if (index >= params.size())
            return false;
        Touch();
        for (T& clone : clones)
            cloneStore(clone, index, x);
        if (track(params[index], changed[index], x))
            mAnyChanged = 1;
        return true;
    }

    /** Re-forms a parameter in every clone and in the cloner's record, and
        marks the record changed. */
    template <class CloneReform, class RecordReform>
    void Reform(std::uint32_t index, CloneReform&& cloneReform, RecordReform&& recordReform)
    {
        if (index >= params.size())
            return;
        Touch();
        for (T& clone : clones)
            cloneReform(clone);
        recordReform(params[index]);
        changed[index] = 1;
        mAnyChanged = 1;
    }

    /** The shared group lies after the voices' groups; a context too short
        to reach it runs nothing. */
    bool HasSharedGroup(const dsp::ProcessContext& context) const
    {
        return context.inputCount >= kGroups * mCloneInputs && context.outputCount >= kGroups * mCloneOutputs;
    }

    /** Runs one clone on one channel group of the context. */
    bool RunGroup(std::uint32_t voice, const dsp::ProcessContext& context, std::uint32_t group)
    {
        const dsp::ProcessContext slice =
            context.WithChannels(GroupStart(context.inputs, mCloneInputs, group), mCloneInputs,
                                 GroupStart(context.outputs, mCloneOutputs, group), mCloneOutputs);
        // The clones are T objects, never a subclass's.
        return dsp::RunExactModule(clones[voice], slice);
    }
};
} // namespace Quilvane::engine
