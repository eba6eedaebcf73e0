// The geometry of freeform editing on a page of 64 fields (8 x 8 with description lines) of a
// 1280 x 700 container: one drag step with its limits, and the field order after confirming.
#include "freeform/FreeformGeometry.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace Freeform;

namespace {

const TPageGrid kGrid(1280, 700);

// The page's elements in search order: title line, 64 description lines, 64 text fields.
std::vector<TCandidate> page64()
{
    std::vector<TCandidate> c{{QRect(6, 4, 1268, 35), TElementKind::TitleLine}};
    std::vector<TCandidate> fields;
    for (int n = 0; n < 64; ++n) {
        const QRect text(6 + (n % 8) * 158, 90 + (n / 8) * 75, 140, 30);
        c.push_back({descriptionRect({text, true}, kGrid), TElementKind::DescriptionLine});
        fields.push_back({text, TElementKind::TextField});
    }
    c.insert(c.end(), fields.begin(), fields.end());
    return c;
}

void BM_DragStep(benchmark::State &state)
{
    std::vector<TCandidate> elements = page64();
    // Field 28 (row 4, column 4) is dragged: its own elements are excluded.
    const int selected = 28;
    elements[size_t(selected)].excluded = true;
    elements[size_t(64 + selected)].excluded = true;
    const TFieldBox field{elements[size_t(64 + selected)].rect, true};
    const QRect handle = handleRect(field, kGrid);
    const QSize minimum = minimumHandleSize(kGrid);
    int step = 0;
    for (auto _ : state) {
        const int d = (step++ & 1) ? 3 : -3;
        benchmark::DoNotOptimize(dragStep(kGrid, handle, field, ZoneInside, d, d, minimum, elements));
    }
}
BENCHMARK(BM_DragStep);

void BM_NormalisationReversed(benchmark::State &state)
{
    // 64 visible fields numbered against the reading order: the most swaps.
    std::vector<QRect> rects;
    for (int n = 63; n >= 0; --n)
        rects.push_back(QRect(6 + (n % 8) * 158, 90 + (n / 8) * 75, 140, 30));
    const bool visible[64] = {true, true, true, true, true, true, true, true, true, true, true, true, true,
                              true, true, true, true, true, true, true, true, true, true, true, true, true,
                              true, true, true, true, true, true, true, true, true, true, true, true, true,
                              true, true, true, true, true, true, true, true, true, true, true, true, true,
                              true, true, true, true, true, true, true, true, true, true, true, true};
    for (auto _ : state)
        benchmark::DoNotOptimize(normalisationSwaps(visible, rects));
}
BENCHMARK(BM_NormalisationReversed)->Unit(benchmark::kMicrosecond);

} // namespace
