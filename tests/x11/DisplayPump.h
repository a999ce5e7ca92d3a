// Running the message loop of a test on a real display until something holds.
#pragma once

#include <chrono>
#include <functional>

#include "vcl/Forms.h"

// Handles messages until Done holds (true), or gives up after Ms milliseconds
// (false). What arrived with the last check is handled before returning.
inline bool PumpUntil(const std::function<bool()>& Done, vcl::Integer Ms = 10000) {
  const auto End = std::chrono::steady_clock::now() + std::chrono::milliseconds(Ms);
  while (!Done()) {
    if (std::chrono::steady_clock::now() > End) return false;
    vcl::Application->ProcessMessages();
    vcl::WaitMessage(20);
  }
  vcl::Application->ProcessMessages();
  return true;
}
