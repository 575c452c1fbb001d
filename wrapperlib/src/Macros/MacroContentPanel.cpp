#include "Macros/MacroContentPanel.h"

#include "Macros/ParamMappingMgr.h"
#include "Macros/ParamSelector.h"

#include "CException.h"
#include "CLog.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SignalType.h"
#include "Utils/SShared.h"
#include "widgets/buttons/common/ButtonBase.h"
#include "widgets/envelopes/BasicMultiPointEnvelopEditor.h"
#include "widgets/sliders/common/ISlider.h"
#include "widgets/text/TextBoxControlled.h"

#include <algorithm>

namespace Quilvane::WrapperLib
{
using JuceQuilvaneLib::ButtonBase;
using JuceQuilvaneLib::ISlider;
using JuceQuilvaneLib::TextBoxControlled;

namespace ui = JuceQuilvaneLib::DeclarativeUI;

namespace macrocontentpanel
{
constexpr const char* kPanelSource = "wrapperlib/src/Macros/MacroContentPanel";
constexpr int kPanelMenuDelete = 1;
constexpr const char* kCloseButtonName = "Macro Panel Close";

template <class Widget>
Widget* RequirePanelWidget(juce::Component* found, const char* member)
{
    auto* widget = dynamic_cast<Widget*>(found);
    if (widget == nullptr)
        throw CException(std::string("Error in MacroContentPanel ") + member, kPanelSource, __LINE__);
    return widget;
}

void BindRowKnob(ui::IViewControlled* knob, std::uint32_t paramId)
{
    if (knob != nullptr && paramId != MappingRow::kNoParam && knob->GetParamIdFromIdx(0) != paramId)
        knob->SetParamId(0, paramId, true);
}
/** Binds a row's curve editor to the row's points (x and y in pairs) and step count, then
    shows them; an editor with fewer entries takes the points it has room for. */
void BindRowCurve(JuceQuilvaneLib::BasicMultiPointEnvelopEditor* editor, const MappingRow& row)
{
    if (editor == nullptr || row.mCurveSteps == MappingRow::kNoParam)
        return;
    const std::size_t entries = editor->GetParamCount();
    if (entries == 0)
        return;
    const std::size_t points = std::min({row.mCurveX.size(), row.mCurveY.size(), (entries - 1) / 2});
    bool changed = editor->GetParamIdFromIdx(2 * points) != row.mCurveSteps;
    for (std::size_t i = 0; i < points; ++i)
        changed = changed || editor->GetParamIdFromIdx(2 * i) != row.mCurveX[i] ||
                  editor->GetParamIdFromIdx(2 * i + 1) != row.mCurveY[i];
    if (!changed)
        return;
    editor->SetParamId(2 * points, row.mCurveSteps, false);
    for (std::size_t i = 0; i < points; ++i)
    {
        editor->SetParamId(2 * i, row.mCurveX[i], false);
        editor->SetParamId(2 * i + 1, row.mCurveY[i], false);
    }
    editor->RebuildFromModel(false);
    editor->repaint();
}
} // namespace macrocontentpanel
using namespace macrocontentpanel;

MacroContentPanel::MacroContentPanel(const std::string& name, ParamMappingMgr& mappings)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mMappings(mappings)
{
    setWantsKeyboardFocus(true);
    RegisterSignal("OpenMacroPanel", ui::e_void_void, &mOpenMacroPanel);
    RegisterSignal("CloseMacroPanel", ui::e_void_void, &mCloseMacroPanel);
    RegisterSignal("OpenEditViewPanel", ui::e_void_int, &mOpenEditViewPanel);
    std::weak_ptr<bool> alive = mAlive;
    RegisterSlot("QuitAssignMode", ui::e_void_void, ui::SlotFunction<void()>([this, alive] {
                     if (!alive.lock())
                         return;
                     QuitAssignMode();
                     UpdateDestinationRows();
                 }));
    mMappings.mMacroContentPanel = this;
}

MacroContentPanel::~MacroContentPanel()
{
    if (mMappings.mMacroContentPanel == this)
        mMappings.mMacroContentPanel = nullptr;
    Forget();
}

void MacroContentPanel::StopListening(const ui::SmartComponent* gone)
{
    for (const MacroDestinationRow& row : mRows)
        if (row.mButton != nullptr && row.mButton != gone)
            row.mButton->RemoveListener(this);
    if (mAddDestination != nullptr && mAddDestination != gone)
        mAddDestination->RemoveListener(this);
    if (mClose != nullptr && mClose != gone)
        mClose->RemoveListener(this);
    mAddDestination = nullptr;
    mClose = nullptr;
}

void MacroContentPanel::Forget()
{
    StopListening(nullptr);
    mWaitingTables.reset();
    mRowsWaiting = false;
    mRows.clear();
    mMacroControls.clear();
    mSelectedRow = -1;
}

void MacroContentPanel::InitAfterAllGUILoaded(ui::SShared& shared)
{
    Forget();
    std::size_t count = 0;
    if (EditedMacro(count) == nullptr)
        return;
    // Rows built when the panel first shows are found once they are built; until then
    // the panel works on none. The close button waits with them, whatever the rows' count.
    const std::string waitFor = shared.IsWaiting(RowButtonName(1))   ? RowButtonName(1)
                                : shared.IsWaiting(kCloseButtonName) ? std::string(kCloseButtonName)
                                                                     : std::string();
    // The builder keeps what waits for the rows, and with it the token of its tables, until
    // it calls it or goes: the panel never reads the tables of a builder that is gone.
    const auto tables = std::make_shared<ui::SShared*>(&shared);
    std::weak_ptr<bool> alive = mAlive;
    if (!waitFor.empty() && shared.WhenBuilt(waitFor, [this, alive, tables](ui::SmartComponent*) {
            if (!alive.lock() || mWaitingTables.lock() != tables)
                return;
            mWaitingTables.reset();
            mRowsWaiting = false;
            FindRows(mRowCount);
            // Built by another look-up: a shown panel shows them.
            if (!mBuildingRows && isShowing())
                UpdateDestinationRows();
        }))
    {
        mRowCount = count;
        mWaitingName = waitFor;
        mWaitingTables = tables;
        mRowsWaiting = true;
    }
    else
        FindRows(count);
    FindStrip(shared);
    UpdateMacroControls();
    mInitialised = true;
}

std::string MacroContentPanel::RowButtonName(std::size_t row)
{
    return "Macro Container " + std::to_string(row);
}

bool MacroContentPanel::EnsureRows()
{
    // No row to show: the rows wait for the panel's showing, which finds the close button.
    if (!mRowsWaiting || mRowCount == 0)
        return true;
    // A look-up of the waited name builds the panel's rows (the table's maker), which finds
    // them; with the builder gone nothing builds them any more.
    if (const std::shared_ptr<ui::SShared*> tables = mWaitingTables.lock())
    {
        mBuildingRows = true;
        (*tables)->mComponents.find(mWaitingName);
        mBuildingRows = false;
    }
    return !mRowsWaiting;
}

void MacroContentPanel::FindRows(std::size_t count)
{
    try
    {
        FindEachRow(count);
    }
    catch (...)
    {
        // A row that lacks a widget leaves the panel with none.
        for (const MacroDestinationRow& row : mRows)
            row.mButton->RemoveListener(this);
        mRows.clear();
        throw;
    }
    mClose = dynamic_cast<ButtonBase*>(FindChildQuietly(kCloseButtonName, true));
    if (mClose != nullptr)
        mClose->AddListener(this);
}

void MacroContentPanel::FindEachRow(std::size_t count)
{
    for (std::size_t r = 0; r < count; ++r)
    {
        const std::string n = std::to_string(r + 1);
        MacroDestinationRow row;
        row.mButton = RequirePanelWidget<ButtonBase>(FindChild(RowButtonName(r + 1), true), "mButton");
        row.mButton->AddListener(this);
        mRows.push_back(row);
        mRows.back().mMinSlider =
            RequirePanelWidget<ISlider>(FindChild("Macro Min " + n + " Knob", true), "mMinSlider");
        mRows.back().mMaxSlider =
            RequirePanelWidget<ISlider>(FindChild("Macro Max " + n + " Knob", true), "mMaxSlider");
        const auto text = [&](const std::string& name) {
            return dynamic_cast<ui::IViewControlled*>(FindChildQuietly(name, true));
        };
        mRows.back().mMinText = text("Macro Min " + n + " Knob Value");
        mRows.back().mMaxText = text("Macro Max " + n + " Knob Value");
        mRows.back().mFrame = FindChildQuietly("Macro Row " + n, true);
        mRows.back().mCurve = dynamic_cast<JuceQuilvaneLib::BasicMultiPointEnvelopEditor*>(
            FindChildQuietly("Macro Envelope " + n + " Editor", true));
        mRows.back().mMacroView = dynamic_cast<ISlider*>(FindChildQuietly("Macro Envelope " + n + " Macro View", true));
        if (mRows.back().mMacroView != nullptr)
            mRows.back().mMacroView->setInterceptsMouseClicks(false, false);
    }
}

void MacroContentPanel::FindStrip(ui::SShared& shared)
{
    const auto strip = shared.mComponents.find("macroPanel");
    if (strip == shared.mComponents.end() || strip->second == nullptr)
        throw CException("Error in MacroContentPanel parent", kPanelSource, __LINE__);
    const auto inTable = [&](const std::string& name) -> juce::Component* {
        const auto found = shared.mComponents.find(name);
        return found != shared.mComponents.end() ? found->second : nullptr;
    };
    for (std::size_t k = 0; k < mMappings.Records().GetMacros().size(); ++k)
    {
        const std::string n = std::to_string(k + 1);
        mMacroControls.push_back(
            {dynamic_cast<ISlider*>(strip->second->FindChild("Macro " + n + " Knob", true)),
             dynamic_cast<TextBoxControlled*>(strip->second->FindChild("Macro " + n + " Name", true)),
             dynamic_cast<ISlider*>(inTable("Toolbar_Macros " + n + " Slider")),
             dynamic_cast<ISlider*>(inTable("Info Macro " + n + " Knob")),
             dynamic_cast<ui::IViewControlled*>(strip->second->FindChild("Macro " + n + " Knob Value", true))});
    }
    mAddDestination = dynamic_cast<ButtonBase*>(strip->second->FindChild("Panel Macro Add Destination", true));
    if (mAddDestination == nullptr)
        throw CException("Error in MacroContentPanel mAddDestination", kPanelSource, __LINE__);
    mAddDestination->AddListener(this);
}

const MacroMappings* MacroContentPanel::EditedMacro(std::size_t& count) const
{
    // The widgets are found for the main part's rows; then the rows show the shown part's.
    const MacroMappings* macro = mInitialised ? mMappings.Assignment().GetShownSelectedMacro()
                                              : mMappings.Assignment().GetSelectedMacroMappings();
    count = macro != nullptr ? macro->mRows.size() : 0;
    if (mInitialised)
        count = std::min(count, mRows.size());
    return macro;
}

void MacroContentPanel::UpdateDestinationRows()
{
    if (!mInitialised || mDeleting || !EnsureRows())
        return;
    mSelectedRow = -1;
    BindMacroStrip();
    // The controls in assign mode mark the edited macro's destinations afresh.
    mMappings.Assignment().PublishMappedDestination(-1, false);
    std::size_t count = 0;
    const MacroMappings* macro = EditedMacro(count);
    if (macro == nullptr)
    {
        for (const MacroDestinationRow& row : mRows)
        {
            row.mButton->setVisible(false);
            if (row.mFrame != nullptr)
                row.mFrame->setVisible(false);
        }
        ShowRowChoosers(nullptr, 0);
        return;
    }
    const std::int32_t target = mMappings.Assignment().GetPublishedAssignTarget();
    // The rows' source becomes the assignment's target, and what it leads to is published
    // afresh; the rows below still mark the target read before.
    if (count > 0)
        mMappings.Assignment().SelectAssignTarget(static_cast<std::int32_t>(macro->mSourceId), true);
    for (std::size_t r = 0; r < count; ++r)
    {
        const MappingRow& mapping = macro->mRows[r];
        const MacroDestinationRow& row = mRows[r];
        BindRowKnob(row.mMinSlider, mapping.mRangeStart);
        BindRowKnob(row.mMaxSlider, mapping.mRangeEnd);
        BindRowKnob(row.mMinText, mapping.mRangeStart);
        BindRowKnob(row.mMaxText, mapping.mRangeEnd);
        BindRowCurve(row.mCurve, mapping);
        BindRowKnob(row.mMacroView, macro->mSourceId);
        const std::int32_t destination = mMappings.Records().GetSourceRowDestination(*macro, mapping);
        const std::string name = mMappings.GetRowLabel(destination);
        row.mButton->SetText(name);
        row.mButton->repaint();
        const bool shown = !name.empty();
        // A row without destination takes no room: its knobs go with its button.
        row.mButton->setVisible(shown);
        row.mMinSlider->setVisible(shown);
        row.mMaxSlider->setVisible(shown);
        for (juce::Component* curve :
             {static_cast<juce::Component*>(row.mCurve), static_cast<juce::Component*>(row.mMacroView)})
            if (curve != nullptr)
                curve->setVisible(shown);
        for (ui::IViewControlled* text : {row.mMinText, row.mMaxText})
            if (auto* component = dynamic_cast<juce::Component*>(text))
                component->setVisible(shown);
        if (row.mFrame != nullptr)
            row.mFrame->setVisible(shown);
        row.mButton->SetToggleState(shown && target != -1 && target == destination);
        if (destination != -1)
            mMappings.Assignment().PublishMappedDestination(destination, true);
    }
    ShowRowChoosers(macro, count);
}

void MacroContentPanel::BindMacroStrip()
{
    // The strip's knobs, their value texts and the names stand for the shown part's macros;
    // for the main part's while the part shown has none (it holds no instrument, or it was
    // emptied), so that no control stays bound to a parameter the part no longer has.
    const std::vector<MacroMappings>& shown =
        mMappings.GetShownMacros().empty() ? mMappings.Records().GetMacros() : mMappings.GetShownMacros();
    for (std::size_t k = 0; k < mMacroControls.size() && k < shown.size(); ++k)
    {
        BindRowKnob(mMacroControls[k].mMacroKnob, shown[k].mSourceId);
        BindRowKnob(mMacroControls[k].mValueText, shown[k].mSourceId);
        BindRowKnob(mMacroControls[k].mNameBox, shown[k].mNameId);
    }
}

void MacroContentPanel::ShowRowChoosers(const MacroMappings* edited, std::size_t count) const
{
    // Each row of the edited macro shows its destination chooser with its name; the
    // other macros' choosers stay hidden until their macro is edited. The shown ones
    // name their rows' destinations, so that their popups tick them. The choosers are
    // the main part's macros': those of the edited macro's number show.
    if (edited != nullptr)
        mMappings.Selectors().RefreshMappingDisplay(edited->mSourceId);
    const std::size_t editedNumber =
        edited != nullptr ? static_cast<std::size_t>(edited - mMappings.GetShownMacros().data()) : ~std::size_t(0);
    for (std::size_t k = 0; k < mMappings.Records().GetMacros().size(); ++k)
    {
        const std::vector<ParamSelector*>* choosers =
            mMappings.Selectors().GetSelectors(mMappings.Records().GetMacros()[k].mSourceId);
        if (choosers == nullptr)
            continue;
        for (ParamSelector* chooser : *choosers)
        {
            const std::int32_t index = chooser->GetMappingIndex();
            if (index < 0)
                continue;
            const bool shown =
                k == editedNumber && std::size_t(index) < count && mRows[std::size_t(index)].mButton->isVisible();
            chooser->setVisible(shown);
        }
    }
}

void MacroContentPanel::UpdateMacroControls()
{
    // The strip is in view whether the panel shows or not: it follows the part shown at once.
    if (mInitialised && !mDeleting)
        BindMacroStrip();
    // The toolbar and info controls of a macro of the shown part are enabled while it
    // drives something.
    const std::vector<MacroMappings>& shown = mMappings.GetShownMacros();
    for (std::size_t k = 0; k < mMacroControls.size(); ++k)
    {
        bool mapped = false;
        for (std::size_t r = 0; k < shown.size() && r < shown[k].mRows.size(); ++r)
            mapped = mapped || mMappings.Records().GetRowDestination(shown[k].mRows[r]) != -1;
        for (ISlider* control : {mMacroControls[k].mToolbarSlider, mMacroControls[k].mInfoKnob})
            if (control != nullptr)
                control->setEnabled(mapped);
    }
    if (isShowing())
        UpdateDestinationRows();
}

void MacroContentPanel::QuitAssignMode()
{
    if (mAddDestination != nullptr && mAddDestination->GetToggleState())
        mAddDestination->SetToggleState(false);
    mMappings.Assignment().SetMappingFlagParam(false);
    mMappings.Assignment().PublishAssignTarget(-1);
    mMappings.Assignment().PublishMappedDestination(-1, false);
}

void MacroContentPanel::OnAssignModeSwitched(bool on)
{
    if (!mInitialised)
        return;
    if (on && !mStandingAside && isShowing())
    {
        mStandingAside = true;
        mCloseMacroPanel();
    }
    else if (!on && mStandingAside)
    {
        // Shown once the click that ended the assignment is handled, unless another
        // assignment started meanwhile.
        mStandingAside = false;
        std::weak_ptr<bool> alive = mAlive;
        juce::MessageManager::callAsync([this, alive] {
            if (alive.lock() && !mMappings.Assignment().IsAssignModeOn())
                mOpenMacroPanel();
        });
    }
}

void MacroContentPanel::visibilityChanged()
{
    SmartComponent::visibilityChanged();
    if (!mInitialised)
        return;
    if (isVisible())
        UpdateDestinationRows();
    else if (!mStandingAside)
        QuitAssignMode();
}

void MacroContentPanel::OnClick(ui::SmartComponent* component)
{
    if (component == nullptr)
        return;
    if (component == mClose)
    {
        EmitCloseMacroPanel();
        return;
    }
    if (component == mAddDestination)
    {
        // The button switches the assignment itself; the panel shows the edited part.
        if (mMappings.Assignment().IsAssignModeOn())
            mOpenEditViewPanel(0);
        mMappings.Assignment().PublishAssignTarget(-1);
        UpdateDestinationRows();
        return;
    }
    // The row menu comes with the release of a right click (OnMouseUp).
    if (mPressMods.isPopupMenu())
        return;
    SelectRow(component, mPressMods);
}

void MacroContentPanel::OnMouseDown(ui::SmartComponent* /*component*/, const juce::MouseEvent& event)
{
    mPressMods = event.mods;
}

void MacroContentPanel::SelectRow(ui::SmartComponent* clicked, const juce::ModifierKeys& mods)
{
    std::size_t count = 0;
    const MacroMappings* macro = EditedMacro(count);
    if (macro == nullptr)
        return;
    std::vector<std::int32_t> selected;
    std::int32_t last = -1;
    bool range = false;
    const bool shift = mods.isShiftDown(), command = mods.isCommandDown();
    const auto select = [&](std::size_t r) {
        grabKeyboardFocus();
        mMappings.Assignment().PublishAssignTarget(
            mMappings.Records().GetSourceRowDestination(*macro, macro->mRows[r]));
        last = static_cast<std::int32_t>(r);
        selected.push_back(last);
    };
    for (std::size_t r = 0; r < count; ++r)
    {
        ButtonBase* button = mRows[r].mButton;
        const bool on = button->GetToggleState();
        if (button == clicked)
        {
            if (shift)
            {
                button->SetToggleState(true);
                range = true;
                select(r);
            }
            else if (on)
                select(r);
            else
            {
                grabKeyboardFocus();
                mMappings.Assignment().PublishAssignTarget(-1);
                last = static_cast<std::int32_t>(r);
            }
        }
        else if (!shift && !command)
        {
            if (on)
                button->SetToggleState(false);
        }
        else if (on)
            selected.push_back(static_cast<std::int32_t>(r));
    }
    if (selected.size() == 1)
        mSelectedRow = selected.front();
    else if (selected.size() > 1)
    {
        if (std::find(selected.begin(), selected.end(), mSelectedRow) == selected.end())
            mSelectedRow = last;
        if (shift && range)
        {
            const std::int32_t lo = std::min(last, mSelectedRow), hi = std::max(last, mSelectedRow);
            const std::int32_t from = std::min(*std::min_element(selected.begin(), selected.end()), lo);
            for (std::int32_t j = std::max(from, 0); j < static_cast<std::int32_t>(count); ++j)
                mRows[std::size_t(j)].mButton->SetToggleState(j >= lo && j <= hi &&
                                                              mRows[std::size_t(j)].mButton->isVisible());
        }
    }
}

void MacroContentPanel::OnMouseUp(ui::SmartComponent* component, const juce::MouseEvent& event)
{
    if (!event.mods.isPopupMenu())
        return;
    std::size_t count = 0;
    if (EditedMacro(count) == nullptr)
        return;
    for (std::size_t r = 0; r < count; ++r)
    {
        if (mRows[r].mButton != component)
            continue;
        juce::PopupMenu menu;
        menu.addItem(kPanelMenuDelete, "Delete");
        menu.setLookAndFeel(&getLookAndFeel());
        std::weak_ptr<bool> alive = mAlive;
        menu.showMenuAsync(juce::PopupMenu::Options().withTargetComponent(component), [this, alive, r](int result) {
            if (alive.lock() && result == kPanelMenuDelete)
                DeleteRowFromMenu(r);
        });
        return;
    }
}

void MacroContentPanel::UnmapRow(const MacroMappings& macro, std::size_t row)
{
    mDeleting = true;
    mMappings.Assignment().PublishAssignTarget(-1);
    mMappings.SetMappingAndNotify(macro.mSourceId, -1, static_cast<std::int32_t>(row));
    mDeleting = false;
}

void MacroContentPanel::DeleteRowFromMenu(std::size_t row)
{
    std::size_t count = 0;
    const MacroMappings* macro = EditedMacro(count);
    if (macro == nullptr || row >= count)
        return;
    CLog::LogParts("gui", CLog::kInfo, "Right-Click - Delete Mapping ", row + 1);
    if (mRows[row].mButton->GetToggleState())
        DeleteSelectedRows();
    else
    {
        UnmapRow(*macro, row);
        UpdateDestinationRows();
    }
}

void MacroContentPanel::DeleteSelectedRows()
{
    std::size_t count = 0;
    const MacroMappings* macro = EditedMacro(count);
    if (macro == nullptr)
        return;
    // The rows to go, read before the first one goes (each deletion refreshes nothing).
    std::vector<std::size_t> rows;
    for (std::size_t r = 0; r < count; ++r)
        if (mRows[r].mButton->GetToggleState())
            rows.push_back(r);
    for (const std::size_t r : rows)
        UnmapRow(*macro, r);
    UpdateDestinationRows();
}

bool MacroContentPanel::keyPressed(const juce::KeyPress& key)
{
    std::size_t count = 0;
    if (EditedMacro(count) == nullptr)
        return false;
    const int code = key.getKeyCode();
    if (code == 'A' || code == 'a')
    {
        if (!key.getModifiers().isCommandDown())
            return false;
        if (count > 0)
        {
            const bool state = mRows[0].mButton->GetToggleState();
            for (std::size_t j = 0; j < count; ++j)
                mRows[j].mButton->SetToggleState(!state && mRows[j].mButton->isVisible());
        }
        return true;
    }
    if (code == juce::KeyPress::deleteKey || code == juce::KeyPress::backspaceKey)
    {
        DeleteSelectedRows();
        return true;
    }
    return false;
}

void MacroContentPanel::OnComponentDeleted(ui::SmartComponent* component)
{
    ISmartComponentListener::OnComponentDeleted(component);
    // No pointer to a destroyed widget stays; the panel finds its widgets again only
    // through another InitAfterAllGUILoaded.
    StopListening(component);
    mWaitingTables.reset();
    mRowsWaiting = false;
    mRows.clear();
    mMacroControls.clear();
    mSelectedRow = -1;
    mInitialised = false;
}
} // namespace Quilvane::WrapperLib
