#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "Process.h"
#include "ProcessRunning.h"

using namespace vcl;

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
      ASSERT_TRUE(ProcessIsRunning(Child));
      if (!ByDestructor) {
        EXPECT_TRUE(P.Terminate());
        EXPECT_EQ(P.ExitSignal(), SIGTERM) << "the shell itself ended at the polite request";
      }
    }
    for (int I = 0; I < 200 && ProcessIsRunning(Child); ++I) ::usleep(5000);
    EXPECT_FALSE(ProcessIsRunning(Child));
    ::kill(pid_t(std::stoi(Child)), SIGKILL);
  }
}
