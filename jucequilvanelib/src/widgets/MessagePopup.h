#pragma once
// The GUI's generic message popup ("message-popup"): a hidden overlay over
// its parent that, when shown, dims the parent and shows a box with a title,
// a message wrapped to the box and up to three buttons. A click on the dimmed
// area outside the box closes it unless it closes only through a button.

#include "DeclarativeUI/IMessagePopup.h"
#include "DeclarativeUI/SmartComponent.h"

#include <array>
#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
} // namespace DeclarativeUI

class MessagePopup : public DeclarativeUI::SmartComponent, public IMessagePopup
{
public:
    explicit MessagePopup(const std::string& name);
    ~MessagePopup() override;

    /** The widget factory's creation function for "message-popup". */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    juce::Component& GetComponent() override { return *this; }
    std::string GetTypeName() const override { return "MessagePopup"; }
    /** Covers the parent, comes to the front and remembers the focused component. */
    void Show() override;
    /** Hides the popup and gives the keyboard focus back. */
    void Hide() override;
    bool IsShowing() const override { return isVisible(); }

    /** The popup starts hidden once its element is built. */
    void UpdateAfterChildrenLoading() override;
    /** Lays the popup out again, and shows it again when it is showing. */
    void LayoutChildren() override;

    /** The box with the title, message and buttons, in the popup's coordinates. */
    juce::Rectangle<int> GetBoxBounds() const { return mBox; }
    juce::Button& GetButton(int index) { return *mButtons[static_cast<std::size_t>(index)]; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    void mouseUp(const juce::MouseEvent& event) override;

protected:
    void UpdateContent() override;

private:
    /** The box and its children for the popup's current size. */
    void LayoutBox();

    juce::Label mTitleLabel;
    juce::Label mMessageLabel;
    std::array<std::unique_ptr<juce::TextButton>, kButtonCount> mButtons;
    juce::Rectangle<int> mBox;
    juce::Component::SafePointer<juce::Component> mFocusBefore;
};
} // namespace Quilvane::JuceQuilvaneLib
