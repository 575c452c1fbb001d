#include "widgets/controls/Led.h"

#include "DeclarativeUI/GuardedCall.h"
#include "DeclarativeUI/SignalType.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
const char* const kImageKey = "image";
}

Led::Led(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
         const std::vector<unsigned>& paramIds)
    : DrawnControl(name), IViewControlled(generator, paramIds, this, 0)
{
}

Led::~Led() = default;

std::unique_ptr<DeclarativeUI::SmartComponent>
Led::CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    const std::vector<unsigned> ids = FirstParamId(element, name, shared, "Led");
    // The image is read from the element itself, without style fallback.
    const std::string image = XMLUtils::GetExpandedAttribute(element, kImageKey, shared, "", nullptr);
    auto led = std::make_unique<Led>(name, ids.empty() ? nullptr : shared.mParamGenerator, ids);
    if (!image.empty() && !led->GetImages().SetImageAttribute(kImageKey, image))
        throw CException("Can't find image " + image + " for Led " + name, "Create", __LINE__);
    return led;
}

bool Led::RegisterSignalImpl(const std::string& name)
{
    if (name != "ParameterValueChanged")
        return DrawnControl::RegisterSignalImpl(name);
    if (!mValueChanged)
        mValueChanged = std::make_unique<DeclarativeUI::SignalOf<void(double)>>();
    RegisterSignal(name, DeclarativeUI::e_void_double, mValueChanged.get());
    return true;
}

void Led::UpdateViewFromModel(int /*index*/)
{
    DeclarativeUI::RunGuarded("Led parameter change", [this] {
        mHasValue = true;
        repaint();
        float value = 0.0f;
        if (mValueChanged && ReadBoundValue(*this, value))
            (*mValueChanged)(static_cast<double>(value));
    });
}

juce::uint8 Led::InnerAlpha(float value)
{
    if (!(value > 0.0f))
        return 0;
    if (value >= 1.0f)
        return 255;
    // Nearest, ties to even.
    return static_cast<juce::uint8>(std::nearbyint(value * 255.0f));
}

void Led::PaintBackground(juce::Graphics& g)
{
    if (!mHasValue)
        return;
    float value = 0.0f;
    if (!ReadBoundValue(*this, value))
        return;
    const auto w = static_cast<float>(getWidth());
    const auto h = static_cast<float>(getHeight());
    if (!GetImages().HasImage(kImageKey))
    {
        g.setColour(GetDrawable().GetBackground().GetColour());
        g.fillEllipse(0.0f, 0.0f, w, h);
        g.setColour(GetDrawable().GetForeground().GetColour().withAlpha(InnerAlpha(value)));
        g.fillEllipse(0.15f * w, 0.15f * w, 0.7f * w, h - 0.3f * w);
        return;
    }
    SmartComponent::PaintBackground(g);
    const juce::Image image = GetImages().GetKeyImage(kImageKey);
    g.setOpacity(std::min(value, 1.0f));
    g.drawImage(image, 0, 0, getWidth(), getHeight(), 0, 0, image.getWidth(), image.getHeight());
}
} // namespace Quilvane::JuceQuilvaneLib
