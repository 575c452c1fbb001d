#include "actions/ExclusiveComboboxValue.h"

#include "DeclarativeUI/ActionFactory.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "Utils/SShared.h"
#include "widgets/text/Combobox.h"

#include "CException.h"
#include "XMLUtils.h"

#include <algorithm>
#include <cstdlib>
#include <memory>

namespace Quilvane::JuceQuilvaneLib
{
namespace ui = DeclarativeUI;

ExclusiveComboboxValue::ExclusiveComboboxValue(const std::string& name, ui::IParameterControllerGenerator* generator,
                                               const std::vector<unsigned>& paramIds)
    : IViewControlled(generator, paramIds, nullptr, 0), ISmartComponentListener(name)
{
}

ExclusiveComboboxValue::~ExclusiveComboboxValue()
{
    for (Combobox* box : mComboboxes)
        if (box != nullptr)
            box->RemoveListener(this);
}

ui::ISmartComponentListener* ExclusiveComboboxValue::Create(const Node* element, const std::string& name,
                                                            ui::SShared& shared)
{
    const std::vector<unsigned> ids = ui::AddMultipleParameterNodes(element, "param", shared);
    if (ids.empty())
        QUILVANE_THROW("[ExclusiveComboboxValue] " + name + ": no parameter declared");
    auto action = std::make_unique<ExclusiveComboboxValue>(name, shared.mParamGenerator, ids);
    const auto countOf = [&action](unsigned id) {
        const ui::IParameterController* controller = action->GetParamControllerById(id);
        if (controller == nullptr)
            QUILVANE_THROW("[ExclusiveComboboxValue] parameter " + std::to_string(id) + " has no controller");
        return controller->GetNbDiscreteValues();
    };
    const int count = countOf(ids.front());
    for (const unsigned id : ids)
    {
        action->mLastValueByParam[id] = -1;
        if (countOf(id) != count)
            QUILVANE_THROW("[ExclusiveComboboxValue] Not all the parameters have the same number of items");
    }
    for (const Node* child = element->first_node(); child != nullptr; child = child->next_sibling())
    {
        const std::string tag(child->name(), child->name_size());
        if (tag == "multiple_params")
            continue;
        if (tag != "combobox")
            QUILVANE_THROW("[ExclusiveComboboxValue] Unknown node " + tag);
        const auto* title = child->first_attribute("title");
        XMLUtils::RequireAttribute(title, __FILE__, __LINE__, "title", name);
        const std::string target(title->value(), title->value_size());
        const auto found = shared.mComponents.find(target);
        if (found == shared.mComponents.end())
            QUILVANE_THROW("The ExclusiveComboboxValue target component " + target + " has not been found.");
        if (auto* box = dynamic_cast<Combobox*>(found->second))
        {
            box->AddListener(action.get());
            action->mComboboxes.push_back(box);
        }
    }
    if (const auto* shareable = element->first_attribute("non-excl-values"))
    {
        std::string rest(shareable->value(), shareable->value_size());
        while (!rest.empty())
        {
            const std::size_t comma = rest.find(',');
            action->mNonExclusiveValues.insert(static_cast<std::uint32_t>(std::atoi(rest.substr(0, comma).c_str())));
            rest = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
        }
    }
    return action.release();
}

void ExclusiveComboboxValue::UpdateViewFromModel(int index)
{
    const unsigned id = GetParamIdFromIdx(static_cast<std::size_t>(index));
    const ui::IParameterController* changed = GetParamController(static_cast<std::size_t>(index));
    const ui::IParameterController* first = GetParamController(0);
    if (changed == nullptr || first == nullptr)
        return;
    const int n = first->GetNbDiscreteValues();
    int e = 0;
    if (n >= 1)
        e = std::clamp(static_cast<int>(changed->GetNormalizedValue() * static_cast<float>(n)), 0, n - 1);
    const bool shared = mNonExclusiveValues.count(static_cast<std::uint32_t>(e)) != 0;
    const std::int32_t previous = mLastValueByParam[id];
    for (Combobox* box : mComboboxes)
    {
        if (box == nullptr)
            continue;
        const std::size_t flags = box->GetDisabledItems().size();
        if (previous >= 0 && static_cast<std::size_t>(previous) < flags)
            box->SetItemDisabled(static_cast<std::size_t>(previous), false);
        if (static_cast<std::size_t>(e) < flags)
            box->SetItemDisabled(static_cast<std::size_t>(e), !shared);
    }
    mLastValueByParam[id] = e;
}

void ExclusiveComboboxValue::OnComponentDeleted(ui::SmartComponent* component)
{
    ISmartComponentListener::OnComponentDeleted(component);
    const auto found = std::find(mComboboxes.begin(), mComboboxes.end(), component);
    if (found != mComboboxes.end())
        *found = nullptr;
}

void RegisterExclusiveComboboxActions(ui::ActionFactory& factory)
{
    factory.RegisterShared("exclusive_combobox", &ExclusiveComboboxValue::Create);
}
} // namespace Quilvane::JuceQuilvaneLib
