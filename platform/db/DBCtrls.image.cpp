// Data-aware image.
#include "db/DBCtrls.internal.h"

#include "vcl/ComponentWatch.h"
#include "vcl/Forms.h"

namespace vcl {

using namespace dbctrls;

// Shows the picture held in a dataset field and lets the user copy, cut and paste it. When the
// data link reports a change, DataChange drops the old picture and, with FAutoDisplay on, loads
// the new one; otherwise Return or a double click loads it. Cut and paste alter FPicture, whose
// OnChange leads to PictureChanged and so to the link, and UpdateData writes the picture to the
// field. FPictureLoading tells loads from user edits, and FPictureLoaded tells whether FPicture
// stands for the current record.
VCL_CLASS_EX(TDBImage, TCustomControl, &DefaultFactory<TDBImage>, {
  Published<TDBImage>(Rec)
      .Redeclare("ParentColor").Default(false)
      .Redeclare("TabStop").Default(true)
      .Prop("AutoDisplay", &TDBImage::GetAutoDisplay, &TDBImage::SetAutoDisplay).Default(true)
      .Prop("BorderStyle", &TDBImage::GetBorderStyle, &TDBImage::SetBorderStyle).Default(bsSingle)
      .Prop("Center", &TDBImage::GetCenter, &TDBImage::SetCenter).Default(true)
      .Prop("DataField", &TDBImage::GetDataField, &TDBImage::SetDataField)
      .Prop("DataSource", &TDBImage::GetDataSource, &TDBImage::SetDataSource)
      .Prop("QuickDraw", &TDBImage::GetQuickDraw, &TDBImage::SetQuickDraw).Default(true)
      .Prop("ReadOnly", &TDBImage::GetReadOnly, &TDBImage::SetReadOnly).Default(false)
      .Prop("Stretch", &TDBImage::GetStretch, &TDBImage::SetStretch).Default(false);
})

TDBImage::TDBImage(TComponent* AOwner)
    : TFieldControl(AOwner), FPicture(std::make_unique<TPicture>()) {
  ControlStyle = TControlStyle{csOpaque, csReplicatable, csClickEvents, csDoubleClicks, csCaptureMouse};
  SetBounds(0, 0, 105, 105);
  FTabStop = true;
  FColor = clWindow;
  FParentColor = false;
  FPicture->OnChange = TNotifyEvent::Bind<&TDBImage::PictureChanged>(this);
  FDataLink->OnDataChange = TNotifyEvent::Bind<&TDBImage::DataChange>(this);
  FDataLink->OnUpdateData = TNotifyEvent::Bind<&TDBImage::UpdateData>(this);
}


void TDBImage::SetAutoDisplay(bool Value) {
  if (FAutoDisplay == Value) return;
  FAutoDisplay = Value;
  // Switching on loads a picture that is still pending; switching off leaves a loaded one on show.
  if (Value && !FPictureLoaded) {
    try {
      LoadPicture();
    } catch (EInvalidGraphic& E) {
      FLoadError = E.Message();
    }
  }
}

void TDBImage::SetStretch(bool Value) {
  if (FStretch == Value) return;
  FStretch = Value;
  Invalidate();
}

void TDBImage::SetCenter(bool Value) {
  if (FCenter == Value) return;
  FCenter = Value;
  Invalidate();
}

void TDBImage::SetQuickDraw(bool Value) { FQuickDraw = Value; }

void TDBImage::SetBorderStyle(TBorderStyle Value) {
  if (FBorderStyle == Value) return;
  FBorderStyle = Value;
  Invalidate();
}

// Call this only with FPictureLoading set, or changing FPicture would count as a user edit. A null
// field is no failure: it gives an empty picture that LoadPicture then marks as loaded.
void TDBImage::LoadFromField() {
  TField* F = FDataLink->Field();
  if (!F || F->IsNull()) {
    FPicture->SetGraphic(nullptr);
    return;
  }
  if (Is<TGraphicField>(F)) {
    FPicture->Assign(F);
    return;
  }
  auto* Blob = dynamic_cast<TBlobField*>(F);
  if (!Blob) throw EInvalidGraphic("Field '" + F->DisplayName() + "' holds no picture");
  TMemoryStream M;
  Blob->SaveToStream(&M);
  // Writing left the position at the end, so rewind before the bitmap reads.
  M.SetPosition(0);
  FPicture->Bitmap()->LoadFromStream(&M);
}

void TDBImage::LoadPicture() {
  // Besides saving a repeated load, this keeps Return or a double click from replacing a pasted
  // picture with the field's content, as PictureChanged sets the flag too.
  if (FPictureLoaded) return;
  FLoadError.clear();
  FPictureLoading = true;
  // Done lives outside the try block, so its destructor runs after the catch handler.
  // FPictureLoading is therefore still true while the handler clears the picture, and is reset on
  // success and on rethrow alike.
  struct TDone {
    bool& F;
    ~TDone() { F = false; }
  } Done{FPictureLoading};
  try {
    LoadFromField();
  } catch (...) {
    // What was shown belongs to another record: a bad blob shows nothing.
    FPicture->SetGraphic(nullptr);
    Invalidate();
    throw;
  }
  // Not reached after a failure, so a later Return or double click tries again.
  FPictureLoaded = true;
  Invalidate();
}

void TDBImage::DataChange(TObject*) {
  FPictureLoading = true;
  FPicture->SetGraphic(nullptr);
  FPictureLoading = false;
  // Must be false before LoadPicture, which otherwise returns at once and leaves the new record
  // without its picture.
  FPictureLoaded = false;
  FLoadError.clear();
  if (FAutoDisplay) {
    // A record with a damaged picture must not stop the dataset moving: the
    // control shows what went wrong instead of the picture.
    try {
      LoadPicture();
    } catch (EInvalidGraphic& E) {
      FLoadError = E.Message();
    }
  }
  Invalidate();
}

void TDBImage::UpdateData(TObject*) {
  TField* F = FDataLink->Field();
  TGraphic* G = FPicture->GetGraphic();
  // An empty picture is stored as a cleared field, not as a stream of no bytes.
  if (!G || G->Empty()) {
    F->Clear();
    return;
  }
  if (Is<TGraphicField>(F)) {
    F->Assign(FPicture.get());
    return;
  }
  auto* Blob = dynamic_cast<TBlobField*>(F);
  if (!Blob) throw EInvalidGraphic("Field '" + F->DisplayName() + "' cannot hold a picture");
  TMemoryStream M;
  G->SaveToStream(&M);
  M.SetPosition(0);
  Blob->LoadFromStream(&M);
}

void TDBImage::PictureChanged(TObject*) {
  // Loads and record changes also alter FPicture; without this test, merely moving through records
  // would mark them modified.
  if (FPictureLoading) return;
  FDataLink->Modified();
  FPictureLoaded = true;
  FLoadError.clear();
  Invalidate();
}

void TDBImage::CopyToClipboard() {
  TGraphic* G = FPicture->GetGraphic();
  if (!G || G->Empty()) return;
  TBitmap B;
  if (auto* Src = dynamic_cast<TBitmap*>(G)) {
    B.Assign(Src);
  } else {
    // The clipboard gets a bitmap, so any other kind of graphic is first drawn onto one of its own
    // size.
    B.SetSize(G->Width(), G->Height());
    B.Canvas()->Draw(0, 0, G);
  }
  TMemoryStream M;
  B.SaveToStream(&M);
  std::string Bytes(size_t(M.Size()), '\0');
  M.SetPosition(0);
  M.ReadBuffer(Bytes.data(), Integer(Bytes.size()));
  // The bytes are ready before the clipboard is opened, so an exception while streaming cannot
  // leave it open.
  if (!OpenClipboard(HandleAllocated() ? WindowHandle() : 0)) return;
  EmptyClipboard();
  SetClipboardData(CF_BITMAP, Bytes);
  CloseClipboard();
}

void TDBImage::CutToClipboard() {
  TGraphic* G = FPicture->GetGraphic();
  // Edit comes before the copy, so a refused edit leaves both the clipboard and the picture as
  // they were.
  if (!G || G->Empty() || !FDataLink->Edit()) return;
  CopyToClipboard();
  FPicture->SetGraphic(nullptr);
}

void TDBImage::PasteFromClipboard() {
  // The format is tested first, so a paste with no bitmap available does not put the dataset into
  // edit mode.
  if (!IsClipboardFormatAvailable(CF_BITMAP) || !FDataLink->Edit()) return;
  std::string Bytes;
  if (!GetClipboardData(CF_BITMAP, Bytes)) return;
  TMemoryStream M;
  M.WriteBuffer(Bytes.data(), Integer(Bytes.size()));
  M.SetPosition(0);
  TBitmap B;
  // Decoding into a local bitmap means that data which fails to load throws before FPicture is
  // touched.
  B.LoadFromStream(&M);
  FPicture->Assign(&B);
}

TRect TDBImage::DestRect() {
  TRect C = GetClientRect();
  if (FBorderStyle == bsSingle) InflateRect(C, -2, -2);
  TGraphic* G = FPicture->GetGraphic();
  if (!G || G->Empty()) return C;
  if (FStretch) return C;
  Integer W = G->Width(), H = G->Height();
  Integer X = C.Left, Y = C.Top;
  if (FCenter) {
    // With a 105 by 105 client and a border, C runs from 2 to 103, 101 wide. A picture 51 wide
    // starts at 2 + 50 / 2 = 27; one 201 wide starts at 2 - 50 = -48, and the clipping in Paint
    // trims both sides.
    X += (C.Width() - W) / 2;
    Y += (C.Height() - H) / 2;
  }
  return TRect(X, Y, X + W, Y + H);
}

void TDBImage::Paint() {
  TCanvas* C = Canvas();
  TRect R = GetClientRect();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(GetColor());
  C->FillRect(R);
  if (FBorderStyle == bsSingle) {
    SunkenFrame(C, R);
  }
  TField* F = FDataLink->Field();
  bool Copy = ControlState.Contains(csPaintCopy);
  // A copy inside a grid shows the picture of the row being drawn.
  std::unique_ptr<TPicture> RowPicture;
  TPicture* P = FPicture.get();
  if (Copy && F && FAutoDisplay) {
    RowPicture = std::make_unique<TPicture>();
    try {
      // A null or non-graphic field leaves RowPicture empty, so the label is drawn instead.
      if (Is<TGraphicField>(F) && !F->IsNull()) RowPicture->Assign(F);
    } catch (EInvalidGraphic&) {
      RowPicture->SetGraphic(nullptr);
    }
    P = RowPicture.get();
  }
  TGraphic* G = P->GetGraphic();
  TRect Inner = GetClientRect();
  if (FBorderStyle == bsSingle) InflateRect(Inner, -2, -2);
  C->IntersectClipRect(Inner);
  // FPictureLoaded speaks only for FPicture, so a copy does not depend on it.
  if (G && !G->Empty() && (FPictureLoaded || Copy)) {
    TPicture* Saved = FPicture.get();
    TRect D = (P == Saved) ? DestRect() : Inner;
    // DestRect measures FPicture, so a row's picture is placed here by the same arithmetic.
    if (P != Saved && !FStretch) {
      Integer X = Inner.Left + (FCenter ? (Inner.Width() - G->Width()) / 2 : 0);
      Integer Y = Inner.Top + (FCenter ? (Inner.Height() - G->Height()) / 2 : 0);
      D = TRect(X, Y, X + G->Width(), Y + G->Height());
    }
    C->StretchDraw(D, G);
    return;
  }
  if (!F) return;
  // Not loaded (or not a picture): the field's label says what would be here.
  String Text = "(" + F->DisplayLabel() + ")";
  // FLoadError concerns the current record, not the row a copy is drawn for.
  if (!FLoadError.empty() && !Copy) Text += " " + FLoadError;
  C->SetFont(GetFont());
  C->Brush()->SetStyle(bsClear);
  TTextFormat Format{tfCenter, tfVerticalCenter, tfWordBreak, tfNoPrefix};
  C->TextRect(Inner, Text, Format);
  C->Brush()->SetStyle(bsSolid);
}

void TDBImage::KeyDown(Word& Key, TShiftState Shift) {
  // OnKeyDown may free this image with its form.
  TComponentWatch Self(this);
  TCustomControl::KeyDown(Key, Shift);
  if (Self.Gone()) return;
  bool Ctrl = Shift.Contains(ssCtrl);
  // Delete cuts with or without Shift. Letters are compared as virtual key codes, which are the
  // capitals whatever the Shift state. A key that matches nothing returns before Key is zeroed.
  if (Key == VK_INSERT && Shift.Contains(ssShift)) PasteFromClipboard();
  else if (Key == VK_DELETE) CutToClipboard();
  else if (Key == VK_INSERT && Ctrl) CopyToClipboard();
  else if (Ctrl && Key == 'C') CopyToClipboard();
  else if (Ctrl && Key == 'X') CutToClipboard();
  else if (Ctrl && Key == 'V') PasteFromClipboard();
  else return;
  Key = 0;
}

void TDBImage::KeyPress(Char& Key) {
  TCustomControl::KeyPress(Key);
  switch (Byte(Key)) {
    case VK_RETURN:
      // Unlike in DataChange, a damaged picture's exception goes on to the caller, and Key then
      // keeps its value.
      LoadPicture();
      Key = 0;
      break;
    case VK_ESCAPE:
      FDataLink->Reset();
      Key = 0;
      break;
    default:
      break;
  }
}

void TDBImage::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  // OnEnter (or the exit of the control that had the focus) may free this
  // image with its form.
  TComponentWatch Self(this);
  if (Button == mbLeft && CanFocus() && !Focused()) SetFocus();
  if (Self.Gone()) return;
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TDBImage::DblClick() {
  // A load that throws skips the inherited double-click handling.
  LoadPicture();
  TCustomControl::DblClick();
}

void TDBImage::CMExit(TMessage& M) {
  // Runs before the inherited handling, which an exception from here would skip.
  UpdateRecordOrRefocus(this, FDataLink.get());
  TCustomControl::Dispatch(M);
}

void TDBImage::WMFocus(TMessage& M) {
  TCustomControl::Dispatch(M);
  Invalidate();
}

}  // namespace vcl
