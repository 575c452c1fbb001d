#include "Midi/MidiConfigAccess.h"

#include "Midi/MidiConfigXml.h"

#include <algorithm>
#include <filesystem>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
constexpr std::uint32_t kNoParam = 0xFFFFFFFFu;

std::size_t CellIndex(std::int32_t controller, std::int32_t channel)
{
    return static_cast<std::size_t>(WrapperLib::MidiAssignments::Key(controller, channel));
}

bool SameRange(const MidiCellView& a, const MidiCellView& b)
{
    return a.mMinimum == b.mMinimum && a.mMaximum == b.mMaximum;
}
} // namespace

MidiConfigAccess::MidiConfigAccess(MidiConfigManager& configs, ICellEdits& edits) : mConfigs(configs), mEdits(edits)
{
    static_assert(IMidiConfigAccess::kChannels == WrapperLib::MidiAssignments::kChannels &&
                      IMidiConfigAccess::kControllersPerChannel == WrapperLib::MidiAssignments::kControllersPerChannel,
                  "the page's cells are the tables' cells");
    TakeCellsAsSeen();
    mConfigs.AddConfigListener(this);
}

MidiConfigAccess::~MidiConfigAccess()
{
    mConfigs.RemoveConfigListener(this);
}

bool MidiConfigAccess::InRange(std::int32_t controller, std::int32_t channel)
{
    return controller >= 0 && controller < kControllersPerChannel && channel >= 0 && channel < kChannels;
}

// ---------------------------------------------------------------------------
// Cells

bool MidiConfigAccess::LookupCell(std::int32_t controller, std::int32_t channel, bool fallback, MidiCellView& out) const
{
    WrapperLib::MidiAssignmentEntry entry;
    WrapperLib::MidiAssignments& table = mConfigs.GetConfig(fallback ? 1 : 0);
    if (!table.ReadPublished(controller, channel, entry) || entry.mParamId == kNoParam)
        return false;
    out.mParamId = static_cast<std::int32_t>(entry.mParamId);
    out.mMinimum = static_cast<float>(entry.mMinimum) / 127.0f;
    out.mMaximum = static_cast<float>(entry.mMaximum) / 127.0f;
    out.mRelative = entry.mRelative;
    // Only the message thread edits the cells, and this is the message thread.
    const WrapperLib::MidiAssignmentCell* cell = table.Find(controller, channel);
    out.mEditable = fallback && cell != nullptr && cell->mEditable;
    return true;
}

void MidiConfigAccess::ReadCells(bool fallback, CellTable& out) const
{
    for (std::int32_t channel = 0; channel < kChannels; ++channel)
        for (std::int32_t controller = 0; controller < kControllersPerChannel; ++controller)
        {
            MidiCellView& view = out[CellIndex(controller, channel)];
            view = MidiCellView();
            LookupCell(controller, channel, fallback, view);
        }
}

void MidiConfigAccess::TakeCellsAsSeen()
{
    ReadCells(false, mSeen[0]);
    ReadCells(true, mSeen[1]);
    mSeenName = mConfigs.GetCurrentMidiConfigName();
    mSeenFactory = mConfigs.IsCurrentConfigFactory();
}

void MidiConfigAccess::SyncCells()
{
    // The first edit of a factory configuration makes a user copy of another name.
    const bool renamed =
        mSeenName != mConfigs.GetCurrentMidiConfigName() || mSeenFactory != mConfigs.IsCurrentConfigFactory();
    for (const bool fallback : {false, true})
    {
        CellTable now;
        ReadCells(fallback, now);
        CellTable& seen = mSeen[fallback ? 1 : 0];
        // Cells first freed, then filled: a parameter moved to another cell is never shown twice.
        for (const bool freed : {true, false})
            for (std::int32_t channel = 0; channel < kChannels; ++channel)
                for (std::int32_t controller = 0; controller < kControllersPerChannel; ++controller)
                {
                    const std::size_t index = CellIndex(controller, channel);
                    const MidiCellView before = seen[index];
                    const MidiCellView& after = now[index];
                    if (before.mParamId == after.mParamId && SameRange(before, after))
                        continue;
                    if ((after.mParamId == -1) != freed)
                        continue;
                    seen[index] = after;
                    for (IMidiConfigAccess::IListener* listener : std::vector(mListeners))
                        if (before.mParamId != after.mParamId)
                            listener->OnAssignmentChanged(after.mParamId, controller, channel, fallback, after.mMinimum,
                                                          after.mMaximum);
                        else
                            listener->OnAssignmentRangeChanged(controller, channel, fallback, after.mMinimum,
                                                               after.mMaximum);
                }
        // Flags the page has no notice of are taken as they are.
        seen = now;
    }
    if (renamed)
        TellConfigsChanged();
}

void MidiConfigAccess::SetMIDICCAssigned(std::int32_t paramId, std::int32_t controller, std::int32_t channel,
                                         bool fallback, bool tellHost)
{
    if (paramId < 0 || (controller != -1 && !InRange(controller, channel)))
        return;
    mEdits.SetMidiAssignment(paramId, controller, controller == -1 ? -1 : channel, fallback ? 1 : 0, tellHost);
    SyncCells();
}

void MidiConfigAccess::SetAssignmentRange(std::int32_t controller, std::int32_t channel, bool fallback, float minimum,
                                          float maximum)
{
    if (!InRange(controller, channel) || mConfigs.GetConfig(fallback ? 1 : 0).Find(controller, channel) == nullptr)
        return;
    mEdits.SetAssignmentRange(controller, channel, fallback ? 1 : 0, minimum, maximum);
    SyncCells();
}

void MidiConfigAccess::SetAssignmentRelative(bool relative, std::int32_t controller, std::int32_t channel,
                                             bool fallback)
{
    WrapperLib::MidiAssignments& table = mConfigs.GetConfig(fallback ? 1 : 0);
    const WrapperLib::MidiAssignmentCell* cell =
        InRange(controller, channel) ? table.Find(controller, channel) : nullptr;
    if (cell == nullptr || cell->mRelative == relative)
        return;
    mConfigs.MarkConfigChanged(fallback);
    table.Update(controller, channel,
                 [relative](WrapperLib::MidiAssignmentCell& edited) { edited.mRelative = relative; });
    SyncCells();
}

void MidiConfigAccess::SelectParamForMidiAssignment(std::int32_t paramId, bool fallback)
{
    mSelected = paramId < 0 ? -1 : paramId;
    mEdits.SelectParamForLearn(mSelected, false);
    for (IMidiConfigAccess::IListener* listener : std::vector(mListeners))
        listener->OnParamSelectedForAssignment(mSelected, fallback);
}

void MidiConfigAccess::OnLearnSelectionChanged(std::int32_t paramId)
{
    // The page's own selection comes back through the controller's parameter: told once.
    const std::int32_t selected = paramId < 0 ? -1 : paramId;
    if (selected == mSelected)
        return;
    mSelected = selected;
    for (IMidiConfigAccess::IListener* listener : std::vector(mListeners))
        listener->OnParamSelectedForAssignment(mSelected, false);
}

void MidiConfigAccess::SetMidiLearnMode(bool on)
{
    mEdits.SetMidiLearn(on);
}

std::string MidiConfigAccess::GetParamName(std::int32_t paramId) const
{
    return paramId < 0 ? std::string() : mEdits.GetParamName(paramId);
}

std::vector<std::int32_t> MidiConfigAccess::GetParamIds() const
{
    return mEdits.GetParamIds();
}

// ---------------------------------------------------------------------------
// Configurations

std::vector<std::string> MidiConfigAccess::GetConfigNames(bool factory) const
{
    return mConfigs.GetConfigNames(factory);
}

std::size_t MidiConfigAccess::GetConfigCount() const
{
    return mConfigs.GetConfigCount();
}

bool MidiConfigAccess::HasUserConfig(const std::string& name) const
{
    return mConfigs.HasConfig({name, false});
}

std::string MidiConfigAccess::GetControllerLayoutConfigName() const
{
    return WrapperLib::LayoutOfControllerName(mConfigs.GetCurrentFallbackMidiConfigName());
}

std::string MidiConfigAccess::GetControllerName() const
{
    return mConfigs.GetCurrentFallbackMidiConfigName();
}

std::vector<std::string> MidiConfigAccess::GetKnownControllerNames() const
{
    return MidiConfigManager::KnownControllerNames();
}

void MidiConfigAccess::SelectConfigForController(const std::string& controller)
{
    mEdits.PublishAssignments(true);
    // The manager tells its listeners, and so the page, of the configuration it chose.
    mConfigs.SelectConfigForController(controller);
    mEdits.PublishAssignments(false);
}

void MidiConfigAccess::PublishAssignments()
{
    mEdits.PublishAssignments(false);
}

std::string MidiConfigAccess::GetDefaultUserConfigName() const
{
    return mConfigs.mDefaultConfigPerController[MidiConfigManager::ControllerIndexOfName(
        mConfigs.GetCurrentFallbackMidiConfigName())];
}

void MidiConfigAccess::SetDefaultUserConfigName(const std::string& name)
{
    if (!name.empty() && !HasUserConfig(name))
        return;
    mConfigs.mDefaultConfigPerController[MidiConfigManager::ControllerIndexOfName(
        mConfigs.GetCurrentFallbackMidiConfigName())] = name;
    mConfigs.SaveAllMIDIConfigs();
    TellConfigsChanged();
}

std::string MidiConfigAccess::GetCurrentConfigName() const
{
    return mConfigs.GetCurrentMidiConfigName();
}

bool MidiConfigAccess::IsCurrentConfigFactory() const
{
    return mConfigs.IsCurrentConfigFactory();
}

bool MidiConfigAccess::IsCurrentConfigModified() const
{
    return mConfigs.IsCurrentConfigModified();
}

void MidiConfigAccess::SelectConfig(const std::string& name, bool factory)
{
    if (factory ? !mConfigs.HasConfig({name, true}) : !HasUserConfig(name))
        return;
    // The controls forget the assignments of the configuration that goes and show the new one's.
    mEdits.PublishAssignments(true);
    mConfigs.SetCurrentMidiConfigName({name, factory});
    mEdits.PublishAssignments(false);
    TellConfigsChanged();
}

bool MidiConfigAccess::SaveCurrentConfig()
{
    // A factory configuration is never written over; its first edit made it a user one.
    if (mConfigs.IsCurrentConfigFactory() || mConfigs.GetCurrentMidiConfigName().empty())
        return false;
    return SaveCurrentConfigAs(mConfigs.GetCurrentMidiConfigName());
}

bool MidiConfigAccess::SaveCurrentConfigAs(const std::string& name)
{
    if (name.empty())
        return false;
    // The manager tells its listeners, and so this one, once the configuration is stored.
    return mConfigs.SaveCurrentConfigAs(name);
}

void MidiConfigAccess::DeleteConfig(const std::string& name)
{
    if (!HasUserConfig(name))
        return;
    const bool current = !mConfigs.IsCurrentConfigFactory() && mConfigs.GetCurrentMidiConfigName() == name;
    mEdits.PublishAssignments(true);
    mConfigs.RemoveConfigEntry({name, false});
    mConfigs.SaveMIDIConfigs(mConfigs.UserConfigFilePath(), false);
    // The controller's own configuration takes the place of the deleted one.
    if (current)
        mConfigs.SelectConfigForController(mConfigs.GetCurrentFallbackMidiConfigName());
    mEdits.PublishAssignments(false);
    TellConfigsChanged();
}

bool MidiConfigAccess::ImportConfig(const std::string& path, std::string& outName)
{
    outName.clear();
    if (!mConfigs.ImportMIDIConfigFromFile(path, outName))
        return false;
    const bool saved = mConfigs.SaveMIDIConfigs(mConfigs.UserConfigFilePath(), false);
    TellConfigsChanged();
    return saved;
}

bool MidiConfigAccess::ExportCurrentConfig(const std::string& path)
{
    return mConfigs.ExportCurrentMIDIConfigOnFile(path, std::filesystem::path(path).stem().string());
}

// ---------------------------------------------------------------------------
// Listeners

void MidiConfigAccess::AddConfigListener(IMidiConfigAccess::IListener* listener)
{
    if (listener != nullptr && std::find(mListeners.begin(), mListeners.end(), listener) == mListeners.end())
        mListeners.push_back(listener);
}

void MidiConfigAccess::RemoveConfigListener(IMidiConfigAccess::IListener* listener)
{
    mListeners.erase(std::remove(mListeners.begin(), mListeners.end(), listener), mListeners.end());
}

void MidiConfigAccess::TellConfigsChanged()
{
    TakeCellsAsSeen();
    for (IMidiConfigAccess::IListener* listener : std::vector(mListeners))
        listener->OnConfigsChanged();
}

void MidiConfigAccess::OnConfigsChanged()
{
    TellConfigsChanged();
}

void MidiConfigAccess::OnFallbackConfigChanged()
{
    TakeCellsAsSeen();
    for (IMidiConfigAccess::IListener* listener : std::vector(mListeners))
        listener->OnFallbackConfigChanged();
}
} // namespace Quilvane::JuceQuilvaneLib
