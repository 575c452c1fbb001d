#include "actions/GroupActions.h"

#include "DeclarativeUI/ActionFactory.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "Utils/SShared.h"

#include "CException.h"

#include <algorithm>

namespace Quilvane::JuceQuilvaneLib
{
namespace ui = DeclarativeUI;

GroupedParams::GroupedParams(const std::string& name, ui::SShared& shared, const std::vector<unsigned>& ids,
                             std::size_t blockSize)
    : IViewControlled(shared.mParamGenerator, ids, nullptr, 0), ISmartComponentListener(name), mBlockSize(blockSize)
{
}

std::vector<std::vector<unsigned>> GroupedParams::ReadGroups(const Node* element, const std::string& name,
                                                             ui::SShared& shared, std::size_t minimum, bool anySize)
{
    std::vector<std::vector<unsigned>> groups;
    for (const Node* group = element->first_node("group"); group != nullptr; group = group->next_sibling("group"))
    {
        groups.push_back(ui::AddMultipleParameterNodes(group, "param", shared));
        if (groups.back().empty() || (!anySize && groups.back().size() != groups.front().size()))
            QUILVANE_THROW(ActionSupport::TagOf(element) + " " + name + ": group " + std::to_string(groups.size()) +
                           " has " + std::to_string(groups.back().size()) + " parameters instead of " +
                           std::to_string(groups.front().size()));
    }
    if (groups.size() < minimum)
        QUILVANE_THROW(ActionSupport::TagOf(element) + " " + name + ": needs " + std::to_string(minimum) + " groups");
    return groups;
}

void GroupedParams::Write(std::size_t index, float value)
{
    ui::IParameterController* controller = GetParamController(index);
    if (controller == nullptr || controller->GetNormalizedValue() == value)
        return;
    mWriting = true;
    controller->SetNormalizedValue(value);
    mWriting = false;
}

// ---------------------------------------------------------------- dispatcher
// Entries: the source block, then per group its selector and its block.

GroupDispatcher::GroupDispatcher(const std::string& name, ui::SShared& shared, const std::vector<unsigned>& ids,
                                 std::size_t blockSize, std::size_t groups)
    : GroupedParams(name, shared, ids, blockSize), mGroups(groups)
{
    RegisterSlot("DispatchAll", ui::e_void_void,
                 ui::SlotFunction<void()>(mAlive.Guard([](GroupDispatcher& self) { self.DispatchAll(); })));
}

ui::ISmartComponentListener* GroupDispatcher::Create(const Node* element, const std::string& name, ui::SShared& shared)
{
    std::vector<unsigned> ids = ActionSupport::RequiredParams(element, name, shared);
    const std::size_t blockSize = ids.size();
    const auto groups = ReadGroups(element, name, shared, 1);
    if (groups.front().size() != blockSize)
        QUILVANE_THROW("group_dispatcher " + name + ": groups have " + std::to_string(groups.front().size()) +
                       " parameters, the source " + std::to_string(blockSize));
    const Node* group = element->first_node("group");
    for (const auto& block : groups)
    {
        ids.push_back(ActionSupport::NamedParam(group, "selector", name, shared));
        ids.insert(ids.end(), block.begin(), block.end());
        group = group->next_sibling("group");
    }
    return new GroupDispatcher(name, shared, ids, blockSize, groups.size());
}

bool GroupDispatcher::IsSelected(std::size_t group) const
{
    const ui::IParameterController* selector = GetParamController(mBlockSize + group * (mBlockSize + 1));
    return selector != nullptr && selector->GetNormalizedValue() >= 0.5f;
}

void GroupDispatcher::Dispatch(std::size_t entry)
{
    const ui::IParameterController* source = GetParamController(entry);
    if (source == nullptr)
        return;
    const float value = source->GetNormalizedValue();
    for (std::size_t g = 0; g < mGroups; ++g)
        if (IsSelected(g))
            Write(mBlockSize + g * (mBlockSize + 1) + 1 + entry, value);
}

void GroupDispatcher::UpdateViewFromModel(int index)
{
    if (!mWriting && index >= 0 && static_cast<std::size_t>(index) < mBlockSize)
        Dispatch(static_cast<std::size_t>(index));
}

void GroupDispatcher::DispatchAll()
{
    for (std::size_t k = 0; k < mBlockSize; ++k)
        Dispatch(k);
}

// ---------------------------------------------------------------- linked groups

ViewLinkedGroup::ViewLinkedGroup(const std::string& name, ui::SShared& shared, const std::vector<unsigned>& ids,
                                 std::size_t blockSize, bool active)
    : GroupedParams(name, shared, ids, blockSize), mActive(active)
{
    RegisterSlot(
        "SetActive", ui::e_void_int,
        ui::SlotFunction<void(int)>(mAlive.Guard([](ViewLinkedGroup& self, int on) { self.SetActive(on != 0); })));
}

ui::ISmartComponentListener* ViewLinkedGroup::Create(const Node* element, const std::string& name, ui::SShared& shared)
{
    const auto groups = ReadGroups(element, name, shared, 2);
    std::vector<unsigned> ids;
    for (const auto& block : groups)
        ids.insert(ids.end(), block.begin(), block.end());
    return new ViewLinkedGroup(name, shared, ids, groups.front().size(),
                               ActionSupport::Bool(element, "active", shared, true));
}

void ViewLinkedGroup::UpdateViewFromModel(int index)
{
    if (mWriting || !mActive || index < 0 || mBlockSize == 0)
        return;
    const auto entry = static_cast<std::size_t>(index);
    const ui::IParameterController* changed = GetParamController(entry);
    if (changed == nullptr)
        return;
    const float value = changed->GetNormalizedValue();
    for (std::size_t other = entry % mBlockSize; other < GetParamCount(); other += mBlockSize)
        if (other != entry)
            Write(other, value);
}

void ViewLinkedGroup::SetActive(bool active)
{
    if (active == mActive)
        return;
    mActive = active;
    if (!mActive)
        return;
    for (std::size_t k = 0; k < mBlockSize; ++k)
        if (const ui::IParameterController* first = GetParamController(k))
        {
            const float value = first->GetNormalizedValue();
            for (std::size_t other = k + mBlockSize; other < GetParamCount(); other += mBlockSize)
                Write(other, value);
        }
}

// ---------------------------------------------------------------- auto zoom

MultiEnvAutoZoom::MultiEnvAutoZoom(const std::string& name, ui::SShared& shared, const std::vector<unsigned>& ids,
                                   std::vector<std::size_t> sizes)
    : GroupedParams(name, shared, ids, 0), mSizes(std::move(sizes))
{
    RegisterSignal("AutoZoom", ui::e_void_double, &mAutoZoom);
    RegisterSlot("Update", ui::e_void_void, ui::SlotFunction<void()>(mAlive.Guard([](MultiEnvAutoZoom& self) {
                     self.mLastSent = -1.0;
                     self.Update();
                 })));
}

ui::ISmartComponentListener* MultiEnvAutoZoom::Create(const Node* element, const std::string& name, ui::SShared& shared)
{
    const auto groups = ReadGroups(element, name, shared, 1, true);
    std::vector<unsigned> ids;
    std::vector<std::size_t> sizes;
    for (const auto& block : groups)
    {
        ids.insert(ids.end(), block.begin(), block.end());
        sizes.push_back(block.size());
    }
    return new MultiEnvAutoZoom(name, shared, ids, std::move(sizes));
}

double MultiEnvAutoZoom::GetExtent() const
{
    double extent = 0.0;
    std::size_t entry = 0;
    for (const std::size_t size : mSizes)
    {
        double sum = 0.0;
        for (std::size_t i = 0; i < size; ++i, ++entry)
            if (const ui::IParameterController* controller = GetParamController(entry))
                sum += controller->GetNormalizedValue();
        extent = std::max(extent, sum / static_cast<double>(size));
    }
    return std::clamp(extent, 0.0, 1.0);
}

void MultiEnvAutoZoom::Update()
{
    const double extent = GetExtent();
    if (extent == mLastSent)
        return;
    mLastSent = extent;
    mAutoZoom(extent);
}

void MultiEnvAutoZoom::UpdateViewFromModel(int /*index*/)
{
    Update();
}

void RegisterGroupActions(ui::ActionFactory& factory)
{
    factory.RegisterShared("multienvautozoom", &MultiEnvAutoZoom::Create);
    factory.RegisterShared("group_dispatcher", &GroupDispatcher::Create);
    factory.RegisterShared("view_linked_group", &ViewLinkedGroup::Create);
}
} // namespace Quilvane::JuceQuilvaneLib
