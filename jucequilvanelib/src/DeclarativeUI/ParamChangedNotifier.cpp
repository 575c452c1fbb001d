#include "DeclarativeUI/ParamChangedNotifier.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "Utils/SShared.h"
#include "DeclarativeUI/UIBuilder.h"
#include "Utils/XMLUtils.h"

#include <cmath>
#include <limits>

namespace Quilvane::JuceQuilvaneLib
{
using namespace DeclarativeUI;

ParamChangedNotifier::ParamChangedNotifier(const std::string& name, IParameterControllerGenerator* generator,
                                           const std::vector<unsigned>& paramIds, int intervalMs)
    : IViewControlled(generator, paramIds, nullptr, 0), ISmartComponentListener(name), mInterval(intervalMs)
{
    RegisterSignal("oneParamChanged", e_void_void, &mOneParamChanged);
}

ParamChangedNotifier::~ParamChangedNotifier()
{
    stopTimer();
}

void ParamChangedNotifier::UpdateViewFromModel(int /*index*/)
{
    if (!mNotified)
        mOneParamChanged();
    mNotified = true;
    stopTimer();
    startTimer(mInterval);
}

void ParamChangedNotifier::timerCallback()
{
    // The timer keeps running; the next change restarts it.
    mNotified = false;
}

int TruncateInterval(double milliseconds)
{
    if (std::isnan(milliseconds))
        return 0;
    constexpr double kLowest = static_cast<double>(std::numeric_limits<int>::min());
    constexpr double kHighest = static_cast<double>(std::numeric_limits<int>::max());
    if (milliseconds <= kLowest)
        return std::numeric_limits<int>::min();
    if (milliseconds >= kHighest)
        return std::numeric_limits<int>::max();
    return static_cast<int>(milliseconds);
}

ISmartComponentListener* CreateParamChangedNotifier(const rapidxml::xml_node<>* element, const std::string& name,
                                                    SShared& shared)
{
    const std::vector<unsigned> ids = AddMultipleParameterNodes(element, "param", shared);
    auto* builder = dynamic_cast<UIBuilder*>(shared.mParamGenerator);
    const rapidxml::xml_node<>* style = builder != nullptr ? builder->Styles().GetPredefinedStyle(element) : nullptr;
    const double interval =
        XMLUtils::GetDoubleAttributeMax("timer-interval", element, style, shared,
                                        ParamChangedNotifier::kDefaultInterval, std::numeric_limits<double>::max());
    return new ParamChangedNotifier(name, shared.mParamGenerator, ids, TruncateInterval(interval));
}
} // namespace Quilvane::JuceQuilvaneLib
