// "OrvellaTestSine": a tiny instrument on the VST3 platform layer, used to
// test the layer and the command-line host apart from the product.
// One parameter, "Gain" (id 0, default 0.5); a note plays a sine at the
// note's pitch with amplitude gain x velocity until its note-off; the state
// is the gain as one little-endian 32-bit float. Its editor (TestSineView.h)
// is left out when built with ORVELLA_TESTSINE_WITHOUT_EDITOR, for a host's
// test of a plug-in that has none.

#include "vst3platform/MessageLoop.h"
#include "vst3platform/PluginFactory.h"
#include "vst3platform/SingleComponentEffect.h"

#include "TestSineView.h"

#include "base/source/fstreamer.h"
#include "pluginterfaces/base/ustring.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivstparameterchanges.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;

constexpr ParamID kGainId = 0;
constexpr double kDefaultGain = 0.5;

// The class id: the 16 ASCII bytes "QlvnTestSineInst".
const FUID& TestSineClassId ()
{
    static const FUID cid (0x516C766E, 0x54657374, 0x53696E65, 0x496E7374);
    return cid;
}

class TestSine final : public SingleComponentEffect
{
public:
    tresult PLUGIN_API initialize (FUnknown* context) override
    {
        const tresult result = SingleComponentEffect::initialize (context);
        if (result != kResultOk)
            return result;
        Quilvane::Vst3Platform::AcquireMessageLoop ();
        mHoldsLoop = true;
        addAudioOutput (STR16 ("Stereo Out"), SpeakerArr::kStereo);
        addEventInput (STR16 ("Events"), 16);
        parameters.addParameter (STR16 ("Gain"), nullptr, 0, kDefaultGain, ParameterInfo::kCanAutomate, kGainId);
        return kResultOk;
    }

    tresult PLUGIN_API terminate () override
    {
        if (mHoldsLoop)
        {
            mHoldsLoop = false;
            Quilvane::Vst3Platform::ReleaseMessageLoop ();
        }
        return SingleComponentEffect::terminate ();
    }

    tresult PLUGIN_API setBusArrangements (SpeakerArrangement* inputs, int32 numIns,
                                           SpeakerArrangement* outputs, int32 numOuts) override
    {
        // Stereo out only.
        if (numIns != 0 || numOuts != 1 || outputs == nullptr || outputs[0] != SpeakerArr::kStereo)
            return kResultFalse;
        return SingleComponentEffect::setBusArrangements (inputs, numIns, outputs, numOuts);
    }

    tresult PLUGIN_API setActive (TBool state) override
    {
        mNotePitch = -1;
        mPhase = 0.0;
        return SingleComponentEffect::setActive (state);
    }

    tresult PLUGIN_API setState (IBStream* state) override
    {
        if (state == nullptr)
            return kInvalidArgument;
        IBStreamer streamer (state, kLittleEndian);
        float gain = 0.0f;
        if (!streamer.readFloat (gain) || !std::isfinite (gain))
            return kResultFalse;
        gain = std::clamp (gain, 0.0f, 1.0f);
        mGain = gain;
        EditControllerEx1::setParamNormalized (kGainId, gain);
        return kResultOk;
    }

    tresult PLUGIN_API getState (IBStream* state) override
    {
        if (state == nullptr)
            return kInvalidArgument;
        IBStreamer streamer (state, kLittleEndian);
        return streamer.writeFloat (mGain.load ()) ? kResultOk : kResultFalse;
    }

    tresult PLUGIN_API setParamNormalized (ParamID tag, ParamValue value) override
    {
        if (tag == kGainId)
            mGain = static_cast<float> (std::clamp (value, 0.0, 1.0));
        return EditControllerEx1::setParamNormalized (tag, value);
    }

    IPlugView* PLUGIN_API createView (FIDString name) override
    {
#ifdef ORVELLA_TESTSINE_WITHOUT_EDITOR
        return nullptr;
#else
        if (name == nullptr || std::strcmp (name, ViewType::kEditor) != 0)
            return nullptr;
        return new ::TestSine::View (this, kGainId);
#endif
    }

    tresult PLUGIN_API process (ProcessData& data) override
    {
        if (data.numOutputs < 1 || data.outputs == nullptr || data.outputs[0].numChannels < 1)
            return kResultOk;
        AudioBusBuffers& out = data.outputs[0];

        int32 done = 0;
        int32 eventIndex = 0;
        const int32 eventCount = data.inputEvents != nullptr ? data.inputEvents->getEventCount () : 0;
        IParamValueQueue* gainQueue = FindGainQueue (data.inputParameterChanges);
        int32 pointIndex = 0;
        const int32 pointCount = gainQueue != nullptr ? gainQueue->getPointCount () : 0;

        // Renders up to the next event or gain point (whichever comes first),
        // applies it, and goes on; offsets are clamped into the block.
        for (;;)
        {
            Event event{};
            const bool haveEvent = eventIndex < eventCount;
            if (haveEvent && data.inputEvents->getEvent (eventIndex, event) != kResultOk)
            {
                ++eventIndex;
                continue;
            }
            int32 pointOffset = 0;
            ParamValue pointValue = 0.0;
            const bool havePoint = pointIndex < pointCount;
            if (havePoint && gainQueue->getPoint (pointIndex, pointOffset, pointValue) != kResultOk)
            {
                ++pointIndex;
                continue;
            }
            if (!haveEvent && !havePoint)
                break;

            const int32 eventAt = haveEvent ? std::clamp (event.sampleOffset, 0, data.numSamples) : data.numSamples + 1;
            const int32 pointAt = havePoint ? std::clamp (pointOffset, 0, data.numSamples) : data.numSamples + 1;
            const int32 at = std::max (done, std::min (eventAt, pointAt));
            Render (out, done, at);
            done = at;
            if (eventAt <= pointAt)
            {
                HandleEvent (event);
                ++eventIndex;
            }
            else
            {
                mGain = static_cast<float> (std::clamp (pointValue, 0.0, 1.0));
                ++pointIndex;
            }
        }
        Render (out, done, data.numSamples);
        out.silenceFlags = 0;
        return kResultOk;
    }

private:
    static IParamValueQueue* FindGainQueue (IParameterChanges* changes)
    {
        if (changes == nullptr)
            return nullptr;
        for (int32 i = 0; i < changes->getParameterCount (); ++i)
            if (IParamValueQueue* queue = changes->getParameterData (i))
                if (queue->getParameterId () == kGainId)
                    return queue;
        return nullptr;
    }

    void HandleEvent (const Event& event)
    {
        if (event.type == Event::kNoteOnEvent)
        {
            if (event.noteOn.velocity <= 0.0f)
            {
                if (event.noteOn.pitch == mNotePitch)
                    mNotePitch = -1;
                return;
            }
            mNotePitch = event.noteOn.pitch;
            mVelocity = event.noteOn.velocity;
            mPhase = 0.0;
        }
        else if (event.type == Event::kNoteOffEvent && event.noteOff.pitch == mNotePitch)
        {
            mNotePitch = -1;
        }
    }

    void Render (AudioBusBuffers& out, int32 from, int32 to)
    {
        if (to <= from)
            return;
        const double rate = processSetup.sampleRate > 0.0 ? processSetup.sampleRate : 44100.0;
        const double amplitude = static_cast<double> (mGain.load ()) * mVelocity;
        const double increment = mNotePitch >= 0 ? 2.0 * M_PI * 440.0 * std::pow (2.0, (mNotePitch - 69) / 12.0) / rate : 0.0;
        for (int32 i = from; i < to; ++i)
        {
            float sample = 0.0f;
            if (mNotePitch >= 0)
            {
                sample = static_cast<float> (amplitude * std::sin (mPhase));
                mPhase += increment;
                if (mPhase >= 2.0 * M_PI)
                    mPhase -= 2.0 * M_PI;
            }
            for (int32 c = 0; c < out.numChannels; ++c)
                if (out.channelBuffers32 != nullptr && out.channelBuffers32[c] != nullptr)
                    out.channelBuffers32[c][i] = sample;
        }
    }

    std::atomic<float> mGain{static_cast<float> (kDefaultGain)};
    bool mHoldsLoop = false;
    int16 mNotePitch = -1;
    double mVelocity = 0.0;
    double mPhase = 0.0;
};

FUnknown* CreateTestSine (void* /*context*/)
{
    try
    {
        return static_cast<IAudioProcessor*> (new TestSine ());
    }
    catch (...)
    {
        return nullptr;
    }
}

} // namespace

extern "C" __attribute__ ((visibility ("default"))) Steinberg::IPluginFactory* GetPluginFactory ()
{
    using namespace Steinberg;
    if (gPluginFactory != nullptr)
    {
        gPluginFactory->addRef ();
        return gPluginFactory;
    }
    static const PFactoryInfo factoryInfo ("Quilvane Test", "https://quilvane.invalid", "test@quilvane.invalid",
                                           PFactoryInfo::kUnicode);
    auto* factory = new CPluginFactory (factoryInfo);
    gPluginFactory = factory;
    static const PClassInfo2 classInfo (TestSineClassId ().toTUID (), PClassInfo::kManyInstances, kVstAudioEffectClass,
                                        "OrvellaTestSine", 0, "Instrument|Synth", "", "1.0.0", kVstVersionString);
    factory->registerClass (&classInfo, &CreateTestSine);
    return factory;
}
