#pragma once
// A button that copies one of several like blocks (layers, parts, slots)
// onto another: a press opens a menu of the other blocks ("Copy to Layer C"),
// and a choice emits "PerformCopyPaste" (source, target; from 0), which an
// action elsewhere carries out, inside one undo transaction named
// "Copy Layer B into Layer C".

#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/Signals.h"
#include "widgets/buttons/Button.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class IUIPresetManager;
}

class CopyBlockComponent : public Button, public DeclarativeUI::IViewControlled
{
public:
    struct Settings
    {
        std::string mBlockName;
        int mIndex = 0;
        int mBlockCount = 0;
        bool mUseLetters = false;
        std::vector<std::string> mIndexNames;
    };

    CopyBlockComponent(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                       const std::vector<unsigned>& paramIds, Settings settings,
                       DeclarativeUI::IUIPresetManager* presets);
    ~CopyBlockComponent() override;

    /** "copyblockcomp": "block-name" (required), "index", "nb-blocks",
        "use-letters", "index-names", "menu-item-names" and the button's
        attributes; "param" names a data parameter that holds the block
        order (one byte per block). Throws CException on inconsistent counts
        and for a parameter that holds no data or more bytes than blocks. */
    static std::unique_ptr<DeclarativeUI::SmartComponent> CreateFromXML(const rapidxml::xml_node<>* element,
                                                                        const std::string& name,
                                                                        DeclarativeUI::IUIPresetManager* presets,
                                                                        DeclarativeUI::SShared& shared);

    /** The label of block k (from 1): its index name, its letter ("0" past
        Z) or its number. */
    std::string GetBlockLabel(int block) const;
    /** The menu of the blocks other than the current one, item ids from 1. */
    juce::PopupMenu BuildMenu(const std::string& prefix) const;
    /** The choice of item `item` (from 1; others are ignored): emits the copy
        request inside one undo transaction. */
    void PerformItem(int item);
    /** The target block (from 0) of menu item `item` for the block order. */
    static int TargetBlock(const std::vector<std::uint8_t>& order, int index, int blockCount, int item);

    int GetIndex() const { return mSettings.mIndex; }
    /** The block order taken from the parameter (empty without one). */
    const std::vector<std::uint8_t>& GetOrder() const { return mOrder; }
    void SetIndex(int index) { mSettings.mIndex = index; }
    void SetMenuItemNames(const std::string& names);

    void mouseDown(const juce::MouseEvent& event) override;
    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(int index) override;

protected:
    bool RegisterSlotImpl(const std::string& name) override;

private:
    Settings mSettings;
    std::vector<std::string> mMenuItemNames;
    std::vector<std::uint8_t> mOrder;
    DeclarativeUI::SignalOf<void(int, int)> mCopySignal;
    DeclarativeUI::SignalOf<void()> mClickedSignal;
    DeclarativeUI::IUIPresetManager* mPresets;
};
} // namespace Quilvane::JuceQuilvaneLib
