#include "widgets/sequencers/StepSequencer.h"

#include "DeclarativeUI/BuilderServices.h"
#include "DeclarativeUI/ComponentColours.h"
#include "DeclarativeUI/GuardedCall.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/sliders/Slider.h"
#include "widgets/sliders/common/ISlider.h"

#include "CException.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr const char* kStepSequencerSource = "jucequilvanelib/src/widgets/StepSequencer";

std::uint32_t StepColourOr(const char* attribute, const rapidxml::xml_node<>* element,
                           const rapidxml::xml_node<>* style, DeclarativeUI::SShared& shared, std::uint32_t fallback)
{
    const rapidxml::xml_attribute<>* found = XMLUtils::FindAttributeWithFallback(attribute, element, style);
    return found != nullptr ? AColour::GetColourFromAttribute(found, shared).getARGB() : fallback;
}

juce::Colour StepAlphaScaled(juce::Colour colour, float factor)
{
    const float alpha = std::round(static_cast<float>(colour.getAlpha()) * factor);
    return colour.withAlpha(static_cast<std::uint8_t>(std::min(255.0f, alpha)));
}

/** The default grid choices: across 1 to 12, 16, 24, 32; up 1 to 24. */
std::vector<std::uint8_t> DefaultAcrossChoices()
{
    return {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 16, 24, 32};
}

std::vector<std::uint8_t> DefaultUpChoices()
{
    std::vector<std::uint8_t> choices;
    for (std::uint8_t i = 1; i <= 24; ++i)
        choices.push_back(i);
    return choices;
}
} // namespace

StepSequencer::SStepSequencerAttribute StepSequencer::ReadAttributes(const rapidxml::xml_node<>* element,
                                                                     const std::string& name,
                                                                     DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    SStepSequencerAttribute a;
    a.mAccentColour = StepColourOr("accent-color", element, style, shared, 0);
    a.mCurrentColour = StepColourOr("current-color", element, style, shared, 0);
    a.mAxisColour = StepColourOr("axis-color", element, style, shared, a.mCurrentColour);
    a.mDrawGradient = XMLUtils::GetBoolAttribute("draw-gradient", element, style, shared, true);
    if (a.mDrawGradient)
        a.mGradientAlpha =
            static_cast<float>(XMLUtils::GetDoubleAttributeMax("gradient-alpha", element, style, shared, 0.3, 1.0e9));
    a.mResetValue =
        static_cast<float>(XMLUtils::GetDoubleAttributeMax("reset-value", element, style, shared, 0.5, 1.0e9));
    a.mStepMargin =
        static_cast<float>(XMLUtils::GetDoubleAttributeMax("step-margin", element, style, shared, 4.0, 1.0e9));
    a.mGlowOnAxis = XMLUtils::GetBoolAttribute("glow-on-axis", element, style, shared, false);
    if (XMLUtils::FindAttributeWithFallback("max-step", element, style) == nullptr)
        throw CException("Attribute (max-step) required not defined", kStepSequencerSource, __LINE__);
    const int maxStep = XMLUtils::GetIntAttributeMax("max-step", element, style, shared, 0, 2147483647);
    a.mMaxStep = maxStep > 0 ? static_cast<std::uint64_t>(maxStep) : 0;
    a.mMinStep = XMLUtils::GetIntAttributeMax("min-step", element, style, shared, 0, 2147483647);
    a.mLink = XMLUtils::GetBoolAttribute("link", element, style, shared, true);
    a.mAccent = XMLUtils::GetBoolAttribute("accent", element, style, shared, true);
    a.mAutoLayout = XMLUtils::GetBoolAttribute("auto-layout", element, style, shared, false);
    a.mUniformStepsColour = XMLUtils::GetBoolAttribute("uniform-steps-color", element, style, shared, false);
    a.mGridColour = StepColourOr("grid-color", element, style, shared, 0);
    const int horizontal = XMLUtils::GetIntAttributeMax("horizontal-grid", element, style, shared, 1, 2147483647);
    const int vertical = XMLUtils::GetIntAttributeMax("vertical-grid", element, style, shared, 1, 2147483647);
    for (const int count : {horizontal, vertical})
        if (count < 0 || static_cast<std::uint64_t>(count) > kMaxGrid)
            throw CException("[StepSequencer] " + name + ": grid divisions must be 0 to " + std::to_string(kMaxGrid) +
                                 ", not " + std::to_string(count),
                             kStepSequencerSource, __LINE__);
    a.mHorizontalGrid = static_cast<std::uint64_t>(horizontal);
    a.mVerticalGrid = static_cast<std::uint64_t>(vertical);
    return a;
}

std::unique_ptr<DeclarativeUI::SmartComponent> StepSequencer::Create(const rapidxml::xml_node<>* element,
                                                                     const std::string& name,
                                                                     DeclarativeUI::IUIPresetManager* presets,
                                                                     DeclarativeUI::SShared& shared)
{
    const std::vector<unsigned> ids = DeclarativeUI::AddMultipleParameterNodes(element, "param", shared);
    const SStepSequencerAttribute attributes = ReadAttributes(element, name, shared);
    auto sequencer = std::make_unique<StepSequencer>(name, attributes, shared.mParamGenerator, ids);
    sequencer->SetPresetManager(presets);
    return sequencer;
}

StepSequencer::StepSequencer(const std::string& name, const SStepSequencerAttribute& attributes,
                             DeclarativeUI::IParameterControllerGenerator* generator,
                             const std::vector<unsigned>& paramIds)
    : SmartComponent(name), IViewControlled(generator, paramIds, this, 0), ISmartComponentListener(name),
      mAttributes(attributes), mParamIds(paramIds), mHorizontalGridChoices(DefaultAcrossChoices()),
      mVerticalGridChoices(DefaultUpChoices())
{
    const std::uint64_t n = mAttributes.mMaxStep;
    if (n < 2)
        throw CException("Invalid number of steps, must be at least 2", kStepSequencerSource, __LINE__);
    // With one of the two blocks only, the positions of the blocks and of the
    // grid parameters overlap: such a sequence is not served.
    if (mAttributes.mLink != mAttributes.mAccent)
        throw CException("[StepSequencer] " + name + ": \"link\" and \"accent\" must be both on or both off",
                         kStepSequencerSource, __LINE__);
    if (mParamIds.size() < 2)
        throw CException("[StepSequencer] " + name + ": needs the step count and the current step parameters",
                         kStepSequencerSource, __LINE__);
    const std::size_t steps = static_cast<std::size_t>(n);
    if (mAttributes.mLink)
    {
        mLinkStart = 2;
        mAccentStart = 2 + steps;
        mHorizontalGridParam = 2 + 2 * steps;
        if (mParamIds.size() < steps + 2)
            throw CException("[StepSequencer] Not enough link parameters given", kStepSequencerSource, __LINE__);
        if (mParamIds.size() < 2 * steps + 2)
            throw CException("[StepSequencer] Not enough accent parameters given", kStepSequencerSource, __LINE__);
    }
    else
        mHorizontalGridParam = 2;
    mVerticalGridParam = mHorizontalGridParam + 1;
    for (std::size_t i = 0; mAttributes.mLink && i < steps; ++i)
    {
        mLinkValues.push_back(GetParamController(mLinkStart + i)->GetNormalizedValue());
        mAccentValues.push_back(GetParamController(mAccentStart + i)->GetNormalizedValue());
    }
    mCurrentStep = static_cast<std::uint64_t>(GetParamController(kCurrentStepParam)->GetDiscreteIndex());
    mActiveSteps = static_cast<std::uint64_t>(GetParamController(kStepCountParam)->GetDiscreteIndex());
    ReadGridChoices(mHorizontalGridParam, mHorizontalGridChoices);
    ReadGridChoices(mVerticalGridParam, mVerticalGridChoices);

    RegisterSlot("SelectCurrentTool", DeclarativeUI::e_void_int,
                 DeclarativeUI::SlotFunction<void(int)>([this](int tool) { SelectCurrentTool(tool); }));
    RegisterSlot("EraseAll", DeclarativeUI::e_void_void, DeclarativeUI::SlotFunction<void()>([this] { EraseAll(); }));
    RegisterSlot("Randomize", DeclarativeUI::e_void_void, DeclarativeUI::SlotFunction<void()>([this] { Randomize(); }));
    RegisterSlot("ShiftLeft", DeclarativeUI::e_void_void,
                 DeclarativeUI::SlotFunction<void()>([this] { RotateSteps(false); }));
    RegisterSlot("ShiftRight", DeclarativeUI::e_void_void,
                 DeclarativeUI::SlotFunction<void()>([this] { RotateSteps(true); }));
}

StepSequencer::~StepSequencer()
{
    mGesture.End();
    for (const Step& step : mSteps)
    {
        step.mComponent->removeMouseListener(this);
        step.mComponent->RemoveListener(this);
    }
}

void StepSequencer::ReadGridChoices(std::size_t position, std::vector<std::uint8_t>& choices) const
{
    if (position >= mParamIds.size())
        return;
    choices.clear();
    for (const std::string& text : GetParamController(position)->GetValueNames())
    {
        // A whole decimal number, nothing after it.
        char* end = nullptr;
        errno = 0;
        const long value = std::strtol(text.c_str(), &end, 10);
        if (text.empty() || end == text.c_str() || *end != '\0' || errno == ERANGE)
            throw CException("[StepSequencer] " + SmartComponent::GetName() + ": grid choice " + text +
                                 " is not a whole number",
                             kStepSequencerSource, __LINE__);
        if (value < 0 || static_cast<std::uint64_t>(value) > kMaxGrid)
            throw CException("[StepSequencer] " + SmartComponent::GetName() + ": grid choice " + text +
                                 " is outside 0 to " + std::to_string(kMaxGrid),
                             kStepSequencerSource, __LINE__);
        choices.push_back(static_cast<std::uint8_t>(value));
    }
}

void StepSequencer::UpdateAfterChildrenLoading()
{
    const std::vector<ChildEntry>& entries = GetChildEntries();
    if (entries.size() != mAttributes.mMaxStep)
        throw CException("Incompatible number of steps and sliders in sequencer", kStepSequencerSource, __LINE__);
    mSteps.clear();
    for (const ChildEntry& entry : entries)
    {
        Step step;
        step.mSlider = dynamic_cast<ISlider*>(entry.mComponent);
        step.mFirstGeneration = dynamic_cast<Slider*>(entry.mComponent);
        if (step.mSlider != nullptr)
            step.mComponent = step.mSlider;
        else if (step.mFirstGeneration != nullptr)
            step.mComponent = step.mFirstGeneration;
        else
            throw CException("[StepSequencer] " + SmartComponent::GetName() + ": step " + entry.mName +
                                 " is not a slider",
                             kStepSequencerSource, __LINE__);
        mSteps.push_back(step);
    }
    const DeclarativeUI::SmartComponent& first = *mSteps.front().mComponent;
    mStepFillColour = first.GetBackground().GetColour();
    mStepColour = first.GetForeground().GetColour();
    mInactiveTint = DeclarativeUI::GetDisabledTint(first);
    mOriginalWidths.clear();
    for (const Step& step : mSteps)
    {
        step.mComponent->AddListener(this);
        step.mComponent->addMouseListener(this, false);
        if (mAttributes.mLink)
            mOriginalWidths.push_back(step.mComponent->getWidth());
    }
    SetOwnDrags(false);
}

void StepSequencer::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    if (mAttributes.mAutoLayout && !mSteps.empty())
    {
        const float scale = GetRenderScale();
        float b = 0.0f;
        if (IsBorderVisible())
            b = std::max(0.1f, GetBorder().GetThickness() * scale);
        const auto w = static_cast<float>(getWidth());
        const auto n = static_cast<float>(mSteps.size());
        const float g = std::trunc(scale * mAttributes.mStepMargin);
        if (w - 4.0f * b > (n - 1.0f) * g + n)
        {
            float x = std::trunc(b);
            for (std::size_t i = 0; i < mSteps.size(); ++i)
            {
                const float left = static_cast<float>(mSteps.size() - 1 - i);
                const float width = std::round((w - 2.0f * b - x - left * g) / static_cast<float>(mSteps.size() - i));
                juce::Component& step = *mSteps[i].mComponent;
                step.setBounds(static_cast<int>(x), step.getY(), static_cast<int>(width), step.getHeight());
                x += width + g;
            }
        }
    }
    if (mAttributes.mLink)
    {
        mOriginalWidths.clear();
        for (const Step& step : mSteps)
            mOriginalWidths.push_back(step.mComponent->getWidth());
        RefreshSteps();
    }
}

std::size_t StepSequencer::StepAt(int x) const
{
    for (std::size_t i = 0; i + 1 < mSteps.size(); ++i)
        if (mSteps[i + 1].mComponent->getX() > x)
            return i;
    return mSteps.empty() ? 0 : mSteps.size() - 1;
}

DeclarativeUI::IParameterController* StepSequencer::StepController(std::size_t step) const
{
    const Step& child = mSteps[step];
    if (child.mSlider != nullptr)
        return child.mSlider->GetParamController(0);
    return child.mFirstGeneration->GetParamController(child.mFirstGeneration->GetActiveEntry());
}

float StepSequencer::StepPosition(std::size_t step) const
{
    const DeclarativeUI::IParameterController* controller = StepController(step);
    const float value = controller != nullptr ? controller->GetNormalizedValue() : 0.0f;
    const Step& child = mSteps[step];
    const bool reversed = child.mSlider != nullptr ? child.mSlider->mReverse : child.mFirstGeneration->IsReversed();
    return reversed ? 1.0f - value : value;
}

void StepSequencer::SetStepValue(std::size_t step, float value)
{
    if (step >= mAttributes.mMaxStep || step >= mSteps.size())
        return;
    const float position = std::clamp(value, 0.0f, 1.0f);
    if (ISlider* slider = mSteps[step].mSlider)
        slider->SetParamValue(-1, slider->GetEffectiveMapping(-1), false, position);
    else
        mSteps[step].mFirstGeneration->SetGuiValue(position);
}

void StepSequencer::RotateSteps(bool right)
{
    DeclarativeUI::RunGuarded("StepSequencer rotate", [this, right] {
        const std::size_t active = std::min<std::size_t>(static_cast<std::size_t>(mActiveSteps), mSteps.size());
        if (active < 2)
            return;
        std::vector<float> positions;
        for (std::size_t i = 0; i < active; ++i)
            positions.push_back(StepPosition(i));
        if (right)
            std::rotate(positions.rbegin(), positions.rbegin() + 1, positions.rend());
        else
            std::rotate(positions.begin(), positions.begin() + 1, positions.end());
        BeginTransaction();
        for (std::size_t i = 0; i < active; ++i)
            SetStepValue(i, positions[i]);
        mGesture.End();
    });
}

void StepSequencer::SelectCurrentTool(int tool)
{
    if (tool < 0 || tool > 2)
        return;
    mTool = mSavedTool = static_cast<StepTool>(tool);
}

void StepSequencer::EraseAll()
{
    DeclarativeUI::RunGuarded("StepSequencer erase", [this] {
        BeginTransaction();
        for (std::size_t i = 0; i < mSteps.size(); ++i)
            SetStepValue(i, mAttributes.mResetValue);
        mGesture.End();
    });
}

void StepSequencer::Randomize()
{
    DeclarativeUI::RunGuarded("StepSequencer randomize", [this] {
        BeginTransaction();
        for (std::size_t i = 0; i < mSteps.size(); ++i)
            SetStepValue(i, juce::Random::getSystemRandom().nextFloat());
        mGesture.End();
    });
}

void StepSequencer::ReadModel()
{
    const std::size_t steps = static_cast<std::size_t>(mAttributes.mMaxStep);
    for (std::size_t i = 0; mAttributes.mLink && i < steps; ++i)
    {
        mLinkValues[i] = GetParamController(mLinkStart + i)->GetNormalizedValue();
        mAccentValues[i] = GetParamController(mAccentStart + i)->GetNormalizedValue();
    }
    const float current = GetParamController(kCurrentStepParam)->GetNormalizedValue();
    const auto n = static_cast<double>(mAttributes.mMaxStep);
    mCurrentStep = static_cast<std::uint64_t>(std::clamp(std::trunc(static_cast<double>(current) * n), 0.0, n - 1.0));
    const double count = GetParamController(kStepCountParam)->GetNormalizedValue();
    const auto low = static_cast<double>(mAttributes.mMinStep);
    const double active = std::round(low + (static_cast<double>(mAttributes.mMaxStep) - low) * count);
    const auto activeSteps = static_cast<std::uint64_t>(std::max(0.0, active));
    if (activeSteps != mActiveSteps)
    {
        mActiveSteps = activeSteps;
        repaint();
    }
}

void StepSequencer::RefreshSteps()
{
    for (std::size_t i = 0; i < mSteps.size(); ++i)
    {
        DeclarativeUI::SmartComponent& step = *mSteps[i].mComponent;
        juce::Colour colour = mStepColour;
        if (i == mCurrentStep)
            colour = juce::Colour(mAttributes.mCurrentColour);
        else if (mAttributes.mAccent && i < mAccentValues.size() && mAccentValues[i] > 0.0f)
            colour = juce::Colour(mAttributes.mAccentColour);
        if (!step.GetForeground().HasOwnColour() || step.GetForeground().GetColour() != colour)
        {
            step.GetForeground().SetColour(colour);
            step.repaint();
        }
        if (mAttributes.mLink && i + 1 < mSteps.size() && i < mOriginalWidths.size())
        {
            const int width =
                mLinkValues[i] > 0.0f ? mSteps[i + 1].mComponent->getX() - step.getX() : mOriginalWidths[i];
            if (width != step.getWidth())
                step.setSize(width, step.getHeight());
        }
    }
}

void StepSequencer::ApplyTool(int x, float y)
{
    if (x < 0)
        return;
    const auto h = static_cast<float>(getHeight());
    mDragValue = h > 0.0f ? std::clamp((h - y) / h, 0.0f, 1.0f) : 0.0f;
    switch (mTool)
    {
    case StepTool::Draw:
        SetStepValue(mDragIndex, mDragValue);
        break;
    case StepTool::Line:
    {
        const std::size_t s = mDragStartIndex;
        const std::size_t c = mDragIndex;
        if (s == c)
        {
            SetStepValue(c, mDragValue);
            break;
        }
        const std::size_t from = std::min(s, c);
        const std::size_t to = std::max(s, c);
        const float a = s < c ? mDragStartValue : mDragValue;
        const float b = s < c ? mDragValue : mDragStartValue;
        const auto k = static_cast<float>(to - from);
        for (std::size_t j = 0; from + j <= to; ++j)
            SetStepValue(from + j, a + static_cast<float>(j) * (b - a) / k);
        break;
    }
    case StepTool::Reset:
        SetStepValue(mDragIndex, mAttributes.mResetValue);
        break;
    case StepTool::SingleStep:
        break;
    }
}

void StepSequencer::SetOwnDrags(bool on)
{
    for (const Step& step : mSteps)
        if (step.mSlider != nullptr)
        {
            step.mSlider->SetIgnoreOwnDrags(!on);
            step.mSlider->mUnboundedDrag = on;
        }
        else
        {
            step.mFirstGeneration->SetIgnoreOwnDrags(!on);
            step.mFirstGeneration->SetUnboundedDrag(on);
        }
}

void StepSequencer::mouseDown(const juce::MouseEvent& event)
{
    DeclarativeUI::RunGuarded("StepSequencer mouse down", [this, &event] {
        if (!IsStep(event.eventComponent))
            return;
        const juce::MouseEvent local = event.getEventRelativeTo(this);
        const int x = juce::roundToInt(local.getMouseDownX());
        const float y = local.position.y;
        if (x < 0 || y < 0.0f)
            return;
        if (event.mods.isPopupMenu() && mTool == StepTool::Draw)
        {
            // The pressed step is dragged as a slider of its own.
            mTool = StepTool::SingleStep;
            SetOwnDrags(true);
        }
        BeginTransaction();
        mDragStartIndex = mDragIndex = StepAt(x);
        const auto h = static_cast<float>(getHeight());
        mDragStartValue = h > 0.0f ? (h - y) / h : 0.0f;
        ApplyTool(x, y);
        ReadModel();
        RefreshSteps();
        repaint();
    });
}

void StepSequencer::mouseDrag(const juce::MouseEvent& event)
{
    DeclarativeUI::RunGuarded("StepSequencer mouse drag", [this, &event] {
        if (mTool == StepTool::SingleStep || !IsStep(event.eventComponent))
            return;
        const juce::MouseEvent local = event.getEventRelativeTo(this);
        const int x = juce::roundToInt(local.getMouseDownX()) + event.getDistanceFromDragStartX();
        mDragIndex = StepAt(x);
        ApplyTool(x, local.position.y);
        ReadModel();
        RefreshSteps();
        repaint();
    });
}

void StepSequencer::mouseUp(const juce::MouseEvent& event)
{
    DeclarativeUI::RunGuarded("StepSequencer mouse up", [this, &event] {
        if (!IsStep(event.eventComponent))
            return;
        if (mTool == StepTool::SingleStep)
        {
            mTool = mSavedTool;
            SetOwnDrags(false);
        }
        if (event.mods.isPopupMenu())
            mTool = mSavedTool;
        mGesture.End();
    });
}

bool StepSequencer::IsStep(const juce::Component* component) const
{
    return std::any_of(mSteps.begin(), mSteps.end(),
                       [component](const Step& step) { return step.mComponent == component; });
}

void StepSequencer::OnComponentDeleted(DeclarativeUI::SmartComponent* component)
{
    ISmartComponentListener::OnComponentDeleted(component);
    if (IsStep(component))
    {
        for (const Step& step : mSteps)
            if (step.mComponent != component)
                step.mComponent->removeMouseListener(this);
        mSteps.clear();
    }
}

void StepSequencer::UpdateViewFromModel(int index)
{
    DeclarativeUI::RunGuarded("StepSequencer parameter change", [this, index] {
        const auto entry = static_cast<std::size_t>(index);
        const auto gridCount = [this](std::size_t position, const std::vector<std::uint8_t>& choices) {
            if (choices.empty())
                return std::uint64_t{1};
            const float v = GetParamController(position)->GetNormalizedValue();
            const auto k = static_cast<float>(choices.size());
            const int at = std::clamp(static_cast<int>(std::trunc(v * k)), 0, static_cast<int>(choices.size()) - 1);
            return static_cast<std::uint64_t>(choices[static_cast<std::size_t>(at)]);
        };
        if (mHorizontalGridParam < mParamIds.size() && entry == mHorizontalGridParam)
        {
            mAttributes.mHorizontalGrid = gridCount(mHorizontalGridParam, mHorizontalGridChoices);
            repaint();
        }
        else if (mVerticalGridParam < mParamIds.size() && entry == mVerticalGridParam)
        {
            mAttributes.mVerticalGrid = gridCount(mVerticalGridParam, mVerticalGridChoices);
            repaint();
        }
        else
        {
            ReadModel();
            RefreshSteps();
        }
    });
}

void StepSequencer::PaintBackground(juce::Graphics& g)
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    const std::uint64_t across = mAttributes.mHorizontalGrid;
    const juce::Colour grid(mAttributes.mGridColour);
    juce::Colour last = grid;
    for (std::uint64_t i = 0; across > 0 && i <= across; ++i)
    {
        juce::Colour colour = grid;
        if (across == 32)
            colour = i % 8 == 4 ? StepAlphaScaled(grid, 0.675f) : (i % 4 != 0 ? StepAlphaScaled(grid, 0.35f) : grid);
        else if (across == 16)
            colour = i % 4 != 0 ? StepAlphaScaled(grid, 0.35f) : grid;
        else if (across == 12)
            colour = i % 3 != 0 ? StepAlphaScaled(grid, 0.35f) : grid;
        else if (across > 11)
            colour = i % 8 != 0 ? StepAlphaScaled(grid, 0.35f) : grid;
        g.setColour(colour);
        g.drawRect(static_cast<float>(i) * (w - 2.0f) / static_cast<float>(across) + 1.0f, 1.0f, 2.0f, h - 2.0f, 1.0f);
        last = colour;
    }
    g.setColour(last);
    g.drawRect(1.0f, 1.0f, w - 2.0f, 2.0f, 1.0f);
    g.drawRect(1.0f, h - 1.0f, w - 2.0f, 2.0f, 1.0f);
    g.setColour(StepAlphaScaled(grid, 0.35f));
    for (std::uint64_t j = 1; j < mAttributes.mVerticalGrid; ++j)
        g.drawRect(1.0f, static_cast<float>(j) * (h - 2.0f) / static_cast<float>(mAttributes.mVerticalGrid) + 1.0f,
                   w - 2.0f, 2.0f, 1.0f);
    juce::Colour groupColour = mStepFillColour;
    bool firstGroup = true;
    for (std::size_t i = 0; i < mSteps.size(); ++i)
    {
        if (i % 4 == 0)
        {
            const juce::Colour previous = groupColour;
            groupColour = mStepFillColour;
            if (!firstGroup && previous == mStepFillColour && !mAttributes.mUniformStepsColour)
                groupColour = StepAlphaScaled(mStepFillColour, 0.6f);
            firstGroup = false;
        }
        g.setColour(groupColour);
        g.fillRect(mSteps[i].mComponent->getBounds());
    }
}

void StepSequencer::PaintHighlight(juce::Graphics& g)
{
    if (mSteps.empty())
    {
        SmartComponent::PaintHighlight(g);
        return;
    }
    juce::Graphics::ScopedSaveState state(g);
    const int left = mSteps.front().mComponent->getX();
    g.reduceClipRegion(left, 0, mSteps.back().mComponent->getRight() - left, getHeight());
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    const juce::Colour axis(mAttributes.mAxisColour);
    if (mAttributes.mGlowOnAxis)
    {
        g.setColour(axis.withMultipliedAlpha(0.25f));
        g.drawLine(0.0f, h / 2.0f, w, h / 2.0f, 16.0f);
    }
    g.setColour(axis);
    g.drawLine(0.0f, h / 2.0f, w, h / 2.0f, 2.0f);
    if (mAttributes.mDrawGradient && mCurrentStep < mSteps.size())
    {
        const juce::Component& current = *mSteps[static_cast<std::size_t>(mCurrentStep)].mComponent;
        const auto r = static_cast<float>(current.getRight());
        const auto sw = static_cast<float>(current.getWidth());
        const float alpha = mAttributes.mGradientAlpha;
        const auto a =
            static_cast<std::uint8_t>(alpha <= 0.0f ? 0 : (alpha >= 1.0f ? 255 : std::lround(255.0f * alpha)));
        const float x0 = mCurrentStep < 5 ? 0.0f : r - 5.0f * sw;
        g.setGradientFill(juce::ColourGradient(juce::Colours::transparentWhite, r - 5.0f * sw, 0.0f, axis.withAlpha(a),
                                               r, 0.0f, false));
        g.fillRect(juce::Rectangle<float>(x0, 0.0f, r - x0, h));
    }
    if (mActiveSteps < mSteps.size())
    {
        const juce::Component& first = *mSteps[static_cast<std::size_t>(mActiveSteps)].mComponent;
        g.setColour(mInactiveTint);
        const juce::Component& last = *mSteps.back().mComponent;
        g.fillRect(
            juce::Rectangle<int>::leftTopRightBottom(first.getX(), first.getY(), last.getRight(), last.getBottom()));
    }
    SmartComponent::PaintHighlight(g);
    if (!isEnabled())
        g.fillAll(DeclarativeUI::GetDisabledTint(*this));
}
} // namespace Quilvane::JuceQuilvaneLib
