#include "graphics/QuilvaneContext.h"

#include "Resources.h"

#include <cmath>
#include <fstream>
#include <iostream>

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
QuilvaneContext::QuilvaneContext() = default;

QuilvaneContext::~QuilvaneContext()
{
    // Programs live in their GL context: they can be deleted only while one is
    // current here. The root releases the cache when its context closes, so
    // whatever is left belonged to a context that is gone already.
    if (mContext != nullptr && juce::OpenGLContext::getCurrentContext() == mContext)
        ReleaseShaderCache();
    // A program deletes itself through the context it was made with, which
    // is gone by now: the GL objects went with it, only the records remain.
    for (auto& [name, program] : mShaderPrograms)
        static_cast<void>(program.release());
    mShaderPrograms.clear();
    mSharedGraphics.reset();
    mSharedImage = {};
}

void QuilvaneContext::FitSharedImage()
{
    if (!mHasOpenGLDrawing || mOwner == nullptr)
    {
        mSharedGraphics.reset();
        mSharedImage = {};
        return;
    }
    const int width = static_cast<int>(std::ceil(static_cast<float>(mOwner->getWidth()) * mRenderScale));
    const int height = static_cast<int>(std::ceil(static_cast<float>(mOwner->getHeight()) * mRenderScale));
    if (width <= 0 || height <= 0)
        return;
    if (mSharedImage.isValid() && mSharedImage.getWidth() >= width && mSharedImage.getHeight() >= height)
        return;
    mSharedGraphics.reset();
    mSharedImage = juce::Image(juce::Image::ARGB, width, height, true);
    mSharedGraphics = std::make_unique<juce::Graphics>(mSharedImage);
}

void QuilvaneContext::ReleaseShaderCache()
{
    if (!mCurrentProgramName.empty())
        juce::gl::glUseProgram(0);
    mShaderPrograms.clear();
    mCurrentProgramName.clear();
}

namespace
{
/** The lines of a shader file joined with "\n"; empty when it cannot be read. */
std::string ReadShaderText(const std::string& path)
{
    std::ifstream file(path);
    std::string text;
    std::string line;
    bool first = true;
    while (std::getline(file, line))
    {
        if (!first)
            text += "\n";
        text += line;
        first = false;
    }
    return text;
}
} // namespace

void QuilvaneContext::UseShaderProgram(const std::string& name)
{
    if (name.empty() || name == mCurrentProgramName)
        return;
    mCurrentProgramName = name;
    if (name == "common/Default")
    {
        juce::gl::glUseProgram(0);
        return;
    }
    auto found = mShaderPrograms.find(name);
    if (found == mShaderPrograms.end())
    {
        const juce::OpenGLContext* context = mContext != nullptr ? mContext : juce::OpenGLContext::getCurrentContext();
        if (context == nullptr)
        {
            juce::gl::glUseProgram(0);
            return;
        }
        const std::string folder = Quilvane::Resources::GetInstance()->GetResourcesFolder() + "shaders/" + name + "/";
        auto program = std::make_unique<juce::OpenGLShaderProgram>(*context);
        const bool built = program->addVertexShader(ReadShaderText(folder + "vertex.glsl")) &&
                           program->addFragmentShader(ReadShaderText(folder + "fragment.glsl")) && program->link();
        if (const juce::String log = program->getLastError(); log.isNotEmpty())
            std::cout << "Shader program " << name << ": " << log << std::endl;
        if (!built)
            program.reset();
        found = mShaderPrograms.emplace(name, std::move(program)).first;
    }
    juce::gl::glUseProgram(found->second != nullptr ? found->second->getProgramID() : 0);
}

juce::OpenGLShaderProgram* QuilvaneContext::GetShaderProgram(const std::string& name) const
{
    const auto found = mShaderPrograms.find(name);
    return found != mShaderPrograms.end() ? found->second.get() : nullptr;
}

void QuilvaneContext::ApplyCurrentViewport() const
{
    if (mViewports.empty() || mScissors.empty())
        return;
    juce::gl::glEnable(juce::gl::GL_SCISSOR_TEST);
    ApplyClipRegion();
}

void QuilvaneContext::SetClipRegion(int x, int y, int width, int height)
{
    const float scale = mRenderScale;
    const int left = static_cast<int>(std::floor(static_cast<float>(x) * scale));
    const int top = static_cast<int>(std::floor(static_cast<float>(y) * scale));
    const int right = static_cast<int>(std::ceil(static_cast<float>(x + width) * scale));
    const int bottom = static_cast<int>(std::ceil(static_cast<float>(y + height) * scale));
    const juce::Rectangle<int> area = juce::Rectangle<int>::leftTopRightBottom(left, top, right, bottom);
    mViewports.push_back(area);
    mScissors.push_back(mScissors.empty() ? area : area.getIntersection(mScissors.back()));
}

void QuilvaneContext::PopClipRegion()
{
    if (!mViewports.empty())
        mViewports.pop_back();
    if (!mScissors.empty())
        mScissors.pop_back();
}

void QuilvaneContext::ApplyClipRegion() const
{
    // GL counts rows from the bottom of the render target.
    int targetHeight = 0;
    if (mContext != nullptr)
        if (const juce::Component* target = mContext->getTargetComponent())
            targetHeight = static_cast<int>(std::ceil(static_cast<float>(target->getHeight()) * mRenderScale));
    const auto flipped = [targetHeight](const juce::Rectangle<int>& r) {
        return targetHeight > 0 ? r.withY(targetHeight - r.getBottom()) : r;
    };
    if (!mScissors.empty())
    {
        const auto r = flipped(mScissors.back());
        juce::gl::glScissor(r.getX(), r.getY(), r.getWidth(), r.getHeight());
    }
    if (!mViewports.empty())
    {
        const auto r = flipped(mViewports.back());
        juce::gl::glViewport(r.getX(), r.getY(), r.getWidth(), r.getHeight());
    }
}

void QuilvaneContext::RefreshRenderBuffer()
{
    FitSharedImage();
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
