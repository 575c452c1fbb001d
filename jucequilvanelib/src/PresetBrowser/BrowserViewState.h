#pragma once
// What the browser's GUI binds to the controller and what it shows of it: the
// bound view (and what builds it on demand), the panel, the toolbar, the rows
// selected in the result list, the preset file kinds the toolbar offers, the
// chosen MIDI controller as the view shows it, the accessibility announcements
// and the view mode. Message thread only.

#include "PresetBrowser/BrowserInterfaces.h"

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class BrowserViewState
{
public:
    // ---- The bound view and what builds it
    /** The bound browser view, or null. */
    IPresetBrowserView* GetBrowserView() const { return mBrowserView; }
    void SetBrowserView(IPresetBrowserView* view) { mBrowserView = view; }
    void ClearBrowserView() { mBrowserView = nullptr; }
    /** What builds the editor's browser view while the page that holds it waits for its
        first showing, set by the editor's main toolbar (`owner`); empty: nothing to build. */
    void SetBrowserViewMaker(std::function<void()> maker, const void* owner);
    /** Drops the maker when `owner` set it (a later editor's stays). */
    void ForgetBrowserViewMaker(const void* owner);
    /** Whether a view can be made on demand: an editor is open whose browser page waited
        at its opening (the maker stays once the page is built). */
    bool HasBrowserViewMaker() const { return static_cast<bool>(mBrowserViewMaker); }
    /** The bound browser view, built first when the editor holds it on a page not built
        yet; null without one (no editor, or a GUI without a browser). */
    IPresetBrowserView* MakeBrowserView();
    /** Passes a change to the bound browser view and returns its answer; without a view,
        the change as it came. */
    std::string NotifyBrowserView(const std::string& change);

    // ---- The panel, the toolbar and the result list's selection
    /** The browser panel; none until the editor builds it. */
    IPresetBrowserPanel* GetPresetBrowser() const { return mPanel; }
    void SetPresetBrowser(IPresetBrowserPanel* panel) { mPanel = panel; }
    /** The toolbar the controller keeps informed, or null. */
    IBrowserToolbar* GetToolbar() const { return mToolbar; }
    /** Throws std::runtime_error for a null toolbar (the stored one stays). */
    void SetToolbarBrowser(IBrowserToolbar* toolbar);
    /** Forgets the toolbar when it is this one. */
    void ForgetToolbar(IBrowserToolbar* toolbar);
    /** The rows selected in the result list, as the view last reported them. */
    const std::vector<std::int32_t>& GetSelectedRows() const { return mSelectedRows; }
    void SetSelectedRows(const std::vector<std::int32_t>& rows) { mSelectedRows = rows; }
    void ClearSelectedRows() { mSelectedRows.clear(); }

    // ---- The preset files the toolbar offers (set from its GUI XML)
    /** The preset file extension and the second (backup) extension, without their dots. */
    const std::string& GetPresetExtension() const { return mPresetExtension; }
    const std::string& GetSecondPresetExtension() const { return mSecondPresetExtension; }
    void SetPresetExtensions(const std::string& extension, const std::string& second);
    /** The file chooser's wildcard: "*.<extension>", then ";*.<second>" when both are set;
        "*.<second>" alone without the first; empty without either. */
    std::string GetPresetFileWildcards() const;

    // ---- The chosen MIDI controller as the view shows it (message thread)
    const std::string& GetControllerName() const { return mControllerName; }
    /** The chosen MIDI controller's name; the view hears of it. */
    void SetControllerName(const std::string& name);
    bool HasMidiLinkButton() const { return mMidiLinkButton; }
    /** Whether the view offers the button that links the MIDI controller. */
    void SetMidiLinkButton(bool shown);
    std::int32_t GetMidiFocusState() const { return mMidiFocusState; }
    /** The MIDI focus state the view's button shows. */
    void SetMidiFocusState(std::int32_t state);
    /** The chosen controller sent a MIDI event: the view flashes its MIDI light. */
    void NotifyMidiEvent();
    /** The MIDI events the chosen controller sent (NotifyMidiEvent's calls). */
    std::int32_t GetMidiEventCount() const { return mMidiEvents; }

    // ---- The hardware browsing's status in the view
    /** The category the hardware browses; the view shows it when asked to. */
    void SetBrowsingCategoryText(const std::string& text);
    const std::string& GetBrowsingCategory() const { return mBrowsingCategory; }
    /** Whether the view shows the browsed category with its text. */
    void SetShowsBrowsingCategory(bool shown) { mShowBrowsingCategory = shown; }
    void SetBrowsingIndicator(std::int32_t value);
    std::int32_t GetBrowsingIndicator() const { return mBrowsingIndicator; }
    void NotifyBrowsingIndicator();

    // ---- Accessibility announcements
    bool AreAnnouncementsEnabled() const { return mAnnouncementsEnabled; }
    void SetAnnouncementsEnabled(bool enabled) { mAnnouncementsEnabled = enabled; }
    /** Posts an accessibility announcement when announcements are on (recorded). */
    void Announce(const std::string& text);
    /** The announcements made, in order. */
    const std::vector<std::string>& GetAnnouncements() const { return mAnnouncements; }

    // ---- The view mode and the host's state
    /** The browser's view: 0 all presets, 1 liked presets. */
    std::int32_t GetViewMode() const { return mViewMode; }
    void SetViewMode(std::int32_t mode) { mViewMode = mode; }
    /** The browser view was restored from a host state. */
    bool IsRestoredFromState() const { return mRestoredFromState; }
    void SetRestoredFromState(bool restored) { mRestoredFromState = restored; }
    /** This browser has no stage view. */
    bool IsStageViewShown() const { return false; }
    void SetStageView(bool shown) { (void)shown; }

private:
    IPresetBrowserView* mBrowserView = nullptr;
    std::function<void()> mBrowserViewMaker;
    const void* mBrowserViewMakerOwner = nullptr;
    IPresetBrowserPanel* mPanel = nullptr;
    IBrowserToolbar* mToolbar = nullptr;
    std::vector<std::int32_t> mSelectedRows;
    std::string mPresetExtension;
    std::string mSecondPresetExtension;
    std::string mControllerName;
    bool mMidiLinkButton = false;
    std::int32_t mMidiFocusState = 0;
    std::int32_t mMidiEvents = 0;
    bool mShowBrowsingCategory = false;
    std::string mBrowsingCategory;
    std::int32_t mBrowsingIndicator = 0;
    bool mAnnouncementsEnabled = false;
    std::vector<std::string> mAnnouncements;
    std::int32_t mViewMode = 0;
    bool mRestoredFromState = false;
};
} // namespace Quilvane::JuceQuilvaneLib
