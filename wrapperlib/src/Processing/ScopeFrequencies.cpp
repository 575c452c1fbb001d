// The editor's list of the synth parts' harmonic frequencies (see the header).

#include "Processing/ScopeFrequencies.h"

#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Params/ParamValue.h"
#include "Processing/IProcessDataController.h"

#include <cmath>
#include <cstring>
#include <string>

namespace Quilvane::WrapperLib
{
float ScopeFrequencies::FirstPartialFrequency(const void* spectrum, std::size_t size)
{
    if (spectrum == nullptr || size < kPartialBytes)
        return 0.0f;
    const auto* bytes = static_cast<const std::uint8_t*>(spectrum);
    bool sounds = false;
    for (std::size_t at = 0; at + kPartialBytes <= size && !sounds; at += kPartialBytes)
    {
        float gains[2] = {};
        std::memcpy(gains, bytes + at + sizeof(float), sizeof gains);
        sounds = gains[0] != 0.0f || gains[1] != 0.0f;
    }
    float frequency = 0.0f;
    std::memcpy(&frequency, bytes, sizeof frequency);
    return sounds && std::isfinite(frequency) && frequency > 0.0f ? frequency : 0.0f;
}

void ScopeFrequencies::Take(IProcessDataController& controller, std::uint32_t paramId, const void* bytes,
                            std::size_t size)
{
    const std::uint32_t slot = SlotOfParamId(paramId);
    if (slot >= kSlots)
        return;
    Resolved& resolved = mSlots[slot];
    const std::int32_t instrument = controller.GetSlotInstrumentId(slot);
    if (instrument != resolved.mInstrument)
    {
        resolved = Resolved{};
        resolved.mInstrument = instrument;
        const InstrumentParamDescArray& array = *InstrumentParamDescArray::GetInstance();
        const auto id = static_cast<std::uint32_t>(instrument);
        InstrumentParamDescArray::Lookup list{0, false};
        if (instrument > 0)
            list = array.FindParamIdByName(id, kListName);
        resolved.mHasList = list.second;
        resolved.mList = ParamIdInSlot(list.first, slot);
        for (std::uint32_t part = 0; part < kSynthParts && resolved.mHasList; ++part)
        {
            const std::string name = "Synth" + std::to_string(part + 1) + "_Engine_HarmonicOsc_HarmonicsFeedback";
            const auto feedback = array.FindParamIdByName(id, name);
            resolved.mFeedback[part] = feedback.second ? ParamIdInSlot(feedback.first, slot) : resolved.mList;
        }
    }
    if (!resolved.mHasList)
        return;
    for (std::uint32_t part = 0; part < kSynthParts; ++part)
    {
        if (resolved.mFeedback[part] != paramId || paramId == resolved.mList)
            continue;
        const float frequency = FirstPartialFrequency(bytes, size);
        if (frequency == resolved.mValues[part])
            return;
        resolved.mValues[part] = frequency;
        controller.SetParamData(3, resolved.mList, ParamValue(resolved.mValues.data(), sizeof resolved.mValues));
        return;
    }
}
} // namespace Quilvane::WrapperLib
