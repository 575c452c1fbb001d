#pragma once
// What the test hosts' probes of the open editor (IEditorProbe, IEditorLayoutProbe
// in EditorProbe.h) read of their controller, and the face each query makes: a
// probe of its own that holds a reference to its owner while the host holds it
// and answers the owner's other interfaces through it.

#include "pluginterfaces/base/funknown.h"

#include <atomic>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class SmartComponent;
}

namespace Quilvane::WrapperLib
{
class UndoSystem;

class IEditorProbeHost
{
public:
    /** The open editor's root component; null without an editor. */
    virtual JuceQuilvaneLib::DeclarativeUI::SmartComponent* GetRootViewComponent() const = 0;
    /** The edit history; null before initialisation. */
    virtual UndoSystem* GetUndoSystem() = 0;

protected:
    ~IEditorProbeHost() = default;
};

/** A probe interface as a face of its own over its owner. */
template <class Interface>
class OwnedProbe : public Interface
{
public:
    OwnedProbe(Steinberg::FUnknown& owner, const Steinberg::FUID& probeIid) : mOwner(owner), mIid(probeIid)
    {
        mOwner.addRef();
    }
    OwnedProbe(const OwnedProbe&) = delete;
    OwnedProbe& operator=(const OwnedProbe&) = delete;

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID queried, void** obj) override
    {
        if (Steinberg::FUnknownPrivate::iidEqual(queried, mIid.toTUID()) ||
            Steinberg::FUnknownPrivate::iidEqual(queried, Steinberg::FUnknown::iid))
        {
            addRef();
            *obj = static_cast<Interface*>(this);
            return Steinberg::kResultOk;
        }
        return mOwner.queryInterface(queried, obj);
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return ++mReferences; }
    Steinberg::uint32 PLUGIN_API release() override
    {
        const Steinberg::uint32 left = --mReferences;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    virtual ~OwnedProbe() { mOwner.release(); }

private:
    Steinberg::FUnknown& mOwner;
    const Steinberg::FUID mIid;
    std::atomic<Steinberg::uint32> mReferences{1};
};

/** Answers a query for the probe of the open editor's texts, pointer and history (IEditorProbe). */
Steinberg::tresult QueryEditorProbe(Steinberg::FUnknown& owner, IEditorProbeHost& host, void** obj);
} // namespace Quilvane::WrapperLib
