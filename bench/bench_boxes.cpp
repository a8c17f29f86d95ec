// Making the boxes of a first frame: every box size of a level-50 screen in the default window
// (scale 1.35), drawn whole or put together from the corners of the smallest box of its style.
#include <benchmark/benchmark.h>
#include <QImage>

#include "ui/Pixels.h"

using namespace nookery;

namespace {

void BM_BoxesOfAFirstFrame(benchmark::State& state) {
    const bool whole = state.range(0) == 1;
    const BoxStyle styles[] = {_make_style({0.96, 0.90, 0.78, 0.98}, 11, {0.9, 0.7, 0.5, 1}, 2),
                               _make_style({0.33, 0.21, 0.11, 0.82}, 12, {0.20, 0.12, 0.06, 0.90}, 2),
                               _make_style({0.34, 0.22, 0.12, 0.90}, 14, {0.82, 0.62, 0.34, 1}, 2)};
    const QSize sizes[] = {{94, 100},  {95, 100},  {116, 554}, {117, 554}, {178, 277}, {179, 277},
                           {143, 139}, {145, 139}, {220, 97},  {189, 78},  {856, 55},  {150, 47}};
    for (auto _ : state)
        for (const BoxStyle& style : styles)
            for (const QSize size : sizes) {
                const QImage box = whole ? box_drawn_whole(style, size, 1.35) : box_from_corners(style, size, 1.35);
                benchmark::DoNotOptimize(box.constBits());
            }
    state.counters["boxes"] = double(std::size(styles) * std::size(sizes));
}
BENCHMARK(BM_BoxesOfAFirstFrame)->ArgName("drawn_whole")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
