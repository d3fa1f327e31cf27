// cupfall_solver_step_time: the ball solver's step on the benchmark cup (N balls dropped into
// an open cup), timed the same way in the native and the browser build, so that the two can
// be set side by side (the benchmarks proper need Google Benchmark, which has no browser build).
//   cupfall_solver_step_time [N ...]      (default 1000 2000 4000)
// Prints, for each N, the median and the mean of 150 steps after 50 steps of warm-up.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench/physics/bench_scenes.h"
#include "bench/physics/layer_scene.h"
#include "platform/physics/ball_backend.h"

int main(int argc, char** argv) {
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--help") == 0) {
      std::printf("usage: cupfall_solver_step_time [N ...]\n");
      return 0;
    }
    counts.push_back(std::atoi(argv[i]));
  }
  if (counts.empty()) counts = {1000, 2000, 4000};
  for (int n : counts) {
    cf::bench::LayerScene scene(cf::bench::cupScene(n), cf::makeBallBackend());
    for (int s = 0; s < 50; ++s)
      scene.step(cf::bench::kStepSeconds);
    std::vector<double> ms;
    for (int s = 0; s < 150; ++s) {
      auto start = std::chrono::steady_clock::now();
      scene.step(cf::bench::kStepSeconds);
      ms.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
              .count());
    }
    double mean = 0;
    for (double m : ms)
      mean += m / ms.size();
    std::nth_element(ms.begin(), ms.begin() + ms.size() / 2, ms.end());
    std::printf("cup, %d balls: step %.3f ms median, %.3f ms mean\n", n, ms[ms.size() / 2], mean);
  }
  return 0;
}
