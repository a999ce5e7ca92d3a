// Report boxes, the design surface and the report document.
#include "KxcReport.h"

#include <algorithm>
#include <unordered_set>

#include "IniFiles.internal.h"
#include "KxcConst.h"
#include "KxcUtils.h"
#include "vcl/ComponentWatch.h"
#include "vcl/Printers.h"

namespace kx {

// Builds report boxes from the text form of streamed components, fills parameters into their texts
// and draws them on a design surface, on a given canvas or on the printer. The document keeps the
// report as text; a build parses it, makes one box for each nameless box block and checks the
// box's text against parallel lists of parameter names, values and captions. Parameters become
// known during a build, so their values can be set only after one. Painting and printing put the
// current boxes and parent aside, build temporary boxes from the same text and restore the old
// state afterwards, also when an exception passes through.
VCL_ENUM(TKxcReportParamKind, gptUnknown, gptEdit, gptRadio, gptCheck)

// ---------------------------------------------------------------------------
// Report box
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxcReportItem, TKxExGraphicControl, &DefaultFactory<TKxcReportItem>, {
  using C = TKxcReportItem;
  PublishExGraphicControl<C>(Rec);
  // The constructor makes the box white, 50 by 50, with a font of its own.
  Published<C>(Rec).RedeclareDefaults({{"ParentFont", 0}, {"ParentColor", 0}, {"Color", 0xFFFFFF}});
  Published<C>(Rec)
      .Prop("BkColor", &C::GetBkColor, &C::SetBkColor).Default(0xFFFFFF)
      .Prop("BvColor", &C::GetBvColor, &C::SetBvColor).Default(0)
      .Prop("Transparent", &C::GetTransparent, &C::SetTransparent).Default(0)
      .Prop("Alignment", &C::GetAlignment, &C::SetAlignment).Default(1)
      .Prop("SideLeft", &C::GetSideLeft, &C::SetSideLeft).Default(1)
      .Prop("SideTop", &C::GetSideTop, &C::SetSideTop).Default(1)
      .Prop("SideRight", &C::GetSideRight, &C::SetSideRight).Default(1)
      .Prop("SideBottom", &C::GetSideBottom, &C::SetSideBottom).Default(1)
      .Prop("PenStyle", &C::GetPenStyle, &C::SetPenStyle).Default(0)
      .Prop("PenWidth", &C::GetPenWidth, &C::SetPenWidth).Default(1)
      .Prop("Text", &C::GetText, &C::SetText)
      .Prop("CompName", &C::GetCompName, &C::SetCompName)
      .Prop("FName", &C::GetFName, &C::SetFName)
      .Prop("FSize", &C::GetFSize, &C::SetFSize).NoDefault()
      .Prop("FColor", &C::GetFColor, &C::SetFColor).NoDefault()
      .Prop("FStyle", &C::GetFStyle, &C::SetFStyle).NoDefault()
      .Prop("ContainOLE", &C::GetContainOLE, &C::SetContainOLE).Default(false)
      .Prop("OLELinkToFile", &C::GetOLELinkToFile, &C::SetOLELinkToFile).Stored(&C::GetContainOLE)
      .Prop("OLESizeMode", &C::GetOLESizeMode, &C::SetOLESizeMode).Default(2).Stored(&C::GetContainOLE)
      .Prop("Fixed", &C::GetFixed, &C::SetFixed).Default(0);
})

TKxcReportItem::TKxcReportItem(TComponent* AOwner) : TKxExGraphicControl(AOwner) {
  // A sizing drag keeps the mouse when it leaves the box.
  ControlStyle.Include(csCaptureMouse);
  SetBounds(Left(), Top(), 50, 50);
  SetColor(clWhite);
  SetParentFont(false);
  FontChanged(GetFont());
}

TKxcReportItem::~TKxcReportItem() = default;

// The FName, FSize, FColor and FStyle setters write straight to the font and ask for no redraw
// themselves; that is left to this handler.
void TKxcReportItem::FontChanged(TObject* Sender) {
  TKxExGraphicControl::FontChanged(Sender);
  Invalidate();
}

String TKxcReportItem::GetFName() const { return GetFont()->GetName(); }
void TKxcReportItem::SetFName(const String& V) { GetFont()->SetName(V); }
Integer TKxcReportItem::GetFSize() const { return GetFont()->GetSize(); }
void TKxcReportItem::SetFSize(Integer V) { GetFont()->SetSize(V); }
Integer TKxcReportItem::GetFColor() const { return Integer(GetFont()->GetColor()); }
void TKxcReportItem::SetFColor(Integer V) { GetFont()->SetColor(TColor(V)); }

// Packs the style into bits, 1 for bold, 2 for italic and 4 for underline, so bold with underline
// reads as 5.
Integer TKxcReportItem::GetFStyle() const {
  const TFontStyles S = GetFont()->GetStyle();
  return (S.Contains(fsBold) ? 1 : 0) | (S.Contains(fsItalic) ? 2 : 0) | (S.Contains(fsUnderline) ? 4 : 0);
}

// Starts from the font's present style, so a style without a bit here, such as strikeout,
// survives. A V of 5 sets bold and underline and takes italic away; higher bits are ignored.
void TKxcReportItem::SetFStyle(Integer V) {
  TFontStyles S = GetFont()->GetStyle();
  auto Bit = [&](Integer Mask, TFontStyle F) {
    if (V & Mask) S.Include(F);
    else S.Exclude(F);
  };
  Bit(1, fsBold);
  Bit(2, fsItalic);
  Bit(4, fsUnderline);
  GetFont()->SetStyle(S);
}

// The colour is kept twice: PaintTo fills with FBkColor, while the control's own Color follows it
// for whatever else reads that.
void TKxcReportItem::SetBkColor(Integer V) {
  FBkColor = V;
  SetColor(TColor(V));
  Repaint();
}

void TKxcReportItem::SetBvColor(Integer V) {
  FBvColor = V;
  Repaint();
}

void TKxcReportItem::SetTransparent(Integer V) {
  FTransparent = V;
  Repaint();
}

void TKxcReportItem::SetAlignment(Word V) {
  FAlignment = V;
  Invalidate();
}

void TKxcReportItem::SetSide(Integer I, Word V) {
  FSides[I] = V;
  Invalidate();
}

void TKxcReportItem::SetPenStyle(Integer V) {
  FPenStyle = V;
  Invalidate();
}

void TKxcReportItem::SetPenWidth(Word V) {
  FPenWidth = V;
  Invalidate();
}

void TKxcReportItem::SetText(const String& V) {
  if (FText == V) return;
  FText = V;
  Invalidate();
}

void TKxcReportItem::SetFixed(Word V) {
  FFixed = V;
  Repaint();
}

void TKxcReportItem::SetSelected(bool V) {
  FSelected = V;
  Repaint();
}

// Switching off drops the picture but keeps the link's name, so switching on again loads the file
// anew.
void TKxcReportItem::SetContainOLE(bool V) {
  if (FContainOLE == V) return;
  FContainOLE = V;
  if (V && !FOLELinkToFile.empty()) LinkFile();
  if (!V) {
    FPicture.reset();
    FPictureFile.clear();
  }
  Invalidate();
}

// The link and ContainOLE may be set in either order: whichever comes second does the loading.
// Setting the same name again reads the file again, as there is no test for an unchanged value.
void TKxcReportItem::SetOLELinkToFile(const String& V) {
  FOLELinkToFile = V;
  FPicture.reset();
  FPictureFile.clear();
  if (FContainOLE && !V.empty()) LinkFile();
  Invalidate();
}

// Report text is outside input: a link may only name a bitmap file, which is
// read as a picture; nothing is ever opened or started for it. Anything
// else takes the "not found" path and the box stays without a picture.
void TKxcReportItem::LinkFile() {
  // The old picture goes first, so a link that fails cannot leave the picture of an earlier link
  // on the box.
  FPicture.reset();
  FPictureFile.clear();
  bool Loaded = false;
  if (ExtractFileExt(FOLELinkToFile) == ".bmp" && FileExists(FOLELinkToFile)) {
    // The file is read into a local bitmap that becomes FPicture after a complete load. A damaged
    // file therefore leaves the box without a picture and ends in the same message as a missing
    // one.
    auto B = std::make_unique<TBitmap>();
    try {
      B->LoadFromFile(FOLELinkToFile);
      FPicture = std::move(B);
      FPictureFile = FOLELinkToFile;
      Loaded = true;
    } catch (const Exception&) {
    }
  }
  if (!Loaded && !ComponentState().Contains(csDestroying))
    Application->MessageBox(RsOLELinkedObjectNotFound, RsErrorText, MB_ICONERROR);
}

// The handles are squares of 5 pixels: 1 to 3 along the top from left to right, 4 to 6 along the
// bottom, 7 in the middle of the left side and 8 in the middle of the right. In a box 50 wide,
// handle 2 covers x from 23 up to, but not including, 28. The drawing, the hit test and the sizing
// in MouseMove all rely on this numbering.
TRect TKxcReportItem::HandleRect(Integer I) const {
  const Integer W = Width(), H = Height();
  switch (I) {
    case 1: return TRect(0, 0, 5, 5);
    case 2: return TRect(W / 2 - 2, 0, W / 2 + 3, 5);
    case 3: return TRect(W - 5, 0, W, 5);
    case 4: return TRect(0, H - 5, 5, H);
    case 5: return TRect(W / 2 - 2, H - 5, W / 2 + 3, H);
    case 6: return TRect(W - 5, H - 5, W, H);
    case 7: return TRect(0, H / 2 - 2, 5, H / 2 + 3);
    default: return TRect(W - 5, H / 2 - 2, W, H / 2 + 3);
  }
}

void TKxcReportItem::Paint() { PaintTo(Canvas()); }

// Works in two ways. On the box's own canvas the drawing starts at 0,0 and shows the text with its
// parameter marks, for designing. On another canvas the box stands at its Left and Top and shows
// the substituted text when Analyse has set one.
void TKxcReportItem::PaintTo(TCanvas* C) {
  if (!C) return;
  const bool Own = C == Canvas();
  const Integer W = Width(), H = Height();
  const TRect Box = Own ? TRect(0, 0, W, H) : TRect(Left(), Top(), Left() + W, Top() + H);
  C->Font()->Assign(GetFont());
  TRect TextR(Box.Left + 5, Box.Top + 2, Box.Right - 5, Box.Bottom - 2);
  if (FTransparent == 0) {
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(TColor(FBkColor));
    C->FillRect(Box);
  }
  String Text = FText;
  // The dotted silver frame is a design aid that shows where a box without side lines ends. The
  // sides are drawn after it and cover it.
  if (Own) {
    C->Pen()->SetStyle(psDot);
    C->Pen()->SetColor(clSilver);
    C->Pen()->SetWidth(1);
    C->Brush()->SetStyle(bsClear);
    C->Rectangle(Box);
  } else if (FSubstituted) {
    Text = FSubstitutedText;
  }
  const Integer X = Box.Left, Y = Box.Top, P = FPenWidth;
  // The pen style can be any integer read from report text, so it is brought into the range of
  // real styles before the cast. A pen width of 0 is drawn as 1.
  C->Pen()->SetStyle(TPenStyle(std::clamp<Integer>(FPenStyle, psSolid, psInsideFrame)));
  C->Pen()->SetWidth(std::max<Integer>(1, P));
  C->Pen()->SetColor(TColor(FBvColor));
  // A wide pen paints to both sides of its line, so the left line moves inwards by half the width:
  // with a width of 4 it runs at X + 2 and its outer half stays within the box.
  if (FSides[0]) {
    C->MoveTo(X + P / 2, Y + H - 1);
    C->LineTo(X + P / 2, Y);
  }
  if (FSides[1]) {
    C->MoveTo(X + P / 2, Y + P / 2);
    C->LineTo(X + W - P, Y + P / 2);
  }
  if (FSides[2]) {
    C->MoveTo(X + W - 1, Y);
    C->LineTo(X + W - 1, Y + H - 1);
  }
  if (FSides[3]) {
    C->MoveTo(X + W - 1, Y + H - 1);
    C->LineTo(X, Y + H - 1);
  }
  // A box marked as containing a linked object draws no text, even when its picture could not be
  // loaded.
  if (!FContainOLE) {
    C->Brush()->SetStyle(FTransparent == 1 ? bsClear : bsSolid);
    C->Brush()->SetColor(TColor(FBkColor));
    C->Font()->SetColor(TColor(GetFColor()));
    // Measuring changes the rectangle it is given, so it works on copies. Text that leaves room is
    // centred vertically: 16 pixels of text in a TextR 46 high moves the top down by 15. Text
    // taller than the box starts at the top, so its first lines stay visible.
    TRect Measured = TextR;
    String Copy = Text;
    C->DC()->DrawText(Copy, Measured, DT_CALCRECT | DT_WORDBREAK);
    TextR.Top += std::max<Integer>(0, (TextR.Height() - Measured.Height()) / 2);
    // The stored alignment counts from 1 and the enumeration value is one less. A stored 0 would
    // give -1, which the clamp raises to ftaLeftJustify; too large a value ends at ftaBroadwise.
    const Integer A = std::clamp<Integer>(Integer(FAlignment) - 1, ftaLeftJustify, ftaBroadwise);
    DrawTextExtAligned(C, Text, TextR, TcrvAlignment(A), true);
  } else if (FPicture) {
    C->Draw(X, Y, FPicture.get());
  }
  // Handles come last so that they lie over the content. A fixed box shows them in the button
  // colour instead of white, as a sign that it cannot be sized.
  if (FSelected) {
    C->Pen()->SetStyle(psSolid);
    C->Pen()->SetWidth(1);
    C->Pen()->SetColor(clBlack);
    C->Brush()->SetStyle(bsSolid);
    C->Brush()->SetColor(FFixed ? clBtnFace : clWhite);
    for (Integer I = 1; I <= 8; ++I) {
      TRect R = HandleRect(I);
      if (!Own) OffsetRect(R, X, Y);
      C->Rectangle(R);
    }
  }
}

// Does two jobs. During a sizing drag it computes new bounds from the grabbed handle; otherwise it
// looks for a handle under the pointer and records it in FHandle and in the cursor, which
// MouseDown reads. A fixed box gets the default cursor, so a press on it starts no sizing.
void TKxcReportItem::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  TKxExGraphicControl::MouseMove(Shift, X, Y);
  if (FFixed) {
    SetCursor(crDefault);
    return;
  }
  // A press that lost the mouse (capture taken away, the button released
  // where the box never heard of it) sizes no more.
  if (FSizing && !Shift.Contains(ssLeft)) FSizing = false;
  if (FSizing) {
    Integer L = Left(), T = Top(), W = Width(), H = Height();
    // X is relative to the box, so moving the left edge changes both position and width and keeps
    // the right edge in place. With Left 100, Width 50 and a press at 2, a pointer at 12 gives
    // Left 110 and Width 40; the right edge stays at 150.
    auto MoveLeft = [&] { W += FPress.X - X; L += X - FPress.X; };
    auto MoveTop = [&] { H += FPress.Y - Y; T += Y - FPress.Y; };
    switch (FHandle) {
      case 1: MoveLeft(); MoveTop(); break;
      case 2: MoveTop(); break;
      // The right and bottom handles need no press position: the size follows the pointer
      // directly, with 4 pixels added because the pointer is somewhere inside the 5 pixel handle.
      case 3: W = X + 4; MoveTop(); break;
      case 4: H = Y + 4; MoveLeft(); break;
      case 5: H = Y + 4; break;
      case 6: W = X + 4; H = Y + 4; break;
      case 7: MoveLeft(); break;
      case 8: W = X + 4; break;
      default: break;
    }
    // A negative size means that the edge was dragged past the opposite one. With Left 100, Width
    // 50 and a press at 2, a pointer at 62 gives L 160 and W -10; L + W makes 150 the new left
    // edge, and the width becomes 10 below.
    L = std::min(L, L + W);
    T = std::min(T, T + H);
    if (W < 0) {
      // After a horizontal flip the pointer holds the mirrored handle: 1 and 3, 4 and 6, 7 and 8
      // change places, while 2 and 5 have no horizontal part and stay. Entry 0 stands for no
      // handle.
      static const Integer SwapX[9] = {0, 3, 2, 1, 6, 5, 4, 8, 7};
      FHandle = SwapX[FHandle];
      FPress.X = X + 4;
    }
    if (H < 0) {
      // The same for a vertical flip, where the top row 1 to 3 changes places with the bottom row
      // 4 to 6 and the side handles 7 and 8 stay.
      static const Integer SwapY[9] = {0, 4, 5, 6, 1, 2, 3, 7, 8};
      FHandle = SwapY[FHandle];
      FPress.Y = Y + 4;
    }
    SetBounds(L, T, std::abs(W), std::abs(H));
    SetCursor(crDefault);
    return;
  }
  // Indexed by handle number, so the order has to match HandleRect.
  static const TCursor Cursors[9] = {crDefault, crSizeNWSE, crSizeNS, crSizeNESW, crSizeNESW,
                                     crSizeNS,  crSizeNWSE, crSizeWE, crSizeWE};
  // Handles are there only while they are drawn, on a selected box.
  for (Integer I = 1; FSelected && I <= 8; ++I) {
    // The first hit wins, so where handles overlap in a very small box the lower number is taken.
    if (HandleRect(I).Contains(TPoint(X, Y))) {
      SetCursor(Cursors[I]);
      FHandle = I;
      return;
    }
  }
  SetCursor(crDefault);
}

// Whether a press starts sizing is read from the cursor that the last MouseMove set; code that
// changes the cursor of a box changes this test as well.
void TKxcReportItem::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (Button == mbLeft) {
    FPress = TPoint(X, Y);
    FSizing = GetCursor() != crDefault;
  }
  TKxExGraphicControl::MouseDown(Button, Shift, X, Y);
}

void TKxcReportItem::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (Button == mbLeft) FSizing = false;
  TKxExGraphicControl::MouseUp(Button, Shift, X, Y);
}

// Without this the sizing cursor would remain after the pointer left over a handle, and MouseDown
// takes such a cursor as the sign to size.
void TKxcReportItem::CMMouseLeave(TMessage& M) {
  if (!ComponentState().Contains(csDesigning)) SetCursor(crDefault);
  inherited::Dispatch(M);
}

// ---------------------------------------------------------------------------
// Design surface
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxcReportScrollBox, TScrollBox, &DefaultFactory<TKxcReportScrollBox>, (void)Rec)

TKxcReportScrollBox::TKxcReportScrollBox(TComponent* AOwner)
    : TScrollBox(AOwner), FPattern(std::make_unique<TBitmap>()) {
  // One black pixel in the corner of a white 8 by 8 tile gives, when repeated as a brush, a grid
  // of dots 8 pixels apart.
  FPattern->SetSize(8, 8);
  FPattern->Canvas()->Brush()->SetColor(clWhite);
  FPattern->Canvas()->FillRect(TRect(0, 0, 8, 8));
  FPattern->Canvas()->Pixels[7][7] = clBlack;
}

TKxcReportScrollBox::~TKxcReportScrollBox() = default;

void TKxcReportScrollBox::WMEraseBkgnd(TMessage& M) {
  // A result of 1 tells the system that the background is done, so it does not erase it again over
  // the grid.
  M.Result = 1;
  if (ComponentState().Contains(csDestroying)) return;
  TCanvas C;
  C.SetHandle(HDC(M.WParam));
  C.Brush()->SetBitmap(FPattern.get());
  C.FillRect(ClientRect());
  // The canvas only borrows the pattern and the device context. Both are taken out before it is
  // destroyed, since the pattern belongs to this control and the context to the sender of the
  // message. The event then runs after the grid is drawn.
  C.Brush()->SetBitmap(nullptr);
  C.SetHandle(0);
  if (OnEraseBackground) OnEraseBackground(this);
}

// ---------------------------------------------------------------------------
// Report document
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxcReport, TKxComponent, &DefaultFactory<TKxcReport>, {
  using C = TKxcReport;
  RegisterEventType("TKxcReportBeforePrintEvent", TKxcReportBeforePrintEvent::Signature());
  Published<C>(Rec)
      .Prop("Report", &C::GetReport, nullptr)
      .Prop("ReportText", &C::GetReportText, &C::SetReportText)
      .Stored(false)
      .Prop("BeforePrint", &C::BeforePrint);
})

TKxcReport::TKxcReport(TComponent* AOwner)
    : TKxComponent(AOwner),
      FReport(std::make_unique<TStringList>()),
      FNames(std::make_unique<TStringList>()),
      FValues(std::make_unique<TStringList>()),
      FCaptions(std::make_unique<TStringList>()) {}

TKxcReport::~TKxcReport() {
  FreeItems();
  SetParentControl(nullptr);
}

void TKxcReport::Notification(TComponent* AComponent, TOperation Operation) {
  TKxComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  // A box deleted from elsewhere, for instance by the control that owns it, leaves the list here,
  // so FreeItems does not delete it a second time.
  FItems.erase(std::remove(FItems.begin(), FItems.end(), AComponent), FItems.end());
  if (AComponent == FParent) {
    FParent = nullptr;
    FOwnerOfItems = nullptr;
  }
}

// The parent and the owner of new boxes change together. The free notification moves with them, so
// that Notification can clear both when the control is destroyed.
void TKxcReport::SetParentControl(TWinControl* P) {
  if (FParent == P) return;
  if (FParent) FParent->RemoveFreeNotification(this);
  FParent = P;
  FOwnerOfItems = P;
  if (FParent) FParent->FreeNotification(this);
}

void TKxcReport::FreeItems() {
  std::vector<TKxcReportItem*> Items;
  // The list is emptied before the first delete, so nothing that runs during a box's destruction
  // can find a half-destroyed box in FItems or change the vector being walked.
  Items.swap(FItems);
  for (TKxcReportItem* It : Items) {
    It->RemoveFreeNotification(this);
    delete It;
  }
}

void TKxcReport::ClearReport() { FreeItems(); }

// Without a parent control the owner is null and FItems alone keeps track of the box, so FreeItems
// has to delete it. The caller still has to give the box its name and parent.
TKxcReportItem* TKxcReport::NewBox() {
  auto* It = new TKxcReportItem(FOwnerOfItems);
  It->SetReport(this);
  It->FreeNotification(this);
  FItems.push_back(It);
  return It;
}

TKxcReportItem* TKxcReport::AddComponent() {
  TKxcReportItem* It = NewBox();
  SetUnicalName(It);
  if (FParent) It->SetParent(FParent);
  return It;
}

void TKxcReport::SetUnicalName(TKxcReportItem* Item) {
  // While ReadBoxes runs, its set of names is used and the search goes on from the last number
  // given. With Component1 and Component2 taken, the next box gets Component3 and the floor moves
  // to 4.
  if (FNamesInUse) {
    for (Integer N = FFreeFloor;; ++N) {
      String Name = "Component" + IntToStr(N);
      if (!FNamesInUse->count(Name)) {
        Item->SetCompName(Name);
        FNamesInUse->insert(std::move(Name));
        FFreeFloor = N + 1;
        return;
      }
    }
  }
  std::vector<const TKxcReportItem*> Boxes;
  // The owner is searched rather than FItems, because it may also own boxes that this report did
  // not create.
  if (FOwnerOfItems) {
    for (Integer I = 0; I < FOwnerOfItems->ComponentCount(); ++I)
      if (auto* B = dynamic_cast<TKxcReportItem*>(FOwnerOfItems->Components(I))) Boxes.push_back(B);
  } else {
    Boxes.assign(FItems.begin(), FItems.end());
  }
  // The names in use are gathered once: a report of many boxes builds in
  // time proportional to its size, not to its cube.
  std::unordered_set<String> Taken;
  for (const TKxcReportItem* B : Boxes)
    if (B != Item) Taken.insert(B->GetCompName());
  // Outside a build the count starts at 1, so gaps are filled: with Component1 and Component3 in
  // use the name is Component2.
  for (Integer N = 1;; ++N) {
    String Name = "Component" + IntToStr(N);
    if (!Taken.count(Name)) {
      Item->SetCompName(Name);
      return;
    }
  }
}

// Sets values for names that a build has already registered; an unknown name is refused with false
// and not added. The position in FNames is also the position in FValues.
bool TKxcReport::SetParam(const String& Name, const String& Value) {
  const Integer I = FNames->IndexOf(Name);
  if (I < 0) return false;
  FValues->Put(I, Value);
  return true;
}

// For an unknown name Value keeps what the caller had in it.
bool TKxcReport::GetParam(const String& Name, String& Value) const {
  const Integer I = FNames->IndexOf(Name);
  if (I < 0) return false;
  Value = FValues->Strings(I);
  return true;
}

// Streams the parent with its contents to binary, turns that into text and makes it the new report
// text. Each stream is rewound before it is read, since writing leaves its position at the end.
void TKxcReport::Save() {
  if (!FParent) throw Exception("The report has no parent control to save");
  TMemoryStream Bin, Text;
  Bin.WriteComponent(FParent);
  Bin.SetPosition(0);
  ObjectBinaryToText(&Bin, &Text);
  Text.SetPosition(0);
  FReport->LoadFromStream(&Text);
}

void TKxcReport::SaveToFile(const String& FileName) {
  if (!FParent) throw Exception("The report has no parent control to save");
  // Written whole into memory first; the file is replaced only then, so a
  // failure keeps the old one.
  TMemoryStream M;
  M.WriteComponent(FParent);
  // The length is passed along because the binary form can hold zero bytes, which would cut a
  // plain C string short.
  const String Data(static_cast<const char*>(M.Memory()), size_t(M.Size()));
  if (int Err = vcl::detail::WriteFileAtomically(FileName, Data, 0666))
    throw EFCreateError(Format("Cannot write \"%s\": %s", {FileName, SysErrorMessage(Err)}));
}

// Expects the binary form that SaveToFile writes. The report text is replaced after the conversion
// has succeeded, so a file that cannot be opened or converted leaves the old text. No boxes are
// built here.
void TKxcReport::LoadFromFile(const String& FileName) {
  TFileStream F(FileName, fmOpenRead);
  TMemoryStream Text;
  ObjectBinaryToText(&F, &Text);
  Text.SetPosition(0);
  FReport->LoadFromStream(&Text);
}

// Parameters: "{#...}" edit, "<#...>" radio, "[#...]" check; the first
// closing bracket of any kind ends one. Every occurrence of a parameter
// known when it is met is replaced by its value (an edit parameter is known
// by the first item of its comma list, or by the box's CompName when its
// text is empty).
void TKxcReport::Analyse(TKxcReportItem* Item) {
  const String& Text = Item->GetText();
  String Out;
  // Copied marks how far the text has gone into Out, Pos where the search continues. For "Sum:
  // {#total,Total,0} net" with total known as 12, Out takes "Sum: ", then "12", Copied moves
  // behind the bracket and the rest " net" follows at the end, giving "Sum: 12 net".
  size_t Copied = 0, Pos = 0;
  bool Substituted = false;
  for (;;) {
    const size_t Hash = Text.find('#', Pos);
    if (Hash == String::npos || Hash == 0) break;
    const char Open = Text[Hash - 1];
    TKxcReportParamKind Kind = Open == '{' ? gptEdit : Open == '<' ? gptRadio : Open == '[' ? gptCheck : gptUnknown;
    if (Kind == gptUnknown) break;
    const size_t Close = Text.find_first_of("}>]", Hash + 1);
    if (Close == String::npos) break;
    const String Param = Text.substr(Hash + 1, Close - Hash - 1);
    String Name = Param, Caption, Value;
    if (Kind == gptEdit) {
      if (Param.empty()) {
        Name = Item->GetCompName();
      } else {
        // An edit parameter lists its name, caption and starting value, and parts left out stay
        // empty. Radio and check parameters use the whole text between mark and bracket as their
        // name.
        TStringList L;
        L.SetCommaText(Param);
        Name = L.Count() > 0 ? L.Strings(0) : String();
        if (L.Count() > 1) Caption = L.Strings(1);
        if (L.Count() > 2) Value = L.Strings(2);
      }
    }
    FKinds.push_back(Kind);
    const Integer Known = FNames->IndexOf(Name);
    if (Known >= 0) {
      Out += Text.substr(Copied, Hash - 1 - Copied);
      Out += FValues->Strings(Known);
      Copied = Close + 1;
      Substituted = true;
    } else {
      // The first time a name is met it is registered and its mark stays in the text; Copied is
      // not moved, so a later substitution copies the mark through. The three lists must grow
      // together, as one index serves them all.
      FNames->Add(Name);
      FCaptions->Add(Caption);
      FValues->Add(Value);
    }
    // The search continues in the original text, so a value that itself looks like a parameter is
    // not expanded.
    Pos = Close + 1;
  }
  // The result is kept beside the text, not in its place: the marks survive, and the next build
  // can fill in other values.
  if (Substituted) {
    Out += Text.substr(Copied);
    Item->SetSubstitutedText(Out);
  } else {
    Item->ClearSubstitutedText();
  }
}

namespace {

// Skips one property value of the text form.
void ReportSkipValue(TParser& P) {
  // Starts on the first token of the value and stops on the token after it. Nested brackets of the
  // same kind are counted: in "(1 (2) 3)" the first ")" closes the inner list and the second ends
  // the value. The end of the input ends the search too.
  const Char T = P.Token();
  auto SkipTo = [&](Char Closing) {
    Integer Depth = 0;
    for (;;) {
      const Char K = P.NextToken();
      if (K == toEOF) return;
      if (K == T) ++Depth;
      if (K == Closing) {
        if (Depth == 0) break;
        --Depth;
      }
    }
    P.NextToken();
  };
  if (T == '[') SkipTo(']');
  else if (T == '(') SkipTo(')');
  else if (T == '<') SkipTo('>');
  else if (T == '{') {
    // The parser's own hex reader moves it past the digits; the bytes go into a stream that is
    // thrown away.
    TMemoryStream Bytes;
    P.HexToBinary(&Bytes);
    P.NextToken();
  } else if (T == toString || T == toWString) {
    while (P.NextToken() == '+') P.NextToken();
  } else {
    P.NextToken();
  }
}

// Long strings are stored in the text form as pieces joined by "+", so 'ab' + 'cd' reads as abcd.
// A missing piece is an error, which ends the reading of this box.
String ReportReadString(TParser& P) {
  String S;
  for (;;) {
    if (P.Token() != toString && P.Token() != toWString) P.Error("String expected");
    S += P.TokenString();
    if (P.NextToken() != '+') break;
    P.NextToken();
  }
  return S;
}

// A number outside the property's range is an error, never a wrapped value.
Integer ReportReadInt(TParser& P, Int64 Min = INT32_MIN, Int64 Max = INT32_MAX) {
  if (P.Token() != toInteger) P.Error("Integer expected");
  const Int64 V = P.TokenInt();
  if (V < Min || V > Max) P.Error("Number out of range: " + IntToStr(V));
  P.NextToken();
  return Integer(V);
}

// The limits keep the cast from wrapping: 65536 is reported as out of range instead of becoming 0.
Word ReportReadWord(TParser& P) { return Word(ReportReadInt(P, 0, UINT16_MAX)); }

// Skips the rest of an object block (the current token is after its class).
void ReportSkipBlock(TParser& P) {
  // Nested blocks raise the depth and their "end" lowers it; the "end" met at depth 0 belongs to
  // the block itself and is consumed with it.
  Integer Depth = 0;
  while (P.Token() != toEOF) {
    if (P.Token() == toSymbol && (P.TokenSymbolIs("object") || P.TokenSymbolIs("inherited") || P.TokenSymbolIs("inline"))) ++Depth;
    else if (P.Token() == toSymbol && P.TokenSymbolIs("end")) {
      if (Depth == 0) {
        P.NextToken();
        return;
      }
      --Depth;
    }
    P.NextToken();
  }
}

// Starts on the token after the class name and leaves the parser behind the closing "end". Objects
// inside the box and properties that are not listed are skipped, so text with further properties
// still loads. An error from one of the readers passes to ReadBoxes.
void ReportReadBox(TParser& P, TKxcReportItem* It) {
  while (P.Token() != toEOF && !(P.Token() == toSymbol && P.TokenSymbolIs("end"))) {
    if (P.Token() == toSymbol && P.TokenSymbolIs("object")) {
      P.NextToken();
      ReportSkipBlock(P);
      continue;
    }
    const String Name = P.TokenComponentIdent();
    P.NextToken();
    P.CheckToken('=');
    P.NextToken();
    auto Is = [&](const char* N) { return SameText(Name, N); };
    if (Is("Text")) It->SetText(ReportReadString(P));
    else if (Is("CompName")) It->SetCompName(ReportReadString(P));
    else if (Is("FName")) It->SetFName(ReportReadString(P));
    else if (Is("OLELinkToFile")) {
      // Linked when the box is complete, so a refused link reports once.
      const String Link = ReportReadString(P);
      // With ContainOLE off, setting the link only stores its name. ContainOLE in the text is
      // skipped as an unlisted property; ReadBoxes derives it from the link once the box is read.
      It->SetContainOLE(false);
      It->SetOLELinkToFile(Link);
    }
    else if (Is("Left")) It->SetLeft(ReportReadInt(P));
    else if (Is("Top")) It->SetTop(ReportReadInt(P));
    else if (Is("Width")) It->SetWidth(ReportReadInt(P));
    else if (Is("Height")) It->SetHeight(ReportReadInt(P));
    else if (Is("BkColor")) It->SetBkColor(ReportReadInt(P));
    else if (Is("BvColor")) It->SetBvColor(ReportReadInt(P));
    else if (Is("Transparent")) It->SetTransparent(ReportReadInt(P));
    else if (Is("Alignment")) It->SetAlignment(ReportReadWord(P));
    else if (Is("SideLeft")) It->SetSideLeft(ReportReadWord(P));
    else if (Is("SideTop")) It->SetSideTop(ReportReadWord(P));
    else if (Is("SideRight")) It->SetSideRight(ReportReadWord(P));
    else if (Is("SideBottom")) It->SetSideBottom(ReportReadWord(P));
    else if (Is("PenStyle")) It->SetPenStyle(ReportReadInt(P));
    else if (Is("PenWidth")) It->SetPenWidth(ReportReadWord(P));
    else if (Is("FSize")) It->SetFSize(ReportReadInt(P));
    else if (Is("FColor")) It->SetFColor(ReportReadInt(P));
    else if (Is("FStyle")) It->SetFStyle(ReportReadInt(P));
    else if (Is("OLESizeMode")) It->SetOLESizeMode(ReportReadWord(P));
    else if (Is("Fixed")) It->SetFixed(ReportReadWord(P));
    else ReportSkipValue(P);
  }
  if (P.Token() != toEOF) P.NextToken();
}

}  // namespace

void TKxcReport::ReadBoxes() {
  const String Text = FReport->Text();
  TStringStream S(Text);
  std::unique_ptr<TParser> P;
  // The parser reads from the stream as soon as it is created, so bad text can raise here already;
  // the report then stays without boxes after one message.
  try {
    P = std::make_unique<TParser>(&S);
  } catch (const Exception&) {
    Application->MessageBox(RsErrorReadingComponent, RsErrorText, MB_ICONERROR);
    return;
  }
  // The names in use, gathered once for the whole text.
  std::unordered_set<String> InUse;
  if (FOwnerOfItems) {
    for (Integer I = 0; I < FOwnerOfItems->ComponentCount(); ++I)
      if (auto* B = dynamic_cast<TKxcReportItem*>(FOwnerOfItems->Components(I))) InUse.insert(B->GetCompName());
  } else {
    for (const TKxcReportItem* B : FItems) InUse.insert(B->GetCompName());
  }
  // The set of names is a local variable, so the pointer to it must be cleared however this method
  // is left. Otherwise a later AddComponent would look into a set that no longer exists.
  struct TNaming {
    TKxcReport& R;
    ~TNaming() {
      R.FNamesInUse = nullptr;
      R.FFreeFloor = 1;
    }
  } Naming{*this};
  FNamesInUse = &InUse;
  FFreeFloor = 1;
  while (P->Token() != toEOF) {
    try {
      // The walk goes token by token and does not skip the surrounding objects, so boxes are found
      // at whatever depth they stand inside the saved parent.
      if (!(P->Token() == toSymbol && P->TokenSymbolIs("object"))) {
        P->NextToken();
        continue;
      }
      P->NextToken();
      if (P->Token() != toSymbol) continue;
      const String First = P->TokenString();
      P->NextToken();
      // Only nameless box blocks are boxes.
      if (P->Token() == ':' || !SameText(First, "TKxcReportItem")) continue;
      // The box enters FItems before its properties are read, so FreeItems also frees a box whose
      // reading broke off.
      TKxcReportItem* It = NewBox();
      if (FParent) It->SetParent(FParent);
      ReportReadBox(*P, It);
      It->SetContainOLE(!It->GetOLELinkToFile().empty());
      // The name has to be settled before Analyse, which uses it for an edit parameter with empty
      // text. Names read from the text join the set so that later generated ones avoid them.
      if (It->GetCompName().empty()) SetUnicalName(It);
      else InUse.insert(It->GetCompName());
      Analyse(It);
    } catch (const Exception&) {
      Application->MessageBox(RsErrorReadingComponent, RsErrorText, MB_ICONERROR);
      // After a bad block the walk tries to continue with the next token, so later boxes can still
      // load. When even that token cannot be read, the loop ends, since it could make no progress.
      try {
        P->NextToken();
      } catch (const Exception&) {
        break;
      }
    }
  }
}

void TKxcReport::CreateReport(TWinControl* Parent, bool ClearOwnerItems) {
  SetParentControl(Parent);
  if (ClearOwnerItems && FOwnerOfItems) {
    FreeItems();
    // Also removes boxes that the parent owns but this report does not list. The loop runs
    // backwards because each delete takes an entry out of the owner's list and moves the later
    // ones down.
    for (Integer I = FOwnerOfItems->ComponentCount() - 1; I >= 0; --I)
      if (auto* B = dynamic_cast<TKxcReportItem*>(FOwnerOfItems->Components(I))) delete B;
  } else {
    FreeItems();
  }
  ReadBoxes();
}

// Forgets the parameters before building, so values given through SetParam are lost and the
// starting values in the text apply again. CreateReport alone keeps them.
void TKxcReport::PreviewTo(TWinControl* Control) {
  FNames->Clear();
  FValues->Clear();
  FCaptions->Clear();
  FKinds.clear();
  FreeItems();
  CreateReport(Control, true);
}


void TKxcReport::PaintTo(TCanvas* Canvas) {
  // Boxes built for one paint are freed after it; the boxes of a preview
  // stay as they are.
  std::vector<TKxcReportItem*> Saved;
  Saved.swap(FItems);
  TWinControl* SavedParent = FParent;
  // With parent and owner cleared, the temporary boxes belong to nobody but FItems. The
  // notification is withdrawn to match and comes back with SetParentControl at the end.
  if (FParent) FParent->RemoveFreeNotification(this);
  FParent = nullptr;
  FOwnerOfItems = nullptr;
  try {
    ReadBoxes();
    // Boxes are painted in the order of the text, so a later one covers an earlier one where they
    // overlap.
    for (TKxcReportItem* It : FItems) It->PaintTo(Canvas);
  } catch (...) {
    FreeItems();
    FItems.swap(Saved);
    SetParentControl(SavedParent);
    throw;
  }
  FreeItems();
  FItems.swap(Saved);
  SetParentControl(SavedParent);
}

void TKxcReport::Print() {
  if (BeforePrint) {
    // The handler may free the report.
    const TComponentWatch Watch(this);
    BeforePrint(this);
    if (Watch.Gone()) return;
  }
  std::vector<TKxcReportItem*> Saved;
  Saved.swap(FItems);
  TWinControl* SavedParent = FParent;
  if (FParent) FParent->RemoveFreeNotification(this);
  FParent = nullptr;
  FOwnerOfItems = nullptr;
  std::unique_ptr<TForm> Form(CreateNewForm<TForm>(nullptr));
  // The order matters: the temporary boxes go before the form that owns them, and the report lets
  // go of the form before it is destroyed. FItems is empty by then, so the swap brings back
  // exactly the saved boxes.
  auto Restore = [&] {
    FreeItems();
    SetParentControl(nullptr);
    Form.reset();
    FItems.swap(Saved);
    SetParentControl(SavedParent);
  };
  try {
    Form->SetWindowState(wsMaximized);
    CreateReport(Form.get(), true);
    // A report without boxes starts no print job.
    if (!FItems.empty()) {
      TPrinter* Pr = Printer();
      Pr->BeginDoc();
      try {
        // The same 21 centimetres are measured in pixels on the screen and on the printer, and
        // their ratio scales the boxes. If that length is 800 pixels on the screen and 4800 on the
        // printer, a box at Left 100 is printed at 600.
        const HDC Screen = GetDC(0);
        const Integer SX = CentimetersToPixels(Screen, 21, true), SY = CentimetersToPixels(Screen, 21, false);
        ReleaseDC(0, Screen);
        TCanvas* C = Pr->Canvas();
        const Integer PX = CentimetersToPixels(C->GetHandle(), 21, true);
        const Integer PY = CentimetersToPixels(C->GetHandle(), 21, false);
        for (TKxcReportItem* It : FItems) {
          It->SetBounds(MulDiv(It->Left(), PX, SX), MulDiv(It->Top(), PY, SY), MulDiv(It->Width(), PX, SX),
                        MulDiv(It->Height(), PY, SY));
          // One width serves all four sides, so it is scaled by the vertical ratio alone.
          It->SetPenWidth(Word(MulDiv(It->GetPenWidth(), PY, SY)));
        }
        for (TKxcReportItem* It : FItems) It->PaintTo(C);
      } catch (...) {
        // A failure while drawing cancels the print job, then goes on to the outer handler, which
        // restores the boxes before the caller sees the exception.
        Pr->Abort();
        throw;
      }
      Pr->EndDoc();
      Application->ProcessMessages();
    }
  } catch (...) {
    Restore();
    throw;
  }
  Restore();
}

// Runs a build without parent or owner after the properties have been read, so that SetParam and
// GetParam know the names in the text before the first preview or print.
void TKxcReport::Loaded() {
  TKxComponent::Loaded();
  if (FReport->Count() == 0) return;
  // Registers the parameters; the boxes themselves are not kept.
  ReadBoxes();
  FreeItems();
}

// ---------------------------------------------------------------------------
// Parameter editor
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxcReportParamsEditor, TComponent, &DefaultFactory<TKxcReportParamsEditor>, {
  using C = TKxcReportParamsEditor;
  Published<C>(Rec).Prop("Report", &C::GetReport, &C::SetReport);
})

void TKxcReportParamsEditor::SetReport(TKxcReport* V) {
  // The editor only refers to the report and does not own it. The notification moves from the old
  // report to the new one, so that Notification can clear the pointer when the report is destroyed
  // first.
  if (FReport == V) return;
  if (FReport) FReport->RemoveFreeNotification(this);
  FReport = V;
  if (FReport) FReport->FreeNotification(this);
}

void TKxcReportParamsEditor::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation == opRemove && AComponent == FReport) FReport = nullptr;
}

void TKxcReportParamsEditor::Edit() {}

}  // namespace kx
