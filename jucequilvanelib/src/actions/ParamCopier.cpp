#include "actions/ParamCopier.h"

#include "DeclarativeUI/ActionFactory.h"
#include "DeclarativeUI/BuilderServices.h"
#include "DeclarativeUI/IUndoSystem.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/UIBuilder.h"
#include "Utils/SShared.h"

#include "CException.h"
#include "CLog.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace Quilvane::JuceQuilvaneLib
{
namespace ui = DeclarativeUI;

ParamCopier::ParamCopier(const std::string& name, ui::IParameterControllerGenerator* generator,
                         const std::vector<unsigned>& paramIds, int selectors, int blockSize, bool isData,
                         bool copyAsReset, bool pasteInSelected, bool notEmpty)
    : IViewControlled(generator, paramIds, nullptr, 0), ISmartComponentListener(name), mSelectorsCount(selectors),
      mBlockSize(blockSize), mIsData(isData), mCopyAsReset(copyAsReset), mPasteInSelected(pasteInSelected),
      mNotEmpty(notEmpty), mParamIds(paramIds), mAlive(std::make_shared<ParamCopier*>(this))
{
    RegisterSignal("CopySignal", ui::e_void_int, &mCopySignal);
    RegisterSignal("PasteSignal", ui::e_void_int, &mPasteSignal);
    RegisterSignal("CopySignalVoid", ui::e_void_void, &mCopySignalVoid);
    RegisterSignal("PasteSignalVoid", ui::e_void_void, &mPasteSignalVoid);
    std::weak_ptr<ParamCopier*> alive = mAlive;
    const auto call = [alive](auto function) {
        return [alive, function](auto... args) {
            if (const auto self = alive.lock())
                function(**self, args...);
        };
    };
    RegisterSlot("Copy", ui::e_void_void,
                 ui::SlotFunction<void()>(call([](ParamCopier& self) { self.CopySelected(self.mCopyAsReset); })));
    RegisterSlot("CopyAsReset", ui::e_void_void,
                 ui::SlotFunction<void()>(call([](ParamCopier& self) { self.CopySelected(true); })));
    RegisterSlot("Paste", ui::e_void_void, ui::SlotFunction<void()>(call([](ParamCopier& self) { self.Paste(); })));
    RegisterSlot("PasteFirst", ui::e_void_void, ui::SlotFunction<void()>(call([](ParamCopier& self) {
                     if (self.mUndo != nullptr)
                         self.mUndo->BeginTransaction(self.TransactionName(), true);
                     self.Paste();
                 })));
    RegisterSlot("PasteLast", ui::e_void_void, ui::SlotFunction<void()>(call([](ParamCopier& self) {
                     self.Paste();
                     if (self.mUndo != nullptr)
                         self.mUndo->EndTransaction(false);
                 })));
    RegisterSlot("CopyAtIndex", ui::e_void_int, ui::SlotFunction<void(int)>(call([](ParamCopier& self, int block) {
                     self.mCopiedCount = 0;
                     self.CopyAtIndex(block, self.mCopyAsReset, true);
                 })));
    RegisterSlot("CopyAtIndexAsReset", ui::e_void_int,
                 ui::SlotFunction<void(int)>(call([](ParamCopier& self, int block) {
                     self.mCopiedCount = 0;
                     self.CopyAtIndex(block, true, true);
                 })));
    RegisterSlot("PasteAtIndex", ui::e_void_int, ui::SlotFunction<void(int)>(call([](ParamCopier& self, int block) {
                     self.PasteAtIndex(block, true);
                 })));

    const auto entries = static_cast<std::size_t>(std::max(0, mSelectorsCount) * std::max(0, mBlockSize));
    if (!mIsData)
        mValues.assign(entries, 0.0f);
    else
        for (std::size_t i = 0; i < entries; ++i)
            mDataSlots.push_back({std::make_unique<std::array<std::uint8_t, kDataSlotBytes>>(), 0});
    for (DataSlot& slot : mDataSlots)
        slot.mBytes->fill(0);
}

ParamCopier::~ParamCopier() = default;

ui::ISmartComponentListener* ParamCopier::Create(const Node* element, const std::string& name, ui::SShared& shared)
{
    const ui::ParametersAttributes declared = ui::AddMultipleParameterNodes(element, name, shared, "param");
    std::vector<int> ids = declared.mParamIds;
    if (!declared.mParamName.empty())
        ids.insert(ids.begin(), declared.mMainParamId);
    const auto integer = [element](const char* attribute) {
        const auto* found = element->first_attribute(attribute);
        return found != nullptr ? std::atoi(found->value()) : 0;
    };
    const int selectors = integer("selectors_count");
    const int jump = integer("jump");
    if (selectors < 0 || static_cast<long long>(ids.size()) != static_cast<long long>(selectors) + 3)
        throw CException("[ParamCopier] invalid number of parameters :" + std::to_string(ids.size()), "Create",
                         __LINE__);
    const auto n = static_cast<std::size_t>(selectors);
    const auto first = static_cast<unsigned>(ids[n]);
    const auto last = static_cast<unsigned>(ids[n + 1]);
    const int blockSize = last >= first ? static_cast<int>(last - first + 1) : 0;
    std::vector<unsigned> list;
    for (std::size_t u = 0; u < n; ++u)
        list.push_back(static_cast<unsigned>(ids[u]));
    for (std::size_t u = 0; u < n; ++u)
        for (int j = 0; j < blockSize; ++j)
            list.push_back(first + static_cast<unsigned>(u) * static_cast<unsigned>(blockSize + jump) +
                           static_cast<unsigned>(j));
    list.push_back(static_cast<unsigned>(ids[n + 2]));
    auto copier = std::make_unique<ParamCopier>(name, shared.mParamGenerator, list, selectors, blockSize,
                                                integer("is_data") == 1, integer("reset") == 1,
                                                integer("paste-in-selected") == 1, integer("not-empty") == 1);
    if (const auto* transaction = element->first_attribute("transaction_name"))
        copier->mTransactionName = transaction->value();
    if (auto* builder = dynamic_cast<ui::UIBuilder*>(shared.mParamGenerator))
        if (builder->GetPresetManager() != nullptr)
            copier->mUndo = builder->GetPresetManager()->GetUndoSystem();
    return copier.release();
}

bool ParamCopier::IsSelector(int block, bool forCopy) const
{
    const ui::IParameterController* selector = GetParamController(static_cast<std::size_t>(block));
    if (selector == nullptr)
        return false;
    return forCopy ? selector->GetNormalizedValue() == 1.0f : selector->GetNormalizedValue() != 0.0f;
}

void ParamCopier::CopySelected(bool asReset)
{
    mCopiedCount = 0;
    for (int u = 0; u < mSelectorsCount; ++u)
        if (IsSelector(u, true))
            CopyAtIndex(u, asReset, false);
    mCopySignalVoid();
}

void ParamCopier::CopyAtIndex(int block, bool asReset, bool emit)
{
    // A block number from outside must not reach other parameters than its block's.
    if (block < 0 || block >= mSelectorsCount)
    {
        CLog::LogParts("parameters", CLog::kError, "ParamCopier ", mName, ": no block ", block);
        return;
    }
    const std::size_t capacity = mIsData ? mDataSlots.size() : mValues.size();
    for (int j = 0; j < mBlockSize; ++j)
    {
        if (static_cast<std::size_t>(mCopiedCount) >= capacity)
            return;
        const auto index = static_cast<std::size_t>(block * mBlockSize + mSelectorsCount + j);
        const ui::IParameterController* controller = GetParamController(index);
        if (controller == nullptr)
            return;
        if (mIsData)
        {
            if (!controller->HoldsData())
                return;
            const std::vector<std::uint8_t> data = controller->GetData();
            if (data.size() > kMaxDataBytes)
            {
                CLog::LogParts("parameters", CLog::kError, __FILE__, ":", __LINE__, " [CopyAtIndex] ",
                               "[Param Copier] : param data is bigger than max allowed : ", data.size());
                return;
            }
            DataSlot& slot = mDataSlots[static_cast<std::size_t>(mCopiedCount)];
            std::copy(data.begin(), data.end(), slot.mBytes->begin());
            slot.mLength = static_cast<int>(data.size());
        }
        else
        {
            if (controller->HoldsData())
                return;
            mValues[static_cast<std::size_t>(mCopiedCount)] = asReset && controller->IsResetAllowed()
                                                                  ? controller->GetDefaultNormalizedValue()
                                                                  : controller->GetNormalizedValue();
        }
        ++mCopiedCount;
    }
    mCopySignal(block);
    if (emit)
        mCopySignalVoid();
}

void ParamCopier::PasteAtIndex(int destination, bool emit)
{
    if (mSelectorsCount > 0 && mBlockSize > 0)
    {
        const int copied = mCopiedCount / mBlockSize;
        for (int i = 0; i < mSelectorsCount; ++i)
        {
            int source = 0;
            if (mPasteInSelected)
            {
                if (!IsSelector(i, false))
                    continue;
            }
            else
            {
                if (i < destination)
                    continue;
                if (i >= destination + copied)
                    break;
                source = i - destination;
            }
            for (int j = 0; j < mBlockSize; ++j)
            {
                ui::IParameterController* target =
                    GetParamController(static_cast<std::size_t>(mSelectorsCount + mBlockSize * i + j));
                const auto entry = static_cast<std::size_t>(source * mBlockSize + j);
                if (target == nullptr)
                    continue;
                if (mIsData)
                {
                    const DataSlot& slot = mDataSlots[entry];
                    target->SetData(std::string(reinterpret_cast<const char*>(slot.mBytes->data()),
                                                static_cast<std::size_t>(slot.mLength)),
                                    true);
                }
                else
                {
                    target->SetNormalizedValue(mValues[entry]);
                }
            }
            mPasteSignal(i);
        }
    }
    if (emit)
        mPasteSignalVoid();
}

int ParamCopier::Destination() const
{
    const ui::IParameterController* destination = GetParamController(mParamIds.size() - 1);
    const int step = destination != nullptr ? destination->GetDiscreteIndex() : 0;
    return step + (mNotEmpty ? 1 : 0) - 1;
}

void ParamCopier::Paste()
{
    if (mBlockSize <= 0 || mCopiedCount < mBlockSize)
        return;
    PasteAtIndex(Destination(), false);
    mPasteSignalVoid();
}

std::string ParamCopier::TransactionName() const
{
    if (mTransactionName.empty())
        return mName;
    std::string name = mTransactionName;
    if (const std::size_t at = name.find('@'); at != std::string::npos)
        name.replace(at, 1, std::to_string(Destination() + 1));
    return name;
}

void RegisterParamCopierActions(ui::ActionFactory& factory)
{
    factory.RegisterShared("param_copier", &ParamCopier::Create);
}
} // namespace Quilvane::JuceQuilvaneLib
