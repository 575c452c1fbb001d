#include "VST3/StandaloneHostLink.h"

#include "Processing/MessageThreadCall.h"

namespace Quilvane::WrapperLib
{
StandaloneHostLink::StandaloneHostLink(Steinberg::FUnknown& owner, JuceQuilvaneLib::IStandaloneHostNotifier& notifier,
                                       JuceQuilvaneLib::IStandaloneHostListener& listener)
    : mOwner(owner), mNotifier(notifier), mListener(listener)
{
}

Steinberg::tresult PLUGIN_API StandaloneHostLink::queryInterface(const Steinberg::TUID queried, void** obj)
{
    return mOwner.queryInterface(queried, obj);
}

Steinberg::uint32 PLUGIN_API StandaloneHostLink::addRef()
{
    return mOwner.addRef();
}

Steinberg::uint32 PLUGIN_API StandaloneHostLink::release()
{
    return mOwner.release();
}

Steinberg::tresult PLUGIN_API StandaloneHostLink::ConnectHost(IStandaloneHostSink* sink)
{
    const bool ran = CallOnMessageThreadWithin(
        [this, sink] {
            mSink = sink;
            mNotifier.Attach(sink != nullptr ? this : nullptr);
        },
        "the standalone host's connection", LateCall::kWithdraw);
    return ran ? Steinberg::kResultOk : Steinberg::kResultFalse;
}

Steinberg::tresult PLUGIN_API StandaloneHostLink::SendToPlugIn(Steinberg::int32 type, const void* data)
{
    const bool ran = CallOnMessageThreadWithin([this, type, data] { mListener.OnStandaloneHostMessage(type, data); },
                                               "a message of the standalone host", LateCall::kWithdraw);
    return ran ? Steinberg::kResultOk : Steinberg::kResultFalse;
}

void StandaloneHostLink::Receive(std::int32_t type, const void* data, std::size_t size)
{
    if (mSink != nullptr)
        mSink->Receive(type, data,
                       size == kNoSize ? IStandaloneHostSink::kNoSize : static_cast<Steinberg::int64>(size));
}
} // namespace Quilvane::WrapperLib
