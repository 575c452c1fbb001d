#include "DeclarativeUI/ViewComp.h"

#include "DeclarativeUI/BaseView.h"

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
ViewComp::ViewComp(const std::string& name)
    : SmartComponent(name), mQuilvaneContext(std::make_unique<QuilvaneContext>())
{
    SetRenderingContext(mQuilvaneContext.get());
}

ViewComp::~ViewComp() = default;

void ViewComp::SetBaseView(BaseView* view)
{
    mBaseView = view;
    if (view == nullptr)
        return;
    setVisible(true);
    view->addAndMakeVisible(this);
    setBounds(0, 0, getWidth(), getHeight());
}

void ViewComp::AttachOpenGLContext()
{
}
void ViewComp::ReleaseOpenGLContext()
{
    mOpenGLContext.reset();
}
void ViewComp::ApplyPixelFormat()
{
}
void ViewComp::SetFrameRate(int framesPerSecond)
{
    mFrameRate.store(framesPerSecond);
}
void ViewComp::SetSize(int width, int height)
{
    mRequestedHeight = height;
    setBounds(getX(), getY(), width, height);
}
int ViewComp::GetAvailableHeight()
{
    return SmartComponent::GetAvailableHeight();
}
void ViewComp::LayoutChildren()
{
    SmartComponent::LayoutChildren();
}
void ViewComp::OnScaleChanged()
{
    SmartComponent::OnScaleChanged();
}
void ViewComp::UpdateBaseViewBounds()
{
    if (mBaseView != nullptr)
        mBaseView->setBounds(0, 0, getWidth(), getHeight());
}
void ViewComp::PaintHighlight(juce::Graphics&)
{
}
void ViewComp::newOpenGLContextCreated()
{
}
void ViewComp::renderOpenGL()
{
}
void ViewComp::renderBackground()
{
}
void ViewComp::openGLContextClosing()
{
}
bool ViewComp::canRenderFrame()
{
    return true;
}
void ViewComp::RunReinstallAction()
{
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
