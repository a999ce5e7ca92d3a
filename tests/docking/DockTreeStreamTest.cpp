// The zone-tree stream: what it holds, round trips, and damaged or foreign
// streams refused with the layout left as it was.
#include "DockTestSupport.h"

#include <cstring>

#include "Classes.Streams.h"
#include "vcl/StdCtrls.h"

using namespace docktest;

namespace {

class DockTreeStream : public DockFixture {
 protected:
  void SetUp() override {
    DockFixture::SetUp();
    // The stream refers to forms by name, so a load can dock them again only under the names given
    // here.
    A = Tool("A");
    B = Tool("B");
    C = Tool("C");
  }
  std::vector<Integer> Ints(TMemoryStream& S, size_t From, size_t Count) {
    std::vector<Integer> V(Count);
    std::memcpy(V.data(), static_cast<const char*>(S.Memory()) + From, Count * 4);
    return V;
  }
  TForm *A = nullptr, *B = nullptr, *C = nullptr;
};

// The root starts at 8 and has no name, so A's record starts at 28. One-letter names make the next
// records 21 bytes long: B starts at 49, the end mark at 70, and the stream is 74 bytes.
TEST_F(DockTreeStream, TwoFormsSideBySideWriteTheDocumentedRecords) {
  ASSERT_TRUE(A->ManualDock(Panel, nullptr, alLeft));
  ASSERT_TRUE(B->ManualDock(Panel, nullptr, alRight));
  TMemoryStream S;
  Tree()->SaveToStream(&S);
  // version, TopXYLimit, then per zone: level, orientation, limit, visible,
  // control visible, visible size, inside, name length, name.
  const auto* P = static_cast<const Byte*>(S.Memory());
  // Fields are packed without padding, so an integer can sit at an odd offset, such as the root's
  // limit at 13; memcpy reads it without an alignment demand.
  auto Int = [&](size_t At) {
    Integer V;
    std::memcpy(&V, P + At, 4);
    return V;
  };
  EXPECT_EQ(Int(0), 0x00040000);
  EXPECT_EQ(Int(4), 300);
  size_t At = 8;
  // The root holds the site's height, 200, and orientation 2 for side by side. Leaves have
  // orientation 0 and hold the position where they end across the width: 150 for A, 300 for B.
  struct {
    Integer Level;
    Byte Orientation;
    Integer Limit;
    const char* Name;
  } Expected[] = {{0, 2, 200, ""}, {1, 0, 150, "A"}, {1, 0, 300, "B"}};
  for (const auto& E : Expected) {
    EXPECT_EQ(Int(At), E.Level);
    EXPECT_EQ(P[At + 4], E.Orientation);
    EXPECT_EQ(Int(At + 5), E.Limit);
    EXPECT_EQ(P[At + 9], 1);  // visible
    // The length follows 16 bytes of fixed fields: 4 + 1 + 4 + 1 + 1 + 4 + 1.
    const Integer Len = Int(At + 16);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(P + At + 20), size_t(Len)), E.Name);
    At += 20 + size_t(Len);
  }
  EXPECT_EQ(Int(At), -1);
  EXPECT_EQ(S.Size(), Int64(At + 4));
}

TEST_F(DockTreeStream, ALayoutComesBackWithHiddenZonesAndWithoutMissingForms) {
  ASSERT_TRUE(A->ManualDock(Panel, nullptr, alLeft));
  ASSERT_TRUE(B->ManualDock(Panel, nullptr, alBottom));
  ASSERT_TRUE(C->ManualDock(Panel, B, alLeft));
  C->Hide();
  // Taken after C is hidden, when B has the inner zone to itself; the load must restore that
  // stretched size.
  const TRect BR = B->BoundsRect();
  TMemoryStream S;
  Tree()->SaveToStream(&S);

  // Everything leaves; loading docks each form back into its zone.
  for (TForm* F : {A, B, C}) ASSERT_TRUE(F->ManualDock(nullptr));
  ASSERT_EQ(Panel->DockClientCount(), 0);
  S.SetPosition(0);
  Tree()->LoadFromStream(&S);
  EXPECT_EQ(Shape(), "H[A,V[C-,B]]");
  EXPECT_EQ(B->HostDockSite(), Panel);
  EXPECT_EQ(B->BoundsRect(), BR);
  EXPECT_FALSE(C->Visible());
  // The hidden form counts as a dock client too.
  EXPECT_EQ(Panel->DockClientCount(), 3);

  // A form that no longer exists is left out; its sibling takes its place.
  for (TForm* F : {A, B, C}) ASSERT_TRUE(F->ManualDock(nullptr));
  delete C;
  Tools.erase(std::find(Tools.begin(), Tools.end(), C));
  S.SetPosition(0);
  Tree()->LoadFromStream(&S);
  // Undocking C would have turned the inner zone into a leaf, but loading keeps the inner zone
  // around its single child.
  EXPECT_EQ(Shape(), "H[A,V[B]]");
  EXPECT_EQ(B->HostDockSite(), Panel);
}

TEST_F(DockTreeStream, DamagedOrForeignStreamsAreRefusedAndChangeNothing) {
  ASSERT_TRUE(A->ManualDock(Panel, nullptr, alLeft));
  ASSERT_TRUE(B->ManualDock(Panel, nullptr, alRight));
  TMemoryStream Good;
  Tree()->SaveToStream(&Good);
  // Built with an explicit size, because the records contain zero bytes that would end a C string.
  const std::string Bytes(static_cast<const char*>(Good.Memory()), size_t(Good.Size()));
  // Works on a copy, so each case carries exactly one damage and the good bytes stay intact for
  // the next. Version 0x00040010 is the one the VC tree writes, which makes that stream foreign
  // rather than broken.
  auto Patch = [&](size_t At, Integer V) {
    std::string S = Bytes;
    std::memcpy(S.data() + At, &V, 4);
    return S;
  };
  // Offset 12 is the root's orientation and 17 its visible flag, where 2 is neither false nor
  // true.
  auto PatchByte = [&](size_t At, char V) {
    std::string S = Bytes;
    S[At] = V;
    return S;
  };
  // Offsets: the top record starts at 8, the first leaf at 28, its name
  // length at 44.
  const std::vector<std::pair<const char*, std::string>> Cases = {
      {"other version", Patch(0, 0x00040010)},
      {"no end mark", Bytes.substr(0, Bytes.size() - 4)},
      {"cut inside a record", Bytes.substr(0, 40)},
      {"negative name length", Patch(44, -5)},
      {"name longer than the stream", Patch(44, 1 << 20)},
      {"bad orientation", PatchByte(12, 7)},
      {"bad flag", PatchByte(17, 2)},
      {"level jumps two deep", Patch(28, 2)},
      {"second root", Patch(28, 0)},
      {"empty", std::string()},
  };
  const std::string Before = Shape();
  const TRect AR = A->BoundsRect();
  for (const auto& [Title, Data] : Cases) {
    SCOPED_TRACE(Title);
    TMemoryStream S;
    if (!Data.empty()) S.WriteBuffer(Data.data(), Int64(Data.size()));
    S.SetPosition(0);
    EXPECT_THROW(Tree()->LoadFromStream(&S), EKxDockError);
    EXPECT_EQ(Shape(), Before);
    // The forms must still be docked after the throw, so a load may not undock them before the
    // whole stream has been accepted.
    EXPECT_EQ(A->HostDockSite(), Panel);
    EXPECT_EQ(A->BoundsRect(), AR);
  }
}

TEST_F(DockTreeStream, NamesAreUtf8AndAnUnnamedFormCannotBeSaved) {
  TMemoryStream N;
  TKxDockTree::WriteControlName(&N, "Grüße");
  // Both ü and ß take two bytes, so the five letters make 7 bytes after the 4-byte length.
  EXPECT_EQ(N.Size(), 4 + 7);
  EXPECT_EQ(std::string(static_cast<const char*>(N.Memory()) + 4, 7), "Grüße");

  ASSERT_TRUE(A->ManualDock(Panel, nullptr, alLeft));
  ASSERT_TRUE(B->ManualDock(Panel, nullptr, alRight));
  // A comes before B and has a valid name, so a save that wrote while walking the zones would
  // leave A's record behind before failing at B.
  B->SetName("");
  TMemoryStream S;
  EXPECT_THROW(Tree()->SaveToStream(&S), EKxDockError);
  EXPECT_EQ(S.Size(), 0);  // nothing half written
}

}  // namespace
