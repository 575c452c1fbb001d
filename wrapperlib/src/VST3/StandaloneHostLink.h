#pragma once
// The standalone host's link through the controller's queryInterface: the
// host's receiver is attached to the notifier of the standalone host, and the
// host's messages reach the listener of its messages, both on the message
// thread, as a host linked into the plug-in would call them. The link is a
// face of its owner: it counts the owner's references and answers its queries.

#include "VST3/StandaloneHostNotifier.h"
#include "VST3/StandaloneHostPort.h"

namespace Quilvane::WrapperLib
{
class StandaloneHostLink final : public IStandaloneHostPort, private JuceQuilvaneLib::IStandaloneHostReceiver
{
public:
    StandaloneHostLink(Steinberg::FUnknown& owner, JuceQuilvaneLib::IStandaloneHostNotifier& notifier,
                       JuceQuilvaneLib::IStandaloneHostListener& listener);

    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID queried, void** obj) override;
    Steinberg::uint32 PLUGIN_API addRef() override;
    Steinberg::uint32 PLUGIN_API release() override;

    Steinberg::tresult PLUGIN_API ConnectHost(IStandaloneHostSink* sink) override;
    Steinberg::tresult PLUGIN_API SendToPlugIn(Steinberg::int32 type, const void* data) override;

private:
    void Receive(std::int32_t type, const void* data, std::size_t size) override;

    Steinberg::FUnknown& mOwner;
    JuceQuilvaneLib::IStandaloneHostNotifier& mNotifier;
    JuceQuilvaneLib::IStandaloneHostListener& mListener;
    /** Message thread only. */
    IStandaloneHostSink* mSink = nullptr;
};
} // namespace Quilvane::WrapperLib
