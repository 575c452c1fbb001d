#include "HostedPlugin.h"

#include "Fields.h"
#include "Patience.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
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

// What identifies a scanned module: the bundle's path with the module's size
// and modification time, so that a rebuilt module is scanned again.
juce::String ScanKey (const std::string& bundle)
{
    const juce::File module (ModuleFile (bundle));
    return BundleFolder (bundle).getFullPathName () + "\n" + juce::String (module.getSize ()) + "\n" +
           juce::String (module.getLastModificationTime ().toMilliseconds ());
}

// The description an earlier scan left in the ORVELLA_VST3HOST_SCAN_CACHE
// folder for this key, or a fresh scan (written there for the next run).
juce::PluginDescription ScanThroughCacheFolder (juce::VST3PluginFormat& format, const std::string& bundle,
                                                const char* folder, const juce::String& key)
{
    const juce::String path = BundleFolder (bundle).getFullPathName ();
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

// A host scans a plug-in once and keeps what it found until the plug-in's
// module changes. So does this host: within one run, a bundle is scanned
// for its first instance only and later instances of the same module reuse
// the description. With ORVELLA_VST3HOST_SCAN_CACHE naming a folder the
// description is also kept there across runs, one file per bundle, with the
// module's size and modification time, and a module that differs from them
// is scanned again. A cache file that cannot be read or written only means
// another scan.
juce::PluginDescription ScanFirstClass (juce::VST3PluginFormat& format, const std::string& bundle)
{
    // Kept as the description's XML text: the toolkit counts its own objects
    // and expects none left once it shuts down, before this map goes.
    static std::map<std::string, std::string> scanned; // the host's message thread only
    const juce::String key = ScanKey (bundle);
    if (const auto found = scanned.find (key.toStdString ()); found != scanned.end ())
        if (const std::unique_ptr<juce::XmlElement> kept = juce::parseXML (juce::String (found->second)))
        {
            juce::PluginDescription description;
            if (description.loadFromXml (*kept))
                return description;
        }
    const char* folder = std::getenv ("ORVELLA_VST3HOST_SCAN_CACHE");
    const juce::PluginDescription description = folder == nullptr || folder[0] == '\0'
                                                    ? ScanBundle (format, bundle)
                                                    : ScanThroughCacheFolder (format, bundle, folder, key);
    scanned[key.toStdString ()] = description.createXml ()->toString ().toStdString ();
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

bool DispatchPostedMessages (int timeoutMs)
{
    // The loop dispatches in the order of posting: once a message posted
    // now has been delivered, so has every one before it. Each turn of the
    // loop dispatches one pending message (it sleeps a millisecond only when
    // none is pending yet).
    auto delivered = std::make_shared<std::atomic<bool>> (false);
    if (!juce::MessageManager::callAsync ([delivered] { delivered->store (true); }))
        return false;
    Patience waited;
    while (!delivered->load ())
    {
        if (waited.Passed (timeoutMs / 1000.0))
            return false;
        HangGuard::Beat ();
        juce::MessageManager::getInstance ()->runDispatchLoopUntil (0);
    }
    return true;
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
    DispatchPostedMessages (1000);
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
        std::printf ("param\tindex=%d\tid=%s\tname=%s\tdefault=%s\tvalue=%s\ttext=%s\tunit=%s\tautomatable=%d%s\n", i,
                     id.c_str (), Clean (param->getName (128)).c_str (), Number (param->getDefaultValue ()).c_str (),
                     Number (param->getValue ()).c_str (), Clean (param->getCurrentValueAsText ()).c_str (),
                     Clean (param->getLabel ()).c_str (), param->isAutomatable () ? 1 : 0,
                     param == instance.getBypassParameter () ? "\tbypass=1" : "");
    }
}

} // namespace Vst3Host
} // namespace Quilvane
