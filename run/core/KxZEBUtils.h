// Rectangle sizes and text drawing on a canvas; text, line, SQL and INI
// routines; resources, text files and folder listings; clipboard streams.
// Owner-drawn items with simple markup and the published-property routines
// are in KxZEBUtils.items.h, which takes in the control and type headers.
#pragma once

#include "KxFoundationUtils.h"  // StrToFloatUS, FindInPath, LoadTextFile
#include "gfx/Graphics.h"

namespace kx {
using namespace vcl;

// The size of a rectangle along one axis, whichever way round its edges lie.
Integer RectWidth(const TRect& R);
Integer RectHeight(const TRect& R);

// Draws (or, with DT_CALCRECT, measures) Text in R with the canvas's font,
// as the OS's DrawText does, and returns the height of the text. Len is the
// number of bytes to draw; -1 draws the whole text. Neither overload writes
// to the text: DT_MODIFYSTRING is ignored.
Integer DrawText(TCanvas* Canvas, const String& Text, Integer Len, TRect& R, Integer Flags);
Integer DrawText(TCanvas* Canvas, const char* Text, Integer Len, TRect& R, Integer Flags);


// A routine that has nothing to work on here: its message names the routine
// and what is missing.
VCL_DECLARE_EXCEPTION(EKxNotSupported, EQuillException)
[[noreturn]] void KxNotSupported(const String& Routine, const String& Why);

// ---------------------------------------------------------------------------
// Text and lines. Text is UTF-8; positions and lengths count characters
// (code points), the first character being 1.
// ---------------------------------------------------------------------------

// S with every occurrence of Words[i] (ignoring case) replaced by
// Phrases[i], scanning left to right; replaced text is not scanned again.
// Where words overlap, the earlier entry of Words wins. Empty words are
// skipped; a word without a phrase is replaced by nothing. The time taken
// grows with the length of S (times the number of words), not faster.
String ReplaceAllStrings(const String& S, TStrings* Words, TStrings* Phrases);
// Expands one word the way an editor's abbreviation key does: the Len
// characters from PosBeg, or with Len 0 the letters and digits just before
// PosBeg, are looked up in Words (ignoring case) and replaced by the phrase
// of the same index. NewSelStart receives the position just after the
// phrase, or PosBeg + Len when the word is not in Words (S unchanged).
String ReplaceStrings(const String& S, Integer PosBeg, Integer Len, TStrings* Words, TStrings* Phrases,
                      Integer& NewSelStart);
// The number of lines S holds as a string list's text: "" has none, and a
// line break at the very end starts no new line (CR LF, LF and CR count).
Integer CountOfLines(const String& S);
// Removes the lines that are empty or hold only blanks.
void DeleteEmptyLines(TStrings* Lines);
// Adds Where to the SQL statement in SQL: joined to an existing WHERE
// clause as "(old) and (Where)", or as a new WHERE clause before GROUP BY,
// HAVING, ORDER BY, UNION, LIMIT, PLAN, FOR UPDATE and the like (whichever
// comes first after FROM, outside brackets, quotes, bracketed names and
// comments), before a closing ';', or at the end. An empty Where changes
// nothing.
void SQLAddWhere(TStrings* SQL, const String& Where);

// ---------------------------------------------------------------------------
// INI sections
// ---------------------------------------------------------------------------

// The lines of section Section of an INI file as they stand in the file
// (comments included, trailing blank lines left out) into Lines; the section
// name ignores case. False (Lines emptied) when the file or the section is
// not there. Section lines are read as the INI files of the platform read
// them: a line starting with '[' heads a section named up to its last ']'.
bool IniReadSection(const String& IniFileName, const String& Section, TStrings* Lines);
// Makes the lines of a section ready for Names and Values: drops empty and
// comment lines (';' or '#' first) and trims each line and the blanks around
// its first '='.
void PrepareIniSection(TStrings* Lines);

// ---------------------------------------------------------------------------
// Resources (the program's resource table; every module shares it)
// ---------------------------------------------------------------------------

// A resource type by name: "RCDATA", "BITMAP", "ICON", "CURSOR",
// "GROUP_ICON", "GROUP_CURSOR", "STRING" (any case, an "RT_" before
// them allowed) or "#n" stand for the numbered types; anything else is a
// type name of its own.
PResourceId ResourceTypeId(const String& ResType);
// The bytes of data compressed in the LZ expander's format ("SZDD" header,
// as the compress tool writes); EKxNotSupported for data in any other form.
std::string LZExpandData(const std::string& Data);
// Writes the resource ResName of type ResType to FileName, expanding it
// first when Compressed. False when there is no such resource (nothing is
// written). The file is checked as SaveTextFile checks it.
bool ResSaveToFile(const String& ResName, const String& ResType, bool Compressed, const String& FileName);
bool ResSaveToFileEx(HINST Instance, const char* ResName, const char* ResType, bool Compressed,
                     const String& FileName);
// The resource's bytes as text; false (Text unchanged) when there is none.
bool ResSaveToString(HINST Instance, const String& ResName, const String& ResType, String& Text);

// ---------------------------------------------------------------------------
// Text files and folders
// ---------------------------------------------------------------------------

// Writes Text as the whole content of FileName. Raises EInOutError, writing
// nothing, for an empty name, a folder, a file in a folder that does not
// exist, or a file that cannot be written (a read-only one included). The text goes to a new file
// beside the old one, which then takes its place: a failed write leaves
// the old content as it was. A symbolic link keeps pointing at its target,
// which gets the text (a link to a file not there yet makes that file); an
// existing file keeps its permissions, but other hard links to it keep the
// old content. A pipe, a device or any other file that is not a plain file
// is refused.
void SaveTextFile(const String& FileName, const String& Text);
// The names (without folder) of the files in Folder that match Mask
// (masks separated by ';', '*' and '?' as wildcards; an empty mask takes
// all), sorted, into FileList (emptied first). Answers 0, or the system
// error number when the folder cannot be read.
Integer ReadFolder(const String& Folder, const String& Mask, TStrings* FileList);
// The same for the sub-folders of Folder ("." and ".." left out).
Integer ReadFolders(const String& Folder, TStrings* FolderList);

// ---------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------

// Draws a grip of raised dots along the middle of R: one column when
// Vertical, one row otherwise.
void Roughed(TCanvas* Canvas, const TRect& R, bool Vertical);
// A new bitmap (the caller frees it) holding tile Index of Source, whose
// tiles of Width by Height pixels lie left to right. Raises ERangeError
// for a tile that lies outside Source or a size below 1.
TBitmap* BitmapFromBitmap(TBitmap* Source, Integer Width, Integer Height, Integer Index);
// The width in pixels of S in the default font.
Integer TextWidth(const String& S);

// ---------------------------------------------------------------------------
// Objects, memory and the clipboard
// ---------------------------------------------------------------------------

// Frees the objects of List (nil items skipped) and empties it.
void ClearList(TList* List);
// The whole content of Stream put on the clipboard under Format (what the
// clipboard held goes).
void MemStreamToClipBoard(TMemoryStream* Stream, Word Format);
// The clipboard's data under Format as the whole content of Stream,
// positioned at its start. EClipboardException when the clipboard holds no
// such data (the stream is left alone).
void ClipBoardToMemStream(TMemoryStream* Stream, Word Format);
// Raises EQuillException with Msg.
[[noreturn]] void Error(const String& Msg);
// Whether Length bytes at P1 and P2 are equal.
bool CompareMem(const void* P1, const void* P2, size_t Length);

}  // namespace kx

#include "KxZEBUtils.paths.h"
