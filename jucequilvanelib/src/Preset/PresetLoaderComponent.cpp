#include "Preset/PresetLoaderComponent.h"

#include "DeclarativeUI/BuilderServices.h"
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "Preset/PresetLayerTables.h"

#include "CException.h"
#include "CLog.h"
#include "InstrumentCatalog/CatalogVariations.h"

#include <algorithm>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr int kPacksMenu = 0;

/** A boolean attribute: "0", "false", "1" or "true"; the default when absent. */
bool ReadBool(const rapidxml::xml_node<>* element, std::string_view name, bool defaultValue)
{
    const auto* attribute = element != nullptr ? element->first_attribute(name.data(), name.size()) : nullptr;
    if (attribute == nullptr)
        return defaultValue;
    const std::string text(attribute->value(), attribute->value_size());
    if (text == "1" || text == "true")
        return true;
    if (text == "0" || text == "false")
        return false;
    QUILVANE_THROW("Invalid boolean value \"" + text + "\" for attribute " + std::string(name));
}

const std::string* ReadText(const rapidxml::xml_node<>* element, std::string_view name, std::string& storage)
{
    const auto* attribute = element != nullptr ? element->first_attribute(name.data(), name.size()) : nullptr;
    if (attribute == nullptr)
        return nullptr;
    storage.assign(attribute->value(), attribute->value_size());
    return &storage;
}
} // namespace

PresetLoaderComponent::PresetLoaderComponent(const std::string& name, IPresetManager& presetManager, std::int32_t mode,
                                             bool displayMultiChild)
    : SmartComponent(name), mPresetManager(&presetManager), mMenu(presetManager, mode, displayMultiChild)
{
    RegisterSignal(std::string(PresetLoaderNames.openPopupSignal), DeclarativeUI::e_void_string, &mOpenPopup);
    RegisterSignal(std::string(PresetLoaderNames.presetNameHoveredSignal), DeclarativeUI::e_void_string, &mNameHovered);
}

PresetLoaderComponent::~PresetLoaderComponent() = default;

std::unique_ptr<DeclarativeUI::SmartComponent> PresetLoaderComponent::Create(const rapidxml::xml_node<>* element,
                                                                             const std::string& name,
                                                                             DeclarativeUI::IUIPresetManager* presets)
{
    auto* manager = dynamic_cast<IPresetManager*>(presets);
    if (manager == nullptr)
        QUILVANE_THROW("presetloader " + name + " needs the shared preset manager");
    std::string text;
    const int mode = PresetLoaderModeOf(ReadText(element, PresetLoaderNames.modeAttribute, text));
    const bool multiChild = ReadBool(element, PresetLoaderNames.displayMultiChildAttribute, true);
    auto loader = std::make_unique<PresetLoaderComponent>(name, *manager, mode, multiChild);
    loader->mDisplayPresetName = ReadBool(element, PresetLoaderNames.displayPresetNameAttribute, true);
    loader->mReactWhenDisabled = ReadBool(element, "react-to-mouse-when-disabled", false);
    if (const std::string* colour = ReadText(element, "disable-color", text))
        loader->mDisableColour = juce::Colour::fromString(juce::String(*colour));
    return loader;
}

bool PresetLoaderComponent::RegisterSignalImpl(const std::string& name)
{
    if (name != "ComponentChanged")
        return SmartComponent::RegisterSignalImpl(name);
    mComponentChanged = std::make_unique<DeclarativeUI::SignalOf<void(const std::string&)>>();
    RegisterSignal(name, DeclarativeUI::e_void_string, mComponentChanged.get());
    return true;
}

void PresetLoaderComponent::SetPresetDataId(const PresetDataId& id, bool notify)
{
    mMenu.mCurrentPreset = id;
    if (mDisplayPresetName)
        SetText(id.name);
    repaint();
    if (notify && mComponentChanged != nullptr)
        (*mComponentChanged)(GetName());
}

void PresetLoaderComponent::MarkModified()
{
    if (mDisplayPresetName)
    {
        const std::string marker = mPresetManager->mModified ? std::string(ModifiedPresetMarker) : std::string();
        const std::string shown = GetText();
        if (shown.empty())
            SetText(mMenu.mCurrentPreset.name + marker);
        else if (!(marker.size() == 1 && !shown.empty() && shown.back() == marker.front()))
            SetText(shown + marker);
    }
    repaint();
}

bool PresetLoaderComponent::IsDisabledHere() const
{
    return !isEnabled();
}

void PresetLoaderComponent::HandleMenuResult(std::int32_t result)
{
    if (mMenu.TakeResult(result) >= 1)
        SetPresetDataId(PresetDataId(mMenu.mCurrentPreset), true);
}

void PresetLoaderComponent::mouseDown(const juce::MouseEvent& /*event*/)
{
    if (IsDisabledHere() && !mReactWhenDisabled)
        return;
    mOpenPopup(GetName());
    CLog::LogParts("gui", CLog::kNotice, "mouseDown on ", GetName());
    const auto listeners = GetListeners();
    for (DeclarativeUI::ISmartComponentListener* listener : listeners)
        listener->OnClick(this);
    const std::int32_t result = mMenu.ShowPopupMenu(kPacksMenu, true);
    if (result >= 1)
        SetPresetDataId(PresetDataId(mMenu.mCurrentPreset), true);
}

void PresetLoaderComponent::mouseEnter(const juce::MouseEvent& /*event*/)
{
    const PresetDataId& id = mMenu.mCurrentPreset;
    std::string text = id.name;
    if (id.mode == 1)
        text += " " + InstrumentCatalog::GetSlotParamPrefix(static_cast<std::uint32_t>(mMenu.mCurrentPartIndex),
                                                            static_cast<std::uint32_t>(id.instrumentIndex))
                          .second;
    mNameHovered(text);
}

void PresetLoaderComponent::mouseExit(const juce::MouseEvent& /*event*/)
{
    mNameHovered(std::string());
}

void PresetLoaderComponent::enablementChanged()
{
    const juce::Colour tint = IsDisabledHere() ? mDisableColour : juce::Colour::fromRGBA(255, 255, 255, 0);
    if (tint != mTint)
    {
        mTint = tint;
        repaint();
    }
    SmartComponent::enablementChanged();
    repaint();
}

void PresetLoaderComponent::paint(juce::Graphics& g)
{
    SmartComponent::paint(g);
    const std::string text = GetText();
    if (text.empty())
        return;
    g.setColour(mTint.getAlpha() != 0 ? mTint : mTextColour);
    g.setFont(juce::Font(static_cast<float>(std::max(8, getHeight() * 6 / 10))));
    g.drawFittedText(juce::String::fromUTF8(text.c_str()), getLocalBounds(), juce::Justification::centred, 1);
}

void RegisterPresetWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    registry.Register("presetloader", {DeclarativeUI::WidgetRegistry::Adapt(&PresetLoaderComponent::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
