// The preset browser's widget tags, each built from a GUI XML element of its own by
// the widget factory over a real browser and the shared preset manager: each
// creates its widget and logs no error.

#include "PresetToolbarTestSupport.h"

#include "../Builder/KnownWidgetTags.h"

#include "DeclarativeUI/UIBuilder.h"
#include "LogLinesCapture.h"

namespace toolbartest
{
constexpr const char* kResultListLook =
    R"( title-color="FFFFFFFF" header-color="FF000000" bar-color="FF202020" font="Inter-Regular.ttf")"
    R"( fontsize-title="12" fontsize="11" scrollbar-width="8" row-height="20" bg-hover-color="FF303030")"
    R"( bg-active-color="FF404040" text-hover-color="FFFFFFFF" text-active-color="FFFFFFFF")"
    R"( text-color-grey="FF808080")";

class PresetWidgetTags : public ToolbarFixture
{
};

TEST_F(PresetWidgetTags, EachCreatesItsWidgetOverTheBrowserWithoutAnError)
{
    Quilvane::Resources::GetInstance()->SetResourcesFolder(DataFolder());
    mRoot = std::make_unique<ui::SmartComponent>("root");
    mRoot->setSize(800, 600);
    mBuilder = std::make_unique<ui::UIBuilder>(&mManager, &mMidi, mRoot.get(), 0);
    testsupport::LogLinesCapture log({"gui", "init", "description", "internal", "preset"});
    REQUIRE_LOG_LINES(log);
    for (const char* tag : buildertest::kPresetBrowserTags)
    {
        std::string xml = std::string("<") + tag + "/>";
        // The result list reads its look from its element.
        if (std::string(tag) == "presetbrowserresultlist")
            xml = std::string("<") + tag + kResultListLook + "/>";
        rapidxml::xml_document<> document;
        document.parse<0>(xml.data());
        const std::size_t errors = log.LinesWith("| error ").size();
        bool children = true;
        std::unique_ptr<ui::SmartComponent> widget;
        try
        {
            widget.reset(mBuilder->WidgetFactory(document.first_node(), tag, std::string("W_") + tag, children));
        }
        catch (const std::exception& error)
        {
            ADD_FAILURE() << tag << ": " << error.what();
            continue;
        }
        ASSERT_NE(widget, nullptr) << tag;
        EXPECT_EQ(widget->GetName(), std::string("W_") + tag);
        EXPECT_EQ(log.LinesWith("| error ").size(), errors) << tag << " logged an error";
    }
}
} // namespace toolbartest
