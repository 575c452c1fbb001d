#pragma once
// Tabbed groups: actions that show one page of components at a time. Each
// page has its button (optional), its components and, for a group of one page
// driven by a single toggle, an off component shown while the page is off.
// A page is chosen by a click on its button, by the group's slots, or, in the
// controlled groups, by the value of a discrete parameter.

#include "DeclarativeUI/IPagedAction.h"
#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/Signals.h"

#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class ActionFactory;
class IParameterController;
class SShared;
class SmartComponent;
class UIBuilder;
} // namespace DeclarativeUI

class ButtonBase;

class TabbedGroup : public DeclarativeUI::ISmartComponentListener,
                    public DeclarativeUI::IPagedAction,
                    public DeclarativeUI::Signals,
                    public DeclarativeUI::Slots
{
public:
    using Node = rapidxml::xml_node<>;
    using SmartComponent = DeclarativeUI::SmartComponent;

    /** One page: its button (may be null), its components in the order read
        and its off component (may be null). None of them is owned. */
    struct Page
    {
        ButtonBase* mButton = nullptr;
        std::vector<SmartComponent*> mComponents;
        SmartComponent* mOffComponent = nullptr;
    };

    TabbedGroup(const std::string& name, bool setActiveOnShow);
    ~TabbedGroup() override;

    /** Creation function of "tabbed_group": the controlled group when the
        element's "default" child has "param", the plain group otherwise. */
    static DeclarativeUI::ISmartComponentListener* Create(const Node* element, const std::string& name,
                                                          DeclarativeUI::SShared& shared);
    /** The first direct child element named exactly "default", or null. */
    static Node* FindDefaultChild(const Node* element);
    /** Reads the group's own attributes ("set-active-on-show"). */
    static bool ReadSetActiveOnShow(const Node* element, DeclarativeUI::SShared& shared);

    /** Appends a page (numbered from 0), listens to its button and registers
        the page's slot. Throws when an earlier page has an off component. */
    void AddConnection(ButtonBase* button, std::vector<SmartComponent*> components, SmartComponent* offComponent);

    /** A page's control is a button (ButtonBase); throws for another component. */
    void CheckPageControl(SmartComponent* control, const std::string& groupName) override;
    /** AddConnection with the checked control. */
    void AddPage(SmartComponent* control, std::vector<SmartComponent*> components,
                 SmartComponent* offComponent) override;
    /** A group of one page is on unless the component is its off component; a group of
        several that is set active on show shows the first page holding the component. */
    void ShowDefaultComponent(SmartComponent* component) override;
    /** Shows the page when the group is set active on show. */
    void ShowDefaultPage(int index) override;
    /** The group's check at the end of a build. */
    void FinishBuild() override {}
    /** Shows the page (and only it) and sets the buttons' toggle states; on a
        group of one page, SetSinglePageState (index > 0). `fromUser` tells that
        the choice comes from a click or a slot. Throws for an index outside
        the pages. */
    virtual void SetActivePage(int index, bool fromUser);
    /** Shows or hides the single page, the off component the other way. */
    virtual void SetSinglePageState(bool on);

    const std::vector<Page>& GetPages() const { return mPages; }
    SmartComponent* GetOffComponent() const { return mOffComponent; }
    bool IsSetActiveOnShow() const { return mSetActiveOnShow; }
    /** The page shown (-1 when none). */
    int GetActivePage() const { return mActivePage; }

    void OnClick(SmartComponent* component) override;
    void OnComponentDeleted(SmartComponent* component) override;

protected:
    /** A click or a slot chose the page (single page: 1 on, 0 off). */
    virtual void OnPageChosen(int /*index*/) {}
    /** SetActivePage for a choice that arrives through a slot or the
        parameter: an index outside the pages is logged and ignored. */
    void SelectPageSafely(int index, bool fromUser);

    std::vector<Page> mPages;
    SmartComponent* mOffComponent = nullptr;
    bool mSetActiveOnShow = true;
    int mActivePage = -1;
    bool mSwitching = false;
    DeclarativeUI::SignalOf<void(int)> mActivePageChanged;
    /** Expires with the group, so that a slot called later does nothing. */
    std::shared_ptr<TabbedGroup*> mAlive;
};

/** A tabbed group whose page follows a discrete parameter: value i shows page
    i (a group of one page is on for value 1), and a page chosen by a click or
    a slot is written to the parameter. */
class TabbedGroupControlled : public TabbedGroup
{
public:
    TabbedGroupControlled(const std::string& name, bool setActiveOnShow,
                          std::unique_ptr<DeclarativeUI::IParameterController> controller);
    ~TabbedGroupControlled() override;

    /** Creation function: takes the parameter from the "param" of the
        element's "default" child. */
    static DeclarativeUI::ISmartComponentListener* Create(const Node* element, const std::string& name,
                                                          DeclarativeUI::SShared& shared);
    /** The parameter's controller of the first "param" of the element's
        "default" child (null when there is none). */
    static std::unique_ptr<DeclarativeUI::IParameterController> ReadParameter(const Node* element,
                                                                              DeclarativeUI::SShared& shared);

    /** Throws when the parameter's item count does not match the pages. */
    void FinishBuild() override;
    /** Shows the page of the parameter's current value. */
    void OnGUIBuilt() override;

    DeclarativeUI::IParameterController* GetParameterController() const { return mController.get(); }

protected:
    void OnPageChosen(int index) override;
    void FollowParameter();
    int GetItemCount() const;

    std::unique_ptr<DeclarativeUI::IParameterController> mController;
};

/** How a resizable group fits its pages: the base component and size and the
    resize flags. */
struct TabbedGroupResizeSettings
{
    DeclarativeUI::SmartComponent* mBaseComponent = nullptr;
    int mBaseWidth = 0;
    int mBaseHeight = 0;
    int mResizeFlags = 0;
};

class ResizableTabbedGroup : public TabbedGroup
{
public:
    using TabbedGroup::TabbedGroup;

    /** Creation function of "resizable_tabbed_group": the controlled group
        when the "default" child has "param"; otherwise the plain group with
        its resize attributes read. */
    static DeclarativeUI::ISmartComponentListener* Create(const Node* element, const std::string& name,
                                                          DeclarativeUI::UIBuilder& builder);
    /** Reads "base-component" (unsubstituted name; none when absent or
        unknown), "base-w", "base-h" and "resize-flags" (expressions over the
        numeric constants, truncated); an absent attribute keeps its value. */
    void ReadResizeAttributes(const Node* element, DeclarativeUI::UIBuilder& builder);

    const TabbedGroupResizeSettings& GetResizeSettings() const { return mResize; }

private:
    TabbedGroupResizeSettings mResize;
};

class ResizableTabbedGroupControlled : public TabbedGroupControlled
{
public:
    using TabbedGroupControlled::TabbedGroupControlled;

    const TabbedGroupResizeSettings& GetResizeSettings() const { return mResize; }

private:
    TabbedGroupResizeSettings mResize;
};

/** The parameter-controlled group of "sliding_tabbed_group". */
class SlidingTabbedGroupControlled : public TabbedGroupControlled
{
public:
    using TabbedGroupControlled::TabbedGroupControlled;

    static DeclarativeUI::ISmartComponentListener* Create(const Node* element, const std::string& name,
                                                          DeclarativeUI::SShared& shared);
};

/** Registers "tabbed_group", "resizable_tabbed_group" and "sliding_tabbed_group". */
void RegisterTabbedGroupActions(DeclarativeUI::ActionFactory& factory);
} // namespace Quilvane::JuceQuilvaneLib
