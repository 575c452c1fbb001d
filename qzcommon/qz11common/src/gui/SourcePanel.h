#pragma once
// An always-visible panel that lists what one modulation source of a matrix
// modulates: one row per destination whose amount is away from 0.5, each row
// a clone of the template the GUI XML places in the panel (a container named
// N + " Dest Container" holding " Dest OnOff", " Dest Name", " Dest Amount",
// " Dest Clear" and optionally " Dest Curve", " Dest MinRange",
// " Dest MaxRange", " Dest AmountRing" (a second view of the amount, a
// bipolar knob) and " Dest AmountText" (the amount as a signed per cent). The panel listens to the source editor for
// its source, so a drop adds a row, and to every amount cell of the source.

#include "widgets/layout/Flex.h"
#include "widgets/modulation/ModulationMatrixParamController.h"
#include "widgets/modulation/SourceEditor.h"

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "Utils/AttributesMap.h"

#include <juce_events/juce_events.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class IButton;
class ISlider;
class IUndoSystem;
} // namespace Quilvane::JuceQuilvaneLib

namespace Quilvane::JuceQuilvaneLib::QzCommon
{
class SourcePanel : public DeclarativeUI::Flex,
                    public ModulationMatrixParamController,
                    public SourceEditorBase::Listener,
                    public juce::MessageListener
{
public:
    /** One listed destination. */
    struct DestRow
    {
        std::uint32_t destIndex = 0;
        std::string destName;
        std::int32_t amountParamId = -1;
        std::int32_t activatedParamId = -1;
        std::int32_t curveParamId = -1;
        std::int32_t minRangeParamId = -1;
        std::int32_t maxRangeParamId = -1;
        DeclarativeUI::SmartComponent* container = nullptr;
        IButton* clearButton = nullptr;
        ISlider* amountSlider = nullptr;
        ISlider* amountRing = nullptr;
        DeclarativeUI::SmartComponent* amountText = nullptr;
        DeclarativeUI::SmartComponent* nameLabel = nullptr;
        IButton* onOffButton = nullptr;
    };

    /** One "connect" element of the panel's "content": made for every row,
        a name of a template widget standing for that widget's clone in the row. */
    struct Connection
    {
        std::string src;
        std::string signal;
        std::string dest;
        std::string slot;
    };

    /** "source-panel". */
    static std::unique_ptr<DeclarativeUI::SmartComponent>
    Create(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    /** CException when "preset-loading" or "dest-names" is not declared, or
        when "dest-names" does not name exactly `nbDest` destinations. */
    SourcePanel(const std::string& name, DeclarativeUI::SShared& shared,
                const DeclarativeUI::ParametersAttributes& declared, std::uint8_t sourceIndex, std::uint32_t nbDest,
                std::uint32_t nbSrc, std::string sourceEditorName);
    /** Leaves the source editor, which must not call a destroyed panel. */
    ~SourcePanel() override;

    void SetConnections(std::vector<Connection> connections) { mConnections = std::move(connections); }
    void SetWidgetAttributes(const rapidxml::xml_node<>* element, const rapidxml::xml_node<>* style,
                             DeclarativeUI::SShared& shared);
    /** Finds the row template (CException for a missing or mistyped required widget). */
    void UpdateAfterChildrenLoading() override;
    /** Registers with the source editor (CException when missing or not
        one, or when a connection names a component the build does not have). */
    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;
    void LayoutChildren() override;
    /** Becoming visible on screen (this panel or a parent shown) rebuilds the rows. */
    void ShowingStateChanged(bool showing);

    // SourceEditorBase::Listener
    void SourceDropped(int dest) override;
    void EditorClosed() override;
    // ModulationMatrixParamController
    void PresetLoadingChanged(bool loading) override;
    // juce::MessageListener: the deferred removal of a cleared row.
    void handleMessage(const juce::Message& message) override;

    // Slots, also called directly.
    /** Switches to another source; the editor's registration moves only
        when the editor has the new source. */
    void SetSourceIndex(int source);
    /** Every listed amount back to 0.5, one undo transaction. */
    void ClearModulations();
    void SetDestName(const std::string& name, int dest);
    /** Only with "allow-hiding-dests"; an index out of range is ignored with an error line. */
    void HideDest(int dest, int hidden);

    void RebuildRows();
    const std::vector<DestRow>& GetRows() const { return mRows; }
    /** A route's amount as the rows read it: its normalised value's distance
        from the centre as a signed whole per cent ("+25 %", "0 %", "-100 %"). */
    static std::string AmountText(float normalised);
    std::uint8_t GetSourceIndex() const { return mSourceIndex; }
    const std::vector<std::string>& GetDestNames() const { return mDestNames; }
    SourceEditorBase* GetSourceEditor() const { return mSourceEditor.getComponent(); }

protected:
    bool RegisterSlotImpl(const std::string& name) override;

private:
    class ListenerHelper : public DeclarativeUI::ISmartComponentListener
    {
    public:
        explicit ListenerHelper(SourcePanel& panel) : ISmartComponentListener("ListenerHelper"), mPanel(panel) {}
        void OnClick(DeclarativeUI::SmartComponent* component) override;
        void OnMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;
        void OnMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& event) override;

    private:
        const DestRow* RowOfAmount(const DeclarativeUI::SmartComponent* component) const;
        SourcePanel& mPanel;
    };

    /** One entry per destination, bound to the source's amount cell. */
    class AmountParamListener : public DeclarativeUI::IViewControlled
    {
    public:
        AmountParamListener(DeclarativeUI::IParameterControllerGenerator* generator, const std::vector<unsigned>& ids,
                            std::function<void(unsigned, float)> onChange);
        void UpdateViewFromModel(int index) override;
        float ValueOf(std::size_t dest) const;

    private:
        std::function<void(unsigned, float)> mOnChange;
    };

    /** Follows the panel's own and its parents' visibility and window. */
    class ShowingWatcher : public juce::ComponentMovementWatcher
    {
    public:
        explicit ShowingWatcher(SourcePanel& panel) : ComponentMovementWatcher(&panel), mPanel(panel) {}
        void componentMovedOrResized(bool, bool) override {}
        void componentPeerChanged() override { Check(); }
        void componentVisibilityChanged() override { Check(); }

    private:
        void Check();
        SourcePanel& mPanel;
        bool mShowing = false;
    };

    struct RemoveDestMessage : juce::Message
    {
        explicit RemoveDestMessage(std::int32_t dest) : mDest(dest) {}
        std::int32_t mDest;
    };

    void AddDestRow(std::uint32_t dest, bool skipIfListed);
    void RemoveDestRow(std::uint32_t dest);
    void DestroyRowWidgets(DestRow& row);
    bool IsHidden(std::uint32_t dest) const;
    void OnAmountChanged(unsigned dest, float value);
    void OnClearButtonClicked(DestRow& row);
    /** One user edit of a parameter through the spare entry. */
    void ResetAmount(std::int32_t amountParamId);
    std::vector<unsigned> AmountIdsOf(std::uint8_t source) const;
    DestRow* RowOf(std::uint32_t dest);
    IUndoSystem* Undo() const;

    DeclarativeUI::SmartComponent* CreateRowWidgets(DestRow& row, DeclarativeUI::SmartComponent& parent,
                                                    DeclarativeUI::SmartComponent& tmpl);
    ISlider* CloneSlider(DeclarativeUI::SmartComponent& parent, ISlider& tmpl, const std::string& name,
                         const std::vector<std::int32_t>& ids);
    /** The clone takes the template's bounds and effects, shows and enters the parent. */
    void ConnectRow(const DestRow& row);
    /** The row's clone of a template widget, else the component built under that name. */
    DeclarativeUI::SmartComponent* RowOrBuilt(const DestRow& row, const std::string& name);
    void Settle(DeclarativeUI::SmartComponent& parent, std::unique_ptr<DeclarativeUI::SmartComponent> clone,
                DeclarativeUI::SmartComponent& tmpl);

    ListenerHelper mListenerHelper;
    std::unique_ptr<AmountParamListener> mAmountListener;
    std::uint8_t mSourceIndex;
    std::string mSourceEditorName;
    juce::Component::SafePointer<SourceEditorBase> mSourceEditor;
    DeclarativeUI::SShared& mShared;
    DeclarativeUI::SmartComponent* mTemplateContainer = nullptr;
    IButton* mTemplateOnOff = nullptr;
    DeclarativeUI::SmartComponent* mTemplateName = nullptr;
    ISlider* mTemplateAmount = nullptr;
    ISlider* mTemplateCurve = nullptr;
    ISlider* mTemplateAmountRing = nullptr;
    DeclarativeUI::SmartComponent* mTemplateAmountText = nullptr;
    IButton* mTemplateClear = nullptr;
    ISlider* mTemplateMinRange = nullptr;
    ISlider* mTemplateMaxRange = nullptr;
    std::vector<Connection> mConnections;
    std::vector<DestRow> mRows;
    /** The rows' containers; a row's widgets go with its container. */
    std::vector<std::unique_ptr<DeclarativeUI::SmartComponent>> mRowContainers;
    /** A template's look as its clones take it: the setters of the clones'
        class (their attribute map, one per class) with the template's values
        where a new clone's differ. Kept while a rebuild clones the same
        templates row after row. */
    struct Look
    {
        const DeclarativeUI::AttributesMap* mInto = nullptr;
        std::vector<std::pair<const DeclarativeUI::AttributesMap::Entry*, DeclarativeUI::AttributeValue>> mValues;
    };
    std::map<const DeclarativeUI::SmartComponent*, Look> mLooks;
    bool mKeepLooks = false;
    /** While a rebuild makes its rows: the rows made, placed before they
        enter the panel's children. */
    bool mStaging = false;
    std::vector<DeclarativeUI::SmartComponent*> mStagedRows;
    std::vector<std::string> mDestNames;
    std::vector<std::uint8_t> mHiddenDests;
    std::unique_ptr<ShowingWatcher> mShowingWatcher;
};
} // namespace Quilvane::JuceQuilvaneLib::QzCommon
