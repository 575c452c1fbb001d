#include "widgets/firstgeneration/DeprecatedVelocityCurveEditor.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "Utils/SShared.h"

#include "CException.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr std::size_t kCountEntry = DeprecatedVelocityCurveEditor::kVelocitySlots;
constexpr std::size_t kFirstPointEntry = kCountEntry + 1;
constexpr int kMarkerSteps = 20;
constexpr int kMarkerPeriodMs = 60;
} // namespace

std::unique_ptr<DeclarativeUI::SmartComponent>
DeprecatedVelocityCurveEditor::Create(const rapidxml::xml_node<>* element, const std::string& name,
                                      DeclarativeUI::SShared& shared, DeclarativeUI::IUIPresetManager* presets)
{
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param");
    std::vector<unsigned> ids;
    for (const int id : declared.mParamIds)
        ids.push_back(static_cast<unsigned>(id));
    if (ids.size() < kFirstPointEntry + 4)
        QUILVANE_THROW("Velocity curve editor " + name +
                       " - needs 128 velocity, one point-count and at least "
                       "four curve parameters, has " +
                       std::to_string(ids.size()));
    if ((ids.size() - kFirstPointEntry) % 2 != 0)
        QUILVANE_THROW("Velocity curve editor - Wrong number of curve parameters");
    auto editor = std::make_unique<DeprecatedVelocityCurveEditor>(name, ReadOptions(element), shared.mParamGenerator,
                                                                  ids, presets);
    return editor;
}

DeprecatedVelocityCurveEditor::DeprecatedVelocityCurveEditor(const std::string& name, Options options,
                                                             DeclarativeUI::IParameterControllerGenerator* generator,
                                                             const std::vector<unsigned>& ids,
                                                             DeclarativeUI::IUIPresetManager* presets)
    : DeprecatedBasicCurveEditor(name, options), IViewControlled(generator, ids, this, 0), mGesture(*this)
{
    mGesture.SetPresetManager(presets);
    for (std::size_t i = 0; i < ids.size(); ++i)
    {
        const int id = static_cast<int>(ids[i]);
        if (i < kCountEntry)
            velocityParamIds.push_back(id);
        else if (i == kCountEntry)
            pointCountParamId = id;
        else
            pointParamIds.push_back(id);
    }
    markerCounters.assign(kVelocitySlots, 0);
    markerVelocities.assign(kVelocitySlots, 0.0f);
    maxPoints = static_cast<int>(pointParamIds.size() / 2);
}

DeprecatedVelocityCurveEditor::~DeprecatedVelocityCurveEditor()
{
    stopTimer();
    mGesture.End();
}

float DeprecatedVelocityCurveEditor::ValueOfEntry(std::size_t entry) const
{
    const DeclarativeUI::IParameterController* controller = GetParamController(entry);
    return controller != nullptr ? controller->GetNormalizedValue() : 0.0f;
}

void DeprecatedVelocityCurveEditor::mouseDown(const juce::MouseEvent& e)
{
    DeprecatedBasicCurveEditor::mouseDown(e);
    if (e.mods.isLeftButtonDown())
        UpdateModelFromView();
}

void DeprecatedVelocityCurveEditor::UpdateAfterChildrenLoading()
{
    DeprecatedBasicCurveEditor::UpdateAfterChildrenLoading();
    UpdateViewFromModel(static_cast<int>(kCountEntry));
    for (std::size_t k = 0; k < pointParamIds.size(); ++k)
        UpdateViewFromModel(static_cast<int>(kFirstPointEntry + k));
}

void DeprecatedVelocityCurveEditor::PaintBackground(juce::Graphics& g)
{
    DeprecatedBasicCurveEditor::PaintBackground(g);
    const int count = PointCount();
    if (count < 2)
        return;
    const int size = ScaledPointSize();
    const int half = size / 2;
    const float halfF = static_cast<float>(size) * 0.5f;
    const auto left = [this](int j) { return static_cast<float>(points[static_cast<std::size_t>(j)]->getX()); };
    const auto top = [this](int j) { return static_cast<float>(points[static_cast<std::size_t>(j)]->getY()); };
    for (int i = 0; i < kVelocitySlots; ++i)
    {
        if (markerCounters[static_cast<std::size_t>(i)] <= 0)
            continue;
        g.setColour(juce::Colour(0xFFD3D3D3)
                        .withAlpha(static_cast<float>(markerCounters[static_cast<std::size_t>(i)]) * 0.05f));
        const int x =
            static_cast<int>(static_cast<float>(getWidth() - size) * markerVelocities[static_cast<std::size_t>(i)] +
                             static_cast<float>(half));
        int j = count - 2;
        for (int k = 0; k <= count - 3; ++k)
            if (left(k + 1) + halfF > static_cast<float>(x))
            {
                j = k;
                break;
            }
        const float run = left(j + 1) - left(j);
        const float yLine =
            top(j) + halfF +
            (run != 0.0f ? (top(j + 1) - top(j)) * (static_cast<float>(x) - (left(j) + halfF)) / run : 0.0f);
        if (yLine < static_cast<float>(getHeight()))
            g.fillRect(
                juce::Rectangle<float>(static_cast<float>(x), yLine, 1.0f, static_cast<float>(getHeight()) - yLine));
    }
}

void DeprecatedVelocityCurveEditor::MovePoint(int index, juce::Point<int> position)
{
    DeprecatedBasicCurveEditor::MovePoint(index, position);
    mDragging = true;
    UpdateModelFromView();
}

void DeprecatedVelocityCurveEditor::PointMouseDown(int index, const juce::MouseEvent& event)
{
    DeprecatedBasicCurveEditor::PointMouseDown(index, event);
    if (event.mods.isPopupMenu())
        UpdateModelFromView();
}

void DeprecatedVelocityCurveEditor::PointMouseUp(int /*index*/)
{
    mDragging = false;
    mGesture.End();
}

void DeprecatedVelocityCurveEditor::UpdateModelFromView()
{
    if (!mGesture.IsOpen())
        mGesture.Begin();
    const float count = maxPoints > 0 ? static_cast<float>(PointCount()) / static_cast<float>(maxPoints) : 0.0f;
    mGesture.Write(kCountEntry, count);
    const int size = ScaledPointSize();
    const float spanX = static_cast<float>(getWidth() - size);
    const float spanY = static_cast<float>(getHeight() - size);
    for (std::size_t i = 0; i < points.size() && 2 * i + 1 < pointParamIds.size(); ++i)
    {
        mGesture.Write(kFirstPointEntry + 2 * i, static_cast<float>(points[i]->getX()) / spanX);
        mGesture.Write(kFirstPointEntry + 2 * i + 1, 1.0f - static_cast<float>(points[i]->getY()) / spanY);
    }
    if (!mDragging)
        mGesture.End();
}

std::vector<juce::Point<float>> DeprecatedVelocityCurveEditor::GetPoints() const
{
    const int size = ScaledPointSize();
    const float spanX = static_cast<float>(getWidth() - size);
    const float spanY = static_cast<float>(getHeight() - size);
    std::vector<juce::Point<float>> result;
    for (const DeprecatedBasicPoint* point : points)
        result.emplace_back(static_cast<float>(point->getX()) / spanX,
                            1.0f - static_cast<float>(point->getY()) / spanY);
    return result;
}

void DeprecatedVelocityCurveEditor::SetPoints(const std::vector<juce::Point<float>>& loaded)
{
    if (static_cast<std::size_t>(std::max(0, maxPoints)) < loaded.size())
        QUILVANE_THROW("Velocity curve editor - Trying to load too many points");
    DeleteAllPoints();
    for (const juce::Point<float> point : loaded)
        AddPoint(std::clamp(point.x, 0.0f, 1.0f), 1.0f - std::clamp(point.y, 0.0f, 1.0f));
    ConstrainAll();
    UpdateCurve();
}

void DeprecatedVelocityCurveEditor::MoveFromModel(int point)
{
    if (point >= PointCount())
        return;
    const int size = ScaledPointSize();
    const float x = ValueOfEntry(kFirstPointEntry + 2 * static_cast<std::size_t>(point));
    const float y = ValueOfEntry(kFirstPointEntry + 2 * static_cast<std::size_t>(point) + 1);
    const int left = static_cast<int>(static_cast<float>(getWidth() - size) * x);
    const int top = static_cast<int>(static_cast<float>(getHeight() - size) * (1.0f - y));
    DeprecatedBasicPoint* handle = points[static_cast<std::size_t>(point)];
    if (handle->getX() == left && handle->getY() == top)
        return;
    handle->setTopLeftPosition(left, top);
    ConstrainAll();
    UpdateCurve();
}

void DeprecatedVelocityCurveEditor::UpdateViewFromModel(int index)
{
    if (index < 0)
        return;
    const auto entry = static_cast<std::size_t>(index);
    if (entry < kCountEntry)
    {
        const float v = ValueOfEntry(entry);
        if (v > 0.0f && v <= 1.0f)
        {
            markerCounters[entry] = kMarkerSteps;
            markerVelocities[entry] = v;
            startTimer(kMarkerPeriodMs);
        }
    }
    if (entry >= kFirstPointEntry && entry < kFirstPointEntry + pointParamIds.size())
        MoveFromModel(static_cast<int>((entry - kFirstPointEntry) / 2));
    if (entry == kCountEntry)
    {
        const DeclarativeUI::IParameterController* controller = GetParamController(entry);
        const int n = controller != nullptr ? controller->GetDiscreteIndex() : 0;
        if (n < 2 || n == PointCount())
            return;
        ResetPoints();
        for (int i = 2; i < std::min(n, maxPoints); ++i)
            AddPoint(1.0f, 1.0f);
        UpdateCurve();
    }
}

void DeprecatedVelocityCurveEditor::timerCallback()
{
    bool any = false;
    for (int& counter : markerCounters)
    {
        if (counter > 0)
            --counter;
        any = any || counter > 0;
    }
    if (!any)
        stopTimer();
    repaint();
}
} // namespace Quilvane::JuceQuilvaneLib
