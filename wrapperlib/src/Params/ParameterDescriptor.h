#pragma once
// The description of one parameter of an instrument, read once from the
// contents XML: names and texts, default, potard mapping, persistence flags,
// processor binding and its place in the macro and MIDI machinery. Its texts
// repeat across parameters (the name is most often the processor's name of the
// parameter too) and are kept once per process.

#include "Params/FlagWord.h"
#include "Params/InternedText.h"
#include "Params/ItemList.h"
#include "Params/KeptMapping.h"
#include "Params/OutOfLineList.h"
#include "Params/ParamValue.h"

#include "PotardMapping.h"
#include "stlutils.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace Quilvane::WrapperLib
{
/** What a content version introduced: a mapping, or an item list (then the
    mapping stays linear). */
struct ParamVersionedMapping
{
    stlutils::Version mVersion;
    MappingTools::PotardMapping mMapping;
    /** Not owned; none for a versioned mapping. */
    const ParamItemList* mItemList = nullptr;
};

class ParameterDescriptor
{
public:
    /** `mFlags` bits: persistence and behaviour. */
    enum Flag : std::uint64_t
    {
        kSavedInState = 1u << 0,
        kSavedInPreset = 1u << 1,
        kSavedInPrefFile = 1u << 2,
        kNotSetModified = 1u << 3,
        kIgnoreOnLoad = 1u << 4,
        kAudioSampleObject = 1u << 6,
        kAudioSamplePath = 1u << 7,
        kResetOnLoad = 1u << 8,
        kVariableSize = 1u << 9,
        kOptimizeSave = 1u << 10,
        kOptimizeLoad = 1u << 11,
        kHideOnMono = 1u << 12,
        kHistoryIgnoreFromUI = 1u << 13,
        kHistoryIgnoreFromProcessor = 1u << 14,
        kSavedInPresetIfUserChangeMacro = 1u << 15,
        kMidiAssignable = 1u << 16,
        kRealtimeMidi = 1u << 17,
        kParamTransferTarget = 1u << 18,
        /** "is_sample_file": the path of a file that the samples manager handles. */
        kSampleFile = 1u << 19
    };
    static constexpr std::uint64_t kDefaultFlags = kSavedInState | kSavedInPreset | kMidiAssignable;

    /** `mMappingFlags` bits: roles in the macro mappings. */
    enum MappingFlag : std::uint64_t
    {
        kMappable = 1u << 0,
        kMapAssignable = 1u << 1,
        kIsMappingParam = 1u << 2,
        kIsMappingAmountParam = 1u << 3,
        kIsMappingAmountEnvParam = 1u << 4,
        kIsMappingBaseValueParam = 1u << 5,
        kIsMappingTotalValueParam = 1u << 6,
        kIsMappingMinValueParam = 1u << 7,
        kIsMappingMaxValueParam = 1u << 8,
        kIsMacroNameParam = 1u << 9
    };
    /** Any of these bits makes a parameter mapping-related. */
    static constexpr std::uint64_t kMappingRelatedMask = 0x3FF;

    /** `mVstFlags` values (the host's parameter flags). */
    enum VstFlag : std::int32_t
    {
        kVstNoFlags = 0,
        kVstCanAutomate = 1,
        kVstIsReadOnly = 2,
        kVstMeterValue = 0x802,
        kVstIsProgramChange = 0x8000,
        kVstIsBypass = 0x10001,
        /** Exactly this value marks a generic MIDI CC helper (and "midicc"). */
        kVstMidiCCHelper = 1024
    };

    /** `mTarget`: where values go. */
    enum Target : std::int32_t
    {
        kTargetProcessor = 0,
        kTargetPreProcessor = 1,
        kTargetSharedByPreAndProcessor = 2,
        kTargetNotTransmitted = 3
    };

    /** Bytes of a sample path's default value. */
    static constexpr std::size_t kAudioSamplePathSize = 260;

    ParameterDescriptor();

    // ---- derived properties
    /** True when the parameter takes its values from an item list. */
    bool IsList() const { return mIsList && mItemList != nullptr; }
    /** Number of items; 0 without an item list. */
    std::size_t GetItemCount() const { return mItemList ? mItemList->Size() : 0; }
    /** True for a data parameter (its default holds bytes). */
    bool IsData() const { return mDefaultValue.IsData(); }
    /** The default value's size in bytes. */
    std::size_t GetDataSize() const { return mDefaultValue.GetSize(); }
    bool IsVariableSize() const { return (mFlags & kVariableSize) != 0; }
    /** True unless the parameter is never sent to a processor. */
    bool IsTransmitted() const { return mTarget != kTargetNotTransmitted; }
    bool HasFlag(Flag flag) const { return (mFlags & flag) != 0; }
    bool IsMappingRelated() const { return (mMappingFlags & kMappingRelatedMask) != 0; }

    // ---- attribute rules with side effects (applied by the contents reader)
    /** "savedinpreffile": sets bits 2 and 3, clears bits 0 and 1. */
    void SetSavedInPrefFile();
    /** "notsetmodified": sets bit 3, clears bits 0 and 1. */
    void SetNotSetModified();
    /** "ismetervalue": clears bits 0 and 1, sets bit 3; read-only meter host flags. */
    void SetMeterValue();
    /** "is_mapping_param": saved in state and presets; default four bytes holding -1. */
    void SetMappingParam();
    /** "is_audio_sample_path": a sample path whose default is 260 zero bytes. */
    void SetAudioSamplePath();
    /** "is_audio_sample_object": a serialised sample reference of variable size. */
    void SetAudioSampleObject();

    // A set holds tens of thousands of descriptors: the members are ordered by
    // size so that no padding lies between them, texts are numbers into the
    // process's text pool and the mapping points into its mapping pool.
    std::int64_t mMappingCount = 1;
    /** Not owned: the list belongs to the descriptor set. */
    ParamItemList* mItemList = nullptr;
    /** Ordered by version; most descriptors have none. */
    OutOfLineList<ParamVersionedMapping> mVersionedMappings;
    ParamValue mDefaultValue;
    KeptMapping mMapping;
    /** Bits below 32 only (Flag, MappingFlag). */
    FlagWord mFlags = kDefaultFlags;
    FlagWord mMappingFlags = 0;
    InternedText mMidiPrefixName;
    InternedText mMappingParam;
    InternedText mMappableParam;
    InternedText mName;
    InternedText mDisplayName;
    InternedText mShortDisplayName;
    InternedText mUnit;
    InternedText mTextDesc;
    InternedText mParentGroupName;
    InternedText mGroupName;
    InternedText mProcessorParamName;
    std::int32_t mMappedSlot = -1;
    std::int32_t mMappingIndex = -1;
    float mRpnScaleFactor = 1.0f;
    float mResetValue = 0.5f;
    std::int32_t mVstFlags = kVstCanAutomate;
    std::int32_t mSingleId = -1;
    /** A stream parameter's stream ("stream"): the processor's auxiliary outputs first, then
        its outputs (the stream after the last auxiliary output is the first output channel). */
    std::int32_t mStreamId = -1;
    std::uint32_t mProcessorIndex = 0xFFFFFFFFu;
    std::uint32_t mEngineParamId = 0xFFFFFFFFu;
    std::int32_t mTarget = kTargetProcessor;
    std::optional<std::uint32_t> mSecondEngineParamId;
    bool mIsList = false;
    bool mIsMidiCCHelper = false;
    bool mResetable = false;
    bool mEngineListener = false;
    bool mCanLoseMessageFromProcessor = false;
    bool mHasStream = false;
    bool mSendToPreprocessorDuringTransition = false;
    bool mTriggerTransition = false;
    bool mUpdatePresetChangeFromEngine = false;
};
} // namespace Quilvane::WrapperLib
