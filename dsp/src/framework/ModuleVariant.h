#pragma once
// A module that owns a fixed list of alternative modules and runs one of
// them, with a bypass, a crossfade into and out of the bypass and a
// fade-out/fade-in when the alternative changes.

#include "framework/AlignedAllocator.h"
#include "framework/ModuleContainer.h"
#include "framework/Smoothers.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace Quilvane::engine
{
/** The switching state of a variant, apart from its alternatives: which
    alternative is active, the bypass fade (1 = the alternative's output,
    0 = the bypass signal, 50 ms for a full travel), the type fade (1 = full
    level, 25 ms for a full travel) and the ramp buffers both fill per block. */
class VariantSwitcher
{
public:
    /** An active index that names no alternative. */
    static constexpr std::uint64_t kNone = std::numeric_limits<std::uint64_t>::max();

    /** The variant's switches as its own parameters hold them this block. */
    struct Settings
    {
        std::uint64_t type = 0;
        bool typeChanged = false;
        float bypass = 0.0f;
        bool bypassChanged = false;
        float crossfade = 0.0f;
        bool crossfadeChanged = false;
        float fadeOnChange = 0.0f;
        bool fadeOnChangeChanged = false;
    };

    VariantSwitcher();

    /** A switch's plain value counts as on above 0.5. */
    static bool IsOn(float value) { return value > 0.5f; }
    /** "ModuleType"'s value as an alternative index (truncated); kNone for
        a value that is negative or not a number. */
    static std::uint64_t TypeIndexOf(float value);

    /** Fades set for the sample rate (bypass at 0, type at 1), the type
        active and the ramp buffers sized for maxBlock. Allocates. */
    void Prepare(std::uint32_t maxBlock, float sampleRate, std::uint64_t type);
    /** Back to a steady state: the bypass fade at 1 when crossfading and not
        bypassed (else 0), the type fade at 1, the type active. */
    void Reset(const Settings& settings);
    /** The variant's control pass on its switches; answers the alternative
        to restart with a soft reset, or kNone. */
    std::uint64_t Control(const Settings& settings, bool firstPass);
    /** The alternative in effect for a run: a new type becomes active at
        once unless a type fade is asked for. */
    std::uint64_t ChooseInEffect(std::uint64_t type, bool fadeOnChange);
    /** After an alternative ran: the type fade applied to outputs 0 and 1
        while it moves; a completed fade-out brings in `type`. */
    void AfterAlternative(const dsp::ProcessContext& context, std::uint64_t type, bool fadeOnChange);
    /** Outputs 0 and 1 when the variant does not simply run its alternative:
        mixed with (copy) or faded towards silence by the bypass fade. */
    bool BypassOutputs(const dsp::ProcessContext& context, bool copy);

    bool BypassMoving() const { return mBypassFade.mCurrent != mBypassFade.mTarget; }
    bool TypeMoving() const { return mTypeFade.mCurrent != mTypeFade.mTarget; }

    std::uint64_t GetActiveIndex() const { return mActiveIndex; }
    const dsp::SmootherSRL& GetBypassFade() const { return mBypassFade; }
    const dsp::SmootherSRL& GetTypeFade() const { return mTypeFade; }
    std::uint32_t GetMaxBlock() const { return mMaxBlock; }
    /** Floats held by both ramp buffers together. */
    std::size_t GetRampCapacity() const { return mRamps.size(); }

private:
    /** Fills `fade`'s ramp chunk by chunk over the block and hands each chunk
        (ramp, first frame, length) to apply. */
    template <class Apply>
    void RampOverBlock(dsp::SmootherSRL& fade, float* ramp, std::uint32_t frames, Apply&& apply);
    float* BypassRamp() { return mRamps.empty() ? nullptr : mRamps.data(); }
    float* TypeRamp() { return mRamps.empty() ? nullptr : mRamps.data() + mRampLength; }

    std::uint64_t mActiveIndex = 0;
    dsp::SmootherSRL mBypassFade;
    dsp::SmootherSRL mTypeFade;
    std::uint32_t mMaxBlock = 0;
    /** One ramp's length: the maximum block rounded up to a multiple of 4. */
    std::uint32_t mRampLength = 0;
    /** The bypass ramp, then the type ramp. */
    dsp::AlignedFloatVector mRamps;
};

/** A container of alternatives of which one runs, selected by the stepped
    own parameter "ModuleType". All alternatives share the first I inputs;
    an alternative with more inputs finds the rest in a block of its own,
    after the shared ones and those of the alternatives before it. Every
    alternative exists for the variant's whole life and keeps its parameters
    and state while another runs. O outputs; bypass and fades act on outputs
    0 and 1, fed from inputs 0 and 1. Own parameters follow the alternatives'
    (ids from their total C): "ModuleType", "Bypass", "CopyOnBypass",
    "CrossfadeOnBypass", "FadeOnModuleChange"; derived classes append theirs. */
template <std::uint32_t I, std::uint32_t O, class... Alternatives>
class ModuleVariant : public dsp::ModuleContainer<Alternatives...>
{
    using Container = dsp::ModuleContainer<Alternatives...>;

public:
    static constexpr std::size_t kAlternativeCount = sizeof...(Alternatives);
    static_assert(kAlternativeCount > 0, "a variant has at least one alternative");

    /** Own indices of the five switches. */
    enum OwnParameter : std::uint32_t
    {
        kModuleType = 0,
        kBypass,
        kCopyOnBypass,
        kCrossfadeOnBypass,
        kFadeOnModuleChange
    };

    /** Alternatives built by their default constructors. */
    template <bool Defaultable = (std::is_default_constructible_v<Alternatives> && ...),
              std::enable_if_t<Defaultable, int> = 0>
    explicit ModuleVariant(std::string moduleName) : Container(std::move(moduleName), 0, O)
    {
        Build();
    }

    /** Each alternative built from one tuple of constructor arguments. */
    template <class... AlternativeArgs, std::enable_if_t<sizeof...(AlternativeArgs) == kAlternativeCount, int> = 0>
    ModuleVariant(std::string moduleName, AlternativeArgs&&... alternativeArgs)
        : Container(std::move(moduleName), 0, O, std::forward<AlternativeArgs>(alternativeArgs)...)
    {
        Build();
    }

    /** The alternative in effect and the variant itself; the other
        alternatives keep their state. */
    void Reset(bool hard) override
    {
        const std::uint64_t inEffect = mSwitcher.ChooseInEffect(TypeIndex(), FadeOnChange());
        VisitAlternative(inEffect, [&](auto& alternative, auto) { alternative.Reset(hard); });
        this->ResetImpl(hard);
        this->resetPending = true;
        if (hard)
            this->MarkOwnChanged();
    }

    /** Fades set for the sample rate, ramps sized, "ModuleType" active. */
    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override
    {
        mSwitcher.Prepare(maxFrames, sampleRate, TypeIndex());
    }

    /** Back to a steady state (the argument makes no difference). */
    void ResetImpl(bool) override { mSwitcher.Reset(ReadSettings()); }

    /** Applies changes of the switches: starts or completes type changes,
        restarts a newly selected alternative, aims the bypass fade. Never
        runs an alternative's control pass (that happens in the audio pass,
        right before its audio pass). Always true. */
    bool ControlPass(const dsp::ProcessContext&) override
    {
        // The switches act on their own changes alone: with none changed
        // there is nothing to apply.
        if (!this->IsAnyOwnChanged())
            return true;
        const std::uint64_t restart = mSwitcher.Control(ReadSettings(), this->resetPending);
        VisitAlternative(restart, [](auto& alternative, auto) { alternative.Reset(false); });
        return true;
    }

    /** Runs the alternative in effect and applies bypass and fades. False
        when the context has fewer inputs than the variant, or when the
        alternative did not produce the outputs. */
    bool AudioPass(const dsp::ProcessContext& context) override
    {
        if (context.inputCount < this->numInputs)
            return false;
        const float bypass = this->GetOwnParam(kBypass).GetValue();
        const bool copy = VariantSwitcher::IsOn(this->GetOwnParam(kCopyOnBypass).GetValue());
        const bool crossfade = VariantSwitcher::IsOn(this->GetOwnParam(kCrossfadeOnBypass).GetValue());
        if (crossfade && mSwitcher.BypassMoving())
            RunAlternative(context);
        if (!VariantSwitcher::IsOn(bypass) && !mSwitcher.BypassMoving())
            return RunAlternative(context);
        return mSwitcher.BypassOutputs(context, copy);
    }

    /** The switching state. */
    const VariantSwitcher& GetSwitcher() const { return mSwitcher; }
    /** The alternative that the next run would use, as that run chooses it
        (a new type waits for its fade-out when fades are on), without
        changing the switching state. */
    std::uint64_t PeekInEffect()
    {
        const std::uint64_t type = TypeIndex();
        const std::uint64_t active = mSwitcher.GetActiveIndex();
        return (type != active && FadeOnChange()) ? active : type;
    }
    /** The number of inputs alternative k receives. */
    std::uint32_t GetAlternativeInputCount(std::size_t k) const { return mInputCounts[k]; }
    /** The variant input that alternative k receives as its input j. */
    std::uint32_t GetAlternativeInput(std::size_t k, std::uint32_t j) const
    {
        return j < std::min(mInputCounts[k], I) ? j : mExtraBegin[k] + (j - std::min(mInputCounts[k], I));
    }

protected:
    /** Calls f(alternative, index constant) on the alternative with a
        runtime index; nothing for an index past the last one. */
    template <class F>
    bool VisitAlternative(std::uint64_t index, F&& f)
    {
        return VisitAlternativeImpl(index, f, std::index_sequence_for<Alternatives...>{});
    }

    /** "ModuleType" as an alternative index. */
    std::uint64_t TypeIndex() { return VariantSwitcher::TypeIndexOf(this->GetOwnParam(kModuleType).GetValue()); }
    bool FadeOnChange() { return VariantSwitcher::IsOn(this->GetOwnParam(kFadeOnModuleChange).GetValue()); }

private:
    void Build()
    {
        std::uint32_t total = I;
        std::uint32_t widest = 0;
        std::size_t k = 0;
        this->ForEachChild([&](auto& alternative) {
            const std::uint32_t count = alternative.numInputs;
            mInputCounts[k] = count;
            mExtraBegin[k] = total;
            // Input j is variant input j throughout: none of its own, or
            // its own block right after the shared ones.
            mInputsInPlace[k] = count <= I || total == I;
            total += count > I ? count - I : 0;
            widest = std::max(widest, count);
            ++k;
        });
        this->numInputs = total;
        mAlternativeInputs.assign(widest, nullptr);

        this->AddOwnParameter(
            dsp::ModuleParam::InitStepped("ModuleType", static_cast<std::uint32_t>(kAlternativeCount), 0.0f, 1.0f));
        for (const char* paramName : {"Bypass", "CopyOnBypass", "CrossfadeOnBypass", "FadeOnModuleChange"})
            this->AddOwnParameter(dsp::ModuleParam::InitStepped(paramName, 2, 0.0f, 1.0f));
    }

    VariantSwitcher::Settings ReadSettings()
    {
        VariantSwitcher::Settings settings;
        settings.type = TypeIndex();
        settings.typeChanged = this->IsOwnChanged(kModuleType);
        settings.bypass = this->GetOwnParam(kBypass).GetValue();
        settings.bypassChanged = this->IsOwnChanged(kBypass);
        settings.crossfade = this->GetOwnParam(kCrossfadeOnBypass).GetValue();
        settings.crossfadeChanged = this->IsOwnChanged(kCrossfadeOnBypass);
        settings.fadeOnChange = this->GetOwnParam(kFadeOnModuleChange).GetValue();
        settings.fadeOnChangeChanged = this->IsOwnChanged(kFadeOnModuleChange);
        return settings;
    }

    /** Runs the alternative in effect on its inputs and the variant's
        outputs, then the type fade. */
    bool RunAlternative(const dsp::ProcessContext& context)
    {
        const std::uint64_t type = TypeIndex();
        const bool fadeOnChange = FadeOnChange();
        const std::uint64_t inEffect = mSwitcher.ChooseInEffect(type, fadeOnChange);
        bool result = false;
        if (!VisitAlternative(inEffect, [&](auto& alternative, auto index) {
                result = dsp::RunModule(alternative, AlternativeContext(context, decltype(index)::value));
            }))
            return false;
        mSwitcher.AfterAlternative(context, type, fadeOnChange);
        return result;
    }

    /** The variant's context with alternative k's inputs. */
    dsp::ProcessContext AlternativeContext(const dsp::ProcessContext& context, std::size_t k)
    {
        const std::uint32_t count = mInputCounts[k];
        // Inputs in place are the variant's first `count` ones (the audio
        // pass refuses a shorter list): the list itself, the alternative
        // seeing its first `count` entries.
        if (mInputsInPlace[k] && context.inputs != nullptr && context.inputCount >= count)
            return context.WithChannels(context.inputs, count, context.outputs, context.outputCount);
        for (std::uint32_t j = 0; j < count; ++j)
            mAlternativeInputs[j] = context.Input(GetAlternativeInput(k, j));
        return context.WithChannels(mAlternativeInputs.data(), count, context.outputs, context.outputCount);
    }

    template <class F, std::size_t... K>
    bool VisitAlternativeImpl(std::uint64_t index, F& f, std::index_sequence<K...>)
    {
        return ((index == K ? (f(this->template Child<K>(), std::integral_constant<std::size_t, K>{}), true) : false) ||
                ...);
    }

    VariantSwitcher mSwitcher;
    std::array<std::uint32_t, kAlternativeCount> mInputCounts{};
    /** The first variant input of each alternative's own block. */
    std::array<std::uint32_t, kAlternativeCount> mExtraBegin{};
    /** Whether alternative k's input j is the variant's input j for every j. */
    std::array<bool, kAlternativeCount> mInputsInPlace{};
    /** The input list handed to the alternative that runs. */
    std::vector<float*> mAlternativeInputs;
};
} // namespace Quilvane::engine
