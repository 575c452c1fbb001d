#pragma once
// Parameter ids of the processor and the values of its information record.

#include <cstdint>

namespace Quilvane
{
namespace Processor
{
/** Ids 0 to 20030 belong to the module tree, 20031 to 20177 to the processor's
    own table; both are answered by the top-level processor. */
constexpr uint32_t kModuleTreeParameterCount = 20031;
constexpr uint32_t kOwnParameterFirstId = kModuleTreeParameterCount;
/** Own parameters the interface itself reacts to. */
constexpr uint32_t kAllNotesOffId = 20034;
constexpr uint32_t kPanicId = 20036;
constexpr uint32_t kPresetLoadingId = 20037;
/** Ids below this one are the top-level processor's. */
constexpr uint32_t kEngineParameterCount = 20178;
/** The one-shot tooltip exchange: the host sets "ToolTipUpdate" and reads the
    data parameter "ToolTipText" (always an empty 256-byte text). */
constexpr uint32_t kToolTipUpdateId = 20178;
constexpr uint32_t kToolTipTextId = 20179;
constexpr uint32_t kToolTipTextSize = 256;
/** Every id of the processor. */
constexpr uint32_t kProcessorParameterCount = 20180;

/** The information record of a new processor. */
constexpr int32_t kProcessorInterfaceLevel = 9;
constexpr int32_t kProcessorOutputCount = 2;
constexpr int32_t kProcessorInputCount = 0;
/** Auxiliary outputs: the synth parts' harmonic display signals (part p on
    2p and 2p + 1). */
constexpr int32_t kProcessorAuxiliaryCount = 4;
constexpr int32_t kInitialSliceSize = 44;
constexpr float kMinSampleRate = 44100.0f;
constexpr float kMaxSampleRate = 384000.0f;
} // namespace Processor
} // namespace Quilvane
