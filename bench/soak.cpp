// Soak run (not a test, not a benchmark): one process, a resident wrapped
// plugin, 1,000 loads and unloads of a second one and 1,000,000 mixed
// translated calls. Prints the private heap's live blocks and committed
// size, the process's handle count and private bytes at the start (after one
// warm-up round, which makes the one-time allocations of host and Kestrix)
// and at the end; exits with 1 when the end does not come back to the start
// (more than 64 KiB committed, one block or one handle more).
//
//   soak.exe [loads [calls [kinds]]]   kinds: digits 0..9 picking calls of the mix
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_common.h"
#include "soak_driver.h"

namespace {

void Print(const char* when, const simhost::SoakFigures& f) {
  std::printf("%-6s live blocks %6ld (walk %6ld)  committed %8lu B  handles %5lu  private %9lu B  handed out %u%s\n",
              when, f.liveBlocks, f.walkedBlocks, (unsigned long)f.committed, (unsigned long)f.handles,
              (unsigned long)f.privateBytes, f.handedOut, f.heapValid ? "" : "  HEAP INVALID");
}

}  // namespace

int main(int argc, char** argv) {
  const int loads = argc > 1 ? std::atoi(argv[1]) : 1000;
  const long long calls = argc > 2 ? std::atoll(argv[2]) : 1000000;
  simhost::SoakDriver soak;
  if (argc > 3) soak.RestrictMix(bench::Widen(argv[3]));
  std::wstring error;
  if (!soak.Prepare(L"soak", &error)) {
    std::fprintf(stderr, "soak: %ls\n", error.c_str());
    return 2;
  }
  if (!soak.LoadUnload(1) || !soak.MixedCalls(1000)) {
    std::fprintf(stderr, "soak: warm-up: %ls\n", soak.Error().c_str());
    return 2;
  }
  const simhost::SoakFigures start = soak.Measure();
  Print("start", start);
  const double t0 = bench::Seconds();
  if (!soak.LoadUnload(loads)) {
    std::fprintf(stderr, "soak: %ls\n", soak.Error().c_str());
    return 2;
  }
  const double t1 = bench::Seconds();
  const simhost::SoakFigures afterLoads = soak.Measure();
  Print("loads", afterLoads);
  if (!soak.MixedCalls(calls)) {
    std::fprintf(stderr, "soak: %ls\n", soak.Error().c_str());
    return 2;
  }
  const double t2 = bench::Seconds();
  const simhost::SoakFigures end = soak.Measure();
  Print("end", end);
  std::printf("%d loads and unloads in %.1f s, %lld mixed calls in %.1f s (%.2f us per call)\n", loads, t1 - t0,
              calls, t2 - t1, calls ? (t2 - t1) * 1e6 / double(calls) : 0.0);
  const long long committed = (long long)end.committed - (long long)start.committed;
  const long blocks = end.liveBlocks - start.liveBlocks;
  const long walked = end.walkedBlocks - start.walkedBlocks;
  const long handles = (long)end.handles - (long)start.handles;
  const long long privateBytes = (long long)end.privateBytes - (long long)start.privateBytes;
  std::printf("change: live blocks %+ld (walk %+ld), committed %+lld B, handles %+ld, private %+lld B\n", blocks,
              walked, committed, handles, privateBytes);
  const bool back = blocks == 0 && walked == 0 && handles == 0 && committed <= 64 * 1024 &&
                    committed >= -64 * 1024 && end.handedOut == 0 && end.heapValid;
  std::printf("%s\n", back ? "figures came back to the start" : "FIGURES DID NOT COME BACK TO THE START");
  return back ? 0 : 1;
}
