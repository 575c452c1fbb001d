#include "widgets/text/PopupControls.h"

#include "DeclarativeUI/BuilderServices.h"
#include "DeclarativeUI/GuardedCall.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "Preset/IPresetManager.h"
#include "Preset/PresetMenuSource.h"
#include "Utils/XMLUtils.h"
#include "widgets/buttons/common/ButtonBase.h"

#include "CException.h"

#include <algorithm>
#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib
{
const char* const kPresetTextCharacters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";
const char* const kPresetTextExtraCharacters = "+,;:!?=<>#/\\\"";

namespace
{
constexpr std::int32_t kProductInstrument = 101;

bool Contains(const std::string& text, const char* part)
{
    return text.find(part) != std::string::npos;
}
} // namespace

// ---------------------------------------------------------------- BrowserCombobox

BrowserCombobox::BrowserCombobox(const std::string& name, IPresetManager* manager, bool fixedButtonWidth)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mManager(manager),
      mFixedButtonWidth(fixedButtonWidth)
{
    if (manager != nullptr && manager->GetBrowserController() == nullptr)
        throw std::runtime_error(kNoBrowserControllerText);
    RegisterSignal("TextIsEditable", DeclarativeUI::e_void_int, &mTextIsEditable);
    RegisterSlot("SetEllipsis", DeclarativeUI::e_void_void,
                 DeclarativeUI::SlotFunction<void()>([this] { SetEllipsis(true); }));
    RegisterSlot("SetNoEllipsis", DeclarativeUI::e_void_void,
                 DeclarativeUI::SlotFunction<void()>([this] { SetEllipsis(false); }));
}

BrowserCombobox::~BrowserCombobox()
{
    if (mTextBox != nullptr)
        mTextBox->RemoveListener(this);
    if (mButton != nullptr)
        mButton->RemoveListener(this);
}

std::unique_ptr<DeclarativeUI::SmartComponent> BrowserCombobox::Create(const rapidxml::xml_node<>* element,
                                                                       const std::string& name,
                                                                       DeclarativeUI::IUIPresetManager* presets,
                                                                       DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_node<>* style =
        element != nullptr
            ? DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"))
            : nullptr;
    const bool fixed = XMLUtils::GetBoolAttribute("fixed-button-w", element, style, shared, false);
    const rapidxml::xml_attribute<>* itemType = XMLUtils::FindAttributeWithFallback("item-type", element, style);
    if (itemType == nullptr)
        throw CException("Required attribute item-type not found in node " + name,
                         "jucequilvanelib/src/PresetBrowser/BrowserCombobox", 325);
    auto combobox = std::make_unique<BrowserCombobox>(name, dynamic_cast<IPresetManager*>(presets), fixed);
    const std::string value = itemType->value();
    combobox->mItemType = value == "Types" ? kTypes : value == "Packs" ? kPacks : kNone;
    return combobox;
}

void BrowserCombobox::UpdateAfterChildrenLoading()
{
    for (const ChildEntry& entry : mChildEntries)
    {
        auto* smart = dynamic_cast<DeclarativeUI::SmartComponent*>(entry.mComponent);
        const std::string name = smart != nullptr ? smart->GetName() : std::string();
        if (Contains(name, "text"))
        {
            mTextBox = dynamic_cast<TextBox*>(entry.mComponent);
            if (mTextBox == nullptr)
                throw CException("[BrowserCombobox] Missing mandatory component <textbox> in BrowserCombobox",
                                 "jucequilvanelib/src/PresetBrowser/BrowserCombobox", 48);
        }
        else if (Contains(name, "button"))
        {
            mButton = dynamic_cast<ButtonBase*>(entry.mComponent);
            if (mButton == nullptr)
                throw CException(
                    "[BrowserCombobox] Missing mandatory component <button> or <ibutton> in BrowserCombobox",
                    "jucequilvanelib/src/PresetBrowser/BrowserCombobox", 58);
        }
    }
    // Children named otherwise: the first text box and the first button.
    for (const ChildEntry& entry : mChildEntries)
    {
        if (mTextBox == nullptr)
            mTextBox = dynamic_cast<TextBox*>(entry.mComponent);
        if (mButton == nullptr)
            mButton = dynamic_cast<ButtonBase*>(entry.mComponent);
    }
    if (mTextBox == nullptr)
        throw CException("[BrowserCombobox] Missing mandatory component <textbox> in BrowserCombobox",
                         "jucequilvanelib/src/PresetBrowser/BrowserCombobox", 48);
    if (mButton == nullptr)
        throw CException("[BrowserCombobox] Missing mandatory component <button> or <ibutton> in BrowserCombobox",
                         "jucequilvanelib/src/PresetBrowser/BrowserCombobox", 58);
    mTextBox->SetInputRestriction(0, kPresetTextCharacters);
    mTextBox->SetFocusEditorOnEditingState(false);
    mTextBox->setEnabled(true);
    mTextBox->AddListener(this);
    mButton->AddListener(this);
}

void BrowserCombobox::SetText(std::string_view text)
{
    if (mTextBox == nullptr)
    {
        SmartComponent::SetText(text);
        return;
    }
    mTextBox->SetText(text);
    mTextBox->setBounds(mTextBox->getBounds());
}

std::string BrowserCombobox::GetText() const
{
    return mTextBox != nullptr ? mTextBox->GetText() : SmartComponent::GetText();
}

void BrowserCombobox::RefreshItems()
{
    if (mItemType == kNone || mManager == nullptr)
        return;
    IPresetMenuSource& source = PresetMenuSourceOf(*mManager);
    if (mItemType == kPacks)
        mItems = mManager->IsSoundDesignMode() ? source.Lists().GetPackNamesForInstrument(2, 2, kProductInstrument)
                                               : source.Lists().GetBankNames(1);
    else
        mItems = source.Lists().GetSoundTypeNames();
}

juce::PopupMenu BrowserCombobox::BuildMenu()
{
    RefreshItems();
    juce::PopupMenu menu;
    menu.setLookAndFeel(&getLookAndFeel());
    if (mItemType != kTypes)
    {
        const std::string current = GetText();
        int id = 1;
        for (const std::string& item : mItems)
            menu.addItem(id++, juce::String::fromUTF8(item.c_str()), true, item == current);
        return menu;
    }
    mSubtypes.clear();
    std::vector<juce::PopupMenu> subMenus;
    int id = 1;
    for (const std::string& type : mItems)
    {
        juce::PopupMenu sub;
        const std::vector<std::string> subtypes =
            mManager != nullptr ? PresetMenuSourceOf(*mManager).Lists().GetSubtypeNames(type, kProductInstrument)
                                : std::vector<std::string>();
        for (const std::string& subtype : subtypes)
        {
            sub.addItem(id++, juce::String::fromUTF8(subtype.c_str()));
            mSubtypes.push_back(subtype);
        }
        subMenus.push_back(std::move(sub));
    }
    const int total = static_cast<int>(mSubtypes.size());
    for (std::size_t i = 0; i < subMenus.size(); ++i)
    {
        subMenus[i].addItem(total + static_cast<int>(i) + 1, kNewSubtypeItem);
        menu.addSubMenu(juce::String::fromUTF8(mItems[i].c_str()), subMenus[i]);
    }
    return menu;
}

void BrowserCombobox::ApplyMenuResult(int result)
{
    if (result <= 0)
        return;
    if (mItemType != kTypes)
    {
        if (result > static_cast<int>(mItems.size()))
            return;
        mSelectedIndex = result - 1;
        CommitChoice(mItems[static_cast<std::size_t>(mSelectedIndex)]);
        return;
    }
    const int total = static_cast<int>(mSubtypes.size());
    if (result <= total)
    {
        // The type is the first whose running count of subtypes reaches the result.
        int running = 0;
        for (const std::string& type : mItems)
        {
            running += static_cast<int>(
                mManager != nullptr
                    ? PresetMenuSourceOf(*mManager).Lists().GetSubtypeNames(type, kProductInstrument).size()
                    : 0);
            if (running >= result)
            {
                mCurrentType = type;
                break;
            }
        }
        mNewEntry = false;
        CommitChoice(mSubtypes[static_cast<std::size_t>(result - 1)]);
        return;
    }
    const int typeIndex = result - total - 1;
    if (typeIndex < static_cast<int>(mItems.size()))
        StartNewSubtype(mItems[static_cast<std::size_t>(typeIndex)]);
}

void BrowserCombobox::CommitChoice(const std::string& text)
{
    if (mTextBox == nullptr)
        return;
    mTextBox->SetText(text);
    mTextBox->SetEditorText(juce::String::fromUTF8(text.c_str()));
    OnTextEditingEnded(mTextBox, true);
}

void BrowserCombobox::StartNewSubtype(const std::string& type)
{
    mPreviousType = mCurrentType;
    mCurrentType = type;
    if (mTextBox != nullptr)
    {
        mTextBox->SetText("");
        mTextBox->SetEditorEnabled(true);
        mTextBox->SetEditable(true);
        EmitTextEditable(true);
        mTextBox->SetEditingState(true);
        mTextBox->StartEditing();
    }
    mNewEntry = true;
}

void BrowserCombobox::OpenMenu()
{
    juce::PopupMenu menu = BuildMenu();
    juce::Component::SafePointer<BrowserCombobox> self(this);
    menu.showMenuAsync(
        juce::PopupMenu::Options().withTargetComponent(this).withMinimumWidth(getWidth()).withMaximumNumColumns(1),
        [self](int result) {
            if (self != nullptr)
                DeclarativeUI::RunGuarded("BrowserCombobox menu", [&self, result] { self->ApplyMenuResult(result); });
        });
}

void BrowserCombobox::EndTextEntry()
{
    if (mTextBox != nullptr)
    {
        mTextBox->CommitEditorText();
        mTextBox->SetEditingState(false);
        mTextBox->SetEditorEnabled(false);
        mTextBox->SetEditable(false);
        mTextBox->enablementChanged();
    }
    EmitTextEditable(false);
}

void BrowserCombobox::EmitTextEditable(bool editable)
{
    mTextIsEditable(editable ? 1 : 0);
}

bool BrowserCombobox::keyPressed(const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::downKey && key.getModifiers() == juce::ModifierKeys())
    {
        DeclarativeUI::RunGuarded("BrowserCombobox menu", [this] { OpenMenu(); });
        return true;
    }
    return SmartComponent::keyPressed(key);
}

void BrowserCombobox::focusGained(FocusChangeType cause)
{
    (void)cause;
    if (mTextBox != nullptr)
    {
        mTextBox->StartEditing();
    }
    for (ISmartComponentListener* listener : std::set<ISmartComponentListener*>(GetListeners()))
        listener->OnFocusGained(this);
}

void BrowserCombobox::focusLost(FocusChangeType cause)
{
    (void)cause;
    if (mTextBox != nullptr)
    {
        juce::Component* focused = juce::Component::getCurrentlyFocusedComponent();
        // Focus still in the editor: typing goes on; elsewhere the typed text is kept.
        if (focused != nullptr && mTextBox->IsEditorFocused())
            mTextBox->GetEditor().moveCaretToEnd(false);
        else
        {
            mTextBox->CommitEditorText();
            mTextBox->SetEditingState(false);
        }
    }
}

void BrowserCombobox::MakeRoomForButton(bool room)
{
    if (mTextBox == nullptr)
        return;
    const int height = getHeight();
    auto bounds = mTextBox->getBounds();
    mTextBox->setBounds(bounds.withWidth(std::max(0, bounds.getWidth() + (room ? -height : height))));
    if (!mFixedButtonWidth && mButton != nullptr)
        mButton->setSize(height, mButton->getHeight());
}

void BrowserCombobox::enablementChanged()
{
    if (mTextBox == nullptr || mButton == nullptr)
    {
        SmartComponent::enablementChanged();
        return;
    }
    if (!isEnabled())
    {
        mTextBox->setEnabled(false);
        mButton->setEnabled(false);
        mButton->setVisible(false);
        mTextBox->SetEditingState(false);
        if (mTextBox->IsTextShortened() || mEllipsisMode)
            MakeRoomForButton(false);
        mEllipsisMode = mTextBox->IsTextShortened();
    }
    else
    {
        if (mItemType == kTypes)
        {
            mTextBox->CommitEditorText();
            mTextBox->SetEditingState(false);
        }
        const bool editable = mItemType != kTypes;
        mTextBox->SetEditorEnabled(editable);
        mTextBox->SetEditable(editable);
        EmitTextEditable(editable);
        mTextBox->setEnabled(true);
        mButton->setEnabled(true);
        mButton->setVisible(true);
        if (mTextBox->IsTextShortened())
            MakeRoomForButton(true);
        mEllipsisMode = mTextBox->IsTextShortened();
    }
    SmartComponent::enablementChanged();
    LayoutChildren();
}

void BrowserCombobox::SetEllipsis(bool on)
{
    if (mTextBox == nullptr || on == mEllipsisMode || !mTextBox->IsTextShortened())
        return;
    mEllipsisMode = on;
    MakeRoomForButton(on);
}

void BrowserCombobox::OnClick(DeclarativeUI::SmartComponent* component)
{
    if (component == nullptr || (component != mButton && component != mTextBox))
        return;
    if (component == mTextBox && mItemType == kTypes && mNewEntry)
    {
        mTextBox->SetEditorEnabled(true);
        EmitTextEditable(true);
        mTextBox->SetEditingState(true);
        return;
    }
    if (component == mTextBox && mItemType != kTypes)
        return;
    DeclarativeUI::RunGuarded("BrowserCombobox menu", [this] { OpenMenu(); });
}

void BrowserCombobox::OnReturnKeyPressed(DeclarativeUI::SmartComponent* component)
{
    if (component != mTextBox)
        return;
    for (ISmartComponentListener* listener : std::set<ISmartComponentListener*>(GetListeners()))
        listener->OnReturnKeyPressed(this);
}

void BrowserCombobox::OnTextEditingEnded(DeclarativeUI::SmartComponent* component, bool validated)
{
    if (component != mTextBox)
        return;
    if (validated && mItemType == kTypes && mTextBox->GetText().empty() && !mPreviousType.empty())
        mCurrentType = mPreviousType;
    for (ISmartComponentListener* listener : std::set<ISmartComponentListener*>(GetListeners()))
        listener->OnTextEditingEnded(this, validated);
    if (validated && mItemType == kTypes)
    {
        mNewEntry = false;
        EndTextEntry();
    }
}

void BrowserCombobox::OnComponentDeleted(DeclarativeUI::SmartComponent* component)
{
    ISmartComponentListener::OnComponentDeleted(component);
    if (component == mTextBox)
        mTextBox = nullptr;
    if (component == mButton)
        mButton = nullptr;
}

void RegisterPopupControls(DeclarativeUI::WidgetRegistry& registry)
{
    using DeclarativeUI::WidgetRegistry;
    registry.Register("browsercombobox", {WidgetRegistry::Adapt(&BrowserCombobox::Create)});
}
} // namespace Quilvane::JuceQuilvaneLib
