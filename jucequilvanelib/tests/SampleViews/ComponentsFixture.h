#pragma once
// The widgets' fixture with what the tests of small GUI files share: a build
// from the text of a few components, and changes from the host of a
// parameter's controllers.

#include "ParamFixture.h"

#include "ScratchFolder.h"

#include <fstream>
#include <string>

namespace widgetstest
{
class ComponentsFixture : public WidgetFixture
{
protected:
    /** Writes a GUI file holding only these components in a fresh scratch
        folder of that name and builds it with a new builder over an emptied
        root: the build error, empty when it was built. */
    std::string BuildText(const std::string& folder, const std::string& components)
    {
        const std::string path = testsupport::FreshScratchFolder(folder) + "/gui.xml";
        std::ofstream(path) << "<?xml version=\"1.0\" encoding=\"utf-8\"?><rootnode><components w=\"400\" h=\"300\">"
                            << components << "</components></rootnode>";
        mRoot->removeAllChildren();
        MakeBuilder();
        return mBuilder->BuildUI(path, "", "", true, nullptr) ? std::string() : mBuilder->GetBuildError();
    }

    /** A change from the host of every controller of the parameter. */
    void ChangeFromHost(unsigned id, float value)
    {
        for (FakeController* made : mBuilder->mMade)
            if (made->mId == id)
                made->Change(value);
    }
};
} // namespace widgetstest
