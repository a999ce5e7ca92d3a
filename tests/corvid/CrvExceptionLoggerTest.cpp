// The exception logger: the log file with its header, the JPEG screenshot
// of the (headless) screen, failed assertions, the mail slot and the
// errors of the logger itself.
#include <dirent.h>
#include <unistd.h>

#include <vector>

#include "../platform/FormTextSupport.h"
#include "../support/FormSupport.h"
#include "AssertHook.h"
#include "CrvServicesSupport.h"
#include "Jpeg.h"
#include "KxcExceptionHandler.h"
#include "vcl/Dialogs.h"

using namespace crvsvc;
using namespace kx;

namespace {

// A folder that cannot be opened gives an empty list. Skipping names with a leading dot drops the
// "." and ".." entries. The order is whatever readdir delivers, so callers check the count before
// they use an index.
std::vector<String> CrvLoggerFiles(const String& Folder) {
  std::vector<String> R;
  if (DIR* D = ::opendir(Folder.c_str())) {
    while (dirent* E = ::readdir(D))
      if (E->d_name[0] != '.') R.push_back(E->d_name);
    ::closedir(D);
  }
  return R;
}

Integer CrvCount(const String& S, const String& What) {
  Integer N = 0;
  // The search resumes one character after each hit, so overlapping matches would be counted
  // separately.
  for (size_t P = S.find(What); P != String::npos; P = S.find(What, P + 1)) ++N;
  return N;
}

// Every test gets a logger whose program file lies in a temporary folder, so relative log names
// and screenshots end up there. Message boxes and dialogs are recorded instead of shown, which
// keeps the tests from waiting for a user and lets them check what would have appeared.
struct CrvLogger : ::testing::Test {
  TCrvTempFolder T;
  std::unique_ptr<TKxcExceptionHandler> H;
  std::vector<String> Boxes, Dialogs;
  TDialogHandler Before;
  void SetUp() override {
    H = std::make_unique<TKxcExceptionHandler>(nullptr);
    H->ProgramFileName = T / "shop";
    Application->SetMessageBoxHook([this](const String& Text, const String& Caption, UINT) {
      // Caption and text are joined with a bar so that one comparison covers both.
      Boxes.push_back(Caption + "|" + Text);
      return IDOK;
    });
    // The handler that was set before is kept and put back in TearDown.
    Before = SetDialogHandler([this](const TDialogRequest& R, TDialogAnswer& A) {
      Dialogs.push_back(R.Text);
      A.ModalResult = mrOk;
      return true;
    });
  }
  void TearDown() override {
    // The logger goes first, while the hooks are still in place. The hooks capture this fixture,
    // so they have to be gone before it is destroyed. Resetting is harmless when a test has
    // already freed the logger.
    H.reset();
    Application->SetMessageBoxHook(nullptr);
    SetDialogHandler(Before);
  }
  String Log() { return CrvReadFile(T / "_errors_log.txt"); }
  void Fail(const String& Msg) {
    try {
      throw EConvertError(Msg);
    } catch (Exception&) {
      // HandleException is given a sender but no exception, so it has to be called inside the
      // catch block, while the exception is still the current one.
      Application->HandleException(nullptr);
    }
  }
};

TEST_F(CrvLogger, Defaults) {
  // A fresh logger is needed here, because SetUp has already changed the program file name of H.
  TKxcExceptionHandler D(nullptr);
  EXPECT_TRUE(D.GetActive());
  EXPECT_EQ(D.GetLogFileName(), "_errors_log.txt");
  EXPECT_EQ(D.GetOptions(), (TExceptionHandlerOptions{fehActiveRunTime, fehFileLogging}));
  EXPECT_EQ(D.GetMailSlot(), nullptr);
  EXPECT_EQ(D.ProgramFileName, ParamStr(0));
  H->SetLogFileName("/var/log/x.txt");
  // An absolute name is used as it stands. A relative one is resolved against the folder of the
  // program file, and the screenshot folder is the program file without its extension.
  EXPECT_EQ(H->LogFilePath(), "/var/log/x.txt");
  H->SetLogFileName("sub/x.txt");
  EXPECT_EQ(H->LogFilePath(), T / "sub/x.txt");
  H->ProgramFileName = T / "shop.bin";
  EXPECT_EQ(H->ScreenShotFolder(), T / "shop");
}

TEST_F(CrvLogger, AnExceptionWithItsScreenshot) {
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  F->SetBounds(50, 60, 200, 150);
  F->SetColor(clRed);
  F->Show();
  // The form has to be painted before the failure, or the screenshot would lack the red area
  // checked below.
  testsupport::Pump();
  H->SetOptions(TExceptionHandlerOptions{fehActiveRunTime, fehFileLogging, feScreenShots});
  // Installing connects the logger to the application's exception event, which is how the
  // exception passed on by Fail reaches it.
  H->Install();
  Fail("disk on fire");
  const String L = Log();
  // The header block, its lines in their order, then the entry.
  const char* Order[] = {"\r\n##################### exception log header\r\n",
                         "ExeModule= " ,
                         "OSPlatform= Linux ", "CPUKind= ", "CPUName= ", "TotalPhys= ", "AvailPhys= ",
                         "TotalPageFile= ", "AvailPageFile= ", "TotalVirtual= ", "AvailVirtual= ", "ColorDepth= ",
                         "SystemFont=SmallFont\r\n", "VRefreshRate= 60\r\n", "GraphicResolution= ",
                         "##################### exception log header end\r\n", "Exception class= EConvertError\r\n",
                         "ExceptAddr= ", "Computer= ", "User= ", "Datetime= ", "ExceptionMessage= disk on fire\r\n"};
  size_t At = 0;
  for (const char* Part : Order) {
    const size_t P = L.find(Part, At);
    ASSERT_NE(P, String::npos) << Part << "\n" << L;
    // The next search starts where this part was found, so a line that stands too early in the log
    // is not found and the test stops with the whole text.
    At = P;
  }
  EXPECT_NE(L.find("ExeModule= " + T / "shop" + "\r\n"), String::npos);
  EXPECT_NE(L.find(Format("GraphicResolution= %dx%d\r\n", {GetSystemMetrics(SM_CXSCREEN),
                                                            GetSystemMetrics(SM_CYSCREEN)})),
            String::npos);
  EXPECT_EQ(L.substr(L.size() - 2), "\r\n");
  // The ID line belongs to entries made with Log_ and an identifier; an exception that arrives
  // through the application has none.
  EXPECT_EQ(L.find("ID= "), String::npos);
  ASSERT_EQ(Boxes.size(), 1u);
  EXPECT_EQ(Boxes[0], "Something has occured - " + Application->Title + "|disk on fire");

  // The screen as it was, as a JPEG of the screen's size.
  const std::vector<String> Shots = CrvLoggerFiles(H->ScreenShotFolder());
  ASSERT_EQ(Shots.size(), 1u);
  EXPECT_EQ(Shots[0].rfind("shop ", 0), 0u) << Shots[0];
  EXPECT_EQ(Shots[0].substr(Shots[0].size() - 4), ".jpg");
  EXPECT_EQ(H->LastScreenShot(), H->ScreenShotFolder() + "/" + Shots[0]);
  TJPEGImage J;
  J.LoadFromFile(H->LastScreenShot());
  EXPECT_EQ(J.GetWidth(), GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(J.GetHeight(), GetSystemMetrics(SM_CYSCREEN));
  TBitmap B;
  B.Assign(&J);
  // A point near the middle of the 200 x 150 form, converted to screen coordinates because the
  // picture shows the whole screen.
  const TPoint Mid = F->ClientToScreen(TPoint(100, 70));
  const Cardinal C = Cardinal(B.Canvas()->Pixels[Mid.X][Mid.Y]);
  // The lowest byte of a colour value is red and the next one green. The limits of 200 and 60
  // leave room for what JPEG compression does to pure red.
  EXPECT_GT(C & 0xFF, 200u) << std::hex << C;
  EXPECT_LT((C >> 8) & 0xFF, 60u) << std::hex << C;

  // The same failure again: a second entry without header, no second picture.
  Fail("disk on fire");
  const String L2 = Log();
  // The line break in the search text matters: without it the "header end" line would be counted
  // as well.
  EXPECT_EQ(CrvCount(L2, "exception log header\r\n"), 1);
  EXPECT_EQ(CrvCount(L2, "ExceptionMessage= disk on fire"), 2);
  EXPECT_EQ(CrvLoggerFiles(H->ScreenShotFolder()).size(), 1u);
}

TEST_F(CrvLogger, TheIdCannotLeadOutOfTheFolder) {
  H->SetOptions(TExceptionHandlerOptions{fehFileLogging, feScreenShots});
  // Log_ works on a logger that was not installed. The log keeps the identifier unchanged, while
  // the file name loses slashes, braces and the backslash but keeps the dots: "../../evil/{run}\x"
  // becomes "....evilrunx".
  H->Log_("../../evil/{run}\\x");
  EXPECT_NE(Log().find("\r\nID= ../../evil/{run}\\x\r\n"), String::npos);
  const std::vector<String> Shots = CrvLoggerFiles(H->ScreenShotFolder());
  ASSERT_EQ(Shots.size(), 1u);
  EXPECT_EQ(Shots[0].rfind("shop ....evilrunx  ", 0), 0u) << Shots[0];
  EXPECT_EQ(CrvLoggerFiles(T.Path).size(), 2u) << "the log and the screenshot folder, nothing else";
}

TEST_F(CrvLogger, AFailedAssertionIsLoggedAndStillRaises) {
  H->Install();
  EXPECT_EQ(TKxcExceptionHandler::Installed(), H.get());
  // The assertion travels through AssertErrorProc, which the logger takes over while installed.
  // Logging must not swallow it, so the exception still has to arrive here.
  EXPECT_THROW(VCL_ASSERT(false, "stock below zero"), EAssertionFailed);
  const String L = Log();
  EXPECT_NE(L.find("ExceptionMessage= ExceptAddr="), String::npos) << L;
  EXPECT_NE(L.find("\r\nLineNumber="), String::npos);
  EXPECT_NE(L.find("FileName=" + String(__FILE__)), String::npos);
  EXPECT_NE(L.find("stock below zero"), String::npos);
  EXPECT_NE(L.find("Message= internal KxcExceptionHandler message\r\n"), String::npos);
  // Destroying an installed logger must clear the three global places that lead to it; otherwise
  // the next assertion or exception would call a freed object.
  H.reset();
  EXPECT_EQ(TKxcExceptionHandler::Installed(), nullptr);
  EXPECT_EQ(AssertErrorProc, nullptr);
  EXPECT_FALSE(Application->OnException.Assigned());
}

TEST_F(CrvLogger, WithoutTheFileEveryEntryGoesToTheSlotWithItsHeader) {
  // The tick count stands still until it is moved on by 1000 ms below. Both messages are therefore
  // sent before Pump runs whatever has become due.
  FreezeTickCount(true);
  TKxcMailSlotServer Server(nullptr);
  // The process number keeps test runs on the same machine from sharing a slot.
  Server.SetMailSlotName("crv-logger-" + IntToStr(Integer(::getpid())));
  std::vector<String> Got;
  Server.OnNewMessage = [&](TObject*, const String& M) { Got.push_back(M); };
  Server.Open();
  auto* Client = new TKxcMailSlotClient(nullptr);
  Client->SetMailSlotName(Server.GetMailSlotName());
  H->SetMailSlot(Client);
  // Leaving out fehFileLogging turns the file off. A slot message has to be readable on its own,
  // so each one carries the header that a log file holds once.
  H->SetOptions(TExceptionHandlerOptions{fehActiveRunTime});
  H->Log_("first");
  H->Log_("second");
  AdvanceTickCount(1000);
  testsupport::Pump();
  FreezeTickCount(false);
  ASSERT_EQ(Got.size(), 2u);
  for (const String& M : Got) EXPECT_EQ(CrvCount(M, "##################### exception log header\r\n"), 1) << M;
  EXPECT_NE(Got[1].find("ID= second\r\n"), String::npos);
  EXPECT_FALSE(FileExists(H->LogFilePath()));
  // A freed client is no longer the logger's.
  delete Client;
  EXPECT_EQ(H->GetMailSlot(), nullptr);
  // With neither file nor slot left there is nowhere to write, and that does not count as a
  // failure.
  H->Log_("third");
  EXPECT_TRUE(Dialogs.empty());
}

TEST_F(CrvLogger, FailuresOfTheLoggerAreShown) {
  // The logger does not create missing folders for the log, so this path makes the save fail.
  H->SetLogFileName(T / "no/such/folder/log.txt");
  H->Log_("lost?");
  ASSERT_EQ(Dialogs.size(), 1u);
  EXPECT_EQ(Dialogs[0].rfind("An error occured while saving the log\r\n\r\n", 0), 0u) << Dialogs[0];
  // A slot nobody serves took nothing: that is a failure too.
  TKxcMailSlotClient Client(nullptr);
  Client.SetMailSlotName("crv-nobody-" + IntToStr(Integer(::getpid())));
  H->SetMailSlot(&Client);
  H->SetLogFileName("_errors_log.txt");
  // The log file can be written again, so the one new dialog comes from the slot. A failure there
  // must not cost the entry in the file.
  H->Log_("kept");
  ASSERT_EQ(Dialogs.size(), 2u);
  EXPECT_NE(Dialogs[1].find("took no message"), String::npos) << Dialogs[1];
  EXPECT_NE(Log().find("ID= kept"), String::npos) << "the file still gets the entry";
  // Nothing goes to a slot on another computer.
  Client.SetServerName("far-away-host");
  H->Log_("local only");
  ASSERT_EQ(Dialogs.size(), 3u);
  EXPECT_NE(Dialogs[2].find("other computers"), String::npos) << Dialogs[2];
  // The client is a local variable and is detached before the rest of the test runs without a
  // slot.
  H->SetMailSlot(nullptr);
  // Dropping the third dialog brings the list back to two, so the last check proves that the
  // suppressed failure added none.
  Dialogs.pop_back();
  // Suppressed, nothing is shown.
  H->SetOptions(TExceptionHandlerOptions{fehFileLogging, fehSupressExceptions});
  H->SetLogFileName(T / "no/such/folder/log.txt");
  H->Log_("quiet");
  EXPECT_EQ(Dialogs.size(), 2u);
}

TEST_F(CrvLogger, RaiseOperations) {
  H->Install();
  EXPECT_THROW(H->Raise_(""), EKxcHandlerException);
  EXPECT_TRUE(Dialogs.empty()) << "an empty message logs and raises without showing";
  // One "Datetime= " line stands in each entry and none in the header, so counting them counts
  // entries.
  EXPECT_EQ(CrvCount(Log(), "Datetime= "), 1);
  EXPECT_THROW(H->Raise_("no stock"), EKxcHandlerException);
  EXPECT_EQ(Dialogs, std::vector<String>{"no stock"});
  EConvertError E("bad number");
  try {
    H->Raise_(&E, "while reading");
  } catch (EKxcHandlerException& X) {
    // What the operations raise is not logged or shown again.
    Application->HandleException(nullptr);
  }
  EXPECT_EQ(Dialogs.back(), "bad number\r\n\r\nwhile reading");
  // The three entries are the empty message, "no stock" and "bad number". The HandleException call
  // in the catch block added neither a fourth entry nor a message box.
  EXPECT_EQ(CrvCount(Log(), "Datetime= "), 3);
  EXPECT_TRUE(Boxes.empty());
}

TEST_F(CrvLogger, ThroughAFormFile) {
  // The form reader creates components from their class names, so the classes have to be
  // registered before ReadForm.
  RegisterClasses({TKxcExceptionHandler::StaticClass(), TKxcMailSlotClient::StaticClass(),
                   TKxcMailSlotServer::StaticClass()});
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  F->SetName("CrvLoggerForm");
  auto* Client = new TKxcMailSlotClient(F.get());
  Client->SetName("Client1");
  Client->SetServerName("localhost");
  Client->SetMailSlotName("crv-form-client");
  auto* Server = new TKxcMailSlotServer(F.get());
  Server->SetName("Server1");
  Server->SetMailSlotName("crv-form-" + IntToStr(Integer(::getpid())));
  auto* L = new TKxcExceptionHandler(F.get());
  L->SetName("Logger1");
  // An active logger would be installed on loading. Switched off, it leaves the application's
  // exception event to the mail slot client, which the checks below depend on.
  L->SetActive(false);
  L->SetEMail("ops@example.org");
  L->SetLogFileName("shop.log");
  L->SetMailSlot(Client);
  L->SetOptions(TExceptionHandlerOptions{fehFileLogging, feScreenShots});
  const String Text = formtext::TextOf(F.get());
  auto R = formtext::ReadForm(Text);
  // Writing the loaded form must give the same text again, so a property lost or altered on the
  // way shows up as a difference.
  EXPECT_EQ(formtext::TextOf(R.get()), Text);
  auto* RL = dynamic_cast<TKxcExceptionHandler*>(R->FindComponent("Logger1"));
  ASSERT_NE(RL, nullptr);
  EXPECT_EQ(RL->GetMailSlot(), R->FindComponent("Client1"));
  EXPECT_EQ(RL->GetOptions(), (TExceptionHandlerOptions{fehFileLogging, feScreenShots}));
  EXPECT_EQ(TKxcExceptionHandler::Installed(), nullptr) << "not Active: nothing installed";
  // The loaded server opened its slot; the loaded client became the
  // application's exception handler.
  auto* RS = dynamic_cast<TKxcMailSlotServer*>(R->FindComponent("Server1"));
  ASSERT_NE(RS, nullptr);
  EXPECT_TRUE(RS->IsOpen());
  EXPECT_TRUE(Application->OnException.Assigned());
  R.reset();
  // The original form with its own client is still alive here, so the event was held by the loaded
  // client and is released together with it.
  EXPECT_FALSE(Application->OnException.Assigned());
}

}  // namespace
