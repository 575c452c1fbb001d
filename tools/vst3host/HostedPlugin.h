#pragma once

// A plug-in instance made through the toolkit's VST3 hosting, as the
// host's commands and its editor benchmark load one.

#include "HostCommands.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <memory>
#include <string>
#include <vector>

namespace Quilvane {
namespace Vst3Host {

// The absolute bundle folder, without a trailing slash.
juce::File BundleFolder (const std::string& bundle);

// The bundle's module (Contents/x86_64-linux/<bundle name>.so).
std::string ModuleFile (const std::string& bundle);

struct HostedPlugin
{
    juce::VST3PluginFormat format;
    std::unique_ptr<juce::AudioPluginInstance> instance;

    // The bundle's first class, prepared for the given settings; throws
    // when the bundle holds none or it cannot be made. The class is found by
    // the toolkit's scan of the bundle, made once per run and module, or,
    // with ORVELLA_VST3HOST_SCAN_CACHE naming a folder, in the description an
    // earlier scan of the same module left there (see ScanFirstClass).
    HostedPlugin (const std::string& bundle, double sampleRate, int blockSize);

    // An instance made at the settings of the first of `segments`, for a
    // run through them all; it must have an audio output.
    HostedPlugin (const std::string& bundle, const std::vector<AutomateSegment>& segments);

    ~HostedPlugin ();

    // The parameter with the host parameter id `id`; throws when none has it.
    juce::AudioProcessorParameter* FindParameter (const std::string& id) const;

    // Lets the processor see queued parameter changes in one short block,
    // then runs the host's message loop until every message posted so far
    // (the toolkit's deliveries to the plug-in's controller among them) has
    // been dispatched.
    void Settle (double sampleRate, int blockSize);
};

// Runs the host's message loop until every message posted before the call
// has been dispatched (at most `timeoutMs` on the Patience clock); false
// when the time ran out.
bool DispatchPostedMessages (int timeoutMs);

// Prints the "params" count and one "param" line per parameter.
void PrintParameters (const juce::AudioPluginInstance& instance);

} // namespace Vst3Host
} // namespace Quilvane
