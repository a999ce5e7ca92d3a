/*
 * Renders patterned backdrops from pixel coordinates and hands them to a paint image control as a
 * preview. Each colour channel holds an index into one shared formula table; the formula receives
 * the window, the row and the column, and the channel's offset is added to its result. List
 * clicks, bar moves and chosen presets change the same seven settings and lead to QuickBack, which
 * computes a whole new bitmap and does nothing until a draw image has been set. Presets are text
 * lines in a sorted combo box, read when the form is created and written back as a complete file
 * after each change.
 */
#include "KxPainterQBForm.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>

#include "KxBrennConst.h"
#include "KxDrawImage.h"
#include "KxDrawImage.internal.h"
#include "SysUtils.h"
#include "vcl/Dialogs.h"

namespace kx {

using namespace drawimage;

// Keep these defaults equal to what the constructor sets. By VCL convention a property at its
// default is left out of a stream, so a mismatch would come back as a different value.
VCL_CLASS_EX(TPainterQBForm, TKxForm, &DefaultFactory<TPainterQBForm>, {
  Published<TPainterQBForm>(Rec)
      .Redeclare("BorderStyle").Default(bsToolWindow)
      .Redeclare("FormStyle").Default(fsStayOnTop);
})

const char* const QBFormulaNames[QBFormulaCount] = {
    "Prod",     "Sum",      "Sub",       "Xor",      "And",         "OutAnd",    "InAnd",      "OutXor",
    "InXor",    "OutMod",   "InMod",     "ProdXor",  "SumXor",      "SubXor",    "ProdAnd",    "SumAnd",
    "SubAnd",   "Inner",    "Outer",     "OutRed",   "InRed",       "OutGreen",  "InGreen",    "Outblue",
    "InBlue",   "InModOut", "OutModIn",  "OutModIn2", "ModMod",     "ModModXor", "Mod3",       "ModModSub",
    "ModModAdd", "ModModAnd", "ModModOr", "Xor3",    "XOr3Mod",     "SubXorSum", "SubProdSum", "ProdProdSum",
    "DrawXor"};

namespace {

using Q = const TPainterQBForm&;
// Products keep the low 32 bits, as 32-bit arithmetic that wraps would: only
// the low eight bits reach the picture.
Integer Wrap32(Int64 V) { return Integer(uint32_t(uint64_t(V))); }
// The order must match QBFormulaNames, because one index serves both tables, and presets store
// that index: an entry inserted in the middle would change what saved presets draw. The arguments
// come as row, then column. The plain "% f.Factor" entries rely on Factor never being 0. Results
// may be negative or larger than a byte, since QuickBack cuts them: with y = 10, x = 5 and Factor
// = 255 the third entry gives -5, which becomes 251.
const TQBFormula Formulas[QBFormulaCount] = {
    [](Q f, Integer y, Integer x) { return Wrap32(Int64(y) * x) % f.Factor; },
    [](Q f, Integer y, Integer x) { return (y + x) % f.Factor; },
    [](Q f, Integer y, Integer x) { return (x - y) % f.Factor; },
    [](Q f, Integer y, Integer x) { return (y ^ x) % f.Factor; },
    [](Q f, Integer y, Integer x) { return (y & x) % f.Factor; },
    [](Q f, Integer, Integer x) { return x & f.Factor; },
    [](Q f, Integer y, Integer) { return y & f.Factor; },
    [](Q f, Integer, Integer x) { return x ^ f.Factor; },
    [](Q f, Integer y, Integer) { return y ^ f.Factor; },
    [](Q f, Integer, Integer x) { return x % f.Factor; },
    [](Q f, Integer y, Integer) { return y % f.Factor; },
    [](Q f, Integer y, Integer x) { return Wrap32(Int64(y) * x) ^ f.Factor; },
    [](Q f, Integer y, Integer x) { return (y + x) ^ f.Factor; },
    [](Q f, Integer y, Integer x) { return (x - y) ^ f.Factor; },
    [](Q f, Integer y, Integer x) { return Wrap32(Int64(y) * x) & f.Factor; },
    [](Q f, Integer y, Integer x) { return (y + x) & f.Factor; },
    [](Q f, Integer y, Integer x) { return (x - y) & f.Factor; },
    [](Q, Integer y, Integer) { return y; },
    [](Q, Integer, Integer x) { return x; },
    [](Q f, Integer, Integer x) { return x * f.QBDRed; },
    [](Q f, Integer y, Integer) { return y * f.QBDRed; },
    [](Q f, Integer, Integer x) { return x * f.QBDGreen; },
    [](Q f, Integer y, Integer) { return y * f.QBDGreen; },
    [](Q f, Integer, Integer x) { return x * f.QBDBlue; },
    [](Q f, Integer y, Integer) { return y * f.QBDBlue; },
    [](Q f, Integer y, Integer x) { return y % std::max<Integer>(x, f.Factor); },
    [](Q f, Integer y, Integer x) { return x % std::max<Integer>(y, f.Factor); },
    [](Q, Integer y, Integer x) { return (x % (y + 2)) % (x + y + 2); },
    [](Q f, Integer y, Integer x) { return (x % f.Factor) * (y % f.Factor); },
    [](Q f, Integer y, Integer x) { return (x % f.Factor) ^ (y % f.Factor); },
    [](Q f, Integer y, Integer x) { return (x % f.Factor) % ((y % f.Factor) + 1); },
    [](Q f, Integer y, Integer x) { return (x % f.Factor) - (y % f.Factor); },
    [](Q f, Integer y, Integer x) { return (x % f.Factor) + (y % f.Factor); },
    [](Q f, Integer y, Integer x) { return (x % f.Factor) & (y % f.Factor); },
    [](Q f, Integer y, Integer x) { return (x % f.Factor) | (y % f.Factor); },
    [](Q f, Integer y, Integer x) { return x ^ f.Factor ^ y; },
    [](Q f, Integer y, Integer x) { return (x ^ (y % f.Factor)) ^ (y % f.Factor); },
    [](Q, Integer y, Integer x) { return (x - y) ^ (x + y); },
    [](Q, Integer y, Integer x) { return Wrap32(Int64(x - y) * (x + y)); },
    [](Q, Integer y, Integer x) { return Wrap32(Int64(y) * x * (x + y)); },
    [](Q f, Integer y, Integer x) { return (x - f.Factor) ^ (y + f.Factor); }};

TScrollBar* VBar(TComponent* Owner, TWinControl* Parent, const char* Name, Integer L, Integer T, Integer Min,
                 Integer Max, Integer Pos) {
  TScrollBar* B = new TScrollBar(Owner);
  B->SetName(Name);
  B->SetParent(Parent);
  B->SetKind(sbVertical);
  B->SetBounds(L, T, 16, 170);
  // The position goes in together with its range, so the factor bar can start at 255 without first
  // being held to some other maximum. The callers attach OnChange only after this returns, so the
  // setup draws nothing.
  B->SetParams(Pos, Min, Max);
  B->SetPageSize(0);
  return B;
}

}  // namespace

// Returns the path with a closing delimiter, so a file name can be appended directly. With
// XDG_CONFIG_HOME unset, HOME=/home/u and an executable named paint, the result is
// /home/u/.config/paint/.
String QBSettingsFolder() {
  String Dir = GetEnvironmentVariable("XDG_CONFIG_HOME");
  // The XDG rules accept absolute paths only, so a relative value is treated like a missing one.
  if (Dir.empty() || Dir[0] != '/') Dir = IncludeTrailingPathDelimiter(GetEnvironmentVariable("HOME")) + ".config";
  String App = ChangeFileExt(ExtractFileName(ParamStr(0)), "");
  if (App.empty()) App = "kx-brenn";
  return IncludeTrailingPathDelimiter(IncludeTrailingPathDelimiter(Dir) + App);
}

// Builds the controls in code with the form as their owner, which frees them and which GetChildren
// uses to recognise them. The handlers capture this, so they must not outlive the form.
TPainterQBForm::TPainterQBForm(TComponent* AOwner) : TKxForm(AOwner, 0) {
  SetName("PainterQBForm");
  SetCaption("QuickBack");
  SetBorderStyle(bsToolWindow);
  SetFormStyle(fsStayOnTop);
  SetClientWidth(176);
  SetClientHeight(292);
  SetColor(clBtnFace);
  GetFont()->SetName("MS Sans Serif");
  GetFont()->SetHeight(-11);
  Bevel1 = new TBevel(this);
  Bevel1->SetName("Bevel1");
  Bevel1->SetParent(this);
  Bevel1->SetHeight(92);
  Bevel1->SetAlign(alTop);
  // Shared by the radio buttons and the circles above the bars, so both loops must keep the order
  // red, green, blue.
  const TColor RadioColors[3] = {clRed, clGreen, clBlue};
  TRadioButton** Radios[3] = {&redradio, &greenradio, &blueradio};
  const char* RadioNames[3] = {"redradio", "greenradio", "blueradio"};
  for (int I = 0; I < 3; ++I) {
    TRadioButton* R = new TRadioButton(this);
    R->SetName(RadioNames[I]);
    R->SetParent(this);
    R->SetBounds(7, 7 + 16 * I, 98, 17);
    R->SetCaption("Prod");
    R->GetFont()->SetColor(RadioColors[I]);
    *Radios[I] = R;
  }
  // Choosing a channel moves the list selection to that channel's present formula; no index
  // changes until the list itself is clicked.
  redradio->OnClick = [this](TObject*) { QBList->SetItemIndex(RedIndex); };
  greenradio->OnClick = [this](TObject*) { QBList->SetItemIndex(GreenIndex); };
  blueradio->OnClick = [this](TObject*) { QBList->SetItemIndex(BlueIndex); };
  presetspop = new TPopupMenu(this);
  presetspop->SetName("presetspop");
  const char* Captions[3] = {"&Add Backdrop", "&Delete Backdrop", "&Update Backdrop"};
  for (int I = 0; I < 3; ++I) {
    TMenuItem* M = new TMenuItem(this);
    M->SetCaption(Captions[I]);
    if (I == 0) M->OnClick = [this](TObject* S) { AddBackdrop1Click(S); };
    if (I == 1) M->OnClick = [this](TObject* S) { DeleteBackdrop1Click(S); };
    if (I == 2) M->OnClick = [this](TObject* S) { UpdateBackdrop1Click(S); };
    presetspop->Items()->Add(M);
  }
  qbpresets = new TComboBox(this);
  qbpresets->SetName("qbpresets");
  qbpresets->SetParent(this);
  qbpresets->SetBounds(7, 61, 163, 22);
  qbpresets->SetStyle(csOwnerDrawFixed);
  qbpresets->SetItemHeight(16);
  // Sorting means an added line may land anywhere, so an index taken before a change must not be
  // used after it.
  qbpresets->SetSorted(true);
  qbpresets->SetPopupMenu(presetspop);
  qbpresets->OnClick = [this](TObject* S) { qbpresetsClick(S); };
  // The box reports an item the user picks (with the mouse from its list or
  // with the keys) by OnSelect, not by OnClick.
  qbpresets->OnSelect = [this](TObject* S) { qbpresetsClick(S); };
  // Only the name is drawn: "Waves=0,1,3,10,20,30,255" shows as "Waves". A line without "=" is
  // drawn whole, because substr accepts npos as a length.
  qbpresets->OnDrawItem = [this](TWinControl*, Integer Index, TRect Rect, TOwnerDrawState) {
    const String Item = qbpresets->Items()->Get(Index);
    qbpresets->Canvas()->TextOut(Rect.Left, Rect.Top, Item.substr(0, Item.find('=')));
  };
  Panel1 = new TPanel(this);
  Panel1->SetName("Panel1");
  Panel1->SetParent(this);
  Panel1->SetAlign(alClient);
  Panel1->SetBevelOuter(bvNone);
  Panel1->SetCaption(String());
  QBList = new TListBox(this);
  QBList->SetName("QBList");
  QBList->SetParent(Panel1);
  QBList->SetWidth(79);
  QBList->SetAlign(alLeft);
  QBList->SetItemHeight(13);
  for (const char* N : QBFormulaNames) QBList->Items()->Add(N);
  QBList->OnClick = [this](TObject* S) { QBListClick(S); };
  TShape** Shapes[3] = {&Shape1, &Shape2, &Shape3};
  const Integer ShapeX[3] = {85, 104, 124};
  for (int I = 0; I < 3; ++I) {
    TShape* S = new TShape(this);
    S->SetName(("Shape" + IntToStr(I + 1)).c_str());
    S->SetParent(Panel1);
    S->SetBounds(ShapeX[I], 10, 20, 12);
    S->SetShape(stCircle);
    S->GetPen()->SetStyle(psClear);
    S->GetBrush()->SetColor(RadioColors[I]);
    *Shapes[I] = S;
  }
  trkred = VBar(this, Panel1, "trkred", 87, 26, 0, 255, 0);
  trkgreen = VBar(this, Panel1, "trkgreen", 107, 26, 0, 255, 0);
  trkblue = VBar(this, Panel1, "trkblue", 126, 26, 0, 255, 0);
  // The minimum of 16 is what keeps the divisor in the modulo formulas above 0.
  trkfactor = VBar(this, Panel1, "trkfactor", 152, 26, 16, 255, 255);
  // The four bar handlers store their value in either case, but draw only when the user moved the
  // bar. While StrToQuickBack sets the bars, FApplying holds back pictures made of half-applied
  // settings.
  trkred->OnChange = [this](TObject*) {
    QBDRed = Byte(trkred->GetPosition());
    if (!FApplying) QuickBack();
  };
  trkgreen->OnChange = [this](TObject*) {
    QBDGreen = Byte(trkgreen->GetPosition());
    if (!FApplying) QuickBack();
  };
  trkblue->OnChange = [this](TObject*) {
    QBDBlue = Byte(trkblue->GetPosition());
    if (!FApplying) QuickBack();
  };
  trkfactor->OnChange = [this](TObject*) {
    Factor = Byte(trkfactor->GetPosition());
    if (!FApplying) QuickBack();
  };
  OnCreate = [this](TObject* S) { FormCreate(S); };
  OnShow = [this](TObject* S) { FormShow(S); };
}

void TPainterQBForm::GetChildren(TGetChildProc Proc, TComponent* Root) {
  // Passes on only components that have another owner. Streaming the form's own controls would
  // store parts that the constructor makes again on loading.
  TKxForm::GetChildren([&](TComponent* C) { if (C->Owner() != this) Proc(C); }, Root);
}

void TPainterQBForm::FormCreate(TObject*) {
  Factor = 255;
  QBDRed = QBDGreen = QBDBlue = 0;
  RedIndex = GreenIndex = BlueIndex = 0;
  // The path has to be known before LoadPresets, which reads QBFile.
  QBFile = QBSettingsFolder() + "PainterQB.txt";
  LoadPresets();
}

void TPainterQBForm::LoadPresets() {
  qbpresets->Items()->Clear();
  std::ifstream In(QBFile, std::ios::binary);
  // A missing file is normal before the first save and simply leaves the list empty.
  if (!In) return;
  std::string Line;
  while (std::getline(In, Line)) {
    // SavePresets ends its lines with CR LF while getline splits at LF alone, so the CR is dropped
    // here. The lines are not checked until one is applied.
    if (!Line.empty() && Line.back() == '\r') Line.pop_back();
    if (!Line.empty()) qbpresets->Items()->Add(Line);
  }
}

// Written beside the file and put in its place once complete: a write that
// fails leaves the old file and says so.
void TPainterQBForm::SavePresets() {
  const String Dir = ExtractFilePath(QBFile);
  // The settings folder may not exist before the first save, and opening the stream does not
  // create it.
  if (!Dir.empty()) ForceDirectories(Dir);
  const String Tmp = QBFile + ".tmp";
  bool Ok;
  {
    std::ofstream Out(Tmp, std::ios::binary | std::ios::trunc);
    Ok = bool(Out);
    for (Integer I = 0; Ok && I < qbpresets->Items()->Count(); ++I) Out << qbpresets->Items()->Get(I) << "\r\n";
    // Closing flushes the buffer, so a full disk may show up only here. That is why the state is
    // tested after the close, and why the stream is closed before the rename.
    Out.close();
    Ok = Ok && !Out.fail();
  }
  if (!Ok || std::rename(Tmp.c_str(), QBFile.c_str()) != 0) {
    std::remove(Tmp.c_str());
    throw EInOutError("Cannot write " + QBFile);
  }
}

template <class F>
void TPainterQBForm::ChangePresets(F Change) {
  // Keeps a copy of the lines and the selection, runs Change on the live list and then saves. The
  // exception is passed on after the list is restored, so the caller's command ends there and the
  // user can be told.
  std::unique_ptr<TStringList> Old(new TStringList());
  Old->Assign(qbpresets->Items());
  const Integer OldIndex = qbpresets->GetItemIndex();
  Change();
  try {
    SavePresets();
  } catch (...) {
    qbpresets->Items()->Assign(Old.get());
    // Set after the lines are back, since the index refers to the restored list.
    qbpresets->SetItemIndex(OldIndex);
    throw;
  }
}

void TPainterQBForm::FormShow(TObject*) { SetLabels(); }

void TPainterQBForm::SetLabels() {
  redradio->SetCaption(QBList->Items()->Get(RedIndex));
  greenradio->SetCaption(QBList->Items()->Get(GreenIndex));
  blueradio->SetCaption(QBList->Items()->Get(BlueIndex));
}

void TPainterQBForm::QBListClick(TObject*) {
  const Integer I = QBList->GetItemIndex();
  // Rejects "no selection" (-1) too, so the channel indexes stay valid for the unchecked lookups
  // in Formulas and SetLabels.
  if (I < 0 || I >= QBFormulaCount) return;
  if (redradio->GetChecked()) RedIndex = I;
  if (greenradio->GetChecked()) GreenIndex = I;
  if (blueradio->GetChecked()) BlueIndex = I;
  SetLabels();
  QuickBack();
}

void TPainterQBForm::QuickBack() {
  if (!FDrawImage) return;
  const TQBFormula FR = Formulas[RedIndex], FG = Formulas[GreenIndex], FB = Formulas[BlueIndex];
  std::unique_ptr<TBitmap> B(new TBitmap());
  // The present picture is copied for its size alone, as every pixel is overwritten below. An
  // empty picture makes both loops run zero times.
  B->Assign(FDrawImage->Picture()->Bitmap());
  Make24(B.get());
  for (Integer Y = 0; Y < B->GetHeight(); ++Y) {
    Byte* Row = Row24(B.get(), Y);
    for (Integer X = 0; X < B->GetWidth(); ++X) {
      // Rows hold three bytes per pixel in the order blue, green, red. The sum wraps at 256:
      // formula 0 at Y = 20, X = 30 with Factor 255 gives 600 % 255 = 90, and an offset of 200
      // makes 290, stored as 34.
      Row[3 * X + 2] = Byte(FR(*this, Y, X) + QBDRed);
      Row[3 * X + 1] = Byte(FG(*this, Y, X) + QBDGreen);
      Row[3 * X] = Byte(FB(*this, Y, X) + QBDBlue);
    }
  }
  FDrawImage->Preview(B.get());
}

void TPainterQBForm::qbpresetsClick(TObject*) {
  const Integer I = qbpresets->GetItemIndex();
  if (I >= 0) StrToQuickBack(qbpresets->Items()->Get(I));
}

String TPainterQBForm::QuickBackToStr(const String& Name) const {
  // The field order must stay in step with V[0] to V[6] in StrToQuickBack, and the files already
  // saved depend on it as well.
  return Name + "=" + IntToStr(RedIndex) + "," + IntToStr(GreenIndex) + "," + IntToStr(BlueIndex) + "," +
         IntToStr(QBDRed) + "," + IntToStr(QBDGreen) + "," + IntToStr(QBDBlue) + "," + IntToStr(Factor);
}

void TPainterQBForm::StrToQuickBack(const String& Line) {
  const size_t Eq = Line.find('=');
  if (Eq == String::npos) return;
  // Every field is read and checked before anything is set, so a bad line
  // leaves the settings as they were.
  Integer V[7];
  try {
    std::unique_ptr<TStringList> Fields(new TStringList());
    Fields->SetCommaText(Line.substr(Eq + 1));
    if (Fields->Count() != 7) throw EConvertError(RsErrorInPresets);
    for (int I = 0; I < 7; ++I) V[I] = StrToInt(Fields->Get(I));
    // Only the formula indexes are refused when out of range, because they select table entries.
    // Offsets are cut to a byte (300 becomes 44) and the factor is held to its bar's range (0
    // becomes 16).
    for (int I = 0; I < 3; ++I)
      if (V[I] < 0 || V[I] >= QBFormulaCount) throw EConvertError(RsErrorInPresets);
  } catch (const Exception&) {
    ShowMessage(RsErrorInPresets);
    return;
  }
  // Setting the bars below fires their OnChange handlers; the flag lets a single QuickBack at the
  // end do the drawing.
  FApplying = true;
  try {
    RedIndex = V[0];
    GreenIndex = V[1];
    BlueIndex = V[2];
    QBDRed = Byte(V[3]);
    QBDGreen = Byte(V[4]);
    QBDBlue = Byte(V[5]);
    trkred->SetPosition(QBDRed);
    trkgreen->SetPosition(QBDGreen);
    trkblue->SetPosition(QBDBlue);
    // The factor follows its bar (16 .. 255): no formula divides by 0.
    trkfactor->SetPosition(std::clamp<Integer>(V[6], 16, 255));
    // Read back from the bar because the handler may not run when the position does not change.
    Factor = Byte(trkfactor->GetPosition());
  } catch (...) {
    // Left set, the flag would stop later bar moves from drawing.
    FApplying = false;
    throw;
  }
  FApplying = false;
  SetLabels();
  QuickBack();
}

void TPainterQBForm::AddBackdrop1Click(TObject*) {
  const String Name = InputBox(RsPainterQuickBackdrops, RsEnterName, String());
  if (Name.empty()) return;
  // The first "=" ends the name when a line is read, so "a=b" would leave "b=0" as a field that is
  // no number. A line break would split the preset in two in the file.
  if (Name.find_first_of("=\r\n") != String::npos) {
    ShowMessage(RsErrorInPresets);
    return;
  }
  ChangePresets([&] { qbpresets->Items()->Add(QuickBackToStr(Name)); });
}

void TPainterQBForm::DeleteBackdrop1Click(TObject*) {
  const Integer I = qbpresets->GetItemIndex();
  if (I < 0) return;
  // The index is captured by reference, which works because ChangePresets runs the lambda before
  // it returns.
  ChangePresets([&] { qbpresets->Items()->Delete(I); });
}

void TPainterQBForm::UpdateBackdrop1Click(TObject*) {
  const Integer I = qbpresets->GetItemIndex();
  if (I < 0) {
    ShowMessage(RsNoItemSelected);
    return;
  }
  const String Old = qbpresets->Items()->Get(I);
  // Offers the old name for editing. What gets stored under it are the window's current settings,
  // not those of the selected line.
  const String Name = InputBox(RsPainterQuickBackdrops, RsEnterName, Old.substr(0, Old.find('=')));
  if (Name.empty()) return;
  if (Name.find_first_of("=\r\n") != String::npos) {
    ShowMessage(RsErrorInPresets);
    return;
  }
  // Deleting and adding lets the sorted list place a changed name, and doing both in one change
  // means a failed save brings the old line back.
  ChangePresets([&] {
    qbpresets->Items()->Delete(I);
    qbpresets->Items()->Add(QuickBackToStr(Name));
  });
}

}  // namespace kx
