#include "SfzInstrument.h"

#include "sfzplayer/SampleFolders.h"

#include "Parser.h"
#include "ParserListener.h"
#include "ValueReaders.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

namespace fs = std::filesystem;

namespace Quilvane
{
namespace SfzPlayer
{
void LoadLog::Write(int level, const std::string& text) const
{
    if (hook != nullptr)
        hook(level, text.c_str(), context);
}

namespace
{
/** An opcode as read, with where it was written. */
struct PlacedOpcode
{
    std::string name;
    std::string value;
    std::string where; // "file:line"
};

/** A region's opcodes in the order they apply (inherited ones first). */
struct RegionText
{
    std::vector<PlacedOpcode> opcodes;
    std::string defaultPath;
    std::string where;
};

std::string Where(const sfz::SourcePosition& position)
{
    const std::string file = position.file ? position.file->string() : std::string("<unknown>");
    return file + ":" + std::to_string(position.line + 1);
}

/** Collects the header hierarchy into one opcode list per region and logs the parser's messages. */
class RegionCollector final : public sfz::ParserListener
{
public:
    explicit RegionCollector(const LoadLog& log) : mLog(log) {}

    std::vector<RegionText> regions;
    std::vector<PlacedOpcode> control;

    void onHeader(const sfz::SourceSpan& span, const std::string& header) override
    {
        finishRegion();
        if (header == "control")
        {
            // Each <control> starts from no default path.
            mDefaultPath.clear();
            mCurrent = &control;
        }
        else if (header == "global")
        {
            mGlobal.clear(), mMaster.clear(), mGroup.clear();
            mCurrent = &mGlobal;
        }
        else if (header == "master")
        {
            mMaster.clear(), mGroup.clear();
            mCurrent = &mMaster;
        }
        else if (header == "group")
        {
            mGroup.clear();
            mCurrent = &mGroup;
        }
        else if (header == "region")
        {
            mInRegion = true;
            mRegionWhere = Where(span.start);
            mOwn.clear();
            mCurrent = &mOwn;
        }
        else
        {
            mLog.Write(kLogWarning,
                       Where(span.start) + ": unsupported header <" + header + ">, its opcodes are ignored");
            mCurrent = nullptr;
        }
    }

    void onOpcode(const sfz::SourceSpan& nameSpan, const sfz::SourceSpan&, const std::string& name,
                  const std::string& value) override
    {
        if (mCurrent == nullptr)
            return;
        mCurrent->push_back({name, value, Where(nameSpan.start)});
        if (mCurrent == &control && name == "default_path")
            mDefaultPath = value;
    }

    void onError(const sfz::SourceSpan& span, const std::string& message) override
    {
        mLog.Write(kLogError, Where(span.start) + ": " + message);
    }

    void onWarning(const sfz::SourceSpan& span, const std::string& message) override
    {
        mLog.Write(kLogWarning, Where(span.start) + ": " + message);
    }

    void onEnd() override { finishRegion(); }

private:
    void finishRegion()
    {
        if (!mInRegion)
            return;
        mInRegion = false;
        RegionText region;
        region.defaultPath = mDefaultPath;
        region.where = mRegionWhere;
        for (const auto* level : {&mGlobal, &mMaster, &mGroup, &mOwn})
            region.opcodes.insert(region.opcodes.end(), level->begin(), level->end());
        regions.push_back(std::move(region));
    }

    const LoadLog& mLog;
    std::vector<PlacedOpcode> mGlobal, mMaster, mGroup, mOwn;
    std::vector<PlacedOpcode>* mCurrent = nullptr;
    std::string mDefaultPath;
    std::string mRegionWhere;
    bool mInRegion = false;
};

std::optional<int32_t> ReadKeyOrInt(const std::string& value, int32_t low, int32_t high)
{
    return sfz::readInteger<int32_t>(value, {0, low, high, sfz::MayBeNote | sfz::ClampLow | sfz::ClampHigh});
}

std::optional<float> ReadFloat(const std::string& value, float low, float high)
{
    return sfz::readReal<float>(value, {0.0f, low, high, sfz::ClampLow | sfz::ClampHigh});
}

/** The controller number of an opcode name "<prefix><number>", or nothing. */
std::optional<int> ControllerSuffix(const std::string& name, const std::string& prefix)
{
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0)
        return std::nullopt;
    const auto number = sfz::readInteger<int32_t>(name.substr(prefix.size()), {0, 0, kControllerCount - 1, 0});
    if (!number)
        return std::nullopt;
    return *number;
}

/** What applying an opcode to a region came to. */
enum class Applied
{
    Yes,
    BadValue,
    NotPlayed,
};

ControllerCrossfade& CrossfadeFor(Region& region, int controller)
{
    for (ControllerCrossfade& fade : region.controllerCrossfades)
        if (fade.controller == controller)
            return fade;
    region.controllerCrossfades.push_back({controller, {0.0f, 0.0f}, {127.0f, 127.0f}});
    return region.controllerCrossfades.back();
}

std::optional<CrossfadeCurve> ReadCrossfadeCurve(const std::string& value)
{
    if (value == "gain")
        return CrossfadeCurve::Gain;
    if (value == "power")
        return CrossfadeCurve::Power;
    return std::nullopt;
}

ControllerRange& RangeFor(Region& region, int controller)
{
    for (ControllerRange& range : region.controllerRanges)
        if (range.controller == controller)
            return range;
    region.controllerRanges.push_back({controller, 0.0f, 127.0f});
    return region.controllerRanges.back();
}

/** The opcodes that a region can play, with false for a value that cannot be read. */
bool ApplyPlayedOpcode(Region& region, const PlacedOpcode& op, std::string& samplePath, bool& releaseTrigger,
                       bool& known)
{
    known = true;
    const std::string& n = op.name;
    const std::string& v = op.value;
    auto setInt = [&](int& target, int low, int high) {
        const auto x = ReadKeyOrInt(v, low, high);
        if (x)
            target = *x;
        return x.has_value();
    };
    auto setFloat = [&](float& target, float low, float high, float scale = 1.0f) {
        const auto x = ReadFloat(v, low, high);
        if (x)
            target = *x * scale;
        return x.has_value();
    };
    auto setFrames = [&](int64_t& target) {
        const auto x = sfz::readInteger<int64_t>(v, {0, 0, INT64_MAX, sfz::ClampLow});
        if (x)
            target = *x;
        return x.has_value();
    };

    if (n == "sample")
    {
        samplePath = v;
        return true;
    }
    if (n == "lokey")
        return setInt(region.loKey, 0, 127);
    if (n == "hikey")
        return setInt(region.hiKey, 0, 127);
    if (n == "key")
    {
        int key = 60;
        if (!setInt(key, 0, 127))
            return false;
        region.loKey = region.hiKey = region.keyCenter = key;
        return true;
    }
    if (n == "lovel")
        return setInt(region.loVel, 1, 127);
    if (n == "hivel")
        return setInt(region.hiVel, 1, 127);
    if (n == "seq_length")
        return setInt(region.seqLength, 1, 100);
    if (n == "seq_position")
        return setInt(region.seqPosition, 1, 100);
    if (n == "pitch_keycenter")
        return setInt(region.keyCenter, 0, 127);
    if (n == "pitch_keytrack")
        return setFloat(region.keyTrack, -1200.0f, 1200.0f);
    if (n == "tune" || n == "pitch")
        return setFloat(region.tune, -9600.0f, 9600.0f);
    if (n == "transpose")
        return setInt(region.transpose, -127, 127);
    if (n == "volume")
        return setFloat(region.volumeDb, -144.0f, 48.0f);
    if (n == "pan")
        return setFloat(region.pan, -100.0f, 100.0f);
    if (n == "amplitude")
        return setFloat(region.amplitude, 0.0f, 100.0f, 0.01f);
    if (auto cc = ControllerSuffix(n, "amplitude_oncc"))
    {
        float amount = 0.0f;
        if (!setFloat(amount, 0.0f, 100.0f))
            return false;
        region.amplitudeControllers.push_back({*cc, amount});
        return true;
    }
    if (auto cc = ControllerSuffix(n, "pan_oncc"))
    {
        float amount = 0.0f;
        if (!setFloat(amount, -200.0f, 200.0f))
            return false;
        region.panControllers.push_back({*cc, amount});
        return true;
    }
    if (n == "amp_veltrack")
        return setFloat(region.velTrack, -100.0f, 100.0f);
    if (n == "offset")
        return setFrames(region.offset);
    if (n == "end")
        return setFrames(region.end);
    if (n == "loop_start" || n == "loopstart")
        return setFrames(region.loopStart);
    if (n == "loop_end" || n == "loopend")
        return setFrames(region.loopEnd);
    if (n == "loop_mode" || n == "loopmode")
    {
        const auto mode = sfz::readLoopMode(v, {});
        if (mode)
            region.loopMode = static_cast<LoopMode>(*mode);
        return mode.has_value();
    }
    if (n == "trigger")
    {
        releaseTrigger = v != "attack";
        return true;
    }
    if (n == "ampeg_delay")
        return setFloat(region.ampeg.delay, 0.0f, 100.0f);
    if (n == "ampeg_attack")
        return setFloat(region.ampeg.attack, 0.0f, 100.0f);
    if (n == "ampeg_hold")
        return setFloat(region.ampeg.hold, 0.0f, 100.0f);
    if (n == "ampeg_decay")
        return setFloat(region.ampeg.decay, 0.0f, 100.0f);
    if (n == "ampeg_sustain")
        return setFloat(region.ampeg.sustain, 0.0f, 100.0f, 0.01f);
    if (n == "ampeg_release")
        return setFloat(region.ampeg.release, 0.0f, 100.0f);
    static const char* const kStageNames[Envelope::kStageCount] = {"delay", "attack",  "hold",
                                                                   "decay", "sustain", "release"};
    for (int stage = 0; stage < Envelope::kStageCount; ++stage)
        if (auto cc = ControllerSuffix(n, std::string("ampeg_") + kStageNames[stage] + "_oncc"))
        {
            float amount = 0.0f;
            if (!setFloat(amount, -100.0f, 100.0f, stage == Envelope::kSustain ? 0.01f : 1.0f))
                return false;
            region.ampegControllers[stage].push_back({*cc, amount});
            return true;
        }
    if (auto cc = ControllerSuffix(n, "locc"))
        return setFloat(RangeFor(region, *cc).low, 0.0f, 127.0f);
    if (auto cc = ControllerSuffix(n, "hicc"))
        return setFloat(RangeFor(region, *cc).high, 0.0f, 127.0f);
    struct Fade
    {
        const char* name;
        CrossfadeRange Region::*range;
        float CrossfadeRange::*bound;
    };
    static const Fade kFades[] = {
        {"xfin_lokey", &Region::fadeInKey, &CrossfadeRange::low},
        {"xfin_hikey", &Region::fadeInKey, &CrossfadeRange::high},
        {"xfout_lokey", &Region::fadeOutKey, &CrossfadeRange::low},
        {"xfout_hikey", &Region::fadeOutKey, &CrossfadeRange::high},
        {"xfin_lovel", &Region::fadeInVelocity, &CrossfadeRange::low},
        {"xfin_hivel", &Region::fadeInVelocity, &CrossfadeRange::high},
        {"xfout_lovel", &Region::fadeOutVelocity, &CrossfadeRange::low},
        {"xfout_hivel", &Region::fadeOutVelocity, &CrossfadeRange::high},
    };
    for (const Fade& fade : kFades)
        if (n == fade.name)
        {
            int bound = 0;
            if (!setInt(bound, 0, 127))
                return false;
            (region.*fade.range).*fade.bound = static_cast<float>(bound);
            return true;
        }
    struct ControllerFade
    {
        const char* prefix;
        CrossfadeRange ControllerCrossfade::*range;
        float CrossfadeRange::*bound;
    };
    static const ControllerFade kControllerFades[] = {
        {"xfin_locc", &ControllerCrossfade::in, &CrossfadeRange::low},
        {"xfin_hicc", &ControllerCrossfade::in, &CrossfadeRange::high},
        {"xfout_locc", &ControllerCrossfade::out, &CrossfadeRange::low},
        {"xfout_hicc", &ControllerCrossfade::out, &CrossfadeRange::high},
    };
    for (const ControllerFade& fade : kControllerFades)
        if (auto cc = ControllerSuffix(n, fade.prefix))
        {
            float bound = 0.0f;
            if (!setFloat(bound, 0.0f, 127.0f))
                return false;
            (CrossfadeFor(region, *cc).*fade.range).*fade.bound = bound;
            return true;
        }
    struct Curve
    {
        const char* name;
        CrossfadeCurve Region::*curve;
    };
    static const Curve kCurves[] = {{"xf_keycurve", &Region::keyCurve},
                                    {"xf_velcurve", &Region::velocityCurve},
                                    {"xf_cccurve", &Region::controllerCurve}};
    for (const Curve& curve : kCurves)
        if (n == curve.name)
        {
            const auto read = ReadCrossfadeCurve(v);
            if (read)
                region.*curve.curve = *read;
            return read.has_value();
        }
    known = false;
    return true;
}

/** Applies one opcode to a region. */
Applied ApplyOpcode(Region& region, const PlacedOpcode& op, std::string& samplePath, bool& releaseTrigger)
{
    bool known = true;
    if (!ApplyPlayedOpcode(region, op, samplePath, releaseTrigger, known))
        return Applied::BadValue;
    return known ? Applied::Yes : Applied::NotPlayed;
}

/** The opcodes an instrument writes that the player does not play: each is
    reported once, by its name with every number in it written as N
    (amp_velcurve_N, eqN_gain). */
class IgnoredOpcodes
{
public:
    explicit IgnoredOpcodes(const LoadLog& log) : mLog(log) {}

    void Note(const PlacedOpcode& op)
    {
        std::string key;
        for (size_t i = 0; i < op.name.size(); ++i)
        {
            const bool digit = op.name[i] >= '0' && op.name[i] <= '9';
            if (!digit)
                key.push_back(op.name[i]);
            else if (i == 0 || !(op.name[i - 1] >= '0' && op.name[i - 1] <= '9'))
                key.push_back('N');
        }
        if (mSeen.insert(key).second)
            mLog.Write(kLogWarning, op.where + ": opcode " + key + " is not played; the instrument plays without it");
    }

private:
    const LoadLog& mLog;
    std::set<std::string> mSeen;
};

bool Loops(const Region& region)
{
    return region.loopMode == LoopMode::Continuous || region.loopMode == LoopMode::Sustain;
}

FrameBounds BoundsOf(const Region& region)
{
    return {region.offset, region.end, region.loopStart, region.loopEnd};
}

/** Fits a region's frame bounds to its sample. */
void FitToSample(Region& region)
{
    FrameBounds bounds = BoundsOf(region);
    const bool repeats = bounds.Fit(region.sample->frames);
    region.offset = bounds.offset;
    region.end = bounds.end;
    region.loopStart = bounds.loopStart;
    region.loopEnd = bounds.loopEnd;
    // A loop of no length cannot repeat.
    if (!repeats && Loops(region))
        region.loopMode = LoopMode::NoLoop;
}

void ApplyControl(Instrument& instrument, const std::vector<PlacedOpcode>& control, const LoadLog& log,
                  IgnoredOpcodes& ignored)
{
    for (const PlacedOpcode& op : control)
    {
        if (op.name == "default_path")
            continue; // taken by the regions that follow it
        if (auto cc = ControllerSuffix(op.name, "label_cc"))
            instrument.labels[static_cast<size_t>(*cc)] = op.value;
        else if (auto setCc = ControllerSuffix(op.name, "set_cc"))
        {
            if (const auto x = ReadFloat(op.value, 0.0f, 127.0f))
                instrument.initialControllers[static_cast<size_t>(*setCc)] = *x / 127.0f;
            else
                log.Write(kLogWarning, op.where + ": cannot read the value of " + op.name + ": " + op.value);
        }
        else
            ignored.Note(op);
    }
}

/** Adds a region that can sound to the instrument and its key map. */
void AddRegion(Instrument& instrument, Region region)
{
    if (region.loKey > region.hiKey || region.loVel > region.hiVel)
        return;
    for (int key = region.loKey; key <= region.hiKey; ++key)
        instrument.keyMap[static_cast<size_t>(key)] = 1;
    instrument.regions.push_back(std::move(region));
}

/** Frames of the noise generator's loop, and the rate it plays at. */
constexpr int64_t kNoiseFrames = 65536;
constexpr double kNoiseRate = 48000.0;

/** The sample of a generator ("*sine", "*saw", "*square", "*triangle" or
    "*tri", "*noise", "*silence"), held whole: cycles of note 60 at peak
    level 1, band-limited (kGeneratorTables of them one after another, the
    first of kGeneratorTopHarmonic harmonics, each next of half as many),
    noise of level 1 at its own rate, or a cycle of silence; null for any
    other name. Its frames are those of one cycle. */
std::shared_ptr<SampleData> MakeGenerator(const std::string& name)
{
    auto sample = std::make_shared<SampleData>();
    sample->path = name;
    std::vector<float>& data = sample->left;
    const double twoPi = 2.0 * 3.14159265358979323846;
    int64_t frames = kGeneratorCycleFrames;
    if (name == "*noise")
    {
        frames = kNoiseFrames;
        data.resize(static_cast<size_t>(kNoiseFrames));
        uint32_t state = 0x9E3779B9u;
        for (float& x : data)
        {
            state ^= state << 13, state ^= state >> 17, state ^= state << 5;
            x = static_cast<float>(static_cast<double>(state) / 2147483648.0 - 1.0);
        }
        sample->sampleRate = kNoiseRate;
    }
    else
    {
        // Sums of the waves' harmonics (odd ones for the square and the triangle).
        double (*harmonic)(int) = nullptr;
        if (name == "*sine")
            harmonic = [](int k) { return k == 1 ? 1.0 : 0.0; };
        else if (name == "*saw")
            harmonic = [](int k) { return (k % 2 == 1 ? 1.0 : -1.0) / k; };
        else if (name == "*square")
            harmonic = [](int k) { return k % 2 == 1 ? 1.0 / k : 0.0; };
        else if (name == "*triangle" || name == "*tri")
            harmonic = [](int k) { return k % 2 == 1 ? ((k / 2) % 2 == 0 ? 1.0 : -1.0) / (double(k) * k) : 0.0; };
        else if (name != "*silence")
            return nullptr;
        const auto cycle = static_cast<size_t>(kGeneratorCycleFrames);
        data.assign(cycle * kGeneratorTables, 0.0f);
        for (int table = 0; table < kGeneratorTables && harmonic != nullptr; ++table)
        {
            std::vector<double> wave(cycle, 0.0);
            for (int k = 1; k <= (kGeneratorTopHarmonic >> table); ++k)
                if (const double a = harmonic(k); a != 0.0)
                    for (size_t i = 0; i < cycle; ++i)
                        wave[i] += a * std::sin(twoPi * k * static_cast<double>(i) / static_cast<double>(cycle));
            double peak = 0.0;
            for (const double x : wave)
                peak = std::max(peak, std::abs(x));
            for (size_t i = 0; i < cycle; ++i)
                data[size_t(table) * cycle + i] = static_cast<float>(wave[i] / peak);
        }
        sample->sampleRate = kGeneratorRootHz * static_cast<double>(kGeneratorCycleFrames);
    }
    sample->frames = sample->heldFrames = frames;
    sample->fileChannels = 1;
    return sample;
}

/** Sets a generator's region to loop its sample whole, whatever its own
    bounds and loop said: a generator sounds until its note ends. */
void FitGenerator(Region& region, const std::string& name)
{
    region.offset = 0;
    region.end = region.sample->frames - 1;
    region.loopMode = LoopMode::Continuous;
    region.loopStart = 0;
    region.loopEnd = region.sample->frames - 1;
    region.fixedPitch = name == "*noise";
    region.bandLimited = !region.fixedPitch;
    region.rootCents = static_cast<float>(region.keyCenter - 60) * 100.0f;
}
} // namespace

float CrossfadeIn(const CrossfadeRange& range, float value, CrossfadeCurve curve)
{
    if (value <= range.low)
        return range.high <= range.low && value >= range.low ? 1.0f : 0.0f;
    if (value >= range.high)
        return 1.0f;
    const float x = (value - range.low) / (range.high - range.low);
    return curve == CrossfadeCurve::Power ? std::sqrt(x) : x;
}

float CrossfadeOut(const CrossfadeRange& range, float value, CrossfadeCurve curve)
{
    if (value >= range.high)
        return range.high <= range.low && value <= range.high ? 1.0f : 0.0f;
    if (value <= range.low)
        return 1.0f;
    const float x = (range.high - value) / (range.high - range.low);
    return curve == CrossfadeCurve::Power ? std::sqrt(x) : x;
}

float KeyVelocityCrossfade(const Region& region, int note, int velocity)
{
    const auto key = static_cast<float>(note);
    const auto vel = static_cast<float>(velocity);
    return CrossfadeIn(region.fadeInKey, key, region.keyCurve) * CrossfadeOut(region.fadeOutKey, key, region.keyCurve) *
           CrossfadeIn(region.fadeInVelocity, vel, region.velocityCurve) *
           CrossfadeOut(region.fadeOutVelocity, vel, region.velocityCurve);
}

std::unique_ptr<Instrument> LoadInstrument(const std::string& path, const LoadLog& log)
{
    // The folders as they stand now, for every file of this load.
    SampleFolderView folders;
    const auto realPath = folders.Resolve(path);
    if (!realPath)
    {
        log.Write(kLogError, path + ":1: the instrument is not a readable file inside the sample folders");
        return nullptr;
    }

    RegionCollector collector(log);
    try
    {
        sfz::Parser parser;
        parser.setListener(&collector);
        parser.parsePath(*realPath);
        for (const std::string& included : parser.includedFiles())
        {
            if (!folders.Resolve(included))
            {
                log.Write(kLogError, included + ":1: included file is outside the sample folders");
                return nullptr;
            }
        }
    }
    catch (const std::exception& e)
    {
        log.Write(kLogError, *realPath + ":1: cannot parse the instrument: " + e.what());
        return nullptr;
    }
    // A line the parser could not read is lost with its message (file and
    // line); the rest of the instrument plays.
    auto instrument = std::make_unique<Instrument>();
    IgnoredOpcodes ignored(log);
    ApplyControl(*instrument, collector.control, log, ignored);

    // Every region with its sample file first: a sample's head must reach past
    // the largest offset of its regions, and a sample that a region loops over
    // is held whole when the loop is short.
    struct PendingRegion
    {
        Region region;
        std::string samplePath, sampleWhere, realSample;
        /** A generator's sample ("*sine" ...), made here. */
        std::shared_ptr<const SampleData> generator;
    };
    std::vector<PendingRegion> pending;
    std::map<std::string, SampleRequest> requests;
    std::map<std::string, std::shared_ptr<const SampleData>> generators;
    const fs::path folder = fs::path(*realPath).parent_path();
    for (const RegionText& text : collector.regions)
    {
        PendingRegion entry;
        entry.sampleWhere = text.where;
        bool releaseTrigger = false;
        for (const PlacedOpcode& op : text.opcodes)
        {
            const Applied applied = ApplyOpcode(entry.region, op, entry.samplePath, releaseTrigger);
            if (applied == Applied::BadValue)
                log.Write(kLogWarning, op.where + ": cannot read the value of " + op.name + ": " + op.value);
            else if (applied == Applied::NotPlayed)
                ignored.Note(op);
            if (op.name == "sample")
                entry.sampleWhere = op.where;
        }
        if (releaseTrigger)
        {
            log.Write(kLogNotice, text.where + ": release-triggered region is not played");
            continue;
        }
        if (entry.samplePath.empty())
        {
            log.Write(kLogError, text.where + ": region without a sample");
            continue;
        }
        if (entry.samplePath[0] == '*')
        {
            auto made = generators.find(entry.samplePath);
            if (made == generators.end())
                made = generators.emplace(entry.samplePath, MakeGenerator(entry.samplePath)).first;
            if (!made->second)
            {
                log.Write(kLogError, entry.sampleWhere + ": sample \"" + entry.samplePath + "\" is no generator");
                continue;
            }
            entry.generator = made->second;
            pending.push_back(std::move(entry));
            continue;
        }
        std::string joined = text.defaultPath + entry.samplePath;
        std::replace(joined.begin(), joined.end(), '\\', '/');
        const fs::path candidate = fs::path(joined).is_absolute() ? fs::path(joined) : folder / joined;
        const auto sampleReal = folders.Resolve(candidate.string());
        if (!sampleReal)
        {
            log.Write(kLogError, entry.sampleWhere + ": sample \"" + entry.samplePath +
                                     "\" is missing or outside the sample folders");
            continue;
        }
        entry.realSample = *sampleReal;
        SampleRequest& request = requests[*sampleReal];
        request.realPath = *sampleReal;
        request.largestOffset = std::max(request.largestOffset, entry.region.offset);
        if (Loops(entry.region))
            request.loops.push_back(BoundsOf(entry.region));
        pending.push_back(std::move(entry));
    }

    std::map<std::string, std::shared_ptr<const SampleData>> loaded;
    DecodeScratch scratch;
    for (const auto& generator : generators)
        if (generator.second)
            instrument->samples.push_back(generator.second);
    for (PendingRegion& entry : pending)
    {
        if (entry.generator)
        {
            Region& region = entry.region;
            region.sample = entry.generator.get();
            FitGenerator(region, entry.samplePath);
            AddRegion(*instrument, std::move(region));
            continue;
        }
        auto found = loaded.find(entry.realSample);
        if (found == loaded.end())
        {
            std::string problem;
            std::shared_ptr<const SampleData> sample = AcquireSample(requests[entry.realSample], scratch, problem);
            if (sample)
                instrument->samples.push_back(sample);
            else if (!problem.empty())
                log.Write(kLogError,
                          entry.sampleWhere + ": sample \"" + entry.samplePath + "\" is refused: " + problem);
            found = loaded.emplace(entry.realSample, sample).first;
        }
        if (!found->second)
        {
            log.Write(kLogError, entry.sampleWhere + ": sample \"" + entry.samplePath + "\" cannot be decoded");
            continue;
        }
        Region& region = entry.region;
        region.sample = found->second.get();
        FitToSample(region);
        AddRegion(*instrument, std::move(region));
    }

    if (instrument->regions.empty())
    {
        log.Write(kLogError, *realPath + ":1: the instrument has no playable region");
        return nullptr;
    }
    instrument->seqCounters.assign(instrument->regions.size(), 0);
    return instrument;
}
} // namespace SfzPlayer
} // namespace Quilvane
