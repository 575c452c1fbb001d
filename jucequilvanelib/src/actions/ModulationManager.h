#pragma once
// The modulation manager: the editor's view of a modulation matrix of S
// sources by D destinations. Two selection parameters pick the current
// source or destination (value 0 none, value i + 1 index i); blocks of pair
// parameters (amount, activated, sidechain, sidechain amount, sidechain
// activated) hold the parameter of source s and destination d at first +
// s + S * d. In source mode every destination title shows and edits the
// amount of the current source; in destination mode the per-source controls
// show that destination's parameters. Hovering previews either mode after a
// 50 ms pause, so a pointer sweeping across widgets rebinds them once.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/Signals.h"

#include <juce_gui_basics/juce_gui_basics.h>
#include <rapidxml/rapidxml.hpp>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class ActionFactory;
class SShared;
class SmartComponent;
} // namespace DeclarativeUI
class ButtonControlled;
class ModulationManagerDest;
class SignalDispatcher;

/** What the "modulationmanager" element declares of sources, destinations
    and their widgets (the widgets belong to the editor). */
struct ModulationManagerAttributes
{
    struct DestTitleEntry
    {
        std::int64_t mDest = -1;
        DeclarativeUI::SmartComponent* mWidget = nullptr;
        DeclarativeUI::IViewControlled* mView = nullptr;
        ModulationManagerDest* mDestination = nullptr;
        bool mOnlyOneSrc = false;
        std::int32_t mGroups[3] = {0, 0, 0};
    };
    struct DestSelectEntry
    {
        std::int64_t mDest = -1;
        DeclarativeUI::SmartComponent* mWidget = nullptr;
    };
    struct SrcTitleEntry
    {
        std::int64_t mSrc = -1;
        ButtonControlled* mButton = nullptr;
        std::int32_t mGroup = 0;
    };
    struct SrcAmountEntry
    {
        std::int64_t mSrc = -1;
        DeclarativeUI::SmartComponent* mWidget = nullptr;
        DeclarativeUI::IViewControlled* mView = nullptr;
    };
    struct SrcScAmountEntry
    {
        std::int64_t mSrc = -1;
        DeclarativeUI::IViewControlled* mView = nullptr;
        std::int32_t mEntry = 0;
    };
    struct SrcControlEntry
    {
        std::int64_t mSrc = -1;
        DeclarativeUI::IViewControlled* mView = nullptr;
    };
    struct SrcGroupsEntry
    {
        std::int64_t mSrc = -1;
        std::vector<std::int32_t> mGroups;
    };
    struct MiscTitleEntry
    {
        std::int32_t mGroup = 0;
        DeclarativeUI::SmartComponent* mWidget = nullptr;
    };

    /** A source's or destination's title widget on a page not built yet:
        it joins the manager when its page is built. */
    struct WaitingTitle
    {
        std::string mName;
        std::int64_t mIndex = -1;
        bool mOnlyOneSrc = false;
        std::int32_t mGroups[3] = {0, 0, 0};
    };

    bool mHoverOnSrc = false;
    bool mSignalAssignedToDst = false;
    /** Whether title widgets may wait for their page (not with transfers,
        which take the widgets at creation). */
    bool mTitlesMayWait = false;
    std::vector<WaitingTitle> mWaitingDestTitles;
    std::vector<WaitingTitle> mWaitingSrcTitles;
    std::unordered_map<DeclarativeUI::SmartComponent*, DestTitleEntry> mDestTitles;
    std::unordered_map<DeclarativeUI::SmartComponent*, DestSelectEntry> mDestSelects;
    std::vector<DestTitleEntry*> mDestTitleByIndex;
    std::vector<SrcTitleEntry> mSrcTitles;
    std::vector<SrcAmountEntry> mSrcAmounts;
    std::vector<SrcControlEntry> mSrcSidechains;
    std::vector<SrcScAmountEntry> mSrcScAmounts;
    std::vector<SrcControlEntry> mSrcActivateds;
    std::vector<SrcGroupsEntry> mSrcGroups;
    std::vector<MiscTitleEntry> mMiscTitles;
    std::uint64_t mDestCount = 0;
    std::uint64_t mSrcCount = 0;
    juce::Colour mAssignedColour{0x00FFFFFFu};
    juce::Colour mDefaultColour{0x00FFFFFFu};
    bool mHasColours = false;
    bool mAllowRemovePopup = false;
};

class ModulationManager : public ModulationManagerAttributes,
                          public DeclarativeUI::ISmartComponentListener,
                          public DeclarativeUI::IViewControlled,
                          public DeclarativeUI::Signals,
                          public DeclarativeUI::Slots,
                          public juce::MultiTimer
{
public:
    using Node = rapidxml::xml_node<>;

    /** Positions of the parameter list. */
    enum Entry
    {
        kFirstAmount = 0,
        kCurrentSrc,
        kCurrentDest,
        kFirstActivated,
        kFirstDestAssigned,
        kFirstSidechain,
        kFirstSidechainAmount,
        kFirstSidechainActivated,
        kEntryCount
    };
    /** The expected names of the positions above, in order. */
    static const char* const kParamNames[kEntryCount];

    enum Timer
    {
        kSrcHoverTimer = 0,
        kDestHoverTimer = 1,
        kAmountHoverTimer = 2
    };
    static constexpr int kHoverDelayMs = 50;

    enum class SlotType
    {
        Void = 0,
        Int = 1,
        String = 2
    };

    /** Ids of the positions (the invalid id for a parameter not declared). */
    ModulationManager(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                      const std::vector<unsigned>& paramIds, ModulationManagerAttributes attributes);
    ~ModulationManager() override;

    /** Creation function of "modulationmanager"; throws CException. */
    static DeclarativeUI::ISmartComponentListener* Create(const Node* element, const std::string& name,
                                                          DeclarativeUI::SShared& shared);
    /** Reads the src, dest and misc children of an element into the attributes. */
    static void AddAllSrcAndDst(Node* element, ModulationManagerAttributes& attributes, const std::string& name,
                                DeclarativeUI::SShared& shared);

    void UpdateViewFromModel(int index) override;
    void OnComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    void timerCallback(int timerId) override;

    /** Hover and clicks of the watched widgets (their mouse listener calls these). */
    void OnMouseEnter(DeclarativeUI::SmartComponent* component);
    void OnMouseExit(DeclarativeUI::SmartComponent* component);
    // The listener's own notifications of the same names stay in view.
    using DeclarativeUI::ISmartComponentListener::OnMouseEnter;
    using DeclarativeUI::ISmartComponentListener::OnMouseExit;
    void OnSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event);

    /** The removal menu of a destination: the items after the header, as
        (result number, text, enabled); the source numbers it lists. */
    struct MenuItem
    {
        int mResult;
        std::string mText;
        bool mEnabled;
    };
    std::vector<MenuItem> GetRemovalMenuItems(std::int64_t dest, std::vector<std::int64_t>& listed);
    /** Applies a result of the removal menu of that destination. */
    void ApplyRemovalMenuResult(std::int64_t dest, int result);

    /** The id of a pair parameter (the invalid id after a logged range failure). */
    unsigned PairId(unsigned first, std::int64_t src, std::int64_t dest) const;
    std::int64_t GetCurrentSrc() const { return mCurrentSrc; }
    std::int64_t GetCurrentDest() const { return mCurrentDest; }
    std::int64_t GetHoveredSrc() const { return mHoveredSrc; }
    std::int64_t GetHoveredDest() const { return mHoveredDest; }
    bool IsSrcLocked(std::int64_t src) const;
    std::size_t GetTransferDispatcherCount() const { return mTransferDispatchers.size(); }
    SignalDispatcher& GetTransferDispatcher(std::size_t index) { return *mTransferDispatchers.at(index); }

    void AddSlotToTransfer(const std::string& title, const std::vector<int>& groups, const std::string& slot,
                           SlotType type);
    void AddSignalToTransfer(const std::string& title, const std::vector<int>& groups, const std::string& signal,
                             SlotType type, const std::string& combine);

private:
    class MouseWatcher;

    unsigned ParamId(Entry entry) const;
    bool HasParam(Entry entry) const { return ParamId(entry) != kInvalidParamId; }
    std::int64_t ReadSelection(Entry entry) const;
    void WriteSelection(Entry entry, float value);
    float NeutralAmount(std::int64_t dest) const;
    /** Points one of the manager's own entries at a pair parameter and reads it. */
    float ReadPair(Entry port, unsigned first, std::int64_t src, std::int64_t dest);
    void WritePair(Entry port, unsigned first, std::int64_t src, std::int64_t dest, float value);
    float GetAmountValue(std::int64_t src, std::int64_t dest)
    {
        return ReadPair(kFirstAmount, mFirstAmount, src, dest);
    }
    bool IsSrcAssignable(std::int64_t src, const DestTitleEntry& title);
    void ShowSrcOnDests(std::int64_t src, std::int64_t dest);
    /** The source the destinations show: the hovered one, else the current one (-1: none). */
    std::int64_t ShownSrc() const
    {
        return mHoveredSrc != -1 ? mHoveredSrc : (mSlotHoveredSrc != -1 ? mSlotHoveredSrc : mCurrentSrc);
    }
    void ShowDest(std::int64_t dest);
    void EmitSrcAssignments(std::int64_t dest, float neutral);
    bool HasSidechain() const;
    void OnPairChanged(int kind, int paramId, float value);
    void LockSrc(int src, int locked);
    void SetTitleColour(ButtonControlled& button, bool assigned);
    void Watch(DeclarativeUI::SmartComponent* component);
    /** Checks and prepares a source's title button (current source selection, hover). */
    void SetUpSrcTitle(SrcTitleEntry& title);
    /** Prepares a destination's title widget (hover, its way back, its assigned parameter). */
    void SetUpDestTitle(DeclarativeUI::SmartComponent* widget, DestTitleEntry& entry);
    /** Asks for the title widgets that wait for their page, to join once built. */
    void WaitForTitles(DeclarativeUI::SShared& shared);
    /** A title widget whose page was built joins: set up and shown as the others. */
    void AddBuiltDestTitle(const WaitingTitle& waiting, DeclarativeUI::SmartComponent* widget);
    void AddBuiltSrcTitle(const WaitingTitle& waiting, DeclarativeUI::SmartComponent* widget);
    void EmitFocused(std::int64_t number) { mFocusedSrc(static_cast<int>(number)); }

    unsigned mFirstAmount = kInvalidParamId;
    unsigned mFirstActivated = kInvalidParamId;
    unsigned mFirstSidechain = kInvalidParamId;
    unsigned mFirstSidechainAmount = kInvalidParamId;
    std::vector<unsigned> mDeclaredIds;
    std::int64_t mHoveredSrc = -1;
    std::int64_t mSlotHoveredSrc = -1;
    std::int64_t mHoveredDest = -1;
    std::int64_t mCurrentSrc = -1;
    std::int64_t mCurrentDest = -1;
    DeclarativeUI::SignalOf<void(int)> mFocusedSrc;
    DeclarativeUI::SignalOf<void(int)> mHoveredDestSignal;
    DeclarativeUI::SignalOf<void(int, int)> mSrcAssignedToCurrentDst;
    DeclarativeUI::SignalOf<void(int)> mAtLeastOneSrcAssigned;
    std::deque<std::unique_ptr<SignalDispatcher>> mTransferDispatchers;
    std::unordered_map<std::string, std::unique_ptr<DeclarativeUI::SignalOf<void(int)>>> mTransferSignals;
    std::vector<std::uint8_t> mSrcLocked;
    bool mHasSrcRestrictions = false;
    std::vector<DeclarativeUI::SmartComponent*> mWatched;
    std::unique_ptr<MouseWatcher> mMouseWatcher;
    std::shared_ptr<ModulationManager*> mAlive;
};

/** Registers "modulationmanager". */
void RegisterModulationManagerActions(DeclarativeUI::ActionFactory& factory);
} // namespace Quilvane::JuceQuilvaneLib
