#pragma once
// The essential edition's browse states: what its four screen buttons and its
// encoder do while presets, filters or parts are browsed, and the labels, icons
// and lights of the buttons. Message thread only.

#include "Midi/HardwareScreen.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::WrapperLib
{
class OutputHWManager;
}

namespace Quilvane::WrapperLib::Tvxe3Browser
{
class Context;

/** One browse state; the context owns it. */
class State
{
public:
    explicit State(Context& context) : mContext(context) {}
    virtual ~State() = default;
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    /** The state's number (see OutputHWManager::BrowseStateId). */
    virtual std::int32_t GetId() const = 0;
    virtual void OnEnter(State* previous) { (void)previous; }
    virtual void OnExit(State* next) { (void)next; }
    virtual bool OnEncoderPress(bool pressed) { return (void)pressed, false; }
    virtual bool OnEncoderTurn(std::int32_t step, float value) { return (void)step, (void)value, false; }
    /** A screen button 0..3 (others do nothing); acts on a press only. */
    virtual bool OnScreenButton(std::int32_t index, bool pressed) = 0;
    /** Writes all four buttons. */
    virtual void UpdateButtons() = 0;
    /** Before a screen update. */
    virtual void RefreshButtons() { UpdateButtons(); }
    /** The state is about one part (the part light shows it). */
    virtual bool IsPartState() const { return false; }

protected:
    Context& mContext;
};

/** The current state, the one before it and the four buttons under the screen. */
class Context
{
public:
    Context(OutputHWManager& manager, std::array<ScreenButton, 4>& buttons);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    /** Makes `next` the current state: the hooks run and the lights are written once the
        context has started (the first state starts it). */
    void SetState(std::unique_ptr<State> next);
    /** Enters the state of that number unless a started context is in it already. */
    void EnterState(std::int32_t id);
    State* GetCurrent() const { return mCurrent.get(); }
    /** The current state's number; 0 (browsing presets) without one. */
    std::int32_t GetCurrentId() const { return mCurrent != nullptr ? mCurrent->GetId() : 0; }
    bool IsStarted() const { return mStarted; }

    /** Stores a button; its light is written once started, with `whenChanged` only in a
        full update or when it differs from the stored one. */
    void WriteButton(std::uint32_t index, const std::string& label, std::uint16_t icon, std::int32_t selected,
                     std::int32_t led, bool whenChanged, bool full);
    /** The buttons of the preset browsing states (0, 2 and 3). */
    void UpdateBrowseButtons(bool full);
    /** The buttons of a part's editing page. */
    void UpdatePartButtons(std::int32_t part, bool altIcon, bool refresh);

    OutputHWManager& GetManager() const { return mManager; }
    /** The page the part buttons show (0 octave, 1 channel). */
    std::int32_t page = 0;

private:
    OutputHWManager& mManager;
    std::array<ScreenButton, 4>& mButtons;
    std::unique_ptr<State> mCurrent;
    std::unique_ptr<State> mPrevious;
    std::vector<std::unique_ptr<State>> mDropped;
    std::int32_t mDepth = 0;
    bool mStarted = false;
};

/** Makes the state of a number (5 and 6: editing part 1 and 2); null for another number. */
std::unique_ptr<State> MakeState(Context& context, std::int32_t id);
} // namespace Quilvane::WrapperLib::Tvxe3Browser
