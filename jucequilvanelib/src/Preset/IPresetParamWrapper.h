#pragma once
// The face through which a preset manager reads and applies parameter values:
// the origin of the coming writes, the writing of a whole preset or of one
// part, and the parameter names, groups and installed instrument versions the
// manager's defaults forward to. BasicPresetParamWrapper is the library's own
// implementation, used where no wrapper brings its own.

#include "Preset/PresetData.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class IPresetParamWrapper
{
public:
    virtual ~IPresetParamWrapper() = default;

    /** The writes that follow come from a host state restore. */
    virtual void MarkStateRestore() = 0;
    /** The writes that follow come from a preset load. */
    virtual void MarkPresetLoad() = 0;
    /** Writes the preset's values: slot 0 the whole preset, else the parameters of that part.
        True when the values were written. */
    virtual bool ApplyPresetValues(const PresetData& preset, std::int32_t slot, bool async) = 0;

    /** Selection mode 2 with the part-parameter flag filter for the operations that follow. */
    virtual void SelectPartParameters() { mSelectionMode = 2; }
    /** Selects the parameter set of the calls that follow. */
    virtual void SelectParameterSet(std::int32_t set) { mParameterSet = set; }
    virtual void ApplyParameter(PresetData& /*preset*/, std::uint32_t /*id*/, std::int32_t /*selector*/) {}
    virtual void ApplyPartIndex(PresetData& /*preset*/, std::int32_t /*part*/, std::int32_t /*selector*/) {}
    virtual void ApplyParameterFromPreset(PresetData& /*preset*/, std::uint32_t /*id*/, std::int32_t /*selector*/) {}
    /** ApplyParameterFromPreset for each id, in order; a wrapper may write them at once. */
    virtual void ApplyParametersFromPreset(PresetData& preset, const std::vector<std::uint32_t>& ids,
                                           std::int32_t selector)
    {
        for (const std::uint32_t id : ids)
            ApplyParameterFromPreset(preset, id, selector);
    }
    /** The current values of the parameters, under their names, in a record with a blank
        identity (empty where the wrapper keeps no parameters). */
    virtual PresetData ReadParameters(const std::vector<std::uint32_t>& /*ids*/) { return {}; }
    virtual std::string GetParameterDisplayName(std::uint32_t /*id*/) { return {}; }
    virtual std::string GetParameterName(std::uint32_t /*id*/) { return {}; }
    virtual std::int32_t GetParameterGroup(std::uint32_t /*id*/) { return 0; }
    virtual std::vector<std::uint32_t> GetPartParameterIds(std::int32_t /*part*/, std::int32_t /*selector*/)
    {
        return {};
    }
    virtual bool ApplyPart(PresetData& /*preset*/, std::int32_t /*part*/, std::int32_t /*selector*/) { return false; }
    /** The installed version text of a catalog index; empty when unknown. */
    virtual std::string GetInstrumentVersion(std::uint32_t /*index*/) { return {}; }

    std::int32_t GetSelectionMode() const { return mSelectionMode; }
    std::int32_t GetParameterSet() const { return mParameterSet; }

private:
    std::int32_t mSelectionMode = 0;
    std::int32_t mParameterSet = 0;
};

/** Keeps the values it is given in a record of its own: the parameters of a manager that
    drives no instrument. */
class BasicPresetParamWrapper : public IPresetParamWrapper
{
public:
    /** Where the writes come from. */
    enum class Origin
    {
        kNone,
        kStateRestore,
        kPresetLoad
    };

    void MarkStateRestore() override { mOrigin = Origin::kStateRestore; }
    void MarkPresetLoad() override { mOrigin = Origin::kPresetLoad; }
    /** Slot 0 replaces every value; a part slot replaces the values it names. */
    bool ApplyPresetValues(const PresetData& preset, std::int32_t slot, bool async) override;
    /** Applies the part's parameters (part 0 for a preset-player single) with
        PresetData::ApplyPartParameters, then each from the preset; always true. */
    bool ApplyPart(PresetData& preset, std::int32_t part, std::int32_t selector) override;
    std::string GetInstrumentVersion(std::uint32_t index) override;
    /** Makes `version` the installed version of a catalog index (empty: unknown). */
    void SetInstrumentVersion(std::uint32_t index, const std::string& version);

    Origin GetOrigin() const { return mOrigin; }
    const PresetData& GetValues() const { return mValues; }
    std::int32_t GetApplyCount() const { return mApplyCount; }

    /** The process-wide default instance. */
    static BasicPresetParamWrapper& Default();

private:
    Origin mOrigin = Origin::kNone;
    PresetData mValues;
    std::map<std::uint32_t, std::string> mVersions;
    std::int32_t mApplyCount = 0;
};
} // namespace Quilvane::JuceQuilvaneLib
