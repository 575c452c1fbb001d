#include "widgets/firstgeneration/DeprecatedBasicCurveEditor.h"

#include "ALookAndFeel.h"

#include "CException.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
/** The attribute's decimal integer; 0 when absent or not a number. */
int DecimalAttribute(const rapidxml::xml_node<>* element, const char* name)
{
    const rapidxml::xml_attribute<>* attribute = element != nullptr ? element->first_attribute(name) : nullptr;
    return attribute != nullptr ? std::atoi(attribute->value()) : 0;
}
} // namespace

DeprecatedBasicCurveEditor::Options DeprecatedBasicCurveEditor::ReadOptions(const rapidxml::xml_node<>* element)
{
    Options options;
    options.seqxaxisconstraint = DecimalAttribute(element, "seqxaxisconstraint") == 1;
    options.firstxaxisfixed = DecimalAttribute(element, "firstxaxisfixed") == 1;
    options.lastxaxisfixed = DecimalAttribute(element, "lastxaxisfixed") == 1;
    options.gapSize = DecimalAttribute(element, "gap-size");
    return options;
}

DeprecatedBasicCurveEditor::DeprecatedBasicPoint::DeprecatedBasicPoint(const std::string& name,
                                                                       DeprecatedBasicCurveEditor* editor, int at)
    : SmartComponent(name), owner(editor), index(at)
{
}

void DeprecatedBasicCurveEditor::DeprecatedBasicPoint::mouseEnter(const juce::MouseEvent&)
{
    repaint();
}

void DeprecatedBasicCurveEditor::DeprecatedBasicPoint::mouseExit(const juce::MouseEvent&)
{
    repaint();
}

void DeprecatedBasicCurveEditor::DeprecatedBasicPoint::mouseDown(const juce::MouseEvent& e)
{
    dragStart = getPosition();
    // A popup-menu click removes the handle itself.
    const juce::Component::SafePointer<DeprecatedBasicPoint> self(this);
    owner->PointMouseDown(index, e);
    if (self != nullptr)
        pressed = true;
}

void DeprecatedBasicCurveEditor::DeprecatedBasicPoint::mouseDrag(const juce::MouseEvent& e)
{
    SmartComponent::mouseDrag(e);
    const juce::Point<float> offset = e.position - e.mouseDownPosition;
    juce::Point<int> p = dragStart + juce::Point<int>(static_cast<int>(std::nearbyint(offset.x)),
                                                      static_cast<int>(std::nearbyint(offset.y)));
    p.x = std::max(0, std::min(p.x, owner->getWidth()));
    p.y = std::max(0, std::min(p.y, owner->getHeight()));
    owner->MovePoint(index, p);
}

void DeprecatedBasicCurveEditor::DeprecatedBasicPoint::mouseUp(const juce::MouseEvent&)
{
    pressed = false;
    owner->PointMouseUp(index);
}

void DeprecatedBasicCurveEditor::DeprecatedBasicPoint::PaintBackground(juce::Graphics& g)
{
    if (pressed && GetImages().HasImage("bg-image-hover"))
    {
        const juce::Image image = GetImages().GetKeyImage("bg-image-hover");
        if (image.isValid())
        {
            g.drawImage(image, getLocalBounds().toFloat());
            return;
        }
    }
    SmartComponent::PaintBackground(g);
}

DeprecatedBasicCurveEditor::DeprecatedBasicCurveEditor(const std::string& name, Options options)
    : SmartComponent(name), seqxaxisconstraint(options.seqxaxisconstraint), firstxaxisfixed(options.firstxaxisfixed),
      lastxaxisfixed(options.lastxaxisfixed), gapSize(options.gapSize)
{
}

DeprecatedBasicCurveEditor::~DeprecatedBasicCurveEditor()
{
    DeleteAllPoints();
}

void DeprecatedBasicCurveEditor::DeleteAllPoints()
{
    for (auto it = points.rbegin(); it != points.rend(); ++it)
    {
        removeChildComponent(*it);
        delete *it;
    }
    points.clear();
}

void DeprecatedBasicCurveEditor::Renumber()
{
    for (std::size_t i = 0; i < points.size(); ++i)
        points[i]->index = static_cast<int>(i);
}

int DeprecatedBasicCurveEditor::ScaledPointSize() const
{
    return referenceHeight > 0 ? getHeight() * pointSize / referenceHeight : pointSize;
}

void DeprecatedBasicCurveEditor::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    if (!e.mods.isLeftButtonDown() || PointCount() >= maxPoints || points.empty())
        return;
    const float s = static_cast<float>(points.front()->getWidth());
    const float x = (static_cast<float>(e.x) - s / 2.0f) / (static_cast<float>(getWidth()) - s);
    const float y = (static_cast<float>(e.y) - s / 2.0f) / (static_cast<float>(getHeight()) - s);
    AddPoint(x, y);
    curveModified = true;
    ConstrainAll();
    UpdateCurve();
}

void DeprecatedBasicCurveEditor::UpdateAfterChildrenLoading()
{
    // Every size scales by the height at load.
    if (getHeight() <= 0)
        QUILVANE_THROW("Curve editor " + getName().toStdString() + " : the height at load must not be zero");
    referenceHeight = getHeight();
    referenceBounds = getBounds();
    int width = 0;
    int height = 0;
    pointSize = GetImages().HasImage("bg-image") && GetImages().GetImageSize("bg-image", width, height) && width > 0
                    ? width
                    : 40;
    ResetPoints();
}

void DeprecatedBasicCurveEditor::PaintBackground(juce::Graphics& g)
{
    const float s = referenceHeight > 0 ? static_cast<float>(getHeight()) / static_cast<float>(referenceHeight) : 1.0f;
    const juce::Colour c = GetDrawable().GetForeground().GetColour();
    ALookAndFeel::GetInstance()->StrokePathWithGlow(g, curvePath, c, 3.0f * s, 30.0f * s);
    if (fillPath.isEmpty() || g.getClipBounds().isEmpty())
        return;
    const auto top = static_cast<juce::uint8>(std::min(255, static_cast<int>(std::lround(c.getAlpha() / 2.0))));
    g.setGradientFill(juce::ColourGradient(c.withAlpha(static_cast<juce::uint8>(0)), 0.0f,
                                           static_cast<float>(getHeight()), c.withAlpha(top), 0.0f, 0.0f, false));
    g.fillPath(fillPath);
}

void DeprecatedBasicCurveEditor::LayoutChildren()
{
    if (points.empty() || referenceHeight <= 0)
        return;
    int s = static_cast<int>(static_cast<float>(pointSize) * static_cast<float>(getHeight()) /
                             static_cast<float>(referenceHeight));
    s += s % 2;
    const int oldWidth = std::max(1, referenceBounds.getWidth());
    const int oldHeight = std::max(1, referenceBounds.getHeight());
    for (DeprecatedBasicPoint* point : points)
        point->setBounds(static_cast<int>(static_cast<long long>(getWidth()) * point->getX() / oldWidth),
                         static_cast<int>(static_cast<long long>(getHeight()) * point->getY() / oldHeight), s, s);
    referenceBounds = getBounds();
    ConstrainAll();
    UpdateCurve();
}

void DeprecatedBasicCurveEditor::MovePoint(int index, juce::Point<int> position)
{
    if (index > PointCount())
        return;
    ConstrainPoint(index, position.x, position.y);
    UpdateCurve();
}

void DeprecatedBasicCurveEditor::PointMouseDown(int index, const juce::MouseEvent& event)
{
    if (event.mods.isPopupMenu() && index < PointCount())
    {
        RemovePoint(index);
        UpdateCurve();
    }
}

void DeprecatedBasicCurveEditor::AddPoint(float x, float y)
{
    const int size = ScaledPointSize();
    const int count = PointCount();
    auto* point = new DeprecatedBasicPoint(getName().toStdString() + std::to_string(count), this, count);
    const int left = static_cast<int>(static_cast<float>(getWidth() - size) * x);
    point->setBounds(left, static_cast<int>(static_cast<float>(getHeight() - size) * y), size, size);
    point->GetImages().SetImageAttribute("bg-image", GetImages().GetImagePath("bg-image"));
    if (GetImages().HasImage("bg-image-hover"))
        point->GetImages().SetImageAttribute("bg-image-hover", GetImages().GetImagePath("bg-image-hover"));
    point->setVisible(true);
    addAndMakeVisible(point);
    const auto at = std::find_if(points.begin(), points.end(),
                                 [left](const DeprecatedBasicPoint* other) { return other->getX() > left; });
    points.insert(at, point);
    Renumber();
}

void DeprecatedBasicCurveEditor::RemovePoint(int index)
{
    if (index <= 0 || index >= PointCount() - 1)
        return;
    DeprecatedBasicPoint* point = points[static_cast<std::size_t>(index)];
    points.erase(points.begin() + index);
    removeChildComponent(point);
    delete point;
    Renumber();
    UpdateCurve();
}

void DeprecatedBasicCurveEditor::ConstrainPoint(int index, int x, int y)
{
    if (index < 0 || index >= PointCount())
        return;
    const int size = ScaledPointSize();
    const int last = PointCount() - 1;
    const auto leftOf = [this](int i) { return points[static_cast<std::size_t>(i)]->getX(); };
    int smallest = 0;
    int largest = getWidth() - size;
    if (index == 0)
        largest = firstxaxisfixed || last == 0 ? 0 : leftOf(1);
    else if (index == last)
        smallest = lastxaxisfixed ? getWidth() - size : leftOf(index - 1);
    else
    {
        smallest = leftOf(index - 1);
        largest = leftOf(index + 1);
    }
    x = std::min(std::max(x, smallest), largest);
    y = std::max(0, std::min(y, getHeight() - size));
    points[static_cast<std::size_t>(index)]->setTopLeftPosition(x, y);
}

void DeprecatedBasicCurveEditor::ConstrainAll()
{
    for (int i = 0; i < PointCount(); ++i)
    {
        const juce::Component* point = points[static_cast<std::size_t>(i)];
        ConstrainPoint(i, point->getX(), point->getY());
    }
}

void DeprecatedBasicCurveEditor::UpdateCurve()
{
    std::vector<juce::Point<float>> centres;
    for (const DeprecatedBasicPoint* point : points)
        centres.emplace_back(static_cast<float>(point->getX() + point->getWidth() / 2),
                             static_cast<float>(point->getY() + point->getHeight() / 2));
    if (gapSize > 0)
    {
        if (centres.size() < 2)
            return;
        const double g = std::trunc(static_cast<double>(gapSize) * getHeight() / std::max(1, referenceHeight));
        juce::Path segments;
        for (std::size_t i = 0; i + 1 < centres.size(); ++i)
        {
            const juce::Point<float> a = centres[i];
            const juce::Point<float> b = centres[i + 1];
            const double d = a.getDistanceFrom(b);
            if (d <= 0.0)
                continue;
            const juce::Point<float> offset = (b - a) * static_cast<float>(g / d);
            const juce::Point<float> from = (a + offset).toInt().toFloat();
            const juce::Point<float> to = (b - offset).toInt().toFloat();
            segments.startNewSubPath(from);
            segments.lineTo(to);
        }
        if (segments.isEmpty())
            return;
        curvePath = segments;
    }
    else
    {
        curvePath.clear();
        for (std::size_t i = 0; i < centres.size(); ++i)
            i == 0 ? curvePath.startNewSubPath(centres[i]) : curvePath.lineTo(centres[i]);
    }
    fillPath.clear();
    if (!centres.empty())
    {
        const auto h = static_cast<float>(getHeight());
        fillPath.startNewSubPath(0.0f, h);
        fillPath.lineTo(0.0f, centres.front().y);
        for (const juce::Point<float> centre : centres)
            fillPath.lineTo(centre);
        fillPath.lineTo(static_cast<float>(getWidth()), centres.back().y);
        fillPath.lineTo(static_cast<float>(getWidth()), h);
    }
    repaint();
}

void DeprecatedBasicCurveEditor::ResetPoints()
{
    DeleteAllPoints();
    AddPoint(0.0f, 1.0f);
    AddPoint(1.0f, 0.0f);
    ConstrainAll();
    UpdateCurve();
}
} // namespace Quilvane::JuceQuilvaneLib
