#pragma once
// Panel switching over a discrete parameter: the envelope panel manager
// shows the panel of the envelope the parameter selects (and hides the
// others); the MSEG panel manager does the same for the MSEG editors; the
// envelope tabbed group adds one button per envelope, whose click selects
// that envelope. The unison/poly constrainer keeps unison voices times
// polyphony within a voice budget.

#include "actions/ActionSupport.h"

#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class ActionFactory;
}

/** "envelopepanelmanager": "param" (optional, discrete) selects the panel;
    children "panel" (the panels, by index) and "button" (optional, one per
    panel: a click selects, the toggle state shows the choice). Slot
    "Select" (int); signal "PanelChanged" (int). */
class EnvelopePanelManager : public DeclarativeUI::IViewControlled,
                             public DeclarativeUI::ISmartComponentListener,
                             public DeclarativeUI::Signals,
                             public DeclarativeUI::Slots
{
public:
    using Node = rapidxml::xml_node<>;
    EnvelopePanelManager(const std::string& name, DeclarativeUI::SShared& shared, const std::vector<unsigned>& ids,
                         std::vector<DeclarativeUI::SmartComponent*> panels,
                         std::vector<DeclarativeUI::SmartComponent*> buttons);
    ~EnvelopePanelManager() override;
    static DeclarativeUI::ISmartComponentListener* Create(const Node* element, const std::string& name,
                                                          DeclarativeUI::SShared& shared);

    /** Selects a panel: the parameter (when there is one) is set to it. An
        index outside the panels changes nothing. */
    void Select(int index);
    int GetCurrent() const { return mCurrent; }

    void UpdateViewFromModel(int index) override;
    void OnClick(DeclarativeUI::SmartComponent* component) override;
    void OnComponentDeleted(DeclarativeUI::SmartComponent* component) override;

protected:
    /** Reads panels and buttons; `buttonsRequired`: one button per panel. */
    static std::vector<DeclarativeUI::SmartComponent*> ReadButtons(const Node* element, const std::string& name,
                                                                   DeclarativeUI::SShared& shared, std::size_t panels,
                                                                   bool required);

private:
    void Show(int index);
    std::vector<DeclarativeUI::SmartComponent*> mPanels;
    std::vector<DeclarativeUI::SmartComponent*> mButtons;
    int mCurrent = -1;
    DeclarativeUI::SignalOf<void(int)> mPanelChanged;
    ActionSupport::AliveToken<EnvelopePanelManager> mAlive{this};
};

/** "msegpanelmanager": the same switching for the MSEG editors. */
class MsegPanelManager : public EnvelopePanelManager
{
public:
    using EnvelopePanelManager::EnvelopePanelManager;
    static DeclarativeUI::ISmartComponentListener* Create(const Node* element, const std::string& name,
                                                          DeclarativeUI::SShared& shared);
};

/** "env_tabbed_group": panels with one required button each. */
class EnvelopeTabbedGroup : public EnvelopePanelManager
{
public:
    using EnvelopePanelManager::EnvelopePanelManager;
    static DeclarativeUI::ISmartComponentListener* Create(const Node* element, const std::string& name,
                                                          DeclarativeUI::SShared& shared);
};

/** "unisonpolyconstrainer": "unison-param" and "poly-param" (discrete;
    each item's name is its voice count, else its index + 1) and
    "max-voices". When a change makes unison times polyphony exceed the
    budget, the other parameter drops to its largest count that fits. */
class UnisonPolyConstrainer : public DeclarativeUI::IViewControlled, public DeclarativeUI::ISmartComponentListener
{
public:
    using Node = rapidxml::xml_node<>;
    UnisonPolyConstrainer(const std::string& name, DeclarativeUI::SShared& shared, unsigned unisonId, unsigned polyId,
                          int maxVoices);
    static DeclarativeUI::ISmartComponentListener* Create(const Node* element, const std::string& name,
                                                          DeclarativeUI::SShared& shared);

    void UpdateViewFromModel(int index) override;
    /** The voice count an entry's parameter is at (1 without a controller). */
    int Voices(std::size_t entry) const;

private:
    static int CountOf(const DeclarativeUI::IParameterController& controller, int item);
    int mMaxVoices;
    bool mAdjusting = false;
};

/** Registers "envelopepanelmanager", "msegpanelmanager", "env_tabbed_group" and "unisonpolyconstrainer". */
void RegisterPanelActions(DeclarativeUI::ActionFactory& factory);
} // namespace Quilvane::JuceQuilvaneLib
