#include "DeclarativeUI/IViewControlled.h"

#include "NumberText.h"
#include "DeclarativeUI/ParameterNodes.h"
#include "DeclarativeUI/SmartComponent.h"
#include "DeclarativeUI/Tooltip.h"

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
IViewControlled::IViewControlled(IParameterControllerGenerator* generator, const std::vector<unsigned>& paramIds,
                                 SmartComponent* owner, int flags)
    : mGenerator(generator), mOwner(owner), mFlags(flags)
{
    mEntries.reserve(paramIds.size());
    for (const unsigned id : paramIds)
    {
        // The controller's context is the binding it serves.
        Entry entry{id, generator != nullptr ? generator->CreateParameterController(id, flags, this) : nullptr};
        mEntries.push_back(std::move(entry));
    }
    // The callbacks go in once every entry is in place: the vector no longer moves.
    for (std::size_t index = 0; index < mEntries.size(); ++index)
        if (mEntries[index].mController != nullptr)
            mEntries[index].mController->SetChangeCallback(
                [this, index] { UpdateViewFromModel(static_cast<int>(index)); });
}

IViewControlled::~IViewControlled()
{
    // The derived view is gone already: no change may reach it from here on.
    for (Entry& entry : mEntries)
        if (entry.mController != nullptr)
            entry.mController->SetChangeCallback(nullptr);
}

void IViewControlled::InitParameterControllers(const std::vector<unsigned>& paramIds)
{
    mEntries.reserve(mEntries.size() + paramIds.size());
    for (const unsigned id : paramIds)
    {
        const std::size_t index = mEntries.size();
        Entry entry{id, mGenerator != nullptr ? mGenerator->CreateParameterController(id, mFlags, this) : nullptr};
        if (entry.mController != nullptr)
            entry.mController->SetChangeCallback([this, index] { UpdateViewFromModel(static_cast<int>(index)); });
        mEntries.push_back(std::move(entry));
    }
}

unsigned IViewControlled::GetParamIdFromIdx(std::size_t index) const
{
    return index < mEntries.size() ? mEntries[index].mParamId : kInvalidParamId;
}

int IViewControlled::GetParamIdxFromId(unsigned paramId) const
{
    for (std::size_t index = 0; index < mEntries.size(); ++index)
        if (mEntries[index].mParamId == paramId)
            return static_cast<int>(index);
    return -1;
}

IParameterController* IViewControlled::GetParamController(std::size_t index) const
{
    return index < mEntries.size() ? mEntries[index].mController.get() : nullptr;
}

IParameterController* IViewControlled::GetParamControllerById(unsigned paramId) const
{
    const int index = GetParamIdxFromId(paramId);
    return index < 0 ? nullptr : GetParamController(static_cast<std::size_t>(index));
}

bool IViewControlled::SetParamId(std::size_t index, unsigned paramId, bool notify)
{
    if (index >= mEntries.size())
        return false;
    Entry& entry = mEntries[index];
    if (entry.mParamId != paramId || entry.mController == nullptr)
    {
        if (entry.mController != nullptr)
            entry.mController->SetChangeCallback(nullptr);
        entry.mParamId = paramId;
        entry.mController =
            mGenerator != nullptr ? mGenerator->CreateParameterController(paramId, mFlags, this) : nullptr;
        if (entry.mController != nullptr)
            entry.mController->SetChangeCallback([this, index] { UpdateViewFromModel(static_cast<int>(index)); });
    }
    if (notify)
    {
        UpdateMapping(index, static_cast<int>(paramId));
        UpdateViewFromModel(static_cast<int>(index));
    }
    return true;
}

bool IViewControlled::SetMacroParamId(unsigned paramId)
{
    mMacroController = mGenerator != nullptr ? mGenerator->CreateParameterController(paramId, mFlags, this) : nullptr;
    return mMacroController != nullptr;
}

bool IViewControlled::SetParamValue(std::size_t index, float normalizedValue)
{
    IParameterController* controller = GetParamController(index);
    if (controller == nullptr)
        return false;
    controller->SetNormalizedValue(normalizedValue);
    return true;
}

IParameterController* IViewControlled::GetCurrentController() const
{
    const std::size_t index = mCurrentEntry >= 0 ? static_cast<std::size_t>(mCurrentEntry) : 0;
    return GetParamController(index);
}

int IViewControlled::GetCurrentParamId() const
{
    if (mEntries.empty())
        return -1;
    const std::size_t index = mCurrentEntry >= 0 && static_cast<std::size_t>(mCurrentEntry) < mEntries.size()
                                  ? static_cast<std::size_t>(mCurrentEntry)
                                  : 0;
    return static_cast<int>(mEntries[index].mParamId);
}

std::string IViewControlled::GetTitleText() const
{
    if (!mTooltipName.empty())
        return mTooltipName;
    const IParameterController* controller = GetCurrentController();
    return controller != nullptr ? controller->GetName() : std::string();
}

std::string IViewControlled::GetKeyText() const
{
    const IParameterController* controller = GetCurrentController();
    return controller != nullptr ? controller->GetKeyText() : std::string();
}

void IViewControlled::FillTooltipEntries(std::vector<TooltipEntry>& entries)
{
    entries.clear();
    const IParameterController* controller = GetCurrentController();
    if (controller == nullptr)
        return;
    TooltipEntry entry;
    entry.mParamId = static_cast<int>(controller->GetParamId());
    entry.mTitle = GetTitleText();
    entry.mText = controller->GetValueText();
    entry.mColour = mTooltipColour;
    entry.mValueNumber = Quilvane::FormatFixed(controller->GetNormalizedValue());
    entry.mParamKey = controller->GetKeyText();
    entries.push_back(std::move(entry));
}

void IViewControlled::FillDescriptionEntries(std::vector<TooltipEntry>& entries)
{
    entries.clear();
    const IParameterController* controller = GetCurrentController();
    TooltipEntry entry;
    entry.mTitle = GetTitleText();
    entry.mText = controller != nullptr ? controller->GetDescription() : std::string();
    entries.push_back(std::move(entry));
}

void IViewControlled::RegisterWithParamListener(SmartComponent* component, IViewControlled* control,
                                                ISmartComponentListener* paramTooltipManager,
                                                const ParametersAttributes& declaration)
{
    auto* manager = dynamic_cast<ParamTooltipManager*>(paramTooltipManager);
    if (manager == nullptr || component == nullptr || control == nullptr || !declaration.mTooltip)
        return;
    if (declaration.mTooltipPopup != 2)
        control->SetTooltipPanelFlag(declaration.mTooltipPopup != 0);
    control->SetTooltipDescriptionFlag(declaration.mTooltipDescription);
    manager->Register(component, control);
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
