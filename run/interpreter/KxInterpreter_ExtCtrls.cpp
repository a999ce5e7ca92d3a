#include "KxInterpreter_ExtCtrls.h"

#include "KxInterpreterAdapterKit.internal.h"
#include "gfx/Graphics.h"

namespace kx::KxInterpreter_ExtCtrls {
using namespace adapt;

namespace {

// Re-exposes the shape's protected reaction to a changed pen or brush.
class THackShape : public TShape {
 public:
  using TShape::StyleChanged;
};

template <class T>
void Creator(TUnitReg& R) {
  R.Class<T>();
  R.Get("Create", &NewOwned<T>, 1);
}

// The canvas of the image's bitmap, where a script draws what the image
// shows. An empty picture gets a bitmap of the image's size first; a
// picture of another kind (an icon, a metafile) has no canvas to draw on.
void ImageCanvas(Variant& V, TKxInterpreterArgs& A) {
  TImage* I = Self<TImage>(A);
  TPicture* P = I->Picture();
  TGraphic* G = P->GetGraphic();
  if (G && !G->InheritsFrom(TBitmap::StaticClass()))
    throw EInvalidOperation("TImage.Canvas: the picture holds a " + G->ClassName() +
                            ", not a bitmap to draw on");
  if (!G) {
    TBitmap Empty;
    Empty.SetSize(I->Width(), I->Height());
    P->SetGraphic(&Empty);
  }
  // The canvas of the picture's bitmap: the image frees it, scripts may not.
  V = Held(P->Bitmap()->Canvas(), "TImage");
}

// A string list's line by index, read and written in place.
template <class T, TStrings* (T::*List)() const>
void ReadLine(Variant& V, TKxInterpreterArgs& A) {
  V = (Self<T>(A)->*List)()->Strings(Arg<Integer>(A, 0));
}
template <class T, TStrings* (T::*List)() const>
void WriteLine(const Variant& V, TKxInterpreterArgs& A) {
  Integer Index = Arg<Integer>(A, 0);
  (Self<T>(A)->*List)()->Put(Index, V.AsString());
}

}  // namespace

void RegisterKxInterpreterAdapter(TKxInterpreterAdapter* Adapter) {
  TUnitReg R(Adapter, "ExtCtrls");

  R.Enum({"stRectangle", "stSquare", "stRoundRect", "stRoundSquare", "stEllipse", "stCircle"});
  Creator<TShape>(R);
  R.Prop<&TShape::GetBrush, &TShape::SetBrush>("Brush");
  R.Prop<&TShape::GetPen, &TShape::SetPen>("Pen");
  R.Prop<&TShape::GetShape, &TShape::SetShape>("Shape");
  R.Method<&THackShape::StyleChanged>("StyleChanged");

  Creator<TPaintBox>(R);

  Creator<TImage>(R);
  R.Get("Canvas", &ImageCanvas);
  // Through the control's virtual setter: the image takes its picture's size.
  R.Prop<&TControl::GetAutoSize, &TControl::SetAutoSize>("AutoSize");
  R.Prop<&TImage::GetCenter, &TImage::SetCenter>("Center");
  R.Prop<&TImage::GetIncrementalDisplay, &TImage::SetIncrementalDisplay>("IncrementalDisplay");
  R.Prop<&TImage::GetStretch, &TImage::SetStretch>("Stretch");
  R.Prop<&TImage::GetTransparent, &TImage::SetTransparent>("Transparent");
  R.Prop<&TImage::GetPicture, &TImage::SetPicture>("Picture");

  R.Enum({"bsLowered", "bsRaised"});
  R.Enum({"bsBox", "bsFrame", "bsTopLine", "bsBottomLine", "bsLeftLine", "bsRightLine"});
  Creator<TBevel>(R);
  R.Prop<&TBevel::GetShape, &TBevel::SetShape>("Shape");
  R.Prop<&TBevel::GetStyle, &TBevel::SetStyle>("Style");

  Creator<TTimer>(R);
  R.Prop<&TTimer::GetEnabled, &TTimer::SetEnabled>("Enabled");
  // Read as a signed 32-bit integer, written from 0 to 4294967295.
  R.Prop<&TTimer::GetInterval, &TTimer::SetInterval>("Interval");

  R.Enum({"bvNone", "bvLowered", "bvRaised"});
  R.Class<TCustomPanel>();
  Creator<TPanel>(R);
  Creator<TPage>(R);

  Creator<TNotebook>(R);
  R.Prop<&TNotebook::GetActivePage, &TNotebook::SetActivePage>("ActivePage");
  R.Prop<&TNotebook::GetPageIndex, &TNotebook::SetPageIndex>("PageIndex");
  // Pages[i] is the name of page i; Pages without an index is the published list.
  R.IGet("Pages", &ReadLine<TNotebook, &TNotebook::Pages>);
  Adapter->AddISet(R.Current(), "Pages", &WriteLine<TNotebook, &TNotebook::Pages>, 1, {0});

  Creator<THeader>(R);
  R.Prop<&THeader::GetAllowResize, &THeader::SetAllowResize>("AllowResize");
  R.Prop<&THeader::GetBorderStyle, &THeader::SetBorderStyle>("BorderStyle");
  R.Method<&THeader::GetSectionWidth>("SectionWidth");
  R.Set("SectionWidth", KX_SET(Self<THeader>(A)->SetSectionWidth(Arg<Integer>(A, 0), From<Integer>(V))), 1,
        {varNull});
  // Sections[i] is the caption of section i.
  R.IGet("Sections", &ReadLine<THeader, &THeader::Sections>);
  Adapter->AddISet(R.Current(), "Sections", &WriteLine<THeader, &THeader::Sections>, 1, {0});

  R.Class<TCustomRadioGroup>();
  Creator<TRadioGroup>(R);

  Creator<TSplitter>(R);
  R.Prop<&TSplitter::GetBeveled, &TSplitter::SetBeveled>("Beveled");
  R.Get("MinSize", KX_GET(V = Variant(unsigned(Self<TSplitter>(A)->GetMinSize()))));
  R.Set("MinSize", &Write<&TSplitter::SetMinSize>);

  RegisterClasses({TShape::StaticClass(), TPaintBox::StaticClass(), TImage::StaticClass(), TBevel::StaticClass(),
                   TTimer::StaticClass(), TPanel::StaticClass(), TPage::StaticClass(), TNotebook::StaticClass(),
                   THeader::StaticClass(), TRadioGroup::StaticClass(), TSplitter::StaticClass()});
}

}  // namespace kx::KxInterpreter_ExtCtrls
