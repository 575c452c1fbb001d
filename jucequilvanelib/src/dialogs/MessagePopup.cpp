#include "dialogs/MessagePopup.h"

#include "DeclarativeUI/WidgetFactory.h"
#include "Utils/AFont.h"
#include "widgets/buttons/Button.h"
#include "widgets/text/PopupControls.h"

#include <algorithm>
#include <functional>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr int kPadding = 16;
constexpr int kTitleHeight = 26;
constexpr float kIconHeight = 20.0f;
constexpr const char* kIconFont = "Quilvane.ttf";
constexpr int kButtonHeight = 28;
constexpr int kButtonWidth = 96;
constexpr int kGap = 10;
constexpr int kMaxBoxWidth = 480;
constexpr int kMinBoxWidth = 160;
const juce::Colour kBoxFill(0xFF2B2B2B);
const juce::Colour kBoxOutline(0xFF8A8A8A);
const juce::Colour kButtonFill(0xFF4A5562);
const juce::Colour kButtonHover(0xFF5C7FA3);
/** The message's font (its height is measured in the same size); made when
    used, never while the program starts. */
juce::Font MessageFont()
{
    return juce::Font(14.0f);
}

/** A text part of the popup's own: draws its text wrapped in its font. */
class PopupText : public DeclarativeUI::SmartComponent
{
public:
    PopupText(const std::string& name, juce::Font font, juce::Justification justification)
        : PopupText(name, std::function<juce::Font()>([font] { return font; }), justification)
    {
    }
    /** A text in a font loaded when it is first drawn. */
    PopupText(const std::string& name, std::function<juce::Font()> font, juce::Justification justification)
        : SmartComponent(name), mFont(juce::Font(1.0f)), mLoadFont(std::move(font)), mJustification(justification)
    {
        // Clicks on the texts count as clicks inside the box.
        setInterceptsMouseClicks(false, false);
    }

    void paint(juce::Graphics& g) override
    {
        if (mLoadFont)
        {
            mFont = mLoadFont();
            mLoadFont = nullptr;
        }
        g.setColour(juce::Colours::white);
        g.setFont(mFont);
        g.drawFittedText(juce::String::fromUTF8(GetText().c_str()), getLocalBounds(), mJustification, 100, 1.0f);
    }

private:
    juce::Font mFont;
    std::function<juce::Font()> mLoadFont;
    juce::Justification mJustification;
};
} // namespace

MessagePopup::MessagePopup(const std::string& name) : TopLevelMessagePopup(name, kDarkeningParent | kCenterOnOpening)
{
    // Shown, the popup takes the keyboard: Return and Escape answer it.
    setWantsKeyboardFocus(true);
}

MessagePopup::~MessagePopup() = default;

void MessagePopup::MakeOwnParts()
{
    mOwnParts = true;
    const std::string name = GetName();
    const auto adopt = [this](std::unique_ptr<DeclarativeUI::SmartComponent> part) {
        DeclarativeUI::SmartComponent* raw = part.get();
        addAndMakeVisible(raw);
        AdoptChild(std::move(part));
        AddChildEntry(raw);
    };
    adopt(std::make_unique<PopupText>(name + " Title", juce::Font(17.0f, juce::Font::bold),
                                      juce::Justification::centredLeft));
    adopt(std::make_unique<PopupText>(name + " Message", MessageFont(), juce::Justification::topLeft));
    // The title's icon (a glyph of the product's icon font) at the title row's right end.
    adopt(std::make_unique<PopupText>(name + " Title Icon", std::function<juce::Font()>([] {
                                          return AFont::GetInstance()->LoadTypeface(kIconFont).withHeight(kIconHeight);
                                      }),
                                      juce::Justification::centred));
    // The buttons are drawn and take clicks only where they have a background.
    for (int index = 1; index <= kButtonCount; ++index)
    {
        auto button = std::make_unique<Button>(name + " Buttons " + std::to_string(index), false);
        button->SetBackgroundColour(kButtonFill);
        button->SetHoverColour(kButtonHover);
        button->SetTextColour(juce::Colours::white);
        button->SetFont(MessageFont());
        adopt(std::move(button));
    }
}

int MessagePopup::FirstVisibleButton(bool last) const
{
    for (int step = 0; step < kButtonCount; ++step)
    {
        const int index = last ? kButtonCount - 1 - step : step;
        if (IsButtonVisible(index))
            return index;
    }
    return -1;
}

bool MessagePopup::keyPressed(const juce::KeyPress& key)
{
    if (!IsShowing() || key.getModifiers().isAnyModifierKeyDown())
        return TopLevelMessagePopup::keyPressed(key);
    const int code = key.getKeyCode();
    if (code != juce::KeyPress::returnKey && code != juce::KeyPress::escapeKey)
        return TopLevelMessagePopup::keyPressed(key);
    // Return is the first button's click (the popup's answer: "Ok"); Escape
    // the last one's (its "Cancel", the only one of a box with one button).
    // A box without a shown button closes.
    const int index = FirstVisibleButton(code == juce::KeyPress::escapeKey);
    if (index < 0)
    {
        Hide();
        return true;
    }
    DeclarativeUI::RunGuarded("MessagePopup button", [this, index] { OnButtonClicked(index); });
    return true;
}

void MessagePopup::UpdateAfterChildrenLoading()
{
    ATopLevelComponent::UpdateAfterChildrenLoading();
    const std::string name = GetName();
    if (FindChildQuietly(name + " Title", true) == nullptr && FindChildQuietly(name + " Message", true) == nullptr)
        MakeOwnParts();
    InitComponents();
    LayoutBox();
}

void MessagePopup::Show()
{
    LayoutBox();
    ATopLevelComponent::Show();
    repaint();
}

void MessagePopup::LayoutChildren()
{
    if (IsResizingToMessage())
        return;
    if (mOwnParts)
    {
        LayoutBox();
        if (isShowing())
            ATopLevelComponent::Show();
        else
            UpdateReferencePosition();
    }
    else
    {
        TopLevelMessagePopup::LayoutChildren();
        return;
    }
    StoreHeightBesidesMessage();
}

void MessagePopup::OnClick(DeclarativeUI::SmartComponent* component)
{
    if (component == &GetTransparentPanel())
    {
        OnOutsideClicked();
        return;
    }
    TopLevelMessagePopup::OnClick(component);
}

void MessagePopup::UpdateContent()
{
    if (!mOwnParts)
        return;
    LayoutBox();
    repaint();
}

void MessagePopup::LayoutBox()
{
    if (!mOwnParts)
        return;
    const juce::Component* parent = getParentComponent();
    const int areaWidth = parent != nullptr ? parent->getWidth() : getWidth();
    const int boxWidth = std::clamp(areaWidth - 2 * kPadding, kMinBoxWidth, kMaxBoxWidth);
    const int textWidth = boxWidth - 2 * kPadding;
    const int messageHeight = MessageHeight(GetMessageText(), textWidth);
    const int boxHeight =
        kPadding + kTitleHeight + kGap + messageHeight + (messageHeight > 0 ? kGap : 0) + kButtonHeight + kPadding;
    setSize(boxWidth, boxHeight);

    auto inner = getLocalBounds().reduced(kPadding);
    auto titleRow = inner.removeFromTop(kTitleHeight);
    if (DeclarativeUI::SmartComponent* icon = GetTitleIconComponent())
        icon->setBounds(titleRow.removeFromRight(kTitleHeight));
    GetTitleComponent()->setBounds(titleRow);
    inner.removeFromTop(kGap);
    GetMessageComponent()->setBounds(inner.removeFromTop(messageHeight));
    GetMessageComponent()->setVisible(messageHeight > 0);
    // The visible buttons sit in one row at the right, in index order.
    auto row = inner.removeFromBottom(kButtonHeight);
    for (int index = kButtonCount - 1; index >= 0; --index)
    {
        Button& button = GetButton(index);
        if (!IsButtonVisible(index))
            continue;
        button.setBounds(row.removeFromRight(kButtonWidth));
        row.removeFromRight(kGap);
    }
    UpdateReferencePosition();
}

void MessagePopup::paint(juce::Graphics& g)
{
    if (!mOwnParts)
        return;
    g.fillAll(kBoxFill);
    g.setColour(kBoxOutline);
    g.drawRect(getLocalBounds(), 1);
}

void RegisterPopupWidgets(DeclarativeUI::WidgetRegistry& registry)
{
    registry.Register("message-popup", {DeclarativeUI::WidgetRegistry::Adapt(&CreateMessagePopup<MessagePopup>)});
}
} // namespace Quilvane::JuceQuilvaneLib
