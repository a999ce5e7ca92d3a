// The multi-file archive against tar + gzip on the same tree, in one run:
// a tree of mixed files (text, already-compressed noise, many small files,
// empty files, deep folders; 500 MB by default, KX_ZLIBM_BENCH_MB to change
// it) is packed and unpacked at each zlib level 0 to 9, and `tar czf` /
// `tar xzf` with gzip at the same level do the same work (gzip has no level
// 0: there tar packs through single-threaded pigz, which is zlib's level 0).
// Prints MB/s of both and the ratio of their times (the archive's time over
// tar's).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "KxZlibMultiple.h"

using namespace kx;
namespace fs = std::filesystem;

namespace {

double ZbClock() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

struct TZbTree {
  fs::path Root;
  double MB = 0;
  TZbTree() {
    const char* Env = std::getenv("KX_ZLIBM_BENCH_MB");
    long Want = Env ? std::atol(Env) : 500;
    if (Want <= 0) Want = 500;
    char Tmpl[] = "/tmp/kx-zlibm-bench-XXXXXX";
    Root = mkdtemp(Tmpl);
    fs::path Src = Root / "src";
    uint64_t Seed = 0x9E3779B97F4A7C15ull;
    auto Next = [&] {
      Seed ^= Seed << 13;
      Seed ^= Seed >> 7;
      Seed ^= Seed << 17;
      return Seed;
    };
    static const char* Words[] = {"archive ", "entry ", "folder ", "zlib ", "stream ", "record\n", "the ", "of "};
    uint64_t Total = 0, Limit = uint64_t(Want) << 20;
    for (int N = 0; Total < Limit; ++N) {
      fs::path Dir = Src / ("d" + std::to_string(N % 17)) / ("e" + std::to_string(N % 5));
      if (N % 11 == 0) Dir /= "deep/er/still/deeper";
      fs::create_directories(Dir);
      std::ofstream Out(Dir / ("f" + std::to_string(N)), std::ios::binary);
      size_t Size;
      std::string Data;
      switch (N % 4) {
        case 0:  // text
          Size = 200000 + Next() % 800000;
          while (Data.size() < Size) Data += Words[Next() % 8];
          break;
        case 1:  // noise, as already compressed data is
          Size = 100000 + Next() % 900000;
          Data.resize(Size);
          for (char& C : Data) C = char(Next());
          break;
        case 2:  // a small file
          Size = Next() % 4000;
          while (Data.size() < Size) Data += Words[Next() % 8];
          break;
        default:  // empty
          break;
      }
      Out << Data;
      Total += Data.size();
    }
    MB = double(Total) / (1 << 20);
  }
  ~TZbTree() { fs::remove_all(Root); }
};

TZbTree& ZbTree() {
  static TZbTree T;
  return T;
}

double ZbShell(const std::string& Cmd) {
  double T0 = ZbClock();
  if (std::system(Cmd.c_str()) != 0) std::fprintf(stderr, "failed: %s\n", Cmd.c_str());
  return ZbClock() - T0;
}

void BM_PackUnpackAgainstTarGzip(benchmark::State& State) {
  TZbTree& Tree = ZbTree();
  int Level = int(State.range(0));
  fs::path Archive = Tree.Root / "a.kxz", Tar = Tree.Root / "a.tgz";
  fs::path OutMine = Tree.Root / "out-mine", OutTar = Tree.Root / "out-tar";
  for (auto _ : State) {
    TKxZlibMultiple Z(nullptr);
    Z.SetCompressionLevel(Level);
    double T0 = ZbClock();
    Z.CompressDirectory((Tree.Root / "src").string(), true, Archive.string());
    double Pack = ZbClock() - T0;
    fs::remove_all(OutMine);
    T0 = ZbClock();
    Z.DecompressFile(Archive.string(), OutMine.string(), true, true);
    double Unpack = ZbClock() - T0;

    std::string G = Level == 0 ? "pigz -p 1 -0" : "gzip -" + std::to_string(Level);
    double TarPack = ZbShell("tar -C " + (Tree.Root / "src").string() + " -I '" + G + "' -cf " + Tar.string() + " .");
    fs::remove_all(OutTar);
    fs::create_directories(OutTar);
    double TarUnpack = ZbShell("tar -C " + OutTar.string() + " -xzf " + Tar.string());

    State.SetIterationTime(Pack + Unpack);
    State.counters["pack_MBps"] = Tree.MB / Pack;
    State.counters["tar_czf_MBps"] = Tree.MB / TarPack;
    State.counters["unpack_MBps"] = Tree.MB / Unpack;
    State.counters["tar_xzf_MBps"] = Tree.MB / TarUnpack;
    State.counters["pack_ratio"] = Pack / TarPack;
    State.counters["unpack_ratio"] = Unpack / TarUnpack;
    std::printf(
        "level %d, %.0f MB: pack %.1f MB/s, tar czf %.1f MB/s, ratio %.2f; unpack %.1f MB/s, tar xzf %.1f MB/s, "
        "ratio %.2f; sizes %.1f / %.1f MB (goal: ratios within 1.2)\n",
        Level, Tree.MB, Tree.MB / Pack, Tree.MB / TarPack, Pack / TarPack, Tree.MB / Unpack, Tree.MB / TarUnpack,
        Unpack / TarUnpack, double(fs::file_size(Archive)) / (1 << 20), double(fs::file_size(Tar)) / (1 << 20));
    std::fflush(stdout);
  }
  fs::remove_all(OutMine);
  fs::remove_all(OutTar);
}
BENCHMARK(BM_PackUnpackAgainstTarGzip)->DenseRange(0, 9)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace
