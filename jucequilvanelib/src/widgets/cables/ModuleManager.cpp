#include "widgets/cables/ModuleManager.h"

#include "widgets/cables/CableInput.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "Utils/SShared.h"

#include "CException.h"
#include "LogLocation.h"

namespace Quilvane::JuceQuilvaneLib
{
ModuleManager::ModuleManager(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                             const std::vector<unsigned>& paramIds, int emptyIndex)
    : SmartComponent(name), IViewControlled(generator, paramIds, this, 0), mEmptyIndex(emptyIndex),
      mColumnStep(paramIds.empty() ? 1.0f : 1.0f / static_cast<float>(paramIds.size())),
      mCurrent(paramIds.size(), emptyIndex)
{
    RegisterSignal("ModuleChanged", DeclarativeUI::e_void_int_int,
                   static_cast<DeclarativeUI::SignalOf<void(int, int)>*>(&mModuleChanged));
}

ModuleManager::~ModuleManager()
{
    mModuleChanged.disconnect_all_slots();
}

std::unique_ptr<DeclarativeUI::SmartComponent> ModuleManager::CreateFromXML(const rapidxml::xml_node<>* element,
                                                                            const std::string& name,
                                                                            DeclarativeUI::SShared& shared)
{
    const std::vector<unsigned> ids = DeclarativeUI::AddMultipleParameterNodes(element, "param", shared);
    if (ids.size() < 2)
        QUILVANE_THROW("Module Manager - This component must contain at least two modules");
    const auto* empty = element->first_attribute("empty-index");
    return std::make_unique<ModuleManager>(name, shared.mParamGenerator, ids,
                                           empty != nullptr ? LeadingInt(empty->value()) : 0);
}

int ModuleManager::ValueIndex(std::size_t position) const
{
    const DeclarativeUI::IParameterController* controller = GetParamController(position);
    return controller != nullptr ? controller->GetDiscreteIndex() : mEmptyIndex;
}

bool ModuleManager::IsSelected(int module) const
{
    for (std::size_t position = 0; position < GetParamCount(); ++position)
        if (ValueIndex(position) == module)
            return true;
    return false;
}

void ModuleManager::UpdateAfterChildrenLoading()
{
    mModules.clear();
    for (const ChildEntry& entry : GetChildEntries())
    {
        mModules.push_back(entry.mComponent);
        entry.mComponent->setAlwaysOnTop(true);
    }
    for (std::size_t position = 0; position < GetParamCount(); ++position)
        UpdateViewFromModel(static_cast<int>(position));
    for (std::size_t m = 0; m < mModules.size(); ++m)
        if (!IsSelected(static_cast<int>(m)))
        {
            mModules[m]->setVisible(false);
            mModuleChanged(static_cast<int>(m), 0);
        }
}

void ModuleManager::InitAfterAllGUILoaded(DeclarativeUI::SShared& /*shared*/)
{
    for (std::size_t m = 0; m < mModules.size(); ++m)
        mModuleChanged(static_cast<int>(m), IsSelected(static_cast<int>(m)) ? 1 : 0);
}

void ModuleManager::UpdateViewFromModel(int index)
{
    if (index < 0 || static_cast<std::size_t>(index) >= mCurrent.size() || mModules.empty())
        return;
    const auto p = static_cast<std::size_t>(index);
    const int modules = static_cast<int>(mModules.size());
    const int a = ValueIndex(p);
    const int old = mCurrent[p];
    if ((a < 0 || a > modules - 1) && a != mEmptyIndex)
    {
        QUILVANE_LOG_AT("parameters", CLog::kError, "UpdateViewFromModel", "Module Manager - Incorrect index value");
        return;
    }
    mCurrent[p] = a;
    if (a != mEmptyIndex && a != old)
        for (std::size_t other = 0; other < GetParamCount(); ++other)
            if (other != p && ValueIndex(other) == a)
                SetParamValue(other,
                              modules > 1 ? static_cast<float>(mEmptyIndex) / static_cast<float>(modules - 1) : 0.0f);
    if (a != old && old != mEmptyIndex && old >= 0 && old < modules)
    {
        mModules[static_cast<std::size_t>(old)]->setVisible(false);
        mModuleChanged(old, 0);
    }
    for (std::size_t position = 0; position < GetParamCount(); ++position)
    {
        const int v = ValueIndex(position);
        if (v == mEmptyIndex || v < 0 || v >= modules)
            continue;
        juce::Component* module = mModules[static_cast<std::size_t>(v)];
        module->setTopLeftPosition(
            static_cast<int>(static_cast<float>(position) * mColumnStep * static_cast<float>(getWidth())),
            module->getY());
        // The child table keeps the new placement for later layouts.
        ForgetChildEntry(module);
        AddChildEntry(module);
        module->setVisible(true);
        mModuleChanged(v, 1);
    }
    repaint();
}
} // namespace Quilvane::JuceQuilvaneLib
