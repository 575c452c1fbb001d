#include "widgets/curves/Ribbon.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr float kRibbonCentre = 0.5f;
constexpr float kRibbonCentreTolerance = 0.0001f;
} // namespace

Ribbon::Ribbon(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, unsigned paramId)
    : SmartComponent(name), IViewControlled(generator, {paramId}, this, 0)
{
}

Ribbon::~Ribbon()
{
    stopTimer();
    if (mGestureOpen)
        if (DeclarativeUI::IParameterController* controller = GetParamController(0))
            controller->EndEdit();
}

std::unique_ptr<DeclarativeUI::SmartComponent> Ribbon::Create(const rapidxml::xml_node<>* element,
                                                              const std::string& name, DeclarativeUI::SShared& shared)
{
    const unsigned id = DeclarativeUI::RequireMainParamId(element, name, shared);
    XMLUtils::RequireAttribute(element->first_attribute("image"), __FILE__, __LINE__, "image");
    const std::string image = XMLUtils::GetExpandedAttribute(element, "image", shared, {}, nullptr);
    auto ribbon = std::make_unique<Ribbon>(name, shared.mParamGenerator, id);
    if (!image.empty() && !ribbon->GetImages().SetImageAttribute("image", image))
        QUILVANE_THROW("Can't find image " + image + " for ribbon " + name);
    return ribbon;
}

float Ribbon::Value() const
{
    const DeclarativeUI::IParameterController* controller = GetParamController(0);
    return controller != nullptr ? controller->GetNormalizedValue() : kRibbonCentre;
}

int Ribbon::ThumbWidth()
{
    int w = 0;
    int h = 0;
    return GetImages().HasImage("image") && GetImages().GetImageSize("image", w, h) ? w : 0;
}

float Ribbon::ValueAt(int x) const
{
    const int span = getWidth() - 1;
    if (span <= 0)
        return kRibbonCentre;
    const int g = std::clamp(x, 0, span);
    return static_cast<float>(g + span - mPressX) / static_cast<float>(2 * span);
}

int Ribbon::ThumbX() const
{
    const int span = getWidth() - 1;
    int iw = 0;
    int ih = 0;
    if (span <= 0 || !const_cast<Ribbon*>(this)->GetImages().GetImageSize("image", iw, ih))
        return 0;
    if (mDragging)
        return mThumbX;
    if (mPressed || mReturning)
    {
        const int h = std::clamp(mPressX, 0, span);
        return static_cast<int>(static_cast<float>(h) -
                                static_cast<float>(iw) * static_cast<float>(h) / static_cast<float>(span));
    }
    return static_cast<int>(static_cast<float>(span - iw) * Value());
}

void Ribbon::HideTimerFired()
{
    stopTimer();
    if (mPressed)
        return;
    if (std::abs(Value() - kRibbonCentre) < kRibbonCentreTolerance)
    {
        mThumbShown = false;
        mReturning = false;
        mPressX = -1;
        repaint();
    }
}

void Ribbon::UpdateViewFromModel(int /*index*/)
{
    mThumbShown = true;
    mReturning = false;
    if (!mDragging && !mPressed && std::abs(Value() - kRibbonCentre) < kRibbonCentreTolerance)
    {
        startTimer(kHideDelayMs);
        return;
    }
    repaint();
}

void Ribbon::PaintBackground(juce::Graphics& g)
{
    if (!mThumbShown || !GetImages().HasImage("image"))
        return;
    const juce::Image image = GetImages().GetKeyImage("image");
    if (image.isNull())
        return;
    const int x = ThumbX();
    g.drawImage(image, x, 0, getHeight(), getHeight(), 0, 0, image.getWidth(), image.getHeight());
}

void Ribbon::mouseDown(const juce::MouseEvent& event)
{
    if (DeclarativeUI::IParameterController* controller = GetParamController(0))
    {
        if (mGestureOpen)
            controller->EndEdit();
        controller->BeginEdit();
        mGestureOpen = true;
    }
    stopTimer();
    mThumbShown = true;
    mPressed = true;
    const auto w = static_cast<float>(getWidth());
    mPressX = juce::roundToInt(event.mouseDownPosition.x);
    if (static_cast<float>(mPressX) <= 0.02f * w)
        mPressX = 0;
    else if (static_cast<float>(mPressX) >= 0.98f * w)
        mPressX = getWidth();
    repaint();
}

void Ribbon::mouseDrag(const juce::MouseEvent& event)
{
    mDragging = true;
    const int span = getWidth() - 1;
    if (span <= 0)
        return;
    const int g = std::clamp(event.getPosition().x, 0, span);
    mThumbX = static_cast<int>(static_cast<float>(g) -
                               static_cast<float>(ThumbWidth()) * static_cast<float>(g) / static_cast<float>(span));
    const float value = ValueAt(g);
    if (DeclarativeUI::IParameterController* controller = GetParamController(0))
    {
        if (mGestureOpen)
            controller->PerformEdit(value);
        else
            controller->SetNormalizedValue(value);
    }
    repaint();
}

void Ribbon::mouseUp(const juce::MouseEvent& /*event*/)
{
    mDragging = false;
    mPressed = false;
    mReturning = true;
    repaint();
    if (DeclarativeUI::IParameterController* controller = GetParamController(0))
    {
        if (mGestureOpen)
        {
            controller->PerformEdit(kRibbonCentre);
            controller->EndEdit();
        }
        else
        {
            controller->SetNormalizedValue(kRibbonCentre);
        }
    }
    mGestureOpen = false;
    startTimer(kHideDelayMs);
}
} // namespace Quilvane::JuceQuilvaneLib
