#include "actions/ActionSupport.h"

#include "DeclarativeUI/BuilderServices.h"
#include "DeclarativeUI/IUndoSystem.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/UIBuilder.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

#include <algorithm>
#include <climits>
#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib
{
namespace ui = DeclarativeUI;

namespace ActionSupport
{
std::string TagOf(const Node* element)
{
    return std::string(element->name(), element->name_size());
}

namespace
{
ui::SmartComponent* FindNamed(const Node* element, const std::string& text, const std::string& action,
                              ui::SShared& shared)
{
    const std::string name = shared.Substitute(text);
    const auto found = shared.mComponents.find(name);
    if (found == shared.mComponents.end() || found->second == nullptr)
        QUILVANE_THROW(TagOf(element) + " " + action + ": component " + name + " not found");
    return found->second;
}
} // namespace

std::vector<ui::SmartComponent*> ListedComponents(const Node* element, const char* childTag, const std::string& action,
                                                  ui::SShared& shared)
{
    std::vector<ui::SmartComponent*> components;
    for (const Node* child = element->first_node(childTag); child != nullptr; child = child->next_sibling(childTag))
    {
        const auto* name = child->first_attribute("name");
        components.push_back(FindNamed(element, name != nullptr ? name->value() : "", action, shared));
    }
    return components;
}

ui::SmartComponent* OptionalComponent(const Node* element, const char* attribute, const std::string& action,
                                      ui::SShared& shared)
{
    const auto* found = element->first_attribute(attribute);
    return found != nullptr ? FindNamed(element, found->value(), action, shared) : nullptr;
}

int Int(const Node* element, const char* attribute, ui::SShared& shared, int defaultValue)
{
    return ::XMLUtils::GetIntAttributeMax(attribute, element, nullptr, shared, defaultValue, INT_MAX);
}

double Double(const Node* element, const char* attribute, ui::SShared& shared, double defaultValue)
{
    return ::XMLUtils::GetDoubleAttributeMax(attribute, element, nullptr, shared, defaultValue, 1.0e12);
}

bool Bool(const Node* element, const char* attribute, ui::SShared& shared, bool defaultValue)
{
    return ::XMLUtils::GetBoolAttribute(attribute, element, nullptr, shared, defaultValue);
}

std::vector<unsigned> RequiredParams(const Node* element, const std::string& action, ui::SShared& shared)
{
    std::vector<unsigned> ids = ui::AddMultipleParameterNodes(element, "param", shared);
    if (ids.empty())
        QUILVANE_THROW(TagOf(element) + " " + action + ": no parameter");
    return ids;
}

unsigned NamedParam(const Node* element, const char* attribute, const std::string& action, ui::SShared& shared)
{
    const auto* named = element->first_attribute(attribute);
    bool found = false;
    unsigned id = 0;
    if (named != nullptr && shared.mParamIdResolver)
    {
        try
        {
            id = shared.mParamIdResolver(TagOf(element), shared.Substitute(named->value()), found);
        }
        catch (const std::logic_error&)
        {
            found = false; // a resolver that reads names as numbers refuses other texts
        }
    }
    if (!found)
        QUILVANE_THROW(TagOf(element) + " " + action + ": parameter " + attribute + " not found");
    return id;
}

IUndoSystem* UndoSystemOf(ui::SShared& shared)
{
    if (auto* builder = dynamic_cast<ui::UIBuilder*>(shared.mParamGenerator))
        if (builder->GetPresetManager() != nullptr)
            return builder->GetPresetManager()->GetUndoSystem();
    return nullptr;
}

ScopedTransaction::ScopedTransaction(IUndoSystem* undo, const std::string& name) : mUndo(undo)
{
    if (mUndo != nullptr)
        mUndo->BeginTransaction(name, false);
}

ScopedTransaction::~ScopedTransaction()
{
    if (mUndo != nullptr)
        mUndo->EndTransaction(false);
}
} // namespace ActionSupport

ParamBlockAction::ParamBlockAction(const std::string& name, ui::SShared& shared, const std::vector<unsigned>& ids,
                                   std::size_t blockSize)
    : IViewControlled(shared.mParamGenerator, ids, nullptr, 0), ISmartComponentListener(name),
      mUndo(ActionSupport::UndoSystemOf(shared)),
      mBlockSize(blockSize == 0 ? ids.size() : std::min(blockSize, ids.size()))
{
}

std::vector<float> ParamBlockAction::ReadBlock() const
{
    std::vector<float> values(mBlockSize, 0.0f);
    for (std::size_t i = 0; i < values.size(); ++i)
        if (const ui::IParameterController* controller = GetParamController(i))
            values[i] = controller->GetNormalizedValue();
    return values;
}

void ParamBlockAction::WriteBlock(const std::vector<float>& values, const std::string& transaction)
{
    const ActionSupport::ScopedTransaction step(mUndo, transaction);
    const std::size_t count = std::min(values.size(), mBlockSize);
    for (std::size_t i = 0; i < count; ++i)
        if (ui::IParameterController* controller = GetParamController(i))
            controller->SetNormalizedValue(std::clamp(values[i], 0.0f, 1.0f));
}
} // namespace Quilvane::JuceQuilvaneLib
