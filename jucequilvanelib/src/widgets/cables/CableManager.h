#pragma once
// The container of a patch bay: it adopts the input and output jacks among
// its descendants by name, keeps one rope per input and shows the cable of
// every connected input between it and its output. A connection is the value
// index of the input's discrete parameter (above the none index: the output
// of that index), so it is saved, automated and undone with the parameter.
// The user patches by dragging between jacks and through the jacks' menus;
// a drag that starts on an input is one undo transaction.

#include "widgets/cables/Cable.h"

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/SmartComponent.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class CableInput;
class CableOutput;
class IUndoSystem;

namespace DeclarativeUI
{
class IUIPresetManager;
}

enum class CableDragState : std::int32_t
{
    None = 0,
    FromFreeInput = 1,
    FromPluggedInput = 2,
    FromOutput = 3
};

struct CableSubMenuItem
{
    std::int32_t mIndex = 0;
    bool mEnabled = true;
};

struct CableSubMenu
{
    std::string mTitle;
    std::vector<CableSubMenuItem> mItems;
    bool mEnabled = true;
};

class CableManager : public DeclarativeUI::SmartComponent,
                     public DeclarativeUI::ISmartComponentListener,
                     public DeclarativeUI::IViewControlled,
                     private juce::Timer
{
public:
    static constexpr int kTimerMs = 25;
    /** Menu ids: the fixed entries and the offset of submenu entries. */
    static constexpr int kBypassItem = 1;
    static constexpr int kRemoveItem = 2;
    static constexpr int kSubMenuItemOffset = 10;

    /** A monotonic clock in milliseconds; the toolkit's by default. */
    using Clock = std::function<std::int32_t()>;
    /** Shows a menu at a jack and answers the chosen id (0: dismissed). */
    using MenuRunner = std::function<int(const juce::PopupMenu&, juce::Component&)>;

    CableManager(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                 DeclarativeUI::IUIPresetManager* presets, const std::vector<unsigned>& paramIds, int inputCount,
                 int outputCount, int noneIndex, const CablePhysics& physics);
    ~CableManager() override;

    /** "cablemanager": "param" declarations, "nb-inputs", "nb-outputs",
        "none-index" (required), the physics attributes and the
        "input-submenu" and "output-submenu" children. Throws CException for
        a description it cannot use. */
    static std::unique_ptr<DeclarativeUI::SmartComponent> CreateFromXML(const rapidxml::xml_node<>* element,
                                                                        const std::string& name,
                                                                        DeclarativeUI::SShared& shared,
                                                                        DeclarativeUI::IUIPresetManager* presets);

    void UpdateAfterChildrenLoading() override;
    void LayoutChildren() override;
    void UpdateViewFromModel(int index) override;
    /** Recomputes one input's cable from its parameter. */
    void UpdateCable(std::size_t input);

    /** One timer turn: the finger follows the pointer, the drag cable and the
        showing cables advance to the clock's time. */
    void Tick();
    void SetClock(Clock clock) { mClock = std::move(clock); }
    void SetMenuRunner(MenuRunner runner) { mMenuRunner = std::move(runner); }

    // The jacks' notifications.
    void OnMouseDrag(DeclarativeUI::SmartComponent* jack, const juce::MouseEvent& event) override;
    void OnMouseUp(DeclarativeUI::SmartComponent* jack, const juce::MouseEvent& event) override;
    void OnStateChanged(DeclarativeUI::SmartComponent* jack, bool showing) override;

    /** The menu of a jack (empty for another component), and what a chosen id does. */
    juce::PopupMenu BuildMenu(DeclarativeUI::SmartComponent& jack);
    void TakeMenuResult(DeclarativeUI::SmartComponent& jack, int result);

    /** The drop that ends a drag, at a point of the manager. */
    void Drop(DeclarativeUI::SmartComponent& pressed, juce::Point<int> at);

    CableDragState GetDragState() const { return mDragState; }
    std::int32_t GetGrabbedValue() const { return mGrabbedValue; }
    CablePhysics& GetPhysics() { return mPhysics; }
    Cable* GetCable(std::size_t input) { return input < mCables.size() ? mCables[input].get() : nullptr; }
    Cable& GetDragCable() { return mDragCable; }
    const std::vector<CableSubMenu>& GetInputSubMenus() const { return mInputSubMenus; }
    const std::vector<CableSubMenu>& GetOutputSubMenus() const { return mOutputSubMenus; }
    /** The value index of an input's parameter. */
    int IndexOf(std::size_t input) const;

    /** Reads the submenu children (display orders checked against the counts). */
    void AddInputSubMenu(const std::string& title, const std::string& order);
    void AddOutputSubMenu(const std::string& title, const std::string& order);

private:
    void timerCallback() override { Tick(); }
    void WriteIndex(std::size_t input, int index);
    juce::Point<int> CentreOf(const juce::Component& jack) const;
    int InputPosition(const juce::Component* component) const;
    int OutputPosition(const juce::Component* component) const;
    void RefreshJacks(bool inputs, bool outputs);
    void StartDrag(DeclarativeUI::SmartComponent& jack, juce::Point<int> mouse);
    void SetDragColour(int outputPosition);
    IUndoSystem* Undo() const;
    int ValueCount() const;
    std::vector<std::string> ValueNames() const;
    void FinishDrag();

    std::vector<unsigned> mParamIds;
    int mInputCount;
    int mOutputCount;
    int mNoneIndex;
    std::int32_t mGrabbedValue;
    CablePhysics mPhysics;
    std::vector<std::unique_ptr<Cable>> mCables;
    Cable mDragCable;
    std::vector<CableInput*> mInputs;
    std::vector<CableOutput*> mOutputs;
    CableDragState mDragState = CableDragState::None;
    bool mUndoTransactionOpen = false;
    std::vector<CableSubMenu> mInputSubMenus;
    std::vector<CableSubMenu> mOutputSubMenus;
    DeclarativeUI::IUIPresetManager* mPresets;
    Clock mClock;
    MenuRunner mMenuRunner;
    DeclarativeUI::SignalOf<void(int)> mDraggedY;
};
} // namespace Quilvane::JuceQuilvaneLib
