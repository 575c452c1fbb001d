#include "widgets/modulation/ModulationMatrixParamController.h"

#include "CException.h"
#include "CLog.h"

#include <cmath>

namespace Quilvane::JuceQuilvaneLib
{
namespace
{
/** The half-open id range [mBegin, mEnd) that one declared role covers. */
struct IdRange
{
    std::size_t mRole;
    std::uint64_t mBegin;
    std::uint64_t mEnd;
};

constexpr std::size_t kCellBlocks[] = {
    ModulationMatrixParamController::kFirstAmount, ModulationMatrixParamController::kFirstActivated,
    ModulationMatrixParamController::kFirstCurve, ModulationMatrixParamController::kFirstMinRange,
    ModulationMatrixParamController::kFirstMaxRange};
} // namespace

const std::vector<std::string>& ModulationMatrixParamController::RoleNames()
{
    static const std::vector<std::string> kNames = {
        "first-amount",    "first-activated", "first-curve",    "first-source-activated",   "first-min-range",
        "first-max-range", "dest-names",      "preset-loading", "__internal-param-getter__"};
    return kNames;
}

std::vector<std::string> ModulationMatrixParamController::AllRoles(const std::vector<std::string>& moreRoles)
{
    std::vector<std::string> roles = RoleNames();
    roles.insert(roles.end(), moreRoles.begin(), moreRoles.end());
    return roles;
}

ModulationMatrixParamController::ModulationMatrixParamController(
    DeclarativeUI::IParameterControllerGenerator* generator, DeclarativeUI::SmartComponent* owner,
    const DeclarativeUI::ParametersAttributes& declared, const std::vector<std::string>& moreRoles,
    std::uint32_t nbDest, std::uint32_t nbSrc)
    : IViewControlledWithParamList(generator, declared, AllRoles(moreRoles), owner), mNbDest(nbDest), mNbSrc(nbSrc),
      mGenerator(generator)
{
}

ModulationMatrixParamController::~ModulationMatrixParamController() = default;

int MatrixCellId(int first, std::uint32_t src, std::uint32_t dest, std::uint32_t nbSrc, std::uint32_t nbDest,
                 const char* owner)
{
    if (first == -1)
        return -1;
    if (src >= nbSrc)
    {
        CLog::LogParts("param", CLog::kError, owner, ": out of range src index.");
        return -1;
    }
    if (dest >= nbDest)
    {
        CLog::LogParts("param", CLog::kError, owner, ": out of range dest index.");
        return -1;
    }
    return static_cast<int>(static_cast<unsigned>(first) + src + nbSrc * dest);
}

int ModulationMatrixParamController::GetCellParamId(std::size_t role, std::uint32_t src, std::uint32_t dest) const
{
    return MatrixCellId(GetRoleParamId(role), src, dest, mNbSrc, mNbDest, "ModulationMatrixParamController");
}

DeclarativeUI::IParameterController* ModulationMatrixParamController::PointAt(int paramId)
{
    if (paramId == -1)
        return nullptr;
    if (GetParamIdFromIdx(kCellAccess) != static_cast<unsigned>(paramId))
        SetParamId(kCellAccess, static_cast<unsigned>(paramId), true);
    return GetParamController(kCellAccess);
}

float ModulationMatrixParamController::ReadCell(int paramId, float fallback)
{
    const DeclarativeUI::IParameterController* cell = PointAt(paramId);
    if (cell == nullptr)
        return fallback;
    const float value = cell->GetNormalizedValue();
    return std::isnan(value) ? fallback : value;
}

bool ModulationMatrixParamController::WriteCell(int paramId, float normalizedValue)
{
    DeclarativeUI::IParameterController* cell = PointAt(paramId);
    if (cell == nullptr)
        return false;
    cell->BeginEdit();
    cell->PerformEdit(normalizedValue);
    cell->EndEdit();
    return true;
}

void ModulationMatrixParamController::CheckCellBlocks(const std::string& context)
{
    const std::uint64_t cells = static_cast<std::uint64_t>(mNbSrc) * mNbDest;
    std::vector<IdRange> ranges;
    for (std::size_t role = 0; role < kCellAccess; ++role)
    {
        const int id = GetRoleParamId(role);
        if (id == -1)
            continue;
        const auto first = static_cast<std::uint64_t>(static_cast<unsigned>(id));
        bool block = false;
        for (std::size_t cellRole : kCellBlocks)
            block = block || cellRole == role;
        const std::uint64_t size = block ? cells : (role == kFirstSourceActivated ? mNbSrc : 1);
        if (size == 0)
            continue;
        ranges.push_back({role, first, first + size});
        if (!block)
            continue;
        const auto last = static_cast<unsigned>(first + size - 1);
        const bool known = last >= first && mGenerator != nullptr &&
                           mGenerator->CreateParameterController(static_cast<unsigned>(first), 0, nullptr) &&
                           mGenerator->CreateParameterController(last, 0, nullptr);
        if (!known)
            QUILVANE_THROW(context + ": the " + std::to_string(size) + " parameters of \"" + RoleNames()[role] +
                           "\" from id " + std::to_string(first) + " are not all parameters of the model");
    }
    for (std::size_t i = 0; i < ranges.size(); ++i)
        for (std::size_t j = i + 1; j < ranges.size(); ++j)
            if (ranges[i].mBegin < ranges[j].mEnd && ranges[j].mBegin < ranges[i].mEnd)
                QUILVANE_THROW(context + ": the parameters of \"" + RoleNames()[ranges[i].mRole] + "\" and \"" +
                               RoleNames()[ranges[j].mRole] + "\" overlap: a matrix of " + std::to_string(mNbSrc) +
                               " sources by " + std::to_string(mNbDest) + " destinations needs blocks of " +
                               std::to_string(cells) + " consecutive parameters");
}

void ModulationMatrixParamController::UpdateViewFromModel(int index)
{
    if (index != static_cast<int>(kPresetLoading) || GetRoleParamId(kPresetLoading) == -1)
        return;
    // A value that does not compare (NaN) counts as not loading.
    PresetLoadingChanged(GetRoleValue(kPresetLoading) > 0.5f);
}
} // namespace Quilvane::JuceQuilvaneLib
