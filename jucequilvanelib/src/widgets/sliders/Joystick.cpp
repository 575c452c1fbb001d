#include "widgets/sliders/Joystick.h"

#include "NumberText.h"
#include "widgets/common/PressHook.h"
#include "DeclarativeUI/ComponentColours.h"
#include "DeclarativeUI/GuardedCall.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/sliders/common/ISlider.h"
#include "widgets/sliders/common/SliderAttributeMaps.h"
#include "widgets/sliders/views/ImageSlider.h"

#include "CException.h"
#include "CLog.h"
#include "PotardMappingUtils.h"
#include "xml_tools.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace Quilvane::JuceQuilvaneLib
{
using DeclarativeUI::IParameterController;
using DeclarativeUI::RunGuarded;
using Node = rapidxml::xml_node<>;

Joystick::Joystick(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                   const std::vector<unsigned>& paramIds)
    : SmartComponent(name), IViewControlled(generator, paramIds, this, 0)
{
    if (const IParameterController* x = GetParamController(0))
    {
        mMappingX = x->GetMapping();
        mStartValueX = x->GetNormalizedValue();
    }
    if (const IParameterController* y = GetParamController(1))
    {
        mMappingY = y->GetMapping();
        mStartValueY = y->GetNormalizedValue();
    }
}

Joystick::~Joystick()
{
    EndGestures();
}

std::unique_ptr<DeclarativeUI::SmartComponent> Joystick::Create(const Node* element, const std::string& name,
                                                                DeclarativeUI::IMidiAssignmentLayout* midi,
                                                                DeclarativeUI::SShared& shared)
{
    const std::vector<unsigned> ids = ISlider::ReadParamIds(element, name, shared);
    if (ids.size() < 2)
        QUILVANE_THROW("Joystick " + name + " needs two parameters, X and Y");
    const Node* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const auto has = [&](const char* attribute) {
        return XMLUtils::FindAttributeWithFallback(attribute, element, style) != nullptr;
    };
    const std::string image = XMLUtils::GetExpandedAttribute(element, "image", shared, "", style);
    int frames = 0;
    if (!image.empty())
    {
        frames = ImageSlider::FrameCountFromName(image);
        if (frames == -1)
        {
            XMLUtils::RequireAttribute(XMLUtils::FindAttributeWithFallback("image-nb", element, style), __FILE__,
                                       __LINE__, "image-nb", name);
            frames = XMLUtils::GetIntAttributeMax("image-nb", element, style, shared, 0, INT_MAX);
        }
    }
    std::optional<MappingTools::PotardMapping> mapping;
    if (has("mapping") || has("mapping-min") || has("mapping-max"))
    {
        const auto* minimum = XMLUtils::FindAttributeWithFallback("mapping-min", element, style);
        XMLUtils::RequireAttribute(minimum, __FILE__, __LINE__, "mapping-min");
        const auto* maximum = XMLUtils::FindAttributeWithFallback("mapping-max", element, style);
        XMLUtils::RequireAttribute(maximum, __FILE__, __LINE__, "mapping-max");
        mapping = MappingTools::CreatePotardMappingFromText(
            XMLUtils::GetExpandedAttribute(element, "mapping", shared, "linear", style), -1,
            Quilvane::ParseFloat(minimum->value(), nullptr), Quilvane::ParseFloat(maximum->value(), nullptr));
    }
    const int precision = XMLUtils::GetIntAttributeMax("mapping-precision", element, style, shared, -1, INT_MAX);
    bool rotate = false;
    if (const auto* attribute = XMLUtils::FindAttributeWithFallback("rotate", element, style))
        rotate = xml_tools::ParseBool(attribute->value(), element->name(), "rotate");

    auto joystick = std::make_unique<Joystick>(name, shared.mParamGenerator, ids);
    joystick->mImageNb = frames;
    joystick->mRotate = rotate;
    joystick->mReactToMouseWhenDisabled =
        XMLUtils::GetBoolAttribute("react-to-mouse-when-disabled", element, style, shared, false);
    if (mapping)
        joystick->mMappingX = joystick->mMappingY = *mapping;
    if (precision != -1)
    {
        joystick->mMappingX.SetUserValues(precision, joystick->mMappingX.GetSecondUserValue());
        joystick->mMappingY.SetUserValues(precision, joystick->mMappingY.GetSecondUserValue());
    }
    if (!image.empty() && !joystick->GetImages().DefineImage("image", image))
        QUILVANE_THROW("Can't find image " + image + " for joystick " + name);
    joystick->InitMidiLearn(midi);
    joystick->UpdateViewFromModel(0);
    return joystick;
}

int Joystick::GetFrameForValues(float x, float y) const
{
    const int d = static_cast<int>(std::sqrt(static_cast<float>(std::max(mImageNb, 0))));
    if (d < 1)
        return 1;
    float column = x;
    float row = 1.0f - y;
    if (mRotate)
    {
        column = (x + y) / 2.0f;
        row = 0.5f + (y - x) / 2.0f;
    }
    const int c = std::clamp(static_cast<int>(column * static_cast<float>(d)), 0, d - 1);
    const int r = std::clamp(static_cast<int>(row * static_cast<float>(d)), 0, d - 1);
    return c + r * d + 1;
}

juce::Point<float> Joystick::TransformToParameters(juce::Point<float> offset) const
{
    // Offsets turn like points of the square, without the constant terms of
    // a point (a drag of no pixels moves nothing).
    if (mRotate)
        return {offset.x - offset.y, offset.x + offset.y};
    return {offset.x, -offset.y};
}

void Joystick::UpdateViewFromModel(int /*index*/)
{
    const IParameterController* x = GetParamController(0);
    const IParameterController* y = GetParamController(1);
    if (x == nullptr || y == nullptr)
        return;
    const int frame = GetFrameForValues(x->GetNormalizedValue(), y->GetNormalizedValue());
    if (frame >= 1 && frame != mImageFrame)
    {
        mImageFrame = frame;
        repaint();
    }
}

void Joystick::paint(juce::Graphics& g)
{
    RunGuarded("Joystick paint", [this, &g] {
        if (mImageNb <= 0)
            return;
        const juce::Image& frame = GetImages().GetImage("image", static_cast<std::uint32_t>(mImageFrame));
        if (!frame.isValid())
            return;
        const juce::Rectangle<float> bounds = getLocalBounds().toFloat();
        g.drawImage(frame, bounds);
        if (mMidiLearn.PaintLearnOverlay(g, -1))
            g.drawImage(frame, bounds, juce::RectanglePlacement::stretchToFit, true);
        const juce::Colour hover = DeclarativeUI::GetHoverColour(*this);
        if (isEnabled() && isMouseOver(false) && hover.getAlpha() != 0)
        {
            g.setColour(hover);
            g.drawImage(frame, bounds, juce::RectanglePlacement::stretchToFit, true);
        }
    });
}

void Joystick::InitMidiLearn(DeclarativeUI::IMidiAssignmentLayout* manager)
{
    mMidiLearn.Init(manager, this, *this, &mReactToMouseWhenDisabled);
}

void Joystick::Write(std::size_t entry, float value)
{
    IParameterController* controller = GetParamController(entry);
    if (controller == nullptr)
        return;
    if (mGestureOpen)
        controller->PerformEdit(value);
    else
        controller->SetNormalizedValue(value);
}

void Joystick::EndGestures()
{
    if (!mGestureOpen)
        return;
    mGestureOpen = false;
    RunGuarded("Joystick gesture", [this] {
        for (std::size_t entry : {0u, 1u})
            if (IParameterController* controller = GetParamController(entry))
                controller->EndEdit();
    });
}

void Joystick::mouseDown(const juce::MouseEvent& event)
{
    if (!PassesDisabledGate())
        return;
    bool learning = false;
    RunGuarded("Joystick mouse down", [this, &event, &learning] {
        IParameterController* x = GetParamController(0);
        IParameterController* y = GetParamController(1);
        if (x == nullptr || y == nullptr)
            return;
        EndGestures();
        x->BeginEdit();
        y->BeginEdit();
        mGestureOpen = true;
        OfferPress(event.mods.isShiftDown() ? y : x, event);
        learning = mMidiLearn.IsLearnActive(-1);
        if (learning)
            return;
        mStartValueX = x->GetNormalizedValue();
        mStartValueY = y->GetNormalizedValue();
    });
    if (!learning)
        SmartComponent::mouseDown(event);
}

void Joystick::mouseDrag(const juce::MouseEvent& event)
{
    if (!PassesDisabledGate() || mMidiLearn.IsLearnActive(-1))
        return;
    RunGuarded("Joystick mouse drag", [this, &event] {
        const float s = event.mods.isCtrlDown() || event.mods.isRightButtonDown() ? 4000.0f : 250.0f;
        const juce::Point<int> offset = event.getOffsetFromDragStart();
        const juce::Point<float> turned = TransformToParameters(offset.toFloat());
        const float vx = std::clamp(mStartValueX + turned.x / s, 0.0f, 1.0f);
        const float vy = std::clamp(mStartValueY + turned.y / s, 0.0f, 1.0f);
        Write(0, vx);
        Write(1, vy);
        CLog::LogParts("gui_event", CLog::kNotice, "Joystick::MouseDrag mGuiOldValueNormalizedX=", mStartValueX,
                       " - mParamFloatValue=", vx, "\n[LOG] ## sensitivity = ", s,
                       "\n[LOG] ## mouseDiffX = ", turned.x / s, "\n[LOG] ## offsetX = ", turned.x);
        CLog::LogParts("gui_event", CLog::kNotice, "Joystick::MouseDrag mGuiOldValueNormalizedY=", mStartValueY,
                       " - mParamFloatValue=", vy, "\n[LOG] ## sensitivity = ", s,
                       "\n[LOG] ## mouseDiffY = ", turned.y / s, "\n[LOG] ## offsetY = ", turned.y);
        UpdateViewFromModel(0);
    });
    SmartComponent::mouseDrag(event);
}

void Joystick::mouseUp(const juce::MouseEvent& event)
{
    // A joystick disabled during its press still closes the host's edits.
    EndGestures();
    if (!PassesDisabledGate())
        return;
    SmartComponent::mouseUp(event);
}

void Joystick::mouseDoubleClick(const juce::MouseEvent& event)
{
    if (mMidiLearn.IsLearnActive(-1))
        return;
    RunGuarded("Joystick double-click", [this, &event] {
        const IParameterController* x = GetParamController(0);
        const IParameterController* y = GetParamController(1);
        if (x == nullptr || y == nullptr || !x->IsResetAllowed() || !y->IsResetAllowed())
            return;
        const bool keep = event.mods.isCtrlDown();
        const float vx = keep ? x->GetNormalizedValue() : 0.5f;
        const float vy = keep ? y->GetNormalizedValue() : 0.5f;
        Write(0, vx);
        Write(1, vy);
        UpdateViewFromModel(0);
    });
}

std::string Joystick::GetValueText(int entry) const
{
    const bool isY = entry == 1;
    const MappingTools::PotardMapping& mapping = isY ? mMappingY : mMappingX;
    const IParameterController* controller = GetParamController(isY ? 1 : 0);
    const float value =
        entry >= 0 && entry <= 1 && controller != nullptr ? mapping.GetValue(controller->GetNormalizedValue()) : 0.0f;
    return FormatValue(value, mapping.GetFirstUserValue());
}

const DeclarativeUI::AttributesMap& Joystick::GetAttributesMap() const
{
    static const DeclarativeUI::AttributesMap map = [this] {
        using namespace SliderMaps;
        AttributesMap built = CopyOf(SmartComponent::GetAttributesMap(), "joystick");
        Field(built, "image-nb", &Joystick::mImageNb, 0, true);
        Field(built, "rotate", &Joystick::mRotate, false, true);
        return built;
    }();
    return map;
}
} // namespace Quilvane::JuceQuilvaneLib
