#include "widgets/modulation/SourceEditor.h"

#include "DeclarativeUI/BuilderServices.h"
#include "DeclarativeUI/IUndoSystem.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/UIBuilderUtils.h"
#include "Utils/SShared.h"
#include "Utils/XMLUtils.h"
#include "widgets/modulation/ModulationDragDest.h"
#include "widgets/modulation/ModulationEditorCreation.h"
#include "widgets/modulation/ModulationMatrixParamController.h"
#include "widgets/modulation/SidechainDropZone.h"
#include "widgets/sliders/views/SoftKnob.h"

#include "CException.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
/** A colour of the list: a colour constant's name or eight hexadecimal digits. */
juce::Colour ListColour(const std::string& text, const DeclarativeUI::SShared& shared)
{
    const auto named = shared.mColourConstants.find(text);
    if (named != shared.mColourConstants.end())
        return juce::Colour(named->second);
    return juce::Colour::fromString(juce::String(text));
}

/** A normalised value that does not compare counts as no modulation. */
bool IsNoModulation(float value)
{
    return std::isnan(value) || value == SourceEditorBase::kNoModulation;
}

/** The edit history of the builder's preset manager; null without one. */
IUndoSystem* EditHistoryOf(const DeclarativeUI::SShared& shared)
{
    auto* builder = dynamic_cast<DeclarativeUI::UIBuilder*>(shared.mParamGenerator);
    return builder != nullptr && builder->GetPresetManager() != nullptr ? builder->GetPresetManager()->GetUndoSystem()
                                                                        : nullptr;
}

/** Keeps the edits of its scope out of the edit history (when there is
    one), and gives the history back the recording state it had. */
class HistoryPause
{
public:
    explicit HistoryPause(IUndoSystem* history) : mHistory(history)
    {
        if (mHistory != nullptr)
        {
            mWasRecording = mHistory->IsEnabled();
            mHistory->SetEnabled(false);
        }
    }
    ~HistoryPause()
    {
        if (mHistory != nullptr)
            mHistory->SetEnabled(mWasRecording);
    }
    HistoryPause(const HistoryPause&) = delete;
    HistoryPause& operator=(const HistoryPause&) = delete;

private:
    IUndoSystem* mHistory;
    bool mWasRecording = false;
};

/** A drop keeps what its drag previewed: the history saw neither the preview
    nor a take-back, so `takeBack` runs unrecorded and `make` is the edit
    the history records. Nothing while the history does not record. */
void RecordAgain(IUndoSystem* history, const std::function<void()>& takeBack, const std::function<void()>& make)
{
    if (history == nullptr || !history->IsEnabled())
        return;
    {
        const HistoryPause pause(history);
        takeBack();
    }
    make();
}
} // namespace

// ---------------------------------------------------------------- base

SourceEditorBase::SourceEditorBase(const std::string& name, const rapidxml::xml_node<>* element,
                                   const rapidxml::xml_node<>* style, const DeclarativeUI::SShared& shared)
    : IModulationEditor(name, element, style, shared)
{
    const std::string colours = XMLUtils::GetExpandedAttribute(element, "src-colors", shared, "", style);
    for (const std::string& colour : SplitCommaList(colours))
        mSourceColours.push_back(ListColour(colour, shared));
    if (mSourceColours.size() != mNbSrc)
        throw CException("[SourceEditorBase] must define a color for each source through the attribute src-colors",
                         "SourceEditorAttributes", __LINE__);
    const std::string displayed = XMLUtils::GetExpandedAttribute(element, "src-displayed", shared, "", style);
    if (displayed.empty())
        for (std::uint32_t s = 0; s < mNbSrc && s < 256; ++s)
            mDisplayedSources.push_back(static_cast<std::uint8_t>(s));
    else
        for (const std::string& index : SplitCommaList(displayed))
            mDisplayedSources.push_back(static_cast<std::uint8_t>(std::stoul(index) & 0xFFu));
    mBipolar.assign(mNbSrc, false);
    for (const std::string& index :
         SplitCommaList(XMLUtils::GetExpandedAttribute(element, "src-bipolar", shared, "", style)))
    {
        const unsigned long source = std::stoul(index);
        if (source >= mNbSrc)
            throw CException("[SourceEditorBase] source index " + index + " out of range", "SourceEditorAttributes",
                             __LINE__);
        mBipolar[source] = true;
    }
    mListeners.assign(mNbSrc, nullptr);
    constexpr int kLargest = std::numeric_limits<int>::max();
    mKnobSize = XMLUtils::GetIntAttributeMax("knob-size", element, style, shared, 60, kLargest);
    mGap = XMLUtils::GetIntAttributeMax("space-between-knobs", element, style, shared, 0, kLargest);
    mPerRow = std::max(1, XMLUtils::GetIntAttributeMax("max-knob-per-row", element, style, shared, 4, 255));
    mBgMargin = XMLUtils::GetIntAttributeMax("bg-margin", element, style, shared, 15, kLargest);
    mMargin = XMLUtils::GetIntAttributeMax("margin", element, style, shared, 10, kLargest);
    mBelowOwner = XMLUtils::GetIntAttributeMax("below-owner-margin", element, style, shared, 0, kLargest);
    mSidechainKnobSize = XMLUtils::GetIntAttributeMax("sidechain-knob-size", element, style, shared, 30, kLargest);
    const std::string zone = XMLUtils::GetExpandedAttribute(element, "sidechain-zone-bg-color", shared, "", style);
    if (!zone.empty())
        mZoneColour = ListColour(zone, shared);
}

SourceEditorBase::~SourceEditorBase()
{
    ForgetDropZones();
}

void SourceEditorBase::ForgetDropZones()
{
    for (SidechainDropZone* zone : mDropZones)
        if (auto* parent = dynamic_cast<DeclarativeUI::SmartComponent*>(zone->getParentComponent()))
            parent->ForgetChildEntry(zone);
    mDropZones.clear();
    mOwnedDropZones.clear();
}

bool SourceEditorBase::IsSourceUnassigned(std::uint8_t src) const
{
    for (const ModulationEntry& entry : mEntries)
        if (entry.mInfo.sourceIndex == src)
            return false;
    return true;
}

juce::Colour SourceEditorBase::GetSourceColour(std::uint32_t src) const
{
    return src < mSourceColours.size() ? mSourceColours[src] : juce::Colour(0xff0000ffu);
}

bool SourceEditorBase::IsSourceBipolar(std::uint32_t src) const
{
    return src < mBipolar.size() && mBipolar[src];
}

void SourceEditorBase::PreviewModulation(std::uint8_t src, std::uint32_t dest)
{
    if (!IsSourceUnassigned(src))
        return;
    const HistoryPause pause(GetEditHistory());
    const auto [amountId, added] = AddModulation(src, dest);
    if (added)
        mPendingModulation = {amountId, true, src, dest};
}

void SourceEditorBase::TakeBackPreview()
{
    if (!mPendingModulation.mPresent)
        return;
    mPendingModulation.mPresent = false;
    const HistoryPause pause(GetEditHistory());
    RemoveModulation(mPendingModulation.mAmountParamId);
}

void SourceEditorBase::KeepPreview()
{
    if (!mPendingModulation.mPresent)
        return;
    mPendingModulation.mPresent = false;
    // The cell goes back to 0.5 unrecorded, and the route is made again as
    // the one edit the history records.
    RecordAgain(
        GetEditHistory(), [this] { RemoveModulation(mPendingModulation.mAmountParamId); },
        [this] { AddModulation(mPendingModulation.mSource, mPendingModulation.mDest); });
}

void SourceEditorBase::PreviewSidechain(std::uint8_t src, std::uint32_t dest, std::uint8_t sidechainSrc,
                                        std::optional<std::int32_t> zoneValue)
{
    CellValues before = ReadSidechainCells(src, dest);
    const HistoryPause pause(GetEditHistory());
    const auto [id, added] = AddSidechain(src, dest, sidechainSrc, zoneValue);
    mPendingSidechain = {id, added, src, dest, sidechainSrc, zoneValue, std::move(before)};
}

void SourceEditorBase::TakeBackSidechain()
{
    if (!mPendingSidechain.mPresent)
        return;
    mPendingSidechain.mPresent = false;
    const HistoryPause pause(GetEditHistory());
    WriteCells(mPendingSidechain.mBefore);
}

void SourceEditorBase::KeepSidechain()
{
    if (!mPendingSidechain.mPresent)
        return;
    mPendingSidechain.mPresent = false;
    IUndoSystem* history = GetEditHistory();
    RecordAgain(
        history, [this] { WriteCells(mPendingSidechain.mBefore); },
        [this, history] {
            // The side-chain's cells are one step.
            history->BeginTransaction("Add side-chain", true);
            AddSidechain(mPendingSidechain.mSource, mPendingSidechain.mDest, mPendingSidechain.mSidechainSource,
                         mPendingSidechain.mZoneValue);
            history->EndTransaction(false);
        });
}

void SourceEditorBase::RebuildEntries()
{
    mEntries.clear();
    if (GetCurrentIndex() < 0)
        return;
    for (const ModulationInfo& info : GetModulationsOfDest(static_cast<std::uint32_t>(GetCurrentIndex())))
    {
        ModulationEntry entry;
        entry.mInfo = info;
        entry.mColour = GetSourceColour(info.sourceIndex);
        if (info.hasSidechain)
            entry.mSidechainColour = GetSourceColour(info.sidechainSourceIndex);
        entry.mIsPending = mPendingModulation.mPresent && mPendingModulation.mAmountParamId == info.amountParamId;
        mEntries.push_back(entry);
    }
    if (SidechainsLaidOut())
        for (std::size_t i = 0; i < mEntries.size() && i < mDropZones.size(); ++i)
            mDropZones[i]->SetZoneValue(mEntries[i].mInfo.zoneValue);
}

void SourceEditorBase::UpdateAfterChildrenLoading()
{
    IModulationEditor::UpdateAfterChildrenLoading();
    const std::string name = GetName();
    mBackground = dynamic_cast<DeclarativeUI::SmartComponent*>(FindChildQuietly(name + " Background", true));
    if (mBackground == nullptr)
        mBgMargin = 0;
    mAmountKnobs.clear();
    mSidechainKnobs.clear();
    // A rebuild of the children makes the zones again: the old ones go first.
    ForgetDropZones();
    for (std::uint32_t k = 1; k <= mSrcLimit; ++k)
    {
        const std::string number = std::to_string(k);
        if (auto* knob = dynamic_cast<SoftKnob*>(FindChildQuietly(name + " Amount " + number, true)))
            mAmountKnobs.push_back(knob);
        auto* sidechain = dynamic_cast<SoftKnob*>(FindChildQuietly(name + " Sidechain " + number, true));
        if (sidechain == nullptr)
            continue;
        mSidechainKnobs.push_back(sidechain);
        const float scale = GetRenderScale();
        auto zone = std::make_unique<SidechainDropZone>(name + "Drop Amount " + number, *this, mSidechainKnobSize,
                                                        mZoneColour, mSourceColours);
        zone->setBounds(0, 0, static_cast<int>(scale * static_cast<float>(mKnobSize)),
                        static_cast<int>(scale * static_cast<float>(mKnobSize + mSidechainKnobSize)));
        zone->setVisible(true);
        mDropZones.push_back(zone.get());
        DeclarativeUI::SmartComponent& parent =
            mBackground != nullptr ? *mBackground : static_cast<DeclarativeUI::SmartComponent&>(*this);
        parent.addChildComponent(*zone);
        parent.AddChildEntry(zone.get());
        mOwnedDropZones.push_back(std::move(zone));
    }
}

bool SourceEditorBase::SidechainsLaidOut() const
{
    return mSidechainKnobs.size() == mAmountKnobs.size() && mDropZones.size() == mAmountKnobs.size();
}

void SourceEditorBase::RefreshContent()
{
    if (mAmountKnobs.empty() || mSuspended)
        return;
    RebuildEntries();
    if (mEntries.empty())
    {
        if (isVisible())
            Hide();
        return;
    }
    const float scale = GetRenderScale();
    const auto scaled = [scale](int value) { return static_cast<int>(scale * static_cast<float>(value)); };
    const int knob = scaled(mKnobSize);
    const int sck = scaled(mSidechainKnobSize);
    const int gap = scaled(mGap);
    const int margin = scaled(mMargin);
    const int border = scaled(mBgMargin);
    const int n = static_cast<int>(std::min(mEntries.size(), mAmountKnobs.size()));
    const int total = n;
    const int rows = (total - 1) / mPerRow + 1;
    const int cols = std::min(mPerRow, total);
    const int pitch = knob + gap;
    const auto column = [&](int j) { return gap + margin + j * pitch; };

    // Side-chain rows: a row holds one under its knobs while one of its
    // routes has a side-chain, every row during a drag (but for a lone preview).
    const bool laidOut = SidechainsLaidOut();
    const bool lonePreview = (n == 1 && mPendingModulation.mPresent) || (n == 0 && !mPendingModulation.mPresent);
    const bool dropMode = mSidechainDropMode && laidOut && !lonePreview;
    std::vector<bool> rowHasSidechain(static_cast<std::size_t>(rows), false);
    if (laidOut)
        for (int i = 0; i < n; ++i)
            if (mEntries[static_cast<std::size_t>(i)].mInfo.hasSidechain)
                rowHasSidechain[static_cast<std::size_t>(i / cols)] = true;
    const bool everyRow = mDragHover && mSidechainKnobs.size() == mAmountKnobs.size();
    const auto rowOffset = [&](int row) {
        return everyRow ? row
                        : static_cast<int>(std::count(rowHasSidechain.begin(), rowHasSidechain.begin() + row, true));
    };
    const int sidechainRows = mDragHover && laidOut && !lonePreview
                                  ? rows
                                  : static_cast<int>(std::count(rowHasSidechain.begin(), rowHasSidechain.end(), true));

    const int contentW = (cols + 1) * gap + 2 * margin + cols * knob;
    const int contentH = (rows + 1) * gap + 2 * margin + rows * knob + sidechainRows * sck;
    const int width = contentW + 2 * border;
    const int height = contentH + 2 * border;
    const juce::Rectangle<int> owner = GetOwnerAreaInParent();
    const juce::Component* parent = getParentComponent();
    const int parentW = parent != nullptr ? parent->getWidth() : width;
    const int parentH = parent != nullptr ? parent->getHeight() : height;
    int x = owner.getX() - border - (contentW - owner.getWidth()) / 2;
    x = x < 0 ? 0 : std::min(x, parentW - width);
    // Below the owner, past what the owner shows under itself (its value
    // text), or above it where the parent ends first.
    const int below = owner.getBottom() + scaled(mBelowOwner);
    const int y = below - border + height > parentH ? owner.getY() - height + 1 : below - border - 1;
    setBounds(x, y, width, height);
    if (mBackground != nullptr)
        mBackground->setBounds(border, border, contentW, contentH);

    if (dropMode)
    {
        PlaceForSidechainDrop(static_cast<std::size_t>(n), knob, sck);
        Show();
        return;
    }
    const int last = total >= mPerRow ? total % mPerRow : 0;
    const auto top = [&](int row) { return margin + gap + row * pitch + sck * rowOffset(row); };
    for (int i = 0; i < total - last; ++i)
        PlaceKnob(static_cast<std::size_t>(i), column(i % mPerRow), top(i / mPerRow), knob, sck);
    const int lastRow = (total - last) / mPerRow;
    const int shift = (mPerRow + last) % 2 == 1 ? -(pitch / 2) : 0;
    for (int j = 0; j < last; ++j)
        PlaceKnob(static_cast<std::size_t>(total - last + j), column(j + (mPerRow - last + 1) / 2) + shift,
                  top(lastRow), knob, sck);
    for (std::size_t i = static_cast<std::size_t>(n); i < mAmountKnobs.size(); ++i)
    {
        mAmountKnobs[i]->setVisible(false);
        if (laidOut)
            mDropZones[i]->setVisible(false);
    }
    for (std::size_t i = static_cast<std::size_t>(n); i < mSidechainKnobs.size(); ++i)
        mSidechainKnobs[i]->setVisible(false);
    Show();
}

void SourceEditorBase::PlaceForSidechainDrop(std::size_t n, int knob, int sck)
{
    // The knobs stay where they are; a route new since they were placed is left out.
    std::size_t added = n;
    for (std::size_t i = 0; i < n && added == n; ++i)
    {
        const auto* bound = dynamic_cast<const DeclarativeUI::IViewControlled*>(mAmountKnobs[i]);
        if (bound == nullptr || bound->GetParamIdFromIdx(0) != static_cast<unsigned>(mEntries[i].mInfo.amountParamId))
            added = i;
    }
    if (added < n)
    {
        mAmountKnobs[added]->setVisible(false);
        mDropZones[added]->setVisible(false);
    }
    if (n < mAmountKnobs.size())
    {
        mAmountKnobs[n]->setVisible(false);
        mDropZones[n]->setVisible(false);
    }
    std::vector<juce::Point<int>> places;
    for (std::size_t j = 0; j < n; ++j)
    {
        const std::size_t from = j < added ? j : j + 1;
        places.push_back(from < mAmountKnobs.size() ? mAmountKnobs[from]->getPosition() : juce::Point<int>());
    }
    for (std::size_t j = 0; j < n; ++j)
        PlaceKnob(j, places[j].x, places[j].y, knob, sck);
    // A route with a side-chain takes no second one: dimmed, without zone
    // (but for the one a resting drag just made); the others offer theirs.
    for (std::size_t j = 0; j < n; ++j)
    {
        const ModulationEntry& entry = mEntries[j];
        const bool pendingHere =
            mPendingSidechain.mPresent && mPendingSidechain.mParamId == entry.mInfo.sidechainAmountParamId;
        const bool dimmed = entry.mInfo.hasSidechain;
        SidechainDropZone& zone = *mDropZones[j];
        if (!dimmed || pendingHere)
        {
            zone.setBounds(places[j].x, places[j].y, knob, knob + sck);
            zone.SetRouteSource(entry.mInfo.sourceIndex);
            zone.setVisible(true);
        }
        else
            zone.setVisible(false);
        Paint(*mAmountKnobs[j], dimmed ? Dimmed(entry.mColour) : entry.mColour);
        Paint(*mSidechainKnobs[j], dimmed ? Dimmed(entry.mSidechainColour) : entry.mSidechainColour);
    }
}

void SourceEditorBase::Paint(DeclarativeUI::SmartComponent& knob, juce::Colour colour)
{
    if (knob.GetForeground().GetColour() != colour || knob.GetBorder().GetColour() != colour)
    {
        knob.GetForeground().SetColour(colour);
        knob.GetBorder().SetColour(colour);
        knob.repaint();
    }
}

bool SourceEditorBase::IsDimmed(const ModulationEntry& entry)
{
    // While a route is previewed the others are dimmed; otherwise a route that is switched off is.
    return mPendingModulation.mPresent
               ? !entry.mIsPending
               : GetCurrentIndex() >= 0 &&
                     !IsModulationEnabled(entry.mInfo.sourceIndex, static_cast<std::uint32_t>(GetCurrentIndex()));
}

void SourceEditorBase::PlaceKnob(std::size_t i, int x, int y, int knob, int sidechainKnob)
{
    const ModulationEntry& entry = mEntries[i];
    if (SidechainsLaidOut() && !mSidechainDropMode && !entry.mIsPending)
    {
        SidechainDropZone& zone = *mDropZones[i];
        zone.setBounds(x, y, knob, knob + sidechainKnob);
        zone.SetRouteSource(entry.mInfo.sourceIndex);
        zone.setVisible(mDragHover && !entry.mInfo.hasSidechain);
    }
    DeclarativeUI::SmartComponent& control = *mAmountKnobs[i];
    control.setBounds(x, y, knob, knob);
    BindFirstEntry(&control, entry.mInfo.amountParamId);
    control.setVisible(true);
    const bool dimmed = IsDimmed(entry);
    Paint(control, dimmed ? Dimmed(entry.mColour) : entry.mColour);
    if (i >= mSidechainKnobs.size())
        return;
    DeclarativeUI::SmartComponent& sidechain = *mSidechainKnobs[i];
    if (!entry.mInfo.hasSidechain)
    {
        sidechain.setVisible(false);
        return;
    }
    sidechain.setBounds(x + (knob - sidechainKnob) / 2, y + knob, sidechainKnob, sidechainKnob);
    BindFirstEntry(&sidechain, entry.mInfo.sidechainAmountParamId);
    sidechain.setVisible(true);
    const bool enabled = !dimmed && GetCurrentIndex() >= 0 &&
                         IsSidechainEnabled(entry.mInfo.sourceIndex, static_cast<std::uint32_t>(GetCurrentIndex()));
    Paint(sidechain, enabled ? entry.mSidechainColour : Dimmed(entry.mSidechainColour));
}

void SourceEditorBase::SetSidechainDropMode(bool on)
{
    mSidechainDropMode = on;
    if (!SidechainsLaidOut())
        return;
    for (std::size_t i = 0; i < mDropZones.size(); ++i)
    {
        mDropZones[i]->setVisible(on);
        if (i < mEntries.size())
        {
            Paint(*mAmountKnobs[i], mEntries[i].mColour);
            Paint(*mSidechainKnobs[i], mEntries[i].mSidechainColour);
        }
    }
}

void SourceEditorBase::ReleaseUnusedSidechains()
{
    if (mSidechainKnobs.empty() || GetOwnerComp() == nullptr || GetCurrentIndex() < 0)
        return;
    for (const ModulationEntry& entry : mEntries)
        if (entry.mInfo.hasSidechain)
            ReleaseUnusedSidechain(entry.mInfo.sourceIndex, static_cast<std::uint32_t>(GetCurrentIndex()),
                                   entry.mInfo.zoneValue);
}

void SourceEditorBase::MouseExitedGroup(const juce::MouseEvent& event)
{
    IModulationEditor::MouseExitedGroup(event);
    ReleaseUnusedSidechains();
}

void SourceEditorBase::Hide()
{
    IModulationEditor::Hide();
    mDragHover = false;
    mSidechainDropMode = false;
    for (Listener* listener : mListeners)
        if (listener != nullptr)
            listener->EditorClosed();
    ReleaseUnusedSidechains();
}

void SourceEditorBase::RegisterDestination(std::uint32_t dest, ModulationDragDest& destination)
{
    mDestinations[dest].push_back(&destination);
}

const std::vector<ModulationDragDest*>* SourceEditorBase::GetDestinations(std::uint32_t dest) const
{
    const auto found = mDestinations.find(dest);
    return found != mDestinations.end() ? &found->second : nullptr;
}

void SourceEditorBase::HighlightDestinationsOf(std::uint32_t dest, std::uint32_t src, int paramId)
{
    if (const std::vector<ModulationDragDest*>* destinations = GetDestinations(dest))
        for (ModulationDragDest* destination : *destinations)
            destination->HighlightRoute(paramId, paramId, GetSourceColour(src), IsSourceBipolar(src));
}

void SourceEditorBase::ClearDestinationsOf(std::uint32_t dest)
{
    if (const std::vector<ModulationDragDest*>* destinations = GetDestinations(dest))
        for (ModulationDragDest* destination : *destinations)
            destination->ClearHighlight();
}

void SourceEditorBase::HighlightOnDestination(const ModulationEntry& entry)
{
    if (auto* destination = dynamic_cast<ModulationDragDest*>(GetOwnerComp()))
        destination->HighlightRoute(entry.mInfo.amountParamId, entry.mInfo.hasSwitch ? entry.mInfo.switchParamId : -1,
                                    entry.mColour, IsSourceBipolar(entry.mInfo.sourceIndex));
}

void SourceEditorBase::ClearDestinationHighlight()
{
    if (auto* destination = dynamic_cast<ModulationDragDest*>(GetOwnerComp()))
        destination->ClearHighlight();
}

void SourceEditorBase::SetListener(std::uint32_t src, Listener* listener)
{
    if (src >= mListeners.size())
        throw CException("[SourceEditorBase] SetListener called with an invalid source index", "SetListener", __LINE__);
    mListeners[src] = listener;
}

SourceEditorBase::Listener* SourceEditorBase::GetListener(std::uint32_t src) const
{
    return src < mListeners.size() ? mListeners[src] : nullptr;
}

bool SourceEditorBase::isInterestedInDragSource(const SourceDetails& details)
{
    return IDragSource::Of(details) != nullptr;
}

void SourceEditorBase::itemDragExit(const SourceDetails& details)
{
    IDragSource* source = IDragSource::Of(details);
    OwnerComp* owner = GetOwnerComp();
    if (source == nullptr || owner == nullptr)
        return;
    if (source->IsDraggingOver(*this))
        return;
    if (!source->IsDraggingOver(owner->GetOwnerComponent()))
    {
        Hide();
        return;
    }
    mSidechainDropMode = false;
    RefreshContent();
}

void SourceEditorBase::itemDropped(const SourceDetails& /*details*/)
{
    SetSidechainDropMode(false);
    mDragHover = false;
}

// ---------------------------------------------------------------- matrix

const std::vector<std::string>& SourceEditorWithMatrix::RoleNames()
{
    static const std::vector<std::string> kNames = {
        "first-amount",    "first-activated",  "first-sidechain", "first-sidechain-amount", "first-sidechain-activated",
        "current-mod-src", "current-mod-dest", "__param_getter__"};
    return kNames;
}

SourceEditorWithMatrix::SourceEditorWithMatrix(const std::string& name, const rapidxml::xml_node<>* element,
                                               const rapidxml::xml_node<>* style, DeclarativeUI::SShared& shared,
                                               const DeclarativeUI::ParametersAttributes& declared)
    : SourceEditorBase(name, element, style, shared),
      IViewControlledWithParamList(shared.mParamGenerator, declared, RoleNames(), this), mShared(shared)
{
    RequireParameter(name, kFirstAmount);
    if (GetRoleParamId(kCurrentModDest) != -1)
        if (const DeclarativeUI::IParameterController* dests = GetParamController(kCurrentModDest))
            mNbDest = static_cast<std::uint32_t>(std::max(dests->GetNbDiscreteValues() - 1, 0));
    SetParamId(kCellAccess, static_cast<unsigned>(GetRoleParamId(kFirstAmount)), true);
}

SourceEditorWithMatrix::~SourceEditorWithMatrix() = default;

std::unique_ptr<DeclarativeUI::SmartComponent>
SourceEditorWithMatrix::CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name,
                                      DeclarativeUI::SShared& shared)
{
    return CreateModulationEditor<SourceEditorWithMatrix>(element, name, shared);
}

int SourceEditorWithMatrix::GetMatrixCellParamId(std::size_t role, std::uint32_t src, std::uint32_t dest) const
{
    return MatrixCellId(GetRoleParamId(role), src, dest, mNbSrc, mNbDest, "SourceEditorWithMatrix");
}

int SourceEditorWithMatrix::ReadIndex(int paramId)
{
    if (paramId == -1)
        return 0;
    SetParamId(kCellAccess, static_cast<unsigned>(paramId), true);
    const DeclarativeUI::IParameterController* cell = GetParamController(kCellAccess);
    return cell != nullptr ? cell->GetDiscreteIndex() : 0;
}

float SourceEditorWithMatrix::ReadCell(int paramId)
{
    if (paramId == -1)
        return kNoModulation;
    SetParamId(kCellAccess, static_cast<unsigned>(paramId), true);
    const DeclarativeUI::IParameterController* cell = GetParamController(kCellAccess);
    return cell != nullptr ? cell->GetNormalizedValue() : kNoModulation;
}

void SourceEditorWithMatrix::WriteCell(int paramId, float value)
{
    if (paramId == -1)
        return;
    SetParamId(kCellAccess, static_cast<unsigned>(paramId), true);
    if (DeclarativeUI::IParameterController* cell = GetParamController(kCellAccess))
    {
        cell->BeginEdit();
        cell->PerformEdit(value);
        cell->EndEdit();
    }
}

std::vector<ModulationInfo> SourceEditorWithMatrix::GetModulationsOfDest(std::uint32_t dest)
{
    std::vector<ModulationInfo> routes;
    for (std::uint8_t s : GetDisplayedSources())
    {
        const int amount = GetMatrixCellParamId(kFirstAmount, s, dest);
        if (amount == -1 || IsNoModulation(ReadCell(amount)))
            continue;
        ModulationInfo info;
        info.sourceIndex = s;
        info.amountParamId = amount;
        info.switchParamId = GetMatrixCellParamId(kFirstActivated, s, dest);
        info.hasSwitch = true;
        // A side-chain: a source chosen and an amount of its own.
        const int selector = GetMatrixCellParamId(kFirstSidechain, s, dest);
        const int scaling = GetMatrixCellParamId(kFirstSidechainAmount, s, dest);
        const int chosen = ReadIndex(selector);
        if (chosen != 0 && !IsNoModulation(ReadCell(scaling)))
        {
            info.hasSidechain = true;
            info.sidechainSourceIndex = static_cast<std::uint8_t>(chosen - 1);
            info.sidechainAmountParamId = scaling;
            if (GetRoleParamId(kFirstSidechainActivated) != -1)
            {
                info.sidechainSwitchParamId = GetMatrixCellParamId(kFirstSidechainActivated, s, dest);
                info.hasSidechainSwitch = true;
            }
        }
        routes.push_back(info);
    }
    return routes;
}

bool SourceEditorWithMatrix::IsModulationEnabled(std::uint32_t src, std::uint32_t dest)
{
    if (GetRoleParamId(kFirstActivated) == -1)
        return true;
    const int cell = GetMatrixCellParamId(kFirstActivated, src, dest);
    return cell != -1 && ReadCell(cell) >= 0.5f;
}

std::pair<std::int32_t, bool> SourceEditorWithMatrix::AddModulation(std::uint32_t src, std::uint32_t dest)
{
    const int amount = GetMatrixCellParamId(kFirstAmount, src, dest);
    WriteCell(amount, kNewRouteAmount);
    return {amount, true};
}

void SourceEditorWithMatrix::RemoveModulation(std::int32_t amountParamId)
{
    WriteCell(amountParamId, kNoModulation);
}

bool SourceEditorWithMatrix::IsSidechainEnabled(std::uint32_t src, std::uint32_t dest)
{
    if (GetRoleParamId(kFirstSidechainActivated) == -1)
        return true;
    const float value = ReadCell(GetMatrixCellParamId(kFirstSidechainActivated, src, dest));
    return value >= 0.5f;
}

std::pair<std::int32_t, bool> SourceEditorWithMatrix::AddSidechain(std::uint32_t src, std::uint32_t dest,
                                                                   std::uint32_t sidechainSrc,
                                                                   std::optional<std::int32_t> /*zoneValue*/)
{
    const int selector = GetMatrixCellParamId(kFirstSidechain, src, dest);
    WriteCell(GetMatrixCellParamId(kFirstSidechainAmount, src, dest), kNewSidechainAmount);
    WriteCell(selector, mNbSrc == 0 ? 0.0f : static_cast<float>(sidechainSrc + 1) / static_cast<float>(mNbSrc));
    if (GetRoleParamId(kFirstSidechainActivated) != -1)
        WriteCell(GetMatrixCellParamId(kFirstSidechainActivated, src, dest), 1.0f);
    return {selector, true};
}

void SourceEditorWithMatrix::ResetModulationParam(std::int32_t paramId, std::optional<std::int32_t> /*zoneValue*/)
{
    WriteCell(paramId, 0.0f);
}

SourceEditorBase::CellValues SourceEditorWithMatrix::ReadSidechainCells(std::uint32_t src, std::uint32_t dest)
{
    CellValues cells;
    std::vector<Role> roles{kFirstSidechainAmount, kFirstSidechain};
    if (GetRoleParamId(kFirstSidechainActivated) != -1)
        roles.push_back(kFirstSidechainActivated);
    for (const Role role : roles)
    {
        const int cell = GetMatrixCellParamId(role, src, dest);
        if (cell != -1)
            cells.emplace_back(cell, ReadCell(cell));
    }
    return cells;
}

void SourceEditorWithMatrix::WriteCells(const CellValues& cells)
{
    for (const auto& [cell, value] : cells)
        WriteCell(cell, value);
}

void SourceEditorWithMatrix::ReleaseUnusedSidechain(std::uint32_t src, std::uint32_t dest,
                                                    std::optional<std::int32_t> zoneValue)
{
    const int selector = GetMatrixCellParamId(kFirstSidechain, src, dest);
    if (ReadIndex(selector) == 0)
        return;
    if (IsNoModulation(ReadCell(GetMatrixCellParamId(kFirstSidechainAmount, src, dest))) ||
        IsNoModulation(ReadCell(GetMatrixCellParamId(kFirstAmount, src, dest))))
        ResetModulationParam(selector, zoneValue);
}

IUndoSystem* SourceEditorWithMatrix::GetEditHistory()
{
    return EditHistoryOf(mShared);
}

void SourceEditorWithMatrix::UpdateViewFromModel(int index)
{
    const int src = GetRoleParamId(kCurrentModSrc);
    const int dest = GetRoleParamId(kCurrentModDest);
    if (src == -1 || dest == -1 ||
        (index != static_cast<int>(kCurrentModSrc) && index != static_cast<int>(kCurrentModDest)))
        return;
    const bool suspended = GetRoleValue(kCurrentModSrc) > 0.0f || GetRoleValue(kCurrentModDest) > 0.0f;
    SetSuspended(suspended);
    if (suspended)
        Hide();
}
// ---------------------------------------------------------------- slots

SourceEditorWithSlots::SourceEditorWithSlots(const std::string& name, const rapidxml::xml_node<>* element,
                                             const rapidxml::xml_node<>* style, DeclarativeUI::SShared& shared,
                                             const DeclarativeUI::ParametersAttributes& declared)
    : SourceEditorBase(name, element, style, shared),
      ModulationSlotsParamController(shared.mParamGenerator, this, declared, ModulationEditorAttributes::mNbDest,
                                     ModulationEditorAttributes::mNbSrc, mSrcLimit),
      mShared(shared)
{
}

SourceEditorWithSlots::~SourceEditorWithSlots() = default;

std::unique_ptr<DeclarativeUI::SmartComponent> SourceEditorWithSlots::CreateFromXML(const rapidxml::xml_node<>* element,
                                                                                    const std::string& name,
                                                                                    DeclarativeUI::SShared& shared)
{
    return CreateModulationEditor<SourceEditorWithSlots>(element, name, shared);
}

std::vector<ModulationInfo> SourceEditorWithSlots::GetModulationsOfDest(std::uint32_t dest)
{
    std::vector<ModulationInfo> routes;
    if (dest >= GetSlotNbDest())
        return routes;
    for (std::uint32_t s = 0; s < GetSrcLimit(); ++s)
    {
        if (!IsSlotInUse(s, dest))
            continue;
        ModulationInfo info;
        info.sourceIndex = static_cast<std::uint8_t>(SelectedSource(s, dest) - 1);
        info.amountParamId = AmountParamId(s, dest);
        info.hasSwitch = false;
        routes.push_back(info);
    }
    return routes;
}

std::pair<std::int32_t, bool> SourceEditorWithSlots::AddModulation(std::uint32_t src, std::uint32_t dest)
{
    if (dest >= GetSlotNbDest())
        return {0, false};
    for (std::uint32_t s = 0; s < GetSrcLimit(); ++s)
    {
        if (IsSlotInUse(s, dest))
            continue;
        // The selector and the amount are one step of the edit history.
        IUndoSystem* history = GetEditHistory();
        const bool recorded = history != nullptr && history->IsEnabled();
        if (recorded)
            history->BeginTransaction("Add modulation", true);
        WriteSource(s, dest, static_cast<int>(src));
        WriteAmount(s, dest, kNewRouteAmount);
        if (recorded)
            history->EndTransaction(false);
        return {AmountParamId(s, dest), true};
    }
    return {0, false};
}

void SourceEditorWithSlots::RemoveModulation(std::int32_t amountParamId)
{
    std::uint32_t slot = 0, dest = 0;
    if (!FindAmount(amountParamId, slot, dest))
        return;
    WriteAmount(slot, dest, kNoModulation);
    WriteSource(slot, dest, -1);
}

IUndoSystem* SourceEditorWithSlots::GetEditHistory()
{
    return EditHistoryOf(mShared);
}
} // namespace Quilvane::JuceQuilvaneLib
