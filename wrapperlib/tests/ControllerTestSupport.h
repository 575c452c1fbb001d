#pragma once
// Helpers of the tests that drive a whole controller: ownership that
// terminates and releases it, waiting for the message thread, and a product
// whose contents description is written into the scratch folder.

#include "ParamTestSupport.h"

#include "VST3/BaseController.h"
#include "VST3/ResourceFiles.h"

#include "Resources.h"
#include "stlutils.h"

#include "pluginterfaces/vst/ivsthostapplication.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace controllertest
{
/** A host context that offers IHostApplication with a name. */
class FakeHost : public Steinberg::Vst::IHostApplication
{
public:
    explicit FakeHost(std::string name) : mName(std::move(name)) {}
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
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::Vst::IHostApplication::iid) || Steinberg::FUnknownPrivate::iidEqual(iid, Steinberg::FUnknown::iid))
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

struct ControllerDeleter
{
    void operator()(Quilvane::WrapperLib::BaseController* controller) const
    {
        controller->terminate();
        controller->release();
    }
};
using ControllerPtr = std::unique_ptr<Quilvane::WrapperLib::BaseController, ControllerDeleter>;

/** Waits (the message thread runs on its own) until the condition holds; false after 5 s. */
template <class Condition>
bool WaitFor(Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

/** Installs a product with these host and internal parameter elements, its user data in
    the scratch folder `name`. */
inline void InstallProduct(const std::string& name, const std::string& vstParams, const std::string& internalParams)
{
    const std::string root = testsupport::FreshScratchFolder(name);
    ::setenv("XDG_DATA_HOME", (root + "/data").c_str(), 1);
    ::setenv("HOME", (root + "/home").c_str(), 1);
    const std::string resources = root + "/bundle/Contents/Resources";
    std::filesystem::create_directories(resources);
    const std::string base = Quilvane::stlutils::RemoveExtension(Quilvane::WrapperLib::CurrentModuleName());
    std::ofstream(resources + "/" + base + ".xml")
        << "<?xml version=\"1.0\"?>\n<rootnode version=\"1.4.9\">\n"
           "<processor instance=\"Engine\" libname=\"absentengine\" libpath=\".\"/>\n<vst>\n"
        << vstParams << "</vst>\n<internal>\n" << internalParams << "</internal>\n</rootnode>\n";
    std::ofstream(resources + "/" + base + "_gui.xml") << "<rootnode><database instruments=\"Orvella\"/></rootnode>";
    Quilvane::Resources::GetInstance()->SetResourcesFolder(resources);
}
} // namespace controllertest
