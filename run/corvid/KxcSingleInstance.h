// Ends a second start of the same program. Created outside the designer,
// the component takes an exclusive lock (flock) on a lock file in the
// user's runtime folder whose name is made from the program file's path;
// while it is held, a later start shows a message box and ends (exit code
// 1). The lock dies with the process that held it, so a file left by a
// program that crashed does not block the next start.
#pragma once

#include "KxComponent.h"

namespace kx {

extern const String RsOneInstanceOfThisProgramIsAlreadyRu;
extern const String RsSecondInstanceLaunchOfs;

class TKxcSingleInstance : public TKxComponent {
  VCL_DECLARE_CLASS(TKxcSingleInstance, TKxComponent)
 public:
  explicit TKxcSingleInstance(TComponent* AOwner);
  ~TKxcSingleInstance() override;
  // The lock file of the program at ExePath (the same for every start of
  // that program file).
  static String LockFileName(const String& ExePath);
  // Whether this component holds the lock.
  bool Holding() const { return FLock >= 0; }

 private:
  int FLock = -1;
};

}  // namespace kx
