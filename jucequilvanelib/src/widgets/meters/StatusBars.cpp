#include "widgets/meters/StatusBars.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "DeclarativeUI/WidgetFactory.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
using Node = rapidxml::xml_node<>;
constexpr float kTwoPi = 6.28318530717958647692f;
} // namespace

// ---------------------------------------------------------------- IStatusBar

IStatusBar::IStatusBar(const std::string& name) : SmartComponent(name)
{
    using namespace DeclarativeUI;
    RegisterSlot("SetProgress", e_void_double, SlotFunction<void(double)>([this](double value) {
                     mProgress = value;
                     Start(&mProgress, true, "");
                 }));
}

void IStatusBar::Stop()
{
    stopTimer(kFinishTimer);
}

void IStatusBar::timerCallback(int timerId)
{
    if (timerId == kFinishTimer)
        Stop();
}

void IStatusBar::SetProgress(double progress)
{
    mProgress = std::clamp(progress, 0.0, 1.0);
    Start(&mProgress, true, "");
    repaint();
}

void IStatusBar::SetColours(juce::Colour background, juce::Colour foreground)
{
    mBackground = background;
    mForeground = foreground;
}

void IStatusBar::LoadSpecificAttributes(const Node* element, const Node* style, DeclarativeUI::SShared& shared)
{
    if (auto colour = AColour::FindColourAttribute("bg-color", element, style, shared))
        mBackground = *colour;
    if (auto colour = AColour::FindColourAttribute("fg-color", element, style, shared))
        mForeground = *colour;
    if (auto colour = AColour::FindColourAttribute("text-color", element, style, shared))
        mTextColour = *colour;
}

void IStatusBar::paint(juce::Graphics& g)
{
    SmartComponent::paint(g);
    g.fillAll(mBackground);
}

// ---------------------------------------------------------------- StatusBar

StatusBar::~StatusBar()
{
    RemoveToolkitBar();
}

void StatusBar::RemoveToolkitBar()
{
    if (mToolkitBar == nullptr)
        return;
    removeChildComponent(mToolkitBar.get());
    mToolkitBar.reset();
}

void StatusBar::Start(const double* watched, bool showPercent, const std::string& status)
{
    if (mToolkitBar != nullptr)
    {
        stopTimer(kFinishTimer);
        RemoveToolkitBar();
    }
    mWatched = watched;
    mStatus = status;
    // The toolkit's bar follows the double it is given: this bar's own progress.
    mToolkitBar = std::make_unique<ToolkitBar>(mProgress, mWatched != nullptr ? mWatched : &mProgress, showPercent);
    if (mForeground != juce::Colour(0x00FFFFFFu))
        mToolkitBar->setColour(juce::ProgressBar::foregroundColourId, mForeground);
    if (!showPercent)
    {
        mToolkitBar->setTextToDisplay(status);
        mToolkitBar->SetText(status);
    }
    mToolkitBar->setBounds(0, 1, std::max(0, getWidth() - 1), std::max(0, getHeight() - 2));
    addAndMakeVisible(*mToolkitBar, -1);
}

void StatusBar::ToolkitBar::paint(juce::Graphics& g)
{
    const double value = *mWatched;
    const bool known = value >= 0.0 && value <= 1.0;
    const juce::String text =
        mShowPercent ? (known ? juce::String(std::lround(value * 100.0)) + "%" : juce::String()) : juce::String(mText);
    getLookAndFeel().drawProgressBar(g, *this, getWidth(), getHeight(), known ? value : -1.0, text);
}

void StatusBar::Stop()
{
    IStatusBar::Stop();
    RemoveToolkitBar();
    if (mCloseOnHide)
        setVisible(false);
}

// ---------------------------------------------------------------- IPollingStatusBar

void IPollingStatusBar::UpdateText(double value)
{
    if (!mShowPercent)
    {
        SetText(mStatus);
        return;
    }
    const std::string prefix = mConcatenate && !mStatus.empty() ? mStatus + ": " : std::string();
    if (IsIndeterminate(value))
        SetText(prefix);
    else
        SetText(prefix + std::to_string(std::lround(value * 100.0)) + "%");
}

void IPollingStatusBar::Start(const double* watched, bool showPercent, const std::string& status)
{
    stopTimer(kFinishTimer);
    stopTimer(kPollTimer);
    mWatched = watched;
    mRunning = true;
    mLastValue = watched != nullptr ? *watched : 0.0;
    mShowPercent = showPercent;
    mStatus = status;
    UpdateText(mLastValue);
    if (!isVisible())
        return;
    if (watched != &mProgress || IsIndeterminate(mLastValue))
        startTimer(kPollTimer, kPollMs);
    repaint();
}

void IPollingStatusBar::timerCallback(int timerId)
{
    if (timerId == kFinishTimer)
    {
        Stop();
        return;
    }
    if (timerId != kPollTimer)
        return;
    if (mWatched != nullptr && *mWatched != mLastValue)
    {
        mLastValue = *mWatched;
        if (mShowPercent && !IsIndeterminate(mLastValue))
            UpdateText(mLastValue);
        repaint();
    }
    else if (IsIndeterminate(mLastValue))
        repaint();
}

void IPollingStatusBar::Stop()
{
    stopTimer(kFinishTimer);
    mRunning = false;
    mProgress = 0.0;
    stopTimer(kPollTimer);
    if (mCloseOnHide)
        setVisible(false);
}

void IPollingStatusBar::visibilityChanged()
{
    IStatusBar::visibilityChanged();
    if (isVisible() && mRunning)
        startTimer(kPollTimer, kPollMs);
    else
        stopTimer(kPollTimer);
}

// ---------------------------------------------------------------- ProgressBar

std::pair<float, float> ProgressBar::Span(double value, float width, int millisecondsInPeriod)
{
    if (!IsIndeterminate(value))
        return {0.0f, std::min(width * static_cast<float>(value), width)};
    const float t = 0.0007f * static_cast<float>(millisecondsInPeriod);
    return {std::max(0.0f, (t - 0.4f) * width), std::min(t * width, width)};
}

void ProgressBar::paint(juce::Graphics& g)
{
    if (mFullHide && !mRunning)
        return;
    IStatusBar::paint(g);
    if (mWatched == nullptr || !mRunning)
        return;
    const auto width = static_cast<float>(getWidth());
    const int period = static_cast<int>(juce::Time::currentTimeMillis() % 2000);
    const auto [x0, x1] = Span(*mWatched, width, period);
    g.setColour(mForeground);
    g.fillRect(juce::Rectangle<float>(x0, 0.0f, std::max(0.0f, x1 - x0), static_cast<float>(getHeight())));
    g.setColour(mTextColour);
    g.drawText(GetText(), getLocalBounds(), juce::Justification::centred);
}

// ---------------------------------------------------------------- CircularStatusBar

CircularStatusBar::CircularStatusBar(const std::string& name, float radius, float thickness)
    : IPollingStatusBar(name), mRadius(radius), mThickness(thickness)
{
}

void CircularStatusBar::paint(juce::Graphics& g)
{
    IStatusBar::paint(g);
    if (mWatched == nullptr || !mRunning)
        return;
    const double value = *mWatched;
    if (IsIndeterminate(value))
    {
        g.setColour(mTextColour);
        g.drawText(GetText(), getLocalBounds(), juce::Justification::centred);
        return;
    }
    const float scale = GetRenderScale();
    juce::Path arc;
    arc.addCentredArc(static_cast<float>(getWidth()) / 2.0f, static_cast<float>(getHeight()) / 2.0f, mRadius * scale,
                      mRadius * scale, 0.0f, 0.0f, static_cast<float>(value) * kTwoPi, true);
    g.setColour(mForeground);
    g.strokePath(arc,
                 juce::PathStrokeType(mThickness * scale, juce::PathStrokeType::mitered, juce::PathStrokeType::butt));
}

// ---------------------------------------------------------------- StatusBarControlled

template <class T>
template <class... Extra>
StatusBarControlled<T>::StatusBarControlled(const std::string& name,
                                            DeclarativeUI::IParameterControllerGenerator* generator,
                                            const std::vector<unsigned>& paramIds, int timeToHideMs, Extra... extra)
    : T(name, extra...), IViewControlled(generator, paramIds, this, 0), mTimeToHideMs(timeToHideMs)
{
    const DeclarativeUI::IParameterController* progress = GetParamController(0);
    if (progress != nullptr && progress->IsData())
        QUILVANE_THROW("StatusBar first param should be a float (Progress)");
    if (paramIds.size() == 2)
    {
        const DeclarativeUI::IParameterController* status = GetParamController(1);
        if (status != nullptr && !status->IsData())
            QUILVANE_THROW("StatusBar first param should be data (Status)");
        mStatusIndex = 1;
    }
}

template <class T>
void StatusBarControlled<T>::UpdateViewFromModel(int index)
{
    if (index == mProgressIndex)
    {
        if (const auto* controller = GetParamController(0))
            this->mProgress = static_cast<double>(controller->GetNormalizedValue());
    }
    else if (index == mStatusIndex)
    {
        if (const auto* controller = GetParamController(1))
            this->mStatus = controller->GetValueText();
    }
    if (!this->isVisible())
        return;
    const double p = this->mProgress;
    bool finish = false;
    if (p > 0.0 && p < 1.0)
        T::Start(&this->mProgress, true, this->mStatus);
    else if (!this->mStatus.empty())
    {
        T::Start(&this->mProgress, false, this->mStatus);
        finish = p >= 1.0;
    }
    else
        finish = true;
    if (finish && !this->isTimerRunning(IStatusBar::kFinishTimer))
    {
        this->repaint();
        this->startTimer(IStatusBar::kFinishTimer, std::max(1, mTimeToHideMs));
    }
    this->repaint();
}

template class StatusBarControlled<StatusBar>;
template class StatusBarControlled<ProgressBar>;
template class StatusBarControlled<CircularStatusBar>;

// ---------------------------------------------------------------- creators

namespace
{
template <class T, class... Extra>
std::unique_ptr<DeclarativeUI::SmartComponent> MakeBar(const Node* element, const std::string& name,
                                                       DeclarativeUI::SShared& shared, Extra... extra)
{
    const std::vector<unsigned> ids = DeclarativeUI::AddMultipleParameterNodes(element, "param", shared);
    if (ids.empty())
        return std::make_unique<T>(name, extra...);
    const Node* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const int timeToHide = XMLUtils::GetIntAttributeMax("time-to-hide", element, style, shared, 1000, 2147483647);
    auto bar = std::make_unique<StatusBarControlled<T>>(name, shared.mParamGenerator, ids, timeToHide, extra...);
    bar->SetCloseOnHide(XMLUtils::GetBoolAttribute("close-on-hide", element, style, shared, false));
    return bar;
}

std::unique_ptr<DeclarativeUI::SmartComponent> CreateStatusBar(const Node* element, const std::string& name,
                                                               DeclarativeUI::SShared& shared)
{
    return MakeBar<StatusBar>(element, name, shared);
}

std::unique_ptr<DeclarativeUI::SmartComponent> CreateProgressBar(const Node* element, const std::string& name,
                                                                 DeclarativeUI::SShared& shared)
{
    auto bar = MakeBar<ProgressBar>(element, name, shared);
    auto& progress = dynamic_cast<ProgressBar&>(*bar);
    progress.SetFullHide(XMLUtils::GetBoolAttribute("full-hide", element, nullptr, shared, false));
    progress.SetConcatenate(
        XMLUtils::GetBoolAttribute("concatenate-percent-and-status", element, nullptr, shared, false));
    return bar;
}

std::unique_ptr<DeclarativeUI::SmartComponent> CreateCircularStatusBar(const Node* element, const std::string& name,
                                                                       DeclarativeUI::SShared& shared)
{
    const Node* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    for (const char* required : {"radius", "thickness"})
        if (XMLUtils::FindAttributeWithFallback(required, element, style) == nullptr)
            QUILVANE_THROW(std::string("Attribute (") + required + ") required not defined");
    const auto radius =
        static_cast<float>(XMLUtils::GetDoubleAttributeMax("radius", element, style, shared, 0.0, FLT_MAX));
    const auto thickness =
        static_cast<float>(XMLUtils::GetDoubleAttributeMax("thickness", element, style, shared, 1.0, FLT_MAX));
    return MakeBar<CircularStatusBar>(element, name, shared, radius, thickness);
}
} // namespace

void RegisterStatusBars(DeclarativeUI::WidgetRegistry& registry)
{
    using DeclarativeUI::WidgetRegistry;
    registry.Register("statusbar", {WidgetRegistry::Adapt(&CreateStatusBar)});
    registry.Register("progressbar", {WidgetRegistry::Adapt(&CreateProgressBar)});
    registry.Register("circularstatusbar", {WidgetRegistry::Adapt(&CreateCircularStatusBar)});
}
} // namespace Quilvane::JuceQuilvaneLib
