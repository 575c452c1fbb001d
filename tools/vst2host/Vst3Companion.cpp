// A VST3 instance made through the module's VST3 factory beside the VST2
// effect, as a host that scans or hosts both faces of one module does: the
// factory, one initialised component with a small host context, and their
// release in the order the caller chooses.

#include "Vst3Companion.h"

#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsthostapplication.h"

#include <dlfcn.h>

#include <cstring>
#include <stdexcept>

namespace
{
using namespace Steinberg;

/** The host's application object: a name, no objects of its own. */
class HostApplication final : public Vst::IHostApplication
{
public:
    tresult PLUGIN_API queryInterface(const TUID queried, void** obj) override
    {
        if (obj == nullptr)
            return kInvalidArgument;
        if (FUnknownPrivate::iidEqual(queried, Vst::IHostApplication::iid) ||
            FUnknownPrivate::iidEqual(queried, FUnknown::iid))
        {
            *obj = static_cast<Vst::IHostApplication*>(this);
            return kResultOk;
        }
        *obj = nullptr;
        return kNoInterface;
    }
    // Lives as long as the companion, which outlives every call the plug-in makes.
    uint32 PLUGIN_API addRef() override { return 1; }
    uint32 PLUGIN_API release() override { return 1; }

    tresult PLUGIN_API getName(Vst::String128 name) override
    {
        const char* text = "orvella-vst2host";
        std::size_t i = 0;
        for (; text[i] != '\0'; ++i)
            name[i] = static_cast<Vst::TChar>(text[i]);
        name[i] = 0;
        return kResultOk;
    }
    tresult PLUGIN_API createInstance(TUID, TUID, void** obj) override
    {
        if (obj != nullptr)
            *obj = nullptr;
        return kNotImplemented;
    }
};
} // namespace

struct Vst3Companion::Parts
{
    HostApplication host;
    IPluginFactory* factory = nullptr;
    Vst::IComponent* component = nullptr;
};

Vst3Companion::Vst3Companion(void* library) : mParts(std::make_unique<Parts>())
{
    using FactoryFunc = IPluginFactory* (*)();
    auto getFactory = reinterpret_cast<FactoryFunc>(::dlsym(library, "GetPluginFactory"));
    if (getFactory == nullptr || (mParts->factory = getFactory()) == nullptr)
        throw std::runtime_error("the binary gives no VST3 factory");
    for (int32 i = 0; i < mParts->factory->countClasses() && mParts->component == nullptr; ++i)
    {
        PClassInfo info{};
        if (mParts->factory->getClassInfo(i, &info) != kResultOk ||
            std::strcmp(info.category, "Audio Module Class") != 0)
            continue;
        void* made = nullptr;
        if (mParts->factory->createInstance(info.cid, Vst::IComponent::iid, &made) == kResultOk)
            mParts->component = static_cast<Vst::IComponent*>(made);
    }
    if (mParts->component == nullptr)
        throw std::runtime_error("the VST3 factory made no component");
    if (mParts->component->initialize(&mParts->host) != kResultOk)
        throw std::runtime_error("the VST3 component did not initialise");
}

Vst3Companion::~Vst3Companion()
{
    CloseInstance();
    ReleaseFactory();
}

void Vst3Companion::CloseInstance()
{
    if (mParts->component == nullptr)
        return;
    mParts->component->terminate();
    mParts->component->release();
    mParts->component = nullptr;
}

void Vst3Companion::ReleaseFactory()
{
    if (mParts->factory == nullptr)
        return;
    mParts->factory->release();
    mParts->factory = nullptr;
}
