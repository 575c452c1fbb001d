// The mapping manager's fitting of a macro row to its destination: the row's
// amount follows its range, and the macro moves or the row's curve passes through
// the macro's value so that the destination keeps its value.

#include "Macros/ParamMappingMgr.h"
#include "Macros/ParamMappingMgrDetail.h"

#include "CLog.h"
#include "DeclarativeUI/IUndoSystem.h"
#include "InstrumentCatalog/CatalogVariations.h"
#include "InstrumentCatalog/InstrumentCatalog.h"
#include "Macros/MacroContentPanel.h"
#include "Macros/ParamSelector.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Params/ParameterDescriptor.h"
#include "Params/ParameterDescriptors.h"
#include "Preset/PresetData.h"
#include "Preset/PresetMacroEdits.h"
#include "Preset/PresetManager.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "Processing/MessageThreadCall.h"
#include "Resources.h"
#include "stlutils.h"

#include <array>
#include <cmath>
#include <cstring>
#include <exception>
#include <map>
#include <optional>
#include <stdexcept>

namespace Quilvane::WrapperLib
{
namespace
{
constexpr float kCurveTolerance = 1e-6f;

bool NearlyEqual(float a, float b)
{
    return std::fabs(a - b) <= kCurveTolerance;
}
} // namespace

bool ParamMappingMgr::InsertEnvelopePoint(const MappingRow& row, float x, float y)
{
    const std::size_t n = std::min(row.mCurveX.size(), row.mCurveY.size());
    if (n < 2 || row.mCurveSteps == MappingRow::kNoParam)
        return false;
    const MappingCurve curve = ReadRowCurve(row, -1);
    for (std::uint32_t i = 0; i < curve.mActive; ++i)
    {
        const float x0 = curve.mX[i], x1 = curve.mX[i + 1];
        const float y0 = curve.mY[i], y1 = curve.mY[i + 1];
        if (x < x0 || x > x1)
            continue;
        const bool flatAtY = NearlyEqual(y0, y1) && NearlyEqual(y0, y);
        const bool onSegment = !NearlyEqual(y0, y1) && NearlyEqual(x, x0 + (y - y0) * (x1 - x0) / (y1 - y0));
        if (flatAtY || onSegment)
            return false;
    }
    if (curve.mActive == 1 && !NearlyEqual(curve.mX[1], x))
    {
        // The one segment splits in two: its end moves to point 2.
        if (n < 3)
            return false;
        WriteFloat(row.mCurveSteps, 2.0f / static_cast<float>(n));
        WriteFloat(row.mCurveX[2], curve.mX[1]);
        WriteFloat(row.mCurveY[2], curve.mY[1]);
    }
    WriteFloat(row.mCurveX[1], x);
    WriteFloat(row.mCurveY[1], y);
    return true;
}

void ParamMappingMgr::FitMacroRow(std::int32_t macroIndex, std::int32_t row)
{
    if (macroIndex == -1)
        macroIndex = mAssignment.GetSelectedMacro();
    const std::vector<MacroMappings>& macros = mRecords.Slots()[std::min<std::uint32_t>(mActiveSlot, 2)].mMacros;
    if (row < 0 || macroIndex < 0 || std::size_t(macroIndex) >= macros.size() ||
        std::size_t(row) >= macros[std::size_t(macroIndex)].mRows.size())
        return;
    FitRowAndPublish(macros[std::size_t(macroIndex)], std::size_t(row));
}

void ParamMappingMgr::FitRowAndPublish(const MacroMappings& macro, std::size_t row)
{
    const float before = mRecords.ReadFloat(macro.mSourceId);
    FitRow(macro, row);
    RebuildSnapshot();
    // The macro is a host parameter: the fit's move, written as the mappings' own update,
    // reaches the host and through it the processing side like any other edit, once the
    // rows are published so that the processing side evaluates them at the new value.
    if (mController != nullptr && mRecords.ReadFloat(macro.mSourceId) != before)
        mGestures.SendHostEdit(macro.mSourceId);
}

void ParamMappingMgr::FitRow(const MacroMappings& macro, std::size_t row)
{
    const MappingRow& fitted = macro.mRows[row];
    const std::int32_t destination = mRecords.GetSourceRowDestination(macro, fitted);
    if (destination < 0)
        return;
    // The rows that drive something, with their curves and destinations' values.
    struct Mapped
    {
        std::size_t mRow;
        MappingCurve mCurve;
        float mValue;
    };
    std::vector<Mapped> mapped;
    bool everyTwoState = true;
    for (std::size_t j = 0; j < macro.mRows.size(); ++j)
    {
        const std::int32_t d = mRecords.GetSourceRowDestination(macro, macro.mRows[j]);
        if (d < 0)
            continue;
        mapped.push_back({j, ReadRowCurve(macro.mRows[j], d), mRecords.ReadFloat(static_cast<std::uint32_t>(d))});
        everyTwoState = everyTwoState && mapped.back().mCurve.mTwoState;
    }
    const bool noCurrentValues = std::all_of(macro.mRows.begin(), macro.mRows.end(),
                                             [](const MappingRow& r) { return r.mCurrent == MappingRow::kNoParam; });
    if (noCurrentValues || everyTwoState)
    {
        // Two-state destinations: the macro takes a place where every one of them holds its value.
        WriteFloat(fitted.mRangeStart, 0.0f);
        WriteFloat(fitted.mRangeEnd, 1.0f);
        WriteFloat(fitted.mAmount, 1.0f);
        std::vector<std::pair<float, float>> intervals{{0.0f, 1.0f}};
        for (const Mapped& m : mapped)
        {
            if (!m.mCurve.mTwoState)
                continue;
            std::vector<std::pair<float, float>> next;
            for (std::uint32_t k = 0; k < m.mCurve.mActive; ++k)
            {
                if (!NearlyEqual(m.mCurve.mY[k], m.mValue))
                    continue;
                for (const auto& [low, high] : intervals)
                {
                    const float lo = std::max(low, m.mCurve.mX[k]);
                    const float hi = std::min(high, m.mCurve.mX[k + 1]);
                    if (lo < hi)
                        next.emplace_back(lo, hi);
                }
            }
            intervals = std::move(next);
        }
        if (!intervals.empty())
        {
            WriteFloat(macro.mSourceId, intervals.front().first);
            return;
        }
        // No place holds them all: at the top, each row's curve ends at its destination's value.
        WriteFloat(macro.mSourceId, 1.0f);
        for (const Mapped& m : mapped)
            if (m.mRow <= row && m.mCurve.mTwoState && m.mCurve.mActive < macro.mRows[m.mRow].mCurveY.size())
                WriteFloat(macro.mRows[m.mRow].mCurveY[m.mCurve.mActive], m.mValue);
        return;
    }
    const float start = mRecords.ReadFloat(fitted.mRangeStart);
    const float end = mRecords.ReadFloat(fitted.mRangeEnd);
    WriteFloat(fitted.mAmount, (end - start) * 0.5f + 0.5f);
    const float p = end == start ? 1.0f : (mRecords.ReadFloat(fitted.mCurrent) - start) / (end - start);
    std::size_t mappedCount = 0;
    for (const Mapped& m : mapped)
        if (m.mRow < MappingSnapshot::kMaxRowsPerDestination)
            ++mappedCount;
    if (mappedCount >= 2)
    {
        // The macro stays where it is; the row's curve passes through its value at p.
        const MappingCurve curve = ReadRowCurve(fitted, destination);
        const float m = mRecords.ReadFloat(macro.mSourceId);
        const std::size_t n = std::min(fitted.mCurveX.size(), fitted.mCurveY.size());
        if (m == 1.0f && n >= 2)
        {
            WriteFloat(fitted.mCurveSteps, 1.0f / static_cast<float>(n));
            WriteFloat(fitted.mCurveY[1], p);
            WriteFloat(fitted.mCurveX[1], 1.0f);
        }
        else if (m != 1.0f && InsertEnvelopePoint(fitted, m, p) && curve.mY[0] == curve.mY[1])
        {
            WriteFloat(fitted.mCurveY[0], p);
            WriteFloat(fitted.mCurveX[1], std::max(m, 0.5f));
        }
    }
    else
    {
        // One row: the macro moves to where the row's curve gives p.
        const MappingCurve curve = ReadRowCurve(fitted, destination);
        for (std::uint32_t l = 0; l < curve.mActive; ++l)
        {
            const float x0 = curve.mX[l], x1 = curve.mX[l + 1];
            const float y0 = curve.mY[l], y1 = curve.mY[l + 1];
            std::optional<float> position;
            if (y0 == y1 && NearlyEqual(y0, p))
                position = x0;
            else if (y0 != y1 && p >= std::min(y0, y1) - kCurveTolerance && p <= std::max(y0, y1) + kCurveTolerance)
                position = x0 + (p - y0) * (x1 - x0) / (y1 - y0);
            if (position)
            {
                WriteFloat(macro.mSourceId, std::clamp(*position, 0.0f, 1.0f));
                break;
            }
        }
    }
    // The destination takes what the rows give now from the row's range start.
    RebuildSnapshot();
    ApplyDestinationValue(parammappingmgr::kSourceProgram, destination, mRecords.ReadFloat(fitted.mRangeStart));
}
} // namespace Quilvane::WrapperLib
