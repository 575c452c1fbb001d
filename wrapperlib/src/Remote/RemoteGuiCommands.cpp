// The console's GUI commands: single mouse events, clicks and signals to the
// editor's components, found by the names the GUI XML gave them.

#include "Remote/RemoteController.h"

#include "VST3/DadarUIBuilder.h"

#include "DeclarativeUI/Signals.h"
#include "DeclarativeUI/SmartComponent.h"
#include "PresetBrowser/gui/EditableButton.h"
#include "PresetBrowser/gui/PlaylistsMenu.h"
#include "PresetBrowser/gui/SmartFilledComponent.h"
#include "widgets/text/TextBox.h"

#include "CException.h"
#include "CLog.h"

#include <exception>
#include <iostream>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

namespace Quilvane::WrapperLib
{
namespace
{
using JuceQuilvaneLib::DeclarativeUI::SmartComponent;

constexpr const char* kPlaylistsMenuName = "Playlist Titles";

/** A mouse event of the desktop's main pointer at the component's origin, without
    buttons, modifiers or clicks: what a widget's own handlers take as a plain press. */
juce::MouseEvent SyntheticMouseEvent(juce::Component& component)
{
    return juce::MouseEvent(juce::Desktop::getInstance().getMainMouseSource(), juce::Point<float>(),
                            juce::ModifierKeys(), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &component, &component, juce::Time(),
                            juce::Point<float>(), juce::Time(), 0, false);
}
} // namespace

SmartComponent* RemoteController::FindComponent(const std::string& name) const
{
    DadarUIBuilder* builder = UIBuilder();
    if (builder == nullptr)
        return nullptr;
    const auto& components = builder->GetShared().mComponents;
    const auto found = components.find(name);
    return found != components.end() ? found->second : nullptr;
}

void RemoteController::SimulateClick(std::string& reply, SmartComponent* component)
{
    if (component == nullptr)
    {
        reply = "Error: Component doesn't exists ";
        return;
    }
    // A click may close what holds the component (a page, a refilled grid): the
    // component is not touched once it has gone.
    const std::string name = component->getName().toStdString();
    juce::Component::SafePointer<juce::Component> alive(component);
    component->SetForcedHover(true);
    juce::Component& widget = *component;
    widget.mouseDown(SyntheticMouseEvent(widget));
    if (alive != nullptr)
        widget.mouseUp(SyntheticMouseEvent(widget));
    if (alive != nullptr)
        component->SetForcedHover(false);
    reply = "MouseClick " + name;
}

std::string RemoteController::Mouse(const Tokens& tokens)
{
    if (tokens.size() != 4)
        return "Error: incorrect number of arguments in command 'mouse'.\n";
    const std::string& action = tokens[1];
    SmartComponent* component = FindComponent(tokens[3]);
    if (component == nullptr)
        return "Error: Component doesn't exist " + tokens[3];
    juce::Component& widget = *component;
    if (action == "down")
        widget.mouseDown(SyntheticMouseEvent(widget));
    else if (action == "up")
        widget.mouseUp(SyntheticMouseEvent(widget));
    else if (action == "hover")
        component->SetForcedHover(tokens[2] == "true");
    else
        return "Error:  Action not found " + action;
    return "Simulated " + action;
}

std::string RemoteController::Click(const Tokens& tokens)
{
    if (UIBuilder() == nullptr)
        return "Error: UIBuilder not ready yet";
    const std::string form = tokens.size() > 1 ? tokens[1] : std::string();
    if (form == "textbox")
    {
        if (tokens.size() != 4)
            return "Error: incorrect number of arguments in command 'textbox'.\n";
        auto* box = dynamic_cast<JuceQuilvaneLib::TextBox*>(FindComponent(tokens[2]));
        if (box == nullptr)
            return "Error: Component " + tokens[2] + " doesn't exists";
        // The text as typed, without a key or mouse event.
        box->SetTextBoxText(tokens[3]);
        return tokens[2];
    }
    if (form == "playlist")
        return ClickPlaylist(tokens);
    if (form == "smartfilled" || form == "smartfilledchild")
        return ClickFilterGridItem(tokens);
    if (tokens.size() != 2)
        return "Error: incorrect number of arguments in command 'click'.\n";
    std::string reply;
    SimulateClick(reply, FindComponent(form));
    return reply;
}

std::string RemoteController::ClickPlaylist(const Tokens& tokens)
{
    if (tokens.size() != 3)
        return "Error: incorrect number of arguments in command 'playlist'";
    if (tokens[2].size() > 1)
        return "Error, should be a number between 0-9";
    int index = 0;
    try
    {
        index = std::stoi(tokens[2]);
    }
    catch (const std::exception&)
    {
        return "Error: Wrong index";
    }
    auto* menu = dynamic_cast<JuceQuilvaneLib::PlaylistsMenu*>(FindComponent(kPlaylistsMenuName));
    if (menu == nullptr)
        return "Error: Couldn't get [Playlist Titles] (playlistsmenu) component ";
    try
    {
        menu->SelectPlaylist(index);
    }
    catch (const std::exception&)
    {
        return "Error: Wrong index";
    }
    return "Selected playlist " + std::to_string(index);
}

std::string RemoteController::ClickFilterGridItem(const Tokens& tokens)
{
    const std::string& form = tokens[1];
    const bool firstChild = form == "smartfilledchild";
    if (tokens.size() != 4)
        return "Error: incorrect number of arguments in command '" + form + "'.\n";
    auto* grid = dynamic_cast<JuceQuilvaneLib::SmartFilledComponent*>(FindComponent(tokens[2]));
    if (grid == nullptr)
        return "Error: Component " + tokens[2] + " doesn't exists";
    const std::string& indexText = tokens[3];
    std::string reply;
    try
    {
        const int index = std::stoi(indexText);
        SmartComponent* item = index >= 0 && static_cast<std::size_t>(index) < grid->GetItemCount()
                                   ? grid->GetItem(static_cast<std::size_t>(index))
                                   : nullptr;
        if (!firstChild)
        {
            SimulateClick(reply, item);
            return reply;
        }
        if (item == nullptr)
            return "Error: Component not found";
        const auto& children = item->GetChildEntries();
        SimulateClick(reply, children.empty() ? nullptr : dynamic_cast<SmartComponent*>(children.front().mComponent));
    }
    catch (const std::exception&)
    {
        reply = firstChild ? "Error: Wrong index " + indexText : "Error: Wrong index" + indexText;
    }
    catch (...)
    {
        if (!firstChild)
            throw;
        reply = "Error: Wrong index " + indexText;
    }
    return reply;
}

std::string RemoteController::SendSignal(const Tokens& tokens)
{
    if (tokens.size() != 3)
        return "Error: incorrect number of arguments in command 'signal'.\n";
    const std::string& slot = tokens[1];
    const std::string& target = tokens[2];
    const std::string failed = "Error while sending signal : " + target;
    DadarUIBuilder* builder = UIBuilder();
    if (builder == nullptr)
        return "Error: BaseController or UIBuilder not ready yet";
    JuceQuilvaneLib::DeclarativeUI::Slots* receiver = nullptr;
    try
    {
        receiver = builder->GetShared().GetReceiver(target);
    }
    catch (const CException& error)
    {
        std::cout << failed << " - " << error.what() << std::endl;
        return failed;
    }
    if (receiver == nullptr)
        return failed;
    // A connection of the console's own signal for this one firing only.
    JuceQuilvaneLib::DeclarativeUI::SignalConnector connector(*this, *receiver);
    if (!connector.Connect(kPreActionSignal, slot))
    {
        CLog::LogParts("gui", CLog::kError, "RemoteController - Couldn't connect signal ", kPreActionSignal);
        CLog::LogParts("gui", CLog::kError, "RemoteController - Couldn't send signal to : ", target);
        return "Error";
    }
    (*mPreAction)();
    connector.Disconnect(kPreActionSignal, slot);
    return slot + target;
}
} // namespace Quilvane::WrapperLib
