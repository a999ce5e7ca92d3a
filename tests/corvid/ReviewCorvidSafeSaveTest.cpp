// Saving the report and the HTML export over an existing file: a write that
// fails part way (the file size limit stands in for a full disk) or an
// export stopped by a handler keeps the old file; a complete one replaces
// it and keeps its permission bits.
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "../support/FormSupport.h"
#include "KxMemoryDataset.h"
#include "KxcExportComponents.h"
#include "KxcReport.h"
#include "vcl/Forms.h"

#include <gtest/gtest.h>

using namespace vcl;
using namespace kx;

namespace {

namespace fs = std::filesystem;

// The process ID in the name keeps test programs running at the same time apart. Tests within one
// process share the path, so each finds it empty only because the destructor of the one before
// removed it.
struct TSafeSaveDir {
  fs::path Path = fs::temp_directory_path() / ("crvsafesave" + std::to_string(::getpid()));
  TSafeSaveDir() { fs::create_directories(Path); }
  ~TSafeSaveDir() {
    // With an error code, remove_all reports a failure here instead of throwing out of the
    // destructor.
    std::error_code E;
    fs::remove_all(Path, E);
  }
  String File(const char* Name) const { return (Path / Name).string(); }
};

String SafeSaveRead(const String& File) {
  std::ifstream In(File, std::ios::binary);
  std::stringstream S;
  S << In.rdbuf();
  return S.str();
}

// The unnamed stream closes at the end of its statement, so the text is on file before chmod,
// which sets the bits regardless of the umask.
void SafeSaveWrite(const String& File, const String& Text, mode_t Mode) {
  std::ofstream(File, std::ios::binary) << Text;
  ASSERT_EQ(::chmod(File.c_str(), Mode), 0);
}

// The mask drops the file type and keeps the permission, set-ID and sticky bits; 0 means stat
// failed.
mode_t SafeSaveMode(const String& File) {
  struct stat St {};
  return ::stat(File.c_str(), &St) == 0 ? (St.st_mode & 07777) : 0;
}

// Runs Save with writes past Limit bytes of any file refused (EFBIG); true
// when Save raised.
bool SafeSaveUnderSizeLimit(rlim_t Limit, const std::function<void()>& Save) {
  struct rlimit Old {};
  ::getrlimit(RLIMIT_FSIZE, &Old);
  // By default SIGXFSZ ends the process; ignored, it lets the write return EFBIG, which Save can
  // report.
  auto OldSignal = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit Small = Old;
  // Only the soft limit drops. The hard limit stays, so the old value can be set again without
  // privileges.
  Small.rlim_cur = Limit;
  ::setrlimit(RLIMIT_FSIZE, &Small);
  bool Raised = false;
  try {
    Save();
  } catch (...) {
    Raised = true;
  }
  ::setrlimit(RLIMIT_FSIZE, &Old);
  // The signal comes back after the limit, so no write meets the small limit with the old action
  // in force.
  std::signal(SIGXFSZ, OldSignal);
  return Raised;
}

std::unique_ptr<TKxMemoryData> SafeSaveData(Integer N) {
  auto D = std::make_unique<TKxMemoryData>(nullptr);
  D->FieldDefs()->Add("Name", ftString, 20);
  D->Open();
  for (Integer I = 0; I < N; ++I) {
    D->Append();
    D->FieldByName("Name")->SetAsString("row" + IntToStr(I));
    D->Post();
  }
  return D;
}

const char* const SafeSaveReportText = R"(object Panel1: TPanel
  Left = 0
  Width = 600
  object TKxcReportItem
    Left = 40
    Top = 30
    Width = 420
    Height = 80
    Text = 'Dear {#Name,"Your name",Guest}.'
  end
end
)";

TEST(ReviewCorvidSafeSave, ReportFileIsReplacedOnlyByACompleteWrite) {
  TSafeSaveDir Dir;
  const String File = Dir.File("report.bin");
  SafeSaveWrite(File, "old report", 0640);
  // Declared before R, the form and the surface it owns are destroyed after the report previewed
  // on them.
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  auto* Surface = new TKxcReportScrollBox(F.get());
  Surface->SetParent(F.get());
  TKxcReport R(nullptr);
  R.GetReport()->SetText(SafeSaveReportText);
  R.PreviewTo(Surface);
  ASSERT_NE(R.ParentControl(), nullptr);

  // The old text has 10 bytes and fits under 16; the new report does not, so its write breaks off.
  EXPECT_TRUE(SafeSaveUnderSizeLimit(16, [&] { R.SaveToFile(File); }));
  EXPECT_EQ(SafeSaveRead(File), "old report");
  EXPECT_EQ(std::distance(fs::directory_iterator(Dir.Path), fs::directory_iterator()), 1) << "no temporary left";

  R.SaveToFile(File);
  EXPECT_NE(SafeSaveRead(File), "old report");
  EXPECT_EQ(SafeSaveMode(File), mode_t(0640));
  TKxcReport Back(nullptr);
  Back.LoadFromFile(File);
  EXPECT_NE(Back.GetReport()->Text().find("Dear {#Name"), String::npos);
}

TEST(ReviewCorvidSafeSave, HtmlExportKeepsTheOldFileUnlessItCompletes) {
  TSafeSaveDir Dir;
  const String File = Dir.File("out.html");
  auto D = SafeSaveData(5);
  TKxcExportHTML H(nullptr);
  H.SetDataSet(D.get());
  H.SetSaveToFileName(File);
  SafeSaveWrite(File, "old page", 0604);

  // Stopped by the record handler on the third record.
  Integer Seen = 0;
  // Five records are waiting, so the third call stops the export midway.
  H.OnExportRecord = [&](TObject*, TDataSet*, bool&) {
    if (++Seen == 3) throw Exception("stopped by the handler");
  };
  EXPECT_THROW(H.Execute(), Exception);
  EXPECT_EQ(SafeSaveRead(File), "old page");
  H.OnExportRecord = TKxExportRecordEvent();

  // The write itself fails part way.
  EXPECT_TRUE(SafeSaveUnderSizeLimit(16, [&] { H.Execute(); }));
  EXPECT_EQ(SafeSaveRead(File), "old page");
  EXPECT_EQ(std::distance(fs::directory_iterator(Dir.Path), fs::directory_iterator()), 1) << "no temporary left";

  H.Execute();
  const String New = SafeSaveRead(File);
  // SafeSaveData(5) makes row0 to row4, so the last row shows that the export reached the end.
  EXPECT_NE(New.find("<td>row4</td>"), String::npos) << New;
  EXPECT_EQ(SafeSaveMode(File), mode_t(0604));
}

}  // namespace
