// Throughput of the description helpers that run while contents and GUI
// descriptions load: expression evaluation, XML parsing and XML writing.

#include "ArithmeticExpression.h"
#include "ContentConstants.h"
#include "ParsedXmlDocument.h"
#include "xml_tools.h"

#include <benchmark/benchmark.h>

#include <string>

namespace
{
const Quilvane::ConstantsTable& Constants()
{
    static const Quilvane::ConstantsTable table = {{"width", 640}, {"margin", 12}, {"columns", 4}, {"gain", 0.5}};
    return table;
}

/** A description of the given number of elements with a few attributes each. */
std::string Description(int elements)
{
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode version=\"1.0.0\">\n";
    for (int i = 0; i < elements; ++i)
        text += "\t<param title=\"Param " + std::to_string(i) +
                "\" mapping=\"Exp(20,20000)\" default=\"0.5\" label=\"Cutoff &amp; Q\"/>\n";
    return text + "</rootnode>\n";
}
} // namespace

static void BM_EvaluateLayoutExpression(benchmark::State& state)
{
    const std::string text = "(${width} - 2 * margin) / columns m 200 + (gain > 0.25 and columns >= 4)";
    for (auto _ : state)
    {
        Quilvane::ArithmeticExpression::View view{text};
        benchmark::DoNotOptimize(Quilvane::ArithmeticExpression::Evaluate(view, Constants()));
    }
}
BENCHMARK(BM_EvaluateLayoutExpression);

static void BM_ParseDescription(benchmark::State& state)
{
    const std::string text = Description(static_cast<int>(state.range(0)));
    for (auto _ : state)
    {
        auto parsed = xml_tools::ParseDocument(std::string(text), false);
        benchmark::DoNotOptimize(parsed->FirstNode());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_ParseDescription)->Arg(1000);

static void BM_PrintDescription(benchmark::State& state)
{
    auto parsed = xml_tools::ParseDocument(Description(static_cast<int>(state.range(0))), false);
    std::size_t bytes = 0;
    for (auto _ : state)
    {
        const std::string printed = xml_tools::PrintDocument(parsed->Document());
        bytes = printed.size();
        benchmark::DoNotOptimize(printed.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_PrintDescription)->Arg(1000);
