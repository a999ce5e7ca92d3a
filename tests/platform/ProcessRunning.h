// Whether a process runs, read from /proc: a gone process or a zombie
// (reparented orphans may wait for a reaper that never comes in a
// container) counts as ended.
#pragma once

#include <cstdio>
#include <cstring>

#include "System.h"

inline bool ProcessIsRunning(const vcl::String& Pid) {
  FILE* F = ::fopen(("/proc/" + Pid + "/stat").c_str(), "r");
  if (!F) return false;
  char Buf[512] = {};
  size_t N = ::fread(Buf, 1, sizeof Buf - 1, F);
  ::fclose(F);
  const char* Paren = ::strrchr(Buf, ')');
  return N && Paren && Paren[1] == ' ' && Paren[2] != 'Z' && Paren[2] != 'X';
}
