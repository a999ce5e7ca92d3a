// Script bindings of the string utilities, temporary files, folders, masks,
// paths, the command line and the small rectangle, window, key, integer and
// Variant routines of the foundation.
#include <algorithm>

#include "KxInterpreterAdapterKit.internal.h"
#include "KxInterpreter_KxUtils.internal.h"
#include "KxInterpreter_SysUtils.h"
#include "KxStrUtil.h"
#include "KxZEBUtils.h"
#include "Math.h"

namespace kx::KxInterpreter_KxUtils {
using namespace wrap;

namespace {

// Or-ed into an argument's type word to mark a var argument: the binding writes the new value into
// A.Values and the script's variable receives it. Word(vI | Ref) is an integer passed both ways;
// Ref alone states no value type.
const Word Ref = varByRef;

// The script's own search record behind a var argument: a record of type
// TSearchRec only (error 109 for anything else, before anything is written).
KxInterpreter_SysUtils::TKxScriptSearchRec& ScriptSearchRec(const Variant& V) {
  // The type tag must be tested before VPointer is read as a holder, because for a number or a
  // string those bytes are not a record holder at all.
  const TVarData& D = V.Data();
  if (D.VType != varRecord() || !D.VPointer) KxInterpreterError(109, -1);
  auto* H = static_cast<TKxInterpreterRecHolder*>(D.VPointer);
  // A TRect or TPoint is a varRecord too, so the type name is what separates them. Without this
  // test the cast below would read and write another record's memory with the wrong layout. Letter
  // case in the name does not matter.
  if (!SameText(H->TypeName, "TSearchRec") || !H->Data) KxInterpreterErrorN(109, -1, H->TypeName);
  return *static_cast<KxInterpreter_SysUtils::TKxScriptSearchRec*>(H->Data);
}

// A "character" argument: the first code point of its text; an empty text
// names no character.
bool ScriptChar(TKxInterpreterArgs& A, int Index, char32_t& Ch) {
  // The result, not Ch, tells whether there is a character: Ch is assigned in both cases, so a
  // caller that must tell an empty text apart has to test the result.
  const String T = S(A, Index);
  Ch = FirstCodePoint(T);
  return !T.empty();
}

// The first Count characters (code points) of T; a stray byte counts as one.
String LeadingChars(const String& T, Cardinal Count) {
  size_t I = 0;
  for (Cardinal K = 0; K < Count && I < T.size(); ++K) {
    ++I;
    while (I < T.size() && (static_cast<unsigned char>(T[I]) & 0xC0) == 0x80 &&
           (static_cast<unsigned char>(T[I - 1]) & 0x80))
      ++I;
  }
  return T.substr(0, I);
}

}  // namespace

// Pairs each script name with a lambda, an argument count and a list of argument types. A lambda
// reads its arguments by position and puts a result in V. Var arguments are read into locals,
// handed to the native routine by reference and stored back in A.Values afterwards, so a routine
// that raises leaves the script's variables as they were.
void RegisterRoutines48To114(TKxInterpreterAdapter* Adapter) {
  using adapt::TUnitReg;
  // The four registrars add to one adapter and differ in the unit name they carry. Which registrar
  // is used therefore decides the unit an entry appears under, while the order of the calls gives
  // the table order.
  TUnitReg Str(Adapter, "KxStrUtil");
  TUnitReg Utl(Adapter, "KxUtils");
  TUnitReg Mth(Adapter, "Math");
  TUnitReg Ctl(Adapter, "FileCtrl");
  const Word vS = varString, vI = varInteger, vB = varBoolean;

  // Words, pieces, lines, replacing and joining.
  Str.Function("GetWordOnPos", KX_GET(V = GetWordOnPos(S(A, 0), I(A, 1))), 2, {vS, vI});
  // B and E are needed because the native routine wants Integer references, which a Variant cannot
  // give. They start with the script's values, so a call that leaves them alone hands the same
  // numbers back.
  Str.Function("GetWordOnPosEx", KX_GET({
    Integer B = I(A, 2), E = I(A, 3);
    V = GetWordOnPosEx(S(A, 0), I(A, 1), B, E);
    A.Values[2] = B;
    A.Values[3] = E;
  }), 4, {vS, vI, Word(vI | Ref), Word(vI | Ref)});
  // Scripts pass three arguments; the fourth native argument is fixed at 1 here. ReplaceString
  // below fixes its last argument in the same way.
  Str.Function("SubStrBySeparator", KX_GET(V = SubStrBySeparator(S(A, 0), I(A, 1), S(A, 2), 1)), 3, {vS, vI, vS});
  Str.Function("GetLineByPos", KX_GET(V = GetLineByPos(S(A, 0), I(A, 1))), 2, {vS, vI});
  Str.Function("GetXYByPos", KX_GET({
    Integer X = I(A, 2), Y = I(A, 3);
    GetXYByPos(S(A, 0), I(A, 1), X, Y);
    A.Values[2] = X;
    A.Values[3] = Y;
  }), 4, {vS, vI, Word(vI | Ref), Word(vI | Ref)});
  // ReplaceSokr1 shares this binding.
  const TKxInterpreterGetProc Replace = KX_GET(V = ReplaceString(S(A, 0), S(A, 1), S(A, 2), 1));
  Str.Function("ReplaceString", Replace, 3, {vS, vS, vS});
  Str.Function("ReplaceSokr1", Replace, 3, {vS, vS, vS});
  Str.Function("ConcatSep", KX_GET(V = ConcatSep(S(A, 0), S(A, 1), S(A, 2))), 3, {vS, vS, vS});
  Str.Function("ConcatLeftSep", KX_GET(V = ConcatLeftSep(S(A, 0), S(A, 1), S(A, 2))), 3, {vS, vS, vS});
  Str.Function("MinimizeString", KX_GET(V = MinimizeString(S(A, 0), I(A, 1))), 2, {vS, vI});

  // Code pages.
  Str.Function("Dos2Win", KX_GET({
    String T = S(A, 0);
    Dos2Win(T);
    A.Values[0] = T;
  }), 1, {Word(vS | Ref)});
  // The conversion works in place on a copy, and the copy then replaces argument 0. V is not set,
  // so a script that wants a converted text as a result calls Win2DosRes instead.
  Str.Function("Win2Dos", KX_GET({
    String T = S(A, 0);
    Win2Dos(T);
    A.Values[0] = T;
  }), 1, {Word(vS | Ref)});
  Str.Function("Dos2WinRes", KX_GET(V = Dos2WinRes(S(A, 0))), 1, {vS});
  Str.Function("Win2DosRes", KX_GET(V = Win2DosRes(S(A, 0))), 1, {vS});
  Str.Function("Win2Koi", KX_GET(V = Win2Koi(S(A, 0))), 1, {vS}, varString);

  // Padding, dates, money, comparing and characters.
  Str.Function("Spaces", KX_GET(V = Spaces(I(A, 0))), 1, {vI});
  Str.Function("AddSpaces", KX_GET(V = AddSpaces(S(A, 0), I(A, 1))), 2, {vS, vI});
  Str.Function("LastDateRUS", KX_GET(V = LastDateRUS(TDateTime(D(A, 0)))), 1, {varDate});
  Str.Function("CurrencyToStr", KX_GET(V = CurrencyToStr(Cur(A, 0))), 1, {varCurrency});
  Str.Function("Cmp", KX_GET(V = Cmp(S(A, 0), S(A, 1))), 2, {vS, vS});
  // ScriptChar runs first and fills Ch; the && then skips the search when the first argument was
  // empty, and the answer is False.
  Str.Function("HasChar", KX_GET({
    char32_t Ch;
    const bool Named = ScriptChar(A, 0, Ch);
    V = Named && HasChar(Ch, S(A, 1));
  }), 2, {vS, vS});
  Str.Function("HasAnyChar", KX_GET(V = HasAnyChar(S(A, 0), S(A, 1))), 2, {vS, vS});
  // An empty first argument counts as zero occurrences. Both arms of the conditional have to give
  // an integer, hence the explicit Integer(0).
  Str.Function("CountOfChar", KX_GET({
    char32_t Ch;
    const bool Named = ScriptChar(A, 0, Ch);
    V = Named ? CountOfChar(Ch, S(A, 1)) : Integer(0);
  }), 2, {vS, vS});
  Str.Function("DefStr", KX_GET(V = DefStr(S(A, 0), S(A, 1))), 2, {vS, vS});

  // Temporary files and folders.
  Utl.Function("GetTempDir", KX_GET(V = GetTempDir()), 0);
  Utl.Function("GenTempFileName", KX_GET(V = GenTempFileName(S(A, 0))), 1, {vS});
  Utl.Function("GenTempFileNameExt", KX_GET(V = GenTempFileNameExt(S(A, 0), S(A, 1))), 2, {vS, vS});
  Utl.Function("ClearDir", KX_GET(V = ClearDir(S(A, 0))), 1, {vS});
  Utl.Function("DeleteDir", KX_GET(V = DeleteDir(S(A, 0))), 1, {vS});
  Utl.Function("FileEquMask", KX_GET(V = FileEquMask(S(A, 0), S(A, 1), false)), 2, {vS, vS});
  Utl.Function("FileEquMasks", KX_GET(V = FileEquMasks(S(A, 0), S(A, 1), false)), 2, {vS, vS});
  // V is left alone, so a script learns nothing here about how many files went.
  Utl.Function("DeleteFiles", KX_GET(DeleteFiles(S(A, 0), S(A, 1))), 2, {vS, vS});
  Utl.Function("LZFileExpand", KX_GET(V = LZFileExpand(S(A, 0), S(A, 1))), 2, {vS, vS});
  // The record argument is checked before the file system is asked, so a wrong record type raises
  // even when the file does not exist. When the file is not found the result is False and the
  // script's record keeps its old contents. FindHandle and ExcludeAttr are not touched in either
  // case.
  Utl.Function("FileGetInfo", KX_GET({
    const String Name = S(A, 0);
    auto& Rec = ScriptSearchRec(A.Values[1]);
    TSearchRec F;
    const bool Found = FileGetInfo(Name, F);
    if (Found) {
      // The size is converted before the first field is assigned, because the conversion raises
      // ERangeError for a size that does not fit 32 bits. A file of 3000000000 bytes thus leaves
      // the record unchanged instead of half filled.
      const Integer Size = KxInterpreter_SysUtils::ScriptSearchSize(F, "FileGetInfo");
      Rec.Time = F.Time;
      Rec.Size = Size;
      Rec.Attr = F.Attr;
      Rec.Name = F.Name;
    }
    V = Found;
  }), 2, {vS, Ref});
  Utl.Function("HasSubFolder", KX_GET(V = HasSubFolder(S(A, 0))), 1, {vS});
  Utl.Function("IsEmptyFolder", KX_GET(V = IsEmptyFolder(S(A, 0))), 1, {vS});

  // Paths.
  Utl.Function("AddSlash", KX_GET(V = AddSlash(S(A, 0))), 1, {vS});
  Utl.Function("AddPath", KX_GET(V = AddPath(S(A, 0), S(A, 1))), 2, {vS, vS});
  Utl.Function("AddPaths", KX_GET(V = AddPaths(S(A, 0), S(A, 1))), 2, {vS, vS});
  Utl.Function("ParentPath", KX_GET(V = ParentPath(S(A, 0))), 1, {vS});
  Utl.Function("FindInPath", KX_GET(V = FindInPath(S(A, 0), S(A, 1))), 2, {vS, vS});
  // Folder goes in with the script's third argument and comes back with whatever the call left in
  // it, whether or not a folder was chosen. A script has to look at the Boolean result to tell the
  // two cases apart.
  Utl.Function("BrowseForFolderNative", KX_GET({
    String Folder = S(A, 2);
    const bool Chosen = BrowseForFolderNative(HWND(adapt::ToCardinal(A.Values[0])), S(A, 1), Folder);
    A.Values[2] = Folder;
    V = Chosen;
  }), 3, {vI, vS, Word(vS | Ref)});
  Utl.Function("DeleteReadOnlyFile", KX_GET(V = DeleteReadOnlyFile(S(A, 0))), 1, {vS});

  // The command line.
  Utl.Function("HasParam", KX_GET(V = HasParam(S(A, 0))), 1, {vS});
  Utl.Function("HasSwitch", KX_GET(V = HasSwitch(S(A, 0))), 1, {vS});
  Utl.Function("Switch", KX_GET(V = Switch(S(A, 0))), 1, {vS});
  Utl.Function("ExePath", KX_GET(V = ExePath()), 0);
  Utl.Function("CopyDir", KX_GET(V = CopyDir(S(A, 0), S(A, 1))), 2, {vS, vS});

  // Fonts, rectangles, windows and keys.
  Utl.Function("IsTTFontSelected",
               KX_GET(V = IsTTFontSelected(reinterpret_cast<HDC>(uintptr_t(adapt::ToCardinal(A.Values[0]))))), 1,
               {vI});
  // The rectangle arrives as a record value, is unpacked by ToRect, and the result is wrapped as a
  // record again for the script.
  Utl.Function("TrueInflateRect",
               KX_GET(V = KxInterpreter_Windows::Rect2Var(TrueInflateRect(adapt::ToRect(A.Values[0]), I(A, 1)))), 2,
               {0, vI});
  Utl.Function("SetWindowTop", KX_GET(SetWindowTop(HWND(adapt::ToCardinal(A.Values[0])), B(A, 1))), 2, {vI, vB});
  Utl.Function("KeyPressed", KX_GET(V = KeyPressed(I(A, 0))), 1, {vI});

  // Integers.
  Mth.Function("Max", KX_GET(V = Integer(Max(I(A, 0), I(A, 1)))), 2, {vI, vI});
  // The cast fixes the result as an Integer whatever type the native overload returns, the same as
  // for Max.
  Mth.Function("Min", KX_GET(V = Integer(Min(I(A, 0), I(A, 1)))), 2, {vI, vI});
  // Both arguments are var arguments. The swap happens on the locals, and the script sees it
  // through the two stores into A.Values; there is no result.
  Utl.Function("SwapInt", KX_GET({
    Integer X = I(A, 0), Y = I(A, 1);
    SwapInt(X, Y);
    A.Values[0] = X;
    A.Values[1] = Y;
  }), 2, {Word(vI | Ref), Word(vI | Ref)});
  Utl.Function("IntPower", KX_GET(V = IntPower(I(A, 0), I(A, 1))), 2, {vI, vI});

  // Exceptions, names, Variants and files.
  Utl.Function("ChangeTopException", KX_GET(V = O2V(ChangeTopException(V2O(A.Values[0])))), 1, {0});
  // ScriptChar's answer can be ignored here because it assigns Ch for an empty text as well.
  Utl.Function("MakeValidFileName", KX_GET({
    char32_t Ch;
    ScriptChar(A, 1, Ch);  // an empty replacement drops the characters
    V = MakeValidFileName(S(A, 0), Ch);
  }), 2, {vS, vS});
  // The maximum length counts characters, not bytes: each text is cut after
  // that many characters before the framework compares them.
  Utl.Function("AnsiStrLIComp", KX_GET({
    const Cardinal Max = adapt::ToCardinal(A.Values[2]);
    const String S1 = LeadingChars(S(A, 0), Max), S2 = LeadingChars(S(A, 1), Max);
    V = AnsiStrLIComp(S1.c_str(), S2.c_str(), Cardinal(std::max(S1.size(), S2.size())));
  }), 3, {vS, vS, vI});
  // The first argument is handed over as the Variant it is, not turned into a text or a number
  // first, since its own type matters to the conversion.
  Utl.Function("Var2Type", KX_GET(V = Var2Type(A.Values[0], I(A, 1))), 2, {varVariant, vI});
  Utl.Function("VarToInt", KX_GET(V = VarToInt(A.Values[0])), 1, {varVariant});
  Utl.Function("GetParameter", KX_GET(V = GetParameter()), 0);
  Utl.Function("GetLongFileName", KX_GET(V = GetLongFileName(S(A, 0))), 1, {vS});
  Ctl.Function("DirectoryExists", KX_GET(V = DirectoryExists(S(A, 0))), 1, {vS});
  // The script gets no result; a folder that could not be made raises.
  Ctl.Function("ForceDirectories", KX_GET({
    const String Dir = S(A, 0);
    if (!ForceDirectories(Dir)) throw EInOutError("ForceDirectories could not make the folder \"" + Dir + "\"");
  }), 1, {vS});
  Utl.Function("FileNewExt", KX_GET(V = FileNewExt(S(A, 0), S(A, 1))), 2, {vS, vS});
  Utl.Function("GetComputerID", KX_GET(V = GetComputerID()), 0);
}

}  // namespace kx::KxInterpreter_KxUtils
