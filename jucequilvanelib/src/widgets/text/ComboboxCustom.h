#pragma once
// A combobox whose drop-down is a popup defined elsewhere in the GUI
// ("combobox-custom"): the popup holds one button per parameter value (named
// after the popup and "_Item" with the value's number from 1, or "_" and the
// value's text) and may hold a close button ("_Close"). A click on an item
// button writes its value; the popup opens next to the combobox by the
// combobox's placement rule.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "widgets/common/ReferencePositionHandler.h"
#include "widgets/text/Combobox.h"

#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class ButtonBase;

class ComboboxCustom : public Combobox, public DeclarativeUI::ISmartComponentListener, public ReferencePositionHandler
{
public:
    ComboboxCustom(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, unsigned paramId,
                   DeclarativeUI::SmartComponent* popup);
    ~ComboboxCustom() override;

    using SmartComponent::GetName;

    /** Throws CException when "custom-comp" is missing, names no built
        component, or names one that cannot take a placement rule. */
    static std::unique_ptr<DeclarativeUI::SmartComponent> CreateFromXML(const rapidxml::xml_node<>* element,
                                                                        const std::string& name,
                                                                        DeclarativeUI::IMidiAssignmentLayout* midi,
                                                                        DeclarativeUI::SShared& shared);

    /** Shows the popup with the current value's button lit. */
    void OpenCustomComp();
    void CloseCustomComp();
    bool IsOpen() const { return mIsOpen; }
    DeclarativeUI::SmartComponent* GetCustomComp() const { return mCustomComp; }
    const std::vector<ButtonBase*>& GetItems() const { return mItems; }
    ButtonBase* GetCloseButton() const { return mCloseButton; }

    void mouseDown(const juce::MouseEvent& event) override;
    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    void UpdateViewFromModel(int index) override;

    void OnClick(DeclarativeUI::SmartComponent* component) override;
    void OnDoubleClick(DeclarativeUI::SmartComponent* component) override;
    void OnStateChanged(DeclarativeUI::SmartComponent* component, bool showing) override;
    void OnComponentDeleted(DeclarativeUI::SmartComponent* component) override;

protected:
    bool RegisterSlotImpl(const std::string& name) override;

private:
    /** Listens to the popup and its close button; the combobox is the default reference. */
    void Init();
    /** Finds the item button of every value index (null where there is none). */
    void CollectItemButtons();
    /** Lights the current value's button, enables, shows and names the buttons. */
    void RefreshItems();
    /** Writes the value of every index whose button is the component. */
    void ChooseItems(DeclarativeUI::SmartComponent* component, bool close);
    void ReadCustomAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                              DeclarativeUI::SShared& shared);
    void StopListening();

    DeclarativeUI::SmartComponent* mCustomComp;
    ReferencePositionHandler* mCustomCompHandler = nullptr;
    std::string mCustomCompText;
    bool mIsOpen = false;
    bool mCloseOnClick = true;
    bool mCloseOnDoubleClick = false;
    bool mSetItemText = false;
    bool mItemUseTextArray = false;
    std::vector<ButtonBase*> mItems;
    ButtonBase* mCloseButton = nullptr;
};
} // namespace Quilvane::JuceQuilvaneLib
