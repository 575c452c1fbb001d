#include "localpresets/LocalPresetComboboxBrowser.h"

#include "DeclarativeUI/IMessagePopup.h"
#include "DeclarativeUI/ITextInputPopup.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/AFont.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
using Node = rapidxml::xml_node<>;
using DeclarativeUI::SmartComponent;

constexpr const char* kGlobal = "Global";

juce::Colour Lightened(juce::Colour colour)
{
    const auto lighten = [](juce::uint8 c) {
        return static_cast<juce::uint8>(static_cast<int>(255.0 - (255.0 - c) * 0.833333));
    };
    return juce::Colour(lighten(colour.getRed()), lighten(colour.getGreen()), lighten(colour.getBlue()),
                        colour.getAlpha());
}

int RunMenuModally(LocalPresetMenuState& state, juce::Component& target)
{
#if JUCE_MODAL_LOOPS_PERMITTED
    return state.mMenu.showAt(&target);
#else
    juce::ignoreUnused(state, target);
    return 0;
#endif
}
} // namespace

// ---------------------------------------------------------------- menu entries

LocalPresetPopupItem::LocalPresetPopupItem(const std::string& text, bool deletable, bool ticked,
                                           LocalPresetMenuState& state)
    : SmartComponent(text), mIconFont(AFont::GetInstance()->LoadTypeface("Quilvane.ttf")), mFont(state.mFont),
      mDeletable(deletable), mTicked(ticked), mTextColour(state.mTextColour),
      mHighlightedTextColour(state.mHighlightedTextColour), mState(state)
{
    // A transparent-white highlight means none was chosen.
    if (state.mHighlightColour != juce::Colour(0x00FFFFFFu))
        mHighlightColour = state.mHighlightColour;
    if (ticked)
        mBackgroundColour = Lightened(state.mHighlightColour);
}

void LocalPresetPopupItem::Add(LocalPresetMenuState& state, int id, const std::string& text, bool deletable,
                               bool ticked)
{
    auto item = std::make_unique<LocalPresetPopupItem>(text, deletable, ticked, state);
    const float scale = item->GetRenderScale();
    const int width = static_cast<int>(std::ceil(item->mFont.getStringWidthFloat(juce::String(text)))) +
                      static_cast<int>(50.0f * scale);
    state.mMenu.addCustomItem(id, *item, width, state.mItemHeight, true, nullptr, juce::String(text));
    state.mItems.push_back(std::move(item));
}

bool LocalPresetPopupItem::IsItemHighlighted() const
{
    const auto* wrapper = findParentComponentOfClass<juce::PopupMenu::CustomComponent>();
    return wrapper != nullptr && wrapper->isItemHighlighted();
}

void LocalPresetPopupItem::paint(juce::Graphics& g)
{
    const int w = getWidth();
    const int h = getHeight();
    const bool highlighted = IsItemHighlighted();
    g.fillAll(highlighted ? mHighlightColour.value_or(juce::Colour(0x00FFFFFFu)) : mBackgroundColour);
    g.setFont(mFont);
    g.setColour(highlighted || mTicked ? mHighlightedTextColour : mTextColour);
    const int iw = std::max(w - 2, 0);
    const int ih = std::max(h - 2, 0);
    const int margin = std::min(iw, static_cast<int>(std::floor(ih * 5.0 / 4.0)));
    const int right = std::min(mDeletable ? static_cast<int>(w * 0.12) + 3 : 3, iw - margin);
    g.drawFittedText(getName(), margin + 1, 1, iw - margin - right, ih, juce::Justification::centredLeft, 1);
    if (mDeletable)
    {
        g.setFont(mIconFont.withHeight(0.75f * static_cast<float>(h)));
        g.drawText(juce::String::charToString(static_cast<juce::juce_wchar>(0xE905)), iw - right + 1, 1, right, ih,
                   juce::Justification::centred, false);
    }
}

void LocalPresetPopupItem::mouseDown(const juce::MouseEvent& event)
{
    if (mDeletable && static_cast<double>(std::lround(event.position.x)) > 0.85 * getWidth())
        mState.mRemoveRequested = true;
}

// ---------------------------------------------------------------- the browser

LocalPresetComboboxBrowser::LocalPresetComboboxBrowser(const std::string& name)
    : ComboboxView(name), mRunMenu(&RunMenuModally)
{
    using Action = DeclarativeUI::SlotFunction<void()>;
    RegisterSlot("UnselectPreset", DeclarativeUI::e_void_void, Action([this] {
                     mCurrentIndex = -1;
                     if (mManager != nullptr)
                         mManager->SetCurrentPresetName(static_cast<std::size_t>(mTargetSlot), "");
                     UpdateDisplayedName(false);
                 }));
    RegisterSlot("CloseSavePopup", DeclarativeUI::e_void_void, Action([this] {
                     if (mTextInputShown != nullptr)
                         mTextInputShown->Hide();
                 }));
    RegisterSlot("ReloadCurrentPreset", DeclarativeUI::e_void_void, Action([this] {
                     if (mCurrentIndex != -1 && mManager != nullptr)
                         mManager->LoadPreset(static_cast<std::size_t>(mCurrentIndex),
                                              static_cast<std::size_t>(mTargetSlot));
                 }));
    RegisterSlot("SaveGlobal", DeclarativeUI::e_void_void, Action([this] {
                     if (mUseGlobal && mManager != nullptr)
                         SaveWithName(kGlobal, !FindUserPreset(kGlobal).has_value());
                 }));
    RegisterSlot("LoadGlobal", DeclarativeUI::e_void_void, Action([this] {
                     if (!mUseGlobal || mManager == nullptr)
                         return;
                     if (const std::optional<std::size_t> position = FindUserPreset(kGlobal))
                         mManager->LoadPreset(FactoryCount() + *position, static_cast<std::size_t>(mTargetSlot));
                 }));
    RegisterSlot("SetNextItem", DeclarativeUI::e_void_void, Action([this] { Step(1); }));
    RegisterSlot("SetPreviousItem", DeclarativeUI::e_void_void, Action([this] { Step(-1); }));
}

LocalPresetComboboxBrowser::~LocalPresetComboboxBrowser() = default;

std::unique_ptr<SmartComponent> LocalPresetComboboxBrowser::Create(const Node* element, const std::string& name,
                                                                   DeclarativeUI::SShared& shared)
{
    auto browser = std::make_unique<LocalPresetComboboxBrowser>(name);
    browser->ReadAttributes(element, shared);
    return browser;
}

void LocalPresetComboboxBrowser::ReadAttributes(const Node* element, DeclarativeUI::SShared& shared)
{
    SetUpDropDown(element, shared);
    const Node* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const auto colour = [&](const char* attribute) {
        const auto* found = XMLUtils::FindAttributeWithFallback(attribute, element, style);
        return found != nullptr ? AColour::GetColourFromAttribute(found, shared) : juce::Colour();
    };
    mHighlightedTextColour = colour("browser-text-color");
    mHighlightColour = colour("browser-hover-color");
    mHeader = XMLUtils::GetExpandedAttribute(element, "browser-header", shared, "", style);
    mNoneText = XMLUtils::GetExpandedAttribute(element, "none-text", shared, "None", style);
    mShowPresetName = XMLUtils::GetBoolAttribute("show-preset-name", element, style, shared, false);
    mShowSave = XMLUtils::GetBoolAttribute("show-save", element, style, shared, false);
    mCustomItemText = XMLUtils::GetExpandedAttribute(element, "custom-item", shared, "", style);
    mTargetSlot = static_cast<std::uint64_t>(
        std::max(0, XMLUtils::GetIntAttributeMax("target-id", element, style, shared, 0, INT_MAX)));
    mUseGlobal = XMLUtils::GetBoolAttribute("use-global", element, style, shared, false);
}

bool LocalPresetComboboxBrowser::RegisterSignalImpl(const std::string& name)
{
    if (name == "CustomItemClicked")
    {
        mCustomItemClicked = std::make_unique<DeclarativeUI::SignalOf<void()>>();
        RegisterSignal(name, DeclarativeUI::e_void_void, mCustomItemClicked.get());
        return true;
    }
    if (name == "GlobalPresetClicked")
    {
        mGlobalPresetClicked = std::make_unique<DeclarativeUI::SignalOf<void(int)>>();
        RegisterSignal(name, DeclarativeUI::e_void_int, mGlobalPresetClicked.get());
        return true;
    }
    return ComboboxView::RegisterSignalImpl(name);
}

void LocalPresetComboboxBrowser::UpdateAfterChildrenLoading()
{
    mDisplayedName.clear();
    mCurrentIndex = -1;
    ComboboxView::UpdateAfterChildrenLoading();
}

void LocalPresetComboboxBrowser::InitAfterAllGUILoaded(DeclarativeUI::SShared& shared)
{
    if (mManager == nullptr)
        throw CException("Local Preset Combo Browser : no manager linked.", __FILE__, __LINE__);
    const auto find = [&](const char* name) {
        return DeclarativeUI::GetRequiredComponent(shared, name, "localpresetcombobrowser", "");
    };
    SmartComponent* text = find("TextInputPopup");
    mTextInputPopup = dynamic_cast<ITextInputPopup*>(text);
    mTextInputShown = dynamic_cast<IMessagePopup*>(text);
    mMessagePopup = dynamic_cast<IMessagePopup*>(find("MessagePopup"));
    if (mTextInputPopup == nullptr || mTextInputShown == nullptr || mMessagePopup == nullptr)
        throw CException("localpresetcombobrowser: TextInputPopup or MessagePopup has the wrong type", __FILE__,
                         __LINE__);
    UpdateDisplayedName(false);
}

std::size_t LocalPresetComboboxBrowser::FactoryCount() const
{
    return mManager != nullptr ? mManager->GetFactoryPresets().size() : 0;
}

std::optional<std::size_t> LocalPresetComboboxBrowser::FindUserPreset(const std::string& name) const
{
    if (mManager == nullptr)
        return std::nullopt;
    const auto& user = mManager->GetUserPresets();
    const auto found = std::find(user.begin(), user.end(), name);
    if (found == user.end())
        return std::nullopt;
    return static_cast<std::size_t>(found - user.begin());
}

void LocalPresetComboboxBrowser::UpdateDisplayedName(bool slotChanged)
{
    if (mManager == nullptr)
        return;
    std::string name = mManager->GetCurrentPresetName(static_cast<std::size_t>(mTargetSlot));
    if (!slotChanged && name.empty() && mCurrentIndex != -1)
        name = mManager->GetPresetNameFromIdx(static_cast<std::size_t>(mCurrentIndex));
    mDisplayedName = name;
    DisplayName(name);
}

void LocalPresetComboboxBrowser::DisplayName(const std::string& name)
{
    if (!mShowPresetName)
        return;
    std::string text = name.empty() ? mNoneText : name;
    TruncateText(text);
}

void LocalPresetComboboxBrowser::AddPresetMenuItem(LocalPresetMenuState& state, int id, const std::string& name,
                                                   bool user)
{
    std::string text = name;
    bool deletable = user;
    const std::size_t slash = name.find('/');
    if (slash != std::string::npos)
    {
        const std::string folder = name.substr(0, slash);
        if (folder != mMenuFolder)
        {
            state.mMenu.addSectionHeader(juce::String(folder));
            mMenuFolder = folder;
        }
        text = name.substr(slash + 1);
    }
    else if (mUseGlobal && name == kGlobal)
        deletable = false;
    LocalPresetPopupItem::Add(state, id, text, deletable, id - 1 == mCurrentIndex);
}

void LocalPresetComboboxBrowser::BuildMenu(LocalPresetMenuState& state, int& saveId, int& saveAsId, int& customId)
{
    saveId = saveAsId = customId = -1;
    const auto colour = [this](int id) { return findColour(id); };
    state.mTextColour = colour(juce::PopupMenu::textColourId);
    state.mHighlightedTextColour = mHighlightedTextColour != juce::Colour()
                                       ? mHighlightedTextColour
                                       : colour(juce::PopupMenu::highlightedTextColourId);
    state.mFont = getLookAndFeel().getPopupMenuFont();
    state.mItemHeight = static_cast<int>(std::lround(1.4 * state.mFont.getHeightInPoints()));
    state.mHighlightColour =
        mHighlightColour != juce::Colour() ? mHighlightColour : colour(juce::PopupMenu::highlightedBackgroundColourId);
    state.mMenu.setLookAndFeel(&getLookAndFeel());
    mManager->RefreshPresetList();
    if (!mHeader.empty())
        state.mMenu.addSectionHeader(juce::String(mHeader));
    if (mCurrentIndex != -1 &&
        mManager->GetPresetNameFromIdx(static_cast<std::size_t>(mCurrentIndex)) != mDisplayedName)
        mCurrentIndex = -1;
    int id = 1;
    for (const std::string& name : mManager->GetFactoryPresets())
        AddPresetMenuItem(state, id++, name, false);
    state.mMenu.addSeparator();
    mMenuFolder.clear();
    for (const std::string& name : mManager->GetUserPresets())
        AddPresetMenuItem(state, id++, name, true);
    if (mShowSave)
    {
        state.mMenu.addSeparator();
        saveId = id++;
        state.mMenu.addItem(saveId, "Save", mCurrentIndex >= static_cast<int>(FactoryCount()));
        saveAsId = id++;
        state.mMenu.addItem(saveAsId, "Save As", true);
    }
    if (!mCustomItemText.empty())
    {
        state.mMenu.addSeparator();
        customId = id++;
        state.mMenu.addItem(customId, juce::String(mCustomItemText));
    }
}

void LocalPresetComboboxBrowser::mouseDown(const juce::MouseEvent& event)
{
    if (mManager == nullptr)
        return;
    LocalPresetMenuState state;
    int saveId = -1;
    int saveAsId = -1;
    int customId = -1;
    BuildMenu(state, saveId, saveAsId, customId);
    const int result = mRunMenu(state, *this);
    const bool removeRequested = state.mRemoveRequested;
    state.mRemoveRequested = false;
    if (HandleMenuResult(result, removeRequested, saveId, saveAsId, customId))
        mouseExit(event);
}

bool LocalPresetComboboxBrowser::HandleMenuResult(int result, bool removeRequested, int saveId, int saveAsId,
                                                  int customId)
{
    if (mManager == nullptr)
        return true;
    if (result == saveId && saveId != -1)
    {
        SaveWithName(mDisplayedName, false);
        return true;
    }
    if (result == saveAsId && saveAsId != -1)
    {
        if (mTextInputPopup != nullptr && mTextInputShown != nullptr)
        {
            const juce::Component::SafePointer<LocalPresetComboboxBrowser> self(this);
            mTextInputPopup->Open(
                [self](const std::string& typed) {
                    if (self != nullptr)
                        self->SaveWithName(typed, true);
                    return true;
                },
                mDisplayedName, "Save As", juce::String::charToString(0xEA1C).toStdString(), 256);
            mTextInputShown->Show();
        }
        return true;
    }
    if (result == customId && customId != -1)
    {
        if (mCustomItemClicked != nullptr)
            (*mCustomItemClicked)();
        return true;
    }
    if (removeRequested && result != 0)
    {
        if (mMessagePopup == nullptr)
            return true;
        mMessagePopup->SetType(IMessagePopup::kDelete);
        mMessagePopup->SetMessage("Are you sure you want to remove this preset ?");
        const juce::Component::SafePointer<LocalPresetComboboxBrowser> self(this);
        mMessagePopup->SetButton(
            0, "Ok", [self] { return self == nullptr || self->RemovePendingPreset(); }, true);
        mMessagePopup->SetButton(1, "Cancel", {}, true);
        mPendingRemoval = result - 1;
        mMessagePopup->Show();
        return true;
    }
    if (result == 0)
        return true;
    if (!mManager->LoadPreset(static_cast<std::size_t>(result - 1), static_cast<std::size_t>(mTargetSlot)))
    {
        ShowManagerError();
        return false;
    }
    mCurrentIndex = result - 1;
    UpdateDisplayedName(false);
    if (mGlobalPresetClicked != nullptr)
        (*mGlobalPresetClicked)(mManager->GetCurrentPresetName(static_cast<std::size_t>(mTargetSlot)) == kGlobal ? 1
                                                                                                                 : 0);
    return true;
}

void LocalPresetComboboxBrowser::SaveWithName(const std::string& name, bool mustBeNew)
{
    if (mManager == nullptr)
        return;
    if (!mManager->SavePreset(name, static_cast<std::size_t>(mTargetSlot), mustBeNew))
    {
        ShowManagerError();
        return;
    }
    if (const std::optional<std::size_t> position = FindUserPreset(name))
        mCurrentIndex = static_cast<int>(FactoryCount() + *position);
    UpdateDisplayedName(false);
}

bool LocalPresetComboboxBrowser::RemovePendingPreset()
{
    if (mPendingRemoval < 0 || mManager == nullptr)
        return true;
    if (mManager->DeletePreset(static_cast<std::size_t>(mPendingRemoval)))
        return true;
    ShowManagerError();
    return false;
}

void LocalPresetComboboxBrowser::ShowManagerError()
{
    if (mMessagePopup == nullptr || mManager == nullptr)
        return;
    mMessagePopup->SetType(IMessagePopup::kError);
    mMessagePopup->SetMessage(LocalPresetManager::ErrorText(mManager->GetLastError()));
    mMessagePopup->SetButton(0, "Ok", {}, true);
    mMessagePopup->Show();
}

void LocalPresetComboboxBrowser::Step(int delta)
{
    if (mManager == nullptr)
        return;
    const int count = static_cast<int>(mManager->GetFactoryPresets().size() + mManager->GetUserPresets().size());
    if (count == 0)
        return;
    mCurrentIndex = delta > 0 ? (mCurrentIndex + 1) % count : (mCurrentIndex + count - 1) % count;
    mManager->LoadPreset(static_cast<std::size_t>(mCurrentIndex), static_cast<std::size_t>(mTargetSlot));
    UpdateDisplayedName(false);
}

void LocalPresetComboboxBrowser::OnPresetNameChanged(std::size_t slot, const std::string& name)
{
    if (slot != mTargetSlot || mManager == nullptr)
        return;
    mDisplayedName = name;
    const auto& factory = mManager->GetFactoryPresets();
    const auto inFactory = std::find(factory.begin(), factory.end(), name);
    const std::optional<std::size_t> position = FindUserPreset(name);
    if (inFactory != factory.end())
        mCurrentIndex = static_cast<int>(inFactory - factory.begin());
    else if (position.has_value())
        mCurrentIndex = static_cast<int>(factory.size() + *position);
    else
        mCurrentIndex = -1;
    DisplayName(name);
}

// ---------------------------------------------------------------- controlled

LocalPresetComboboxBrowserControlled::LocalPresetComboboxBrowserControlled(
    const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
    const std::vector<unsigned>& paramIds)
    : LocalPresetComboboxBrowser(name), IViewControlled(generator, paramIds, this, 0)
{
}

std::unique_ptr<SmartComponent> LocalPresetComboboxBrowserControlled::Create(const Node* element,
                                                                             const std::string& name,
                                                                             DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes declaration =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param");
    std::vector<unsigned> ids;
    if (declaration.mMainParamId >= 0)
        ids.push_back(static_cast<unsigned>(declaration.mMainParamId));
    auto browser = std::make_unique<LocalPresetComboboxBrowserControlled>(name, shared.mParamGenerator, ids);
    const DeclarativeUI::IParameterController* controller = browser->GetParamController(0);
    if (controller == nullptr || controller->GetNbDiscreteValues() <= 0)
        throw CException("Local Preset Combo Browser Controlled: parameter must be discrete.", __FILE__, __LINE__);
    browser->ReadAttributes(element, shared);
    if (const auto* offset = element->first_attribute("target-id-offset"))
        browser->mTargetOffset = std::atoi(offset->value());
    return browser;
}

void LocalPresetComboboxBrowserControlled::UpdateViewFromModel(int /*index*/)
{
    const DeclarativeUI::IParameterController* controller = GetParamController(0);
    if (controller == nullptr)
        return;
    mTargetSlot = static_cast<std::uint64_t>(std::max(controller->GetDiscreteIndex() - mTargetOffset, 0));
    UpdateDisplayedName(true);
}
} // namespace Quilvane::JuceQuilvaneLib
