// The mapping manager and its published rows: the sources' places in the table of
// last values, a macro's move on the message thread and a bent curve applied again.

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

void ParamMappingMgr::ReapplySource(std::uint32_t source)
{
    SetMacroValue(source, mRecords.ReadFloat(source));
    mPublished.MarkReapplied(source);
}

void ParamMappingMgr::SetMacroValue(std::uint32_t source, float value)
{
    // What the processing side gives, from each destination's base, and on through the parts'
    // macros it moves: the destinations and the rows on them hold it (the program's own
    // writes, which reach neither host nor engine).
    const std::vector<PublishedMappings::Reached> reached = mPublished.ReachFrom(source, value);
    if (reached.empty())
        return;
    std::map<std::int32_t, std::vector<DrivingRow>> rows;
    for (const MacroMappings* each : mRecords.SourcesOfAllSlots())
        for (const MappingRow& row : each->mRows)
            if (const std::int32_t destination = mRecords.GetSourceRowDestination(*each, row); destination >= 0)
                rows[destination].push_back({each, &row});
    bool changed = false;
    for (const PublishedMappings::Reached& each : reached)
    {
        mMappingModified = true;
        changed = WriteRowState(rows[each.mDestination], each.mDestination, each.mBase, each.mResult) || changed;
    }
    if (changed)
        RebuildSnapshot();
}
} // namespace Quilvane::WrapperLib
