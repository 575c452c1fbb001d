#include "widgets/cables/VoiceModulator.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"

#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
VoiceModulator::VoiceModulator(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                               const std::vector<unsigned>& paramIds, bool multiParameter, juce::Colour active)
    : SmartComponent(name), IViewControlled(generator, paramIds, this, 0), mActive(active),
      mOffset(multiParameter && !paramIds.empty() ? static_cast<std::int64_t>(paramIds.front()) : 0),
      mMulti(multiParameter)
{
}

VoiceModulator::~VoiceModulator()
{
    stopTimer();
}

std::unique_ptr<DeclarativeUI::SmartComponent> VoiceModulator::CreateFromXML(const rapidxml::xml_node<>* element,
                                                                             const std::string& name,
                                                                             DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param");
    const bool multi = !declared.mParamIds.empty();
    std::vector<unsigned> ids;
    if (multi)
        for (const int id : declared.mParamIds)
            ids.push_back(static_cast<unsigned>(id));
    else if (declared.mMainParamId != DeclarativeUI::kNoParamId)
        ids.push_back(static_cast<unsigned>(declared.mMainParamId));
    const auto* colour = element->first_attribute("active-color");
    return std::make_unique<VoiceModulator>(name, shared.mParamGenerator, ids, multi,
                                            colour != nullptr ? AColour::GetColourFromAttribute(colour, shared)
                                                              : juce::Colour());
}

void VoiceModulator::UpdateAfterChildrenLoading()
{
    mLit.assign(GetChildEntries().size(), false);
}

DeclarativeUI::SmartComponent* VoiceModulator::Indicator(std::size_t indicator) const
{
    const auto& entries = GetChildEntries();
    return indicator < entries.size() ? dynamic_cast<DeclarativeUI::SmartComponent*>(entries[indicator].mComponent)
                                      : nullptr;
}

void VoiceModulator::RestartCountdown()
{
    stopTimer();
    startTimer(kLitMs);
}

void VoiceModulator::Light(std::size_t indicator)
{
    stopTimer();
    if (DeclarativeUI::SmartComponent* lit = Indicator(indicator))
    {
        mSaved = lit->GetBackground().GetColour();
        lit->GetBackground().SetColour(mActive);
        lit->repaint();
    }
    repaint();
    mLit[indicator] = true;
    mLastLit = indicator;
    startTimer(kLitMs);
}

void VoiceModulator::SwitchOff(std::size_t indicator)
{
    mLit[indicator] = false;
    if (DeclarativeUI::SmartComponent* lit = Indicator(indicator))
    {
        lit->GetBackground().SetColour(mSaved);
        lit->repaint();
    }
}

void VoiceModulator::SwitchOffAll()
{
    stopTimer();
    for (std::size_t i = 0; i < mLit.size(); ++i)
        if (mLit[i])
            SwitchOff(i);
}

void VoiceModulator::UpdateViewFromModel(int index)
{
    // Notifications before the row exists, or while it is hidden, light nothing.
    const DeclarativeUI::IParameterController* controller =
        index >= 0 ? GetParamController(static_cast<std::size_t>(index)) : nullptr;
    if (mLit.empty() || controller == nullptr || !isShowing())
        return;
    const float v = controller->GetNormalizedValue();
    const auto n = static_cast<std::int64_t>(mLit.size());
    if (mMulti)
    {
        // An id outside the row's ids addresses no indicator.
        const std::int64_t a = static_cast<std::int64_t>(GetParamIdFromIdx(static_cast<std::size_t>(index))) - mOffset;
        if (a < 0 || a >= n)
            return;
        const auto i = static_cast<std::size_t>(a);
        if (v == 1.0f && !mLit[i])
            Light(i);
        else if (i == mLastLit)
            RestartCountdown();
        else if (mLit[i])
            SwitchOff(i);
        return;
    }
    const double f = static_cast<double>(v * static_cast<float>(n - 1));
    const auto g = static_cast<std::int64_t>(f < 0.0 ? f - 0.5 : f + 0.5);
    for (std::size_t i = 0; i < mLit.size(); ++i)
        if (mLit[i])
            SwitchOff(i);
    if (g >= 0 && g < n)
        Light(static_cast<std::size_t>(g));
}
} // namespace Quilvane::JuceQuilvaneLib
