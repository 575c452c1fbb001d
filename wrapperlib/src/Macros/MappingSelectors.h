#pragma once
// The parameter selectors of the open editor: each registers with the source it is
// bound to, shows its row's destination and what the source's family offers.
// Message thread only.

#include "Macros/MappingNames.h"
#include "Macros/MappingRecords.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class MidiConfigManager;
} // namespace Quilvane::JuceQuilvaneLib

namespace Quilvane::WrapperLib
{
class ParamSelector;

/** A destination a selector's popup offers: its part slot, its parameter name and its text. */
struct SelectableDestination
{
    std::int32_t mSlot = 0;
    std::string mName;
    std::string mText;
};

/** What the selectors ask of the mappings whose part they show. */
class ISelectorsHost
{
public:
    virtual ~ISelectorsHost() = default;
    /** The part slot shown and edited (0 the main part). */
    virtual std::uint32_t GetCurrentSlot() const = 0;
    /** The macros of the part slot shown. */
    virtual const std::vector<MacroMappings>& GetShownMacros() const = 0;
    /** The shown slot's macro with the number of the main part's macro `mainSource`; null for
        another parameter. */
    virtual const MacroMappings* ShownMacroOf(std::uint32_t mainSource) const = 0;
};

class MappingSelectors
{
public:
    /** Selectors of the rows in `records`, named by `names`; `midiConfig` tells which sources
        the MIDI configuration assigns. */
    MappingSelectors(const ISelectorsHost& host, const MappingRecords& records, const MappingNames& names,
                     JuceQuilvaneLib::MidiConfigManager* midiConfig);
    MappingSelectors(const MappingSelectors&) = delete;
    MappingSelectors& operator=(const MappingSelectors&) = delete;

    /** The selectors bound to a source, registered while they live. */
    void RecordParamSelector(ParamSelector* selector, const std::string& name);
    void ForgetParamSelector(ParamSelector* selector, const std::string& name);
    const std::vector<ParamSelector*>* GetSelectors(std::uint32_t sourceId) const;
    /** The selectors of a source show their rows' destinations again. */
    void RefreshMappingDisplay(std::uint32_t sourceId);
    /** The macros' selectors show the assign mode while it is on, then whether they have a
        destination. */
    void ShowAssignMode(bool on);
    /** After a slot's load, the selectors of each row of its sources show neither steps nor a
        bipolar range; a row of a source the MIDI configuration assigns that drives a source of
        one row shows what that one drives: bipolar when the instrument's description names it
        so, two steps when it has two value names, and its selectors take clicks. */
    void RefreshSelectorIndicators(std::uint32_t slot);
    /** The destinations the source's family offers that the instrument has, in the
        description's order; the part slot's prefix before the text with `showPrefix`. */
    std::vector<SelectableDestination> GetSelectableDestinations(const std::string& source, bool showPrefix) const;

private:
    /** A selector's source id; kNoParam, logged, for a name the instrument lacks. */
    std::uint32_t FindSelectorSource(const std::string& name) const;

    const ISelectorsHost& mHost;
    const MappingRecords& mRecords;
    const MappingNames& mNames;
    JuceQuilvaneLib::MidiConfigManager* mMidiConfig;
    std::map<std::uint32_t, std::vector<ParamSelector*>> mSelectors;
};
} // namespace Quilvane::WrapperLib
