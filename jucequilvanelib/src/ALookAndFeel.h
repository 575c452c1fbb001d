#pragma once
// The editor's look-and-feel: the toolkit's stock controls (popup menus,
// scrollbars, combo boxes, buttons, tick boxes, tooltips, bubbles, window
// title bars, alert boxes) drawn in the product's dark style, with numeric and
// textual settings, colours and fonts that a "lookandfeel" node of the GUI XML
// customises, and the glow strokes that widgets draw their curves with.
//
// BaseLookAndFeel is the look-and-feel proper; a widget with its own
// "lookandfeel" node gets a private copy of its current one. ALookAndFeel is
// the process-wide application instance: its node writes the colour registry.

#include "CSingleton.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
}

/** The caret BaseLookAndFeel gives text fields: the toolkit's look, shown and blinking (every
    380 ms) while its field has the keyboard focus and no modal component blocks it; without the
    focus its blink timer stands still until the caret moves with the focus back. */
class FocusedCaret final : public juce::CaretComponent
{
public:
    explicit FocusedCaret(juce::Component* keyFocusOwner);
    void setCaretPosition(const juce::Rectangle<int>& characterArea) override;
    bool IsBlinking() const { return mBlink.isTimerRunning(); }

private:
    static constexpr int kBlinkMs = 380;
    struct Blink final : juce::Timer
    {
        explicit Blink(FocusedCaret& caret) : mCaret(caret) {}
        void timerCallback() override;
        FocusedCaret& mCaret;
    };
    bool Shown() const;

    juce::Component* mOwner;
    Blink mBlink;
};

class BaseLookAndFeel : public juce::LookAndFeel_V3
{
public:
    /** The colour id of separator lines in popup menus (no toolkit class uses it). */
    static constexpr int PopupMenuSeparatorColourId = 0x02000500;

    /** Receives the name and colour of each "colour" child of a "lookandfeel" node. */
    using ColourCallback = std::function<void(const std::string& name, const juce::Colour& colour)>;

    explicit BaseLookAndFeel(const std::string& name);
    /** A look-and-feel that takes over the other's colours and, when it is a
        BaseLookAndFeel, its settings and popup-menu font. */
    BaseLookAndFeel(const std::string& name, juce::LookAndFeel& other);
    ~BaseLookAndFeel() override;
    BaseLookAndFeel(const BaseLookAndFeel&) = delete;
    BaseLookAndFeel& operator=(const BaseLookAndFeel&) = delete;

    /** Applies the children of a "lookandfeel" node (null does nothing) in
        document order; "colour" children go to the callback. Throws CException
        for an unknown child, setting or missing attribute. */
    virtual bool ReadLookAndFeelNode(const rapidxml::xml_node<>* node, const DeclarativeUI::SShared& shared,
                                     const ColourCallback& colourCallback);
    /** Applies a "lookandfeel" node; a "colour" child may set only the
        customisable colours, on this look-and-feel alone. */
    virtual bool InitFromXML(const rapidxml::xml_node<>* node, const DeclarativeUI::SShared& shared);

    /** The toolkit's typeface for the font, or the installed font that is the
        same face (`AFont::StandInFor`) while the font registry exists. */
    juce::Typeface::Ptr getTypefaceForFont(const juce::Font& font) override;

    /** "fontawesome-webfont.ttf", or a sans-serif font of height 15. */
    virtual juce::Font GetFontAwesomeFont();
    /** "Inter-Regular.ttf" at the height of "popupmenu-item-height". */
    virtual juce::Font GetMenuFont();
    /** The product's icon font "Quilvane.ttf", or a sans-serif font of height 15. */
    virtual juce::Font GetIconFont();
    virtual void SetPopupMenuFont(const juce::Font& font);

    /** The glow of the path, then the path stroked plainly in the colour. */
    virtual void StrokePathWithGlow(juce::Graphics& g, const juce::Path& path, juce::Colour colour, float thickness,
                                    float glowThickness);
    /** The glow of the path in the gradient, then the path stroked with it. */
    virtual void StrokePathWithGradientGlow(juce::Graphics& g, const juce::Path& path,
                                            const juce::ColourGradient& gradient, float thickness, float glowThickness);
    /** The glow of the path, then the path stroked with the stroke type. */
    virtual void StrokePathWithGlowAndType(juce::Graphics& g, const juce::Path& path, juce::Colour colour,
                                           const juce::PathStrokeType& strokeType, float glowThickness);
    /** The glow of the path, then the path filled in the colour. */
    virtual void FillPathWithGlow(juce::Graphics& g, const juce::Path& path, juce::Colour colour, float glowThickness);
    /** The halo alone: four faint strokes, the widest faintest. */
    virtual void DrawGlow(juce::Graphics& g, const juce::Path& path, juce::Colour colour, float thickness);
    /** The halo in the gradient, whose stop alphas it scales in place. */
    virtual void DrawGradientGlow(juce::Graphics& g, const juce::Path& path, juce::ColourGradient& gradient,
                                  float thickness);
    /** Sets the toolkit colour ids to the product's defaults. */
    virtual void ApplyDefaultColours();

    /** The menu font with its height multiplied by the scale becomes the
        popup-menu font. */
    void ScalePopupMenuFont(float scale);

    /** A numeric setting (0 for a name the look-and-feel does not have). */
    float GetConstant(const std::string& name) const;
    /** A textual setting (empty for a name the look-and-feel does not have). */
    std::string GetString(const std::string& name) const;
    bool UsesToolkitToggleDrawing() const { return mUseToolkitToggleDrawing; }
    const std::string& GetName() const { return mName; }

    // ---------------------------------------------------------------- toolkit drawing
    void drawScrollbarButton(juce::Graphics&, juce::ScrollBar&, int width, int height, int buttonDirection,
                             bool isScrollbarVertical, bool isMouseOver, bool isButtonDown) override;
    void drawScrollbar(juce::Graphics&, juce::ScrollBar&, int x, int y, int width, int height, bool isScrollbarVertical,
                       int thumbStartPosition, int thumbSize, bool isMouseOver, bool isMouseDown) override;
    int getMinimumScrollbarThumbSize(juce::ScrollBar&) override;
    int getDefaultScrollbarWidth() override;
    int getScrollbarButtonSize(juce::ScrollBar&) override;

    void drawButtonBackground(juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour, bool isHighlighted,
                              bool isDown) override;
    void drawButtonText(juce::Graphics&, juce::TextButton&, bool isHighlighted, bool isDown) override;
    void drawToggleButton(juce::Graphics&, juce::ToggleButton&, bool isHighlighted, bool isDown) override;
    void drawTickBox(juce::Graphics&, juce::Component&, float x, float y, float w, float h, bool ticked, bool isEnabled,
                     bool isHighlighted, bool isDown) override;

    void drawAlertBox(juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea,
                      juce::TextLayout&) override;
    int getAlertBoxWindowFlags() override;
    int getAlertWindowButtonHeight() override;
    juce::Font getAlertWindowFont() override;

    void drawTreeviewPlusMinusBox(juce::Graphics&, const juce::Rectangle<float>& area, juce::Colour colour, bool isOpen,
                                  bool isMouseOver) override;
    void drawTextEditorOutline(juce::Graphics&, int width, int height, juce::TextEditor&) override;
    /** A text field's caret that blinks only while its field has the keyboard focus (a hidden
        caret's blink would wake the message thread for nothing); the field's focus gain moves the
        caret and starts it again. */
    juce::CaretComponent* createCaretComponent(juce::Component* keyFocusOwner) override;
    void drawBubble(juce::Graphics&, juce::BubbleComponent&, const juce::Point<float>& tip,
                    const juce::Rectangle<float>& body) override;

    void drawPopupMenuBackground(juce::Graphics&, int width, int height) override;
    void drawPopupMenuItem(juce::Graphics&, const juce::Rectangle<int>& area, bool isSeparator, bool isActive,
                           bool isHighlighted, bool isTicked, bool hasSubMenu, const juce::String& text,
                           const juce::String& shortcutKeyText, const juce::Drawable* icon,
                           const juce::Colour* textColour) override;
    juce::Font getPopupMenuFont() override;
    void drawMenuBarBackground(juce::Graphics&, int width, int height, bool isMouseOverBar,
                               juce::MenuBarComponent&) override;

    void drawComboBox(juce::Graphics&, int width, int height, bool isButtonDown, int buttonX, int buttonY, int buttonW,
                      int buttonH, juce::ComboBox&) override;
    juce::Font getComboBoxFont(juce::ComboBox&) override;
    void positionComboBoxText(juce::ComboBox&, juce::Label&) override;

    void drawLinearSlider(juce::Graphics&, int x, int y, int width, int height, float sliderPos, float minSliderPos,
                          float maxSliderPos, const juce::Slider::SliderStyle, juce::Slider&) override;

    void drawCornerResizer(juce::Graphics&, int w, int h, bool isMouseOver, bool isMouseDragging) override;
    void drawResizableWindowBorder(juce::Graphics&, int w, int h, const juce::BorderSize<int>& border,
                                   juce::ResizableWindow&) override;
    void drawDocumentWindowTitleBar(juce::DocumentWindow&, juce::Graphics&, int w, int h, int titleSpaceX,
                                    int titleSpaceW, const juce::Image* icon, bool drawTitleTextOnLeft) override;
    juce::Button* createDocumentWindowButton(int buttonType) override;

    void drawTooltip(juce::Graphics&, const juce::String& text, int width, int height) override;

protected:
    /** Sets each toolkit colour id of a customisable colour's row. False when
        the name is not one of the customisable colours. */
    bool SetCustomisableColour(const std::string& name, const juce::Colour& colour);
    /** The colour ids of each customisable colour, by registry name. */
    static const std::map<std::string, std::vector<int>>& CustomisableColours();

private:
    /** A font file of the font registry, or the fallback when it throws. */
    static juce::Font LoadFont(const std::string& fileName, const juce::Font& fallback);
    void ReadIncludedFile(const rapidxml::xml_node<>* child, const DeclarativeUI::SShared& shared,
                          const ColourCallback& colourCallback);
    /** Text in the icon font, fitted into the area, in the current colour. */
    void DrawIconGlyph(juce::Graphics& g, const juce::String& glyph, const juce::Font& itemFont,
                       juce::Rectangle<int> area, juce::Justification justification);
    /** The close button's three images (normal, over, down) in the icon font, made on first use. */
    const std::array<std::unique_ptr<juce::DrawableText>, 3>& CloseButtonImages();

    bool mUseToolkitToggleDrawing = true;
    std::map<std::string, float> mConstants;
    std::map<std::string, std::string> mStrings;
    juce::Font mPopupMenuFont;
    std::string mName;
    std::array<std::unique_ptr<juce::DrawableText>, 3> mCloseButtonImages;
};

class ALookAndFeel : public BaseLookAndFeel, public CSingleton<ALookAndFeel>
{
public:
    ALookAndFeel();
    explicit ALookAndFeel(const std::string& name);
    /** Releases the colour and font registries (they come back with their
        defaults on their next use; the font registry, made with the
        look-and-feel, is not made again by the typeface lookup). */
    ~ALookAndFeel() override;

    /** Applies the GUI's "lookandfeel" node: a "colour" child may set any
        colour of the registry; afterwards the customisable colours are taken
        from the registry, also when there is no node. */
    bool InitFromXML(const rapidxml::xml_node<>* node, const DeclarativeUI::SShared& shared) override;
};
} // namespace Quilvane::JuceQuilvaneLib
