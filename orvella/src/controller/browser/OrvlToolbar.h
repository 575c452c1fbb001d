#pragma once
// The product's preset toolbar: the editor's preset toolbar, made only against
// the product's own browser controller. It looks and behaves as the generic
// toolbar; its creation is stricter, and it hears the preset manager's load
// statuses.

#include "PresetBrowser/gui/BrowserToolbarPreset.h"

#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib::Vornak
{
class OrvlToolbar : public BrowserToolbarPreset
{
public:
    using BrowserToolbarPreset::BrowserToolbarPreset;
    ~OrvlToolbar() override;

    /** The toolbar of "browser_toolbar_preset" (owned by the caller), with the generic
        toolbar's attributes. Throws std::runtime_error without a browser controller and
        CException "Invalid OrvlPresetBrowserController" for one of another class; no
        toolbar is left behind then. */
    static std::unique_ptr<OrvlToolbar> Create(const rapidxml::xml_node<>* element, const std::string& name,
                                               IPresetManager& presetManager, DeclarativeUI::SShared& shared,
                                               DeclarativeUI::UIBuilder& builder);

private:
    /** Lets the preset manager's status callback know whether this toolbar still exists. */
    std::shared_ptr<OrvlToolbar*> mAlive = std::make_shared<OrvlToolbar*>(this);
};
} // namespace Quilvane::JuceQuilvaneLib::Vornak
