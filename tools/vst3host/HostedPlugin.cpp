#include "HostedPlugin.h"

#include "Fields.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>

namespace Quilvane {
namespace Vst3Host {

juce::File BundleFolder (const std::string& bundle)
{
    std::string path = bundle;
    while (path.size () > 1 && path.back () == '/')
        path.pop_back ();
    return juce::File::getCurrentWorkingDirectory ().getChildFile (path);
}

HostedPlugin::HostedPlugin (const std::string& bundle, double sampleRate, int blockSize)
{
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, BundleFolder (bundle).getFullPathName ());
    if (types.isEmpty ())
        throw std::runtime_error ("no plug-in class found in " + bundle);
    juce::String error;
    instance = format.createInstanceFromDescription (*types[0], sampleRate, blockSize, error);
    if (instance == nullptr)
        throw std::runtime_error ("could not create the plug-in: " + error.toStdString ());
    instance->enableAllBuses ();
}

HostedPlugin::HostedPlugin (const std::string& bundle, const std::vector<AutomateSegment>& segments)
    : HostedPlugin (bundle, segments.empty () ? 44100.0 : segments.front ().sampleRate,
                    segments.empty () ? 512 : segments.front ().blockSize)
{
    if (segments.empty ())
        throw std::invalid_argument ("the run needs a segment");
    if (instance->getTotalNumOutputChannels () < 1)
        throw std::runtime_error ("the plug-in has no audio output");
}

HostedPlugin::~HostedPlugin ()
{
    instance.reset ();
}

juce::AudioProcessorParameter* HostedPlugin::FindParameter (const std::string& id) const
{
    for (auto* param : instance->getParameters ())
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (param))
            if (hosted->getParameterID ().toStdString () == id)
                return param;
    throw std::runtime_error ("no parameter with id " + id);
}

void HostedPlugin::Settle (double sampleRate, int blockSize)
{
    instance->prepareToPlay (sampleRate, blockSize);
    const int channels = std::max (1, std::max (instance->getTotalNumInputChannels (), instance->getTotalNumOutputChannels ()));
    juce::AudioBuffer<float> buffer (channels, std::min (blockSize, 32));
    buffer.clear ();
    juce::MidiBuffer midi;
    instance->processBlock (buffer, midi);
    instance->releaseResources ();
    juce::MessageManager::getInstance ()->runDispatchLoopUntil (30);
}

void PrintParameters (const juce::AudioPluginInstance& instance)
{
    const auto& params = instance.getParameters ();
    std::printf ("params\tcount=%d\n", params.size ());
    for (int i = 0; i < params.size (); ++i)
    {
        auto* param = params[i];
        std::string id;
        if (auto* hosted = dynamic_cast<juce::HostedAudioProcessorParameter*> (param))
            id = Clean (hosted->getParameterID ());
        // The plug-in's bypass switch (the parameter flagged kIsBypass) says so.
        std::printf ("param\tindex=%d\tid=%s\tname=%s\tdefault=%s\tvalue=%s\ttext=%s%s\n", i, id.c_str (),
                     Clean (param->getName (128)).c_str (), Number (param->getDefaultValue ()).c_str (),
                     Number (param->getValue ()).c_str (), Clean (param->getCurrentValueAsText ()).c_str (),
                     param == instance.getBypassParameter () ? "\tbypass=1" : "");
    }
}

} // namespace Vst3Host
} // namespace Quilvane
