// A walk through a folder's files, optionally through its subfolders,
// filtered by extensions. Not a component: a plain object that holds its
// open searches until it is freed.
//
//   TKxcFileIterator It;
//   for (It.First(Folder + "/", ".txt,.csv", faAnyFile, true); !It.IsDone(); It.Next())
//     Use(It.GetPath() + It.GetCurrentItem().Name);
//
// A recursive walk reports the files of a subfolder when it meets the
// folder (the folder itself is not reported) and then goes on in the folder
// above. Folders reached through a symbolic link are not entered, so a link
// back up the tree cannot make the walk endless.
#pragma once

#include <memory>
#include <vector>

#include "Classes.h"
#include "SysUtils.h"

namespace kx {

using namespace vcl;

struct TSearchData {
  TSearchRec SearchRec;
  String Path;  // the folder searched, with its trailing '/'
};

class TKxcFileIterator {
 public:
  TKxcFileIterator();
  ~TKxcFileIterator();
  TKxcFileIterator(const TKxcFileIterator&) = delete;
  TKxcFileIterator& operator=(const TKxcFileIterator&) = delete;

  // Starts a walk of the folder part of Path (up to its last '/'). A
  // non-empty Extensions (comma text, ".txt,.Pas" or "*") becomes the filter,
  // kept in lower case; empty keeps the last one. Attr is the search's
  // attribute mask (a recursive walk also sees folders). True when a first
  // entry was found.
  bool First(const String& Path, const String& Extensions, Integer Attr, bool Recursive);
  // The next entry that passes the filter; false at the end.
  bool Next();
  bool IsDone() const { return !FLastOk; }
  // The current entry (a copy) and the folder it lies in, with its '/'.
  // Raise EInvalidOperation when the walk is done.
  TSearchRec GetCurrentItem() const;
  String GetPath() const;
  // Closes the current folder's search; unless Final, the walk goes on in
  // the folder above.
  void FindClose(bool Final);
  // "." and ".." never pass; "*" passes every other name; otherwise the
  // name's lower-case extension must be in the list.
  bool CheckFileExt(const String& Name) const;
  TStringList* Extensions() const { return FExtensions.get(); }

 private:
  // Pushes a search of Folder; false when it holds nothing (the level is
  // not kept). Other failures raise the system's error.
  bool Open(const String& Folder);
  // From the entry the top search holds (Examine) or its next one, to the
  // next entry that passes.
  void Seek(bool Examine);
  void Pop();
  Integer FAttr = faAnyFile;
  bool FRecursive = false;
  String FCurrentFolder;
  std::vector<std::unique_ptr<TSearchData>> FStack;
  std::unique_ptr<TStringList> FExtensions;
  Integer FLastResult = 0;
  bool FLastOk = false;
};

}  // namespace kx
