// The file and folder edits asking through their button: the answer becomes
// the text of an editable edit; a read-only edit keeps its text, as the
// library's other dialog-backed edits do.
#include "KxStdControls.h"
#include "StdCtrlsTestSupport.h"
#include "vcl/Dialogs.h"

using namespace vcl;
using namespace kx;
using namespace stdtest;

namespace {

class ReviewPathEditTest : public StdFixture {
 protected:
  void TearDown() override {
    ClearDialogAnswers();
    StdFixture::TearDown();
  }
};

TEST_F(ReviewPathEditTest, TheButtonsAnswerReachesOnlyAnEditableEdit) {
  auto* File = Add<TKxFilenameEdit>(10, 10, 220, 24);
  auto* Folder = Add<TKxDirectoryEdit>(10, 50, 220, 24);
  File->SetText("/tmp/old.txt");
  Folder->SetText("/tmp");
  const struct {
    bool ReadOnly;
    const char* WantFile;
    const char* WantFolder;
  } Cases[] = {{true, "/tmp/old.txt", "/tmp"}, {false, "/tmp/neu ö.txt", "/var/tmp"}};
  for (const auto& C : Cases) {
    SCOPED_TRACE(C.ReadOnly ? "read-only" : "editable");
    File->SetReadOnly(C.ReadOnly);
    Folder->SetReadOnly(C.ReadOnly);
    Focus(File);
    QueueFileAnswer("/tmp/neu ö.txt");
    SimulateKeyPress(VK_DOWN, false, false, true);  // the click key, Alt+Down
    Pump();
    EXPECT_EQ(File->GetText(), C.WantFile);
    Focus(Folder);
    QueueInputAnswer("/var/tmp");
    SimulateKeyPress(VK_DOWN, false, false, true);
    Pump();
    EXPECT_EQ(Folder->GetText(), C.WantFolder);
    EXPECT_EQ(PendingDialogAnswers(), 0);  // both dialogs were asked
  }
}

}  // namespace
