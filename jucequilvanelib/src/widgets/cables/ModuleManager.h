#pragma once
// A rack of modules: its children are the modules, and one discrete
// parameter per rack position names the module shown there (or the empty
// index). A module sits in one position at most: choosing it elsewhere
// empties the position that held it. Every change of a module's visibility
// is told through "ModuleChanged" (module index, shown).

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class ModuleManager : public DeclarativeUI::SmartComponent, public DeclarativeUI::IViewControlled
{
public:
    ModuleManager(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                  const std::vector<unsigned>& paramIds, int emptyIndex);
    ~ModuleManager() override;

    /** "modulemanager": "param" declarations (two at least) and "empty-index"
        (leading digits, 0 when absent). */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;
    void UpdateViewFromModel(int index) override;

    const std::vector<juce::Component*>& GetModules() const { return mModules; }

private:
    int ValueIndex(std::size_t position) const;
    bool IsSelected(int module) const;

    int mEmptyIndex;
    float mColumnStep;
    std::vector<juce::Component*> mModules;
    std::vector<std::int32_t> mCurrent;
    DeclarativeUI::SignalOf<void(int, int)> mModuleChanged;
};
} // namespace Quilvane::JuceQuilvaneLib
