#pragma once
// Carries one preset from a file to the running instrument: reads it, checks
// its version, converts it and hands it to its manager, which writes the
// values through its parameter wrapper. This loader does all of it on the
// caller's thread; the wrapper's asynchronous loader runs the same steps on a
// worker of its own.

#include "Preset/PresetData.h"

#include <atomic>
#include <cstdint>
#include <string>

namespace Quilvane::JuceQuilvaneLib
{
class IPresetManager;
class IPresetParamWrapper;
namespace Performance
{
class IPerformanceRecorder;
}

/** A load request. */
struct PresetToLoadInfo
{
    /** Read options of ReadPresetFile. */
    static constexpr std::int32_t kReconcileWithFile = 1;
    static constexpr std::int32_t kApplyConversions = 2;

    std::string mPath;
    /** 0: the whole preset; n >= 1: part n of a multi preset. */
    std::int32_t mSlot = 0;
    /** Catalog index of the instrument that receives the preset. */
    std::uint32_t mInstrumentIndex = 0;
    std::int32_t mReadOptions = kReconcileWithFile;
    /** After a successful apply, mark the preset modified and tell the listeners. */
    bool mNotifyListeners = false;
    /** Not 0: done in the background; the apply step then notifies nobody. */
    std::int32_t mAsync = 0;
};

class PresetLoader
{
public:
    using PresetToLoadInfo = JuceQuilvaneLib::PresetToLoadInfo;

    /** Status codes of a request. */
    static constexpr std::int32_t kStatusReady = 0;
    static constexpr std::int32_t kStatusMissingFile = 1;
    static constexpr std::int32_t kStatusUnusable = 2;

    explicit PresetLoader(IPresetManager* manager);
    virtual ~PresetLoader() = default;
    PresetLoader(const PresetLoader&) = delete;
    PresetLoader& operator=(const PresetLoader&) = delete;

    /** Prepares and applies the request on the caller's thread; failures are logged. */
    virtual void Load(const PresetToLoadInfo& request);
    /** The loader's share of the manager's Load: 0 applied, 1 not, 2 abandoned. */
    virtual std::int32_t ExecuteLoad(const PresetData& preset, const PresetToLoadInfo& request,
                                     IPresetParamWrapper* wrapper);
    virtual void Stop() {}
    virtual bool IsBusy() const { return false; }
    /** True while a load runs or waits to run (a loader that queues says so from the request on). */
    virtual bool HasWork() const { return IsBusy(); }

    /** Reads, checks and converts the request's preset into `preset`; a status code. */
    std::int32_t InitPresetToLoad(const PresetToLoadInfo& request, PresetData& preset, bool beginChange);
    /** Hands a prepared preset to the manager; true when it was applied. */
    bool ApplyPresetToLoad(const PresetToLoadInfo& request, PresetData& preset);
    /** Writes the preset's values through the wrapper; false for a preset without name or bank. */
    static bool LoadPreset(const PresetData& preset, std::int32_t slot, IPresetParamWrapper* wrapper,
                           bool restoringState, bool async);

    bool IsLoadInProgress() const { return mLoadInProgress.load(); }
    const std::string& GetLastLoadedPath() const { return mLastLoadedPath; }

    /** Where the two steps of every load report their durations, named
        "Load 'NAME' Step 1 Sync" (or "Async" on the loader's own thread) and
        "Load 'NAME' Step 2". Set before the first load; none by default. */
    void SetPerformanceRecorder(Performance::IPerformanceRecorder* recorder) { mRecorder = recorder; }

protected:
    /** InitPresetToLoad and ApplyPresetToLoad, each timed as a step of the load
        (`async`: the loader's own thread runs them). */
    std::int32_t TimedInitPresetToLoad(const PresetToLoadInfo& request, PresetData& preset, bool beginChange,
                                       bool async);
    bool TimedApplyPresetToLoad(const PresetToLoadInfo& request, PresetData& preset);

    PresetToLoadInfo mPresetToLoad;
    IPresetManager* mPresetManager;
    std::atomic<bool> mLoadInProgress{false};
    std::string mLastLoadedPath;

private:
    Performance::IPerformanceRecorder* mRecorder = nullptr;

    /** Ends a failed preparation: the preset emptied, the in-progress mark cleared. */
    std::int32_t Refuse(PresetData& preset, std::int32_t status);
};
} // namespace Quilvane::JuceQuilvaneLib
