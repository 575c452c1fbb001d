#pragma once
// A UI builder over the stand-alone basic model: the widgets it builds are
// bound to the basic parameters, and its preset and MIDI faces are the
// process-wide basic managers. The developer tools build their own GUI and
// their previews with it, away from the instrument's parameters.

#include "DeclarativeUI/BasicModel.h"
#include "DeclarativeUI/UIBuilder.h"

namespace Quilvane::JuceQuilvaneLib
{
class BasicUIBuilder : public DeclarativeUI::UIBuilder
{
public:
    /** Over the process-wide basic managers, slot 0. */
    explicit BasicUIBuilder(DeclarativeUI::SmartComponent* root);
    /** The last basic builder to go also ends the two process-wide basic
        managers: the next request makes new ones. */
    ~BasicUIBuilder() override;

    /** A controller of the basic parameter of that index. */
    std::unique_ptr<DeclarativeUI::IParameterController> CreateParameterController(unsigned paramId, int flags,
                                                                                   void* context) override;
    /** Moves a basic controller to another parameter; other controllers are left alone. */
    void RebindParameterController(DeclarativeUI::IParameterController& controller, unsigned paramId, int flags,
                                   void* context) override;
    /** The stored id of the first parameter of that exact name (then the
        default entry's); not found is logged ("Param not found: ") and answered. */
    unsigned GetParamIdFromName(const std::string& context, const std::string& name, bool& found) override;
    /** One "gui" notice line per parameter index from 0 to the number of parameters. */
    void WriteParameterDump(int kind) override;
    /** The lines the dump writes. */
    static std::vector<std::string> DumpLines();
};
} // namespace Quilvane::JuceQuilvaneLib
