// The browser's bound view, toolbar and panel, and what the view shows of the
// controller.

#include "PresetBrowser/BrowserViewState.h"

#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib
{
void BrowserViewState::SetBrowserViewMaker(std::function<void()> maker, const void* owner)
{
    mBrowserViewMaker = std::move(maker);
    mBrowserViewMakerOwner = owner;
}

void BrowserViewState::ForgetBrowserViewMaker(const void* owner)
{
    if (owner != nullptr && owner == mBrowserViewMakerOwner)
        SetBrowserViewMaker(nullptr, nullptr);
}

IPresetBrowserView* BrowserViewState::MakeBrowserView()
{
    if (mBrowserView == nullptr && mBrowserViewMaker)
    {
        // The build may set another maker (or none): the call runs on its own copy.
        const std::function<void()> maker = mBrowserViewMaker;
        maker();
    }
    return mBrowserView;
}

std::string BrowserViewState::NotifyBrowserView(const std::string& change)
{
    return mBrowserView != nullptr ? mBrowserView->EmitViewChange(change) : change;
}

void BrowserViewState::SetToolbarBrowser(IBrowserToolbar* toolbar)
{
    if (toolbar == nullptr)
        throw std::runtime_error("Failed to load toolbar browser");
    mToolbar = toolbar;
}

void BrowserViewState::ForgetToolbar(IBrowserToolbar* toolbar)
{
    if (mToolbar == toolbar)
        mToolbar = nullptr;
}

void BrowserViewState::SetPresetExtensions(const std::string& extension, const std::string& second)
{
    mPresetExtension = extension;
    mSecondPresetExtension = second;
}

std::string BrowserViewState::GetPresetFileWildcards() const
{
    std::string wildcards;
    if (!mPresetExtension.empty())
        wildcards = "*." + mPresetExtension;
    if (!mSecondPresetExtension.empty())
        wildcards += (wildcards.empty() ? "*." : ";*.") + mSecondPresetExtension;
    return wildcards;
}

void BrowserViewState::SetControllerName(const std::string& name)
{
    mControllerName = name;
    if (mBrowserView != nullptr)
        mBrowserView->OnMidiControllerChanged();
}

void BrowserViewState::SetMidiLinkButton(bool shown)
{
    if (mMidiLinkButton == shown)
        return;
    mMidiLinkButton = shown;
    if (mBrowserView != nullptr)
        mBrowserView->OnMidiControllerChanged();
}

void BrowserViewState::SetMidiFocusState(std::int32_t state)
{
    if (mMidiFocusState == state)
        return;
    mMidiFocusState = state;
    if (mBrowserView != nullptr)
        mBrowserView->OnMidiFocusChanged();
}

void BrowserViewState::NotifyMidiEvent()
{
    ++mMidiEvents;
    if (mBrowserView != nullptr)
        mBrowserView->FlashMidiLed();
}

void BrowserViewState::SetBrowsingCategoryText(const std::string& text)
{
    mBrowsingCategory = text;
    if (mBrowserView != nullptr)
        mBrowserView->ShowBrowsingCategory(text, mShowBrowsingCategory);
}

void BrowserViewState::SetBrowsingIndicator(std::int32_t value)
{
    mBrowsingIndicator = value;
    if (mBrowserView != nullptr)
        mBrowserView->ShowBrowsingIndicator(value);
}

void BrowserViewState::NotifyBrowsingIndicator()
{
    if (mBrowserView != nullptr)
        mBrowserView->NotifyBrowsingIndicator();
}

void BrowserViewState::Announce(const std::string& text)
{
    if (mAnnouncementsEnabled)
        mAnnouncements.push_back(text);
}
} // namespace Quilvane::JuceQuilvaneLib
