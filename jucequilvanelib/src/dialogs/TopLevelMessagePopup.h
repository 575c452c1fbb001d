#pragma once
// What the message popups of the dialogs share: a top-level component with
// the message-popup face, completed once its XML children exist (the name
// check, the standard parts and the class's own mandatory child), laid out
// like every top-level while remembering its height besides the message, and
// sending the clicks on its buttons to their callbacks.

#include "DeclarativeUI/GuardedCall.h"
#include "DeclarativeUI/IMessagePopup.h"
#include "widgets/frame/ATopLevelComponent.h"

#include "CException.h"

#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
} // namespace DeclarativeUI

/** What may be typed into the name fields of the dialogs: letters, digits and
    ". _ - ( ) { } [ ] & '" and the space. */
extern const char* const kDialogNameCharacters;

class TopLevelMessagePopup : public ATopLevelComponent, public IMessagePopup
{
public:
    TopLevelMessagePopup(const std::string& name, std::uint8_t options) : ATopLevelComponent(name, options) {}

    juce::Component& GetComponent() override { return *this; }
    const juce::Component& GetComponent() const override { return *this; }
    void Show() override { ATopLevelComponent::Show(); }
    void Hide() override { ATopLevelComponent::Hide(); }
    bool IsShowing() const override { return isVisible(); }

    /** Attaches the popup, checks its name and finds its standard parts. */
    void UpdateAfterChildrenLoading() override
    {
        ATopLevelComponent::UpdateAfterChildrenLoading();
        InitComponents();
    }
    /** Nothing while the popup is being resized to its message; otherwise
        the top-level layout, then the height besides the message is kept. */
    void LayoutChildren() override
    {
        if (IsResizingToMessage())
            return;
        ATopLevelComponent::LayoutChildren();
        StoreHeightBesidesMessage();
    }

    /** Clicks on the buttons run them; other clicks are the top-level's. */
    void OnClick(DeclarativeUI::SmartComponent* component) override
    {
        if (!ClickButton(component))
            ATopLevelComponent::OnClick(component);
    }

protected:
    /** The child of that full name as a T; CException `missing` otherwise. */
    template <class T>
    T& FindMandatoryChild(const std::string& name, const char* missing, const char* file, int line)
    {
        T* child = dynamic_cast<T*>(FindChildQuietly(name, true));
        if (child == nullptr)
            throw CException(missing, file, line);
        return *child;
    }

    /** A click on one of the popup's buttons, its callback guarded; false
        when the component is none of them. */
    bool ClickButton(const juce::Component* component)
    {
        bool button = false;
        DeclarativeUI::RunGuarded((GetTypeName() + " button").c_str(),
                                  [this, component, &button] { button = OnButtonClicked(component); });
        return button;
    }
};

/** The widget factory's creation of a message popup: made under the node's
    name with its class's options, which the node's top-level attributes may
    change. */
template <class Popup>
std::unique_ptr<DeclarativeUI::SmartComponent>
CreateMessagePopup(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    auto popup = std::make_unique<Popup>(name);
    popup->SetSpecificAttributes(element, name, shared);
    return popup;
}
} // namespace Quilvane::JuceQuilvaneLib
