#pragma once
// What the information panel and the save popup share of their text fields
// and children: trimming typed texts, the shared preset manager their
// factories need, the "editable-characteristics" attribute, components by
// name, and forgetting children that go before their listener.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/SmartComponent.h"
#include "Utils/SShared.h"

#include <rapidxml/rapidxml.hpp>

#include <functional>
#include <initializer_list>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class IUIPresetManager;
} // namespace DeclarativeUI
class IMessagePopup;
class IPresetManager;

namespace PresetFields
{
/** The text without leading and trailing white space (space, tab, line feed, vertical tab,
    form feed, carriage return). */
std::string Trimmed(const std::string& text);
/** The builder's preset manager as the shared one; CException "<tag> <name> needs the shared
    preset manager" otherwise. */
IPresetManager& SharedPresetManager(DeclarativeUI::IUIPresetManager* presets, const std::string& tag,
                                    const std::string& name);
/** "editable-characteristics" of the element or of its predefined style; true when absent. */
bool ReadEditableCharacteristics(const rapidxml::xml_node<>* element, DeclarativeUI::SShared& shared);

/** The component registered under the name as a T; null when none or of another type. */
template <class T>
T* FindNamed(const DeclarativeUI::SShared& shared, const std::string& name)
{
    const auto found = shared.mComponents.find(name);
    return found != shared.mComponents.end() ? dynamic_cast<T*>(found->second) : nullptr;
}

/** Runs the work of a slot or popup callback: what it throws goes no further; it is logged
    (category "gui") and shown in the message popup when there is one. True when the work
    ended without throwing. */
bool RunShowingErrors(const char* what, IMessagePopup* popup, const std::function<void()>& work) noexcept;

/** The listener leaves the components it listens to (they may outlive it). */
void StopListening(DeclarativeUI::ISmartComponentListener& listener,
                   std::initializer_list<DeclarativeUI::SmartComponent*> components);

/** Each member pointing at the deleted component becomes null. */
template <class... T>
void ForgetDeleted(const DeclarativeUI::SmartComponent* deleted, T**... members)
{
    ((*members = static_cast<const DeclarativeUI::SmartComponent*>(*members) == deleted ? nullptr : *members), ...);
}
} // namespace PresetFields
} // namespace Quilvane::JuceQuilvaneLib
