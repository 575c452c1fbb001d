#include "widgets/curves/CurveSmallView.h"

#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/AColour.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"

#include "CException.h"
#include "CLog.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr int kRemanenceRows = 32;
constexpr int kDivisions[] = {0, 16, 12, 8, 6, 4, 3, 2};

std::vector<float> FloatsOf(const std::string& bytes)
{
    std::vector<float> values(bytes.size() / 4);
    if (!values.empty())
        std::memcpy(values.data(), bytes.data(), values.size() * 4);
    return values;
}
} // namespace

CurveSmallView::CurveSmallView(const std::string& name, const std::vector<unsigned>& paramIds,
                               const std::vector<std::string>& paramNames, std::uint32_t colour,
                               DeclarativeUI::IParameterControllerGenerator* generator)
    : SmartComponent(name), IViewControlled(generator, paramIds, this, 0), mColour(colour),
      mBrightColour(juce::Colour(colour).brighter(0.4f))
{
    for (std::size_t i = 0; i < paramIds.size(); ++i)
    {
        const std::string role = i < paramNames.size() ? paramNames[i] : std::string();
        const int id = static_cast<int>(paramIds[i]);
        if (role == "Curve")
            mCurveParamId = id;
        else if (role == "Tracking")
            mTrackingParamId = id;
        else if (role == "Remanence")
            mRemanenceParamId = id;
        else if (role == "Quantization")
            mQuantizationParamId = id;
        else if (role == "Active")
            mActiveParamId = id;
        else
            CLog::LogParts("parameters", CLog::kError, "[CurveSmallView] Invalid param name for curve view");
    }
}

CurveSmallView::~CurveSmallView() = default;

std::unique_ptr<DeclarativeUI::SmartComponent>
CurveSmallView::Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes declared =
        DeclarativeUI::AddMultipleParameterNodes(element, name, shared, "param");
    const rapidxml::xml_node<>* style =
        DeclarativeUI::UIBuilderUtils::GetStyleNode(shared, element->first_attribute("predefined-style"));
    const auto* colour = XMLUtils::FindAttributeWithFallback("color", element, style);
    std::vector<unsigned> ids;
    for (const int id : declared.mParamIds)
        ids.push_back(static_cast<unsigned>(id));
    return std::make_unique<CurveSmallView>(
        name, ids, declared.mParamTitles,
        colour != nullptr ? AColour::GetColourFromAttribute(colour, shared).getARGB() : 0xFFFFFFFFu,
        shared.mParamGenerator);
}

std::size_t CurveSmallView::EntryOf(int paramId) const
{
    const int entry = GetParamIdxFromId(static_cast<unsigned>(paramId));
    return entry < 0 ? GetParamCount() : static_cast<std::size_t>(entry);
}

void CurveSmallView::UpdateAfterChildrenLoading()
{
    if (mCurveParamId == -1)
        QUILVANE_THROW("Not curve param id for curve-small-view " + GetName());
    const DeclarativeUI::IParameterController* curve = GetParamController(EntryOf(mCurveParamId));
    mPointCount = curve != nullptr ? curve->GetDataSize() / 4 : 0;
    mHalfSpan = static_cast<float>(mPointCount - 1) * 0.5f;
    if (mRemanenceParamId != -1)
        if (const DeclarativeUI::IParameterController* remanence = GetParamController(EntryOf(mRemanenceParamId)))
            mRemanenceColumns = static_cast<int>(static_cast<float>(remanence->GetDataSize()) * 0.0078125f);
    if (mTrackingParamId != -1)
    {
        mPointAges.resize(static_cast<std::size_t>(std::max(0, mPointCount)), 0);
        mLastPlayIndex = 0;
    }
    mInitialHeight = getHeight();
}

bool CurveSmallView::IsCurveParamDataValid() const
{
    if (mCurveParamId == -1)
        return false;
    const DeclarativeUI::IParameterController* curve = GetParamController(EntryOf(mCurveParamId));
    if (curve == nullptr)
    {
        CLog::LogParts("parameters", CLog::kError, "[IsCurveParamDataValid] Data not found for parameter");
        return false;
    }
    const int size = curve->GetDataSize();
    if (size < 4 || size / 4 != mPointCount)
    {
        CLog::LogParts("parameters", CLog::kError, "[IsCurveParamDataValid] Data number incorrect", curve->GetName());
        return false;
    }
    return true;
}

std::vector<float> CurveSmallView::ReadCurve() const
{
    if (!IsCurveParamDataValid())
        return {};
    return FloatsOf(GetParamController(EntryOf(mCurveParamId))->GetDataAsString());
}

int CurveSmallView::RowOf(float value) const
{
    const int h = getHeight();
    return std::clamp(static_cast<int>((0.5f - 0.5f * value) * static_cast<float>(h)), 0, h);
}

int CurveSmallView::Quantised(int k) const
{
    if (mQuantizationDivisions <= 0)
        return k;
    const float step = 48.0f / static_cast<float>(mQuantizationDivisions);
    const int whole = std::max(1, static_cast<int>(step));
    return std::clamp(static_cast<int>(static_cast<float>(k / whole) * step), 0, std::max(0, mPointCount - 1));
}

int CurveSmallView::IndexOf(float position) const
{
    return std::clamp(static_cast<int>(std::round((position + 1.0f) * mHalfSpan)), 0, std::max(0, mPointCount - 1));
}

void CurveSmallView::ReadQuantization()
{
    if (mQuantizationParamId == -1)
        return;
    if (const DeclarativeUI::IParameterController* q = GetParamController(EntryOf(mQuantizationParamId)))
    {
        const int index = q->GetDiscreteIndex();
        mQuantizationDivisions = index >= 1 && index <= 7 ? kDivisions[index] : 0;
    }
}

void CurveSmallView::UpdateViewFromModel(int /*index*/)
{
    ReadQuantization();
    mCurvePath.clear();
    const std::vector<float> q = ReadCurve();
    if (q.empty())
        return;
    mCurvePath.startNewSubPath(0.0f, static_cast<float>(RowOf(q[0])));
    for (int i = 0; i < mPointCount; ++i)
        mCurvePath.lineTo(static_cast<float>(i), static_cast<float>(RowOf(q[static_cast<std::size_t>(Quantised(i))])));
    mCurvePath.applyTransform(
        juce::AffineTransform::scale(static_cast<float>(getWidth()) / static_cast<float>(mPointCount), 1.0f));
    UpdateRemanence();
    UpdateTracking();
    repaint();
}

void CurveSmallView::UpdateTracking()
{
    if (mTrackingParamId == -1)
        return;
    if (mActiveParamId != -1)
        if (const DeclarativeUI::IParameterController* active = GetParamController(EntryOf(mActiveParamId)))
            mGradientEnabled = active->GetNormalizedValue() > 0.0f;
    const int n = static_cast<int>(mPointAges.size());
    const DeclarativeUI::IParameterController* tracking = GetParamController(EntryOf(mTrackingParamId));
    if (!mGradientEnabled || tracking == nullptr || n <= 0)
        return;
    for (int& age : mPointAges)
        age = std::min(age, 99) + 1;
    const float t = tracking->GetNormalizedValue();
    mTrackingDirection = t > 50.0f ? 1 : (t < -50.0f ? -1 : 0);
    const float position = t - 100.0f * static_cast<float>(mTrackingDirection);
    const auto refresh = [this, n](int from, int to) {
        for (int k = std::max(0, from); k <= std::min(to, n - 1); ++k)
            mPointAges[static_cast<std::size_t>(k)] = 0;
    };
    // A play position outside the curve refreshes no point.
    if (position >= -1.0f && position <= 1.0f)
    {
        const int f = IndexOf(position);
        const int a = std::clamp(mLastPlayIndex, 0, n - 1);
        if (mTrackingDirection == 0)
            refresh(0, n - 1);
        else if (a == f)
            refresh(a, a);
        else if (a < f && mTrackingDirection > 0)
            refresh(a, f);
        else if (a < f)
        {
            refresh(0, a - 1);
            refresh(f, n - 1);
        }
        else if (mTrackingDirection < 0)
            refresh(f, a);
        else
        {
            refresh(a, n - 1);
            refresh(0, f - 1);
        }
        mLastPlayIndex = f;
    }
    const auto colourOf = [this](int age) {
        return mColour.withAlpha(std::clamp(1.0f - 0.01f * static_cast<float>(age), 0.0f, 1.0f));
    };
    const auto w = static_cast<float>(getWidth());
    const auto ageOf = [this](int k) { return mPointAges[static_cast<std::size_t>(k)]; };
    if (mTrackingDirection == 0)
    {
        const juce::Colour opaque = mColour.withAlpha(static_cast<juce::uint8>(255));
        mTrackingGradient = juce::ColourGradient(opaque, 0.0f, 0.0f, opaque, w, 0.0f, false);
        return;
    }
    mTrackingGradient = juce::ColourGradient(colourOf(ageOf(0)), 0.0f, 0.0f, colourOf(ageOf(n - 1)), w, 0.0f, false);
    const auto stop = [&](int k, int age) {
        mTrackingGradient.addColour(static_cast<double>(k) / static_cast<double>(n), colourOf(age));
    };
    // Forward the walk runs up the curve, backward down it: sharp edges
    // where the age jumps, one stop every 11 points along a smooth fade.
    const int step = mTrackingDirection;
    bool inFade = false;
    int since = 0;
    for (int j = step > 0 ? 0 : n - 1; step > 0 ? j + 1 < n : j >= 1; j += step)
    {
        const int a = ageOf(j);
        const int b = ageOf(j + step);
        if (!inFade && b < a)
        {
            stop(j, a);
            since = 0;
            inFade = true;
        }
        else if (inFade && since >= 11 && b < a)
        {
            stop(j, b);
            since = 0;
        }
        if (b > a)
        {
            stop(j, a);
            stop(j + step, b);
            since = 0;
            inFade = false;
        }
        ++since;
    }
}

void CurveSmallView::UpdateRemanence()
{
    if (mRemanenceParamId == -1)
        return;
    mTrailPaths.clear();
    mDotsPath.clear();
    if (mRemanenceColumns == 0 || mPointCount <= 0)
        return;
    const DeclarativeUI::IParameterController* remanence = GetParamController(EntryOf(mRemanenceParamId));
    if (remanence == nullptr)
    {
        CLog::LogParts("parameters", CLog::kError, "[UpdateRemanence] Data not found for parameter");
        return;
    }
    const std::vector<float> rows = FloatsOf(remanence->GetDataAsString());
    const std::vector<float> q = ReadCurve();
    if (q.empty())
        return;
    const auto columns = static_cast<std::size_t>(mRemanenceColumns);
    mTrailPaths.resize(columns);
    const float h = static_cast<float>(getHeight());
    const float scale = mInitialHeight > 0 ? h / static_cast<float>(mInitialHeight) : 1.0f;
    const float e8 = 8.0f * scale;
    const float e4 = 4.4f * scale;
    const float pixelsPerPoint = static_cast<float>(getWidth()) / static_cast<float>(mPointCount);
    // Point indices outside the curve are left out: nothing is read outside it.
    const auto inside = [this](int k) { return k >= 0 && k < mPointCount; };
    const auto rowAt = [&](int k) { return static_cast<float>(RowOf(q[static_cast<std::size_t>(Quantised(k))])); };
    for (std::size_t r = 0; r < static_cast<std::size_t>(kRemanenceRows) && (r + 1) * columns <= rows.size(); ++r)
    {
        const int n = static_cast<int>(rows[r * columns]);
        if (n == 0 || n == -1 || !inside(n))
            continue;
        const float x = static_cast<float>(n) * pixelsPerPoint;
        const float y = rowAt(n);
        mDotsPath.startNewSubPath(x, y - e8);
        mDotsPath.cubicTo(x + e4, y - e8, x + e8, y - e4, x + e8, y);
        mDotsPath.cubicTo(x + e8, y + e4, x + e4, y + e8, x, y + e8);
        mDotsPath.cubicTo(x - e4, y + e8, x - e8, y + e4, x - e8, y);
        mDotsPath.cubicTo(x - e8, y - e4, x - e4, y - e8, x, y - e8);
        mDotsPath.closeSubPath();
        int previous = n;
        for (std::size_t c = 1; c < columns; ++c)
        {
            const int z = static_cast<int>(rows[r * columns + c]);
            if (!inside(z))
                break;
            juce::Path& trail = mTrailPaths[c];
            if (previous < z)
            {
                trail.startNewSubPath(static_cast<float>(z), rowAt(z));
            }
            else
            {
                trail.startNewSubPath(static_cast<float>(previous), rowAt(previous));
                for (int k = previous; k >= z; --k)
                    trail.lineTo(static_cast<float>(k), rowAt(k));
            }
            previous = z;
        }
    }
    for (juce::Path& trail : mTrailPaths)
        trail.applyTransform(juce::AffineTransform::scale(pixelsPerPoint, 1.0f));
}

void CurveSmallView::PaintBackground(juce::Graphics& g)
{
    if (mInitialHeight <= 0)
        return;
    if (mRemanenceParamId != -1)
    {
        int alpha = 255;
        for (const juce::Path& trail : mTrailPaths)
        {
            g.setColour(mBrightColour.withAlpha(static_cast<juce::uint8>(alpha)));
            g.strokePath(trail, juce::PathStrokeType(1.5f));
            alpha = std::min(255, static_cast<int>(std::nearbyint(static_cast<float>(alpha) * 0.8f)));
        }
    }
    const juce::PathStrokeType stroke(1.0f, juce::PathStrokeType::mitered, juce::PathStrokeType::butt);
    if (mTrackingParamId == -1)
        g.setColour(mColour);
    else if (!mGradientEnabled)
        return;
    else if (mTrackingGradient.getNumColours() >= 2)
        g.setGradientFill(mTrackingGradient);
    else // before the first play position: the plain line
        g.setColour(mColour);
    g.strokePath(mCurvePath, stroke);
}
} // namespace Quilvane::JuceQuilvaneLib
