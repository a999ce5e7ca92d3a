// Helpers, size constraints and TControl.
#include "vcl/Controls.h"

#include <algorithm>
#include <cctype>

#include "SysUtils.h"
#include "SysUtils.internal.h"
#include "vcl/ActnList.h"
#include "vcl/ComponentWatch.h"
#include "vcl/Controls.internal.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"

namespace vcl {

// Gives visual controls their shared behaviour: key and shortcut conversion, mouse capture, size
// limits, and the bounds, look and parent-derived settings of the base control. A message enters
// through Perform, which calls the replaceable WindowProc; by default WndProc deals with
// design-time, drag and button-state cases, Dispatch picks a handler, and DefaultHandler answers
// the text messages. State setters store the new value and then send a CM_ message to the same
// control, so handlers read the new state. Geometry setters funnel into SetBounds, which fits the
// size to its limits before asking the parent to align. Event handlers may free the control, so
// paths that go on afterwards hold a TComponentWatch.
VCL_ENUM(TAlign, alNone, alTop, alBottom, alLeft, alRight, alClient, alCustom)
VCL_ENUM(TAnchorKind, akLeft, akTop, akRight, akBottom)
VCL_SET(TAnchors, TAnchorKind)
VCL_ENUM(TShiftStateItem, ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble)
VCL_SET(TShiftState, TShiftStateItem)
VCL_ENUM(TMouseButton, mbLeft, mbRight, mbMiddle)
VCL_ENUM(TControlStyleItem, csAcceptsControls, csCaptureMouse, csDesignInteractive, csClickEvents, csFramed,
         csSetCaption, csOpaque, csDoubleClicks, csFixedWidth, csFixedHeight, csNoDesignVisible,
         csReplicatable, csNoStdEvents, csDisplayDragImage, csReflector, csActionClient, csMenuEvents,
         csNeedsBorderPaint, csParentBackground)
VCL_ENUM(TControlStateItem, csLButtonDown, csClicked, csPalette, csReadingState, csAlignmentNeeded, csFocusing,
         csCreating, csPaintCopy, csCustomPaint, csDestroyingHandle, csDocking)
VCL_ENUM(TDragMode, dmManual, dmAutomatic)
VCL_ENUM(TDragState, dsDragEnter, dsDragLeave, dsDragMove)
VCL_ENUM(TDragKind, dkDrag, dkDock)
VCL_ENUM(THelpType, htKeyword, htContext)
VCL_ENUM(TDockOrientation, doNoOrient, doHorizontal, doVertical)
VCL_ENUM(TBiDiMode, bdLeftToRight, bdRightToLeft, bdRightToLeftNoAlign, bdRightToLeftReadingOnly)
VCL_ENUM(TBevelCut, bvNone, bvLowered, bvRaised, bvSpace)
VCL_ENUM(TBevelEdge, beLeft, beTop, beRight, beBottom)
VCL_SET(TBevelEdges, TBevelEdge)
VCL_ENUM(TBevelKind, bkNone, bkTile, bkSoft, bkFlat)

const TAnchors AnchorAlign[7] = {
    {akLeft, akTop},                    // alNone
    {akLeft, akTop, akRight},           // alTop
    {akLeft, akRight, akBottom},        // alBottom
    {akLeft, akTop, akBottom},          // alLeft
    {akRight, akTop, akBottom},         // alRight
    {akLeft, akTop, akRight, akBottom}, // alClient
    {akLeft, akTop},                    // alCustom
};

PTypeInfo TypeInfoCaption() {
  // The lambda runs once, on the first call. Taking Kind from the String type info makes a caption
  // a string of the same kind, told apart only by its type name.
  static PTypeInfo Info = [] {
    PTypeInfo T = GetTypeInfo(static_cast<const String*>(nullptr));
    return NewOrdTypeInfo(T->Kind, "TCaption", otSLong, 0, 0);
  }();
  return Info;
}

PTypeInfo TypeInfoCursor() {
  // The limits are those of a signed 16-bit number, matching otSWord.
  static PTypeInfo Info = NewOrdTypeInfo(tkInteger, "TCursor", otSWord, -32768, 32767);
  return Info;
}

// A function-local static is built on first use, so hooks can be installed from another file's
// static initialiser whatever the order those run in. Callers here test each hook before calling
// it.
TControlHooks& ControlHooks() {
  static TControlHooks H;
  return H;
}

namespace detail {
// Set only while a control without a window of its own holds the capture. The system then captures
// the parent's window, and this pointer says which child the mouse belongs to.
TControl* GCaptureControl = nullptr;
}

// ---------------------------------------------------------------------------
// Helpers
// ---------------------------------------------------------------------------
TShiftState KeyDataToShiftState(Integer KeyData) {
  TShiftState S;
  // GetKeyState sets the high bit of a signed short while the key is down, so a negative result
  // means held. The toggle bit alone leaves it positive.
  if (GetKeyState(VK_SHIFT) < 0) S.Include(ssShift);
  if (GetKeyState(VK_CONTROL) < 0) S.Include(ssCtrl);
  // Alt is read from the key message itself, unlike Shift and Ctrl, which come from the key state.
  if (KeyData & AltMask) S.Include(ssAlt);
  return S;
}

TShiftState KeysToShiftState(Word Keys) {
  TShiftState S;
  if (Keys & MK_SHIFT) S.Include(ssShift);
  if (Keys & MK_CONTROL) S.Include(ssCtrl);
  if (Keys & MK_LBUTTON) S.Include(ssLeft);
  if (Keys & MK_RBUTTON) S.Include(ssRight);
  if (Keys & MK_MBUTTON) S.Include(ssMiddle);
  // The MK_ flags of a mouse message have no bit for Alt, so it is asked for separately.
  if (GetKeyState(VK_MENU) < 0) S.Include(ssAlt);
  return S;
}

// Bit 0x80 of each entry means held and the low bit means toggled: 0x81 counts as down, 0x01 does
// not.
TShiftState KeyboardStateToShiftState(const Byte* K) {
  TShiftState S;
  if (K[VK_SHIFT] & 0x80) S.Include(ssShift);
  if (K[VK_CONTROL] & 0x80) S.Include(ssCtrl);
  if (K[VK_MENU] & 0x80) S.Include(ssAlt);
  if (K[VK_LBUTTON] & 0x80) S.Include(ssLeft);
  if (K[VK_RBUTTON] & 0x80) S.Include(ssRight);
  if (K[VK_MBUTTON] & 0x80) S.Include(ssMiddle);
  return S;
}

TShiftState KeyboardStateToShiftState() {
  // GetKeyboardState fills one byte for each virtual key and needs room for all 256.
  Byte K[256];
  GetKeyboardState(K);
  return KeyboardStateToShiftState(K);
}

// Collects a UTF-8 character that arrives one byte per call, and returns true only when Typed
// holds a whole one. For the bytes E2 82 AC the first two calls return false and leave them in
// Pending; the third returns true with all three in Typed. The caller must keep the same Pending
// between calls.
bool TakeTypedChar(String& Pending, Char Key, String& Typed) {
  const Byte K = Byte(Key);
  if (K < 0x80) {
    // A plain ASCII byte is complete in itself, so any half-collected character before it is
    // dropped.
    Pending.clear();
    Typed = String(1, Key);
    return true;
  }
  if ((K & 0xC0) != 0x80) Pending.clear();  // a lead byte starts a new character
  else if (Pending.empty()) return false;  // a stray continuation byte
  Pending += Key;
  const Byte Lead = Byte(Pending[0]);
  // The first byte gives the length: 0xC3 needs 2 bytes, 0xE2 needs 3 and 0xF0 needs 4.
  const size_t Need = Lead >= 0xF0 ? 4 : Lead >= 0xE0 ? 3 : 2;
  if (Pending.size() < Need) return false;
  Typed = std::move(Pending);
  // A moved-from string has an unspecified value, and the next call depends on Pending being
  // empty.
  Pending.clear();
  return true;
}

// Gives a code only when the string is exactly one valid character. For "AB" the decoder uses 1 of
// 2 bytes, so the result is 0, as it is for empty or malformed text.
char32_t TypedCharCode(const String& Typed) {
  char32_t Cp = 0;
  bool Valid = false;
  if (Typed.empty() || detail::DecodeUtf8(Typed.data(), Typed.size(), 0, Cp, Valid) != Typed.size() || !Valid) return 0;
  return Cp;
}

String TypedCharText(char32_t Key) {
  // Unicode ends at 0x10FFFF, and D800 to DFFF are surrogate halves that UTF-8 may not encode, so
  // both are refused before anything is appended.
  if (Key > 0x10FFFF || (Key >= 0xD800 && Key <= 0xDFFF))
    throw EInvalidOperation("U+" + IntToHex(Integer(Key), 4) + " is not a character that can be typed");
  String S;
  detail::AppendUtf8(S, Key);
  return S;
}

// Looks for the first single '&' and compares the letter after it, ignoring case. In "Save &&
// &Exit" the doubled '&&' is passed over as a literal ampersand and 'E' is the accelerator. The
// loop stops one short of the end, so a trailing '&' marks nothing and Str[I + 1] stays in range.
bool IsAccel(Word VK, const String& Str) {
  for (size_t I = 0; I + 1 < Str.size(); ++I) {
    if (Str[I] != '&') continue;
    if (Str[I + 1] == '&') {
      ++I;
      continue;
    }
    // The first marker decides the answer: later ones are not looked at even when this one does
    // not match.
    return std::toupper(static_cast<unsigned char>(Str[I + 1])) == std::toupper(int(VK & 0xFF));
  }
  return false;
}

TShortCut ShortCut(Word Key, TShiftState Shift) {
  // The key must fit in the low byte, where ShortCutToText reads it back. Each modifier is added
  // at most once, so adding works like setting a flag.
  if (Key & 0xFF00) return 0;
  TShortCut R = Key;
  if (Shift.Contains(ssShift)) R += scShift;
  if (Shift.Contains(ssCtrl)) R += scCtrl;
  if (Shift.Contains(ssAlt)) R += scAlt;
  return R;
}

// Undoes ShortCut. Shift is emptied before the flags are read, so nothing the caller had in it
// survives.
void ShortCutToKey(TShortCut SC, Word& Key, TShiftState& Shift) {
  Key = SC & ~(scShift | scCtrl | scAlt);
  Shift = TShiftState();
  if (SC & scShift) Shift.Include(ssShift);
  if (SC & scCtrl) Shift.Include(ssCtrl);
  if (SC & scAlt) Shift.Include(ssAlt);
}

namespace {
struct TKeyName {
  Word Key;
  const char* Name;
};
// KeyToText searches this table before anything else, so the space bar becomes "Space" and not a
// blank. TextToShortCut recognises the same spellings, because it compares against KeyToText.
const TKeyName KeyNames[] = {
    {VK_BACK, "BkSp"}, {VK_TAB, "Tab"}, {VK_RETURN, "Enter"}, {VK_ESCAPE, "Esc"},
    {VK_SPACE, "Space"}, {VK_PRIOR, "PgUp"}, {VK_NEXT, "PgDn"}, {VK_END, "End"},
    {VK_HOME, "Home"}, {VK_LEFT, "Left"}, {VK_UP, "Up"}, {VK_RIGHT, "Right"},
    {VK_DOWN, "Down"}, {VK_INSERT, "Ins"}, {VK_DELETE, "Del"},
};
// Names a key by trying the table, then digits and letters, function keys, the number pad, and
// last the character the key types. VK_F1 + 4 gives "F5" and VK_NUMPAD0 + 3 gives "Num 3". A key
// with no visible character gives an empty string, which callers take as having no name.
String KeyToText(Word Key) {
  for (const auto& K : KeyNames)
    if (K.Key == Key) return K.Name;
  if ((Key >= '0' && Key <= '9') || (Key >= 'A' && Key <= 'Z')) return String(1, Char(Key));
  if (Key >= VK_F1 && Key <= VK_F24) return "F" + IntToStr(Key - VK_F1 + 1);
  if (Key >= VK_NUMPAD0 && Key <= VK_NUMPAD0 + 9) return "Num " + IntToStr(Key - VK_NUMPAD0);
  Char C = VirtualKeyToChar(Key, false);
  return C > ' ' ? String(1, C) : String();
}
}  // namespace

String ShortCutToText(TShortCut SC) {
  String Name = KeyToText(SC & 0xFF);
  // Modifiers without a nameable key give empty text, not a dangling "Ctrl+".
  if (Name.empty()) return String();
  String R;
  if (SC & scShift) R += "Shift+";
  if (SC & scCtrl) R += "Ctrl+";
  if (SC & scAlt) R += "Alt+";
  return R + Name;
}

// Strips modifier prefixes in whatever order and letter case they come, then searches for the key
// by name. "ctrl+shift+f5" and "Shift+Ctrl+F5" give the same value. Unknown or empty text gives 0.
TShortCut TextToShortCut(const String& Text) {
  String S = Text;
  TShortCut Mods = 0;
  for (;;) {
    // Each length test asks for more than the prefix, so a bare "Shift+" is left whole and then
    // matches no key. Flags are combined with OR, so a repeated prefix changes nothing.
    if (S.size() > 6 && SameText(S.substr(0, 6), "Shift+")) { Mods |= scShift; S.erase(0, 6); }
    else if (S.size() > 5 && SameText(S.substr(0, 5), "Ctrl+")) { Mods |= scCtrl; S.erase(0, 5); }
    else if (S.size() > 4 && SameText(S.substr(0, 4), "Alt+")) { Mods |= scAlt; S.erase(0, 4); }
    else break;
  }
  if (S.empty()) return 0;
  // Runs KeyToText backwards by trying the codes 8 to 254. Where two keys share a name, the lower
  // code wins.
  for (Word K = 8; K < 255; ++K)
    if (SameText(KeyToText(K), S)) return TShortCut(K | Mods);
  return 0;
}

// With TopForm the walk goes up to the root; without it, it stops at the nearest form, which may
// be Control itself. The result is null when the control it ends on is not a form, as for one not
// yet placed on any.
TCustomForm* GetParentForm(TControl* Control, bool TopForm) {
  if (!Control) return nullptr;
  TControl* C = Control;
  while (C->Parent()) {
    if (!TopForm && Is<TCustomForm>(C)) break;
    C = C->Parent();
  }
  return Is<TCustomForm>(C) ? static_cast<TCustomForm*>(C) : nullptr;
}

// For callers that cannot go on without a form: it throws where GetParentForm would return null,
// including for a null Control.
TCustomForm* ValidParentForm(TControl* Control, bool TopForm) {
  TCustomForm* F = GetParentForm(Control, TopForm);
  if (!F) throw EInvalidOperation(Format("Control '%s' has no parent form", {Control ? Control->GetName() : String()}));
  return F;
}

TControl* GetCaptureControl() {
  TWinControl* W = FindControl(GetCapture());
  // The stored child counts only while the system's capture window is still its parent. If the
  // capture has moved to another window, the pointer is ignored and that window's control is
  // returned.
  if (W && detail::GCaptureControl && detail::GCaptureControl->Parent() == W) return detail::GCaptureControl;
  return W;
}

void SetCaptureControl(TControl* Control) {
  // The old capture and the stored child are dropped before anything else, so passing null simply
  // releases, and no earlier child stays paired with a new window.
  ReleaseCapture();
  detail::GCaptureControl = nullptr;
  if (!Control) return;
  if (!Is<TWinControl>(Control)) {
    // A control without a window borrows its parent's. With no parent there is none to borrow, and
    // the capture stays released.
    if (!Control->Parent()) return;
    // For a windowless control on a panel, the panel's window takes the system capture and the
    // child is remembered here, so that GetCaptureControl can return the child.
    detail::GCaptureControl = Control;
    Control = Control->Parent();
  }
  SetCapture(static_cast<TWinControl*>(Control)->Handle());
}

// Tells the active control of the active form that something else is taking over, with Sender in
// LParam. Sender may be null, as when a context menu is about to open. Nothing is sent when there
// is no screen, form or active control.
void SendCancelMode(TControl* Sender) {
  TCustomForm* F = Screen ? Screen->ActiveCustomForm() : nullptr;
  if (F && F->ActiveControl()) F->ActiveControl()->Perform(CM_CANCELMODE, 0, LPARAM(Sender));
}

// ---------------------------------------------------------------------------
// TSizeConstraints
// ---------------------------------------------------------------------------
VCL_CLASS_EX(TSizeConstraints, TPersistent, nullptr, {
  Published<TSizeConstraints>(Rec)
      .Prop("MaxHeight", &TSizeConstraints::GetMaxHeight, &TSizeConstraints::SetMaxHeight).Default(0)
      .Prop("MaxWidth", &TSizeConstraints::GetMaxWidth, &TSizeConstraints::SetMaxWidth).Default(0)
      .Prop("MinHeight", &TSizeConstraints::GetMinHeight, &TSizeConstraints::SetMinHeight).Default(0)
      .Prop("MinWidth", &TSizeConstraints::GetMinWidth, &TSizeConstraints::SetMinWidth).Default(0);
})

TSizeConstraints::TSizeConstraints(TControl* Control) : FControl(Control) {}

TPersistent* TSizeConstraints::GetOwner() const { return FControl; }

// Copies the fields directly instead of through the setters, so that Change runs once for all four
// and no limit is adjusted against a half-copied partner. A null or foreign source goes to the
// base class.
void TSizeConstraints::Assign(TPersistent* Source) {
  auto* S = dynamic_cast<TSizeConstraints*>(Source);
  if (!S) return TPersistent::Assign(Source);
  FMinHeight = S->FMinHeight;
  FMaxHeight = S->FMaxHeight;
  FMinWidth = S->FMinWidth;
  FMaxWidth = S->FMaxWidth;
  Change();
}

namespace {
// Zero is allowed and means no limit, so only negative values are refused.
void CheckConstraint(Integer V) {
  if (V < 0) throw EInvalidOperation(Format("Invalid size constraint %d: sizes cannot be negative", {V}));
}
}  // namespace

// Keeps the minimum no greater than a maximum that is in force: with a minimum of 100, setting the
// maximum to 80 lowers the minimum to 80. Setting 0 lifts the maximum and leaves the minimum
// alone. An unchanged value does not call Change.
void TSizeConstraints::SetMaxHeight(Integer V) {
  CheckConstraint(V);
  if (V == FMaxHeight) return;
  FMaxHeight = V;
  if (V > 0 && V < FMinHeight) FMinHeight = V;
  Change();
}

void TSizeConstraints::SetMaxWidth(Integer V) {
  CheckConstraint(V);
  if (V == FMaxWidth) return;
  FMaxWidth = V;
  if (V > 0 && V < FMinWidth) FMinWidth = V;
  Change();
}

// The newest setting wins, as in SetMaxHeight: with a maximum of 80, a minimum of 100 raises the
// maximum to 100. A maximum of 0 is no limit and is not raised.
void TSizeConstraints::SetMinHeight(Integer V) {
  CheckConstraint(V);
  if (V == FMinHeight) return;
  FMinHeight = V;
  if (FMaxHeight > 0 && V > FMaxHeight) FMaxHeight = V;
  Change();
}

void TSizeConstraints::SetMinWidth(Integer V) {
  CheckConstraint(V);
  if (V == FMinWidth) return;
  FMinWidth = V;
  if (FMaxWidth > 0 && V > FMaxWidth) FMaxWidth = V;
  Change();
}

// The control is told first, so an OnChange handler sees it after the new limits have been dealt
// with.
void TSizeConstraints::Change() {
  if (FControl) FControl->DoConstraintsChange(this);
  if (OnChange) OnChange(this);
}

// ---------------------------------------------------------------------------
// Drag objects
// ---------------------------------------------------------------------------
VCL_CLASS(TDragObject, TObject)
VCL_CLASS_EX(TBaseDragControlObject, TDragObject, nullptr, (void)0)
VCL_CLASS_EX(TDragControlObject, TBaseDragControlObject, nullptr, (void)0)

TCursor TDragObject::GetDragCursor(bool Accepted, Integer, Integer) { return Accepted ? crDrag : crNoDrop; }
TObject* TBaseDragControlObject::Source() { return FControl; }
// Over a target that accepts the drop, the dragged control's own DragCursor is shown instead of
// the fixed crDrag.
TCursor TDragControlObject::GetDragCursor(bool Accepted, Integer X, Integer Y) {
  return Accepted ? FControl->GetDragCursor() : crNoDrop;
}

// ---------------------------------------------------------------------------
// TControl
// ---------------------------------------------------------------------------
namespace {
// The one static instance exists for its constructor, which runs during static initialisation and
// ties each event type name to its signature.
struct TEventTypeNames {
  TEventTypeNames() {
    RegisterEventType("TNotifyEvent", TNotifyEvent::Signature());
    RegisterEventType("TMouseEvent", TMouseEvent::Signature());
    RegisterEventType("TMouseMoveEvent", TMouseMoveEvent::Signature());
    RegisterEventType("TKeyEvent", TKeyEvent::Signature());
    RegisterEventType("TKeyPressEvent", TKeyPressEvent::Signature());
    RegisterEventType("TMouseWheelEvent", TMouseWheelEvent::Signature());
    RegisterEventType("TMouseWheelUpDownEvent", TMouseWheelUpDownEvent::Signature());
    RegisterEventType("TDragOverEvent", TDragOverEvent::Signature());
    RegisterEventType("TDragDropEvent", TDragDropEvent::Signature());
    RegisterEventType("TStartDragEvent", TStartDragEvent::Signature());
    RegisterEventType("TEndDragEvent", TEndDragEvent::Signature());
    RegisterEventType("TCanResizeEvent", TCanResizeEvent::Signature());
    RegisterEventType("TContextPopupEvent", TContextPopupEvent::Signature());
    RegisterEventType("TStartDockEvent", TStartDockEvent::Signature());
    RegisterEventType("TDockOverEvent", TDockOverEvent::Signature());
    RegisterEventType("TDockDropEvent", TDockDropEvent::Signature());
    RegisterEventType("TGetSiteInfoEvent", TGetSiteInfoEvent::Signature());
    RegisterEventType("TUnDockEvent", TUnDockEvent::Signature());
  }
} EventTypeNames;
}  // namespace

// A colour, font or hint setting is written only when it is the control's own. One taken from the
// parent is not, since the matching Parent flag brings it back on loading.
bool TControl::IsColorStored() const { return !FParentColor; }
bool TControl::IsFontStored() const { return !FParentFont; }
bool TControl::IsShowHintStored() const { return !FParentShowHint; }
// The expected type is what the keyword setter leaves behind: htKeyword for a keyword, htContext
// without one. Only a type that differs from this needs writing.
bool TControl::IsHelpTypeStored() const { return FHelpType != (FHelpKeyword.empty() ? htContext : htKeyword); }

// Only a non-zero context switches the help type. Setting 0 leaves it alone, so clearing the
// number does not undo a keyword choice.
void TControl::SetHelpContext(Integer V) {
  FHelpContext = V;
  if (V != 0) FHelpType = htContext;
}

void TControl::SetHelpKeyword(const String& V) {
  FHelpKeyword = V;
  if (!V.empty()) FHelpType = htKeyword;
}

VCL_CLASS_EX(TControl, TComponent, nullptr, {
  Published<TControl>(Rec)
      .Prop("Left", &TControl::GetLeft, &TControl::SetLeft)
      .Prop("Top", &TControl::GetTop, &TControl::SetTop)
      .Prop("Width", &TControl::GetWidth, &TControl::SetWidth)
      .Prop("Height", &TControl::GetHeight, &TControl::SetHeight)
      .Prop("Align", &TControl::GetAlign, &TControl::SetAlign).Default(alNone)
      .Prop("Anchors", &TControl::GetAnchors, &TControl::SetAnchors).Type(TAnchorsTypeInfo()).Default(TAnchors{akLeft, akTop})
      .Prop("AutoSize", &TControl::GetAutoSize, &TControl::SetAutoSize).Default(false)
      .Prop("BiDiMode", &TControl::GetBiDiMode, &TControl::SetBiDiMode).Default(bdLeftToRight)
      .Prop("Caption", &TControl::GetCaptionProp, &TControl::SetCaption).Type(TypeInfoCaption())
      .Prop("Color", &TControl::GetColor, &TControl::SetColor).Type(TypeInfoColor()).Stored(&TControl::IsColorStored)
      .Prop("Constraints", &TControl::Constraints, &TControl::SetConstraints)
      .Prop("Cursor", &TControl::GetCursor, &TControl::SetCursor).Type(TypeInfoCursor()).Default(crDefault)
      .Prop("DragCursor", &TControl::GetDragCursor, &TControl::SetDragCursor).Type(TypeInfoCursor()).Default(crDrag)
      .Prop("DragKind", &TControl::GetDragKind, &TControl::SetDragKind).Default(dkDrag)
      .Prop("DragMode", &TControl::GetDragMode, &TControl::SetDragMode).Default(dmManual)
      .Prop("Enabled", &TControl::GetEnabledProp, &TControl::SetEnabled).Default(true)
      .Prop("Font", &TControl::GetFont, &TControl::SetFont).Stored(&TControl::IsFontStored)
      .Prop("HelpContext", &TControl::GetHelpContext, &TControl::SetHelpContext).Default(0)
      .Prop("HelpKeyword", &TControl::GetHelpKeyword, &TControl::SetHelpKeyword)
      // Read after the two above, which set it: written where it differs
      // from what they leave.
      .Prop("HelpType", &TControl::GetHelpType, &TControl::SetHelpType)
      .NoDefault()
      .Stored(&TControl::IsHelpTypeStored)
      .Prop("Hint", &TControl::GetHint, &TControl::SetHint)
      .Prop("ParentBiDiMode", &TControl::GetParentBiDiMode, &TControl::SetParentBiDiMode).Default(true)
      .Prop("ParentColor", &TControl::GetParentColor, &TControl::SetParentColor).Default(true)
      .Prop("ParentFont", &TControl::GetParentFont, &TControl::SetParentFont).Default(true)
      .Prop("ParentShowHint", &TControl::GetParentShowHint, &TControl::SetParentShowHint).Default(true)
      .Prop("PopupMenu", &TControl::GetPopupMenu, &TControl::SetPopupMenu)
      .Prop("ShowHint", &TControl::GetShowHint, &TControl::SetShowHint).Stored(&TControl::IsShowHintStored)
      .Prop("Visible", &TControl::GetVisible, &TControl::SetVisible).Default(true)
      .Prop("OnCanResize", &TControl::OnCanResize)
      .Prop("OnClick", &TControl::OnClick)
      .Prop("OnContextPopup", &TControl::OnContextPopup)
      .Prop("OnDblClick", &TControl::OnDblClick)
      .Prop("OnDragDrop", &TControl::OnDragDrop)
      .Prop("OnDragOver", &TControl::OnDragOver)
      .Prop("OnEndDock", &TControl::OnEndDock)
      .Prop("OnEndDrag", &TControl::OnEndDrag)
      .Prop("OnMouseDown", &TControl::OnMouseDown)
      .Prop("OnMouseEnter", &TControl::OnMouseEnter)
      .Prop("OnMouseLeave", &TControl::OnMouseLeave)
      .Prop("OnMouseMove", &TControl::OnMouseMove)
      .Prop("OnMouseUp", &TControl::OnMouseUp)
      .Prop("OnMouseWheel", &TControl::OnMouseWheel)
      .Prop("OnMouseWheelDown", &TControl::OnMouseWheelDown)
      .Prop("OnMouseWheelUp", &TControl::OnMouseWheelUp)
      .Prop("OnResize", &TControl::OnResize)
      .Prop("OnStartDock", &TControl::OnStartDock)
      .Prop("OnStartDrag", &TControl::OnStartDrag);
  // Anchors follow Align: written where they differ from what the alignment
  // gives (Align is read first), so an aligned control keeps any anchors.
  for (auto& P : Rec->Props)
    if (P->Name == "Anchors") {
      // The fixed default is removed so that the function below decides alone.
      P->Default = NoDefault;
      P->StoredFn = [](const TObject* O) {
        auto* C = static_cast<const TControl*>(O);
        // AnchorAlign is indexed by the alignment, so its rows must stay in the order of TAlign.
        // An alTop control anchored left, top and right matches its row and is not written.
        return C->GetAnchors() != AnchorAlign[C->GetAlign()];
      };
    }
})

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {
  // Messages sent through Perform go by way of this field, so code that replaces it sees them
  // before WndProc does.
  WindowProc = TWndMethod::Bind<&TControl::WndProc>(this);
  FFont = std::make_unique<TFont>();
  // Edits made directly to the font object reach FontChanged through this, as well as those made
  // by SetFont.
  FFont->OnChange = TNotifyEvent::Bind<&TControl::FontChanged>(this);
  FConstraints = std::make_unique<TSizeConstraints>(this);
}

TControl::~TControl() {
  // The hook runs while the control still has its parent and dock site. After it, each place that
  // points at the control lets go: capture, drag state, dock site and parent.
  Destroying();
  if (ControlHooks().ControlDestroyed) ControlHooks().ControlDestroyed(this);
  if (detail::GCaptureControl == this) detail::GCaptureControl = nullptr;
  detail::DragControlDestroyed(this);
  if (FHostDockSite) FHostDockSite->DockClientGone(this);
  if (FParent) FParent->RemoveControl(this);
  FActionLink.reset();
  // The font outlives this body by a moment, so it is cut off here and cannot call back into a
  // control that is being torn down.
  FFont->OnChange = nullptr;
}

// Delivers a message at once, without a queue, and returns what the handler left in Result. The
// message lives on this stack frame, so the result can still be read if the handler freed the
// control.
LRESULT TControl::Perform(UINT Msg, WPARAM WParam, LPARAM LParam) {
  TMessage M;
  M.Msg = Msg;
  M.WParam = WParam;
  M.LParam = LParam;
  WindowProc(M);
  return M.Result;
}

void TControl::WndProc(TMessage& M) {
  if (ComponentState().Contains(csDesigning)) {
    TCustomForm* F = GetParentForm(this);
    // At design time the designer sees each message first, and one it claims goes no further.
    if (F && F->Designer && F->Designer->IsDesignMsg(this, M)) return;
  }
  if (M.Msg >= WM_MOUSEFIRST && M.Msg <= WM_MOUSELAST) {
    if (!ControlStyle.Contains(csDoubleClicks)) {
      switch (M.Msg) {
        case WM_LBUTTONDBLCLK: case WM_RBUTTONDBLCLK: case WM_MBUTTONDBLCLK:
          // Turns a double click into a plain press for controls that do not want double clicks.
          // The gap between the two codes is 2 for all three buttons (0x203 to 0x201, 0x206 to
          // 0x204, 0x209 to 0x207), so one subtraction serves them all.
          M.Msg -= WM_LBUTTONDBLCLK - WM_LBUTTONDOWN;
          break;
        default: break;
      }
    }
    switch (M.Msg) {
      case WM_MOUSEMOVE:
        if (ControlHooks().HintMouseMessage) ControlHooks().HintMouseMessage(this, M);
        break;
      case WM_LBUTTONDOWN:
      case WM_LBUTTONDBLCLK:
        // Under automatic dragging a left press starts a drag instead of a click. The return below
        // skips Dispatch, so this press gives no OnMouseDown and does not arm a click.
        if (FDragMode == dmAutomatic && !ComponentState().Contains(csDesigning)) {
          // Dock drags always wait for the mouse to move past the threshold.
          if (FParent || Is<TWinControl>(this)) {
            // The press point is kept in screen coordinates for BeginDrag. The test above matters
            // because ClientOrigin throws for a windowless control with no parent. The flag is
            // cleared right after the call, so a later drag started by code does not pick up this
            // point.
            detail::GDragStart = ClientToScreen(LParamToPoint(M.LParam));
            detail::GHasDragStart = true;
          }
          BeginDrag(FDragKind == dkDrag && (Mouse ? Mouse->DragImmediate : true));
          detail::GHasDragStart = false;
          return;
        }
        ControlState.Include(csLButtonDown);
        break;
      case WM_LBUTTONUP: ControlState.Exclude(csLButtonDown); break;
      default: break;
    }
  }
  // A docked control tells its site when its caption or visibility changes.
  // (Other messages may free the control: it is not looked at after them.)
  const bool Notify = M.Msg == CM_VISIBLECHANGED || M.Msg == WM_SETTEXT || M.Msg == CM_INVALIDATEDOCKHOST;
  Dispatch(M);
  if (Notify && FHostDockSite) {
    // The site gets a pointer to a copy made after the control handled the message. The copy lives
    // only for this call, so the site must not keep the pointer.
    TMessage Inner = M;
    FHostDockSite->Perform(CM_DOCKNOTIFICATION, WPARAM(this), LPARAM(&Inner));
  }
}

// MsgAs views the same message under another layout, so a Result set by a handler is the one
// Perform returns. CM_TEXTCHANGED, CM_CURSORCHANGED, CM_SHOWHINTCHANGED and CM_BIDIMODECHANGED
// have no case here and fall through without effect; derived classes can act on them.
void TControl::Dispatch(TMessage& M) {
  switch (M.Msg) {
    case WM_LBUTTONDOWN: return WMLButtonDown(MsgAs<TWMMouse>(M));
    case WM_LBUTTONDBLCLK: return WMLButtonDblClk(MsgAs<TWMMouse>(M));
    case WM_LBUTTONUP: return WMLButtonUp(MsgAs<TWMMouse>(M));
    case WM_RBUTTONDOWN: return WMRButtonDown(MsgAs<TWMMouse>(M));
    case WM_RBUTTONDBLCLK: return WMRButtonDblClk(MsgAs<TWMMouse>(M));
    case WM_RBUTTONUP: return WMRButtonUp(MsgAs<TWMMouse>(M));
    case WM_MBUTTONDOWN: return WMMButtonDown(MsgAs<TWMMouse>(M));
    case WM_MBUTTONDBLCLK: return WMMButtonDblClk(MsgAs<TWMMouse>(M));
    case WM_MBUTTONUP: return WMMButtonUp(MsgAs<TWMMouse>(M));
    case WM_MOUSEMOVE: return WMMouseMove(MsgAs<TWMMouse>(M));
    case WM_CANCELMODE: return WMCancelMode(M);
    case WM_WINDOWPOSCHANGED: return WMWindowPosChanged(M);
    case WM_CONTEXTMENU: return WMContextMenu(MsgAs<TWMContextMenu>(M));
    case CM_VISIBLECHANGED: return CMVisibleChanged(M);
    case CM_ENABLEDCHANGED: return CMEnabledChanged(M);
    case CM_FONTCHANGED: return CMFontChanged(M);
    case CM_COLORCHANGED: return CMColorChanged(M);
    case CM_PARENTFONTCHANGED: return CMParentFontChanged(M);
    case CM_PARENTCOLORCHANGED: return CMParentColorChanged(M);
    case CM_PARENTSHOWHINTCHANGED: return CMParentShowHintChanged(M);
    case CM_PARENTBIDIMODECHANGED: return CMParentBiDiModeChanged(M);
    case CM_HITTEST: return CMHitTest(M);
    case CM_MOUSEENTER: return CMMouseEnter(M);
    case CM_MOUSELEAVE: return CMMouseLeave(M);
    case CM_MOUSEWHEEL: return CMMouseWheel(MsgAs<TCMMouseWheel>(M));
    case CM_HINTSHOW: return CMHintShow(M);
    case CM_DRAG: return CMDrag(MsgAs<TCMDrag>(M));
    case CM_FLOAT: return CMFloat(M);
    default: DefaultHandler(M);
  }
}

void TControl::DefaultHandler(TMessage& M) {
  switch (M.Msg) {
    case WM_GETTEXT: {
      // A zero-sized buffer has to be refused here: the subtraction below would wrap round to a
      // huge count.
      if (!M.LParam || M.WParam == 0) {
        M.Result = 0;
        return;
      }
      // WParam is the buffer size with room for the terminator. With a size of 4 and the text
      // "Hello", "Hel" and a zero byte are written and the result is 3.
      size_t N = std::min(size_t(M.WParam) - 1, FText.size());
      std::memcpy(reinterpret_cast<char*>(M.LParam), FText.data(), N);
      reinterpret_cast<char*>(M.LParam)[N] = 0;
      M.Result = LRESULT(N);
      return;
    }
    case WM_GETTEXTLENGTH: M.Result = LRESULT(FText.size()); return;
    case WM_SETTEXT:
      // A null pointer clears the text.
      FText = M.LParam ? reinterpret_cast<const char*>(M.LParam) : "";
      M.Result = 1;
      return;
    default: return;
  }
}

// Geometry -------------------------------------------------------------------
void TControl::SetLeft(Integer V) {
  SetBounds(V, FTop, FWidth, FHeight);
  ControlState.Exclude(csReadingState);
}
void TControl::SetTop(Integer V) { SetBounds(FLeft, V, FWidth, FHeight); }
void TControl::SetWidth(Integer V) { SetBounds(FLeft, FTop, V, FHeight); }
void TControl::SetHeight(Integer V) { SetBounds(FLeft, FTop, FWidth, V); }

void TControl::SetBounds(Integer ALeft, Integer ATop, Integer AWidth, Integer AHeight) {
  // The size is adjusted in place, so the comparison below uses the size the control would really
  // get. When a resize is refused the position does not change either.
  if (!CheckNewSize(AWidth, AHeight)) return;
  if (ALeft == FLeft && ATop == FTop && AWidth == FWidth && AHeight == FHeight) return;
  // The old area must be invalidated before the fields change, because the rectangle comes from
  // the current bounds. It is passed as not opaque, since the control may be leaving that area and
  // the background has to show; Invalidate below covers the new place.
  InvalidateControl(FVisible, false);
  FLeft = ALeft;
  FTop = ATop;
  FWidth = AWidth;
  FHeight = AHeight;
  // The anchor baseline follows a move made by code, so later parent resizes work from the new
  // position.
  UpdateAnchorRules();
  Invalidate();
  Perform(WM_WINDOWPOSCHANGED, 0, 0);
  // The parent's alignment may run another control's OnResize, which may
  // free this one (closing its form).
  TComponentWatch Watch(this);
  RequestAlign();
  if (Watch.Gone()) return;
  if (!ComponentState().Contains(csLoading)) Resize();
}

TRect TControl::GetClientRect() { return TRect(0, 0, FWidth, FHeight); }

void TControl::SetClientWidth(Integer V) {
  TRect C = GetClientRect();
  // The difference between outer and client width is the border, which is kept. With a width of
  // 200, a client width of 190 and V of 100, the new width is 110. Here the two are equal, so it
  // matters for classes with a smaller client area.
  SetBounds(FLeft, FTop, FWidth - C.Right + V, FHeight);
}

void TControl::SetClientHeight(Integer V) {
  TRect C = GetClientRect();
  SetBounds(FLeft, FTop, FWidth, FHeight - C.Bottom + V);
}

// Adds the control's offset to its parent's origin, going up the chain. A parent whose client area
// starts at (100, 50) and a control at (10, 20) give (110, 70). Both conversions below rely on it,
// so they also throw without a parent.
TPoint TControl::ClientOrigin() {
  if (!FParent) throw EInvalidOperation(Format("Control '%s' has no parent window", {GetName()}));
  TPoint P = FParent->ClientOrigin();
  return TPoint(P.X + FLeft, P.Y + FTop);
}

TPoint TControl::ClientToScreen(const TPoint& P) { return P + ClientOrigin(); }
TPoint TControl::ScreenToClient(const TPoint& P) { return P - ClientOrigin(); }

void TControl::SetAlign(TAlign V) {
  if (FAlign == V) return;
  TAlign Old = FAlign;
  FAlign = V;
  // A new alignment discards custom anchors, so set Anchors after Align.
  FAnchors = AnchorAlign[V];
  if (!ComponentState().Contains(csLoading) && !ComponentState().Contains(csDesigning) && FParent) {
    // Swaps width and height when a control turns from a horizontal band to a vertical one or
    // back: a 400 by 30 bar going from alTop to alLeft becomes 30 by 400. From alTop to alBottom
    // the two flags differ and the size stays. This is skipped on loading, where the stored size
    // already fits the alignment.
    const bool OldVert = Old == alTop || Old == alBottom, NewHorz = V == alLeft || V == alRight;
    if (OldVert == NewHorz && Old != alNone && Old != alClient && V != alNone && V != alClient)
      SetBounds(FLeft, FTop, FHeight, FWidth);
    else
      AdjustSize();
  }
  RequestAlign();
}

void TControl::SetAnchors(TAnchors V) {
  if (FAnchors == V) return;
  FAnchors = V;
  if (!ComponentState().Contains(csLoading)) UpdateAnchorRules();
}

void TControl::SetAutoSize(bool V) {
  if (FAutoSize == V) return;
  FAutoSize = V;
  // Turning it off keeps the present size; only turning it on recalculates.
  if (V) AdjustSize();
}

void TControl::UpdateAnchorRules() {
  // While FAnchorMove is set the baseline is kept, so repeated anchor moves do not build rounding
  // errors into it. During loading the parent's size is not settled, and Loaded calls this again.
  if (FAnchorMove || ComponentState().Contains(csLoading)) return;
  // A control fixed to the top left does not follow its parent's size, so it needs no baseline.
  if (FAnchors == TAnchors{akLeft, akTop}) {
    FOriginalParentSize = TPoint();
    return;
  }
  // Records what a later parent resize has to work from. Anchored left and right, X holds the
  // width, which stretches; right only, it holds the left edge, which moves; without right, it
  // holds the centre. Left 10 and width 100 without akRight give 60. Y follows the same pattern
  // with top and bottom.
  if (FAnchors.Contains(akRight))
    FAnchorRules.X = FAnchors.Contains(akLeft) ? FWidth : FLeft;
  else
    FAnchorRules.X = FLeft + FWidth / 2;
  if (FAnchors.Contains(akBottom))
    FAnchorRules.Y = FAnchors.Contains(akTop) ? FHeight : FTop;
  else
    FAnchorRules.Y = FTop + FHeight / 2;
  if (FParent) FOriginalParentSize = FParent->GetClientRect().BottomRight();
}

// The handler may veto the resize by clearing the flag, or allow it with a different size by
// changing the numbers.
bool TControl::CanResize(Integer& NewWidth, Integer& NewHeight) {
  bool R = true;
  if (OnCanResize) OnCanResize(this, NewWidth, NewHeight, R);
  return R;
}

bool TControl::CanAutoSize(Integer&, Integer&) { return true; }

// The arguments are copies made for one check, so a handler can tighten or loosen the limits
// without changing Constraints.
void TControl::ConstrainedResize(Integer& MinWidth, Integer& MinHeight, Integer& MaxWidth, Integer& MaxHeight) {
  if (OnConstrainedResize) OnConstrainedResize(this, MinWidth, MinHeight, MaxWidth, MaxHeight);
}

// Works out the size a control may take, or returns false with the arguments unchanged if the
// resize is refused. The requested size is limited first, then auto-sized, then limited again.
bool TControl::CheckNewSize(Integer& NewWidth, Integer& NewHeight) {
  auto DoCanResize = [this](Integer& W, Integer& H) {
    if (!CanResize(W, H)) return false;
    Integer MinW = FConstraints->GetMinWidth(), MinH = FConstraints->GetMinHeight();
    Integer MaxW = FConstraints->GetMaxWidth(), MaxH = FConstraints->GetMaxHeight();
    ConstrainedResize(MinW, MinH, MaxW, MaxH);
    // A limit of 0 is not applied. With a maximum of 300, a width of 500 becomes 300.
    if (MaxW > 0 && W > MaxW) W = MaxW;
    else if (MinW > 0 && W < MinW) W = MinW;
    if (MaxH > 0 && H > MaxH) H = MaxH;
    else if (MinH > 0 && H < MinH) H = MinH;
    return true;
  };
  Integer W = NewWidth, H = NewHeight;
  if (!DoCanResize(W, H)) return false;
  if (FAutoSize && FAlign != alClient) {
    Integer W2 = W, H2 = H;
    if (CanAutoSize(W2, H2)) {
      // Auto-sizing touches only the direction the alignment leaves free. An alTop control gets
      // its width from the parent, so only its height is fitted; alClient leaves neither free and
      // is excluded above.
      if (FAlign == alNone || FAlign == alLeft || FAlign == alRight) W = W2;
      if (FAlign == alNone || FAlign == alTop || FAlign == alBottom) H = H2;
      // The fitted size has to obey the limits as well. As a result OnCanResize can run twice for
      // one change, and its handler must cope with that.
      DoCanResize(W, H);
    }
  }
  NewWidth = std::max(0, W);
  NewHeight = std::max(0, H);
  return true;
}

// Sets a control's size again when its constraints refuse the present one
// (SetBounds leaves a size already in place alone).
#define VCL_APPLY_CONSTRAINTS()                                                 \
  do {                                                                         \
    Integer W_ = FWidth, H_ = FHeight;                                         \
    if (CheckNewSize(W_, H_) && (W_ != FWidth || H_ != FHeight)) SetBounds(FLeft, FTop, W_, H_); \
  } while (0)

// Limits set during loading are not applied here; Loaded does it once the whole control has been
// read.
void TControl::DoConstraintsChange(TObject*) {
  AdjustSize();
  if (!ComponentState().Contains(csLoading)) VCL_APPLY_CONSTRAINTS();
}

// Setting the same bounds again is enough, because CheckNewSize inside SetBounds applies
// auto-sizing and limits. If they change nothing, SetBounds returns early and no event runs.
void TControl::AdjustSize() {
  if (!ComponentState().Contains(csLoading)) SetBounds(FLeft, FTop, FWidth, FHeight);
}

void TControl::DoAutoSizeNow() { AdjustSize(); }

void TControl::RequestAlign() {
  if (FParent) FParent->AlignControl(this);
}

void TControl::ChangeScale(Integer M, Integer D) {
  if (M == D || D == 0) return;
  // The product is formed in 64 bits so that large coordinates do not overflow before the
  // division.
  auto Scale = [&](Integer V) { return Integer(Int64(V) * M / D); };
  // Scales the edges and takes the size as their difference, so that touching controls still
  // touch. At 3/2, a control at 1 of width 1 goes from edges 1 and 2 to 1 and 3, giving width 2,
  // and its neighbour at 2 moves to 3. Scaling the width alone would give 1 and open a gap.
  SetBounds(Scale(FLeft), Scale(FTop), Scale(FLeft + FWidth) - Scale(FLeft), Scale(FTop + FHeight) - Scale(FTop));
  // An inherited font is left alone, since its size comes from the parent.
  if (!FParentFont) FFont->SetSize(Scale(FFont->GetSize()));
}

void TControl::Resize() {
  if (OnResize) OnResize(this);
}

void TControl::Loaded() {
  TComponent::Loaded();
  // Settings taken from the parent were only recorded while reading: the
  // values now come from the parent as it was read.
  if (FParent) {
    Perform(CM_PARENTCOLORCHANGED);
    Perform(CM_PARENTFONTCHANGED);
    Perform(CM_PARENTSHOWHINTCHANGED);
    Perform(CM_PARENTBIDIMODECHANGED);
  }
  if (FAction) ActionChange(FAction, true);
  // Constraints come after the size in a form file, and the parent may have
  // sized the control in between (an invisible one is not aligned again):
  // they apply now.
  if (FConstraints->GetMinWidth() || FConstraints->GetMaxWidth() || FConstraints->GetMinHeight() ||
      FConstraints->GetMaxHeight())
    VCL_APPLY_CONSTRAINTS();
  // Comes last, so that the baseline is taken from the final bounds; calls made during loading did
  // nothing.
  UpdateAnchorRules();
}

// State ----------------------------------------------------------------------
void TControl::SetParent(TWinControl* AParent) {
  if (FParent == AParent) return;
  if (AParent == static_cast<TControl*>(this))
    throw EInvalidOperation("A control cannot have itself as its parent");
  // A loop in the parent chain would make walks such as GetParentForm and ClientOrigin run for
  // ever. Both checks come before the removal, so a refused parent leaves the control where it
  // was.
  if (AParent && Is<TWinControl>(this) && static_cast<TWinControl*>(this)->ContainsControl(AParent))
    throw EInvalidOperation("A control cannot have one of its children as its parent");
  if (FParent) FParent->RemoveControl(this);
  if (AParent) {
    AParent->InsertControl(this);
    // The baseline has to be taken against the new parent's client size.
    UpdateAnchorRules();
  }
}

TComponent* TControl::GetParentComponent() const { return FParent; }

void TControl::SetParentComponent(TComponent* Value) {
  if (!Value) return SetParent(nullptr);
  auto* W = dynamic_cast<TWinControl*>(Value);
  // Loading code offers a plain component here, but only a windowed control can hold children.
  if (!W) throw EInvalidOperation(Format("'%s' cannot be the parent of a control", {Value->GetName()}));
  SetParent(W);
}

// VisibleChanging runs while the old value is still in place, and the message after the change.
// The final align lets siblings take over or give up the space.
void TControl::SetVisible(bool V) {
  if (FVisible == V) return;
  VisibleChanging();
  FVisible = V;
  Perform(CM_VISIBLECHANGED, V ? 1 : 0);
  RequestAlign();
}

void TControl::Show() {
  // Shows the ancestors first, from the root down. The qualified call bypasses an overriding Show
  // in the parent.
  if (FParent) FParent->TControl::Show();
  if (!ComponentState().Contains(csDesigning) || ControlStyle.Contains(csNoDesignVisible)) SetVisible(true);
}

void TControl::Hide() { SetVisible(false); }

void TControl::SetEnabled(bool V) {
  if (FEnabled == V) return;
  FEnabled = V;
  Perform(CM_ENABLEDCHANGED);
}

void TControl::SetColor(TColor V) {
  // Setting the colour it already has is still a choice: the control stops following its parent
  // even though nothing needs repainting.
  if (FColor == V) {
    FParentColor = false;
    return;
  }
  FColor = V;
  FParentColor = false;
  Perform(CM_COLORCHANGED);
}

void TControl::SetParentColor(bool V) {
  if (FParentColor == V) return;
  FParentColor = V;
  // While reading, only the flag is recorded, because the parent may not have its own colour yet;
  // Loaded sends the message later. Switching the flag off keeps the present colour.
  if (FParent && !ComponentState().Contains(csReading)) Perform(CM_PARENTCOLORCHANGED);
}

// Only the settings are copied, so the control keeps its own font object and the caller keeps V.
// The change arrives through FontChanged.
void TControl::SetFont(TFont* V) { FFont->Assign(V); }

void TControl::FontChanged(TObject*) {
  // Any edit to the font counts as the control's own choice. CMParentFontChanged, which also edits
  // the font, sets the flag again afterwards.
  FParentFont = false;
  Perform(CM_FONTCHANGED);
}

void TControl::SetParentFont(bool V) {
  if (FParentFont == V) return;
  FParentFont = V;
  if (FParent && !ComponentState().Contains(csReading)) Perform(CM_PARENTFONTCHANGED);
}

Integer TControl::GetTextLen() { return Integer(Perform(WM_GETTEXTLENGTH)); }

// Asks by message instead of reading FText, so a class that keeps its text elsewhere, as in a
// window, can answer.
String TControl::GetText() {
  Integer Len = GetTextLen();
  if (Len <= 0) return String();
  std::string Buf(size_t(Len) + 1, '\0');
  Integer N = Integer(Perform(WM_GETTEXT, WPARAM(Len + 1), LPARAM(Buf.data())));
  // The reply may be shorter than the announced length. Clamping keeps a bad count within the
  // buffer, and the resize drops the extra byte held for the terminator.
  Buf.resize(size_t(std::clamp(N, 0, Len)));
  return Buf;
}

void TControl::SetText(const String& V) {
  // Setting the same text sends no messages, so handlers of CM_TEXTCHANGED run only on a real
  // change.
  if (GetText() == V) return;
  Perform(WM_SETTEXT, 0, LPARAM(V.c_str()));
  Perform(CM_TEXTCHANGED);
}

void TControl::SetName(const String& Value) {
  String Old = GetName();
  // Decided before the rename, because it compares the caption with the old name. A control called
  // Button1 with the caption "Button1" takes the new name as its caption; one showing "Save" keeps
  // it. During loading the caption comes from the file and is left alone.
  bool ChangeText = ControlStyle.Contains(csSetCaption) && !ComponentState().Contains(csLoading) &&
                    GetText() == Old && (!Owner() || !Is<TControl>(Owner()) ||
                                         !Owner()->ComponentState().Contains(csLoading));
  TComponent::SetName(Value);
  if (ChangeText) SetText(Value);
}

void TControl::SetShowHint(bool V) {
  if (FShowHint == V) {
    FParentShowHint = false;
    return;
  }
  FShowHint = V;
  FParentShowHint = false;
  Perform(CM_SHOWHINTCHANGED);
}

void TControl::SetParentShowHint(bool V) {
  if (FParentShowHint == V) return;
  FParentShowHint = V;
  if (FParent && !ComponentState().Contains(csReading)) Perform(CM_PARENTSHOWHINTCHANGED);
}

void TControl::SetCursor(TCursor V) {
  if (FCursor == V) return;
  FCursor = V;
  Perform(CM_CURSORCHANGED);
}

void TControl::SetPopupMenu(TPopupMenu* V) {
  auto* C = reinterpret_cast<TComponent*>(V);
  // Registration moves from the old menu to the new one, so that Notification hears when the
  // current menu is freed and clears the pointer.
  if (FPopupMenu) reinterpret_cast<TComponent*>(FPopupMenu)->RemoveFreeNotification(this);
  FPopupMenu = V;
  if (C) C->FreeNotification(this);
}

void TControl::SetAction(TBasicAction* V) {
  if (V == FAction) return;
  if (FAction) FAction->RemoveFreeNotification(this);
  FAction = V;
  if (!V) {
    FActionLink.reset();
    return;
  }
  // The link is created on the first action and reused for later ones; clearing the action drops
  // it.
  if (!FActionLink) FActionLink.reset(CreateActionLink());
  FActionLink->SetAction(V);
  V->FreeNotification(this);
  ActionChange(V, ComponentState().Contains(csLoading));
}

TControlActionLink* TControl::CreateActionLink() { return new TControlActionLink(this); }

void TControl::ActionChange(TObject* Sender, bool CheckDefaults) { ControlActionChange(this, CheckDefaults); }

void TControl::InitiateAction() { UpdateControlAction(this); }

// Returns false without running anything when the action does not apply to this control, so a
// caller can offer it to another target.
bool TControl::ExecuteAction(TBasicAction* Action) {
  if (!Action || !Action->HandlesTarget(this)) return false;
  Action->ExecuteTarget(this);
  return true;
}

bool TControl::UpdateAction(TBasicAction* Action) {
  if (!Action || !Action->HandlesTarget(this)) return false;
  Action->UpdateTarget(this);
  return true;
}

void TControl::Notification(TComponent* AComponent, TOperation Operation) {
  TComponent::Notification(AComponent, Operation);
  if (Operation != opRemove) return;
  if (AComponent == reinterpret_cast<TComponent*>(FPopupMenu)) FPopupMenu = nullptr;
  if (AComponent == FAction) {
    // The field is cleared directly: SetAction(nullptr) would call RemoveFreeNotification on an
    // action that is already being destroyed.
    FAction = nullptr;
    FActionLink.reset();
  }
}

void TControl::SetBiDiMode(TBiDiMode V) {
  if (FBiDiMode == V) return;
  FBiDiMode = V;
  FParentBiDiMode = false;
  Perform(CM_BIDIMODECHANGED);
}

void TControl::SetParentBiDiMode(bool V) {
  if (FParentBiDiMode == V) return;
  FParentBiDiMode = V;
  if (FParent && !ComponentState().Contains(csReading)) Perform(CM_PARENTBIDIMODECHANGED);
}

// The three tests split the modes. bdRightToLeft gives all three effects, bdRightToLeftNoAlign
// gives reading order and scroll bar side, and bdRightToLeftReadingOnly gives reading order alone.
bool TControl::UseRightToLeftAlignment() const { return FBiDiMode == bdRightToLeft; }
bool TControl::UseRightToLeftReading() const { return FBiDiMode != bdLeftToRight; }
bool TControl::UseRightToLeftScrollBar() const {
  return FBiDiMode != bdLeftToRight && FBiDiMode != bdRightToLeftReadingOnly;
}

Cardinal TControl::DrawTextBiDiModeFlags(Cardinal Flags) const {
  Cardinal R = Flags;
  if (UseRightToLeftAlignment()) {
    // Mirrors the horizontal alignment: right becomes left, left becomes right and centred text
    // stays. DT_LEFT is 0, so left is recognised by both other flags being absent.
    if ((R & DT_RIGHT) == DT_RIGHT)
      R &= ~DT_RIGHT;
    else if (!(R & DT_CENTER))
      R |= DT_RIGHT;
  }
  return R | DrawTextBiDiModeFlagsReadingOnly();
}

Cardinal TControl::DrawTextBiDiModeFlagsReadingOnly() const { return UseRightToLeftReading() ? DT_RTLREADING : 0; }

bool TControl::IsShowing() {
  if (!FVisible) return false;
  // Visible alone is not enough: the parent chain is asked too, and without a parent the answer
  // here is false.
  return FParent ? FParent->IsShowing() : false;
}

// Painting -------------------------------------------------------------------
void TControl::InvalidateControl(bool IsVisible, bool IsOpaque) {
  // A hidden control is still drawn in the designer, unless its style says otherwise, so it has to
  // be invalidated there too.
  bool Designing = ComponentState().Contains(csDesigning) && !ControlStyle.Contains(csNoDesignVisible);
  if (!(IsVisible || Designing) || !FParent || !FParent->HandleAllocated()) return;
  TRect R = BoundsRect();
  // The last argument asks for the background to be erased. That is skipped when the control or
  // its parent paints its whole area, which avoids flicker.
  InvalidateRect(FParent->Handle(), &R, !(IsOpaque || FParent->ControlStyle.Contains(csOpaque)));
}

void TControl::Invalidate() { InvalidateControl(FVisible, ControlStyle.Contains(csOpaque)); }

void TControl::Update() {
  if (FParent) FParent->Update();
}

void TControl::Repaint() {
  Invalidate();
  Update();
}

void TControl::SetZOrder(bool TopMost) {
  if (!FParent) {
    // A top-level window goes to the front (of the windows that are not
    // topmost, unless it is one) or to the back of the window order; one
    // already there is left alone.
    auto* W = dynamic_cast<TWinControl*>(this);
    if (!W || !W->FHandle) return;
    const HWND H = W->FHandle;
    const std::vector<HWND> Tops = GetTopLevelWindows();
    auto Topmost = [](HWND T) { return (GetWindowLongPtr(T, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; };
    auto It = std::find(Tops.begin(), Tops.end(), H);
    if (It == Tops.end()) return;
    // Tops runs from front to back. An ordinary window counts as in front when only topmost
    // windows precede it; a topmost one must be first, where the tested range is empty. For the
    // back it must be last.
    const bool There = TopMost ? std::all_of(Tops.begin(), It, [&](HWND T) { return Topmost(T) && !Topmost(H); })
                               : It + 1 == Tops.end();
    if (!There)
      SetWindowPos(H, TopMost ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return;
  }
  if (auto* W = dynamic_cast<TWinControl*>(this)) {
    // A windowed child moves among its windowed siblings, and its window
    // among theirs, so that what is in front is drawn and hit in front.
    auto& WL = FParent->FWinControls;
    // The end of the list is the front, so bringing forward appends and sending back inserts at
    // the start. The list is changed even before a window exists.
    auto It = std::find(WL.begin(), WL.end(), W);
    if (It == WL.end()) return;
    WL.erase(It);
    if (TopMost)
      WL.push_back(W);
    else
      WL.insert(WL.begin(), W);
    if (W->FHandle)
      SetWindowPos(W->FHandle, TopMost ? HWND_TOP : HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    return;
  }
  auto& L = FParent->FControls;
  auto It = std::find(L.begin(), L.end(), this);
  if (It == L.end()) return;
  L.erase(It);
  if (TopMost)
    L.push_back(this);
  else
    L.insert(L.begin(), this);
  // A windowless control has no system window order, so repainting is what makes its new place in
  // the list show.
  Invalidate();
}

void TControl::BringToFront() { SetZOrder(true); }
void TControl::SendToBack() { SetZOrder(false); }

void TControl::PaintToDC(HDC DC, Integer X, Integer Y) {
  TDeviceContext* D = TDeviceContext::FromHandle(DC);
  if (!D) return;
  Integer Level = D->Save();
  // Shifts the origin so that the control's (0, 0) lands at (X, Y): from origin (0, 0), a target
  // of (10, 20) gives (-10, -20). The clip below then uses control coordinates, so it must come
  // after this.
  D->SetWindowOrg(D->WindowOrg() - TPoint(X, Y));
  D->IntersectClipRect(TRect(0, 0, FWidth, FHeight));
  // Set only for the duration of the paint, so that painting code can tell a copy from normal
  // drawing.
  ControlState.Include(csPaintCopy);
  Perform(WM_PAINT, WPARAM(DC));
  ControlState.Exclude(csPaintCopy);
  D->Restore(Level);
}

// Mouse ----------------------------------------------------------------------
bool TControl::GetMouseCapture() { return GetCaptureControl() == this; }

void TControl::SetMouseCapture(bool V) {
  // Releasing does nothing unless this control holds the capture, so one control cannot drop
  // another's.
  if (GetMouseCapture() == V) return;
  SetCaptureControl(V ? this : nullptr);
}

void TControl::Click() {
  // A linked action that handles the click takes the place of OnClick.
  if (ExecuteControlAction(this)) return;
  if (OnClick) OnClick(this);
}

void TControl::DblClick() {
  if (OnDblClick) OnDblClick(this);
}

void TControl::MouseDown(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (OnMouseDown) OnMouseDown(this, Button, Shift, X, Y);
}

void TControl::MouseMove(TShiftState Shift, Integer X, Integer Y) {
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
}

void TControl::MouseUp(TMouseButton Button, TShiftState Shift, Integer X, Integer Y) {
  if (OnMouseUp) OnMouseUp(this, Button, Shift, X, Y);
}

bool TControl::DoMouseWheel(TShiftState Shift, Integer WheelDelta, TPoint MousePos) {
  bool Handled = false;
  if (OnMouseWheel) {
    // The handler may free the control: the wheel then counts as handled,
    // so neither this control nor its parents go on with it.
    TComponentWatch Watch(this);
    OnMouseWheel(this, Shift, WheelDelta, MousePos, Handled);
    if (Watch.Gone()) return true;
  }
  // The direction events run only if OnMouseWheel did not handle the turn. A negative delta is
  // down; anything else goes to the up handler.
  if (!Handled) Handled = WheelDelta < 0 ? DoMouseWheelDown(Shift, MousePos) : DoMouseWheelUp(Shift, MousePos);
  return Handled;
}

bool TControl::DoMouseWheelDown(TShiftState Shift, TPoint MousePos) {
  bool Handled = false;
  if (OnMouseWheelDown) OnMouseWheelDown(this, Shift, MousePos, Handled);
  return Handled;
}

bool TControl::DoMouseWheelUp(TShiftState Shift, TPoint MousePos) {
  bool Handled = false;
  if (OnMouseWheelUp) OnMouseWheelUp(this, Shift, MousePos, Handled);
  return Handled;
}

void TControl::DoContextPopup(TPoint MousePos, bool& Handled) {
  if (OnContextPopup) OnContextPopup(this, MousePos, Handled);
}

namespace {
void DoMouseDownMsg(TControl* C, TWMMouse& M, TMouseButton Button, TShiftState Extra,
                    void (TControl::*Fn)(TMouseButton, TShiftState, Integer, Integer)) {
  // Extra adds what the message keys cannot tell, such as ssDouble. Controls with csNoStdEvents
  // get no mouse events from here.
  if (C->ControlStyle.Contains(csNoStdEvents)) return;
  (C->*Fn)(Button, KeysToShiftState(Word(M.Keys)) + Extra, M.XPos, M.YPos);
}
}  // namespace

// The default handling (which may move the focus), OnClick and OnDblClick
// may free the control (closing its form): nothing goes on with it then.
void TControl::WMLButtonDown(TWMMouse& M) {
  TComponentWatch Watch(this);
  SendCancelMode(this);
  if (Watch.Gone()) return;
  DefaultHandler(reinterpret_cast<TMessage&>(M));
  if (Watch.Gone()) return;
  // Capturing before the event lets an OnMouseDown handler release it again. It also ensures that
  // the release reaches this control when the mouse has left it.
  if (ControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
  // Arms the click; WMLButtonUp completes it.
  if (ControlStyle.Contains(csClickEvents)) ControlState.Include(csClicked);
  DoMouseDownMsg(this, M, mbLeft, {}, &TControl::MouseDown);
}

void TControl::WMLButtonDblClk(TWMMouse& M) {
  TComponentWatch Watch(this);
  SendCancelMode(this);
  if (Watch.Gone()) return;
  DefaultHandler(reinterpret_cast<TMessage&>(M));
  if (Watch.Gone()) return;
  if (ControlStyle.Contains(csCaptureMouse)) SetMouseCapture(true);
  // DblClick runs here without arming csClicked, so the release that follows does not give another
  // Click.
  if (ControlStyle.Contains(csClickEvents)) DblClick();
  if (Watch.Gone()) return;
  DoMouseDownMsg(this, M, mbLeft, {ssDouble}, &TControl::MouseDown);
}

void TControl::WMLButtonUp(TWMMouse& M) {
  TComponentWatch Watch(this);
  DefaultHandler(reinterpret_cast<TMessage&>(M));
  if (Watch.Gone()) return;
  // The capture is given up before Click, so a handler that opens a window does not start with the
  // mouse still held here.
  if (ControlStyle.Contains(csCaptureMouse)) SetMouseCapture(false);
  if (ControlState.Contains(csClicked)) {
    // Cleared before the handler runs, so a nested button-up cannot click twice. Releasing outside
    // the client area uses up the press without a click.
    ControlState.Exclude(csClicked);
    if (GetClientRect().Contains(TPoint(M.XPos, M.YPos))) Click();
    if (Watch.Gone()) return;
  }
  DoMouseDownMsg(this, M, mbLeft, {}, &TControl::MouseUp);
}

// Right and middle presses neither take the capture nor arm a click; they only raise the mouse
// events.
void TControl::WMRButtonDown(TWMMouse& M) {
  DefaultHandler(reinterpret_cast<TMessage&>(M));
  DoMouseDownMsg(this, M, mbRight, {}, &TControl::MouseDown);
}

void TControl::WMRButtonDblClk(TWMMouse& M) {
  DefaultHandler(reinterpret_cast<TMessage&>(M));
  DoMouseDownMsg(this, M, mbRight, {ssDouble}, &TControl::MouseDown);
}

void TControl::WMRButtonUp(TWMMouse& M) {
  DefaultHandler(reinterpret_cast<TMessage&>(M));
  DoMouseDownMsg(this, M, mbRight, {}, &TControl::MouseUp);
}

void TControl::WMMButtonDown(TWMMouse& M) {
  DefaultHandler(reinterpret_cast<TMessage&>(M));
  DoMouseDownMsg(this, M, mbMiddle, {}, &TControl::MouseDown);
}

void TControl::WMMButtonDblClk(TWMMouse& M) {
  DefaultHandler(reinterpret_cast<TMessage&>(M));
  DoMouseDownMsg(this, M, mbMiddle, {ssDouble}, &TControl::MouseDown);
}

void TControl::WMMButtonUp(TWMMouse& M) {
  DefaultHandler(reinterpret_cast<TMessage&>(M));
  DoMouseDownMsg(this, M, mbMiddle, {}, &TControl::MouseUp);
}

void TControl::WMMouseMove(TWMMouse& M) {
  DefaultHandler(reinterpret_cast<TMessage&>(M));
  if (!ControlStyle.Contains(csNoStdEvents)) MouseMove(KeysToShiftState(Word(M.Keys)), M.XPos, M.YPos);
}

void TControl::WMCancelMode(TMessage& M) {
  DefaultHandler(M);
  if (GetMouseCapture()) {
    SetMouseCapture(false);
    // Ends the press with a made-up release at (-1, -1). That lies outside the client area, so
    // WMLButtonUp clears csClicked and raises OnMouseUp but not Click.
    if (ControlState.Contains(csLButtonDown)) Perform(WM_LBUTTONUP, 0, LPARAM(0xFFFFFFFF));
  } else {
    // A press that was cancelled is no longer a click when it is released.
    ControlState.Exclude(csLButtonDown);
    ControlState.Exclude(csClicked);
  }
}

void TControl::WMWindowPosChanged(TMessage& M) { DefaultHandler(M); }

void TControl::WMContextMenu(TWMContextMenu& M) {
  // A non-zero result means the message has already been answered.
  if (M.Result != 0 || ComponentState().Contains(csDesigning)) return;
  TPoint Pt(M.XPos, M.YPos);
  // Windows sends (-1, -1) when the menu is asked for by keyboard. The handler gets that pair
  // unconverted, and the menu then opens at the control's top left corner.
  const bool Keyboard = Pt.X == -1 && Pt.Y == -1;
  TPoint Local = Keyboard ? TPoint(-1, -1) : ScreenToClient(Pt);
  bool Handled = false;
  DoContextPopup(Local, Handled);
  M.Result = Handled ? 1 : 0;
  if (Handled) return;
  TPopupMenu* P = GetPopupMenuForContext();
  if (P && ControlHooks().PopupMenu) {
    SendCancelMode(nullptr);
    if (Keyboard) Pt = ClientToScreen(TPoint(0, 0));
    if (ControlHooks().PopupMenu(P, this, Pt)) M.Result = 1;
  }
  if (M.Result == 0) DefaultHandler(reinterpret_cast<TMessage&>(M));
}

void TControl::CMVisibleChanged(TMessage&) {
  // Passes true for visible because on hiding FVisible is already false and the area would be
  // skipped. It counts as opaque only when shown, so hiding erases what the control left behind.
  InvalidateControl(true, FVisible && ControlStyle.Contains(csOpaque));
}

void TControl::CMEnabledChanged(TMessage&) { Invalidate(); }
void TControl::CMFontChanged(TMessage&) { Invalidate(); }
void TControl::CMColorChanged(TMessage&) { Invalidate(); }

void TControl::CMParentFontChanged(TMessage& M) {
  if (!FParentFont) return;
  // A non-zero WParam means the sender supplies the font in LParam; otherwise it is read from the
  // parent.
  TFont* Source = M.WParam ? reinterpret_cast<TFont*>(M.LParam) : (FParent ? FParent->GetFont() : nullptr);
  if (Source) FFont->Assign(Source);
  // Assigning goes through FontChanged, which clears the flag, so it is set again to keep the
  // control following its parent. The colour, hint and reading-direction handlers below restore
  // theirs for the same reason.
  FParentFont = true;
}

void TControl::CMParentColorChanged(TMessage& M) {
  if (!FParentColor) return;
  if (M.WParam)
    SetColor(TColor(M.LParam));
  else if (FParent)
    SetColor(FParent->GetColor());
  FParentColor = true;
}

void TControl::CMParentShowHintChanged(TMessage&) {
  if (!FParentShowHint || !FParent) return;
  SetShowHint(FParent->GetShowHint());
  FParentShowHint = true;
}

void TControl::CMParentBiDiModeChanged(TMessage&) {
  if (!FParentBiDiMode || !FParent) return;
  SetBiDiMode(FParent->GetBiDiMode());
  FParentBiDiMode = true;
}

// The whole rectangle counts as hit; a class with see-through parts can answer differently.
void TControl::CMHitTest(TMessage& M) { M.Result = HTCLIENT; }

void TControl::CMMouseEnter(TMessage& M) {
  MouseInClient = true;
  // The event is raised only when LParam is 0, while MouseInClient is updated either way.
  if (M.LParam == 0 && OnMouseEnter) OnMouseEnter(this);
}

void TControl::CMMouseLeave(TMessage& M) {
  MouseInClient = false;
  if (M.LParam == 0 && OnMouseLeave) OnMouseLeave(this);
}

void TControl::CMMouseWheel(TCMMouseWheel& M) {
  M.Result = 0;
  // An unhandled turn climbs the parent chain until some control takes it. DoMouseWheel returns
  // true when a handler freed this control, so FParent is not read after that.
  if (DoMouseWheel(TShiftState::FromInt(M.ShiftState), M.WheelDelta, TPoint(M.XPos, M.YPos)))
    M.Result = 1;
  else if (FParent)
    M.Result = FParent->Perform(CM_MOUSEWHEEL, M.WParam, M.LParam);
}

void TControl::CMHintShow(TMessage& M) { M.Result = 0; }

}  // namespace vcl
