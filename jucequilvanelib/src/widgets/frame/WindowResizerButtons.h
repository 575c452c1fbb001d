#pragma once
// Toggle buttons that make the editor's root view wider and taller by fixed
// amounts while they are on, and smaller again when they are turned off;
// every resolution change applies the buttons that are on again. The bound
// variant follows its parameter.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IWindowResizer.h"
#include "widgets/buttons/Button.h"
#include "widgets/buttons/ButtonControlled.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <string>
#include <utility>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
class UIBuilder;
class ViewComp;
class WidgetRegistry;
} // namespace DeclarativeUI

/** The extra size of a resizer button, in pixels at scale 1. */
struct ResizerAttributes
{
    int mWidthResize = 0;
    int mHeightResize = 0;
};

/** What both buttons do to the root view; the button gives its state. */
class WindowResizer : public DeclarativeUI::IWindowResizer, private juce::Timer
{
public:
    static constexpr int kRetryMs = 50;

    WindowResizer(DeclarativeUI::SmartComponent& button, const ResizerAttributes& sizes);
    ~WindowResizer() override;

    /** "width-resize" and "height-resize" (style fallback, default 0). */
    static ResizerAttributes ReadSizes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                       DeclarativeUI::SShared& shared);

    /** When on: the root grows by the scaled sizes (after a resolution change
        or once the GUI is built). Without a root view it retries. */
    void ApplyResize(bool on);
    /** The state changed: the root grows (on) or shrinks (off). */
    void ApplyToggle(bool on);
    void OnResolutionChanged() override { ApplyResize(mOn()); }

    bool IsPending() const { return mPending; }
    const ResizerAttributes& GetSizes() const { return mSizes; }
    /** The button's state, asked when a retry runs. */
    std::function<bool()> mOn;

private:
    /** Grows the root by sign times the scaled sizes; false without a root view. */
    bool Resize(int sign);
    DeclarativeUI::ViewComp* FindRootView() const;
    void timerCallback() override;

    DeclarativeUI::SmartComponent& mButton;
    ResizerAttributes mSizes;
    bool mPending = false;
    /** The retry applies a toggle (sign) rather than a resolution change. */
    int mPendingSign = 1;
};

/** Sends the button's "ToggleStateChanged" and "ToggleStateChangedInverted" with its state. */
void EmitToggleState(DeclarativeUI::SmartComponent& button, bool on);

/** A button of the given kind that resizes the root view while it is on. */
template <class ButtonKind>
class WindowResizerButtonOf : public ButtonKind, public DeclarativeUI::ISmartComponentListener, public WindowResizer
{
public:
    template <class... Arguments>
    WindowResizerButtonOf(const std::string& name, const ResizerAttributes& sizes, Arguments&&... arguments)
        : ButtonKind(name, std::forward<Arguments>(arguments)...), ISmartComponentListener(name + "_Listener"),
          WindowResizer(*this, sizes)
    {
        mOn = [this] { return this->GetToggleState(); };
    }
    ~WindowResizerButtonOf() override { this->RemoveListener(static_cast<ISmartComponentListener*>(this)); }

    /** Sends the state signals, listens to itself and applies its size. */
    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override
    {
        ButtonKind::InitAfterAllGUILoaded(shared);
        EmitToggleState(*this, this->GetToggleState());
        this->AddListener(static_cast<ISmartComponentListener*>(this));
        ApplyResize(this->GetToggleState());
    }
    void OnToggleChanged(DeclarativeUI::SmartComponent* component) override
    {
        if (component == this)
            ApplyToggle(this->GetToggleState());
    }
};

class WindowResizerButton : public WindowResizerButtonOf<Button>
{
public:
    WindowResizerButton(const std::string& name, bool isToggle, const ResizerAttributes& sizes)
        : WindowResizerButtonOf(name, sizes, isToggle)
    {
    }

    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::SShared& shared,
                                                                 DeclarativeUI::UIBuilder& builder);
};

class WindowResizerButtonControlled : public WindowResizerButtonOf<ButtonControlled>
{
public:
    WindowResizerButtonControlled(const std::string& name, bool isToggle,
                                  DeclarativeUI::IParameterControllerGenerator* generator, unsigned paramId,
                                  const ResizerAttributes& sizes)
        : WindowResizerButtonOf(name, sizes, isToggle, generator, paramId)
    {
    }

    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::SShared& shared,
                                                                 DeclarativeUI::UIBuilder& builder);
};

/** "windowresizerbutton" and "windowresizerbuttoncontrolled". */
void RegisterWindowResizerButtons(DeclarativeUI::WidgetRegistry& registry);
} // namespace Quilvane::JuceQuilvaneLib
