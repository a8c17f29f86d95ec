// The benchmarks' entry: a widgets application (offscreen unless told otherwise), every
// registered benchmark, then the frame-timing table.
#include <QApplication>
#include <benchmark/benchmark.h>

#include "bench/FrameHarness.h"

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    nookery::bench::print_table();
    return 0;
}
