#include "widgets/curves/BasicCurveEditor.h"

#include "ALookAndFeel.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace Quilvane::JuceQuilvaneLib
{
BasicCurveEditor::SOptions BasicCurveEditor::SOptions::Read(const rapidxml::xml_node<>* element)
{
    const auto number = [element](const char* name) {
        const auto* attribute = element->first_attribute(name);
        return attribute != nullptr ? std::atoi(attribute->value()) : 0;
    };
    SOptions options;
    options.mFirstXAxisFixed = number("firstxaxisfixed") == 1;
    options.mLastXAxisFixed = number("lastxaxisfixed") == 1;
    options.mGapSize = number("gap-size");
    return options;
}

BasicCurveEditor::BasicCurveEditor(const std::string& name, const SOptions& options)
    : SmartComponent(name), mOptions(options)
{
    mCurvePath.setUsingNonZeroWinding(true);
    mFillPath.setUsingNonZeroWinding(true);
}

BasicCurveEditor::~BasicCurveEditor()
{
    ClearPoints();
}

std::unique_ptr<DeclarativeUI::SmartComponent>
BasicCurveEditor::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared&)
{
    return std::make_unique<BasicCurveEditor>(name, SOptions::Read(element));
}

juce::Point<int> BasicCurveEditor::Centre(int index) const
{
    const juce::Rectangle<int> b = mPoints[static_cast<std::size_t>(index)]->getBounds();
    return {b.getX() + b.getWidth() / 2, b.getY() + b.getWidth() / 2};
}

int BasicCurveEditor::ScaledPointSize() const
{
    return mDesignHeight > 0 ? getHeight() * mPointSize / mDesignHeight : mPointSize;
}

void BasicCurveEditor::Centre(DraggablePoint& point, juce::Point<float> centre)
{
    if (getWidth() > 0 && getHeight() > 0)
        point.mRelativePosition = {centre.x / static_cast<float>(getWidth()),
                                   centre.y / static_cast<float>(getHeight())};
    const int side = point.getWidth();
    point.setTopLeftPosition(static_cast<int>(centre.x - static_cast<float>(side) / 2.0f),
                             static_cast<int>(centre.y - static_cast<float>(side) / 2.0f));
}

void BasicCurveEditor::Renumber()
{
    for (std::size_t i = 0; i < mPoints.size(); ++i)
        mPoints[i]->mIndex = static_cast<std::int32_t>(i);
}

int BasicCurveEditor::InsertPoint(float x, float y)
{
    const int count = PointCount();
    auto point = std::make_unique<DraggablePoint>(getName().toStdString() + std::to_string(count), this, count,
                                                  juce::Point<int>(), 26);
    const int side = ScaledPointSize();
    point->setSize(side, side);
    Centre(*point, {x, y});
    for (const char* key : {"bg-image", "bg-image-hover"})
        if (GetImages().HasImage(key))
            point->GetImages().SetImageAttribute(key, GetImages().GetImagePath(key));
    point->setVisible(true);
    addAndMakeVisible(point.get());
    const auto at = std::find_if(mPoints.begin(), mPoints.end(), [x](const std::unique_ptr<DraggablePoint>& other) {
        const juce::Rectangle<int> b = other->getBounds();
        return b.getX() + b.getWidth() / 2 > static_cast<int>(x);
    });
    const auto index = static_cast<int>(at - mPoints.begin());
    mPoints.insert(at, std::move(point));
    Renumber();
    return index;
}

void BasicCurveEditor::RemovePoint(int index)
{
    if (index <= 0 || index >= PointCount() - 1)
        return;
    const auto at = mPoints.begin() + index;
    removeChildComponent(at->get());
    mPoints.erase(at);
    Renumber();
    RebuildPaths();
}

void BasicCurveEditor::MovePoint(int index, int x, int y)
{
    if (index < 0 || index >= PointCount())
        return;
    const int last = PointCount() - 1;
    int lower = 0;
    int upper = getWidth();
    if (index == 0)
        upper = mOptions.mFirstXAxisFixed ? 0 : (last > 0 ? Centre(1).x : getWidth());
    else if (index == last)
        lower = mOptions.mLastXAxisFixed ? getWidth() : Centre(index - 1).x;
    else
    {
        lower = Centre(index - 1).x;
        upper = Centre(index + 1).x;
    }
    x = std::min(std::max(x, lower), upper);
    y = std::min(std::max(y, 0), getHeight());
    Centre(GetPoint(index), {static_cast<float>(x), static_cast<float>(y)});
}

void BasicCurveEditor::MoveAllPoints()
{
    for (int i = 0; i < PointCount(); ++i)
    {
        const juce::Point<int> c = Centre(i);
        MovePoint(i, c.x, c.y);
    }
}

void BasicCurveEditor::ClearPoints()
{
    for (const auto& point : mPoints)
        removeChildComponent(point.get());
    mPoints.clear();
}

void BasicCurveEditor::ResetPoints()
{
    ClearPoints();
    // The diagonal from the bottom left corner to the top right one.
    InsertPoint(0.0f, static_cast<float>(getHeight()));
    InsertPoint(static_cast<float>(getWidth()), 0.0f);
    MoveAllPoints();
    RebuildPaths();
}

void BasicCurveEditor::RebuildPaths()
{
    // The paths and the centres keep their storage from one rebuild to the next.
    mCentres.clear();
    for (int i = 0; i < PointCount(); ++i)
        mCentres.push_back(Centre(i).toFloat());
    if (mOptions.mGapSize > 0)
    {
        if (mCentres.size() < 2)
            return;
        mCurvePath.clear();
        const double g = std::trunc(static_cast<double>(mOptions.mGapSize) * getHeight() / std::max(1, mDesignHeight));
        for (std::size_t i = 0; i + 1 < mCentres.size(); ++i)
        {
            const juce::Point<float> a = mCentres[i];
            const juce::Point<float> b = mCentres[i + 1];
            const double length = a.getDistanceFrom(b);
            if (length <= 0.0)
                continue;
            const juce::Point<float> offset = (b - a) * static_cast<float>(g / length);
            mCurvePath.startNewSubPath((a + offset).toInt().toFloat());
            mCurvePath.lineTo((b - offset).toInt().toFloat());
        }
    }
    else
    {
        mCurvePath.clear();
        for (std::size_t i = 0; i < mCentres.size(); ++i)
            i == 0 ? mCurvePath.startNewSubPath(mCentres[i]) : mCurvePath.lineTo(mCentres[i]);
    }
    mFillPath.clear();
    if (!mCentres.empty())
    {
        const auto w = static_cast<float>(getWidth());
        const auto h = static_cast<float>(getHeight());
        mFillPath.startNewSubPath(0.0f, h);
        mFillPath.lineTo(0.0f, mCentres.front().y);
        for (const juce::Point<float> centre : mCentres)
            mFillPath.lineTo(centre);
        mFillPath.lineTo(w, mCentres.back().y);
        mFillPath.lineTo(w, h);
    }
    mPaintCache.Invalidate();
    repaint();
}

void BasicCurveEditor::UpdateAfterChildrenLoading()
{
    mDesignHeight = getHeight();
    mPreviousBounds = getBounds();
    int w = 0;
    int h = 0;
    mPointSize = GetImages().HasImage("bg-image") && GetImages().GetImageSize("bg-image", w, h) ? w : 50;
    ResetPoints();
}

void BasicCurveEditor::LayoutChildren()
{
    if (mPoints.empty() || mDesignHeight <= 0)
        return;
    int s = static_cast<int>(static_cast<float>(mPointSize) * static_cast<float>(getHeight()) /
                             static_cast<float>(mDesignHeight));
    s += s % 2;
    const float sx = static_cast<float>(getWidth()) / static_cast<float>(std::max(1, mPreviousBounds.getWidth()));
    const float sy = static_cast<float>(getHeight()) / static_cast<float>(std::max(1, mPreviousBounds.getHeight()));
    for (int i = 0; i < PointCount(); ++i)
    {
        const juce::Point<int> c = Centre(i);
        DraggablePoint& point = GetPoint(i);
        point.setSize(s, s);
        Centre(point, {static_cast<float>(c.x) * sx, static_cast<float>(c.y) * sy});
    }
    mPreviousBounds = getBounds();
    MoveAllPoints();
    RebuildPaths();
}

void BasicCurveEditor::PaintBackground(juce::Graphics& g)
{
    if (mDesignHeight <= 0)
        return;
    const float s = static_cast<float>(getHeight()) / static_cast<float>(mDesignHeight);
    const juce::Colour c = GetDrawable().GetForeground().GetColour();
    if (c != mPaintedColour)
        mPaintCache.Invalidate();
    mPaintedColour = c;
    mPaintCache.Paint(g, getWidth(), getHeight(), [this, s, c](juce::Graphics& picture) {
        ALookAndFeel::GetInstance()->StrokePathWithGlow(picture, mCurvePath, c, 3.0f * s, 30.0f * s);
        const auto half = static_cast<juce::uint8>(std::min(255, static_cast<int>(std::lround(c.getAlpha() / 2.0))));
        picture.setGradientFill(juce::ColourGradient(c.withAlpha(static_cast<juce::uint8>(0)), 0.0f,
                                                     static_cast<float>(getHeight()), c.withAlpha(half), 0.0f, 0.0f,
                                                     false));
        picture.fillPath(mFillPath);
    });
}

void BasicCurveEditor::mouseDown(const juce::MouseEvent& event)
{
    SmartComponent::mouseDown(event);
    // Control or the popup-menu click removes a point: on the empty area it adds none.
    if (!event.mods.isLeftButtonDown() || event.mods.isCtrlDown() || event.mods.isPopupMenu() ||
        PointCount() >= mMaxPoints)
        return;
    mDraggedPoint = InsertPoint(static_cast<float>(event.x), static_cast<float>(event.y));
    DraggablePoint& point = GetPoint(mDraggedPoint);
    point.mouseDown(event.getEventRelativeTo(&point));
    MoveAllPoints();
    RebuildPaths();
}

void BasicCurveEditor::mouseDrag(const juce::MouseEvent& event)
{
    SmartComponent::mouseDrag(event);
    if (mDraggedPoint >= 0 && mDraggedPoint < PointCount())
    {
        DraggablePoint& point = GetPoint(mDraggedPoint);
        point.mouseDrag(event.getEventRelativeTo(&point));
    }
}

void BasicCurveEditor::mouseUp(const juce::MouseEvent& event)
{
    SmartComponent::mouseUp(event);
    if (mDraggedPoint >= 0 && mDraggedPoint < PointCount())
    {
        DraggablePoint& point = GetPoint(mDraggedPoint);
        point.mouseUp(event.getEventRelativeTo(&point));
    }
    mDraggedPoint = -1;
}

void BasicCurveEditor::OnPointDragged(DraggablePoint*, int index, juce::Point<int> position, const juce::MouseEvent&)
{
    if (index >= PointCount())
        return;
    MovePoint(index, position.x, position.y);
    RebuildPaths();
}

void BasicCurveEditor::OnPointPressed(DraggablePoint*, int index, juce::Point<int>, const juce::MouseEvent& event)
{
    if ((event.mods.isCtrlDown() || event.mods.isRightButtonDown()) && index < PointCount())
    {
        RemovePoint(index);
        // The drag stops with its point and does not pass to the next one.
        if (mDraggedPoint == index)
            mDraggedPoint = -1;
        else if (mDraggedPoint > index)
            --mDraggedPoint;
        RebuildPaths();
    }
}
} // namespace Quilvane::JuceQuilvaneLib
