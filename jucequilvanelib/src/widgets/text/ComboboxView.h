#pragma once
// The closed box of a drop-down list: it shows the current entry's text in
// its drawable and, optionally, a drop-down arrow drawn as a glyph of an icon
// font at its right or left edge. It knows nothing of parameters or of the
// list; the comboboxes derive from it. Also the entry component of a list
// with icons.

#include "widgets/common/DrawnSmartComponent.h"

#include <optional>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class ComboboxView : public DrawnSmartComponent
{
public:
    explicit ComboboxView(const std::string& name);
    ~ComboboxView() override;

    /** Reads "nb-char-max", "default-text", "text-displayed" and, when
        "display-drop-down" is given, the icon's attributes; throws CException
        for "responsive-drop-down" with a non-zero "dropdown-icon-offset-x". */
    void SetUpDropDown(const rapidxml::xml_node<>* element, DeclarativeUI::SShared& shared);
    /** Shows an entry text: cut to "nb-char-max" bytes, the default text in its
        place when there is one; emits "TextChanged" with the cut text. */
    void TruncateText(std::string& text);
    /** Keeps the text part clear of the icon. */
    void UpdateTextBounds();

    bool IsDropDownDisplayed() const { return mDisplayDropDown; }
    const std::string& GetDefaultText() const { return mDefaultText; }
    void SetDefaultText(const std::string& text) { mDefaultText = text; }
    juce::Colour GetDropDownColour() const { return mDropDownColour; }
    void SetDropDownColour(juce::Colour colour) { mDropDownColour = colour; }
    juce::Colour GetDropDownHoverColour() const { return mDropDownHoverColour; }
    void SetDropDownHoverColour(juce::Colour colour) { mDropDownHoverColour = colour; }
    /** The icon's box (x, y, width, height) as it is painted. */
    juce::Rectangle<int> GetDropDownBox();
    /** The icon's colour now: hover, own or text colour. */
    juce::Colour GetCurrentDropDownColour();

    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    void resized() override;
    /** Reads "text-color-hover" when the hover look has no text colour of its own. */
    void SetSpecificAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                               DeclarativeUI::SShared& shared) override;
    void paint(juce::Graphics& g) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;

protected:
    bool RegisterSignalImpl(const std::string& name) override;
    /** The drawable, the icon, the overlay, the disabled tint. */
    void PaintBackground(juce::Graphics& g) override;
    /** Painted after the icon. */
    virtual void PaintOverlay(juce::Graphics& g) = 0;
    /** The icon's size k and the width r kept free for it. */
    float IconSize() const;
    int ReservedWidth() const;

    std::string mDefaultText;
    int mNbCharMax = -1;
    bool mTextDisplayed = true;
    bool mDisplayDropDown = false;
    std::string mCustomDropdownIcon;
    int mDropDownIconOffsetX = 0;
    int mDropDownIconOffsetY = 0;
    juce::Colour mDropDownColour{kUnsetColour};
    juce::Colour mDropDownHoverColour{kUnsetColour};
    juce::Font mDropDownFont;
    bool mDropDownOnLeft = false;
    float mDropDownSize = -1.0f;
    bool mResponsiveDropDown = false;

private:
    struct TextSignal;
    std::unique_ptr<TextSignal> mTextChanged;
    /** The text part's x as configured, as a fraction of the width. */
    std::optional<float> mConfiguredTextX;
};

/** One entry of a drop-down list with icons: the entry's text on a
    background that lights while the list highlights it. */
class ComboboxIconItem : public DrawnSmartComponent
{
public:
    explicit ComboboxIconItem(const std::string& text);
    void SetSelected(bool selected) { mIsSelected = selected; }
    bool IsSelected() const { return mIsSelected; }
    /** The background the item paints now. */
    juce::Colour GetBackgroundNow();
    void paint(juce::Graphics& g) override;

private:
    bool mIsSelected = false;
};
} // namespace Quilvane::JuceQuilvaneLib
