// The registry's file store: a root key's file, loaded through TRegistry,
// changed, written back and loaded again must give the same keys and values.
#include "FuzzSupport.h"
#include "IniFiles.internal.h"
#include "Registry.h"

using namespace kxfuzz;

namespace {
// Reaches the store's path-based reads that the INI wrappers use.
class TDumper : public TRegistry {
 public:
  String Tree(const String& Path, int Depth = 0) {
    String R = "[" + Path + "]\n";
    for (const String& V : ValueNamesAt(Path)) {
      Cardinal Type = 0;
      String Data;
      if (!ReadRaw(Path, V, Type, Data)) Fail("listed value cannot be read", Path + " / " + V);
      R += "  " + V + " " + IntToStr(Integer(Type)) + " " + IntToStr(Integer(Data.size())) + ":" + Data + "\n";
    }
    if (Depth > 64) return R;
    for (const String& K : KeyNamesAt(Path))
      if (!(Path.empty() && SameText(K, "FuzzMark"))) R += Tree(Path.empty() ? K : Path + "\\" + K, Depth + 1);
    return R;
  }
};

const String& File() {
  static const String F = [] {
    setenv("XDG_CONFIG_HOME", TempDir().c_str(), 1);
    unsetenv("KX_REGISTRY_MEMORY");
    return TempDir() + "kx-registry/HKEY_CURRENT_USER.kxreg";
  }();
  return F;
}

// Copies of damaged files pile up otherwise.
void RemoveDamagedCopies() {
  String Dir = TempDir() + "kx-registry";
  if (DIR* D = opendir(Dir.c_str())) {
    while (dirent* E = readdir(D))
      if (String(E->d_name).find(".damaged-") != String::npos) unlink((Dir + "/" + E->d_name).c_str());
    closedir(D);
  }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  File();
  ::mkdir((TempDir() + "kx-registry").c_str(), 0700);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // A new file (new inode) makes the store load it afresh.
  if (detail::WriteFileAtomically(File(), Input(Data, Size), 0600) != 0) std::abort();
  String First;
  try {
    TDumper R;
    First = R.Tree("");
    // One change, so that the whole tree is written back.
    if (!R.OpenKey("\\FuzzMark", true)) Fail("cannot create a key", "FuzzMark");
    R.WriteInteger("Run", 1);
    R.CloseKey();
  } catch (Exception&) {
    RemoveDamagedCopies();
    return 0;
  }
  RemoveDamagedCopies();
  String Written;
  int Err;
  if (detail::ReadWholeFile(File(), Written, Err) != detail::TReadResult::Ok) Fail("registry file not written", File());
  if (detail::WriteFileAtomically(File(), Written, 0600) != 0) std::abort();
  TDumper Again;
  ExpectSame("registry file -> write back -> registry file", First, Again.Tree(""));
  RemoveDamagedCopies();
  return 0;
}
