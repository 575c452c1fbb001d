#pragma once
// The first-generation curve editor: a panel of handles, one child component
// per point, kept in ascending x order. A left click on the empty area adds a
// handle centred on the click, a right or Control click on an inner handle
// removes it, a drag moves a handle between its neighbours. The curve joins
// the handle centres (optionally leaving a gap around each) and the area
// under it is filled with a fading gradient.

#include "DeclarativeUI/SmartComponent.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <deque>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class DeprecatedBasicCurveEditor : public DeclarativeUI::SmartComponent
{
public:
    class DeprecatedBasicPoint : public DeclarativeUI::SmartComponent
    {
    public:
        DeprecatedBasicPoint(const std::string& name, DeprecatedBasicCurveEditor* owner, int index);
        void mouseEnter(const juce::MouseEvent& e) override;
        void mouseExit(const juce::MouseEvent& e) override;
        void mouseDown(const juce::MouseEvent& e) override;
        void mouseDrag(const juce::MouseEvent& e) override;
        void mouseUp(const juce::MouseEvent& e) override;
        void PaintBackground(juce::Graphics& g) override;

        juce::Point<int> dragStart;
        bool pressed = false;
        DeprecatedBasicCurveEditor* owner;
        int index;
    };

    struct Options
    {
        bool seqxaxisconstraint = false;
        bool firstxaxisfixed = false;
        bool lastxaxisfixed = false;
        int gapSize = 0;
    };
    /** The flags and gap of the element: a flag is on only for the number 1. */
    static Options ReadOptions(const rapidxml::xml_node<>* element);

    DeprecatedBasicCurveEditor(const std::string& name, Options options);
    ~DeprecatedBasicCurveEditor() override;

    void mouseDown(const juce::MouseEvent& e) override;
    void UpdateAfterChildrenLoading() override;
    void PaintBackground(juce::Graphics& g) override;
    void LayoutChildren() override;

    virtual void MovePoint(int index, juce::Point<int> position);
    virtual void PointMouseDown(int index, const juce::MouseEvent& event);
    virtual void PointMouseUp(int /*index*/) {}
    virtual void AddPoint(float x, float y);
    virtual void RemovePoint(int index);
    virtual void UpdateCurve();
    virtual void ResetPoints();
    /** Moves handle `index` to (x, y) within its neighbours and the panel. */
    void ConstrainPoint(int index, int x, int y);
    /** Runs ConstrainPoint for every handle at its current position. */
    void ConstrainAll();
    /** The handle edge at the current height. */
    int ScaledPointSize() const;
    int PointCount() const { return static_cast<int>(points.size()); }
    const juce::Path& GetCurvePath() const { return curvePath; }

    bool seqxaxisconstraint;
    bool firstxaxisfixed;
    bool lastxaxisfixed;
    juce::Path curvePath;
    juce::Path fillPath;
    int referenceHeight = 0;
    int pointSize = 40;
    juce::Rectangle<int> referenceBounds;
    int gapSize;
    bool curveModified = true;
    std::deque<DeprecatedBasicPoint*> points;
    int maxPoints = 32;

protected:
    void DeleteAllPoints();
    void Renumber();
};
} // namespace Quilvane::JuceQuilvaneLib
