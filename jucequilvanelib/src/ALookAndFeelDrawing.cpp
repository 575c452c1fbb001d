// How BaseLookAndFeel draws the toolkit's stock controls.

#include "ALookAndFeel.h"

#include "Utils/AColour.h"

#include "LogLocation.h"

#include <algorithm>
#include <memory>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
float ClampedHeight(float height)
{
    return std::clamp(height, 0.1f, 10000.0f);
}

juce::Path Triangle(float x1, float y1, float x2, float y2, float x3, float y3)
{
    juce::Path path;
    path.addTriangle(x1, y1, x2, y2, x3, y3);
    return path;
}
} // namespace

juce::CaretComponent* BaseLookAndFeel::createCaretComponent(juce::Component* keyFocusOwner)
{
    return new FocusedCaret(keyFocusOwner);
}

// ---------------------------------------------------------------- caret

FocusedCaret::FocusedCaret(juce::Component* keyFocusOwner)
    : juce::CaretComponent(keyFocusOwner), mOwner(keyFocusOwner), mBlink(*this)
{
}

void FocusedCaret::setCaretPosition(const juce::Rectangle<int>& characterArea)
{
    setVisible(Shown());
    setBounds(characterArea.withWidth(2));
    if (mOwner == nullptr || mOwner->hasKeyboardFocus(false))
        mBlink.startTimer(kBlinkMs);
    else
        mBlink.stopTimer();
}

void FocusedCaret::Blink::timerCallback()
{
    mCaret.setVisible(mCaret.Shown() && !mCaret.isVisible());
    // The focus went without a caret move: rest until the next one.
    if (mCaret.mOwner != nullptr && !mCaret.mOwner->hasKeyboardFocus(false))
        stopTimer();
}

bool FocusedCaret::Shown() const
{
    return mOwner == nullptr ||
           (mOwner->hasKeyboardFocus(false) && !mOwner->isCurrentlyBlockedByAnotherModalComponent());
}

// ---------------------------------------------------------------- scrollbars

void BaseLookAndFeel::drawScrollbarButton(juce::Graphics& g, juce::ScrollBar& scrollbar, int width, int height,
                                          int buttonDirection, bool, bool, bool isButtonDown)
{
    const auto w = static_cast<float>(width);
    const auto h = static_cast<float>(height);
    // Corners of the arrow up, right, down and left, as fractions of the button's size.
    static constexpr float kArrows[4][6] = {{0.5f, 0.2f, 0.1f, 0.7f, 0.9f, 0.7f},
                                            {0.8f, 0.5f, 0.3f, 0.1f, 0.3f, 0.9f},
                                            {0.5f, 0.8f, 0.1f, 0.3f, 0.9f, 0.3f},
                                            {0.2f, 0.5f, 0.7f, 0.1f, 0.7f, 0.9f}};
    juce::Path arrow;
    if (buttonDirection >= 0 && buttonDirection < 4)
    {
        const float* c = kArrows[buttonDirection];
        arrow = Triangle(c[0] * w, c[1] * h, c[2] * w, c[3] * h, c[4] * w, c[5] * h);
    }
    const juce::Colour thumb = scrollbar.findColour(juce::ScrollBar::thumbColourId);
    g.setColour(isButtonDown ? thumb.contrasting(0.2f) : thumb);
    g.fillPath(arrow);
    g.setColour(juce::Colour(0x80000000));
    g.strokePath(arrow, juce::PathStrokeType(0.5f));
}

void BaseLookAndFeel::drawScrollbar(juce::Graphics& g, juce::ScrollBar& scrollbar, int x, int y, int width, int height,
                                    bool isScrollbarVertical, int thumbStartPosition, int thumbSize, bool, bool)
{
    if (thumbSize <= 0)
        return;
    const float thickness = static_cast<float>(isScrollbarVertical ? width : height);
    const float roundness = GetConstant("scrollbar-roundedcorner");
    const float indent = GetConstant("scrollbar-thumbindent") * thickness;
    const juce::Colour track = scrollbar.findColour(juce::ScrollBar::backgroundColourId);
    if (!track.isTransparent())
    {
        g.setColour(track);
        g.fillRoundedRectangle(juce::Rectangle<int>(x, y, width, height).toFloat(), 0.1f * thickness * roundness);
    }
    const float inset = 0.1f * indent;
    const auto start = static_cast<float>(thumbStartPosition);
    const auto size = static_cast<float>(thumbSize);
    const juce::Rectangle<float> thumb =
        isScrollbarVertical ? juce::Rectangle<float>(static_cast<float>(x) + inset, start + inset,
                                                     static_cast<float>(width) - 2.0f * inset, size - 2.0f * inset)
                            : juce::Rectangle<float>(start + inset, static_cast<float>(y) + inset, size - 2.0f * inset,
                                                     static_cast<float>(height) - 2.0f * inset);
    g.setColour(scrollbar.findColour(juce::ScrollBar::thumbColourId));
    g.fillRoundedRectangle(thumb, (thickness - 2.0f * inset) * 0.1f * roundness);
}

int BaseLookAndFeel::getMinimumScrollbarThumbSize(juce::ScrollBar& scrollbar)
{
    return std::min(scrollbar.getHeight(), 2 * scrollbar.getWidth());
}

int BaseLookAndFeel::getDefaultScrollbarWidth()
{
    return 5;
}

int BaseLookAndFeel::getScrollbarButtonSize(juce::ScrollBar& scrollbar)
{
    return (scrollbar.isVertical() ? scrollbar.getWidth() : scrollbar.getHeight()) + 2;
}

// ---------------------------------------------------------------- buttons

void BaseLookAndFeel::drawButtonBackground(juce::Graphics& g, juce::Button& button, const juce::Colour&,
                                           bool isHighlighted, bool)
{
    const juce::Rectangle<float> bounds = button.getLocalBounds().toFloat();
    g.setColour(juce::Colour(isHighlighted ? 0xFF111116 : 0xFF1B1B20));
    g.fillRoundedRectangle(bounds.reduced(1.0f), 2.0f);
    if (isHighlighted)
    {
        g.setColour(juce::Colour(0xFF00BCFA));
        g.drawRoundedRectangle(bounds, 1.0f, 1.0f);
    }
    g.setColour(juce::Colour(0xFF000000));
}

void BaseLookAndFeel::drawButtonText(juce::Graphics& g, juce::TextButton& button, bool, bool isDown)
{
    if (!button.isEnabled())
        g.setColour(juce::Colour(0xFF808080));
    else
        g.setColour(button.findColour(isDown ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId));
    g.setFont(getTextButtonFont(button, button.getHeight()));
    g.drawFittedText(button.getButtonText(), 4, 4, button.getWidth() - 8, button.getHeight() - 8,
                     juce::Justification::centred, 1);
}

void BaseLookAndFeel::drawToggleButton(juce::Graphics& g, juce::ToggleButton& button, bool isHighlighted, bool isDown)
{
    if (mUseToolkitToggleDrawing)
    {
        juce::LookAndFeel_V2::drawToggleButton(g, button, isHighlighted, isDown);
        return;
    }
    const int side = std::min(button.getHeight(), 20);
    const auto s = static_cast<float>(side);
    drawTickBox(g, button, 0.0f, 0.0f, s, s, button.getToggleState(), button.isEnabled(), isHighlighted, isDown);
    g.setColour(juce::Colours::white);
    if (!button.isEnabled())
        g.setOpacity(0.5f);
    g.drawFittedText(button.getButtonText(), side + 8, 0, button.getWidth() - side - 10, button.getHeight(),
                     juce::Justification::centredLeft, 1);
}

void BaseLookAndFeel::drawTickBox(juce::Graphics& g, juce::Component& component, float x, float y, float w, float h,
                                  bool ticked, bool isEnabled, bool isHighlighted, bool isDown)
{
    if (mUseToolkitToggleDrawing)
    {
        juce::LookAndFeel_V2::drawTickBox(g, component, x, y, w, h, ticked, isEnabled, isHighlighted, isDown);
        return;
    }
    g.setColour(juce::Colour(0xFF2A2A2A));
    g.fillRoundedRectangle(x, y, w, h, 5.0f);
    if (!ticked)
        return;
    const juce::Path tick = getTickShape(1.0f);
    const juce::Rectangle<float> shape = tick.getBounds();
    const float ratio = shape.getHeight() / shape.getWidth();
    const juce::Rectangle<float> box = ratio > 11.0f / 13.0f ? juce::Rectangle<float>(11.0f / ratio, 11.0f)
                                                             : juce::Rectangle<float>(13.0f, 13.0f * ratio);
    const juce::Rectangle<float> target = box.withCentre({x + w / 2.0f - 0.5f, y + h / 2.0f + 0.5f});
    g.setColour(AColour::GetInstance()->GetColour("flint-blue"));
    g.fillPath(tick, tick.getTransformToScaleToFit(target, true));
}

// ---------------------------------------------------------------- alert windows

void BaseLookAndFeel::drawAlertBox(juce::Graphics& g, juce::AlertWindow& window, const juce::Rectangle<int>& textArea,
                                   juce::TextLayout& layout)
{
    juce::LookAndFeel_V2::drawAlertBox(g, window, textArea, layout);
}

int BaseLookAndFeel::getAlertBoxWindowFlags()
{
    return juce::ComponentPeer::windowHasDropShadow | juce::ComponentPeer::windowIsSemiTransparent;
}

int BaseLookAndFeel::getAlertWindowButtonHeight()
{
    return 20;
}

juce::Font BaseLookAndFeel::getAlertWindowFont()
{
    return juce::Font(12.0f);
}

// ---------------------------------------------------------------- tree views, text editors, bubbles

void BaseLookAndFeel::drawTreeviewPlusMinusBox(juce::Graphics& g, const juce::Rectangle<float>& area,
                                               juce::Colour colour, bool isOpen, bool)
{
    const int x = static_cast<int>(area.getX());
    const int y = static_cast<int>(area.getY());
    const int w = static_cast<int>(area.getWidth());
    const int h = static_cast<int>(area.getHeight());
    g.setColour(colour);
    g.drawRoundedRectangle(area.getX(), static_cast<float>(y + (h - w) / 2), static_cast<float>(w),
                           static_cast<float>(h), 5.0f, 1.0f);
    g.fillRect(x + w / 2 - 4, y + h / 2 - 1, 8, 2);
    if (!isOpen)
        g.fillRect(x + w / 2 - 1, y + h / 2 - 4, 2, 8);
}

void BaseLookAndFeel::drawTextEditorOutline(juce::Graphics& g, int width, int height, juce::TextEditor& editor)
{
    if (!editor.isEnabled())
        return;
    const bool focused = editor.hasKeyboardFocus(true) && !editor.isReadOnly();
    const juce::Colour outline =
        editor.findColour(focused ? juce::TextEditor::focusedOutlineColourId : juce::TextEditor::outlineColourId);
    juce::Colour shadow = editor.findColour(juce::TextEditor::shadowColourId);
    if (focused)
        shadow = shadow.withMultipliedAlpha(0.75f);
    g.setColour(outline);
    g.drawRect(0, 0, width, height, 1);
    g.setOpacity(1.0f);
    drawBevel(g, 0, 0, width, height + 2, 3, shadow, shadow, true, true);
}

void BaseLookAndFeel::drawBubble(juce::Graphics& g, juce::BubbleComponent&, const juce::Point<float>& tip,
                                 const juce::Rectangle<float>& body)
{
    juce::Path bubble;
    const float arrowBase = std::min({0.3f * body.getWidth(), 15.0f, 0.3f * body.getHeight()});
    bubble.addBubble(body.reduced(2.0f), body, tip, 5.0f, arrowBase);
    g.setColour(juce::Colours::white);
    g.fillPath(bubble);
    g.setColour(juce::Colour(0xFF969696));
    g.strokePath(bubble, juce::PathStrokeType(1.33f));
}

// ---------------------------------------------------------------- popup menus

void BaseLookAndFeel::drawPopupMenuBackground(juce::Graphics& g, int, int)
{
    g.fillAll(findColour(juce::PopupMenu::backgroundColourId));
}

void BaseLookAndFeel::DrawIconGlyph(juce::Graphics& g, const juce::String& glyph, const juce::Font& itemFont,
                                    juce::Rectangle<int> area, juce::Justification justification)
{
    g.setFont(GetIconFont().withHeight(itemFont.getHeight()));
    g.drawFittedText(glyph, area, justification, 1);
    g.setFont(itemFont);
}

void BaseLookAndFeel::drawPopupMenuItem(juce::Graphics& g, const juce::Rectangle<int>& area, bool isSeparator,
                                        bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                        const juce::String& text, const juce::String& shortcutKeyText,
                                        const juce::Drawable* icon, const juce::Colour* textColour)
{
    const int x = area.getX(), y = area.getY(), w = area.getWidth(), h = area.getHeight();
    if (isSeparator)
    {
        const int m = static_cast<int>(0.1 * w);
        const int n = static_cast<int>(0.1 * h);
        g.setColour(findColour(PopupMenuSeparatorColourId));
        g.fillRect(x + m, y + h / 2, std::max(0, w - 2 * m), std::max(1, n));
        return;
    }
    const juce::Colour itemText = textColour != nullptr ? *textColour : findColour(juce::PopupMenu::textColourId);
    const int w2 = std::max(0, w - 2);
    const int h2 = std::max(0, h - 2);
    juce::Colour colour = itemText;
    if (isHighlighted)
    {
        const int i = static_cast<int>(0.015 * w);
        const juce::Rectangle<int> highlight(x + 1 + i, y + 1, std::max(0, w2 - 2 * i), h2);
        g.setColour(findColour(juce::PopupMenu::highlightedBackgroundColourId));
        const float corner = GetConstant("popupmenu-rounded-corner-size");
        if (corner <= 0.0f)
            g.fillRect(highlight);
        else
            g.fillRoundedRectangle(highlight.toFloat(), corner * static_cast<float>(h2));
        colour = findColour(juce::PopupMenu::highlightedTextColourId);
    }
    // An inactive item's text, icon and marks are drawn faint; its highlight is not.
    if (!isActive)
        g.beginTransparencyLayer(0.3f);

    juce::Font font = getPopupMenuFont();
    font.setHeight(ClampedHeight(static_cast<float>(h) * 0.714286f));
    g.setFont(font);
    g.setColour(colour);

    const int u = std::min(w2, 5 * h2 / 4);
    const int t = h2 / 4;
    const juce::Rectangle<int> iconArea(x + 1 + t, y + 1 + t, std::max(0, u - 2 * t), std::max(0, h2 - 2 * t));
    const int textX = x + 1 + u;
    int textWidth = w2 - u;

    if (icon != nullptr)
    {
        std::unique_ptr<juce::Drawable> copy = icon->createCopy();
        if (auto* glyph = dynamic_cast<juce::DrawableText*>(copy.get()))
        {
            const int side = iconArea.getWidth();
            const juce::Rectangle<float> square(static_cast<float>(iconArea.getX()),
                                                static_cast<float>(iconArea.getCentreY() - side / 2),
                                                static_cast<float>(side), static_cast<float>(side));
            glyph->setColour(colour);
            glyph->setBoundingBox(juce::Parallelogram<float>(square));
            glyph->setFontHeight(static_cast<float>(side));
            glyph->drawWithin(g, square, juce::RectanglePlacement::centred, 1.0f);
        }
        else
        {
            copy->replaceColour(juce::Colours::black, colour);
            copy->drawWithin(g, iconArea.toFloat(),
                             juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize, 1.0f);
        }
        g.setColour(colour);
    }
    else if (isTicked)
    {
        const std::string tickIcon = GetString("popupmenu-tick-icon");
        if (!tickIcon.empty())
        {
            DrawIconGlyph(g, juce::String::fromUTF8(tickIcon.c_str()), font, iconArea,
                          juce::Justification::centredLeft);
        }
        else
        {
            const juce::Path tick = getTickShape(1.0f);
            g.fillPath(tick, tick.getTransformToScaleToFit(iconArea.toFloat(), true));
        }
    }

    if (hasSubMenu)
    {
        const std::string subMenuIcon = GetString("popupmenu-submenu-icon");
        if (!subMenuIcon.empty())
        {
            const int width = std::max(0, juce::roundToInt(0.97f * static_cast<float>(textWidth)));
            DrawIconGlyph(g, juce::String::fromUTF8(subMenuIcon.c_str()), font, {textX, y + 1, width, h2},
                          juce::Justification::centredRight);
        }
        else
        {
            const float ascent = getPopupMenuFont().getAscent();
            const int arrowWidth = std::min(textWidth, static_cast<int>(0.6f * ascent));
            const auto left = static_cast<float>(x + 1 + w2 - arrowWidth);
            const float centreY = static_cast<float>(y + 1) + static_cast<float>(h2) / 2.0f;
            g.fillPath(
                Triangle(left, centreY - 0.3f * ascent, left, centreY + 0.3f * ascent, left + 0.36f * ascent, centreY));
            textWidth -= arrowWidth;
        }
    }

    const juce::Rectangle<int> textArea(textX, y + 1, textWidth - std::min(3, textWidth), h2);
    g.drawFittedText(text, textArea, juce::Justification::centredLeft, 1);
    if (shortcutKeyText.isNotEmpty())
    {
        juce::Font shortcutFont = font;
        shortcutFont.setHeight(ClampedHeight(font.getHeight() * 0.75f));
        shortcutFont.setHorizontalScale(0.95f);
        g.setFont(shortcutFont);
        g.drawText(shortcutKeyText, textArea, juce::Justification::centredRight, true);
    }
    if (!isActive)
        g.endTransparencyLayer();
}

juce::Font BaseLookAndFeel::getPopupMenuFont()
{
    return mPopupMenuFont;
}

void BaseLookAndFeel::drawMenuBarBackground(juce::Graphics& g, int, int, bool, juce::MenuBarComponent&)
{
    g.fillAll(juce::Colour(0xFF1C1C1C));
}

// ---------------------------------------------------------------- combo boxes and sliders

void BaseLookAndFeel::drawComboBox(juce::Graphics& g, int width, int height, bool, int, int buttonY, int, int buttonH,
                                   juce::ComboBox& box)
{
    const float padding = GetConstant("combo-txt-padding");
    g.setColour(box.findColour(juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle(padding, padding, static_cast<float>(width) - 2.0f * padding,
                           static_cast<float>(height) - 2.0f * padding, GetConstant("combo-roundedcorner"));
    if (!box.isEnabled())
        return;
    const auto H = static_cast<float>(buttonH);
    const auto Y = static_cast<float>(buttonY);
    g.setColour(box.findColour(juce::ComboBox::arrowColourId));
    g.fillPath(Triangle(0.5f * H, Y + 0.75f * H, 0.7f * H, Y + 0.55f * H, 0.3f * H, Y + 0.55f * H));
    if (GetConstant("combo-two-triangles") != 0.0f)
        g.fillPath(Triangle(0.5f * H, Y + 0.25f * H, 0.7f * H, Y + 0.45f * H, 0.3f * H, Y + 0.45f * H));
}

juce::Font BaseLookAndFeel::getComboBoxFont(juce::ComboBox& box)
{
    return juce::Font(std::clamp(0.85f * static_cast<float>(box.getHeight()), 0.1f, 17.0f));
}

void BaseLookAndFeel::positionComboBoxText(juce::ComboBox& box, juce::Label& label)
{
    label.setBounds(15, 1, box.getWidth() - 15, box.getHeight() - 2);
    label.setFont(getComboBoxFont(box));
}

void BaseLookAndFeel::drawLinearSlider(juce::Graphics& g, int x, int y, int width, int height, float sliderPos,
                                       float minSliderPos, float maxSliderPos, const juce::Slider::SliderStyle style,
                                       juce::Slider& slider)
{
    if (style == juce::Slider::LinearBar)
    {
        g.setColour(slider.findColour(juce::Slider::thumbColourId));
        g.fillRect(x, y, static_cast<int>(sliderPos) - x, height);
        return;
    }
    juce::LookAndFeel_V2::drawLinearSlider(g, x, y, width, height, sliderPos, minSliderPos, maxSliderPos, style,
                                           slider);
}

// ---------------------------------------------------------------- windows

void BaseLookAndFeel::drawCornerResizer(juce::Graphics& g, int w, int h, bool, bool)
{
    static constexpr std::pair<int, juce::uint32> kLines[] = {{4, 0xFF555555}, {5, 0xFFD3D3D3},  {8, 0xFF555555},
                                                              {9, 0xFFD3D3D3}, {12, 0xFF555555}, {13, 0xFFD3D3D3}};
    for (const auto& [k, argb] : kLines)
    {
        g.setColour(juce::Colour(argb));
        g.drawLine(static_cast<float>(w - k), static_cast<float>(h - 2), static_cast<float>(w - 2),
                   static_cast<float>(h - k), 1.0f);
    }
}

void BaseLookAndFeel::drawResizableWindowBorder(juce::Graphics&, int, int, const juce::BorderSize<int>&,
                                                juce::ResizableWindow&)
{
}

void BaseLookAndFeel::drawDocumentWindowTitleBar(juce::DocumentWindow& window, juce::Graphics& g, int w, int h,
                                                 int titleSpaceX, int titleSpaceW, const juce::Image* icon, bool)
{
    g.setColour(juce::Colour(0xFF111015));
    g.fillRect(0, 0, w, h);
    g.setFont(getAlertWindowFont().withHeight(20.0f));
    const juce::Button* close = window.getCloseButton();
    const int closeWidth = close != nullptr ? close->getWidth() : 0;
    int textX = titleSpaceX + closeWidth;
    int textWidth = titleSpaceW - closeWidth;
    if (icon != nullptr && icon->isValid() && icon->getHeight() > 0)
    {
        const int iconWidth = icon->getWidth() * 20 / icon->getHeight();
        g.setOpacity(window.isActiveWindow() ? 1.0f : 0.6f);
        g.drawImageWithin(*icon, titleSpaceX, (h - 20) / 2, iconWidth + 4, 20, juce::RectanglePlacement::centred,
                          false);
        textX += iconWidth + 4 + titleSpaceX;
        textWidth -= iconWidth + 4 + titleSpaceX;
    }
    g.setFont(GetMenuFont().boldened().withHeight(15.0f));
    g.setColour(juce::Colours::white);
    g.drawText(window.getName(), textX, (h - 20) / 2, textWidth, 20, juce::Justification::centredLeft, true);
}

juce::Button* BaseLookAndFeel::createDocumentWindowButton(int buttonType)
{
    if (buttonType != juce::DocumentWindow::closeButton)
        return juce::LookAndFeel_V3::createDocumentWindowButton(buttonType);
    auto* button = new juce::DrawableButton("Close", juce::DrawableButton::ImageFitted);
    const std::array<std::unique_ptr<juce::DrawableText>, 3>& images = CloseButtonImages();
    button->setImages(images[0].get(), images[1].get(), images[2].get());
    return button;
}

void BaseLookAndFeel::drawTooltip(juce::Graphics&, const juce::String&, int, int)
{
    QUILVANE_LOG_AT("gui", CLog::kError, "drawTooltip", "A reactiver si c'est necessaire");
}
} // namespace Quilvane::JuceQuilvaneLib
