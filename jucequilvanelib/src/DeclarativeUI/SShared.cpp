#include "Utils/SShared.h"

#include "DeclarativeUI/ComponentTemplate.h"
#include "DeclarativeUI/IParameterController.h"
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/SmartComponent.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
SShared::SShared() = default;

SShared::~SShared()
{
    for (auto& [name, action] : mActions)
        delete action;
    mActions.clear();
}

std::string SShared::Substitute(const std::string& text) const
{
    return mMacroSyntax ? XMLUtils::ExpandMacros(text, mStringConstants)
                        : XMLUtils::ReplaceStringConstants(text, mStringConstants);
}

std::string SShared::ExpandText(const std::string& text)
{
    std::string result = Substitute(text);
    static constexpr std::string_view kItemList = "item_list(";
    if (result.size() <= kItemList.size() || result.compare(0, kItemList.size(), kItemList) != 0 ||
        result.back() != ')')
        return result;
    const std::string parameter = result.substr(kItemList.size(), result.size() - kItemList.size() - 1);
    std::vector<std::string> names;
    if (mParamGenerator != nullptr && mParamIdResolver)
    {
        bool found = false;
        const unsigned id = mParamIdResolver("item_list", parameter, found);
        if (auto controller = mParamGenerator->CreateParameterController(id, 0, nullptr))
            names = controller->GetValueNames();
    }
    if (names.empty())
        QUILVANE_THROW("item_list(param) needs a discrete parameter. " + parameter + " is not discrete.");
    std::string joined;
    for (const std::string& name : names)
        joined += (joined.empty() ? "" : ",") + name;
    return joined;
}

Signals* SShared::GetSender(const std::string& name)
{
    if (const auto component = mComponents.find(name); component != mComponents.end())
        return component->second;
    if (const auto action = mActions.find(name); action != mActions.end())
        return dynamic_cast<Signals*>(action->second);
    return nullptr;
}

Slots* SShared::GetReceiver(const std::string& name)
{
    if (const auto component = mComponents.find(name); component != mComponents.end())
        return component->second;
    if (const auto action = mActions.find(name); action != mActions.end())
        return dynamic_cast<Slots*>(action->second);
    return nullptr;
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
