// Paths below a target folder for the unpacking components: stored names
// checked to stay below it, folders made and resolved without leaving it
// through a link, and files written beside their target and moved in place.
#pragma once

#include <sys/types.h>

#include <vector>

#include "Classes.h"

namespace kx {
using namespace vcl;

bool ZmIsSeparator(char C);
// A stored name as UTF-8: kept when it is UTF-8, else read byte by byte as
// Windows-1252, the code page older archives wrote their names in.
String ZmNameText(const String& Raw);
std::vector<String> ZmSplit(const String& Path);
bool ZmIsDriveLike(const String& Part);
// The folder parts of a stored entry; raises EKxArchiveError unless folder
// and name stay below the target (no "..", no absolute path, no drive, a
// plain name).
std::vector<String> ZmSafeFolder(const String& Folder, const String& Name);
bool ZmInside(const String& Real, const String& RootReal);
String ZmRealPath(const String& Path);
mode_t ZmNewFileMode();
// Walks Parts below RootReal, making missing folders when Create is set.
// Answers the real path of the last folder, or "" when one is missing and
// Create is not set. A folder that resolves outside the root is refused.
String ZmFolderBelow(const String& RootReal, const std::vector<String>& Parts, bool Create, const String& Shown);

// A temporary file beside a target, removed unless it was moved into place.
struct ZmTempFile {
  String Name;
  int Fd = -1;
  explicit ZmTempFile(const String& Folder);
  ~ZmTempFile();
  ZmTempFile(const ZmTempFile&) = delete;
  ZmTempFile& operator=(const ZmTempFile&) = delete;
  void Write(const unsigned char* Data, size_t Size);
  // Closes the file and moves it to Target, replacing what is there.
  void MoveTo(const String& Target, mode_t Mode);
};

}  // namespace kx
