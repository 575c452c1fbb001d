#pragma once
// The sizes a GUI offers ("resolutions"): each a name ("90%"), an image set
// and the root's size. Choosing one sets the size parameter (slot 0), the
// image set that fits the display, the root's size and the scale, and tells
// the resizers.

#include <rapidxml/rapidxml.hpp>

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
class IParameterController;
class IWindowResizer;
class SShared;
class SmartComponent;

/** What the resolutions read of the build that serves them. */
class IResolutionsHost
{
public:
    /** A display's user area (the display without menu bar and dock) and scale. */
    struct DisplayArea
    {
        int mWidth = 0;
        int mHeight = 0;
        float mScale = 1.0f;
    };

    virtual ~IResolutionsHost() = default;
    virtual SmartComponent* GetRootComponent() const = 0;
    virtual int GetSlot() const = 0;
    virtual SShared& GetShared() = 0;
    /** An included file that declares the resolutions instead. */
    virtual void ReadConstantsFile(rapidxml::xml_node<>* element) = 0;
    /** Sizes the root and sets the scale for the current resolution. */
    virtual void UpdateRootCompSize() = 0;
    /** The display that contains the root's desktop position; none when no display does. */
    virtual std::optional<DisplayArea> FindRootDisplay() const = 0;
    virtual std::unique_ptr<IParameterController> CreateParameterController(unsigned paramId, int flags,
                                                                            void* context) = 0;
};

class BuilderResolutions
{
public:
    /** One resolution: its name ("90%"), image-set path and the root's size. */
    struct Resolution
    {
        std::string mName;
        std::string mPath;
        int mWidth = 0;
        int mHeight = 0;
    };

    explicit BuilderResolutions(IResolutionsHost& host) : mHost(host) {}
    /** Resizer buttons may outlive the build: they are told their list is gone. */
    ~BuilderResolutions();
    BuilderResolutions(const BuilderResolutions&) = delete;
    BuilderResolutions& operator=(const BuilderResolutions&) = delete;

    void BuildResolutionsNode(rapidxml::xml_node<>* resolutions);
    /** Selects a resolution by name: size parameter, image set, root size and
        scale; nested calls made during a change are ignored. */
    void SetResolution(const std::string& name);
    /** The root's size and the scale for the current resolution name (what
        the host's UpdateRootCompSize does first). */
    void SizeRoot();
    /** Chooses the image set that fits the current resolution and the display scale. */
    void UpdateImageSet();
    /** Picks the resolution that fits the display showing the root. */
    void FitResolutionToDisplay();
    void ChooseResolutionForArea(int width, int height, float scale);
    /** Steps the resolution; true when a step was made. */
    bool NextResolution();
    bool PreviousResolution();
    const std::vector<Resolution>& GetResolutions() const { return mResolutions; }
    /** The resolution the GUI is laid out at (scale 1): the one the element's
        "reference" attribute names, else the last; null when none is listed. */
    const Resolution* GetReferenceResolution() const;
    const std::string& GetCurrentResolutionName() const { return mCurrentResolution; }
    float GetScaleFactor() const { return mScaleFactor; }
    /** The resizers told of every change. */
    std::vector<IWindowResizer*>& GetResolutionListeners() { return mResolutionListeners; }
    /** The size parameter's controller, created on first use (null when the
        generator has none). */
    IParameterController* SizeParamController();

private:
    IResolutionsHost& mHost;
    std::vector<Resolution> mResolutions;
    std::string mCurrentResolution;
    std::string mReferenceResolution;
    float mScaleFactor = 1.0f;
    bool mChangingResolution = false;
    std::unique_ptr<IParameterController> mSizeParamController;
    std::vector<IWindowResizer*> mResolutionListeners;
};
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
