#pragma once
// A parameter-bound button whose press first asks for confirmation in the
// editor's shared message popup (a warning with "Ok" and "Cancel"): only
// "Ok" performs the click, toggle and parameter write; "Cancel" closes it.

#include "widgets/buttons/ButtonControlled.h"

#include <memory>

namespace Quilvane::JuceQuilvaneLib
{
class IMessagePopup;

class ConfirmationButton : public ButtonControlled
{
public:
    using ButtonControlled::ButtonControlled;
    ~ConfirmationButton() override;

    /** "confirmationbutton": the controlled button's attributes and
        "info-text"; the button toggles on press whatever the XML says. */
    static std::unique_ptr<DeclarativeUI::SmartComponent> CreateFromXML(const rapidxml::xml_node<>* element,
                                                                        const std::string& name,
                                                                        DeclarativeUI::IMidiAssignmentLayout* midi,
                                                                        DeclarativeUI::SShared& shared);

    /** Finds the popup "MessagePopup"; throws CException when it is missing
        or is no message popup. */
    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;
    /** Keeps the press and opens the popup; nothing else happens yet. */
    void mouseDown(const juce::MouseEvent& event) override;
    /** What "Ok" does: the kept press replayed, with its release. */
    bool Confirm();

    const std::string& GetInfoText() const { return mInfoText; }
    bool HasPendingPress() const { return mPendingPress != nullptr; }

private:
    IMessagePopup* mPopup = nullptr;
    std::string mInfoText;
    std::unique_ptr<juce::MouseEvent> mPendingPress;
};
} // namespace Quilvane::JuceQuilvaneLib
