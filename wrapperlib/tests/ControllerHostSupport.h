#pragma once
// What the tests that drive a whole controller need beside the controller's
// class: a host context and a recording component handler, waiting for the
// message thread, and a product whose contents description is written into the
// scratch folder. The tests that hold the class include ControllerTestSupport.h;
// those that see the controller's faces only, ControllerModelSupport.h.

#include "FreshProcessPerFile.h"
#include "HostFakes.h"
#include "MessageThreadWait.h"
#include "ParamTestSupport.h"
#include "../../basictools/tests/ExternalTool.h"
#include "../../basictools/tests/ThreadCounting.h"

#include "Processing/MessageThreadCall.h"
#include "Preset/PresetData.h"
#include "Preset/PresetManager.h"
#include "PresetBrowser/PresetBrowserController.h"
#include "VST3/IControllerFace.h"
#include "VST3/NKSInterfaces.h"
#include "VST3/ResourceFiles.h"

#include "Resources.h"
#include "stlutils.h"

#include "pluginterfaces/vst/ivsteditcontroller.h"
#include "pluginterfaces/vst/ivstevents.h"
#include "pluginterfaces/vst/ivsthostapplication.h"
#include "vst3platform/MessageLoop.h"

#include <juce_events/juce_events.h>

#include <boost/filesystem/path.hpp>

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace controllertest
{
/** The product's slot, whose parameters the tests set and read. */
constexpr std::uint32_t kProduct = Quilvane::WrapperLib::IControllerFace::kProductIndex;

/** A host context that offers IHostApplication with a name. */
class FakeHost final : public Steinberg::Vst::IHostApplication
{
public:
    explicit FakeHost(std::string name) : mName(std::move(name)) {}
    // A host outlives the teardown its plug-ins left to run later on the
    // message thread (a terminate that did not start in time still releases
    // this context when it runs).
    ~FakeHost() { Quilvane::Vst3Platform::WaitForLateWork(60000); }
    FakeHost(const FakeHost&) = delete;
    FakeHost& operator=(const FakeHost&) = delete;
    Steinberg::tresult PLUGIN_API getName(Steinberg::Vst::String128 name) override
    {
        std::fill_n(name, 128, 0);
        for (std::size_t i = 0; i < mName.size() && i < 127; ++i)
            name[i] = static_cast<Steinberg::Vst::TChar>(mName[i]);
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API createInstance(Steinberg::TUID, Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNotImplemented;
    }
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID queriedIid, void** obj) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual(queriedIid, Steinberg::Vst::IHostApplication::iid) ||
            Steinberg::FUnknownPrivate::iidEqual(queriedIid, Steinberg::FUnknown::iid))
        {
            addRef();
            *obj = static_cast<Steinberg::Vst::IHostApplication*>(this);
            return Steinberg::kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return ++mRefs; }
    Steinberg::uint32 PLUGIN_API release() override { return --mRefs; }
    std::atomic<Steinberg::uint32> mRefs{1};

private:
    std::string mName;
};

/** Records what the host's component handler hears: every call in order, and the ids by kind. */
class RecordingHandler : public Steinberg::Vst::IComponentHandler
{
public:
    struct Call
    {
        char mKind; // 'b' beginEdit, 'p' performEdit, 'e' endEdit
        Steinberg::Vst::ParamID mId;
        double mValue;
        bool operator==(const Call& other) const
        {
            return mKind == other.mKind && mId == other.mId && mValue == other.mValue;
        }
    };
    Steinberg::tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID id) override
    {
        mCalls.push_back({'b', id, 0.0});
        mBegun.push_back(id);
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override
    {
        mCalls.push_back({'p', id, value});
        mPerformed.push_back(id);
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID id) override
    {
        mCalls.push_back({'e', id, 0.0});
        mEnded.push_back(id);
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API restartComponent(Steinberg::int32 flags) override
    {
        mRestarts.push_back(flags);
        return Steinberg::kResultOk;
    }
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID queriedIid, void** obj) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual(queriedIid, Steinberg::Vst::IComponentHandler::iid) ||
            Steinberg::FUnknownPrivate::iidEqual(queriedIid, Steinberg::FUnknown::iid))
        {
            *obj = static_cast<Steinberg::Vst::IComponentHandler*>(this);
            return Steinberg::kResultOk;
        }
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }

    std::vector<Call> mCalls;
    std::vector<Steinberg::Vst::ParamID> mBegun, mPerformed, mEnded;
    std::vector<Steinberg::int32> mRestarts;
};

/** Each begin of the host's edits closed by its end, on the same parameter, before the next
    one opens. */
inline void ExpectWholeEdits(const RecordingHandler& handler)
{
    Steinberg::Vst::ParamID open = 0;
    bool isOpen = false;
    for (const RecordingHandler::Call& call : handler.mCalls)
    {
        if (call.mKind == 'b')
        {
            EXPECT_FALSE(isOpen) << call.mId;
            open = call.mId;
            isOpen = true;
        }
        else if (call.mKind == 'e')
        {
            EXPECT_TRUE(isOpen);
            EXPECT_EQ(call.mId, open);
            isOpen = false;
        }
    }
    EXPECT_FALSE(isOpen);
}

/** Keeps the message thread busy with other work from construction until destruction
    (as another instance's long job would). */
class BusyMessageThread
{
public:
    BusyMessageThread()
    {
        auto started = std::make_shared<std::promise<void>>();
        std::future<void> running = started->get_future();
        std::shared_future<void> released = mRelease.get_future().share();
        juce::MessageManager::callAsync([started, released] {
            started->set_value();
            released.wait();
        });
        running.wait();
    }
    ~BusyMessageThread() { Free(); }
    void Free()
    {
        if (!mFreed)
            mRelease.set_value();
        mFreed = true;
    }

private:
    std::promise<void> mRelease;
    bool mFreed = false;
};

using threads::CountEntries;

/** The sine test library of this build folder (built with the audio-path tests), or "". */
inline std::string SineLibrary()
{
    char buffer[4096] = {};
    const ssize_t length = ::readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return {};
    const std::string exe(buffer, static_cast<std::size_t>(length));
    const std::string path = exe.substr(0, exe.rfind('/')) + "/libsineTestProcessor.so";
    return ::access(path.c_str(), R_OK) == 0 ? path : std::string();
}

/** Installs the sine test processor's product beside a copy of its library, as the real
    processor library lies beside the bundle's module: host parameters "Gain", "Detune", "Peak"
    and the two all-off controllers; internal "PresetLoading" and these elements. Its user data
    in the scratch folder `name`. The library's path, or "" when it is not built. */
inline std::string InstallSineProduct(const std::string& name, const std::string& internalParams)
{
    const std::string library = SineLibrary();
    const std::string root = testsupport::FreshScratchFolder(name);
    ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    ::setenv("HOME", (root + "/home").c_str(), 1);
    const std::string resources = root + "/bundle/Contents/Resources";
    const std::string binaries = root + "/bundle/Contents/x86_64-linux";
    std::filesystem::create_directories(resources);
    std::filesystem::create_directories(binaries);
    if (!library.empty())
        std::filesystem::copy_file(library, binaries + "/libsineTestProcessor.so");
    const std::string base = Quilvane::stlutils::RemoveExtension(Quilvane::WrapperLib::CurrentModuleName());
    std::ofstream(resources + "/" + base + ".xml")
        << "<?xml version=\"1.0\"?>\n<rootnode version=\"1.4.9\">\n"
           "<processor instance=\"Sine\" libname=\"sineTestProcessor\" libpath=\".\"/>\n<vst>\n"
           "<param name=\"Gain\" defaultvalnorm=\"1\"/>\n<param name=\"Detune\" defaultvalnorm=\"0.5\"/>\n"
           "<param name=\"Peak\" defaultvalnorm=\"0\"/>\n<param name=\"VST3_CtrlAllSoundsOff\"/>\n"
           "<param name=\"VST3_CtrlAllNotesOff\"/>\n</vst>\n"
           "<internal>\n<param name=\"PresetLoading\" transmittedtoprocessor=\"0\"/>\n"
        << internalParams << "</internal>\n</rootnode>\n";
    std::ofstream(resources + "/" + base + "_gui.xml") << "<rootnode/>";
    Quilvane::Resources::GetInstance()->SetResourcesFolder(resources);
    return library;
}

/** What an NKS host receives of one kind of key message ('KI' + kind; 19 the keys'
    states, 20 their colours): every (key, byte) in order, the last byte of each key, and
    each key's bytes in order. */
class NKSKeysHeard : public Quilvane::WrapperLib::INKSHostNotification
{
public:
    explicit NKSKeysHeard(std::int32_t kind) : mIndex(static_cast<std::int32_t>(0x4B490000 | kind)) {}
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID, void**) override
    {
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
    Steinberg::uint32 PLUGIN_API release() override { return 1; }
    std::intptr_t PLUGIN_API Notify(Steinberg::int32 index, Steinberg::int64 size, void* ptr, float) override
    {
        if (index == mIndex && size == 2)
        {
            const auto* bytes = static_cast<const std::uint8_t*>(ptr);
            mSent.emplace_back(bytes[0], bytes[1]);
            mLast[bytes[0]] = bytes[1];
            mOfKey[bytes[0]].push_back(bytes[1]);
        }
        return 1;
    }
    std::vector<std::pair<int, int>> mSent;
    std::map<int, int> mLast;
    std::map<int, std::vector<int>> mOfKey;

private:
    std::int32_t mIndex;
};

/** The host's events of one block. */
class Events final : public testsupport::HostEventList
{
public:
    void Note(bool on, std::int16_t pitch, float velocity, Steinberg::int32 offset = 0)
    {
        Steinberg::Vst::Event event{};
        event.sampleOffset = offset;
        if (on)
        {
            event.type = Steinberg::Vst::Event::kNoteOnEvent;
            event.noteOn.pitch = pitch;
            event.noteOn.velocity = velocity;
        }
        else
        {
            event.type = Steinberg::Vst::Event::kNoteOffEvent;
            event.noteOff.pitch = pitch;
            event.noteOff.velocity = velocity;
        }
        mEvents.push_back(event);
    }
};

/** The internal parameter elements of the 128 keyboard notes ("KeyboardNote1" is note 0). */
inline std::string KeyboardNotes()
{
    std::string xml;
    for (int note = 1; note <= 128; ++note)
        xml += "<param name=\"KeyboardNote" + std::to_string(note) +
               "\" defaultvalnorm=\"0\" transmittedtoprocessor=\"0\"/>\n";
    return xml;
}

/** Installs a product with these host and internal parameter elements, its user data in
    the scratch folder `name`. */
inline void InstallProduct(const std::string& name, const std::string& vstParams, const std::string& internalParams,
                           const std::string& rootAttributes = "", const std::string& hostOrder = "",
                           const std::string& appendedVstParams = "")
{
    const std::string root = testsupport::FreshScratchFolder(name);
    ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    ::setenv("HOME", (root + "/home").c_str(), 1);
    const std::string resources = root + "/bundle/Contents/Resources";
    std::filesystem::create_directories(resources);
    const std::string base = Quilvane::stlutils::RemoveExtension(Quilvane::WrapperLib::CurrentModuleName());
    std::ofstream(resources + "/" + base + ".xml")
        << "<?xml version=\"1.0\"?>\n<rootnode version=\"1.4.9\"" << rootAttributes
        << ">\n"
           "<processor instance=\"Engine\" libname=\"absentengine\" libpath=\".\"/>\n<vst>\n"
        << vstParams << "</vst>\n"
        << (appendedVstParams.empty() ? std::string() : "<vstappended>\n" + appendedVstParams + "</vstappended>\n")
        << (hostOrder.empty() ? std::string() : "<hostorder>\n" + hostOrder + "</hostorder>\n") << "<internal>\n"
        << internalParams << "</internal>\n</rootnode>\n";
    std::ofstream(resources + "/" + base + "_gui.xml") << "<rootnode><database instruments=\"Orvella\"/></rootnode>";
    Quilvane::Resources::GetInstance()->SetResourcesFolder(resources);
}

/** The parameters of a source's rows: per row its selector and its five settings. */
inline std::string MappingRows(const std::string& source, const std::string& family, int count, int curvePoints = 0)
{
    const char* roles[][2] = {{"Amount", "is_mapping_amount_param"},
                              {"Base", "is_mapping_basevalue_param"},
                              {"Current", "is_mapping_totalvalue_param"},
                              {"RangeStart", "is_mapping_minvalue_param"},
                              {"RangeEnd", "is_mapping_maxvalue_param"}};
    std::string rows;
    for (int k = 1; k <= count; ++k)
    {
        const std::string row = family + std::to_string(k);
        rows += "<param name=\"" + row + "\" transmittedtoprocessor=\"0\" is_mapping_param=\"1\" mappable_param=\"" +
                source + "\"/>\n";
        for (const auto& role : roles)
            rows += "<param name=\"" + row + "_" + role[0] + "\" transmittedtoprocessor=\"0\" " + role[1] +
                    "=\"1\" mappable_param=\"" + source + "\" mapping_index=\"" + std::to_string(k - 1) + "\"/>\n";
        // The row's curve: its step count (one item per point), then the points' x and y.
        if (curvePoints < 2)
            continue;
        const std::string curve = " transmittedtoprocessor=\"0\" is_mapping_amount_env_param=\"1\" mappable_param=\"" +
                                  source + "\" mapping_index=\"" + std::to_string(k - 1) + "\"";
        rows += "<param name=\"" + row + "_CurveSteps\" default_item=\"1\"" + curve + ">";
        for (int i = 0; i < curvePoints; ++i)
            rows += "<item text=\"" + std::to_string(i) + "\"/>";
        rows += "</param>\n";
        for (const char* axis : {"X", "Y"})
            for (int i = 1; i <= curvePoints; ++i)
                rows += "<param name=\"" + row + "_Curve" + axis + std::to_string(i) + "\" defaultvalnorm=\"" +
                        (i == 1 ? "0" : "1") + "\"" + curve + "/>\n";
    }
    return rows;
}

/** The elements of one list (<vst>, <hostorder>, <internal>) of a contents file. */
inline std::string ContentsList(const std::string& contents, const std::string& tag)
{
    const std::string open = "<" + tag + ">\n";
    const std::size_t begin = contents.find(open);
    const std::size_t end = contents.find("</" + tag + ">");
    EXPECT_NE(begin, std::string::npos) << tag;
    return contents.substr(begin + open.size(), end - begin - open.size());
}

#ifdef ORVELLA_SOURCE_DIR
/** Installs the product's own contents (its host, host order and internal
    parameters), with `moreInternal` after its internal parameters. */
inline void InstallProductContents(const std::string& name, const std::string& moreInternal)
{
    const std::string contents =
        testsupport::ReadFileBytes(std::string(ORVELLA_SOURCE_DIR) + "/orvella/resources/Orvella.xml");
    InstallProduct(name, ContentsList(contents, "vst"), ContentsList(contents, "internal") + moreInternal,
                   " version=\"2.0.2\"", ContentsList(contents, "hostorder"), ContentsList(contents, "vstappended"));
}
#endif
/** A preset file of this instrument written into its bank's folder under the given one and
    recorded in the preset browser's database; with no extension given, the browser's own. */
/** Waits until the browser's database, opened on a thread of its own, has arrived on the
    message thread and the fill its thread began has been taken: its rows (the instruments',
    the playlists, the presets) are read from then on. */
inline bool WaitForPresetDatabase(Quilvane::JuceQuilvaneLib::PresetBrowserController& browser)
{
    return WaitFor([&] { return browser.Fill().HasDatabaseArrived() && !browser.Fill().HasFillJob(); },
                   std::chrono::seconds(60));
}

inline void AddPresetToBrowser(Quilvane::JuceQuilvaneLib::PresetBrowserController& browser, const std::string& folder,
                               const std::string& bank, const std::string& name,
                               const std::optional<std::string>& extension = std::nullopt)
{
    Quilvane::JuceQuilvaneLib::PresetData preset;
    preset.id = Quilvane::JuceQuilvaneLib::PresetDataId(bank, name, "Keys", "Mira Solberg", 0);
    preset.id.instrumentIndex = static_cast<std::int32_t>(kProduct);
    const std::string& own = browser.View().GetPresetExtension();
    const std::string path =
        folder + "/" + bank + "/" + name + extension.value_or(own.empty() ? std::string() : "." + own);
    std::filesystem::create_directories(folder + "/" + bank);
    ASSERT_TRUE(Quilvane::JuceQuilvaneLib::WritePresetFile(boost::filesystem::path(path), preset));
    EXPECT_GT(browser.Fill().AddPresetData(preset.id, path, 0, true), 0) << path;
}

/** A browser view that answers nothing: what an editor's page binds, for the tests that need a
    view to be there. */
struct QuietBrowserView : Quilvane::JuceQuilvaneLib::IPresetBrowserView
{
    void RefreshResults(bool) override {}
    void SelectRow(std::int32_t, bool) override {}
    std::vector<std::int32_t> GetSelectedRows() const override { return {}; }
};
} // namespace controllertest
