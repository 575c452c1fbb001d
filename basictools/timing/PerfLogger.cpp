#include "PerfLogger.h"

#include "CLogDetail.h"
#include "NumberText.h"
#include "Resources.h"
#include "ThreadName.h"
#include "TickCounter.h"
#include "stlutils.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iomanip>
#include <limits>
#include <sstream>
#include <type_traits>

namespace Quilvane
{
namespace
{
using logdetail::WriteStdout;

constexpr double kTwoPow63 = 9223372036854775808.0;
constexpr const char* kUnitNames[] = {"ns", "us", "ms"};
constexpr const char* kRed = "\x1B[1;31m";
constexpr const char* kYellow = "\x1B[1;33m";
constexpr const char* kGreen = "\x1B[1;32m";
constexpr const char* kReset = "\x1B[0m";

// Glyphs of the histogram cells, from empty to full.
const std::vector<std::string> kFillBlockGlyphs = {" ",      "\u2581", "\u2582", "\u2583", "\u2584",
                                                   "\u2585", "\u2586", "\u2587", "\u2588"};
const std::vector<std::string> kShadedGlyphs = {" ", "\u2591", "\u2592", "\u2593", "\u2588"};
const std::vector<std::string> kAsciiGlyphs = {" ", "_", ".", ":", "!", "|"};

/** The time-stamp counter's period against the steady clock, over the span
    since the first measure set of the process. The span grows with every
    reading until it reaches 10 ms, after which the period stays: no thread
    waits for a calibration, and the first readings are only rougher. */
class TickPeriod
{
public:
    double MicrosecondsPerTick()
    {
        if (mSettled.load(std::memory_order_acquire))
            return mMicrosPerTick.load(std::memory_order_relaxed);
        const int64_t tick = ReadTick();
        const double micros =
            std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - mTime0).count();
        const double period = tick > mTick0 ? micros / static_cast<double>(tick - mTick0) : 0.0;
        if (micros >= kSettledSpanMicros && period > 0.0)
        {
            mMicrosPerTick.store(period, std::memory_order_relaxed);
            mSettled.store(true, std::memory_order_release);
        }
        return period;
    }

private:
    static constexpr double kSettledSpanMicros = 10000.0;
    const int64_t mTick0 = ReadTick();
    const std::chrono::steady_clock::time_point mTime0 = std::chrono::steady_clock::now();
    std::atomic<double> mMicrosPerTick{0.0};
    std::atomic<bool> mSettled{false};
};

TickPeriod& TickCalibration()
{
    static TickPeriod period;
    return period;
}

const std::vector<std::string>& Glyphs(int charset)
{
    switch (charset)
    {
    case PerfLoggerConf::kShaded:
        return kShadedGlyphs;
    case PerfLoggerConf::kAscii:
        return kAsciiGlyphs;
    default:
        return kFillBlockGlyphs;
    }
}

/** Like atoi, without its undefined overflow: 0 when the number does not fit. */
int AtoiValue(const std::string& text)
{
    errno = 0;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (errno == ERANGE || value < INT_MIN || value > INT_MAX)
        return 0;
    return static_cast<int>(value);
}

/** A number read like strtod and the unit that follows it directly. */
void SplitNumberAndUnit(const std::string& text, double& number, std::string& unit)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    number = Quilvane::ParseDouble(begin, &end);
    unit = std::string(end);
}

int64_t UnitDivisor(int displayUnit)
{
    int64_t divisor = 1;
    for (int i = 0; i < displayUnit; ++i)
        divisor *= 1000;
    return divisor;
}

/** The histogram bin of a value: below or above the range, else one of the bars. */
template <class T>
int HistogramBin(T value, T low, T high, int bars)
{
    if (value < low)
        return PerfLogger::kBelowBin;
    if (value >= high)
        return PerfLogger::kAboveBin;
    if constexpr (std::is_integral_v<T>)
        // 128 bits: the product can pass the int64 range.
        return static_cast<int>(static_cast<__int128>(value - low) * bars / (high - low));
    else
        return std::min(static_cast<int>((value - low) * bars / (high - low)), bars - 1);
}

/** The text centred in a field: the larger half of the padding goes before it. */
std::string Centre(const std::string& text, std::size_t field)
{
    if (text.size() >= field)
        return text;
    const std::size_t d = field - text.size();
    return std::string(d - d / 2, ' ') + text + std::string(d / 2, ' ');
}
} // namespace

// ---------------------------------------------------------------------------
// Settings

std::map<std::string, std::string> PerfLoggerConf::ParseConf(std::istream& in)
{
    std::map<std::string, std::string> values;
    std::string word;
    while (in >> word)
    {
        std::string rest;
        std::getline(in, rest);
        if (word.rfind("PERF_", 0) != 0 || word.size() <= 4)
            continue; // comments ("#", "/") and other words skip their line
        const std::size_t start = rest.find_first_not_of(" \t");
        std::string value;
        if (start != std::string::npos)
        {
            if (rest[start] == '"')
            {
                const std::size_t close = rest.find('"', start + 1);
                value = rest.substr(start + 1, close == std::string::npos ? std::string::npos : close - start - 1);
            }
            else
            {
                const std::size_t stop = rest.find_first_of(" \t#/", start);
                value = rest.substr(start, stop == std::string::npos ? std::string::npos : stop - start);
            }
        }
        values[word] = value; // a later key replaces an earlier one
    }
    return values;
}

void PerfLoggerConf::Load(const std::string& confPath)
{
    std::map<std::string, std::string> fileValues;
    if (!confPath.empty())
    {
        std::ifstream file(confPath);
        if (file.is_open())
            fileValues = ParseConf(file);
    }
    // The environment first, then the file; false when neither has the key.
    const auto setting = [&](const char* key, std::string& value) {
        if (const char* env = std::getenv(key))
        {
            value = env;
            return true;
        }
        const auto found = fileValues.find(key);
        if (found == fileValues.end())
            return false;
        value = found->second;
        return true;
    };

    std::string value;
    if (setting("PERF_LOGGER", value))
        mEnabled = value == "1";
    if (setting("PERF_LOGGER_COLOR", value))
        mColours = value != "0";
    if (setting("PERF_HISTO", value))
        mHistoColumn = value;
    if (mHistoColumn.empty())
        return;

    if (setting("PERF_HISTO_HEIGHT", value) && !value.empty())
        mHistoHeight = AtoiValue(value);
    if (setting("PERF_HISTO_NB_BARS", value) && !value.empty())
        mHistoBarCount = AtoiValue(value);
    if (setting("PERF_HISTO_CHARSET", value))
    {
        if (value == "Shaded")
            mHistoCharset = kShaded;
        else if (value == "Ascii")
            mHistoCharset = kAscii;
        else if (value == "FillBlock" || value.empty())
            mHistoCharset = kFillBlock;
        else
        {
            WriteStdout("PerfLogger error: unknown PERF_HISTO_CHARSET : " + value + "\n");
            mHistoCharset = kFillBlock;
        }
    }

    std::string minText;
    std::string maxText;
    if (!setting("PERF_HISTO_MIN", minText) || !setting("PERF_HISTO_MAX", maxText) || minText.empty() ||
        maxText.empty())
    {
        WriteStdout("PerfLogger error: PERF_HISTO_MIN and PERF_HISTO_MAX are required if PERF_HISTO is not empty.\n");
        mHistoMinRatio = 0.0f;
        mHistoMaxRatio = 1.0f;
        mHistoMinDuration = 0;
        mHistoMaxDuration = 1000000;
        return;
    }
    double minNumber = 0.0;
    double maxNumber = 0.0;
    std::string minUnit;
    std::string maxUnit;
    SplitNumberAndUnit(minText, minNumber, minUnit);
    SplitNumberAndUnit(maxText, maxNumber, maxUnit);
    if (minUnit == "%")
    {
        if (maxUnit != "%")
        {
            WriteStdout("PerfLogger error: PERF_HISTO_MIN and PERF_HISTO_MAX must have the same unit.\n");
            maxNumber = 100.0;
        }
        mHistoMinRatio = static_cast<float>(minNumber * 0.01);
        mHistoMaxRatio = static_cast<float>(maxNumber * 0.01);
        return;
    }
    int64_t nanoseconds = 0;
    mHistoMinDuration = PerfLogger::ParseDuration(minUnit, minNumber, nanoseconds) ? nanoseconds : 0;
    mHistoMaxDuration = PerfLogger::ParseDuration(maxUnit, maxNumber, nanoseconds) ? nanoseconds : 1000000;
}

bool PerfLogger::ParseDuration(const std::string& unit, double number, int64_t& nanoseconds)
{
    const auto tooBig = [&] {
        std::ostringstream text;
        text << "PerfLogger error: " << number << unit << " is too big for a measure duration.\n";
        WriteStdout(text.str());
        return false;
    };
    if (number > kTwoPow63)
        return tooBig();
    double factor = 0.0;
    if (unit == "s")
        factor = 1000000000.0;
    else if (unit == "ms")
        factor = 1000000.0;
    else if (unit == "us")
        factor = 1000.0;
    else if (unit == "ns")
        factor = 1.0;
    else
    {
        WriteStdout("PerfLogger error: PERF_HISTO_MIN and PERF_HISTO_MAX must have one of these units: %, ns, "
                    "us, ms, s.\n");
        return false;
    }
    const double product = std::trunc(number) * factor;
    // Also refuses what no int64 can hold below zero, and "nan".
    if (!(std::fabs(product) < kTwoPow63))
        return tooBig();
    nanoseconds = static_cast<int64_t>(product);
    return true;
}

// ---------------------------------------------------------------------------
// Logger

PerfLogger::PerfLogger()
{
    std::string confPath;
    if (!CSingleton<Resources>::GetInstance()->FindFile("log.conf", confPath, false, false))
    {
        confPath.clear();
        const std::string modulePath = stlutils::GetModulePath();
        if (!modulePath.empty())
        {
            // Next to the library's own file, else two folders above it (the
            // bundle's top folder for a library in Contents/x86_64-linux).
            const std::string folder = stlutils::GetParentPath(modulePath);
            confPath = folder + "/log.conf";
            if (!std::ifstream(confPath).is_open())
                confPath = stlutils::GetParentPath(stlutils::GetParentPath(folder)) + "/log.conf";
        }
    }
    Load(confPath);
}

PerfLogger::~PerfLogger()
{
    {
        std::lock_guard<std::mutex> lock(mWakeMutex);
        mStop.store(true);
    }
    mWake.notify_all();
    if (mThread.joinable())
        mThread.join();
}

PerfLogger::MeasureSet* PerfLogger::AddMeasureSet(const std::vector<std::string>& names, int displayUnit)
{
    const CRefCountedSingleton<PerfLogger>::Ref creating;
    return new MeasureSet(names, displayUnit);
}

void PerfLogger::AddSet(MeasureSet* set)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mSets.push_back(set);
    if (mSets.size() != 1 || !mEnabled || mReportPeriodMs <= 0 || mThread.joinable())
        return;
    mStop.store(false);
    try
    {
        mThread = std::thread(&PerfLogger::ReportThread, this);
    }
    catch (...)
    {
        // The set's constructor fails: it must not stay listed.
        mSets.pop_back();
        throw;
    }
}

void PerfLogger::RemoveSet(MeasureSet* set)
{
    std::lock_guard<std::mutex> lock(mMutex);
    mSets.erase(std::remove(mSets.begin(), mSets.end(), set), mSets.end());
}

void PerfLogger::AddMeasure(MeasureSet* set, int column, int64_t nanoseconds)
{
    if (set == nullptr || column < 0 || column >= set->ColumnCount())
        return;
    if (set->mEnabled)
    {
        // Announce the buffer before writing into it, and check it is still the
        // current one: the report retires a buffer only once no adder is in it.
        int buffer = 0;
        for (;;)
        {
            buffer = set->mCurrentIndex->load();
            set->mWriters[buffer].fetch_add(1);
            if (set->mCurrentIndex->load() == buffer)
                break;
            set->mWriters[buffer].fetch_sub(1, std::memory_order_release);
        }
        set->Record(buffer, column, nanoseconds);
        set->mWriters[buffer].fetch_sub(1, std::memory_order_release);
    }
    Column& timed = set->mColumns[column];
    timed.mStartTick = 0;
    timed.mAccumulatedNs = 0;
}

std::string PerfLogger::FormatDuration(const MeasureSet& set, int64_t nanoseconds)
{
    return std::to_string(nanoseconds / UnitDivisor(set.mDisplayUnit)) + kUnitNames[set.mDisplayUnit];
}

// ---------------------------------------------------------------------------
// Measure sets

void PerfLogger::Stats::Reset(bool ratio)
{
    mRatio = ratio;
    mMinNs = std::numeric_limits<int64_t>::max();
    mMaxNs = 0;
    mTotalNs = 0;
    mMinRatio = DBL_MAX;
    mMaxRatio = 0.0;
    mTotalRatio = 0.0;
    mCount = 0;
    mRatioCount = 0;
}

PerfLogger::MeasureSet::MeasureSet(const std::vector<std::string>& names, int displayUnit)
    : mLogger(CSingleton<PerfLogger>::GetInstance()),
      mDisplayUnit(std::clamp(displayUnit, static_cast<int>(kNanoseconds), static_cast<int>(kMilliseconds))),
      mCurrentIndex(&mLogger->mCurrentIndex), mColumns(names.size())
{
    // Starts the process's calibration span of the time-stamp counter.
    TickCalibration();

    mEnabled = mLogger->mEnabled;
    for (std::size_t i = 0; i < names.size(); ++i)
        mColumns[i].mName = names[i];
    for (int buffer = 0; buffer < 2; ++buffer)
    {
        mStats[buffer].resize(names.size());
        ResetBuffer(buffer);
    }

    mHisto = *mLogger;
    const auto named = std::find(names.begin(), names.end(), mHisto.mHistoColumn);
    if (!mHisto.mHistoColumn.empty() && named != names.end())
    {
        mHistoColumn = static_cast<int>(named - names.begin());
        mHasHistogram = true;
        // Counters exist for 1 to 20 bars, and the report divides by the height.
        mHisto.mHistoBarCount = std::clamp(mHisto.mHistoBarCount, 1, kBarBins);
        mHisto.mHistoHeight = std::max(mHisto.mHistoHeight, 1);
        mHisto.mHistoCharset = std::clamp(mHisto.mHistoCharset, static_cast<int>(kFillBlock), static_cast<int>(kAscii));
        if (mHisto.mHistoMinRatio > mHisto.mHistoMaxRatio)
            std::swap(mHisto.mHistoMinRatio, mHisto.mHistoMaxRatio);
        else if (mHisto.mHistoMinRatio == mHisto.mHistoMaxRatio)
            mHisto.mHistoMaxRatio = mHisto.mHistoMinRatio + 1.0f;
        if (mHisto.mHistoMinDuration > mHisto.mHistoMaxDuration)
            std::swap(mHisto.mHistoMinDuration, mHisto.mHistoMaxDuration);
    }
    // Listed last, once complete: the report thread may read it from now on.
    mLogger->AddSet(this);
}

PerfLogger::MeasureSet::~MeasureSet()
{
    mLogger->RemoveSet(this);
}

void PerfLogger::MeasureSet::StartColumn(int column)
{
    if (column >= 0 && column < ColumnCount())
        mColumns[column].mStartTick = ReadTick();
}

void PerfLogger::MeasureSet::Pause(int column)
{
    if (column < 0 || column >= ColumnCount())
        return;
    Column& timed = mColumns[column];
    if (timed.mStartTick == 0)
        return;
    timed.mAccumulatedNs += TicksToNs(ReadTick() - timed.mStartTick);
    timed.mStartTick = 0;
}

void PerfLogger::MeasureSet::FinishColumn(int column)
{
    if (column < 0 || column >= ColumnCount())
        return;
    const Column& timed = mColumns[column];
    if (timed.mStartTick == 0 && timed.mAccumulatedNs == 0)
        return;
    int64_t total = timed.mAccumulatedNs;
    if (timed.mStartTick != 0)
        total += TicksToNs(ReadTick() - timed.mStartTick);
    AddMeasure(this, column, total);
}

void PerfLogger::MeasureSet::SetReference(int column, int64_t nanoseconds)
{
    // The record switches mode at its next duration (Record), on the thread that
    // fills it, so this caller never writes into a record being filled.
    if (column >= 0 && column < ColumnCount())
        mColumns[column].mReference.store(nanoseconds, std::memory_order_relaxed);
}

const PerfLogger::Stats& PerfLogger::MeasureSet::CurrentStats(int column) const
{
    return mStats[mCurrentIndex->load()][column];
}

const int* PerfLogger::MeasureSet::CurrentHistogram() const
{
    return mHistogram[mCurrentIndex->load()];
}

double PerfLogger::MeasureSet::MicrosecondsPerTick() const
{
    return TickCalibration().MicrosecondsPerTick();
}

int64_t PerfLogger::MeasureSet::TicksToNs(int64_t ticks) const
{
    return static_cast<int64_t>(static_cast<double>(ticks) * 1000.0 * MicrosecondsPerTick());
}

void PerfLogger::MeasureSet::Record(int buffer, int column, int64_t nanoseconds)
{
    Stats& stats = mStats[buffer][column];
    const int64_t reference = mColumns[column].mReference.load(std::memory_order_relaxed);
    const bool ratioMode = reference > 0;
    if (stats.mRatio != ratioMode)
        stats.Reset(ratioMode); // the reference changed mode during this period
    const bool histogram = mHasHistogram && column == mHistoColumn;
    int bin = -1;
    if (!ratioMode)
    {
        stats.mMinNs = std::min(stats.mMinNs, nanoseconds);
        stats.mMaxNs = std::max(stats.mMaxNs, nanoseconds);
        stats.mTotalNs += nanoseconds;
        ++stats.mCount;
        if (histogram)
            bin = HistogramBin(nanoseconds, mHisto.mHistoMinDuration, mHisto.mHistoMaxDuration, mHisto.mHistoBarCount);
    }
    else
    {
        if (nanoseconds > reference)
            ++stats.mCount;
        const double ratio = static_cast<double>(nanoseconds) / static_cast<double>(reference);
        stats.mTotalRatio += ratio;
        stats.mMinRatio = std::min(stats.mMinRatio, ratio);
        stats.mMaxRatio = std::max(stats.mMaxRatio, ratio);
        ++stats.mRatioCount;
        if (histogram)
            bin = HistogramBin(ratio, static_cast<double>(mHisto.mHistoMinRatio),
                               static_cast<double>(mHisto.mHistoMaxRatio), mHisto.mHistoBarCount);
    }
    if (bin >= 0)
        ++mHistogram[buffer][bin];
}

void PerfLogger::MeasureSet::ResetBuffer(int buffer)
{
    for (std::size_t i = 0; i < mColumns.size(); ++i)
        mStats[buffer][i].Reset(mColumns[i].mReference.load(std::memory_order_relaxed) > 0);
    std::fill(std::begin(mHistogram[buffer]), std::end(mHistogram[buffer]), 0);
}

// ---------------------------------------------------------------------------
// Report

std::string PerfLogger::ReportOnce()
{
    int retired = 0;
    {
        std::lock_guard<std::mutex> lock(mMutex);
        const int next = 1 - mCurrentIndex.load();
        for (MeasureSet* set : mSets)
            set->ResetBuffer(next);
        retired = mCurrentIndex.exchange(next);
    }
    // Durations being added to the retired buffers land.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));

    std::lock_guard<std::mutex> lock(mMutex);
    std::size_t nameWidth = 0;
    for (MeasureSet* set : mSets)
    {
        // An adder that read the old index before the switch is still inside.
        while (set->mWriters[retired].load(std::memory_order_acquire) != 0)
            std::this_thread::yield();
        std::lock_guard<std::mutex> setLock(set->mMutex);
        for (const Column& column : set->mColumns)
            nameWidth = std::max(nameWidth, column.mName.size());
    }
    std::string report;
    bool anyPrinted = false;
    for (MeasureSet* set : mSets)
    {
        std::lock_guard<std::mutex> setLock(set->mMutex);
        bool printed = false;
        report += ReportSet(*set, retired, nameWidth, mColours, printed);
        anyPrinted = anyPrinted || printed;
    }
    if (anyPrinted)
        report += "\n";
    return report;
}

std::string PerfLogger::ReportSet(MeasureSet& set, int buffer, std::size_t nameWidth, bool colours, bool& printed)
{
    std::ostringstream out;
    out << std::fixed << std::setprecision(1) << std::setfill(' ');
    const int width = static_cast<int>(nameWidth);
    const char* reset = colours ? kReset : "";
    bool anyLine = false;
    for (std::size_t i = 0; i < set.mColumns.size(); ++i)
    {
        const Stats& stats = set.mStats[buffer][i];
        const std::string& name = set.mColumns[i].mName;
        if (!stats.mRatio)
        {
            if (stats.mCount == 0)
                continue;
            out << std::left << std::setw(width) << name
                << "| Avg: " << FormatDuration(set, stats.mTotalNs / stats.mCount)
                << ", Min: " << FormatDuration(set, stats.mMinNs) << ", Max: " << FormatDuration(set, stats.mMaxNs)
                << ", N: " << stats.mCount << ".\n";
        }
        else
        {
            if (stats.mRatioCount == 0)
                continue;
            const double maxPercent = stats.mMaxRatio * 100.0;
            const char* colour = !colours            ? ""
                                 : maxPercent >= 100 ? kRed
                                 : maxPercent >= 40  ? kYellow
                                 : maxPercent >= 10  ? kGreen
                                                     : "";
            out << colour << std::left << std::setw(width) << name << reset << std::right << "| Avg: " << std::setw(4)
                << stats.mTotalRatio * 100.0 / stats.mRatioCount << "%, Min: " << std::setw(4)
                << stats.mMinRatio * 100.0 << "%, Max: " << colour << std::setw(4) << maxPercent << reset
                << "%. >100%: " << stats.mCount << ", N: " << stats.mRatioCount << ".\n";
        }
        anyLine = true;
    }
    printed = anyLine;
    if (set.mHasHistogram)
    {
        const std::string histogram = DrawHistogram(set, buffer);
        out << histogram;
        printed = !histogram.empty();
    }
    return out.str();
}

std::string PerfLogger::DrawHistogram(const MeasureSet& set, int buffer)
{
    const int* bins = set.mHistogram[buffer];
    const int peak = *std::max_element(bins, bins + kBinCount);
    if (peak == 0)
        return {};

    std::ostringstream out;
    const std::string& name = set.mColumns[set.mHistoColumn].mName;
    if (!name.empty())
        out << name << ":\n";

    const int rows = std::min(peak, set.mHisto.mHistoHeight);
    const int step = peak / rows;
    const int bars = set.mHisto.mHistoBarCount;
    const bool ratio = set.mStats[buffer][set.mHistoColumn].mRatio;
    const int64_t divisor = UnitDivisor(set.mDisplayUnit);

    const auto barLabel = [&](int j) {
        if (ratio)
        {
            const float value = set.mHisto.mHistoMinRatio + (set.mHisto.mHistoMaxRatio - set.mHisto.mHistoMinRatio) *
                                                                static_cast<float>(j) / static_cast<float>(bars);
            return std::to_string(std::lround(value * 100.0f));
        }
        const __int128 span = static_cast<__int128>(set.mHisto.mHistoMaxDuration) - set.mHisto.mHistoMinDuration;
        const int64_t value = set.mHisto.mHistoMinDuration + static_cast<int64_t>(span * j / bars);
        return std::to_string(value / divisor);
    };
    const std::string low = barLabel(0);
    const std::string high = ratio ? std::to_string(std::lround(set.mHisto.mHistoMaxRatio * 100.0f))
                                   : std::to_string(set.mHisto.mHistoMaxDuration / divisor);
    const std::string unit = ratio ? "%" : kUnitNames[set.mDisplayUnit];
    const std::size_t g = std::max(low.size(), high.size());
    const int margin = static_cast<int>(std::max(std::to_string(peak).size() + 1, unit.size() + 2));

    const std::vector<std::string>& glyphs = Glyphs(set.mHisto.mHistoCharset);
    const int glyphCount = static_cast<int>(glyphs.size());
    const auto cell = [&](int count, int row) {
        const int base = row * step;
        int glyph = 0;
        if (count <= base)
            glyph = 0;
        else if (count - base >= step)
            glyph = glyphCount - 1;
        else
        {
            glyph = (count - base) * glyphCount / step;
            if (row == 0)
                glyph = std::max(glyph, 1);
        }
        std::string text;
        for (std::size_t i = 0; i < g; ++i)
            text += glyphs[glyph];
        return text;
    };

    out << std::right;
    for (int row = rows - 1; row >= 0; --row)
    {
        out << std::setw(margin) << (row == rows - 1 ? std::to_string(peak) + "|" : std::string("|"));
        out << cell(bins[kBelowBin], row);
        for (int j = 0; j < bars; ++j)
            out << ' ' << cell(bins[j], row);
        out << ' ' << cell(bins[kAboveBin], row) << "|\n";
    }

    out << std::setw(margin) << (unit + " |");
    out << std::string(g % 2 == 1 ? (g + 1) / 2 : g / 2 + 1, ' ');
    for (int j = 0; j < bars; ++j)
        out << Centre(barLabel(j), g) << ' ';
    out << Centre(high, g) << std::string((g + 1) / 2, ' ') << "|\n";
    return out.str();
}

void PerfLogger::ReportThread()
{
    SetCurrentThreadName("PerfLogger");
    while (!mStop.load())
    {
        const std::string report = ReportOnce();
        if (!report.empty())
            WriteStdout(report);
        std::unique_lock<std::mutex> lock(mWakeMutex);
        mWake.wait_for(lock, std::chrono::milliseconds(mReportPeriodMs), [this] { return mStop.load(); });
    }
}
} // namespace Quilvane
