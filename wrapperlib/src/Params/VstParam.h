#pragma once
// A parameter published to the host: at the same time the host's parameter
// (titles, unit, step count, flags, normalised value and its plain and text
// forms) and the wrapper's parameter object (value, listeners). The normalised
// value lives in both parts: a double for the host, a ParamValue for the
// wrapper, its listeners and the processor queues.

#include "Params/BaseParameter.h"
#include "Params/HostParameter.h"
#include "Params/KeptMapping.h"
#include "Params/MusicalText.h"

#include "PotardMapping.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane::WrapperLib
{
class VstParam : public HostParameter, public BaseParameter
{
public:
    /** Builds the parameter from its descriptor's values: the full id, the
        list flag, name, unit, host flags, default normalised value, item texts
        (null for none), unit id, mapping and the controller's listener registry. */
    VstParam(std::uint32_t id, bool isList, InternedText name, InternedText unit, std::int32_t vstFlags,
             float defaultNormalized, const std::vector<std::string>* items, std::int32_t unitId,
             const KeptMapping& mapping, ParamListenerRegistry* registry);
    ~VstParam() override;

    /** Stores the value limited to 0 to 1, NaN as 0; true (after a change
        notification) when it changed. */
    bool setNormalized(double value) override;
    /** A list parameter's item index, or a continuous parameter's mapped value. */
    double toPlain(double normalized) const override;
    /** The inverse of toPlain, limited to 0 to 1. */
    double toNormalized(double plain) const override;
    /** The item text; a frequency, time, pitch or pan in its musician's text with
        its unit, a share in per cent or a level in dB with the decimals a
        musician reads (see MusicalText.h); any other plain value with 0 to 3
        decimals by magnitude. */
    void toString(double normalized, String128 text) const override;
    /** Reads typed text: an item text or index for a list parameter, a number
        for a continuous one, read in the value's kind as toString writes it
        ("1.25 kHz", "250 ms", "L 50", "C"). Text without a number, a number
        outside the list and a value that is not finite are refused. */
    bool fromString(const TChar* text, double& normalized) const override;

    /** Renames the parameter ("Undefined" for an empty name), host titles
        included; the host is not notified. */
    void SetName(const std::string& name) override;
    /** Passes the wrapper's new value to the host side: change sources above 1
        store it with a change notification, sources 0 and 1 silently. */
    void SetValue(const ParamValue& value, std::int32_t changeSource) override;
    /** A change from the host: sets the normalised value and mirrors it into
        the wrapper's value. */
    void SetNormalizedAndMirror(double normalized);

    /** How the value reads (see TextCarriesUnit for where its unit shows). */
    MusicalKind Kind() const;
    /** The unit shown beside the value's text: the host's units field (empty
        where the text carries its unit). */
    const std::string& ShownUnit() const { return HostUnitsText(); }

    const MappingTools::PotardMapping& GetMapping() const { return Traits().mMapping.get(); }
    /** Replaces this parameter's value mapping (plain and text forms follow it); message thread
        only, as `BaseParameter::SetDefault`. */
    void SetMapping(const MappingTools::PotardMapping& mapping);

    /** The float value as the host reads it (0 for data), safe on any thread:
        the host asks from its own threads while the message thread changes it. */
    double GetHostValue() const { return mHostValue.load(std::memory_order_acquire); }
    /** Any thread: the host's copy alone takes a value from the host (as the wrapper's
        float holds it); the wrapper's value follows when the change is applied. */
    void SetHostValue(double normalized)
    {
        mHostValue.store(static_cast<float>(normalized), std::memory_order_release);
    }

protected:
    /** The host's title is the parameter's name. */
    const std::string& Title() const override { return BaseParameter::GetName(); }
    std::uint32_t HostId() const override { return mId; }
    /** The units text: empty for a value whose text carries its unit. */
    const std::string& HostUnitsText() const override;
    /** One less than the item count, 0 for fewer than two items. */
    std::int32_t HostStepCount() const override;
    std::int32_t HostFlags() const override { return Traits().mHostFlags; }
    float HostDefault() const override { return Traits().mHostDefault; }

private:
    /** The item count as the host sees it. */
    std::size_t ItemCount() const { return Traits().mItems->size(); }
    /** Copies the wrapper's value into the host's copy after every change. The host
        reads normalised values only: a marker outside 0..1 (the -1 of a MIDI helper
        that starts over) reads as the nearest end, anything not a number as 0. */
    void MirrorForHost()
    {
        const double value = mValue.IsFloat() ? mValue.GetFloat() : 0.0;
        mHostValue.store(value >= 0.0 ? (value <= 1.0 ? value : 1.0) : 0.0, std::memory_order_release);
    }

    std::atomic<double> mHostValue{0.0};
};
} // namespace Quilvane::WrapperLib
