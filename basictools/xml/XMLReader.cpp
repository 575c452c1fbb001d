#include "XMLReader.h"

#include "CLog.h"
#include "xml_tools.h"

#include <sys/stat.h>

namespace Quilvane
{
namespace
{
void LogOpenFailure(int line, const char* what, const std::string& path)
{
    CLog::LogParts("gui", CLog::kError, __FILE__, ":", line, " [", "XMLReader", "] ", what, path);
}
} // namespace

XMLReader::XMLReader(const std::string& path)
{
    // Only looked at, never opened here: the open of a FIFO would wait for a writer. The
    // reader below opens it without waiting and skips (and logs) what is no regular file,
    // a link to nothing among them.
    struct stat entry;
    if (::lstat(path.c_str(), &entry) != 0)
    {
        LogOpenFailure(__LINE__, " File not found : ", path);
        return;
    }

    mDocument = std::make_unique<rapidxml::xml_document<>>();
    mRoot = xml_tools::ReadXmlRoot(path, *mDocument, mBuffer, false);
    mOpen = mRoot != nullptr;
    if (!mOpen)
        LogOpenFailure(__LINE__, " Error on opening XML file : ", path);
}

XMLReader::~XMLReader() = default;
} // namespace Quilvane
