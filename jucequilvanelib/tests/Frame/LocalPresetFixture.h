#pragma once
// A local preset manager over a scratch folder of preset files, built with
// the widget under test from GUI XML written into that folder, next to the
// message and text-input popups the browsers need.

#include "SlotFixture.h"

#include "ScratchFolder.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace framemoretest
{
class LocalPresetFixture : public SlotFixture
{
protected:
    explicit LocalPresetFixture(const std::string& scratch) : mFolder(testsupport::FreshScratchFolder(scratch))
    {
        std::filesystem::create_directories(mFolder + "/Factory");
        std::filesystem::create_directories(mFolder + "/User");
    }
    ~LocalPresetFixture() override
    {
        mBuilder.reset();
        std::filesystem::remove_all(mFolder);
    }

    /** A preset of one value in the "Factory" or "User" folder. */
    void WritePreset(const std::string& folder, const std::string& name, const std::string& value)
    {
        std::ofstream(mFolder + "/" + folder + "/" + name + ".lp")
            << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode><protection flag=\"" << folder
            << "\"/><size nb-params=\"1\"/><param id=\"0\" value=\"" << value << "\"/></rootnode>\n";
    }
    std::string ReadPreset(const std::string& folder, const std::string& name)
    {
        std::ifstream in(mFolder + "/" + folder + "/" + name + ".lp");
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    /** Builds the widgets (GUI XML) with the popups and a manager of two
        blocks ("Volume", then "Pan") that the named handler links. */
    bool BuildWithManager(const std::string& widgets, const std::string& handler)
    {
        const std::string xml =
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode><components w=\"400\" h=\"300\">" + widgets +
            "<message-popup title=\"MessagePopup\" x=\"0\" y=\"100\" w=\"300\" h=\"160\">"
            "<label title=\"MessagePopup Title\" w=\"260\" h=\"30\"/>"
            "<label title=\"MessagePopup Title Icon\" x=\"270\" w=\"30\" h=\"30\"/>"
            "<label title=\"MessagePopup Message\" y=\"30\" w=\"300\" h=\"40\"/>"
            "<button title=\"MessagePopup Buttons 1\" bg-color=\"FF204080\" y=\"120\" w=\"90\" h=\"30\"/>"
            "<button title=\"MessagePopup Buttons 2\" bg-color=\"FF204080\" x=\"100\" y=\"120\" w=\"90\" h=\"30\"/>"
            "<button title=\"MessagePopup Buttons 3\" bg-color=\"FF204080\" x=\"200\" y=\"120\" w=\"90\" h=\"30\"/>"
            "</message-popup>"
            "<text-input-popup title=\"TextInputPopup\" w=\"300\" h=\"150\">"
            "<label title=\"TextInputPopup Title\" w=\"260\" h=\"30\"/>"
            "<label title=\"TextInputPopup Title Icon\" x=\"270\" w=\"30\" h=\"30\"/>"
            "<label title=\"TextInputPopup Message\" y=\"30\" w=\"300\" h=\"30\"/>"
            "<textbox title=\"TextInputPopup Text Entry\" y=\"70\" w=\"300\" h=\"30\"/>"
            "<button title=\"TextInputPopup Buttons 1\" y=\"110\" w=\"100\" h=\"30\"/>"
            "<button title=\"TextInputPopup Buttons 2\" x=\"110\" y=\"110\" w=\"100\" h=\"30\"/>"
            "</text-input-popup></components><actions>"
            "<localpresetmanager title=\"Manager\" extension=\"lp\" path=\"" +
            mFolder + "\"" + (handler.empty() ? std::string() : " handler=\"" + handler + "\"") +
            "><controlled-block><controlled param=\"Volume\"/></controlled-block>"
            "<controlled-block><controlled param=\"Pan\"/></controlled-block></localpresetmanager>"
            "</actions></rootnode>\n";
        const std::string file = mFolder + "/gui.xml";
        std::ofstream(file) << xml;
        return mBuilder->BuildUI(file, "", "", true, nullptr);
    }

    std::string mFolder;
};
} // namespace framemoretest
