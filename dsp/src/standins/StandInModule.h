#pragma once
// Stand-ins for engine modules that are not written yet. They give the
// processor's module tree its final shape (parameter counts, names and
// per-voice clones) so that every parameter id exists, is named and keeps
// its place when the real module replaces the stand-in. They keep parameter
// values and render silence.

#include "framework/ModuleCloner.h"
#include "framework/ModuleContainer.h"
#include "framework/UnitModule.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace Quilvane
{
namespace Processor
{
/** `count` parameter names "Param0" to "Param<count-1>", except where a known
    name is given for an index. */
std::vector<std::string> StandInParameterNames(std::uint32_t count,
                                               std::initializer_list<std::pair<std::uint32_t, const char*>> known = {});

/** The 14 parameters every tempo-driven generator (LFO, random source,
    function envelope, arpeggiator clock) starts with. */
std::vector<std::string> GeneratorParameterNames();

/** Writes zeros into every output channel of the context's block. */
void WriteSilence(const dsp::ProcessContext& context);

/** A stand-in leaf module: it keeps its parameters and renders silence. */
class StandInModule : public dsp::UnitModule
{
public:
    /** One continuous parameter per name. */
    StandInModule(std::string moduleName, std::uint32_t inputCount, std::uint32_t outputCount,
                  const std::vector<std::string>& parameterNames);
    /** Takes over ready parameters. */
    StandInModule(std::string moduleName, std::uint32_t inputCount, std::uint32_t outputCount,
                  std::vector<dsp::ModuleParam>&& parameters);

    void PrepareImpl(std::uint32_t maxFrames, float sampleRate) override;
    void ResetImpl(bool hard) override;
    bool ControlPass(const dsp::ProcessContext& context) override;
    bool AudioPass(const dsp::ProcessContext& context) override;
};

/** A stand-in container: its children and own parameters keep their values;
    it renders silence. */
template <class... Children>
class StandInContainer : public dsp::ModuleContainer<Children...>
{
public:
    using dsp::ModuleContainer<Children...>::ModuleContainer;

    void PrepareImpl(std::uint32_t, float) override {}
    void ResetImpl(bool) override {}
    bool ControlPass(const dsp::ProcessContext&) override { return true; }
    bool AudioPass(const dsp::ProcessContext& context) override
    {
        WriteSilence(context);
        return true;
    }
};

} // namespace Processor
} // namespace Quilvane

/** Declares, in a stand-in's header, that a stand-in container composition
    (fully qualified child types) is instantiated in one source file only... */
#define QUILVANE_EXTERN_STANDIN_CONTAINER(...)                                                  \
    extern template class ::Quilvane::dsp::ModuleContainer<__VA_ARGS__>;                        \
    extern template class ::Quilvane::Processor::StandInContainer<__VA_ARGS__>
/** ...which instantiates it with this, at global scope. */
#define QUILVANE_INSTANTIATE_STANDIN_CONTAINER(...)                                             \
    template class ::Quilvane::dsp::ModuleContainer<__VA_ARGS__>;                               \
    template class ::Quilvane::Processor::StandInContainer<__VA_ARGS__>

namespace Quilvane
{
namespace Processor
{
/** A stand-in container of one leaf (a module built around one generator). */
using StandInSingleLeafContainer = StandInContainer<StandInModule>;
/** A stand-in container of two leaves. */
using StandInTwoLeafContainer = StandInContainer<StandInModule, StandInModule>;

/** Sixteen per-voice stand-in leaves that always run per voice. */
using StandInVoiceCloner = engine::ModuleCloner<StandInModule, 16, engine::ClonerMode::kPerVoice>;
/** Sixteen per-voice stand-in leaves that may run once for all voices
    (modulation sources). */
using StandInSourceCloner = engine::ModuleCloner<StandInModule, 16, engine::ClonerMode::kPerVoiceOrShared>;
} // namespace Processor

namespace engine
{
extern template class ModuleCloner<Processor::StandInModule, 16, ClonerMode::kPerVoice>;
extern template class ModuleCloner<Processor::StandInModule, 16, ClonerMode::kPerVoiceOrShared>;
} // namespace engine
} // namespace Quilvane

QUILVANE_EXTERN_STANDIN_CONTAINER(::Quilvane::Processor::StandInModule);
QUILVANE_EXTERN_STANDIN_CONTAINER(::Quilvane::Processor::StandInModule, ::Quilvane::Processor::StandInModule);
