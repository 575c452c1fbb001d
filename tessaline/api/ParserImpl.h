#pragma once
// One parser instance of the library: owns the SFZ parser, is its listener,
// and hands every event on to the client listeners.

#include "Parser.h"
#include "ParserListener.h"

#include <tessaline/Tessaline.h>

#include <absl/container/flat_hash_set.h>

namespace Tessaline
{
class ParserImpl final : public sfz::ParserListener
{
public:
    /** Throws when the working directory cannot be read. */
    ParserImpl();

    void addListener(IParseListener* listener);
    void removeListener(IParseListener* listener);
    void clear();
    void parseFile(const char* path);

    /** True while parseFile runs (listeners are being called). */
    bool isParsing() const { return mParsing; }
    /**
     * Stops delivering events; the instance is to be freed once its parse
     * returns. Used when the instance is destroyed or replaced from a listener.
     */
    void retire() { mRetired = true; }
    bool isRetired() const { return mRetired; }

    void writeOriginalDirectory(char* buffer) const;
    uint64_t errorCount() const { return mParser.errorCount(); }
    uint64_t warningCount() const { return mParser.warningCount(); }
    void writeIncludeFiles(char* buffer) const;
    void writeDefines(char* buffer) const;

private:
    void onBegin() override;
    void onEnd() override;
    void onHeader(const sfz::SourceSpan& span, const std::string& header) override;
    void onOpcode(const sfz::SourceSpan& nameSpan, const sfz::SourceSpan& valueSpan, const std::string& name,
                  const std::string& value) override;
    void onError(const sfz::SourceSpan& span, const std::string& message) override;
    void onWarning(const sfz::SourceSpan& span, const std::string& message) override;

    /** Calls `deliver` on every registered listener, unless the instance is retired. */
    template <class Deliver>
    void forEachListener(Deliver deliver);

    absl::flat_hash_set<IParseListener*> mListeners;
    sfz::Parser mParser;
    bool mParsing = false;
    bool mRetired = false;
};
} // namespace Tessaline
