// The benchmarks' entry: a widgets application in the game's style (offscreen unless told
// otherwise), every registered benchmark, then the frame-timing table.
#include <benchmark/benchmark.h>
#include <QApplication>

#include "bench/FrameHarness.h"
#include "ui/Style.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    nookery::apply_game_style(app);  // the style and palette the game runs with
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    nookery::bench::print_table();
    return 0;
}
