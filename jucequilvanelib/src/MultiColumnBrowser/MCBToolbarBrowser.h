#pragma once
// The column browser over the presets of the instrument being played
// ("MCBToolbarPresetBrowser"): column 0 holds "All", "Filter" while the preset
// browser's results are narrowed, and one group per sound type (or per
// subtype, for the types named in "show-subtypes-for-types"); column 1 the
// presets of the chosen group. Choosing a preset makes it the browser
// controller's current preset and lets the preset toolbar load it after its
// load delay; the preset browser's filters follow the chosen group.

#include "InstrumentCatalog/SoundTaxonomy.h"
#include "MultiColumnBrowser/IMCBBrowser.h"
#include "Preset/PresetData.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class IPresetManager;
class PresetBrowserController;
namespace DeclarativeUI
{
class IUIPresetManager;
}

/** A leaf standing for one preset. */
class MCBPresetTreeNode : public MCBTreeNode
{
public:
    explicit MCBPresetTreeNode(const PresetDataId* preset);
    const PresetDataId* GetPreset() const { return mPreset; }

private:
    const PresetDataId* mPreset;
};

class MCBToolbarBrowser : public IMCBBrowser
{
public:
    MCBToolbarBrowser(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared* shared,
                      IPresetManager* presetManager);
    ~MCBToolbarBrowser() override;

    static std::unique_ptr<DeclarativeUI::SmartComponent> CreateFromXML(const rapidxml::xml_node<>* element,
                                                                        const std::string& name,
                                                                        DeclarativeUI::SShared& shared,
                                                                        DeclarativeUI::IUIPresetManager* presets);

    void SelectNode(MCBTreeNode* node, bool preSelectOnly, bool fromNavigation) override;

    std::int32_t GetInstrumentIndex() const { return mInstrumentIndex; }
    std::int32_t GetPresetMode() const { return mPresetMode; }
    const std::vector<std::string>& GetShowSubtypesForTypes() const { return mShowSubtypesForTypes; }
    const std::string& GetCurrentGroupName() const { return mCurrentGroupName; }

    /** The two fixed groups of column 0. */
    static constexpr const char* kAllGroup = "All";
    static constexpr const char* kFilterGroup = "Filter";

protected:
    void CreateDataTree() override;
    MCBTreeNode* GetDefaultItem() override;
    bool DeleteItem(MCBTreeNode* /*node*/) override { return false; }

private:
    /** The controller; null, logged, when the preset manager has none. */
    PresetBrowserController* Controller(const char* operation) const;
    /** Results narrowed beyond one type, or the liked or tag list shown. */
    bool IsFiltered(const PresetBrowserController& controller) const;
    /** The group names of column 0 after "All" and "Filter". */
    std::vector<std::string> GroupNames(const std::vector<std::string>& typeNames) const;
    /** The subtype group of the named types that holds the group, or empty. */
    std::vector<std::string> SubtypeSelectionFor(PresetBrowserController& controller, const std::string& group) const;
    /** Gives the "Filter" group one leaf per result row (copies the rows' identities). */
    void FillFilterGroup(MCBTreeNode& group, PresetBrowserController& controller);
    /** The filter lists follow the group a preset was chosen in, or are reset. */
    void FollowChosenGroup(PresetBrowserController& controller, const std::string& group, const std::string& path,
                           bool groupChanged);

    IPresetManager* mPresetManager;
    std::int32_t mInstrumentIndex = 0;
    std::int32_t mPresetMode = 2;
    /** The half of the vocabulary whose subtypes the named types use. */
    SoundFamily mFamily = SoundFamily::Instrument;
    std::vector<std::string> mShowSubtypesForTypes;
    std::string mCurrentGroupName;
    /** The instrument's presets, which the leaves of "All" and the groups point into. */
    std::vector<PresetDataId> mPresets;
    /** Copies of the result rows' identities, which the leaves of "Filter" point into: the
        controller replaces its rows on every query, so the leaves never point at them. */
    std::vector<std::unique_ptr<PresetDataId>> mFilterPresets;
};
} // namespace Quilvane::JuceQuilvaneLib
