/*
 * Gives a form designer its geometry, naming, drawing and streaming helpers. The drawing routines
 * paint straight onto a canvas or window DC and keep nothing between calls. Saving writes a
 * component to a binary memory stream and converts that to text. Loading turns text back into
 * binary, may patch the root's name there, and reads the result through TKxDesignReader, which
 * puts the classes it looks up to the caller's check.
 */
#include "KxDesignUtils.h"

#include <strings.h>

#include <memory>
#include <vector>

#include "KxDesignConst.h"
#include "gfx/Graphics.bitmap.h"
#include "win/Windows.h"

namespace kx {

// Adds Left and Top of each control from AControl up to, but not including, AParent. For a button
// at (10, 20) on a panel at (5, 5) in AParent, the point (1, 1) becomes (16, 26). If AParent is
// null or not among the parents, the topmost control's position is added too.
TPoint DesignClientToParent(const TPoint& Pt, TControl* AControl, TControl* AParent) {
  TPoint R = Pt;
  for (TControl* C = AControl; C && C != AParent; C = C->Parent()) {
    R.X += C->Left();
    R.Y += C->Top();
  }
  return R;
}

Integer DesignMin(Integer A, Integer B) { return A < B ? A : B; }
Integer DesignMax(Integer A, Integer B) { return A > B ? A : B; }
Integer DesignRectWidth(const TRect& R) { return R.Right - R.Left; }
Integer DesignRectHeight(const TRect& R) { return R.Bottom - R.Top; }

TRect DesignValidateRect(const TRect& R) {
  TRect V = R;
  if (V.Right < V.Left) std::swap(V.Left, V.Right);
  if (V.Bottom < V.Top) std::swap(V.Top, V.Bottom);
  return V;
}

bool DesignNameIsUnique(TComponent* AOwner, const String& AName) {
  for (TComponent* O = AOwner; O; O = O->Owner())
    if (O->FindComponent(AName)) return false;
  return true;
}

String DesignUniqueName(TComponent* AOwner, const String& AClassName) {
  const String Base = AClassName.empty() ? String() : AClassName.substr(1);
  // One pass over the owner chain marks the numbers taken after Base (names
  // match without regard to case, as FindComponent finds them); the first
  // free one is at most one past the number of components seen. Pasting many
  // controls then costs a pass each, not a pass per number tried.
  size_t Seen = 0;
  for (TComponent* O = AOwner; O; O = O->Owner()) Seen += size_t(O->ComponentCount());
  // Slot 0 is not used. The components can take at most Seen of the numbers 1 to Seen + 1, so one
  // stays free. If Button1, button2 and Button4 are the only components, TButton gets five slots
  // and the answer is Button3.
  std::vector<bool> Taken(Seen + 2, false);
  for (TComponent* O = AOwner; O; O = O->Owner())
    for (Integer K = 0; K < O->ComponentCount(); ++K) {
      const String& N = O->Components(K)->GetName();
      // The name must be one to nine characters longer than Base; nine digits keep Number well
      // inside size_t.
      if (N.size() <= Base.size() || N.size() - Base.size() > 9) continue;
      if (strncasecmp(N.c_str(), Base.c_str(), Base.size()) != 0) continue;
      // Button01 is a different name from Button1, so a leading zero takes no number.
      if (N[Base.size()] == '0') continue;
      size_t Number = 0;
      bool Digits = true;
      for (size_t J = Base.size(); J < N.size() && Digits; ++J) {
        Digits = N[J] >= '0' && N[J] <= '9';
        Number = Number * 10 + size_t(N[J] - '0');
      }
      if (Digits && Number < Taken.size()) Taken[Number] = true;
    }
  for (size_t I = 1; I < Taken.size(); ++I)
    if (!Taken[I]) return Base + std::to_string(I);
  return Base + std::to_string(Taken.size());
}

void DesignPaintRubberbandRect(const TRect& ARect, TPenStyle APenStyle) {
  // The screen is the set of top-level windows: each one the band crosses
  // gets its part, in that window's own coordinates.
  const TRect Band = DesignValidateRect(ARect);
  TRect Reach = Band;
  // A band without width or height would intersect nothing; grown by a pixel, one from 10 to 10
  // spans 9 to 11 and is found.
  InflateRect(Reach, 1, 1);
  for (HWND Wnd : GetTopLevelWindows()) {
    TRect W;
    TRect Cross;
    if (!IsWindowVisible(Wnd) || !GetWindowRect(Wnd, W) || !IntersectRect(Cross, W, Reach)) continue;
    // DCX_WINDOW puts the origin at the window's outer corner, as GetWindowRect reports it.
    // Subtracting W.Left and W.Top below is therefore enough: with the window at (100, 50), screen
    // point (130, 80) becomes (30, 30).
    HDC DC = GetDCEx(Wnd, nullptr, DCX_WINDOW | DCX_CACHE | DCX_LOCKWINDOWUPDATE);
    if (!DC) continue;
    // Declared before Canvas and so destroyed after it; the DC is given back even when drawing
    // throws.
    struct TRelease {
      HWND W;
      HDC D;
      ~TRelease() { ReleaseDC(W, D); }
    } Release{Wnd, DC};
    TCanvas Canvas;
    Canvas.SetHandle(DC);
    Canvas.Pen()->SetStyle(APenStyle);
    Canvas.Pen()->SetColor(clWhite);
    Canvas.Pen()->SetMode(pmXor);
    Canvas.Brush()->SetStyle(bsClear);
    TRect R = ARect;
    OffsetRect(R, -W.Left, -W.Top);
    Canvas.Rectangle(R);
    Canvas.SetHandle(nullptr);
  }
}

void DesignPaintRules(TCanvas* ACanvas, const TRect& ARect, Integer D, bool ASubDivide) {
  if (D <= 0) return;
  const Integer H = D / 2;
  // Rounds up so that a partial cell counts: width 100 with D = 32 gives 4, and rules fall at 0,
  // 32, 64, 96 and 128.
  const Integer Cols = (DesignRectWidth(ARect) + D - 1) / D;
  const Integer Rows = (DesignRectHeight(ARect) + D - 1) / D;
  TPen* Pen = ACanvas->Pen();
  Pen->SetStyle(psDot);
  auto Line = [ACanvas](Integer X1, Integer Y1, Integer X2, Integer Y2) {
    ACanvas->MoveTo(X1, Y1);
    ACanvas->LineTo(X2, Y2);
  };
  for (Integer I = 0; I <= Cols; ++I) {
    Pen->SetColor(TColor(0xDDDDDD));
    Line(I * D, ARect.Top, I * D, ARect.Bottom);
    if (!ASubDivide) continue;
    Pen->SetColor(TColor(0xF0F0F0));
    Line(I * D + H, ARect.Top, I * D + H, ARect.Bottom);
  }
  for (Integer J = 0; J <= Rows; ++J) {
    Pen->SetColor(TColor(0xDDDDDD));
    Line(ARect.Left, J * D, ARect.Right, J * D);
    if (!ASubDivide) continue;
    Pen->SetColor(TColor(0xF0F0F0));
    Line(ARect.Left, J * D + H, ARect.Right, J * D + H);
  }
}

// Builds one strip D pixels wide with dots in column 0 and repeats it across the rectangle. With D
// = 8 and height 20 the dots sit at rows 0, 8 and 16. A D of zero or less is turned away because
// the loops would not advance.
void DesignPaintGrid(TCanvas* ACanvas, const TRect& ARect, TColor ABackColor, TColor AGridColor, Integer D) {
  if (D <= 0) return;
  const Integer Height = DesignMax(1, DesignRectHeight(ARect));
  TBitmap Strip;
  Strip.SetSize(D, Height);
  Strip.Canvas()->Brush()->SetColor(ABackColor);
  Strip.Canvas()->FillRect(TRect(0, 0, D, Height));
  Integer Y = 0;
  do {
    Strip.Canvas()->SetPixel(0, Y, AGridColor);
    Y += D;
  } while (Y < Height);
  Integer X = ARect.Left;
  do {
    ACanvas->Draw(X, ARect.Top, &Strip);
    X += D;
  } while (X < ARect.Right);
}

// ---------------------------------------------------------------------------
// Reading with a class check
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TKxDesignReader, TReader, nullptr, (void)0)

TKxDesignReader::TKxDesignReader(TStream* Stream, Integer BufSize, TKxDesignClassCheck Check)
    : TReader(Stream, BufSize), FCheck(std::move(Check)) {}

// Sets FClassFailed before the exception leaves, whether the lookup failed or the check refused,
// so that Error can tell a class failure from other errors.
TClass TKxDesignReader::FindComponentClass(const String& ClassName) {
  TClass C = nullptr;
  try {
    C = TReader::FindComponentClass(ClassName);
  } catch (...) {
    FClassFailed = true;
    throw;
  }
  if (FCheck && !FCheck(C)) {
    FClassFailed = true;
    throw EQuillException(Format(RsEDesignClassRefusedFmt, {C->Name}));
  }
  return C;
}

void TKxDesignReader::SetName(TComponent* Component, String& Name) {
  TReader::SetName(Component, Name);
  FNamed.push_back(Component);
}

bool TKxDesignReader::Error(const String& Message) {
  // A class that cannot be made is never skipped: the stream names code to
  // run, and leaving it out in silence would hide a damaged design.
  if (FClassFailed) {
    // Cleared at once, so a later error of another kind reaches the inherited handling again.
    FClassFailed = false;
    return false;
  }
  return TReader::Error(Message);
}

// ---------------------------------------------------------------------------
// Text form
// ---------------------------------------------------------------------------
void DesignSaveComponentToStream(TComponent* AComponent, TStream* AStream) {
  TMemoryStream Binary;
  Binary.WriteComponent(AComponent);
  Binary.SetPosition(0);
  ObjectBinaryToText(&Binary, AStream);
}

namespace {

// Rewrites the root's name in a binary component stream.
void RenameRoot(TMemoryStream& Binary, const String& Name) {
  Int64 NameAt = 0;
  Int64 After = 0;
  {
    TReader R(&Binary, 4096);
    R.ReadSignature();
    TFilerFlags Flags;
    Integer ChildPos = 0;
    R.ReadPrefix(Flags, ChildPos);
    // Skips the class name; the root's name follows, and NameAt and After enclose its length byte
    // and characters.
    R.ReadStr();
    NameAt = R.Position();
    R.ReadStr();
    After = R.Position();
  }
  std::string Bytes(size_t(Binary.Size()), '\0');
  Binary.SetPosition(0);
  if (!Bytes.empty()) Binary.ReadBuffer(Bytes.data(), Int64(Bytes.size()));
  // The length is stored in one byte, so at most 255 bytes fit. Renaming Form1 to Main turns the
  // length from 5 to 4 and shortens the stream by one byte.
  const String Short = Name.substr(0, 255);
  std::string Patched = Bytes.substr(0, size_t(NameAt));
  Patched += char(Byte(Short.size()));
  Patched += Short;
  Patched += Bytes.substr(size_t(After));
  // Emptied first, or a shorter result would leave old bytes at the end.
  Binary.SetSize(0);
  Binary.WriteBuffer(Patched.data(), Int64(Patched.size()));
}

}  // namespace

TComponent* DesignLoadComponentFromStream(TComponent* AComponent, TStream* AStream, TReaderError OnError,
                                          TKxDesignClassCheck Check, bool AKeepRootName) {
  TMemoryStream Binary;
  ObjectTextToBinary(AStream, &Binary);
  Binary.SetPosition(0);
  if (AKeepRootName && AComponent) {
    RenameRoot(Binary, AComponent->GetName());
    Binary.SetPosition(0);
  }
  TKxDesignReader Reader(&Binary, 4096, std::move(Check));
  Reader.OnError = OnError;
  return Reader.ReadRootComponent(AComponent);
}

void DesignSaveComponentToFile(TComponent* AComponent, const String& FileName) {
  TFileStream F(FileName, fmCreate);
  DesignSaveComponentToStream(AComponent, &F);
}

TComponent* DesignLoadComponentFromFile(TComponent* AComponent, const String& FileName, TReaderError OnError,
                                        TKxDesignClassCheck Check, bool AKeepRootName) {
  TFileStream F(FileName, fmOpenRead);
  return DesignLoadComponentFromStream(AComponent, &F, OnError, std::move(Check), AKeepRootName);
}

}  // namespace kx
