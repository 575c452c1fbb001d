// The effect screens tests' set-up: screens built by the factory's tag from a
// parameter list, and the screens' parameter lists.
#pragma once

#include "CollectionFixture.h"

#include "qzcommon/src/gui/effects/BitCrusherScreen.h"
#include "qzcommon/src/gui/effects/CompressorScreen.h"
#include "qzcommon/src/gui/effects/DelayScreen.h"
#include "qzcommon/src/gui/effects/DriveScreen.h"
#include "qzcommon/src/gui/effects/FlangerScreen.h"
#include "qzcommon/src/gui/effects/Jun6ChorusScreen.h"
#include "qzcommon/src/gui/effects/MultiBandCompScreen.h"
#include "qzcommon/src/gui/effects/MultiDistScreen.h"
#include "qzcommon/src/gui/effects/PitchShiftDelayScreen.h"
#include "qzcommon/src/gui/effects/ReverbScreen.h"
#include "qzcommon/src/gui/effects/StereoPanScreen.h"
#include "qzcommon/src/gui/effects/UnisonScreen.h"
#include "qzcommon/src/gui/effects/WaveFolderScreen.h"
#include "qzcommon/src/gui/wavetable/WTFrameVisualizer.h"

#include "CException.h"
#include "distortion/MultiDistCurves.h"

#include "../../jucequilvanelib/tests/GL/GLTestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

namespace collectiontest
{
namespace effectscreens
{
namespace qz = lib::QzCommon;
namespace dspcurves = Quilvane::dsp::multidist;

/** The highest point of a list of interleaved (x, y) points at x. */
inline float YAt(const std::vector<float>& points, float x)
{
    for (std::size_t i = 0; i + 1 < points.size(); i += 2)
        if (std::fabs(points[i] - x) < 0.01f)
            return points[i + 1];
    ADD_FAILURE() << "no point at x " << x;
    return -1.0f;
}

class ScreenTest : public CollectionFixture
{
protected:
    ScreenTest()
    {
        mModel.Add("Threshold", 0, 0.0f);
        mModel.Add("Ratio", 0, 0.0f);
        mModel.Add("MakeUp", 2, 0.0f);
        mModel.Add("Time", 0, 0.0f);
        mModel.Add("Synced", 9, 0.0f);
        mModel.Add("Sixteen", 16, 0.0f);
        mModel.Add("Sync", 2, 0.0f);
        mModel.Add("Feedback", 0, 0.0f);
        mModel.Add("LowPass", 0, 0.0f);
        mModel.Add("Spread", 0, 0.0f);
        mModel.Add("Width", 0, 0.0f);
        mModel.Add("PingPong", 2, 1.0f);
        mModel.Add("Pitch", 0, 0.5f);
        mModel.Add("Offset", 0, 0.5f);
        // The ratio's control maps 0..1 onto 1..3.
        mModel["Ratio"].mMapping.SetRange(1.0f, 3.0f);
    }

    static std::string Param(const std::string& param, const std::string& role)
    {
        return R"(<multiple_params param=")" + param + R"(" title=")" + role + R"("/>)";
    }

    /** A built screen of that size, laid out. */
    template <class T>
    T& BuildScreen(const std::string& tag, const std::string& params, int w, int h, const std::string& extra = "")
    {
        const std::string text = "<" + tag + " title=\"Screen\" x=\"0\" y=\"0\" w=\"" + std::to_string(w) + "\" h=\"" +
                                 std::to_string(h) + "\" " + extra + ">" + params + "</" + tag + ">";
        if (!Build(text))
            throw std::runtime_error(BuildError());
        T& screen = Built<T>("Screen");
        screen.setSize(w, h);
        screen.LayoutChildren();
        return screen;
    }

    std::string CompressorParams(bool ratioControl = true)
    {
        return Param("Threshold", "ThresholdView") + Param("Threshold", "ThresholdControl") +
               Param("Ratio", "RatioView") + (ratioControl ? Param("Ratio", "RatioControl") : "") +
               Param("MakeUp", "MakeUp");
    }

    std::string DelayParams(const std::string& synced = "Synced")
    {
        return Param("Time", "TimeView") + Param(synced, "TimeSyncView") + Param("Time", "TimeControl") +
               Param(synced, "TimeSyncControl") + Param("Sync", "Sync") + Param("Feedback", "FeedbackView") +
               Param("Feedback", "FeedbackControl") + Param("LowPass", "LPFreq") + Param("Spread", "StereoSpread") +
               Param("Width", "StereoWidth") + Param("PingPong", "Pingpong");
    }

    /** The pitch-shifting delay's roles; without "TimeSyncControl" when `synced` is empty. */
    std::string ShifterParams(const std::string& synced = "Synced")
    {
        return Param("Time", "TimeView") + Param(synced.empty() ? "Synced" : synced, "TimeSyncView") +
               Param("Time", "TimeControl") + (synced.empty() ? "" : Param(synced, "TimeSyncControl")) +
               Param("Sync", "Sync") + Param("Feedback", "Feedback") + Param("Pitch", "PitchShift") +
               Param("Pitch", "PitchShiftControl") + Param("Offset", "Offset");
    }
};

template <class T>
inline bool Is(const ui::SmartComponent* made)
{
    return dynamic_cast<const T*>(made) != nullptr;
}

inline std::string FlangerParams()
{
    return R"(<multiple_params param="Time" title="DelayView"/><multiple_params param="Time" title="DelayControl"/>)"
           R"(<multiple_params param="Feedback" title="FeedbackView"/>)"
           R"(<multiple_params param="Feedback" title="FeedbackControl"/>)";
}

inline std::string EnsembleParams()
{
    std::string params;
    for (const auto& [param, role] : std::vector<std::pair<std::string, std::string>>{{"Time", "RateHzView"},
                                                                                      {"Synced", "RateSyncedView"},
                                                                                      {"Time", "RateHzControl"},
                                                                                      {"Synced", "RateSyncedControl"},
                                                                                      {"Sync", "Sync"},
                                                                                      {"Feedback", "DepthView"},
                                                                                      {"Feedback", "DepthControl"}})
        params += R"(<multiple_params param=")" + param + R"(" title=")" + role + R"("/>)";
    return params;
}

inline std::string UnisonParams()
{
    return R"(<multiple_params param="Voices" title="VoicesView"/><multiple_params param="Voices" title="VoicesControl"/>)"
           R"(<multiple_params param="Spread" title="DetuneView"/><multiple_params param="Spread" title="DetuneControl"/>)"
           R"(<multiple_params param="Width" title="BlendView"/>)";
}

} // namespace effectscreens
} // namespace collectiontest
