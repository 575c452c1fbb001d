#pragma once
// The base of the editor's popups and dialogs: a hidden component inside a
// parent smart component that, while shown, stays above its siblings, holds
// the keyboard focus (handed back when it hides) and lies over a transparent
// panel covering the parent, which swallows clicks outside it, can close it
// and, when asked, darkens the parent. It can close on Escape and is centred
// in its parent when it opens.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/SmartComponent.h"
#include "widgets/common/ReferencePositionHandler.h"

#include <cstdint>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class ATopLevelComponent : public DeclarativeUI::SmartComponent,
                           public DeclarativeUI::ISmartComponentListener,
                           public ReferencePositionHandler
{
public:
    /** Option bits. */
    enum Option : std::uint8_t
    {
        kCloseOnClick = 1,
        kCloseOnEscape = 2,
        kDarkeningParent = 8,
        kCenterOnOpening = 16,
        kCaptureAllKeys = 32
    };

    ATopLevelComponent(const std::string& name, std::uint8_t options);
    ~ATopLevelComponent() override;

    using SmartComponent::GetName;

    /** The top-level attributes: "close-on-click", "close-on-escape",
        "darkening-parent", "center-on-opening", "capture-all-keys" (each
        changes its option only when present), "darkening-color" (read when
        darkening is on at that point) and "disable-transparent-overlay". */
    virtual void SetSpecificAttributes(const rapidxml::xml_node<>* element, const std::string& name,
                                       DeclarativeUI::SShared& shared);

    /** Attaches the top-level to its parent, which must be a smart component
        (CException otherwise), and puts the transparent panel into it. The
        top-level stays hidden. */
    void UpdateAfterChildrenLoading() override;
    /** Lays the children out, then shows again when showing, else re-places. */
    void LayoutChildren() override;

    /** Covers the parent with the panel, shows the top-level above it, places
        it and takes the keyboard focus (remembering who had it). Nothing
        happens before the top-level is attached. */
    virtual void Show();
    /** Hides the panel and the top-level and gives the keyboard focus back. */
    virtual void Hide();
    /** Places the top-level by its placement rule when the rule holds a
        position (fractions of the parent's size), else centres it in its
        parent when it centres on opening. */
    void UpdateReferencePosition();

    /** Escape without modifiers hides the top-level when it closes on Escape;
        other keys go to the smart component's handling. */
    bool keyPressed(const juce::KeyPress& key) override;
    /** A click on the transparent panel hides the top-level when it closes
        on a click; other clicks are ignored here. */
    void OnClick(DeclarativeUI::SmartComponent* component) override;
    void OnComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    std::uint8_t GetOptions() const { return mOptions; }
    bool HasOption(Option option) const { return (mOptions & option) != 0; }
    juce::Colour GetOverlayColour() const { return mOverlayColour; }
    DeclarativeUI::SmartComponent& GetTransparentPanel() { return mPanel; }
    DeclarativeUI::SmartComponent* GetTopLevelParent() const { return mParent; }

private:
    /** Reports clicks on mouse-down and fills itself with its colour. */
    class TransparentPanel : public DeclarativeUI::SmartComponent
    {
    public:
        using SmartComponent::SmartComponent;
        void mouseDown(const juce::MouseEvent& event) override;
        void mouseUp(const juce::MouseEvent& /*event*/) override {}
        void paint(juce::Graphics& g) override { g.fillAll(mColour); }
        juce::Colour mColour;
    };

    void SetOption(Option option, bool on);

    TransparentPanel mPanel;
    DeclarativeUI::SmartComponent* mParent = nullptr;
    juce::Component::SafePointer<juce::Component> mFocusHolder;
    std::uint8_t mOptions;
    juce::Colour mOverlayColour{0x80000000};
    bool mOverlayDisabled = false;
};
} // namespace Quilvane::JuceQuilvaneLib
