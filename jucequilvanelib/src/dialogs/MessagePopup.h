#pragma once
// The GUI's generic message popup ("message-popup"): a hidden top-level that,
// when shown, darkens its parent and shows a box with a title, a message and
// up to three buttons, centred in the parent. Its parts are its children
// "<name> Title", "<name> Message" and "<name> Buttons 1" to "<name> Buttons 3"
// when the GUI XML declares them; a popup declared without them makes its own
// (the box then fits its width to the parent and its height to the wrapped
// message). A click on the darkened area outside the box closes it unless it
// closes only through a button; Return and Escape answer it with its first and
// its last shown button.

#include "dialogs/TopLevelMessagePopup.h"

#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
} // namespace DeclarativeUI

class MessagePopup : public TopLevelMessagePopup
{
public:
    explicit MessagePopup(const std::string& name);
    ~MessagePopup() override;

    std::string GetTypeName() const override { return "MessagePopup"; }
    void Show() override;

    /** Attaches the popup, makes its own parts when the XML declared none and
        finds them. */
    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    /** Clicks on the buttons run them; a click on the darkened area is a
        click outside. */
    void OnClick(DeclarativeUI::SmartComponent* component) override;

    /** The box (the popup itself) in its parent's coordinates. */
    juce::Rectangle<int> GetBoxBounds() const { return getBounds(); }
    /** Button `index`'s part; the popup must have one there. */
    Button& GetButton(int index) { return *GetButtonComponent(index); }
    bool HasOwnParts() const { return mOwnParts; }

    /** Return clicks the first shown button, Escape the last one; without a
        shown button either closes the popup. */
    bool keyPressed(const juce::KeyPress& key) override;

    void paint(juce::Graphics& g) override;

protected:
    void UpdateContent() override;

private:
    void MakeOwnParts();
    /** The first (or the last) shown button's index; -1 when none shows. */
    int FirstVisibleButton(bool last) const;
    /** Sizes the box of the popup's own parts for its parent and message. */
    void LayoutBox();

    bool mOwnParts = false;
};
} // namespace Quilvane::JuceQuilvaneLib
