#include "modsources/GranularPhaseHelper.h"

namespace Quilvane::dsp
{
namespace
{
/** MappingTools' exponential mapping, y = (e^(k x) - 1) / (e^k - 1). */
constexpr std::uint32_t kPhaseHelperExponentialMapping = 4;
} // namespace

GranularPhaseHelper::GranularPhaseHelper() : IGenerator("GranularPhaseHelper", 1, 0, std::vector<std::string>{})
{
    SetTableParams(GrainSyncedRates(), {});
    SetParameterValue(kMode, 1.0f);
    rateModulationMode = kPerBlock;
    rateModulationInput = 0;
    SetParamMapping(kRateUnSynced, kPhaseHelperExponentialMapping, false, 0.05f, 250.0f, 6.0f, 0.5f);
    SetParameterValue(kRateUnSynced, 25.0f);
    // Between steps: truncated to index 0 (2 whole notes) until set again.
    SetParameterValue(kRateSynced, 0.125f);
}

bool GranularPhaseHelper::Generate(const ProcessContext&)
{
    return true;
}

const std::vector<float>& GranularPhaseHelper::GrainSyncedRates()
{
    static const std::vector<float> table = {2.0f,    1.0f,     0.5f,      0.25f,      0.125f,
                                             0.0625f, 0.03125f, 0.015625f, 0.0078125f, 0.00390625f};
    return table;
}
} // namespace Quilvane::dsp
