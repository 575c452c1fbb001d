#include "DeclarativeUI/BaseView.h"

#include "DeclarativeUI/GuardedCall.h"
#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/ViewComp.h"

#include "CLog.h"
#include "Resources.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
namespace
{
const char* const kXmlFilesName = "xml_files.txt";
constexpr int kRebuildDelayMs = 200;
} // namespace

void BaseView::RebuildHelper::Schedule(BaseView* owner)
{
    mOwner = owner;
    mRequested = std::chrono::steady_clock::now();
    stopTimer();
    startTimer(kRebuildDelayMs);
}

void BaseView::RebuildHelper::timerCallback()
{
    stopTimer();
    // The toolkit's timers may call back early after a restart: the rebuild
    // waits for the full delay after the latest request.
    const auto waited = std::chrono::steady_clock::now() - mRequested;
    const auto remaining = std::chrono::milliseconds(kRebuildDelayMs) - waited;
    if (remaining > std::chrono::milliseconds(0))
    {
        startTimer(static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(remaining).count()));
        return;
    }
    RunGuarded("GUI rebuild", [this] { Rebuild(); });
}

void BaseView::RebuildHelper::Rebuild()
{
    BaseView* owner = mOwner;
    if (owner == nullptr)
        return;
    UIBuilder* builder = owner->GetBuilder();
    if (builder == nullptr)
    {
        owner->ReloadGUI();
        return;
    }
    const juce::Component* window = builder->DebugTools().GetDebugWindow();
    const bool windowWasOpen = window != nullptr;
    const juce::Rectangle<int> windowBounds = windowWasOpen ? window->getBounds() : juce::Rectangle<int>();
    if (ISmartComponentListener* listener = builder->DebugTools().GetDebugListener())
    {
        for (const auto& [name, component] : builder->GetShared().mComponents)
        {
            if (component == nullptr)
                continue;
            component->RemoveListener(listener);
            component->SetInspected(false);
        }
        builder->DebugTools().SetDebugListener(nullptr);
    }
    builder->DebugTools().CloseDebugWindow();

    owner->ReloadGUI();

    if (windowWasOpen && owner->GetBuilder() != nullptr)
    {
        UIBuilder* rebuilt = owner->GetBuilder();
        rebuilt->DebugTools().OpenDebugWindow(false);
        if (juce::Component* reopened = rebuilt->DebugTools().GetDebugWindow())
            reopened->setBounds(windowBounds);
        owner->grabKeyboardFocus();
    }
}

BaseView::BaseView(UIBuilder* builder, ViewComp* root, bool guiLoaded)
    : SmartComponent("JUCE_BASE_VIEW"), mRoot(root), mGuiLoaded(guiLoaded)
{
    mXmlFiles.max_load_factor(1.0f);
    CLog::LogParts("gui", CLog::kNotice, "CTOR BaseView");
    if (builder != nullptr)
    {
        mBuilder = builder;
        builder->SetBaseView(this);
    }
    ReadXmlFilesList();
}

BaseView::~BaseView()
{
    // Only a context that renders this view goes with it; a root that moved
    // to another base view keeps its context.
    if (mRoot != nullptr && mRoot->GetOpenGLContext() != nullptr &&
        mRoot->GetOpenGLContext()->getTargetComponent() == this)
        ReleaseContentRenderingResources();
    // The root outlives the editor: it must not keep a pointer to this view.
    if (mRoot != nullptr)
        mRoot->ForgetBaseView(this);
    CLog::LogParts("gui", CLog::kNotice, "DTOR BaseView");
    mRebuildHelper.stopTimer();
    mRebuildHelper.mOwner = nullptr;
}

bool BaseView::NeedsSoftwarePaint(float)
{
    return mRoot == nullptr || !mRoot->HasRenderedFrame();
}

void BaseView::PaintHighlight(juce::Graphics& g)
{
    if (mGuiLoaded)
        return;
    const int w = getWidth();
    const int h = getHeight();
    g.fillAll(juce::Colour(0x80000000));
    const juce::Rectangle<int> box(w / 4, h / 4, w / 2, h / 2);
    g.setColour(juce::Colour(0xFF000000));
    g.fillRect(box);
    g.setColour(juce::Colour(0xFFFFFFFF));
    g.drawRect(box.toFloat(), 1.0f);
    g.drawText("Unexpected error on gui loading", juce::Rectangle<int>(w / 4, h / 4, w / 2, h / 8),
               juce::Justification::centred, false);
    const std::string error = mBuilder != nullptr ? mBuilder->GetBuildError() : std::string("Unkwown error");
    g.drawMultiLineText(juce::String::fromUTF8(error.c_str()), w / 4 + w / 16, h / 4 + h / 8, w / 2 - w / 8,
                        juce::Justification::left, 0.0f);
}

void BaseView::OnScaleChanged()
{
    SmartComponent::OnScaleChanged();
    if (mBuilder == nullptr)
        return;
    mBuilder->Resolutions().UpdateImageSet();
    if (mRoot != nullptr)
        mRoot->OnScaleChanged();
    repaint();
}

void BaseView::AddXmlFilesLine(std::unordered_map<std::string, std::set<std::string>>& list, std::string line)
{
    // A file written on another system may end its lines with "\r\n".
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    const std::size_t separator = line.find(';');
    if (separator == std::string::npos)
        return;
    list[line.substr(0, separator)].insert(line.substr(separator + 1));
}

void BaseView::ReadXmlFilesList()
{
    mXmlFiles.clear();
    try
    {
        const std::string resources = Resources::GetInstance()->GetResourcesFolder();
        // Without a resources folder there is no list (never a path relative
        // to the host's current folder).
        if (resources.empty())
            return;
        const std::filesystem::path path = std::filesystem::path(resources) / "tmp" / kXmlFilesName;
        if (!std::filesystem::exists(path))
            return;
        std::ifstream in(path);
        if (!in)
            throw std::runtime_error("cannot open " + path.string());
        std::string line;
        while (std::getline(in, line))
            AddXmlFilesLine(mXmlFiles, line);
        if (in.bad())
            throw std::runtime_error("cannot read " + path.string());
    }
    catch (const std::exception& error)
    {
        CLog::LogParts("Error while reading xml_files.txt", CLog::kError, error.what());
    }
}

void BaseView::RefreshXmlCopies()
{
    for (const auto& [source, destinations] : mXmlFiles)
    {
        for (const std::string& destination : destinations)
        {
            try
            {
                std::filesystem::remove(destination);
                std::filesystem::copy_file(source, destination);
            }
            catch (const std::exception& error)
            {
                CLog::LogParts("Error while copying xml file ", CLog::kError, source, " to ", destination,
                               error.what());
            }
        }
    }
}

void BaseView::ScheduleRebuild()
{
    mRebuildHelper.Schedule(this);
}

void BaseView::ReleaseContentRenderingResources()
{
    if (mRoot != nullptr && mRoot->HasOpenGLContext())
        mRoot->ReleaseOpenGLContext();
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
