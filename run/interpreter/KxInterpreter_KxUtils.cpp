/*
 * Gives scripts the library's helper routines as plain functions: text and resource handling,
 * dialogs, controls, item drawing, property access. A call arrives as the argument array A; the
 * handler converts the values, calls the kx function and puts a result, if there is one, in V.
 * Where a handler returns a changed parameter, it works on a local and stores that back into A
 * after the call, and the table declares the slot with a by-reference type. Registration runs in
 * two halves, the first table here and then RegisterRoutines48To114.
 */
#include "KxInterpreter_KxUtils.h"

#include <map>

#include "KxInterpreterAdapterKit.internal.h"
#include "KxInterpreter_KxUtils.internal.h"
#include "KxInterpreter_SysUtils.h"
#include "KxQuillUtils.h"
#include "KxZEBUtils.items.h"
#include "gfx/ImgList.h"
#include "vcl/Forms.h"
#include "vcl/Menus.h"
#include "vcl/StdCtrls.h"

namespace kx {
namespace KxInterpreter_KxUtils {
using namespace adapt;

namespace {

// Types of the arguments a handler writes back. The slots marked with them in the table and the
// assignments to A.Values in the handlers must agree: ReplaceStrings marks slot 5, ItemHtDrawEx
// slots 5 and 6.
const Word RefInt = varByRef | varInteger;
const Word RefStr = varByRef | varString;

// A handle or handle-sized number: its low 32 bits.
Cardinal HandleArg(TKxInterpreterArgs& A, int I) { return ToCardinal(A.Values[size_t(I)]); }

// A class reference argument; nil passes.
TClass ClassArg(TKxInterpreterArgs& A, int I) {
  const Variant& V = A.Values[size_t(I)];
  const TVarData& D = V.Data();
  if (D.VType == varEmpty || D.VType == varNull) return nullptr;
  // Besides Empty and Null, the integer 0 and a null pointer count as nil; an integer 1 falls
  // through to the cast error below.
  if ((D.VType == varInteger && D.VInteger == 0) || (D.VType == varPointer() && !D.VPointer)) return nullptr;
  if (D.VType != varClass()) throw EInvalidCast(SInvalidCast);
  return V2C(V);
}

// An object argument taken without a class check (nil passes). A class
// handed out as an object value (a collection's ItemClass) is no instance
// whose properties could be read, and is refused as a member access on it is.
TObject* AnyObject(TKxInterpreterArgs& A, int I) {
  const Variant& V = A.Values[size_t(I)];
  const TVarData& D = V.Data();
  if (D.VType == varEmpty || D.VType == varNull) return nullptr;
  TObject* O = V2O(V);
  if (O && KxIsClassAsObject(O)) throw EInvalidCast(SInvalidCast);
  return O;
}

// The owner-draw state of an item: a set of its flags.
TOwnerDrawState DrawStateArg(TKxInterpreterArgs& A, int I) {
  Integer Bits = ToSetBits(A.Values[size_t(I)]);
  // Unsigned, so that the top bit counts as a flag and not as a sign. With odComboBoxEdit at 12
  // the shift is 13: 0x1FFF passes, while 0x2000 leaves 1 and is refused, and so is -1.
  if (uint32_t(Bits) >> (odComboBoxEdit + 1)) throw ERangeError("An owner-draw state holds flags 0 to 12 only");
  return TOwnerDrawState::FromInt(uint32_t(Bits));
}

// Slot 5 goes in and comes out: the local begins with the script's value, and the slot gets what
// the call left in it. If the call throws, the script's variable is unchanged.
void ReplaceStringsBinding(Variant& V, TKxInterpreterArgs& A) {
  Integer NewSelStart = Arg<Integer>(A, 5);
  V = kx::ReplaceStrings(Arg<String>(A, 0), Arg<Integer>(A, 1), Arg<Integer>(A, 2), Arg<TStrings*>(A, 3),
                         Arg<TStrings*>(A, 4), NewSelStart);
  A.Values[5] = NewSelStart;
}

void ResSaveToStringBinding(Variant& V, TKxInterpreterArgs& A) {
  // Starts from the variable's present text, and is stored back whatever result the call puts in
  // V.
  String Text = Arg<String>(A, 3);
  V = kx::ResSaveToString(HINST(HandleArg(A, 0)), Arg<String>(A, 1), Arg<String>(A, 2), Text);
  A.Values[3] = Text;
}

void ResolveLinkBinding(Variant& V, TKxInterpreterArgs& A) {
  String FileName = Arg<String>(A, 2);
  V = kx::ResolveLink(HWND(HandleArg(A, 0)), Arg<String>(A, 1), FileName);
  A.Values[2] = FileName;
}

// Converts all eight arguments into locals first, so one that does not convert throws before
// anything is drawn. V stays untouched; the plain text and the width come back through slots 5 and
// 6.
void ItemHtDrawExBinding(Variant&, TKxInterpreterArgs& A) {
  TCanvas* Canvas = Arg<TCanvas*>(A, 0);
  TRect R = Arg<TRect>(A, 1);
  TOwnerDrawState State = DrawStateArg(A, 2);
  String Text = Arg<String>(A, 3);
  bool HideSel = Arg<bool>(A, 4);
  String Plain = Arg<String>(A, 5);
  Integer Width = Arg<Integer>(A, 6);
  bool MeasureOnly = Arg<bool>(A, 7);
  kx::ItemHtDrawEx(Canvas, R, State, Text, HideSel, Plain, Width, MeasureOnly);
  A.Values[5] = Plain;
  A.Values[6] = Width;
}

// Every item must be a live object that scripts were given and may free,
// checked before any is freed; then they go as kx::ClearList frees them.
void ClearListBinding(Variant&, TKxInterpreterArgs& A) {
  TList* List = Arg<TList*>(A, 0);
  if (!List) return;
  // The value of each item keeps its object's slot: an item that the list
  // holds twice, or that an item freed before it took along (a form and a
  // control of it), is gone by then and is only taken out.
  std::map<void*, Variant> Items;
  // First pass, which frees nothing: an item that fails a check throws here, with the list still
  // whole. Null entries are skipped.
  for (Integer I = 0; I < List->Count(); ++I) {
    void* P = List->Items(I);
    if (!P) continue;
    // The list holds bare pointers; this makes a script value of one, from which the object, its
    // holder and later its liveness can be asked.
    Variant Item = KxStoredPointer(P);
    TObject* O = V2O(Item);
    String Owner = HeldBy(O);
    if (!Owner.empty())
      throw EInvalidOperation("ClearList: item " + IntToStr(I) + " belongs to " + Owner + " and cannot be freed");
    // emplace keeps the first value for a pointer, so a list of a, a, b yields two entries.
    Items.emplace(P, Item);
  }
  // As the script's own Free: a form whose event runs is released after it.
  while (List->Count() > 0) {
    // Count is read anew each round, since a destructor may itself change the list. An entry whose
    // pointer the first pass did not see is missing from Items and is removed without being freed.
    void* P = List->Last();
    auto It = P ? Items.find(P) : Items.end();
    // Liveness is asked of the saved value and not through P, which may dangle by now. For a list
    // of a, a the first round frees a; the second finds its entry but no live object, so O is
    // null.
    auto* O = It != Items.end() && KxObjectLive(It->second.Data()) ? static_cast<TObject*>(P) : nullptr;
    const bool Later = O && KxFreeAfterEvent(O);
    // Taken out before the delete, so that this entry is gone while the destructor runs. An object
    // that KxFreeAfterEvent has taken over must not be deleted here as well.
    List->Delete(List->Count() - 1);
    if (O && !Later) delete O;
  }
}

// The length is read as 32 unsigned bits, so -1 becomes 4294967295. Both blocks are looked up with
// this same length before the comparison starts.
void CompareMemBinding(Variant& V, TKxInterpreterArgs& A) {
  size_t N = HandleArg(A, 2);
  const void* P1 = KxInterpreter_SysUtils::ScriptBlockBytes(A.Values[0], N);
  const void* P2 = KxInterpreter_SysUtils::ScriptBlockBytes(A.Values[1], N);
  V = kx::CompareMem(P1, P2, N);
}

void MsgDlg2Binding(Variant& V, TKxInterpreterArgs& A) {
  V = kx::MsgDlg2(Arg<String>(A, 0), Arg<String>(A, 1), Arg<TMsgDlgType>(A, 2), Arg<TMsgDlgButtons>(A, 3),
                  Arg<Integer>(A, 4), Arg<TWinControl*>(A, 5));
}

// Slot 4 takes a button here, which moves the integer and the control one place on from MsgDlg2:
// the control is in slot 6, not 5.
void MsgDlgDefBinding(Variant& V, TKxInterpreterArgs& A) {
  V = kx::MsgDlgDef(Arg<String>(A, 0), Arg<String>(A, 1), Arg<TMsgDlgType>(A, 2), Arg<TMsgDlgButtons>(A, 3),
                    Arg<TMsgDlgBtn>(A, 4), Arg<Integer>(A, 5), Arg<TWinControl*>(A, 6));
}

// Rows 1 to 47 of the unit's table.
void RegisterRoutines1To47(TUnitReg& R) {
  // Short names for the type lists below. In each row the count must equal the number of types,
  // and type n describes A.Values[n], the order on which the handler's indexes rely.
  const Word S = varString, I = varInteger, B = varBoolean, O = varObject(), Rc = varRecord(), P = varPointer(),
             St = varSet(), C = varClass();
  R.Function("ReplaceAllStrings",
             KX_GET(V = kx::ReplaceAllStrings(Arg<String>(A, 0), Arg<TStrings*>(A, 1), Arg<TStrings*>(A, 2))), 3,
             {S, O, O});
  R.Function("ReplaceStrings", &ReplaceStringsBinding, 6, {S, I, I, O, O, RefInt});
  R.Function("CountOfLines", KX_GET(V = kx::CountOfLines(Arg<String>(A, 0))), 1, {S});
  R.Function("DeleteEmptyLines", KX_GET(kx::DeleteEmptyLines(Arg<TStrings*>(A, 0))), 1, {O});
  R.Function("SQLAddWhere", KX_GET(kx::SQLAddWhere(Arg<TStrings*>(A, 0), Arg<String>(A, 1))), 2, {O, S});
  R.Function("ResSaveToFile",
             KX_GET(V = kx::ResSaveToFile(Arg<String>(A, 0), Arg<String>(A, 1), Arg<bool>(A, 2), Arg<String>(A, 3))),
             4, {S, S, B, S});
  // Name and Type are locals that own the characters, so both c_str pointers stay valid until the
  // call returns.
  R.Function("ResSaveToFileEx", KX_GET({
               Cardinal Module = HandleArg(A, 0);
               String Name = Arg<String>(A, 1), Type = Arg<String>(A, 2);
               V = kx::ResSaveToFileEx(HINST(Module), Name.c_str(), Type.c_str(), Arg<bool>(A, 3), Arg<String>(A, 4));
             }),
             5, {I, S, S, B, S});
  R.Function("ResSaveToString", &ResSaveToStringBinding, 4, {I, S, S, RefStr});
  R.Function("IniReadSection",
             KX_GET(V = kx::IniReadSection(Arg<String>(A, 0), Arg<String>(A, 1), Arg<TStrings*>(A, 2))), 3, {S, S, O});
  R.Function("LoadTextFile", KX_GET(V = kx::LoadTextFile(Arg<String>(A, 0))), 1, {S});
  R.Function("SaveTextFile", KX_GET(kx::SaveTextFile(Arg<String>(A, 0), Arg<String>(A, 1))), 2, {S, S});
  R.Function("ReadFolder",
             KX_GET(V = kx::ReadFolder(Arg<String>(A, 0), Arg<String>(A, 1), Arg<TStrings*>(A, 2))), 3, {S, S, O});
  R.Function("ReadFolders", KX_GET(V = kx::ReadFolders(Arg<String>(A, 0), Arg<TStrings*>(A, 1))), 2, {S, O});
  R.Function("TargetFileName", KX_GET(V = kx::TargetFileName(Arg<String>(A, 0))), 1, {S});
  R.Function("ResolveLink", &ResolveLinkBinding, 3, {I, S, RefStr});
  R.Function("LoadIcoToImage",
             KX_GET(kx::LoadIcoToImage(Arg<TCustomImageList*>(A, 0), Arg<TCustomImageList*>(A, 1), Arg<String>(A, 2))),
             3, {O, O, S});
  R.Function("Roughed", KX_GET(kx::Roughed(Arg<TCanvas*>(A, 0), Arg<TRect>(A, 1), Arg<bool>(A, 2))), 3, {O, Rc, B});
  R.Function("BitmapFromBitmap",
             KX_GET(V = O2V(kx::BitmapFromBitmap(Arg<TBitmap*>(A, 0), Arg<Integer>(A, 1), Arg<Integer>(A, 2),
                                                  Arg<Integer>(A, 3)))),
             4, {O, I, I, I});
  R.Function("TextWidth", KX_GET(V = kx::TextWidth(Arg<String>(A, 0))), 1, {S});
  // The script gives only the name; the first argument is fixed at 0.
  R.Function("DefineCursor", KX_GET({
               String Name = Arg<String>(A, 0);
               V = kx::DefineCursor(0, Name.c_str());
             }),
             1, {S});
  R.Function("FindFormByClassName", KX_GET(V = O2V(kx::FindFormByClassName(Arg<String>(A, 0)))), 1, {S});
  R.Function("FindByTag",
             KX_GET(V = O2V(kx::FindByTag(Arg<TWinControl*>(A, 0), ClassArg(A, 1), Arg<Integer>(A, 2)))), 3, {O, C, I});
  R.Function("ControlAtPos2",
             KX_GET(V = O2V(kx::ControlAtPos2(Arg<TWinControl*>(A, 0), Arg<Integer>(A, 1), Arg<Integer>(A, 2)))), 3,
             {O, I, I});
  R.Function("RBTag", KX_GET(V = kx::RBTag(Arg<TWinControl*>(A, 0))), 1, {O});
  R.Function("AppMinimized", KX_GET(V = kx::AppMinimized()), 0);
  R.Function("MsgDlg2", &MsgDlg2Binding, 6, {S, S, I, St, I, O});
  R.Function("MsgDlgDef", &MsgDlgDefBinding, 7, {S, S, I, St, I, I, O});
  R.Function("Delay", KX_GET(kx::Delay(Arg<Integer>(A, 0))), 1, {I});
  R.Function("EnableControls", KX_GET(kx::EnableControls(Arg<TWinControl*>(A, 0), Arg<bool>(A, 1))), 2, {O, B});
  R.Function("EnableMenuItems",
             KX_GET(kx::EnableMenuItems(Arg<TMenuItem*>(A, 0), Arg<Integer>(A, 1), Arg<bool>(A, 2))), 3, {O, I, B});
  R.Function("PanelBorder", KX_GET(V = kx::PanelBorder(Arg<TCustomPanel*>(A, 0))), 1, {O});
  R.Function("Pixels", KX_GET(V = kx::Pixels(Arg<TControl*>(A, 0), Arg<Integer>(A, 1))), 2, {O, I});
  R.Function("SetChildPropOrd",
             KX_GET(kx::SetChildPropOrd(Arg<TComponent*>(A, 0), Arg<String>(A, 1), Arg<Integer>(A, 2))), 3, {O, S, I});
  R.Function("Error", KX_GET(kx::Error(Arg<String>(A, 0))), 1, {S});
  R.Function("ItemHtDrawEx", &ItemHtDrawExBinding, 8, {O, Rc, St, S, B, RefStr, RefInt, B});
  R.Function("ItemHtDraw",
             KX_GET(V = kx::ItemHtDraw(Arg<TCanvas*>(A, 0), Arg<TRect>(A, 1), DrawStateArg(A, 2), Arg<String>(A, 3),
                                       Arg<bool>(A, 4))),
             5, {O, Rc, St, S, B});
  R.Function("ItemHtWidth",
             KX_GET(V = kx::ItemHtWidth(Arg<TCanvas*>(A, 0), Arg<TRect>(A, 1), DrawStateArg(A, 2), Arg<String>(A, 3),
                                        Arg<bool>(A, 4))),
             5, {O, Rc, St, S, B});
  R.Function("ItemHtPlain", KX_GET(V = kx::ItemHtPlain(Arg<String>(A, 0))), 1, {S});
  R.Function("ClearList", &ClearListBinding, 1, {O});
  // The cast keeps the low 16 bits of the number: 65549 would arrive as 13.
  R.Function("MemStreamToClipBoard",
             KX_GET(kx::MemStreamToClipBoard(Arg<TMemoryStream*>(A, 0), Word(Arg<Integer>(A, 1)))), 2, {O, I});
  R.Function("ClipBoardToMemStream",
             KX_GET(kx::ClipBoardToMemStream(Arg<TMemoryStream*>(A, 0), Word(Arg<Integer>(A, 1)))), 2, {O, I});
  // The three property readers work on objects of any class, so they use AnyObject in place of a
  // class-checked Arg. The property type is handed out as its number.
  R.Function("GetPropType", KX_GET(V = Byte(kx::GetPropType(AnyObject(A, 0), Arg<String>(A, 1)))), 2, {O, S});
  R.Function("GetPropStr", KX_GET(V = kx::GetPropStr(AnyObject(A, 0), Arg<String>(A, 1))), 2, {O, S});
  R.Function("GetPropOrd", KX_GET(V = kx::GetPropOrd(AnyObject(A, 0), Arg<String>(A, 1))), 2, {O, S});
  R.Function("CompareMem", &CompareMemBinding, 3, {P, P, I});
  R.Function("ShowMenu", KX_GET(kx::ShowMenu(Arg<TForm*>(A, 0), Arg<TKxMenuAnimation>(A, 1))), 2, {O, I});
  R.Function("PrepareIniSection", KX_GET(kx::PrepareIniSection(Arg<TStrings*>(A, 0))), 1, {O});
}

}  // namespace

// The first half registers through R, under the unit name given here; the second half receives the
// adapter itself.
void RegisterKxInterpreterAdapter(TKxInterpreterAdapter* Adapter) {
  TUnitReg R(Adapter, "KxUtils");
  RegisterRoutines1To47(R);
  RegisterRoutines48To114(Adapter);
}

}  // namespace KxInterpreter_KxUtils
}  // namespace kx
