#pragma once
// The controller's text console: one at a time, made at the standalone host's
// request (the new one is built before the one held goes, so that the endpoint
// passes from one to the other) and closed by terminate. The console itself
// (Remote/RemoteController.h) is made by the maker it is handed and destroyed
// by the deleter beside it (RemoteConsole.cpp, at the top of the tree: the
// console drives the controller). Message thread only.

#include "VST3/StandaloneHostExchange.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace Quilvane::WrapperLib
{
class ControllerPerformanceManager;
class ControllerSlotEngines;
class DadarViewComp;
class IControllerFace;
class IHostParamsHost;
class RemoteController;

class ControllerConsole final : public IConsoleRequests
{
public:
    struct Deleter
    {
        void operator()(RemoteController* console) const;
    };
    using ConsolePtr = std::unique_ptr<RemoteController, Deleter>;
    /** Makes a console (`data`: what the standalone host sent with its request). */
    using Maker = std::function<ConsolePtr(const void* data)>;

    explicit ControllerConsole(Maker maker);
    ~ControllerConsole();
    ControllerConsole(const ControllerConsole&) = delete;
    ControllerConsole& operator=(const ControllerConsole&) = delete;

    /** The standalone host's request for the console: a new one is built, then the one held
        before is destroyed. */
    void OpenRemoteConsole(const void* data) override;
    /** Stops and destroys the console, if any. */
    void Close();
    /** The console serving now; null when none. */
    RemoteController* Current() const { return mConsole.get(); }

private:
    Maker mMaker;
    ConsolePtr mConsole;
};

/** What a console works with: the controller's faces and the collaborators its commands read. */
struct ConsoleFaces
{
    IControllerFace& mFace;
    JuceQuilvaneLib::StandaloneHostNotifier& mNotifier;
    /** The slot records and the plug-ins manager. */
    IHostParamsHost& mHost;
    ControllerPerformanceManager& mPerformance;
    ControllerSlotEngines& mSlotEngines;
    /** The first of the note-state parameters, when the slots share them. */
    std::optional<std::uint32_t> mCommonNoteBase;
    /** The editor's root view, null without an editor. */
    std::function<DadarViewComp*()> mRootView;
};

/** A console over those faces on the product's endpoint (RemoteConsole.cpp). */
ControllerConsole::ConsolePtr MakeRemoteConsole(const ConsoleFaces& faces, const void* data);
} // namespace Quilvane::WrapperLib
