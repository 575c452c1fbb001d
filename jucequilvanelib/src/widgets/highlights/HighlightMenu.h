#pragma once
// The button that controls a preset's sound-design tips: its menu shows the
// tips, enters the advanced editing mode or removes every tip after a
// confirmation; while the pointer is over the watched button, the tips are
// previewed through the hover parameter.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlledWithParamList.h"
#include "DeclarativeUI/SignalType.h"
#include "widgets/buttons/Button.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class IMessagePopup;
namespace DeclarativeUI
{
class SShared;
class WidgetRegistry;
} // namespace DeclarativeUI

class HighlightMenu : public Button,
                      public DeclarativeUI::IViewControlledWithParamList,
                      public DeclarativeUI::ISmartComponentListener
{
public:
    enum Role : std::size_t
    {
        kShow = 0,
        kEdit = 1,
        kHover = 2
    };
    enum Item
    {
        kDismissed = 0,
        kShowTips = 1,
        kEditTips = 2,
        kRemoveAll = 3
    };
    static constexpr const char* kRemoveMessage =
        "Are you sure you want to remove all Sound Design Tips from this preset?";

    HighlightMenu(const std::string& name, bool isToggle, DeclarativeUI::IParameterControllerGenerator* generator,
                  const DeclarativeUI::ParametersAttributes& declared, std::string watchedName);
    ~HighlightMenu() override;

    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    /** The menu: "Sound Design Tips", "Show Tips" and "(Advanced) Edit Tips"
        ticked by their parameters, a separator, "Remove All". */
    juce::PopupMenu BuildMenu() const;
    /** Opens the menu at the button and acts on the chosen item. */
    void ShowMenu();
    /** What a chosen item does. */
    void ApplyChoice(int item);

    void UpdateViewFromModel(int /*index*/) override {}
    void mouseDown(const juce::MouseEvent& event) override;
    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;

    void OnClick(DeclarativeUI::SmartComponent* component) override;
    void OnMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void OnMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void OnComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    DeclarativeUI::SmartComponent* GetWatchedButton() const { return mWatched; }

protected:
    /** "DiscreteParameterValueChanged" (int): 1 when the pointer enters the
        watched button, 0 when it leaves; made when first asked for. */
    bool RegisterSignalImpl(const std::string& name) override;

private:
    bool IsOn(Role role) const { return GetRoleValue(role) > 0.5f; }

    std::string mWatchedName;
    DeclarativeUI::SmartComponent* mWatched = nullptr;
    DeclarativeUI::SignalOf<void()> mRemoveAll;
    IMessagePopup* mPopup = nullptr;
    std::unique_ptr<DeclarativeUI::SignalOf<void(int)>> mDiscreteChanged;
};

/** "highlightmenu". */
void RegisterHighlightMenu(DeclarativeUI::WidgetRegistry& registry);
} // namespace Quilvane::JuceQuilvaneLib
