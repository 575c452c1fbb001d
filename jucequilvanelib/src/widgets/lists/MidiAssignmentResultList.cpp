#include "widgets/lists/MidiAssignmentResultList.h"

#include "CException.h"
#include "CLog.h"
#include "LogLocation.h"
#include "DeclarativeUI/BuilderServices.h"
#include "DeclarativeUI/IParameterController.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Midi/MidiAssignmentEdits.h"
#include "Utils/AColour.h"
#include "Utils/AFont.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/buttons/Button.h"
#include "widgets/lists/MidiAssignmentResultListHeader.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr juce::uint32 kEditorHoverColour = 0x16FFFFFFu;

enum AssignmentColumn
{
    kChannelColumn = 0,
    kControllerColumn = 1,
    kControlColumn = 2,
    kMinColumn = 3,
    kMaxColumn = 4
};
} // namespace

std::string MidiAssignmentRow::GetCellText(int column) const
{
    switch (column)
    {
    case kChannelColumn:
        return mChannel >= 0 ? std::to_string(mChannel + 1) : std::string("-");
    case kControllerColumn:
        return HasController() ? std::string() : std::string("-");
    case kControlColumn:
        return mParameterController != nullptr ? mParameterController->GetName() : mName;
    case kMinColumn:
    case kMaxColumn:
        return {};
    default:
        QUILVANE_THROW("Out of bound column index in MidiAssignmentResultList");
    }
}

MidiAssignmentResultList::MidiAssignmentResultList(const std::string& name, const SResultListInfos& infos,
                                                   const Style& style, IMidiConfigAccess* manager,
                                                   DeclarativeUI::IParameterControllerGenerator* generator)
    : ResultList(name, infos, *this, infos.mFont), ISmartComponentListener(name + "_Listener"), mManager(manager),
      mGenerator(generator), mStyle(style)
{
    mColumns.clear();
    for (const MidiAssignmentColumn& source : kMidiAssignmentColumns)
    {
        SResultListColumn column;
        column.mTitle = source.mTitle;
        column.mRelativeWidth = source.mRelativeWidth;
        column.mJustification = source.mCellJustification;
        mColumns.push_back(std::move(column));
    }
    mRows.push_back(MakeEmptyRow(-1));
    mDeleteKeyEnabled = !mStyle.mControllerEditMode;
    ResultList::AddListener(static_cast<ResultList::IListener*>(this));
    if (mManager != nullptr)
        mManager->AddConfigListener(this);
}

MidiAssignmentResultList::~MidiAssignmentResultList()
{
    stopTimer(kPendingUpdateTimer);
    if (mAssignFromListButton != nullptr)
        mAssignFromListButton->RemoveListener(this);
    if (mManager != nullptr)
        mManager->RemoveConfigListener(this);
    ResultList::RemoveListener(static_cast<ResultList::IListener*>(this));
    // The editors are children of the list: they go before it does.
    mRows.clear();
}

std::unique_ptr<MidiAssignmentResultList> MidiAssignmentResultList::Create(const rapidxml::xml_node<char>* element,
                                                                           const std::string& name,
                                                                           DeclarativeUI::SShared& shared,
                                                                           DeclarativeUI::IMidiAssignmentLayout* midi)
{
    const SResultListInfos infos = ReadStyleAttributes(element, "midiassignmentresultlist " + name, shared);
    const rapidxml::xml_node<char>* styleNode =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    Style style;
    style.mSliderMargin = XMLUtils::GetIntAttributeMax("slider-margin", element, styleNode, shared, 2, 1000);
    if (const auto colour = AColour::FindColourAttribute("slider-text-color", element, styleNode, shared))
        style.mSliderTextColour = *colour;
    style.mControllerEditMode = XMLUtils::GetBoolAttribute("controller-edit-mode", element, styleNode, shared, false);
    style.mFieldFont = infos.mFont;
    IMidiConfigAccess* access = midi != nullptr ? midi->GetMidiConfigAccess() : nullptr;
    auto list = std::make_unique<MidiAssignmentResultList>(name, infos, style, access, shared.mParamGenerator);
    list->RebuildRows();
    return list;
}

void MidiAssignmentResultList::MakeParameter(MidiAssignmentRow& row, std::int32_t paramId)
{
    row.mParamId = paramId;
    row.mSerial = mNextSerial++;
    if (paramId < 0)
        return;
    if (mGenerator != nullptr)
        row.mParameterController = mGenerator->CreateParameterController(static_cast<unsigned>(paramId), 0, nullptr);
    if (row.mParameterController == nullptr && mManager != nullptr)
        row.mName = mManager->GetParamName(paramId);
}

MidiAssignmentRow MidiAssignmentResultList::MakeEmptyRow(std::int32_t paramId)
{
    MidiAssignmentRow row;
    MakeParameter(row, paramId);
    if (paramId >= 0)
        row.mMin = row.mMax = -1.0f;
    return row;
}

MidiAssignmentRow MidiAssignmentResultList::MakeRow(std::int32_t paramId, std::int32_t channel, std::int32_t controller)
{
    MidiAssignmentRow row;
    MakeParameter(row, paramId);
    row.mChannel = channel;
    row.mController = controller;
    const bool fallback = mStyle.mControllerEditMode;
    const std::string id = std::to_string(paramId);
    row.mMinSlider = std::make_unique<MidiMinMaxSlider>(
        "Param_" + id + "_Min_Slider", mManager, row.mParameterController.get(), controller, channel, false, fallback);
    row.mMaxSlider = std::make_unique<MidiMinMaxSlider>(
        "Param_" + id + "_Max_Slider", mManager, row.mParameterController.get(), controller, channel, true, fallback);
    row.mChannelSelector =
        std::make_unique<MidiAssignementChannel>("Channel_Selector_" + id, mManager, controller, channel, fallback);
    row.mCCSelector = std::make_unique<MidiAssignementCC>("CC_Selector_" + id, mManager, controller, channel, fallback);
    const MidiCellView cell =
        mManager != nullptr ? CurrentCell(*mManager, controller, channel, fallback) : MidiCellView{};
    row.mMin = cell.mMinimum;
    row.mMax = cell.mMaximum;

    for (MidiMinMaxSlider* slider : {row.mMinSlider.get(), row.mMaxSlider.get()})
    {
        slider->LoadFromConfig();
        slider->SetFillColour(juce::Colour(0x00FFFFFFu));
        slider->setMouseCursor(juce::MouseCursor::UpDownResizeCursor);
        slider->GetTextPart().SetColour(mStyle.mSliderTextColour);
        slider->GetTextPart().SetJustification(juce::Justification::centredLeft);
        addAndMakeVisible(*slider);
    }
    row.mChannelSelector->setEnabled(!fallback);
    addAndMakeVisible(*row.mChannelSelector);
    MidiAssignementCC& field = *row.mCCSelector;
    field.SetInputRestriction(3, "0123456789");
    // The list's own text part keeps no colour: the field writes in the row editors' one,
    // its box shown under the mouse and while a number is typed.
    field.SetFieldColours(mStyle.mSliderTextColour, juce::Colour(kEditorHoverColour));
    field.SetEditable(!fallback);
    if (fallback)
        field.SetEditingState(false);
    else
        field.setMouseCursor(juce::MouseCursor::IBeamCursor);
    field.setEnabled(!fallback);
    addAndMakeVisible(field);
    if (!fallback)
    {
        row.mRemoveButton = std::make_unique<juce::TextButton>("Remove_" + id);
        juce::TextButton& remove = *row.mRemoveButton;
        remove.setButtonText(juce::String(juce::CharPointer_UTF8("\xc3\x97")));
        remove.setTooltip("Remove this assignment");
        remove.setColour(juce::TextButton::buttonColourId, juce::Colour(0x00000000u));
        remove.setColour(juce::TextButton::textColourOffId, mStyle.mSliderTextColour.withMultipliedAlpha(0.6f));
        remove.setColour(juce::ComboBox::outlineColourId, juce::Colour(0x00000000u));
        const std::uint64_t serial = row.mSerial;
        juce::Component::SafePointer<MidiAssignmentResultList> alive(this);
        // The button goes with its row: the removal runs after its click.
        remove.onClick = [alive, serial] {
            juce::MessageManager::callAsync([alive, serial] {
                if (alive != nullptr)
                    alive->RemoveRowOfSerial(serial);
            });
        };
        addAndMakeVisible(remove);
    }
    return row;
}

void MidiAssignmentResultList::RemoveRowOfSerial(std::uint64_t serial)
{
    const auto found =
        std::find_if(mRows.begin(), mRows.end(), [serial](const MidiAssignmentRow& r) { return r.mSerial == serial; });
    if (found != mRows.end())
        OnListDeleteRequested({static_cast<int>(found - mRows.begin())});
}

void MidiAssignmentResultList::PlaceRowEditors(MidiAssignmentRow& row, int y)
{
    if (mColumns.size() < kMidiAssignmentColumnCount)
        return;
    const int height = GetRowHeight();
    const auto columnOf = [this](int index) -> const SResultListColumn& {
        return mColumns[static_cast<std::size_t>(index)];
    };
    const int margin = mStyle.mSliderMargin;
    if (row.mMinSlider != nullptr)
        row.mMinSlider->setBounds(columnOf(kMinColumn).mX + margin, y, columnOf(kMinColumn).mWidth - 2 * margin,
                                  height - 1);
    // The remove button at the row's end, the maximum's slider before it.
    const int removeWidth = row.mRemoveButton != nullptr ? height : 0;
    if (row.mMaxSlider != nullptr)
        row.mMaxSlider->setBounds(columnOf(kMaxColumn).mX + margin, y,
                                  columnOf(kMaxColumn).mWidth - 2 * margin - removeWidth, height - 1);
    if (row.mRemoveButton != nullptr)
        row.mRemoveButton->setBounds(columnOf(kMaxColumn).mX + columnOf(kMaxColumn).mWidth - removeWidth, y,
                                     removeWidth, height - 1);
    for (MidiMinMaxSlider* slider : {row.mMinSlider.get(), row.mMaxSlider.get()})
        if (slider != nullptr)
            slider->GetTextPart().SetFontSize(static_cast<float>(height) * 0.5f);
    if (row.mChannelSelector != nullptr)
        row.mChannelSelector->setBounds(columnOf(kChannelColumn).mX, y, columnOf(kChannelColumn).mWidth, height - 1);
    if (row.mCCSelector != nullptr)
    {
        row.mCCSelector->setBounds(columnOf(kControllerColumn).mX, y, columnOf(kControllerColumn).mWidth, height);
        // The field draws its number itself, in the rows' typeface (the toolkit's own may have no glyphs).
        if (!mStyle.mFieldFont.empty())
            row.mCCSelector->SetFont(
                AFont::GetInstance()->LoadTypeface(mStyle.mFieldFont).withHeight(static_cast<float>(height) * 0.6f));
    }
}

void MidiAssignmentResultList::LayoutChildren()
{
    ResultList::LayoutChildren();
    const int height = GetRowHeight();
    for (std::size_t i = 0; i < mRows.size(); ++i)
        PlaceRowEditors(mRows[i], static_cast<int>(i) * height);
}

void MidiAssignmentResultList::RebuildRows()
{
    if (mManager == nullptr)
        return;
    std::vector<MidiAssignmentRow> rows;
    for (const MidiAssignmentRowData& data : CollectAssignmentRows(*mManager, mStyle.mControllerEditMode))
        rows.push_back(MakeRow(data.mParamId, data.mChannel, data.mController));
    mSelection.clear();
    mRows = std::move(rows);
    RowsReplaced();
}

int MidiAssignmentResultList::FindRow(std::int32_t controller, std::int32_t channel) const
{
    for (std::size_t i = 0; i < mRows.size(); ++i)
        if (mRows[i].HasController() && mRows[i].mController == controller && mRows[i].mChannel == channel)
            return static_cast<int>(i);
    return -1;
}

void MidiAssignmentResultList::ScrollToRow(int row)
{
    if (mInRowClick || row < 0)
        return;
    const int height = GetRowHeight();
    auto* viewport = findParentComponentOfClass<juce::Viewport>();
    if (viewport == nullptr)
        return;
    // An area of three rows from the row comes into view.
    const int top = row * height;
    const int visibleTop = viewport->getViewPositionY();
    const int visibleHeight = viewport->getViewHeight();
    if (top < visibleTop)
        viewport->setViewPosition(viewport->getViewPositionX(), top);
    else if (top + 3 * height > visibleTop + visibleHeight)
        viewport->setViewPosition(viewport->getViewPositionX(), std::max(0, top + 3 * height - visibleHeight));
}

void MidiAssignmentResultList::OnConfigsChanged()
{
    RebuildRows();
}

void MidiAssignmentResultList::OnFallbackConfigChanged()
{
    if (mStyle.mControllerEditMode)
        RebuildRows();
}

void MidiAssignmentResultList::OnParamSelectedForAssignment(std::int32_t paramId, bool fallback)
{
    if (fallback == mStyle.mControllerEditMode)
        FollowLearnSelection(paramId);
}

void MidiAssignmentResultList::FollowLearnSelection(std::int32_t paramId)
{
    std::vector<std::int32_t> previous;
    for (const int index : mSelection)
        if (index >= 0 && index < GetNumRows())
            previous.push_back(mRows[static_cast<std::size_t>(index)].mParamId);
    const bool severalSelected = mSelection.size() >= 2;
    mSelection.clear();
    NotifySelectionChanged(mSelection);
    mRows.erase(std::remove_if(
                    mRows.begin(), mRows.end(),
                    [](const MidiAssignmentRow& row) { return !row.HasController() && !row.mKeptWithoutController; }),
                mRows.end());
    if (paramId != -1)
    {
        std::vector<int> selection;
        if (severalSelected)
            for (std::size_t i = 0; i < mRows.size(); ++i)
                if (mRows[i].mParamId != paramId &&
                    std::find(previous.begin(), previous.end(), mRows[i].mParamId) != previous.end())
                    selection.push_back(static_cast<int>(i));
        const auto found = std::find_if(mRows.begin(), mRows.end(),
                                        [paramId](const MidiAssignmentRow& row) { return row.mParamId == paramId; });
        int row = static_cast<int>(found - mRows.begin());
        if (found == mRows.end())
            mRows.push_back(MakeEmptyRow(paramId));
        selection.push_back(row);
        SetSelection(selection, false);
        if (found != mRows.end())
            ScrollToRow(row);
    }
    RowsReplaced();
}

void MidiAssignmentResultList::OnAssignmentChanged(std::int32_t paramId, std::int32_t controller, std::int32_t channel,
                                                   bool fallback, float /*minimum*/, float /*maximum*/)
{
    if (fallback == mStyle.mControllerEditMode)
        ApplyAssignmentChange(paramId, controller, channel);
}

void MidiAssignmentResultList::ApplyAssignmentChange(std::int32_t paramId, std::int32_t controller,
                                                     std::int32_t channel)
{
    if (paramId == -1)
    {
        const int index = FindRow(controller, channel);
        if (index >= 0)
        {
            MidiAssignmentRow& row = mRows[static_cast<std::size_t>(index)];
            if (IsRowSelected(index))
                DeselectRow(index);
            row.mChannel = -1;
            row.mController = -1;
            row.mMinSlider.reset();
            row.mMaxSlider.reset();
            row.mKeptWithoutController = true;
            const bool selectorBusy =
                row.mChannelSelector != nullptr && row.mCCSelector != nullptr &&
                (row.mChannelSelector->IsEditingAssignment() || row.mCCSelector->IsEditingAssignment());
            if (selectorBusy)
            {
                // The editor being used caused this: it stays until its own edit is over.
                row.mChannelSelector->SetController(-1);
                row.mCCSelector->SetController(-1);
            }
            else
            {
                row.mChannelSelector.reset();
                row.mCCSelector.reset();
            }
        }
        LayoutChildren();
        repaint();
        return;
    }
    const auto found = std::find_if(mRows.begin(), mRows.end(), [&](const MidiAssignmentRow& row) {
        return row.mParamId == paramId || (row.mController == controller && row.mChannel == channel);
    });
    if (found == mRows.end())
    {
        mRows.push_back(MakeRow(paramId, channel, controller));
        const int index = GetNumRows() - 1;
        SetSelection({index}, false);
        ScrollToRow(index);
    }
    else
    {
        // The row's editors may be running the very edit that caused this: the timer
        // replaces the row once the edit is over.
        mPendingSerial = found->mSerial;
        mPendingIndex = static_cast<int>(found - mRows.begin());
        mPendingParamId = paramId;
        mPendingChannel = channel;
        mPendingCC = controller;
        mPendingUpdate = true;
        // The timer runs only while a row waits for it.
        if (!isTimerRunning(kPendingUpdateTimer))
            startTimer(kPendingUpdateTimer, kPendingUpdatePeriodMs);
    }
    RowsReplaced();
}

void MidiAssignmentResultList::timerCallback(int timerId)
{
    if (timerId != kPendingUpdateTimer)
    {
        ResultList::timerCallback(timerId);
        return;
    }
    stopTimer(kPendingUpdateTimer);
    if (!mPendingUpdate)
        return;
    mPendingUpdate = false;
    const auto found = std::find_if(mRows.begin(), mRows.end(),
                                    [this](const MidiAssignmentRow& row) { return row.mSerial == mPendingSerial; });
    if (found == mRows.end())
        return;
    *found = MakeRow(mPendingParamId, mPendingChannel, mPendingCC);
    if (mSelection.empty())
        SetSelection({static_cast<int>(found - mRows.begin())}, false);
    RowsReplaced();
}

void MidiAssignmentResultList::OnAssignmentRangeChanged(std::int32_t controller, std::int32_t channel, bool fallback,
                                                        float minimum, float maximum)
{
    if (fallback != mStyle.mControllerEditMode)
        return;
    const int index = FindRow(controller, channel);
    if (index >= 0)
    {
        MidiAssignmentRow& row = mRows[static_cast<std::size_t>(index)];
        row.mMin = minimum;
        row.mMax = maximum;
        if (row.mMinSlider != nullptr && std::abs(row.mMinSlider->GetValue() - minimum) > 0.01f)
            row.mMinSlider->LoadFromConfig();
        if (row.mMaxSlider != nullptr && std::abs(row.mMaxSlider->GetValue() - maximum) > 0.01f)
            row.mMaxSlider->LoadFromConfig();
    }
    repaint();
}

void MidiAssignmentResultList::OnListDeleteRequested(const std::vector<int>& rows)
{
    if (mStyle.mControllerEditMode || mManager == nullptr)
        return;
    std::vector<int> order(rows);
    std::sort(order.rbegin(), order.rend());
    order.erase(std::unique(order.begin(), order.end()), order.end());
    std::vector<std::int32_t> params;
    for (const int index : order)
        if (index >= 0 && index < GetNumRows())
            params.push_back(mRows[static_cast<std::size_t>(index)].mParamId);
    mSelection.clear();
    for (const std::int32_t paramId : params)
        if (paramId >= 0)
            mManager->SetMIDICCAssigned(paramId, -1, -1, mStyle.mControllerEditMode, true);
    for (const int index : order)
        if (index >= 0 && index < GetNumRows())
            mRows.erase(mRows.begin() + index);
    RowsReplaced();
}

void MidiAssignmentResultList::visibilityChanged()
{
    ResultList::visibilityChanged();
    if (isVisible())
        return;
    if (mManager != nullptr)
        mManager->SetMidiLearnMode(false);
    mRows.erase(
        std::remove_if(mRows.begin(), mRows.end(), [](const MidiAssignmentRow& row) { return !row.HasController(); }),
        mRows.end());
    mSelection.clear();
    RowsReplaced();
}

// ---------------------------------------------------------------- menus

void MidiAssignmentResultList::InitAfterAllGUILoaded(DeclarativeUI::SShared& shared)
{
    ResultList::InitAfterAllGUILoaded(shared);
    mAssignFromListButton =
        dynamic_cast<Button*>(DeclarativeUI::GetRequiredComponent(shared, kAssignFromListButton, "", ""));
    if (mAssignFromListButton == nullptr)
        throw CException(std::string("Mandatory component ") + kAssignFromListButton + " has wrong type.",
                         "GetRequiredComponentAs", 167);
    mAssignFromListButton->AddListener(this);
    LayoutChildren();
    repaint();
}

void MidiAssignmentResultList::OnClick(DeclarativeUI::SmartComponent* component)
{
    if (component != nullptr && component == mAssignFromListButton)
        AssignFromList();
}

void MidiAssignmentResultList::OnComponentDeleted(DeclarativeUI::SmartComponent* component)
{
    ISmartComponentListener::OnComponentDeleted(component);
    if (component == mAssignFromListButton)
        mAssignFromListButton = nullptr;
}

std::vector<std::pair<std::int32_t, std::string>> MidiAssignmentResultList::ParameterMenu() const
{
    std::vector<std::pair<std::int32_t, std::string>> entries;
    if (mManager == nullptr || mGenerator == nullptr)
        return entries;
    for (const std::int32_t paramId : mManager->GetParamIds())
    {
        const auto controller = mGenerator->CreateParameterController(static_cast<unsigned>(paramId), 0, nullptr);
        if (controller != nullptr && controller->IsMidiAssignable())
            entries.emplace_back(paramId, controller->GetName());
    }
    return entries;
}

juce::PopupMenu MidiAssignmentResultList::BuildParameterMenu(const std::vector<ParameterMenuEntry>& entries)
{
    juce::PopupMenu menu;
    for (const ParameterMenuEntry& entry : entries)
    {
        const juce::String text = juce::String::fromUTF8(entry.mText.c_str());
        if (entry.mIndex >= 0)
            menu.addItem(entry.mIndex + 1, text);
        else
            menu.addSubMenu(text, BuildParameterMenu(entry.mEntries));
    }
    return menu;
}

void MidiAssignmentResultList::ChooseParameterFromMenu(std::function<void(std::int32_t)> chosen)
{
    const auto entries = ParameterMenu();
    std::vector<std::string> names;
    names.reserve(entries.size());
    for (const auto& entry : entries)
        names.push_back(entry.second);
    // Thousands of parameters: sub-menus by the words their names share.
    juce::PopupMenu menu = BuildParameterMenu(LayOutParameterMenu(names));
    mParameterChoice = std::move(chosen);
    juce::Component::SafePointer<MidiAssignmentResultList> alive(this);
    menu.showMenuAsync(juce::PopupMenu::Options().withMousePosition(), [alive, entries](int result) {
        if (alive == nullptr)
            return;
        if (result > 0 && static_cast<std::size_t>(result) <= entries.size())
            alive->ChooseFromParameterMenu(entries[static_cast<std::size_t>(result) - 1].first);
        else
            alive->mParameterChoice = nullptr;
    });
}

void MidiAssignmentResultList::ChooseFromParameterMenu(std::int32_t paramId)
{
    auto chosen = std::move(mParameterChoice);
    mParameterChoice = nullptr;
    if (chosen)
        chosen(paramId);
}

void MidiAssignmentResultList::AssignFromList()
{
    ChooseParameterFromMenu([this](std::int32_t paramId) {
        if (mManager != nullptr)
            mManager->SelectParamForMidiAssignment(paramId, mStyle.mControllerEditMode);
    });
    // The menu took the pointer away from the button: it leaves its hover look.
    if (mAssignFromListButton != nullptr)
        mAssignFromListButton->mouseExit(juce::MouseEvent(
            juce::Desktop::getInstance().getMainMouseSource(), {}, {}, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f,
            mAssignFromListButton, mAssignFromListButton, juce::Time::getCurrentTime(), {}, juce::Time(), 0, false));
}

std::vector<MidiAssignmentResultList::RowMenuEntry> MidiAssignmentResultList::RowMenu(int row) const
{
    MidiCellView cell;
    bool relative = false;
    if (row >= 0 && row < GetNumRows() && mManager != nullptr)
    {
        const MidiAssignmentRow& clicked = mRows[static_cast<std::size_t>(row)];
        relative = clicked.HasController() &&
                   mManager->LookupCell(clicked.mController, clicked.mChannel, mStyle.mControllerEditMode, cell) &&
                   cell.mRelative;
    }
    std::vector<RowMenuEntry> entries{{kAbsolute, "Absolute", true, !relative},
                                      {kRelative, "Relative", true, relative},
                                      {kDelete, "Delete", !mStyle.mControllerEditMode, false}};
    if (mSelection.size() == 1 && mSelection.front() >= 0 && mSelection.front() < GetNumRows() &&
        mRows[static_cast<std::size_t>(mSelection.front())].HasController())
        entries.push_back({kChangeParameter, "Change Parameter", true, false});
    return entries;
}

void MidiAssignmentResultList::OnRowClicked(int kind, int row, int x, juce::ModifierKeys modifiers)
{
    mInRowClick = true;
    ResultList::OnRowClicked(kind, row, x, modifiers);
    mInRowClick = false;
    if (kind != 2 || row < 0 || row >= GetNumRows())
        return;
    const auto entries = RowMenu(row);
    juce::PopupMenu menu;
    for (const RowMenuEntry& entry : entries)
        menu.addItem(entry.mId, entry.mText, entry.mEnabled, entry.mTicked);
    MidiAssignmentRow& clicked = mRows[static_cast<std::size_t>(row)];
    auto options = juce::PopupMenu::Options().withMinimumWidth(200);
    options = clicked.mMinSlider != nullptr ? options.withTargetComponent(clicked.mMinSlider.get())
                                            : options.withMousePosition();
    mOpenRowMenu = row;
    juce::Component::SafePointer<MidiAssignmentResultList> alive(this);
    menu.showMenuAsync(options, [alive, row](int result) {
        if (alive == nullptr)
            return;
        alive->mOpenRowMenu = -1;
        if (result != 0)
            alive->RunRowMenuAction(result, row);
    });
}

void MidiAssignmentResultList::RunRowMenuAction(int id, int row)
{
    mOpenRowMenu = -1;
    if (mManager == nullptr || row < 0 || row >= GetNumRows())
        return;
    const auto entries = RowMenu(row);
    const auto entry =
        std::find_if(entries.begin(), entries.end(), [id](const RowMenuEntry& item) { return item.mId == id; });
    if (entry == entries.end() || !entry->mEnabled)
        return;
    switch (id)
    {
    case kAbsolute:
    case kRelative:
    {
        QUILVANE_LOG_AT("gui", CLog::kInfo, "RunRowMenuAction", "Right-Click - Set Absolute/Relative");
        for (const int selected : mSelection)
            if (selected >= 0 && selected < GetNumRows())
            {
                const MidiAssignmentRow& target = mRows[static_cast<std::size_t>(selected)];
                if (target.HasController())
                    mManager->SetAssignmentRelative(id == kRelative, target.mController, target.mChannel,
                                                    mStyle.mControllerEditMode);
            }
        repaint();
        break;
    }
    case kChangeParameter:
    {
        const std::uint64_t serial = mRows[static_cast<std::size_t>(row)].mSerial;
        ChooseParameterFromMenu([this, serial](std::int32_t paramId) {
            const auto found = std::find_if(mRows.begin(), mRows.end(),
                                            [serial](const MidiAssignmentRow& r) { return r.mSerial == serial; });
            if (found != mRows.end())
                ChangeRowParameter(static_cast<int>(found - mRows.begin()), paramId);
        });
        break;
    }
    case kDelete:
    {
        const bool beganWithClicked = !mSelection.empty() && mSelection.front() == row;
        DeleteSelectedRows();
        if (beganWithClicked)
            mSelection.clear();
        RowsReplaced();
        break;
    }
    default:
        break;
    }
}

void MidiAssignmentResultList::ChangeRowParameter(int row, std::int32_t paramId)
{
    if (mManager == nullptr || row < 0 || row >= GetNumRows())
        return;
    const MidiAssignmentRow& clicked = mRows[static_cast<std::size_t>(row)];
    const std::int32_t oldParam = clicked.mParamId;
    const std::int32_t controller = clicked.mController;
    const std::int32_t channel = clicked.mChannel;
    const bool fallback = mStyle.mControllerEditMode;
    const auto shown = std::find_if(mRows.begin(), mRows.end(),
                                    [paramId](const MidiAssignmentRow& r) { return r.mParamId == paramId; });
    if (shown != mRows.end())
    {
        // One row per parameter: the parameter's other row goes.
        mManager->SetMIDICCAssigned(paramId, -1, channel, fallback, false);
        const auto again = std::find_if(mRows.begin(), mRows.end(),
                                        [paramId](const MidiAssignmentRow& r) { return r.mParamId == paramId; });
        if (again != mRows.end())
            mRows.erase(again);
        mSelection.clear();
    }
    else
    {
        // The row takes the parameter now: the assignment's notice then refreshes it in place.
        // Its sliders show the old parameter's values: they go with it.
        MidiAssignmentRow& target = mRows[static_cast<std::size_t>(row)];
        target.mMinSlider.reset();
        target.mMaxSlider.reset();
        MakeParameter(target, paramId);
    }
    if (oldParam >= 0 && oldParam != paramId)
        mManager->SetMIDICCAssigned(oldParam, -1, channel, fallback, false);
    mManager->SetMIDICCAssigned(paramId, controller, channel, fallback, false);
    RowsReplaced();
}

void MidiAssignmentResultList::DeleteSelectedRows()
{
    OnListDeleteRequested(mSelection);
}

void MidiAssignmentResultList::mouseUp(const juce::MouseEvent& event)
{
    const int row = RowAt(event.y);
    const bool keep = event.mods.isPopupMenu() && row >= 0 && IsRowSelected(row);
    const bool frozen = mSelectionFrozen;
    if (keep)
        mSelectionFrozen = true;
    ResultList::mouseUp(event);
    mSelectionFrozen = frozen;
}

bool MidiAssignmentResultList::keyPressed(const juce::KeyPress& key)
{
    const int code = key.getKeyCode();
    if (code == juce::KeyPress::escapeKey)
    {
        mSelection.clear();
        NotifySelectionChanged(mSelection);
        repaint();
    }
    else if ((code == 'A' || code == 'a') && key.getModifiers().isCommandDown())
    {
        std::vector<int> all;
        for (int i = 0; i < GetNumRows(); ++i)
            all.push_back(i);
        SetSelection(all, false);
        repaint();
        return true;
    }
    else if ((code == juce::KeyPress::deleteKey || code == 63272) && mStyle.mControllerEditMode)
        return true;
    return ResultList::keyPressed(key);
}
} // namespace Quilvane::JuceQuilvaneLib
