// The standalone host's link through the controller's queryInterface: the
// host's receiver becomes the controller's standalone listener, and the host's
// messages reach the controller's handler, both on the message thread, as a
// host linked into the plug-in would call them. (At the top of the tree, as
// the console: the link drives the controller.)

#include "VST3/BaseController.h"
#include "VST3/StandaloneHostPort.h"

#include "Processing/MessageThreadCall.h"

namespace Quilvane::WrapperLib
{
class BaseController::StandaloneHostLink final : public IStandaloneHostPort,
                                                 private JuceQuilvaneLib::IStandaloneHostReceiver
{
public:
    explicit StandaloneHostLink(BaseController& controller) : mController(controller) {}

    // The link is a face of the controller: it counts the controller's references.
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID queried, void** obj) override
    {
        return mController.queryInterface(queried, obj);
    }
    Steinberg::uint32 PLUGIN_API addRef() override { return mController.addRef(); }
    Steinberg::uint32 PLUGIN_API release() override { return mController.release(); }

    Steinberg::tresult PLUGIN_API ConnectHost(IStandaloneHostSink* sink) override
    {
        const bool ran = CallOnMessageThreadWithin(
            [this, sink] {
                mSink = sink;
                mController.ConnectStandaloneHost(sink != nullptr ? this : nullptr);
            },
            "the standalone host's connection", LateCall::kWithdraw);
        return ran ? Steinberg::kResultOk : Steinberg::kResultFalse;
    }

    Steinberg::tresult PLUGIN_API SendToPlugIn(Steinberg::int32 type, const void* data) override
    {
        const bool ran =
            CallOnMessageThreadWithin([this, type, data] { mController.OnStandaloneHostMessage(type, data); },
                                      "a message of the standalone host", LateCall::kWithdraw);
        return ran ? Steinberg::kResultOk : Steinberg::kResultFalse;
    }

private:
    void Receive(std::int32_t type, const void* data, std::size_t size) override
    {
        if (mSink != nullptr)
            mSink->Receive(type, data,
                           size == kNoSize ? IStandaloneHostSink::kNoSize : static_cast<Steinberg::int64>(size));
    }

    BaseController& mController;
    /** Message thread only. */
    IStandaloneHostSink* mSink = nullptr;
};

void BaseController::StandaloneHostLinkDeleter::operator()(StandaloneHostLink* link) const
{
    delete link;
}

Steinberg::tresult BaseController::QueryStandaloneHostPort(void** obj)
{
    std::call_once(mStandaloneHostLinkMade, [this] { mStandaloneHostLink.reset(new StandaloneHostLink(*this)); });
    addRef();
    *obj = static_cast<IStandaloneHostPort*>(mStandaloneHostLink.get());
    return Steinberg::kResultOk;
}
} // namespace Quilvane::WrapperLib
