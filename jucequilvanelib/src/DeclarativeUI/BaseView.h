#pragma once
// The top component of the editor: the editor view of the controller derives
// from it and embeds it in the host's window; the root view of each GUI build
// becomes its child. It draws the error overlay while the GUI failed to load,
// tells the window whether its own software paint is still needed, runs GUI
// rebuilds (200 ms after the last request) and forwards display-scale changes.

#include "DeclarativeUI/SmartComponent.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <chrono>
#include <set>
#include <string>
#include <unordered_map>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class UIBuilder;
class ViewComp;

class BaseView : public SmartComponent
{
public:
    /** Runs the deferred rebuild of its owner. */
    class RebuildHelper : public juce::Timer
    {
    public:
        void timerCallback() override;
        /** Starts (or restarts) the wait of one rebuild delay. */
        void Schedule(BaseView* owner);
        BaseView* mOwner = nullptr;

    private:
        /** The deferred rebuild itself: debug window and listener off, ReloadGUI,
            debug window back where it was. */
        void Rebuild();
        /** The latest request; the rebuild waits one full delay after it. */
        std::chrono::steady_clock::time_point mRequested{};
    };

    BaseView(UIBuilder* builder, ViewComp* root, bool guiLoaded);
    ~BaseView() override;

    /** True when the window must still paint the components itself: no root,
        or the root's OpenGL context has not rendered a frame yet. */
    virtual bool NeedsSoftwarePaint(float displayScale);
    /** The error overlay, painted after the children while the GUI failed. */
    void PaintHighlight(juce::Graphics& g) override;
    void OnScaleChanged() override;
    /** Whether the root's context may render a frame now. */
    virtual bool CanRenderOpenGL() { return true; }
    /** Builds the GUI again; the editor view overrides it. */
    virtual int ReloadGUI() { return 0; }

    /** Copies every listed source file over its destinations ("xml_files.txt";
        a rebuild request does it in debug mode only). */
    void RefreshXmlCopies();
    /** Re-reads "xml_files.txt" in "tmp" of the resources folder (done once
        by the constructor). */
    void ReadXmlFilesList();
    /** One line of "xml_files.txt": "source;destination" (cut at the first
        ';'); a line without ';' adds nothing. */
    static void AddXmlFilesLine(std::unordered_map<std::string, std::set<std::string>>& list, std::string line);
    /** Starts (or restarts) the 200 ms rebuild timer. */
    void ScheduleRebuild();
    bool IsRebuildPending() const { return mRebuildHelper.isTimerRunning(); }

    ViewComp* GetRoot() const { return mRoot; }
    void SetRoot(ViewComp* root) { mRoot = root; }
    /** Forgets the root when it is `root` (called as the root goes). */
    void ForgetRoot(const ViewComp* root)
    {
        if (mRoot == root)
            mRoot = nullptr;
    }
    UIBuilder* GetBuilder() const { return mBuilder; }
    void SetBuilder(UIBuilder* builder) { mBuilder = builder; }
    bool IsGuiLoaded() const { return mGuiLoaded; }
    void SetGuiLoaded(bool loaded) { mGuiLoaded = loaded; }
    const std::string& GetOpenGLVersion() const { return mOpenGLVersion; }
    void SetOpenGLVersion(std::string version) { mOpenGLVersion = std::move(version); }
    /** Whether the host window is the active (key) window; widgets read it. */
    bool IsWindowActive() const { return mWindowActive.load(); }
    void SetWindowActive(bool active) { mWindowActive.store(active); }
    /** Detaches and destroys the root's OpenGL context (the root stays). */
    void ReleaseContentRenderingResources();
    const std::unordered_map<std::string, std::set<std::string>>& GetXmlFiles() const { return mXmlFiles; }

protected:
    std::unordered_map<std::string, std::set<std::string>> mXmlFiles;
    ViewComp* mRoot = nullptr;
    UIBuilder* mBuilder = nullptr;
    bool mGuiLoaded = false;
    std::string mOpenGLVersion;
    std::atomic<bool> mWindowActive{true};
    RebuildHelper mRebuildHelper;
};
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
