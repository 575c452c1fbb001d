// The plug-in factory and the single-component base, driven through the
// SDK interfaces exactly as a host drives them.

#include "vst3platform/IPluginCompatibility.h"
#include "vst3platform/ModuleEntry.h"
#include "vst3platform/PluginFactory.h"
#include "vst3platform/SingleComponentEffect.h"

#include "pluginterfaces/base/ustring.h"

#include "DynamicLibrary.h"
#include "ResidentPages.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

std::u16string Utf16 (const char16* text)
{
    std::u16string out;
    for (; *text != 0; ++text)
        out += static_cast<char16_t> (*text);
    return out;
}

// A reference-counted object that records its own destruction.
class Probe final : public FUnknown
{
public:
    explicit Probe (int* destroyed)
        : mDestroyed (destroyed) {}
    tresult PLUGIN_API queryInterface (const TUID _iid, void** obj) override
    {
        if (FUnknownPrivate::iidEqual (_iid, FUnknown::iid) || FUnknownPrivate::iidEqual (_iid, IPluginCompatibility::iid))
        {
            addRef ();
            *obj = this;
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    uint32 PLUGIN_API addRef () override { return ++mRefs; }
    uint32 PLUGIN_API release () override
    {
        const uint32 left = --mRefs;
        if (left == 0)
        {
            ++*mDestroyed;
            delete this;
        }
        return left;
    }
    uint32 Refs () const { return mRefs; }

private:
    uint32 mRefs = 1;
    int* mDestroyed;
};

int gProbeDestroyed = 0;
int gCreateCalls = 0;

FUnknown* CreateProbe (void* context)
{
    ++gCreateCalls;
    EXPECT_EQ (context, &gProbeDestroyed);
    return new Probe (&gProbeDestroyed);
}

FUnknown* CreateNothing (void*)
{
    ++gCreateCalls;
    return nullptr;
}

const FUID kFirstId (0x516C766E, 0x44555A49, 0x5A515254, 0x50726F63); // "QlvnDUZIZQRTProc"

PClassInfo2 Record (const TUID cid, const char8* category)
{
    return PClassInfo2 (cid, PClassInfo::kManyInstances, category, "Orvella", 0, "Instrument|Synth", "",
                        "2.0.2.6369", "VST 3.7.5");
}

// The process-wide factory pattern of a module's GetPluginFactory.
IPluginFactory* GetFactory ()
{
    if (gPluginFactory != nullptr)
    {
        gPluginFactory->addRef ();
        return gPluginFactory;
    }
    static const PFactoryInfo info ("Quilvane", "https://example.invalid", "info@example.invalid", PFactoryInfo::kUnicode);
    auto* factory = new CPluginFactory (info);
    gPluginFactory = factory;
    static const PClassInfo2 first = Record (kFirstId.toTUID (), "Audio Module Class");
    static const PClassInfo2 second = Record (IPluginCompatibility::iid.toTUID (), "Plugin Compatibility Class");
    factory->registerClass (&first, &CreateProbe, &gProbeDestroyed);
    factory->registerClass (&second, &CreateProbe, &gProbeDestroyed);
    return factory;
}

} // namespace

TEST (PluginFactory, FactoryInfoAndClassRecordsReachTheHostInOrder)
{
    IPluginFactory* factory = GetFactory ();
    PFactoryInfo info;
    ASSERT_EQ (factory->getFactoryInfo (&info), kResultOk);
    EXPECT_STREQ (info.vendor, "Quilvane");
    EXPECT_EQ (info.flags, PFactoryInfo::kUnicode);
    ASSERT_EQ (factory->countClasses (), 2);

    PClassInfo base;
    ASSERT_EQ (factory->getClassInfo (0, &base), kResultOk);
    EXPECT_EQ (std::memcmp (base.cid, "QlvnDUZIZQRTProc", 16), 0);
    EXPECT_STREQ (base.category, "Audio Module Class");
    EXPECT_STREQ (base.name, "Orvella");
    EXPECT_EQ (base.cardinality, 2147483647);

    void* raw = nullptr;
    ASSERT_EQ (factory->queryInterface (IPluginFactory3::iid, &raw), kResultOk);
    auto* factory3 = static_cast<IPluginFactory3*> (raw);
    for (int32 index : {0, 1})
    {
        PClassInfo2 info2;
        PClassInfoW wide;
        ASSERT_EQ (factory3->getClassInfo2 (index, &info2), kResultOk);
        ASSERT_EQ (factory3->getClassInfoUnicode (index, &wide), kResultOk);
        EXPECT_STREQ (info2.category, index == 0 ? "Audio Module Class" : "Plugin Compatibility Class");
        EXPECT_STREQ (info2.subCategories, "Instrument|Synth");
        EXPECT_STREQ (info2.vendor, "");
        EXPECT_STREQ (info2.version, "2.0.2.6369");
        EXPECT_STREQ (info2.sdkVersion, "VST 3.7.5");
        EXPECT_EQ (info2.classFlags, 0u);
        EXPECT_EQ (Utf16 (wide.name), u"Orvella");
        EXPECT_EQ (Utf16 (wide.version), u"2.0.2.6369");
        EXPECT_EQ (Utf16 (wide.sdkVersion), u"VST 3.7.5");
        EXPECT_EQ (Utf16 (wide.vendor), u"");
        EXPECT_STREQ (wide.subCategories, "Instrument|Synth");
        EXPECT_EQ (std::memcmp (wide.cid, info2.cid, 16), 0);
    }
    PClassInfo2 second;
    factory3->getClassInfo2 (1, &second);
    EXPECT_TRUE (FUnknownPrivate::iidEqual (second.cid, IPluginCompatibility::iid.toTUID ()));

    // Out of range indexes are refused, never read past the table.
    EXPECT_NE (factory->getClassInfo (2, &base), kResultOk);
    EXPECT_NE (factory->getClassInfo (-1, &base), kResultOk);
    PClassInfoW wide;
    EXPECT_NE (factory3->getClassInfoUnicode (2, &wide), kResultOk);

    factory3->release ();
    factory->release ();
    EXPECT_EQ (gPluginFactory, nullptr);
}

TEST (PluginFactory, SharedWhileHeldAndRebuiltAfterTheLastRelease)
{
    IPluginFactory* first = GetFactory ();
    IPluginFactory* again = GetFactory ();
    EXPECT_EQ (first, again);
    // Two references now: one more release leaves the factory alive.
    EXPECT_EQ (again->release (), 1u);
    EXPECT_EQ (gPluginFactory, first);
    EXPECT_EQ (first->release (), 0u);
    EXPECT_EQ (gPluginFactory, nullptr);

    IPluginFactory* fresh = GetFactory ();
    ASSERT_NE (fresh, nullptr);
    EXPECT_EQ (gPluginFactory, fresh);
    ASSERT_EQ (fresh->countClasses (), 2);
    PClassInfo info;
    fresh->getClassInfo (0, &info);
    EXPECT_STREQ (info.category, "Audio Module Class");
    fresh->getClassInfo (1, &info);
    EXPECT_STREQ (info.category, "Plugin Compatibility Class");
    fresh->release ();
    EXPECT_EQ (gPluginFactory, nullptr);
}

TEST (PluginFactory, CreateInstanceHandsOverExactlyOneReference)
{
    IPluginFactory* factory = GetFactory ();
    gProbeDestroyed = 0;
    gCreateCalls = 0;

    void* obj = nullptr;
    ASSERT_EQ (factory->createInstance (kFirstId.toTUID (), IPluginCompatibility::iid.toTUID (), &obj), kResultOk);
    ASSERT_NE (obj, nullptr);
    auto* probe = static_cast<Probe*> (static_cast<FUnknown*> (obj));
    EXPECT_EQ (probe->Refs (), 1u);
    probe->release ();
    EXPECT_EQ (gProbeDestroyed, 1);

    // An interface the object lacks: no object, and the new one is not leaked.
    obj = reinterpret_cast<void*> (0x1);
    EXPECT_EQ (factory->createInstance (kFirstId.toTUID (), IPluginFactory::iid.toTUID (), &obj), kNoInterface);
    EXPECT_EQ (obj, nullptr);
    EXPECT_EQ (gProbeDestroyed, 2);

    // An unknown class id creates nothing.
    const FUID unknown (1, 2, 3, 4);
    obj = reinterpret_cast<void*> (0x1);
    EXPECT_EQ (factory->createInstance (unknown.toTUID (), FUnknown::iid.toTUID (), &obj), kNoInterface);
    EXPECT_EQ (obj, nullptr);
    EXPECT_EQ (gCreateCalls, 2);
    EXPECT_EQ (factory->createInstance (kFirstId.toTUID (), FUnknown::iid.toTUID (), nullptr), kInvalidArgument);
    factory->release ();
}

TEST (PluginFactory, FailedCreationYieldsNoObjectAndALaterCreationTriesAgain)
{
    const PFactoryInfo info ("Quilvane", "", "", PFactoryInfo::kUnicode);
    auto* factory = new CPluginFactory (info);
    const PClassInfo2 record = Record (kFirstId.toTUID (), "Audio Module Class");
    ASSERT_TRUE (factory->registerClass (&record, &CreateNothing));
    gCreateCalls = 0;
    for (int attempt = 1; attempt <= 2; ++attempt)
    {
        void* obj = reinterpret_cast<void*> (0x1);
        EXPECT_NE (factory->createInstance (kFirstId.toTUID (), FUnknown::iid.toTUID (), &obj), kResultOk);
        EXPECT_EQ (obj, nullptr);
        EXPECT_EQ (gCreateCalls, attempt);
    }
    factory->release ();
}

TEST (PluginFactory, RegistrationKeepsTextsTerminatedAndConvertsBetweenEncodings)
{
    auto* factory = new CPluginFactory (PFactoryInfo ("Quilvane", "", "", PFactoryInfo::kUnicode));
    EXPECT_FALSE (factory->registerClass (static_cast<const PClassInfo2*> (nullptr), &CreateProbe));
    PClassInfo2 record = Record (kFirstId.toTUID (), "Audio Module Class");
    EXPECT_FALSE (factory->registerClass (&record, nullptr));

    // A name that fills its field to the last byte, and a non-ASCII version.
    std::memset (record.name, 'x', sizeof (record.name));
    std::strcpy (record.version, "1.0 \xC3\xA9t\xC3\xA9 \xE2\x99\xAA \xF0\x9F\x8E\xB9"); // "1.0 été ♪ 🎹"
    ASSERT_TRUE (factory->registerClass (&record, &CreateProbe, &gProbeDestroyed));

    PClassInfoW wideRecord;
    std::memcpy (wideRecord.cid, FUID (5, 6, 7, 8).toTUID (), 16);
    wideRecord.cardinality = 1;
    std::strcpy (wideRecord.category, "Audio Module Class");
    const std::u16string wideName = u"Orv\u00E9lla";
    std::memcpy (wideRecord.name, wideName.c_str (), (wideName.size () + 1) * 2);
    ASSERT_TRUE (factory->registerClass (&wideRecord, &CreateProbe, &gProbeDestroyed));
    EXPECT_TRUE (factory->isClassRegistered (FUID (5, 6, 7, 8)));
    EXPECT_FALSE (factory->isClassRegistered (FUID (5, 6, 7, 9)));
    ASSERT_EQ (factory->countClasses (), 2);

    PClassInfo2 back;
    PClassInfoW wide;
    ASSERT_EQ (factory->getClassInfo2 (0, &back), kResultOk);
    EXPECT_EQ (std::string (back.name), std::string (63, 'x'));
    ASSERT_EQ (factory->getClassInfoUnicode (0, &wide), kResultOk);
    EXPECT_EQ (Utf16 (wide.name), std::u16string (63, u'x'));
    EXPECT_EQ (Utf16 (wide.version), u"1.0 \u00E9t\u00E9 \u266A \U0001F3B9");

    ASSERT_EQ (factory->getClassInfo2 (1, &back), kResultOk);
    EXPECT_STREQ (back.name, "Orv\xC3\xA9lla");
    ASSERT_EQ (factory->getClassInfoUnicode (1, &wide), kResultOk);
    EXPECT_EQ (Utf16 (wide.name), wideName);

    factory->removeAllClasses ();
    EXPECT_EQ (factory->countClasses (), 0);
    factory->release ();
}

TEST (ModuleEntry, SavesTheHandleWhileEntriesAreBalanced)
{
    int token = 0;
    EXPECT_TRUE (ModuleEntry (&token));
    EXPECT_TRUE (ModuleEntry (&token));
    EXPECT_EQ (Quilvane::Vst3Platform::GetModuleHandle (), &token);
    EXPECT_TRUE (ModuleExit ());
    EXPECT_EQ (Quilvane::Vst3Platform::GetModuleHandle (), &token);
    EXPECT_TRUE (ModuleExit ());
    EXPECT_EQ (Quilvane::Vst3Platform::GetModuleHandle (), nullptr);
    EXPECT_FALSE (ModuleExit ());
    // Linked into this test program, the module's own file is the program.
    EXPECT_FALSE (Quilvane::Vst3Platform::GetModulePath ().empty ());
}

TEST (ModuleEntry, TheLoadedModuleHasGivenBackItsRelocationTable)
{
    // Linked into this test program, the layer's start-up released the
    // program's own table before the tests ran.
    const auto table = Quilvane::DynamicLibrary::RelocationTablePages (reinterpret_cast<const void*> (&ModuleEntry));
    ASSERT_GT (table.Size (), 0u);
    bool failed = false;
    EXPECT_EQ (0u, residentpages::ResidentPages (table.mBegin, table.mEnd, failed));
    EXPECT_FALSE (failed) << "/proc/self/pagemap unreadable";
}

namespace {

int gEffectsDestroyed = 0;

class TwoBusEffect : public SingleComponentEffect
{
public:
    ~TwoBusEffect () override { ++gEffectsDestroyed; }
    tresult PLUGIN_API initialize (FUnknown* context) override
    {
        const tresult result = SingleComponentEffect::initialize (context);
        addAudioInput (STR16 ("Side In"), SpeakerArr::kMono, kAux, 0);
        addAudioOutput (STR16 ("Stereo Out"), SpeakerArr::kStereo);
        addEventInput (STR16 ("Events"), 16);
        parameters.addParameter (STR16 ("Gain"), nullptr, 0, 0.5, ParameterInfo::kCanAutomate, 7);
        return result;
    }
};

} // namespace

TEST (SingleComponentEffect, EveryFaceIsTheSameCountedObject)
{
    gEffectsDestroyed = 0;
    auto* effect = new TwoBusEffect ();
    FUnknown* unknown = static_cast<IAudioProcessor*> (effect);

    void* identity = nullptr;
    ASSERT_EQ (unknown->queryInterface (FUnknown::iid, &identity), kResultOk);
    const FUID ids[] = {IComponent::iid, IAudioProcessor::iid, IProcessContextRequirements::iid, IEditController::iid,
                        IEditController2::iid, IUnitInfo::iid, IConnectionPoint::iid, IPluginBase::iid};
    for (const FUID& iid : ids)
    {
        void* face = nullptr;
        ASSERT_EQ (unknown->queryInterface (iid.toTUID (), &face), kResultOk);
        void* sameIdentity = nullptr;
        static_cast<FUnknown*> (face)->queryInterface (FUnknown::iid, &sameIdentity);
        EXPECT_EQ (sameIdentity, identity);
        static_cast<FUnknown*> (sameIdentity)->release ();
        static_cast<FUnknown*> (face)->release ();
    }
    void* none = reinterpret_cast<void*> (0x1);
    EXPECT_EQ (unknown->queryInterface (IPluginFactory::iid, &none), kNoInterface);
    EXPECT_EQ (none, nullptr);

    static_cast<FUnknown*> (identity)->release ();
    EXPECT_EQ (gEffectsDestroyed, 0);
    unknown->release ();
    EXPECT_EQ (gEffectsDestroyed, 1);
}

TEST (SingleComponentEffect, ReferencesTakenOnSeveralThreadsAtOnceEndInOneDestruction)
{
    // As the host's threads and the plug-in's message thread hold the
    // controller: each count a release answers is its own, so the object
    // goes once, when the last reference goes, whichever thread holds it.
    for (int round = 0; round < 20; ++round)
    {
        gEffectsDestroyed = 0;
        auto* effect = new TwoBusEffect ();
        FUnknown* unknown = static_cast<IAudioProcessor*> (effect);
        constexpr int kThreads = 4;
        for (int k = 0; k < kThreads; ++k)
            unknown->addRef ();
        std::atomic<int> ready{0};
        std::vector<std::thread> holders;
        for (int k = 0; k < kThreads; ++k)
            holders.emplace_back ([unknown, &ready] {
                ++ready;
                while (ready.load () < kThreads)
                    std::this_thread::yield ();
                for (int n = 0; n < 2000; ++n)
                {
                    unknown->addRef ();
                    unknown->release ();
                }
                unknown->release ();
            });
        for (std::thread& holder : holders)
            holder.join ();
        EXPECT_EQ (gEffectsDestroyed, 0) << round;
        EXPECT_EQ (unknown->release (), 0u) << round;
        EXPECT_EQ (gEffectsDestroyed, 1) << round;
    }
}

namespace {

int gLastReleases = 0;
int gDestroyedAtTheLastRelease = -1;

// An effect of a class derived from another, whose last release hands a
// reference of itself out and takes it back (a listener told on the way out).
class LastReleaseEffect : public TwoBusEffect
{
public:
    ~LastReleaseEffect () override { ++gEffectsDestroyed; }

protected:
    void lastReleased () noexcept override
    {
        if (++gLastReleases > 1)
            return;
        gDestroyedAtTheLastRelease = gEffectsDestroyed;
        addRef ();
        release ();
    }
};

} // namespace

TEST (SingleComponentEffect, TheLastReleaseRunsItsStepOnceBeforeAnyDestructor)
{
    gEffectsDestroyed = 0;
    gLastReleases = 0;
    gDestroyedAtTheLastRelease = -1;
    FUnknown* unknown = static_cast<IAudioProcessor*> (new LastReleaseEffect ());
    unknown->addRef ();
    EXPECT_EQ (unknown->release (), 1u);
    EXPECT_EQ (gLastReleases, 0);
    EXPECT_EQ (unknown->release (), 0u);
    EXPECT_EQ (gLastReleases, 1);
    EXPECT_EQ (gDestroyedAtTheLastRelease, 0);
    EXPECT_EQ (gEffectsDestroyed, 2);
}

TEST (RefCount, OnlyTheFirstLastReleaseAnswersZero)
{
    // An object being destroyed may hand a reference of itself out and take
    // it back (a deferred destruction, a listener told on the way out): that
    // pair must not answer 0 again, or the object would be destroyed twice.
    Quilvane::Vst3Platform::RefCount refs;
    EXPECT_EQ (refs.Add (), 2u);
    EXPECT_EQ (refs.Release (), 1u);
    EXPECT_EQ (refs.Release (), 0u);
    for (int k = 0; k < 3; ++k)
    {
        refs.Add ();
        EXPECT_NE (refs.Release (), 0u) << k;
    }
    refs.Add ();
    refs.Add ();
    EXPECT_NE (refs.Release (), 0u);
    EXPECT_NE (refs.Release (), 0u);
}

TEST (SingleComponentEffect, BusesArrangementsAndProcessingSetUp)
{
    IPtr<TwoBusEffect> effect = owned (new TwoBusEffect ());
    ASSERT_EQ (effect->initialize (nullptr), kResultOk);

    struct Count
    {
        MediaType type;
        BusDirection dir;
        int32 expected;
    };
    for (const Count& c : {Count{kAudio, kInput, 1}, Count{kAudio, kOutput, 1}, Count{kEvent, kInput, 1},
                           Count{kEvent, kOutput, 0}, Count{42, kInput, 0}})
        EXPECT_EQ (effect->getBusCount (c.type, c.dir), c.expected) << c.type << "/" << c.dir;

    BusInfo info{};
    ASSERT_EQ (effect->getBusInfo (kAudio, kOutput, 0, info), kResultTrue);
    EXPECT_EQ (info.channelCount, 2);
    EXPECT_EQ (info.busType, kMain);
    EXPECT_EQ (info.mediaType, kAudio);
    EXPECT_EQ (info.direction, kOutput);
    EXPECT_EQ (info.flags, static_cast<uint32> (BusInfo::kDefaultActive));
    EXPECT_EQ (std::u16string (reinterpret_cast<const char16_t*> (info.name)), u"Stereo Out");
    ASSERT_EQ (effect->getBusInfo (kEvent, kInput, 0, info), kResultTrue);
    EXPECT_EQ (info.channelCount, 16);
    ASSERT_EQ (effect->getBusInfo (kAudio, kInput, 0, info), kResultTrue);
    EXPECT_EQ (info.busType, kAux);
    for (int32 bad : {-1, 1, 1000})
        EXPECT_EQ (effect->getBusInfo (kAudio, kOutput, bad, info), kInvalidArgument) << bad;

    EXPECT_FALSE (effect->getBusList (kAudio, kInput)->at (0)->isActive ());
    EXPECT_EQ (effect->activateBus (kAudio, kInput, 0, true), kResultTrue);
    EXPECT_TRUE (effect->getBusList (kAudio, kInput)->at (0)->isActive ());
    EXPECT_EQ (effect->activateBus (kAudio, kInput, 3, true), kInvalidArgument);

    SpeakerArrangement ins[] = {SpeakerArr::kStereo};
    SpeakerArrangement outs[] = {SpeakerArr::k51, SpeakerArr::kStereo};
    EXPECT_EQ (effect->setBusArrangements (ins, 1, outs, 2), kResultFalse); // more buses than exist
    EXPECT_EQ (effect->setBusArrangements (ins, 1, outs, 1), kResultTrue);
    SpeakerArrangement arr = 0;
    ASSERT_EQ (effect->getBusArrangement (kOutput, 0, arr), kResultTrue);
    EXPECT_EQ (arr, SpeakerArr::k51);
    ASSERT_EQ (effect->getBusArrangement (kInput, 0, arr), kResultTrue);
    EXPECT_EQ (arr, SpeakerArr::kStereo);
    EXPECT_EQ (effect->getBusArrangement (kOutput, 1, arr), kInvalidArgument);

    EXPECT_EQ (effect->canProcessSampleSize (kSample32), kResultTrue);
    EXPECT_EQ (effect->canProcessSampleSize (kSample64), kResultFalse);
    ProcessSetup setup{kOffline, kSample64, 256, 48000.0};
    EXPECT_EQ (effect->setupProcessing (setup), kResultFalse);
    setup.symbolicSampleSize = kSample32;
    EXPECT_EQ (effect->setupProcessing (setup), kResultOk);
    EXPECT_EQ (effect->getProcessContextRequirements (), 0u);
    EXPECT_EQ (effect->getTailSamples (), kNoTail);
    EXPECT_EQ (effect->getLatencySamples (), 0u);

    EXPECT_EQ (effect->getParameterCount (), 1);
    EXPECT_DOUBLE_EQ (effect->getParamNormalized (7), 0.5);

    ASSERT_EQ (effect->terminate (), kResultOk);
    for (MediaType type : {kAudio, kEvent})
        for (BusDirection dir : {kInput, kOutput})
            EXPECT_EQ (effect->getBusCount (type, dir), 0);
    EXPECT_EQ (effect->getParameterCount (), 0);
}
