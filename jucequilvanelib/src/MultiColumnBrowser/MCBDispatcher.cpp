#include "MultiColumnBrowser/MCBDispatcher.h"

#include "CLog.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/frame/ATopLevelComponent.h"

#include <algorithm>
#include <functional>
#include <utility>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
const std::vector<std::string>& DispatcherRoles()
{
    static const std::vector<std::string> roles{"selected-item"};
    return roles;
}
} // namespace

MCBDispatcher::MCBDispatcher(const std::string& name, const DeclarativeUI::ParametersAttributes& declared)
    : SmartComponent(name), IViewControlledWithParamList(declared.mGenerator, declared, DispatcherRoles(), this)
{
}

MCBDispatcher::~MCBDispatcher()
{
    if (mPopup != nullptr)
        mPopup->RemoveListener(&mPopupWatch);
    for (IMCBBrowser* browser : mBrowsers)
        if (browser != nullptr)
            browser->SetListener(nullptr);
}

std::unique_ptr<DeclarativeUI::SmartComponent> MCBDispatcher::CreateFromXML(const rapidxml::xml_node<>* element,
                                                                            const std::string& name,
                                                                            DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param");
    auto dispatcher = std::make_unique<MCBDispatcher>(name, declared);
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    dispatcher->SetDefaultBrowserName(::XMLUtils::GetExpandedAttribute(element, "default-browser", shared, "", style));
    return dispatcher;
}

void MCBDispatcher::UpdateAfterChildrenLoading()
{
    mBrowsers.clear();
    for (const ChildEntry& entry : GetChildEntries())
        if (auto* browser = dynamic_cast<IMCBBrowser*>(entry.mComponent))
            mBrowsers.push_back(browser);
    if (!mDefaultBrowserName.empty())
        SetActiveBrowserByName(mDefaultBrowserName);
    for (IMCBBrowser* browser : mBrowsers)
        browser->SetListener(this);
    if (mPopup != nullptr)
        mPopup->RemoveListener(&mPopupWatch);
    mPopup = dynamic_cast<ATopLevelComponent*>(getParentComponent());
    if (mPopup != nullptr)
        mPopup->AddListener(&mPopupWatch);
}

MCBDispatcher::PopupWatch::PopupWatch(MCBDispatcher& owner)
    : ISmartComponentListener("MCBDispatcher popup"), mOwner(owner)
{
}

void MCBDispatcher::PopupWatch::OnStateChanged(DeclarativeUI::SmartComponent* component, bool showing)
{
    // Each opening builds the active browser's tree anew.
    if (showing && component == mOwner.mPopup)
        mOwner.Show();
}

void MCBDispatcher::PopupWatch::OnComponentDeleted(DeclarativeUI::SmartComponent* component)
{
    ISmartComponentListener::OnComponentDeleted(component);
    if (component == mOwner.mPopup)
        mOwner.mPopup = nullptr;
}

IMCBBrowser* MCBDispatcher::GetActiveBrowser() const
{
    if (mActiveIndex.has_value() && *mActiveIndex < mBrowsers.size())
        return mBrowsers[static_cast<std::size_t>(*mActiveIndex)];
    if (!mBrowsers.empty())
        CLog::LogError("gui", getName().toStdString() + " has no active browser.");
    return nullptr;
}

void MCBDispatcher::ActivateBrowser(std::uint64_t index)
{
    if (mActiveIndex.has_value() && *mActiveIndex == index)
        return;
    mActiveIndex = index;
    for (std::size_t j = 0; j < mBrowsers.size(); ++j)
    {
        if (j == index)
            mBrowsers[j]->Show();
        else
            mBrowsers[j]->setVisible(false);
    }
    if (mActiveBrowserChanged != nullptr)
        (*mActiveBrowserChanged)(static_cast<int>(index));
}

void MCBDispatcher::SetActiveBrowserByName(const std::string& name)
{
    for (std::size_t j = 0; j < mBrowsers.size(); ++j)
        if (mBrowsers[j]->getName().toStdString() == name)
            ActivateBrowser(j);
}

void MCBDispatcher::Show()
{
    setVisible(true);
    IMCBBrowser* active = GetActiveBrowser();
    for (IMCBBrowser* browser : mBrowsers)
    {
        if (browser == active)
            browser->Show();
        else
            // A browser's own Hide only asks its listener, this dispatcher.
            browser->setVisible(false);
    }
}

void MCBDispatcher::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    if (isShowing())
        setVisible(false);
}

bool MCBDispatcher::keyPressed(const juce::KeyPress& key)
{
    IMCBBrowser* active = GetActiveBrowser();
    return active != nullptr && active->keyPressed(key);
}

void MCBDispatcher::OnBrowserSignal(IMCBBrowser& browser, const std::string& signal, const std::string& value)
{
    if (&browser != GetActiveBrowser())
        return;
    // The hash alone picks the signal, as the browsers name theirs.
    static constexpr std::int64_t kItemName = DeclarativeUI::HashTag("ItemNameChanged");
    static constexpr std::int64_t kParentName = DeclarativeUI::HashTag("ParentItemNameChanged");
    static constexpr std::int64_t kFirstColumnName = DeclarativeUI::HashTag("FirstColumnItemNameChanged");
    static constexpr std::int64_t kPath = DeclarativeUI::HashTag("ItemPathChanged");
    const std::int64_t hash = DeclarativeUI::HashTag(signal);
    TextSignal* target = nullptr;
    if (hash == kItemName)
        target = mItemNameChanged.get();
    else if (hash == kParentName)
        target = mParentItemNameChanged.get();
    else if (hash == kFirstColumnName)
        target = mFirstColumnItemNameChanged.get();
    else if (hash == kPath)
        target = mItemPathChanged.get();
    else
    {
        CLog::LogError("gui", "Signal not found for browser " + getName().toStdString() + " : " + signal);
        return;
    }
    // The order in which a choice's signals come out can be followed in the log.
    CLog::LogParts("MCBDispatcher", CLog::kDebug, getName().toStdString(), " emits ", signal, " : ", value);
    if (target != nullptr)
        (*target)(value);
}

void MCBDispatcher::OnBrowserClicked(IMCBBrowser& browser)
{
    if (mActiveIndex.has_value() && *mActiveIndex < mBrowsers.size() && mBrowsers[*mActiveIndex] == &browser)
        return;
    SetActiveBrowserByName(browser.getName().toStdString());
}

void MCBDispatcher::OnBrowserHideRequested(IMCBBrowser& browser)
{
    if (&browser != GetActiveBrowser() || !browser.isVisible())
        return;
    setVisible(false);
    if (mPopup != nullptr && mPopup->isVisible())
        mPopup->Hide();
}

void MCBDispatcher::UpdateViewFromModel(int index)
{
    if (index != 0 || mBrowsers.empty() || GetRoleParamId(0) == DeclarativeUI::kNoParamId)
        return;
    DeclarativeUI::IParameterController* controller = GetParamController(0);
    if (controller == nullptr)
        return;
    std::string text = controller->GetDataAsString();
    // A data value is padded with zero bytes to its size.
    text.erase(std::find(text.begin(), text.end(), '\0'), text.end());
    if (text.empty())
        return;
    for (std::size_t j = 0; j < mBrowsers.size(); ++j)
        if (mBrowsers[j]->HasItem(text))
        {
            ActivateBrowser(j);
            return;
        }
}

bool MCBDispatcher::RegisterSignalImpl(const std::string& name)
{
    if (name == "ActiveBrowserChanged")
    {
        mActiveBrowserChanged = std::make_unique<DeclarativeUI::SignalOf<void(int)>>();
        RegisterSignal(name, DeclarativeUI::e_void_int, mActiveBrowserChanged.get());
        return true;
    }
    std::unique_ptr<TextSignal>* holder = name == "ItemNameChanged"              ? &mItemNameChanged
                                          : name == "ParentItemNameChanged"      ? &mParentItemNameChanged
                                          : name == "FirstColumnItemNameChanged" ? &mFirstColumnItemNameChanged
                                          : name == "ItemPathChanged"            ? &mItemPathChanged
                                                                                 : nullptr;
    if (holder == nullptr)
        return SmartComponent::RegisterSignalImpl(name);
    *holder = std::make_unique<TextSignal>();
    RegisterSignal(name, DeclarativeUI::e_void_string, holder->get());
    return true;
}

bool MCBDispatcher::RegisterSlotImpl(const std::string& name)
{
    using Action = std::function<void(IMCBBrowser&)>;
    const std::vector<std::pair<const char*, Action>> forwarded{
        {"Next", [](IMCBBrowser& b) { b.Next(); }},
        {"Previous", [](IMCBBrowser& b) { b.Previous(); }},
        {"NavigateToNext", [](IMCBBrowser& b) { b.NavigateToNext(); }},
        {"NavigateToPrevious", [](IMCBBrowser& b) { b.NavigateToPrevious(); }},
        {"Back", [](IMCBBrowser& b) { b.Back(); }},
        {"Validate", [](IMCBBrowser& b) { b.Validate(); }},
        {"SelectRandom", [](IMCBBrowser& b) { b.SelectRandomObject(); }},
        {"OpenBrowser", [](IMCBBrowser& b) { b.Show(); }},
        {"CloseBrowser", [](IMCBBrowser& b) { b.Hide(); }},
        {"ToggleVisibleBrowser", [](IMCBBrowser& b) { b.ToggleVisibleBrowser(); }},
    };
    for (const auto& [slot, action] : forwarded)
        if (name == slot)
        {
            RegisterSlot(name, DeclarativeUI::e_void_void, DeclarativeUI::SlotFunction<void()>([this, action = action] {
                             if (IMCBBrowser* active = GetActiveBrowser())
                                 action(*active);
                         }));
            return true;
        }
    if (name == "ChangeActiveBrowserIndex")
    {
        RegisterSlot(name, DeclarativeUI::e_void_int, DeclarativeUI::SlotFunction<void(int)>([this](int index) {
                         ActivateBrowser(static_cast<std::uint64_t>(static_cast<std::int64_t>(index)));
                     }));
        return true;
    }
    if (name == "ChangeActiveBrowserString")
    {
        RegisterSlot(name, DeclarativeUI::e_void_string,
                     DeclarativeUI::SlotFunction<void(const std::string&)>(
                         [this](const std::string& text) { SetActiveBrowserByName(text); }));
        return true;
    }
    return SmartComponent::RegisterSlotImpl(name);
}
} // namespace Quilvane::JuceQuilvaneLib
