#include "controller/browser/OrvlToolbar.h"

#include "controller/browser/OrvlPresetBrowserController.h"

#include "DeclarativeUI/UIBuilder.h"
#include "Preset/PresetManager.h"
#include "PresetBrowser/PresetBrowserController.h"

#include "CException.h"

#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib::Vornak
{
OrvlToolbar::~OrvlToolbar() = default;

std::unique_ptr<OrvlToolbar> OrvlToolbar::Create(const rapidxml::xml_node<>* element, const std::string& name,
                                                 IPresetManager& presetManager, DeclarativeUI::SShared& shared,
                                                 DeclarativeUI::UIBuilder& builder)
{
    std::unique_ptr<OrvlToolbar> toolbar = CreateWith<OrvlToolbar>(
        element, presetManager, shared, builder,
        [&] {
            return std::make_unique<OrvlToolbar>(name, presetManager, std::string(), builder.IsStandalone(),
                                                 builder.GetHostFormat(), static_cast<unsigned int>(shared.mSlotIndex));
        },
        [&presetManager](OrvlToolbar&) {
            if (dynamic_cast<OrvlPresetBrowserController*>(
                    &JuceQuilvaneLib::RequireBrowserController(&presetManager)) == nullptr)
                throw CException("Invalid OrvlPresetBrowserController", "OrvlToolbar", 28);
        });
    // The asynchronous load reports its outcome to the whole preset's toolbar.
    if (toolbar->mPartIndex == 0)
        if (auto* manager = dynamic_cast<WrapperLib::PresetManager*>(&presetManager))
        {
            std::weak_ptr<OrvlToolbar*> alive = toolbar->mAlive;
            manager->SetLoadStatusListener([alive](std::int32_t status) {
                if (const std::shared_ptr<OrvlToolbar*> target = alive.lock())
                    (*target)->OnPresetLoadStatus(status);
            });
        }
    return toolbar;
}
} // namespace Quilvane::JuceQuilvaneLib::Vornak
