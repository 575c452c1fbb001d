#pragma once
// The parameter copier: copies the parameters of one or more identical
// blocks (one selector parameter per block) into a buffer of its own and
// pastes the buffer into other blocks, at a block index, at the block a
// destination parameter chooses, or into every selected block. Float values
// or data blocks are copied; each copy and paste is reported on signals.

#include "DeclarativeUI/ISmartComponentListener.h"
#include "DeclarativeUI/IViewControlled.h"
#include "DeclarativeUI/Signals.h"

#include <rapidxml/rapidxml.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
namespace DeclarativeUI
{
class ActionFactory;
class SShared;
} // namespace DeclarativeUI
class IUndoSystem;

class ParamCopier : public DeclarativeUI::IViewControlled,
                    public DeclarativeUI::ISmartComponentListener,
                    public DeclarativeUI::Signals,
                    public DeclarativeUI::Slots
{
public:
    using Node = rapidxml::xml_node<>;
    static constexpr std::size_t kDataSlotBytes = 5120;
    static constexpr std::size_t kMaxDataBytes = 1280;

    struct DataSlot
    {
        std::unique_ptr<std::array<std::uint8_t, kDataSlotBytes>> mBytes;
        int mLength = 0;
    };

    ParamCopier(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                const std::vector<unsigned>& paramIds, int selectors, int blockSize, bool isData, bool copyAsReset,
                bool pasteInSelected, bool notEmpty);
    ~ParamCopier() override;

    /** Creation function of "param_copier"; throws CException. */
    static DeclarativeUI::ISmartComponentListener* Create(const Node* element, const std::string& name,
                                                          DeclarativeUI::SShared& shared);

    void UpdateViewFromModel(int /*index*/) override {}
    void CopyAtIndex(int block, bool asReset, bool emit);
    void PasteAtIndex(int destination, bool emit);

    const std::vector<unsigned>& GetParamIds() const { return mParamIds; }
    int GetCopiedCount() const { return mCopiedCount; }
    void SetUndoSystem(IUndoSystem* undo) { mUndo = undo; }

private:
    void CopySelected(bool asReset);
    void Paste();
    int Destination() const;
    std::string TransactionName() const;
    bool IsSelector(int block, bool forCopy) const;

    int mSelectorsCount;
    int mBlockSize;
    bool mIsData;
    bool mCopyAsReset;
    bool mPasteInSelected;
    bool mNotEmpty;
    std::string mTransactionName;
    std::vector<unsigned> mParamIds;
    std::vector<float> mValues;
    std::vector<DataSlot> mDataSlots;
    int mCopiedCount = 0;
    IUndoSystem* mUndo = nullptr;
    DeclarativeUI::SignalOf<void(int)> mCopySignal;
    DeclarativeUI::SignalOf<void(int)> mPasteSignal;
    DeclarativeUI::SignalOf<void()> mCopySignalVoid;
    DeclarativeUI::SignalOf<void()> mPasteSignalVoid;
    std::shared_ptr<ParamCopier*> mAlive;
};

/** Registers "param_copier". */
void RegisterParamCopierActions(DeclarativeUI::ActionFactory& factory);
} // namespace Quilvane::JuceQuilvaneLib
