#pragma once
// The pop-up that opens over a modulation destination and lists the sources
// that act on it; its owner is a drop destination, whose index is the
// editor's current index. A source dragged onto the destination previews a
// new route (amount 0.625), a drop keeps it, leaving removes it; only the
// route a drop keeps is a step of the edit history. The
// concrete editors supply where the routes' parameters live; the matrix one
// finds route (s, d) at first id + s + number of sources x d.

#include "DeclarativeUI/IViewControlledWithParamList.h"
#include "widgets/modulation/ModulationEditor.h"
#include "widgets/modulation/ModulationSlotsParamController.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class IUndoSystem;
class ModulationDragDest;
class SidechainDropZone;

/** One active route of a destination, as a concrete editor reports it. */
struct ModulationInfo
{
    std::uint8_t sourceIndex = 0;
    std::int32_t amountParamId = -1;
    std::int32_t switchParamId = -1;
    bool hasSwitch = false;
    /** A second source that scales the route, where the model has one. */
    std::uint8_t sidechainSourceIndex = 0;
    std::int32_t sidechainAmountParamId = -1;
    std::int32_t sidechainSwitchParamId = -1;
    bool hasSidechainSwitch = false;
    bool hasSidechain = false;
    /** What the route's drop zone hands back to the model, when anything. */
    std::optional<std::int32_t> zoneValue;
};

class SourceEditorBase : public IModulationEditor, public juce::DragAndDropTarget
{
public:
    /** The route amount a drag creates. */
    static constexpr float kNewRouteAmount = 0.625f;
    /** The side-chain amount a drop onto a route's zone creates. */
    static constexpr float kNewSidechainAmount = 0.75f;
    static constexpr float kNoModulation = 0.5f;

    /** Told of the drops and the closing of the editor, per source. */
    class Listener
    {
    public:
        /** The listener's source was dropped on destination `dest`. */
        virtual void SourceDropped(int dest) = 0;
        virtual void EditorClosed() = 0;

    protected:
        ~Listener() = default;
    };

    /** An entry of the editor: a route with its source's colour. */
    struct ModulationEntry
    {
        ModulationInfo mInfo;
        juce::Colour mColour;
        /** The side-chain source's colour; blue without one. */
        juce::Colour mSidechainColour{0xff0000ffu};
        bool mIsPending = false;
    };

    /** Reads the sizes and "src-colors" (one colour per source, required),
        "src-displayed" (default: every source in order) and "src-bipolar"
        (indices below "nb-src"); CException otherwise. */
    SourceEditorBase(const std::string& name, const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                     const DeclarativeUI::SShared& shared);
    ~SourceEditorBase() override;

    // ---------------------------------------------------------------- the routing model
    /** The routes of `dest` whose amount is not 0.5. */
    virtual std::vector<ModulationInfo> GetModulationsOfDest(std::uint32_t dest) = 0;
    virtual bool IsModulationEnabled(std::uint32_t /*src*/, std::uint32_t /*dest*/) { return true; }
    /** No entry has this source. */
    bool IsSourceUnassigned(std::uint8_t src) const;
    /** Creates the route at 0.625; {its amount id, whether it was added}. */
    virtual std::pair<std::int32_t, bool> AddModulation(std::uint32_t src, std::uint32_t dest) = 0;
    /** The route's amount back to 0.5. */
    virtual void RemoveModulation(std::int32_t amountParamId) = 0;
    /** Whether the route's side-chain is switched on. */
    virtual bool IsSidechainEnabled(std::uint32_t /*src*/, std::uint32_t /*dest*/) { return true; }
    /** Makes `sidechainSrc` scale route (src, dest); {the id the drag keeps
        to take it back, whether it was added}. Nothing in a model without
        side-chains. */
    virtual std::pair<std::int32_t, bool> AddSidechain(std::uint32_t /*src*/, std::uint32_t /*dest*/,
                                                       std::uint32_t /*sidechainSrc*/,
                                                       std::optional<std::int32_t> /*zoneValue*/)
    {
        return {0, false};
    }
    /** The parameter back to 0 (a side-chain selector: no source). */
    virtual void ResetModulationParam(std::int32_t /*paramId*/, std::optional<std::int32_t> /*zoneValue*/) {}
    /** The cells AddSidechain writes for route (src, dest), each {id, value}. */
    using CellValues = std::vector<std::pair<std::int32_t, float>>;
    virtual CellValues ReadSidechainCells(std::uint32_t /*src*/, std::uint32_t /*dest*/) { return {}; }
    /** Writes the cells back to those values. */
    virtual void WriteCells(const CellValues& /*cells*/) {}
    /** Clears the side-chain source of a route whose side-chain or route has no amount. */
    virtual void ReleaseUnusedSidechain(std::uint32_t /*src*/, std::uint32_t /*dest*/,
                                        std::optional<std::int32_t> /*zoneValue*/)
    {
    }

    // ---------------------------------------------------------------- drag previews
    /** A drag onto destination `dest` shows the route of `src` (when the
        source has none there): the engine hears it, the edit history does
        not record it. */
    void PreviewModulation(std::uint8_t src, std::uint32_t dest);
    /** The drag left: the preview goes back to 0.5, outside the history too. */
    void TakeBackPreview();
    /** The drop keeps the preview as one step of the edit history, from 0.5
        to the route's amount, which undo takes back. */
    void KeepPreview();
    /** A drag resting on a drop zone shows the side-chain of `sidechainSrc`
        on route (src, dest), outside the edit history. */
    void PreviewSidechain(std::uint8_t src, std::uint32_t dest, std::uint8_t sidechainSrc,
                          std::optional<std::int32_t> zoneValue);
    /** The drag left the zone: the route's side-chain cells go back to the
        values they had, outside the history too. */
    void TakeBackSidechain();
    /** The drop keeps the side-chain as one step of the edit history. */
    void KeepSidechain();

    // ---------------------------------------------------------------- entries and content
    void RebuildEntries();
    const std::vector<ModulationEntry>& GetEntries() const { return mEntries; }
    /** Shows the editor while the current destination has routes (or a
        preview), with one amount knob per route in rows of
        "max-knob-per-row" (the last row centred), above or below the owner
        (below it past "below-owner-margin" pixels, its value text);
        hides it otherwise; nothing while suspended. */
    void RefreshContent() override;
    /** Finds the background (N + " Background"), the amount knobs
        (N + " Amount " + k, k = 1 to "src-limit") and the side-chain knobs
        (N + " Sidechain " + k), and makes a drop zone for each side-chain
        knob (N + "Drop Amount " + k). */
    void UpdateAfterChildrenLoading() override;
    const std::vector<DeclarativeUI::SmartComponent*>& GetAmountKnobs() const { return mAmountKnobs; }
    const std::vector<DeclarativeUI::SmartComponent*>& GetSidechainKnobs() const { return mSidechainKnobs; }
    const std::vector<SidechainDropZone*>& GetDropZones() const { return mDropZones; }
    /** The drag went on onto the editor: its drop zones shown (or hidden
        when leaving) and every knob in its entry's own colours. */
    void SetSidechainDropMode(bool on);
    /** A colour with the alpha of a route that is switched off or not previewed. */
    static juce::Colour Dimmed(juce::Colour colour)
    {
        return juce::Colour((colour.getARGB() & 0x00ffffffu) | 0x33000000u);
    }
    /** Hides, leaves the drag modes, tells every listener and clears the
        side-chains left without an amount. */
    void Hide() override;
    /** Leaving the editor clears the side-chains left without an amount. */
    void MouseExitedGroup(const juce::MouseEvent& event) override;
    void SetSuspended(bool suspended) { mSuspended = suspended; }
    bool IsSuspended() const { return mSuspended; }

    // ---------------------------------------------------------------- destinations
    void RegisterDestination(std::uint32_t dest, ModulationDragDest& destination);
    const std::vector<ModulationDragDest*>* GetDestinations(std::uint32_t dest) const;
    /** Every destination widget of `dest` shows a route of `src` with parameter `paramId`. */
    void HighlightDestinationsOf(std::uint32_t dest, std::uint32_t src, int paramId);
    void ClearDestinationsOf(std::uint32_t dest);
    /** The owner destination shows the entry's route. */
    virtual void HighlightOnDestination(const ModulationEntry& entry);
    virtual void ClearDestinationHighlight();

    /** CException for a source at or above "nb-src". */
    void SetListener(std::uint32_t src, Listener* listener);
    Listener* GetListener(std::uint32_t src) const;

    juce::Colour GetSourceColour(std::uint32_t src) const;
    bool IsSourceBipolar(std::uint32_t src) const;
    const std::vector<std::uint8_t>& GetDisplayedSources() const { return mDisplayedSources; }

    // ---------------------------------------------------------------- drag state
    /** What a drag onto the owner destination sets. */
    struct PendingModulation
    {
        std::int32_t mAmountParamId = -1;
        bool mPresent = false;
        std::uint8_t mSource = 0;
        std::uint32_t mDest = 0;
    };
    bool mDragHover = false;
    bool mSidechainDropMode = false;
    std::uint8_t mDraggedSource = 0;
    PendingModulation mPendingModulation;
    /** The side-chain a drag resting on a drop zone added. */
    struct PendingSidechain
    {
        std::int32_t mParamId = -1;
        bool mPresent = false;
        std::uint8_t mSource = 0;
        std::uint32_t mDest = 0;
        std::uint8_t mSidechainSource = 0;
        std::optional<std::int32_t> mZoneValue;
        /** The route's side-chain cells as they were before the preview. */
        CellValues mBefore;
    };
    PendingSidechain mPendingSidechain;

    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;

protected:
    /** The edit history the routes' edits go to; null when there is none. */
    virtual IUndoSystem* GetEditHistory() { return nullptr; }

private:
    /** Places route i at (x, y) of the background: its knob, its side-chain
        knob under it and its drop zone. */
    void PlaceKnob(std::size_t i, int x, int y, int knob, int sidechainKnob);
    /** The side-chain knobs, amount knobs and drop zones match one to one. */
    bool SidechainsLaidOut() const;
    /** The colour an entry's knob shows: dimmed when another route is
        previewed or the route is switched off. */
    bool IsDimmed(const ModulationEntry& entry);
    static void Paint(DeclarativeUI::SmartComponent& knob, juce::Colour colour);
    /** Side-chain drop mode's layout: the knobs where they are, a zone on
        each route that has no side-chain yet. */
    void PlaceForSidechainDrop(std::size_t n, int knob, int sck);
    void ReleaseUnusedSidechains();

    int mKnobSize = 60;
    int mSidechainKnobSize = 30;
    juce::Colour mZoneColour{0xff2b2b2bu};
    int mGap = 0;
    int mPerRow = 4;
    int mBgMargin = 15;
    int mMargin = 10;
    /** "below-owner-margin": the pixels under the owner the editor leaves clear. */
    int mBelowOwner = 0;
    std::vector<DeclarativeUI::SmartComponent*> mAmountKnobs;
    std::vector<DeclarativeUI::SmartComponent*> mSidechainKnobs;
    /** Takes the drop zones off their parent and destroys them. */
    void ForgetDropZones();
    std::vector<SidechainDropZone*> mDropZones;
    /** The zones themselves, each a child of the background (or of this editor). */
    std::vector<std::unique_ptr<SidechainDropZone>> mOwnedDropZones;
    DeclarativeUI::SmartComponent* mBackground = nullptr;
    std::vector<juce::Colour> mSourceColours;
    std::vector<std::uint8_t> mDisplayedSources;
    std::vector<bool> mBipolar;
    std::vector<ModulationEntry> mEntries;
    std::vector<Listener*> mListeners;
    std::map<std::uint32_t, std::vector<ModulationDragDest*>> mDestinations;
    bool mSuspended = false;
};

/** The source editor of a full matrix: "first-amount" (required),
    "first-activated" and the spare entry "__param_getter__". */
class SourceEditorWithMatrix : public SourceEditorBase, public DeclarativeUI::IViewControlledWithParamList
{
public:
    enum Role : std::size_t
    {
        kFirstAmount = 0,
        kFirstActivated,
        kFirstSidechain,
        kFirstSidechainAmount,
        kFirstSidechainActivated,
        kCurrentModSrc,
        kCurrentModDest,
        kCellAccess,
        kRoleCount
    };
    static const std::vector<std::string>& RoleNames();

    SourceEditorWithMatrix(const std::string& name, const rapidxml::xml_node<>* element,
                           const rapidxml::xml_node<>* style, DeclarativeUI::SShared& shared,
                           const DeclarativeUI::ParametersAttributes& declared);
    ~SourceEditorWithMatrix() override;

    /** "source-editor-with-matrix". */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    /** The id of cell (src, dest) of a block; -1 when the block is not
        declared, -1 with an error line for indices out of range. */
    int GetMatrixCellParamId(std::size_t role, std::uint32_t src, std::uint32_t dest) const;

    std::vector<ModulationInfo> GetModulationsOfDest(std::uint32_t dest) override;
    bool IsModulationEnabled(std::uint32_t src, std::uint32_t dest) override;
    std::pair<std::int32_t, bool> AddModulation(std::uint32_t src, std::uint32_t dest) override;
    void RemoveModulation(std::int32_t amountParamId) override;
    bool IsSidechainEnabled(std::uint32_t src, std::uint32_t dest) override;
    /** The side-chain amount at 0.75, the selector at the source, the
        switch on; {the selector's id, true}. */
    std::pair<std::int32_t, bool> AddSidechain(std::uint32_t src, std::uint32_t dest, std::uint32_t sidechainSrc,
                                               std::optional<std::int32_t> zoneValue) override;
    void ResetModulationParam(std::int32_t paramId, std::optional<std::int32_t> zoneValue) override;
    CellValues ReadSidechainCells(std::uint32_t src, std::uint32_t dest) override;
    void WriteCells(const CellValues& cells) override;
    void ReleaseUnusedSidechain(std::uint32_t src, std::uint32_t dest, std::optional<std::int32_t> zoneValue) override;

    /** A current source or destination chosen suspends (and hides) the editor. */
    void UpdateViewFromModel(int index) override;

protected:
    IUndoSystem* GetEditHistory() override;

private:
    float ReadCell(int paramId);
    /** The discrete index of a cell; 0 for none. */
    int ReadIndex(int paramId);
    /** One user edit of the cell (one step of the edit history). */
    void WriteCell(int paramId, float value);

    DeclarativeUI::SShared& mShared;
};

/** The source editor of the slots model: a dropped source takes the first
    free slot of the destination; the slots in use are its routes. */
class SourceEditorWithSlots : public SourceEditorBase, public ModulationSlotsParamController
{
public:
    SourceEditorWithSlots(const std::string& name, const rapidxml::xml_node<>* element,
                          const rapidxml::xml_node<>* style, DeclarativeUI::SShared& shared,
                          const DeclarativeUI::ParametersAttributes& declared);
    ~SourceEditorWithSlots() override;

    /** "source-editor-with-slots". */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    /** The slots of `dest` in use, in slot order (a source in two slots gives two). */
    std::vector<ModulationInfo> GetModulationsOfDest(std::uint32_t dest) override;
    /** Source `src` into the first free slot at 0.625; {0, false} when every slot is in use. */
    std::pair<std::int32_t, bool> AddModulation(std::uint32_t src, std::uint32_t dest) override;
    /** The slot of this amount back to 0.5 and no source. */
    void RemoveModulation(std::int32_t amountParamId) override;

protected:
    IUndoSystem* GetEditHistory() override;

private:
    DeclarativeUI::SShared& mShared;
};
} // namespace Quilvane::JuceQuilvaneLib
