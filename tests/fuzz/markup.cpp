// The markup tag language: any text parses without an error into runs whose
// texts, joined, are the text without its tags, and the label and the viewer
// lay any text out on narrow lines and come to an end.
#include <memory>

#include "FuzzSupport.h"
#include "KxMarkupCommon.h"
#include "KxMarkupLabel.h"
#include "KxMarkupViewer.h"
#include "vcl/Forms.h"

using namespace kxfuzz;
using namespace kx;

namespace {

// The text outside the tags; an unclosed tag ends the text.
String WithoutTags(const String& S) {
  String R;
  size_t I = 0;
  while (I < S.size()) {
    const size_t Lt = S.find('<', I);
    if (Lt == String::npos) return R + S.substr(I);
    R += S.substr(I, Lt - I);
    const size_t Gt = S.find('>', Lt);
    if (Gt == String::npos) return R;
    I = Gt + 1;
  }
  return R;
}

struct TMarkupHost {
  std::unique_ptr<TForm> Form{CreateNewForm<TForm>(nullptr)};
  TKxMarkupLabel* Label;
  TKxMarkupViewer* Viewer;
  TMarkupHost() {
    Form->SetBounds(0, 0, 400, 300);
    Label = new TKxMarkupLabel(Form.get());
    Label->SetParent(Form.get());
    Label->SetBounds(0, 0, 40, 200);
    Viewer = new TKxMarkupViewer(Form.get());
    Viewer->SetParent(Form.get());
    Viewer->SetBounds(50, 0, 60, 120);
    Form->Show();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  static TMarkupHost* Host = new TMarkupHost;
  const String In = Input(Data, Size);
  for (TKxMarkupDialect D : {TKxMarkupDialect::Label, TKxMarkupDialect::Viewer}) {
    TKxHTMLElementStack Runs, Tags;
    ParseMarkup(In, {"Sans", 10, TFontStyles(), clBlack}, D, Runs, Tags);
    String Joined;
    for (Integer I = 0; I < Runs.Count(); ++I) Joined += Runs.Item(I)->Text;
    ExpectSame("the runs' texts against the text without tags", WithoutTags(In), Joined);
  }
  // Both layouts end (a hang is a finding) on narrow lines, also with an
  // automatic size.
  Host->Label->SetAutoSize(Size % 2 == 1);
  Host->Label->SetBounds(0, 0, 40, 200);
  Host->Label->SetText(In);
  Host->Viewer->SetText(In);
  Host->Form->Repaint();
  Application->ProcessMessages();
  return 0;
}
