/*
 * Connects native controls with scripts in both directions. When a control fires an event, a
 * handler packs the parameters into script values, calls the script function through CallScript
 * and copies back the slots that the event passes by reference. In the other direction,
 * registration gives the adapter constants, classes, members, functions and event types, and each
 * member is a small function that unpacks its arguments and calls the control. Registration order
 * matters, because members carry no class name and belong to the class named last. Messages and
 * device context handles coming from scripts are checked before a control uses them.
 */
#include "KxInterpreter_Controls.h"

#include "KxInterpreterAdapterKit.internal.h"
#include "gfx/Graphics.h"
#include "gfx/ImgList.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "win/Messages.h"

namespace kx {

VCL_CLASS_EX(TKxInterpreterControlsEvent, TKxInterpreterEvent, nullptr, (void)0)

namespace {
// The set's bits pass through uint32_t, which drops any sign, before they become the Integer that
// S2V takes.
Variant ShiftV(TShiftState S) { return S2V(Integer(uint32_t(S.ToInt()))); }
}  // namespace

// The button goes as its ordinal in a byte, which matches the order of the mb constants registered
// below: mbLeft is 0, mbRight 1, mbMiddle 2. Nothing is read back, since the event has no
// parameter passed by reference.
void TKxInterpreterControlsEvent::HandleMouse(TObject* Sender, TMouseButton Button, TShiftState Shift,
                                              Integer X, Integer Y) {
  TKxInterpreterArgs Args;
  adapt::CallScript(this, Args, {O2V(Sender), Variant(Byte(Button)), ShiftV(Shift), X, Y});
}
void TKxInterpreterControlsEvent::HandleMouseMove(TObject* Sender, TShiftState Shift, Integer X, Integer Y) {
  TKxInterpreterArgs Args;
  adapt::CallScript(this, Args, {O2V(Sender), ShiftV(Shift), X, Y});
}
// Key sits in slot 1 of the list, after Sender, and is read from that same slot once the script
// returns; changing the order of the list means changing the index too. The cast to Word keeps the
// low 16 bits, so 65537 would come back as 1.
void TKxInterpreterControlsEvent::HandleKey(TObject* Sender, Word& Key, TShiftState Shift) {
  TKxInterpreterArgs Args;
  adapt::CallScript(this, Args, {O2V(Sender), Variant(Key), ShiftV(Shift)});
  Key = Word(Args.Values[1].AsInteger());
}
void TKxInterpreterControlsEvent::HandleKeyPress(TObject* Sender, char32_t& Key) {
  // The script sees the typed character as a string and may put any one
  // character in its place, or #0 (or an empty string) to cancel it.
  const String Typed = TypedCharText(Key);
  TKxInterpreterArgs Args;
  adapt::CallScript(this, Args, {O2V(Sender), Typed});
  const String K = Args.Values[1].AsString();
  // An unchanged text leaves Key exactly as it came, without a second conversion from text to
  // code.
  if (K == Typed) return;
  // Both forms of cancelling are dealt with here, before the conversion below, where a zero code
  // means something else.
  if (K.empty() || K == String(1, '\0')) {
    Key = 0;
    return;
  }
  // Cancelling has been handled above, so a zero code here can only mean that the text is not a
  // single character, and it is reported instead of swallowing the key.
  const char32_t C = TypedCharCode(K);
  if (!C) throw EInvalidOperation("A key-press handler can put only one character in place of a typed key, not '" + K + "'");
  Key = C;
}
void TKxInterpreterControlsEvent::HandleDragOver(TObject* Sender, TObject* Source, Integer X, Integer Y,
                                                 TDragState State, bool& Accept) {
  // The state goes as a set value holding its ordinal.
  TKxInterpreterArgs Args;
  // Accept is the sixth value and so slot 5, after Sender, Source, X, Y and State. The caller's
  // current answer goes in, and therefore stands when the script does not touch it.
  adapt::CallScript(this, Args, {O2V(Sender), O2V(Source), X, Y, S2V(Integer(State)), Accept});
  Accept = Args.Values[5].AsBoolean();
}
void TKxInterpreterControlsEvent::HandleDragDrop(TObject* Sender, TObject* Source, Integer X, Integer Y) {
  TKxInterpreterArgs Args;
  adapt::CallScript(this, Args, {O2V(Sender), O2V(Source), X, Y});
}
// The drag object travels both ways: the script sees the one proposed by the caller and may put
// another in slot 1. The result is converted to TDragObject before it replaces the caller's
// pointer.
void TKxInterpreterControlsEvent::HandleStartDrag(TObject* Sender, TDragObject*& DragObject) {
  TKxInterpreterArgs Args;
  adapt::CallScript(this, Args, {O2V(Sender), O2V(DragObject)});
  DragObject = adapt::ToObj<TDragObject>(Args.Values[1]);
}
void TKxInterpreterControlsEvent::HandleEndDrag(TObject* Sender, TObject* Target, Integer X, Integer Y) {
  TKxInterpreterArgs Args;
  adapt::CallScript(this, Args, {O2V(Sender), O2V(Target), X, Y});
}

namespace KxInterpreter_Controls {
using namespace adapt;

namespace {

// Reaches the protected members scripts are given.
class THackControl : public TControl {
 public:
  using TControl::ChangeScale;
};
}  // namespace

// The access class scripts may name: a custom control's painting.
class THackCustomControl : public TCustomControl {
  // A runtime class of its own is needed because this class is registered with the adapter by its
  // StaticClass; THackControl above serves only in a cast and has none. Keep it free of fields and
  // overrides, since ordinary custom controls are cast to it.
  VCL_DECLARE_CLASS(THackCustomControl, TCustomControl)
 public:
  using TCustomControl::Paint;
  using TCustomControl::PaintWindow;
};
VCL_CLASS_EX(THackCustomControl, TCustomControl, nullptr, (void)0)

namespace {

const String NoGdi = "there are no GDI handles on this platform";
const String NoDragImages = "image lists here have no drag images";

// A script sends only messages known to carry plain numbers: any other may
// make the control read a record, a window or an object at whatever address
// the script gave. A parameter that is a window or an address elsewhere
// passes only as 0 (none).
struct TPlainMessage {
  Cardinal Msg;
  // True means that the parameter must be 0; false lets any number through.
  bool WParamZero, LParamZero;
};

// This is a list of what is allowed, so a message without a row is refused, private messages
// included. WM_SETTEXT, for example, takes any WParam but only a zero LParam, because its LParam
// is the address of the text; WM_SETFOCUS needs a zero WParam, because that is a window. Before
// adding a row, make sure what both parameters mean for that message.
constexpr TPlainMessage PlainMessages[] = {
    {WM_NULL, false, false},         {WM_MOVE, false, false},         {WM_SIZE, false, false},
    {WM_SETFOCUS, true, false},      {WM_KILLFOCUS, true, false},     {WM_ENABLE, false, false},
    {WM_SETREDRAW, false, false},    {WM_SETTEXT, false, true},       {WM_GETTEXT, false, true},
    {WM_GETTEXTLENGTH, false, false}, {WM_PAINT, true, false},        {WM_CLOSE, false, false},
    {WM_SHOWWINDOW, false, false},   {WM_CANCELMODE, false, false},   {WM_GETDLGCODE, false, true},
    {WM_NCHITTEST, false, false},    {WM_KEYDOWN, false, false},      {WM_KEYUP, false, false},
    {WM_CHAR, false, false},         {WM_DEADCHAR, false, false},     {WM_SYSKEYDOWN, false, false},
    {WM_SYSKEYUP, false, false},     {WM_SYSCHAR, false, false},      {WM_SYSDEADCHAR, false, false},
    {WM_COMMAND, false, true},       {WM_SYSCOMMAND, false, false},   {WM_TIMER, false, true},
    {WM_HSCROLL, false, true},       {WM_VSCROLL, false, true},       {WM_CHANGEUISTATE, false, false},
    {WM_UPDATEUISTATE, false, false}, {WM_QUERYUISTATE, false, false}, {WM_MOUSEMOVE, false, false},
    {WM_LBUTTONDOWN, false, false},  {WM_LBUTTONUP, false, false},    {WM_LBUTTONDBLCLK, false, false},
    {WM_RBUTTONDOWN, false, false},  {WM_RBUTTONUP, false, false},    {WM_RBUTTONDBLCLK, false, false},
    {WM_MBUTTONDOWN, false, false},  {WM_MBUTTONUP, false, false},    {WM_MBUTTONDBLCLK, false, false},
    {WM_MOUSEWHEEL, false, false},   {WM_MOUSEHWHEEL, false, false},  {WM_MOUSEHOVER, false, false},
    {WM_MOUSELEAVE, false, false},   {WM_CUT, false, false},          {WM_COPY, false, false},
    {WM_PASTE, false, false},        {WM_CLEAR, false, false},        {WM_UNDO, false, false},
    {WM_ENTERSIZEMOVE, false, false}, {WM_EXITSIZEMOVE, false, false}, {EM_SETREADONLY, false, false},
    {CB_SETCURSEL, false, false},    {CB_SHOWDROPDOWN, false, false}, {CB_RESETCONTENT, false, false},
};

// Returns quietly for an allowed message and otherwise ends in Unavailable. The callers send the
// message straight after this call, so they depend on a refusal not returning.
void CheckMessage(Cardinal Msg, WPARAM WParam, intptr_t LParam, const char* Member) {
  for (const TPlainMessage& M : PlainMessages)
    if (M.Msg == Msg) {
      // A forbidden parameter leaves the loop and meets the same refusal as an unknown message:
      // WM_TIMER with LParam 0 passes, with LParam 4096 it is refused as $0113. The first row for
      // a message decides, so a second row for the same number would never be reached.
      if ((M.WParamZero && WParam != 0) || (M.LParamZero && LParam != 0)) break;
      return;
    }
  Unavailable(Member, "message $" + IntToHex(Integer(Msg), 4) +
                          " is not known to carry plain numbers (it may carry addresses, which scripts cannot give)");
}

void Perform(Variant& V, TKxInterpreterArgs& A) {
  TControl* C = Self<TControl>(A);
  Cardinal Msg = ToCardinal(A.Values[0]);
  // WParam is taken as unsigned and LParam below as signed, so an LParam of -1 is still -1 after
  // widening.
  WPARAM W = WPARAM(ToCardinal(A.Values[1]));
  LPARAM L = LPARAM(A.Values[2].AsInteger());
  // The check has to see the same converted values that are sent, and has to come before the
  // control receives them.
  CheckMessage(Msg, W, L, "TControl.Perform");
  V = Integer(C->Perform(Msg, W, L));
}

// The message of a broadcast is its number; its result comes back in the slot.
void Broadcast(Variant&, TKxInterpreterArgs& A) {
  TWinControl* C = Self<TWinControl>(A);
  // The empty braces set all fields to zero, so the parameters go out as 0 and Result reads 0 if
  // no control answers.
  TMessage M{};
  M.Msg = ToCardinal(A.Values[0]);
  // The 0 is the WParam really sent, but the 1 only stands for a nonzero LParam. It makes the
  // check refuse rows that demand a zero LParam, such as WM_COMMAND or WM_TIMER, although M itself
  // carries 0. WM_SETFOCUS, which restricts only WParam, passes.
  CheckMessage(M.Msg, 0, 1, "TWinControl.Broadcast");
  C->Broadcast(M);
  // The result overwrites the message number, so a script variable passed here no longer holds the
  // message afterwards.
  A.Values[0] = Integer(M.Result);
}

// The control's text copied into a buffer bounded by the string passed;
// only the count returns.
void GetTextBuf(Variant& V, TKxInterpreterArgs& A) {
  TControl* C = Self<TControl>(A);
  // The length of the string passed stands for the size of the buffer, whatever Size claims.
  size_t Room = A.Values[0].AsString().size() + 1;  // the characters and the terminator
  Integer Size = Arg<Integer>(A, 1);
  // Zero and negative sizes must leave here: converted to size_t and reduced by one below, they
  // would become huge and no longer limit the count.
  if (Size <= 0) {
    V = 0;
    return;
  }
  String Text = C->GetText();
  // The smallest of three limits wins, each without the terminator. With a text of 10 characters,
  // a string of 6 (Room 7) and Size 20, the choice is between 10, 19 and 6, so N is 6.
  size_t N = std::min({Text.size(), size_t(Size) - 1, Room - 1});
  V = Integer(N);
}

// Turns a number from a script into a device context handle. A number for which no device context
// is found raises an exception here, before PaintTo, PaintWindow or MoveWindowOrg can draw with
// it.
HDC CheckedDC(const Variant& V) {
  HDC DC = reinterpret_cast<HDC>(uintptr_t(ToCardinal(V)));
  if (!TDeviceContext::FromHandle(DC)) throw EInvalidOperation("Invalid device context handle");
  return DC;
}

// Cursor identifiers.
const std::pair<const char*, TCursor> CursorNames[] = {
    {"crDefault", crDefault},     {"crNone", crNone},         {"crArrow", crArrow},
    {"crCross", crCross},         {"crIBeam", crIBeam},       {"crSizeNESW", crSizeNESW},
    {"crSizeNS", crSizeNS},       {"crSizeNWSE", crSizeNWSE}, {"crSizeWE", crSizeWE},
    {"crUpArrow", crUpArrow},     {"crHourGlass", crHourGlass}, {"crDrag", crDrag},
    {"crNoDrop", crNoDrop},       {"crHSplit", crHSplit},     {"crVSplit", crVSplit},
    {"crMultiDrag", crMultiDrag}, {"crSQLWait", crSQLWait},   {"crNo", crNo},
    {"crAppStart", crAppStart},   {"crHelp", crHelp},         {"crHandPoint", crHandPoint},
    {"crSize", crSize},           {"crSizeAll", crSizeAll}};
// Searches by value and leaves Ident untouched when nothing matches. If two names share a value,
// the one earlier in the table is returned.
bool CursorIdent(Integer Cursor, String& Ident) {
  for (const auto& C : CursorNames)
    if (C.second == Cursor) return Ident = C.first, true;
  return false;
}
// Searches by name without regard to case, so crhandpoint finds crHandPoint. Cursor keeps its old
// value when the name is unknown, which StringToCursor and IdentToCursor rely on.
bool IdentCursor(const String& Ident, Integer& Cursor) {
  for (const auto& C : CursorNames)
    if (SameText(Ident, C.first)) return Cursor = C.second, true;
  return false;
}

// An image list's pictures from a bitmap file or resource, replacing its images.
bool LoadImages(TCustomImageList* L, Integer ResType, const std::function<void(TBitmap&)>& Load,
                TColor MaskColor) {
  // 0 is the ordinal of rtBitmap in the constants below; rtCursor and rtIcon are refused before
  // anything is loaded.
  if (ResType != 0) Unavailable("TCustomImageList", "only bitmaps load into image lists here");
  TBitmap B;
  // Loading comes before Clear, so a file or resource that fails to load with an exception leaves
  // the list with its old images.
  Load(B);
  L->Clear();
  L->AddMasked(&B, MaskColor);
  return true;
}

// The position of a name in its list is its value, so the order has to follow the native
// enumeration. Putting a name in the middle would shift all the values after it.
void Constants(TUnitReg& R) {
  R.Enum({"dmDragEnter", "dmDragLeave", "dmDragMove", "dmDragDrop", "dmDragCancel", "dmFindTarget"});
  R.Enum({"alNone", "alTop", "alBottom", "alLeft", "alRight", "alClient"});
  R.Enum({"csLButtonDown", "csClicked", "csPalette", "csReadingState", "csAlignmentNeeded",
          "csFocusing", "csCreating", "csPaintCopy"});
  R.Enum({"csAcceptsControls", "csCaptureMouse", "csDesignInteractive", "csClickEvents", "csFramed",
          "csSetCaption", "csOpaque", "csDoubleClicks", "csFixedWidth", "csFixedHeight",
          "csNoDesignVisible", "csReplicatable", "csNoStdEvents", "csDisplayDragImage", "csReflector",
          "csActionClient", "csMenuEvents"});
  R.Enum({"mbLeft", "mbRight", "mbMiddle"});
  R.Enum({"dmManual", "dmAutomatic"});
  // HandleDragOver sends the state by these ordinals, so dsDragMove reaches a script as a set
  // value holding 2.
  R.Enum({"dsDragEnter", "dsDragLeave", "dsDragMove"});
  R.Enum({"sfLeft", "sfTop", "sfWidth", "sfHeight", "sfFont"});
  R.Enum({"imDisable", "imClose", "imOpen", "imDontCare", "imSAlpha", "imAlpha", "imHira", "imSKata",
          "imKata", "imChinese", "imSHanguel", "imHanguel"});
  R.Enum({"dsFocus", "dsSelected", "dsNormal", "dsTransparent"});
  R.Enum({"itImage", "itMask"});
  R.Enum({"rtBitmap", "rtCursor", "rtIcon"});
  R.Enum({"lrDefaultColor", "lrDefaultSize", "lrFromFile", "lrMap3DColors", "lrTransparent",
          "lrMonoChrome"});
}

// The drag-image members, registered on two classes alike.
void DragImageMembers(TUnitReg& R) {
  // These names stay known to scripts but answer with a reason instead of doing anything. The last
  // number is the argument count, left out where a member takes none.
  R.Get("BeginDrag", KX_NOPE("TCustomImageList.BeginDrag", NoDragImages), 3);
  R.Get("DragLock", KX_NOPE("TCustomImageList.DragLock", NoDragImages), 3);
  R.Get("DragMove", KX_NOPE("TCustomImageList.DragMove", NoDragImages), 2);
  R.Get("EndDrag", KX_NOPE("TCustomImageList.EndDrag", NoDragImages));
  R.Get("SetDragImage", KX_NOPE("TCustomImageList.SetDragImage", NoDragImages), 3);
  R.Get("DragUnlock", KX_NOPE("TCustomImageList.DragUnlock", NoDragImages));
  R.Get("HideDragImage", KX_NOPE("TCustomImageList.HideDragImage", NoDragImages));
  R.Get("ShowDragImage", KX_NOPE("TCustomImageList.ShowDragImage", NoDragImages));
  R.Get("Dragging", KX_NOPE("TCustomImageList.Dragging", NoDragImages));
  R.Get("DragCursor", KX_NOPE("TCustomImageList.DragCursor", NoDragImages));
  R.Set("DragCursor", KX_NOPE_SET("TCustomImageList.DragCursor", NoDragImages));
}

}  // namespace

// R is bound to the unit name Controls and passes what it is given to Adapter. Each R.Class call
// opens a class, and the members after it belong to that class until the next one, so lines cannot
// be moved freely between the blocks.
void RegisterKxInterpreterAdapter(TKxInterpreterAdapter* Adapter) {
  TUnitReg R(Adapter, "Controls");
  Constants(R);

  // TControl
  R.Class<TControl>();
  R.Get("Create", &NewOwned<TControl>, 1);
  // Scripts give only the first argument; the drag threshold is fixed at -1.
  R.Get("BeginDrag", KX_GET(Self<TControl>(A)->BeginDrag(Arg<bool>(A, 0), -1)), 1);
  R.Method<&TControl::BringToFront>("BringToFront");
  R.Method<&TControl::ClientToScreen>("ClientToScreen");
  R.Method<&TControl::ScreenToClient>("ScreenToClient");
  R.Method<&TControl::Dragging>("Dragging");
  // The source goes without a class check, but must be an object.
  R.Method<&TControl::DragDrop>("DragDrop");
  R.Method<&TControl::EndDrag>("EndDrag");
  R.Get("GetTextBuf", &GetTextBuf, 2);
  R.Method<&TControl::GetTextLen>("GetTextLen");
  R.Method<&TControl::Hide>("Hide");
  R.Method<&TControl::Invalidate>("Invalidate");
  R.Get("Perform", &Perform, 3);
  R.Method<&TControl::Refresh>("Refresh");
  R.Method<&TControl::Repaint>("Repaint");
  R.Method<&TControl::SendToBack>("SendToBack");
  R.Method<&TControl::SetBounds>("SetBounds");
  R.Get("SetTextBuf", KX_GET(Self<TControl>(A)->SetText(Arg<String>(A, 0))), 1);
  R.Method<&TControl::Show>("Show");
  R.Method<&TControl::Update>("Update");
  R.Prop<&TControl::GetAlign, &TControl::SetAlign>("Align");
  R.Prop<&TControl::BoundsRect, &TControl::SetBoundsRect>("BoundsRect");
  R.Prop<&TControl::GetClientHeight, &TControl::SetClientHeight>("ClientHeight");
  R.Prop<&TControl::GetClientWidth, &TControl::SetClientWidth>("ClientWidth");
  R.Prop<&TControl::GetParent, &TControl::SetParent>("Parent");
  R.Prop<&TControl::GetShowHint, &TControl::SetShowHint>("ShowHint");
  R.Prop<&TControl::GetVisible, &TControl::SetVisible>("Visible");
  R.Prop<&TControl::GetEnabled, &TControl::SetEnabled>("Enabled");
  R.Prop<&TControl::GetLeft, &TControl::SetLeft>("Left");
  R.Prop<&TControl::GetTop, &TControl::SetTop>("Top");
  R.Prop<&TControl::GetWidth, &TControl::SetWidth>("Width");
  R.Prop<&TControl::GetHeight, &TControl::SetHeight>("Height");
  R.Prop<&TControl::GetCursor, &TControl::SetCursor>("Cursor");
  R.Prop<&TControl::GetHint, &TControl::SetHint>("Hint");
  R.ReadOnly<&TControl::ClientOrigin>("ClientOrigin");
  R.Get("ClientRect", KX_NOT_DONE("TControl.ClientRect"));
  R.Get("ControlState", KX_NOT_DONE("TControl.ControlState"));
  R.Set("ControlState", KX_NOT_DONE_SET("TControl.ControlState"));
  R.Get("ControlStyle", KX_NOT_DONE("TControl.ControlStyle"));
  R.Set("ControlStyle", KX_NOT_DONE_SET("TControl.ControlStyle"));
  R.Get("WindowProc", KX_NOT_DONE("TControl.WindowProc"));
  R.Set("WindowProc", KX_NOT_DONE_SET("TControl.WindowProc"));
  // Caption, Text and WindowText are three names for one value: writing any of them changes what
  // the others return.
  R.Prop<&TControl::GetText, &TControl::SetText>("Caption");
  R.Prop<&TControl::GetText, &TControl::SetText>("Text");
  R.Prop<&TControl::GetColor, &TControl::SetColor>("Color");
  // One line here refuses both reading and writing the property.
  KX_NOPE_PROP(R, "DesktopFont", "TControl.DesktopFont", "there is no desktop font setting here");
  R.Prop<&TControl::GetDragCursor, &TControl::SetDragCursor>("DragCursor");
  R.Prop<&TControl::GetDragMode, &TControl::SetDragMode>("DragMode");
  R.Prop<&TControl::GetFont, &TControl::SetFont>("Font");
  R.FieldProp<&TControl::IsControl>("IsControl");
  R.Prop<&TControl::GetMouseCapture, &TControl::SetMouseCapture>("MouseCapture");
  R.Prop<&TControl::GetParentColor, &TControl::SetParentColor>("ParentColor");
  R.Prop<&TControl::GetParentFont, &TControl::SetParentFont>("ParentFont");
  R.Prop<&TControl::GetParentShowHint, &TControl::SetParentShowHint>("ParentShowHint");
  R.Prop<&TControl::GetPopupMenu, &TControl::SetPopupMenu>("PopupMenu");
  // The window text is the control's text, copied both ways.
  R.Prop<&TControl::GetText, &TControl::SetText>("WindowText");

  // TWinControl
  R.Class<TWinControl>();
  R.Get("Create", &NewOwned<TWinControl>, 1);
  R.Get("CreateParented",
        KX_GET(V = O2V(TWinControl::CreateParented(TWinControl::StaticClass(), HWND(ToCardinal(A.Values[0]))))), 1);
  // varByRef is what lets the result that Broadcast leaves in slot 0 get back to the script's
  // variable.
  R.Get("Broadcast", &Broadcast, 1, {varByRef});
  R.Method<&TWinControl::CanFocus>("CanFocus");
  R.Method<&TWinControl::Focused>("Focused");
  R.Method<&TWinControl::HandleAllocated>("HandleAllocated");
  R.Method<&TWinControl::ContainsControl>("ContainsControl");
  // The last argument is fixed at false, which in the VCL leaves windowed controls out of the
  // search.
  R.Get("ControlAtPos",
        KX_GET(V = O2V(Self<TWinControl>(A)->ControlAtPos(Arg<TPoint>(A, 0), Arg<bool>(A, 1), false))), 2);
  R.Method<&TWinControl::DisableAlign>("DisableAlign");
  R.Method<&TWinControl::EnableAlign>("EnableAlign");
  R.Method<&TWinControl::Realign>("Realign");
  R.Method<&TWinControl::HandleNeeded>("HandleNeeded");
  R.Method<&TWinControl::Invalidate>("Invalidate");
  R.Method<&TWinControl::Repaint>("Repaint");
  R.Method<&TWinControl::SetFocus>("SetFocus");
  R.Method<&TWinControl::Update>("Update");
  R.Method<&TWinControl::UpdateControlState>("UpdateControlState");
  // The native call fills a vector, whose controls are then appended to the script's list in the
  // same order. The list is not cleared first, so earlier entries stay in front, and a null list
  // is ignored.
  R.Get("GetTabOrderList", KX_GET({
          TWinControl* C = Self<TWinControl>(A);
          TList* L = Arg<TList*>(A, 0);
          std::vector<TWinControl*> Items;
          C->GetTabOrderList(Items);
          if (L)
            for (TWinControl* W : Items) L->Add(W);
        }), 1);
  R.Method<&TWinControl::InsertControl>("InsertControl");
  R.Method<&TWinControl::RemoveControl>("RemoveControl");
  // The handle is checked before any painting starts; the two remaining arguments are the
  // position.
  R.Get("PaintTo", KX_GET({
          TWinControl* C = Self<TWinControl>(A);
          HDC DC = CheckedDC(A.Values[0]);
          C->PaintTo(DC, Arg<Integer>(A, 1), Arg<Integer>(A, 2));
        }), 3);
  // Scales by the fraction M / D: 150 and 100 make the control half as large again. A zero divisor
  // is refused before DisableAlign, so that call is not left without its EnableAlign. Alignment is
  // held off so that children are not realigned halfway through. The cast goes by way of TControl
  // because THackControl derives from TControl, not from TWinControl.
  R.Get("ScaleBy", KX_GET({
          TWinControl* C = Self<TWinControl>(A);
          Integer M = Arg<Integer>(A, 0), D = Arg<Integer>(A, 1);
          if (D == 0) throw EDivByZero("Division by zero");
          C->DisableAlign();
          static_cast<THackControl*>(static_cast<TControl*>(C))->ChangeScale(M, D);
          C->EnableAlign();
        }), 2);
  R.Method<&TWinControl::ScrollBy>("ScrollBy");
  R.Method<&TWinControl::SetBounds>("SetBounds");
  R.Get("Brush", &Read<&TWinControl::Brush>);
  R.ReadOnly<&TWinControl::ControlCount>("ControlCount");
  R.Get("Handle", KX_GET(V = Integer(Self<TWinControl>(A)->GetHandle())));
  R.ReadOnly<&TWinControl::Showing>("Showing");
  R.IGet("Controls", KX_GET(V = O2V(Self<TWinControl>(A)->Controls(Arg<Integer>(A, 0)))));
  // The two functions are kept in variables because ParentWindow and ParentWidget are names for
  // the same property and share them.
  const auto ParentWindowGet = KX_GET(V = Integer(Self<TWinControl>(A)->GetParentWindow()));
  const auto ParentWindowSet = KX_SET(Self<TWinControl>(A)->SetParentWindow(HWND(ToCardinal(V))));
  R.Get("ParentWindow", ParentWindowGet);
  R.Set("ParentWindow", ParentWindowSet);
  R.Prop<&TWinControl::GetTabOrder, &TWinControl::SetTabOrder>("TabOrder");
  R.Prop<&TWinControl::GetTabStop, &TWinControl::SetTabStop>("TabStop");
  // The accessors belong to TControl, but the name is registered on TWinControl, so it is not
  // among the members given to plain controls above.
  R.Prop<&TControl::GetHelpContext, &TControl::SetHelpContext>("HelpContext");
  R.Get("ParentWidget", ParentWindowGet);
  R.Set("ParentWidget", ParentWindowSet);
  R.Prop<&TWinControl::GetCtl3D, &TWinControl::SetCtl3D>("Ctl3D");
  R.Prop<&TWinControl::GetParentCtl3D, &TWinControl::SetParentCtl3D>("ParentCtl3D");
  KX_NOPE_PROP(R, "DefWndProc", "TWinControl.DefWndProc", "window procedures are not given to scripts");
  KX_NOPE_PROP(R, "ImeMode", "TWinControl.ImeMode", "there are no input method settings here");
  KX_NOPE_PROP(R, "ImeName", "TWinControl.ImeName", "there are no input method settings here");
  R.Get("WindowHandle", KX_GET(V = Integer(Self<TWinControl>(A)->WindowHandle())));
  // Reading gives the handle as a number, while writing is refused, so a script cannot put another
  // window behind a control.
  R.Set("WindowHandle", KX_NOPE_SET("TWinControl.WindowHandle", "a control's window is its own"));

  R.Class<TGraphicControl>();
  R.Get("Create", &NewOwned<TGraphicControl>, 1);

  R.Class<TCustomControl>();
  R.Get("Create", &NewOwned<TCustomControl>, 1);
  // The cast only opens access to the protected Paint; the object remains what it was, and a
  // virtual Paint still runs the version of its real class.
  R.Get("Paint", KX_GET(static_cast<THackCustomControl*>(Self<TCustomControl>(A))->Paint()));
  R.Get("PaintWindow", KX_GET({
          auto* C = static_cast<THackCustomControl*>(Self<TCustomControl>(A));
          C->PaintWindow(CheckedDC(A.Values[0]));
        }), 1);
  R.ReadOnly<&TCustomControl::Canvas>("Canvas");

  // TCustomImageList
  R.Class<TCustomImageList>();
  R.Get("Create", &NewOwned<TCustomImageList>, 1);
  // Takes the two sizes and no owner, unlike Create, which has an owner as its one argument.
  R.Get("CreateSize", KX_GET(V = O2V(new TCustomImageList(Arg<Integer>(A, 0), Arg<Integer>(A, 1)))), 2);
  R.Get("Assign", &Assign<TCustomImageList>, 1);
  R.Method<&TCustomImageList::Add>("Add");
  R.Method<&TCustomImageList::AddMasked>("AddMasked");
  R.Method<&TCustomImageList::AddIcon>("AddIcon");
  R.Get("AddImages", KX_NOPE("TCustomImageList.AddImages", "images are not copied between image lists here"), 1);
  R.Method<&TCustomImageList::Clear>("Clear");
  R.Method<&TCustomImageList::Delete>("Delete");
  // The final true is the enabled flag, so scripts always get the normal look of an image, not the
  // disabled one.
  R.Get("Draw", KX_GET({
          TCustomImageList* L = Self<TCustomImageList>(A);
          L->Draw(Arg<TCanvas*>(A, 0), Arg<Integer>(A, 1), Arg<Integer>(A, 2), Arg<Integer>(A, 3), true);
        }), 4);
  R.Get("DrawOverlay", KX_NOPE("TCustomImageList.DrawOverlay", "image lists here have no overlays"), 5);
  // The script's order is type, name, mask colour. Name is captured by reference, which holds
  // because LoadImages runs the loader before this function returns.
  R.Get("FileLoad", KX_GET({
          TCustomImageList* L = Self<TCustomImageList>(A);
          String Name = Arg<String>(A, 1);
          V = LoadImages(L, Arg<Integer>(A, 0), [&](TBitmap& B) { B.LoadFromFile(Name); }, Arg<Integer>(A, 2));
        }), 3);
  // Works like FileLoad with a resource as the source; the module instance is fixed at 0, where
  // ResInstLoad takes it from the script.
  R.Get("ResourceLoad", KX_GET({
          TCustomImageList* L = Self<TCustomImageList>(A);
          String Name = Arg<String>(A, 1);
          V = LoadImages(L, Arg<Integer>(A, 0), [&](TBitmap& B) { B.LoadFromResourceName(0, Name); },
                         Arg<Integer>(A, 2));
        }), 3);
  // The instance occupies slot 0, so type, name and mask colour each move up one slot compared
  // with ResourceLoad.
  R.Get("ResInstLoad", KX_GET({
          TCustomImageList* L = Self<TCustomImageList>(A);
          HINST Instance = HINST(ToCardinal(A.Values[0]));
          String Name = Arg<String>(A, 2);
          V = LoadImages(L, Arg<Integer>(A, 1), [&](TBitmap& B) { B.LoadFromResourceName(Instance, Name); },
                         Arg<Integer>(A, 3));
        }), 4);
  R.Method<&TCustomImageList::GetBitmap>("GetBitmap");
  R.Method<&TCustomImageList::GetIcon>("GetIcon");
  // Only drag image lists have a hot spot of their own.
  R.Get("GetHotSpot", KX_GET((void)Self<TCustomImageList>(A); V = To(TPoint(0, 0))));
  R.Get("GetImageBitmap", KX_NOPE("TCustomImageList.GetImageBitmap", NoGdi));
  R.Get("GetMaskBitmap", KX_NOPE("TCustomImageList.GetMaskBitmap", NoGdi));
  // There is never a handle behind an image list here.
  R.Get("HandleAllocated", KX_GET((void)Self<TCustomImageList>(A); V = false));
  R.Method<&TCustomImageList::Insert>("Insert");
  // The icon is added at the end and then moved into place. With 5 images and Index 2, it is added
  // as 5 and moved to 2, and the former images 2 to 4 become 3 to 5.
  R.Get("InsertIcon", KX_GET({
          TCustomImageList* L = Self<TCustomImageList>(A);
          Integer Index = Arg<Integer>(A, 0);
          TIcon* Icon = Arg<TIcon*>(A, 1);
          Integer Last = L->AddIcon(Icon);
          L->Move(Last, Index);
        }), 2);
  R.Method<&TCustomImageList::InsertMasked>("InsertMasked");
  R.Method<&TCustomImageList::Move>("Move");
  R.Get("Overlay", KX_NOPE("TCustomImageList.Overlay", "image lists here have no overlays"), 2);
  R.Method<&TCustomImageList::Replace>("Replace");
  R.Method<&TCustomImageList::ReplaceIcon>("ReplaceIcon");
  R.Method<&TCustomImageList::ReplaceMasked>("ReplaceMasked");
  R.Get("RegisterChanges", KX_GET(Self<TCustomImageList>(A)->RegisterChanges(Arg<TChangeLink*>(A, 0))), 1);
  R.Get("UnRegisterChanges", KX_GET(Self<TCustomImageList>(A)->UnRegisterChanges(Arg<TChangeLink*>(A, 0))), 1);
  R.Get("GetResource", KX_GET((void)0), 5);
  R.Get("GetInstRes", KX_GET((void)0), 6);
  R.ReadOnly<&TCustomImageList::Count>("Count");
  R.Get("Handle", KX_NOPE("TCustomImageList.Handle", NoGdi));
  R.Set("Handle", KX_NOPE_SET("TCustomImageList.Handle", NoGdi));
  // Adds the members to TCustomImageList, the class opened last, so this call must stay ahead of
  // the next R.Class.
  DragImageMembers(R);

  R.Class<TImageList>();
  // The drag members again, on the class that stands for drag image lists.
  DragImageMembers(R);

  // A null object gives false, because the test stops before InheritsFrom is called on it.
  R.Function("IsDragObject", KX_GET({
               TObject* O = Arg<TObject*>(A, 0);
               V = O && O->InheritsFrom(TDragObject::StaticClass());
             }), 1);
  R.Function("FindControl", KX_GET(V = O2V(FindControl(HWND(ToCardinal(A.Values[0]))))), 1);
  R.Function("FindVCLWindow", KX_GET(V = O2V(FindVCLWindow(Arg<TPoint>(A, 0)))), 1);
  R.Function("FindDragTarget", KX_GET(V = O2V(FindDragTarget(Arg<TPoint>(A, 0), Arg<bool>(A, 1)))), 2);
  R.Function("GetCaptureControl", KX_GET(V = O2V(GetCaptureControl())), 0);
  R.Function("SetCaptureControl", KX_GET(SetCaptureControl(Arg<TControl*>(A, 0))), 1);
  R.Function("CancelDrag", KX_NOPE("CancelDrag", "a drag is ended by its control's EndDrag here"), 0);
  // A cursor without a name comes back as its decimal number, so there is a text for every value
  // and StringToCursor can read it again.
  R.Function("CursorToString", KX_GET({
               String Ident;
               Integer C = Arg<Integer>(A, 0);
               V = CursorIdent(C, Ident) ? Ident : IntToStr(C);
             }), 1);
  // Names are tried first, and other text has to be a number, or StrToInt raises an exception. The
  // result is cut to 16 bits, so the text 70000 gives 4464.
  R.Function("StringToCursor", KX_GET({
               Integer C = 0;
               String S = Arg<String>(A, 0);
               if (!IdentCursor(S, C)) C = StrToInt(S);
               V = SmallInt(C);
             }), 1);
  // The return value tells whether a name was found. Slot 1 is written in both cases, so the
  // script's variable becomes an empty string when there is none.
  R.Function("CursorToIdent", KX_GET({
               String Ident;
               V = CursorIdent(Arg<Integer>(A, 0), Ident);
               A.Values[1] = Ident;
             }), 2, {0, varByRef});
  // Unlike CursorToIdent, this writes slot 1 only on success, so an unknown name leaves the
  // script's variable as it was.
  R.Function("IdentToCursor", KX_GET({
               Integer C = 0;
               bool Found = IdentCursor(Arg<String>(A, 0), C);
               V = Found;
               if (Found) A.Values[1] = C;
             }), 2, {0, varByRef});
  R.Function("GetShortHint", KX_GET(V = GetShortHint(Arg<String>(A, 0))), 1);
  R.Function("GetLongHint", KX_GET(V = GetLongHint(Arg<String>(A, 0))), 1);
  R.Function("InitWndProc", KX_NOPE("InitWndProc", "window procedures are not given to scripts"), 4);
  R.Function("SendAppMessage", KX_NOPE("SendAppMessage", "scripts send no messages to the application window"), 3);
  // The offsets are subtracted because raising the window origin moves drawing the other way. From
  // origin (0, 0), moving by 10 and 20 sets (-10, -20), and a point drawn at (0, 0) then appears
  // 10 to the right and 20 down. CheckedDC has already made sure that the second FromHandle finds
  // the context.
  R.Function("MoveWindowOrg", KX_GET({
               TDeviceContext* DC = TDeviceContext::FromHandle(CheckedDC(A.Values[0]));
               TPoint P = DC->WindowOrg();
               DC->SetWindowOrg(TPoint(P.X - Arg<Integer>(A, 1), P.Y - Arg<Integer>(A, 2)));
             }), 3);

  // Each line pairs a native event type with the handler that serves it, and the handler's
  // parameters have to match that type. The pairing is by type and not by event, so one handler
  // covers all events declared with it.
  R.Event<TMouseEvent, &TKxInterpreterControlsEvent::HandleMouse>("TMouseEvent");
  R.Event<TMouseMoveEvent, &TKxInterpreterControlsEvent::HandleMouseMove>("TMouseMoveEvent");
  R.Event<TKeyEvent, &TKxInterpreterControlsEvent::HandleKey>("TKeyEvent");
  R.Event<TKeyPressEvent, &TKxInterpreterControlsEvent::HandleKeyPress>("TKeyPressEvent");
  R.Event<TDragOverEvent, &TKxInterpreterControlsEvent::HandleDragOver>("TDragOverEvent");
  R.Event<TDragDropEvent, &TKxInterpreterControlsEvent::HandleDragDrop>("TDragDropEvent");
  R.Event<TStartDragEvent, &TKxInterpreterControlsEvent::HandleStartDrag>("TStartDragEvent");
  R.Event<TEndDragEvent, &TKxInterpreterControlsEvent::HandleEndDrag>("TEndDragEvent");

  // Goes to the adapter directly because R is bound to Controls and this class belongs under
  // another unit name. It is registered without members of its own.
  Adapter->AddClass("IH_Controls", THackCustomControl::StaticClass(), "THackCustomControl");
}

}  // namespace KxInterpreter_Controls
}  // namespace kx
