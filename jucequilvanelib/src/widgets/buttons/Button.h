#pragma once
// The image-and-text button of the GUI ("button", "icon-button"): a toggle
// button (each click flips the state) or a momentary one (on while pressed).
// Each state has its own images, text, text, background and border colours
// and hover colours; the look is three drawables (normal, hover, disabled),
// the hover and disabled ones inheriting from the normal one.

#include "graphics/ADrawable.h"
#include "widgets/buttons/common/ButtonBase.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
class WidgetRegistry;
} // namespace DeclarativeUI

/** The toggle attributes of a button element. */
struct ButtonToggleAttributes
{
    std::string mImageOn, mImageHoverOn, mImageOff, mImageDisable, mImageHoverOff;
    bool mIsToggle = true;
    bool mTriggerOnMouseDown = false;
    bool mRightClickOnly = false;
    bool mLeftClickOnly = false;
    juce::Colour mTextColourActive{0x00FFFFFFu};
    juce::Colour mTextColourHover{0x00FFFFFFu};
    juce::Colour mTextColourHoverActive{0x00FFFFFFu};
    juce::Colour mBgColourActive{0x00FFFFFFu};
    juce::Colour mBorderColourActive{0x00FFFFFFu};
    juce::Colour mBorderColourHover{0x00FFFFFFu};
    juce::Colour mBorderColourHoverActive{0x00FFFFFFu};
    juce::Colour mHoverActiveColour{0x00FFFFFFu};
    std::string mTextActive;
    std::string mIconTextActive;
    /** The hover look's text (empty: the normal text). */
    std::string mHoverText;
    /** The text glows while the button is on. */
    bool mTextGlowActive = false;
    /** Per effect of the component ("fx1", "fx2", ...): enabled while off, enabled while on. */
    std::vector<std::pair<bool, bool>> mFxStates;
};

/** The switch knob a button can draw: it stands at one side when off and
    at another when on. Sizes, shadow and border are unscaled pixels. */
struct ButtonSwitchSettings
{
    bool mOn = false;
    float mWidth = 0.0f;
    float mHeight = 0.0f;
    juce::Colour mColour{0x00FFFFFFu};
    juce::Colour mInactiveColour{0x00FFFFFFu};
    bool mHasInactiveColour = false;
    std::uint32_t mPosition = 4;
    std::uint32_t mActivePosition = 8;
    float mShadowRadius = 0.0f;
    juce::Colour mShadowColour{0x80000000u};
    float mShadowX = 0.0f;
    float mShadowY = 0.0f;
    float mBorderThickness = 0.0f;
    juce::Colour mBorderColour{0x00FFFFFFu};
};

class Button : public ButtonBase
{
public:
    /** The colour that marks a colour not given (transparent white). */
    static constexpr juce::uint32 kUnsetColour = 0x00FFFFFFu;
    static bool IsSet(juce::Colour colour) { return colour.getARGB() != kUnsetColour; }

    Button(const std::string& name, bool isToggle);
    ~Button() override;

    /** The factory's creator for "button" and "icon-button". Throws CException
        on conflicting or refused attributes and on images it cannot find. */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);
    static ButtonToggleAttributes GetToggleAttribute(const rapidxml::xml_node<>* element,
                                                     const rapidxml::xml_node<>* style,
                                                     const DeclarativeUI::SShared& shared);
    void SetToggleAttributes(const ButtonToggleAttributes& attributes);
    /** For an element of the icon tag, or with "is-icon": "icon-font"
        (default "fontawesome-webfont.ttf"), "icon-fontsize", "icon-text",
        the icon box ("icon-x", "icon-y", "icon-w", "icon-h") or the
        margins and order ("icon-margin", "icon-margin-before",
        "icon-margin-after", "text-margin-after", "vertical-icon",
        "text-before-icon") and "icon-rotation", applied with SetIcon.
        Throws CException for an icon box given with margins or order, and
        for "icon-margin" with one of the two single margins. */
    void ReadIconAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                            const DeclarativeUI::SShared& shared, const char* iconTag);

    bool GetToggleState() const override { return mToggleState; }
    /** Changes the state and its look, tells the listeners when it changed. */
    void SetToggleState(bool on) override;
    bool IsToggle() const { return mIsToggle; }
    /** Whether the button keeps its new state after a click (false: the release switches it off). */
    void SetToggle(bool toggle) { mIsToggle = toggle; }
    /** A press tells the listeners of the click at once and the release tells them nothing. */
    void SetClickOnPress(bool on) { mClickOnPress = on; }
    bool IsClickOnPress() const { return mClickOnPress; }
    /** Whether a press reports the click at once ("istrigonmousedown"). */
    bool SendsClickOnMouseDown() const { return IsTriggeredOnMouseDown(); }

    /** The image to paint for a state (empty when the state has none). */
    virtual juce::Image GetStateImage(bool on);
    /** The state's image, then the current drawable, then the icon glyph. */
    void PaintButton(juce::Graphics& g, const juce::Image& image);
    /** A disabled button without a state image: the outline filled with the
        disabled tint, unless the drawable's foreground painted it already. */
    void PaintDisabledTint(juce::Graphics& g) override;
    juce::Colour GetDisabledTint() const { return mDisabledTint; }
    void SetDisabledTint(juce::Colour tint);

    /** Hovered: the pointer is over the button, or the hover look is forced. */
    /** Over the button or one of its children, or forced. */
    bool IsHovered() const override;

    /** The normal look's text colour, background colour and font, and the
        hover background (transparent: no hover look); code-built buttons
        (the popups') take their look through these. */
    void SetTextColour(juce::Colour colour) override;
    void SetBackgroundColour(juce::Colour colour);
    /** The background colours of the switched-on and switched-off states;
        the current state's colour is applied at once. */
    void SetStateBackgroundColours(juce::Colour on, juce::Colour off);
    /** The background colour of a state (the off colour when the on state has none). */
    juce::Colour GetStateBackgroundColour(bool on) const;
    void SetHoverColour(juce::Colour colour);
    void SetFont(const juce::Font& font);
    using ButtonBase::SetFont;
    /** On (the default), a click counts where the state image is opaque, or,
        without an image, where the background is not transparent; off, a
        click anywhere in the bounds counts. */
    void SetAlphaHitTest(bool on) { mAlphaHitTest = on; }
    juce::Colour GetTextColour() const { return ADrawable::GetTextPart().GetColour(); }
    juce::Colour GetBackgroundColour() const { return ADrawable::GetBackground().GetColour(); }
    juce::Colour GetHoverColour() const;
    juce::Font GetFont() const { return ADrawable::GetTextPart().GetFont(); }

    /** The icon glyph text drawn over the button in the icon font (none
        when empty), and the icon-button look: rounded corners, black
        background, a light hover veil. */
    void SetIcon(const std::string& text, const juce::Font& font);
    void SetIconText(const std::string& text);
    const std::string& GetIconText() const { return mIconText; }
    /** With "switch": "switch-w", "switch-h", "switch-color",
        "switch-inactive-color", "switch-position", "switch-position-active",
        the shadow ("switch-shadow-radius", "-x", "-y", "-color") and the
        border ("switch-border-thickness", "switch-border-color"). */
    void ReadSwitchAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                              const DeclarativeUI::SShared& shared);
    const ButtonSwitchSettings& GetSwitch() const { return mSwitch; }
    /** The knob's rectangle for the current state. */
    juce::Rectangle<float> GetSwitchKnob() const;

    /** Sizes the icon font from the width and, for the automatic layout,
        places the icon box and the text rectangle side by side (or the icon
        above the text); nothing without an icon or at width 0. */
    void FitTextFont();
    /** The icon box as fractions of the size (x and w of the width, y and h of the height). */
    juce::Rectangle<float> GetIconBounds() const { return mIconBounds; }
    const juce::Font& GetIconFont() const { return mIconFont; }
    float GetIconRotation() const { return mIconRotation; }

    /** The drawable of the current look: disabled, else hovered, else normal;
        a pressed momentary button keeps the normal one. */
    ADrawable& GetCurrentDrawable() override;
    /** The current look's shape, and that shape inside its border. */
    Outline GetOuterOutline() const override;
    Outline GetInnerOutline() const override;

    /** How many times a hover overlay scanned an image's pixels. */
    int GetImageScanCount() const { return mImageScans; }

    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;
    /** A colour text of a slot: hexadecimal ARGB (leading blanks and "0x"
        allowed, read up to the first other character); the unset colour
        when it starts with no hexadecimal digit. */
    static juce::Colour ParseSlotColour(const std::string& text);

    /** The map "button": the component's entries, the state images, click
        options, state texts and colours, icon and switch entries. */
    const DeclarativeUI::AttributesMap& GetAttributesMap() const override;

    void LoadSpecificAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                DeclarativeUI::SShared& shared) override;
    void UpdateAfterChildrenLoading() override;
    void SetText(std::string_view text) override;

    void paint(juce::Graphics& g) override;
    void resized() override;
    bool hitTest(int x, int y) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;
    void enablementChanged() override;
    /** The component's handler with the role of a button. */
    std::unique_ptr<juce::AccessibilityHandler> createAccessibilityHandler() override;

protected:
    /** The base drawable's foreground: the tint while disabled without an
        image for the look, else the enabled colour. */
    void ApplyEnablementForeground();

    /** "ToggleStateChanged", "ToggleStateChangedInverted", "ToggleOn",
        "ToggleOff", "ToggleStatus" and "ToggleStatusInverted". */
    bool RegisterSignalImpl(const std::string& name) override;
    /** The state slots ("SwitchOn", "ChangeToggleState", ...), the text and
        colour slots and "DisplayHoverImage". */
    bool RegisterSlotImpl(const std::string& name) override;
    /** Whether a click with these modifiers may change the state. */
    bool AcceptsClick(const juce::ModifierKeys& modifiers) const;
    /** Whether a press or release switches the state: the click is accepted,
        and it is neither an Alt-click picking the button for the debug tools
        nor a Shift-press on the debug selection (which moves it). */
    bool ClickSwitchesState(const juce::MouseEvent& event) const;
    bool IsTriggeredOnMouseDown() const { return mTriggerOnMouseDown; }
    /** The border colour of a state on the normal drawable. */
    void ApplyToggleVisualState(bool on);

private:
    struct StateSignals;
    void EmitStatus();
    void OnDrawableChanged(IDrawable& drawable) override;
    /** The colours of the normal look, taken from the drawables once built. */
    void CaptureNormalColours();
    void ApplyStateColours(bool on);
    /** The hover colour of a part: the on-state hover colour while on and
        enabled, the part's on colour while on, else its hover colour; unset
        (nothing to apply) without a hover colour. */
    juce::Colour PickHoverColour(bool on, juce::Colour hover, juce::Colour hoverActive, bool onColourSet,
                                 juce::Colour onColour) const;
    /** Switches the component's effects to their enabled flags of a state. */
    void ApplyFxStates(bool on);
    /** True when the image has a pixel that is not fully transparent; the
        answer is kept for the image last asked about. */
    bool HasOpaquePixel(const juce::Image& image);
    /** The glyph in its box: rotated, with a glow when the text glows. */
    void PaintIcon(juce::Graphics& g);
    /** Without a state bitmap: the state's ".svg" image, fitted and centred,
        its black drawn in the text colour. */
    void PaintVectorImage(juce::Graphics& g);
    void PaintSwitch(juce::Graphics& g);

    bool mIsToggle;
    bool mToggleState = false;
    bool mTriggerOnMouseDown = false;
    bool mClickOnPress = false;
    bool mRightClickOnly = false;
    bool mLeftClickOnly = false;
    bool mTextColoursSet = false;
    bool mBgColoursSet = false;
    bool mBorderColoursSet = false;
    /** Index 0 off, 1 on. */
    std::array<juce::Colour, 2> mTextColour{juce::Colour(kUnsetColour), juce::Colour(kUnsetColour)};
    juce::Colour mTextHoverColour{kUnsetColour};
    juce::Colour mTextHoverActiveColour{kUnsetColour};
    /** Index 0 on, 1 off. */
    std::array<juce::Colour, 2> mBgColour{juce::Colour(kUnsetColour), juce::Colour(0u)};
    std::array<juce::Colour, 2> mBorderColour{juce::Colour(kUnsetColour), juce::Colour(0u)};
    juce::Colour mBorderHoverColour{kUnsetColour};
    juce::Colour mBorderHoverActiveColour{kUnsetColour};
    juce::Colour mHoverActiveColour{kUnsetColour};
    /** The hover look's own background, taken before the on state first changes it. */
    juce::Colour mSavedHoverBgColour{kUnsetColour};
    bool mHoverBgSaved = false;
    std::string mTextActive;
    std::string mTextInactive;
    std::string mIconText;
    std::string mIconTextActive;
    std::string mIconTextInactive;
    std::string mIconFontName;
    std::string mHoverText;
    bool mTextGlowActive = false;
    std::vector<std::pair<bool, bool>> mFxStates;
    juce::Font mIconFont{14.0f};
    bool mHasIcon = false;
    /** Pixels until the children are loaded, then (mIconFontRelative) a fraction of the width. */
    float mIconFontSize = 0.0f;
    bool mIconFontRelative = false;
    bool mIconFontFollowsWidth = true;
    juce::Rectangle<float> mIconBounds;
    bool mIconBoundsInPixels = false;
    float mIconMarginBefore = -1.0f;
    float mIconMarginAfter = -1.0f;
    float mTextMarginAfter = 0.0f;
    bool mVerticalIcon = false;
    bool mTextBeforeIcon = false;
    bool mMarginsRelative = true;
    bool mAutoIconLayout = true;
    float mIconRotation = 0.0f;
    juce::Colour mDisabledTint{0xD4555555u};
    /** The base drawable's foreground while enabled (it shows the tint while disabled). */
    juce::Colour mFgColour{0u};
    ButtonSwitchSettings mSwitch;
    bool mAlphaHitTest = true;
    /** The image whose transparency was scanned last, and the answer. */
    juce::Image mScannedImage;
    bool mScannedImageOpaque = false;
    int mImageScans = 0;
    /** Created when a connection first asks for one of them. */
    std::unique_ptr<StateSignals> mStateSignals;
};
} // namespace Quilvane::JuceQuilvaneLib
