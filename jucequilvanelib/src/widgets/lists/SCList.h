#pragma once
// "sclist": a keyboard- and mouse-navigable selection list over children the
// GUI XML declares ("<name>_Item_1", "_Item_2", ...): it highlights the
// selected items by their fill colour, keeps a current index and a selection
// history, answers the arrow and page keys, and can stack its items and fit
// its height to them.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
class WidgetRegistry;
} // namespace DeclarativeUI

class SCList : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    struct Item
    {
        bool mLayout = true;
        DeclarativeUI::SmartComponent* mComponent = nullptr;
        bool mOwned = false;
    };

    SCList(const std::string& name, bool wantsKeyboardFocus);
    ~SCList() override;

    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    /** With "fit-on-child-resize" the items follow the list's width at once. */
    void resized() override;
    bool keyStateChanged(bool isKeyDown) override;
    /** The keys as keyStateChanged tests them: true when one of them acted. */
    bool HandleNavigationKey(int keyCode);

    /** A click on an item (or its clean button), with the click's modifiers. */
    void OnItemClicked(DeclarativeUI::SmartComponent* component, juce::ModifierKeys modifiers);
    void OnClick(DeclarativeUI::SmartComponent* component) override;
    void OnResized(DeclarativeUI::SmartComponent* component) override;
    void OnStateChanged(DeclarativeUI::SmartComponent* component, bool showing) override;
    void OnComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    virtual void SetLastActive(int index, bool notify);
    virtual void ClearSelection();
    void ReorganizeToFit(int from);
    /** The item's "<item>_Clean" child; null for none (or a null item). */
    static DeclarativeUI::SmartComponent* FindCleanChild(DeclarativeUI::SmartComponent* item);

    int GetCurrentIndex() const { return mCurrentIndex; }
    const std::vector<int>& GetHistory() const { return mHistory; }
    const std::vector<Item>& GetItems() const { return mItems; }
    std::size_t GetVisibleItemCount() const { return mVisibleItemCount; }

protected:
    void SetItemFill(int index, juce::Colour colour);
    void EmitLastActive();

    std::vector<Item> mItems;
    int mCurrentIndex = -1;
    std::vector<int> mHistory;
    bool mFitOnChildResize = false;
    bool mReorganizing = false;
    juce::Colour mActiveColour{0u};
    juce::Colour mNormalColour{0u};
    std::size_t mVisibleItemCount = 0;
    bool mHighlightEnabled = false;
    bool mAllowEmptySelection = true;
    bool mAllowMultipleSelection = true;
    bool mMultiSelectOrder = false;
    DeclarativeUI::SignalOf<void(const std::string&, int)> mLastActive;
    DeclarativeUI::SignalOf<void(const std::string&, int)> mCleanItem;
};

void RegisterSCList(DeclarativeUI::WidgetRegistry& registry);
} // namespace Quilvane::JuceQuilvaneLib
