#pragma once
// The program list of one MIDI channel's program changes: "ProgramChange 1" to
// "ProgramChange 128". The names are made when the host asks for them instead of
// being kept by every list of every instance (16 lists of 128 programs each); a
// list that is written (a name, an attribute, a program added) or asked for its
// program parameter keeps them all from then on, as the SDK's list does.

#include "public.sdk/source/vst/vsteditcontroller.h"

#include "pluginterfaces/base/ustring.h"

#include <string>

namespace Quilvane::WrapperLib
{
class ProgramChangeList : public Steinberg::Vst::ProgramList
{
public:
    static constexpr Steinberg::int32 kProgramCount = 128;

    ProgramChangeList(const Steinberg::Vst::String128 name, Steinberg::Vst::ProgramListID listId,
                      Steinberg::Vst::UnitID unit)
        : ProgramList(name, listId, unit)
    {
        info.programCount = kProgramCount;
    }

    Steinberg::tresult getProgramName(Steinberg::int32 programIndex, Steinberg::Vst::String128 name) override
    {
        if (!programNames.empty())
            return ProgramList::getProgramName(programIndex, name);
        if (programIndex < 0 || programIndex >= kProgramCount)
            return Steinberg::kResultFalse;
        NameOf(programIndex, name);
        return Steinberg::kResultTrue;
    }
    Steinberg::tresult setProgramName(Steinberg::int32 programIndex, const Steinberg::Vst::String128 name) override
    {
        KeepNames();
        return ProgramList::setProgramName(programIndex, name);
    }
    bool setProgramInfo(Steinberg::int32 programIndex, Steinberg::Vst::CString attributeId,
                        const Steinberg::Vst::String128 value) override
    {
        KeepNames();
        return ProgramList::setProgramInfo(programIndex, attributeId, value);
    }
    Steinberg::int32 addProgram(const Steinberg::Vst::String128 name) override
    {
        KeepNames();
        return ProgramList::addProgram(name);
    }
    Steinberg::Vst::Parameter* getParameter() override
    {
        KeepNames();
        return ProgramList::getParameter();
    }
    // getProgramInfo: a list without kept names has no attributes, which the SDK's
    // list answers as it does (kResultFalse).

private:
    static void NameOf(Steinberg::int32 programIndex, Steinberg::Vst::String128 name)
    {
        Steinberg::UString(name, 128).fromAscii(("ProgramChange " + std::to_string(programIndex + 1)).c_str());
    }

    void KeepNames()
    {
        if (!programNames.empty())
            return;
        for (Steinberg::int32 index = 0; index < kProgramCount; ++index)
        {
            Steinberg::Vst::String128 name{};
            NameOf(index, name);
            programNames.emplace_back(name);
            programInfos.emplace_back();
        }
    }
};
} // namespace Quilvane::WrapperLib
