// A scope guard for the re-entrance and state flags that controls raise
// while they change their own data.
#pragma once

namespace vcl {

// Raises Flag for the guard's lifetime and gives it back its earlier value
// however the scope ends.
class TFlagGuard {
 public:
  explicit TFlagGuard(bool& Flag) : FFlag(Flag), FOld(Flag) { FFlag = true; }
  ~TFlagGuard() { FFlag = FOld; }
  TFlagGuard(const TFlagGuard&) = delete;
  TFlagGuard& operator=(const TFlagGuard&) = delete;

 private:
  bool& FFlag;
  bool FOld;
};

}  // namespace vcl
