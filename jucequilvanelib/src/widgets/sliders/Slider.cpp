#include "widgets/sliders/Slider.h"

#include "DeclarativeUI/GuardedCall.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "NumberText.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/sliders/DoubleSlider.h"
#include "widgets/sliders/HoverableSlider.h"
#include "widgets/sliders/common/ISlider.h"
#include "widgets/sliders/views/ImageSlider.h"

#include "Utils/AColour.h"
#include "CException.h"
#include "CLog.h"
#include "PotardMappingUtils.h"
#include "xml_tools.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <iostream>
#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib
{
using DeclarativeUI::IParameterController;
using DeclarativeUI::RunGuarded;
using Node = rapidxml::xml_node<>;

namespace
{
const char* const kStyleNames[] = {
    "kRotaryKnob",    "kVerticalFader",         "kVerticalBar",   "kVerticalFaderAndBar", "kHorizontalFader",
    "kHorizontalBar", "kHorizontalFaderAndBar", "kDraggableText", "kDraggableIcon"};

/** A leading-number conversion of an attribute (0 when absent). */
float LeadingNumber(const rapidxml::xml_attribute<>* attribute, float fallback)
{
    return attribute == nullptr ? fallback : Quilvane::ParseFloat(attribute->value(), nullptr);
}
} // namespace

// ------------------------------------------------------------------ spring-back

void SliderTimerReset::timerCallback()
{
    stopTimer();
    if (mOwner == nullptr)
        return;
    RunGuarded("Slider reset", [this] {
        const int n = static_cast<int>(std::ceil(mDurationMs * 0.1));
        const float g = mOwner->GetDisplayedDefault();
        const float v =
            n <= 0 ? g : g + static_cast<float>(mRemainingSteps - 1) * (mStartValue - g) / static_cast<float>(n);
        mOwner->SetGuiValue(v);
        if (mRemainingSteps >= 2)
        {
            startTimer(std::max(1, std::min(mDurationMs - 10 * mRemainingSteps, 10)));
            --mRemainingSteps;
        }
    });
}

// ------------------------------------------------------------------ construction

Slider::Slider(const std::string& name, const SSliderAttribute& settings,
               DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<unsigned>& paramIds)
    : SmartComponent(name), IViewControlled(generator, paramIds, this, 0)
{
    Init(settings);
}

Slider::~Slider()
{
    mTimerReset.stopTimer();
    EndGesture();
    if (mTextEditor != nullptr)
        mTextEditor->removeListener(this);
}

void Slider::Init(const SSliderAttribute& settings)
{
    mImageNb = settings.mImageNb;
    mStyle = settings.mStyle;
    mReverse = settings.mStyleReverse;
    mCircular = settings.mCircular;
    mFaderCursorSize = settings.mFaderCursorSize;
    mFineTune = settings.mFineTune;
    mDiscreteValueOffset = settings.mDiscreteValueOffset;
    mOrigin = settings.mOrigin;
    mShowGhost = settings.mShowGhost;
    mShiftPx = settings.mShiftPx;
    mFollowMouse = settings.mFollowMouse;
    mUnboundedDrag = settings.mUnboundedDrag;
    mCroppingMin = settings.mCroppingMin;
    mCroppingMax = settings.mCroppingMax;
    mInnerWidth = settings.mInnerWidth < 0.0f || settings.mInnerWidth > 1.0f ? 1.0f : settings.mInnerWidth;
    mAlphaHitTest = settings.mAlphaHitTest;
    mReactToMouseWhenDisabled = settings.mReactToMouseWhenDisabled;
    mTimerReset.mOwner = this;

    if (mStyle == kDraggableText)
    {
        mTextEditor = std::make_unique<juce::TextEditor>(getName());
        mTextEditor->setInputRestrictions(6, "-0.123456789");
        mTextEditor->setSelectAllWhenFocused(true);
        mTextEditor->setColour(juce::TextEditor::textColourId, juce::Colour(0xFFFF0000u));
        mTextEditor->setColour(juce::TextEditor::highlightColourId, juce::Colour(0x66FF9900u));
        mTextEditor->setColour(juce::TextEditor::outlineColourId, juce::Colours::transparentBlack);
        addChildComponent(mTextEditor.get());
    }

    IParameterController* controller = GetParamController(0);
    if (controller != nullptr && controller->GetNbDiscreteValues() >= 1)
        mNbSteps = controller->GetNbDiscreteValues();
    else if (mDiscreteValueOffset != 0)
        QUILVANE_THROW("The slider attribute discrete-value-offset can be used only for discrete parameters.");

    using namespace DeclarativeUI;
    RegisterSlot("Reverse", e_void_int, SlotFunction<void(int)>([this](int reverse) { mReverse = reverse > 0; }));
    RegisterSlot("SetNbDiscretizationSteps", e_void_int,
                 SlotFunction<void(int)>([this](int steps) { mDragSteps = steps; }));
    RegisterSlot("SetImage", e_void_string, SlotFunction<void(const std::string&)>([this](const std::string& path) {
                     if (!GetImages().DefineImage("image", path))
                         CLog::LogParts("gui", CLog::kError, "Slider ", GetName(), ": can't find image ", path);
                 }));
    RegisterSignal("ValueScaledChanged", e_void_double_double, &mValueScaledChanged);
    RegisterSignal("ParameterValueChanged", e_void_double, &mParameterValueChanged);
    RegisterSignal("ParameterValueChangedWithParamId", e_void_int_float, &mParameterValueChangedWithParamId);
    RegisterSignal("DiscreteParameterValueChanged", e_void_int, &mDiscreteParameterValueChanged);

    if (controller != nullptr)
        mMapping = controller->GetMapping();
    mGuiOldValueNormalized = GetDisplayedValue();
    mFineResidual = GetFineResidual(mMapping.GetValue(std::clamp(mGuiOldValueNormalized, 0.0f, 1.0f)));
    UpdateViewFromModel(0);
    if (settings.mMappingGiven)
        mMapping = settings.mMapping;
    if (settings.mMappingPrecision != -1)
        mMapping.SetUserValues(settings.mMappingPrecision, settings.mMappingPrecisionFinetune != -1
                                                               ? settings.mMappingPrecisionFinetune
                                                               : settings.mMappingPrecision);
    if (settings.mAutomaticResetMs != -1)
        mTimerReset.mDurationMs = settings.mAutomaticResetMs;
}

Slider::SSliderAttribute Slider::ReadAttributes(const Node* element, DeclarativeUI::SShared& shared)
{
    const std::string context(element->name(), element->name_size());
    const Node* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const auto find = [&](const char* name) { return XMLUtils::FindAttributeWithFallback(name, element, style); };
    const auto boolean = [&](const char* name, bool fallback) {
        const auto* attribute = find(name);
        return attribute == nullptr ? fallback : xml_tools::ParseBool(attribute->value(), context, name);
    };
    const auto expression = [&](const char* name, double fallback) {
        const auto* attribute = find(name);
        return attribute == nullptr ? fallback : XMLUtils::GetDoubleConstant(attribute->value(), shared);
    };

    SSliderAttribute record;
    if (const auto* attribute = find("style"))
    {
        const std::string text = attribute->value();
        const auto* found = std::find(std::begin(kStyleNames), std::end(kStyleNames), text);
        if (found == std::end(kStyleNames))
            CLog::LogParts("description", CLog::kWarning, "unknown style :", text,
                           ", set it to default value kRotaryKnob");
        else
            record.mStyle = static_cast<int>(found - std::begin(kStyleNames));
    }
    record.mInnerWidth = LeadingNumber(find("inner-width"), 1.0f);
    if (record.mInnerWidth < 0.0f || record.mInnerWidth > 1.0f)
        record.mInnerWidth = 1.0f;
    record.mShiftPx = static_cast<int>(LeadingNumber(find("shift-px"), 0.0f));
    record.mStyleReverse = boolean("style-reverse", false);
    record.mCircular = boolean("circular", false);
    record.mFineTune = boolean("fine-tune", true);
    record.mFollowMouse = boolean("follow-mouse", false);
    record.mUnboundedDrag = XMLUtils::GetBoolAttribute("unbounded-drag", element, style, shared, true);
    record.mShowGhost = XMLUtils::GetBoolAttribute("show-ghost", element, style, shared, false);
    record.mAlphaHitTest = XMLUtils::GetBoolAttribute("alpha-hit-test", element, style, shared, false);
    record.mReactToMouseWhenDisabled =
        XMLUtils::GetBoolAttribute("react-to-mouse-when-disabled", element, style, shared, false);

    record.mImagePath = XMLUtils::GetExpandedAttribute(element, "image", shared, "", style);
    if (!record.mImagePath.empty())
    {
        if (find("image-nb") != nullptr)
            record.mImageNb = XMLUtils::GetIntAttributeMax("image-nb", element, style, shared, 0, INT_MAX);
        else if (const int frames = ImageSlider::FrameCountFromName(record.mImagePath); frames > 0)
            record.mImageNb = frames;
        else if (record.mStyle == kRotaryKnob)
            XMLUtils::RequireAttribute(nullptr, __FILE__, __LINE__, "image-nb", element->name());
    }

    if (find("mapping") != nullptr || find("mapping-min") != nullptr || find("mapping-max") != nullptr)
    {
        const auto* minimum = find("mapping-min");
        XMLUtils::RequireAttribute(minimum, __FILE__, __LINE__, "mapping-min", context);
        const auto* maximum = find("mapping-max");
        XMLUtils::RequireAttribute(maximum, __FILE__, __LINE__, "mapping-max", context);
        record.mMapping = MappingTools::CreatePotardMappingFromText(
            XMLUtils::GetExpandedAttribute(element, "mapping", shared, "linear", style), -1,
            Quilvane::ParseFloat(minimum->value(), nullptr), Quilvane::ParseFloat(maximum->value(), nullptr));
        record.mMappingGiven = true;
    }
    record.mMappingPrecision = XMLUtils::GetIntAttributeMax("mapping-precision", element, style, shared, -1, INT_MAX);
    record.mMappingPrecisionFinetune =
        XMLUtils::GetIntAttributeMax("mapping-precision-finetune", element, style, shared, -1, INT_MAX);
    record.mAutomaticResetMs = static_cast<int>(expression("automatic-reset-ms", -1.0));
    record.mFaderCursorSize = static_cast<int>(expression("fader-cursor-size", 0.0));
    record.mDiscreteValueOffset = static_cast<int>(expression("discrete-value-offset", 0.0));
    record.mOrigin = static_cast<float>(expression("origin", 0.0));
    record.mCroppingMin = static_cast<int>(LeadingNumber(find("cropping-min"), 0.0f));
    record.mCroppingMax = static_cast<int>(LeadingNumber(find("cropping-max"), 0.0f));
    return record;
}

void Slider::DefineMainImage(const std::string& path, const std::string& what)
{
    if (path.empty())
        return;
    if (mImageNb > 1)
    {
        if (!GetImages().DefineImage("image", path))
            QUILVANE_THROW("Can't find image strip " + path + " for " + what + " " + GetName());
    }
    else if (!GetImages().SetImageAttribute("image", path))
        QUILVANE_THROW("Can't find image " + path + " for " + what + " " + GetName());
}

template <class T>
std::unique_ptr<T> Slider::Build(const Node* element, const std::string& name, DeclarativeUI::SShared& shared,
                                 const char* what)
{
    const std::vector<unsigned> ids = ISlider::ReadParamIds(element, name, shared);
    const SSliderAttribute settings = ReadAttributes(element, shared);
    auto slider = std::make_unique<T>(name, settings, shared.mParamGenerator, ids);
    slider->DefineMainImage(settings.mImagePath, what);
    return slider;
}

std::unique_ptr<DeclarativeUI::SmartComponent> Slider::Create(const Node* element, const std::string& name,
                                                              DeclarativeUI::IMidiAssignmentLayout* midi,
                                                              DeclarativeUI::SShared& shared)
{
    auto slider = Build<Slider>(element, name, shared, "slider");
    slider->InitMidiLearn(midi);
    const Node* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const auto* background = XMLUtils::FindAttributeWithFallback("focused-bg-color", element, style);
    const auto* border = XMLUtils::FindAttributeWithFallback("focused-border-color", element, style);
    if (background != nullptr && border != nullptr)
    {
        slider->mFocusedBgColour = AColour::GetColourFromAttribute(background, shared);
        slider->mFocusedBorderColour = AColour::GetColourFromAttribute(border, shared);
        slider->mFocusColoursSet = true;
    }
    slider->mTypeValue = XMLUtils::FindAttributeWithFallback("type-value", element, style) != nullptr;
    slider->SizeFromImage("image");
    return slider;
}

template std::unique_ptr<DoubleSlider> Slider::Build<DoubleSlider>(const Node*, const std::string&,
                                                                   DeclarativeUI::SShared&, const char*);
template std::unique_ptr<HoverableSlider> Slider::Build<HoverableSlider>(const Node*, const std::string&,
                                                                         DeclarativeUI::SShared&, const char*);

void Slider::LoadSpecificAttributes(const Node* element, const Node* style, DeclarativeUI::SShared& shared)
{
    resized();
}

void Slider::resized()
{
    SmartComponent::resized();
}

void Slider::InitMidiLearn(DeclarativeUI::IMidiAssignmentLayout* manager)
{
    mMidiLearn.Init(manager, this, *this, &mReactToMouseWhenDisabled);
}

void Slider::UpdateMapping(std::size_t index, int /*paramId*/)
{
    mMidiLearn.Reattach(*this, index);
}

bool Slider::RegisterSlotImpl(const std::string& name)
{
    return SmartComponent::RegisterSlotImpl(name);
}

// ------------------------------------------------------------------ model

IParameterController* Slider::ActiveController() const
{
    IParameterController* controller = GetParamController(mActiveEntry);
    if (controller == nullptr)
        CLog::LogParts("gui", CLog::kError, "Slider ", GetName(), ": no parameter bound at entry ", mActiveEntry);
    return controller;
}

int Slider::ActiveLearnId() const
{
    const IParameterController* controller = GetParamController(mActiveEntry);
    return controller != nullptr ? static_cast<int>(controller->GetParamId()) : -1;
}

void Slider::SelectEntry(std::size_t entry)
{
    if (entry >= GetParamCount())
        return;
    mActiveEntry = entry;
    const IParameterController* controller = GetParamController(entry);
    if (controller != nullptr && controller->GetNbDiscreteValues() >= 1)
        mNbSteps = controller->GetNbDiscreteValues();
    else if (mDiscreteValueOffset != 0)
        QUILVANE_THROW("The slider attribute discrete-value-offset can be used only for discrete parameters.");
    else
        mNbSteps = -1;
    UpdateViewFromModel(static_cast<int>(entry));
}

float Slider::GetDisplayedValue() const
{
    const IParameterController* controller = GetParamController(mActiveEntry);
    float p = controller != nullptr ? controller->GetNormalizedValue() : 0.0f;
    if (mNbSteps >= 1)
    {
        const int index = std::clamp(static_cast<int>(p * static_cast<float>(mNbSteps)), 0, mNbSteps - 1);
        p = mNbSteps == 1 ? 0.0f : static_cast<float>(index) / static_cast<float>(mNbSteps - 1);
    }
    return mReverse ? 1.0f - p : p;
}

float Slider::GetDisplayedDefault() const
{
    const IParameterController* controller = GetParamController(mActiveEntry);
    const float value = controller != nullptr ? controller->GetDefaultNormalizedValue() : 0.0f;
    return mReverse ? 1.0f - value : value;
}

int Slider::GetFrameForValue(float displayed) const
{
    return std::max(std::min(static_cast<int>(static_cast<float>(mImageNb) * displayed), mImageNb - 1) + 1, 1);
}

float Slider::GetFineResidual(float plain) const
{
    const int precision = mMapping.GetFirstUserValue();
    const int fine = mMapping.GetSecondUserValue();
    return ValueAsShown(plain, fine) - ValueAsShown(plain, precision);
}

void Slider::UpdateViewFromModel(int index)
{
    if (index >= 0 && static_cast<std::size_t>(index) != mActiveEntry)
        return;
    if (mStyle == kDraggableText)
    {
        const IParameterController* controller = GetParamController(mActiveEntry);
        if (controller != nullptr && mNbSteps >= 1)
        {
            const std::vector<std::string> names = controller->GetValueNames();
            const float d = mReverse ? 1.0f - GetDisplayedValue() : GetDisplayedValue();
            const auto item = static_cast<std::size_t>(std::lround(d * static_cast<float>(std::max(mNbSteps - 1, 1))));
            if (item < names.size() && names[item] != ADrawable::GetText())
            {
                ADrawable::SetText(names[item]);
                SetText(names[item]);
            }
        }
        repaint();
        return;
    }
    if (mImageNb != 0)
    {
        const int frame = GetFrameForValue(GetDisplayedValue());
        if (frame == mImageFrame)
            return;
        mImageFrame = frame;
    }
    else
        mImageFrame = 1;
    repaint();
}

void Slider::SetGhostValue(float value)
{
    if (!mShowGhost)
        return;
    mGhostValue = value;
    if (value < 0.0f || mStyle == kDraggableText)
        return;
    if (mImageNb != 0)
    {
        const int frame = GetFrameForValue(value);
        if (frame == mGhostFrame)
            return;
        mGhostFrame = frame;
    }
    else
        mGhostFrame = 1;
    repaint();
}

std::string Slider::GetValueText(int entry) const
{
    const std::size_t index = entry < 0 ? mActiveEntry : static_cast<std::size_t>(entry);
    const IParameterController* controller = GetParamController(index);
    if (controller == nullptr)
        return {};
    if (mNbSteps >= 1)
    {
        float p = controller->GetNormalizedValue();
        const int step = std::clamp(static_cast<int>(p * static_cast<float>(mNbSteps)), 0, mNbSteps - 1);
        return std::to_string(step + mDiscreteValueOffset);
    }
    const float plain = mMapping.GetValue(std::clamp(controller->GetNormalizedValue(), 0.0f, 1.0f));
    const int precision = GetFineResidual(plain) != 0.0f ? mMapping.GetSecondUserValue() : mMapping.GetFirstUserValue();
    return FormatValue(plain, precision);
}

void Slider::WriteEntry(std::size_t entry, float value)
{
    IParameterController* controller = GetParamController(entry);
    if (controller == nullptr)
        return;
    if (mGestureOpen && mGestureEntry == entry)
    {
        // A drag step that leaves the value where it is tells the host nothing.
        if (value == controller->GetNormalizedValue())
            return;
        controller->PerformEdit(value);
    }
    else
    {
        // One edit outside a drag is one host gesture (and one undo step).
        controller->BeginEdit();
        controller->PerformEdit(value);
        controller->EndEdit();
    }
    // The model does not report the slider's own edits back: show them here.
    UpdateViewFromModel(static_cast<int>(entry));
}

void Slider::SetGuiValue(float displayed)
{
    IParameterController* controller = ActiveController();
    if (controller == nullptr)
        return;
    const float m = mReverse ? 1.0f - displayed : displayed;
    float t = m;
    if (mNbSteps >= 1)
    {
        const int i = std::clamp(static_cast<int>(m * static_cast<float>(mNbSteps)), 0, mNbSteps - 1);
        t = mNbSteps == 1 ? 0.0f : static_cast<float>(i) / static_cast<float>(mNbSteps - 1);
        mDiscreteParameterValueChanged(i);
    }
    else if (mMapping.GetFirstUserValue() != -1)
    {
        const float w = mMapping.GetValue(std::clamp(m, 0.0f, 1.0f));
        float a = 0.0f;
        if (mFineActive)
            a = ValueAsShown(w, mMapping.GetSecondUserValue());
        else
        {
            a = ValueAsShown(w, mMapping.GetFirstUserValue());
            a += mFineResidual;
        }
        t = std::clamp(mMapping.GetPosition(a), 0.0f, 1.0f);
    }
    t = std::clamp(t, 0.0f, 1.0f);
    WriteEntry(mActiveEntry, t);
    const int id = static_cast<int>(controller->GetParamId());
    mValueScaledChanged(static_cast<double>(id), static_cast<double>(mMapping.GetValue(t)));
    mParameterValueChanged(t);
    mParameterValueChangedWithParamId(id, t);
}

// ------------------------------------------------------------------ layout

void Slider::UpdateAfterChildrenLoading()
{
    if (mTextEditor != nullptr)
    {
        if (mFocusColoursSet)
        {
            mTextEditor->setColour(juce::TextEditor::highlightedTextColourId, mFocusedBgColour);
            for (const int id : {static_cast<int>(juce::TextEditor::outlineColourId),
                                 static_cast<int>(juce::CaretComponent::caretColourId),
                                 static_cast<int>(juce::TextEditor::highlightColourId),
                                 static_cast<int>(juce::TextEditor::focusedOutlineColourId)})
                mTextEditor->setColour(id, mFocusedBorderColour);
            mTextEditor->setColour(juce::TextEditor::textColourId, ADrawable::GetTextPart().GetColour());
        }
        mTextEditor->applyFontToAllText(ADrawable::GetTextPart().GetFont());
    }
    mInitialHeight = getHeight();
    if (mStyle >= kVerticalFader && mStyle <= kHorizontalFaderAndBar && mImageNb <= 1 && mAlphaHitTest)
    {
        CLog::LogParts("gui", CLog::kError, "The Fader/Bar slider ", GetName(),
                       " with only one image should have the attribute alpha-hit-test to 0. The fader/bar is not "
                       "supported in the hittest. (",
                       __FILE__, ":", __LINE__, ")");
        mAlphaHitTest = false;
    }
    UpdateViewFromModel(-1);
}

void Slider::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    if (mTextEditor == nullptr)
        return;
    mTextEditor->setBounds(getLocalBounds());
    const float height = std::clamp(
        std::min(static_cast<float>(mTextEditor->getHeight() + 2), ADrawable::GetTextPart().GetFont().getHeight()),
        0.1f, 10000.0f);
    mTextEditor->applyFontToAllText(ADrawable::GetTextPart().GetFont().withHeight(height));
}

void Slider::SizeFromImage(const std::string& key)
{
    int width = 0;
    int height = 0;
    const bool known =
        mImageNb < 2 ? GetImages().GetImageSize(key, width, height) : GetImages().GetFrameSize(key, 1, width, height);
    if (!known)
        return;
    setBounds(getX(), getY(), getWidth() <= 0 ? width : getWidth(), getHeight() <= 0 ? height : getHeight());
}

// ------------------------------------------------------------------ helpers

bool Slider::IsDisabledInTree() const
{
    for (const juce::Component* component = this; component != nullptr; component = component->getParentComponent())
        if (!component->isEnabled())
            return true;
    return false;
}

bool Slider::PassesDisabledGate() const
{
    return mReactToMouseWhenDisabled || !IsDisabledInTree();
}

bool Slider::IsHorizontal() const
{
    return mStyle == kHorizontalFader || mStyle == kHorizontalBar || mStyle == kHorizontalFaderAndBar;
}

juce::Colour Slider::BackgroundColour() const
{
    return ADrawable::GetBackground().GetColour();
}

juce::Colour Slider::ForegroundColour() const
{
    return ADrawable::GetForeground().GetColour();
}

void Slider::EndGesture()
{
    if (!mGestureOpen)
        return;
    mGestureOpen = false;
    RunGuarded("Slider gesture", [this] {
        if (IParameterController* controller = GetParamController(mGestureEntry))
            controller->EndEdit();
    });
}
} // namespace Quilvane::JuceQuilvaneLib
