// Random tables through every grid exporter, read back by Python's own
// readers (csv, html.parser, xml.etree, zipfile): an export either gives a
// file that reads back to what the grid shows, or refuses a character the
// format cannot hold, reports failure and writes no file.
#include <fuzzer/FuzzedDataProvider.h>
#include <sys/wait.h>

#include <cerrno>
#include <cmath>
#include <memory>
#include <set>
#include <vector>

#include "FuzzSupport.h"
#include "KxDBGridExport.h"
#include "KxMemoryDataset.h"
#include "SysUtils.internal.h"
#include "Units.h"

using namespace kxfuzz;
using namespace kx;

namespace {

// --- the reader: one python3 process answering a request a line ------------

struct TReadBack {
  // Decoded cells, one inner vector for each answer line that does not start with '#'. Facts keeps
  // the '#' lines raw, their hex still undecoded, and Status is the text after "#end "; Run takes
  // "ok" as success.
  std::vector<std::vector<String>> Rows;
  std::vector<String> Facts;
  String Status;
};

// Two lowercase digits a byte, so tabs and line ends in the text cannot break the request line:
// "é" (C3 A9) gives "c3a9". The loop variable is unsigned because a negative char would print as
// "ffffffc3" and be cut to "ff".
String Hex(const String& S) {
  String R;
  char Buf[3];
  for (unsigned char C : S) {
    std::snprintf(Buf, sizeof Buf, "%02x", C);
    R += Buf;
  }
  return R;
}

// "-" stands for an empty cell: Read drops zero-length pieces between blanks, so an empty cell
// needs a visible mark. An odd last digit is ignored, and std::stoi raises on a pair that does not
// start with a hex digit.
String FromHex(const String& H) {
  String S;
  if (H == "-") return S;
  for (size_t I = 0; I + 1 < H.size(); I += 2) S += char(std::stoi(H.substr(I, 2), nullptr, 16));
  return S;
}

// Owns the child process and the parent's ends of two pipes. Requests and answers strictly
// alternate, so Read must consume an answer up to its "#end " line before the next request is
// written.
class TReader {
 public:
  TReader() {
    // This source's path as the compiler saw it: relative ones start from
    // the build folder, which holds the executable.
    String Here = __FILE__;
    if (Here.empty() || Here[0] != '/') {
      char Exe[4096];
      const ssize_t N = readlink("/proc/self/exe", Exe, sizeof Exe - 1);
      // readlink writes no terminating NUL, so the length N has to be passed on when the String is
      // built.
      if (N <= 0) std::abort();
      const String ExePath(Exe, size_t(N));
      Here = ExePath.substr(0, ExePath.rfind('/') + 1) + Here;
    }
    const String Script = Here.substr(0, Here.rfind('/')) + "/../data/data/read_export.py";
    int ToChild[2], FromChild[2];
    if (pipe(ToChild) != 0 || pipe(FromChild) != 0) std::abort();
    FPid = fork();
    // In the child, the pipes become standard input and output before python3 replaces the
    // process. execlp returns only on failure, and _exit then leaves without running the exit
    // handlers or flushing the buffers copied from the parent.
    if (FPid == 0) {
      dup2(ToChild[0], 0);
      dup2(FromChild[1], 1);
      close(ToChild[1]);
      close(FromChild[0]);
      execlp("python3", "python3", Script.c_str(), "serve", static_cast<char*>(nullptr));
      _exit(127);
    }
    // The parent must drop the child's pipe ends. If it kept the write end of FromChild open, read
    // would not report end of file after the child died, and Read would hang instead of failing.
    close(ToChild[0]);
    close(FromChild[1]);
    FIn = ToChild[1];
    FOut = FromChild[0];
  }
  // The pipes are closed before the wait: a child blocked on its input then sees end of file,
  // while waiting first could block both processes for good. waitpid also keeps the ended child
  // from staying a zombie.
  ~TReader() {
    close(FIn);
    close(FOut);
    waitpid(FPid, nullptr, 0);
  }
  // Plain reads and writes, repeated when a signal (libFuzzer's timer)
  // interrupts them.
  TReadBack Read(const String& Kind, const String& File, const String& Extra = String()) {
    // Kind, file and hex-coded extra, split by tabs: a CSV with ";" ends in "\t3b\n". Kind and
    // File go out as they are, so they must hold neither a tab nor a line end.
    const String Request = Kind + "\t" + File + "\t" + Hex(Extra) + "\n";
    // A pipe may accept only part of the request, so Done counts the bytes taken and the loop
    // sends the rest.
    for (size_t Done = 0; Done < Request.size();) {
      const ssize_t N = write(FIn, Request.data() + Done, Request.size() - Done);
      if (N < 0 && errno == EINTR) continue;
      if (N <= 0) Fail("the Python reader does not take requests", Kind);
      Done += size_t(N);
    }
    TReadBack R;
    String Line;
    for (;;) {
      // Refills only when the buffer is used up. FPos and FEnd are members, so bytes read beyond
      // one answer's end are kept for the next call. A result of 0 means the child closed its
      // output, which leads to the Fail below the loop.
      if (FPos == FEnd) {
        const ssize_t N = read(FOut, FBuf, sizeof FBuf);
        if (N < 0 && errno == EINTR) continue;
        if (N <= 0) break;
        FPos = 0;
        FEnd = size_t(N);
      }
      const char C = FBuf[FPos++];
      if (C != '\n') {
        Line += C;
        continue;
      }
      // Tested before the general '#' case, which would otherwise store the end mark as a fact and
      // keep on reading.
      if (Line.rfind("#end ", 0) == 0) {
        R.Status = Line.substr(5);
        return R;
      }
      if (!Line.empty() && Line[0] == '#') {
        R.Facts.push_back(Line);
      } else {
        std::vector<String> Row;
        size_t I = 0;
        // Cells are separated by blanks: "61 - 62" gives "a", "" and "b". An empty line still adds
        // a row, one without cells.
        while (I < Line.size()) {
          size_t J = Line.find(' ', I);
          if (J == String::npos) J = Line.size();
          if (J > I) Row.push_back(FromHex(Line.substr(I, J - I)));
          I = J + 1;
        }
        R.Rows.push_back(Row);
      }
      Line.clear();
    }
    Fail("the Python reader stopped", Kind);
  }

 private:
  pid_t FPid;
  int FIn, FOut;
  char FBuf[65536];
  size_t FPos = 0, FEnd = 0;
};

// Started on first use and kept for the later inputs, so the cost of starting Python is paid once
// per process.
TReader& Reader() {
  static TReader R;
  return R;
}

// --- random tables ----------------------------------------------------------

enum TKind { kString, kMemo, kInteger, kLargeint, kFloat, kDateTime, kDate, kTime, kBoolean, kKinds };
// Indexed by TKind, so both lists must keep the same order; kKinds is the number of kinds and has
// no entry here.
const TFieldType FieldTypes[] = {ftString, ftMemo, ftInteger, ftLargeint, ftFloat,
                                 ftDateTime, ftDate, ftTime, ftBoolean};

// Text of every kind of character: printable, controls, the ones formats
// treat specially, non-characters, beyond 16 bits, escape look-alikes.
String RandomText(FuzzedDataProvider& P) {
  static const char* const Pieces[] = {"\"", ",", ";", "|", " ", "\t", "\r", "\n", "\r\n", "=", "+", "-", "@",
                                       "<", "&", "'", "_x000D_", "_x005F_", "&amp;", "]]>", ":", "xmlns"};
  String S;
  const int N = P.ConsumeIntegralInRange(0, 8);
  for (int I = 0; I < N; ++I) {
    // Cases 5 and 6 share the default, so about two pieces in seven are plain printable ASCII. The
    // blank is not in that range and comes from Pieces.
    switch (P.ConsumeIntegralInRange(0, 6)) {
      case 0: S += Pieces[P.ConsumeIntegralInRange<size_t>(0, std::size(Pieces) - 1)]; break;
      case 1: detail::AppendUtf8(S, P.ConsumeIntegralInRange<char32_t>(0, 0x1F)); break;
      case 2: detail::AppendUtf8(S, P.ConsumeIntegralInRange<char32_t>(0x7F, 0x9F)); break;
      case 3: {
        char32_t C = P.ConsumeIntegralInRange<char32_t>(0xA0, 0xFFFF);
        // Surrogates are not characters of their own in UTF-8, so they are mapped to the two
        // non-characters: 0xD800 becomes 0xFFFE and 0xD801 becomes 0xFFFF.
        if (C >= 0xD800 && C <= 0xDFFF) C = 0xFFFE + (C & 1);
        detail::AppendUtf8(S, C);
        break;
      }
      case 4: detail::AppendUtf8(S, P.ConsumeIntegralInRange<char32_t>(0x10000, 0x10FFFF)); break;
      default: S += char(P.ConsumeIntegralInRange('!', '~'));
    }
  }
  return S;
}

// Whether a text holds a character the format cannot hold.
bool Unholdable(const String& S, const String& Kind) {
  // Malformed UTF-8 counts as holdable in CSV only. For xlsx it is the sole reason to refuse, so
  // control characters are expected to survive a workbook; HTML also refuses NUL, and xml and docx
  // refuse the characters tested below.
  for (size_t I = 0; I < S.size();) {
    char32_t C;
    bool Valid;
    I += detail::DecodeUtf8(S.data(), S.size(), I, C, Valid);
    if (!Valid) return Kind != "csv";
    if ((Kind == "xml" || Kind == "docx") &&
        ((C < 0x20 && C != '\t' && C != '\n' && C != '\r') || C == 0xFFFE || C == 0xFFFF))
      return true;
    if (Kind == "html" && C == 0) return true;
  }
  return false;
}

// Members are destroyed in reverse order: the grid goes before its source, and the source before
// the data it points to. Kinds is indexed by field, and the entries of Visible serve as both
// column and field indexes.
struct TTable {
  TKxMemoryData Data{nullptr};
  TDataSource Source{nullptr};
  TDBGrid Grid{nullptr};
  std::vector<TKind> Kinds;
  std::vector<Integer> Visible;  // indexes of the visible columns
};

void Build(FuzzedDataProvider& P, TTable& T) {
  const int Cols = P.ConsumeIntegralInRange(1, 4);
  for (int I = 0; I < Cols; ++I) {
    const TKind K = TKind(P.ConsumeIntegralInRange(0, int(kKinds) - 1));
    T.Kinds.push_back(K);
    // Only ftString gets a size; the other kinds pass 0.
    T.Data.FieldDefs()->Add("F" + IntToStr(I), FieldTypes[K], K == kString ? 30 : 0);
  }
  T.Data.Open();
  const int Rows = P.ConsumeIntegralInRange(0, 4);
  for (int R = 0; R < Rows; ++R) {
    T.Data.Append();
    for (int I = 0; I < Cols; ++I) {
      TField* F = T.Data.Fields()->Fields(I);
      // Skipping the assignment leaves the field of the appended record null, for about one cell
      // in eight.
      if (P.ConsumeIntegralInRange(0, 7) == 0) continue;  // null
      switch (T.Kinds[size_t(I)]) {
        case kString:
        case kMemo: F->SetAsString(RandomText(P)); break;
        case kInteger: F->SetAsInteger(P.ConsumeIntegral<Integer>()); break;
        case kLargeint: F->SetValue(Variant(P.ConsumeIntegral<Int64>())); break;
        case kFloat: F->SetAsFloat(P.ConsumeFloatingPoint<double>()); break;
        case kDateTime:
        case kDate: {
          // 1800-01-01 to 2100-12-31; whole seconds, and times only from 1900 on.
          const int Day = P.ConsumeIntegralInRange(-36522, 73415);
          // A negative TDateTime counts its fraction away from zero, so a time cannot simply be
          // added: -2 + 0.25 is -1.75, which means day -1 at 18:00 and not day -2 at 06:00. Days
          // before 0 therefore stay at midnight.
          const int Sec = T.Kinds[size_t(I)] == kDate || Day < 0 ? 0 : P.ConsumeIntegralInRange(0, 86399);
          // Splits seconds into hours, minutes and seconds: 3661 gives 1, 1 and 1.
          F->SetAsDateTime(TDateTime(Day) + EncodeTime(Word(Sec / 3600), Word(Sec / 60 % 60), Word(Sec % 60), 0));
          break;
        }
        case kTime: {
          const int Sec = P.ConsumeIntegralInRange(0, 86399);
          F->SetAsDateTime(EncodeTime(Word(Sec / 3600), Word(Sec / 60 % 60), Word(Sec % 60), 0));
          break;
        }
        default: F->SetAsBoolean(P.ConsumeBool());
      }
    }
    T.Data.Post();
  }
  T.Source.SetDataSet(&T.Data);
  T.Grid.SetDataSource(&T.Source);
  static const char* const Captions[] = {"", "A", "a", "F0", "x:y", "xmlns", "_x0041_"};
  for (Integer I = 0; I < T.Grid.Columns()->Count(); ++I) {
    TColumn* C = T.Grid.Columns()->Items(I);
    // The range includes one value past the last caption, and that one selects random text. The
    // fixed captions include an empty one, case variants and names that are awkward as XML
    // attributes.
    const int Pick = P.ConsumeIntegralInRange(0, int(std::size(Captions)));
    C->Title()->SetCaption(Pick < int(std::size(Captions)) ? String(Captions[Pick]) : RandomText(P));
    // Column 0 is not hidden here, so that a column is left to export.
    if (I > 0 && P.ConsumeIntegralInRange(0, 5) == 0) C->SetVisible(false);
    if (C->Visible()) T.Visible.push_back(I);
  }
}

// --- what each format must give back ----------------------------------------

String DataText(TField* F) { return F->IsNull() ? String() : VarToStr(F->Value()); }

// The workbook's reading of a value; numbers are compared as numbers.
bool SameInWorkbook(TField* F, TKind K, const String& Got) {
  if (F->IsNull()) return Got.empty();
  const Variant V = F->Value();
  switch (K) {
    case kString:
    case kMemo: return Got == VarToStr(V);
    case kBoolean: return SameText(Got, V.AsBoolean() ? "TRUE" : "FALSE");
    case kInteger:
    case kLargeint: {
      // A double holds each integer up to 2^53 (9007199254740992) exactly, so within that range
      // "1000.0" passes for 1000. Beyond it neighbours share a double, and only the exact digits
      // count.
      const Int64 I = V.AsInt64();
      if (Got == IntToStr(I)) return true;
      return (I <= (Int64(1) << 53) && I >= -(Int64(1) << 53)) && std::strtod(Got.c_str(), nullptr) == double(I);
    }
    case kFloat: {
      // Numbers beyond a workbook's range are text.
      const double D = V.AsDouble();
      // The text comparison comes first because it is the only one a NaN can pass: NaN equals no
      // number, itself included.
      if (Got == VarToStr(V)) return true;
      const double G = std::strtod(Got.c_str(), nullptr);
      // The workbook writer keeps 16 significant digits.
      return G == D || std::fabs(G - D) <= 1e-15 * std::fabs(D);
    }
    case kTime: return Got == FormatDateTime("hh:nn:ss", V.AsDateTime());
    default: {
      const TDateTime D = V.AsDateTime();
      // A value without a time part is expected as a date alone, even in a kDateTime column: 2.0
      // gives "1900-01-01" and 2.5 gives "1900-01-01 12:00:00".
      return Got == FormatDateTime(double(D) == std::floor(double(D)) ? "yyyy-mm-dd" : "yyyy-mm-dd hh:nn:ss", D);
    }
  }
}

// CR LF is replaced first; otherwise its CR would become a second line feed. "a\r\nb\rc" gives
// "a\nb\nc".
String LineBreaks(const String& S) {
  return StringReplace(StringReplace(S, "\r\n", "\n", {rfReplaceAll}), "\r", "\n", {rfReplaceAll});
}

// Compares cell by cell; Check(row index or -1 for the header, column, got).
void ExpectRows(const char* What, TTable& T, const TReadBack& R, size_t First, bool Header,
                const std::function<bool(TField*, Integer, const String&, const String&)>& Same) {
  // A row or cell the reader did not return counts as empty text, so rows cut short after their
  // last filled cell still compare.
  auto Cell = [&](size_t Row, size_t Col) {
    return Row < R.Rows.size() && Col < R.Rows[Row].size() ? R.Rows[Row][Col] : String();
  };
  size_t Row = First;
  if (Header) {
    for (size_t K = 0; K < T.Visible.size(); ++K) {
      TColumn* C = T.Grid.Columns()->Items(T.Visible[K]);
      // A null field tells Same that it is looking at a caption.
      if (!Same(nullptr, T.Visible[K], C->Title()->Caption(), Cell(Row, K)))
        Mismatch((String(What) + ": a caption").c_str(), C->Title()->Caption(), Cell(Row, K));
    }
    ++Row;
  }
  // Moves the table's own cursor and leaves it at the end. K is the position in the exported row
  // and Visible[K] the field: with Visible {0, 2}, the second cell is compared with field 2.
  for (T.Data.First(); !T.Data.Eof(); T.Data.Next(), ++Row) {
    for (size_t K = 0; K < T.Visible.size(); ++K) {
      TField* F = T.Data.Fields()->Fields(T.Visible[K]);
      if (!Same(F, T.Visible[K], DataText(F), Cell(Row, K)))
        Mismatch((String(What) + ": record " + IntToStr(T.Data.RecNo()) + ", column " + IntToStr(T.Visible[K]))
                     .c_str(),
                 DataText(F), Cell(Row, K));
    }
  }
}

// Runs one exporter: a refusal must name a character the format cannot
// hold and leave no file; a file must read back (checked by Compare).
void Run(TTable& T, TKxCustomDBGridExport& E, const String& Kind, const String& Extra,
         const std::function<void(const TReadBack&)>& Compare) {
  const String File = TempDir() + "out." + Kind;
  // A file left by an earlier input would look like one written by a refused export, or be read
  // back as this export's result.
  std::remove(File.c_str());
  E.SetGrid(&T.Grid);
  E.SetFileName(File);
  bool Holdable = true;
  // Worked out from the table before exporting, so the exporter's answer is judged independently.
  // Only visible columns count, since a bad character in a hidden one is no reason to refuse.
  for (Integer I : T.Visible) {
    Holdable = Holdable && !Unholdable(T.Grid.Columns()->Items(I)->Title()->Caption(), Kind);
    for (T.Data.First(); !T.Data.Eof(); T.Data.Next())
      Holdable = Holdable && !Unholdable(DataText(T.Data.Fields()->Fields(I)), Kind);
  }
  bool Ok;
  try {
    // A refusal has to come back as false; an exception of the library is reported as a failure.
    Ok = E.ExportGrid();
  } catch (Exception& X) {
    Fail(("a silent " + Kind + " export raised").c_str(), X.Message());
  }
  if (!Ok) {
    if (Holdable) Fail(("a " + Kind + " export refused a table it can hold").c_str(), E.GetLastExceptionMessage());
    if (FileExists(File)) Fail("a refused export left a file", Kind);
    return;
  }
  if (!Holdable) Fail("an export took a character its format cannot hold", Kind);
  TReadBack R = Reader().Read(Kind, File, Extra);
  if (R.Status != "ok") Fail(("Python cannot read the " + Kind + " export").c_str(), R.Status);
  Compare(R);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size) {
  // The static makes the unit's initialisation run once per process, before the first exporter is
  // created.
  static const bool Started = (InitializeUnit("KxDBGridExport"), true);
  (void)Started;
  FuzzedDataProvider P(Data, Size);
  TTable T;
  try {
    Build(P, T);
  } catch (Exception&) {
    // A table the dataset itself rejects says nothing about the exporters, so the input is
    // dropped.
    return 0;
  }
  if (T.Visible.empty()) return 0;

  {
    TKxDBGridCSVExport E(nullptr);
    static const char* const Seps[] = {"\t", ";", ",", " ", "|"};
    // One index picks both the enum value and the text sent to the reader, so Seps must follow the
    // order of TExportSeparator.
    const Integer Sep = P.ConsumeIntegralInRange(0, 4);
    E.SetExportSeparator(TExportSeparator(Sep));
    E.SetQuoteEveryTime(P.ConsumeBool());
    Run(T, E, "csv", Seps[Sep], [&](const TReadBack& R) {
      // One row more than the records, for the captions: 3 records need 4 rows.
      if (R.Rows.size() != size_t(T.Data.RecordCount() + 1)) Fail("csv: rows", IntToStr(Integer(R.Rows.size())));
      // Formula-like texts (also those led by a tab or CR) get an apostrophe.
      ExpectRows("csv", T, R, 0, true, [](TField*, Integer, const String& Want, const String& Got) {
        // Both forms pass for such a text: "=1+2" may come back as it is or as "'=1+2".
        return Got == Want || (!Want.empty() && String("=+-@\t\r").find(Want[0]) != String::npos && Got == "'" + Want);
      });
    });
  }
  {
    TKxDBGridHTMLExport E(nullptr);
    Run(T, E, "html", String(), [&](const TReadBack& R) {
      // An empty cell holds a no-break space.
      ExpectRows("html", T, R, 0, true, [](TField* F, Integer, const String& Want, const String& Got) {
        // F is null for captions, so an empty caption must come back empty, while an empty data
        // cell must be the no-break space.
        return Got == (F && Want.empty() ? String("\xC2\xA0") : Want);
      });
    });
  }
  {
    TKxDBGridXMLExport E(nullptr);
    Run(T, E, "xml", String(), [&](const TReadBack& R) {
      // One attribute name per column, the same in the field list and rows.
      std::vector<String> Names;
      for (const String& F : R.Facts)
        if (F.rfind("#attrname ", 0) == 0) Names.push_back(FromHex(F.substr(10)));
      // The names come from the "#attrname " facts, ten characters of prefix followed by hex, and
      // must match the visible columns in number and order.
      if (Names.size() != T.Visible.size()) Fail("xml: field count", IntToStr(Integer(Names.size())));
      // The set drops repeats, so a smaller size means two columns share a name, as two columns
      // captioned "A" would without renaming.
      if (std::set<String>(Names.begin(), Names.end()).size() != Names.size()) Fail("xml: names repeat", "");
      ExpectRows("xml", T, R, 0, false, [&](TField* F, Integer Col, const String& Want, const String& Got) {
        // Col is a grid index, but Names follows the visible columns, so its position is looked
        // up: with Visible {0, 2}, column 2 has Names[1]. The cell is then expected as name=value.
        size_t K = 0;
        while (T.Visible[K] != Col) ++K;
        (void)F;
        return Got == Names[K] + "=" + Want;
      });
    });
  }
  {
    TKxDBGridExcelExport E(nullptr);
    Run(T, E, "xlsx", String(), [&](const TReadBack& R) {
      ExpectRows("xlsx", T, R, 0, true, [&](TField* F, Integer Col, const String& Want, const String& Got) {
        // Captions are compared as plain text, values by the kind of their field.
        return F ? SameInWorkbook(F, T.Kinds[size_t(Col)], Got) : Got == Want;
      });
    });
  }
  {
    TKxDBGridWordExport E(nullptr);
    Run(T, E, "docx", String(), [&](const TReadBack& R) {
      ExpectRows("docx", T, R, 0, true, [](TField*, Integer, const String& Want, const String& Got) {
        // Each kind of line break in the table is expected back as a single line feed.
        return Got == LineBreaks(Want);
      });
    });
  }
  return 0;
}
