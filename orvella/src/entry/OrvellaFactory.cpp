// The bundle's VST3 entry: the plug-in factory with the product's two classes,
// the controller class and the compatibility class.

#include "controller/NewOrvellaController.h"
#include "identity/OrvellaIdentity.h"

#include "VST3/PluginCompatibility.h"
#include "VST3/ProductVersion.h"

#include "vst3platform/IPluginCompatibility.h"
#include "vst3platform/PluginFactory.h"

#include "CLog.h"

#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/base/ipluginbase.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"
#include "pluginterfaces/vst/ivstcomponent.h"
#include "pluginterfaces/vst/ivsteditcontroller.h"

#include <new>

#ifndef ORVELLA_VENDOR_URL
#define ORVELLA_VENDOR_URL ""
#endif
#ifndef ORVELLA_VENDOR_EMAIL
#define ORVELLA_VENDOR_EMAIL ""
#endif

namespace
{
using namespace Steinberg;
using namespace Quilvane::Vornak::Identity;

/** One routine builds both records; only the class id and the category differ. */
PClassInfo2 MakeClassInfo(const TUID classId, const char* category)
{
    return PClassInfo2(classId, PClassInfo::kManyInstances, category, kProductName, 0, kSubCategories, "",
                       Quilvane::WrapperLib::kProductVersion, kSdkVersion);
}

FUnknown* CreateControllerInstance(void* /*context*/)
{
    try
    {
        return Quilvane::Vornak::NewOrvellaController();
    }
    catch (...)
    {
        CLog::LogParts("internal", CLog::kError, "could not create instance of controller", "\n");
        return nullptr;
    }
}

FUnknown* CreatePluginCompatibilityInstance(void* /*context*/)
{
    auto* compatibility =
        new Quilvane::WrapperLib::PluginCompatibility(gControllerClassId.toTUID(), kVst2UniqueId, kProductName);
    return static_cast<IPluginCompatibility*>(compatibility);
}
} // namespace

extern "C" __attribute__((visibility("default"))) Steinberg::IPluginFactory* GetPluginFactory()
{
    using namespace Steinberg;
    if (gPluginFactory != nullptr)
    {
        gPluginFactory->addRef();
        return gPluginFactory;
    }
    static const PFactoryInfo factoryInfo(Quilvane::Vornak::Identity::kVendorName, ORVELLA_VENDOR_URL,
                                          ORVELLA_VENDOR_EMAIL, PFactoryInfo::kUnicode);
    auto* factory = new CPluginFactory(factoryInfo);
    gPluginFactory = factory;

    static const PClassInfo2 controllerClass = MakeClassInfo(gControllerClassId.toTUID(), kVstAudioEffectClass);
    factory->registerClass(&controllerClass, &CreateControllerInstance);
    static const PClassInfo2 compatibilityClass =
        MakeClassInfo(IPluginCompatibility::iid.toTUID(), "Plugin Compatibility Class");
    factory->registerClass(&compatibilityClass, &CreatePluginCompatibilityInstance);
    return factory;
}
