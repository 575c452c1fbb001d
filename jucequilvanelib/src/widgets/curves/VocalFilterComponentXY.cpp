#include "widgets/curves/VocalFilterComponentXY.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/Signals.h"
#include "Utils/SShared.h"

#include "CException.h"

#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
VocalFilterComponentXY::VocalFilterComponentXY(std::string name, const std::vector<unsigned>& paramIds,
                                               DeclarativeUI::IParameterControllerGenerator* generator)
    : SmartComponent(name), IViewControlled(generator, paramIds, this, 0), mParamIds(paramIds), mGesture(*this)
{
    RegisterSlot("initcurrentxy", DeclarativeUI::e_void_void, DeclarativeUI::SlotFunction<void()>([this] {
                     const DeclarativeUI::IParameterController* x = GetParamController(0);
                     if (mX != 0.5f || mY != 0.5f || (x != nullptr && x->IsChangeInProgress()))
                         return;
                     mX = mY = 0.6f;
                     SetParamValue(0, mX);
                     SetParamValue(1, 1.0f - mY);
                     UpdateViewFromModel(-1);
                 }));
}

VocalFilterComponentXY::~VocalFilterComponentXY() = default;

std::unique_ptr<DeclarativeUI::SmartComponent> VocalFilterComponentXY::Create(const rapidxml::xml_node<>* element,
                                                                              const std::string& name,
                                                                              DeclarativeUI::IUIPresetManager* presets,
                                                                              DeclarativeUI::SShared& shared)
{
    const std::vector<unsigned> ids = DeclarativeUI::AddMultipleParameterNodes(element, "param", shared);
    if (ids.size() < 2)
        QUILVANE_THROW("VocalFilterComponentXY " + name + ": needs to have at least X and Y params.");
    auto pad = std::make_unique<VocalFilterComponentXY>(name, ids, shared.mParamGenerator);
    pad->SetPresetManager(presets);
    return pad;
}

juce::Point<float> VocalFilterComponentXY::ConstrainToDisk(juce::Point<float> pointer) const
{
    const juce::Point<float> centre(0.5f * static_cast<float>(getWidth()), 0.5f * static_cast<float>(getHeight()));
    const juce::Point<float> d = pointer - centre;
    const float r2 = d.x * d.x + d.y * d.y;
    const float limit = centre.x * centre.y;
    if (r2 > limit)
        return centre + d * std::sqrt(limit / r2);
    return pointer;
}

juce::Rectangle<float> VocalFilterComponentXY::HandleBounds() const
{
    if (mReferenceHeight <= 0)
        return {};
    const float s = static_cast<float>(getHeight()) / static_cast<float>(mReferenceHeight);
    const float size = kHandleSize * s;
    return {(static_cast<float>(getWidth()) - size) * mX, (static_cast<float>(getHeight()) - size) * mY, size, size};
}

void VocalFilterComponentXY::UpdateViewFromModel(int /*index*/)
{
    if (!isShowing())
        return;
    const DeclarativeUI::IParameterController* x = GetParamController(0);
    const DeclarativeUI::IParameterController* y = GetParamController(1);
    mX = x != nullptr ? x->GetNormalizedValue() : 0.5f;
    mY = 1.0f - (y != nullptr ? y->GetNormalizedValue() : 0.5f);
    repaint();
}

void VocalFilterComponentXY::ResetToDefault(bool notify)
{
    for (std::size_t entry = 0; entry < GetParamCount(); ++entry)
        if (DeclarativeUI::IParameterController* controller = GetParamController(entry))
            controller->SetNormalizedValue(controller->GetDefaultNormalizedValue());
    for (const ChildEntry& child : GetChildEntries())
        if (auto* bound = dynamic_cast<VocalFilterComponentXY*>(child.mComponent))
            bound->ResetToDefault(notify);
}

void VocalFilterComponentXY::UpdateAfterChildrenLoading()
{
    mReferenceHeight = getHeight();
}

void VocalFilterComponentXY::LayoutChildren()
{
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    for (const ChildEntry& child : GetChildEntries())
        if (child.mComponent != nullptr)
            child.mComponent->setSize(static_cast<int>(w * child.mRelativeBounds.getWidth() + 0.5f),
                                      static_cast<int>(h * child.mRelativeBounds.getHeight() + 0.5f));
    UpdateViewFromModel(-1);
}

void VocalFilterComponentXY::PaintBackground(juce::Graphics& g)
{
    // Nothing is drawn before the reference height is known.
    if (mReferenceHeight <= 0)
        return;
    const float s = static_cast<float>(getHeight()) / static_cast<float>(mReferenceHeight);
    juce::Colour colour = GetForeground().GetColour();
    const juce::Point<float> centre(static_cast<float>(getWidth() / 2), static_cast<float>(getHeight() / 2));
    const juce::Rectangle<float> handle = HandleBounds();
    const float r = centre.getDistanceFrom(handle.getCentre());
    const juce::Rectangle<float> ring(centre.x - r, centre.y - r, 2.0f * r, 2.0f * r);
    g.setColour(colour);
    g.drawEllipse(ring, 2.0f * s);
    g.setColour(colour.withAlpha(static_cast<juce::uint8>(0x33)));
    g.fillEllipse(ring);
    g.setColour(colour.withAlpha(static_cast<juce::uint8>(0xCC)));
    g.fillEllipse(handle);
}

void VocalFilterComponentXY::visibilityChanged()
{
    SmartComponent::visibilityChanged();
    if (isShowing())
        UpdateViewFromModel(-1);
}

void VocalFilterComponentXY::mouseDown(const juce::MouseEvent& event)
{
    mDragging = true;
    mGesture.Begin(2);
    SmartComponent::mouseDown(event);
}

void VocalFilterComponentXY::mouseDrag(const juce::MouseEvent& event)
{
    if (!mDragging || getWidth() <= 0 || getHeight() <= 0)
        return;
    const juce::Point<float> p = ConstrainToDisk(event.getPosition().toFloat());
    mX = p.x / static_cast<float>(getWidth());
    mY = p.y / static_cast<float>(getHeight());
    mGesture.Write(0, mX);
    mGesture.Write(1, 1.0f - mY);
    UpdateViewFromModel(-1);
    SmartComponent::mouseDrag(event);
}

void VocalFilterComponentXY::mouseUp(const juce::MouseEvent& event)
{
    mDragging = false;
    mGesture.End();
    SmartComponent::mouseUp(event);
}
} // namespace Quilvane::JuceQuilvaneLib
