#include "controller/OrvellaUIBuilder.h"

#include "controller/browser/OrvlToolbar.h"
#include "identity/OrvellaIdentity.h"

#include "VST3/ProductVersion.h"

#include "Preset/IPresetManager.h"
#include "widgets/frame/AboutPanel.h"

#include "CException.h"
#include "XMLUtils.h"

#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib::Vornak
{
OrvellaUIBuilder::OrvellaUIBuilder(DeclarativeUI::IUIPresetManager* presetManager,
                                   DeclarativeUI::IMidiAssignmentLayout* midiAssignment,
                                   DeclarativeUI::SmartComponent* root, int slot)
    : VornakUIBuilder(presetManager, midiAssignment, root, slot)
{
    AboutPanel::SetProductFacts(WrapperLib::kProductVersion, Quilvane::Vornak::Identity::kProductName);
}

OrvellaUIBuilder::~OrvellaUIBuilder() = default;

DeclarativeUI::SmartComponent* OrvellaUIBuilder::CreateFrameworkComponent(const Node* element, const std::string& name)
{
    const Attribute* title = element->first_attribute("title");
    XMLUtils::RequireAttribute(title, "orvella/src/controller/OrvellaUIBuilder", 24, "title");
    mShared.Substitute(std::string(title->value(), title->value_size()));
    const std::string_view tag(element->name(), element->name_size());
    if (!tag.empty() && DeclarativeUI::HashTag(tag) == DeclarativeUI::HashTag("browser_toolbar_preset"))
    {
        auto* presetManager = dynamic_cast<IPresetManager*>(GetPresetManager());
        if (presetManager == nullptr)
            throw std::runtime_error(BrowserToolbarPreset::kNoBrowserController);
        return OrvlToolbar::Create(element, name, *presetManager, mShared, *this).release();
    }
    return VornakUIBuilder::CreateFrameworkComponent(element, name);
}
} // namespace Quilvane::JuceQuilvaneLib::Vornak
