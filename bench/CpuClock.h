// Processor time of this process, so that a busy machine does not blur the
// ratios a benchmark prints; and the mean time of a function after one
// warm-up run.
#pragma once

#include <ctime>

inline double CpuSeconds() {
  timespec T;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &T);
  return double(T.tv_sec) + double(T.tv_nsec) * 1e-9;
}

template <class F>
double Seconds(F&& Fn, int Reps) {
  Fn();
  double T0 = CpuSeconds();
  for (int I = 0; I < Reps; ++I) Fn();
  return (CpuSeconds() - T0) / Reps;
}
