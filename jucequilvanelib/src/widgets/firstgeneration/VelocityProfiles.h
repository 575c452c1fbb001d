#pragma once
// The velocity-curve profiles on disk: one small XML file "<name>.vel" per
// profile, a root element "rootnode" holding one "velocity-curve-point x y"
// per point (y upwards, six decimals). The factory folder is only read; the
// user folder is created, written and deleted from, and a typed name is
// checked so that the file always stays inside it.

#include <juce_graphics/juce_graphics.h>

#include <string>
#include <vector>

namespace Quilvane::JuceQuilvaneLib
{
class VelocityProfiles
{
public:
    struct Entry
    {
        std::string name;
        bool isUser = false;
    };
    /** What an operation did: ok, or the reason it did not. */
    struct Outcome
    {
        bool ok = false;
        std::string reason;
    };

    static constexpr std::size_t kMaxNameLength = 64;
    static constexpr const char* kExtension = ".vel";

    VelocityProfiles(std::string factoryFolder, std::string userFolder);
    /** The installed profiles in the resources folder ("vel_profiles/Factory", mirrored
        into the bundle with the other resources) and the user's own in the user data
        folder ("vel_profiles/User" beside the resources' "tmp"). */
    static VelocityProfiles ForResources(const std::string& resourcesFolder);

    /** Factory profiles, then the user's: regular files ending exactly in ".vel",
        in listing order. Nothing at all when the factory folder is missing. */
    std::vector<Entry> List() const;
    /** The profile's points, read from "<name>.vel" of its folder only. Throws
        CException for malformed XML or a value that is not a number. */
    Outcome Read(const Entry& entry, std::vector<juce::Point<float>>& points) const;
    /** The typed name when it may name a user profile, else the reason:
        empty, longer than 64 characters, or holding "/", "\", ".." or a
        control character. */
    static Outcome CheckName(const std::string& name);
    bool UserProfileExists(const std::string& name) const;
    /** Writes the points as the user profile `name` (checked first). */
    Outcome Write(const std::string& name, const std::vector<juce::Point<float>>& points) const;
    /** Deletes the user profile `name` (checked first). */
    Outcome Delete(const std::string& name) const;
    /** The file of a profile. */
    std::string PathOf(const Entry& entry) const;

    const std::string& GetFactoryFolder() const { return mFactoryFolder; }
    const std::string& GetUserFolder() const { return mUserFolder; }

private:
    std::string mFactoryFolder;
    std::string mUserFolder;
};
} // namespace Quilvane::JuceQuilvaneLib
