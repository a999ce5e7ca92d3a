// The file iterator.
#include "KxcFileIterator.h"

#include <cerrno>

namespace kx {

// The filter starts as "*", so a first walk with empty Extensions passes every name but "." and
// "..".
TKxcFileIterator::TKxcFileIterator() : FExtensions(std::make_unique<TStringList>()) {
  FExtensions->Add("*");
}

TKxcFileIterator::~TKxcFileIterator() {
  while (!FStack.empty()) Pop();
}

// Closes the system search before the record that holds its handle is destroyed with the stack
// entry.
void TKxcFileIterator::Pop() {
  vcl::FindClose(FStack.back()->SearchRec);
  FStack.pop_back();
}

bool TKxcFileIterator::CheckFileExt(const String& Name) const {
  if (Name == "." || Name == "..") return false;
  if (FExtensions->IndexOf("*") >= 0) return true;
  // First lowers the list, so lowering the name's side too makes "A.TXT" match ".txt". A name
  // without an extension passes only under "*".
  const String Ext = LowerCase(ExtractFileExt(Name));
  return !Ext.empty() && FExtensions->IndexOf(Ext) >= 0;
}

bool TKxcFileIterator::Open(const String& Folder) {
  auto D = std::make_unique<TSearchData>();
  D->Path = Folder;
  FLastResult = FindFirst(Folder + "*", FAttr, D->SearchRec);
  if (FLastResult == 0) {
    FStack.push_back(std::move(D));
    return true;
  }
  // Nothing there (an empty or missing folder) just ends this level.
  if (FLastResult == ENOENT || FLastResult == ENOTDIR) return false;
  RaiseLastOSError(FLastResult);
}

void TKxcFileIterator::Seek(bool Examine) {
  while (!FStack.empty()) {
    TSearchData& L = *FStack.back();
    if (!Examine) {
      FLastResult = FindNext(L.SearchRec);
      if (FLastResult != 0) {
        // ENOENT is the normal end of a folder; any other code is a real failure and is raised.
        if (FLastResult != ENOENT) RaiseLastOSError(FLastResult);
        Pop();
        continue;
      }
    }
    Examine = false;
    const TSearchRec& R = L.SearchRec;
    if (R.Name == "." || R.Name == "..") continue;
    if (FRecursive && (R.Attr & faDirectory)) {
      // A true result makes the loop examine the subfolder's first entry, which FindFirst has
      // already fetched; calling FindNext at once would skip it. False leaves this folder on top,
      // and the loop goes on with its next entry.
      if (!(R.Attr & faSymLink)) Examine = Open(L.Path + R.Name + "/");
      continue;
    }
    if (CheckFileExt(R.Name)) {
      FLastOk = true;
      return;
    }
  }
  FLastOk = false;
}

bool TKxcFileIterator::First(const String& Path, const String& Extensions, Integer Attr, bool Recursive) {
  while (!FStack.empty()) Pop();
  if (!Extensions.empty()) FExtensions->SetCommaText(LowerCase(Extensions));
  // Without the folder bit the search could leave out subfolders, and the walk would not descend.
  FAttr = Recursive ? (Attr | faDirectory) : Attr;
  FRecursive = Recursive;
  FCurrentFolder = ExtractFilePath(Path);
  FLastOk = false;
  Seek(Open(FCurrentFolder.empty() ? String("./") : FCurrentFolder));
  return FLastOk;
}

bool TKxcFileIterator::Next() {
  if (FStack.empty()) {
    FLastOk = false;
    return false;
  }
  Seek(false);
  return FLastOk;
}

void TKxcFileIterator::FindClose(bool Final) {
  if (FStack.empty()) return;
  Pop();
  // Only one level is closed here; with Final, any folders above stay open until First or the
  // destructor pops them.
  if (Final)
    FLastOk = false;
  else
    Seek(false);
}

TSearchRec TKxcFileIterator::GetCurrentItem() const {
  if (!FLastOk || FStack.empty()) throw EInvalidOperation("The file walk is done: no current item");
  return FStack.back()->SearchRec;
}

String TKxcFileIterator::GetPath() const {
  if (!FLastOk || FStack.empty()) throw EInvalidOperation("The file walk is done: no current folder");
  return FStack.back()->Path;
}

}  // namespace kx
