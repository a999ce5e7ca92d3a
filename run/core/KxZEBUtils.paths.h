// Files, folders, paths and the program's command line; a few rectangle,
// window, key, integer and Variant helpers.
//
// The routines that delete or overwrite (ClearDir, DeleteDir, DeleteFiles,
// CopyDir, DeleteReadOnlyFile) check their path first and raise
// EKxUnsafePath, deleting nothing, for: an empty path; the root folder;
// the home folder or a folder holding it; the working folder or a folder
// holding it (so "." and relative paths resolving there); a path whose ".."
// segments climb out of the folder they start from (after the first "..",
// the path may only go below the folder that ".." leads to). The Boolean
// ones answer False only when the work itself fails (a folder that is not
// there, an entry the system would not remove); a refusal always raises.
// Symbolic links are never followed while deleting: a link is removed as
// the entry it is, and its target is left alone. Links in the folders of
// the path are resolved by the check; the work then opens each folder of
// the checked path from the root without following links and compares its
// device and inode with what the check saw, so a folder (or the entry
// itself) swapped for a link or for another folder after the check raises
// EKxUnsafePath, deleting nothing, instead of leading the work elsewhere.
// ClearDir and DeleteDir never cross into another mount: a folder inside
// that is a mount point (another file system, or a folder bound there from
// elsewhere) is left as it is, with everything in it, and the answer is
// False; a Directory that is itself a mount point is left alone, nothing
// in it deleted, and the answer is False.
#pragma once

#include <vector>

#include "KxTypes.h"
#include "SysUtils.h"
#include "Variants.h"
#include "gfx/Types.h"
#include "win/GdiHandles.h"
#include "win/WinTypes.h"

namespace kx {
using namespace vcl;

// A destructive routine refused its path; nothing was changed.
VCL_DECLARE_EXCEPTION(EKxUnsafePath, EQuillException)

// The checks above: the absolute form of Path (trailing '/' removed) when a
// destructive routine may work on it; EKxUnsafePath naming RoutineName and
// the reason otherwise.
String CheckDeletablePath(const String& RoutineName, const String& Path);

// The folder for temporary files, with the trailing '/'.
String GetTempDir();
// A new, empty file in the temporary folder named after FileName (its name
// part, or "tmp" when empty) with a number that makes it unique:
// "<temp>/report~1.txt". The file is made at once, so no other program can
// take the name; the caller writes or deletes it. GenTempFileNameExt gives
// the file Extension instead ("txt" or ".txt"; "" for none); an Extension
// holding '/' raises EInOutError.
String GenTempFileName(const String& FileName);
String GenTempFileNameExt(const String& FileName, const String& Extension);

// Deletes everything inside Directory and keeps the folder itself; a
// symbolic link in Directory is removed, not followed. Directory itself
// being a link is refused (clearing it would reach into its target). True
// when the folder is left empty; False when it is not there or something
// in it could not be removed (what could, is gone).
bool ClearDir(const String& Directory);
// Deletes Directory and everything in it. A Directory that is a symbolic
// link is removed as a link (True), its target untouched. False when it is
// not there or something could not be removed.
bool DeleteDir(const String& Directory);
// Deletes the files (and links) directly in Folder whose names match one of
// Masks (separated by ';'), see FileEquMasks; sub folders are kept. Masks
// that match nothing, or no masks, delete nothing. A Folder that is a link
// is refused. Raises EInOutError naming a file that could not be deleted.
void DeleteFiles(const String& Folder, const String& Masks);
// Copies Source with everything in it into Destination (made when
// missing); files already there are replaced, links are copied as links.
// Refused: a Destination that is Source or lies inside it, and Destination
// paths the destructive routines refuse. False when Source is no folder, a
// copy failed, or Source holds entries that cannot be copied (FIFOs,
// devices, sockets); everything else is copied all the same.
bool CopyDir(const String& SourceDirectory, const String& DestinationDirectory);
// Deletes the file FileName even when it is write-protected (removing a
// name needs no write permission on the file here, so its mode is never
// changed); a link is removed as a link. True when it was deleted; False,
// the file left as it was, when it is not there, is a folder or the system
// keeps it (a write-protected folder). An empty name or a ".." escape is
// refused.
bool DeleteReadOnlyFile(const String& FileName);

// Whether the name part of FileName matches Mask ('*', '?', [set]; "*.*"
// matches every name). A mask holding '/' is matched against the whole
// FileName. Without CaseSensitive, case is ignored (Unicode case folding).
bool FileEquMask(const String& FileName, const String& Mask, bool CaseSensitive);
// Whether it matches one of Masks, separated by ';' (blanks around each
// mask are ignored). No masks: False.
bool FileEquMasks(const String& FileName, const String& Masks, bool CaseSensitive);

// Expands a file compressed in the old "SZDD" format (the format of
// COMPRESS.EXE: a 14-byte header, then LZ77 data with a 4 KB window) into
// DestFile; a file in no such format is copied as it is. DestFile is
// replaced only once the whole result is written. True on success; False
// when SourceFile cannot be read, its data are cut short or DestFile cannot
// be written. DestFile naming SourceFile, and a file in the other format of
// that family ("KWAJ"), which is not expanded, raise EInOutError.
bool LZFileExpand(const String& SourceFile, const String& DestFile);

// What the system tells of FileName (a file, folder or link, not followed),
// as a search would give it: Name (without the folder), Size, Time (the
// packed date), TimeStamp and Attr. False, SearchRec untouched, when there
// is no such entry.
bool FileGetInfo(const String& FileName, TSearchRec& SearchRec);

// Whether Directory holds a folder of its own (links are not counted) /
// holds nothing at all. A missing folder has no sub folder and is not an
// empty folder (both False).
bool HasSubFolder(const String& Directory);
bool IsEmptyFolder(const String& Directory);

// Directory with a trailing '/'; "" stays "" (it must not turn into "/").
String AddSlash(const String& Directory);
// FileName placed in Path: an absolute FileName stays as it is, a relative
// one is joined to Path with "." and ".." worked out ("../a" in "/x/y" is
// "/x/a"). An empty Path gives FileName.
String AddPath(const String& FileName, const String& Path);
// Every entry of PathList (separated by ';') placed in BaseDirectory with
// AddPath, empty entries left out, joined by ';'.
String AddPaths(const String& PathList, const String& BaseDirectory);
// The folder holding Path ("/a/b/" and "/a/b" give "/a"; "/a" gives "/");
// "" for "/", "" and a single relative name.
String ParentPath(const String& Path);

// Lets the user choose a folder with the platform's folder dialog, starting
// at Folder and titled Title ("Select Directory" when empty); True (Folder
// set) when one was chosen. The owner window is not used.
bool BrowseForFolderNative(HWND Wnd, const String& Title, String& Folder);

// The program's command line (ParamStr 1 .. ParamCount). A switch is a
// parameter starting with '-' ("-v", "--v", "-level=3", "-level:3"); case
// matters, as it does for Linux options.
// HasParam: a parameter equal to Param. HasSwitch: a switch named Switch
// (with or without a value). Switch: the value of that switch ("-level=3"
// gives "3"), "" when it is missing or has none. GetParameter: the first
// parameter that is no switch, "" when there is none.
bool HasParam(const String& Param);
bool HasSwitch(const String& SwitchName);
String Switch(const String& SwitchName);
String GetParameter();
// The same over the parameters Params instead of the program's.
bool HasParam(const String& Param, const std::vector<String>& Params);
bool HasSwitch(const String& SwitchName, const std::vector<String>& Params);
String Switch(const String& SwitchName, const std::vector<String>& Params);
String GetParameter(const std::vector<String>& Params);
// The folder of the program's file, with the trailing '/'.
String ExePath();

// Whether the font selected into the device context is a scalable outline
// font, which every font of this platform is. A handle that is no device
// context raises EInvalidOperation.
bool IsTTFontSelected(HDC DC);
// R with its edges put in order and moved out by Amount on every side; a
// negative Amount moves them in, no further than the middle.
TRect TrueInflateRect(const TRect& R, Integer Amount);
// Puts a top-level window above all windows that are not topmost (or back
// among them). A handle that is no window raises EInvalidOperation.
void SetWindowTop(HWND Wnd, bool Top);
// Whether the key (a virtual key code) is down now.
bool KeyPressed(Integer VirtualKey);

// Exchanges A and B.
void SwapInt(Integer& A, Integer& B);
// Base to the power Exponent in integers. A negative Exponent gives the
// integer part of the true value (0 unless Base is 1 or -1) and, for Base
// 0, raises EDivByZero; a result past the Integer range raises EIntOverflow.
Integer IntPower(Integer Base, Integer Exponent);
// Always raises EInvalidOperation: the exception being handled cannot be
// exchanged for another in C++ (raise the new one instead).
TObject* ChangeTopException(TObject* E);
// FileName with every character that file systems or other programs do not
// take in a name (the controls, C1 ones U+0080..U+009F included, '/', '\',
// ':', '*', '?', '"', '<', '>', '|', and a byte that starts no well-formed
// UTF-8 character) replaced by the character Replacement, or dropped when Replacement
// is 0. A Replacement that is itself such a character raises EConvertError.
String MakeValidFileName(const String& FileName, char32_t Replacement);
// Value converted to the Variant type VarType; an empty or Null value gives
// that type's zero (0, '', False; Empty for varEmpty, Null for varNull), where
// the framework would refuse it (a type with no zero, an interface or an
// error code, raises EVariantTypeCastError). A
// VarType outside 0..$FFFF raises ERangeError (it is never cut down to the
// type code in its low 16 bits); a value past the range of the type
// (1e20 as an Integer, 300 as a Byte) raises ERangeError.
Variant Var2Type(const Variant& Value, Integer VarType);
// Value as an integer; empty or Null gives 0; a real number is rounded to
// the nearest integer, a half to the even one. A text that is no number
// (" 12 " and "$10" are numbers, "1e3" and "1.5" are not) raises
// EConvertError; a number past the Integer range (a real number, an
// Int64, a text holding one) raises ERangeError with the framework's text
// for a conversion out of range.
Integer VarToInt(const Variant& Value);
// The full form of FileName: absolute, with "." and ".." worked out. This
// system keeps no short names, so nothing else changes. "" stays "".
String GetLongFileName(const String& FileName);
// FileName with its extension replaced by NewExt ("txt" or ".txt"; ""
// removes it).
String FileNewExt(const String& FileName, const String& NewExt);
// A stable id of this computer: 32 hexadecimal digits derived from the
// system's machine id by a one-way hash, so the id itself is never shown.
// Raises EQuillException when the system has no machine id.
String GetComputerID();

}  // namespace kx
