#include "HostedPlugin.h"

#include "Fields.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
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

std::string ModuleFile (const std::string& bundle)
{
    const juce::File folder = BundleFolder (bundle);
    return folder.getChildFile ("Contents/x86_64-linux")
        .getChildFile (folder.getFileNameWithoutExtension () + ".so")
        .getFullPathName ()
        .toStdString ();
}

namespace {

// The description of the bundle's first class, as the toolkit's scan finds
// it. The scan makes and initialises an instance of each class (to count
// its audio channels) and terminates it again: as much work as the instance
// the host then makes.
juce::PluginDescription ScanBundle (juce::VST3PluginFormat& format, const std::string& bundle)
{
    juce::OwnedArray<juce::PluginDescription> types;
    format.findAllTypesForFile (types, BundleFolder (bundle).getFullPathName ());
    if (types.isEmpty ())
        throw std::runtime_error ("no plug-in class found in " + bundle);
    return *types[0];
}

// A host scans a plug-in once and keeps what it found until the plug-in's
// module changes. With ORVELLA_VST3HOST_SCAN_CACHE naming a folder, so does
// this host: the description is kept there, one file per bundle, with the
// module's size and modification time, and a module that differs from them
// is scanned again. Without the variable every run scans. A cache file that
// cannot be read or written only means another scan.
juce::PluginDescription ScanFirstClass (juce::VST3PluginFormat& format, const std::string& bundle)
{
    const char* folder = std::getenv ("ORVELLA_VST3HOST_SCAN_CACHE");
    if (folder == nullptr || folder[0] == '\0')
        return ScanBundle (format, bundle);
    const juce::String path = BundleFolder (bundle).getFullPathName ();
    const juce::File module (ModuleFile (bundle));
    const juce::String key = path + "\n" + juce::String (module.getSize ()) + "\n" +
                             juce::String (module.getLastModificationTime ().toMilliseconds ());
    const juce::File cache =
        juce::File (juce::String (folder)).getChildFile (juce::String::toHexString (path.hashCode64 ()) + ".xml");
    if (const std::unique_ptr<juce::XmlElement> kept = juce::parseXML (cache))
        if (kept->getStringAttribute ("key") == key)
            if (const juce::XmlElement* plugin = kept->getChildByName ("PLUGIN"))
            {
                juce::PluginDescription description;
                if (description.loadFromXml (*plugin))
                    return description;
            }
    const juce::PluginDescription description = ScanBundle (format, bundle);
    juce::XmlElement kept ("VST3HOSTSCAN");
    kept.setAttribute ("key", key);
    kept.addChildElement (description.createXml ().release ());
    // Written beside the cache file and moved over it: runs side by side
    // read either the old file or the whole new one.
    if (cache.getParentDirectory ().createDirectory ())
    {
        juce::TemporaryFile written (cache);
        if (kept.writeTo (written.getFile ()))
            written.overwriteTargetFileWithTemporary ();
    }
    return description;
}

} // namespace

HostedPlugin::HostedPlugin (const std::string& bundle, double sampleRate, int blockSize)
{
    const juce::PluginDescription description = ScanFirstClass (format, bundle);
    juce::String error;
    instance = format.createInstanceFromDescription (description, sampleRate, blockSize, error);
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
