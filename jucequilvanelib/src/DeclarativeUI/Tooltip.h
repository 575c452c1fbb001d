#pragma once
// The tooltip managers and the free tooltip bubble. A manager serves the
// components registered with it: it listens to their pointer events, polls
// the hovered one every 50 ms and shows its tooltip through its target, the
// editor's message manager (description line and tooltip panel) or, in an
// editor without one, a bubble of its own.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/TooltipEntry.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class IViewControlled;
class MessageManager;
class SmartComponent;

/** A small window that points at a component and shows a text. */
class Tooltip : public juce::BubbleComponent, private juce::Timer
{
public:
    Tooltip();
    ~Tooltip() override;

    /** Lays the text out (default font, height 14, centred, at most 256
        wide), points at the target from 15 pixels away and shows the bubble
        on the desktop as a temporary window that ignores keys. */
    void ShowText(juce::Component& target, const std::string& text);
    /** The bubble fades out once the delay has passed (0: no hide scheduled). */
    void ScheduleHide(int delayMs);
    juce::uint32 GetHideTime() const { return mHideTime; }
    const juce::TextLayout& GetLayout() const { return mLayout; }
    juce::String GetText() const { return mText; }

    void mouseDown(const juce::MouseEvent& event) override;

private:
    void getContentSize(int& width, int& height) override;
    void paintContent(juce::Graphics& g, int width, int height) override;
    void timerCallback() override;

    juce::TextLayout mLayout;
    juce::String mText;
    juce::uint32 mHideTime = 0;
};

/** What both managers share: the poll timer, the current component, the
    target and the hide rules. */
class TooltipManagerBase : public juce::Timer, public ISmartComponentListener
{
public:
    static constexpr int kPollMs = 50;

    explicit TooltipManagerBase(juce::Component* target);
    ~TooltipManagerBase() override;

    /** Where tooltips go: a MessageManager or a Tooltip bubble. */
    juce::Component* GetDisplay() const { return mTarget.getComponent(); }
    SmartComponent* GetCurrent() const { return mCurrent; }
    /** The target's delegate when the target is a message manager that has
        one, else the target as a message manager; null for a bubble. */
    MessageManager* GetEffectiveManager() const;
    /** Stops polling and hides the current component's tooltip: the message
        manager hides at once; a bubble fades out after the delay (0 clears a
        scheduled hide). Nothing more when no component is current. */
    void HideTooltip(int delayMs);
    virtual bool IsRegistered(SmartComponent* component) const = 0;

protected:
    /** Keeps a bubble that the manager shows into; it outlives the manager's
        own clean-up. */
    void KeepBubble(std::unique_ptr<Tooltip> bubble) { mOwnedBubble = std::move(bubble); }
    /** The poll: shows the current component's tooltip, then polls again. */
    void timerCallback() override;
    virtual void DisplayCurrent() = 0;
    void StartPolling() { startTimer(kPollMs); }
    /** Restarts the tooltip panel's delay with the component's delay. */
    static void RestartPanelDelay(MessageManager& manager, SmartComponent& component);

    std::unique_ptr<Tooltip> mOwnedBubble;
    /** Cleared when the target goes before the manager. */
    juce::Component::SafePointer<juce::Component> mTarget;
    SmartComponent* mCurrent = nullptr;
};

template <class T>
class TooltipManager : public TooltipManagerBase
{
public:
    using TooltipManagerBase::TooltipManagerBase;
    /** Hides, then leaves every registered component. */
    ~TooltipManager() override;

    /** Starts serving the component (once); `item` is what DisplayTooltip
        shows for it. */
    void Register(SmartComponent* component, T* item);
    bool IsRegistered(SmartComponent* component) const override { return mRegistry.count(component) != 0; }
    /** The registered item of a component; null when it is not registered. */
    T* Find(SmartComponent* component) const;
    virtual void DisplayTooltip(T* item) = 0;

    void OnClick(SmartComponent* component) override;
    void OnDoubleClick(SmartComponent* component) override;
    void OnMouseDrag(SmartComponent* component, const juce::MouseEvent& event) override;
    void OnMouseEnter(SmartComponent* component, const juce::MouseEvent& event) override;
    void OnMouseExit(SmartComponent* component, const juce::MouseEvent& event) override;
    void OnComponentDeleted(SmartComponent* component) override;

protected:
    void DisplayCurrent() override;

    std::map<SmartComponent*, T*> mRegistry;
};

/** The plain texts that components declare with "tooltip". */
class TextTooltipManager : public TooltipManager<SmartComponent>
{
public:
    explicit TextTooltipManager(juce::Component* target) : TooltipManager(target) {}
    /** Shows into a bubble that it keeps. */
    explicit TextTooltipManager(std::unique_ptr<Tooltip> bubble);
    ~TextTooltipManager() override;

    void DisplayTooltip(SmartComponent* component) override;
    void OnMouseDrag(SmartComponent* component, const juce::MouseEvent& event) override;
    void OnMouseEnter(SmartComponent* component, const juce::MouseEvent& event) override;
};

/** The parameter lines of parameter-bound widgets. */
class ParamTooltipManager : public TooltipManager<IViewControlled>
{
public:
    using TooltipManager::TooltipManager;
    ~ParamTooltipManager() override;

    void DisplayTooltip(IViewControlled* control) override;
    void OnMouseDrag(SmartComponent* component, const juce::MouseEvent& event) override;
    void OnMouseEnter(SmartComponent* component, const juce::MouseEvent& event) override;
    void OnMouseExit(SmartComponent* component, const juce::MouseEvent& event) override;
    void OnMouseMove(SmartComponent* component, const juce::MouseEvent& event) override;
    void OnComponentDeleted(SmartComponent* component) override;

    const std::vector<TooltipEntry>& GetPanelEntries() const { return mPanelEntries; }
    const std::vector<TooltipEntry>& GetDescriptionEntries() const { return mDescriptionEntries; }

private:
    /** The component's control: itself when it is bound, else its registered one. */
    IViewControlled* ControlOf(SmartComponent* component) const;
    void ShowForControl(SmartComponent* component);

    std::vector<TooltipEntry> mPanelEntries;
    std::vector<TooltipEntry> mDescriptionEntries;
};
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
