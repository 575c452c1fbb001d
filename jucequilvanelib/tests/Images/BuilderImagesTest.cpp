// What the UI builder asks of the image manager: the shared folder when it is
// made, the case check of every GUI XML file it reads, and the images'
// loading time after a build.

#include "ImagesTestSupport.h"

#include "CException.h"
#include "stlutils.h"

#include <filesystem>
#include <fstream>

namespace
{
using imagestest::QuilvaneImageManager;

class BuilderImages : public buildertest::BuilderFixture
{
protected:
    BuilderImages() : mFolder(testsupport::FreshScratchFolder("builder-images"))
    {
        QuilvaneImageManager::DestroyInstance();
    }
    ~BuilderImages() override { QuilvaneImageManager::DestroyInstance(); }

    std::string mFolder;
};

TEST_F(BuilderImages, TheBuilderSetsTheSharedFolderAndChecksEveryGuiFile)
{
    const std::string gui = mFolder + "/gui.xml";
    const std::string part = mFolder + "/gui-constants.xml";
    std::ofstream(gui)
        << R"(<rootnode><constants><xmlfile filename="gui-constants.xml"/></constants><components/></rootnode>)";
    std::ofstream(part) << R"(<rootnode><constants><double name="A" value="1"/></constants></rootnode>)";

    QuilvaneImageManager* images = QuilvaneImageManager::GetInstance();
    images->SetCaseCheckEnabled(true);
    ASSERT_EQ(images->GetSharedFolder(), "");
    MakeBuilder();
    EXPECT_EQ(Quilvane::stlutils::GetFileName(images->GetSharedFolder()), "Shared");
    ASSERT_TRUE(mBuilder->BuildUI(gui, "", "", true, nullptr)) << mBuilder->GetBuildError();
    EXPECT_EQ(mLog.LinesWith("[IMAGES] BuildUI Loading time : 0 ms.").size(), 1u);

    // Both files passed the check: once gone, they are not walked again.
    std::filesystem::remove(gui);
    std::filesystem::remove(part);
    EXPECT_NO_THROW(images->CheckPath(gui));
    EXPECT_NO_THROW(images->CheckPath(part));
    EXPECT_THROW(images->CheckPath(mFolder + "/other.xml"), Quilvane::CException);
}
} // namespace
