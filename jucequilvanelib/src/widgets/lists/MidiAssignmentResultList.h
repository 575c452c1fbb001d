#pragma once
// The table of a MIDI configuration's controller assignments: one row per
// assigned cell with its channel, controller number, parameter and the two
// ends of the controller's range, each editable in place. It follows MIDI
// learn (a parameter selected for learn gets its row selected, or an empty
// row) and the configuration's changes. In controller edit mode it shows the
// editable cells of the hardware controller's fallback configuration.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "Midi/IMidiConfigAccess.h"
#include "Midi/ParameterMenuLayout.h"
#include "widgets/lists/MidiAssignmentEditors.h"
#include "widgets/lists/ResultList.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class IMidiAssignmentLayout;
class IParameterController;
class IParameterControllerGenerator;
} // namespace DeclarativeUI
class Button;

/** One row: the parameter of a cell and, when the row has a controller, its four editors. */
struct MidiAssignmentRow
{
    std::unique_ptr<DeclarativeUI::IParameterController> mParameterController;
    /** The name shown when no parameter controller could be made. */
    std::string mName;
    std::int32_t mParamId = -1;
    std::int32_t mChannel = -1;
    std::int32_t mController = -1;
    float mMin = 0.0f;
    float mMax = 0.0f;
    bool mKeptWithoutController = false;
    /** Tells a row from the one that replaced it. */
    std::uint64_t mSerial = 0;
    std::unique_ptr<MidiMinMaxSlider> mMinSlider;
    std::unique_ptr<MidiMinMaxSlider> mMaxSlider;
    std::unique_ptr<MidiAssignementChannel> mChannelSelector;
    std::unique_ptr<MidiAssignementCC> mCCSelector;
    /** Removes the row's assignment (none in the controller's edit mode, which deletes nothing). */
    std::unique_ptr<juce::TextButton> mRemoveButton;

    bool HasController() const { return mChannel >= 0 && mController >= 0; }
    /** "Ch": channel + 1 or "-"; "CC": "-" without controller (the field shows the number);
        "Control": the parameter's name; "Min", "Max": empty (the sliders show them). */
    std::string GetCellText(int column) const;
};

class MidiAssignmentResultList : public ResultList,
                                 public SRows<MidiAssignmentRow>,
                                 public IMidiConfigAccess::IListener,
                                 public ResultList::IListener,
                                 public DeclarativeUI::ISmartComponentListener
{
public:
    /** The items of a row's menu (a right or Ctrl click on the row). */
    enum RowMenuItem
    {
        kAbsolute = 1,
        kRelative = 2,
        kDelete = 3,
        kChangeParameter = 4
    };
    struct RowMenuEntry
    {
        int mId = 0;
        std::string mText;
        bool mEnabled = true;
        bool mTicked = false;
    };
    /** The name of the button through which a parameter to learn is chosen from a menu. */
    static constexpr const char* kAssignFromListButton = "Midi Assign From List";

    struct Style
    {
        int mSliderMargin = 2;
        juce::Colour mSliderTextColour{0xFFFFFFFFu};
        bool mControllerEditMode = false;
        /** The typeface of the controller fields: the rows' own (empty: the toolkit's). */
        std::string mFieldFont;
    };

    static constexpr int kPendingUpdateTimer = 2;
    static constexpr int kPendingUpdatePeriodMs = 50;

    MidiAssignmentResultList(const std::string& name, const SResultListInfos& infos, const Style& style,
                             IMidiConfigAccess* manager, DeclarativeUI::IParameterControllerGenerator* generator);
    ~MidiAssignmentResultList() override;

    static std::unique_ptr<MidiAssignmentResultList> Create(const rapidxml::xml_node<char>* element,
                                                            const std::string& name, DeclarativeUI::SShared& shared,
                                                            DeclarativeUI::IMidiAssignmentLayout* midi);

    /** The rows of the configuration the list shows, built again. */
    void RebuildRows();
    const std::vector<MidiAssignmentRow>& GetRows() const { return mRows; }
    const Style& GetStyle() const { return mStyle; }
    bool HasPendingUpdate() const { return mPendingUpdate; }

    // The configuration's notifications
    void OnConfigsChanged() override;
    void OnParamSelectedForAssignment(std::int32_t paramId, bool fallback) override;
    void OnAssignmentChanged(std::int32_t paramId, std::int32_t controller, std::int32_t channel, bool fallback,
                             float minimum, float maximum) override;
    void OnAssignmentRangeChanged(std::int32_t controller, std::int32_t channel, bool fallback, float minimum,
                                  float maximum) override;
    void OnFallbackConfigChanged() override;

    /** The Delete key: each selected row's assignment goes, last row first. */
    void OnListDeleteRequested(const std::vector<int>& rows) override;

    /** Finds "Midi Assign From List" (it must be a button) and listens to its clicks. */
    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;
    void OnClick(DeclarativeUI::SmartComponent* component) override;
    void OnComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    /** A right or Ctrl click on a row opens the row's menu. */
    void OnRowClicked(int kind, int row, int x, juce::ModifierKeys modifiers) override;
    /** A right click on a selected row keeps the selection, so its menu acts on every selected row. */
    void mouseUp(const juce::MouseEvent& event) override;
    /** Escape clears the selection; Command-A selects every row. */
    bool keyPressed(const juce::KeyPress& key) override;

    /** The row's menu as it would open now. */
    std::vector<RowMenuEntry> RowMenu(int row) const;
    /** What choosing the item of the row's menu does. */
    void RunRowMenuAction(int id, int row);
    /** The learnable parameters a menu offers, id and name, in the plug-in's order. */
    std::vector<std::pair<std::int32_t, std::string>> ParameterMenu() const;
    /** The menu of the laid-out parameters (`LayOutParameterMenu`): an item's id is its place
        in the names laid out + 1. */
    static juce::PopupMenu BuildParameterMenu(const std::vector<ParameterMenuEntry>& entries);
    /** "Midi Assign From List": the parameter chosen from the menu becomes the one to learn. */
    void AssignFromList();
    /** The row whose menu is open (-1: none), and whether a parameter menu waits for its choice. */
    int GetOpenRowMenu() const { return mOpenRowMenu; }
    bool IsParameterMenuOpen() const { return static_cast<bool>(mParameterChoice); }
    /** Answers the open parameter menu (what choosing the parameter's item does). */
    void ChooseFromParameterMenu(std::int32_t paramId);

    /** Timer 2 applies a waiting row update; the others are the list's. */
    void timerCallback(int timerId) override;
    void LayoutChildren() override;
    /** Hiding the list ends MIDI learn and drops the rows without controller. */
    void visibilityChanged() override;

private:
    MidiAssignmentRow MakeRow(std::int32_t paramId, std::int32_t channel, std::int32_t controller);
    /** A row for a parameter without controller (a learn selection). */
    MidiAssignmentRow MakeEmptyRow(std::int32_t paramId);
    void MakeParameter(MidiAssignmentRow& row, std::int32_t paramId);
    void PlaceRowEditors(MidiAssignmentRow& row, int y);
    void FollowLearnSelection(std::int32_t paramId);
    void ApplyAssignmentChange(std::int32_t paramId, std::int32_t controller, std::int32_t channel);
    void ApplyRangeChange(std::int32_t controller, std::int32_t channel, float minimum, float maximum);
    int FindRow(std::int32_t controller, std::int32_t channel) const;
    void ScrollToRow(int row);
    /** Opens the parameter menu; `chosen` runs with the parameter picked. */
    void ChooseParameterFromMenu(std::function<void(std::int32_t)> chosen);
    /** "Change Parameter" on a row: the row's cell is given to another parameter. */
    void ChangeRowParameter(int row, std::int32_t paramId);
    void DeleteSelectedRows();
    /** The row of that serial's removal, asked by its button: run once its click is over. */
    void RemoveRowOfSerial(std::uint64_t serial);

    IMidiConfigAccess* mManager;
    DeclarativeUI::IParameterControllerGenerator* mGenerator;
    Style mStyle;
    bool mPendingUpdate = false;
    std::uint64_t mPendingSerial = 0;
    std::uint64_t mNextSerial = 1;
    std::int32_t mPendingParamId = -1;
    std::int32_t mPendingChannel = -1;
    std::int32_t mPendingCC = -1;
    int mPendingIndex = -1;
    bool mInRowClick = false;
    Button* mAssignFromListButton = nullptr;
    int mOpenRowMenu = -1;
    std::function<void(std::int32_t)> mParameterChoice;
};
} // namespace Quilvane::JuceQuilvaneLib
