#pragma once
// "syncedtimeruler": the time ruler with a musical grid instead of a time
// scale. Its maximum counts the steps of a pattern; bars, beats and
// subdivisions are drawn as lines and labelled bar.beat.step (3.2.4: bar 3,
// beat 2, fourth step), each level only while the width leaves room for it.
// Zoom, scroll, mouse, wheel, signals and slots are the time ruler's.
//  - SyncedTimeRuler: a fixed resolution (steps per bar) from the XML;
//  - SyncedTimeRulerControlled: the resolution follows a parameter of seven
//    steps (32, 24, 16, 12, 8, 6, 4 steps per bar);
//  - SyncableTimeRuler: bound to a list of parameters, the first of which
//    switches between this grid (any step but the first) and the time scale.

#include "DeclarativeUI/IViewControlled.h"
#include "widgets/rulers/TimeRuler.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class WidgetRegistry;
}

class SyncedTimeRuler : public TimeRuler
{
public:
    static constexpr int kLevels = 5;

    SyncedTimeRuler(const std::string& name, int rulerHeight, float defaultZoom, int length, int resolution);

    /** Creation function of "syncedtimeruler": one of the three rulers; throws CException. */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    /** The grid level of a step: 0 bar, 1 beat, 2 to 4 ever finer subdivisions. */
    int StepLevel(int step) const;
    /** The label of a step ("3.2.4"); empty for steps that carry none. */
    std::string LabelText(int step) const;
    /** Recomputes which levels are labelled and drawn for the current width. */
    void UpdateLevels();

    void paint(juce::Graphics& g) override;
    void LayoutChildren() override;

    int GetResolution() const { return mResolution; }
    int GetLength() const { return mLength; }
    const std::array<bool, kLevels>& GetLabelLevels() const { return mLabelLevels; }
    const std::array<bool, kLevels>& GetLineLevels() const { return mLineLevels; }

protected:
    void PaintGrid(juce::Graphics& g);

    int mResolution;
    int mLength;
    std::array<bool, kLevels> mLabelLevels{};
    std::array<bool, kLevels> mLineLevels{};

private:
    /** The widths of "XX.X" and "X.X.X" in the ruler's font. */
    std::pair<int, int> LabelWidths() const;
    /** The steps of the two finest levels' count: n for 12 and 16, n / 2 for 24 and 32. */
    int FineSteps(int n) const;
};

/** The grid whose resolution a parameter chooses. */
class SyncedTimeRulerControlled : public SyncedTimeRuler, public DeclarativeUI::IViewControlled
{
public:
    SyncedTimeRulerControlled(const std::string& name, int rulerHeight, float defaultZoom, int length,
                              DeclarativeUI::IParameterControllerGenerator* generator, unsigned paramId);

    void UpdateViewFromModel(int index) override;
};

/** The ruler whose first parameter switches between grid and time scale. */
class SyncableTimeRuler : public SyncedTimeRuler, public DeclarativeUI::IViewControlled
{
public:
    SyncableTimeRuler(const std::string& name, int rulerHeight, float defaultZoom, int length, int resolution,
                      DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<unsigned>& paramIds);

    void UpdateViewFromModel(int index) override;
    void paint(juce::Graphics& g) override;

    bool IsSynced() const { return mSynced; }

private:
    bool mSynced = false;
};

/** Registers "syncedtimeruler". */
void RegisterSyncedTimeRuler(DeclarativeUI::WidgetRegistry& registry);
} // namespace Quilvane::JuceQuilvaneLib
