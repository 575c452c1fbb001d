#pragma once
// The parameter block selector: one set of controls for several identical
// blocks of parameters. The controls are bound to block 0; a discrete
// selector parameter chooses the block and every target is re-bound to the
// same parameters of the chosen block by shifting its ids. Blocks are given
// by the name of their first parameter with BLOCK_IDX for the block number,
// from which the block size follows.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/Signals.h"

#include <rapidxml/rapidxml.hpp>

#include <optional>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class ActionFactory;
class SShared;
class SmartComponent;
} // namespace DeclarativeUI

class ParamBlockSelector : public DeclarativeUI::ISmartComponentListener,
                           public DeclarativeUI::IViewControlled,
                           public DeclarativeUI::Signals
{
public:
    using Node = rapidxml::xml_node<>;
    struct Block
    {
        int mFirst = 0;
        int mSize = 0;
    };
    struct Target
    {
        DeclarativeUI::IViewControlled* mView = nullptr;
        std::vector<std::optional<Block>> mBlocks;
        std::vector<bool> mInBlock;
    };

    ParamBlockSelector(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                       unsigned selectorId, std::vector<Block> blocks, bool firstItemNone, bool ignoreOutside);

    /** Creation function of "param_block_selector"; throws CException. */
    static DeclarativeUI::ISmartComponentListener* Create(const Node* element, const std::string& name,
                                                          DeclarativeUI::SShared& shared);

    void AddTarget(const std::string& name, DeclarativeUI::IViewControlled& view);
    void AddChildTargets(DeclarativeUI::SmartComponent& component, const std::vector<std::string>& excluded);
    std::string DescribeBlock(const Block& block);
    void UpdateViewFromModel(int index) override;
    void SelectBlockIndex(unsigned block);
    void OnGUIBuilt() override;

    int GetCurrentBlock() const { return mCurrentBlock; }
    const std::vector<Block>& GetBlocks() const { return mBlocks; }

private:
    std::string ParamName(int id);

    DeclarativeUI::IParameterControllerGenerator* mGenerator;
    DeclarativeUI::SignalOf<void()> mBlockUpdated;
    DeclarativeUI::SignalOf<void(int)> mBlockUpdating;
    std::vector<Block> mBlocks;
    int mCurrentBlock = 0;
    int mMaxBlock = -1;
    bool mFirstItemNone;
    bool mIgnoreOutside;
    std::vector<Target> mTargets;
};

/** Registers "param_block_selector". */
void RegisterParamBlockSelectorActions(DeclarativeUI::ActionFactory& factory);
} // namespace Quilvane::JuceQuilvaneLib
