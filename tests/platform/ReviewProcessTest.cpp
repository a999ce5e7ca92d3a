#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "Process.h"

using namespace vcl;

namespace {

// Whether the process runs (a zombie or a gone process does not).
bool RvGroupMemberRunning(const String& Pid) {
  FILE* F = ::fopen(("/proc/" + Pid + "/stat").c_str(), "r");
  if (!F) return false;
  char Buf[512] = {};
  size_t N = ::fread(Buf, 1, sizeof Buf - 1, F);
  ::fclose(F);
  const char* Paren = ::strrchr(Buf, ')');
  return N && Paren && Paren[1] == ' ' && Paren[2] != 'Z' && Paren[2] != 'X';
}

}  // namespace

TEST(ReviewProcessEnd, AGroupMemberThatIgnoresTermEndsWithTheLeader) {
  // The shell ends at SIGTERM at once; a child of it that ignores SIGTERM
  // must not live on, whether Terminate or the destructor ends the shell.
  for (bool ByDestructor : {false, true}) {
    SCOPED_TRACE(ByDestructor ? "destructor" : "Terminate");
    String Child;
    {
      TProcess P;
      P.SetShellCommand("sh -c 'trap \"\" TERM; echo $$; exec sleep 30' & wait");
      P.PipeOutput = true;
      P.TerminateGraceMs = 300;
      P.Start();
      String Got;
      while (Got.find('\n') == String::npos && P.ReadOutput(Got, 5000)) {
      }
      ASSERT_NE(Got.find('\n'), String::npos);
      Child = Got.substr(0, Got.find('\n'));
      ASSERT_TRUE(RvGroupMemberRunning(Child));
      if (!ByDestructor) {
        EXPECT_TRUE(P.Terminate());
        EXPECT_EQ(P.ExitSignal(), SIGTERM) << "the shell itself ended at the polite request";
      }
    }
    for (int I = 0; I < 200 && RvGroupMemberRunning(Child); ++I) ::usleep(5000);
    EXPECT_FALSE(RvGroupMemberRunning(Child));
    ::kill(pid_t(std::stoi(Child)), SIGKILL);
  }
}
