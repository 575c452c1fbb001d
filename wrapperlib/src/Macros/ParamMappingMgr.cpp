#include "Macros/ParamMappingMgr.h"
#include "Macros/ParamMappingMgrDetail.h"

#include "Macros/MacroContentPanel.h"
#include "Macros/ParamSelector.h"

#include "CLog.h"
#include "DeclarativeUI/IUndoSystem.h"
#include "Params/InstrumentParamDescArray.h"
#include "Params/ParamIds.h"
#include "Params/ParameterDescriptor.h"
#include "Params/ParameterDescriptors.h"
#include "InstrumentCatalog/CatalogVariations.h"
#include "InstrumentCatalog/InstrumentCatalog.h"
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
/** The gestures of a manager without a host: none. */
IMappingEditGestures& NoMappingEditGestures()
{
    static IMappingEditGestures none;
    return none;
}
} // namespace

ParamMappingMgr::ParamMappingMgr(IMappingParams* controller, JuceQuilvaneLib::MidiConfigManager* midiConfig,
                                 InstrumentParamDescProxy* descriptors, IMappingEditGestures* gestures)
    : mController(controller), mGestures(gestures != nullptr ? *gestures : NoMappingEditGestures()),
      mMidiConfig(midiConfig)
{
}

ParamMappingMgr::~ParamMappingMgr() = default;

bool ParamMappingMgr::LoadDescription(const std::string& path)
{
    // The default macros read are those of the main part's instrument (the product's before Init).
    const std::int32_t instrument =
        mRecords.MainInstrument() >= 0 && std::size_t(mRecords.MainInstrument()) < kMappingInstrumentCount
            ? mRecords.MainInstrument()
            : std::int32_t(JuceQuilvaneLib::InstrumentCatalog::kProductIndex);
    try
    {
        return LoadMappingDescription(path, mControllerNames, mDescription, instrument, mMacros.size());
    }
    catch (const std::exception& error)
    {
        // What was read before the fault stays; the message names the file and the line.
        CLog::LogParts("parameters", CLog::kError, error.what());
        return false;
    }
}

bool ParamMappingMgr::Init(PresetManager* presetManager, std::int32_t instrumentIndex)
{
    if (mPresetManager != nullptr)
        return true;
    if (presetManager == nullptr)
        return false;
    mRecords.SetMainInstrument(instrumentIndex);
    // The instrument's macros first: the description gives each a family of its own.
    CollectMacroParameters();
    if (!LoadDescription(Resources::GetInstance()->GetResourcesFolder() + parammappingmgr::kDescriptionFile))
        return false;
    LogInstrumentMappingFaults(mRecords.MainInstrument());
    mPresetManager = presetManager;
    mSlotButtons.Attach(presetManager);
    return true;
}

void ParamMappingMgr::Terminate()
{
    for (std::uint32_t slot = 0; slot < 3; ++slot)
        ClearSlot(slot);
    mPresetManager = nullptr;
    mSlotButtons.Attach(nullptr);
}

void ParamMappingMgr::InitializeSlot(std::uint32_t slot, std::int32_t instrumentIndex, const SlotData& context)
{
    (void)context;
    if (slot >= 3)
        return;
    if (slot == 0)
    {
        mRecords.SetSpareMainInstrument(instrumentIndex);
        return;
    }
    LogInstrumentMappingFaults(instrumentIndex);
    mRecords.BuildSpareSlot(slot, instrumentIndex);
}

void ParamMappingMgr::SwapSlotMappings(std::uint32_t slot)
{
    if (slot >= 3)
        return;
    if (slot == 0)
    {
        mRecords.SwapSlot(0);
        return;
    }
    mPublished.ForgetSourcesOf(slot);
    mRecords.SwapSlot(slot);
    RebuildSnapshot();
}

void ParamMappingMgr::ClearSlot(std::uint32_t slot, bool unmapMainMacros)
{
    if (slot >= 3)
        return;
    // The main part's macros let go of their destinations first, noting what each shows.
    std::vector<std::pair<std::int32_t, float>> released;
    if (unmapMainMacros)
        for (const MacroMappings& macro : mRecords.Slots()[0].mMacros)
            for (const MappingRow& row : macro.mRows)
            {
                const std::int32_t destination = mRecords.GetSourceRowDestination(macro, row);
                if (destination < 0)
                    continue;
                released.emplace_back(destination, mRecords.ReadFloat(static_cast<std::uint32_t>(destination)));
                WriteSelector(row.mSelector, -1);
            }
    // What the released destinations showed becomes their own (against the rows left on them).
    const auto keepReleasedValues = [&] {
        if (released.empty())
            return;
        RebuildSnapshot();
        for (const auto& [destination, value] : released)
            SetDestinationValue(parammappingmgr::kSourceProgram, destination, value);
    };
    mRecords.ForgetInstrument(slot);
    // The main part's rows stay with its parameters, which its next instrument replaces.
    if (slot == 0)
    {
        keepReleasedValues();
        return;
    }
    mPublished.ForgetSourcesOf(slot);
    mBases.ForgetSlot(slot);
    bool changed = mRecords.ClearSources(slot);
    // The rows of the other slots that drive a parameter of this one go empty.
    for (const MacroMappings* source : mRecords.SourcesOfAllSlots())
        for (const MappingRow& row : source->mRows)
        {
            const std::int32_t destination = mRecords.GetSourceRowDestination(*source, row);
            if (destination < 0 || SlotOfParamId(std::uint32_t(destination)) != slot)
                continue;
            WriteSelector(row.mSelector, -1);
            changed = true;
        }
    if (changed && released.empty())
        RebuildSnapshot();
    keepReleasedValues();
    // The panel shows the emptied part: no rows, the strip back on the main part's macros.
    if (slot == mCurrentSlot && mMacroContentPanel != nullptr)
        mMacroContentPanel->UpdateDestinationRows();
}

void ParamMappingMgr::WriteFloat(std::uint32_t id, float value)
{
    if (mController != nullptr && id != MappingRow::kNoParam)
        mController->SetParamData(parammappingmgr::kSourceMappingUpdate, id, ParamValue(value));
}

void ParamMappingMgr::WriteSelector(std::uint32_t id, std::int32_t destination)
{
    if (mController != nullptr && id != MappingRow::kNoParam)
        mController->SetParamData(parammappingmgr::kSourceMappingUpdate, id,
                                  ParamValue(&destination, sizeof(destination)));
}

void ParamMappingMgr::SetMappedParameterModel(std::uint32_t source, std::int32_t destination, std::int32_t row)
{
    mFreedByLastMapping.clear();
    const std::uint32_t slot = SlotOfParamId(source);
    const MacroMappings* macro = slot == 0 ? mRecords.FindSource(source) : mRecords.FindPartSource(source);
    if (macro != nullptr)
    {
        // -1 stands for the only row of a single-row source.
        if (row == -1 && macro->mRows.size() == 1)
            row = 0;
        if (row < 0 || std::size_t(row) >= macro->mRows.size())
            return;
        // A part's rows drive the part's own parameters, stored within its slot.
        if (slot != 0 && destination >= 0 && SlotOfParamId(std::uint32_t(destination)) != slot)
        {
            CLog::LogParts("parameters", CLog::kError, "Can't set mapping: paramid ", destination,
                           " doesn't belong to slot ", slot);
            return;
        }
        // A destination follows one macro row at most: the others that drive it let it go.
        std::vector<FreedRow> freed;
        if (destination >= 0 && macro->mRows.size() > 1)
        {
            freed = FreeMacroDestination(source, row, destination);
            macro = slot == 0 ? mRecords.FindSource(source) : mRecords.FindPartSource(source);
            if (macro == nullptr)
                return;
        }
        mFreedByLastMapping = std::move(freed);
        const MappingRow& target = macro->mRows[std::size_t(row)];
        const std::int32_t before = mRecords.GetSourceRowDestination(*macro, target);
        // The value the new destination has now, which it keeps.
        const float current = destination >= 0 ? mRecords.ReadFloat(static_cast<std::uint32_t>(destination)) : 0.0f;
        WriteSelector(target.mSelector,
                      destination >= 0 ? destination - static_cast<std::int32_t>(slot * kSlotIdStride) : destination);
        if (macro->mRows.size() > 1)
        {
            // A macro's row that lets its destination go, or takes another, goes back to the
            // neutral mapping; the destination it left keeps its value as its own.
            if (before != -1 || destination >= 0)
                ResetMappingRow(target);
            if (destination >= 0)
            {
                WriteFloat(target.mCurrent, current);
                WriteFloat(target.mAmount, 1.0f);
                WriteFloat(target.mBase, 0.0f);
                WriteFloat(target.mRangeStart, 0.0f);
                WriteFloat(target.mRangeEnd, 1.0f);
                mBases.Set(static_cast<std::uint32_t>(destination), 0.0f);
                FitRowAndPublish(*macro, std::size_t(row));
            }
            else
                RebuildSnapshot();
            // The destination left keeps its value: its base is that value less what the rows
            // still on it give.
            if (before != -1 && before != destination)
                SetDestinationValue(parammappingmgr::kSourceProgram, before,
                                    mRecords.ReadFloat(static_cast<std::uint32_t>(before)));
            return;
        }
        if (destination >= 0)
        {
            WriteFloat(target.mRangeStart, current);
            WriteFloat(target.mRangeEnd, 1.0f);
            WriteFloat(target.mAmount, (1.0f - current) * 0.5f + 0.5f);
            WriteFloat(target.mBase, current);
            WriteFloat(target.mCurrent, current);
        }
        // A row mapped afresh or emptied starts from the straight curve.
        WriteRowCurve(target, {{0.0f, 0.0f}, {1.0f, 1.0f}});
        RebuildSnapshot();
        return;
    }
}

void ParamMappingMgr::ResetMappingRow(const MappingRow& row)
{
    if (row.mAmount == MappingRow::kNoParam)
        return;
    WriteFloat(row.mAmount, 1.0f);
    WriteFloat(row.mBase, 0.0f);
    WriteFloat(row.mCurrent, 0.0f);
    WriteFloat(row.mRangeStart, 0.0f);
    WriteFloat(row.mRangeEnd, 1.0f);
    WriteRowCurve(row, {{0.0f, 0.0f}, {1.0f, 1.0f}});
}

std::vector<ParamMappingMgr::FreedRow> ParamMappingMgr::FreeMacroDestination(std::uint32_t source, std::int32_t row,
                                                                             std::int32_t destination)
{
    std::vector<FreedRow> freed;
    for (std::uint32_t slot = 0; slot < 3; ++slot)
        for (std::size_t k = 0; k < mRecords.Slots()[slot].mMacros.size(); ++k)
        {
            const MacroMappings& other = mRecords.Slots()[slot].mMacros[k];
            for (std::size_t j = 0; j < other.mRows.size(); ++j)
                if ((other.mSourceId != source || std::int32_t(j) != row) &&
                    mRecords.GetSourceRowDestination(other, other.mRows[j]) == destination)
                    freed.push_back({other.mSourceId, std::int32_t(j), destination});
        }
    for (const FreedRow& other : freed)
        SetMappedParameterModel(other.mSource, -1, other.mRow);
    return freed;
}

void ParamMappingMgr::ApplyRowRangeEdit(std::uint32_t paramId, std::int32_t changeSource)
{
    if (mRecords.FindCurveSource(paramId) != nullptr)
    {
        RebuildSnapshot();
        return;
    }
    for (const MacroMappings* macro : mRecords.SourcesOfAllSlots())
        for (const MappingRow& row : macro->mRows)
        {
            if (row.mRangeStart != paramId && row.mRangeEnd != paramId)
                continue;
            // A hardware control's row (no amount) gives its destination the control's value.
            const std::int32_t destination =
                row.mAmount == MappingRow::kNoParam ? -1 : mRecords.GetSourceRowDestination(*macro, row);
            // A two-state destination's row spans 0 to 1: its curve alone says where it switches.
            if (destination >= 0 && ReadRowCurve(row, destination).mTwoState)
            {
                if (mRecords.ReadFloat(row.mRangeStart) != 0.0f)
                    WriteFloat(row.mRangeStart, 0.0f);
                if (mRecords.ReadFloat(row.mRangeEnd) != 1.0f)
                    WriteFloat(row.mRangeEnd, 1.0f);
            }
            const float start = mRecords.ReadFloat(row.mRangeStart);
            WriteFloat(row.mAmount, (mRecords.ReadFloat(row.mRangeEnd) - start) * 0.5f + 0.5f);
            const bool startMoved = row.mRangeStart == paramId;
            if (startMoved || destination < 0)
                WriteFloat(row.mBase, start);
            RebuildSnapshot();
            // The destination follows at once: from the new range start, or from its base.
            if (destination >= 0)
                ApplyDestinationValue(changeSource, destination,
                                      startMoved ? start
                                                 : mBases.GetOrAdd(static_cast<std::uint32_t>(destination), start));
            return;
        }
}

namespace
{
/** A range bound the pack validation accepts: 0 to 1, give or take a rounding error. */
bool IsRangeBoundValid(float value)
{
    constexpr float kRounding = 1e-5f;
    return value >= -kRounding && value <= 1.0f + kRounding;
}
} // namespace

bool ParamMappingMgr::RepairRowRanges()
{
    bool repaired = false;
    // The macros whose rows were repaired, with their value before.
    std::vector<std::pair<std::uint32_t, float>> repairedMacros;
    // The destinations of the repaired rows, with their value before: a repair keeps them.
    std::vector<std::pair<std::uint32_t, float>> repairedDestinations;
    for (const MacroMappings& macro : mMacros)
    {
        const bool before = repaired;
        repaired = false;
        const float macroBefore = mRecords.ReadFloat(macro.mSourceId);
        bool everyMappedRowRepaired = true;
        bool mappedRowRepaired = false;
        bool oneValue = true;
        float kept = 0.0f;
        for (std::size_t index = 0; index < macro.mRows.size(); ++index)
        {
            const MappingRow& row = macro.mRows[index];
            const std::int32_t destination = mRecords.GetRowDestination(row);
            if (IsRangeBoundValid(mRecords.ReadFloat(row.mRangeStart)) &&
                IsRangeBoundValid(mRecords.ReadFloat(row.mRangeEnd)))
            {
                everyMappedRowRepaired = everyMappedRowRepaired && destination < 0;
                continue;
            }
            if (destination >= 0)
            {
                CLog::LogParts("gui", CLog::kWarning, "Unmap - remap parameter at idx ", index);
                repairedDestinations.emplace_back(static_cast<std::uint32_t>(destination),
                                                  mRecords.ReadFloat(static_cast<std::uint32_t>(destination)));
            }
            WriteFloat(row.mRangeStart, 0.0f);
            WriteFloat(row.mRangeEnd, 1.0f);
            WriteFloat(row.mAmount, 1.0f);
            WriteFloat(row.mBase, 0.0f);
            repaired = true;
            if (destination < 0)
                continue;
            mBases.Set(static_cast<std::uint32_t>(destination), 0.0f);
            // Over the range 0 to 1 the macro's value is its destination's value.
            const float current = std::clamp(mRecords.ReadFloat(static_cast<std::uint32_t>(destination)), 0.0f, 1.0f);
            WriteFloat(row.mCurrent, current);
            if (mappedRowRepaired && std::fabs(current - kept) > 1e-5f)
                oneValue = false;
            if (!mappedRowRepaired)
                kept = current;
            mappedRowRepaired = true;
        }
        if (mappedRowRepaired && everyMappedRowRepaired && oneValue)
            WriteFloat(macro.mSourceId, kept);
        if (repaired)
            repairedMacros.emplace_back(macro.mSourceId, macroBefore);
        repaired = repaired || before;
    }
    if (!repaired)
    {
        CLog::LogParts("gui", CLog::kWarning, "No changes.");
        return false;
    }
    RebuildSnapshot();
    for (const auto& [macro, macroBefore] : repairedMacros)
    {
        // The macro's value reaches the host (and the processing side it feeds) again: it may
        // have moved, written quietly above.
        const float value = mRecords.ReadFloat(macro);
        CLog::LogParts("gui", CLog::kWarning, "Reset the macro value (to force update of slot 0 parameter) to ", value);
        // The program's write: the macro's base follows it, no part's curve is dropped, and
        // the controls on the macro show it only when the repair moved it.
        SetDestinationValue(parammappingmgr::kSourceProgram, static_cast<std::int32_t>(macro), value);
        if (const std::optional<float> base = mBases.Find(macro); base && value != macroBefore)
            PropagateLinkedSources(mRecords.RowsDriving(static_cast<std::int32_t>(macro)), *base);
        if (mController != nullptr && value != macroBefore && SlotOfParamId(macro) == 0)
            mGestures.SendHostEdit(macro);
    }
    for (const auto& [destination, before] : repairedDestinations)
        if (const float after = mRecords.ReadFloat(destination); after != before)
            CLog::LogParts("gui", CLog::kError, "Invalid fix changing value from ", before, " to ", after);
    for (const MacroMappings& macro : mMacros)
        mSelectors.RefreshMappingDisplay(macro.mSourceId);
    if (mMacroContentPanel != nullptr)
        mMacroContentPanel->UpdateDestinationRows();
    return true;
}

void ParamMappingMgr::RebuildSnapshot()
{
    // The list is kept from one publication to the next: its room is there already.
    std::vector<MappingEntry>& entries = mEntries;
    entries.clear();
    for (const MacroMappings* macro : mRecords.SourcesOfAllSlots())
        for (const MappingRow& row : macro->mRows)
        {
            const std::int32_t destination = mRecords.GetSourceRowDestination(*macro, row);
            if (destination < 0 || (row.mAmount == MappingRow::kNoParam && !macro->IsDirectLink()))
                continue;
            if (macro->IsDirectLink())
                entries.push_back({macro->mSourceId, static_cast<std::uint32_t>(destination), 0.0f, 0.0f, {}, true});
            else
                entries.push_back({macro->mSourceId, static_cast<std::uint32_t>(destination),
                                   mRecords.ReadFloat(row.mRangeStart), 2.0f * mRecords.ReadFloat(row.mAmount) - 1.0f,
                                   ReadRowCurve(row, destination)});
        }
    mPublished.PublishRows(entries);
}

MappingCurve ParamMappingMgr::ReadRowCurve(const MappingRow& row, std::int32_t destination) const
{
    MappingCurve curve;
    const std::size_t n = std::min({row.mCurveX.size(), row.mCurveY.size(), MappingCurve::kMaxPoints});
    if (n < 2 || row.mCurveSteps == MappingRow::kNoParam)
        return curve;
    const float steps = mRecords.ReadFloat(row.mCurveSteps);
    // A count k is written as k / n: the rounding error of that division must not cost a segment.
    const float scaled = std::isfinite(steps) ? steps * static_cast<float>(n) + 1e-4f : 0.0f;
    curve.mActive = static_cast<std::uint32_t>(std::clamp(scaled, 0.0f, static_cast<float>(n - 1)));
    for (std::size_t k = 0; k <= curve.mActive; ++k)
    {
        curve.mX[k] = mRecords.ReadFloat(row.mCurveX[k]);
        curve.mY[k] = mRecords.ReadFloat(row.mCurveY[k]);
    }
    // The destination's own instrument tells its steps (a part's parameter is the part's).
    const std::uint32_t slot = destination >= 0 ? SlotOfParamId(static_cast<std::uint32_t>(destination)) : 0;
    const std::int32_t instrument = slot == 0 ? mRecords.MainInstrument() : mRecords.GetSlotInstrument(slot);
    const ParameterDescriptors* set =
        instrument > 0 ? InstrumentParamDescArray::GetInstance()->FindDescriptorSet(std::uint32_t(instrument))
                       : nullptr;
    curve.mTwoState = destination >= 0 && parammappingmgr::StepCount(set, static_cast<std::uint32_t>(destination)) == 2;
    return curve;
}

void ParamMappingMgr::WriteRowCurve(const MappingRow& row, const std::vector<std::pair<float, float>>& points)
{
    const std::size_t n = std::min(row.mCurveX.size(), row.mCurveY.size());
    if (n < 2 || points.size() < 2)
        return;
    const std::size_t count = std::min(points.size(), n);
    for (std::size_t k = 0; k < count; ++k)
    {
        WriteFloat(row.mCurveX[k], std::clamp(points[k].first, 0.0f, 1.0f));
        WriteFloat(row.mCurveY[k], std::clamp(points[k].second, 0.0f, 1.0f));
    }
    WriteFloat(row.mCurveSteps, static_cast<float>(count - 1) / static_cast<float>(n));
}

void ParamMappingMgr::SetSourceValue(std::int32_t changeSource, std::uint32_t source, float value)
{
    const MacroMappings* control =
        SlotOfParamId(source) == 0 ? mRecords.FindSource(source) : mRecords.FindPartSource(source);
    if (control == nullptr || !control->IsDirectLink() || mPublished.Live() == nullptr)
        return;
    // A chain's later links are moves of the control the hand moves: they join its gesture too.
    if (mSourceDepth == 0)
        mChainControl = source;
    std::vector<std::pair<std::uint32_t, float>> pairs;
    pairs.reserve(MappingSnapshot::kMaxDestinationsPerSource);
    mPublished.EvaluateLive(source, value, pairs);
    bool changed = false;
    for (const auto& [destination, result] : pairs)
    {
        // The control's value is the destination's base: the macro rows on it start there.
        const auto id = static_cast<std::int32_t>(destination);
        const std::vector<DrivingRow> rows = mRecords.RowsDriving(id);
        changed = SetBaseValueChanged(destination, value, rows) || changed;
        changed = WriteRowState(rows, id, value, result, false) || changed;
        mMappingModified = true;
        if (mController != nullptr)
        {
            // One whole edit of the host's for a main-part destination, beside any gesture open
            // on another parameter; the value joins a gesture open on the destination itself or
            // on the control (its widget's: the destination's move is part of it), or on the
            // control that began the chain this move is a link of.
            const bool join = SlotOfParamId(destination) != 0 || mGestures.IsEditGestureOpen(destination) ||
                              mGestures.IsEditGestureOpen(source) ||
                              (mSourceDepth > 0 && mGestures.IsEditGestureOpen(mChainControl));
            std::optional<parammappingmgr::MappingEdit> edit;
            if (!join)
                edit.emplace(mGestures, destination);
            mController->SetParamData(parammappingmgr::kSourceMacroDriven, destination, ParamValue(result));
        }
        WriteFloat(control->mRows[0].mCurrent, result);
    }
    if (changed)
        RebuildSnapshot();
    for (const auto& [destination, result] : pairs)
    {
        ApplyLinkRules(parammappingmgr::kSourceProgram, destination);
        // A source the control drives moves on as if a hand had moved it: a macro's
        // destinations follow it, a control's its own (a chain of them is bounded).
        const MacroMappings* driven =
            SlotOfParamId(destination) == 0 ? mRecords.FindSource(destination) : mRecords.FindPartSource(destination);
        if (driven == nullptr || mSourceDepth >= kMaxSourceDepth)
            continue;
        const parammappingmgr::ScopedDepth nesting(mSourceDepth);
        if (driven->IsDirectLink())
            SetSourceValue(changeSource, destination, result);
        else if (driven->mRows.size() > 1)
            SetMacroValue(destination, result);
    }
}

bool ParamMappingMgr::SetBaseValueChanged(std::uint32_t id, float value, const std::vector<DrivingRow>& rows)
{
    const bool changed = mBases.Set(id, value);
    // The hardware controls' own moves start from their value, whatever the base.
    return changed && std::any_of(rows.begin(), rows.end(),
                                  [](const DrivingRow& row) { return row.mRow->mAmount != MappingRow::kNoParam; });
}

float ParamMappingMgr::GetMappingContribution(const MacroMappings& source, const MappingRow& row,
                                              std::int32_t destination) const
{
    if (row.mAmount == MappingRow::kNoParam || source.mSourceId == MappingRow::kNoParam)
        return 0.0f;
    const float factor = 2.0f * mRecords.ReadFloat(row.mAmount) - 1.0f;
    return factor * EvaluateMappingCurve(ReadRowCurve(row, destination), mPublished.LastSourceValue(source.mSourceId));
}

void ParamMappingMgr::PropagateLinkedSources(const std::vector<DrivingRow>& rows, float base)
{
    const float held = std::clamp(base, 0.0f, 1.0f);
    for (const DrivingRow& row : rows)
    {
        if (!row.mSource->IsDirectLink())
            continue;
        if (mRecords.ReadFloat(row.mSource->mSourceId) != held)
            WriteFloat(row.mSource->mSourceId, held);
        // A source that drives this control shows the same.
        for (const std::uint32_t driver :
             mRecords.GetSourcesMappedTo(static_cast<std::int32_t>(row.mSource->mSourceId)))
            if (mRecords.ReadFloat(driver) != held)
                WriteFloat(driver, held);
    }
}

bool ParamMappingMgr::WriteRowState(const std::vector<DrivingRow>& rows, std::int32_t destination, float base,
                                    float result, bool writeDestination)
{
    bool changed = false;
    const auto write = [this](std::uint32_t id, float value) {
        if (id != MappingRow::kNoParam && mRecords.ReadFloat(id) != value)
            WriteFloat(id, value);
    };
    for (const DrivingRow& row : rows)
    {
        const MappingRow& m = *row.mRow;
        if (m.mAmount == MappingRow::kNoParam)
            continue;
        write(m.mBase, base);
        write(m.mCurrent, result);
        // The range moves with the base and keeps its width (a rounding of the width is no move).
        if (m.mRangeStart != MappingRow::kNoParam && mRecords.ReadFloat(m.mRangeStart) != base)
        {
            const float width = mRecords.ReadFloat(m.mRangeEnd) - mRecords.ReadFloat(m.mRangeStart);
            WriteFloat(m.mRangeStart, base);
            write(m.mRangeEnd, base + width);
            changed = true;
        }
    }
    if (writeDestination && destination >= 0)
        write(static_cast<std::uint32_t>(destination), result);
    return changed;
}

void ParamMappingMgr::ApplyDestinationValue(std::int32_t changeSource, std::int32_t destination, float base)
{
    if (destination < 0)
        return;
    mMappingModified = true;
    const std::vector<DrivingRow> rows = mRecords.RowsDriving(destination);
    float sum = 0.0f;
    for (const DrivingRow& row : rows)
        sum += GetMappingContribution(*row.mSource, *row.mRow, destination);
    const float result = std::clamp(base + sum, 0.0f, 1.0f);
    const auto id = static_cast<std::uint32_t>(destination);
    bool changed = SetBaseValueChanged(id, base, rows);
    PropagateLinkedSources(rows, base);
    changed = WriteRowState(rows, destination, base, result) || changed;
    if (changed)
        RebuildSnapshot();
    // Not the program's nor the mappings' own change: the host (a main-part parameter) or the
    // engine (a part's) hears of the destination's value.
    if (!(changeSource >= 1 && changeSource <= 10) && mController != nullptr)
    {
        if (SlotOfParamId(id) == 0)
        {
            // The preset is changed, whatever the flags of the parameter that led here.
            if (mPresetManager != nullptr)
                mPresetManager->SetPresetModified(0, -1);
            mGestures.SendHostEdit(id);
        }
        else
            mController->SetParamData(parammappingmgr::kSourceMacroDriven, id, ParamValue(result));
    }
    // A part's macro passes the value it took on to its own rows.
    if (SlotOfParamId(id) != 0)
        if (const MacroMappings* macro = mRecords.FindPartSource(id); macro != nullptr && !macro->IsDirectLink())
            SetMacroValue(id, result);
}

void ParamMappingMgr::SetDestinationValue(std::int32_t changeSource, std::int32_t destination, float value)
{
    TakeDestinationValue(changeSource, destination, value, true);
}

void ParamMappingMgr::TakeDestinationValue(std::int32_t changeSource, std::int32_t destination, float value,
                                           bool keepGivingBase)
{
    if (destination < 0)
        return;
    const std::vector<DrivingRow> rows = mRecords.RowsDriving(destination);
    if (rows.empty())
        return;
    mMappingModified = true;
    // A stepped destination a hand set drops the curves of the parts' macro rows on it (the
    // rows then pass their macro's value on unchanged); first, so that the base is taken
    // against what the rows give from now on.
    bool curveReset = false;
    if (changeSource >= parammappingmgr::kSourceEditor &&
        parammappingmgr::StepCount(mRecords.SlotDescriptors(SlotOfParamId(static_cast<std::uint32_t>(destination))),
                                   static_cast<std::uint32_t>(destination)) > 0)
    {
        // The curves' parameters before and after: the edit's step gives them back.
        std::vector<std::pair<std::uint32_t, float>> before;
        std::vector<std::pair<std::uint32_t, float>> after;
        const auto curveParams = [](const MappingRow& row) {
            std::vector<std::uint32_t> ids(row.mCurveX.begin(), row.mCurveX.end());
            ids.insert(ids.end(), row.mCurveY.begin(), row.mCurveY.end());
            ids.push_back(row.mCurveSteps);
            return ids;
        };
        for (const DrivingRow& row : rows)
            if (row.mSource->mSourceId != MappingRow::kNoParam && SlotOfParamId(row.mSource->mSourceId) != 0 &&
                row.mRow->mAmount != MappingRow::kNoParam && row.mRow->mCurveX.size() >= 2)
            {
                const std::vector<std::uint32_t> ids = curveParams(*row.mRow);
                for (const std::uint32_t id : ids)
                    before.emplace_back(id, mRecords.ReadFloat(id));
                WriteRowCurve(*row.mRow, {{0.0f, 0.0f}, {0.0f, 0.0f}});
                for (const std::uint32_t id : ids)
                    after.emplace_back(id, mRecords.ReadFloat(id));
                curveReset = true;
            }
        JuceQuilvaneLib::IUndoSystem* undo = mPresetManager != nullptr ? mPresetManager->GetUndoSystem() : nullptr;
        if (undo != nullptr && !undo->IsBusy() && before != after)
            undo->AddChange([this, after, destination] { return RestoreRowCurves(after, destination); },
                            [this, before, destination] { return RestoreRowCurves(before, destination); },
                            "Curve reset");
    }
    float sum = 0.0f;
    for (const DrivingRow& row : rows)
        sum += GetMappingContribution(*row.mSource, *row.mRow, destination);
    // Not held in 0 to 1: the rows give the value back from there. A value the base gives
    // already tells nothing new of it: a value held at an end (the edit history replays one
    // after the control's move that gave it) would say another base.
    const std::optional<float> kept = mBases.Find(static_cast<std::uint32_t>(destination));
    const float raw = keepGivingBase && kept && std::clamp(*kept + sum, 0.0f, 1.0f) == value ? *kept : value - sum;
    bool changed = SetBaseValueChanged(static_cast<std::uint32_t>(destination), raw, rows) || curveReset;
    // The hardware controls on it take over from there when a hand moved it.
    const bool followed = changeSource <= 0 || changeSource >= 10 || changeSource == 3 || changeSource == 5;
    if (followed)
        PropagateLinkedSources(rows, raw);
    changed = WriteRowState(rows, destination, raw, value) || changed;
    if (changed)
        RebuildSnapshot();
}

bool ParamMappingMgr::RestoreRowCurves(const std::vector<std::pair<std::uint32_t, float>>& values,
                                       std::int32_t destination)
{
    for (const auto& [id, value] : values)
        WriteFloat(id, value);
    // Whichever order the step replays the destination's value in, it keeps its value, and its
    // base is taken against these curves (the base it has was taken against the others).
    TakeDestinationValue(parammappingmgr::kSourceProgram, destination,
                         destination >= 0 ? mRecords.ReadFloat(static_cast<std::uint32_t>(destination)) : 0.0f, false);
    RebuildSnapshot();
    return true;
}

void ParamMappingMgr::OnParamValueChanged(std::uint32_t id, float value, std::int32_t changeSource)
{
    // The mappings' own writes (and the quiet position reports) never come back here, not
    // even while the edit history replays: a destination a control drives holds the value
    // its base gives, which may have been held in 0 to 1 and no longer tells the base.
    if (changeSource == 6 || changeSource == parammappingmgr::kSourceMappingUpdate ||
        changeSource == parammappingmgr::kSourceMacroDriven)
        return;
    JuceQuilvaneLib::IUndoSystem* undo = mPresetManager != nullptr ? mPresetManager->GetUndoSystem() : nullptr;
    const bool undoBusy = undo != nullptr && undo->IsBusy();
    const bool byHand =
        changeSource < 1 || changeSource > 10 || changeSource == 3 || changeSource == 5 || changeSource == 10;
    if ((byHand || undoBusy) && mPublished.IsMappedDestination(id))
        SetDestinationValue(changeSource, static_cast<std::int32_t>(id), value);
}

bool ParamMappingMgr::ApplyRowValueEdit(std::int32_t changeSource, std::uint32_t paramId, float value)
{
    for (const MacroMappings* source : mRecords.SourcesOfAllSlots())
        for (const MappingRow& row : source->mRows)
        {
            if (paramId == MappingRow::kNoParam || (row.mBase != paramId && row.mCurrent != paramId))
                continue;
            const std::int32_t destination = mRecords.GetSourceRowDestination(*source, row);
            if (destination < 0)
                return true;
            if (row.mBase == paramId)
                ApplyDestinationValue(changeSource, destination, value);
            else if (mController != nullptr)
                mController->SetParamData(changeSource, static_cast<std::uint32_t>(destination), ParamValue(value));
            return true;
        }
    return false;
}

void ParamMappingMgr::ApplyLinkRules(std::int32_t changeSource, std::uint32_t destination)
{
    if (changeSource == 0 || changeSource == 1 || changeSource == 4 || mController == nullptr)
        return;
    // Rules whose targets drive each other's triggers through hardware controls, with
    // different values for one target, would never settle: their nesting is bounded.
    if (mLinkRuleDepth >= kMaxLinkRuleDepth)
    {
        CLog::LogParts("parameters", CLog::kError, "Link rules triggering each other without end, stopped at ",
                       destination);
        return;
    }
    const parammappingmgr::ScopedDepth nesting(mLinkRuleDepth);
    const std::uint32_t slot = std::min<std::uint32_t>(mActiveSlot, 2);
    const std::int32_t instrument = slot == 0 ? mRecords.MainInstrument() : mRecords.Slots()[slot].mInstrument;
    if (instrument < 0 || std::size_t(instrument) >= mInstrumentData.size())
        return;
    for (const LinkRule& rule : mInstrumentData[std::size_t(instrument)].mLinks)
    {
        if (mRecords.FindParamInSlot(rule.mName, slot) != destination)
            continue;
        // Each action: its target takes its value, when it holds the value the action asks for;
        // an action that does not apply ends the rule.
        const auto act = [&](const std::string& target, float value, float condition) {
            const std::uint32_t id = target.empty() ? MappingRow::kNoParam : mRecords.FindParamInSlot(target, slot);
            if (id == MappingRow::kNoParam || (condition != -1.0f && mRecords.ReadFloat(id) != condition))
                return false;
            // A target that holds the value already is left alone: written again, a hardware
            // control would apply the same rules once more, round a loop of rules for ever.
            if (mRecords.ReadFloat(id) != value)
                mController->SetParamData(parammappingmgr::kSourceProgram, id, ParamValue(value));
            return true;
        };
        if (act(rule.mLinkedParam, rule.mLinkedValue, rule.mLinkedIfValue))
            act(rule.mLinkedParam2, rule.mLinkedValue2, rule.mLinkedIfValue2);
    }
}

void ParamMappingMgr::OnHardwareControllerChanged(std::int32_t changeSource)
{
    // A name a state or a preset restores (sources 1, 4, 8): its load applies the mappings.
    if (changeSource == 1 || changeSource == 4 || changeSource == parammappingmgr::kSourceMappingUpdate ||
        mDisplayMode != 0)
        return;
    ApplyPresetMappings(0);
}

void ParamMappingMgr::OnParamChange(ChangeRole role, std::uint32_t id, float value, std::int32_t source)
{
    // A session's every move would pile up here: only the last one is kept.
    mLastParamChange = {role, id, value, source};
    ++mParamChangeCount;
    // A host's own move of a macro reaches the engine through the processing side, and
    // the values the host sets on the destinations stay its own; the editor's and the
    // MIDI controllers' moves show on the destinations.
    if (role == ChangeRole::kMacroName)
        RefreshMacroName(id);
    else if (role == ChangeRole::kMacroTarget && source != parammappingmgr::kSourceHost)
        SetMacroValue(id, value);
    else if (role == ChangeRole::kMacro && source != parammappingmgr::kSourceHost)
        SetSourceValue(source, id, value);
    else if (role == ChangeRole::kMacroLink)
    {
        ApplyRowRangeEdit(id, source);
        // A curve bent in the editor, or by the edit history, applies at once; the manager's
        // own writes of a curve (a row mapped afresh, a preset's rows) leave the destinations be.
        if (source != parammappingmgr::kSourceMappingUpdate)
            if (const MacroMappings* macro = mRecords.FindCurveSource(id))
                ReapplySource(macro->mSourceId);
    }
}

void ParamMappingMgr::OnEditedSlotChanged(float value, std::int32_t changeSource)
{
    constexpr std::int32_t kSourcePresetAction = 4;
    constexpr std::int32_t kSourceHardware = 5;
    if (changeSource == kSourcePresetAction || mDisplayMode != 0)
        return;
    // The hardware's own tab button holds the split point of the main part while pressed.
    if (changeSource == kSourceHardware)
    {
        SetSplitPointMode(value > 0.5f);
        mSlotButtons.HoldMainTab(value > 0.5f);
        return;
    }
    const auto slot = static_cast<std::uint32_t>(std::clamp(static_cast<int>(value * 3.0f), 0, 2));
    if (slot == mCurrentSlot)
        return;
    mCurrentSlot = mActiveSlot = slot;
    if (mPresetManager != nullptr)
    {
        // The part's rows as its parameters hold them (a preset being loaded rebuilds them itself).
        if (!mPresetManager->IsLoading())
            LoadCurrentSlot(parammappingmgr::kSourceProgram, false, false, false, mActiveSlot, 0, false);
        mSlotButtons.NoteEditedSlotToBrowser(slot);
    }
    // The selectors, the header's macros and the panel show the part's macros.
    for (const MacroMappings& macro : GetShownMacros())
        mSelectors.RefreshMappingDisplay(macro.mSourceId);
    if (mMacroContentPanel != nullptr)
    {
        mMacroContentPanel->UpdateMacroControls();
        mMacroContentPanel->UpdateDestinationRows();
    }
    mAssignment.SetMappingFlagParam(false);
    mController->RefreshHardwarePart();
}

std::vector<ParamMappingMgr::SlotRow> ParamMappingMgr::CollectCurrentSlotRows() const
{
    std::vector<SlotRow> rows;
    const std::uint32_t slot = std::min<std::uint32_t>(mActiveSlot, 2);
    std::vector<const MacroMappings*> macros;
    for (const MacroMappings& macro : mRecords.Slots()[slot].mMacros)
        macros.push_back(&macro);
    std::sort(macros.begin(), macros.end(),
              [](const MacroMappings* a, const MacroMappings* b) { return a->mFamily < b->mFamily; });
    for (const MacroMappings* macro : macros)
        for (std::size_t i = 0; i < macro->mRows.size(); ++i)
            rows.push_back({static_cast<std::int32_t>(macro->mSourceId), mRecords.GetRowDestination(macro->mRows[i]),
                            -1, static_cast<std::int32_t>(i)});
    // The hardware rows in their order: a row's place counts the rows of one source in a run.
    std::vector<const MacroMappings*> controls = mRecords.GetHardwareControls(slot);
    std::sort(controls.begin(), controls.end(),
              [](const MacroMappings* a, const MacroMappings* b) { return a->mHardwareRow < b->mHardwareRow; });
    std::int32_t previous = -1;
    std::int32_t run = 0;
    const auto singleDestination = [this](std::int32_t id) {
        const MacroMappings* source = id < 0 ? nullptr
                                      : SlotOfParamId(std::uint32_t(id)) == 0
                                          ? mRecords.FindSource(std::uint32_t(id))
                                          : mRecords.FindPartSource(std::uint32_t(id));
        return source != nullptr && source->mRows.size() == 1
                   ? mRecords.GetSourceRowDestination(*source, source->mRows[0])
                   : -1;
    };
    for (const MacroMappings* control : controls)
    {
        const auto source = static_cast<std::int32_t>(control->mSourceId);
        run = source == previous ? run + 1 : 0;
        previous = source;
        const std::int32_t destination = singleDestination(source);
        rows.push_back({source, destination, destination == -1 ? -1 : singleDestination(destination), run});
    }
    return rows;
}

void ParamMappingMgr::RefreshMacroName(std::uint32_t nameParamId)
{
    const std::uint32_t slot = SlotOfParamId(nameParamId);
    if (slot >= 3)
    {
        CLog::LogParts("internal", CLog::kError, "GetSlotIdFromParamId", " out of range slot id ", "\n", "[LOG] ## ",
                       "outSlotId", " = ", slot, "\n", "[LOG] ## ", "mSlotNb", " = ", 3);
        return;
    }
    if (mDisplayMode != 0)
        return;
    for (const MacroMappings& macro : mRecords.Slots()[slot].mMacros)
    {
        if (macro.mNameId != nameParamId)
            continue;
        mMappingModified = true;
        // The macro's selectors, and those of the sources that drive it, show the name.
        mSelectors.RefreshMappingDisplay(macro.mSourceId);
        for (const std::uint32_t driver : mRecords.GetSourcesMappedTo(static_cast<std::int32_t>(macro.mSourceId)))
            mSelectors.RefreshMappingDisplay(driver);
        return;
    }
}

void ParamMappingMgr::SetDisplayMode(std::int32_t mode)
{
    mDisplayMode = mode;
    std::vector<std::int32_t> refreshed;
    for (const SlotRow& row : CollectCurrentSlotRows())
        if (row.mSource >= 0 && std::find(refreshed.begin(), refreshed.end(), row.mSource) == refreshed.end())
        {
            refreshed.push_back(row.mSource);
            mSelectors.RefreshMappingDisplay(static_cast<std::uint32_t>(row.mSource));
        }
    for (const MacroMappings& macro : GetShownMacros())
        if (macro.mNameId != MappingRow::kNoParam)
            RefreshMacroName(macro.mNameId);
}

std::int32_t ParamMappingMgr::GetHardwareMappedDestination(std::uint64_t macroIndex) const
{
    // The main part's first hardware row that drives the macro.
    if (macroIndex >= mMacros.size())
        return -1;
    const auto macro = static_cast<std::int32_t>(mMacros[std::size_t(macroIndex)].mSourceId);
    std::int32_t row = -1;
    for (const MacroMappings* control : mRecords.GetHardwareControls(0))
        if (mRecords.GetRowDestination(control->mRows[0]) == macro && (row == -1 || control->mHardwareRow < row))
            row = control->mHardwareRow;
    if (row == -1)
        return -1;
    // The same row of the active slot leads to a source of one row, whose destination it is.
    for (const MacroMappings* control : mRecords.GetHardwareControls(mActiveSlot))
    {
        if (control->mHardwareRow != row)
            continue;
        const std::int32_t led = mRecords.GetSourceRowDestination(*control, control->mRows[0]);
        if (led < 0)
            return -1;
        const auto id = std::uint32_t(led);
        const MacroMappings* source = SlotOfParamId(id) == 0 ? mRecords.FindSource(id) : mRecords.FindPartSource(id);
        // A plain parameter, or a macro, leads nowhere further.
        if (source == nullptr || source->mRows.size() != 1)
            return -1;
        return mRecords.GetSourceRowDestination(*source, source->mRows[0]);
    }
    return -1;
}

std::string ParamMappingMgr::CurrentControllerName() const
{
    const std::uint32_t id = mRecords.FindParam(parammappingmgr::kMidiController);
    const ParameterDescriptors* set =
        mRecords.MainInstrument() > 0
            ? InstrumentParamDescArray::GetInstance()->FindDescriptorSet(std::uint32_t(mRecords.MainInstrument()))
            : nullptr;
    if (set == nullptr || id == MappingRow::kNoParam)
        return {};
    const ParameterDescriptor& d = set->GetDescriptor(SlotFreeParamId(id));
    if (d.mItemList == nullptr || d.mItemList->mTexts.empty())
        return {};
    // The name of step min(max(int(value x names), 0), names - 1).
    const std::size_t count = d.mItemList->mTexts.size();
    const float scaled = std::trunc(mRecords.ReadFloat(id) * static_cast<float>(count));
    return d.mItemList->mTexts[scaled <= 0.0f ? 0 : std::min(count - 1, static_cast<std::size_t>(scaled))];
}

const MappingFamilyDescriptor* ParamMappingMgr::FindLoadedFamily(const std::string& name) const
{
    const auto family = std::find_if(mDescription.mFamilies.begin(), mDescription.mFamilies.end(),
                                     [&](const MappingFamilyDescriptor& f) { return f.mName == name; });
    if (family != mDescription.mFamilies.end())
        return &*family;
    CLog::LogParts("parameters", CLog::kNotice, "LoadCurrentSlot: Can't find mapping family ", name);
    return nullptr;
}

void ParamMappingMgr::RebuildHardwareRow(const MacroMappings& control)
{
    const MappingFamilyDescriptor* family = FindLoadedFamily(parammappingmgr::kHardwareFamily);
    if (family == nullptr)
        return;
    const std::uint32_t pageIndex = mNames.PageForSlot(family->mMappingType, SlotOfParamId(control.mSourceId));
    if (pageIndex >= family->mPages.size())
    {
        CLog::LogParts("parameters", CLog::kError, "No mapping for param ", family->mName,
                       family->mMappingType == 1
                           ? " in instrument " + JuceQuilvaneLib::InstrumentCatalog::GetDisplayName(pageIndex, true)
                       : family->mMappingType == 2 ? " in slot " + std::to_string(pageIndex)
                                                   : std::string());
        return;
    }
    const std::vector<DestinationDescription>& page = family->mPages[pageIndex];
    if (std::size_t(control.mHardwareRow) >= page.size())
        return;
    const DestinationDescription& described = page[std::size_t(control.mHardwareRow)];
    // The last layout for the current controller names the destination on it; a part's
    // row takes that parameter of the part's instrument, its selector the id within the part.
    std::string name = described.mName;
    const std::string controller = CurrentControllerName();
    for (const ControllerLayoutEntry& layout : described.mLayouts)
        if (layout.mControllerName == controller)
            name = layout.mControl;
    const std::uint32_t slot = SlotOfParamId(control.mSourceId);
    const std::uint32_t destination = mRecords.FindParamInSlot(name, slot);
    if (destination == MappingRow::kNoParam)
    {
        if (!name.empty())
            CLog::LogParts("parameters", CLog::kError, "ParamMappingMgr: Can't find parameter '", name, "' in slot ",
                           slot);
        return;
    }
    WriteSelector(control.mRows[0].mSelector, static_cast<std::int32_t>(destination - slot * kSlotIdStride));
    mPublished.MarkLayoutChanged();
}

void ParamMappingMgr::RebuildMappedRow(const MacroMappings& source)
{
    const MappingFamilyDescriptor* family = FindLoadedFamily(parammappingmgr::kMappedFamily);
    if (family == nullptr)
        return;
    const std::uint32_t slot = SlotOfParamId(source.mSourceId);
    const std::uint32_t page = mNames.PageForSlot(family->mMappingType, slot);
    if (!family->mDefaultMapping || page >= family->mPages.size() ||
        std::size_t(source.mMappedRow) >= family->mPages[page].size())
    {
        // No default row: the row keeps what the preset stored.
        if (const std::vector<ParamSelector*>* selectors = mSelectors.GetSelectors(source.mSourceId))
            for (ParamSelector* selector : *selectors)
                selector->SetText("-");
        return;
    }
    const ResolvedDestination resolved =
        mNames.ResolveConditionalItem(family->mPages[page][std::size_t(source.mMappedRow)], slot);
    if (resolved.mName.empty())
    {
        WriteSelector(source.mRows[0].mSelector, -1);
        mPublished.MarkLayoutChanged();
        return;
    }
    const std::uint32_t destination = mRecords.FindParamInSlot(resolved.mName, slot);
    if (destination == MappingRow::kNoParam)
    {
        CLog::LogParts("parameters", CLog::kError, "ParamMappingMgr: Can't find parameter '", resolved.mName,
                       "' in slot ", slot);
        return;
    }
    WriteSelector(source.mRows[0].mSelector, static_cast<std::int32_t>(destination - slot * kSlotIdStride));
    mPublished.MarkLayoutChanged();
}

void ParamMappingMgr::RecordRowChange(std::uint32_t source, std::int32_t before, std::int32_t after, std::int32_t row,
                                      std::optional<SourceRow> redoRow)
{
    JuceQuilvaneLib::IUndoSystem* undo = mPresetManager != nullptr ? mPresetManager->GetUndoSystem() : nullptr;
    if (undo == nullptr || undo->IsBusy() || before == after)
        return;
    const ParameterDescriptors* set = mRecords.SlotDescriptors(SlotOfParamId(source));
    const std::string text =
        (set != nullptr ? set->GetDescriptor(SlotFreeParamId(source)).mDisplayName.str() : std::string()) + " : " +
        mNames.GetParamDisplayName(before) + " --> " + mNames.GetParamDisplayName(after);
    undo->SetNextTransactionName(text);
    const auto apply = [this](SourceRow at, std::int32_t destination) {
        SetMappedParameterModel(at.mSource, destination, at.mRow);
        mAssignment.SelectAssignTarget(static_cast<std::int32_t>(at.mSource), true);
        ShowRowChange(at.mSource);
        return true;
    };
    const SourceRow own{source, row};
    const SourceRow redoAt = redoRow.value_or(own);
    // An emptied row's step: its redo gives the destination it drove (`before`) to the taking row.
    const std::int32_t redoDestination = redoRow ? before : after;
    undo->AddChange([apply, redoAt, redoDestination] { return apply(redoAt, redoDestination); },
                    [apply, own, before] { return apply(own, before); }, text);
}

void ParamMappingMgr::RecordMappingEdit(std::uint32_t source, std::int32_t before, std::int32_t after, std::int32_t row)
{
    const std::vector<FreedRow> freed = std::move(mFreedByLastMapping);
    mFreedByLastMapping.clear();
    RecordRowChange(source, before, after, row);
    for (const FreedRow& other : freed)
        RecordRowChange(other.mSource, other.mDestination, -1, other.mRow, SourceRow{source, row});
}

void ParamMappingMgr::ShowRowChange(std::uint32_t source)
{
    mSelectors.RefreshMappingDisplay(source);
    if (mMacroContentPanel != nullptr)
        mMacroContentPanel->UpdateDestinationRows();
}

bool ParamMappingMgr::GetMappedDestinations(std::uint32_t source, std::uint32_t& destination,
                                            std::size_t position) const
{
    if (mCurrentSlot > 2)
        return false;
    const std::uint32_t slot = SlotOfParamId(source);
    std::int32_t mapped = -1;
    if (slot == 0)
    {
        if (const MacroMappings* macro = mRecords.FindMacro(source))
            mapped = mRecords.MappedRowDestination(*macro, position);
    }
    else if (slot < 3)
    {
        const std::vector<MacroMappings>& macros = mRecords.Slots()[slot].mMacros;
        const auto found = std::find_if(macros.begin(), macros.end(),
                                        [&](const MacroMappings& macro) { return macro.mSourceId == source; });
        if (found != macros.end())
            mapped = mRecords.MappedRowDestination(*found, position);
    }
    if (mapped < 0)
        return false;
    destination = static_cast<std::uint32_t>(mapped);
    return true;
}

const std::vector<MacroMappings>& ParamMappingMgr::GetShownMacros() const
{
    return mRecords.Slots()[std::min<std::uint32_t>(mCurrentSlot, 2)].mMacros;
}

const MacroMappings* ParamMappingMgr::ShownMacroOf(std::uint32_t mainSource) const
{
    const std::int32_t number = mainSource == MappingRow::kNoParam ? 0 : mRecords.GetMacroNumber(mainSource);
    const std::vector<MacroMappings>& shown = GetShownMacros();
    return number > 0 && std::size_t(number) <= shown.size() ? &shown[std::size_t(number - 1)] : nullptr;
}

std::string ParamMappingMgr::GetRowLabel(std::int32_t destination) const
{
    std::string name = mNames.GetParamDisplayName(destination);
    if (name.empty() || mPresetManager == nullptr || SlotOfParamId(std::uint32_t(destination)) == 0)
        return name;
    // A part's parameter carries its part's number while both parts of a multi preset play.
    const JuceQuilvaneLib::PresetDataId id = mPresetManager->GetCurrentPresetIdentity().id;
    const bool twoParts = (id.instrumentIndex == std::int32_t(parammappingmgr::kMultiInstrumentOld) ||
                           id.instrumentIndex == std::int32_t(parammappingmgr::kMultiInstrument)) &&
                          id.mode == 1 && id.instrumentPart1 != 0 && id.instrumentPart2 != 0;
    return twoParts ? "P" + std::to_string(SlotOfParamId(std::uint32_t(destination))) + " " + name : name;
}

bool ParamMappingMgr::SetMappedParameterByName(const std::string& source, const std::string& destination,
                                               std::int32_t row, std::int32_t indirection)
{
    const MacroMappings* macro = ShownMacroOf(mRecords.FindParam(source));
    if (macro == nullptr || row < 0 || std::size_t(row) >= macro->mRows.size())
        return false;
    bool offered = false;
    for (const SelectableDestination& entry : mSelectors.GetSelectableDestinations(source, false))
        offered = offered || entry.mName == destination;
    const std::uint32_t slot = SlotOfParamId(macro->mSourceId);
    std::uint32_t id = offered ? mRecords.FindParamInSlot(destination, slot) : MappingRow::kNoParam;
    // A source named stands, `indirection` times over, for what its first mapped row drives.
    if (id == MappingRow::kNoParam && indirection > 0)
    {
        std::uint32_t named = mRecords.FindParamInSlot(destination, slot);
        bool followed = false;
        for (; named != MappingRow::kNoParam && indirection > 0; --indirection)
        {
            const MacroMappings* through = slot == 0 ? mRecords.FindSource(named) : mRecords.FindPartSource(named);
            if (through == nullptr)
                break;
            const std::int32_t next = mRecords.MappedRowDestination(*through, 0);
            named = next < 0 ? MappingRow::kNoParam : static_cast<std::uint32_t>(next);
            followed = true;
        }
        if (followed && named != MappingRow::kNoParam && mAssignment.CanBeDestination(named) &&
            SlotOfParamId(named) == slot)
            id = named;
    }
    SetMappingAndNotify(macro->mSourceId, id == MappingRow::kNoParam ? -1 : std::int32_t(id), row);
    return id != MappingRow::kNoParam;
}

void ParamMappingMgr::SetMappingAndNotify(std::uint32_t source, std::int32_t destination, std::int32_t row)
{
    const MacroMappings* macro = mRecords.FindAnyMacro(source);
    if (macro == nullptr || row < 0 || std::size_t(row) >= macro->mRows.size())
        return;
    const std::int32_t before = mRecords.GetSourceRowDestination(*macro, macro->mRows[std::size_t(row)]);
    SetMappedParameterModel(source, destination, row);
    RecordMappingEdit(source, before, destination, row);
    ShowRowChange(source);
}

} // namespace Quilvane::WrapperLib
