#pragma once
// The multi-component listener: watches the visibility of a list of
// components and sends "sendfirstvisible" with the position of the first
// visible one whenever one of them is shown or hidden.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/Signals.h"

#include <rapidxml/rapidxml.hpp>

#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
class SmartComponent;
} // namespace DeclarativeUI

class MultiComponentListener : public DeclarativeUI::ISmartComponentListener,
                               public DeclarativeUI::Signals,
                               public DeclarativeUI::Slots
{
public:
    using Node = rapidxml::xml_node<>;

    explicit MultiComponentListener(const std::string& name);
    ~MultiComponentListener() override;

    /** Creation function of "multicomponentlistener"; throws CException. */
    static DeclarativeUI::ISmartComponentListener* Create(const Node* element, const std::string& name,
                                                          DeclarativeUI::SShared& shared);
    void Add(DeclarativeUI::SmartComponent* component);

    void OnStateChanged(DeclarativeUI::SmartComponent* component, bool showing) override;
    void OnComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    const std::vector<DeclarativeUI::SmartComponent*>& GetList() const { return mList; }

private:
    std::vector<DeclarativeUI::SmartComponent*> mList;
    DeclarativeUI::SignalOf<void(int)> mFirstVisible;
};
} // namespace Quilvane::JuceQuilvaneLib
