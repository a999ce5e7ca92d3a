// The Corvid XML serializer beside libxml2 in the same run: a tree of
// 10,000 items (each with text, number, float, Boolean, set and nested font
// properties) written and read back into a fresh tree, against libxml2
// building the same document, writing it, parsing it and walking every
// element's text. Prints MB/s of each and the ratio (goal: within 2x).
// KX_CORVID_BENCH_DIV divides the item count (for a quick look in a debug
// build).
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "CpuClock.h"
#include "KxcXMLSerializer.h"
#include "SysUtils.h"
#include "gfx/Graphics.h"

using namespace vcl;
using namespace kx;

namespace {

// Times one round trip of a generated object tree through the XML serializer against libxml2 doing
// comparable work on the same data. Two published classes form the tree: a component that owns a
// collection, and collection items that each own a font. The tree is filled once, outside the
// measured part; the loop then writes it to a string stream and reads it into a fresh tree, and
// afterwards has libxml2 build, dump, parse and walk its own document from the same items. Both
// sides are measured with the process's CPU clock, and the last iteration's times become the
// counters and the printed line.
class TBenchXmlNode : public TCollectionItem {
  VCL_DECLARE_CLASS(TBenchXmlNode, TCollectionItem)
 public:
  explicit TBenchXmlNode(TCollection* C) : TCollectionItem(C), FFont(std::make_unique<TFont>()) {}
  String Caption;
  Integer Value = 0;
  Double Ratio = 0;
  bool Flag = false;
  String GetCaption() const { return Caption; }
  void SetCaption(const String& V) { Caption = V; }
  Integer GetValue() const { return Value; }
  void SetValue(Integer V) { Value = V; }
  Double GetRatio() const { return Ratio; }
  void SetRatio(Double V) { Ratio = V; }
  bool GetFlag() const { return Flag; }
  void SetFlag(bool V) { Flag = V; }
  TFont* GetFont() const { return FFont.get(); }
  // Copies V's settings into the node's own font, so the caller keeps V and the pointer from
  // GetFont stays valid for the node's whole life.
  void SetFont(TFont* V) { FFont->Assign(V); }

 private:
  std::unique_ptr<TFont> FFont;
};
VCL_CLASS_EX(TBenchXmlNode, TCollectionItem, &DefaultFactory<TBenchXmlNode>, {
  using C = TBenchXmlNode;
  Published<C>(Rec)
      .Prop("Caption", &C::GetCaption, &C::SetCaption)
      .Prop("Value", &C::GetValue, &C::SetValue).Default(0)
      .Prop("Ratio", &C::GetRatio, &C::SetRatio)
      .Prop("Flag", &C::GetFlag, &C::SetFlag).Default(false)
      .Prop("Font", &C::GetFont, &C::SetFont);
})

class TBenchXmlTree : public TComponent {
  VCL_DECLARE_CLASS(TBenchXmlTree, TComponent)
 public:
  // The collection is told its item class here, which is why Add and Items can be cast to
  // TBenchXmlNode elsewhere.
  explicit TBenchXmlTree(TComponent* AOwner)
      : TComponent(AOwner), FNodes(std::make_unique<TCollection>(TBenchXmlNode::StaticClass())) {}
  TCollection* GetNodes() const { return FNodes.get(); }
  void SetNodes(TCollection* V) { FNodes->Assign(V); }

 private:
  std::unique_ptr<TCollection> FNodes;
};
// Publishes the collection under the name Nodes, the same element name that Libxml2Round writes by
// hand.
VCL_CLASS_EX(TBenchXmlTree, TComponent, &DefaultFactory<TBenchXmlTree>, {
  using C = TBenchXmlTree;
  Published<C>(Rec).Prop("Nodes", &C::GetNodes, &C::SetNodes);
})

int Count() {
  // Unset means a divisor of 1, and so does any text that atoi turns into 0 or less. A divisor of
  // 100 gives 100 items; one above 10000 gives none, since the division truncates.
  const char* D = std::getenv("KX_CORVID_BENCH_DIV");
  const int V = D ? std::atoi(D) : 1;
  return 10000 / (V < 1 ? 1 : V);
}

// Appends N items whose values depend only on the index, so each run works on the same data. Item
// 15, for example, gets the caption "Item 15 & <more>", value 105, ratio 3.75, flag true, font
// size 8 and bold.
void Fill(TBenchXmlTree& T, int N) {
  for (int I = 0; I < N; ++I) {
    auto* Node = static_cast<TBenchXmlNode*>(T.GetNodes()->Add());
    // Every fifth caption holds an ampersand and angle brackets, so both writers have to escape
    // and both readers have to unescape.
    Node->Caption = "Item " + IntToStr(I) + (I % 5 ? "" : " & <more>");
    Node->Value = I * 7;
    Node->Ratio = I * 0.25;
    Node->Flag = I % 2 != 0;
    Node->GetFont()->SetSize(8 + I % 5);
    Node->GetFont()->SetStyle(I % 3 ? TFontStyles{} : TFontStyles{fsBold});
  }
}

// The same element tree through libxml2: built, written, parsed, walked.
size_t Libxml2Round(const TBenchXmlTree& T) {
  xmlDocPtr D = xmlNewDoc(BAD_CAST "1.0");
  xmlNodePtr Root = xmlNewNode(nullptr, BAD_CAST "TBenchXmlTree");
  xmlDocSetRootElement(D, Root);
  xmlNodePtr Nodes = xmlNewChild(Root, nullptr, BAD_CAST "Nodes", nullptr);
  for (Integer I = 0; I < T.GetNodes()->Count(); ++I) {
    auto* N = static_cast<TBenchXmlNode*>(T.GetNodes()->Items(I));
    xmlNodePtr E = xmlNewChild(Nodes, nullptr, BAD_CAST "TBenchXmlNode", nullptr);
    // xmlNewTextChild escapes special characters in its content, which xmlNewChild does not do for
    // an ampersand; the captions need that.
    xmlNewTextChild(E, nullptr, BAD_CAST "Caption", BAD_CAST N->Caption.c_str());
    xmlNewTextChild(E, nullptr, BAD_CAST "Value", BAD_CAST IntToStr(N->Value).c_str());
    xmlNewTextChild(E, nullptr, BAD_CAST "Ratio", BAD_CAST FloatToStr(N->Ratio).c_str());
    xmlNewTextChild(E, nullptr, BAD_CAST "Flag", BAD_CAST(N->Flag ? "True" : "False"));
    xmlNodePtr F = xmlNewChild(E, nullptr, BAD_CAST "Font", nullptr);
    TFont* Font = N->GetFont();
    xmlNewTextChild(F, nullptr, BAD_CAST "Charset", BAD_CAST IntToStr(Font->GetCharset()).c_str());
    xmlNewTextChild(F, nullptr, BAD_CAST "Color", BAD_CAST IntToStr(Integer(Font->GetColor())).c_str());
    xmlNewTextChild(F, nullptr, BAD_CAST "Height", BAD_CAST IntToStr(Font->GetHeight()).c_str());
    xmlNewTextChild(F, nullptr, BAD_CAST "Name", BAD_CAST Font->GetName().c_str());
    xmlNewTextChild(F, nullptr, BAD_CAST "Orientation", BAD_CAST "0");
    xmlNewTextChild(F, nullptr, BAD_CAST "Pitch", BAD_CAST "fpDefault");
    xmlNewTextChild(F, nullptr, BAD_CAST "Size", BAD_CAST IntToStr(Font->GetSize()).c_str());
    // Bold is the only style Fill sets, so one test covers the whole set.
    xmlNewTextChild(F, nullptr, BAD_CAST "Style", BAD_CAST(Font->GetStyle().Contains(fsBold) ? "fsBold" : ""));
  }
  xmlChar* Out = nullptr;
  int Len = 0;
  // The final 1 asks for indented output, which puts whitespace text nodes between the elements
  // when the text is parsed again.
  xmlDocDumpFormatMemory(D, &Out, &Len, 1);
  // The dumped text is a buffer of its own, so the first document can go before the second is
  // parsed.
  xmlFreeDoc(D);
  xmlDocPtr Back = xmlReadMemory(reinterpret_cast<const char*>(Out), Len, "bench.xml", nullptr, XML_PARSE_HUGE);
  size_t Texts = 0;
  // The three levels are the collection, its items and their properties. Whitespace nodes have no
  // children, so the outer loops pass over them, and the type test drops them at the innermost
  // level. Font counts as one property, its content being the joined text of its children, which
  // makes five reads an item.
  for (xmlNodePtr Item = xmlDocGetRootElement(Back)->children; Item; Item = Item->next)
    for (xmlNodePtr E = Item->children; E; E = E->next)
      for (xmlNodePtr P = E->children; P; P = P->next)
        if (P->type == XML_ELEMENT_NODE) {
          xmlChar* V = xmlNodeGetContent(P);
          Texts += V ? 1 : 0;
          xmlFree(V);
        }
  benchmark::DoNotOptimize(Texts);
  xmlFreeDoc(Back);
  xmlFree(Out);
  return size_t(Len);
}

void SerializerVsLibxml2(benchmark::State& S) {
  const int N = Count();
  TBenchXmlTree Tree(nullptr);
  Fill(Tree, N);
  double Ours = 0, Peer = 0;
  size_t OurSize = 0, PeerSize = 0;
  for (auto _ : S) {
    // Built before the clock is read, so constructing the serializer is not charged to it.
    TKxcXMLSerializer Ser(nullptr);
    double T0 = CpuSeconds();
    {
      TStringStream Out;
      Ser.Serialize(&Tree, &Out);
      OurSize = size_t(Out.Size());
      // Reading has to begin at the start of the text just written.
      Out.SetPosition(0);
      // The stream and the tree read back are destroyed at the end of this block, before the clock
      // is read, just as libxml2's time includes freeing its documents.
      TBenchXmlTree Back(nullptr);
      Ser.DeSerialize(&Back, &Out);
      if (Back.GetNodes()->Count() != N) std::printf("read back %d items of %d\n", Back.GetNodes()->Count(), N);
    }
    Ours = CpuSeconds() - T0;
    T0 = CpuSeconds();
    PeerSize = Libxml2Round(Tree);
    Peer = CpuSeconds() - T0;
  }
  // Each rate divides the size of that side's own document, counted once, by the time for writing
  // and reading together: 5 MB in 0.1 s gives 50 MB/s. The ratio compares times alone, so a
  // difference in document size does not enter it.
  const double OurRate = double(OurSize) / 1e6 / Ours, PeerRate = double(PeerSize) / 1e6 / Peer;
  S.counters["ours_MBps"] = OurRate;
  S.counters["peer_MBps"] = PeerRate;
  S.counters["ratio"] = Ours / Peer;
  std::printf("xml serializer: %d items, %.1f MB, ours %.1f MB/s (write and read %.3f s), libxml2 %.1f MB/s (%.3f s), "
              "ratio %.2f (goal: at most 2)\n",
              N, double(OurSize) / 1e6, OurRate, Ours, PeerRate, Peer, Ours / Peer);
}
// A single iteration is enough because the counters carry the result; the time the library reports
// covers both sides together.
BENCHMARK(SerializerVsLibxml2)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
