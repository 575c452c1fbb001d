#pragma once
// Exclusive combobox values: a group of discrete parameters of equal size
// whose chosen values are offered disabled by a set of comboboxes, so that
// two parameters of the group do not take the same value through them.
// Values listed as non-exclusive may be shared. Only the comboboxes' items
// are marked; no parameter is changed.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class ActionFactory;
class SShared;
} // namespace DeclarativeUI
class Combobox;

class ExclusiveComboboxValue : public DeclarativeUI::IViewControlled, public DeclarativeUI::ISmartComponentListener
{
public:
    using Node = rapidxml::xml_node<>;

    ExclusiveComboboxValue(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                           const std::vector<unsigned>& paramIds);
    ~ExclusiveComboboxValue() override;

    /** Creation function of "exclusive_combobox"; throws CException. */
    static DeclarativeUI::ISmartComponentListener* Create(const Node* element, const std::string& name,
                                                          DeclarativeUI::SShared& shared);

    void UpdateViewFromModel(int index) override;
    void OnComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    const std::set<std::uint32_t>& GetNonExclusiveValues() const { return mNonExclusiveValues; }

private:
    std::map<std::uint32_t, std::int32_t> mLastValueByParam;
    std::vector<Combobox*> mComboboxes;
    std::set<std::uint32_t> mNonExclusiveValues;
};

/** Registers "exclusive_combobox". */
void RegisterExclusiveComboboxActions(DeclarativeUI::ActionFactory& factory);
} // namespace Quilvane::JuceQuilvaneLib
