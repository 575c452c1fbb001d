#pragma once
// A polyline of draggable points, ordered by x: a left click on the empty
// area adds a point there and drags it at once, a drag moves a point between
// its neighbours, a right or Control click removes an inner point. The line
// through the centres is drawn with a glow and the area under it filled with
// a fading gradient. The plain editor keeps its points to itself.

#include "DeclarativeUI/SmartComponent.h"
#include "widgets/painting/PaintCache.h"
#include "widgets/pointers/DraggablePoint.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class SShared;
}

class BasicCurveEditor : public DeclarativeUI::SmartComponent, public DraggablePoint::Owner
{
public:
    struct SOptions
    {
        bool mFirstXAxisFixed = false;
        bool mLastXAxisFixed = false;
        int mGapSize = 0;
        /** "firstxaxisfixed" and "lastxaxisfixed" (on only for 1) and "gap-size". */
        static SOptions Read(const rapidxml::xml_node<>* element);
    };

    BasicCurveEditor(const std::string& name, const SOptions& options);
    ~BasicCurveEditor() override;

    /** The widget factory's creator for "basiccurveeditor". */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    void OnPointDragged(DraggablePoint* point, int index, juce::Point<int> position,
                        const juce::MouseEvent& event) override;
    void OnPointPressed(DraggablePoint* point, int index, juce::Point<int> position,
                        const juce::MouseEvent& event) override;
    /** Creates a point centred at (x, y) in the editor; returns its index. */
    virtual int InsertPoint(float x, float y);
    /** Removes an inner point (the first and the last stay). */
    virtual void RemovePoint(int index);
    /** Both paths from the point centres, then a repaint. */
    virtual void RebuildPaths();
    /** Deletes every point and creates the two default ones. */
    virtual void ResetPoints();
    /** Places the point centred at (x, y), kept between its neighbours and
        inside the editor; nothing for an index past the last point. */
    void MovePoint(int index, int x, int y);
    /** MovePoint of every point at its own centre. */
    void MoveAllPoints();

    int PointCount() const { return static_cast<int>(mPoints.size()); }
    DraggablePoint& GetPoint(int index) { return *mPoints[static_cast<std::size_t>(index)]; }
    /** The centre of a point in the editor (its bounds' x + width / 2, y + width / 2). */
    juce::Point<int> Centre(int index) const;
    const juce::Path& GetCurvePath() const { return mCurvePath; }
    /** The point side for the current height. */
    int ScaledPointSize() const;

    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    void PaintBackground(juce::Graphics& g) override;
    void mouseDown(const juce::MouseEvent& event) override;
    void mouseDrag(const juce::MouseEvent& event) override;
    void mouseUp(const juce::MouseEvent& event) override;

protected:
    /** Deletes every point. */
    void ClearPoints();
    /** Points a click may create. */
    int mMaxPoints = 32;
    int mDesignHeight = 0;
    int mPointSize = 0;

private:
    void Renumber();
    void Centre(DraggablePoint& point, juce::Point<float> centre);

    SOptions mOptions;
    juce::Path mCurvePath;
    juce::Path mFillPath;
    juce::Rectangle<int> mPreviousBounds;
    int mDraggedPoint = -1;
    std::deque<std::unique_ptr<DraggablePoint>> mPoints;
    std::vector<juce::Point<float>> mCentres;
    /** The line and the fill, drawn again only after the points change. */
    PaintCache mPaintCache;
    juce::Colour mPaintedColour;
};
} // namespace Quilvane::JuceQuilvaneLib
