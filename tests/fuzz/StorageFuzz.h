// Round trip of a file application storage through its text: what loads
// must save to a text that loads to the same folders and values and saves
// to the same text again.
#pragma once

#include <memory>

#include "FuzzSupport.h"
#include "KxAppStorage.h"

namespace kxfuzz {
using namespace kx;

inline String StorageTree(TKxCustomAppStorage& S, const String& Path, int Depth = 0) {
  auto Names = std::make_unique<TStringList>();
  String R = "<" + Path + ">\n";
  S.EnumValues(Path, Names.get());
  for (Integer I = 0; I < Names->Count(); ++I) {
    String P = Path + "\\" + Names->Strings(I);
    String V = S.ReadString(P, "\x01missing");
    if (V == "\x01missing") Fail("a listed value cannot be read", P);
    R += "  " + Names->Strings(I) + "=" + V + "\n";
  }
  if (Depth > 40) return R;
  S.EnumFolders(Path, Names.get());
  for (Integer I = 0; I < Names->Count(); ++I) R += StorageTree(S, Path + "\\" + Names->Strings(I), Depth + 1);
  return R;
}

template <class TStorage>
int StorageRoundTrip(const uint8_t* Data, size_t Size) {
  TStorage First(nullptr);
  First.SetFlushOnDestroy(false);
  String Saved, Tree;
  try {
    First.SetAsString(Input(Data, Size));
    Tree = StorageTree(First, String());
    Saved = First.GetAsString();
  } catch (Exception&) {
    return 0;
  }
  TStorage Again(nullptr);
  Again.SetFlushOnDestroy(false);
  try {
    Again.SetAsString(Saved);
  } catch (Exception& E) {
    Fail("a saved storage does not load again", E.Message() + "\n--- text ---\n" + Saved);
  }
  ExpectSame("storage tree after save and load", Tree, StorageTree(Again, String()));
  ExpectSame("storage text after save and load", Saved, Again.GetAsString());
  return 0;
}

}  // namespace kxfuzz
