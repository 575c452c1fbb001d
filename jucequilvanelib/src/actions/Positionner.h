#pragma once
// The positionner: named layouts of components inside one parent, each
// giving every listed component a position relative to the parent's size and
// whether it shows. "UseLayout" applies a layout by index; the controlled
// form follows a discrete parameter instead, and applies its layout again
// when the parent is resized and once the whole GUI is built.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/Signals.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class ActionFactory;
class SShared;
class SmartComponent;
} // namespace DeclarativeUI

struct SPositionnerItem
{
    std::string mComponentName;
    DeclarativeUI::SmartComponent* mComponent = nullptr;
    float mXRatio = 0.0f;
    float mYRatio = 0.0f;
    bool mVisible = true;
};

struct SPositionnerLayout
{
    std::string mName;
    std::vector<SPositionnerItem> mItems;
};

class Positionner : public DeclarativeUI::ISmartComponentListener, public DeclarativeUI::Slots
{
public:
    using Node = rapidxml::xml_node<>;

    /** Throws CException when a layout name names no layout. */
    Positionner(const std::string& name, std::vector<SPositionnerLayout> layouts, std::vector<std::string> layoutNames,
                DeclarativeUI::SmartComponent* parent);
    ~Positionner() override;

    /** Creation function of "positionner" (the controlled form with "param"). */
    static DeclarativeUI::ISmartComponentListener* Create(const Node* element, const std::string& name,
                                                          DeclarativeUI::SShared& shared);

    /** Applies the layout named at that index; nothing past the end. */
    void UseLayout(std::uint64_t index);
    void OnComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    const std::vector<SPositionnerLayout>& GetLayouts() const { return mLayouts; }
    const std::vector<std::string>& GetLayoutNames() const { return mLayoutNames; }

protected:
    bool RegisterSlotImpl(const std::string& name) override;

    std::vector<SPositionnerLayout> mLayouts;
    std::vector<std::string> mLayoutNames;
    DeclarativeUI::SmartComponent* mParent;
};

class PositionnerControlled : public Positionner, public DeclarativeUI::IViewControlled
{
public:
    /** Throws CException unless the parameter is discrete with one value per layout name. */
    PositionnerControlled(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                          unsigned paramId, std::vector<SPositionnerLayout> layouts,
                          std::vector<std::string> layoutNames, DeclarativeUI::SmartComponent* parent);

    void OnResized(DeclarativeUI::SmartComponent* component) override;
    void OnGUIBuilt() override;
    void UpdateViewFromModel(int index) override;
    virtual void ApplyParameterLayout();

protected:
    bool RegisterSlotImpl(const std::string& name) override;
};

/** Registers "positionner". */
void RegisterPositionnerActions(DeclarativeUI::ActionFactory& factory);
} // namespace Quilvane::JuceQuilvaneLib
