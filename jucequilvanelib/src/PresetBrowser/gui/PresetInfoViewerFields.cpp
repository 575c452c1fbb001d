#include "PresetBrowser/gui/PresetInfoViewerFields.h"

#include "DeclarativeUI/BuilderServices.h"
#include "DeclarativeUI/GuardedCall.h"
#include "DeclarativeUI/IMessagePopup.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Preset/IPresetManager.h"
#include "Utils/XMLUtils.h"

#include "CException.h"
#include "CLog.h"

namespace Quilvane::JuceQuilvaneLib::PresetFields
{
std::string Trimmed(const std::string& text)
{
    const char* blanks = " \t\n\v\f\r";
    const std::size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

IPresetManager& SharedPresetManager(DeclarativeUI::IUIPresetManager* presets, const std::string& tag,
                                    const std::string& name)
{
    auto* manager = dynamic_cast<IPresetManager*>(presets);
    if (manager == nullptr)
        QUILVANE_THROW(tag + " " + name + " needs the shared preset manager");
    return *manager;
}

bool ReadEditableCharacteristics(const rapidxml::xml_node<>* element, DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_node<>* style =
        element != nullptr
            ? DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"))
            : nullptr;
    return XMLUtils::GetBoolAttribute("editable-characteristics", element, style, shared, true);
}

bool RunShowingErrors(const char* what, IMessagePopup* popup, const std::function<void()>& work) noexcept
{
    std::string failure;
    try
    {
        work();
        return true;
    }
    catch (const std::exception& error)
    {
        failure = error.what();
    }
    catch (...)
    {
        failure = "unknown exception";
    }
    CLog::LogParts("gui", CLog::kError, what, ": ", failure);
    if (popup == nullptr)
        return false;
    DeclarativeUI::RunGuarded(what, [popup, &failure] {
        popup->Reset(IMessagePopup::kError);
        popup->SetMessage(failure);
        popup->SetButton(0, "Ok", nullptr, true);
        popup->Show();
    });
    return false;
}

void StopListening(DeclarativeUI::ISmartComponentListener& listener,
                   std::initializer_list<DeclarativeUI::SmartComponent*> components)
{
    for (DeclarativeUI::SmartComponent* component : components)
        if (component != nullptr)
            component->RemoveListener(&listener);
}
} // namespace Quilvane::JuceQuilvaneLib::PresetFields
