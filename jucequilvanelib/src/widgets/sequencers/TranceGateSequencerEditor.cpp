#include "widgets/sequencers/TranceGateSequencerEditor.h"

#include "DeclarativeUI/GuardedCall.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/SignalType.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr float kTranceGateGap = 0.018849557f;
constexpr float kTranceGateInner = 0.8f;
constexpr float kTranceGateTwoPi = juce::MathConstants<float>::twoPi;

const std::vector<std::string>& TranceGateRoles()
{
    static const std::vector<std::string> roles = {"steps",        "ties",        "nb-steps",
                                                   "current-step", "rotate-left", "rotate-right"};
    return roles;
}

juce::Colour TranceGateHexColour(const std::string& text)
{
    char* end = nullptr;
    const unsigned long value = std::strtoul(text.c_str(), &end, 16);
    if (text.empty() || end == text.c_str() || *end != '\0')
        return juce::Colour(0x00FFFFFFu);
    return juce::Colour(static_cast<juce::uint32>(value));
}

/** The 32 bytes of a block into a pattern array: as many as the block holds, at most 32. */
void CopyGateBlock(const std::string& block, std::array<std::uint8_t, TranceGateSequencerEditor::kMaxSteps>& into)
{
    std::copy_n(block.begin(), std::min(block.size(), into.size()), into.begin());
}
} // namespace

int TranceGateSequencerEditor::ValueToStepCount(float value)
{
    const int c = static_cast<int>(std::trunc(value * 31.0f));
    if (c < 1)
        return kMinSteps;
    return c < 30 ? c + 2 : kMaxSteps;
}

float TranceGateSequencerEditor::StepCountToValue(int count)
{
    return static_cast<float>(std::clamp(count, kMinSteps, kMaxSteps) - kMinSteps) / 30.0f;
}

std::unique_ptr<DeclarativeUI::SmartComponent>
TranceGateSequencerEditor::Create(const rapidxml::xml_node<>* element, const std::string& name,
                                  DeclarativeUI::IUIPresetManager* presets, DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param");
    auto editor = std::make_unique<TranceGateSequencerEditor>(name, shared.mParamGenerator, declared);
    editor->SetPresetManager(presets);
    return editor;
}

TranceGateSequencerEditor::TranceGateSequencerEditor(const std::string& name,
                                                     DeclarativeUI::IParameterControllerGenerator* generator,
                                                     const DeclarativeUI::ParametersAttributes& declared)
    : SmartComponent(name), IViewControlledWithParamList(generator, declared, TranceGateRoles(), this)
{
    RequireParameter(name, kStepsParam);
    RequireParameter(name, kTiesParam);
    RequireParameter(name, kNbStepsParam);
    for (const Role role : {kRotateLeftParam, kRotateRightParam})
        if (const DeclarativeUI::IParameterController* rotate = GetParamController(role))
            mRotateIndex[role - kRotateLeftParam] = rotate->GetDiscreteIndex();
    RegisterSlot("RotateLeft", DeclarativeUI::e_void_void, DeclarativeUI::SlotFunction<void()>([this] {
                     DeclarativeUI::RunGuarded("TranceGate rotate", [this] { Rotate(false); });
                 }));
    RegisterSlot("RotateRight", DeclarativeUI::e_void_void, DeclarativeUI::SlotFunction<void()>([this] {
                     DeclarativeUI::RunGuarded("TranceGate rotate", [this] { Rotate(true); });
                 }));
    RegisterSlot("DuplicateSequence", DeclarativeUI::e_void_void, DeclarativeUI::SlotFunction<void()>([this] {
                     DeclarativeUI::RunGuarded("TranceGate duplicate", [this] { DuplicateSequence(); });
                 }));
    RegisterSlot("SetStepOnColor", DeclarativeUI::e_void_string,
                 DeclarativeUI::SlotFunction<void(std::string)>([this](const std::string& text) {
                     mOnColour = TranceGateHexColour(text);
                     repaint();
                 }));
    RegisterSlot("SetCurrentStepOnColor", DeclarativeUI::e_void_string,
                 DeclarativeUI::SlotFunction<void(std::string)>([this](const std::string& text) {
                     mCurrentOnColour = TranceGateHexColour(text);
                     repaint();
                 }));
}

void TranceGateSequencerEditor::LoadSpecificAttributes(const rapidxml::xml_node<>* element,
                                                       const rapidxml::xml_node<>* style,
                                                       DeclarativeUI::SShared& shared)
{
    const auto read = [&](const char* attribute, juce::Colour& colour) {
        if (const rapidxml::xml_attribute<>* found = XMLUtils::FindAttributeWithFallback(attribute, element, style))
            colour = AColour::GetColourFromAttribute(found, shared);
    };
    read("step-off-color", mOffColour);
    read("step-on-color", mOnColour);
    read("step-hover-color", mHoverColour);
    mHoverOnColour = mHoverColour;
    read("step-hover-on-color", mHoverOnColour);
    read("step-current-color-on", mCurrentOnColour);
    read("step-current-color-off", mCurrentOffColour);
}

void TranceGateSequencerEditor::WritePattern()
{
    // Outside a press (a slot, a rotate button) the write is an edit of its own.
    struct OwnEdit
    {
        EditGesture& mGesture;
        const bool mOwn = !mGesture.IsOpen();
        ~OwnEdit()
        {
            if (mOwn)
                mGesture.End();
        }
    } edit{mGesture};
    if (edit.mOwn)
        mGesture.BeginNamed(SmartComponent::GetName());
    const auto bytes = [](const std::array<std::uint8_t, kMaxSteps>& block) {
        return std::string(reinterpret_cast<const char*>(block.data()), block.size());
    };
    if (DeclarativeUI::IParameterController* steps = GetParamController(kStepsParam))
        steps->SetData(bytes(mPattern.mSteps), true);
    if (DeclarativeUI::IParameterController* ties = GetParamController(kTiesParam))
        ties->SetData(bytes(mPattern.mTies), true);
    // The step count is the parameter's value: the one conversion of a count.
    SetParamValue(kNbStepsParam, StepCountToValue(mPattern.mCount));
    // The writes' notices come straight back to the view.
    UpdateViewFromModel(static_cast<int>(kStepsParam));
    UpdateViewFromModel(static_cast<int>(kNbStepsParam));
}

bool TranceGateSequencerEditor::RotatePressed(Role role, int index)
{
    int& last = mRotateIndex[role - kRotateLeftParam];
    const bool pressed = last < 1 && index >= 1;
    last = index;
    return pressed;
}

void TranceGateSequencerEditor::UpdateViewFromModel(int index)
{
    DeclarativeUI::RunGuarded("TranceGate parameter change", [this, index] {
        const DeclarativeUI::IParameterController* controller =
            index >= 0 && static_cast<std::size_t>(index) < TranceGateRoles().size()
                ? GetParamController(static_cast<std::size_t>(index))
                : nullptr;
        if (controller == nullptr)
            return;
        switch (static_cast<Role>(index))
        {
        case kStepsParam:
        case kTiesParam:
            CopyGateBlock(controller->GetDataAsString(), index == kStepsParam ? mPattern.mSteps : mPattern.mTies);
            RebuildShapes(false);
            repaint();
            break;
        case kNbStepsParam:
        {
            const int count = ValueToStepCount(controller->GetNormalizedValue());
            if (count == mDisplayedSteps)
                break;
            mDisplayedSteps = mPattern.mCount = count;
            RebuildShapes(true);
            repaint();
            break;
        }
        case kCurrentStepParam:
        {
            const int step = controller->GetDiscreteIndex();
            if (step != mCurrentStep)
            {
                mCurrentStep = step;
                repaint();
            }
            break;
        }
        case kRotateLeftParam:
        case kRotateRightParam:
            if (RotatePressed(static_cast<Role>(index), controller->GetDiscreteIndex()))
                Rotate(index == kRotateRightParam);
            break;
        }
    });
}

void TranceGateSequencerEditor::Rotate(bool right)
{
    const auto n = static_cast<std::size_t>(std::clamp(mPattern.mCount, 1, kMaxSteps));
    const auto turn = [n, right](std::array<std::uint8_t, kMaxSteps>& block) {
        if (right)
            std::rotate(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(n - 1),
                        block.begin() + static_cast<std::ptrdiff_t>(n));
        else
            std::rotate(block.begin(), block.begin() + 1, block.begin() + static_cast<std::ptrdiff_t>(n));
    };
    turn(mPattern.mSteps);
    turn(mPattern.mTies);
    WritePattern();
}

void TranceGateSequencerEditor::DuplicateSequence()
{
    if (mDisplayedSteps > 16)
        return;
    const int length = std::clamp(mPattern.mCount, 1, 16);
    const auto l = static_cast<std::size_t>(length);
    std::copy_n(mPattern.mSteps.begin(), l, mPattern.mSteps.begin() + static_cast<std::ptrdiff_t>(l));
    std::copy_n(mPattern.mTies.begin(), l, mPattern.mTies.begin() + static_cast<std::ptrdiff_t>(l));
    mPattern.mTies[l - 1] = 0;
    mPattern.mCount = 2 * length;
    WritePattern();
}

void TranceGateSequencerEditor::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    RebuildShapes(true);
}

void TranceGateSequencerEditor::RebuildShapes(bool arcs)
{
    const float scale = GetRenderScale();
    const float d = static_cast<float>(std::min(getWidth(), getHeight())) - 4.0f * scale;
    const juce::Rectangle<float> square((static_cast<float>(getWidth()) - d) / 2.0f,
                                        (static_cast<float>(getHeight()) - d) / 2.0f, d, d);
    const int n = std::clamp(mDisplayedSteps, kMinSteps, kMaxSteps);
    const float f = kTranceGateTwoPi / static_cast<float>(n);
    const auto segment = [&square](float from, float to) {
        juce::Path path;
        if (square.getWidth() > 0.0f)
            path.addPieSegment(square, from, to, kTranceGateInner);
        return path;
    };
    if (arcs)
    {
        float end = 0.0f;
        for (int k = 0; k < kMaxSteps; ++k)
        {
            const auto at = static_cast<std::size_t>(k);
            mArcs[at].clear();
            if (k >= n)
                continue;
            mArcs[at] =
                segment(static_cast<float>(k) * f + kTranceGateGap, static_cast<float>(k + 1) * f - kTranceGateGap);
            end += f;
            mEndAngles[at] = end;
        }
    }
    for (juce::Path& run : mRuns)
        run.clear();
    const int dataCount = std::clamp(mPattern.mCount, 1, kMaxSteps);
    float a = 0.0f;
    for (int p = 0; p < n;)
    {
        int m = 1;
        const auto at = static_cast<std::size_t>(p);
        if (mPattern.mSteps[at] != 0 && p < dataCount - 1 && mPattern.mTies[at] != 0)
            while (p + m < n && mPattern.mSteps[static_cast<std::size_t>(p + m)] != 0 &&
                   mPattern.mTies[static_cast<std::size_t>(p + m - 1)] != 0)
                ++m;
        mRuns[at] = segment(a + kTranceGateGap, a + static_cast<float>(m) * f - kTranceGateGap);
        a += static_cast<float>(m) * f;
        p += m;
    }
}

int TranceGateSequencerEditor::StepUnder(juce::Point<float> point) const
{
    for (int k = 0; k < std::min(mDisplayedSteps, kMaxSteps); ++k)
        if (mArcs[static_cast<std::size_t>(k)].contains(point, 1.0f))
            return k;
    return -1;
}

bool TranceGateSequencerEditor::hitTest(int x, int y)
{
    return StepUnder(juce::Point<int>(x, y).toFloat()) >= 0;
}

void TranceGateSequencerEditor::mouseMove(const juce::MouseEvent& event)
{
    if (mDragMode != 0)
        return;
    const int step = StepUnder(event.position);
    if (step >= 0 && !(mHoverValid && step == mHover))
    {
        mHover = step;
        mHoverValid = true;
        repaint();
    }
    else if (step < 0 && mHoverValid)
    {
        mHover = 0;
        mHoverValid = false;
        repaint();
    }
}

void TranceGateSequencerEditor::mouseExit(const juce::MouseEvent& /*event*/)
{
    if (mHoverValid)
    {
        mHoverValid = false;
        repaint();
    }
}

void TranceGateSequencerEditor::mouseDown(const juce::MouseEvent& event)
{
    DeclarativeUI::RunGuarded("TranceGate mouse down", [this, &event] {
        const int p = StepUnder(event.position);
        if (p < 0)
            return;
        const auto at = static_cast<std::size_t>(p);
        mPressed = p;
        mPressedValid = true;
        // A drag goes on from the pressed step, whatever the pointer hovered before.
        mHover = p;
        mHoverValid = true;
        mGesture.BeginNamed(SmartComponent::GetName());
        mWasOn = mPattern.mSteps[at] != 0;
        const bool right = event.mods.isRightButtonDown();
        if (mWasOn && right)
        {
            mPattern.mSteps[at] = 0;
            if (p > 0)
                mPattern.mTies[at - 1] = 0;
            mPattern.mTies[at] = 0;
            WritePattern();
        }
        else if (!mWasOn && !right)
        {
            mPattern.mSteps[at] = 1;
            WritePattern();
        }
    });
}

void TranceGateSequencerEditor::mouseUp(const juce::MouseEvent& event)
{
    DeclarativeUI::RunGuarded("TranceGate mouse up", [this, &event] {
        if (mDragMode == 0 && mPressedValid && mWasOn && !event.mods.isRightButtonDown() &&
            StepUnder(event.position) == mPressed)
        {
            const auto at = static_cast<std::size_t>(mPressed);
            mPattern.mSteps[at] = 0;
            if (mPressed > 0)
                mPattern.mTies[at - 1] = 0;
            mPattern.mTies[at] = 0;
            WritePattern();
        }
        mDragMode = 0;
        mPressedValid = false;
    });
    mGesture.End();
}

void TranceGateSequencerEditor::PaintStep(int q)
{
    const auto at = static_cast<std::size_t>(q);
    if (mDragMode == 3)
    {
        mPattern.mSteps[at] = 0;
        if (q > 0)
            mPattern.mTies[at - 1] = 0;
        mPattern.mTies[at] = 0;
    }
    else
        mPattern.mSteps[at] = 1;
    if (mDragMode == 2)
    {
        if (mBackward)
            mPattern.mTies[at] = q < mPattern.mCount - 1 ? 1 : 0;
        else if (q > 0)
            mPattern.mTies[at - 1] = 1;
    }
}

void TranceGateSequencerEditor::UndoStep(int p)
{
    const auto at = static_cast<std::size_t>(p);
    mPattern.mSteps[at] = mSnapshot.mSteps[at];
    if (mSnapshot.mSteps[at] == 0)
    {
        if (p > 0)
            mPattern.mTies[at - 1] = 0;
        mPattern.mTies[at] = 0;
    }
    if (mBackward)
    {
        if (p > 0)
            mPattern.mTies[at - 1] = mSnapshot.mTies[at - 1];
    }
    else
        mPattern.mTies[at] =
            p < mSnapshot.mCount - 1 && p < mPattern.mCount - 1 ? mSnapshot.mTies[at] : std::uint8_t{0};
}

void TranceGateSequencerEditor::mouseDrag(const juce::MouseEvent& event)
{
    DeclarativeUI::RunGuarded("TranceGate mouse drag", [this, &event] {
        if (!mPressedValid)
            return;
        const int n = std::clamp(mDisplayedSteps, kMinSteps, kMaxSteps);
        const float angle = std::fmod(std::atan2(event.position.x - static_cast<float>(getWidth()) / 2.0f,
                                                 static_cast<float>(getHeight()) / 2.0f - event.position.y) +
                                          kTranceGateTwoPi,
                                      kTranceGateTwoPi);
        int q = n - 1;
        for (int k = 0; k < n; ++k)
            if (mEndAngles[static_cast<std::size_t>(k)] >= angle)
            {
                q = k;
                break;
            }
        const int p = mHover;
        mHover = q;
        mHoverValid = true;
        const bool backward = q == (p - 1 + n) % n;
        const bool forward = q == (p + 1) % n;
        if (!backward && !forward)
            return;
        if (mDragMode == 0)
        {
            mDragMode = event.mods.isRightButtonDown() ? 3 : (mWasOn ? 2 : 1);
            mUndo = false;
            mBackward = backward;
            mSnapshot = mPattern;
            PaintStep(q);
        }
        else
        {
            if (backward != mBackward)
            {
                mBackward = backward;
                mUndo = !mUndo;
            }
            if (mUndo)
            {
                UndoStep(p);
                if (mPressedValid && mPressed == q)
                    mUndo = false;
            }
            else
                PaintStep(q);
        }
        WritePattern();
    });
}

void TranceGateSequencerEditor::PaintBackground(juce::Graphics& g)
{
    juce::Graphics::ScopedSaveState state(g);
    const auto excluding = [this, &g](const juce::Path& arc) {
        juce::Path clip;
        clip.addRectangle(getLocalBounds().toFloat());
        clip.addPath(arc);
        clip.setUsingNonZeroWinding(false);
        g.reduceClipRegion(clip);
    };
    const int n = std::min(mDisplayedSteps, kMaxSteps);
    if (mCurrentStep >= 0 && mCurrentStep < n)
    {
        const auto at = static_cast<std::size_t>(mCurrentStep);
        g.setColour(mPattern.mSteps[at] != 0 ? mCurrentOnColour : mCurrentOffColour);
        g.fillPath(mArcs[at]);
        excluding(mArcs[at]);
    }
    if (mHoverValid && mHover != mCurrentStep && mHover < n)
    {
        const auto at = static_cast<std::size_t>(mHover);
        g.setColour(mPattern.mSteps[at] != 0 ? mHoverOnColour : mHoverColour);
        g.fillPath(mArcs[at]);
        excluding(mArcs[at]);
    }
    for (int i = 0; i < n; ++i)
    {
        const auto at = static_cast<std::size_t>(i);
        if (mRuns[at].isEmpty())
            continue;
        g.setColour(mPattern.mSteps[at] != 0 ? mOnColour : mOffColour);
        g.fillPath(mRuns[at]);
    }
}
} // namespace Quilvane::JuceQuilvaneLib
