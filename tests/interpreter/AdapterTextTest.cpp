// Text beyond ASCII through the script adapters: captions, edit and memo
// text, selections and menu captions keep every character whole.
#include <gtest/gtest.h>

#include "AdapterKit.h"

namespace {
using namespace kx;
using namespace kxtest;

TEST(ScriptText, UnicodeTextStaysWhole) {
  struct TCase {
    const char* Body;
    const char* Expected;
  };
  const TCase Cases[] = {
      {"M := TMenuItem.Create(nil); M.Caption := 'Ö&ffnen 字'; Result := M.Caption; M.Free", "Ö&ffnen 字"},
      {"F := TForm.CreateNew(nil); F.Caption := 'Fenster ☃'; Result := F.Caption; F.Free", "Fenster ☃"},
      {"Mm := TMemo.Create(nil); Mm.Lines.Add('Zeile ü 😀'); Mm.Lines.Add('二'); Result := Mm.Lines[1] + Mm.Lines[0]; Mm.Free",
       "二Zeile ü 😀"},
      // Offsets inside a character select from that character's start.
      {"E := TEdit.Create(nil); E.Text := 'añb😀c'; E.SelStart := 2; E.SelLength := 2; Result := E.SelText; E.Free", "ñ"},
      {"E := TEdit.Create(nil); E.Text := 'añb😀c'; E.SelStart := 5; E.SelLength := 1; E.SelText := 'Ж'; Result := E.Text; E.Free",
       "añbЖ😀c"},
      {"E := TEdit.Create(nil); E.Text := 'añb😀c'; E.SelStart := 1; E.SelLength := 3; E.SelText := 'Ж'; Result := E.Text; E.Free",
       "aЖ😀c"},
  };
  for (const TCase& C : Cases) {
    String Got = ScriptOutcome(String("var M: TMenuItem; F: TForm; Mm: TMemo; E: TEdit; begin ") + C.Body + "; end");
    EXPECT_EQ(Got, C.Expected) << C.Body;
  }
}

}  // namespace
