#pragma once
// A controller's instrument slot and the slot context in which parameter ids
// are resolved: an id carries its slot (slot x 1000000 + index) and internal
// parameters carry bit 31.

#include "Params/IParamListener.h"
#include "Params/InternalParam.h"
#include "Params/InternalParamList.h"
#include "Params/Preferences.h"
#include "Params/VstParam.h"
#include "VST3/EngineCache.h"
#include "Processing/PolyLimiter.h"
#include "Preset/PresetData.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>
#include <vector>

namespace Quilvane::WrapperLib
{
class HostParameterContainer;

/** The editor builder of a slot as the controller keeps it (the builder chain
    comes with the editor). */
class ISlotUIBuilder
{
public:
    virtual ~ISlotUIBuilder() = default;
    /** The slot the builder was made for. */
    virtual std::int32_t GetSlot() const = 0;
    /** Clears the tooltip and the message the editor shows (a MIDI controller moved a
        parameter); the editor's message manager does it. */
    virtual void ResetTooltipAndMessage() {}
};

/** A piece of work queued for a slot until its records are swapped. */
class ISlotJob
{
public:
    virtual ~ISlotJob() = default;
    virtual void Run() = 0;
};

/** One instrument slot of the controller. */
struct SlotRecord
{
    /** Instrument catalog index (0: no instrument). */
    std::int32_t mInstrumentIndex = 0;
    /** The slot's internal parameter objects, by index. */
    InternalParamList mInternalParameters;
    /** The slot's own host parameter objects (slots 1 and 2; slot 0 uses the host container). */
    std::vector<std::unique_ptr<VstParam>> mParameters;
    Preferences mPreferences;
    /** The editor builder made for this slot, if any. */
    std::unique_ptr<ISlotUIBuilder> mInstrumentUI;
    /** The slot's polyphony limiter (every slot has one). */
    std::unique_ptr<PolyLimiter> mPolyLimiter = std::make_unique<PolyLimiter>();
    /** The slot's swap word, shared with the audio thread: 0 idle, 1 swap requested,
        2 swapped and fading, 3 finished (the outgoing engine may be released). */
    std::atomic<std::int32_t> mSwapState{0};
    /** Set by the code that put a prepared engine into the slot's incoming handle. */
    bool mSwapNeeded = false;
    /** 0 none, 1 fade requested, 2 fading out, 3 faded out. */
    std::atomic<std::int32_t> mFadeRequest{0};
    /** Instrument ids: before the last swap, now playing, asked for by the pending request. */
    std::int32_t mPreviousId = 0;
    std::int32_t mCurrentId = 0;
    std::int32_t mRequestedId = 0;
    bool mResetPending = false;
    bool mGuiRebuild = false;
    /** Set while the slot's instrument loads. */
    bool mLoading = false;
    /** The slot's current preset. */
    JuceQuilvaneLib::PresetData mPresetData;
    /** Values applied to the slot's parameters once they exist (name, value). */
    std::vector<std::pair<std::string, float>> mInitialValues;

    // ---- What a swap between the main and the alternate record exchanges or runs
    /** The slot's three parameter-action lists (slots 1 and 2). */
    std::array<std::vector<std::unique_ptr<IParamListener>>, 3> mActionLists;
    /** The slot's two owned actions; the first is the samples manager. */
    std::array<std::unique_ptr<IParamListener>, 2> mOwnedActions;
    /** Jobs waiting for the slot, and the two jobs the slot owns. */
    std::vector<std::unique_ptr<ISlotJob>> mPendingJobs;
    std::array<std::unique_ptr<ISlotJob>, 2> mOwnedJobs;
    /** Sample work the samples manager runs when a swap keeps the instrument. */
    std::vector<std::unique_ptr<ISlotJob>> mPendingSampleJobs;
    /** Values of the slot's parameter transfer (kept with the record, exchanged on request). */
    std::map<std::uint32_t, float> mTransferValues;
    bool mValuesBroadcastPending = false;
    /** Floats sent to the slot's engine in place of some parameters' own values. */
    EngineCache mEngineCache;
    /** The slot-transfer mode: edits are offered to the linked part's transfer parameter. */
    bool mTransferMode = false;
    bool mProcessorSwapPending = false;
    bool mTransferSwapPending = false;
};

/** Six look-up tables and two flags shared by the slot contexts of a controller. */
struct ParamLookupRecord
{
    std::unordered_map<std::uint32_t, std::uint32_t> mMaps[6];
    bool mFlags[2] = {false, false};
};

/** The context in which the controller resolves a parameter id. */
struct SlotData
{
    SlotRecord* mSlot = nullptr;
    HostParameterContainer* mVstParameters = nullptr;
    ParamLookupRecord* mLookup = nullptr;
    std::int32_t mSlotId = 0;
    bool mAlternate = false;
};

/** The parameter object of an id in the context, or null after a log line
    (category "internal") naming the id and the list sizes. */
BaseParameter* FindParamInterface(std::uint32_t id, const SlotData& context);

/** Destroys a list of owned objects from the last to the first (the order slots take their
    parameters and actions down in). */
template <class T>
void DestroyLastFirst(std::vector<std::unique_ptr<T>>& objects)
{
    while (!objects.empty())
        objects.pop_back();
}

/** The same for a slot's internal parameters, whose block goes with them. */
inline void DestroyLastFirst(InternalParamList& parameters)
{
    parameters = InternalParamList();
}

/** The current float of the parameter; absent when it is missing or holds data. */
std::optional<float> GetParamFloatInContext(std::uint32_t id, const SlotData& context);
} // namespace Quilvane::WrapperLib
