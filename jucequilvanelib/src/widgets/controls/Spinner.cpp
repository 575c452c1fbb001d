#include "widgets/controls/Spinner.h"

#include "DeclarativeUI/GuardedCall.h"
#include "DeclarativeUI/SignalType.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
Spinner::Spinner(const std::string& name, float period)
    : DrawnControl(name), mAngleStep(static_cast<float>(125.66370614359172 / (static_cast<double>(period) * 1000.0)))
{
    RegisterSlot("SetSpinning", DeclarativeUI::e_void_int,
                 DeclarativeUI::SlotFunction<void(int)>([this](int on) { SetSpinning(on != 0); }));
}

Spinner::~Spinner()
{
    stopTimer();
}

std::unique_ptr<DeclarativeUI::SmartComponent>
Spinner::CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const bool spinning = XMLUtils::GetBoolAttribute("spinning", element, style, shared, true);
    const auto* period = XMLUtils::FindAttributeWithFallback("period", element, style);
    XMLUtils::RequireAttribute(period, __FILE__, __LINE__, "period", name);
    auto spinner = std::make_unique<Spinner>(
        name, static_cast<float>(XMLUtils::GetDoubleConstant(std::string(period->value()), shared)));
    spinner->mSpinning = !spinning;
    spinner->SetSpinning(spinning);
    return spinner;
}

void Spinner::SetSpinning(bool on)
{
    mSpinning = on;
    if (!on)
    {
        stopTimer();
        TextDrawable& text = GetDrawable().GetTextPart();
        text.SetRotation(0.0f);
        text.SetRotationStyle(TextDrawable::Rotation::Center);
        return;
    }
    if (isVisible() && !isTimerRunning())
        startTimer(kTickMs);
}

void Spinner::Tick()
{
    TextDrawable& text = GetDrawable().GetTextPart();
    const float angle =
        static_cast<float>(std::fmod(static_cast<double>(text.GetRotation() + mAngleStep), 6.283185307179586));
    text.SetRotation(angle);
    text.SetRotationStyle(TextDrawable::Rotation::Center);
    repaint();
}

void Spinner::timerCallback()
{
    DeclarativeUI::RunGuarded("Spinner tick", [this] { Tick(); });
}

void Spinner::visibilityChanged()
{
    DrawnControl::visibilityChanged();
    if (mSpinning && isShowing())
        startTimer(kTickMs);
    else
        stopTimer();
}
} // namespace Quilvane::JuceQuilvaneLib
