#pragma once
// The "presetloader" widget: shows the name of one chosen preset and, when
// pressed, opens the packs menu of its own preset popup menu so that the user
// picks another. It loads nothing: it keeps the choice (identity and part
// index, in its menu), shows the name and reports the choice through its
// "ComponentChanged" signal; hovering publishes the chosen name. GUI message
// thread only.

#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/SmartComponent.h"
#include "Preset/PresetPopupMenu.h"

#include <boost/signals2.hpp>
#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class IUIPresetManager;
class SShared;
class WidgetRegistry;
} // namespace DeclarativeUI

class PresetLoaderComponent : public DeclarativeUI::SmartComponent
{
public:
    PresetLoaderComponent(const std::string& name, IPresetManager& presetManager, std::int32_t mode,
                          bool displayMultiChild);
    ~PresetLoaderComponent() override;

    /** The widget factory's creator: "mode" ("single", "multi", "all"; anything else all),
        "display-multi-child" and "display-preset-name" (booleans, "0", "1", "false", "true").
        Throws CException when the builder's preset manager is not the shared preset manager. */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::IUIPresetManager* presets);

    /** Makes the identity the chosen preset (the part index stays) and shows its name; with
        notify, "ComponentChanged" says so when something listens to it. */
    void SetPresetDataId(const PresetDataId& id, bool notify);
    /** Appends the modified mark to the shown name while the preset is modified. */
    void MarkModified();
    /** The press without the pointer: what mouseDown does, the chosen menu result given. */
    void HandleMenuResult(std::int32_t result);

    void mouseDown(const juce::MouseEvent& event) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void enablementChanged() override;
    /** The base's layers, then the shown name, centred (tinted while disabled). */
    void paint(juce::Graphics& g) override;

    IPresetManager* mPresetManager;
    bool mDisplayPresetName = true;
    PresetPopupMenu mMenu;
    /** React to presses while disabled ("react-to-mouse-when-disabled"). */
    bool mReactWhenDisabled = false;
    juce::Colour mDisableColour{juce::Colours::grey};
    juce::Colour mTint{juce::Colour::fromRGBA(255, 255, 255, 0)};
    juce::Colour mTextColour{juce::Colours::white};

protected:
    bool RegisterSignalImpl(const std::string& name) override;

private:
    bool IsDisabledHere() const;

    DeclarativeUI::SignalOf<void(const std::string&)> mOpenPopup;
    DeclarativeUI::SignalOf<void(const std::string&)> mNameHovered;
    std::unique_ptr<DeclarativeUI::SignalOf<void(const std::string&)>> mComponentChanged;
};

/** Registers "presetloader" with the widget factory. */
void RegisterPresetWidgets(DeclarativeUI::WidgetRegistry& registry);
} // namespace Quilvane::JuceQuilvaneLib
