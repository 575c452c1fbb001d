#pragma once

// The plug-in factory of a VST3 module: tells the host who made the module,
// lists the classes it offers and creates their instances through the
// creation functions registered with each class.

#include "pluginterfaces/base/ipluginbase.h"
#include "vst3platform/RefCount.h"

#include <vector>

namespace Steinberg {

class FUID;

// The module's current factory, or null. A factory clears it when it is
// destroyed, so the next `GetPluginFactory` builds a fresh one.
extern IPluginFactory* gPluginFactory;

class CPluginFactory : public IPluginFactory3
{
public:
    // Creates one instance of a registered class; the context is the one
    // given at registration. Returns the new object with one reference, or
    // null when it could not be made.
    using CreateFunction = FUnknown* (*)(void* context);

    // The factory starts with one reference, owned by its creator.
    explicit CPluginFactory (const PFactoryInfo& info);
    virtual ~CPluginFactory ();

    // Registers a class under the given record; the host sees classes in
    // registration order. Returns false (and leaves the class out) when the
    // record is null, the function is null or the table cannot grow.
    bool registerClass (const PClassInfo* info, CreateFunction createFunc, void* context = nullptr);
    bool registerClass (const PClassInfo2* info, CreateFunction createFunc, void* context = nullptr);
    bool registerClass (const PClassInfoW* info, CreateFunction createFunc, void* context = nullptr);

    // True when a class with this id is registered.
    bool isClassRegistered (const FUID& cid) const;
    // Forgets every registered class.
    void removeAllClasses ();

    // FUnknown
    tresult PLUGIN_API queryInterface (const TUID _iid, void** obj) SMTG_OVERRIDE;
    uint32 PLUGIN_API addRef () SMTG_OVERRIDE;
    uint32 PLUGIN_API release () SMTG_OVERRIDE;

    // IPluginFactory
    tresult PLUGIN_API getFactoryInfo (PFactoryInfo* info) SMTG_OVERRIDE;
    int32 PLUGIN_API countClasses () SMTG_OVERRIDE;
    tresult PLUGIN_API getClassInfo (int32 index, PClassInfo* info) SMTG_OVERRIDE;
    tresult PLUGIN_API createInstance (FIDString cid, FIDString _iid, void** obj) SMTG_OVERRIDE;

    // IPluginFactory2
    tresult PLUGIN_API getClassInfo2 (int32 index, PClassInfo2* info) SMTG_OVERRIDE;

    // IPluginFactory3
    tresult PLUGIN_API getClassInfoUnicode (int32 index, PClassInfoW* info) SMTG_OVERRIDE;
    tresult PLUGIN_API setHostContext (FUnknown* context) SMTG_OVERRIDE;

private:
    struct ClassEntry
    {
        PClassInfo2 info8;  // the 8-bit record
        PClassInfoW info16; // its UTF-16 form
        CreateFunction createFunc = nullptr;
        void* context = nullptr;
    };

    // Stores a cleaned 8-bit record with its UTF-16 form.
    bool addRecord (const PClassInfo2& record, CreateFunction createFunc, void* context);
    const ClassEntry* entryAt (int32 index) const;

    Quilvane::Vst3Platform::RefCount mRefCount;
    PFactoryInfo mFactoryInfo;
    std::vector<ClassEntry> mClasses;
};

} // namespace Steinberg
