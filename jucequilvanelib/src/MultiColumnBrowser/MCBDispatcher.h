#pragma once
// Several column browsers in one place, one of them seen at a time: the
// dispatcher shows the active one and hides the others, passes the rest of the
// GUI's navigation slots and keys to it, re-emits its item signals under its
// own name, and closes when the active browser asks to be closed. The active
// browser is chosen by name at start, then by index or name, by a click into
// a browser, or by a "selected-item" path that one of the browsers holds.
// Held by a popup (a top-level of the GUI), the dispatcher opens with it and
// closes it when the active browser asks to be closed.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlledWithParamList.h"
#include "DeclarativeUI/SmartComponent.h"
#include "MultiColumnBrowser/IMCBBrowser.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
struct ParametersAttributes;
}
class ATopLevelComponent;

class MCBDispatcher : public DeclarativeUI::SmartComponent,
                      public DeclarativeUI::IViewControlledWithParamList,
                      public IMCBBrowser::Listener
{
public:
    MCBDispatcher(const std::string& name, const DeclarativeUI::ParametersAttributes& declared);
    ~MCBDispatcher() override;

    /** The factory's creator for "MCBDispatcher" (reads "default-browser"). */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    void SetDefaultBrowserName(std::string name) { mDefaultBrowserName = std::move(name); }
    /** Gathers the browser children, activates the default one and listens to them all;
        watches the popup that holds it, if any. */
    void UpdateAfterChildrenLoading() override;
    /** Opens the dispatcher with its active browser shown. */
    void Show();
    /** A new size while open closes the dispatcher. */
    void LayoutChildren() override;
    bool keyPressed(const juce::KeyPress& key) override;

    void OnBrowserSignal(IMCBBrowser& browser, const std::string& signal, const std::string& value) override;
    void OnBrowserClicked(IMCBBrowser& browser) override;
    void OnBrowserHideRequested(IMCBBrowser& browser) override;
    /** A "selected-item" path activates the first browser that holds it. */
    void UpdateViewFromModel(int index) override;

    /** The browser at the active position; null (logged when there are browsers) without one. */
    IMCBBrowser* GetActiveBrowser() const;
    /** Shows the browser at a position and hides the others; a position without browser hides them all. */
    void ActivateBrowser(std::uint64_t index);
    void SetActiveBrowserByName(const std::string& name);
    const std::vector<IMCBBrowser*>& GetBrowsers() const { return mBrowsers; }
    std::optional<std::uint64_t> GetActiveIndex() const { return mActiveIndex; }

protected:
    bool RegisterSignalImpl(const std::string& name) override;
    bool RegisterSlotImpl(const std::string& name) override;

private:
    using TextSignal = DeclarativeUI::SignalOf<void(const std::string&)>;

    /** Opens the dispatcher whenever its popup opens. */
    class PopupWatch : public DeclarativeUI::ISmartComponentListener
    {
    public:
        explicit PopupWatch(MCBDispatcher& owner);
        void OnStateChanged(DeclarativeUI::SmartComponent* component, bool showing) override;
        void OnComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    private:
        MCBDispatcher& mOwner;
    };

    std::unique_ptr<TextSignal> mItemNameChanged;
    std::unique_ptr<TextSignal> mParentItemNameChanged;
    std::unique_ptr<TextSignal> mFirstColumnItemNameChanged;
    std::unique_ptr<TextSignal> mItemPathChanged;
    std::unique_ptr<DeclarativeUI::SignalOf<void(int)>> mActiveBrowserChanged;
    std::vector<IMCBBrowser*> mBrowsers;
    std::string mDefaultBrowserName;
    std::optional<std::uint64_t> mActiveIndex;
    /** The popup holding the dispatcher; null when it is not held by one. */
    ATopLevelComponent* mPopup = nullptr;
    PopupWatch mPopupWatch{*this};
};
} // namespace Quilvane::JuceQuilvaneLib
