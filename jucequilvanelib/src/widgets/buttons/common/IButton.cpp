#include "widgets/buttons/common/IButton.h"

#include "widgets/common/PressHook.h"
#include "DeclarativeUI/ComponentFXStack.h"
#include "DeclarativeUI/GuardedCall.h"
#include "DeclarativeUI/SignalType.h"
#include "graphics/DrawableXml.h"
#include "widgets/common/DrawnControl.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"
#include "CLog.h"

#include <cfloat>
#include <climits>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr const char* kIButtonSource = "jucequilvanelib/src/widgets/buttons/common/IButton";
const char* const kActiveImage = "active-bg-image";
const char* const kDisableActiveImage = "disable-active-bg-image";
const char* const kHoverActiveImage = "hover-active-bg-image";
const char* const kImage = "bg-image";
const char* const kHoverImage = "bg-image-hover";
const char* const kDisableImage = "disable-bg-image";
} // namespace

struct IButton::StateSignals
{
    DeclarativeUI::SignalOf<void(int)> mChanged;
    DeclarativeUI::SignalOf<void()> mOn, mOff;
    bool mHasChanged = false, mHasOn = false, mHasOff = false;
};

IButton::IButton(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<unsigned>& paramIds)
    : ButtonBase(name), IViewControlled(generator, paramIds, this, 0), mActiveDrawable(name + " active"),
      mHoverActiveDrawable(name + " hover-active"), mDisableActiveDrawable(name + " disable-active")
{
    mActiveDrawable.SetParent(static_cast<ADrawable*>(this));
    mHoverActiveDrawable.SetParent(&mActiveDrawable);
    mDisableActiveDrawable.SetParent(&mActiveDrawable);
    for (ADrawable* drawable : {&mActiveDrawable, &mHoverActiveDrawable, &mDisableActiveDrawable})
        drawable->SetRepaintHandler(this);
}

IButton::~IButton() = default;

void IButton::OnDrawableChanged(IDrawable& /*drawable*/)
{
    repaint();
}

float IButton::GetBoundValue() const
{
    const DeclarativeUI::IParameterController* controller = GetParamController(0);
    return controller != nullptr ? controller->GetNormalizedValue() : 0.0f;
}

void IButton::SetToggleState(bool on)
{
    if (on == mToggleState)
        return;
    mToggleState = on;
    if (IsBound() && !mUpdatingFromModel)
        WriteState(on);
    if (mSignals)
    {
        if (mSignals->mHasChanged)
            mSignals->mChanged(on ? 1 : 0);
        if (on && mSignals->mHasOn)
            mSignals->mOn();
        if (!on && mSignals->mHasOff)
            mSignals->mOff();
    }
    NotifyToggleChanged();
    repaint();
}

void IButton::WriteState(bool on)
{
    const float value = StateToParamValue(on);
    for (std::size_t index = 0; index < GetParamCount(); ++index)
    {
        DeclarativeUI::IParameterController* controller = GetParamController(index);
        if (controller == nullptr)
        {
            CLog::LogParts("gui", CLog::kError, "[IButton] ", GetName(), ": parameter ", GetParamIdFromIdx(index),
                           " has no controller; nothing written");
            continue;
        }
        controller->SetNormalizedValue(value);
    }
}

float IButton::StateToParamValue(bool on)
{
    return on != mInvert ? mActiveValue : mInactiveValue;
}

bool IButton::ParamValueToState(int index)
{
    const DeclarativeUI::IParameterController* controller = GetParamController(static_cast<std::size_t>(index));
    if (controller == nullptr)
        return mToggleState;
    // Exact equality: any other value than the active one reads as off.
    const float value = controller->GetNormalizedValue();
    return (value == mActiveValue) != mInvert; // NOLINT(clang-diagnostic-float-equal)
}

void IButton::UpdateViewFromModel(int index)
{
    DeclarativeUI::RunGuarded("IButton parameter change", [&] {
        if (!IsBound() || index < 0 || GetParamController(static_cast<std::size_t>(index)) == nullptr)
            return;
        // Nothing is written back while the state comes from the parameter.
        struct Following
        {
            bool& mFlag;
            explicit Following(bool& flag) : mFlag(flag) { mFlag = true; }
            ~Following() { mFlag = false; }
        } following(mUpdatingFromModel);
        SetToggleState(ParamValueToState(index));
    });
}

bool IButton::RegisterSignalImpl(const std::string& name)
{
    using namespace DeclarativeUI;
    if (name != "ToggleStateChanged" && name != "ToggledOn" && name != "ToggledOff")
        return ButtonBase::RegisterSignalImpl(name);
    if (!mSignals)
        mSignals = std::make_unique<StateSignals>();
    if (name == "ToggleStateChanged")
    {
        mSignals->mHasChanged = true;
        RegisterSignal(name, e_void_int, &mSignals->mChanged);
    }
    else if (name == "ToggledOn")
    {
        mSignals->mHasOn = true;
        RegisterSignal(name, e_void_void, &mSignals->mOn);
    }
    else
    {
        mSignals->mHasOff = true;
        RegisterSignal(name, e_void_void, &mSignals->mOff);
    }
    return true;
}

bool IButton::RegisterSlotImpl(const std::string& name)
{
    using namespace DeclarativeUI;
    if (name == "SetToggleState")
        RegisterSlot(name, e_void_int, SlotFunction<void(int)>([this](int v) { SetToggleState(v > 0); }));
    else if (name == "SwitchOn" || name == "SwitchOff")
    {
        const bool on = name == "SwitchOn";
        RegisterSlot(name, e_void_void, SlotFunction<void()>([this, on] { SetToggleState(on); }));
    }
    else
        return ButtonBase::RegisterSlotImpl(name);
    return true;
}

void IButton::InitAfterAllGUILoaded(DeclarativeUI::SShared& /*shared*/)
{
    if (!mSignals)
        return;
    if (mSignals->mHasChanged)
        mSignals->mChanged(mToggleState ? 1 : 0);
    if (mToggleState && mSignals->mHasOn)
        mSignals->mOn();
    if (!mToggleState && mSignals->mHasOff)
        mSignals->mOff();
}

void IButton::LoadSpecificAttributes(const Node* element, const Node* style, DeclarativeUI::SShared& shared)
{
    for (const char* key : {kImage, kHoverImage, kDisableImage})
    {
        const std::string image = XMLUtils::GetExpandedAttribute(element, key, shared, "", style);
        if (!image.empty() && !GetImages().SetImageAttribute(key, image))
            throw CException("Can't find image " + image + " for component " + GetName(), kIButtonSource, __LINE__);
    }
    if (mFXStack == nullptr)
        SetFXStack(ComponentFXStack::CreateFromXML(*this, element, style, shared));
    SetWidgetAttributes(element, style, shared);
}

void IButton::UpdateAfterChildrenLoading()
{
    ButtonBase::UpdateAfterChildrenLoading();
    // A bound button shows its parameter's state from the start (nothing is written).
    if (IsBound())
        UpdateViewFromModel(0);
}

void IButton::SetWidgetAttributes(const Node* element, const Node* style, DeclarativeUI::SShared& shared)
{
    mMonostable = XMLUtils::GetBoolAttribute("monostable", element, style, shared, mMonostable);
    mTriggerOnMouseDown = XMLUtils::GetBoolAttribute("trig-on-mouse-down", element, style, shared, false);
    mReactWhenDisabled =
        XMLUtils::GetBoolAttribute("react-to-mouse-when-disabled", element, style, shared, mReactWhenDisabled);
    mAlphaHitTest = XMLUtils::GetBoolAttribute("alpha-hit-test", element, style, shared, mAlphaHitTest);
    mAlphaThreshold = static_cast<float>(
        XMLUtils::GetDoubleAttributeMax("alpha-hit-test-threshold", element, style, shared, mAlphaThreshold, 1.0));
    if (IsBound())
    {
        mInvert = XMLUtils::GetBoolAttribute("invert", element, style, shared, mInvert);
        const DeclarativeUI::IParameterController* controller = GetParamController(0);
        const int count = controller != nullptr ? controller->GetNbDiscreteValues() : 0;
        if (count > 0)
        {
            const int n = count - 1;
            const int active =
                XMLUtils::GetIntAttributeMax("active-discrete-value", element, style, shared, n, INT_MAX);
            const int inactive =
                XMLUtils::GetIntAttributeMax("inactive-discrete-value", element, style, shared, 0, INT_MAX);
            mActiveValue = n == 0 ? 0.0f : static_cast<float>(active) / static_cast<float>(n);
            mInactiveValue = n == 0 ? 0.0f : static_cast<float>(inactive) / static_cast<float>(n);
        }
        else
        {
            mActiveValue = static_cast<float>(
                XMLUtils::GetDoubleAttributeMax("active-value", element, style, shared, mActiveValue, FLT_MAX));
            mInactiveValue = static_cast<float>(
                XMLUtils::GetDoubleAttributeMax("inactive-value", element, style, shared, mInactiveValue, FLT_MAX));
        }
        if (!(mActiveValue < mInactiveValue || mActiveValue > mInactiveValue))
            throw CException("[IButton] " + GetName() + ": active-value and inactive-value cannot be the same.",
                             kIButtonSource, __LINE__);
    }
    for (const auto& [prefix, drawable] : {std::pair{"active-", &mActiveDrawable},
                                           {"hover-active-", &mHoverActiveDrawable},
                                           {"disable-active-", &mDisableActiveDrawable}})
        if (DrawableXml::HasAttributeWithPrefix(prefix, element, style))
            drawable->InitFromXML(element, style, shared, prefix, false);
    for (const char* key : {kActiveImage, kDisableActiveImage, kHoverActiveImage})
    {
        const std::string image = XMLUtils::GetExpandedAttribute(element, key, shared, "", style);
        if (!image.empty() && !GetImages().SetImageAttribute(key, image))
            throw CException("Can't find image " + image + " for component " + GetName(), kIButtonSource, __LINE__);
    }
    // The alpha test is used only with both a background and an active background image.
    if (mAlphaHitTest && !GetImages().HasImage(kActiveImage))
        mAlphaHitTest = false;
    if (ComponentFXStack* stack = GetFXStack())
    {
        const std::size_t count = stack->mEffects.size();
        mInactiveFxStates.assign(count, false);
        mActiveFxStates.assign(count, false);
        for (std::size_t i = 0; i < count; ++i)
        {
            mInactiveFxStates[i] = stack->mEffects[i]->IsEnabled();
            const std::string key = "active-fx" + std::to_string(i + 1) + "-on";
            mActiveFxStates[i] = XMLUtils::GetBoolAttribute(key, element, style, shared, mInactiveFxStates[i]);
        }
    }
    resized();
}

void IButton::AddIButtonEntries(DeclarativeUI::AttributesMap& map) const
{
    using Kind = DeclarativeUI::AttributesMap::Kind;
    using Value = DeclarativeUI::AttributeValue;
    CopyAttributeEntries(SmartComponent::GetAttributesMap(), map);
    // The drawables of the on state, by prefix.
    const DeclarativeUI::AttributesMap& drawableMap = ADrawable::GetAttributesMap();
    AddPrefixedEntries(map, "active-", drawableMap,
                       [](DeclarativeUI::AttributesHolder& b) -> DeclarativeUI::AttributesHolder& {
                           return static_cast<IButton&>(b).mActiveDrawable;
                       });
    AddPrefixedEntries(map, "hover-active-", drawableMap,
                       [](DeclarativeUI::AttributesHolder& b) -> DeclarativeUI::AttributesHolder& {
                           return static_cast<IButton&>(b).mHoverActiveDrawable;
                       });
    AddPrefixedEntries(map, "disable-active-", drawableMap,
                       [](DeclarativeUI::AttributesHolder& b) -> DeclarativeUI::AttributesHolder& {
                           return static_cast<IButton&>(b).mDisableActiveDrawable;
                       });
    map.Define<IButton>(
        "monostable", Kind::kBool, Value(false), [](const IButton& b) { return b.mMonostable; },
        [](IButton& b, const Value& v) {
            if (b.mMonostable == v.ToBool())
                return;
            b.mMonostable = v.ToBool();
            b.repaint();
        });
    map.Define<IButton>(
        "trig-on-mouse-down", Kind::kBool, Value(false), [](const IButton& b) { return b.IsTriggeredOnMouseDown(); },
        [](IButton& b, const Value& v) { b.SetTriggeredOnMouseDown(v.ToBool()); });
}

void IButton::AddTypeEntry(DeclarativeUI::AttributesMap& map, const char* typeName)
{
    const std::string type(typeName);
    map.Define<IButton>(
        "type", DeclarativeUI::AttributesMap::Kind::kText, DeclarativeUI::AttributeValue(type),
        [type](const IButton&) { return type; }, [](IButton&, const DeclarativeUI::AttributeValue&) {});
}

const DeclarativeUI::AttributesMap& IButton::GetAttributesMap() const
{
    static const DeclarativeUI::AttributesMap map = [this] {
        DeclarativeUI::AttributesMap made("ibutton");
        AddIButtonEntries(made);
        return made;
    }();
    return map;
}

void IButton::UpdateBeforePaint()
{
    ComponentFXStack* stack = GetFXStack();
    if (stack == nullptr)
        return;
    const std::vector<bool>& states = mToggleState ? mActiveFxStates : mInactiveFxStates;
    for (std::size_t i = 0; i < states.size() && i < stack->mEffects.size(); ++i)
        stack->mEffects[i]->SetEnabled(states[i]);
}

bool IButton::IsDisabledHere() const
{
    for (const juce::Component* c = this; c != nullptr; c = c->getParentComponent())
        if (!c->isEnabled())
            return true;
    return false;
}

bool IButton::IgnoresMouse() const
{
    return !mReactWhenDisabled && IsDisabledHere();
}

DeclarativeUI::SmartComponent::Outline IButton::GetOuterOutline() const
{
    return Outline::Of(const_cast<IButton*>(this)->GetCurrentStateDrawable().GetShape());
}

DeclarativeUI::SmartComponent::Outline IButton::GetInnerOutline() const
{
    return Outline::Of(const_cast<IButton*>(this)->GetCurrentStateDrawable().GetInnerShape());
}

ADrawable& IButton::GetCurrentStateDrawable()
{
    const bool disabled = IsDisabledHere();
    if (mToggleState)
        return disabled ? mDisableActiveDrawable : (IsHovered() ? mHoverActiveDrawable : mActiveDrawable);
    return disabled ? mDisableDrawable : (IsHovered() ? mHoverDrawable : GetDrawable());
}

std::string IButton::GetCurrentImageName()
{
    if (mToggleState)
    {
        if (IsDisabledHere() && GetImages().HasImage(kDisableActiveImage))
            return kDisableActiveImage;
        if (IsHovered() && GetImages().HasImage(kHoverActiveImage))
            return kHoverActiveImage;
        if (GetImages().HasImage(kActiveImage))
            return kActiveImage;
    }
    return SmartComponent::GetCurrentImageName();
}

void IButton::PaintBackground(juce::Graphics& g)
{
    SmartComponent::PaintBackground(g);
    if (IgnoresMouse())
        return;
    PaintLearnOverlay(g);
}

void IButton::InitMidiLearn(DeclarativeUI::IMidiAssignmentLayout* manager)
{
    mMidiLearn.Init(manager, this, *this, &mReactWhenDisabled);
}

void IButton::UpdateMapping(std::size_t index, int /*paramId*/)
{
    mMidiLearn.Reattach(*this, index);
}

void IButton::PaintLearnOverlay(juce::Graphics& g)
{
    if (!IsBound() || !mMidiLearn.PaintLearnOverlay(g, -1))
        return;
    // The overlay takes the shape of the button: its image's opaque pixels, else its outline.
    const juce::Image image = GetImages().GetKeyImage(GetCurrentImageName());
    if (!MidiAssignable::TintImage(g, image, getWidth(), getHeight()))
        GetCurrentStateDrawable().FillShapeWithColour(g, mMidiLearn.GetLearnColour(-1));
}

void IButton::paint(juce::Graphics& g)
{
    DeclarativeUI::RunGuarded("IButton paint", [&] {
        PaintFXLayer(g, 0);
        UpdateBeforePaint();
        PaintBackground(g);
        PaintFXLayer(g, 1);
    });
}

void IButton::resized()
{
    SmartComponent::resized();
    LayoutChildren();
}

void IButton::LayoutChildren()
{
    SmartComponent::LayoutChildren();
}

void IButton::SetForcedHover(bool forced)
{
    if (mForcedHover == forced)
        return;
    mForcedHover = forced;
    repaint();
}

bool IButton::hitTest(int x, int y)
{
    if (!juce::Component::hitTest(x, y))
        return false;
    if (!mAlphaHitTest)
        return true;
    const bool disabled = IsDisabledHere();
    const char* key = kImage;
    ADrawable* drawable = static_cast<ADrawable*>(this);
    if (mToggleState)
    {
        const char* wanted = disabled ? kDisableActiveImage : kActiveImage;
        key = GetImages().HasImage(wanted) ? wanted : kImage;
        drawable = disabled ? &mDisableActiveDrawable : &mActiveDrawable;
    }
    else if (disabled)
    {
        key = GetImages().HasImage(kDisableImage) ? kDisableImage : kImage;
        drawable = &mDisableDrawable;
    }
    const juce::Image image = GetImages().GetKeyImage(key);
    if (image.isValid() && getWidth() > 0 && getHeight() > 0)
    {
        const int px = static_cast<int>(static_cast<float>(x * image.getWidth()) / static_cast<float>(getWidth()));
        const int py = static_cast<int>(static_cast<float>(y * image.getHeight()) / static_cast<float>(getHeight()));
        return static_cast<float>(image.getPixelAt(px, py).getAlpha()) / 255.0f >= mAlphaThreshold;
    }
    return drawable->GetBackground().GetColour().getAlpha() != 0;
}

void IButton::mouseEnter(const juce::MouseEvent& event)
{
    DeclarativeUI::RunGuarded("IButton mouse enter", [&] {
        if (IgnoresMouse())
            return;
        repaint();
        ButtonBase::mouseEnter(event);
    });
}

void IButton::mouseExit(const juce::MouseEvent& event)
{
    DeclarativeUI::RunGuarded("IButton mouse exit", [&] {
        if (IgnoresMouse())
            return;
        repaint();
        ButtonBase::mouseExit(event);
    });
}

void IButton::mouseDown(const juce::MouseEvent& event)
{
    DeclarativeUI::RunGuarded("IButton press", [&] { Press(event); });
}

void IButton::mouseUp(const juce::MouseEvent& event)
{
    DeclarativeUI::RunGuarded("IButton release", [&] { Release(event); });
}

void IButton::Press(const juce::MouseEvent& event)
{
    if (IgnoresMouse())
        return;
    // Without a parameter no press is taken.
    // While MIDI learn holds the parameter the press is the controller's alone.
    if (IsBound())
        mPressTaken = OfferPress(GetParamController(0), event) || mMidiLearn.IsLearnActive(-1);
    if (mPressTaken)
        return;
    if (mMonostable)
        SetToggleState(true);
    else if (mTriggerOnMouseDown)
        SetToggleState(!mToggleState);
    ButtonBase::mouseDown(event);
}

void IButton::Release(const juce::MouseEvent& event)
{
    if (IgnoresMouse() || mPressTaken)
        return;
    if (mMonostable)
        SetToggleState(false);
    else if (!mTriggerOnMouseDown)
        SetToggleState(!mToggleState);
    ButtonBase::mouseUp(event);
}
} // namespace Quilvane::JuceQuilvaneLib
