// Work that must grow linearly with its input, measured at two sizes ten
// times apart in the same run: Cyrillic-Latin transliteration of texts made
// of multi-letter pairs, saving a metafile that holds one long line of
// shaped text, rows added one at a time to a text table, records appended with cached
// updates and applied, a postfix script
// made of include directives, and a console line without a line feed that
// arrives in 1024-byte blocks. Prints the processor time at each size and their ratio (goal:
// at most 30 for ten times the input, so nothing grows with the square).
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "CpuClock.h"
#include "Classes.h"
#include "Graphics.h"
#include "KxCreateProcess.h"
#include "KxForth.h"
#include "KxcUtils.h"
#include "db/DBTables.h"

using namespace kx;

namespace {

double Best(int Runs, const auto& Fn) {
  double B = 1e9;
  for (int R = 0; R < Runs; ++R) {
    const double T0 = CpuSeconds();
    Fn();
    B = std::min(B, CpuSeconds() - T0);
  }
  return B;
}

double Transliteration(size_t Count, bool ToLatin) {
  String Text;
  for (size_t I = 0; I < Count; ++I) Text += ToLatin ? "\xD1\x89\xD1\x88" : "shchkh";
  return Best(3, [&] { (void)Transliterate(Text, ToLatin); });
}

double MetafileSave(int Count) {
  String Line;
  for (int I = 0; I < Count; ++I) Line += "\xE5\xAD\x97";
  TMetafile M;
  M.SetWidth(400);
  M.SetHeight(100);
  {
    TMetafileCanvas C(&M, 0);
    C.TextOut(0, 0, Line);
  }
  return Best(3, [&] {
    TMemoryStream S;
    M.SaveToStream(&S);
  });
}

double TextTableAppends(int Count) {
  char Tmpl[] = "/tmp/kx-scaling-XXXXXX";
  if (!mkdtemp(Tmpl)) return 0;
  const String Dir = Tmpl;
  double Took = 0;
  {
    auto Db = std::make_unique<TDatabase>(nullptr);
    Db->SetDatabaseName("ScalingBench");
    Db->SetDirectory(Dir);
    Db->Open();
    auto T = std::make_unique<TTable>(nullptr);
    T->SetDatabaseName("ScalingBench");
    T->SetTableName("rows.txt");
    T->SetTableType(ttASCII);
    T->FieldDefs()->Add("Id", ftInteger);
    T->FieldDefs()->Add("Name", ftString, 30);
    T->CreateTable();
    T->Open();
    const double T0 = CpuSeconds();
    for (int I = 1; I <= Count; ++I) {
      T->Append();
      T->FieldByName("Id")->SetAsInteger(I);
      T->FieldByName("Name")->SetAsString("person number " + std::to_string(I));
      T->Post();
    }
    Took = CpuSeconds() - T0;
  }
  std::filesystem::remove_all(Dir);
  return Took;
}

double CachedAppendsApplied(int Count) {
  char Tmpl[] = "/tmp/kx-scaling-XXXXXX";
  if (!mkdtemp(Tmpl)) return 0;
  const String Dir = Tmpl;
  double Took = 0;
  {
    auto Db = std::make_unique<TDatabase>(nullptr);
    Db->SetDatabaseName("ScalingCached");
    Db->SetDirectory(Dir);
    Db->Open();
    auto T = std::make_unique<TTable>(nullptr);
    T->SetDatabaseName("ScalingCached");
    T->SetTableName("people");
    T->FieldDefs()->Add("Id", ftInteger);
    T->FieldDefs()->Add("Name", ftString, 30);
    T->CreateTable();
    T->Open();
    T->SetCachedUpdates(true);
    TField* Id = T->FieldByName("Id");
    TField* Name = T->FieldByName("Name");
    const double T0 = CpuSeconds();
    for (int I = 0; I < Count; ++I) {
      T->Append();
      Id->SetAsInteger(I);
      Name->SetAsString("n");
      T->Post();
    }
    T->ApplyUpdates();
    Took = CpuSeconds() - T0;
  }
  std::filesystem::remove_all(Dir);
  return Took;
}

double ScriptIncludes(int Count) {
  String Script = "0";
  for (int I = 0; I < Count; ++I) Script += " $$f" + std::to_string(I) + ";";
  return Best(3, [&] {
    TKxForthScript F(nullptr);
    F.OnInclude = [](TObject*, String, String& Value, bool& Handled, String&) {
      Value = "1 +";
      Handled = true;
    };
    F.SetScript(Script);
  });
}

double ConsoleLineBlocks(size_t Bytes) {
  const String Block(1024, 'x');
  return Best(3, [&] {
    std::unique_ptr<TKxCreateProcess> P(new TKxCreateProcess(nullptr));
    P->SetConsoleOptions({coRedirect});  // ConsoleOutput keeps the line too
    TKxReader R(P.get());
    size_t Seen = 0;
    R.OnRead = TKxCPSReadEvent([&](TObject*, const String& S, bool) { Seen = S.size(); });
    for (size_t Done = 0; Done < Bytes; Done += Block.size()) R.ParseBlock(Block);
    (void)Seen;
  });
}

void Row(const char* What, double Small, double Large) {
  const double Ratio = Large / std::max(Small, 1e-6);
  std::printf("%-40s %10.3f ms %10.3f ms %7.1f %s\n", What, Small * 1e3, Large * 1e3, Ratio,
              Ratio <= 30 ? "ok" : "MISSED");
}

}  // namespace

int main() {
  std::printf("%-40s %13s %13s %7s\n", "work", "1x", "10x", "ratio");
  Row("transliterate to Latin (20,000 pairs)", Transliteration(20000, true), Transliteration(200000, true));
  Row("transliterate to Cyrillic (20,000 pairs)", Transliteration(20000, false), Transliteration(200000, false));
  Row("metafile save (300 ideographs)", MetafileSave(300), MetafileSave(3000));
  Row("text table rows added one by one (300)", TextTableAppends(300), TextTableAppends(3000));
  Row("cached appends applied (2,000)", CachedAppendsApplied(2000), CachedAppendsApplied(20000));
  Row("script include directives (500)", ScriptIncludes(500), ScriptIncludes(5000));
  Row("console line in 1 KB blocks (200 KB)", ConsoleLineBlocks(200 << 10), ConsoleLineBlocks(2 << 20));
  std::printf("goal: ten times the input costs at most 30 times the time\n");
  return 0;
}
