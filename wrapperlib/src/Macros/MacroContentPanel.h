#pragma once
// The macro panel ("macro-content-panel"): the destinations of the edited macro
// ("Macro Edited"), one row each with its button (the destination's name; its
// toggle marks the row selected), its range-start and range-end knobs, its
// curve (what the macro's position becomes before the row's amount) and, under
// the curve, a view of where the macro stands on it. Rows
// are selected by click, Shift-click (a range) and Command-click; Delete,
// Backspace and the row menu's "Delete" un-map the selected rows, Command-A
// selects them all. The rows are those of the part shown and edited (the main
// part, or a part of a multi preset; none while that part holds no instrument),
// and the panel keeps the header strip's macro knobs, their value texts and
// names bound to that part's macros. Its close button ("Macro Panel Close", when
// the GUI has one) closes it; while an assignment started from the open panel
// runs, the panel steps aside so that the page's controls can be clicked, and
// shows again once the assignment is over.
//
// The panel owns none of its widgets: they are built from the GUI XML and found
// by name once the whole GUI exists. Message thread only.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/SmartComponent.h"

#include <boost/signals2.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class BasicMultiPointEnvelopEditor;
class ButtonBase;
class ISlider;
class TextBoxControlled;
namespace DeclarativeUI
{
class IViewControlled;
}
} // namespace Quilvane::JuceQuilvaneLib

namespace Quilvane::WrapperLib
{
class ParamMappingMgr;
struct MacroMappings;

class MacroContentPanel : public JuceQuilvaneLib::DeclarativeUI::SmartComponent,
                          public JuceQuilvaneLib::DeclarativeUI::ISmartComponentListener
{
public:
    struct MacroDestinationRow
    {
        JuceQuilvaneLib::ButtonBase* mButton = nullptr;
        JuceQuilvaneLib::ISlider* mMinSlider = nullptr;
        JuceQuilvaneLib::ISlider* mMaxSlider = nullptr;
        /** The knobs' value texts and the group holding the row (when the GUI has them). */
        JuceQuilvaneLib::DeclarativeUI::IViewControlled* mMinText = nullptr;
        JuceQuilvaneLib::DeclarativeUI::IViewControlled* mMaxText = nullptr;
        juce::Component* mFrame = nullptr;
        /** The row's curve ("Macro Envelope n Editor", when the GUI has one): its entries
            are the points' x and y in pairs, then the step count. */
        JuceQuilvaneLib::BasicMultiPointEnvelopEditor* mCurve = nullptr;
        /** The macro's place on the curve ("Macro Envelope n Macro View", when the GUI has
            one): a view of the edited macro, which takes no mouse. */
        JuceQuilvaneLib::ISlider* mMacroView = nullptr;
    };
    struct MacroControlSet
    {
        JuceQuilvaneLib::ISlider* mMacroKnob = nullptr;
        JuceQuilvaneLib::TextBoxControlled* mNameBox = nullptr;
        JuceQuilvaneLib::ISlider* mToolbarSlider = nullptr;
        JuceQuilvaneLib::ISlider* mInfoKnob = nullptr;
        /** The knob's value text ("Macro n Knob Value", when the strip has one). */
        JuceQuilvaneLib::DeclarativeUI::IViewControlled* mValueText = nullptr;
    };

    MacroContentPanel(const std::string& name, ParamMappingMgr& mappings);
    ~MacroContentPanel() override;

    /** Finds the rows ("Macro Container n", "Macro Min n Knob", "Macro Max n Knob"; optional
        "Macro Row n" holding them and the knobs' "... Knob Value" texts) and the
        strip ("macroPanel" with "Macro n Knob", "Macro n Name" and "Panel Macro Add
        Destination"; optional "Macro n Knob Value"); a missing one throws CException
        "Error in MacroContentPanel <widget>". Rows that wait for the panel's first
        showing are found once they are built: when the panel shows, or first needs
        them (UpdateDestinationRows). */
    void InitAfterAllGUILoaded(JuceQuilvaneLib::DeclarativeUI::SShared& shared) override;
    /** Binds and labels the rows to the edited macro's; an unmapped row hides. */
    void UpdateDestinationRows();
    /** Keeps the strip bound; then the rows when the panel shows. */
    void UpdateMacroControls();
    /** Leaves the assignment from the panel's side (the add button off). */
    void QuitAssignMode();
    /** "MapAssignModeOn" switched: on while the panel shows, it stands aside (hidden, the
        assignment kept); off, a panel that stood aside shows again. */
    void OnAssignModeSwitched(bool on);

    void EmitOpenMacroPanel() { mOpenMacroPanel(); }
    /** Closes the panel for good: an assignment it stood aside for does not bring it back. */
    void EmitCloseMacroPanel()
    {
        mStandingAside = false;
        mCloseMacroPanel();
    }
    void EmitOpenEditViewPanel(int slot) { mOpenEditViewPanel(slot); }

    bool IsInitialised() const { return mInitialised; }
    std::int32_t GetSelectedRow() const { return mSelectedRow; }
    const std::vector<MacroDestinationRow>& GetRows() const { return mRows; }

    bool keyPressed(const juce::KeyPress& key) override;
    void visibilityChanged() override;
    // The listener face: the rows' buttons and the add button.
    void OnClick(JuceQuilvaneLib::DeclarativeUI::SmartComponent* component) override;
    void OnMouseDown(JuceQuilvaneLib::DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void OnMouseUp(JuceQuilvaneLib::DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
    void OnComponentDeleted(JuceQuilvaneLib::DeclarativeUI::SmartComponent* component) override;

    /** A click on a row's button with these modifiers (after the button's own toggle). */
    void SelectRow(JuceQuilvaneLib::DeclarativeUI::SmartComponent* button, const juce::ModifierKeys& mods);
    /** Un-maps every selected row, then shows the rows again. */
    void DeleteSelectedRows();
    /** Un-maps one row (or every selected one when it is selected), then shows the rows again. */
    void DeleteRowFromMenu(std::size_t row);

private:
    static std::string RowButtonName(std::size_t row);
    /** The rows' widgets (their count: the edited macro's rows) and the close button. */
    void FindRows(std::size_t count);
    void FindEachRow(std::size_t count);
    void FindStrip(JuceQuilvaneLib::DeclarativeUI::SShared& shared);
    /** Builds the rows that wait for the panel's first showing; false when they are
        still missing. */
    bool EnsureRows();
    /** The edited macro and the number of rows the panel works on. */
    const MacroMappings* EditedMacro(std::size_t& count) const;
    /** Binds the strip's knobs and names to the shown part's macros (the main part's while
        that part has none). */
    void BindMacroStrip();
    /** Shows the destination chooser of each shown row of the edited macro (null: none). */
    void ShowRowChoosers(const MacroMappings* edited, std::size_t count) const;
    void UnmapRow(const MacroMappings& macro, std::size_t row);
    /** Leaves every widget it listens to but `gone` (being destroyed). */
    void StopListening(const JuceQuilvaneLib::DeclarativeUI::SmartComponent* gone);
    void Forget();

    ParamMappingMgr& mMappings;
    bool mInitialised = false;
    bool mDeleting = false;
    bool mStandingAside = false;
    JuceQuilvaneLib::ButtonBase* mAddDestination = nullptr;
    JuceQuilvaneLib::ButtonBase* mClose = nullptr;
    std::int32_t mSelectedRow = -1;
    juce::ModifierKeys mPressMods;
    std::vector<MacroDestinationRow> mRows;
    /** While the rows wait to be built: the builder's tables (whose look-up of the waited
        name builds them; gone with the builder) and how many rows to find. */
    std::weak_ptr<JuceQuilvaneLib::DeclarativeUI::SShared*> mWaitingTables;
    std::string mWaitingName;
    bool mRowsWaiting = false;
    std::size_t mRowCount = 0;
    bool mBuildingRows = false;
    std::vector<MacroControlSet> mMacroControls;
    boost::signals2::signal<void()> mOpenMacroPanel;
    boost::signals2::signal<void()> mCloseMacroPanel;
    boost::signals2::signal<void(int)> mOpenEditViewPanel;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};
} // namespace Quilvane::WrapperLib
