#pragma once
// A controller's instrument slot and the slot context in which parameter ids
// are resolved: an id carries its slot (slot x 1000000 + index) and internal
// parameters carry bit 31.

#include "Params/InternalParam.h"
#include "Params/Preferences.h"
#include "Params/VstParam.h"
#include "VST3/standins/PresetServices.h"

#include <atomic>
#include <cstdint>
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
};

/** One instrument slot of the controller. */
struct SlotRecord
{
    /** Instrument catalog index (0: no instrument). */
    std::int32_t mInstrumentIndex = 0;
    /** The slot's internal parameter objects, by index. */
    std::vector<std::unique_ptr<InternalParam>> mInternalParameters;
    /** The slot's own host parameter objects (slots 1 and 2; slot 0 uses the host container). */
    std::vector<std::unique_ptr<VstParam>> mParameters;
    Preferences mPreferences;
    /** The editor builder made for this slot, if any. */
    std::unique_ptr<ISlotUIBuilder> mInstrumentUI;
    /** The slot's swap state, shared with the audio thread. */
    std::atomic<std::int32_t> mSwapState{0};
    bool mResetPending = false;
    bool mGuiRebuild = false;
    /** The slot's current preset. */
    JuceQuilvaneLib::PresetData mPresetData;
    /** Values applied to the slot's parameters once they exist (name, value). */
    std::vector<std::pair<std::string, float>> mInitialValues;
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

/** The current float of the parameter; absent when it is missing or holds data. */
std::optional<float> GetParamFloatInContext(std::uint32_t id, const SlotData& context);
} // namespace Quilvane::WrapperLib
