#include "DeclarativeUI/BaseView.h"

#include "DeclarativeUI/UIBuilder.h"
#include "DeclarativeUI/ViewComp.h"

namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
{
void BaseView::RebuildHelper::timerCallback()
{
    stopTimer();
    if (mOwner != nullptr)
        mOwner->ReloadGUI();
}

BaseView::BaseView(UIBuilder* builder, ViewComp* root, bool guiLoaded)
    : SmartComponent("JUCE_BASE_VIEW"), mRoot(root), mGuiLoaded(guiLoaded)
{
    if (builder != nullptr)
    {
        mBuilder = builder;
        builder->SetBaseView(this);
    }
}

BaseView::~BaseView() = default;

bool BaseView::NeedsSoftwarePaint(float)
{
    return mRoot == nullptr || !mRoot->HasRenderedFrame();
}

void BaseView::PaintHighlight(juce::Graphics&)
{
}
void BaseView::OnScaleChanged()
{
    SmartComponent::OnScaleChanged();
}
void BaseView::RefreshXmlCopies()
{
}
void BaseView::ReadXmlFilesList()
{
}

void BaseView::ScheduleRebuild()
{
    mRebuildHelper.mOwner = this;
    mRebuildHelper.startTimer(200);
}

void BaseView::ReleaseContentRenderingResources()
{
    if (mRoot != nullptr)
        mRoot->ReleaseOpenGLContext();
}
} // namespace Quilvane::JuceQuilvaneLib::DeclarativeUI
