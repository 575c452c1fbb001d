#pragma once
// The screen model of the current hardware controller: the tree of screens built from
// its description, the browser at its root, and the hardware events offered to it.
// Message thread only.

#include "Midi/OutputHWServices.h"
#include "Preset/PresetData.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Quilvane::WrapperLib
{
class IControllerFace;
class MidiControllerBrowser;
class OutputHWManager;
struct HardwareEvent;
class SysexComponent;
class SysexShared;

class SysexScreenModel
{
public:
    /** The screens of a model built here call `screensHost`, the manager they show. */
    SysexScreenModel(OutputHWManager& screensHost, IControllerFace* controller);
    SysexScreenModel(const SysexScreenModel&) = delete;
    SysexScreenModel& operator=(const SysexScreenModel&) = delete;

    /** Builds the screen model of the named controller from its "<name>-generated.xml"
        (a forced call rebuilds the current one); true when there was nothing to do, no
        description, or a model with a browser; false after a logged failure, with no model
        left. */
    bool BuildSysexBrowser(const std::string& name, bool force);
    /** The browser of the current model (not owned; set by the browser it names); null without one. */
    MidiControllerBrowser* GetSysexBrowser() const { return mSysexBrowser; }
    void SetSysexBrowser(MidiControllerBrowser* browser) { mSysexBrowser = browser; }
    const SysexComponent* GetSysexRoot() const { return mSysexRoot.get(); }
    /** Offers a hardware event to the browser of the model; true when it was consumed. An error
        of the action it triggers is logged here and never reaches the host's call. */
    bool OfferSysexEvent(const HardwareEvent& event);
    /** The events without payload but a pressed flag, by their kind's number. */
    static constexpr std::int32_t kSysexEncoderClick = 3;
    static constexpr std::int32_t kSysexSoftConnect = 8;
    bool OfferSysexKind(std::int32_t kind, bool on);
    /** Screen button i (kind 1), the split point (kind 6), a part's octave or transpose (kind 7). */
    bool OfferSysexScreenButton(std::uint32_t index, bool pressed);
    bool OfferSysexSplitPoint(std::uint8_t note, bool on);
    bool OfferSysexPartEdit(std::int32_t part, const std::string& text, bool transpose, std::int32_t value);
    /** With a screen model: the root hears of the liked mode; nothing otherwise. */
    void EmitLikedMode(bool on);
    /** With a screen model: the root's filter lists are refreshed; nothing otherwise. */
    void EmitRefreshFilters();
    // ---- What the manager's pages and displays hand to the model
    /** True without a model, or when the model's browser takes a preset update. */
    bool SysexAcceptsPresetUpdate() const;
    void ShowPresetOnSysexTree(const JuceQuilvaneLib::PresetDataId& preset, bool resetBrowseState);
    void DisplaySysexTree();
    /** The model's side of the pages: a filter item to the root (false without a model), the
        slot being swapped, the add-or-replace text with the slot state, the controlled part,
        and the state after the filter page. */
    bool SysexShowFilterInfo(const FilterInfo& item);
    void SysexHotswappedSlot(std::int32_t part);
    void SysexEnterSlotState(const std::string& addPartText);
    void SysexControlledPartChanged(std::int32_t part);
    void SysexLeaveFiltersPage(bool partTargeted);
    /** The moved parameter as a request: its name, value text and value, and whether it is
        shown outside the mode-4 assignment. */
    void OfferSysexParameterRequest(bool notMode4, const std::string& name, const std::string& valueText,
                                    std::int32_t value);

private:
    /** Deletes the model's parts where their types are known. */
    struct SysexDeleter
    {
        void operator()(SysexComponent* root) const;
        void operator()(SysexShared* shared) const;
    };
    /** The tree, then its build record: the record (with its actions) goes first. */
    std::unique_ptr<SysexComponent, SysexDeleter> mSysexRoot;
    std::unique_ptr<SysexShared, SysexDeleter> mSysexShared;
    MidiControllerBrowser* mSysexBrowser = nullptr;
    OutputHWManager& mScreensHost;
    IControllerFace* mController;
};
} // namespace Quilvane::WrapperLib
