#pragma once
// The top-level processor's own parameters (ids 20031 to 20177): what belongs
// to no single module of the tree. Host controllers and transport-like
// switches, MPE expression per MIDI channel, data parameters, product
// settings, flags the processor reports back, and a few parameters that drive
// module parameters of the tree.

#include "framework/ModuleParam.h"
#include "processor/ProcessorIds.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane
{
namespace Processor
{
/** Ids of the own table, in table order (entry k has id 20031 + k). */
enum OwnParameterId : uint32_t
{
    // Host controls and global state.
    kPitchBendId = kOwnParameterFirstId,
    kCtrlModWheelId,
    kCtrlSustainOnOffId,
    kCtrlAllNotesOffId,
    kAfterTouchId,
    kPanicParameterId,
    kPresetLoadingParameterId,
    kGuiVisibleId,
    kSynthMasterVolumeId,
    kMpeEnabledId,
    kMpePitchRangeId,
    kMpeSlideModeId,
    kMpeGlobalBrightnessId,
    kMtsHasMasterId,
    kMtsRetuningModeId,
    kVuLevelLeftId,
    kVuLevelRightId,

    // MPE expression, one entry per MIDI channel 0 to 15.
    kMpePitchBendFirstId,
    kMpeAftertouchFirstId = kMpePitchBendFirstId + 16,
    kMpeBrightnessFirstId = kMpeAftertouchFirstId + 16,

    // Product parameters.
    kMultiSample1Mic1FilePathId = kMpeBrightnessFirstId + 16,
    kMultiSample1Mic2FilePathId,
    kMultiSample2Mic1FilePathId,
    kMultiSample2Mic2FilePathId,
    kSynth1WavetableFilePathId,
    kSynth2WavetableFilePathId,
    kSynth1SampleFilePathFirstId,
    kSynth2SampleFilePathFirstId = kSynth1SampleFilePathFirstId + 6,
    kImpulseResponseFilePathId = kSynth2SampleFilePathFirstId + 6,
    kLayerPartsRoutingId,
    kMultiSample1ReleaseModeId,
    kMultiSample2ReleaseModeId,
    kVibratoOnFirstId, // A1, A2, B1, B2
    kTremoloOnFirstId = kVibratoOnFirstId + 4,
    kPolyphonyId = kTremoloOnFirstId + 4,
    kPolyModeId,
    kPitchBendRangeId,
    kGliderModeId,
    kMasterTuneId,
    kVeloAmpAmountId,
    kVeloAmpCurveOnId,
    kMasterVolumeId,
    kSynth1GrainsFeedbackId,
    kSynth2GrainsFeedbackId,
    kSynth1HarmonicsFeedbackId,
    kSynth2HarmonicsFeedbackId,
    kFeedbackBigChunkId,
    kVisualizersFeedbacksId,
    kRandStartDefinedFirstId, // MultiSample1, MultiSample2
    kHasReleaseSamplesFirstId = kRandStartDefinedFirstId + 2,
    kMicIsStereoFirstId = kHasReleaseSamplesFirstId + 2, // MS1 Mic1, MS1 Mic2, MS2 Mic1, MS2 Mic2
    kIsLoadingFirstId = kMicIsStereoFirstId + 4,
    kPlayableNotesFirstId = kIsLoadingFirstId + 2,
    kArpSeqOnId = kPlayableNotesFirstId + 2,
    kArpSeqArpModeInternalId,
    kPolyMaxAllowedCpuId,
    kLimitedPolyphonyDisplayId,
    kOutRangeVoicesModeId,
    kAllFxEnableId,
    kLayerAFilterEnvPolyId,
    kLayerBFilterEnvPolyId,
    kTremoloRateDefinedFirstId, // MultiSample1, MultiSample2
    kTremoloDepthDefinedFirstId = kTremoloRateDefinedFirstId + 2,
    kMulticoreId = kTremoloDepthDefinedFirstId + 2,
    kLayersMorphModeId,
    kBypassFirstId, // MultiSample1, MultiSample2, Synth1, Synth2
    kSoloFirstId = kBypassFirstId + 4,
    kAssignedSourcesId = kSoloFirstId + 4,
    kAssignedDestinationsId,
    kPlayedZoneFirstId, // MultiSample1, MultiSample2

    kOwnParameterEndId = kPlayedZoneFirstId + 2
};

static_assert(kPanicParameterId == kPanicId && kPresetLoadingParameterId == kPresetLoadingId &&
                  kCtrlAllNotesOffId == kAllNotesOffId,
              "the ids the processor interface reacts to");
static_assert(kMpePitchBendFirstId == 20048, "MPE entries start at 20048");
static_assert(kMultiSample1Mic1FilePathId == 20096, "product entries start at 20096");
static_assert(kLayerPartsRoutingId == 20115, "the data parameters end at 20115");
static_assert(kVeloAmpAmountId == 20131 && kAllFxEnableId == 20157 && kLayersMorphModeId == 20165, "driving entries");
static_assert(kAssignedDestinationsId == 20175 && kOwnParameterEndId == kEngineParameterCount,
              "the own table ends at 20177");

/** Entries in the own table. */
constexpr uint32_t kOwnParameterCount = kOwnParameterEndId - kOwnParameterFirstId;
/** The groups in the order the table is built: host controls, MPE, product. */
constexpr uint32_t kOwnHostControlCount = kMpePitchBendFirstId - kOwnParameterFirstId;
constexpr uint32_t kOwnMpeCount = kMultiSample1Mic1FilePathId - kMpePitchBendFirstId;
constexpr uint32_t kOwnProductCount = kOwnParameterEndId - kMultiSample1Mic1FilePathId;
/** The data parameters, whose content arrives as bytes. */
constexpr uint32_t kFirstDataParameterId = kMultiSample1Mic1FilePathId;
constexpr uint32_t kLastDataParameterId = kLayerPartsRoutingId;

/** Type ids of the potard mappings the processor builds parameters with. */
constexpr uint32_t kLinearMappingType = 1;
constexpr uint32_t kExponentialMappingType = 4;

/** How an own parameter turns its position into a value. */
enum class OwnParameterKind : uint8_t
{
    kContinuous,  ///< the position is the value
    kStepped,     ///< whole values from `low` to `high`, one step apart
    kLinear,      ///< linear potard mapping from `low` to `high`
    kExponential, ///< exponential potard mapping from `low` to `high` with `curve`
};

/** The description of one own parameter. */
struct OwnParameterSpec
{
    std::string name;
    OwnParameterKind kind = OwnParameterKind::kContinuous;
    float low = 0.0f;
    float high = 1.0f;
    float curve = 0.0f;
    /** Set when the processor gives the entry a plain value at construction
        (the value then counts as newer than the position). */
    bool hasInitialValue = false;
    float initialValue = 0.0f;
};

/** The 17 host-control entries (ids 20031 to 20047). */
std::vector<OwnParameterSpec> OwnHostControlSpecs();
/** The 48 MPE entries (ids 20048 to 20095): pitch bend, aftertouch and
    brightness of channels 0 to 15. */
std::vector<OwnParameterSpec> OwnMpeSpecs();
/** The 82 product entries (ids 20096 to 20177). */
std::vector<OwnParameterSpec> OwnProductSpecs();

/** The parameter record of a description, with its initial plain value
    stored when it has one. */
dsp::ModuleParam BuildOwnParameter(const OwnParameterSpec& item);

/** An own parameter that drives module-tree parameters: setting it forwards
    the same normalised position to each target id. */
struct OwnConnection
{
    uint32_t id;
    uint32_t targetCount;
    std::array<uint32_t, 4> targets;
};

/** Every connection of the own table, in id order. */
const std::vector<OwnConnection>& OwnConnections();
} // namespace Processor
} // namespace Quilvane
