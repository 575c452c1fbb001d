#pragma once
// The MIDI page's face on a configuration manager: the cells as the page's
// widgets see them, read from the published tables, the configurations by
// name with their files, and the notifications of changes.
//
// A cell edit goes to the controller (its takeover memory, the host's notice,
// the assignment record the controls read), then the working copies are
// compared with the cells last seen, and every cell that changed is told to
// the listeners, once. An assignment made elsewhere (learn, the hardware)
// reaches the listeners the same way when the owner calls SyncCells. Message
// thread only; the processing side keeps reading the published tables.

#include "Midi/IMidiConfigAccess.h"
#include "Midi/MidiConfigManager.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class MidiConfigAccess : public IMidiConfigAccess, private MidiConfigManager::IListener
{
public:
    /** What the controller does of a cell edit and of learn. */
    class ICellEdits
    {
    public:
        virtual ~ICellEdits() = default;
        /** Configuration 0 the current one, 1 the fallback one; controller -1 removes. */
        virtual bool SetMidiAssignment(std::int32_t paramId, std::int32_t controller, std::int32_t channel,
                                       std::int32_t configuration, bool notifyHost) = 0;
        virtual void SetAssignmentRange(std::int32_t controller, std::int32_t channel, std::int32_t configuration,
                                        float minimum, float maximum) = 0;
        virtual void SelectParamForLearn(std::int32_t paramId, bool flag) = 0;
        virtual void SetMidiLearn(bool on) = 0;
        virtual std::string GetParamName(std::int32_t paramId) = 0;
        virtual std::vector<std::int32_t> GetParamIds() = 0;
        /** Tells the controls the current configuration's assignments (`cleared`: that they
            have none), as the controller's assignment records do. */
        virtual void PublishAssignments(bool cleared) = 0;
    };

    MidiConfigAccess(MidiConfigManager& configs, ICellEdits& edits);
    ~MidiConfigAccess() override;
    MidiConfigAccess(const MidiConfigAccess&) = delete;
    MidiConfigAccess& operator=(const MidiConfigAccess&) = delete;

    /** Tells the listeners of every cell that changed since the last look (and of another
        current configuration, when one was selected or read from a state meanwhile). */
    void SyncCells();
    /** The parameter selected for learn changed elsewhere (-1: none). */
    void OnLearnSelectionChanged(std::int32_t paramId);

    // --- IMidiConfigAccess ----------------------------------------------------------------
    bool LookupCell(std::int32_t controller, std::int32_t channel, bool fallback, MidiCellView& out) const override;
    void SetMIDICCAssigned(std::int32_t paramId, std::int32_t controller, std::int32_t channel, bool fallback,
                           bool tellHost) override;
    void SetAssignmentRange(std::int32_t controller, std::int32_t channel, bool fallback, float minimum,
                            float maximum) override;
    void SetAssignmentRelative(bool relative, std::int32_t controller, std::int32_t channel, bool fallback) override;
    void SelectParamForMidiAssignment(std::int32_t paramId, bool fallback) override;
    void SetMidiLearnMode(bool on) override;
    std::string GetParamName(std::int32_t paramId) const override;
    std::vector<std::int32_t> GetParamIds() const override;

    std::vector<std::string> GetConfigNames(bool factory) const override;
    std::size_t GetConfigCount() const override;
    bool HasUserConfig(const std::string& name) const override;
    std::string GetControllerLayoutConfigName() const override;
    std::string GetControllerName() const override;
    std::vector<std::string> GetKnownControllerNames() const override;
    void SelectConfigForController(const std::string& controller) override;
    void PublishAssignments() override;
    std::string GetDefaultUserConfigName() const override;
    void SetDefaultUserConfigName(const std::string& name) override;
    std::string GetCurrentConfigName() const override;
    bool IsCurrentConfigFactory() const override;
    bool IsCurrentConfigModified() const override;
    void SelectConfig(const std::string& name, bool factory) override;
    bool SaveCurrentConfig() override;
    bool SaveCurrentConfigAs(const std::string& name) override;
    void DeleteConfig(const std::string& name) override;
    bool ImportConfig(const std::string& path, std::string& outName) override;
    bool ExportCurrentConfig(const std::string& path) override;

    void AddConfigListener(IMidiConfigAccess::IListener* listener) override;
    void RemoveConfigListener(IMidiConfigAccess::IListener* listener) override;

private:
    static constexpr std::size_t kCells =
        static_cast<std::size_t>(IMidiConfigAccess::kChannels * IMidiConfigAccess::kControllersPerChannel);
    using CellTable = std::array<MidiCellView, kCells>;

    // What the manager tells.
    void OnConfigsChanged() override;
    void OnFallbackConfigChanged() override;

    /** The cells of a working copy as they are published now. */
    void ReadCells(bool fallback, CellTable& out) const;
    /** Takes the present cells and names as seen, telling nobody. */
    void TakeCellsAsSeen();
    void TellConfigsChanged();
    static bool InRange(std::int32_t controller, std::int32_t channel);

    MidiConfigManager& mConfigs;
    ICellEdits& mEdits;
    std::vector<IMidiConfigAccess::IListener*> mListeners;
    CellTable mSeen[2];
    std::string mSeenName;
    bool mSeenFactory = false;
    std::int32_t mSelected = -1;
};
} // namespace Quilvane::JuceQuilvaneLib
