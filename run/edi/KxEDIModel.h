// The EDI implementation guide models the profilers walk: an ANSI X12
// implementation guide (interchanges, functional groups, transaction sets, their
// segments and elements) and a SEF file (sets, each with its segments in
// document order, each segment with its data objects). Both are plain
// in-memory models that an application fills from its own reader.
#pragma once

#include <memory>
#include <vector>

#include "Classes.h"

namespace kx {
using namespace vcl;

// ---------------------------------------------------------------------------
// ANSI X12 implementation guide
// ---------------------------------------------------------------------------
struct TEDIElementSpec {
  String ElementId;
  String ElementType;
  Integer MaximumLength = 0;
};

class TEDISegmentSpec : public TObject {
  VCL_DECLARE_CLASS(TEDISegmentSpec, TObject)
 public:
  String SegmentId;
  // "N/A" where the segment sits at transaction-set level.
  String OwnerLoopId = "N/A";
  String ParentLoopId = "N/A";
  std::vector<TEDIElementSpec> Elements;
  TEDISegmentSpec& AddElement(const String& Id, const String& Type, Integer MaximumLength);
};

class TEDITransactionSetSpec : public TObject {
  VCL_DECLARE_CLASS(TEDITransactionSetSpec, TObject)
 public:
  String TransactionSetId;
  std::vector<std::unique_ptr<TEDISegmentSpec>> Segments;
  TEDISegmentSpec& AddSegment(const String& Id, const String& OwnerLoop = "N/A", const String& ParentLoop = "N/A");
};

class TEDIFunctionalGroupSpec : public TObject {
  VCL_DECLARE_CLASS(TEDIFunctionalGroupSpec, TObject)
 public:
  std::vector<std::unique_ptr<TEDITransactionSetSpec>> TransactionSets;
  TEDITransactionSetSpec& AddTransactionSet(const String& Id);
};

class TEDIInterchangeSpec : public TObject {
  VCL_DECLARE_CLASS(TEDIInterchangeSpec, TObject)
 public:
  std::vector<std::unique_ptr<TEDIFunctionalGroupSpec>> FunctionalGroups;
  TEDIFunctionalGroupSpec& AddFunctionalGroup();
};

class TEDIFileSpec : public TObject {
  VCL_DECLARE_CLASS(TEDIFileSpec, TObject)
 public:
  std::vector<std::unique_ptr<TEDIInterchangeSpec>> Interchanges;
  TEDIInterchangeSpec& AddInterchange();
};

// ---------------------------------------------------------------------------
// SEF file
// ---------------------------------------------------------------------------
// An entry of a SEF segment's element list: an element or a composite.
class TEDISEFDataObject : public TObject {
  VCL_DECLARE_CLASS(TEDISEFDataObject, TObject)
 public:
  String Id;
};

class TEDISEFElement : public TEDISEFDataObject {
  VCL_DECLARE_CLASS(TEDISEFElement, TEDISEFDataObject)
 public:
  String ElementType;
  Integer MaximumLength = 0;
};

class TEDISEFComposite : public TEDISEFDataObject {
  VCL_DECLARE_CLASS(TEDISEFComposite, TEDISEFDataObject)
};

class TEDISEFSegment : public TObject {
  VCL_DECLARE_CLASS(TEDISEFSegment, TObject)
 public:
  String SegmentId;
  String OwnerLoopId = "N/A";
  String ParentLoopId = "N/A";
  std::vector<std::unique_ptr<TEDISEFDataObject>> Elements;
  TEDISEFSegment& AddElement(const String& Id, const String& Type, Integer MaximumLength);
  TEDISEFSegment& AddComposite(const String& Id);
};

class TEDISEFSet : public TObject {
  VCL_DECLARE_CLASS(TEDISEFSet, TObject)
 public:
  String Id;
  // The set's segments flattened into document order, loops resolved.
  std::vector<std::unique_ptr<TEDISEFSegment>> Segments;
  TEDISEFSegment& AddSegment(const String& Id, const String& OwnerLoop = "N/A", const String& ParentLoop = "N/A");
};

class TEDISEFFile : public TObject {
  VCL_DECLARE_CLASS(TEDISEFFile, TObject)
 public:
  std::vector<std::unique_ptr<TEDISEFSet>> Sets;
  TEDISEFSet& AddSet(const String& Id);
};

}  // namespace kx
