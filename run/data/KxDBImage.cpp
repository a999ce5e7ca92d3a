/*
 * Shows and edits pictures of several formats kept in a blob field. A list of byte signatures maps
 * a stream's content to the graphic class that reads it, and the control asks that list, then an
 * event handler, before it loads. A record change empties the picture and, with AutoDisplay on,
 * loads the new one; a picture changed by the user is passed on to the handler saved from the base
 * class and later written back by UpdateData. FFilling separates the two cases, and FPictureLoaded
 * prevents loading twice. Painting works on a temporary copy.
 */
#include "KxDBImage.h"
#include "KxDBPublished.internal.h"

#include <memory>
#include <vector>

#include "FlagGuard.h"
#include "KxDBFieldCtrlsConst.h"
#include "TypInfo.h"
#include "db/DBConsts.h"
#include "gfx/Jpeg.h"
#include "vcl/Clipbrd.h"
#include "vcl/Forms.h"

namespace kx {

VCL_CLASS_EX(TKxDBImage, TDBImage, &DefaultFactory<TKxDBImage>, {
  Published<TKxDBImage>(Rec)
      .Prop("AutoDisplay", &TKxDBImage::GetAutoDisplay, &TKxDBImage::SetAutoDisplay).Default(true)
      .Prop("AutoSize", &TKxDBImage::GetAutoSize, &TKxDBImage::SetAutoSize).Default(false)
      .Prop("Proportional", &TKxDBImage::GetProportional, &TKxDBImage::SetProportional).Default(false)
      .Prop("Transparent", &TKxDBImage::GetTransparent, &TKxDBImage::SetTransparent).Default(false)
      .Prop("OnGetGraphicClass", &TKxDBImage::OnGetGraphicClass)
      .Prop("OnPictureError", &TKxDBImage::OnPictureError);
  Published<TKxDBImage>(Rec).RedeclareDefaults({{"ParentColor", 0}, {"TabStop", 1}});
  Published<TKxDBImage> PD(Rec);
  dbctl::PublishPopupAndDock(PD);
})

// ---------------------------------------------------------------------------
// The signature registry
// ---------------------------------------------------------------------------
namespace {

// A byte pattern expected at a fixed position, with the class that reads such a stream.
class TGraphicSignature {
 public:
  TGraphicSignature(String APattern, Integer AStart, TGraphicClass AClass)
      : FPattern(std::move(APattern)), FStart(AStart), FGraphicClass(AClass) {}
  // Reads as many bytes as the pattern has from its position on.
  bool Matches(TStream* Stream) const {
    // Any failure to seek or read counts as no match, so the search goes on to the next entry.
    try {
      Stream->SetPosition(FStart);
      String Got(FPattern.size(), '\0');
      // A stream too short for the pattern does not match: "JFIF" at position 6 needs at least 10
      // bytes.
      if (Stream->Read(Got.data(), Integer(Got.size())) != Integer(Got.size())) return false;
      return Got == FPattern;
    } catch (Exception&) {
      return false;
    }
  }
  String FPattern;
  Integer FStart;
  TGraphicClass FGraphicClass;
};

using TSignatureList = std::vector<std::unique_ptr<TGraphicSignature>>;
std::unique_ptr<TSignatureList> Signatures;

// Builds the string from a range, so zero bytes are kept; a C string would end at the first one.
String BytesToString(std::initializer_list<Byte> Bytes) { return String(Bytes.begin(), Bytes.end()); }

// Creates the list on first use. The first match wins, so the built-in entries added here take
// precedence over those registered later, unless they are removed.
TSignatureList& EnsureSignatures() {
  if (Signatures) return *Signatures;
  Signatures = std::make_unique<TSignatureList>();
  auto Add = [](String P, Integer At, TGraphicClass C) {
    Signatures->push_back(std::make_unique<TGraphicSignature>(std::move(P), At, C));
  };
  Add("BM", 0, TBitmap::StaticClass());
  Add(BytesToString({0x00, 0x00, 0x01, 0x00}), 0, TIcon::StaticClass());
  Add(BytesToString({0xD7, 0xCD}), 0, TMetafile::StaticClass());
  Add(BytesToString({0x01, 0x00}), 0, TMetafile::StaticClass());
  Add("JFIF", 6, TJPEGImage::StaticClass());
  Add("Exif", 6, TJPEGImage::StaticClass());
  return *Signatures;
}

template <class Pred>
void RemoveSignatures(Pred P) {
  if (!Signatures) return;
  for (size_t I = Signatures->size(); I-- > 0;)
    if (P(*(*Signatures)[I])) Signatures->erase(Signatures->begin() + std::ptrdiff_t(I));
}

}  // namespace

// The built-in entries are put in first, which fixes their place ahead of this one. The arguments
// are checked before anything is added, so bad ones leave no entry behind.
void RegisterGraphicSignature(const String& ASignature, Integer AOffset, TGraphicClass AGraphicClass) {
  TSignatureList& L = EnsureSignatures();
  if (ASignature.empty() || AOffset < 0 || !AGraphicClass) throw Exception(RsEBadGraphicSignature);
  L.push_back(std::make_unique<TGraphicSignature>(ASignature, AOffset, AGraphicClass));
}

void RegisterGraphicSignature(std::initializer_list<Byte> ASignature, Integer AOffset, TGraphicClass AGraphicClass) {
  RegisterGraphicSignature(BytesToString(ASignature), AOffset, AGraphicClass);
}

// Removes built-in entries too, and all those of the class: both metafile entries go together. The
// class must be the same one; descendants do not count.
void UnregisterGraphicSignature(TGraphicClass AGraphicClass) {
  RemoveSignatures([&](const TGraphicSignature& S) { return S.FGraphicClass == AGraphicClass; });
}

void UnregisterGraphicSignature(const String& ASignature, Integer AOffset) {
  RemoveSignatures([&](const TGraphicSignature& S) { return S.FPattern == ASignature && S.FStart == AOffset; });
}

void UnregisterGraphicSignature(std::initializer_list<Byte> ASignature, Integer AOffset) {
  UnregisterGraphicSignature(BytesToString(ASignature), AOffset);
}

TGraphicClass GetGraphicClass(TStream* Stream) {
  for (const auto& S : EnsureSignatures())
    if (S->Matches(Stream)) return S->FGraphicClass;
  return nullptr;
}

// ---------------------------------------------------------------------------
// TKxDBImage
// ---------------------------------------------------------------------------
TKxDBImage::TKxDBImage(TComponent* AOwner) : TDBImage(AOwner) {
  // The inherited loading is switched off, because this class keeps its own AutoDisplay flag,
  // which starts as true, and loads through its signatures.
  TDBImage::SetAutoDisplay(false);
  // Saved before it is replaced: PictureChanged calls it to pass on changes made by the user.
  FOldPictureChange = Picture()->OnChange;
  Picture()->OnChange = TNotifyEvent::Bind<&TKxDBImage::PictureChanged>(this);
  // The framework's link is taken over at once, so the control works
  // whether or not its window exists yet.
  Link()->OnDataChange = TNotifyEvent::Bind<&TKxDBImage::DataChange>(this);
  Link()->OnUpdateData = TNotifyEvent::Bind<&TKxDBImage::UpdateData>(this);
}

// Turning it on loads the current picture at once, and an error then reaches the caller, unlike in
// DataChange. Turning it off leaves the shown picture in place.
void TKxDBImage::SetAutoDisplay(bool V) {
  if (FAutoDisplay == V) return;
  FAutoDisplay = V;
  if (V) LoadPicture();
}

void TKxDBImage::SetProportional(bool V) {
  if (FProportional == V) return;
  FProportional = V;
  Invalidate();
}

void TKxDBImage::SetTransparent(bool V) {
  if (FTransparent == V) return;
  FTransparent = V;
  Invalidate();
}

// Must run before a field is cast to TBlobField, since those casts are unchecked. DatabaseErrorFmt
// raises, so a wrong field type goes no further.
void TKxDBImage::CheckBlobField(TField* F) {
  if (F->IsBlob()) return;
  DatabaseErrorFmt(SFieldTypeMismatch, {F->DisplayName(), FieldTypeNames[ftBlob], FieldTypeNames[F->DataType()]});
}

// Leaves P as it was when there is no field or the field is null, so callers start from an empty
// picture.
void TKxDBImage::AssignGraphicTo(TPicture* P) {
  TField* F = Link()->Field();
  if (!F || F->IsNull()) return;
  CheckBlobField(F);
  TMemoryStream S;
  static_cast<TBlobField*>(F)->SaveToStream(&S);
  TGraphicClass C = GetGraphicClass(&S);
  // The handler sees the class found by signature and may replace it, or set it to null to leave
  // recognition to the picture itself.
  if (OnGetGraphicClass) OnGetGraphicClass(this, &S, C);
  // Matching signatures and the handler both move the position, and loading has to start at the
  // first byte.
  S.SetPosition(0);
  if (C) {
    // The graphic is freed at the end of this block, which works because the VCL's SetGraphic
    // takes a copy.
    std::unique_ptr<TGraphic> G(static_cast<TGraphic*>(C->Create()));
    G->LoadFromStream(&S);
    P->SetGraphic(G.get());
  } else {
    P->LoadFromStream(&S);
  }
}

// Does nothing when a picture is already loaded. The flag itself is set by PictureChanged, which
// runs as the picture is filled. On failure a half-read picture is removed before the exception
// goes on to the caller.
void TKxDBImage::LoadPicture() {
  if (FPictureLoaded) return;
  TFlagGuard G(FFilling);
  try {
    AssignGraphicTo(Picture());
  } catch (...) {
    Picture()->SetGraphic(nullptr);
    throw;
  }
}

void TKxDBImage::DataChange(TObject*) {
  {
    TFlagGuard G(FFilling);
    Picture()->SetGraphic(nullptr);
  }
  // Without this LoadPicture would return at once and the new record would show no picture.
  FPictureLoaded = false;
  if (FAutoDisplay) {
    // A damaged picture must not stop the dataset moving: it shows as none,
    // and is reported once for its record, however often the record is
    // read again (entering edit mode, changing another field, posting).
    try {
      LoadPicture();
      // A good load forgets the last report, so the same damage met again later is reported anew.
      FReportedDamage.clear();
    } catch (Exception& E) {
      String Damage = DamageKey();
      if (Damage != FReportedDamage) {
        // Stored before the event fires, so a handler that makes the record be read again does not
        // get the same report twice.
        FReportedDamage = Damage;
        if (OnPictureError) OnPictureError(this, E.Message());
      }
    }
  }
  Invalidate();
}

// A three-byte bookmark abc with content xy gives "3:abcxy", while bookmark ab with content cxy
// gives "2:abcxy". It is called only after a failed load, which needs a field, so the field is not
// checked for null here.
String TKxDBImage::DamageKey() {
  TBookmark B;
  if (TDataSet* D = Link()->DataSet()) B = D->GetBookmark();
  String Key(B.begin(), B.end());
  // The length first: the key cannot be read two ways.
  return std::to_string(Key.size()) + ':' + Key + Link()->Field()->AsString();
}

// Runs when the link wants the edited value. An empty picture becomes a null field, not a blob of
// zero length.
void TKxDBImage::UpdateData(TObject*) {
  TField* F = Link()->Field();
  CheckBlobField(F);
  TGraphic* G = Picture()->GetGraphic();
  if (!G || G->Empty()) {
    F->Clear();
    return;
  }
  TMemoryStream S;
  G->SaveToStream(&S);
  // Saving leaves the position at the end, so it goes back to the start before the field reads the
  // stream.
  S.SetPosition(0);
  static_cast<TBlobField*>(F)->LoadFromStream(&S);
}

// Called for every change of the picture, whether loaded by the control or put in by the user.
void TKxDBImage::PictureChanged(TObject* Sender) {
  Integer W = Picture()->Width(), H = Picture()->Height();
  // The size test keeps an emptied picture from collapsing the control to nothing between two
  // records.
  if (GetAutoSize() && W > 0 && H > 0) SetBounds(Left(), Top(), W, H);
  // What the control loads itself is no change of the record.
  if (!FFilling && FOldPictureChange) FOldPictureChange(Sender);
  FPictureLoaded = Picture()->GetGraphic() != nullptr;
  Invalidate();
}

TRect TKxDBImage::PictureArea() {
  TRect R = GetClientRect();
  // Two pixels on each side match the frame drawn in Paint and the 4 that CanAutoSize adds.
  if (GetBorderStyle() == bsSingle) InflateRect(R, -2, -2);
  return R;
}

TRect TKxDBImage::DestRect(Integer W, Integer H, Integer CW, Integer CH) {
  if (GetAutoSize()) return TRect(0, 0, CW, CH);
  Integer DW = W, DH = H;
  // Proportional alone only shrinks a picture that does not fit; together with Stretch it also
  // enlarges a small one. Stretch alone fills the area and ignores the ratio.
  if (GetStretch() || (FProportional && (W > CW || H > CH))) {
    if (FProportional && W > 0 && H > 0) {
      double Ratio = double(W) / H;
      // Wide pictures are fitted by width first. 200 x 100 in 100 x 100 gives 100 x 50. 400 x 300
      // in 200 x 100 would be 150 high, so the height becomes 100 and the width 133, fractions
      // being cut off.
      if (W > H) {
        DW = CW;
        DH = Integer(CW / Ratio);
        if (DH > CH) {
          DH = CH;
          DW = Integer(CH * Ratio);
        }
      } else {
        // Tall and square pictures are fitted by height first: 100 x 200 in 40 x 100 would be 50
        // wide, so it becomes 40 x 80.
        DH = CH;
        DW = Integer(CH * Ratio);
        if (DW > CW) {
          DW = CW;
          DH = Integer(CW / Ratio);
        }
      }
    } else {
      DW = CW;
      DH = CH;
    }
  }
  TRect R(0, 0, DW, DH);
  // A picture larger than the area gets a negative offset, so its middle shows: 300 wide in 100
  // starts at -100.
  if (GetCenter()) OffsetRect(R, (CW - DW) / 2, (CH - DH) / 2);
  return R;
}

void TKxDBImage::Paint() {
  TCanvas* C = Canvas();
  TRect Client = GetClientRect();
  C->Brush()->SetStyle(bsSolid);
  C->Brush()->SetColor(GetColor());
  C->FillRect(Client);
  if (GetBorderStyle() == bsSingle) Frame3D(C, Client, clBtnShadow, clBtnHighlight, 2);
  TRect Area = PictureArea();
  const bool Copy = ControlState.Contains(csPaintCopy);
  TField* F = Link()->Field();
  // Drawing from a copy lets Paint set transparency without touching the control's own picture,
  // whose change event would run PictureChanged.
  TPicture Temp;
  if (FPictureLoaded || Copy) {
    // A paint copy reads the field itself, even if AutoDisplay is off and nothing has been loaded.
    // Without a blob field it falls back to the control's picture.
    if (Copy && F && F->IsBlob()) {
      // A copy (a grid cell, a rendering of the form) shows the record's
      // picture; one that cannot be read shows as none rather than failing
      // the whole paint.
      try {
        AssignGraphicTo(&Temp);
      } catch (Exception&) {
        Temp.SetGraphic(nullptr);
      }
      if (auto* B = dynamic_cast<TBitmap*>(Temp.GetGraphic())) B->IgnorePalette = GetQuickDraw();
    } else {
      Temp.Assign(Picture());
    }
  }
  TGraphic* G = Temp.GetGraphic();
  if (G && !G->Empty()) {
    G->SetTransparent(FTransparent);
    TRect D = DestRect(G->Width(), G->Height(), Area.Width(), Area.Height());
    // DestRect counts from zero, so its result is moved inside the border.
    OffsetRect(D, Area.Left, Area.Top);
    // The saved state brings back the old clipping after the picture is drawn; -1 restores the
    // state saved last.
    C->DC()->Save();
    C->IntersectClipRect(Area);
    C->StretchDraw(D, G);
    C->DC()->Restore(-1);
  } else {
    // Nothing to show: the field's label (or the control's name) says
    // what would be here.
    String Text = F ? F->DisplayLabel() : GetName();
    if (Text.empty()) Text = ClassName();
    String Shown = "(" + Text + ")";
    C->SetFont(GetFont());
    C->Brush()->SetStyle(bsClear);
    TRect TextArea = Area;
    C->TextRect(TextArea, Shown, TTextFormat{tfCenter, tfVerticalCenter, tfSingleLine, tfNoPrefix});
    C->Brush()->SetStyle(bsSolid);
  }
  TCustomForm* Form = GetParentForm(this);
  // The focus frame is left out at design time and in paint copies, which do not stand for the
  // focused control.
  if (Form && Form->ActiveControl() == this && !ComponentState().Contains(csDesigning) && !Copy) {
    C->Brush()->SetColor(clWindowFrame);
    C->FrameRect(Area);
  }
}

void TKxDBImage::KeyDown(Word& Key, TShiftState Shift) {
  // Pasting goes through this control's own reading of the clipboard.
  if ((Shift.Contains(ssCtrl) && Key == 'V') || (Key == VK_INSERT && Shift.Contains(ssShift))) {
    PasteFromClipboard();
    Key = 0;
    return;
  }
  TDBImage::KeyDown(Key, Shift);
}

void TKxDBImage::KeyPress(Char& Key) {
  // Ctrl with a letter arrives as the letter's place in the alphabet: C is 3, V is 22 and X is 24.
  // Handled keys are cleared after the switch; others return early with Key intact for the base
  // class.
  switch (Byte(Key)) {
    case 3:
      CopyToClipboard();
      break;
    case 24:
      CutToClipboard();
      break;
    case 22:
      PasteFromClipboard();
      break;
    case VK_RETURN:
      // Enter, like a double click, loads the picture by hand when AutoDisplay is off.
      LoadPicture();
      break;
    case VK_ESCAPE:
      Link()->Reset();
      break;
    default:
      TDBImage::KeyPress(Key);
      return;
  }
  Key = 0;
}

void TKxDBImage::DblClick() {
  // Calls the handler above TDBImage and so skips that class's own, since loading is done here.
  TCustomControl::DblClick();
  LoadPicture();
}

void TKxDBImage::PasteFromClipboard() {
  // Nothing is read from the clipboard unless the dataset can enter edit mode.
  if (!Link()->Edit()) return;
  std::string Data;
  for (Cardinal Format : {Cardinal(CF_BITMAP), Cardinal(CF_METAFILEPICT), Cardinal(CF_ENHMETAFILE), CF_PICTURE}) {
    if (!IsClipboardFormatAvailable(Format) || !GetClipboardData(Format, Data)) continue;
    // The first format that is present and delivers data wins, bitmap before metafiles. FFilling
    // is not set here, so PictureChanged passes this on as a change of the record.
    Picture()->LoadFromClipboardFormat(Format, Data);
    return;
  }
}

bool TKxDBImage::CanAutoSize(Integer& NewWidth, Integer& NewHeight) {
  // An empty picture at design time keeps the present size, so the control can still be seen and
  // selected.
  if (ComponentState().Contains(csDesigning) && Picture()->Width() == 0 && Picture()->Height() == 0) return true;
  const Integer Border = GetBorderStyle() == bsSingle ? 4 : 0;
  TAlign A = GetAlign();
  // Alignment fixes some sides, so only the free ones follow the picture. A bordered 100 x 50
  // picture asks for 104 x 54 when unaligned, but only for the height 54 when aligned to the top.
  if (A == alNone || A == alLeft || A == alRight) NewWidth = Picture()->Width() + Border;
  if (A == alNone || A == alTop || A == alBottom) NewHeight = Picture()->Height() + Border;
  return true;
}

}  // namespace kx
