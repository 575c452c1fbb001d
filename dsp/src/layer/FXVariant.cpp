#include "layer/FXVariant.h"

#include "effects/EffectTools.h"

#include <algorithm>
#include <cstring>
#include <vector>

template class QUILVANE_FX_VARIANT_BASE;

namespace Quilvane::Processor
{
namespace
{
using dsp::fx::kBipolarExpMapping;
using dsp::fx::kExponentialMapping;
using dsp::fx::kLinearMapping;
/** The Reverse potard mapping. */
constexpr std::uint32_t kReverseMapping = 13;

/** Note lengths (whole notes) of the delays' synced times, ascending. */
const std::vector<float> kDelaySyncNotes = {0.03125f, 0.0625f, 0.125f, 0.25f, 0.5f, 1.0f, 2.0f, 4.0f, 8.0f};

/** The ids each "_RateType" selector drives: its sync switch, its sync type. */
struct SyncTarget
{
    std::uint32_t syncSwitch;
    std::uint32_t syncType;
};
constexpr SyncTarget kSyncTargets[FXVariant::kRateTypeCount] = {{331, 332}, {379, 380}, {204, 208}, {159, 160},
                                                                {194, 171}, {240, 244}, {300, 276}, {406, 407}};

/** The mix parameter of every effect, in the order "Dry_Wet" drives them. */
constexpr std::uint32_t kDryWetTargets[] = {13,  48, 126, 134, 150, 192, 264, 296,
                                            233, 20, 320, 325, 370, 387, 420, 397};
} // namespace

JunoChorus::JunoChorus() : Juno6Chorus(true, 512)
{
}

FXVariant::FXVariant(std::string moduleName)
    : ModuleVariant(std::move(moduleName), std::make_tuple(), std::make_tuple(std::string("MultiModeFilter")),
                    std::make_tuple(), std::make_tuple(),
                    std::make_tuple(std::string("Disto"), std::string(), std::string("Filter"), true),
                    std::make_tuple(), std::make_tuple(std::string("Chorus")), std::make_tuple(),
                    std::make_tuple(std::string("StereoPan")), std::make_tuple(std::string("Phaser")),
                    std::make_tuple(std::string("FlangerBelLite")), std::make_tuple(std::string("Reverb")),
                    std::make_tuple(std::string("Delay")), std::make_tuple(std::string("OctaverDelay")),
                    std::make_tuple(std::string("TapeEcho")), std::make_tuple(std::string("Flanger")),
                    std::make_tuple(std::string("SuperUnison")))
{
    AddOwnParameter(dsp::ModuleParam::InitMapped("Dry_Wet", kLinearMapping, false, 0.0f, 1.0f, 1.0f, 0.5f));
    for (const char* paramName :
         {"Delay_RateType", "OctaverDelay_RateType", "StereoPan_RateType", "Chorus_RateType", "Juno6Chorus_RateType",
          "Phaser_RateType", "FlangerBelLite_RateType", "Flanger_RateType"})
        AddOwnParameter(dsp::ModuleParam::InitStepped(paramName, 4, 0.0f, 1.0f));
    SetParameter(kCopyOnBypassId, 1.0f);
    for (const std::uint32_t target : kDryWetTargets)
        AddConnection(kDryWetId - GetChildParameterCount(), target);
    ApplyPresets();
}

void FXVariant::ApplyPresets()
{
    const auto map = [this](std::uint32_t type, std::uint32_t local, std::uint32_t mapping, float low, float high,
                            float curve) {
        SetParamMapping(kFirstIds[type] + local, mapping, false, low, high, curve, 0.5f);
    };
    const auto step = [this](std::uint32_t type, std::uint32_t local, std::uint32_t count, float first, float size) {
        SetParamStepped(kFirstIds[type] + local, count, first, size);
    };
    const auto value = [this](std::uint32_t type, std::uint32_t local, float v) {
        SetParameterValue(kFirstIds[type] + local, v);
    };
    const auto position = [this](std::uint32_t type, std::uint32_t local, float x) {
        SetParameter(kFirstIds[type] + local, x);
    };

    map(kFilter, 14, kExponentialMapping, 20.0f, 20000.0f, 6.0f);
    map(kFilter, 15, kExponentialMapping, 0.5f, 15.0f, 5.0f);
    step(kFilter, 13, 3, 0.0f, 1.0f);

    const float bandModes[5] = {3.0f, 4.0f, 4.0f, 4.0f, 5.0f};
    for (std::uint32_t b = 0; b < 5; ++b)
    {
        value(kEqualiser, 8 + b, bandModes[b]);
        map(kEqualiser, 13 + b, kLinearMapping, -15.0f, 15.0f, 1.0f);
        position(kEqualiser, 3 + b, 1.0f);
    }
    map(kEqualiser, 18, kExponentialMapping, 50.0f, 500.0f, 6.0f);
    for (std::uint32_t b = 1; b < 4; ++b)
    {
        map(kEqualiser, 18 + b, kExponentialMapping, 40.0f, 20000.0f, 6.0f);
        map(kEqualiser, 23 + b, kExponentialMapping, 0.1f, 15.0f, 5.0f);
    }
    map(kEqualiser, 22, kExponentialMapping, 1000.0f, 10000.0f, 6.0f);
    map(kEqualiser, 23, kLinearMapping, 0.1f, 2.0f, 1.0f);
    map(kEqualiser, 27, kLinearMapping, 0.1f, 2.0f, 1.0f);
    position(kEqualiser, 0, 1.0f);

    map(kCompressor, 7, kLinearMapping, -60.0f, 20.0f, 1.0f);
    map(kCompressor, 8, kExponentialMapping, 1.0f, 100.0f, 9.0f);
    map(kCompressor, 5, kExponentialMapping, 0.01f, 1000.0f, 10.0f);
    map(kCompressor, 6, kExponentialMapping, 1.0f, 2000.0f, 3.0f);
    map(kCompressor, 4, kBipolarExpMapping, -36.0f, 36.0f, 2.0f);
    value(kCompressor, 2, 20.0f);

    map(kBitCrusher, 1, kReverseMapping, 1.5f, 16.0f, 1.0f);
    map(kBitCrusher, 2, kExponentialMapping, 1.0f, 80.0f, 3.0f);
    value(kBitCrusher, 15, 12.0f);
    value(kBitCrusher, 13, 1.0f);

    map(kChorus, 3, kExponentialMapping, 0.1f, 5.0f, 1.0f);
    map(kChorus, 7, kLinearMapping, 1.0f, 3.0f, 1.0f);
    map(kChorus, 1, kLinearMapping, 0.6f, 20.0f, 1.0f);
    map(kChorus, 2, kLinearMapping, 0.0f, 10.0f, 1.0f);
    map(kChorus, 4, kLinearMapping, 0.0f, 0.9f, 1.0f);
    step(kChorus, 6, 2, 0.0f, 1.0f);

    position(kEnsemble, 33, 1.0f);
    value(kEnsemble, 25, 3.0f);

    map(kAutoPan, 2, kExponentialMapping, 0.1f, 20.0f, 6.0f);
    map(kAutoPan, 30, kLinearMapping, 0.0f, 1.0f, 1.0f);
    step(kAutoPan, 31, 2, 0.0f, 1.0f);
    step(kAutoPan, 34, 2, 0.0f, 1.0f);
    map(kAutoPan, 32, kLinearMapping, 50.0f, 200.0f, 1.0f);

    map(kPhaser, 2, kExponentialMapping, 0.1f, 10.0f, 6.0f);
    map(kPhaser, 26, kExponentialMapping, 30.0f, 15000.0f, 6.0f);
    map(kPhaser, 28, kLinearMapping, 0.0f, 0.99f, 1.0f);
    map(kPhaser, 29, kLinearMapping, 0.0f, 1.0f, 1.0f);
    map(kPhaser, 30, kLinearMapping, 0.0f, 180.0f, 1.0f);
    step(kPhaser, 27, 6, 2.0f, 2.0f);
    value(kPhaser, 31, 1.0f);

    map(kReverb, 10, kLinearMapping, 0.1f, 1.9f, 1.0f);
    map(kReverb, 0, kExponentialMapping, 0.0f, 0.2f, 3.0f);
    map(kReverb, 3, kLinearMapping, 0.0f, 0.925f, 1.0f);
    map(kReverb, 13, kExponentialMapping, 100.0f, 20000.0f, 6.0f);
    map(kReverb, 14, kExponentialMapping, 30.0f, 10000.0f, 6.0f);
    map(kReverb, 15, kBipolarExpMapping, 0.0f, 1.0f, -3.0f);

    const auto syncSteps = static_cast<std::uint32_t>(kDelaySyncNotes.size());
    step(kDelay, 10, syncSteps, 0.0f, 1.0f);
    map(kDelay, 3, kExponentialMapping, 20.0f, 10000.0f, 6.0f);
    map(kDelay, 4, kExponentialMapping, 250.0f, 20000.0f, 6.0f);

    Child<kOctaver>().SetSyncNotes(kDelaySyncNotes);
    Child<kOctaver>().First().SetSyncNotes(kDelaySyncNotes);
    Child<kOctaver>().Second().SetSyncNotes(kDelaySyncNotes);
    step(kOctaver, 36, syncSteps, 0.0f, 1.0f);
    step(kOctaver, 2, syncSteps, 0.0f, 1.0f);
    step(kOctaver, 16 + 2, syncSteps, 0.0f, 1.0f);
    map(kOctaver, 35, kExponentialMapping, 16.0f, 2000.0f, 3.0f);

    step(kTapeEcho, 6, syncSteps, 0.0f, 1.0f);
    map(kTapeEcho, 0, kLinearMapping, -12.0f, 12.0f, 1.0f);
    map(kTapeEcho, 3, kLinearMapping, 0.0f, 1.2f, 1.0f);

    map(kFlanger, 16, kLinearMapping, 0.001f, 10.0f, 1.0f);
    map(kFlanger, 17, kLinearMapping, 0.0f, 10.0f, 1.0f);
    map(kFlanger, 3, kExponentialMapping, 0.005f, 10.0f, 3.0f);
    map(kFlanger, 12, kExponentialMapping, 1000.0f, 20000.0f, 4.0f);
    map(kFlanger, 13, kExponentialMapping, 30.0f, 800.0f, 4.0f);
    map(kFlanger, 4, kExponentialMapping, 0.0f, 0.99f, -1.0f);

    step(kFlangerLite, 3, syncSteps, 0.0f, 1.0f);
    step(kFlangerLite, 28, syncSteps, 0.0f, 1.0f);
}

bool FXVariant::ControlPass(const dsp::ProcessContext& context)
{
    ModuleVariant::ControlPass(context);
    if (!IsAnyOwnChanged())
        return true;
    const std::uint32_t childTotal = GetChildParameterCount();
    if (IsOwnChanged(kBypassId - childTotal) && GetParameter(kBypassId) > 0.5f)
        SetParameterValue(kFirstIds[kCompressor] + dsp::Compressor::kOutGainReduction, 0.0f);
    for (std::uint32_t s = 0; s < kRateTypeCount; ++s)
    {
        if (!IsOwnChanged(kFirstRateTypeId + s - childTotal))
            continue;
        const float r = GetParameterValue(kFirstRateTypeId + s);
        SetParameterValue(kSyncTargets[s].syncSwitch, r > 0.0f ? 1.0f : 0.0f);
        if (r > 0.0f)
            SetParameterValue(kSyncTargets[s].syncType, r - 1.0f);
    }
    return true;
}

bool FXVariant::IsRestingEmpty()
{
    const engine::VariantSwitcher& switcher = GetSwitcher();
    const engine::EmptyModule& none = Child<kNone>();
    return !resetPending && !IsAnyOwnChanged() && !none.resetPending && none.anyChanged == 0 && TypeIndex() == kNone &&
           switcher.GetActiveIndex() == kNone && !switcher.TypeMoving() && !switcher.BypassMoving() &&
           !engine::VariantSwitcher::IsOn(GetOwnParam(kBypass).GetValue());
}

bool FXVariant::AudioPass(const dsp::ProcessContext& context)
{
    if (ModuleVariant::AudioPass(context))
        return true;
    // Nothing audible rather than whatever the buffers held before.
    for (std::uint32_t channel = 0; channel < 2; ++channel)
        if (float* out = context.Output(channel))
            std::memset(out, 0, sizeof(float) * context.frameCount);
    return true;
}
} // namespace Quilvane::Processor
