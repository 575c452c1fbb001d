#pragma once
// Timing statistics of named code stretches. Code registers a measure set (a
// list of named columns) and adds one duration per column each time its
// stretch ran; when switched on ("PERF_LOGGER" 1), a thread of the performance
// logger prints the average, minimum, maximum and count of each column every
// two seconds, as durations or as percentages of a reference duration, plus an
// optional text histogram of one column. Switched off, nothing is recorded.

#include "CSingleton.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <istream>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace Quilvane
{
/** The performance logger's settings ("PERF_" keys of "log.conf" and the
    environment). */
struct PerfLoggerConf
{
    enum Charset
    {
        kFillBlock = 0,
        kShaded = 1,
        kAscii = 2
    };

    bool mEnabled = false;
    bool mColours = true;
    std::string mHistoColumn;
    int mHistoBarCount = 10;
    int mHistoHeight = 4;
    int64_t mHistoMinDuration = 0;       // nanoseconds
    int64_t mHistoMaxDuration = 1000000; // nanoseconds
    float mHistoMinRatio = 0.0f;         // fraction of the reference (0.5 = 50 %)
    float mHistoMaxRatio = 100.0f;
    int mHistoCharset = kFillBlock;
    int64_t mReportPeriodMs = 2000;

    /** Reads the settings: each from the environment variable of its name when
        set, else from the configuration file (none when `confPath` is empty or
        cannot be read), else the default. Bad values are reported on standard
        output and fall back. */
    void Load(const std::string& confPath);

    /** The "PERF_" keys of a configuration text and their values. */
    static std::map<std::string, std::string> ParseConf(std::istream& in);
};

class PerfLogger : public CRefCountedSingleton<PerfLogger>, public PerfLoggerConf
{
public:
    enum DisplayUnit
    {
        kNanoseconds = 0,
        kMicroseconds = 1,
        kMilliseconds = 2
    };

    static constexpr int kBarBins = 20;
    static constexpr int kAboveBin = 20; // durations at or above the range
    static constexpr int kBelowBin = 21; // durations below it
    static constexpr int kBinCount = 22;

    /** Statistics of one column over one report period. */
    struct Stats
    {
        bool mRatio = false;
        int64_t mMinNs = 0;
        int64_t mMaxNs = 0;
        int64_t mTotalNs = 0;
        double mMinRatio = 0.0;
        double mMaxRatio = 0.0;
        double mTotalRatio = 0.0;
        int mCount = 0;      // durations; in ratio mode those longer than the reference
        int mRatioCount = 0; // durations in ratio mode

        /** Empties the record for duration or ratio mode. */
        void Reset(bool ratio);
    };

    /** One timed stretch. Start, pause and finish run on the thread that owns
        the column; one column is fed by one thread at a time. */
    struct Column
    {
        std::string mName;
        int64_t mStartTick = 0; // 0 while not running
        int64_t mAccumulatedNs = 0;
        std::atomic<int64_t> mReference{0}; // nanoseconds; above 0: ratio mode
    };

    /** One client's columns (created by AddMeasureSet, deleted by the client). */
    class MeasureSet
    {
    public:
        MeasureSet(const std::vector<std::string>& names, int displayUnit);
        ~MeasureSet();
        MeasureSet(const MeasureSet&) = delete;
        MeasureSet& operator=(const MeasureSet&) = delete;

        /** Starts timing the column from now. A switched-off set records nothing, so its
            start and finish do nothing (its columns stay cleared). */
        void Start(int column)
        {
            if (mEnabled)
                StartColumn(column);
        }
        /** Adds the time since Start to the column's accumulated time. */
        void Pause(int column);
        /** Records the accumulated time plus a running start, if any. */
        void Finish(int column)
        {
            if (mEnabled)
                FinishColumn(column);
        }
        /** Gives the column a reference duration (above 0: report as a share of it). */
        void SetReference(int column, int64_t nanoseconds);

        int ColumnCount() const { return static_cast<int>(mColumns.size()); }
        int DisplayUnit() const { return mDisplayUnit; }
        bool IsEnabled() const { return mEnabled; }
        /** The time-stamp counter's period: measured against the clock over the
            span since the process's first set, until that span reaches 10 ms. */
        double MicrosecondsPerTick() const;
        /** The statistics being filled now (read only while nothing adds). */
        const Stats& CurrentStats(int column) const;
        /** The histogram counters being filled now (read only while nothing adds). */
        const int* CurrentHistogram() const;

    private:
        friend class PerfLogger;

        void StartColumn(int column);
        void FinishColumn(int column);
        /** Nanoseconds of a tick count. */
        int64_t TicksToNs(int64_t ticks) const;
        /** Records one duration into buffer `buffer`. */
        void Record(int buffer, int column, int64_t nanoseconds);
        /** Empties a buffer for the next period. */
        void ResetBuffer(int buffer);

        // Declared first so it is given back last.
        CRefCountedSingleton<PerfLogger>::Ref mRef;
        PerfLogger* mLogger;
        int mDisplayUnit;
        std::atomic<int>* mCurrentIndex;
        /** Adders in progress per buffer: the report waits for 0 before reading. */
        std::atomic<int> mWriters[2] = {};
        std::vector<Stats> mStats[2];
        std::vector<Column> mColumns;
        std::mutex mMutex;
        bool mEnabled = false;
        int mHistogram[2][kBinCount] = {};
        int mHistoColumn = -1;
        bool mHasHistogram = false;
        /** Its own copy of the histogram settings, ranges put in order. */
        PerfLoggerConf mHisto;
    };

    /** Reads the settings (the "log.conf" found like the logger's, and the
        environment). */
    PerfLogger();
    ~PerfLogger() override;

    /** A new measure set with these columns; the caller deletes it. */
    static MeasureSet* AddMeasureSet(const std::vector<std::string>& names, int displayUnit);
    /** Records one duration of a column; lock-free, for real-time threads. */
    static void AddMeasure(MeasureSet* set, int column, int64_t nanoseconds);
    /** The duration in the set's display unit, e.g. "1234us". */
    static std::string FormatDuration(const MeasureSet& set, int64_t nanoseconds);
    /** Nanoseconds of a number in a unit ("s", "ms", "us", "ns"); false after a
        message when the unit is unknown or the result too big. */
    static bool ParseDuration(const std::string& unit, double number, int64_t& nanoseconds);

    /** One report period's work: retires the current buffers, waits for adders
        still inside them, and returns the report of the retired ones ("" when
        nothing was measured). The report thread prints it. */
    std::string ReportOnce();

private:
    void ReportThread();
    void AddSet(MeasureSet* set);
    void RemoveSet(MeasureSet* set);
    static std::string ReportSet(MeasureSet& set, int buffer, std::size_t nameWidth, bool colours, bool& printed);
    static std::string DrawHistogram(const MeasureSet& set, int buffer);

    std::thread mThread;
    std::atomic<bool> mStop{false};
    std::atomic<int> mCurrentIndex{0};
    std::mutex mMutex;
    std::vector<MeasureSet*> mSets;
    // Wakes the report thread from its sleep when the logger goes.
    std::mutex mWakeMutex;
    std::condition_variable mWake;
};
} // namespace Quilvane
