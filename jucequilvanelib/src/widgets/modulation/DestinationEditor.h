#pragma once
// The pop-up that opens beside a modulation source and lists what the
// source modulates: one prepared row per destination (its name and an
// amount bar, optionally the amount's text and a switch), the destinations
// optionally grouped. The pop-up is as tall as the rows it shows; a source
// with more destinations than rows shows them a window of rows at a time,
// which the wheel scrolls, with a thumb at the right edge.
// The matrix one lists the cells of the source whose amount is not 0.5.

#include "widgets/modulation/ModulationEditor.h"
#include "widgets/modulation/ModulationMatrixParamController.h"
#include "widgets/modulation/ModulationSlotsParamController.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class SourceEditorBase;

/** One destination a source modulates. */
struct DestModulationInfo
{
    std::int32_t amountParamId = -1;
    std::int32_t switchParamId = -1;
    std::int32_t destIndex = 0;
    std::string name;
};

class DestinationEditorBase : public IModulationEditor
{
public:
    /** A prepared row: N + " Dest " + k + " Container" with its " Text",
        " Amount" and optional " Value" (bound to the amount, as the bar) and
        " OffOn" children. */
    struct Row
    {
        DeclarativeUI::SmartComponent* mContainer = nullptr;
        DeclarativeUI::SmartComponent* mText = nullptr;
        DeclarativeUI::SmartComponent* mAmount = nullptr;
        DeclarativeUI::SmartComponent* mValue = nullptr;
        DeclarativeUI::SmartComponent* mSwitch = nullptr;
    };

    /** Reads "offset-x-from-source", "dest-names" (at least "nb-dest" of
        them when given), "source-editor-name" and the "dest-group"
        elements of the "content" children; CException otherwise. */
    DestinationEditorBase(const std::string& name, const rapidxml::xml_node<>* element,
                          const rapidxml::xml_node<>* style, DeclarativeUI::SShared& shared);
    ~DestinationEditorBase() override;

    virtual std::vector<DestModulationInfo> GetModulationsOfSource(std::uint32_t src) = 0;
    virtual int GetSourceSwitchParamId(std::uint32_t src) = 0;

    /** Fills the rows with the current source's destinations (from the
        first one when the source changed), sizes the editor to the rows it
        shows, places it under its owner and shows it when there is one. */
    void RefreshContent() override;
    /** Scrolls the shown rows by one destination per wheel notch. */
    void mouseWheelMove(const juce::MouseEvent& event, const juce::MouseWheelDetails& wheel) override;
    void paintOverChildren(juce::Graphics& g) override;
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded(DeclarativeUI::SShared& shared) override;
    /** Tells "DestIsEdited" and "GrouptIsEdited" of the shown destinations
        (every destination and group off when hidden). */
    void setVisible(bool visible) override;

    const std::vector<Row>& GetRows() const { return mRows; }
    /** Every destination of the shown source, the rows showing those from
        GetFirstShown() on. */
    const std::vector<DestModulationInfo>& GetModulations() const { return mModulations; }
    std::size_t GetFirstShown() const { return mFirstShown; }
    /** Shows the destinations from `first` on (limited so that the rows stay full). */
    void ScrollTo(std::size_t first);
    /** The thumb of the scrolled rows, in the editor's pixels; empty while every destination shows. */
    juce::Rectangle<int> GetThumbArea() const;
    const std::set<std::uint8_t>* GetGroupsOf(std::int32_t dest) const;
    const std::map<std::uint8_t, std::string>& GetGroups() const { return mGroups; }
    const std::vector<std::string>& GetDestNames() const { return mDestNames; }
    void SetDestNames(std::vector<std::string> names) { mDestNames = std::move(names); }

private:
    void BuildDestGroups(const rapidxml::xml_node<>* element, const DeclarativeUI::SShared& shared);
    /** Binds the rows to the destinations from mFirstShown on and sizes the editor to them. */
    void FillRows();

    int mOffsetX = 0;
    std::vector<std::string> mDestNames;
    std::string mSourceEditorName;
    SourceEditorBase* mSourceEditor = nullptr;
    std::vector<DestModulationInfo> mModulations;
    std::size_t mFirstShown = 0;
    int mShownSource = -1;
    std::vector<Row> mRows;
    DeclarativeUI::SmartComponent* mSourceSwitch = nullptr;
    std::map<std::uint8_t, std::string> mGroups;
    std::map<std::int32_t, std::set<std::uint8_t>> mDestGroups;
    std::unique_ptr<DeclarativeUI::SignalOf<void(int, int)>> mDestIsEdited;
    std::unique_ptr<DeclarativeUI::SignalOf<void(int, int)>> mGroupIsEdited;
};

/** "destination-editor-with-matrix": the destinations of a source in the
    matrix binding's cells; "allow-hiding-dests" adds the slot "HideDest". */
class DestinationEditorWithMatrix : public DestinationEditorBase, public ModulationMatrixParamController
{
public:
    DestinationEditorWithMatrix(const std::string& name, const rapidxml::xml_node<>* element,
                                const rapidxml::xml_node<>* style, DeclarativeUI::SShared& shared,
                                const DeclarativeUI::ParametersAttributes& declared);
    ~DestinationEditorWithMatrix() override;

    static std::unique_ptr<DeclarativeUI::SmartComponent>
    CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    std::vector<DestModulationInfo> GetModulationsOfSource(std::uint32_t src) override;
    int GetSourceSwitchParamId(std::uint32_t src) override;
    /** Hides (non-zero) or lists again a destination; a destination outside
        0 to nb-dest - 1 is ignored with an error line. */
    void HideDest(int dest, int hidden);
    bool IsHidingAllowed() const { return !mHiddenDests.empty(); }

private:
    std::vector<std::uint8_t> mHiddenDests;
};

/** "destination-editor-with-slots": the destinations whose slots hold the
    source, by destination, then slot. */
class DestinationEditorWithSlots : public DestinationEditorBase, public ModulationSlotsParamController
{
public:
    DestinationEditorWithSlots(const std::string& name, const rapidxml::xml_node<>* element,
                               const rapidxml::xml_node<>* style, DeclarativeUI::SShared& shared,
                               const DeclarativeUI::ParametersAttributes& declared);
    ~DestinationEditorWithSlots() override;

    static std::unique_ptr<DeclarativeUI::SmartComponent>
    CreateFromXML(const rapidxml::xml_node<>* element, const std::string& name, DeclarativeUI::SShared& shared);

    std::vector<DestModulationInfo> GetModulationsOfSource(std::uint32_t src) override;
    /** The source's activation parameter; -1 without them. */
    int GetSourceSwitchParamId(std::uint32_t src) override;
};
} // namespace Quilvane::JuceQuilvaneLib
