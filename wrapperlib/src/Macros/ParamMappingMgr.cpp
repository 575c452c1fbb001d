#include "Macros/ParamMappingMgr.h"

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
namespace parammappingmgr
{
// Writes of the mappings' own values: they notify the listeners (the editor) but
// reach neither the host nor the engine, and are never undone on their own.
constexpr std::int32_t kSourceMappingUpdate = 8;
constexpr std::int32_t kSourceHost = 0;
constexpr std::int32_t kSourceProgram = 2;
// A destination a hardware control drives: the host and the engine receive it.
constexpr std::int32_t kSourceMacroDriven = 9;
// An edit of the musician's in the editor: it reaches the engine.
constexpr std::int32_t kSourceEditor = 11;
constexpr const char* kDescriptionFile = "/mapping.pref.xml";
constexpr const char* kAssignMode = "MapAssignModeOn";
constexpr const char* kAssignTarget = "CurrentMapAssignTargetParamId";
constexpr const char* kMacroEdited = "Macro Edited";
constexpr const char* kMappedDestination = "MacroAssignedParamIdChanged";
constexpr const char* kMidiSelected = "CurrentParamIdSelectedForMidiCCAssignment";
constexpr const char* kHardwareFamily = "__HW_Mapped__";
constexpr const char* kMappedFamily = "__Mapped__";
constexpr const char* kMidiController = "MIDI Controller";
} // namespace parammappingmgr

namespace
{
static_assert(std::atomic<std::uint64_t>::is_always_lock_free, "the processing side takes no lock");

/** One more level of a nesting count while it lives, on every way out. */
struct ScopedDepth
{
    std::int32_t& mDepth;
    explicit ScopedDepth(std::int32_t& depth) : mDepth(++depth) {}
    ~ScopedDepth() { --mDepth; }
    ScopedDepth(const ScopedDepth&) = delete;
    ScopedDepth& operator=(const ScopedDepth&) = delete;
};

/** A whole edit of the mappings' own on one parameter: closed on every way out. */
class MappingEdit
{
public:
    MappingEdit(IMappingParams& params, std::uint32_t id) : mParams(params), mId(id)
    {
        mParams.BeginMappingEdit(parammappingmgr::kSourceEditor, mId);
    }
    ~MappingEdit()
    {
        // Left by an exception, the edit still ends; a second one from the end is not let out.
        try
        {
            mParams.EndMappingEdit(parammappingmgr::kSourceEditor, mId);
        }
        catch (const std::exception& error)
        {
            CLog::LogParts("parameters", CLog::kError, "Ending the edit of ", mId, ": ", error.what());
        }
        catch (...)
        {
            CLog::LogParts("parameters", CLog::kError, "Ending the edit of ", mId, " failed");
        }
    }
    MappingEdit(const MappingEdit&) = delete;
    MappingEdit& operator=(const MappingEdit&) = delete;

private:
    IMappingParams& mParams;
    std::uint32_t mId;
};

/** An entry of the sources' last values: the owner's id and the value's bits. */
std::uint64_t PackSourceValue(std::uint32_t owner, float value)
{
    std::uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof(bits));
    return (std::uint64_t(owner) << 32) | bits;
}

std::uint32_t PackedOwner(std::uint64_t packed)
{
    return static_cast<std::uint32_t>(packed >> 32);
}

float PackedValue(std::uint64_t packed)
{
    const std::uint32_t bits = static_cast<std::uint32_t>(packed);
    float value = 0.0f;
    std::memcpy(&value, &bits, sizeof(value));
    return value;
}

/** The destination a selector's stored id names for a source of `slot`: a part's
    selectors hold ids within the part (or the part's own ids); kNoParam for an id of
    another part. Slot 0's ids are kept as they are. */
std::uint32_t StoredIdInSlot(std::uint32_t stored, std::uint32_t slot)
{
    const std::uint32_t own = SlotOfParamId(stored);
    if (slot == 0 || own == slot)
        return stored;
    return own == 0 ? stored + slot * kSlotIdStride : MappingRow::kNoParam;
}

/** The sources of an instrument in `slot` with their rows' parameters, ids in the slot. */
SlotMappings CollectSlotMappings(std::int32_t instrument, std::uint32_t slot);

std::size_t StepCount(const ParameterDescriptors* set, std::uint32_t id)
{
    return set != nullptr && id != MappingRow::kNoParam ? set->GetDescriptor(SlotFreeParamId(id)).GetItemCount() : 0;
}
} // namespace

float EvaluateMappingCurve(const MappingCurve& curve, float x)
{
    float c = x;
    const std::uint32_t active = std::min<std::uint32_t>(curve.mActive, MappingCurve::kMaxPoints - 1);
    // A later segment that holds x overrides an earlier one; x = 1 takes the end of a
    // segment that ends there.
    for (std::uint32_t k = 0; k < active; ++k)
    {
        const float x0 = curve.mX[k], x1 = curve.mX[k + 1];
        const float y0 = curve.mY[k], y1 = curve.mY[k + 1];
        if (x1 == x0)
            continue;
        if (x0 <= x && x < x1)
            c = curve.mTwoState ? y0 : y0 + (x - x0) * (y1 - y0) / (x1 - x0);
        else if (x == 1.0f && x1 == 1.0f)
            c = y1;
    }
    return c;
}

namespace
{
void LinkMacroChains(MappingSnapshot& snapshot)
{
    // A macro's row on a part's macro passes the value that macro takes on to its own rows
    // (a hardware control's row passes nothing on here: its moves are followed by their own
    // path).
    const auto isMacro = [&](std::uint32_t s) {
        const MappingSnapshot::Source& from = snapshot.mSources[s];
        return from.mLinkCount > 0 && !from.mLinks[0].mDirect;
    };
    for (std::uint32_t s = 0; s < snapshot.mSourceCount; ++s)
    {
        const bool macro = isMacro(s);
        const MappingSnapshot::Source& from = snapshot.mSources[s];
        const auto first = static_cast<std::size_t>(from.mLinks - snapshot.mLinkStore.data());
        for (std::uint32_t l = 0; l < from.mLinkCount; ++l)
        {
            MappingSnapshot::Link& link = snapshot.mLinkStore[first + l];
            const std::uint32_t id = snapshot.mDestinations[link.mDestination].mId;
            for (std::uint32_t t = 0; t < snapshot.mSourceCount; ++t)
                if (snapshot.mSources[t].mId == id)
                    link.mAsSource = t;
            link.mPassesOn = macro && link.mAsSource != MappingSnapshot::kNoSource && SlotOfParamId(id) != 0 &&
                             isMacro(link.mAsSource);
        }
    }
    // Whether some move stops early: at a macro already moving (a loop of rows), at the depth
    // or at the count of destinations a move may reach, walked as a move walks. Told once by
    // the publication, here on the message thread.
    std::vector<std::uint32_t> path;
    std::size_t linksLeft = 0;
    std::function<bool(std::uint32_t)> cut = [&](std::uint32_t s) {
        path.push_back(s);
        const MappingSnapshot::Source& from = snapshot.mSources[s];
        bool stopped = false;
        for (std::uint32_t l = 0; l < from.mLinkCount && !stopped; ++l)
        {
            const MappingSnapshot::Link& link = from.mLinks[l];
            if (link.mAsSource != MappingSnapshot::kNoSource &&
                std::find(path.begin(), path.end(), link.mAsSource) != path.end())
            {
                stopped = link.mPassesOn;
                continue;
            }
            if (linksLeft == 0)
                stopped = true;
            else if (--linksLeft, link.mPassesOn)
                stopped = path.size() == MappingSnapshot::kMaxChainDepth || cut(link.mAsSource);
        }
        path.pop_back();
        return stopped;
    };
    for (std::uint32_t s = 0; s < snapshot.mSourceCount && !snapshot.mChainCut; ++s)
    {
        linksLeft = MappingSnapshot::kMaxDestinationsPerSource;
        snapshot.mChainCut = cut(s);
    }
}
} // namespace

std::unique_ptr<MappingSnapshot> BuildMappingSnapshot(const std::vector<MappingEntry>& rows, std::size_t& dropped)
{
    auto snapshot = std::make_unique<MappingSnapshot>();
    dropped = 0;
    // First which rows are kept and where they go, so that each source's links and each
    // destination's rows sit side by side in stores of the size the kept rows use.
    struct KeptRow
    {
        const MappingEntry* mEntry;
        std::uint32_t mSource;
        std::uint32_t mDestination;
    };
    std::vector<KeptRow> kept;
    kept.reserve(rows.size());
    std::vector<std::uint32_t> destinationIds;
    std::vector<std::uint32_t> rowCounts;
    std::map<std::uint32_t, std::uint32_t> destinationIndex;
    for (const MappingEntry& entry : rows)
    {
        std::uint32_t source = 0;
        while (source < snapshot->mSourceCount && snapshot->mSources[source].mId != entry.mSource)
            ++source;
        if (source == snapshot->mSourceCount)
        {
            if (snapshot->mSourceCount == MappingSnapshot::kMaxSources)
            {
                ++dropped;
                continue;
            }
            snapshot->mSources[snapshot->mSourceCount++].mId = entry.mSource;
        }
        MappingSnapshot::Source& from = snapshot->mSources[source];
        auto found = destinationIndex.find(entry.mDestination);
        if (from.mLinkCount == MappingSnapshot::kMaxDestinationsPerSource ||
            (found != destinationIndex.end() && rowCounts[found->second] == MappingSnapshot::kMaxRowsPerDestination))
        {
            ++dropped;
            continue;
        }
        if (found == destinationIndex.end())
        {
            found = destinationIndex.emplace(entry.mDestination, std::uint32_t(rowCounts.size())).first;
            rowCounts.push_back(0);
            destinationIds.push_back(entry.mDestination);
        }
        ++rowCounts[found->second];
        ++from.mLinkCount;
        kept.push_back(KeptRow{&entry, source, found->second});
    }

    // Then the stores, in the order of the rows.
    snapshot->mDestinations = std::vector<MappingSnapshot::Destination>(rowCounts.size());
    snapshot->mRowStore = std::vector<MappingSnapshot::Row>(kept.size());
    snapshot->mLinkStore = std::vector<MappingSnapshot::Link>(kept.size());
    std::vector<std::uint32_t> firstRow(rowCounts.size());
    for (std::uint32_t d = 0, next = 0; d < rowCounts.size(); next += rowCounts[d], ++d)
    {
        firstRow[d] = next;
        snapshot->mDestinations[d].mId = destinationIds[d];
        snapshot->mDestinations[d].mRows = snapshot->mRowStore.data() + next;
    }
    std::array<std::uint32_t, MappingSnapshot::kMaxSources> firstLink{};
    for (std::uint32_t s = 0, next = 0; s < snapshot->mSourceCount; ++s)
    {
        MappingSnapshot::Source& from = snapshot->mSources[s];
        firstLink[s] = next;
        next += from.mLinkCount;
        from.mLinkCount = 0;
        from.mLinks = snapshot->mLinkStore.data() + firstLink[s];
    }
    for (const KeptRow& row : kept)
    {
        MappingSnapshot::Destination& to = snapshot->mDestinations[row.mDestination];
        MappingSnapshot::Source& from = snapshot->mSources[row.mSource];
        snapshot->mRowStore[firstRow[row.mDestination] + to.mRowCount++] =
            MappingSnapshot::Row{row.mSource, row.mEntry->mFactor, row.mEntry->mCurve};
        snapshot->mLinkStore[firstLink[row.mSource] + from.mLinkCount++] =
            MappingSnapshot::Link{row.mDestination, row.mEntry->mStart, row.mEntry->mDirect};
    }
    LinkMacroChains(*snapshot);
    return snapshot;
}

ParamMappingMgr::ParamMappingMgr(IMappingParams* controller, JuceQuilvaneLib::MidiConfigManager* midiConfig,
                                 InstrumentParamDescProxy* descriptors)
    : mController(controller), mMidiConfig(midiConfig)
{
    mBaseValues.reserve(100);
    for (std::atomic<std::uint64_t>& entry : mSourceValues)
        entry.store(PackSourceValue(MappingRow::kNoParam, 0.0f));
    for (auto& pass : mReapplied)
        for (std::atomic<std::uint32_t>& entry : pass)
            entry.store(MappingRow::kNoParam);
}

ParamMappingMgr::~ParamMappingMgr() = default;

bool ParamMappingMgr::LoadDescription(const std::string& path)
{
    // The default macros read are those of the main part's instrument (the product's before Init).
    const std::int32_t instrument = mInstrument >= 0 && std::size_t(mInstrument) < kMappingInstrumentCount
                                        ? mInstrument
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
    mInstrument = instrumentIndex;
    // The instrument's macros first: the description gives each a family of its own.
    CollectMacroParameters();
    if (!LoadDescription(Resources::GetInstance()->GetResourcesFolder() + parammappingmgr::kDescriptionFile))
        return false;
    LogInstrumentMappingFaults(mInstrument);
    mPresetManager = presetManager;
    return true;
}

void ParamMappingMgr::Terminate()
{
    for (std::uint32_t slot = 0; slot < 3; ++slot)
        ClearSlot(slot);
    mPresetManager = nullptr;
}

void ParamMappingMgr::InitializeSlot(std::uint32_t slot, std::int32_t instrumentIndex, const SlotData& context)
{
    (void)context;
    if (slot >= 3)
        return;
    if (slot == 0)
    {
        mSpareSlots[0].mInstrument = instrumentIndex;
        return;
    }
    LogInstrumentMappingFaults(instrumentIndex);
    // Built aside: a record that fails part-way leaves the live one as it is.
    try
    {
        mSpareSlots[slot] = CollectSlotMappings(instrumentIndex, slot);
        // A part's hardware rows show and keep their current value and range in slot 0's
        // parameters of the same row.
        for (MacroMappings& control : mSpareSlots[slot].mSingleRowSources)
            for (const MacroMappings* main : GetHardwareControls(0))
                if (control.mHardwareRow >= 0 && control.IsDirectLink() && main->mHardwareRow == control.mHardwareRow)
                {
                    control.mRows[0].mCurrent = main->mRows[0].mCurrent;
                    control.mRows[0].mRangeStart = main->mRows[0].mRangeStart;
                    control.mRows[0].mRangeEnd = main->mRows[0].mRangeEnd;
                }
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("parameters", CLog::kError, "InitializeSlot ", slot, ": ", error.what());
        mSpareSlots[slot] = SlotMappings();
    }
}

void ParamMappingMgr::SwapSlotMappings(std::uint32_t slot)
{
    if (slot >= 3)
        return;
    if (slot == 0)
    {
        std::swap(mSlots[0].mInstrument, mSpareSlots[0].mInstrument);
        return;
    }
    ForgetReappliedSources(slot);
    std::swap(mSlots[slot], mSpareSlots[slot]);
    RebuildSnapshot();
}

void ParamMappingMgr::ClearSlot(std::uint32_t slot, bool unmapMainMacros)
{
    if (slot >= 3)
        return;
    // The main part's macros let go of their destinations first, noting what each shows.
    std::vector<std::pair<std::int32_t, float>> released;
    if (unmapMainMacros)
        for (const MacroMappings& macro : mSlots[0].mMacros)
            for (const MappingRow& row : macro.mRows)
            {
                const std::int32_t destination = GetSourceRowDestination(macro, row);
                if (destination < 0)
                    continue;
                released.emplace_back(destination, ReadFloat(static_cast<std::uint32_t>(destination)));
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
    mSlots[slot].mInstrument = -1;
    // The main part's rows stay with its parameters, which its next instrument replaces.
    if (slot == 0)
    {
        keepReleasedValues();
        return;
    }
    bool changed = !mSlots[slot].mMacros.empty() || !mSlots[slot].mSingleRowSources.empty();
    ForgetReappliedSources(slot);
    ForgetBaseValues(slot);
    mSlots[slot].mMacros.clear();
    mSlots[slot].mSingleRowSources.clear();
    mSlots[slot].mFamilyNames.clear();
    // The rows of the other slots that drive a parameter of this one go empty.
    for (const MacroMappings* source : SourcesOfAllSlots())
        for (const MappingRow& row : source->mRows)
        {
            const std::int32_t destination = GetSourceRowDestination(*source, row);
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

std::int32_t ParamMappingMgr::GetSourceRowDestination(const MacroMappings& source, const MappingRow& row) const
{
    const std::int32_t stored = GetRowDestination(row);
    const std::uint32_t slot = SlotOfParamId(source.mSourceId);
    if (stored < 0 || slot == 0)
        return stored;
    const std::uint32_t full = StoredIdInSlot(std::uint32_t(stored), slot);
    return full != MappingRow::kNoParam && SlotOfParamId(full) < 3 ? static_cast<std::int32_t>(full) : -1;
}

const MacroMappings* ParamMappingMgr::FindPartSource(std::uint32_t sourceId) const
{
    const std::uint32_t slot = SlotOfParamId(sourceId);
    if (slot == 0 || slot >= 3)
        return nullptr;
    for (const std::vector<MacroMappings>* list : {&mSlots[slot].mMacros, &mSlots[slot].mSingleRowSources})
        for (const MacroMappings& source : *list)
            if (source.mSourceId == sourceId)
                return &source;
    return nullptr;
}

std::vector<const MacroMappings*> ParamMappingMgr::SourcesOfAllSlots() const
{
    std::vector<const MacroMappings*> sources = SourcesInOrder();
    for (std::uint32_t slot = 1; slot < 3; ++slot)
    {
        std::vector<const MacroMappings*> part;
        for (const std::vector<MacroMappings>* list : {&mSlots[slot].mMacros, &mSlots[slot].mSingleRowSources})
            for (const MacroMappings& source : *list)
                part.push_back(&source);
        std::sort(part.begin(), part.end(),
                  [](const MacroMappings* a, const MacroMappings* b) { return a->mSourceId < b->mSourceId; });
        sources.insert(sources.end(), part.begin(), part.end());
    }
    return sources;
}

std::uint32_t ParamMappingMgr::FindParamInSlot(const std::string& name, std::uint32_t slot) const
{
    if (slot == 0)
        return FindParam(name);
    if (slot >= 3 || mSlots[slot].mInstrument <= 0)
        return MappingRow::kNoParam;
    const InstrumentParamDescArray::Lookup found = InstrumentParamDescArray::GetInstance()->FindParamIdByName(
        static_cast<std::uint32_t>(mSlots[slot].mInstrument), name);
    return found.second ? ParamIdInSlot(found.first, slot) : MappingRow::kNoParam;
}

std::uint32_t ParamMappingMgr::FindParam(const std::string& name) const
{
    const InstrumentParamDescArray::Lookup found =
        InstrumentParamDescArray::GetInstance()->FindParamIdByName(static_cast<std::uint32_t>(mInstrument), name);
    return found.second ? found.first : MappingRow::kNoParam;
}

float ParamMappingMgr::ReadFloat(std::uint32_t id) const
{
    return mController != nullptr && id != MappingRow::kNoParam ? mController->GetParamFloat(id) : 0.0f;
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

std::int32_t ParamMappingMgr::GetRowDestination(const MappingRow& row) const
{
    const std::uint8_t* bytes = nullptr;
    std::uint32_t size = 0;
    std::int32_t destination = -1;
    if (mController != nullptr && row.mSelector != MappingRow::kNoParam &&
        mController->GetParamBytes(row.mSelector, bytes, size) && bytes != nullptr && size >= sizeof(destination))
        std::memcpy(&destination, bytes, sizeof(destination));
    return destination;
}

namespace
{
/** The sources of an instrument's parameters in `slot`, their ids and their rows' selectors
    in that slot: the macros (more than one row) and the sources of a single row, at most
    the snapshot's sources in all. */
void CollectSourcesOf(const ParameterDescriptors& set, std::uint32_t instrument, std::uint32_t slot,
                      std::vector<MacroMappings>& macros, std::vector<MacroMappings>& singleRowSources)
{
    const auto find = [&](const std::string& name) {
        const InstrumentParamDescArray::Lookup found =
            InstrumentParamDescArray::GetInstance()->FindParamIdByName(instrument, name);
        return found.second ? ParamIdInSlot(found.first, slot) : MappingRow::kNoParam;
    };
    // The host parameters, then the internal ones (the hardware controls).
    std::vector<std::uint32_t> ids;
    for (std::uint32_t index = 0; index < set.GetVstParamCount(); ++index)
        ids.push_back(index);
    for (std::uint32_t index = 0; index < set.GetInternalParamCount(); ++index)
        ids.push_back(index | kInternalParamFlag);
    for (const std::uint32_t index : ids)
    {
        const ParameterDescriptor& d = set.GetDescriptor(index);
        if ((d.mMappingFlags & ParameterDescriptor::kMappable) == 0 || d.mMappingCount < 1 ||
            macros.size() + singleRowSources.size() == MappingSnapshot::kSourcesPerSlot)
            continue;
        MacroMappings macro;
        macro.mSourceId = ParamIdInSlot(index, slot);
        macro.mFamily = d.mMappingParam.str();
        macro.mNameId = find(d.mName.str() + "_Name");
        macro.mRows.resize(static_cast<std::size_t>(d.mMappingCount));
        // A single row is named by its family itself when the instrument has that selector
        // (a hardware control's "__HW_Mapped__" + k, whose numbering runs across the family:
        // control 1 must not take row 11), else as the first row of its family.
        if (macro.mRows.size() == 1)
            macro.mRows[0].mSelector = find(macro.mFamily);
        for (std::size_t k = 0; k < macro.mRows.size(); ++k)
            if (macro.mRows[k].mSelector == MappingRow::kNoParam)
                macro.mRows[k].mSelector = find(macro.mFamily + std::to_string(k + 1));
        // The row a source of one row of a numbered family ("__HW_Mapped__" + k, "__Mapped__" + k) is.
        const auto numberedRow = [&](const std::string& family) {
            return macro.mRows.size() == 1 && macro.mFamily.size() > family.size() &&
                           macro.mFamily.compare(0, family.size(), family) == 0 &&
                           macro.mFamily.find_first_not_of("0123456789", family.size()) == std::string::npos
                       ? std::stoi(macro.mFamily.substr(family.size()))
                       : -1;
        };
        macro.mHardwareRow = numberedRow(parammappingmgr::kHardwareFamily);
        macro.mMappedRow = numberedRow(parammappingmgr::kMappedFamily);
        (d.mMappingCount > 1 ? macros : singleRowSources).push_back(std::move(macro));
    }
}
/** The sources of an instrument in `slot` with their rows' parameters, ids in the slot;
    empty for an instrument without parameters. */
SlotMappings CollectSlotMappings(std::int32_t instrument, std::uint32_t slot)
{
    SlotMappings collected;
    collected.mInstrument = instrument;
    const ParameterDescriptors* set =
        instrument > 0 ? InstrumentParamDescArray::GetInstance()->FindDescriptorSet(std::uint32_t(instrument))
                       : nullptr;
    if (set == nullptr)
        return collected;
    CollectSourcesOf(*set, std::uint32_t(instrument), slot, collected.mMacros, collected.mSingleRowSources);
    // Each source's name, macros first: equal names are one interned text.
    std::vector<std::pair<InternedText, MacroMappings*>> named;
    named.reserve(collected.mMacros.size() + collected.mSingleRowSources.size());
    for (std::vector<MacroMappings>* sources : {&collected.mMacros, &collected.mSingleRowSources})
        for (MacroMappings& macro : *sources)
            named.emplace_back(set->GetDescriptor(SlotFreeParamId(macro.mSourceId)).mName, &macro);
    // The rows' settings name their macro and row.
    // The internal list read in place: each index is in range, so a lookup by id would find the same.
    for (std::uint32_t index = 0; index < set->GetInternalParamCount(); ++index)
    {
        const ParameterDescriptor& d = set->mInternalParamDescriptors[index];
        if (d.mMappingIndex < 0 || d.mMappableParam.empty())
            continue;
        const std::uint32_t id = ParamIdInSlot(index | kInternalParamFlag, slot);
        for (const auto& [name, macroOf] : named)
        {
            MacroMappings& macro = *macroOf;
            if (name != d.mMappableParam || std::size_t(d.mMappingIndex) >= macro.mRows.size())
                continue;
            MappingRow& row = macro.mRows[std::size_t(d.mMappingIndex)];
            if ((d.mMappingFlags & ParameterDescriptor::kIsMappingAmountEnvParam) != 0)
            {
                // The curve's parameters come in order: its step count, whose items
                // give the number of points, then the points' x, then their y.
                if (row.mCurveSteps == MappingRow::kNoParam)
                    row.mCurveSteps = id;
                else if (row.mCurveX.size() <
                         std::min(set->GetDescriptor(SlotFreeParamId(row.mCurveSteps)).GetItemCount(),
                                  MappingCurve::kMaxPoints))
                    row.mCurveX.push_back(id);
                else if (row.mCurveY.size() < row.mCurveX.size())
                    row.mCurveY.push_back(id);
                continue;
            }
            const std::pair<std::uint64_t, std::uint32_t MappingRow::*> roles[] = {
                {ParameterDescriptor::kIsMappingAmountParam, &MappingRow::mAmount},
                {ParameterDescriptor::kIsMappingBaseValueParam, &MappingRow::mBase},
                {ParameterDescriptor::kIsMappingTotalValueParam, &MappingRow::mCurrent},
                {ParameterDescriptor::kIsMappingMinValueParam, &MappingRow::mRangeStart},
                {ParameterDescriptor::kIsMappingMaxValueParam, &MappingRow::mRangeEnd}};
            for (const auto& [bit, member] : roles)
                if ((d.mMappingFlags & bit) != 0)
                    row.*member = id;
        }
    }
    return collected;
}
} // namespace

bool LogMacroParameterFaults(const ParameterDescriptors& set, std::int32_t instrument, std::size_t expectedMacros,
                             const std::vector<MappingFamilyDescriptor>& families)
{
    // Every count below asks for a mapping role, so only the parameters with one are walked
    // (in the set's order: the host parameters, then the internal ones).
    std::vector<const ParameterDescriptor*> all;
    const auto keep = [&all](const ParameterDescriptor& d) {
        if (d.IsMappingRelated())
            all.push_back(&d);
    };
    for (std::uint32_t index = 0; index < set.GetVstParamCount(); ++index)
        keep(set.GetDescriptor(index));
    for (std::uint32_t index = 0; index < set.GetInternalParamCount(); ++index)
        keep(set.GetDescriptor(index | kInternalParamFlag));
    const auto has = [](const ParameterDescriptor* d, std::uint64_t bit) { return (d->mMappingFlags & bit) != 0; };

    // The macros and the parameters holding their names.
    std::size_t macros = 0;
    std::size_t names = 0;
    for (const ParameterDescriptor* d : all)
    {
        macros += has(d, ParameterDescriptor::kMappable) && d->mMappingCount >= 2 ? 1 : 0;
        names += has(d, ParameterDescriptor::kIsMacroNameParam) ? 1 : 0;
    }
    bool agree = true;
    if (names != 0 && names != macros)
    {
        CLog::LogParts("parameters", CLog::kError, "There is ", macros, " macro parameters, but there is ", names,
                       " parameters to give the name of these macros. These numbers should be equal.");
        agree = false;
    }
    if (macros != expectedMacros)
    {
        CLog::LogParts("parameters", CLog::kError, "The parameter ", parammappingmgr::kMacroEdited, " has ",
                       expectedMacros, " macros, but there are actually ", macros,
                       " macro parameters defined in the XML.\n[LOG] ## (A macro is a param with mappable=\"1\" and "
                       "nb_mapping=\"X\", X > 1)");
        agree = false;
    }

    // Each source's family in the description: by its name, or a numbered row's by the name
    // without its number ("__HW_Mapped__" + k).
    const auto known = [&families](const std::string& name) {
        const std::string unnumbered = name.substr(0, name.find_last_not_of("0123456789") + 1);
        return std::any_of(families.begin(), families.end(), [&](const MappingFamilyDescriptor& family) {
            return family.mName == name || (!unnumbered.empty() && family.mName == unnumbered);
        });
    };
    std::map<std::string, std::string> familyOf; // source name -> family
    for (const ParameterDescriptor* d : all)
    {
        if (!has(d, ParameterDescriptor::kMappable))
            continue;
        familyOf[d->mName.str()] = d->mMappingParam.str();
        if (!known(d->mMappingParam.str()))
            CLog::LogParts("parameters", CLog::kError, "Couldn't find parameter ", d->mMappingParam.str(),
                           " in the list of mapped parameters for instrument ",
                           instrument > 0 && instrument < 105
                               ? JuceQuilvaneLib::InstrumentCatalog::GetName(static_cast<std::uint32_t>(instrument))
                               : std::string(),
                           ".");
    }
    if (familyOf.empty() &&
        (instrument > 104 || JuceQuilvaneLib::InstrumentCatalog::GetCategoryCode(static_cast<std::uint32_t>(
                                 std::max(instrument, 0))) != JuceQuilvaneLib::InstrumentCatalog::kEffectCategory))
        CLog::LogParts("parameters", CLog::kError, "InitMappableParameters : Couldn't find any mappable parameters.");

    // Every row of a family with an amount has a curve, and the other way round.
    std::map<std::string, std::size_t> amounts;
    // A row's curve, by its source (the source's entry in familyOf, one per name) and index.
    std::map<std::string, std::set<std::pair<const std::string*, std::int32_t>>> curves;
    for (const ParameterDescriptor* d : all)
    {
        // Only a row's amount or curve counts.
        if (!has(d, ParameterDescriptor::kIsMappingAmountParam | ParameterDescriptor::kIsMappingAmountEnvParam) ||
            d->mMappableParam.empty())
            continue;
        const auto owner = familyOf.find(d->mMappableParam.str());
        if (owner == familyOf.end())
            continue;
        if (has(d, ParameterDescriptor::kIsMappingAmountParam))
            ++amounts[owner->second];
        else if (has(d, ParameterDescriptor::kIsMappingAmountEnvParam))
            curves[owner->second].insert({&owner->first, d->mMappingIndex});
    }
    std::set<std::string> withRows;
    for (const auto& entry : amounts)
        withRows.insert(entry.first);
    for (const auto& entry : curves)
        withRows.insert(entry.first);
    for (const std::string& family : withRows)
        if (amounts[family] != curves[family].size())
            CLog::LogParts("parameters", CLog::kError, "Inconsistency between macro amount and envelopes size");
    return agree;
}

void ParamMappingMgr::LogInstrumentMappingFaults(std::int32_t instrument) const
{
    const InstrumentParamDescArray* array = InstrumentParamDescArray::GetInstance();
    const ParameterDescriptors* set =
        instrument > 0 ? array->FindDescriptorSet(static_cast<std::uint32_t>(instrument)) : nullptr;
    if (set == nullptr)
        return;
    // The macros "Macro Edited" lists are the main part's.
    const ParameterDescriptors* main =
        mInstrument > 0 ? array->FindDescriptorSet(static_cast<std::uint32_t>(mInstrument)) : nullptr;
    const std::uint32_t edited = FindParam(parammappingmgr::kMacroEdited);
    const std::size_t expected =
        main != nullptr && edited != MappingRow::kNoParam ? main->GetDescriptor(edited).GetItemCount() : 0;
    LogMacroParameterFaults(*set, instrument, expected, mDescription.mFamilies);
}

void ParamMappingMgr::CollectMacroParameters()
{
    const std::int32_t instrument = mSlots[0].mInstrument;
    mSlots[0] = CollectSlotMappings(mInstrument, 0);
    mSlots[0].mInstrument = instrument;
}

void ParamMappingMgr::CheckSharedDestination(std::uint32_t slot, std::size_t x, std::size_t i, std::int32_t destination,
                                             bool laterMacrosRewritten)
{
    std::vector<FreedRow> shared;
    for (std::uint32_t s = 0; s < 3; ++s)
        for (std::size_t k = 0; k < mSlots[s].mMacros.size(); ++k)
        {
            if (s == slot && k > x && laterMacrosRewritten)
                continue;
            const MacroMappings& other = mSlots[s].mMacros[k];
            for (std::size_t j = 0; j < other.mRows.size(); ++j)
                if (!(s == slot && k == x && j >= i) && GetSourceRowDestination(other, other.mRows[j]) == destination)
                    shared.push_back({other.mSourceId, std::int32_t(j), destination});
        }
    for (const FreedRow& row : shared)
    {
        CLog::LogParts("macro", CLog::kError,
                       "Safety handling of parameters shared between multiple macros - should never happen");
        SetMappedParameterModel(row.mSource, -1, row.mRow);
    }
}

void ParamMappingMgr::WriteDefaultMacro(std::uint32_t slot, std::size_t x, bool laterMacrosRewritten)
{
    if (slot >= 3 || x >= mSlots[slot].mMacros.size())
        return;
    const MacroMappings& macro = mSlots[slot].mMacros[x];
    // The destinations are the slot's own parameters; a part's selectors hold them within the slot.
    static const DefaultMacro kNoDefaults;
    // The default macros of the instrument the slot holds.
    const std::int32_t instrument = SlotInstrumentIndex(slot);
    static const std::vector<DefaultMacro> kNoMacros;
    const std::vector<DefaultMacro>& macros = instrument >= 0 && std::size_t(instrument) < kMappingInstrumentCount
                                                  ? mDescription.mDefaultMacros[std::size_t(instrument)]
                                                  : kNoMacros;
    const bool described = x < macros.size();
    const DefaultMacro& defaults = described ? macros[x] : kNoDefaults;
    if (described && macro.mNameId != MappingRow::kNoParam && mController != nullptr)
    {
        // The name the description gives, or the text a data parameter it names holds.
        std::string name = defaults.mName;
        const std::uint32_t shown = defaults.mDisplayParamName.empty()
                                        ? MappingRow::kNoParam
                                        : FindParamInSlot(defaults.mDisplayParamName, slot);
        const std::uint8_t* bytes = nullptr;
        std::uint32_t size = 0;
        if (shown != MappingRow::kNoParam && mController->GetParamBytes(shown, bytes, size) && bytes != nullptr)
            name.assign(reinterpret_cast<const char*>(bytes), std::find(bytes, bytes + size, std::uint8_t(0)) - bytes);
        mController->SetParamData(parammappingmgr::kSourceMappingUpdate, macro.mNameId,
                                  ParamValue(name.c_str(), name.size() + 1));
    }
    if (defaults.mDestinations.empty())
        WriteFloat(macro.mSourceId, 0.0f);
    for (std::size_t i = 0; i < macro.mRows.size(); ++i)
    {
        const MappingRow& row = macro.mRows[i];
        std::uint32_t destination = MappingRow::kNoParam;
        // What the description's destination stands for now, under its rules.
        const ResolvedDestination resolved = i < defaults.mDestinations.size()
                                                 ? ResolveConditionalItem(defaults.mDestinations[i], slot)
                                                 : ResolvedDestination();
        if (!resolved.mName.empty())
        {
            destination = FindParamInSlot(resolved.mName, slot);
            if (destination == MappingRow::kNoParam)
                CLog::LogParts("parameters", CLog::kError, "ParamMappingMgr: Can't find parameter '", resolved.mName,
                               "' in slot ", slot);
        }
        if (destination == MappingRow::kNoParam)
        {
            WriteSelector(row.mSelector, -1);
            continue;
        }
        CheckSharedDestination(slot, x, i, static_cast<std::int32_t>(destination), laterMacrosRewritten);
        WriteSelector(row.mSelector, static_cast<std::int32_t>(destination - slot * kSlotIdStride));
        const MappingRange& range = resolved.mRange;
        const float current = ReadFloat(destination);
        WriteFloat(row.mCurrent, current);
        // The row's curve: from (0, env_ymin) to (1, env_ymax) through (env_xmid, env_ymid), or
        // through the steps' values at even spacing, the last value held to the end.
        if (!range.mEnvSteps.empty() && range.mEnvYMid.empty())
        {
            std::vector<std::string> texts = range.mEnvSteps;
            texts.push_back(texts.back());
            const float n = static_cast<float>(texts.size() - 1);
            std::vector<std::pair<float, float>> points;
            for (std::size_t k = 0; k < texts.size(); ++k)
                points.emplace_back(static_cast<float>(k) / n, EvaluateMappingFormula(texts[k], current, 0.0f));
            WriteRowCurve(row, points);
        }
        else
        {
            WriteRowCurve(row, {{0.0f, EvaluateMappingFormula(range.mEnvYMin, current, 0.0f)},
                                {1.0f, EvaluateMappingFormula(range.mEnvYMax, current, 1.0f)}});
            if (!range.mEnvYMid.empty())
                InsertEnvelopePoint(row, EvaluateMappingFormula(range.mEnvXMid, current, 0.5f),
                                    EvaluateMappingFormula(range.mEnvYMid, current, 0.5f));
        }
        float start = EvaluateMappingFormula(range.mMin, current, 0.0f);
        float end = EvaluateMappingFormula(range.mMax, current, 1.0f);
        // The range always holds the destination's own value.
        if (start < end)
            start = std::min(start, current), end = std::max(end, current);
        else
            start = std::max(start, current), end = std::min(end, current);
        start = std::clamp(start, 0.0f, 1.0f);
        end = std::clamp(end, 0.0f, 1.0f);
        WriteFloat(row.mRangeStart, start);
        WriteFloat(row.mRangeEnd, end);
        WriteFloat(row.mBase, start);
        SetBaseValue(destination, start);
        // Fitted to the destination's value: the macro moves to it (the first row mapped), or the
        // row's curve passes the macro's place (a later one). The publication of the rows stores
        // the macro's value where the processing side reads it.
        FitRowAndPublish(macro, i);
    }
}

namespace
{
/** A 4-byte data entry as the little-endian int32 it holds; -1 for an absent or short one. */
std::int32_t StoredSelector(const std::map<std::string, std::string>& entries, const std::string& name)
{
    const auto found = entries.find(name);
    std::int32_t value = -1;
    if (found != entries.end() && found->second.size() >= sizeof(value))
        std::memcpy(&value, found->second.data(), sizeof(value));
    return value;
}

constexpr std::uint32_t kMultiInstrument = 60;
constexpr std::uint32_t kMultiInstrumentOld = 1;
constexpr std::size_t kPresetMacros = 4;
constexpr std::size_t kPresetMacroRows = 32;
constexpr std::size_t kPresetHardwareRows = 20;

// The names ComputeSlotReloadFlags reads of a slot: its macros' values and row selectors,
// and its hardware rows' selectors.
std::string SlotPrefix(std::uint32_t slot)
{
    return JuceQuilvaneLib::InstrumentCatalog::GetSlotParamPrefix(slot, kMultiInstrument).first;
}

std::string MacroValueName(const std::string& prefix, std::size_t macro)
{
    return prefix + "__Macro" + std::to_string(macro);
}

std::string MacroRowName(const std::string& prefix, std::size_t macro, std::size_t row)
{
    return prefix + "Macro" + std::to_string(macro) + "_Mapped" + std::to_string(row);
}

std::string HardwareRowName(const std::string& prefix, std::size_t row)
{
    return prefix + "__HW_Mapped__" + std::to_string(row);
}
} // namespace

std::vector<std::string> ParamMappingMgr::SlotReloadNames(const std::vector<std::uint32_t>& slots)
{
    std::vector<std::string> names;
    names.reserve(slots.size() * (kPresetMacros * (kPresetMacroRows + 1) + kPresetHardwareRows));
    for (const std::uint32_t slot : slots)
    {
        const std::string prefix = SlotPrefix(slot);
        for (std::size_t n = 1; n <= kPresetMacros; ++n)
        {
            names.push_back(MacroValueName(prefix, n));
            for (std::size_t k = 1; k <= kPresetMacroRows; ++k)
                names.push_back(MacroRowName(prefix, n, k));
        }
        for (std::size_t i = 0; slot != 0 && i < kPresetHardwareRows; ++i)
            names.push_back(HardwareRowName(prefix, i));
    }
    return names;
}

ParamMappingMgr::SlotReloadFlags ParamMappingMgr::ComputeSlotReloadFlags(const JuceQuilvaneLib::PresetData& preset,
                                                                         std::uint32_t loadedPart, std::uint32_t slot,
                                                                         float hardwareMappingChanged,
                                                                         bool& anyMacroContent)
{
    const JuceQuilvaneLib::PresetDataId& id = preset.id;
    const std::string prefix = SlotPrefix(slot);
    bool macroContent = false;
    for (std::size_t n = 1; n <= kPresetMacros && !macroContent; ++n)
    {
        const auto value = preset.values.find(MacroValueName(prefix, n));
        macroContent = value != preset.values.end() && value->second > 0.0f;
        for (std::size_t k = 1; k <= kPresetMacroRows && !macroContent; ++k)
            macroContent = StoredSelector(preset.textValues, MacroRowName(prefix, n, k)) != -1;
    }
    anyMacroContent = anyMacroContent || macroContent;
    bool hardwareContent = false;
    for (std::size_t i = 0; slot != 0 && i < kPresetHardwareRows && !hardwareContent; ++i)
        hardwareContent = StoredSelector(preset.textValues, HardwareRowName(prefix, i)) != -1;
    SlotReloadFlags flags;
    flags.mLoadMacros = !macroContent;
    flags.mLoadMappings = !hardwareContent && !(hardwareMappingChanged > 0.0f);
    const bool fresh = !id.isFactory && id.playlistPreset == 0 && id.pwVersionFirst.empty();
    if (!id.fromState && (fresh || !(hardwareMappingChanged > 0.0f)))
        flags.mLoadMappings = true;
    if (!id.isFactory && !id.fromState)
        flags.mLoadOddHardwareRows = true;
    if (id.mode != 0)
    {
        if (!(loadedPart == 0 || (slot == 0 && id.isConvertedToMulti) || slot == loadedPart))
            flags.mLoadMappings = flags.mLoadMacros = false;
    }
    else if (hardwareContent && !(id.isFactory && !id.fromState && id.playlistPreset == 0) && !macroContent &&
             id.pwVersionFirst.empty())
        flags.mLoadMacros = false;
    return flags;
}

void ParamMappingMgr::ApplyPresetMappings(std::uint32_t part, std::function<void()> afterSlot)
{
    ++mApplyCount;
    if (mPresetManager == nullptr || mRestoring)
        return;
    // The rows are read back after they are written: on the message thread, where the
    // controller applies its parameter writes at once.
    CallOnMessageThreadWithin(
        [this, part, afterSlot = std::move(afterSlot)] {
            if (mPresetManager == nullptr)
                return;
            // The slots follow from the preset's identity; of its values only those of the
            // slots' macro and hardware rows are read.
            JuceQuilvaneLib::PresetData preset = mPresetManager->GetCurrentPresetIdentity();
            const JuceQuilvaneLib::PresetDataId& id = preset.id;
            // A part's instrument: its identity's, else the multi preset's record of it.
            const auto partInstrument = [&](std::size_t k) -> std::uint32_t {
                if (k < preset.parts.size())
                    return static_cast<std::uint32_t>(preset.parts[k].instrumentIndex);
                return k == 0 ? id.instrumentPart1 : id.instrumentPart2;
            };
            const bool partEmpty = part > 0 && part - 1 < preset.parts.size() && partInstrument(part - 1) == 0;
            std::vector<std::uint32_t> slots;
            const auto instrument = static_cast<std::uint32_t>(id.instrumentIndex);
            if (instrument != kMultiInstrumentOld && instrument != kMultiInstrument)
            {
                slots = {0};
                mCurrentSlot = 0;
            }
            else
            {
                const bool multi = id.mode != 0 && partInstrument(0) != 0 && partInstrument(1) != 0;
                const auto inUse = [this](std::uint32_t slot) { return GetSlotInstrument(slot) > 0; };
                if (part == 0 && !multi)
                {
                    mCurrentSlot = partInstrument(0) != 0 ? 1 : 2;
                    slots = {mCurrentSlot};
                }
                else if (partEmpty && (part == 1 || part == 2))
                {
                    mCurrentSlot = part == 2 ? 1 : 2;
                    slots = {mCurrentSlot};
                }
                else
                {
                    slots = {1, 2, 0};
                    if (inUse(1) || inUse(2) || multi)
                        mCurrentSlot = 0;
                }
            }
            JuceQuilvaneLib::PresetData read = mPresetManager->ReadCurrentPresetValues(SlotReloadNames(slots));
            preset.values = std::move(read.values);
            preset.textValues = std::move(read.textValues);
            const std::uint32_t changedId = FindParam("HardwareMappingChanged");
            bool anyMacroContent = false;
            for (const std::uint32_t slot : slots)
            {
                mActiveSlot = slot;
                const float changed =
                    changedId == MappingRow::kNoParam ? 0.0f : ReadFloat(ParamIdInSlot(changedId, slot));
                const SlotReloadFlags flags = ComputeSlotReloadFlags(preset, part, slot, changed, anyMacroContent);
                LoadCurrentSlot(4, flags.mLoadMappings, flags.mLoadMacros, flags.mLoadOddHardwareRows, slot, 0, false);
                if (afterSlot)
                    afterSlot();
            }
            if (part > 0 && !partEmpty)
                GenerateMacro(part, 0, false);
            const std::uint32_t tab = FindParam("MapControllerTab");
            bool changed = false;
            if (tab != MappingRow::kNoParam && id.fromState)
            {
                const auto shown = static_cast<std::uint32_t>(std::clamp(int(ReadFloat(tab) * 3.0f), 0, 2));
                changed = shown != mCurrentSlot;
                mCurrentSlot = shown;
            }
            mActiveSlot = mCurrentSlot;
            if (slots.size() > 1 && ((part > 0 && !partEmpty) || changed))
                LoadCurrentSlot(4, false, false, false, mActiveSlot, 0, false);
            else if (!partEmpty)
                mActiveSlot = mCurrentSlot = slots.back();
            if (tab != MappingRow::kNoParam && !mHwSlotSelectBusy)
            {
                WriteFloat(tab, static_cast<float>(mCurrentSlot) * 0.33333334f);
                NoteEditedSlotToBrowser(mCurrentSlot);
            }
            mMappingModified = anyMacroContent;
            // The selectors show the macros of the slot shown now.
            for (const MacroMappings& macro : GetShownMacros())
                RefreshMappingDisplay(macro.mSourceId);
            if (mMacroContentPanel != nullptr)
                mMacroContentPanel->UpdateMacroControls();
        },
        "ApplyPresetMappings", LateCall::kRunLater);
}

ParamMappingMgr::StoredRowConversions ParamMappingMgr::ConversionsOfCurrentPreset(std::uint32_t slot) const
{
    StoredRowConversions conversions;
    if (slot != 0 || mPresetManager == nullptr)
        return conversions;
    const JuceQuilvaneLib::PresetDataId id = mPresetManager->GetCurrentPresetIdentity().id;
    if (id.mode != 1 || id.isConvertedToMulti)
        return conversions;
    conversions.mPart1 = id.instrumentPart1;
    conversions.mPart2 = id.instrumentPart2;
    const stlutils::Version last(id.pwVersionLast);
    const auto partIs = [&](std::initializer_list<std::uint32_t> set) {
        return std::find(set.begin(), set.end(), id.instrumentPart1) != set.end() ||
               std::find(set.begin(), set.end(), id.instrumentPart2) != set.end();
    };
    conversions.mPre520 = id.pwVersionLast.empty() || last < stlutils::Version("5.2.0");
    conversions.mPre520Macro = conversions.mPre520 && partIs({22});
    conversions.mPre585 =
        (id.pwVersionLast.empty() || last < stlutils::Version("5.8.5")) && partIs({71, 77, 78, 82, 84, 86, 96, 101});
    return conversions;
}

void ParamMappingMgr::ConvertStoredRow(const std::string& family, std::size_t index, const MappingRow& row,
                                       const StoredRowConversions& conversions)
{
    const std::int32_t stored = GetRowDestination(row);
    if (stored == -1)
        return;
    auto destination = static_cast<std::uint32_t>(stored);
    const std::uint32_t full = StoredIdInSlot(destination, mActiveSlot);
    if (full == MappingRow::kNoParam || SlotOfParamId(full) >= 3)
    {
        CLog::LogParts("common", CLog::kError, "Incorrect mapped id ", destination + mActiveSlot * kSlotIdStride,
                       " on slot ", mActiveSlot, " mapping_family ", family, " idx ", index);
        WriteSelector(row.mSelector, -1);
        mMappingLayoutChanged.store(true);
        return;
    }
    // Multi presets before 5.2.0 counted a slot as 60000 ids.
    constexpr std::uint32_t kOldSlotStride = 60000;
    const std::uint32_t low = destination & ~kInternalParamFlag;
    if (conversions.mPre520 && low < 3 * kOldSlotStride)
        destination += (low / kOldSlotStride) * (kSlotIdStride - kOldSlotStride);
    const std::uint32_t slot = SlotOfParamId(destination);
    const std::uint32_t part = slot == 1 ? conversions.mPart1 : slot == 2 ? conversions.mPart2 : 0;
    const std::uint32_t inSlot = destination - slot * kSlotIdStride;
    const auto macroOfPart = [&](std::uint32_t instrument) {
        const InstrumentParamDescArray::Lookup found =
            InstrumentParamDescArray::GetInstance()->FindParamIdByName(instrument, "__Macro1");
        return found.second ? std::optional<std::uint32_t>(found.first) : std::nullopt;
    };
    // The macros of older parts moved: the rows that drove them drive them again.
    if (conversions.mPre520Macro && part == 22 && inSlot >= 1180 && inSlot <= 1183)
        if (const auto macro = macroOfPart(22))
            destination = slot * kSlotIdStride + *macro + (inSlot - 1180);
    const std::uint32_t inSlotLow = inSlot & ~kInternalParamFlag;
    if (conversions.mPre585 && slot > 0 && (inSlot & kInternalParamFlag) != 0 && inSlotLow >= 142 && inSlotLow <= 145)
        if (const auto macro = macroOfPart(part))
            destination = (slot * kSlotIdStride + *macro + (inSlotLow - 142)) & ~kInternalParamFlag;
    if (destination == static_cast<std::uint32_t>(stored))
        return;
    WriteSelector(row.mSelector, static_cast<std::int32_t>(destination));
    mMappingLayoutChanged.store(true);
}

void ParamMappingMgr::SetMappedParameterModel(std::uint32_t source, std::int32_t destination, std::int32_t row)
{
    mFreedByLastMapping.clear();
    const std::uint32_t slot = SlotOfParamId(source);
    const MacroMappings* macro = slot == 0 ? FindSource(source) : FindPartSource(source);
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
            macro = slot == 0 ? FindSource(source) : FindPartSource(source);
            if (macro == nullptr)
                return;
        }
        mFreedByLastMapping = std::move(freed);
        const MappingRow& target = macro->mRows[std::size_t(row)];
        const std::int32_t before = GetSourceRowDestination(*macro, target);
        // The value the new destination has now, which it keeps.
        const float current = destination >= 0 ? ReadFloat(static_cast<std::uint32_t>(destination)) : 0.0f;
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
                SetBaseValue(static_cast<std::uint32_t>(destination), 0.0f);
                FitRowAndPublish(*macro, std::size_t(row));
            }
            else
                RebuildSnapshot();
            // The destination left keeps its value: its base is that value less what the rows
            // still on it give.
            if (before != -1 && before != destination)
                SetDestinationValue(parammappingmgr::kSourceProgram, before,
                                    ReadFloat(static_cast<std::uint32_t>(before)));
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
        macroIndex = GetSelectedMacro();
    const std::vector<MacroMappings>& macros = mSlots[std::min<std::uint32_t>(mActiveSlot, 2)].mMacros;
    if (row < 0 || macroIndex < 0 || std::size_t(macroIndex) >= macros.size() ||
        std::size_t(row) >= macros[std::size_t(macroIndex)].mRows.size())
        return;
    FitRowAndPublish(macros[std::size_t(macroIndex)], std::size_t(row));
}

void ParamMappingMgr::FitRowAndPublish(const MacroMappings& macro, std::size_t row)
{
    const float before = ReadFloat(macro.mSourceId);
    FitRow(macro, row);
    RebuildSnapshot();
    // The macro is a host parameter: the fit's move, written as the mappings' own update,
    // reaches the host and through it the processing side like any other edit, once the
    // rows are published so that the processing side evaluates them at the new value.
    if (mController != nullptr && ReadFloat(macro.mSourceId) != before)
        mController->SendHostEdit(macro.mSourceId);
}

void ParamMappingMgr::FitRow(const MacroMappings& macro, std::size_t row)
{
    const MappingRow& fitted = macro.mRows[row];
    const std::int32_t destination = GetSourceRowDestination(macro, fitted);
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
        const std::int32_t d = GetSourceRowDestination(macro, macro.mRows[j]);
        if (d < 0)
            continue;
        mapped.push_back({j, ReadRowCurve(macro.mRows[j], d), ReadFloat(static_cast<std::uint32_t>(d))});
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
    const float start = ReadFloat(fitted.mRangeStart);
    const float end = ReadFloat(fitted.mRangeEnd);
    WriteFloat(fitted.mAmount, (end - start) * 0.5f + 0.5f);
    const float p = end == start ? 1.0f : (ReadFloat(fitted.mCurrent) - start) / (end - start);
    std::size_t mappedCount = 0;
    for (const Mapped& m : mapped)
        if (m.mRow < MappingSnapshot::kMaxRowsPerDestination)
            ++mappedCount;
    if (mappedCount >= 2)
    {
        // The macro stays where it is; the row's curve passes through its value at p.
        const MappingCurve curve = ReadRowCurve(fitted, destination);
        const float m = ReadFloat(macro.mSourceId);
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
    ApplyDestinationValue(parammappingmgr::kSourceProgram, destination, ReadFloat(fitted.mRangeStart));
}

std::vector<ParamMappingMgr::FreedRow> ParamMappingMgr::FreeMacroDestination(std::uint32_t source, std::int32_t row,
                                                                             std::int32_t destination)
{
    std::vector<FreedRow> freed;
    for (std::uint32_t slot = 0; slot < 3; ++slot)
        for (std::size_t k = 0; k < mSlots[slot].mMacros.size(); ++k)
        {
            const MacroMappings& other = mSlots[slot].mMacros[k];
            for (std::size_t j = 0; j < other.mRows.size(); ++j)
                if ((other.mSourceId != source || std::int32_t(j) != row) &&
                    GetSourceRowDestination(other, other.mRows[j]) == destination)
                    freed.push_back({other.mSourceId, std::int32_t(j), destination});
        }
    for (const FreedRow& other : freed)
        SetMappedParameterModel(other.mSource, -1, other.mRow);
    return freed;
}

const MacroMappings* ParamMappingMgr::FindCurveSource(std::uint32_t paramId) const
{
    for (const MacroMappings* macro : SourcesOfAllSlots())
        for (const MappingRow& row : macro->mRows)
            if (row.mCurveSteps == paramId ||
                std::find(row.mCurveX.begin(), row.mCurveX.end(), paramId) != row.mCurveX.end() ||
                std::find(row.mCurveY.begin(), row.mCurveY.end(), paramId) != row.mCurveY.end())
                return macro;
    return nullptr;
}

std::size_t ParamMappingMgr::SourceKey(std::uint32_t sourceId) const
{
    const std::uint32_t slot = SlotOfParamId(sourceId);
    if (slot >= 3)
        return MappingSnapshot::kMaxSources;
    std::size_t position = 0;
    for (const std::vector<MacroMappings>* list : {&mSlots[slot].mMacros, &mSlots[slot].mSingleRowSources})
        for (const MacroMappings& source : *list)
        {
            if (source.mSourceId == sourceId)
                return position < MappingSnapshot::kSourcesPerSlot ? slot * MappingSnapshot::kSourcesPerSlot + position
                                                                   : MappingSnapshot::kMaxSources;
            ++position;
        }
    return MappingSnapshot::kMaxSources;
}

void ParamMappingMgr::ForgetReappliedSources(std::uint32_t slot)
{
    for (auto& pass : mReapplied)
        for (std::size_t k = 0; k < MappingSnapshot::kSourcesPerSlot; ++k)
            pass[slot * MappingSnapshot::kSourcesPerSlot + k].store(MappingRow::kNoParam);
}

void ParamMappingMgr::ReapplySource(std::uint32_t source)
{
    SetMacroValue(source, ReadFloat(source));
    const MappingSnapshot* snapshot = mLive.load();
    const std::size_t key = SourceKey(source);
    if (snapshot == nullptr || key >= MappingSnapshot::kMaxSources)
        return;
    const std::uint32_t index = SnapshotSourceIndex(*snapshot, source);
    if (index == snapshot->mSourceCount)
        return;
    // Each slot's pass of the processing side sends what lands in that slot's engine, through
    // the parts' macros the source moves too.
    const auto mark = [&](const MappingSnapshot::Destination& to, float, float) {
        if (const std::uint32_t slot = SlotOfParamId(to.mId); slot < mReapplied.size())
        {
            mReapplied[slot][key].store(source);
            mReappliedMarked[slot].store(true);
        }
        return true;
    };
    ChainPath path;
    WalkSource(*snapshot, index, SourceValue(*snapshot, index), kAnySlot, path, mark);
}

bool ParamMappingMgr::CollectReappliedMappedValues(std::uint32_t slot, std::size_t room,
                                                   std::vector<std::pair<std::uint32_t, float>>& out)
{
    // Cleared before the table is read: a mark made while it is read sets it again.
    if (slot >= mReapplied.size() || !mReappliedMarked[slot].exchange(false))
        return false;
    bool kept = false;
    const MappingSnapshot* snapshot = nullptr;
    bool acquired = false;
    for (std::atomic<std::uint32_t>& entry : mReapplied[slot])
    {
        if (entry.load() == MappingRow::kNoParam)
            continue;
        // The snapshot is read before a mark is taken: a mark made for rows published later
        // is seen below as belonging to another snapshot.
        if (!acquired)
        {
            snapshot = AcquireSnapshot();
            acquired = true;
        }
        const std::uint32_t source = entry.exchange(MappingRow::kNoParam);
        if (source == MappingRow::kNoParam || snapshot == nullptr)
            continue;
        const std::size_t before = out.size();
        const bool current = mLive.load() == snapshot;
        if (current)
        {
            const std::uint32_t index = SnapshotSourceIndex(*snapshot, source);
            const bool whole = index == snapshot->mSourceCount ||
                               EvaluateSource(*snapshot, index, SourceValue(*snapshot, index), out, slot);
            if (whole && out.size() - before <= room)
            {
                room -= out.size() - before;
                continue;
            }
            kept = true;
        }
        // Not sent now: the mark stays for the next block (a newer one made meanwhile stays as it is).
        out.erase(out.begin() + static_cast<std::ptrdiff_t>(before), out.end());
        std::uint32_t none = MappingRow::kNoParam;
        entry.compare_exchange_strong(none, source);
        mReappliedMarked[slot].store(true);
    }
    if (acquired)
        ReleaseSnapshot();
    return kept;
}

void ParamMappingMgr::ApplyRowRangeEdit(std::uint32_t paramId, std::int32_t changeSource)
{
    if (FindCurveSource(paramId) != nullptr)
    {
        RebuildSnapshot();
        return;
    }
    for (const MacroMappings* macro : SourcesOfAllSlots())
        for (const MappingRow& row : macro->mRows)
        {
            if (row.mRangeStart != paramId && row.mRangeEnd != paramId)
                continue;
            // A hardware control's row (no amount) gives its destination the control's value.
            const std::int32_t destination =
                row.mAmount == MappingRow::kNoParam ? -1 : GetSourceRowDestination(*macro, row);
            // A two-state destination's row spans 0 to 1: its curve alone says where it switches.
            if (destination >= 0 && ReadRowCurve(row, destination).mTwoState)
            {
                if (ReadFloat(row.mRangeStart) != 0.0f)
                    WriteFloat(row.mRangeStart, 0.0f);
                if (ReadFloat(row.mRangeEnd) != 1.0f)
                    WriteFloat(row.mRangeEnd, 1.0f);
            }
            const float start = ReadFloat(row.mRangeStart);
            WriteFloat(row.mAmount, (ReadFloat(row.mRangeEnd) - start) * 0.5f + 0.5f);
            const bool startMoved = row.mRangeStart == paramId;
            if (startMoved || destination < 0)
                WriteFloat(row.mBase, start);
            RebuildSnapshot();
            // The destination follows at once: from the new range start, or from its base.
            if (destination >= 0)
                ApplyDestinationValue(changeSource, destination,
                                      startMoved ? start
                                                 : GetOrAddBaseValue(static_cast<std::uint32_t>(destination), start));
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
    for (const MacroMappings& macro : mMacros)
    {
        const bool before = repaired;
        repaired = false;
        const float macroBefore = ReadFloat(macro.mSourceId);
        bool everyMappedRowRepaired = true;
        bool mappedRowRepaired = false;
        bool oneValue = true;
        float kept = 0.0f;
        for (const MappingRow& row : macro.mRows)
        {
            const std::int32_t destination = GetRowDestination(row);
            if (IsRangeBoundValid(ReadFloat(row.mRangeStart)) && IsRangeBoundValid(ReadFloat(row.mRangeEnd)))
            {
                everyMappedRowRepaired = everyMappedRowRepaired && destination < 0;
                continue;
            }
            WriteFloat(row.mRangeStart, 0.0f);
            WriteFloat(row.mRangeEnd, 1.0f);
            WriteFloat(row.mAmount, 1.0f);
            WriteFloat(row.mBase, 0.0f);
            repaired = true;
            if (destination < 0)
                continue;
            SetBaseValue(static_cast<std::uint32_t>(destination), 0.0f);
            // Over the range 0 to 1 the macro's value is its destination's value.
            const float current = std::clamp(ReadFloat(static_cast<std::uint32_t>(destination)), 0.0f, 1.0f);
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
        return false;
    RebuildSnapshot();
    for (const auto& [macro, macroBefore] : repairedMacros)
    {
        // The macro's value reaches the host (and the processing side it feeds) again: it may
        // have moved, written quietly above.
        const float value = ReadFloat(macro);
        CLog::LogParts("gui", CLog::kWarning, "Reset the macro value (to force update of slot 0 parameter) to ", value);
        // The program's write: the macro's base follows it, no part's curve is dropped, and
        // the controls on the macro show it only when the repair moved it.
        SetDestinationValue(parammappingmgr::kSourceProgram, static_cast<std::int32_t>(macro), value);
        if (const std::optional<float> base = FindBaseValue(macro); base && value != macroBefore)
            PropagateLinkedSources(RowsDriving(static_cast<std::int32_t>(macro)), *base);
        if (mController != nullptr && value != macroBefore && SlotOfParamId(macro) == 0)
            mController->SendHostEdit(macro);
    }
    for (const MacroMappings& macro : mMacros)
        RefreshMappingDisplay(macro.mSourceId);
    if (mMacroContentPanel != nullptr)
        mMacroContentPanel->UpdateDestinationRows();
    return true;
}

void ParamMappingMgr::RebuildSnapshot()
{
    std::vector<MappingEntry> entries;
    for (const MacroMappings* macro : SourcesOfAllSlots())
        for (const MappingRow& row : macro->mRows)
        {
            const std::int32_t destination = GetSourceRowDestination(*macro, row);
            if (destination < 0 || (row.mAmount == MappingRow::kNoParam && !macro->IsDirectLink()))
                continue;
            if (macro->IsDirectLink())
                entries.push_back({macro->mSourceId, static_cast<std::uint32_t>(destination), 0.0f, 0.0f, {}, true});
            else
                entries.push_back({macro->mSourceId, static_cast<std::uint32_t>(destination),
                                   ReadFloat(row.mRangeStart), 2.0f * ReadFloat(row.mAmount) - 1.0f,
                                   ReadRowCurve(row, destination)});
        }
    PublishRows(entries);
}

MappingCurve ParamMappingMgr::ReadRowCurve(const MappingRow& row, std::int32_t destination) const
{
    MappingCurve curve;
    const std::size_t n = std::min({row.mCurveX.size(), row.mCurveY.size(), MappingCurve::kMaxPoints});
    if (n < 2 || row.mCurveSteps == MappingRow::kNoParam)
        return curve;
    const float steps = ReadFloat(row.mCurveSteps);
    // A count k is written as k / n: the rounding error of that division must not cost a segment.
    const float scaled = std::isfinite(steps) ? steps * static_cast<float>(n) + 1e-4f : 0.0f;
    curve.mActive = static_cast<std::uint32_t>(std::clamp(scaled, 0.0f, static_cast<float>(n - 1)));
    for (std::size_t k = 0; k <= curve.mActive; ++k)
    {
        curve.mX[k] = ReadFloat(row.mCurveX[k]);
        curve.mY[k] = ReadFloat(row.mCurveY[k]);
    }
    // The destination's own instrument tells its steps (a part's parameter is the part's).
    const std::uint32_t slot = destination >= 0 ? SlotOfParamId(static_cast<std::uint32_t>(destination)) : 0;
    const std::int32_t instrument = slot == 0 ? mInstrument : GetSlotInstrument(slot);
    const ParameterDescriptors* set =
        instrument > 0 ? InstrumentParamDescArray::GetInstance()->FindDescriptorSet(std::uint32_t(instrument))
                       : nullptr;
    curve.mTwoState = destination >= 0 && StepCount(set, static_cast<std::uint32_t>(destination)) == 2;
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

void ParamMappingMgr::PublishRows(const std::vector<MappingEntry>& entries)
{
    std::size_t dropped = 0;
    std::unique_ptr<MappingSnapshot> next = BuildMappingSnapshot(entries, dropped);
    if (next->mChainCut && !mChainNoticeLogged)
        CLog::LogParts("macro", CLog::kNotice, "Macro rows on parts' macros loop, pass a move through more than ",
                       MappingSnapshot::kMaxChainDepth, " macros or give it more than ",
                       MappingSnapshot::kMaxDestinationsPerSource,
                       " destinations: a move stops where it would come back, at that depth or at that count");
    mChainNoticeLogged = next->mChainCut;
    if (dropped > 0 && !mCapNoticeLogged)
    {
        mCapNoticeLogged = true;
        CLog::LogParts("macro", CLog::kNotice, "Mapping rows beyond ", MappingSnapshot::kMaxRowsPerDestination,
                       " per destination or ", MappingSnapshot::kMaxDestinationsPerSource,
                       " per source are left out: ", dropped);
    }
    // The destinations' bases, as the message thread keeps them.
    for (MappingSnapshot::Destination& to : next->mDestinations)
        for (const auto& [id, base] : mBaseValues)
            if (id == to.mId)
            {
                to.mBase = base;
                to.mHasBase = true;
                break;
            }
    AssignSourceValues(*next);
    Publish(std::move(next));
}

void ParamMappingMgr::AssignSourceValues(MappingSnapshot& next)
{
    // A source of a slot's record keeps its place whatever rows are published; any other
    // source takes a place no source of this snapshot has.
    std::array<bool, MappingSnapshot::kMaxSources> taken{};
    std::array<bool, MappingSnapshot::kMaxSources> placed{};
    for (std::uint32_t s = 0; s < next.mSourceCount; ++s)
    {
        const std::size_t key = SourceKey(next.mSources[s].mId);
        if (key >= MappingSnapshot::kMaxSources || taken[key])
            continue;
        next.mSources[s].mValueKey = static_cast<std::uint32_t>(key);
        taken[key] = placed[s] = true;
    }
    std::size_t free = 0;
    for (std::uint32_t s = 0; s < next.mSourceCount; ++s)
    {
        if (placed[s])
            continue;
        while (taken[free])
            ++free;
        next.mSources[s].mValueKey = static_cast<std::uint32_t>(free);
        taken[free] = true;
    }
    // A source keeps the last value it was evaluated at while its parameter stayed as the last
    // publication found it (the processing side may have moved it since, from the host's block).
    const MappingSnapshot* previous = mLive.load();
    for (std::uint32_t s = 0; s < next.mSourceCount; ++s)
    {
        MappingSnapshot::Source& source = next.mSources[s];
        source.mPublishedValue = ReadFloat(source.mId);
        const std::uint32_t before = previous == nullptr ? 0 : SnapshotSourceIndex(*previous, source.mId);
        if (previous != nullptr && before < previous->mSourceCount &&
            previous->mSources[before].mPublishedValue == source.mPublishedValue)
        {
            const float last = SourceValue(*previous, before);
            mSourceValues[source.mValueKey].store(PackSourceValue(source.mId, last));
            continue;
        }
        mSourceValues[source.mValueKey].store(PackSourceValue(source.mId, source.mPublishedValue));
    }
}

float ParamMappingMgr::SourceValue(const MappingSnapshot& snapshot, std::uint32_t source) const
{
    const MappingSnapshot::Source& from = snapshot.mSources[source];
    const std::uint64_t entry = mSourceValues[from.mValueKey].load();
    return PackedOwner(entry) == from.mId ? PackedValue(entry) : from.mPublishedValue;
}

void ParamMappingMgr::StoreSourceValue(const MappingSnapshot::Source& from, float value)
{
    std::atomic<std::uint64_t>& entry = mSourceValues[from.mValueKey];
    const std::uint64_t mine = PackSourceValue(from.mId, value);
    std::uint64_t seen = entry.load();
    while (PackedOwner(seen) == from.mId && !entry.compare_exchange_weak(seen, mine))
    {
    }
}

void ParamMappingMgr::Publish(std::unique_ptr<MappingSnapshot> next)
{
    mLive.store(next.get());
    mPublished.push_back(std::move(next));
    mMappingLayoutChanged.store(true);
    // Every snapshot but the live one and the one the processing thread holds can go.
    const MappingSnapshot* reading = mReading.load();
    const MappingSnapshot* live = mLive.load();
    mPublished.erase(std::remove_if(mPublished.begin(), mPublished.end(),
                                    [&](const std::unique_ptr<const MappingSnapshot>& held) {
                                        return held.get() != live && held.get() != reading;
                                    }),
                     mPublished.end());
}

const MappingSnapshot* ParamMappingMgr::AcquireSnapshot()
{
    // Announce the snapshot before using it, and check it is still the live one: the
    // message thread frees no snapshot it sees announced.
    const MappingSnapshot* live = mLive.load();
    for (;;)
    {
        mReading.store(live);
        const MappingSnapshot* again = mLive.load();
        if (again == live)
            return live;
        live = again;
    }
}

std::uint32_t ParamMappingMgr::SnapshotSourceIndex(const MappingSnapshot& snapshot, std::uint32_t paramId)
{
    std::uint32_t source = 0;
    while (source < snapshot.mSourceCount && snapshot.mSources[source].mId != paramId)
        ++source;
    return source;
}

void ParamMappingMgr::Evaluate(const MappingSnapshot& snapshot, std::uint32_t paramId, float value,
                               std::vector<std::pair<std::uint32_t, float>>& out)
{
    const std::uint32_t source = SnapshotSourceIndex(snapshot, paramId);
    if (source == snapshot.mSourceCount)
        return;
    StoreSourceValue(snapshot.mSources[source], value);
    EvaluateSource(snapshot, source, value, out, kAnySlot);
}

template <typename Visit>
bool ParamMappingMgr::WalkSource(const MappingSnapshot& snapshot, std::uint32_t source, float value,
                                 std::uint32_t onlySlot, ChainPath& path, Visit& visit)
{
    path.mSources[path.mDepth++] = source;
    const MappingSnapshot::Source& from = snapshot.mSources[source];
    bool whole = true;
    for (std::uint32_t l = 0; l < from.mLinkCount && whole; ++l)
    {
        const MappingSnapshot::Link& link = from.mLinks[l];
        // A loop of rows does not move back a macro this move comes through.
        if (link.mAsSource != MappingSnapshot::kNoSource && path.Holds(link.mAsSource))
            continue;
        const MappingSnapshot::Destination& to = snapshot.mDestinations[link.mDestination];
        const bool shown = onlySlot == kAnySlot || SlotOfParamId(to.mId) == onlySlot;
        if (!shown && !link.mPassesOn)
            continue;
        if (path.mLinksLeft == 0)
            break;
        --path.mLinksLeft;
        float contributions[MappingSnapshot::kMaxRowsPerDestination];
        for (std::uint32_t r = 0; r < to.mRowCount; ++r)
        {
            const std::uint32_t rowSource = to.mRows[r].mSource;
            const float at = rowSource == source ? value : SourceValue(snapshot, rowSource);
            contributions[r] = to.mRows[r].mFactor * EvaluateMappingCurve(to.mRows[r].mCurve, at);
        }
        // A hardware control's value is its destination's base; a macro's move starts from the
        // destination's base, or from its row's range start when the manager keeps none.
        const float base = link.mDirect ? value : to.mHasBase ? to.mBase : link.mStart;
        const float result = MappedValue(base, contributions, to.mRowCount);
        if (shown)
            whole = visit(to, base, result);
        // A part's macro moved so passes its value on, as if a hand had moved it.
        if (whole && link.mPassesOn && path.mDepth < MappingSnapshot::kMaxChainDepth)
        {
            StoreSourceValue(snapshot.mSources[link.mAsSource], result);
            whole = WalkSource(snapshot, link.mAsSource, result, onlySlot, path, visit);
        }
    }
    --path.mDepth;
    return whole;
}

bool ParamMappingMgr::EvaluateSource(const MappingSnapshot& snapshot, std::uint32_t source, float value,
                                     std::vector<std::pair<std::uint32_t, float>>& out, std::uint32_t onlySlot)
{
    ChainPath path;
    const auto emit = [&out](const MappingSnapshot::Destination& to, float, float result) {
        if (out.size() == out.capacity())
            return false;
        out.emplace_back(to.mId, result);
        return true;
    };
    return WalkSource(snapshot, source, value, onlySlot, path, emit);
}

void ParamMappingMgr::CollectMappedValues(std::uint32_t slot, std::uint32_t paramId, float value,
                                          std::vector<std::pair<std::uint32_t, float>>& out)
{
    // The ids carry their slot: every slot's sources are in the one snapshot.
    (void)slot;
    if (const MappingSnapshot* snapshot = AcquireSnapshot())
        Evaluate(*snapshot, paramId, value, out);
    ReleaseSnapshot();
}

bool ParamMappingMgr::GetMappingDestination(std::uint32_t paramId, float value, std::uint32_t& destination,
                                            float& contributions)
{
    (void)value;
    bool found = false;
    if (const MappingSnapshot* snapshot = AcquireSnapshot())
    {
        const std::uint32_t source = SnapshotSourceIndex(*snapshot, paramId);
        if (source < snapshot->mSourceCount && snapshot->mSources[source].mLinkCount == 1 &&
            snapshot->mSources[source].mLinks[0].mDirect)
        {
            const MappingSnapshot::Destination& to =
                snapshot->mDestinations[snapshot->mSources[source].mLinks[0].mDestination];
            destination = to.mId;
            contributions = RowContributions(*snapshot, to);
            found = true;
        }
    }
    ReleaseSnapshot();
    return found;
}

void ParamMappingMgr::SetMacroValue(std::uint32_t source, float value)
{
    // The message thread publishes and frees the snapshots: the live one stays while it runs.
    const MappingSnapshot* snapshot = mLive.load();
    if (snapshot == nullptr)
        return;
    const std::uint32_t index = SnapshotSourceIndex(*snapshot, source);
    if (index == snapshot->mSourceCount)
        return;
    // What the processing side gives, from each destination's base, and on through the parts'
    // macros it moves: the destinations and the rows on them hold it (the program's own
    // writes, which reach neither host nor engine).
    struct Reached
    {
        std::int32_t mDestination;
        float mBase;
        float mResult;
    };
    std::vector<Reached> reached;
    const auto keep = [&reached](const MappingSnapshot::Destination& to, float base, float result) {
        reached.push_back({static_cast<std::int32_t>(to.mId), base, result});
        return true;
    };
    StoreSourceValue(snapshot->mSources[index], value);
    ChainPath path;
    WalkSource(*snapshot, index, value, kAnySlot, path, keep);
    std::map<std::int32_t, std::vector<DrivingRow>> rows;
    for (const MacroMappings* each : SourcesOfAllSlots())
        for (const MappingRow& row : each->mRows)
            if (const std::int32_t destination = GetSourceRowDestination(*each, row); destination >= 0)
                rows[destination].push_back({each, &row});
    bool changed = false;
    for (const Reached& each : reached)
    {
        mMappingModified = true;
        changed = WriteRowState(rows[each.mDestination], each.mDestination, each.mBase, each.mResult) || changed;
    }
    if (changed)
        RebuildSnapshot();
}

void ParamMappingMgr::SetSourceValue(std::int32_t changeSource, std::uint32_t source, float value)
{
    const MacroMappings* control = SlotOfParamId(source) == 0 ? FindSource(source) : FindPartSource(source);
    const MappingSnapshot* snapshot = mLive.load();
    if (control == nullptr || !control->IsDirectLink() || snapshot == nullptr)
        return;
    // A chain's later links are moves of the control the hand moves: they join its gesture too.
    if (mSourceDepth == 0)
        mChainControl = source;
    std::vector<std::pair<std::uint32_t, float>> pairs;
    pairs.reserve(MappingSnapshot::kMaxDestinationsPerSource);
    Evaluate(*snapshot, source, value, pairs);
    bool changed = false;
    for (const auto& [destination, result] : pairs)
    {
        // The control's value is the destination's base: the macro rows on it start there.
        const auto id = static_cast<std::int32_t>(destination);
        const std::vector<DrivingRow> rows = RowsDriving(id);
        changed = SetBaseValueChanged(destination, value, rows) || changed;
        changed = WriteRowState(rows, id, value, result, false) || changed;
        mMappingModified = true;
        if (mController != nullptr)
        {
            // One whole edit of the host's for a main-part destination, beside any gesture open
            // on another parameter; the value joins a gesture open on the destination itself or
            // on the control (its widget's: the destination's move is part of it), or on the
            // control that began the chain this move is a link of.
            const bool join = SlotOfParamId(destination) != 0 || mController->IsEditGestureOpen(destination) ||
                              mController->IsEditGestureOpen(source) ||
                              (mSourceDepth > 0 && mController->IsEditGestureOpen(mChainControl));
            std::optional<MappingEdit> edit;
            if (!join)
                edit.emplace(*mController, destination);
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
            SlotOfParamId(destination) == 0 ? FindSource(destination) : FindPartSource(destination);
        if (driven == nullptr || mSourceDepth >= kMaxSourceDepth)
            continue;
        const ScopedDepth nesting(mSourceDepth);
        if (driven->IsDirectLink())
            SetSourceValue(changeSource, destination, result);
        else if (driven->mRows.size() > 1)
            SetMacroValue(destination, result);
    }
}

bool ParamMappingMgr::SetBaseValueChanged(std::uint32_t id, float value, const std::vector<DrivingRow>& rows)
{
    bool changed = true;
    const auto found = std::find_if(mBaseValues.begin(), mBaseValues.end(),
                                    [id](const std::pair<std::uint32_t, float>& entry) { return entry.first == id; });
    if (found == mBaseValues.end())
        mBaseValues.emplace_back(id, value);
    else
    {
        changed = found->second != value;
        found->second = value;
    }
    // The hardware controls' own moves start from their value, whatever the base.
    return changed && std::any_of(rows.begin(), rows.end(),
                                  [](const DrivingRow& row) { return row.mRow->mAmount != MappingRow::kNoParam; });
}

void ParamMappingMgr::SetBaseValue(std::uint32_t id, float value)
{
    SetBaseValueChanged(id, value, {});
}

std::optional<float> ParamMappingMgr::FindBaseValue(std::uint32_t id) const
{
    for (const auto& [key, base] : mBaseValues)
        if (key == id)
            return base;
    return std::nullopt;
}

float ParamMappingMgr::GetOrAddBaseValue(std::uint32_t id, float fallback)
{
    if (const std::optional<float> base = FindBaseValue(id))
        return *base;
    mBaseValues.emplace_back(id, fallback);
    return fallback;
}

void ParamMappingMgr::CopyBaseValues(std::vector<std::pair<std::uint32_t, float>>& out) const
{
    const std::size_t count = mBaseValues.size();
    for (std::size_t i = 0; i < count; ++i)
    {
        if (mBaseValues.size() != count)
        {
            CLog::LogParts("parameters", CLog::kError, "Base Value size change during the process. Previous size was:'",
                           count, "', new size is:'", mBaseValues.size(), "'");
            if (mBaseValues.size() < count)
                return;
        }
        out.push_back(mBaseValues[i]);
    }
}

void ParamMappingMgr::ForgetBaseValues(std::uint32_t slot)
{
    mBaseValues.erase(std::remove_if(mBaseValues.begin(), mBaseValues.end(),
                                     [slot](const std::pair<std::uint32_t, float>& entry) {
                                         return SlotOfParamId(entry.first) == slot;
                                     }),
                      mBaseValues.end());
}

float ParamMappingMgr::GetMappingContribution(const MacroMappings& source, const MappingRow& row,
                                              std::int32_t destination) const
{
    if (row.mAmount == MappingRow::kNoParam || source.mSourceId == MappingRow::kNoParam)
        return 0.0f;
    const float factor = 2.0f * ReadFloat(row.mAmount) - 1.0f;
    return factor * EvaluateMappingCurve(ReadRowCurve(row, destination), LastSourceValue(source.mSourceId));
}

float ParamMappingMgr::LastSourceValue(std::uint32_t source) const
{
    // The value the source's rows were last evaluated at, on either side: what the engine
    // plays from (a host's move reaches the processing side first).
    if (const MappingSnapshot* snapshot = mLive.load())
        if (const std::uint32_t index = SnapshotSourceIndex(*snapshot, source); index < snapshot->mSourceCount)
            return SourceValue(*snapshot, index);
    return ReadFloat(source);
}

std::vector<ParamMappingMgr::DrivingRow> ParamMappingMgr::RowsDriving(std::int32_t destination) const
{
    std::vector<DrivingRow> rows;
    if (destination < 0)
        return rows;
    for (const MacroMappings* source : SourcesOfAllSlots())
        for (const MappingRow& row : source->mRows)
            if (GetSourceRowDestination(*source, row) == destination)
                rows.push_back({source, &row});
    return rows;
}

bool ParamMappingMgr::IsMappedDestination(std::uint32_t destination) const
{
    const MappingSnapshot* snapshot = mLive.load();
    if (snapshot == nullptr)
        return false;
    for (const MappingSnapshot::Destination& to : snapshot->mDestinations)
        if (to.mId == destination)
            return true;
    return false;
}

void ParamMappingMgr::PropagateLinkedSources(const std::vector<DrivingRow>& rows, float base)
{
    const float held = std::clamp(base, 0.0f, 1.0f);
    for (const DrivingRow& row : rows)
    {
        if (!row.mSource->IsDirectLink())
            continue;
        if (ReadFloat(row.mSource->mSourceId) != held)
            WriteFloat(row.mSource->mSourceId, held);
        // A source that drives this control shows the same.
        for (const std::uint32_t driver : GetSourcesMappedTo(static_cast<std::int32_t>(row.mSource->mSourceId)))
            if (ReadFloat(driver) != held)
                WriteFloat(driver, held);
    }
}

bool ParamMappingMgr::WriteRowState(const std::vector<DrivingRow>& rows, std::int32_t destination, float base,
                                    float result, bool writeDestination)
{
    bool changed = false;
    const auto write = [this](std::uint32_t id, float value) {
        if (id != MappingRow::kNoParam && ReadFloat(id) != value)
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
        if (m.mRangeStart != MappingRow::kNoParam && ReadFloat(m.mRangeStart) != base)
        {
            const float width = ReadFloat(m.mRangeEnd) - ReadFloat(m.mRangeStart);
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
    const std::vector<DrivingRow> rows = RowsDriving(destination);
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
            mController->SendHostEdit(id);
        }
        else
            mController->SetParamData(parammappingmgr::kSourceMacroDriven, id, ParamValue(result));
    }
    // A part's macro passes the value it took on to its own rows.
    if (SlotOfParamId(id) != 0)
        if (const MacroMappings* macro = FindPartSource(id); macro != nullptr && !macro->IsDirectLink())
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
    const std::vector<DrivingRow> rows = RowsDriving(destination);
    if (rows.empty())
        return;
    mMappingModified = true;
    // A stepped destination a hand set drops the curves of the parts' macro rows on it (the
    // rows then pass their macro's value on unchanged); first, so that the base is taken
    // against what the rows give from now on.
    bool curveReset = false;
    if (changeSource >= parammappingmgr::kSourceEditor &&
        StepCount(SlotDescriptors(SlotOfParamId(static_cast<std::uint32_t>(destination))),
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
                    before.emplace_back(id, ReadFloat(id));
                WriteRowCurve(*row.mRow, {{0.0f, 0.0f}, {0.0f, 0.0f}});
                for (const std::uint32_t id : ids)
                    after.emplace_back(id, ReadFloat(id));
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
    const std::optional<float> kept = FindBaseValue(static_cast<std::uint32_t>(destination));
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
                         destination >= 0 ? ReadFloat(static_cast<std::uint32_t>(destination)) : 0.0f, false);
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
    if ((byHand || undoBusy) && IsMappedDestination(id))
        SetDestinationValue(changeSource, static_cast<std::int32_t>(id), value);
}

bool ParamMappingMgr::ApplyRowValueEdit(std::int32_t changeSource, std::uint32_t paramId, float value)
{
    for (const MacroMappings* source : SourcesOfAllSlots())
        for (const MappingRow& row : source->mRows)
        {
            if (paramId == MappingRow::kNoParam || (row.mBase != paramId && row.mCurrent != paramId))
                continue;
            const std::int32_t destination = GetSourceRowDestination(*source, row);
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
    const ScopedDepth nesting(mLinkRuleDepth);
    const std::uint32_t slot = std::min<std::uint32_t>(mActiveSlot, 2);
    const std::int32_t instrument = slot == 0 ? mInstrument : mSlots[slot].mInstrument;
    if (instrument < 0 || std::size_t(instrument) >= mInstrumentData.size())
        return;
    for (const LinkRule& rule : mInstrumentData[std::size_t(instrument)].mLinks)
    {
        if (FindParamInSlot(rule.mName, slot) != destination)
            continue;
        // Each action: its target takes its value, when it holds the value the action asks for;
        // an action that does not apply ends the rule.
        const auto act = [&](const std::string& target, float value, float condition) {
            const std::uint32_t id = target.empty() ? MappingRow::kNoParam : FindParamInSlot(target, slot);
            if (id == MappingRow::kNoParam || (condition != -1.0f && ReadFloat(id) != condition))
                return false;
            // A target that holds the value already is left alone: written again, a hardware
            // control would apply the same rules once more, round a loop of rules for ever.
            if (ReadFloat(id) != value)
                mController->SetParamData(parammappingmgr::kSourceProgram, id, ParamValue(value));
            return true;
        };
        if (act(rule.mLinkedParam, rule.mLinkedValue, rule.mLinkedIfValue))
            act(rule.mLinkedParam2, rule.mLinkedValue2, rule.mLinkedIfValue2);
    }
}

float ParamMappingMgr::RowContributions(const MappingSnapshot& snapshot, const MappingSnapshot::Destination& to) const
{
    float sum = 0.0f;
    for (std::uint32_t r = 0; r < to.mRowCount; ++r)
        sum +=
            to.mRows[r].mFactor * EvaluateMappingCurve(to.mRows[r].mCurve, SourceValue(snapshot, to.mRows[r].mSource));
    return sum;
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
            if (const MacroMappings* macro = FindCurveSource(id))
                ReapplySource(macro->mSourceId);
    }
}

const MacroMappings* ParamMappingMgr::FindMacroFamily(std::uint32_t slot, std::uint64_t index) const
{
    if (slot >= 3 || index >= mSlots[slot].mMacros.size())
        return nullptr;
    return &mSlots[slot].mMacros[static_cast<std::size_t>(index)];
}

bool ParamMappingMgr::CopySelectedMacroFamily(MacroMappings& out) const
{
    const std::int32_t selected = GetSelectedMacro();
    const MacroMappings* macro = selected < 0 ? nullptr : FindMacroFamily(0, std::uint64_t(selected));
    if (macro == nullptr)
        return false;
    out = *macro;
    return true;
}

bool ParamMappingMgr::CopySelectedSlotMacroFamily(MacroMappings& out) const
{
    const std::int32_t selected = GetSelectedMacro();
    const MacroMappings* macro =
        selected < 0 || mCurrentSlot > 2 ? nullptr : FindMacroFamily(mCurrentSlot, std::uint64_t(selected));
    if (macro == nullptr)
        return false;
    out = *macro;
    return true;
}

namespace
{
/** Whether a macro of `macros` below `count` has a row whose selector `holds`. */
template <typename Holds>
bool AnyMacroRow(const std::vector<MacroMappings>& macros, std::size_t count, Holds holds)
{
    for (std::size_t k = 0; k < std::min(count, macros.size()); ++k)
        for (const MappingRow& row : macros[k].mRows)
            if (holds(row))
                return true;
    return false;
}
} // namespace

bool ParamMappingMgr::HasMappedMacroRow() const
{
    const std::size_t macros =
        StepCount(InstrumentParamDescArray::GetInstance()->FindDescriptorSet(std::uint32_t(mInstrument)),
                  FindParam(parammappingmgr::kMacroEdited));
    return mCurrentSlot <= 2 && AnyMacroRow(mSlots[mCurrentSlot].mMacros, macros,
                                            [this](const MappingRow& row) { return GetRowDestination(row) != -1; });
}

bool ParamMappingMgr::HasSpecialMacroRow() const
{
    const std::size_t macros =
        StepCount(InstrumentParamDescArray::GetInstance()->FindDescriptorSet(std::uint32_t(mInstrument)),
                  FindParam(parammappingmgr::kMacroEdited));
    return mCurrentSlot <= 2 && AnyMacroRow(mSlots[mCurrentSlot].mMacros, macros,
                                            [this](const MappingRow& row) { return GetRowDestination(row) < -1; });
}

bool ParamMappingMgr::AddHeldButtonEvent(std::uint32_t id)
{
    if (std::find(mHeldButtonEvents.begin(), mHeldButtonEvents.end(), id) != mHeldButtonEvents.end())
        return true;
    mHeldButtonEvents.push_back(id);
    return false;
}

std::vector<ParamMappingMgr::SlotRow> ParamMappingMgr::CollectCurrentSlotRows() const
{
    std::vector<SlotRow> rows;
    const std::uint32_t slot = std::min<std::uint32_t>(mActiveSlot, 2);
    std::vector<const MacroMappings*> macros;
    for (const MacroMappings& macro : mSlots[slot].mMacros)
        macros.push_back(&macro);
    std::sort(macros.begin(), macros.end(),
              [](const MacroMappings* a, const MacroMappings* b) { return a->mFamily < b->mFamily; });
    for (const MacroMappings* macro : macros)
        for (std::size_t i = 0; i < macro->mRows.size(); ++i)
            rows.push_back({static_cast<std::int32_t>(macro->mSourceId), GetRowDestination(macro->mRows[i]), -1,
                            static_cast<std::int32_t>(i)});
    // The hardware rows in their order: a row's place counts the rows of one source in a run.
    std::vector<const MacroMappings*> controls = GetHardwareControls(slot);
    std::sort(controls.begin(), controls.end(),
              [](const MacroMappings* a, const MacroMappings* b) { return a->mHardwareRow < b->mHardwareRow; });
    std::int32_t previous = -1;
    std::int32_t run = 0;
    const auto singleDestination = [this](std::int32_t id) {
        const MacroMappings* source = id < 0                                  ? nullptr
                                      : SlotOfParamId(std::uint32_t(id)) == 0 ? FindSource(std::uint32_t(id))
                                                                              : FindPartSource(std::uint32_t(id));
        return source != nullptr && source->mRows.size() == 1 ? GetSourceRowDestination(*source, source->mRows[0]) : -1;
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
    for (const MacroMappings& macro : mSlots[slot].mMacros)
    {
        if (macro.mNameId != nameParamId)
            continue;
        mMappingModified = true;
        // The macro's selectors, and those of the sources that drive it, show the name.
        RefreshMappingDisplay(macro.mSourceId);
        for (const std::uint32_t driver : GetSourcesMappedTo(static_cast<std::int32_t>(macro.mSourceId)))
            RefreshMappingDisplay(driver);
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
            RefreshMappingDisplay(static_cast<std::uint32_t>(row.mSource));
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
    for (const MacroMappings* control : GetHardwareControls(0))
        if (GetRowDestination(control->mRows[0]) == macro && (row == -1 || control->mHardwareRow < row))
            row = control->mHardwareRow;
    if (row == -1)
        return -1;
    // The same row of the active slot leads to a source of one row, whose destination it is.
    for (const MacroMappings* control : GetHardwareControls(mActiveSlot))
    {
        if (control->mHardwareRow != row)
            continue;
        const std::int32_t led = GetSourceRowDestination(*control, control->mRows[0]);
        if (led < 0)
            return -1;
        const auto id = std::uint32_t(led);
        const MacroMappings* source = SlotOfParamId(id) == 0 ? FindSource(id) : FindPartSource(id);
        // A plain parameter, or a macro, leads nowhere further.
        if (source == nullptr || source->mRows.size() != 1)
            return -1;
        return GetSourceRowDestination(*source, source->mRows[0]);
    }
    return -1;
}

bool ParamMappingMgr::GenerateMacro(std::int32_t loadedPart, std::uint64_t index, bool single)
{
    const std::uint32_t current = mCurrentSlot;
    const std::uint32_t active = mActiveSlot;
    mCurrentSlot = 0;
    mActiveSlot = 0;
    const auto restore = [&] {
        mCurrentSlot = current;
        mActiveSlot = active;
    };
    const std::uint64_t count = mMacros.size();
    if (single && index >= count)
    {
        CLog::LogParts("common", CLog::kError, "Trying to generate macro at ", index);
        restore();
        return false;
    }
    for (std::uint64_t k = single ? index : 0; k < (single ? index + 1 : count); ++k)
    {
        SelectMacro(static_cast<std::int32_t>(k));
        const std::string name = JuceQuilvaneLib::DefaultMacroName(static_cast<std::size_t>(k));
        const MacroMappings& macro = mMacros[static_cast<std::size_t>(k)];
        const bool empty = std::all_of(macro.mRows.begin(), macro.mRows.end(),
                                       [this](const MappingRow& row) { return GetRowDestination(row) == -1; });
        // Each part's step gives the macro what that part's hardware row of the macro leads to.
        const auto takePart = [&](std::uint32_t part) {
            mActiveSlot = part;
            const std::int32_t destination = GetHardwareMappedDestination(k);
            mActiveSlot = 0;
            AssignToSelectedMacro(destination);
        };
        if (empty || loadedPart == 1)
        {
            takePart(1);
            if (macro.mNameId != MappingRow::kNoParam && mController != nullptr)
                mController->SetParamData(parammappingmgr::kSourceProgram, macro.mNameId,
                                          ParamValue(name.c_str(), name.size() + 1));
        }
        if (empty || loadedPart == 2)
            takePart(2);
    }
    restore();
    return true;
}

void ParamMappingMgr::LoadCurrentSlot(std::int32_t changeSource, bool loadMappings, bool loadMacros,
                                      bool loadOddHardwareRows, std::uint32_t slot, std::uint64_t macroFilter,
                                      bool hasFilter)
{
    const std::uint32_t active = mActiveSlot;
    if (hasFilter)
        mActiveSlot = slot;
    if (mActiveSlot < 3)
    {
        const std::uint32_t loaded = mActiveSlot;
        const std::vector<MacroMappings>& macros = mSlots[loaded].mMacros;
        const StoredRowConversions conversions = ConversionsOfCurrentPreset(loaded == 0 ? slot : loaded);
        if (hasFilter && macroFilter >= macros.size())
            CLog::LogParts("parameters", CLog::kError, "LoadCurrentSlot: macro index ", macroFilter, " out of range (",
                           macros.size(), " macros), no row loaded for it");
        // Every stored row is converted before a default row looks for rows sharing its destination.
        for (const MacroMappings& macro : macros)
            for (std::size_t i = 0; i < macro.mRows.size(); ++i)
                ConvertStoredRow(macro.mFamily, i, macro.mRows[i], conversions);
        for (std::size_t k = 0; k < macros.size(); ++k)
            if (loadMacros || (hasFilter && macroFilter == k))
                WriteDefaultMacro(loaded, k, loadMacros);
        // The hardware rows of the slot: a row the load rebuilds takes its described
        // destination, any other keeps the one the preset stored.
        const std::vector<const MacroMappings*> controls = GetHardwareControls(loaded);
        for (const MacroMappings* control : controls)
        {
            ConvertStoredRow(parammappingmgr::kHardwareFamily, std::size_t(control->mHardwareRow), control->mRows[0],
                             conversions);
            const bool odd = control->mHardwareRow < 8 && control->mHardwareRow % 2 == 1;
            if (!hasFilter && (loadMappings || (loadOddHardwareRows && odd)))
                RebuildHardwareRow(*control);
        }
        // The plain mapped rows, as the hardware rows; what the selectors offered for the rows
        // loaded before goes with them.
        if (!hasFilter)
            mSlots[loaded].mFamilyNames.clear();
        for (const MacroMappings& source : mSlots[loaded].mSingleRowSources)
        {
            if (source.mMappedRow < 0)
                continue;
            ConvertStoredRow(parammappingmgr::kMappedFamily, std::size_t(source.mMappedRow), source.mRows[0],
                             conversions);
            const bool odd = source.mMappedRow < 8 && source.mMappedRow % 2 == 1;
            if (!hasFilter && (loadMappings || (loadOddHardwareRows && odd)))
                RebuildMappedRow(source);
            else if (!hasFilter)
                RememberUnlistedDestination(loaded, source);
        }
        // Each macro row's destination, in every slot, starts from the row's range start, as the
        // values just applied hold it; after a preset's load a row kept with a plain amount
        // (0.5 none, 1.0 full) spans its range.
        for (std::uint32_t s = 0; s < 3; ++s)
            for (const MacroMappings& macro : mSlots[s].mMacros)
                for (const MappingRow& row : macro.mRows)
                {
                    if (const std::int32_t destination = GetSourceRowDestination(macro, row);
                        destination >= 0 && row.mRangeStart != MappingRow::kNoParam)
                        SetBaseValue(static_cast<std::uint32_t>(destination), ReadFloat(row.mRangeStart));
                    if (changeSource != 4 || GetRowDestination(row) == -1 || row.mAmount == MappingRow::kNoParam)
                        continue;
                    if (const float amount = ReadFloat(row.mAmount); amount == 0.5f || amount == 1.0f)
                        WriteFloat(row.mAmount,
                                   ((ReadFloat(row.mRangeEnd) + 1.0f) - ReadFloat(row.mRangeStart)) * 0.5f);
                }
        RebuildSnapshot();
        ApplyLoadedRows(loaded);
        // A hardware control starts where its destination is.
        for (const MacroMappings* control : controls)
            if (const std::int32_t destination = GetSourceRowDestination(*control, control->mRows[0]);
                destination != -1)
                WriteFloat(control->mSourceId, ReadFloat(static_cast<std::uint32_t>(destination)));
        if (loaded == 0 && mMacroContentPanel != nullptr)
            mMacroContentPanel->UpdateDestinationRows();
        RefreshSelectorIndicators(loaded);
    }
    mActiveSlot = hasFilter ? active : mActiveSlot;
}

bool ParamMappingMgr::IsMissingParameter(std::int32_t id) const
{
    // A slot without an instrument yet (a part a multi preset still loads) is not judged.
    const std::uint32_t slot = SlotOfParamId(std::uint32_t(id));
    const ParameterDescriptors* set = slot < 3 ? SlotDescriptors(slot) : nullptr;
    if (set == nullptr)
        return false;
    const std::uint32_t index = SlotFreeParamId(std::uint32_t(id));
    return IsInternalParamId(index) ? (index & ~kInternalParamFlag) >= set->GetInternalParamCount()
                                    : index >= set->GetVstParamCount();
}

bool ParamMappingMgr::IsNeutralRow(const MappingRow& row) const
{
    const auto holds = [&](std::uint32_t id, float value) {
        return id == MappingRow::kNoParam || ReadFloat(id) == value;
    };
    const MappingCurve curve = ReadRowCurve(row, -1);
    return holds(row.mAmount, 1.0f) && holds(row.mBase, 0.0f) && holds(row.mCurrent, 0.0f) &&
           holds(row.mRangeStart, 0.0f) && holds(row.mRangeEnd, 1.0f) &&
           (row.mCurveSteps == MappingRow::kNoParam || row.mCurveX.size() < 2 ||
            (curve.mActive == 1 && curve.mX[0] == 0.0f && curve.mY[0] == 0.0f && curve.mX[1] == 1.0f &&
             curve.mY[1] == 1.0f));
}

void ParamMappingMgr::KeepDestinationValue(std::int32_t destination, float value)
{
    // The rows keep the ranges the load gave them (their range start is the destination's
    // base); each row's current value is the destination's.
    for (const MacroMappings* source : SourcesOfAllSlots())
        for (const MappingRow& row : source->mRows)
            if (row.mAmount != MappingRow::kNoParam && GetSourceRowDestination(*source, row) == destination)
                WriteFloat(row.mCurrent, value);
}

void ParamMappingMgr::ApplyLoadedRows(std::uint32_t slot)
{
    // Every row the load walked, family by family in the order of their names (the macros',
    // then the hardware family's), with the destination its selector holds now: a row the
    // safety of shared destinations emptied holds none.
    struct Walked
    {
        const MacroMappings* mSource;
        const MappingRow* mRow;
        std::int32_t mDestination;
    };
    std::vector<const MacroMappings*> families;
    for (const MacroMappings& macro : mSlots[slot].mMacros)
        families.push_back(&macro);
    std::sort(families.begin(), families.end(),
              [](const MacroMappings* a, const MacroMappings* b) { return a->mFamily < b->mFamily; });
    std::vector<const MacroMappings*> controls = GetHardwareControls(slot);
    std::sort(controls.begin(), controls.end(),
              [](const MacroMappings* a, const MacroMappings* b) { return a->mHardwareRow < b->mHardwareRow; });
    families.insert(families.end(), controls.begin(), controls.end());
    std::vector<Walked> walked;
    for (const MacroMappings* source : families)
        for (const MappingRow& row : source->mRows)
            walked.push_back({source, &row, GetSourceRowDestination(*source, row)});

    std::unordered_set<std::int32_t> applied;
    bool changed = false;
    for (const Walked& w : walked)
    {
        const MappingRow& row = *w.mRow;
        // An empty row goes back to the neutral mapping.
        if (w.mDestination == -1 && row.mAmount != MappingRow::kNoParam && !IsNeutralRow(row))
        {
            ResetMappingRow(row);
            changed = true;
        }
        if (w.mDestination != -1 && IsMissingParameter(w.mDestination))
        {
            CLog::LogParts("common", CLog::kError, "Mapped Param Id not found ", w.mDestination);
            WriteSelector(row.mSelector, -1);
            // Emptied, it holds the neutral mapping as every empty row does.
            ResetMappingRow(row);
            mMappingLayoutChanged.store(true);
            changed = true;
        }
        else if (w.mDestination != -1 && applied.insert(w.mDestination).second)
        {
            // The destination's value, once for the first row that names it. A row whose range
            // left 0 to 1 leaves it as it stands, for the repair of such rows.
            const float value = ReadFloat(std::uint32_t(w.mDestination));
            const bool ranged = row.mRangeStart != MappingRow::kNoParam && row.mRangeEnd != MappingRow::kNoParam;
            const auto inUnitRange = [](float v) { return v >= 0.0f && v <= 1.0f; };
            const bool rangeLeftUnit =
                ranged && !(inUnitRange(ReadFloat(row.mRangeStart)) && inUnitRange(ReadFloat(row.mRangeEnd)));
            if (ranged || FindAnyMacro(std::uint32_t(w.mDestination)) == nullptr)
            {
                if (!rangeLeftUnit)
                    KeepDestinationValue(w.mDestination, value);
            }
            else
                SetMacroValue(std::uint32_t(w.mDestination), value);
        }
        RefreshMappingDisplay(w.mSource->mSourceId);
    }
    if (changed)
        RebuildSnapshot();
}

std::vector<const MacroMappings*> ParamMappingMgr::GetHardwareControls(std::uint32_t slot) const
{
    std::vector<const MacroMappings*> controls;
    if (slot >= 3)
        return controls;
    for (const MacroMappings& source : mSlots[slot].mSingleRowSources)
        if (source.mHardwareRow >= 0 && source.IsDirectLink())
            controls.push_back(&source);
    return controls;
}

std::string ParamMappingMgr::CurrentControllerName() const
{
    const std::uint32_t id = FindParam(parammappingmgr::kMidiController);
    const ParameterDescriptors* set =
        mInstrument > 0 ? InstrumentParamDescArray::GetInstance()->FindDescriptorSet(std::uint32_t(mInstrument))
                        : nullptr;
    if (set == nullptr || id == MappingRow::kNoParam)
        return {};
    const ParameterDescriptor& d = set->GetDescriptor(SlotFreeParamId(id));
    if (d.mItemList == nullptr || d.mItemList->mTexts.empty())
        return {};
    // The name of step min(max(int(value x names), 0), names - 1).
    const std::size_t count = d.mItemList->mTexts.size();
    const float scaled = std::trunc(ReadFloat(id) * static_cast<float>(count));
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
    const std::uint32_t pageIndex = PageForSlot(family->mMappingType, SlotOfParamId(control.mSourceId));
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
    const std::uint32_t destination = FindParamInSlot(name, slot);
    if (destination == MappingRow::kNoParam)
    {
        if (!name.empty())
            CLog::LogParts("parameters", CLog::kError, "ParamMappingMgr: Can't find parameter '", name, "' in slot ",
                           slot);
        return;
    }
    WriteSelector(control.mRows[0].mSelector, static_cast<std::int32_t>(destination - slot * kSlotIdStride));
    mMappingLayoutChanged.store(true);
}

void ParamMappingMgr::RebuildMappedRow(const MacroMappings& source)
{
    const MappingFamilyDescriptor* family = FindLoadedFamily(parammappingmgr::kMappedFamily);
    if (family == nullptr)
        return;
    const std::uint32_t slot = SlotOfParamId(source.mSourceId);
    const std::uint32_t page = PageForSlot(family->mMappingType, slot);
    if (!family->mDefaultMapping || page >= family->mPages.size() ||
        std::size_t(source.mMappedRow) >= family->mPages[page].size())
    {
        // No default row: the row keeps what the preset stored.
        if (const std::vector<ParamSelector*>* selectors = GetSelectors(source.mSourceId))
            for (ParamSelector* selector : *selectors)
                selector->SetText("-");
        return;
    }
    const ResolvedDestination resolved =
        ResolveConditionalItem(family->mPages[page][std::size_t(source.mMappedRow)], slot);
    if (resolved.mName.empty())
    {
        WriteSelector(source.mRows[0].mSelector, -1);
        mMappingLayoutChanged.store(true);
        return;
    }
    const std::uint32_t destination = FindParamInSlot(resolved.mName, slot);
    if (destination == MappingRow::kNoParam)
    {
        CLog::LogParts("parameters", CLog::kError, "ParamMappingMgr: Can't find parameter '", resolved.mName,
                       "' in slot ", slot);
        return;
    }
    WriteSelector(source.mRows[0].mSelector, static_cast<std::int32_t>(destination - slot * kSlotIdStride));
    mMappingLayoutChanged.store(true);
}

void ParamMappingMgr::SetMappingFlagParam(bool on)
{
    const std::uint32_t id = FindParam(parammappingmgr::kAssignMode);
    if (mController != nullptr && id != MappingRow::kNoParam)
        mController->SetParamData(parammappingmgr::kSourceProgram, id, ParamValue(on ? 1.0f : 0.0f));
}

bool ParamMappingMgr::IsAssignModeOn() const
{
    const std::uint32_t id = FindParam(parammappingmgr::kAssignMode);
    return id != MappingRow::kNoParam && ReadFloat(id) > 0.0f;
}

void ParamMappingMgr::PublishAssignTarget(std::int32_t paramId)
{
    const std::uint32_t id = FindParam(parammappingmgr::kAssignTarget);
    if (mController != nullptr && id != MappingRow::kNoParam)
        mController->SetParamData(parammappingmgr::kSourceProgram, id,
                                  ParamValue(paramId < 0 ? -1.0f : static_cast<float>(paramId)));
}

void ParamMappingMgr::OnAssignModeSwitched(bool on)
{
    if (on)
        PublishAssignTarget(-1);
    for (const auto& [source, selectors] : mSelectors)
        for (ParamSelector* selector : selectors)
            if (selector != nullptr)
                selector->EmitSignal(ParamSelector::kSetParamDefined, on || selector->HasDestination() ? 1 : 0);
    if (mMacroContentPanel != nullptr)
        mMacroContentPanel->OnAssignModeSwitched(on);
}

void ParamMappingMgr::OnMidiLearnSwitched(bool on)
{
    if (on && IsAssignModeOn())
        SetMappingFlagParam(false);
    if (mMacroContentPanel != nullptr)
        mMacroContentPanel->UpdateMacroControls();
}

void ParamMappingMgr::PublishMappedDestination(std::int32_t paramId, bool mapped)
{
    const std::uint32_t id = FindParam(parammappingmgr::kMappedDestination);
    if (mController == nullptr || id == MappingRow::kNoParam)
        return;
    // Two 32-bit little-endian fields: the parameter id, then the flag.
    std::array<unsigned char, 8> bytes{};
    const std::uint32_t fields[2] = {static_cast<std::uint32_t>(paramId), mapped ? 1u : 0u};
    for (std::size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<unsigned char>(fields[i / 4] >> (8 * (i % 4)));
    mController->SetParamData(parammappingmgr::kSourceProgram, id, ParamValue(bytes.data(), bytes.size()));
}

std::int32_t ParamMappingMgr::GetPublishedAssignTarget() const
{
    const std::uint32_t id = FindParam(parammappingmgr::kAssignTarget);
    if (id == MappingRow::kNoParam)
        return -1;
    const float value = ReadFloat(id);
    return value == -1.0f ? -1 : static_cast<std::int32_t>(value);
}

void ParamMappingMgr::SelectMacro(std::int32_t macroIndex)
{
    const std::uint32_t id = FindParam(parammappingmgr::kMacroEdited);
    const std::size_t steps =
        StepCount(InstrumentParamDescArray::GetInstance()->FindDescriptorSet(std::uint32_t(mInstrument)), id);
    if (mController == nullptr || steps == 0)
        return;
    const auto index = std::clamp<std::int32_t>(macroIndex, 0, static_cast<std::int32_t>(steps) - 1);
    const float value = steps < 2 ? 0.0f : static_cast<float>(index) / static_cast<float>(steps - 1);
    mController->SetParamData(parammappingmgr::kSourceProgram, id, ParamValue(value));
    // Another macro edited: no row of it is the target, and the panel shows its rows.
    PublishAssignTarget(-1);
    if (mMacroContentPanel != nullptr)
        mMacroContentPanel->UpdateDestinationRows();
}

std::int32_t ParamMappingMgr::GetSelectedMacro() const
{
    const std::uint32_t id = FindParam(parammappingmgr::kMacroEdited);
    const auto steps = static_cast<std::int32_t>(
        StepCount(InstrumentParamDescArray::GetInstance()->FindDescriptorSet(std::uint32_t(mInstrument)), id));
    if (steps <= 0)
        return -1;
    return std::clamp(static_cast<std::int32_t>(ReadFloat(id) * static_cast<float>(steps)), 0, steps - 1);
}

bool ParamMappingMgr::CanBeDestination(std::uint32_t paramId) const
{
    // A parameter of the main part, or of a part that holds an instrument.
    const std::uint32_t slot = IsInternalParamId(paramId) ? 3 : SlotOfParamId(paramId);
    const ParameterDescriptors* set = slot < 3 ? SlotDescriptors(slot) : nullptr;
    const std::uint32_t index = slot < 3 ? SlotFreeParamId(paramId) : paramId;
    if (set == nullptr || slot >= 3 || index >= set->GetVstParamCount() || set->IsReservedParam(index))
        return false;
    const ParameterDescriptor& d = set->GetDescriptor(index);
    return (d.mMappingFlags & ParameterDescriptor::kMappable) == 0 && d.mMappingCount < 2;
}

bool ParamMappingMgr::AssignToSelectedMacro(std::int32_t destination)
{
    // The edited macro of the part shown, which drives that part's own parameters only.
    const MacroMappings* shown = GetShownSelectedMacro();
    if (destination < 0 || shown == nullptr || !CanBeDestination(static_cast<std::uint32_t>(destination)))
        return false;
    const std::uint32_t destinationSlot = SlotOfParamId(static_cast<std::uint32_t>(destination));
    if (mCurrentSlot != 0 && destinationSlot != mCurrentSlot)
    {
        if (destinationSlot == 0)
            CLog::LogParts("macro", CLog::kWarning, "Cannot assign main parameter on a macro of a part.");
        else
            CLog::LogParts("parameters", CLog::kError, "Can't set mapping: paramid ", destination,
                           " doesn't belong to slot ", mCurrentSlot);
        return false;
    }
    const MacroMappings& macro = *shown;
    // The row after the last mapped one; a destination the macro drives already stays where it is.
    std::int32_t row = 0;
    for (std::size_t k = 0; k < macro.mRows.size(); ++k)
    {
        const std::int32_t current = GetSourceRowDestination(macro, macro.mRows[k]);
        if (current == destination)
        {
            PublishAssignTarget(destination);
            return false;
        }
        if (current != -1)
            row = static_cast<std::int32_t>(k) + 1;
    }
    if (std::size_t(row) >= macro.mRows.size())
    {
        CLog::LogParts("macro", CLog::kWarning, "No free row left on ", macro.mFamily);
        return false;
    }
    const std::uint32_t source = macro.mSourceId;
    SetMappedParameterModel(source, destination, row);
    RecordMappingEdit(source, -1, destination, row);
    ShowRowChange(source);
    PublishAssignTarget(destination);
    SetMappingFlagParam(false);
    return true;
}

std::int32_t ParamMappingMgr::SelectAssignTarget(std::int32_t paramId, bool publish)
{
    const ParameterDescriptors* set =
        mInstrument > 0 ? InstrumentParamDescArray::GetInstance()->FindDescriptorSet(std::uint32_t(mInstrument))
                        : nullptr;
    const std::uint32_t slot = paramId == -1 ? 0 : SlotOfParamId(static_cast<std::uint32_t>(paramId));
    // Only the main part's sources are mapped here.
    const MacroMappings* entry = paramId == -1 || slot != 0 ? nullptr : FindSource(std::uint32_t(paramId));
    if (slot >= 3)
        CLog::LogParts("internal", CLog::kError, "out of range slot id ", slot);
    if (entry == nullptr || set == nullptr)
        mAssignTarget = -1;
    else
    {
        const std::uint64_t flags = set->GetDescriptor(entry->mSourceId).mMappingFlags;
        const std::int32_t mapped = SourceRowDestination(paramId, 0);
        if ((flags & ParameterDescriptor::kMappable) == 0 || entry->mRows.size() != 1)
            mAssignTarget = -1;
        else if ((flags & ParameterDescriptor::kMapAssignable) != 0)
            mAssignTarget = paramId;
        else if (mapped != -1)
            mAssignTarget = mapped;
        else
            // A control that leads nowhere takes the first free assignable source of the part.
            for (const MacroMappings* candidate : SourcesInOrder())
            {
                const ParameterDescriptor& d = set->GetDescriptor(candidate->mSourceId);
                constexpr std::uint64_t kBoth = ParameterDescriptor::kMappable | ParameterDescriptor::kMapAssignable;
                const auto id = static_cast<std::int32_t>(candidate->mSourceId);
                if ((d.mMappingFlags & kBoth) == kBoth && d.mMappedSlot == 0 && SourceRowDestination(id, 0) == -1)
                {
                    mAssignTarget = id;
                    SetMappedParameterModel(std::uint32_t(paramId), id, 0);
                    break;
                }
            }
    }
    if (publish)
    {
        const MacroMappings* target = mAssignTarget == -1 ? nullptr : FindSource(std::uint32_t(mAssignTarget));
        const std::int32_t shown =
            target != nullptr && target->mRows.size() < 2 ? SourceRowDestination(mAssignTarget, 0) : -1;
        PublishAssignTarget(shown);
    }
    return mAssignTarget;
}

void ParamMappingMgr::AssignToTarget(std::int32_t destination)
{
    if (mAssignTarget == -1 || destination < 0)
        return;
    const std::vector<std::uint32_t> drivers = GetSourcesMappedTo(mAssignTarget);
    const auto id = static_cast<std::uint32_t>(destination);
    const float value = ReadFloat(id);
    SetMappedParameterModel(std::uint32_t(mAssignTarget), destination, 0);
    PublishAssignTarget(destination);
    if (drivers.size() == 1)
        RefreshMappingDisplay(drivers.front());
    // The destination keeps its value, which is its new base less what the rows on it give.
    if (mController != nullptr && ReadFloat(id) != value)
        mController->SetParamData(parammappingmgr::kSourceEditor, id, ParamValue(value));
    else
        SetDestinationValue(parammappingmgr::kSourceEditor, destination, value);
}

std::int32_t ParamMappingMgr::StartAssignment(std::uint32_t source)
{
    SetMappingFlagParam(true);
    std::int32_t target = SelectAssignTarget(static_cast<std::int32_t>(source), true);
    const auto id = static_cast<std::int32_t>(source);
    const std::int32_t first = SourceRowDestination(id, 0);
    if (MapsToMacro(id))
    {
        mAssignTarget = -1;
        target = -1;
    }
    else if (CanBecomeAssignTarget(id) && first != -1)
    {
        mAssignTarget = id;
        target = first;
        PublishAssignTarget(first);
    }
    // The MIDI controllers' selected parameter follows the target.
    const std::uint32_t selected = FindParam(parammappingmgr::kMidiSelected);
    if (target != -1 && mController != nullptr && selected != MappingRow::kNoParam)
        mController->SetParamData(parammappingmgr::kSourceProgram, selected, ParamValue(static_cast<float>(target)));
    return target;
}

bool ParamMappingMgr::MapsToMacro(std::int32_t source) const
{
    const std::int32_t first = SourceRowDestination(source, 0);
    return first != -1 && FindMacro(static_cast<std::uint32_t>(first)) != nullptr;
}

bool ParamMappingMgr::CanBecomeAssignTarget(std::int32_t source) const
{
    if (source < 0 || FindSource(std::uint32_t(source)) == nullptr)
        return false;
    const std::int32_t first = SourceRowDestination(source, 0);
    // This manager edits the main part only: a source without destination qualifies.
    return first == -1 || FindSource(std::uint32_t(first)) == nullptr;
}

std::vector<std::uint32_t> ParamMappingMgr::GetSourcesMappedTo(std::int32_t destination) const
{
    std::vector<std::uint32_t> sources;
    if (destination < 0)
        return sources;
    for (const MacroMappings* source : SourcesInOrder())
        for (std::size_t k = 0; k < source->mRows.size(); ++k)
            if (GetRowDestination(source->mRows[k]) == destination)
                sources.push_back(source->mSourceId);
    return sources;
}

const MacroMappings* ParamMappingMgr::FindSource(std::uint32_t sourceId) const
{
    if (const MacroMappings* macro = FindMacro(sourceId))
        return macro;
    for (const MacroMappings& single : mSingleRowSources)
        if (single.mSourceId == sourceId)
            return &single;
    return nullptr;
}

std::vector<const MacroMappings*> ParamMappingMgr::SourcesInOrder() const
{
    std::vector<const MacroMappings*> sources;
    for (const std::vector<MacroMappings>* list : {&mMacros, &mSingleRowSources})
        for (const MacroMappings& source : *list)
            sources.push_back(&source);
    std::sort(sources.begin(), sources.end(),
              [](const MacroMappings* a, const MacroMappings* b) { return a->mSourceId < b->mSourceId; });
    return sources;
}

std::int32_t ParamMappingMgr::SourceRowDestination(std::int32_t source, std::size_t row) const
{
    const MacroMappings* entry = source < 0 ? nullptr : FindSource(std::uint32_t(source));
    return entry != nullptr && row < entry->mRows.size() ? GetRowDestination(entry->mRows[row]) : -1;
}

void ParamMappingMgr::RecordRowChange(std::uint32_t source, std::int32_t before, std::int32_t after, std::int32_t row,
                                      std::optional<SourceRow> redoRow)
{
    JuceQuilvaneLib::IUndoSystem* undo = mPresetManager != nullptr ? mPresetManager->GetUndoSystem() : nullptr;
    if (undo == nullptr || undo->IsBusy() || before == after)
        return;
    const ParameterDescriptors* set = SlotDescriptors(SlotOfParamId(source));
    const std::string text =
        (set != nullptr ? set->GetDescriptor(SlotFreeParamId(source)).mDisplayName.str() : std::string()) + " : " +
        GetParamDisplayName(before) + " --> " + GetParamDisplayName(after);
    undo->SetNextTransactionName(text);
    const auto apply = [this](SourceRow at, std::int32_t destination) {
        SetMappedParameterModel(at.mSource, destination, at.mRow);
        SelectAssignTarget(static_cast<std::int32_t>(at.mSource), true);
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
    RefreshMappingDisplay(source);
    if (mMacroContentPanel != nullptr)
        mMacroContentPanel->UpdateDestinationRows();
}

std::int32_t ParamMappingMgr::GetMacroNumber(std::uint32_t paramId) const
{
    for (std::size_t k = 0; k < mMacros.size(); ++k)
        if (mMacros[k].mSourceId == paramId)
            return static_cast<std::int32_t>(k) + 1;
    return 0;
}

const MacroMappings* ParamMappingMgr::FindMacro(std::uint32_t sourceId) const
{
    const std::int32_t number = GetMacroNumber(sourceId);
    return number > 0 ? &mMacros[std::size_t(number - 1)] : nullptr;
}

std::int32_t ParamMappingMgr::MappedRowDestination(const MacroMappings& macro, std::size_t position) const
{
    for (const MappingRow& row : macro.mRows)
    {
        const std::int32_t mapped = GetSourceRowDestination(macro, row);
        if (mapped < 0)
            continue;
        if (position == 0)
            return mapped;
        --position;
    }
    return -1;
}

void ParamMappingMgr::CollectSourceParamIds(std::unordered_set<std::uint32_t>& ids) const
{
    ids.clear();
    for (const MacroMappings& macro : mMacros)
        if (MappedRowDestination(macro, 0) >= 0)
            ids.insert(macro.mSourceId);
    for (std::uint32_t slot = 1; slot < 3; ++slot)
        for (const MacroMappings& macro : mSlots[slot].mMacros)
            if (MappedRowDestination(macro, 0) >= 0)
                ids.insert(macro.mSourceId);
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
        if (const MacroMappings* macro = FindMacro(source))
            mapped = MappedRowDestination(*macro, position);
    }
    else if (slot < 3)
    {
        const std::vector<MacroMappings>& macros = mSlots[slot].mMacros;
        const auto found = std::find_if(macros.begin(), macros.end(),
                                        [&](const MacroMappings& macro) { return macro.mSourceId == source; });
        if (found != macros.end())
            mapped = MappedRowDestination(*found, position);
    }
    if (mapped < 0)
        return false;
    destination = static_cast<std::uint32_t>(mapped);
    return true;
}

const MacroMappings* ParamMappingMgr::GetSelectedMacroMappings() const
{
    const std::int32_t selected = GetSelectedMacro();
    return selected >= 0 && std::size_t(selected) < mMacros.size() ? &mMacros[std::size_t(selected)] : nullptr;
}

const std::vector<MacroMappings>& ParamMappingMgr::GetShownMacros() const
{
    return mSlots[std::min<std::uint32_t>(mCurrentSlot, 2)].mMacros;
}

const MacroMappings* ParamMappingMgr::GetShownSelectedMacro() const
{
    const std::int32_t selected = GetSelectedMacro();
    const std::vector<MacroMappings>& shown = GetShownMacros();
    return selected >= 0 && std::size_t(selected) < shown.size() ? &shown[std::size_t(selected)] : nullptr;
}

const MacroMappings* ParamMappingMgr::ShownMacroOf(std::uint32_t mainSource) const
{
    const std::int32_t number = mainSource == MappingRow::kNoParam ? 0 : GetMacroNumber(mainSource);
    const std::vector<MacroMappings>& shown = GetShownMacros();
    return number > 0 && std::size_t(number) <= shown.size() ? &shown[std::size_t(number - 1)] : nullptr;
}

const MacroMappings* ParamMappingMgr::FindAnyMacro(std::uint32_t sourceId) const
{
    const std::uint32_t slot = SlotOfParamId(sourceId);
    if (slot == 0)
        return FindMacro(sourceId);
    const MacroMappings* part = FindPartSource(sourceId);
    return part != nullptr && part->mRows.size() > 1 ? part : nullptr;
}

const ParameterDescriptors* ParamMappingMgr::SlotDescriptors(std::uint32_t slot) const
{
    const std::int32_t instrument = slot == 0 ? mInstrument : GetSlotInstrument(slot);
    return instrument > 0 ? InstrumentParamDescArray::GetInstance()->FindDescriptorSet(std::uint32_t(instrument))
                          : nullptr;
}

std::string ParamMappingMgr::GetParamDisplayName(std::int32_t paramId) const
{
    return GetParamDisplayName(paramId, false);
}

std::string ParamMappingMgr::GetRowLabel(std::int32_t destination) const
{
    std::string name = GetParamDisplayName(destination);
    if (name.empty() || mPresetManager == nullptr || SlotOfParamId(std::uint32_t(destination)) == 0)
        return name;
    // A part's parameter carries its part's number while both parts of a multi preset play.
    const JuceQuilvaneLib::PresetDataId id = mPresetManager->GetCurrentPresetIdentity().id;
    const bool twoParts = (id.instrumentIndex == std::int32_t(kMultiInstrumentOld) ||
                           id.instrumentIndex == std::int32_t(kMultiInstrument)) &&
                          id.mode == 1 && id.instrumentPart1 != 0 && id.instrumentPart2 != 0;
    return twoParts ? "P" + std::to_string(SlotOfParamId(std::uint32_t(destination))) + " " + name : name;
}

std::vector<SelectableDestination> ParamMappingMgr::GetSelectableDestinations(const std::string& source,
                                                                              bool showPrefix) const
{
    std::vector<SelectableDestination> entries;
    // The selector edits the shown slot's macro of its number, which drives that slot's
    // parameters; a source of one row drives the main part's.
    const MacroMappings* macro = ShownMacroOf(FindParam(source));
    if (macro == nullptr)
        macro = FindSource(FindParam(source));
    if (macro == nullptr)
        return entries;
    const std::uint32_t slot = SlotOfParamId(macro->mSourceId);
    const MappingFamilyDescriptor* family = FindSourceFamily(macro->mFamily, macro->mRows.size() == 1);
    if (family == nullptr)
        return entries;
    // The family's page for the slot: its own, its instrument's or the slot's; then the
    // parameters the family's loaded rows drive that the page does not name.
    const std::uint32_t page = PageForSlot(family->mMappingType, slot);
    if (page >= family->mPages.size())
        return entries;
    std::vector<DestinationDescription> offered = family->mPages[page];
    const std::map<std::string, std::set<std::string>>& names = mSlots[std::min<std::uint32_t>(slot, 2)].mFamilyNames;
    if (const auto unlisted = names.find(family->mName); unlisted != names.end())
        for (const std::string& name : unlisted->second)
        {
            DestinationDescription d;
            d.mName = name;
            d.mSelectable = true;
            offered.push_back(std::move(d));
        }
    for (const DestinationDescription& destination : offered)
    {
        const std::uint32_t id = destination.mSelectable && destination.mName != "-"
                                     ? FindParamInSlot(destination.mName, slot)
                                     : MappingRow::kNoParam;
        if (id == MappingRow::kNoParam || GetMacroNumber(id) > 0)
            continue;
        // The description's own name for it, else the parameter's display name.
        std::string text = destination.mDisplayName.empty() ? GetParamDisplayName(std::int32_t(id), showPrefix)
                                                            : destination.mDisplayName;
        if (text.empty())
            continue;
        if (showPrefix)
            text = family->mSlotPrefixes[slot] + text;
        entries.push_back({std::int32_t(slot), destination.mName, std::move(text)});
    }
    return entries;
}

bool ParamMappingMgr::SetMappedParameterByName(const std::string& source, const std::string& destination,
                                               std::int32_t row, std::int32_t indirection)
{
    const MacroMappings* macro = ShownMacroOf(FindParam(source));
    if (macro == nullptr || row < 0 || std::size_t(row) >= macro->mRows.size())
        return false;
    bool offered = false;
    for (const SelectableDestination& entry : GetSelectableDestinations(source, false))
        offered = offered || entry.mName == destination;
    const std::uint32_t slot = SlotOfParamId(macro->mSourceId);
    std::uint32_t id = offered ? FindParamInSlot(destination, slot) : MappingRow::kNoParam;
    // A source named stands, `indirection` times over, for what its first mapped row drives.
    if (id == MappingRow::kNoParam && indirection > 0)
    {
        std::uint32_t named = FindParamInSlot(destination, slot);
        bool followed = false;
        for (; named != MappingRow::kNoParam && indirection > 0; --indirection)
        {
            const MacroMappings* through = slot == 0 ? FindSource(named) : FindPartSource(named);
            if (through == nullptr)
                break;
            const std::int32_t next = MappedRowDestination(*through, 0);
            named = next < 0 ? MappingRow::kNoParam : static_cast<std::uint32_t>(next);
            followed = true;
        }
        if (followed && named != MappingRow::kNoParam && CanBeDestination(named) && SlotOfParamId(named) == slot)
            id = named;
    }
    SetMappingAndNotify(macro->mSourceId, id == MappingRow::kNoParam ? -1 : std::int32_t(id), row);
    return id != MappingRow::kNoParam;
}

void ParamMappingMgr::SetMappingAndNotify(std::uint32_t source, std::int32_t destination, std::int32_t row)
{
    const MacroMappings* macro = FindAnyMacro(source);
    if (macro == nullptr || row < 0 || std::size_t(row) >= macro->mRows.size())
        return;
    const std::int32_t before = GetSourceRowDestination(*macro, macro->mRows[std::size_t(row)]);
    SetMappedParameterModel(source, destination, row);
    RecordMappingEdit(source, before, destination, row);
    ShowRowChange(source);
}

std::uint32_t ParamMappingMgr::FindSelectorSource(const std::string& name) const
{
    const std::uint32_t id = FindParam(name);
    if (id == MappingRow::kNoParam)
        CLog::LogParts("parameters", CLog::kError,
                       "ParamMappingMgr::RecordParamSelector : No ParamId found for parameter: ", name);
    return id;
}

void ParamMappingMgr::RecordParamSelector(ParamSelector* selector, const std::string& name)
{
    // Only the sources the manager lists keep selectors.
    if (const std::uint32_t id = FindSelectorSource(name); id != MappingRow::kNoParam && FindMacro(id) != nullptr)
        mSelectors[id].push_back(selector);
}

void ParamMappingMgr::ForgetParamSelector(ParamSelector* selector, const std::string& name)
{
    const auto found = mSelectors.find(FindSelectorSource(name));
    if (found != mSelectors.end())
        found->second.erase(std::remove(found->second.begin(), found->second.end(), selector), found->second.end());
}

const std::vector<ParamSelector*>* ParamMappingMgr::GetSelectors(std::uint32_t sourceId) const
{
    const auto found = mSelectors.find(sourceId);
    return found != mSelectors.end() ? &found->second : nullptr;
}

void ParamMappingMgr::RefreshMappingDisplay(std::uint32_t sourceId)
{
    // The selectors, bound to the main part's macros, show the shown slot's macro of their
    // number: another slot's macro changes nothing they show.
    const MacroMappings* macro = FindAnyMacro(sourceId);
    if (macro == nullptr || SlotOfParamId(sourceId) != std::min<std::uint32_t>(mCurrentSlot, 2))
        return;
    const std::vector<MacroMappings>& shown = GetShownMacros();
    const auto number = static_cast<std::size_t>(macro - shown.data());
    const std::vector<ParamSelector*>* selectors =
        number < mMacros.size() ? GetSelectors(mMacros[number].mSourceId) : nullptr;
    if (selectors == nullptr)
        return;
    bool anyMapped = false;
    for (const MappingRow& row : macro->mRows)
        anyMapped = anyMapped || GetRowDestination(row) != -1;
    for (ParamSelector* selector : *selectors)
    {
        const std::int32_t index = selector->GetMappingIndex();
        if (index >= 0 && std::size_t(index) < macro->mRows.size())
        {
            const std::string text =
                GetParamDisplayName(GetSourceRowDestination(*macro, macro->mRows[std::size_t(index)]));
            selector->SetText(text);
            selector->SetHasDestination(!text.empty());
            selector->EmitSignal(ParamSelector::kSetParamDefined, text.empty() ? 0 : 1);
        }
        selector->EmitSignal(ParamSelector::kSetAssociatedMacroDefined, anyMapped ? 1 : 0);
    }
}
} // namespace Quilvane::WrapperLib
