// What the tests of the small non-visual utilities share: a clock that
// moves only when a test moves it, form-file round trips, temporary files
// and a shown host form.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "Classes.h"
#include "FormSupport.h"
#include "SysUtils.h"
#include "vcl/Forms.h"
#include "vcl/Printers.h"

namespace nvutiltest {

using namespace vcl;

// Now and the tick counter stand still; Advance moves both and lets due
// timers fire.
class NvManualClock {
 public:
  explicit NvManualClock(TDateTime Start) {
    Base() = Start;
    Elapsed() = 0;
    NowHook = [] { return Base() + double(Elapsed()) / 86400000.0; };
    FreezeTickCount(true);
  }
  ~NvManualClock() {
    NowHook = nullptr;
    FreezeTickCount(false);
  }
  void Advance(Cardinal Ms) {
    Elapsed() += Ms;
    AdvanceTickCount(Ms);
    Application->ProcessMessages();
  }
  // Jumps the wall clock (not the ticks) to When.
  void Set(TDateTime When) {
    Base() = When;
    Elapsed() = 0;
  }

 private:
  static TDateTime& Base() {
    static TDateTime B = 0;
    return B;
  }
  static UInt64& Elapsed() {
    static UInt64 E = 0;
    return E;
  }
};

// Writes Root, goes through the text form and back, and reads a new form.
inline std::unique_ptr<TForm> NvUtilReadBack(TForm* Root, String* TextOut = nullptr) {
  TMemoryStream Bin, Text, Again;
  Bin.WriteComponent(Root);
  Bin.SetPosition(0);
  ObjectBinaryToText(&Bin, &Text);
  if (TextOut) *TextOut = String(static_cast<const char*>(Text.Memory()), size_t(Text.Size()));
  Text.SetPosition(0);
  ObjectTextToBinary(&Text, &Again);
  Again.SetPosition(0);
  std::unique_ptr<TForm> Copy(CreateNewForm<TForm>(nullptr));
  Again.ReadComponent(Copy.get());
  return Copy;
}

// Reads a form from its text form.
inline std::unique_ptr<TForm> NvUtilFromText(const String& Text) {
  TMemoryStream In, Bin;
  In.WriteBuffer(Text.data(), Integer(Text.size()));
  In.SetPosition(0);
  ObjectTextToBinary(&In, &Bin);
  Bin.SetPosition(0);
  std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
  Bin.ReadComponent(F.get());
  return F;
}

// A folder of its own for a test, removed afterwards.
class NvTempDir {
 public:
  NvTempDir() {
    char T[] = "/tmp/kxnvutilXXXXXX";
    Dir = mkdtemp(T);
  }
  ~NvTempDir() { std::system(("rm -rf '" + Dir + "'").c_str()); }
  String Path(const String& Name) const { return Dir + "/" + Name; }
  String Dir;
};

inline void NvWriteFile(const String& Name, const String& Bytes) {
  std::ofstream F(Name, std::ios::binary);
  F << Bytes;
}

inline String NvReadFile(const String& Name) {
  std::ifstream F(Name, std::ios::binary);
  std::stringstream S;
  S << F.rdbuf();
  return S.str();
}

// The global printer replaced by the PDF file printer (an A4 sheet at 72
// pixels per inch) for the life of a test.
class NvPdfPrinter {
 public:
  explicit NvPdfPrinter(const String& Pdf) {
    auto* P = new TPrinter();
    TDeviceMode Mode;
    Mode.PaperName = "A4";
    Mode.Resolution = 72;
    P->SetPrinter("PDF file", "", Pdf, Mode);
    FOld = SetPrinter(P);
  }
  ~NvPdfPrinter() { delete SetPrinter(FOld); }
  NvPdfPrinter(const NvPdfPrinter&) = delete;
  NvPdfPrinter& operator=(const NvPdfPrinter&) = delete;

 private:
  TPrinter* FOld;
};

}  // namespace nvutiltest
