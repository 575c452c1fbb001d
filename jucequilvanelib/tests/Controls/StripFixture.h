#pragma once
// The sliders' fixture with a folder that holds a strip of the five red
// frames, "dial_5.qstr", as the resources folder the images are found in.

#include "../Images/ImagesTestSupport.h"
#include "SliderFixture.h"

#include "ScratchFolder.h"

#include <string>
#include <vector>

namespace controlsmoretest
{
class StripFixture : public slidertest::SliderFixture
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(imagestest::MakeStrip(mFolder, "frame", mFrames, mFolder + "/dial_5.qstr"));
        Quilvane::Resources::GetInstance()->SetResourcesFolder(mFolder + "/");
    }

    const std::string mFolder = testsupport::FreshScratchFolder("controls-strip");
    const std::vector<imagestest::Frame> mFrames = imagestest::FiveRedFrames();
};
} // namespace controlsmoretest
