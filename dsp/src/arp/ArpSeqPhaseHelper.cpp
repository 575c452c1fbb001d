#include "arp/ArpSeqPhaseHelper.h"

#include <string>
#include <vector>

namespace Quilvane::engine
{
ArpSeqPhaseHelper::ArpSeqPhaseHelper() : dsp::IGenerator(std::string(), 0, 0, std::vector<std::string>{})
{
}

bool ArpSeqPhaseHelper::Generate(const dsp::ProcessContext&)
{
    return true;
}
} // namespace Quilvane::engine
