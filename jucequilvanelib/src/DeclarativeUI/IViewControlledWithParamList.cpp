#include "DeclarativeUI/IViewControlledWithParamList.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/SmartComponent.h"

#include "CException.h"

#include <algorithm>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
IViewControlledWithParamList::IViewControlledWithParamList(IParameterControllerGenerator* generator,
                                                           const ParametersAttributes& declared,
                                                           const std::vector<std::string>& roles, SmartComponent* owner)
    : IViewControlled(generator, IdsByRole(declared, roles, owner), owner, 0)
{
}

std::vector<unsigned> IViewControlledWithParamList::IdsByRole(const ParametersAttributes& declared,
                                                              const std::vector<std::string>& roles,
                                                              SmartComponent* owner)
{
    std::vector<unsigned> ids(roles.size(), kInvalidParamId);
    for (std::size_t index = 0; index < declared.mParamIds.size(); ++index)
    {
        const std::string role = index < declared.mParamTitles.size() ? declared.mParamTitles[index] : std::string();
        const auto found = std::find(roles.begin(), roles.end(), role);
        if (found == roles.end())
            QUILVANE_THROW((owner != nullptr ? owner->GetName() : std::string()) + " : unsupported parameter " + role);
        const int id = declared.mParamIds[index];
        // Only -1 names no parameter: an internal parameter's id reads as negative.
        ids[static_cast<std::size_t>(found - roles.begin())] =
            id == kNoParamId ? kInvalidParamId : static_cast<unsigned>(id);
    }
    return ids;
}

int IViewControlledWithParamList::GetRoleParamId(std::size_t role) const
{
    const unsigned id = GetParamIdFromIdx(role);
    return id == kInvalidParamId ? -1 : static_cast<int>(id);
}

void IViewControlledWithParamList::RequireParameter(const std::string& context, std::size_t role) const
{
    if (GetRoleParamId(role) == kNoParamId)
        QUILVANE_THROW(context + ": Missing required parameter .");
}

float IViewControlledWithParamList::GetRoleValue(std::size_t role) const
{
    const IParameterController* controller = GetParamController(role);
    return controller != nullptr ? controller->GetNormalizedValue() : 0.0f;
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
