#pragma once
// The undo history in the editor. UndoSystemDisplay drives the "Undo",
// "Redo" and "ShowHistory" buttons placed inside it: it enables Undo and Redo
// as the undo system allows, runs them on click and names in their tooltips
// the transaction they would undo or redo. UndoSystemDisplayList lists every
// state from "Initial State" to the last transaction with the current one
// selected; clicking a row moves the undo system to that state. Both reach the
// undo system through the controller's IUndoSystemGetter.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/IUndoSystem.h"
#include "widgets/lists/ResultList.h"

#include <memory>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class Button;

namespace DeclarativeUI
{
class IUIPresetManager;
class SShared;
class WidgetRegistry;
} // namespace DeclarativeUI

class UndoSystemDisplay : public DeclarativeUI::SmartComponent,
                          public DeclarativeUI::ISmartComponentListener,
                          public IUndoSystem::Listener
{
public:
    static constexpr const char* kEllipsis = "...";

    UndoSystemDisplay(const std::string& name, IUndoSystemGetter* getter, int tooltipMaxLength);
    ~UndoSystemDisplay() override;

    using SmartComponent::GetName;

    /** "undosystemdisplay": the getter of the builder's preset manager;
        "tooltip-max-length" (default 150, 0 or more). */
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::SShared& shared,
                                                                 DeclarativeUI::IUIPresetManager* presets);

    /** Finds the "Undo", "Redo" and "ShowHistory" buttons among the direct
        children (CException when one is missing or no button) and listens
        to them and to the undo system. */
    void UpdateAfterChildrenLoading() override;
    void OnClick(DeclarativeUI::SmartComponent* component) override;
    void OnComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    void OnUndoSystemChanged() override { UpdateButtons(); }
    /** Enables the buttons and sets their tooltips from the undo system. */
    void UpdateButtons();

    /** A tooltip text cut to the kept length plus "..." when it reaches the maximum. */
    std::string Shorten(const std::string& text) const;

private:
    IUndoSystem* System() const { return mGetter != nullptr ? mGetter->GetUndoSystem() : nullptr; }

    IUndoSystemGetter* mGetter;
    Button* mUndo = nullptr;
    Button* mRedo = nullptr;
    Button* mShowHistory = nullptr;
    int mTooltipMaxLength;
    int mKeptLength;
    bool mListening = false;
};

/** One state of the history. */
struct SUndoSystemDisplayListRow
{
    std::string mName;
    std::string GetCellText(int /*column*/) const { return mName; }
};

class UndoSystemDisplayList : public ResultList, public SRows<SUndoSystemDisplayListRow>, public IUndoSystem::Listener
{
public:
    UndoSystemDisplayList(const std::string& name, const SResultListInfos& infos, IUndoSystemGetter* getter,
                          bool textGradient);
    ~UndoSystemDisplayList() override;

    /** "undosystemdisplaylist": the result-list style, the getter of the
        builder's preset manager, "text-gradient" (default true). */
    static std::unique_ptr<DeclarativeUI::SmartComponent> Create(const rapidxml::xml_node<>* element,
                                                                 const std::string& name,
                                                                 DeclarativeUI::SShared& shared,
                                                                 DeclarativeUI::IUIPresetManager* presets);

    /** One row per state, the current one selected. */
    void Refresh();
    void OnUndoSystemChanged() override { Refresh(); }
    /** One selected row moves the undo system to that state. */
    void NotifySelectionChanged(const std::vector<int>& selection) override;
    /** Earlier rows are dimmer (0.6 of the brightness for the first, 1 for the last). */
    void AdjustRowColours(juce::Colour& text, juce::Colour& secondText, int row) override;

private:
    IUndoSystemGetter* mGetter;
    bool mTextGradient;
};

/** Registers "undosystemdisplay" and "undosystemdisplaylist". */
void RegisterUndoDisplayWidgets(DeclarativeUI::WidgetRegistry& registry);
} // namespace Quilvane::JuceQuilvaneLib
