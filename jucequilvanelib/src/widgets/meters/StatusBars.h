#pragma once
// Bars that show the progress of a long task, a value between 0 and 1, and
// optionally a status text: "statusbar" hosts the toolkit's progress bar
// while a task runs, "progressbar" paints a bar itself (a sweeping segment
// while the value is unknown, outside 0..1) with a percentage or status text,
// and "circularstatusbar" paints an arc growing clockwise from the top. Each
// has a parameter-bound variant that follows a float parameter as progress
// and, optionally, a data parameter as status, and finishes a while after the
// progress leaves 0..1.

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
class WidgetRegistry;
} // namespace DeclarativeUI

class IStatusBar : public DeclarativeUI::SmartComponent, public juce::MultiTimer
{
public:
    enum TimerId
    {
        kFinishTimer = 0,
        kPollTimer = 1
    };

    explicit IStatusBar(const std::string& name);

    /** Shows the value at `watched` (which must outlive the run) as a
        percentage or as the status text. */
    virtual void Start(const double* watched, bool showPercent, const std::string& status) = 0;
    virtual void Stop();
    virtual bool IsRunning() const = 0;
    void timerCallback(int timerId) override;

    /** Code callers (the progress popup): the progress clamped to 0..1, shown as a percentage. */
    void SetProgress(double progress);
    double GetProgress() const { return mProgress; }
    const std::string& GetStatus() const { return mStatus; }
    void SetCloseOnHide(bool close) { mCloseOnHide = close; }
    void SetColours(juce::Colour background, juce::Colour foreground);

    void LoadSpecificAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                                DeclarativeUI::SShared& shared) override;
    void paint(juce::Graphics& g) override;

protected:
    double mProgress = 0.0;
    std::string mStatus;
    bool mCloseOnHide = false;
    juce::Colour mBackground{0x00000000};
    juce::Colour mForeground{0x00FFFFFF};
    juce::Colour mTextColour{0xFFFFFFFF};
};

class StatusBar : public IStatusBar
{
public:
    using IStatusBar::IStatusBar;
    ~StatusBar() override;
    void Start(const double* watched, bool showPercent, const std::string& status) override;
    void Stop() override;
    bool IsRunning() const override { return mToolkitBar != nullptr; }
    juce::ProgressBar* GetToolkitBar() const { return mToolkitBar.get(); }

private:
    /** The toolkit's bar, drawn at the watched value itself rather than
        easing towards it, so that what it shows is the value now. */
    class ToolkitBar : public juce::ProgressBar
    {
    public:
        ToolkitBar(double& base, const double* watched, bool showPercent)
            : juce::ProgressBar(base), mWatched(watched), mShowPercent(showPercent)
        {
        }
        void paint(juce::Graphics& g) override;
        void SetText(const std::string& text) { mText = text; }

    private:
        const double* mWatched;
        bool mShowPercent;
        std::string mText;
    };

    void RemoveToolkitBar();
    std::unique_ptr<ToolkitBar> mToolkitBar;
    const double* mWatched = nullptr;
};

class IPollingStatusBar : public IStatusBar
{
public:
    static constexpr int kPollMs = 100;

    using IStatusBar::IStatusBar;
    void Start(const double* watched, bool showPercent, const std::string& status) override;
    void Stop() override;
    bool IsRunning() const override { return mRunning; }
    void timerCallback(int timerId) override;
    void visibilityChanged() override;

    void SetConcatenate(bool concatenate) { mConcatenate = concatenate; }
    /** The value shown (the last one read). */
    double GetShownValue() const { return mLastValue; }

protected:
    static bool IsIndeterminate(double value) { return value < 0.0 || value > 1.0; }
    void UpdateText(double value);

    const double* mWatched = nullptr;
    double mLastValue = 0.0;
    bool mRunning = false;
    bool mShowPercent = false;
    bool mConcatenate = false;
};

class ProgressBar : public IPollingStatusBar
{
public:
    using IPollingStatusBar::IPollingStatusBar;
    void SetFullHide(bool hide) { mFullHide = hide; }
    void paint(juce::Graphics& g) override;
    /** The filled span (x0, x1) at a width, for a known value, or of the
        sweep at a time within its 2 s period. */
    static std::pair<float, float> Span(double value, float width, int millisecondsInPeriod);

private:
    bool mFullHide = false;
};

class CircularStatusBar : public IPollingStatusBar
{
public:
    CircularStatusBar(const std::string& name, float radius = 0.0f, float thickness = 1.0f);
    void paint(juce::Graphics& g) override;

private:
    float mRadius;
    float mThickness;
};

/** A bar bound to its progress parameter (float) and optional status parameter (data). */
template <class T>
class StatusBarControlled : public T, public DeclarativeUI::IViewControlled
{
public:
    template <class... Extra>
    StatusBarControlled(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                        const std::vector<unsigned>& paramIds, int timeToHideMs, Extra... extra);
    void UpdateViewFromModel(int index) override;

private:
    int mProgressIndex = 0;
    int mStatusIndex = -1;
    int mTimeToHideMs;
};

/** Registers "statusbar", "progressbar" and "circularstatusbar". */
void RegisterStatusBars(DeclarativeUI::WidgetRegistry& registry);
} // namespace Quilvane::JuceQuilvaneLib
