#include "chromaly_shared/gui/ADNSequencer.h"

#include "DeclarativeUI/GuardedCall.h"
#include "DeclarativeUI/IUndoSystem.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/ViewComp.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/buttons/Button.h"
#include "widgets/sliders/views/SoftBar.h"

#include "CException.h"
#include "xml_tools.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

namespace Quilvane::JuceQuilvaneLib::ChromalyShared
{
namespace
{
constexpr const char* kADNSequencerSource = "chromaly_shared/gui/ADNSequencer";
/** Right button or Ctrl: the popup-menu click. */
constexpr int kPopupClickModifiers = 0x22;

bool IsPopupClick(const juce::MouseEvent& event)
{
    return (event.mods.getRawFlags() & kPopupClickModifiers) != 0;
}

juce::Colour Scaled(juce::Colour colour, float factor)
{
    const auto channel = [factor](juce::uint8 value) {
        return static_cast<juce::uint8>(static_cast<int>(static_cast<float>(value) * factor));
    };
    return juce::Colour(channel(colour.getRed()), channel(colour.getGreen()), channel(colour.getBlue()),
                        colour.getAlpha());
}

juce::Colour Lightened(juce::Colour colour, float factor)
{
    const auto channel = [factor](juce::uint8 value) {
        return static_cast<juce::uint8>(static_cast<int>(255.0f - (255.0f - static_cast<float>(value)) * factor));
    };
    return juce::Colour(channel(colour.getRed()), channel(colour.getGreen()), channel(colour.getBlue()),
                        colour.getAlpha());
}
} // namespace

// ---------------------------------------------------------------------------
// The lane's image

/** The lane as it was last painted, at the display's pixel scale, with each
    step background's area kept as it looks lit and unlit. A child's change
    marks its area to paint again and spoils the kept looks it touches; a play
    light switched on or off marks its step only, whose area is copied back
    from the kept look of its new state when there is one, else painted with
    the rest. After a painting the whole image is current, and every step
    whose look in its present state was not kept is kept. */
class ADNSequencer::LaneImage : public juce::CachedComponentImage
{
public:
    explicit LaneImage(ADNSequencer& owner) : mOwner(owner) {}

    void paint(juce::Graphics& g) override;
    bool invalidateAll() override
    {
        mAllChanged = true;
        return true;
    }
    bool invalidate(const juce::Rectangle<int>& area) override;
    void releaseResources() override
    {
        mImage = {};
        mKept[0] = {};
        mKept[1] = {};
        mAllChanged = true;
    }

private:
    struct Step
    {
        /** The background's bounds in the lane. */
        juce::Rectangle<int> mArea;
        bool mLightChanged = false;
        /** Whether mKept[0] (unlit) and mKept[1] (lit) hold its look. */
        bool mKept[2] = {false, false};
    };

    /** The image's pixels of an area of the lane. */
    juce::Rectangle<int> PixelsOf(juce::Rectangle<int> area) const
    {
        return (area.toFloat() * mScale).getSmallestIntegerContainer().getIntersection(mImage.getBounds());
    }
    static void Copy(const juce::Image& from, juce::Image& to, juce::Rectangle<int> pixels);
    /** Follows the backgrounds' places; a moved one is painted again. */
    void PlaceSteps();
    /** False when two areas share a pixel: the kept looks are then never used. */
    bool StepsApart() const;

    ADNSequencer& mOwner;
    juce::Image mImage;
    juce::Image mKept[2];
    std::vector<Step> mSteps;
    juce::Rectangle<int> mChanged;
    bool mAllChanged = true;
    bool mApart = false;
    float mScale = 1.0f;
};

bool ADNSequencer::LaneImage::invalidate(const juce::Rectangle<int>& area)
{
    const int light = mOwner.mLightStep;
    if (light >= 0 && static_cast<std::size_t>(light) < mSteps.size() &&
        mSteps[static_cast<std::size_t>(light)].mArea.contains(area))
        mSteps[static_cast<std::size_t>(light)].mLightChanged = true;
    else
        mChanged = mChanged.isEmpty() ? area : mChanged.getUnion(area);
    return true;
}

void ADNSequencer::LaneImage::Copy(const juce::Image& from, juce::Image& to, juce::Rectangle<int> pixels)
{
    if (pixels.isEmpty())
        return;
    const juce::Image::BitmapData source(from, pixels.getX(), pixels.getY(), pixels.getWidth(), pixels.getHeight());
    const juce::Image::BitmapData target(to, pixels.getX(), pixels.getY(), pixels.getWidth(), pixels.getHeight(),
                                         juce::Image::BitmapData::writeOnly);
    const auto bytes = static_cast<std::size_t>(pixels.getWidth() * source.pixelStride);
    for (int y = 0; y < pixels.getHeight(); ++y)
        std::memcpy(target.getLinePointer(y), source.getLinePointer(y), bytes);
}

void ADNSequencer::LaneImage::PlaceSteps()
{
    const std::vector<Button*>& backgrounds = mOwner.mBackgrounds;
    bool moved = mAllChanged;
    if (mSteps.size() != backgrounds.size())
    {
        mSteps.assign(backgrounds.size(), Step{});
        mAllChanged = moved = true;
    }
    for (std::size_t i = 0; i < backgrounds.size(); ++i)
    {
        const juce::Rectangle<int> area = mOwner.getLocalArea(backgrounds[i], backgrounds[i]->getLocalBounds());
        Step& step = mSteps[i];
        if (area == step.mArea)
            continue;
        for (const juce::Rectangle<int>& spoilt : {step.mArea, area})
            if (!spoilt.isEmpty())
                mChanged = mChanged.isEmpty() ? spoilt : mChanged.getUnion(spoilt);
        step.mArea = area;
        moved = true;
    }
    if (moved)
        mApart = StepsApart();
}

bool ADNSequencer::LaneImage::StepsApart() const
{
    for (std::size_t i = 0; i < mSteps.size(); ++i)
        for (std::size_t j = i + 1; j < mSteps.size(); ++j)
            if (PixelsOf(mSteps[i].mArea).intersects(PixelsOf(mSteps[j].mArea)))
                return false;
    return true;
}

void ADNSequencer::LaneImage::paint(juce::Graphics& g)
{
    const float scale = g.getInternalContext().getPhysicalPixelScaleFactor();
    const juce::Rectangle<int> bounds = mOwner.getLocalBounds();
    const juce::Rectangle<int> pixels = bounds * scale;
    const int width = std::max(1, pixels.getWidth());
    const int height = std::max(1, pixels.getHeight());
    if (mImage.isNull() || mImage.getWidth() != width || mImage.getHeight() != height || scale != mScale)
    {
        mImage = juce::Image(juce::Image::ARGB, width, height, true);
        for (juce::Image& kept : mKept)
            kept = juce::Image(juce::Image::ARGB, width, height, true);
        mScale = scale;
        mAllChanged = true;
    }
    PlaceSteps();
    if (mAllChanged)
    {
        mChanged = bounds;
        mAllChanged = false;
    }
    juce::Rectangle<int> painted = mChanged;
    for (std::size_t i = 0; i < mSteps.size(); ++i)
    {
        Step& step = mSteps[i];
        if (step.mArea.intersects(mChanged) || !mApart)
            step.mKept[0] = step.mKept[1] = false;
        if (!step.mLightChanged)
            continue;
        step.mLightChanged = false;
        const bool lit = mOwner.mBackgrounds[i]->GetToggleState();
        if (step.mKept[lit ? 1 : 0])
            Copy(mKept[lit ? 1 : 0], mImage, PixelsOf(step.mArea));
        else
            painted = painted.isEmpty() ? step.mArea : painted.getUnion(step.mArea);
    }
    mChanged = {};
    if (!painted.isEmpty())
    {
        {
            juce::Graphics image(mImage);
            juce::LowLevelGraphicsContext& context = image.getInternalContext();
            context.addTransform(juce::AffineTransform::scale(scale));
            context.clipToRectangle(painted);
            context.setFill(juce::Colours::transparentBlack);
            context.fillRect(painted, true);
            context.setFill(juce::Colours::black);
            mOwner.paintEntireComponent(image, true);
        }
        if (mApart)
            for (std::size_t i = 0; i < mSteps.size(); ++i)
            {
                Step& step = mSteps[i];
                const int lit = mOwner.mBackgrounds[i]->GetToggleState() ? 1 : 0;
                if (!step.mKept[lit])
                {
                    Copy(mImage, mKept[lit], PixelsOf(step.mArea));
                    step.mKept[lit] = true;
                }
            }
    }
    // What the OpenGL pass draws above the lane stays its own, as for the
    // components the root paints through its own hook.
    if (const auto* root = mOwner.findParentComponentOfClass<DeclarativeUI::ViewComp>())
        root->LeaveOutOpenGLDrawnAbove(mOwner, g, false);
    g.setColour(juce::Colours::black.withAlpha(mOwner.getAlpha()));
    g.drawImageTransformed(
        mImage,
        juce::AffineTransform::scale(static_cast<float>(bounds.getWidth()) / static_cast<float>(width),
                                     static_cast<float>(bounds.getHeight()) / static_cast<float>(height)),
        false);
}

// ---------------------------------------------------------------------------
// The length bar

void ADNSequencer::SeqBar::SetFillColour(juce::Colour colour)
{
    mFill = colour;
    repaint();
}

void ADNSequencer::SeqBar::PaintBackground(juce::Graphics& g)
{
    if (g.getClipBounds().isEmpty())
        return;
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    juce::Path path;
    const auto add = [&path](float x, float y, float width, float height) {
        path.addRectangle(juce::Rectangle<float>(juce::Point<float>(x, y), juce::Point<float>(x + width, y + height)));
    };
    if (mHandle)
    {
        add(0.0f, 0.0f, w, 0.045f * h);
        path.addTriangle(0.0f, 0.045f * h, w, 0.045f * h, 0.5f * w, 0.06f * h);
    }
    const float e = std::max(0.2f * w, 1.0f);
    add((w - e) / 2.0f, 0.0f, e, h);
    if (path.isEmpty())
        return;
    g.setColour(mFill);
    g.fillPath(path);
}

void ADNSequencer::SeqBar::mouseEnter(const juce::MouseEvent& /*event*/)
{
    setMouseCursor(juce::MouseCursor::LeftRightResizeCursor);
}

// ---------------------------------------------------------------------------
// Creation

std::unique_ptr<DeclarativeUI::SmartComponent> ADNSequencer::Create(const rapidxml::xml_node<>* element,
                                                                    const std::string& name,
                                                                    DeclarativeUI::SShared& shared, IUndoSystem* undo)
{
    const std::vector<unsigned> ids = DeclarativeUI::AddMultipleParameterNodes(element, "param", shared);
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    if (XMLUtils::FindAttributeWithFallback("max-steps", element, style) == nullptr)
        throw CException("Attribute (max-steps) required not defined", kADNSequencerSource, __LINE__);
    const int maxSteps = XMLUtils::GetIntAttributeMax("max-steps", element, style, shared, 0, 2147483647);
    if (maxSteps < 1)
        throw CException("Sequencer " + name + " : max-steps must be at least 1", kADNSequencerSource, __LINE__);
    auto sequencer =
        std::make_unique<ADNSequencer>(name, shared.mParamGenerator, ids, static_cast<std::uint64_t>(maxSteps));
    if (const rapidxml::xml_attribute<>* colour = XMLUtils::FindAttributeWithFallback("bar-color", element, style))
        sequencer->SetBarColour(AColour::GetColourFromAttribute(colour, shared));
    else
        sequencer->SetBarColour(juce::Colour(0x66FFFFFFu));
    sequencer->SetBarHandle(XMLUtils::GetBoolAttribute("bar-handle", element, style, shared, false));
    if (const rapidxml::xml_attribute<>* colour = XMLUtils::FindAttributeWithFallback("value-color", element, style))
        sequencer->SetReadoutColour(AColour::GetColourFromAttribute(colour, shared));
    sequencer->SetUndoSystem(undo);
    return sequencer;
}

ADNSequencer::ADNSequencer(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                           const std::vector<unsigned>& paramIds, std::uint64_t maxSteps)
    : SmartComponent(name), IViewControlled(generator, paramIds, this, 0), ISmartComponentListener(name),
      mParamIds(paramIds), mMaxSteps(maxSteps), mFiveParams(paramIds.size() == 5)
{
    // The selector and the play position are read at entries 2 and 3.
    if (paramIds.size() < 4)
        throw CException("Sequencer " + name + " : needs at least 4 params (two lengths, length selector, play " +
                             "position), " + std::to_string(paramIds.size()) + " given",
                         kADNSequencerSource, __LINE__);
    for (std::size_t i = 0; i < paramIds.size(); ++i)
    {
        const DeclarativeUI::IParameterController* controller = GetParamController(i);
        if (controller == nullptr || controller->GetNbDiscreteValues() < 1)
            throw CException("Sequencer " + name + " : param " + std::to_string(paramIds[i]) + " must be discrete",
                             kADNSequencerSource, __LINE__);
        if (i != kLengthSelector && i != 4 &&
            static_cast<std::uint64_t>(controller->GetNbDiscreteValues()) != mMaxSteps)
            throw CException("Sequencer : Incorrect range for step param, must be equal to nb max steps",
                             kADNSequencerSource, 35);
    }
    RegisterSlot("Reset", DeclarativeUI::e_void_void, DeclarativeUI::SlotFunction<void()>([this] { Reset(); }));
    RegisterSlot("DisableSeq", DeclarativeUI::e_void_int,
                 DeclarativeUI::SlotFunction<void(int)>([this](int v) { DisableSeq(v); }));
}

ADNSequencer::~ADNSequencer()
{
    EndGroup();
    for (SoftBar* step : mSteps)
    {
        step->removeMouseListener(this);
        step->RemoveListener(this);
    }
    if (mBar)
    {
        mBar->removeMouseListener(this);
        mBar->RemoveListener(this);
        mBar.reset();
    }
}

void ADNSequencer::UpdateAfterChildrenLoading()
{
    const std::string name = SmartComponent::GetName();
    for (std::uint64_t k = 1; k <= mMaxSteps; ++k)
    {
        const std::string stepName = name + "_Step" + std::to_string(k);
        auto* step = dynamic_cast<SoftBar*>(FindChildQuietly(stepName, true));
        if (step == nullptr)
            throw CException("Sequencer : component " + stepName + "is missing or is not a slider.",
                             kADNSequencerSource, 208);
        mSteps.push_back(step);
        // The pointer stays visible while values are painted across the bars.
        step->mUnboundedDrag = false;
        step->AddListener(this);
        step->addMouseListener(this, false);
        auto* background = dynamic_cast<Button*>(FindChildQuietly(stepName + "_Bg", true));
        if (background == nullptr)
            throw CException("Sequencer : component " + stepName + "_Bg" + "is missing or is not a button.",
                             kADNSequencerSource, 218);
        // The backgrounds show the lane; the steps take the pointer.
        background->setInterceptsMouseClicks(false, false);
        mBackgrounds.push_back(background);
    }
    mStartValues.assign(mSteps.size(), 0.0f);
    mBaseColour = mBackgrounds.front()->GetStateBackgroundColour(false);
    mDarkColour = Scaled(mBaseColour, 0.8333333f);
    mBar = std::make_unique<SeqBar>(name + "_Bar");
    mBar->SetFillColour(mBarColour);
    mBar->SetHandle(mBarHandle);
    addAndMakeVisible(mBar.get());
    mBar->AddListener(this);
    mBar->addMouseListener(this, false);
    mBar->toFront(false);
    setCachedComponentImage(new LaneImage(*this));
    UpdateViewFromModel(static_cast<int>(kLengthSelector));
}

void ADNSequencer::LayoutChildren()
{
    SmartComponent::LayoutChildren();
    if (mBar && !mSteps.empty() && !mBackgrounds.empty())
        UpdateSteps();
}

void ADNSequencer::OnComponentDeleted(DeclarativeUI::SmartComponent* component)
{
    ISmartComponentListener::OnComponentDeleted(component);
    if (mBar && component == mBar.get())
        (void)mBar.release();
}

// ---------------------------------------------------------------------------
// Model

int ADNSequencer::StepIndexOf(std::size_t entry) const
{
    const DeclarativeUI::IParameterController* controller = GetParamController(entry);
    if (controller == nullptr)
        return 0;
    const int count = controller->GetNbDiscreteValues();
    const auto index = static_cast<int>(controller->GetNormalizedValue() * static_cast<float>(count));
    return std::clamp(index, 0, std::max(count - 1, 0));
}

void ADNSequencer::ReadLength(std::size_t entry)
{
    mLastActiveStep = static_cast<std::size_t>(StepIndexOf(entry));
    UpdateSteps();
}

void ADNSequencer::UpdateViewFromModel(int index)
{
    DeclarativeUI::RunGuarded("Sequencer parameter change", [this, index] {
        if (index < 0)
            return;
        const auto entry = static_cast<std::size_t>(index);
        if (entry == kLengthSelector)
        {
            const DeclarativeUI::IParameterController* selector = GetParamController(kLengthSelector);
            mSecondLength = selector != nullptr && selector->GetNormalizedValue() >= 0.5f;
            ReadLength(mSecondLength ? kSecondLength : kFirstLength);
        }
        else if ((entry == kFirstLength && !mSecondLength) || (entry == kSecondLength && mSecondLength))
            ReadLength(entry);
        else if (entry == kPlayPosition)
            UpdatePlayPosition();
    });
}

void ADNSequencer::UpdatePlayPosition()
{
    const auto p = static_cast<std::size_t>(StepIndexOf(kPlayPosition));
    if (mBackgrounds.empty() || mPlayIndex >= mBackgrounds.size() || mBackgrounds[mPlayIndex] == nullptr)
        return;
    bool on = true;
    if (p != mPlayIndex || mDisabled)
    {
        SetLight(mPlayIndex, false);
        mPlayIndex = std::min(p, mBackgrounds.size() - 1);
        on = !mDisabled;
    }
    SetLight(mPlayIndex, on);
}

void ADNSequencer::SetLight(std::size_t step, bool on)
{
    struct Done
    {
        int& mStep;
        ~Done() { mStep = -1; }
    } done{mLightStep};
    mLightStep = static_cast<int>(step);
    mBackgrounds[step]->SetToggleState(on);
}

int ADNSequencer::RightEdgeOf(std::size_t step) const
{
    const SoftBar* slider = mSteps[step];
    return getLocalPoint(slider, juce::Point<int>(slider->getWidth(), 0)).x;
}

void ADNSequencer::UpdateSteps()
{
    if (mSteps.empty() || mBackgrounds.empty())
        return;
    for (std::size_t i = 0; i < mSteps.size(); ++i)
    {
        const bool active = i <= mLastActiveStep && !mDisabled;
        SoftBar* step = mSteps[i];
        step->setVisible(active);
        step->setEnabled(active);
        Button* background = mBackgrounds[i];
        if (background->GetDrawable().IsBorderVisible() != active)
        {
            background->GetDrawable().SetBorderVisible(active);
            background->repaint();
        }
        const float c = (i & 4u) == 0 ? 1.0f : 0.952381f;
        background->SetStateBackgroundColours(active ? mBaseColour : mDarkColour,
                                              active ? Lightened(mBaseColour, c) : mDarkColour);
    }
    if (mBar)
    {
        if (mDisabled)
            mBar->setVisible(false);
        else if (mSteps.size() >= 2 && mLastActiveStep < mSteps.size())
        {
            const int x = RightEdgeOf(mLastActiveStep);
            const int w = static_cast<int>(16.0f * GetRenderScale());
            mBar->setBounds(x - w / 2, 0, w, getHeight());
            mBar->setVisible(true);
        }
    }
    repaint();
}

void ADNSequencer::Reset()
{
    DeclarativeUI::RunGuarded("Sequencer reset", [this] {
        for (SoftBar* step : mSteps)
        {
            const float value = step->Controller(-1).GetDefaultNormalizedValue();
            step->SetParamValue(-1, step->GetEffectiveMapping(-1), false, step->mReverse ? 1.0f - value : value);
        }
    });
}

void ADNSequencer::DisableSeq(int v)
{
    mDisabled = v > 0;
    UpdateSteps();
    if (!mBackgrounds.empty() && mPlayIndex < mBackgrounds.size())
        SetLight(mPlayIndex, !mDisabled);
}

// ---------------------------------------------------------------------------
// Mouse

int ADNSequencer::IndexOfStep(const juce::Component* component) const
{
    const auto found = std::find(mSteps.begin(), mSteps.end(), component);
    return found == mSteps.end() ? -1 : static_cast<int>(found - mSteps.begin());
}

float ADNSequencer::PositionOf(const SoftBar& step) const
{
    const float value = step.Controller(-1).GetNormalizedValue();
    return step.mReverse ? 1.0f - value : value;
}

void ADNSequencer::SetStepPosition(SoftBar& step, float position)
{
    const int id = step.GetCurrentParamId();
    const float dragged = step.ComputeDraggedValue(id, position, 0.0f).first;
    step.SetParamValue(-1, step.GetEffectiveMapping(-1), false, dragged);
}

void ADNSequencer::BeginGroup()
{
    if (mUndo == nullptr || mGroupOpen || mUndo->IsTransactionOpen())
        return;
    mUndo->BeginTransaction(SmartComponent::GetName(), true);
    mGroupOpen = true;
}

void ADNSequencer::EndGroup()
{
    if (!mGroupOpen)
        return;
    mGroupOpen = false;
    if (mUndo != nullptr)
        mUndo->EndTransaction(true);
}

void ADNSequencer::StartShiftDrag()
{
    for (std::size_t i = 0; i < mSteps.size(); ++i)
    {
        mStartValues[i] = PositionOf(*mSteps[i]);
        mSteps[i]->SetIgnoreOwnDrags(false);
    }
    mShiftDrag = true;
}

void ADNSequencer::mouseDown(const juce::MouseEvent& event)
{
    DeclarativeUI::RunGuarded("Sequencer mouse down", [this, &event] {
        const int pressed = IndexOfStep(event.eventComponent);
        if (pressed < 0 && event.eventComponent != mBar.get())
            return;
        BeginGroup();
        mDragging = true;
        if (pressed >= 0)
            ShowReadout(pressed);
        if (pressed >= 0 && event.mods.isShiftDown())
        {
            // Every step moves from where it stood when the button went down.
            StartShiftDrag();
            return;
        }
        if (pressed < 0)
            return;
        const juce::MouseEvent local = event.getEventRelativeTo(this);
        auto* slider = dynamic_cast<SoftBar*>(getComponentAt(local.getPosition()));
        if (slider == nullptr)
            return;
        if (!mFiveParams && IsPopupClick(event))
        {
            juce::MouseInputSource source = event.source;
            source.enableUnboundedMouseMovement(true, false);
            return;
        }
        const juce::MouseEvent inSlider = event.getEventRelativeTo(slider);
        const auto h = static_cast<float>(slider->getHeight());
        slider->StartDrag(event, slider->GetCurrentParamId(), h > 0.0f ? (h - inSlider.position.y) / h : 0.0f);
    });
}

void ADNSequencer::mouseDrag(const juce::MouseEvent& event)
{
    DeclarativeUI::RunGuarded("Sequencer mouse drag", [this, &event] {
        if (!mFiveParams && IsPopupClick(event))
        {
            if (mLastPainted != nullptr && mLastPainted == event.eventComponent)
                mLastPainted->SetIgnoreOwnDrags(false);
            return;
        }
        const juce::MouseEvent local = event.getEventRelativeTo(this);
        if (mBar && event.eventComponent == mBar.get())
        {
            std::size_t nearest = 0;
            int best = std::numeric_limits<int>::max();
            for (std::size_t i = 0; i < mSteps.size(); ++i)
            {
                const int distance = std::abs(RightEdgeOf(i) - local.getPosition().x);
                if (distance < best)
                {
                    best = distance;
                    nearest = i;
                }
            }
            if (nearest != mLastActiveStep)
                SetParamValue(mSecondLength ? kSecondLength : kFirstLength,
                              static_cast<float>(nearest) / static_cast<float>(mMaxSteps));
            return;
        }
        const int pressedIndex = IndexOfStep(event.eventComponent);
        if (pressedIndex < 0)
            return;
        SoftBar* pressed = mSteps[static_cast<std::size_t>(pressedIndex)];
        if (event.mods.isShiftDown())
        {
            if (!mShiftDrag)
                StartShiftDrag();
            const float delta = PositionOf(*pressed) - mStartValues[static_cast<std::size_t>(pressedIndex)];
            // The host follows one gesture at a time: the pressed step's ends
            // before the others' edits (each a gesture of its own).
            pressed->EndDragGesture();
            for (std::size_t i = 0; i < mSteps.size(); ++i)
                if (mSteps[i] != pressed)
                    SetStepPosition(*mSteps[i], std::clamp(mStartValues[i] + delta, 0.0f, 1.0f));
            ShowReadout(pressedIndex);
            return;
        }
        mShiftDrag = false;
        if (mFiveParams && IsPopupClick(event))
            return;
        const juce::Point<int> probe(local.getPosition().x, getHeight() / 2);
        if (auto* under = dynamic_cast<SoftBar*>(getComponentAt(probe)))
            mLastPainted = under;
        SoftBar* painted = mLastPainted;
        pressed->SetIgnoreOwnDrags(true);
        if (painted == nullptr)
            return;
        const juce::MouseEvent inPainted = event.getEventRelativeTo(painted);
        const auto h = static_cast<float>(painted->getHeight());
        const float v = h > 0.0f ? std::clamp((h - inPainted.position.y) / h, 0.0f, 1.0f) : 0.0f;
        // (As in a Shift drag: the pressed step's gesture ends before another
        // step is painted.)
        if (painted != pressed)
            pressed->EndDragGesture();
        SetStepPosition(*painted, v);
        ShowReadout(IndexOfStep(painted));
    });
}

void ADNSequencer::mouseUp(const juce::MouseEvent& event)
{
    DeclarativeUI::RunGuarded("Sequencer mouse up", [this, &event] {
        mShiftDrag = false;
        const int pressed = IndexOfStep(event.eventComponent);
        if (pressed < 0 && (!mBar || event.eventComponent != mBar.get()))
            return;
        if (pressed >= 0 && !mFiveParams && IsPopupClick(event))
        {
            juce::MouseInputSource source = event.source;
            source.enableUnboundedMouseMovement(false, true);
        }
        // A gesture left open ends with the drag.
        for (SoftBar* step : mSteps)
        {
            step->SetIgnoreOwnDrags(false);
            step->EndDragGesture();
        }
        mLastPainted = nullptr;
        mDragging = false;
        EndGroup();
        // The readout stays over the step under the pointer, if any.
        const juce::Point<int> at = event.getEventRelativeTo(this).getPosition();
        auto* under = dynamic_cast<SoftBar*>(getComponentAt(juce::Point<int>(at.x, getHeight() / 2)));
        ShowReadout(contains(at) && under != nullptr ? IndexOfStep(under) : -1);
    });
}

void ADNSequencer::mouseMove(const juce::MouseEvent& event)
{
    DeclarativeUI::RunGuarded("Sequencer mouse move", [this, &event] {
        if (!mDragging)
            ShowReadout(IndexOfStep(event.eventComponent));
    });
}

void ADNSequencer::mouseExit(const juce::MouseEvent& event)
{
    DeclarativeUI::RunGuarded("Sequencer mouse exit", [this, &event] {
        // Leaving one step for the next keeps the readout until the next move.
        if (!mDragging && !contains(event.getEventRelativeTo(this).getPosition()))
            ShowReadout(-1);
    });
}

void ADNSequencer::ShowReadout(int step)
{
    std::string text;
    juce::Rectangle<int> area;
    if (step >= 0 && static_cast<std::size_t>(step) < mSteps.size())
    {
        SoftBar& bar = *mSteps[static_cast<std::size_t>(step)];
        text = "Step " + std::to_string(step + 1) + ": " + bar.FormatValueText(bar.GetCurrentParamId(), true, true, 2);
        const juce::Font font(11.0f);
        const int w = std::min(getWidth(), font.getStringWidth(juce::String(text)) + 8);
        const int centre = bar.getBounds().getCentreX();
        area = juce::Rectangle<int>(std::clamp(centre - w / 2, 0, std::max(0, getWidth() - w)), 1, w, 15);
    }
    if (text == mReadout && area == mReadoutArea)
        return;
    const juce::Rectangle<int> old = mReadoutArea;
    mReadout = text;
    mReadoutArea = area;
    if (!old.isEmpty())
        repaint(old);
    if (!area.isEmpty())
        repaint(area);
}

void ADNSequencer::paintOverChildren(juce::Graphics& g)
{
    if (mReadout.empty() || mReadoutArea.isEmpty())
        return;
    g.setColour(juce::Colour(0xE0181A1Eu));
    g.fillRoundedRectangle(mReadoutArea.toFloat(), 3.0f);
    g.setColour(mReadoutColour);
    g.setFont(juce::Font(11.0f));
    g.drawText(juce::String(mReadout), mReadoutArea, juce::Justification::centred, false);
}
} // namespace Quilvane::JuceQuilvaneLib::ChromalyShared
