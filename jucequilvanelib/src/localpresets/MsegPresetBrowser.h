#pragma once
// "msegpresetbrowser": a strip of preset buttons, one per factory preset of a
// local preset manager, shown a few at a time in fixed places and scrolled by
// a left and a right button. A click on a preset button loads that preset
// into the slot that a discrete parameter selects, as one undo step. The
// browser draws nothing itself: buttons, places and scroll buttons are its
// children, found by name.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"
#include "actions/LocalPresetManager.h"

#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class IMessagePopup;
namespace DeclarativeUI
{
class IUIPresetManager;
class WidgetRegistry;
} // namespace DeclarativeUI

class MsegPresetBrowser : public DeclarativeUI::SmartComponent,
                          public DeclarativeUI::IViewControlled,
                          public DeclarativeUI::ISmartComponentListener,
                          public LocalPresetManager::GuiHandler
{
public:
    MsegPresetBrowser(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                      const std::vector<unsigned>& paramIds, DeclarativeUI::IUIPresetManager* presets);
    ~MsegPresetBrowser() override;

    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::SShared& shared,
                                                                 DeclarativeUI::IUIPresetManager* presets);

    /** Finds the scroll buttons (required), the places and the preset buttons. */
    void UpdateAfterChildrenLoading() override;
    /** Requires a linked manager with as many factory presets as buttons. */
    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;
    void LayoutChildren() override;

    void UpdateViewFromModel(int index) override;
    void OnClick(DeclarativeUI::SmartComponent* component) override;
    void OnComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    std::uint64_t GetFirstVisible() const { return mFirstVisible; }
    std::int64_t GetTargetSlot() const { return mTargetSlot; }
    const std::vector<DeclarativeUI::SmartComponent*>& GetPresetButtons() const { return mPresetButtons; }

private:
    /** The children named by the browser's name, the suffix and 1, 2, ... up to the first one missing. */
    std::vector<DeclarativeUI::SmartComponent*> NumberedChildren(const std::string& suffix) const;
    void ScrollLayout();
    void LoadPresetOfButton(std::size_t index);
    DeclarativeUI::SmartComponent* RequireChild(const std::string& suffix, const char* message, int line);

    std::vector<DeclarativeUI::SmartComponent*> mPlaces;
    DeclarativeUI::SmartComponent* mScrollLeft = nullptr;
    DeclarativeUI::SmartComponent* mScrollRight = nullptr;
    std::vector<DeclarativeUI::SmartComponent*> mPresetButtons;
    IMessagePopup* mMessagePopup = nullptr;
    DeclarativeUI::IUIPresetManager* mPresets;
    std::uint64_t mFirstVisible = 0;
    std::int64_t mTargetSlot = 0;
    std::uint64_t mScrollStep = 1;
    bool mIndexAtZero = false;
    DeclarativeUI::SignalOf<void()> mPresetLoaded;
};
} // namespace Quilvane::JuceQuilvaneLib
