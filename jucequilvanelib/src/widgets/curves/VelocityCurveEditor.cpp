#include "widgets/curves/VelocityCurveEditor.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "Utils/SShared.h"

#include "CException.h"

#include <algorithm>
#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
VelocityCurveEditor::VelocityCurveEditor(const std::string& name, const SOptions& options,
                                         const std::vector<unsigned>& paramIds,
                                         DeclarativeUI::IParameterControllerGenerator* generator)
    : BasicCurveEditor(name, options), IViewControlled(generator, paramIds, this, 0), mGesture(*this)
{
    mMaxPoints = static_cast<int>((paramIds.size() - kFirstPairEntry) / 2);
}

VelocityCurveEditor::~VelocityCurveEditor()
{
    stopTimer();
}

std::unique_ptr<DeclarativeUI::SmartComponent> VelocityCurveEditor::Create(const rapidxml::xml_node<>* element,
                                                                           const std::string& name,
                                                                           DeclarativeUI::IUIPresetManager* presets,
                                                                           DeclarativeUI::SShared& shared)
{
    const std::vector<unsigned> ids = DeclarativeUI::AddMultipleParameterNodes(element, "param", shared);
    // The feedback, the count and the two points the curve starts from.
    if (ids.size() < kFirstPairEntry + 4)
        QUILVANE_THROW("Velocity curve editor " + name + ": needs 133 parameters at least, not " +
                       std::to_string(ids.size()) + ".");
    if ((ids.size() - kFirstPairEntry) % 2 != 0)
        QUILVANE_THROW("Velocity curve editor - Wrong number of curve parameters");
    auto editor = std::make_unique<VelocityCurveEditor>(name, SOptions::Read(element), ids, shared.mParamGenerator);
    editor->SetPresetManager(presets);
    return editor;
}

float VelocityCurveEditor::Value(std::size_t entry) const
{
    const DeclarativeUI::IParameterController* controller = GetParamController(entry);
    return controller != nullptr ? controller->GetNormalizedValue() : 0.0f;
}

void VelocityCurveEditor::Write(std::size_t entry, float value)
{
    // Only the values that change: an edit of one point writes that point.
    DeclarativeUI::IParameterController* controller = GetParamController(entry);
    if (controller == nullptr || controller->GetNormalizedValue() == value)
        return;
    if (mGesture.IsOpen())
        mGesture.Write(entry, value);
    else
        SetParamValue(entry, value);
}

juce::Point<int> VelocityCurveEditor::Target(std::size_t pair, bool first, bool last) const
{
    float x = Value(kFirstPairEntry + 2 * pair);
    const float y = Value(kFirstPairEntry + 2 * pair + 1);
    if (first)
        x = 0.0f;
    else if (last)
        x = 1.0f;
    return {static_cast<int>(static_cast<float>(getWidth()) * x),
            static_cast<int>(static_cast<float>(getHeight()) * (1.0f - y))};
}

void VelocityCurveEditor::WriteParameters()
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    Write(kCountEntry, static_cast<float>(PointCount()) / static_cast<float>(mMaxPoints));
    for (int i = 0; i < PointCount() && i < mMaxPoints; ++i)
    {
        const juce::Point<int> c = Centre(i);
        const double x = std::round(c.x * 127.0 / getWidth());
        const double y = std::round(127.0 - c.y * 127.0 / getHeight());
        const auto entry = kFirstPairEntry + 2 * static_cast<std::size_t>(i);
        Write(entry, static_cast<float>(x / 127.0));
        Write(entry + 1, static_cast<float>(y / 127.0));
    }
}

void VelocityCurveEditor::UpdateViewFromModel(int index)
{
    if (index < 0)
    {
        UpdateViewFromModel(static_cast<int>(kCountEntry));
        for (std::size_t entry = kFirstPairEntry; entry < GetParamCount(); entry += 2)
            UpdateViewFromModel(static_cast<int>(entry));
        return;
    }
    const auto entry = static_cast<std::size_t>(index);
    if (entry < kFeedbackCount)
    {
        const float v = Value(entry);
        if (v > 0.0f && v <= 1.0f)
        {
            mFeedbackCountdown[entry] = kFeedbackLife;
            mFeedbackVelocity[entry] = v;
            startTimer(kFeedbackPeriodMs);
        }
    }
    if (entry >= kFirstPairEntry && mDesignHeight > 0)
    {
        const std::size_t pair = (entry - kFirstPairEntry) / 2;
        if (pair < static_cast<std::size_t>(PointCount()))
        {
            const auto i = static_cast<int>(pair);
            const juce::Point<int> target = Target(pair, i == 0, i == PointCount() - 1);
            if (target != Centre(i))
            {
                MovePoint(i, target.x, target.y);
                RebuildPaths();
            }
        }
    }
    if (entry == kCountEntry && mDesignHeight > 0)
    {
        // The count parameter holds count / most points, as WriteParameters sets it.
        const int n =
            std::min(mMaxPoints, static_cast<int>(std::lround(Value(kCountEntry) * static_cast<float>(mMaxPoints))));
        if (n <= 1 || n == PointCount())
            return;
        ClearPoints();
        for (int j = 0; j < n; ++j)
        {
            const juce::Point<int> at = Target(static_cast<std::size_t>(j), false, false);
            InsertPoint(static_cast<float>(at.x), static_cast<float>(at.y));
        }
        MoveAllPoints();
        RebuildPaths();
    }
}

void VelocityCurveEditor::UpdateAfterChildrenLoading()
{
    BasicCurveEditor::UpdateAfterChildrenLoading();
    UpdateViewFromModel(-1);
}

void VelocityCurveEditor::FeedbackTick()
{
    bool alive = false;
    for (int& countdown : mFeedbackCountdown)
    {
        countdown = std::max(0, countdown - 1);
        alive = alive || countdown > 0;
    }
    if (!alive)
        stopTimer();
    repaint();
}

void VelocityCurveEditor::PaintBackground(juce::Graphics& g)
{
    BasicCurveEditor::PaintBackground(g);
    if (PointCount() < 2 || mDesignHeight <= 0)
        return;
    const int s = getHeight() * mPointSize / mDesignHeight;
    for (std::size_t k = 0; k < kFeedbackCount; ++k)
    {
        if (mFeedbackCountdown[k] < 1)
            continue;
        const int x =
            static_cast<int>(static_cast<float>(getWidth() - s) * mFeedbackVelocity[k] + static_cast<float>(s / 2));
        int a = 0;
        while (a + 2 < PointCount() && Centre(a + 1).x <= x)
            ++a;
        const juce::Point<int> left = Centre(a);
        const juce::Point<int> right = Centre(a + 1);
        const float y = right.x == left.x ? static_cast<float>(left.y)
                                          : static_cast<float>(left.y) + static_cast<float>(right.y - left.y) *
                                                                             static_cast<float>(x - left.x) /
                                                                             static_cast<float>(right.x - left.x);
        if (y >= static_cast<float>(getHeight()))
            continue;
        const float alpha = std::clamp(static_cast<float>(mFeedbackCountdown[k]) * 0.05f, 0.0f, 1.0f);
        g.setColour(juce::Colour(0xFFD3D3D3u).withAlpha(alpha));
        g.fillRect(juce::Rectangle<float>(static_cast<float>(x), y, 1.0f, static_cast<float>(getHeight()) - y));
    }
}

void VelocityCurveEditor::mouseDown(const juce::MouseEvent& event)
{
    BasicCurveEditor::mouseDown(event);
    if (event.mods.isLeftButtonDown())
        WriteParameters();
}

void VelocityCurveEditor::mouseUp(const juce::MouseEvent& event)
{
    BasicCurveEditor::mouseUp(event);
    mGesture.End();
}

void VelocityCurveEditor::OnPointDragged(DraggablePoint* point, int index, juce::Point<int> position,
                                         const juce::MouseEvent& event)
{
    BasicCurveEditor::OnPointDragged(point, index, position, event);
    WriteParameters();
}

void VelocityCurveEditor::OnPointPressed(DraggablePoint* point, int index, juce::Point<int> position,
                                         const juce::MouseEvent& event)
{
    mGesture.BeginNamed(getName().toStdString());
    BasicCurveEditor::OnPointPressed(point, index, position, event);
    if (event.mods.isCtrlDown() || event.mods.isRightButtonDown())
    {
        // A removal is a click: its release goes to no point.
        WriteParameters();
        mGesture.End();
    }
}

void VelocityCurveEditor::OnPointReleased(DraggablePoint*, int, juce::Point<int>, const juce::MouseEvent&)
{
    mGesture.End();
}
} // namespace Quilvane::JuceQuilvaneLib
