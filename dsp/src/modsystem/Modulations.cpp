#include "modsystem/Modulations.h"

#include "CException.h"
#include "Sanitizers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <tuple>
#include <utility>

template class ::Quilvane::dsp::ModuleContainer<::Quilvane::dsp::Turing>;
template class ::Quilvane::dsp::ModuleContainer<QUILVANE_MODULATIONS_CHILDREN>;

#if defined(ORVELLA_ADDRESS_SANITIZER) || defined(ORVELLA_THREAD_SANITIZER) || !defined(NDEBUG)
namespace
{
/** The sanitizer and debug builds' check of a resting walk's repeat: a new
    caller of the repeats, or a wake that left a batch unsettled, would hand
    a clock's batch a block its start never saw. */
void TrapUnlessBatchTakesLikeItsStart(const Quilvane::dsp::IGenerator& clock,
                                      const Quilvane::dsp::ProcessContext& block)
{
    if (clock.BatchTakesLikeItsStart(block))
        return;
    std::fprintf(stderr, "a resting walk's repeat (%u frames, playing %d, at %g) is not its clock's batch start\n",
                 static_cast<unsigned>(block.frameCount), static_cast<int>(block.playing),
                 static_cast<double>(block.songPosition));
    std::abort();
}

/** The same builds' check of an envelope set's held block: a clone that
    was reached without touching its cloner would not repeat as its set
    takes it to. */
void TrapUnlessHeld(const Quilvane::Processor::ADSREnvelope& clone, const float* out, std::uint32_t frames,
                    std::uint32_t set, std::uint32_t voice)
{
    if (clone.HoldsItsRepeat(out, frames))
        return;
    std::fprintf(stderr, "envelope set %u: voice %u was reached since its repeat, yet its cloner is untouched\n",
                 static_cast<unsigned>(set), static_cast<unsigned>(voice));
    std::abort();
}
} // namespace
#endif

namespace Quilvane::Processor
{
namespace
{
using dsp::ModDestinationSet;

constexpr std::uint32_t kModExponentialType = 4;
constexpr std::uint32_t kModLinearType = 1;
constexpr std::uint32_t kModPolynomialType = 2;
constexpr std::uint32_t kBipolarExpType = 5;

// Positions inside a generator (LFO, Turing, sample-and-hold, function).
constexpr std::uint32_t kMode = 0;
constexpr std::uint32_t kRateUnSynced = 2;
constexpr std::uint32_t kRateSyncedType = 5;
constexpr std::uint32_t kPhaseInit = 6;
constexpr std::uint32_t kGeneratorGate = 10;
constexpr std::uint32_t kControlRate = 11;
// Positions inside an LFO (and the first 25 of a sample-and-hold).
constexpr std::uint32_t kWaveform = 14;
constexpr std::uint32_t kAmp = 15;
constexpr std::uint32_t kSmooth = 16;
constexpr std::uint32_t kSmoothRateLinked = 17;
constexpr std::uint32_t kFade = 18;
constexpr std::uint32_t kStereo = 19;
constexpr std::uint32_t kUnipolar = 22;
// Turing.
constexpr std::uint32_t kFlip = 14;

/** Where each child's positions start. */
constexpr std::uint32_t kLfo1First = 50;
constexpr std::uint32_t kLfo2First = 75;
constexpr std::uint32_t kTuringFirst[2] = {100, 118};
constexpr std::uint32_t kSampleAndHoldFirst[2] = {136, 162};
constexpr std::uint32_t kFunctionFirst[2] = {188, 539};
constexpr std::uint32_t kMultiSampleEnvelopeFirst[2] = {964, 1001};
/** The first of the six matrix destinations each envelope set reads (the
    four parts', then the two layer filters'); set k runs on row 10 + k. */
constexpr std::uint32_t kEnvelopeFirstDestination[6] = {87, 93, 99, 105, 111, 117};

constexpr float kTwoToMinus31 = 4.656612873e-10f;

struct OwnParameterInfo
{
    const char* name;
    std::uint32_t steps; // 0: continuous
};

constexpr OwnParameterInfo kOwnParameterInfos[Modulations::kOwnParameterCount] = {
    {"Modwheel", 0},
    {"Morph", 0},
    {"Colour", 0},
    {"Time", 0},
    {"Movement", 0},
    {"FXA", 0},
    {"FXB", 0},
    {"Delay", 0},
    {"Reverb", 0},
    {"Vibrato_Poly", 2},
    {"Tremolo_Poly", 2},
    {"Vibrato_Retrig", 2},
    {"Tremolo_Retrig", 2},
    {"LFO1_Shape", 7},
    {"LFO2_Shape", 7},
    {"LFO1_Poly", 2},
    {"LFO2_Poly", 2},
    {"LFO1_TrigMode", 3},
    {"LFO2_TrigMode", 3},
    {"LFO1_LFO_FadeInternal", 0},
    {"LFO2_LFO_FadeInternal", 0},
    {"Random1_ModuleType", 2},
    {"Random2_ModuleType", 2},
    {"Random1_TrigMode", 3},
    {"Random2_TrigMode", 3},
    {"Random1_RateUnSynced", 0},
    {"Random2_RateUnSynced", 0},
    {"Random1_RateSynced", 0},
    {"Random2_RateSynced", 0},
    {"Random1_AllRateSynced", 0},
    {"Random2_AllRateSynced", 0},
    {"Random1_Amp", 0},
    {"Random2_Amp", 0},
    {"Random1_RateType", 5},
    {"Random2_RateType", 5},
    {"Random1_Poly", 2},
    {"Random2_Poly", 2},
    {"Function1_Poly", 2},
    {"Function2_Poly", 2},
    {"Function1_TrigMode", 3},
    {"Function2_TrigMode", 3},
    {"MultiSample1_VCAEnv_Velocity", 0},
    {"MultiSample2_VCAEnv_Velocity", 0},
    {"Synth1_VCAEnv_Velocity", 0},
    {"Synth2_VCAEnv_Velocity", 0},
    {"LayerA_Filter_Env_Velocity", 0},
    {"LayerB_Filter_Env_Velocity", 0},
    {"LayerAVCFPoly", 0},
    {"LayerBVCFPoly", 0},
    {"LayerA_Humanise", 0},
    {"LayerB_Humanise", 0},
    {"Humanise_FilterCutoff", 0},
    {"Humanise_FilterResonance", 0},
    {"Humanise_Delay", 0},
    {"Humanise_Attack", 0},
    {"Humanise_Decay", 0},
    {"Humanise_Release", 0},
    {"Humanise_Fine", 0},
    {"Humanise_Velocity", 0},
    {"Humanise_Panning", 0},
    {"Humanise_AttackMinDelay", 0},
};

/** The humanise amounts, in the order of the humanised destinations. */
constexpr std::uint32_t kHumaniseRouteOwn[8] = {51, 52, 53, 54, 55, 56, 57, 59};

/** The destinations of a velocity route from source 27, by own parameter
    41 to 46. */
constexpr std::uint32_t kVelocityDestinations[6] = {104, 110, 92, 98, 116, 122};

auto LfoArgs(const char* name)
{
    // Seed 0: each clone takes its random state from the clock.
    return std::make_tuple(std::string(name), std::string("LFO"), std::uint32_t(0));
}

auto CloneNamed(const char* name, const char* cloneName)
{
    return std::make_tuple(std::string(name), std::string(cloneName));
}

auto Named(const char* name)
{
    return std::make_tuple(std::string(name));
}

auto EnvelopeArgs(const char* name)
{
    return std::make_tuple(std::string(name), std::string());
}

template <class Cloner>
void RerangeRate(Cloner& cloner)
{
    cloner.SetParamMapping(kRateUnSynced, kModExponentialType, false, 0.01f, 200.0f, 8.0f, 0.5f);
}

template <class Cloner>
void ConfigureVibratoLike(Cloner& cloner)
{
    cloner.SetParameterValue(kStereo, 0.0f);
    cloner.SetParameterValue(kControlRate, 1.0f);
    cloner.SetParameterValue(kMode, 1.0f);
    RerangeRate(cloner);
    cloner.SetParamMapping(kAmp, kModLinearType, false, 0.0f, 0.4f, 1.0f, 0.5f);
    cloner.SetParamMapping(kFade, kModPolynomialType, false, 0.0f, 10.0f, 4.0f, 0.5f);
}

template <class Cloner>
void ConfigureLfo(Cloner& cloner)
{
    RerangeRate(cloner);
    cloner.SetParamMapping(kFade, kModPolynomialType, false, 0.0f, 10.0f, 4.0f, 0.5f);
    cloner.SetParameter(kControlRate, 1.0f);
    cloner.SetParameterValue(kSmoothRateLinked, 1.0f);
    cloner.SetParamMapping(kSmooth, kModLinearType, false, 0.0f, 5.0f, 1.0f, 0.5f);
    cloner.SetParameter(kAmp, 1.0f);
}

bool ModeIsFree(dsp::Module& module, float mode)
{
    (void)module;
    return mode != 2.0f;
}

/** Gate off, restart unless free-running (mode 2), gate on: one instance. */
template <class Instance>
void RetriggerInstance(Instance& instance, std::uint32_t gate)
{
    instance.SetParameter(gate, 0.0f);
    if (ModeIsFree(instance, instance.GetParameterValue(kMode)))
    {
        instance.ResetImpl(false);
        instance.resetPending = true;
    }
    instance.SetParameter(gate, 1.0f);
}
} // namespace

Modulations::Modulations()
    : Container("", 0, 0, LfoArgs("Vibrato"), LfoArgs("Tremolo"), LfoArgs("LFO1"), LfoArgs("LFO2"),
                std::make_tuple(std::string("Random1_Turing"), std::string(), std::uint32_t(0)),
                std::make_tuple(std::string("Random2_Turing"), std::string(), std::uint32_t(0)),
                CloneNamed("Random1_RandSnH", ""), CloneNamed("Random2_RandSnH", ""),
                CloneNamed("Function1", "MultiPointEnvelope"), CloneNamed("Function2", "MultiPointEnvelope"),
                EnvelopeArgs("Synth1_VCAEnv"), EnvelopeArgs("Synth2_VCAEnv"), EnvelopeArgs("MultiSample1_VCAEnv"),
                EnvelopeArgs("MultiSample2_VCAEnv"), EnvelopeArgs("LayerA_Filter_Env"),
                EnvelopeArgs("LayerB_Filter_Env"), Named("Velo_Curve"), Named("AT_Curve"), Named("MW_Curve"),
                Named("KBD_Curve"), Named("MPE_Curve"), Named("Modulations"), std::make_tuple())
{
    mNodeDestinations = ModDestinationSet::Range(0, 7);
    mNodeDestinations |= ModDestinationSet::Range(9, 12);
    mNodeDestinations |= ModDestinationSet::Range(69, 122);
    // The matrix has buffers from the start.
    dsp::PolyModulations& matrix = GetMatrix();
    matrix.PrepareImpl(44, 44100.0f);
    matrix.ResetImpl(true);

    BuildOwnParameters();
    mHeldVoices.reserve(kVoices);
    ConfigureChildren();
    BuildWalk();
    // The scheduler follows every route between the source modules.
    matrix.AddListener(&GetScheduler());

    // Voice 0 current and active.
    MakeVoiceCurrent(mNewestVoice);
    matrix.ActivateVoice(0);
    matrix.UpdateDisplayValues(ModDestinationSet::FirstN(dsp::PolyModulations::kDestinations));

    matrix.SetRemapMapping(
        dsp::ModuleParam::InitMapped("RemapCurve", kBipolarExpType, false, -20.0f, 20.0f, 6.0f, 0.5f).Mapping());

    // Default routes: vibrato to the four parts' pitch, tremolo (inverted)
    // to their volume.
    for (const std::uint32_t destination : {14u, 22u, 30u, 38u})
        matrix.SetParameter(destination * 30 + 25, 1.0f);
    SetParameter(Pos(kLayerAHumanise), 0.0f);
    SetParameter(Pos(kLayerBHumanise), 0.0f);
    ApplyHumaniseRoutes(28);
    ApplyHumaniseRoutes(29);
    for (const std::uint32_t destination : {16u, 24u, 36u, 44u})
        matrix.SetParameterValue(destination * 30 + 26, -1.0f);

    // Rate types: five synced rate families everywhere but the vibrato.
    const auto fiveRateTypes = [](auto& module) { module.SetParamStepped(kRateSyncedType, 5, 0.0f, 1.0f); };
    fiveRateTypes(Child<kTremolo>());
    fiveRateTypes(Child<kLfo1>());
    fiveRateTypes(Child<kLfo2>());
    fiveRateTypes(Child<kFunction1>());
    fiveRateTypes(Child<kFunction2>());
    fiveRateTypes(Child<kRandom1Turing>());
    fiveRateTypes(Child<kRandom2Turing>());
    fiveRateTypes(Child<kRandom1SampleAndHold>());
    fiveRateTypes(Child<kRandom2SampleAndHold>());

    mHumaniseState = 123456;
    for (const std::uint32_t first : kMultiSampleEnvelopeFirst)
        AddConnection(kHumaniseAttackMinDelay, first + ADSREnvelope::kMinAttackWithDelay);
}

void Modulations::BuildOwnParameters()
{
    for (const OwnParameterInfo& info : kOwnParameterInfos)
        AddOwnParameter(info.steps == 0 ? dsp::ModuleParam::InitContinuous(info.name)
                                        : dsp::ModuleParam::InitStepped(info.name, info.steps, 0.0f, 1.0f));
    ClearChanged(false);
}

void Modulations::ConfigureChildren()
{
    ConfigureVibratoLike(Child<kVibrato>());
    ConfigureVibratoLike(Child<kTremolo>());
    Child<kTremolo>().SetParameterValue(kUnipolar, 1.0f);
    Child<kTremolo>().SetParameterValue(kPhaseInit, 180.0f);

    AddConnection(kLfo1TrigMode, kLfo1First + kMode);
    AddConnection(kLfo2TrigMode, kLfo2First + kMode);
    ConfigureLfo(Child<kLfo1>());
    ConfigureLfo(Child<kLfo2>());

    // Both random slots: the Turing source and the sample-and-hold follow
    // the same rate, mode and amplitude settings.
    for (std::uint32_t k = 0; k < 2; ++k)
    {
        TuringSource& turing = k == 0 ? Child<kRandom1Turing>() : Child<kRandom2Turing>();
        turing.SetParameter(kControlRate, 1.0f);
        turing.SetParameterValue(kFlip, 0.0f);
        const std::uint32_t turingFirst = kTuringFirst[k];
        const std::uint32_t holdFirst = kSampleAndHoldFirst[k];
        const struct
        {
            std::uint32_t own;
            std::uint32_t turing;
            std::uint32_t hold;
        } links[] = {{kRandom1TrigMode + k, kMode, kMode},
                     {kRandom1RateUnSynced + k, kRateUnSynced, kRateUnSynced},
                     {27 + k, 3, 3},
                     {29 + k, 4, 4},
                     {33 + k, kRateSyncedType, kRateSyncedType},
                     {31 + k, 17, kAmp}};
        for (const auto& link : links)
        {
            AddConnection(link.own, turingFirst + link.turing);
            AddConnection(link.own, holdFirst + link.hold);
        }
        SetExponentialRateMapping(Pos(kRandom1RateUnSynced + k));
    }
    for (std::uint32_t k = 0; k < 2; ++k)
        AddConnection(kFunction1TrigMode + k, kFunctionFirst[k] + kMode);
    for (FunctionEnvelopeCloner* function : {&Child<kFunction1>(), &Child<kFunction2>()})
    {
        RerangeRate(*function);
        function->SetParameter(kControlRate, 1.0f);
    }

    Child<kSynth1Envelope>().SetParameter(ADSREnvelope::kCtrlRate, 0.0f);
    Child<kSynth2Envelope>().SetParameter(ADSREnvelope::kCtrlRate, 0.0f);
    Child<kMultiSample1Envelope>().SetParameter(ADSREnvelope::kCtrlRate, 0.0f);
    Child<kMultiSample2Envelope>().SetParameter(ADSREnvelope::kCtrlRate, 0.0f);
    Child<kLayerAFilterEnvelope>().SetParameter(ADSREnvelope::kCtrlRate, 1.0f);
    Child<kLayerBFilterEnvelope>().SetParameter(ADSREnvelope::kCtrlRate, 1.0f);
    Child<kKbdCurve>().SetParameterValue(dsp::FunctionTool::kBipolar, 1.0f);
}

AmpEnvelopeCloner& Modulations::GetPartAmpEnvelope(std::uint32_t part)
{
    switch (part)
    {
    case 0:
        return Child<kMultiSample1Envelope>();
    case 1:
        return Child<kMultiSample2Envelope>();
    case 2:
        return Child<kSynth1Envelope>();
    case 3:
        return Child<kSynth2Envelope>();
    default:
        QUILVANE_THROW("Modulations::GetPartAmpEnvelope: no part " + std::to_string(part));
    }
}

float* Modulations::GetEnvelopeOutput(std::uint32_t set, std::uint32_t voice) const
{
    if (mEnvelopeStride == 0 || set >= 6 || voice >= kVoices)
        return nullptr;
    return mEnvelopeOutputs[set][voice];
}

void Modulations::PrepareImpl(std::uint32_t maxFrames, float)
{
    WakeWalk();
    mHeldSets = {};
    mEnvelopeStride = std::max<std::uint32_t>(4, (maxFrames + 3) / 4 * 4);
    dsp::ResizeZeroed(mEnvelopeStorage, std::size_t(6) * kVoices * mEnvelopeStride);
    VoiceBufferPool pool{mEnvelopeStorage.data(), 0, mEnvelopeStride};
    for (auto& set : mEnvelopeOutputs)
        AssignVoiceBuffers(set.data(), pool);
    BuildBindings(maxFrames);
}

void Modulations::BuildBindings(std::uint32_t)
{
    dsp::PolyModulations& matrix = GetMatrix();
    constexpr std::uint32_t kShared = kVoices;
    // Block b of a row: voice b's buffers, or the shared ones for block 16.
    const auto dest = [&](std::uint32_t d, std::uint32_t block) {
        return block == kShared ? matrix.GetDestinationBuffer(d) : matrix.GetVoiceDestinationBuffer(block, d);
    };
    const auto src = [&](std::uint32_t s, std::uint32_t block) {
        return block == kShared ? matrix.GetSourceBuffer(s) : matrix.GetVoiceSourceBuffer(block, s);
    };
    const auto reset = [](Binding& row, std::uint32_t ins, std::uint32_t outs, std::uint32_t blocks) {
        row.inputs.assign(std::size_t(ins) * blocks, nullptr);
        row.outputs.assign(std::size_t(outs) * blocks, nullptr);
    };

    for (std::uint32_t r = 0; r < 2; ++r)
    {
        Binding& row = mBindings[r];
        reset(row, 3, 2, 17);
        for (std::uint32_t b = 0; b < 17; ++b)
        {
            row.inputs[b * 3 + 0] = dest(10 + 2 * r, b);
            row.inputs[b * 3 + 1] = dest(9 + 2 * r, b);
            row.outputs[b * 2 + 0] = row.outputs[b * 2 + 1] = src(25 + r, b);
        }
    }
    for (std::uint32_t r = 2; r < 4; ++r)
    {
        Binding& row = mBindings[r];
        reset(row, 3, 2, 17);
        for (std::uint32_t b = 0; b < 17; ++b)
        {
            for (std::uint32_t i = 0; i < 3; ++i)
                row.inputs[b * 3 + i] = dest(63 + 3 * r + i, b);
            row.outputs[b * 2 + 0] = row.outputs[b * 2 + 1] = src(r + 3, b);
        }
    }
    for (std::uint32_t k = 0; k < 2; ++k)
    {
        Binding& row = mBindings[4 + k];
        reset(row, 4, 1, 1);
        row.inputs = {dest(75 + 4 * k, kShared), dest(78 + 4 * k, kShared), dest(77 + 4 * k, kShared),
                      dest(76 + 4 * k, kShared)};
        row.outputs[0] = src(7 + k, kShared);
    }
    for (std::uint32_t k = 0; k < 2; ++k)
    {
        Binding& row = mBindings[6 + k];
        reset(row, 4, 2, 17);
        for (std::uint32_t b = 0; b < 17; ++b)
        {
            row.inputs[b * 4 + 0] = dest(75 + 4 * k, b);
            row.inputs[b * 4 + 1] = dest(76 + 4 * k, b);
            row.inputs[b * 4 + 3] = dest(77 + 4 * k, b);
            row.outputs[b * 2 + 0] = row.outputs[b * 2 + 1] = src(7 + k, b);
        }
    }
    for (std::uint32_t k = 0; k < 2; ++k)
    {
        Binding& row = mBindings[8 + k];
        reset(row, 2, 1, 17);
        for (std::uint32_t b = 0; b < 17; ++b)
        {
            row.inputs[b * 2 + 0] = dest(83 + 2 * k, b);
            row.inputs[b * 2 + 1] = dest(84 + 2 * k, b);
            row.outputs[b] = src(9 + k, b);
        }
    }
    // The envelopes' inputs, in the order of their six destinations.
    constexpr std::uint32_t kEnvelopeInputs[6] = {7, 0, 2, 4, 5, 12};
    const auto envelopeRow = [&](Binding& row, std::uint32_t firstDestination, std::uint32_t set, std::uint32_t source,
                                 std::uint32_t blocks) {
        reset(row, 13, 2, blocks);
        for (std::uint32_t b = 0; b < blocks; ++b)
        {
            for (std::uint32_t i = 0; i < 6; ++i)
                row.inputs[b * 13 + kEnvelopeInputs[i]] = dest(firstDestination + i, b);
            row.outputs[b * 2 + 0] = GetEnvelopeOutput(set, b == kShared ? 0 : b);
            row.outputs[b * 2 + 1] = src(source, b);
        }
    };
    for (std::uint32_t k = 0; k < 4; ++k)
        envelopeRow(mBindings[10 + k], kEnvelopeFirstDestination[k], k, 11 + k, 16);
    for (std::uint32_t k = 0; k < 2; ++k)
        envelopeRow(mBindings[14 + k], kEnvelopeFirstDestination[4 + k], 4 + k, 15 + k, 17);
}

void Modulations::MakeVoiceCurrent(std::uint32_t voice)
{
    GetMatrix().SetCurrentVoice(static_cast<std::int32_t>(voice));
}

void Modulations::ClearVoice(std::uint32_t voice)
{
    GetMatrix().ClearVoice(voice);
}

void Modulations::ResetImpl(bool)
{
    WakeWalk();
    mHeldSets = {};
    mHeldVoices.clear();
    mNewestVoice = 0;
    if (GetMatrix().GetCurrentVoice() != 0)
        MakeVoiceCurrent(0);
    const auto close = [](auto& cloner) {
        for (std::uint32_t v = 0; v < kVoices; ++v)
            cloner.Clone(v).SetParameter(ADSREnvelope::kGateIn, 0.0f);
    };
    close(Child<kSynth1Envelope>());
    close(Child<kSynth2Envelope>());
    close(Child<kMultiSample1Envelope>());
    close(Child<kMultiSample2Envelope>());
    close(Child<kLayerAFilterEnvelope>());
    close(Child<kLayerBFilterEnvelope>());
}

bool Modulations::AudioPass(const dsp::ProcessContext&)
{
    // The sources and the matrix run in RunSources.
    return true;
}

std::uint32_t Modulations::NextHumanise()
{
    std::uint32_t x = mHumaniseState;
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    mHumaniseState = x;
    return x;
}

void Modulations::NoteOn(std::uint32_t voice, std::uint32_t heldCount, bool legato)
{
    WakeWalk();
    if (voice >= kVoices)
        return;
    dsp::PolyModulations& matrix = GetMatrix();
    if (mHeldVoices.empty() && matrix.DeactivateVoice(mNewestVoice))
        ClearVoice(mNewestVoice);
    if (!legato)
        mHeldVoices.push_back(voice);
    matrix.ActivateVoice(voice);
    if (!mHeldVoices.empty())
        mNewestVoice = mHeldVoices.back();
    if (static_cast<std::int32_t>(mNewestVoice) != matrix.GetCurrentVoice())
        MakeVoiceCurrent(mNewestVoice);

    const bool retriggerShared = (heldCount >= 2 && mLastHeldCount != 0) ? false : !legato;
    if (!legato)
    {
        const auto restartAll = [](LfoCloner& cloner) {
            cloner.SetParameter(kGeneratorGate, 0.0f);
            if (cloner.GetParameterValue(kMode) != 2.0f)
                cloner.Reset(false);
            cloner.SetParameter(kGeneratorGate, 1.0f);
        };
        if (OwnValue(kVibratoRetrig) > 0.5f)
            restartAll(Child<kVibrato>());
        if (OwnValue(kTremoloRetrig) > 0.5f)
            restartAll(Child<kTremolo>());

        const auto retriggerLfo = [&](LfoCloner& cloner, std::uint32_t source) {
            if (IsShared(source))
            {
                if (retriggerShared)
                    RetriggerInstance(cloner.Clone(0), kGeneratorGate);
            }
            else
            {
                RetriggerInstance(cloner.Clone(voice), kGeneratorGate);
            }
        };
        retriggerLfo(Child<kLfo1>(), 5);
        retriggerLfo(Child<kLfo2>(), 6);
        retriggerLfo(Child<kVibrato>(), 25);
        retriggerLfo(Child<kTremolo>(), 26);

        for (std::uint32_t k = 0; k < 2; ++k)
        {
            SampleAndHoldCloner& hold = k == 0 ? Child<kRandom1SampleAndHold>() : Child<kRandom2SampleAndHold>();
            if (IsShared(7 + k))
            {
                if (retriggerShared)
                {
                    TuringSource& turing = k == 0 ? Child<kRandom1Turing>() : Child<kRandom2Turing>();
                    turing.SetParameter(kGeneratorGate, 0.0f);
                    if (turing.GetParameterValue(kMode) != 2.0f)
                        turing.Reset(false);
                    turing.SetParameter(kGeneratorGate, 1.0f);
                    RetriggerInstance(hold.Clone(0), kGeneratorGate);
                }
            }
            else
            {
                RetriggerInstance(hold.Clone(voice), kGeneratorGate);
            }
        }
        for (std::uint32_t k = 0; k < 2; ++k)
        {
            FunctionEnvelopeCloner& function = k == 0 ? Child<kFunction1>() : Child<kFunction2>();
            if (IsShared(9 + k))
            {
                if (retriggerShared)
                    RetriggerInstance(function.Clone(0), kGeneratorGate);
            }
            else
            {
                RetriggerInstance(function.Clone(voice), kGeneratorGate);
            }
        }
        Child<kSynth1Envelope>().Clone(voice).SetParameter(ADSREnvelope::kGateIn, 1.0f);
        Child<kSynth2Envelope>().Clone(voice).SetParameter(ADSREnvelope::kGateIn, 1.0f);
        Child<kMultiSample1Envelope>().Clone(voice).SetParameter(ADSREnvelope::kGateIn, 1.0f);
        Child<kMultiSample2Envelope>().Clone(voice).SetParameter(ADSREnvelope::kGateIn, 1.0f);
        for (std::uint32_t k = 0; k < 2; ++k)
        {
            FilterEnvelopeCloner& envelope = k == 0 ? Child<kLayerAFilterEnvelope>() : Child<kLayerBFilterEnvelope>();
            if (IsShared(15 + k))
            {
                if (retriggerShared)
                    envelope.Clone(0).SetParameter(ADSREnvelope::kGateIn, 1.0f);
            }
            else
            {
                envelope.Clone(voice).SetParameter(ADSREnvelope::kGateIn, 1.0f);
            }
        }
    }

    if (!IsShared(2))
        *matrix.GetVoiceSourceBuffer(voice, 2) = 0.0f;
    *matrix.GetVoiceSourceBuffer(voice, 28) =
        (static_cast<float>(NextHumanise()) * kTwoToMinus31 - 1.0f) * OwnValue(kLayerAHumanise);
    *matrix.GetVoiceSourceBuffer(voice, 29) =
        (static_cast<float>(NextHumanise()) * kTwoToMinus31 - 1.0f) * OwnValue(kLayerBHumanise);
    matrix.MarkSourceChanged(28);
    matrix.MarkSourceChanged(29);
    mLastHeldCount = static_cast<std::int32_t>(heldCount);
}

void Modulations::NoteOff(std::uint32_t voice, std::uint32_t heldCount)
{
    WakeWalk();
    if (voice >= kVoices)
        return;
    CloseGates(static_cast<std::int32_t>(voice), heldCount);
}

void Modulations::KeyReleased(std::uint32_t heldCount)
{
    WakeWalk();
    // After the last release (or before any note) every gate is closed.
    if (mLastHeldCount != 0)
        CloseGates(-1, heldCount);
}

void Modulations::CloseGates(std::int32_t voice, std::uint32_t heldCount)
{
    const bool ofVoice = voice >= 0;
    const auto own = static_cast<std::uint32_t>(std::max(voice, 0));
    // A per-voice source closes in the voice's clone, a shared one in clone
    // 0 once no key is held.
    const auto close = [&](auto& cloner, std::uint32_t source, std::uint32_t gate) {
        if (!IsShared(source))
        {
            if (ofVoice)
                cloner.Clone(own).SetParameter(gate, 0.0f);
        }
        else if (heldCount == 0)
        {
            cloner.Clone(0).SetParameter(gate, 0.0f);
        }
    };
    close(Child<kLfo1>(), 5, kGeneratorGate);
    close(Child<kLfo2>(), 6, kGeneratorGate);
    close(Child<kVibrato>(), 25, kGeneratorGate);
    close(Child<kTremolo>(), 26, kGeneratorGate);
    for (std::uint32_t k = 0; k < 2; ++k)
    {
        if (IsShared(7 + k) && heldCount == 0)
            (k == 0 ? Child<kRandom1Turing>() : Child<kRandom2Turing>()).SetParameter(kGeneratorGate, 0.0f);
        close(k == 0 ? Child<kRandom1SampleAndHold>() : Child<kRandom2SampleAndHold>(), 7 + k, kGeneratorGate);
    }
    close(Child<kFunction1>(), 9, kGeneratorGate);
    close(Child<kFunction2>(), 10, kGeneratorGate);
    if (ofVoice)
    {
        Child<kSynth1Envelope>().Clone(own).SetParameter(ADSREnvelope::kGateIn, 0.0f);
        Child<kSynth2Envelope>().Clone(own).SetParameter(ADSREnvelope::kGateIn, 0.0f);
        Child<kMultiSample1Envelope>().Clone(own).SetParameter(ADSREnvelope::kGateIn, 0.0f);
        Child<kMultiSample2Envelope>().Clone(own).SetParameter(ADSREnvelope::kGateIn, 0.0f);
    }
    close(Child<kLayerAFilterEnvelope>(), 15, ADSREnvelope::kGateIn);
    close(Child<kLayerBFilterEnvelope>(), 16, ADSREnvelope::kGateIn);
    mLastHeldCount = static_cast<std::int32_t>(heldCount);
}

void Modulations::VoiceEnded(std::uint32_t voice)
{
    WakeWalk();
    if (voice >= kVoices)
        return;
    const auto held = std::find(mHeldVoices.begin(), mHeldVoices.end(), voice);
    if (held != mHeldVoices.end())
        mHeldVoices.erase(held);
    dsp::PolyModulations& matrix = GetMatrix();
    if (!mHeldVoices.empty())
    {
        if (matrix.DeactivateVoice(voice))
            ClearVoice(voice);
        mNewestVoice = mHeldVoices.back();
        if (static_cast<std::int32_t>(mNewestVoice) != matrix.GetCurrentVoice())
            MakeVoiceCurrent(mNewestVoice);
    }
    const auto close = [&](auto& cloner, std::uint32_t source) {
        if (!(IsShared(source) && mLastHeldCount != 0))
            cloner.Clone(voice).SetParameter(ADSREnvelope::kGateIn, 0.0f);
    };
    close(Child<kSynth1Envelope>(), 11);
    close(Child<kSynth2Envelope>(), 12);
    close(Child<kMultiSample1Envelope>(), 13);
    close(Child<kMultiSample2Envelope>(), 14);
    close(Child<kLayerAFilterEnvelope>(), 15);
    close(Child<kLayerBFilterEnvelope>(), 16);
}

std::int32_t Modulations::HumaniseVelocity(std::int32_t velocity, std::uint32_t layer)
{
    const float x = static_cast<float>(NextHumanise());
    const float depth = OwnValue(kHumaniseVelocity) * OwnValue(layer == 0 ? kLayerAHumanise : kLayerBHumanise);
    const float spread = static_cast<float>(velocity) + (x * 5.9138983e-8f - 127.0f) * depth;
    return static_cast<std::int32_t>(std::clamp(spread, 0.0f, 127.0f));
}

void Modulations::UpdateCurves()
{
    for (dsp::FunctionTool* curve :
         {&Child<kVeloCurve>(), &Child<kAtCurve>(), &Child<kMwCurve>(), &Child<kKbdCurve>(), &Child<kMpeCurve>()})
    {
        if (curve->anyChanged == 0)
            continue;
        WakeWalk();
        curve->UpdatePoints();
        curve->ClearChanged(false);
    }
}

void Modulations::ApplyHumaniseRoutes(std::uint32_t source)
{
    WakeWalk();
    const bool layerA = source == 28;
    const struct
    {
        std::uint32_t own;
        std::uint32_t destination;
    } routes[] = {
        {kHumaniseFilterCutoff, layerA ? 45u : 57u},
        {kHumaniseFilterResonance, layerA ? 46u : 58u},
        {kHumanisePanning, layerA ? 52u : 64u},
        {kHumanisePanning, layerA ? 53u : 65u},
        // The envelope times of the four amplitude envelopes, in the order
        // the matrix expects them: delay, attack, decay, release.
        {kHumaniseDelay, 99},
        {kHumaniseAttack, 100},
        {kHumaniseDecay, 101},
        {kHumaniseRelease, 103},
        {kHumaniseDelay, 105},
        {kHumaniseAttack, 106},
        {kHumaniseDecay, 107},
        {kHumaniseRelease, 109},
        {kHumaniseDelay, 87},
        {kHumaniseAttack, 88},
        {kHumaniseDecay, 89},
        {kHumaniseRelease, 91},
        {kHumaniseDelay, 93},
        {kHumaniseAttack, 94},
        {kHumaniseDecay, 95},
        {kHumaniseRelease, 97},
        {kHumaniseFine, 14},
        {kHumaniseFine, 22},
        {kHumaniseFine, 30},
        {kHumaniseFine, 38},
    };
    dsp::PolyModulations& matrix = GetMatrix();
    for (const auto& route : routes)
        matrix.SetParameterValue(source + dsp::PolyModulations::kSources * route.destination, OwnValue(route.own));
}

void Modulations::SetExponentialRateMapping(std::uint32_t id)
{
    if (id >= kFirstOwnPosition && id - kFirstOwnPosition >= GetNumOwnParameters())
        return;
    // The container re-forms a child's parameter in place, or its own one
    // and then, recursively, every parameter connected to it.
    SetParamMapping(id, kModExponentialType, false, 0.01f, 200.0f, 8.0f, 0.5f);
}

void Modulations::AssignVoiceBuffers(float** table, VoiceBufferPool& pool)
{
    for (std::uint32_t v = 0; v < kVoices; ++v)
        table[v] = pool.data + static_cast<std::size_t>(pool.counter++) * pool.stride;
}

void Modulations::SetShared(std::uint32_t source, bool shared, const ModDestinationSet& destinations)
{
    GetMatrix().SetSourceGlobal(source, shared, shared);
    GetMatrix().SetDestinationsGlobal(destinations, shared);
}

void Modulations::SetVelocityRoute(std::uint32_t own, std::uint32_t destination)
{
    // The matrix stores the amount only when it differs, and tells its
    // listeners when the route starts or stops contributing.
    dsp::PolyModulations& matrix = GetMatrix();
    const float amount = OwnValue(own);
    if (amount != matrix.GetAmount(27, destination))
        matrix.SetParameterValue(destination * 30 + 27, amount);
}

bool Modulations::ControlPass(const dsp::ProcessContext&)
{
    dsp::PolyModulations& matrix = GetMatrix();
    // The processor reads the curves between blocks: their tables follow
    // their parameters first.
    UpdateCurves();
    if (!IsAnyOwnChanged())
        return true;

    if (OwnChanged(kModwheel))
    {
        *matrix.GetSourceBuffer(0) = Child<kMwCurve>().Evaluate(OwnValue(kModwheel), -1.0f);
        matrix.MarkSourceChanged(0);
    }

    // Vibrato and tremolo, per voice or shared.
    for (std::uint32_t k = 0; k < 2; ++k)
    {
        if (!OwnChanged(kVibratoPoly + k))
            continue;
        LfoCloner& cloner = k == 0 ? Child<kVibrato>() : Child<kTremolo>();
        const bool perVoice = OwnValue(kVibratoPoly + k) > 0.0f;
        cloner.polyphonic = perVoice ? 1 : 0;
        if (!perVoice)
        {
            cloner.Clone(0).ResetImpl(false);
            cloner.Clone(0).resetPending = true;
        }
        SetShared(25 + k, !perVoice, ModDestinationSet::Range(9 + 2 * k, 10 + 2 * k));
    }

    // LFO shapes: 0-5 plain waveforms, 6 the smoothed last waveform.
    for (std::uint32_t k = 0; k < 2; ++k)
    {
        if (!OwnChanged(kLfo1Shape + k))
            continue;
        LfoCloner& cloner = k == 0 ? Child<kLfo1>() : Child<kLfo2>();
        const auto shape = static_cast<std::int32_t>(OwnValue(kLfo1Shape + k));
        cloner.SetParameterValue(kWaveform, static_cast<float>(shape == 6 ? 5 : shape));
        cloner.SetParameterValue(kSmooth, shape == 6 ? 3.0f : 0.0f);
    }

    for (std::uint32_t k = 0; k < 2; ++k)
    {
        LfoCloner& cloner = k == 0 ? Child<kLfo1>() : Child<kLfo2>();
        const bool freeRunning = OwnValue(kLfo1TrigMode + k) == 2.0f;
        if (OwnChanged(kLfo1Poly + k) || OwnChanged(kLfo1TrigMode + k))
        {
            const bool shared = freeRunning || !(OwnValue(kLfo1Poly + k) > 0.0f);
            cloner.polyphonic = shared ? 0 : 1;
            if (shared)
            {
                cloner.Clone(0).ResetImpl(false);
                cloner.Clone(0).resetPending = true;
            }
            SetShared(5 + k, shared, ModDestinationSet::Range(69 + 3 * k, 71 + 3 * k));
            cloner.SetParameter(kFade, 0.0f);
            if (!freeRunning)
                cloner.SetParameter(kFade, GetOwnParam(kLfo1FadeInternal + k).GetNormalized());
        }
        if (OwnChanged(kLfo1FadeInternal + k) && !freeRunning)
            cloner.SetParameter(kFade, GetOwnParam(kLfo1FadeInternal + k).GetNormalized());
    }

    for (std::uint32_t k = 0; k < 2; ++k)
    {
        if (!(OwnChanged(kRandom1ModuleType + k) || OwnChanged(kRandom1Poly + k) || OwnChanged(kRandom1TrigMode + k)))
            continue;
        SampleAndHoldCloner& hold = k == 0 ? Child<kRandom1SampleAndHold>() : Child<kRandom2SampleAndHold>();
        const ModDestinationSet destinations = ModDestinationSet::Range(75 + 4 * k, 78 + 4 * k);
        bool shared = true;
        if (OwnValue(kRandom1ModuleType + k) == 1.0f)
            shared = OwnValue(kRandom1TrigMode + k) == 2.0f || !(OwnValue(kRandom1Poly + k) > 0.0f);
        hold.polyphonic = shared ? 0 : 1;
        SetShared(7 + k, shared, destinations);
        if (shared)
        {
            (k == 0 ? Child<kRandom1Turing>() : Child<kRandom2Turing>()).Reset(false);
            hold.Clone(0).Reset(false);
        }
    }

    for (std::uint32_t k = 0; k < 2; ++k)
    {
        if (!(OwnChanged(kFunction1Poly + k) || OwnChanged(kFunction1TrigMode + k)))
            continue;
        FunctionEnvelopeCloner& function = k == 0 ? Child<kFunction1>() : Child<kFunction2>();
        const bool shared = OwnValue(kFunction1TrigMode + k) == 2.0f || !(OwnValue(kFunction1Poly + k) > 0.0f);
        function.polyphonic = shared ? 0 : 1;
        if (shared)
        {
            function.Clone(0).ResetImpl(false);
            function.Clone(0).resetPending = true;
        }
        SetShared(9 + k, shared, ModDestinationSet::Range(83 + 2 * k, 84 + 2 * k));
    }

    bool humaniseChanged = false;
    for (const std::uint32_t own : kHumaniseRouteOwn)
        humaniseChanged = humaniseChanged || OwnChanged(own);
    if (humaniseChanged)
    {
        ApplyHumaniseRoutes(28);
        ApplyHumaniseRoutes(29);
    }

    for (std::uint32_t k = 0; k < 2; ++k)
    {
        if (!OwnChanged(kLayerAVcfPoly + k))
            continue;
        FilterEnvelopeCloner& envelope = k == 0 ? Child<kLayerAFilterEnvelope>() : Child<kLayerBFilterEnvelope>();
        const bool perVoice = OwnValue(kLayerAVcfPoly + k) > 0.0f;
        envelope.polyphonic = perVoice ? 1 : 0;
        if (!perVoice)
            envelope.Clone(0).Reset(false);
        SetShared(15 + k, !perVoice, ModDestinationSet::Range(111 + 6 * k, 116 + 6 * k));
    }

    for (std::uint32_t i = 0; i < 6; ++i)
        if (OwnChanged(kMultiSample1Velocity + i))
            SetVelocityRoute(kMultiSample1Velocity + i, kVelocityDestinations[i]);
    return true;
}

// ---------------------------------------------------------------------------
// The block run

namespace
{
constexpr std::uint64_t kPerformanceSourceBits = 0x1Fu;                // sources 0-4
constexpr std::uint64_t kLateSourceBits = std::uint64_t(0x1F) << 25;   // sources 25-29
constexpr std::uint64_t kBitsFrom25 = ~((std::uint64_t(1) << 25) - 1); // bits 25-63
constexpr std::uint64_t kUnusedSourceBits = ~((std::uint64_t(1) << 30) - 1);

/** The matrix destination of each macro source 17-24. */
constexpr std::uint32_t kMacroDestinations[8] = {2, 0, 1, 3, 4, 5, 6, 7};

/** Runs a clone's block on its channel group as its cloner's voice list
    would (a clone is of its cloner's own type). */
struct RunCloneBlock
{
    template <class Clone>
    bool operator()(Clone& clone, const dsp::ProcessContext& group) const
    {
        dsp::RunExactModule(clone, group);
        return true;
    }
};
} // namespace

inline dsp::ProcessContext Modulations::RowContext(const dsp::ProcessContext& block, std::uint32_t row)
{
    Binding& binding = mBindings[row];
    return block.WithChannels(binding.inputs.data(), static_cast<std::uint32_t>(binding.inputs.size()),
                              binding.outputs.data(), static_cast<std::uint32_t>(binding.outputs.size()));
}

inline dsp::ModDestinationSet Modulations::ComputeSourceDestinations(std::uint64_t mask)
{
    dsp::ModDestinationSet destinations;
    // No source: no destination to compute.
    if ((mask & ~kUnusedSourceBits) == 0)
        return destinations;
    dsp::PolyModulations& matrix = GetMatrix();
    matrix.AddLiveDestinations(mask & ~kUnusedSourceBits, destinations);
    // Sources that drive nothing leave nothing to compute.
    if (destinations.Any())
        matrix.ComputeDestinations(destinations);
    return destinations;
}

inline void Modulations::RunMacro(std::uint32_t source)
{
    dsp::PolyModulations& matrix = GetMatrix();
    dsp::ModuleParam& macro = GetOwnParam(source - 16);
    const float* destination = matrix.GetDestinationBuffer(kMacroDestinations[source - 17]);
    float* value = matrix.GetSourceBuffer(source);
    float next = 0.0f;
    if (destination[-1] == dsp::PolyModulations::kMarker)
        next = macro.ValueOf(std::clamp(macro.GetNormalized() + destination[0], 0.0f, 1.0f));
    else
        next = macro.GetValue();
    if (next == *value)
    {
        mNodeRested = true;
        return;
    }
    *value = next;
    matrix.MarkSourceChanged(source);
}

template <class Run>
void Modulations::RunMarkedAtRest(dsp::IGenerator& generator, std::uint32_t source, Run&& run)
{
    // A clock at control rate writes one point a block: it has no later
    // points to leave out, but may still move on by its resting block.
    bool unread = mResting;
    if (unread)
    {
        dsp::ModDestinationSet driven;
        GetMatrix().AddLiveDestinations(std::uint64_t(1) << source, driven);
        unread = !driven.Any();
    }
    if (!unread)
        return run();
    generator.SetOutputsUnread(true);
    run();
    generator.SetOutputsUnread(false);
}

template <class Cloner>
void Modulations::RunMarkedAtRest(Cloner& cloner, std::uint32_t source, const dsp::ProcessContext& context,
                                  const std::uint32_t* voices, std::uint32_t count)
{
    const auto run = [&] { cloner.ProcessVoices(context, count, voices); };
    const bool shared = cloner.RunsShared();
    // While voices sound, with nothing of the cloner's own pending, its
    // clones run alone.
    if (!mResting && RunListedClonesAlone(cloner, shared, context, context.inputs, context.inputCount, context.outputs,
                                          context.outputCount, voices, count))
        return;
    // At rest one clone runs: the shared one, or the newest voice's.
    if (!mResting || count != 1)
        return run();
    const std::uint32_t clone = shared ? 0 : voices[0];
    if (clone >= cloner.kCloneCount)
        return run();
    // A resting clock's clone: its resting block where that stands for its
    // block (see `dsp::IGenerator::RunRestingBlock`), else its block.
    const auto restOrRun = [&](auto& restingClone, const dsp::ProcessContext& group) {
        if (!mDisplaysRead && restingClone.RunRestingBlock(group))
        {
            NoteRestingClock(restingClone, group);
            return true;
        }
        dsp::RunExactModule(restingClone, group);
        return true;
    };
    const auto runAlone = [&] {
        if (!cloner.RunCloneAlone(context, voices[0], restOrRun))
            run();
    };
    RunMarkedAtRest(cloner.Clone(clone), source, runAlone);
}

template <class Cloner, class Run>
inline bool Modulations::RunRowCloneAlone(Cloner& cloner, std::uint32_t row, const dsp::ProcessContext& block,
                                          std::uint32_t voice, Run&& run)
{
    Binding& binding = mBindings[row];
    return cloner.RunCloneAlone(block, binding.inputs.data(), static_cast<std::uint32_t>(binding.inputs.size()),
                                binding.outputs.data(), static_cast<std::uint32_t>(binding.outputs.size()), voice, run);
}

template <class Cloner>
bool Modulations::RunListedClonesAlone(Cloner& cloner, bool shared, const dsp::ProcessContext& block, float** inputs,
                                       std::uint32_t inputCount, float** outputs, std::uint32_t outputCount,
                                       const std::uint32_t* voices, std::uint32_t voiceCount)
{
    // With no reset or change of its own pending the cloner's block is its
    // clones' blocks alone: its control pass does nothing (no cloner type
    // has one of its own) and its flags are already clear. A shared
    // cloner's block is its one clone's on the shared group, whichever
    // voices are listed; with none listed it still runs, so the cloner's
    // block stands for it.
    if (shared)
        return voiceCount != 0 &&
               cloner.RunCloneAlone(block, inputs, inputCount, outputs, outputCount, voices[0], RunCloneBlock());
    if (cloner.resetPending || cloner.HasChangePending())
        return false;
    // A per-voice cloner runs the listed clones in list order. A voice
    // beyond the clones, or lists short of the cloner's layout, run no clone
    // in the cloner's block either.
    cloner.RunClonesAlone(block, inputs, inputCount, outputs, outputCount, voices, voiceCount, RunCloneBlock(),
                          [](std::uint32_t) {});
    return true;
}

template <class Cloner>
void Modulations::RunClones(Cloner& cloner, std::uint32_t row, const dsp::ProcessContext& block,
                            const std::uint32_t* voices, std::uint32_t voiceCount)
{
    Binding& binding = mBindings[row];
    if (RunListedClonesAlone(cloner, cloner.RunsShared(), block, binding.inputs.data(),
                             static_cast<std::uint32_t>(binding.inputs.size()), binding.outputs.data(),
                             static_cast<std::uint32_t>(binding.outputs.size()), voices, voiceCount))
        return;
    cloner.ProcessVoices(RowContext(block, row), voiceCount, voices);
}

template <class Cloner>
void Modulations::RunEnvelopeSet(Cloner& cloner, std::uint32_t set, const dsp::ProcessContext& block,
                                 const std::uint32_t* voices, std::uint32_t voiceCount)
{
    // An envelope set reads six destinations. When the
    // matrix marks none of them, the clones that run this block are told so
    // and do not read the markers; clones that do not run are not told, the
    // word holds for one control pass.
    // The six destinations of every set lie in the second word of a set.
    static_assert(kEnvelopeFirstDestination[0] >= 64 && kEnvelopeFirstDestination[5] + 5 < 128);
    const std::uint64_t marked = GetMatrix().GetMarkedDestinations().words[1];
    const bool quiet = ((marked >> (kEnvelopeFirstDestination[set] - 64)) & 0x3Fu) == 0;
    if (!quiet)
        return RunClones(cloner, 10 + set, block, voices, voiceCount);
    // A clone that may only repeat its last block (a held sustain, or at
    // rest) does so alone, when its cloner has nothing pending; the others
    // run as the cloner's block, in list order. The cloner's own part of a
    // block is then empty, so leaving it out for the repeated ones changes
    // nothing.
    const auto repeat = [](ADSREnvelope& clone, const dsp::ProcessContext& group) {
        return clone.RepeatSkippedBlock(group);
    };
    const bool shared = cloner.RunsShared();
    if (shared)
    {
        // One clone serves every voice.
        if (voiceCount != 0 && RunRowCloneAlone(cloner, 10 + set, block, voices[0], repeat))
        {
            NoteNodeRested();
            return;
        }
        cloner.Clone(0).TakeReadInputsQuiet();
        return RunClones(cloner, 10 + set, block, voices, voiceCount);
    }
    Binding& binding = mBindings[10 + set];
    HeldEnvelopeSet& held = mHeldSets[set];
    // Every listed clone repeated its block alone last time, on the same
    // voices and frame count, and nothing reached a clone since (every way
    // to a clone touches its cloner): each would only repeat again, and
    // then output 0 already holds its level. Only output 1 is written.
    if (held.valid && !cloner.IsTouched() && !cloner.resetPending && !cloner.HasChangePending() &&
        held.frames == block.frameCount && held.count == voiceCount &&
        std::equal(voices, voices + voiceCount, held.voices.begin()))
    {
        const auto& reader = std::as_const(cloner);
        for (std::uint32_t i = 0; i < voiceCount; ++i)
        {
            const std::uint32_t voice = voices[i];
#if defined(ORVELLA_ADDRESS_SANITIZER) || defined(ORVELLA_THREAD_SANITIZER) || !defined(NDEBUG)
            TrapUnlessHeld(reader.Clone(voice), binding.outputs[voice * 2], block.frameCount, set, voice);
#endif
            float* first = binding.outputs[voice * 2 + 1];
            if (first != nullptr)
                first[0] = reader.Clone(voice).RepeatedLevel();
        }
        NoteNodeRested();
        return;
    }
    held.valid = false;
    std::array<std::uint32_t, kVoices> others;
    std::uint32_t otherCount = 0;
    cloner.RunClonesAlone(block, binding.inputs.data(), static_cast<std::uint32_t>(binding.inputs.size()),
                          binding.outputs.data(), static_cast<std::uint32_t>(binding.outputs.size()), voices,
                          voiceCount, repeat, [&](std::uint32_t voice) {
                              if (voice < cloner.kCloneCount)
                                  cloner.Clone(voice).TakeReadInputsQuiet();
                              if (otherCount < others.size())
                                  others[otherCount++] = voice;
                          });
    // With no voice the cloner's block still runs, for what it has pending.
    if (otherCount != 0 || voiceCount == 0)
        return RunClones(cloner, 10 + set, block, others.data(), otherCount);
    NoteNodeRested();
    // What the clones hold now is what the next block is checked against.
    if (voiceCount <= kVoices)
    {
        held.valid = true;
        held.frames = block.frameCount;
        held.count = voiceCount;
        std::copy(voices, voices + voiceCount, held.voices.begin());
        cloner.ClearTouched();
    }
}

void Modulations::RunNode(std::uint32_t node, const dsp::ProcessContext& block, const std::uint32_t* voices,
                          std::uint32_t voiceCount)
{
    switch (node)
    {
    case 5:
        return RunMarkedAtRest(Child<kLfo1>(), node, RowContext(block, 2), voices, voiceCount);
    case 6:
        return RunMarkedAtRest(Child<kLfo2>(), node, RowContext(block, 3), voices, voiceCount);
    case 7:
    case 8:
    {
        const std::uint32_t k = node - 7;
        const float type = std::trunc(OwnValue(kRandom1ModuleType + k));
        if (type == 1.0f)
            RunClones(k == 0 ? Child<kRandom1SampleAndHold>() : Child<kRandom2SampleAndHold>(), 6 + k, block, voices,
                      voiceCount);
        else if (type == 0.0f)
        {
            TuringSource& turing = k == 0 ? Child<kRandom1Turing>() : Child<kRandom2Turing>();
            RunMarkedAtRest(turing.Source(), node, [&] {
                const dsp::ProcessContext row = RowContext(block, 4 + k);
                const auto rest = [&](dsp::Turing& source, const dsp::ProcessContext& group) {
                    if (!source.RunRestingBlock(group))
                        return false;
                    NoteRestingClock(source, group);
                    return true;
                };
                // Only a resting walk marks the source's outputs unread: while
                // voices sound its resting block would refuse.
                if (mResting && !mDisplaysRead && turing.RunSourceAlone(row, rest))
                    return;
                dsp::RunModule(turing, row);
            });
        }
        return;
    }
    case 9:
        return RunMarkedAtRest(Child<kFunction1>(), node, RowContext(block, 8), voices, voiceCount);
    case 10:
        return RunMarkedAtRest(Child<kFunction2>(), node, RowContext(block, 9), voices, voiceCount);
    case 11:
        return RunEnvelopeSet(Child<kSynth1Envelope>(), 0, block, voices, voiceCount);
    case 12:
        return RunEnvelopeSet(Child<kSynth2Envelope>(), 1, block, voices, voiceCount);
    case 13:
        return RunEnvelopeSet(Child<kMultiSample1Envelope>(), 2, block, voices, voiceCount);
    case 14:
        return RunEnvelopeSet(Child<kMultiSample2Envelope>(), 3, block, voices, voiceCount);
    case 15:
        return RunEnvelopeSet(Child<kLayerAFilterEnvelope>(), 4, block, voices, voiceCount);
    case 16:
        return RunEnvelopeSet(Child<kLayerBFilterEnvelope>(), 5, block, voices, voiceCount);
    default:
        return;
    }
}

void Modulations::NoteNodeRested()
{
    mNodeRested = true;
    // Repeating, a node that ran its block has come to rest: the next block
    // records the walk anew.
    if (!mRecordingWalk)
        mWalkRests = false;
}

void Modulations::NoteRestingClock(dsp::IGenerator& clock, const dsp::ProcessContext& group)
{
    NoteNodeRested();
    if (!mRecordingWalk)
        return;
    if (mRestingClockCount == mRestingClocks.size())
    {
        mWalkAwake = true;
        return;
    }
    mRestingClocks[mRestingClockCount++] = {&clock,           0, group.inputs, group.outputs, group.inputCount,
                                            group.outputCount};
}

void Modulations::NoteNodeRun(std::uint32_t node)
{
    if (mNodeRested || !mRecordingWalk)
        return;
    // Its destinations must be ones no source node reads.
    const dsp::ModDestinationSet driven = GetMatrix().LiveDestinationsOf(node) & mNodeDestinations;
    if (driven.Any() || mRestingClockCount == mRestingClocks.size())
    {
        mWalkAwake = true;
        return;
    }
    mRestingClocks[mRestingClockCount++] = {nullptr, node, nullptr, nullptr, 0, 0};
}

bool Modulations::WalkStillRests(const dsp::ProcessContext& context, std::uint32_t voiceCount)
{
    if (!mWalkRests || voiceCount != 0 || mDisplaysRead || mWrites != mRestWrites || resetPending || IsAnyOwnChanged())
        return false;
    dsp::PolyModulations& matrix = GetMatrix();
    if (matrix.GetChangedSources() != mRestChangedSources || matrix.HasPendingRoutes())
        return false;
    // The clocks' own test of a block that brings them nothing but time.
    const bool playing = context.playing != 0;
    const float position = context.songPosition;
    if (context.frameCount != mRestFrames || context.tempo != mRestTempo || playing != mRestPlaying ||
        (playing ? !(position >= mRestPosition) : position != mRestPosition))
        return false;
    // Nor may the scheduler's pass have anything to do: an order to hand
    // over, an edit to publish while no computation runs, or offline an edit
    // or a computation under way to order in this block.
    return !GetScheduler().HasWork(context);
}

void Modulations::RepeatRestingWalk(const dsp::ProcessContext& block)
{
    mResting = true;
    bool vibrato = false;
    bool tremolo = false;
    dsp::PolyModulations& matrix = GetMatrix();
    mRepeatDriven.Clear();
    // A repeat records nothing: the steps stay as they are while it runs.
    const RestingClock* const end = mRestingClocks.data() + mRestingClockCount;
    for (const RestingClock* step = mRestingClocks.data(); step != end; ++step)
    {
        const RestingClock& entry = *step;
        if (entry.clock != nullptr)
        {
            // A clock whose batch takes the block reads no channels. Its
            // batch began in a repeat of this same rest: the walk settles
            // its clocks whenever it wakes, and only its repeats start
            // batches. Every repeat of one rest brings the frame count the
            // rest was recorded with and, where a batch began (never while
            // the transport plays), the transport stopped at the recorded
            // position (WalkStillRests): so the block brings what the
            // batch's first one brought.
#if defined(ORVELLA_ADDRESS_SANITIZER) || defined(ORVELLA_THREAD_SANITIZER) || !defined(NDEBUG)
            TrapUnlessBatchTakesLikeItsStart(*entry.clock, block);
#endif
            if (!entry.clock->TakeBatchBlockLikeItsStart())
                RepeatClockInFull(entry, block);
            continue;
        }
        // A running node, and its destinations as after its block in full
        // (a module source counts as changed in every block).
        if (entry.node >= 25)
        {
            vibrato = vibrato || entry.node == 25;
            tremolo = tremolo || entry.node == 26;
            continue;
        }
        RunNode(entry.node, block, mRunVoices.data(), mRunCount);
        const dsp::ModDestinationSet destinations = matrix.LiveDestinationsOf(entry.node);
        mRepeatDriven |= destinations;
        if (destinations.Any())
            matrix.ComputeDestinations(destinations);
    }
    if (vibrato || tremolo)
        RunVibratoAndTremolo(block, vibrato, tremolo, true);
    mResting = false;
    if (block.songPosition != mRestPosition)
        mRestPosition = block.songPosition;
    ++mRestingWalks;
}

bool Modulations::RepeatClockWalks(const dsp::ProcessContext& context, std::uint32_t count)
{
    const RestingClock* const end = mRestingClocks.data() + mRestingClockCount;
    for (const RestingClock* step = mRestingClocks.data(); step != end; ++step)
    {
        if (step->clock == nullptr)
            return false;
    }
    if (count == 0 || !WalkStillRests(context, 0))
        return false;
    // What the check found holds for every block of the run: a walk of
    // clocks alone writes no parameter through the container, marks no
    // source changed, sets no reset and no route, and brings no running node
    // to rest; only the scheduler's state moves on another thread, and an
    // order it finishes meanwhile is taken by the next run's first block, as
    // one finished just after the run would be. The clocks are independent
    // of one another: each reads only its own state, its own channels (rows
    // no repeat without a running node computes) and the block's context,
    // and writes only its own state and outputs, which no step of a repeat
    // reads. So each clock may take all the run's blocks before the next
    // one, where the block-by-block repeats take them in turn.
    mWalkRepeated = true;
    mResting = true;
    mRepeatDriven.Clear();
    const dsp::ProcessContext block = context.WithChannels(nullptr, 0, nullptr, 0);
    for (const RestingClock* step = mRestingClocks.data(); step != end; ++step)
    {
        const RestingClock& entry = *step;
        std::uint32_t left = count;
        while (left > 0)
        {
#if defined(ORVELLA_ADDRESS_SANITIZER) || defined(ORVELLA_THREAD_SANITIZER) || !defined(NDEBUG)
            TrapUnlessBatchTakesLikeItsStart(*entry.clock, block);
#endif
            left -= entry.clock->TakeBatchBlocksLikeItsStart(left);
            if (left == 0)
                break;
            RepeatClockInFull(entry, block);
            --left;
        }
    }
    mResting = false;
    if (block.songPosition != mRestPosition)
        mRestPosition = block.songPosition;
    mRestingWalks += count;
    return true;
}

void Modulations::RepeatClockInFull(const RestingClock& entry, const dsp::ProcessContext& block)
{
    // The clock's context is the block's with its own channels.
    dsp::ProcessContext clockBlock = block;
    clockBlock.inputs = entry.inputs;
    clockBlock.outputs = entry.outputs;
    clockBlock.inputCount = entry.inputCount;
    clockBlock.outputCount = entry.outputCount;
    entry.clock->RepeatRestingBlockInFull(clockBlock);
}

void Modulations::SettleRestingClocks()
{
    for (std::uint32_t i = 0; i < mRestingClockCount; ++i)
        if (mRestingClocks[i].clock != nullptr)
            mRestingClocks[i].clock->SettleRest();
}

void Modulations::KeepRestingWalk(const dsp::ProcessContext& block)
{
    mWalkRests = !mWalkAwake;
    if (!mWalkRests)
        return;
    mRestWrites = mWrites;
    mRestChangedSources = GetMatrix().GetChangedSources();
    mRestFrames = block.frameCount;
    mRestTempo = block.tempo;
    mRestPlaying = block.playing != 0;
    // The position as the host gave it, a count-in's below beat 0 too: a
    // resting clock keeps the same unclamped position as its last seen one,
    // so this walk and the clocks accept the same next blocks.
    mRestPosition = block.songPosition;
}

dsp::ProcessContext Modulations::StartSources(const dsp::ProcessContext& context, const std::uint8_t* voices,
                                              std::uint32_t voiceCount)
{
    const dsp::ProcessContext block = context.WithChannels(nullptr, 0, nullptr, 0);
    // Only a block without a voice or a display, whose own pass has nothing
    // to apply, may find its walk resting whole.
    mWalkAwake = voiceCount != 0 || mDisplaysRead || resetPending || IsAnyOwnChanged();
    mRestingClockCount = 0;
    mRecordingWalk = !mWalkAwake;
    dsp::RunModule(*this, block);
    dsp::PolyModulations& matrix = GetMatrix();
    dsp::RunModule(matrix, block);

    // Without an active voice the last started voice's clones run.
    std::uint32_t count = 0;
    for (std::uint32_t i = 0; i < voiceCount && count < kVoices; ++i)
        mRunVoices[count++] = voices[i];
    mResting = count == 0;
    if (count == 0)
        mRunVoices[count++] = mNewestVoice;
    mRunCount = count;

    // The performance sources the processor wrote since the last block.
    const std::uint64_t performance = matrix.GetChangedSources() & kPerformanceSourceBits;
    matrix.ClearChangedSources(kPerformanceSourceBits | kUnusedSourceBits);
    ComputeSourceDestinations(performance);

    // A newly published order is taken over before the sources run.
    SchedulerSlot& scheduler = GetScheduler();
    dsp::RunModule(scheduler, block);
    const bool ordered = scheduler.TakeResult();
    if (ordered)
        BuildWalk();
    // A new order, or performance sources that moved, keep the walk awake.
    mWalkAwake = mWalkAwake || ordered || performance != 0;
    return block;
}

void Modulations::BuildWalk()
{
    mWalkLength = 0;
    for (const std::uint32_t node : GetScheduler().GetOrder())
        if (node >= 5 && node <= 24 && mWalkLength < mWalk.size())
            mWalk[mWalkLength++] = static_cast<std::uint8_t>(node);
}

inline void Modulations::RunScheduledNode(std::uint32_t node, const dsp::ProcessContext& block)
{
    mNodeRested = false;
    if (node >= 17)
    {
        RunMacro(node);
        // A macro that moved wakes the walk.
        mWalkAwake = mWalkAwake || !mNodeRested;
    }
    else
    {
        RunNode(node, block, mRunVoices.data(), mRunCount);
        NoteNodeRun(node);
    }
    // Right after a source ran, the destinations it drives follow, so a
    // later source reads parameters this one already modulated. (The
    // matrix's pass of this block took the block's frame count: a count
    // change has already recomputed every destination.)
    dsp::PolyModulations& matrix = GetMatrix();
    const std::uint64_t bit = std::uint64_t(1) << node;
    if ((matrix.GetChangedSources() & bit) == 0)
        return;
    matrix.ClearChangedSources(bit);
    // One source: its own destination words, without the loop over a mask.
    const dsp::ModDestinationSet destinations = matrix.LiveDestinationsOf(node);
    if (destinations.Any())
        matrix.ComputeDestinations(destinations);
}

void Modulations::RunVibratoAndTremolo(const dsp::ProcessContext& block, bool vibrato, bool tremolo, bool repeating)
{
    if (vibrato)
    {
        mNodeRested = false;
        RunMarkedAtRest(Child<kVibrato>(), 25, RowContext(block, 0), mRunVoices.data(), mRunCount);
        NoteNodeRun(25);
    }
    if (tremolo)
    {
        mNodeRested = false;
        RunMarkedAtRest(Child<kTremolo>(), 26, RowContext(block, 1), mRunVoices.data(), mRunCount);
        NoteNodeRun(26);
    }
    // Repeating, only the running ones' destinations follow.
    if (repeating)
        mRepeatDriven |=
            ComputeSourceDestinations((vibrato ? std::uint64_t(1) << 25 : 0) | (tremolo ? std::uint64_t(1) << 26 : 0));
}

void Modulations::FinishSources(const dsp::ProcessContext& block)
{
    RunVibratoAndTremolo(block, true, true, false);
    mResting = false;
    mRecordingWalk = false;

    dsp::PolyModulations& matrix = GetMatrix();
    const std::uint64_t late = matrix.GetChangedSources() & kLateSourceBits;
    matrix.ClearChangedSources(kBitsFrom25);
    ComputeSourceDestinations(late);
}

void Modulations::RunModuleNodes(const std::uint8_t* nodes, std::uint32_t count, const dsp::ProcessContext& block)
{
    for (std::uint32_t i = 0; i < count; ++i)
        RunScheduledNode(nodes[i], block);
}

bool Modulations::RunSources(const dsp::ProcessContext& context, const std::uint8_t* voices, std::uint32_t voiceCount)
{
    mWalkRepeated = WalkStillRests(context, voiceCount);
    if (mWalkRepeated)
    {
        RepeatRestingWalk(context.WithChannels(nullptr, 0, nullptr, 0));
        return true;
    }
    // Awake, the clocks the repeats moved by batches store what those left
    // before any pass reads them.
    SettleRestingClocks();
    const dsp::ProcessContext block = StartSources(context, voices, voiceCount);
    RunModuleNodes(mWalk.data(), mWalkLength, block);
    FinishSources(block);
    KeepRestingWalk(block);
    return true;
}

// ---------------------------------------------------------------------------
// Positions behind the module destinations

namespace
{
float TruncatedValue(dsp::ModuleParam& param)
{
    return std::trunc(param.GetValue());
}

template <class Cloner>
float MirrorPosition(Cloner& cloner, std::uint32_t record)
{
    dsp::ModuleParam* param = cloner.FindParam(record);
    return param != nullptr ? param->GetNormalized() : 0.0f;
}

/** The envelope cloner's mirror record a destination kind stands for. */
template <class Cloner>
float EnvelopePosition(Cloner& cloner, std::uint32_t kind)
{
    static constexpr std::uint32_t kRecords[6] = {15, 26, 27, 4, 28, 12};
    constexpr std::uint32_t kReleaseMode = 30;
    constexpr std::uint32_t kNaturalRelease = 29;
    if (kind >= 6)
        return 0.0f;
    if (kind == 4 && TruncatedValue(*cloner.FindParam(kReleaseMode)) == 1.0f)
        return MirrorPosition(cloner, kNaturalRelease);
    return MirrorPosition(cloner, kRecords[kind]);
}
} // namespace

float Modulations::GetRandomDestinationPosition(std::uint32_t slot, std::uint32_t kind, SampleAndHoldCloner& hold,
                                                TuringSource& turing)
{
    const std::uint32_t i = slot == 0 ? 0 : 1;
    switch (kind)
    {
    case 0:
    {
        const float type = TruncatedValue(GetOwnParam(kRandom1RateType + i));
        const std::uint32_t own =
            type == 0.0f ? kRandom1RateUnSynced : (type == 1.0f ? kRandom1AllRateSynced : kRandom1RateSynced);
        return GetParameter(Pos(own + i));
    }
    case 1:
        return GetParameter(Pos(kRandom1Amp + i));
    case 2:
    case 3:
    {
        const float type = TruncatedValue(GetOwnParam(kRandom1ModuleType + i));
        if (type == 0.0f)
            return turing.GetParameter(kind == 2 ? dsp::Turing::kFlip : dsp::Turing::kBits);
        if (type == 1.0f && kind == 2)
            return MirrorPosition(hold, SampleAndHold::kRiseTime);
        return 0.0f;
    }
    default:
        return 0.0f;
    }
}

float Modulations::GetFunctionDestinationPosition(std::uint32_t source, std::uint32_t kind)
{
    FunctionEnvelopeCloner& function = source == 9 ? Child<kFunction1>() : Child<kFunction2>();
    if (kind == 0)
        return function.Clone(0).ProcessControl();
    if (kind == 1)
        return MirrorPosition(function, dsp::MultiPointEnvelope<64u>::kScale);
    return 0.0f;
}

float Modulations::GetEnvelopeDestinationPosition(std::uint32_t source, std::uint32_t kind)
{
    switch (source)
    {
    case 11:
        return EnvelopePosition(Child<kSynth1Envelope>(), kind);
    case 12:
        return EnvelopePosition(Child<kSynth2Envelope>(), kind);
    case 13:
        return EnvelopePosition(Child<kMultiSample1Envelope>(), kind);
    case 14:
        return EnvelopePosition(Child<kMultiSample2Envelope>(), kind);
    case 15:
        return EnvelopePosition(Child<kLayerAFilterEnvelope>(), kind);
    case 16:
        return EnvelopePosition(Child<kLayerBFilterEnvelope>(), kind);
    default:
        return 0.0f;
    }
}

float Modulations::GetModuleDestinationPosition(std::uint32_t destination)
{
    if (destination >= 75 && destination <= 78)
        return GetRandomDestinationPosition(0, destination - 75, Child<kRandom1SampleAndHold>(),
                                            Child<kRandom1Turing>());
    if (destination >= 79 && destination <= 82)
        return GetRandomDestinationPosition(1, destination - 79, Child<kRandom2SampleAndHold>(),
                                            Child<kRandom2Turing>());
    if (destination >= 83 && destination <= 86)
        return GetFunctionDestinationPosition(destination <= 84 ? 9 : 10, (destination - 83) % 2);
    if (destination >= 87 && destination <= 122)
        return GetEnvelopeDestinationPosition(11 + (destination - 87) / 6, (destination - 87) % 6);
    return 0.0f;
}
} // namespace Quilvane::Processor
