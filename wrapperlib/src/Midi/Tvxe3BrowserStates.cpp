// The essential edition's browse states and their context: the transitions
// with their enter and exit hooks, the button writer, and what each state's
// buttons and encoder do.

#include "Midi/Tvxe3BrowserStates.h"
#include "Midi/OutputHWManager.h"

#include <algorithm>
#include <utility>

namespace Quilvane::WrapperLib::Tvxe3Browser
{
namespace
{
using Ids = OutputHWManager::BrowseStateId;

/** The preset browsing states: button 0 opens the filters, buttons 2 and 3 step through the
    presets (loading the last of a burst); button 1 is each state's own. */
class BrowseState : public State
{
public:
    using State::State;
    bool OnScreenButton(std::int32_t index, bool pressed) override
    {
        if (!pressed)
            return pressed;
        if (index == 0)
            mContext.EnterState(Ids::kBrowsingFiltersState);
        else if (index == 1)
            OnSecondButton();
        else if (index == 2 || index == 3)
            mContext.GetManager().SelectAdjacentPreset(index == 2 ? -1 : 1, true);
        return pressed;
    }
    void UpdateButtons() override { mContext.UpdateBrowseButtons(true); }
    void RefreshButtons() override { mContext.UpdateBrowseButtons(false); }

protected:
    virtual void OnSecondButton() = 0;
};

class BrowsingPresetsState : public BrowseState
{
public:
    using BrowseState::BrowseState;
    std::int32_t GetId() const override { return Ids::kBrowsingPresetsState; }
    void OnEnter(State* previous) override
    {
        if (previous == nullptr || previous->GetId() != Ids::kAddingOrReplacingPartState)
            mContext.GetManager().ShowBrowserSelection();
    }

protected:
    void OnSecondButton() override { mContext.GetManager().LikeHighlightedRow(); }
};

class BrowsingFiltersState : public State
{
public:
    using State::State;
    std::int32_t GetId() const override { return Ids::kBrowsingFiltersState; }
    void OnEnter(State* previous) override
    {
        (void)previous;
        mContext.GetManager().SetFiltersPageActive(true);
    }
    void OnExit(State* next) override
    {
        (void)next;
        OutputHWManager& manager = mContext.GetManager();
        if (!mValidated && manager.GetServices().filterValidate)
            manager.GetServices().filterValidate(false);
        manager.SetFiltersPageActive(false);
    }
    bool OnEncoderPress(bool pressed) override
    {
        if (mContext.GetManager().GetServices().filterValidate)
            mContext.GetManager().GetServices().filterValidate(pressed);
        return true;
    }
    bool OnEncoderTurn(std::int32_t step, float value) override
    {
        if (mContext.GetManager().GetServices().filterBrowseStep)
            mContext.GetManager().GetServices().filterBrowseStep(step, value);
        return true;
    }
    bool OnScreenButton(std::int32_t index, bool pressed) override
    {
        if (!pressed)
            return pressed;
        OutputHWManager& manager = mContext.GetManager();
        switch (index)
        {
        case 0:
            mValidated = true;
            manager.ValidateBrowseItem();
            break;
        case 1:
            // Backing out of the page validates nothing: the exit does not release the press.
            mValidated = true;
            mContext.EnterState(manager.GetTargetPart() != 0 ? Ids::kAddingOrReplacingPartState
                                                             : Ids::kBrowsingPresetsState);
            break;
        case 2:
        case 3:
            if (manager.GetServices().filterItem)
                manager.ShowFilterInfo(manager.GetServices().filterItem(index == 2 ? -1 : 1));
            break;
        default:
            break;
        }
        return pressed;
    }
    void UpdateButtons() override
    {
        mContext.WriteButton(0, "", 2, 0, 1, false, true);
        mContext.WriteButton(1, "", 61, 0, 1, false, true);
        mContext.WriteButton(2, "", 59, 0, 1, false, true);
        mContext.WriteButton(3, "", 60, 0, 1, false, true);
    }

private:
    bool mValidated = false;
};

class ControllingPartState : public BrowseState
{
public:
    using BrowseState::BrowseState;
    std::int32_t GetId() const override { return Ids::kControllingPartState; }

protected:
    void OnSecondButton() override { mContext.EnterState(Ids::kAddingOrReplacingPartState); }
};

/** Selects a part slot from the hardware while the controller maps parts to slots. */
void SelectSlotInSlotMode(OutputHWManager& manager, std::int32_t slot)
{
    manager.BrowserRequests().SelectSlotFromHardware(slot);
}

class AddingOrReplacingPartState : public BrowseState
{
public:
    using BrowseState::BrowseState;
    std::int32_t GetId() const override { return Ids::kAddingOrReplacingPartState; }
    bool IsPartState() const override { return true; }
    void OnEnter(State* previous) override
    {
        (void)previous;
        OutputHWManager& manager = mContext.GetManager();
        if (manager.GetTargetPart() == 0)
            SelectSlotInSlotMode(manager, manager.GetControlledPart());
        manager.RedisplayShownPreset();
    }
    void OnExit(State* next) override
    {
        if (next == nullptr || next->GetId() != Ids::kBrowsingFiltersState)
            mContext.GetManager().ResetPartSelection();
    }

protected:
    void OnSecondButton() override { mContext.EnterState(Ids::kBrowsingPresetsState); }
};

class EditingPartsState : public State
{
public:
    using State::State;
    std::int32_t GetId() const override { return Ids::kEditingPartsState; }
    bool IsPartState() const override { return true; }
    void OnEnter(State* previous) override
    {
        (void)previous;
        mContext.GetManager().PartPages().ShowPartRangesCurrent();
    }
    bool OnEncoderPress(bool pressed) override
    {
        OutputHWManager& manager = mContext.GetManager();
        if (pressed)
        {
            manager.PartPages().SetPartEdit(manager.PartPages().GetPartEditItem(),
                                            !manager.PartPages().IsPartRangeMode());
            manager.PartPages().ShowPartRangesCurrent();
        }
        return true;
    }
    bool OnEncoderTurn(std::int32_t step, float value) override
    {
        (void)value;
        OutputHWManager& manager = mContext.GetManager();
        if (manager.PartPages().IsPartRangeMode())
        {
            if (manager.GetServices().partNoteStep)
                manager.GetServices().partNoteStep(manager.PartPages().GetPartEditItem(), step);
        }
        else
        {
            std::int32_t item = manager.PartPages().GetPartEditItem() + step;
            if (item == 4)
                item = 0;
            else if (item < 0)
                item = 3;
            manager.PartPages().SetPartEdit(item, false);
        }
        manager.PartPages().ShowPartRangesCurrent();
        return true;
    }
    bool OnScreenButton(std::int32_t index, bool pressed) override
    {
        if (!pressed)
            return pressed;
        static constexpr std::int32_t kNext[4] = {Ids::kBrowsingPresetsState, Ids::kEditingPart1State,
                                                  Ids::kEditingPart2State, Ids::kRemovePart2State};
        if (index >= 0 && index < 4)
            mContext.EnterState(kNext[index]);
        return pressed;
    }
    void UpdateButtons() override
    {
        mContext.WriteButton(0, "", 2, 0, 1, false, true);
        mContext.WriteButton(1, "P1", 39, 0, 1, false, true);
        mContext.WriteButton(2, "P2", 39, 0, 1, false, true);
        mContext.WriteButton(3, "P2", 10, 0, 1, false, true);
    }
};

class EditingPartState : public State
{
public:
    EditingPartState(Context& context, std::int32_t part) : State(context), mPart(part) {}
    std::int32_t GetId() const override { return mPart == 1 ? Ids::kEditingPart1State : Ids::kEditingPart2State; }
    bool IsPartState() const override { return true; }
    void OnEnter(State* previous) override
    {
        (void)previous;
        ShowPage();
    }
    void OnExit(State* next) override
    {
        (void)next;
        if (mContext.GetManager().GetServices().refreshBrowser)
            mContext.GetManager().GetServices().refreshBrowser();
    }
    bool OnEncoderTurn(std::int32_t step, float value) override
    {
        (void)value;
        OutputHWManager& manager = mContext.GetManager();
        const OutputHWManager::Services& services = manager.GetServices();
        if (mPage == 1)
        {
            if (services.partChannelStep)
                services.partChannelStep(mPart, step);
        }
        else
        {
            if (services.partOctaveStep)
                services.partOctaveStep(mPart, step);
            manager.PartPages().ShowPartOctave(mPart);
        }
        return true;
    }
    bool OnScreenButton(std::int32_t index, bool pressed) override
    {
        if (!pressed)
            return pressed;
        switch (index)
        {
        case 0:
            mContext.EnterState(Ids::kEditingPartsState);
            break;
        case 1:
            SelectSlotInSlotMode(mContext.GetManager(), mPart);
            mContext.EnterState(Ids::kAddingOrReplacingPartState);
            break;
        case 2:
        case 3:
            if (mPage != index - 2)
            {
                mPage = index - 2;
                ShowPage();
            }
            break;
        default:
            break;
        }
        return pressed;
    }
    void UpdateButtons() override { mContext.UpdatePartButtons(mPart, false, false); }
    void RefreshButtons() override { mContext.UpdatePartButtons(mPart, true, true); }

private:
    void ShowPage()
    {
        if (mPage == 0)
            mContext.GetManager().PartPages().ShowPartOctave(mPart);
        else
            mContext.GetManager().PartPages().ShowPartChannel(mPart);
    }
    std::int32_t mPart;
    std::int32_t mPage = 0;
};

class RemovePart2State : public State
{
public:
    using State::State;
    std::int32_t GetId() const override { return Ids::kRemovePart2State; }
    void OnEnter(State* previous) override
    {
        (void)previous;
        mContext.GetManager().PartPages().ShowRemovePart2();
    }
    bool OnEncoderPress(bool pressed) override { return (void)pressed, true; }
    bool OnEncoderTurn(std::int32_t step, float value) override { return (void)step, (void)value, true; }
    bool OnScreenButton(std::int32_t index, bool pressed) override
    {
        if (!pressed)
            return pressed;
        if (index == 0)
            mContext.EnterState(Ids::kEditingPartsState);
        else if (index == 1)
        {
            mContext.GetManager().RemoveSlotOnCurrentPreset(2);
            mContext.EnterState(Ids::kBrowsingPresetsState);
        }
        return pressed;
    }
    void UpdateButtons() override
    {
        mContext.WriteButton(0, "No", 0, 0, 1, false, true);
        mContext.WriteButton(1, "Yes", 0, 0, 1, false, true);
        mContext.WriteButton(2, "", 0, 0, 0, false, true);
        mContext.WriteButton(3, "", 0, 0, 0, false, true);
    }
};
} // namespace

std::unique_ptr<State> MakeState(Context& context, std::int32_t id)
{
    switch (id)
    {
    case Ids::kBrowsingPresetsState:
        return std::make_unique<BrowsingPresetsState>(context);
    case Ids::kBrowsingFiltersState:
        return std::make_unique<BrowsingFiltersState>(context);
    case Ids::kControllingPartState:
        return std::make_unique<ControllingPartState>(context);
    case Ids::kAddingOrReplacingPartState:
        return std::make_unique<AddingOrReplacingPartState>(context);
    case Ids::kEditingPartsState:
        return std::make_unique<EditingPartsState>(context);
    case Ids::kEditingPart1State:
        return std::make_unique<EditingPartState>(context, 1);
    case Ids::kEditingPart2State:
        return std::make_unique<EditingPartState>(context, 2);
    case Ids::kRemovePart2State:
        return std::make_unique<RemovePart2State>(context);
    default:
        return nullptr;
    }
}

Context::Context(OutputHWManager& manager, std::array<ScreenButton, 4>& buttons) : mManager(manager), mButtons(buttons)
{
}

Context::~Context() = default;

void Context::EnterState(std::int32_t id)
{
    if (mStarted && mCurrent != nullptr && mCurrent->GetId() == id)
        return;
    if (std::unique_ptr<State> next = MakeState(*this, id))
        SetState(std::move(next));
}

void Context::SetState(std::unique_ptr<State> next)
{
    // A hook may start another transition while its own state runs: the states that fall
    // out of the previous slot live until the outermost transition ends.
    ++mDepth;
    if (mStarted)
    {
        mDropped.push_back(std::move(mPrevious));
        mPrevious = std::move(mCurrent);
    }
    else
    {
        mDropped.push_back(std::move(mCurrent));
    }
    mCurrent = std::move(next);
    State* current = mCurrent.get();
    if (mStarted)
    {
        State* previous = mPrevious.get();
        if (previous != nullptr)
            previous->OnExit(current);
        // An exit that moved on to another state leaves that one current.
        if (mCurrent.get() == current)
            current->OnEnter(previous);
    }
    if (mCurrent.get() == current)
        current->UpdateButtons();
    mStarted = true;
    if (--mDepth == 0)
        mDropped.clear();
}

void Context::WriteButton(std::uint32_t index, const std::string& label, std::uint16_t icon, std::int32_t selected,
                          std::int32_t led, bool whenChanged, bool full)
{
    if (index >= mButtons.size())
        return;
    ScreenButton& button = mButtons[index];
    button.label = label;
    button.icon = icon;
    button.selected = selected;
    if (mStarted && (!whenChanged || full || button.ledState != led))
        mManager.Lights().SetHardwareScreenButtonLEDState(index, static_cast<std::uint32_t>(led));
    button.ledState = led;
}

void Context::UpdateBrowseButtons(bool full)
{
    const OutputHWManager::Services& services = mManager.GetServices();
    const bool listActive = services.playlistActive && services.playlistActive();
    const std::int32_t target = mManager.GetTargetPart();
    const std::optional<JuceQuilvaneLib::PresetData> loaded =
        services.loadedPreset ? services.loadedPreset() : std::nullopt;
    const bool bothParts = loaded && loaded->id.instrumentPart1 != 0 && loaded->id.instrumentPart2 != 0;
    const bool twoPartPreset =
        bothParts && loaded->id.mode != 0 && (loaded->id.instrumentIndex == 60 || loaded->id.instrumentIndex == 1);
    const std::int32_t controlled = mManager.GetControlledPart();
    bool typesButton = true;
    if (target != 0)
        WriteButton(1, bothParts ? "P" + std::to_string(target) : std::string(), bothParts ? 61 : 10, 0, 1, true, full);
    else if (twoPartPreset && controlled >= 1)
        WriteButton(1, "P" + std::to_string(std::clamp(controlled, 0, 2)), 42, 0, 1, true, full);
    else if (listActive)
    {
        WriteButton(1, "", 0, 0, 0, true, full);
        WriteButton(0, "", 0, 0, 0, true, full);
        typesButton = false;
    }
    else
    {
        const bool liked = mManager.GetShownPreset().id.isFavorite;
        WriteButton(1, "", liked ? 28 : 29, 0, liked ? 2 : 1, true, full);
        WriteButton(0, "Types", 0, 0, 1, true, full);
        typesButton = false;
    }
    if (typesButton)
    {
        if (!listActive)
            WriteButton(0, "Types", 0, 0, 1, true, full);
        else
            WriteButton(0, "", 0, 0, 0, true, full);
    }
    WriteButton(2, "", 58, 0, 1, false, full);
    WriteButton(3, "", 57, 0, 1, false, full);
}

void Context::UpdatePartButtons(std::int32_t part, bool altIcon, bool refresh)
{
    if (!refresh)
    {
        WriteButton(0, "", 2, 0, 1, false, true);
        WriteButton(1, "P" + std::to_string(part), altIcon ? 61 : 42, 0, 1, false, true);
    }
    const std::int32_t octave = page == 0 ? 2 : 1;
    const std::int32_t channel = page == 1 ? 2 : 1;
    WriteButton(2, "Oct", 0, octave, octave, true, !refresh);
    WriteButton(3, "Chan", 0, channel, channel, true, !refresh);
}
} // namespace Quilvane::WrapperLib::Tvxe3Browser
