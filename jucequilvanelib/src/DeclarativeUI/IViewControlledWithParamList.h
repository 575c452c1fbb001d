#pragma once
// A parameter binding whose entries are fixed roles: the widget names its
// roles, the XML declares each parameter under one of them (its "title"), and
// each role's entry holds that parameter, or none.

#include "DeclarativeUI/IViewControlled.h"

#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
struct ParametersAttributes;

class IViewControlledWithParamList : public IViewControlled
{
public:
    /** One entry per role, in the roles' order. A declared parameter under
        another role throws CException "<owner> : unsupported parameter <role>". */
    IViewControlledWithParamList(IParameterControllerGenerator* generator, const ParametersAttributes& declared,
                                 const std::vector<std::string>& roles, SmartComponent* owner);

    /** The role's parameter id; -1 (kNoParamId) when the role has none (an
        internal parameter's id reads as another negative number). */
    int GetRoleParamId(std::size_t role) const;
    /** Throws CException "<context>: Missing required parameter ." when the role has none. */
    void RequireParameter(const std::string& context, std::size_t role) const;
    /** The role's normalised value; 0 without a parameter. */
    float GetRoleValue(std::size_t role) const;

private:
    static std::vector<unsigned> IdsByRole(const ParametersAttributes& declared, const std::vector<std::string>& roles,
                                           SmartComponent* owner);
};
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
