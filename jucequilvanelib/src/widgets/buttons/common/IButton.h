#pragma once
// The two-state button bound to one parameter ("ibutton"): pressing and
// releasing changes the state (toggle, momentary or on press), the state is
// written to the parameter as one of two normalised values, and a change of
// the parameter sets the state back without writing it again. The state picks
// the drawables, background images and effects that are painted. Without a
// parameter, code drives it through SetToggleState (keys of image keyboards).
//
// A composed button is IButton plus exactly one feature (ButtonComposer):
// each composed operation runs IButton's part first, then the feature's hook.

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/Signals.h"
#include "graphics/ADrawable.h"
#include "Midi/MidiLearnBinding.h"
#include "widgets/buttons/common/ButtonBase.h"

#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
class WidgetRegistry;
class IMidiAssignmentLayout;
} // namespace DeclarativeUI

class IButton : public ButtonBase, public DeclarativeUI::IViewControlled
{
public:
    using Node = rapidxml::xml_node<>;

    /** Without a parameter the generator is null and the list empty. */
    IButton(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
            const std::vector<unsigned>& paramIds);
    ~IButton() override;

    /** The factory's creator for "ibutton": the class chosen by "type".
        Throws CException for an unknown type. */
    static std::unique_ptr<DeclarativeUI::SmartComponent> CreateIButton(const Node* element, const std::string& name,
                                                                        DeclarativeUI::IMidiAssignmentLayout* midi,
                                                                        DeclarativeUI::SShared& shared);

    bool GetToggleState() const override { return mToggleState; }
    /** Stores the state, writes its value to the parameters (unless the
        state comes from them), emits the state signals, tells the listeners
        and repaints; nothing when the state is unchanged. */
    void SetToggleState(bool on) override;
    /** The value written for a state: the active value when the state
        differs from "invert", else the inactive value. */
    virtual float StateToParamValue(bool on);
    /** Whether the parameter's value is exactly the active value, reversed by "invert". */
    virtual bool ParamValueToState(int index);
    /** A bound parameter changed: the state follows it, nothing is written back. */
    void UpdateViewFromModel(int index) override;

    /** The button's XML attributes ("monostable", "trig-on-mouse-down",
        "invert", the values, the active drawables, images and effect states). */
    virtual void SetWidgetAttributes(const Node* element, const Node* style, DeclarativeUI::SShared& shared);
    void LoadSpecificAttributes(const Node* element, const Node* style, DeclarativeUI::SShared& shared) final;
    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;
    /** Takes the bound parameter's state. */
    void UpdateAfterChildrenLoading() override;
    /** The map "ibutton". */
    const DeclarativeUI::AttributesMap& GetAttributesMap() const override;

    /** Runs before PaintBackground: the effect states of the current state. */
    virtual void UpdateBeforePaint();
    /** The state's drawable and background image (the component's painting),
        then, unless disabled, the learn overlay. */
    void PaintBackground(juce::Graphics& g) override;
    /** The learn overlay of a bound button, in the shape of its image or outline. */
    void PaintLearnOverlay(juce::Graphics& g);
    void LayoutChildren() override;
    /** On: disabled, hovered or plain active drawable; off: the normal ones. */
    virtual ADrawable& GetCurrentStateDrawable();
    /** The component's painting and shapes follow the state's drawable. */
    ADrawable& GetCurrentDrawable() override { return GetCurrentStateDrawable(); }
    /** The current look's shape, and that shape inside its border. */
    Outline GetOuterOutline() const override;
    Outline GetInnerOutline() const override;
    /** On: the active image keys ("disable-active-bg-image" while disabled,
        "hover-active-bg-image" while hovered, "active-bg-image"), each only
        when registered; otherwise (and always when off) the component's key. */
    std::string GetCurrentImageName() override;

    bool IsHovered() const override { return isMouseOver(false) || mForcedHover; }
    /** Sets the forced-hover flag and repaints when it changed. */
    void SetForcedHover(bool forced);
    /** The button or an ancestor is disabled. */
    bool IsDisabledHere() const;
    /** Disabled here, without "react-to-mouse-when-disabled". */
    bool IgnoresMouse() const;

    bool IsMonostable() const { return mMonostable; }
    void SetMonostable(bool monostable) { mMonostable = monostable; }
    bool IsTriggeredOnMouseDown() const { return mTriggerOnMouseDown; }
    void SetTriggeredOnMouseDown(bool onPress) { mTriggerOnMouseDown = onPress; }
    float GetActiveValue() const { return mActiveValue; }
    float GetInactiveValue() const { return mInactiveValue; }
    bool IsInverted() const { return mInvert; }
    bool IsBound() const { return GetParamCount() > 0; }
    /** One learn record per bound parameter, registered with the builder's
        assignment manager (nothing without one). */
    void InitMidiLearn(DeclarativeUI::IMidiAssignmentLayout* manager);
    /** An entry bound to another parameter (a block switch, a link) takes its learn record along. */
    void UpdateMapping(std::size_t index, int paramId) override;
    MidiLearnBinding& GetMidiLearn() { return mMidiLearn; }
    /** The normalised value of the bound parameter (0 without a controller). */
    float GetBoundValue() const;

    ADrawable& GetActiveDrawable() { return mActiveDrawable; }
    ADrawable& GetHoverActiveDrawable() { return mHoverActiveDrawable; }
    ADrawable& GetDisableActiveDrawable() { return mDisableActiveDrawable; }

    void paint(juce::Graphics& g) override;
    void resized() override;
    bool hitTest(int x, int y) override;
    void mouseEnter(const juce::MouseEvent& event) override;
    void mouseExit(const juce::MouseEvent& event) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

protected:
    /** "ToggleStateChanged" (int), "ToggledOn" and "ToggledOff". */
    bool RegisterSignalImpl(const std::string& name) override;
    /** "SetToggleState" (int), "SwitchOn" and "SwitchOff". */
    bool RegisterSlotImpl(const std::string& name) override;
    void OnDrawableChanged(IDrawable& drawable) override;
    /** The entries of the map "ibutton", for the maps of composed buttons. */
    void AddIButtonEntries(DeclarativeUI::AttributesMap& map) const;
    /** The constant entry "type" of a composed button's map. */
    static void AddTypeEntry(DeclarativeUI::AttributesMap& map, const char* typeName);

private:
    struct StateSignals;
    void Press(const juce::MouseEvent& event);
    void Release(const juce::MouseEvent& event);
    void WriteState(bool on);

    bool mMonostable = false;
    bool mToggleState = false;
    bool mPressTaken = false;
    bool mTriggerOnMouseDown = false;
    bool mReactWhenDisabled = false;
    MidiLearnBinding mMidiLearn;
    bool mAlphaHitTest = false;
    float mAlphaThreshold = 0.5f;
    float mActiveValue = 1.0f;
    float mInactiveValue = 0.0f;
    bool mInvert = false;
    ADrawable mActiveDrawable;
    ADrawable mHoverActiveDrawable;
    ADrawable mDisableActiveDrawable;
    std::vector<bool> mInactiveFxStates;
    std::vector<bool> mActiveFxStates;
    std::unique_ptr<StateSignals> mSignals;
    bool mUpdatingFromModel = false;
};

/** The base of a composed button's feature: reaches the button that owns it. */
class ButtonFeature
{
public:
    virtual ~ButtonFeature() = default;
    virtual juce::Component& GetComponent() = 0;
    virtual IButton& GetButton() = 0;
};

/** IButton plus one feature. The feature supplies, where it has one, the
    hooks SetAttributes, AddAttributesToMap, LayoutChildren, UpdateBeforePaint,
    PaintBackground, StateToParamValue and ParamValueToState (see the features). */
template <class Tag, class Feature>
class ButtonComposer : public IButton, public Feature
{
public:
    using IButton::IButton;
    ~ButtonComposer() override = default;

    void SetWidgetAttributes(const Node* element, const Node* style, DeclarativeUI::SShared& shared) override
    {
        IButton::SetWidgetAttributes(element, style, shared);
        Feature::SetAttributes(element, style, shared);
    }
    const DeclarativeUI::AttributesMap& GetAttributesMap() const override
    {
        static const DeclarativeUI::AttributesMap map = [this] {
            DeclarativeUI::AttributesMap made("ibutton");
            AddIButtonEntries(made);
            AddTypeEntry(made, Tag::kTypeName);
            Feature::AddAttributesToMap(made);
            return made;
        }();
        return map;
    }
    void LayoutChildren() override
    {
        IButton::LayoutChildren();
        Feature::FeatureLayout();
    }
    void UpdateBeforePaint() override
    {
        IButton::UpdateBeforePaint();
        Feature::FeatureBeforePaint();
    }
    void PaintBackground(juce::Graphics& g) override
    {
        IButton::PaintBackground(g);
        Feature::FeaturePaint(g);
    }
    float StateToParamValue(bool on) override
    {
        float value = IButton::StateToParamValue(on);
        Feature::FeatureStateToParamValue(on, value);
        return value;
    }
    bool ParamValueToState(int index) override
    {
        bool state = IButton::ParamValueToState(index);
        Feature::FeatureParamValueToState(index, state);
        return state;
    }
    juce::Component& GetComponent() override { return *this; }
    IButton& GetButton() override { return *this; }
};

/** A feature's hooks that leave IButton's behaviour as it is. */
class PlainButtonFeature : public ButtonFeature
{
protected:
    static void AddAttributesToMap(DeclarativeUI::AttributesMap& /*map*/) {}
    void FeatureLayout() {}
    void FeatureBeforePaint() {}
    void FeaturePaint(juce::Graphics& /*g*/) {}
    void FeatureStateToParamValue(bool /*on*/, float& /*value*/) {}
    void FeatureParamValueToState(int /*index*/, bool& /*state*/) {}
};
} // namespace Quilvane::JuceQuilvaneLib
