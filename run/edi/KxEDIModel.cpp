/*
 * Fills two in-memory trees, one for an X12 guide and one for a SEF file, by appending nodes from
 * the top down. Each parent owns its children through unique_ptr, so a reference returned by an
 * Add call stays valid while later calls grow the vector; it ends with the parent. Calls that add
 * a level return the new child, while those that add an element or composite return the segment
 * itself, so they can be chained.
 */
#include "KxEDIModel.h"

namespace kx {

VCL_CLASS(TEDISegmentSpec, TObject)
VCL_CLASS(TEDITransactionSetSpec, TObject)
VCL_CLASS(TEDIFunctionalGroupSpec, TObject)
VCL_CLASS(TEDIInterchangeSpec, TObject)
VCL_CLASS(TEDIFileSpec, TObject)
VCL_CLASS(TEDISEFDataObject, TObject)
VCL_CLASS(TEDISEFElement, TEDISEFDataObject)
VCL_CLASS(TEDISEFComposite, TEDISEFDataObject)
VCL_CLASS(TEDISEFSegment, TObject)
VCL_CLASS(TEDISEFSet, TObject)
VCL_CLASS(TEDISEFFile, TObject)

TEDISegmentSpec& TEDISegmentSpec::AddElement(const String& Id, const String& Type, Integer MaximumLength) {
  // Elements are held by value here, and no reference to one is handed out.
  Elements.push_back({Id, Type, MaximumLength});
  return *this;
}

// Ids are not compared with earlier ones: adding the same id twice gives two segments, in call
// order.
TEDISegmentSpec& TEDITransactionSetSpec::AddSegment(const String& Id, const String& OwnerLoop,
                                                    const String& ParentLoop) {
  auto S = std::make_unique<TEDISegmentSpec>();
  S->SegmentId = Id;
  S->OwnerLoopId = OwnerLoop;
  S->ParentLoopId = ParentLoop;
  Segments.push_back(std::move(S));
  // S is empty after the move, so the segment is reached through the vector.
  return *Segments.back();
}

TEDITransactionSetSpec& TEDIFunctionalGroupSpec::AddTransactionSet(const String& Id) {
  TransactionSets.push_back(std::make_unique<TEDITransactionSetSpec>());
  TransactionSets.back()->TransactionSetId = Id;
  return *TransactionSets.back();
}

TEDIFunctionalGroupSpec& TEDIInterchangeSpec::AddFunctionalGroup() {
  FunctionalGroups.push_back(std::make_unique<TEDIFunctionalGroupSpec>());
  return *FunctionalGroups.back();
}

TEDIInterchangeSpec& TEDIFileSpec::AddInterchange() {
  Interchanges.push_back(std::make_unique<TEDIInterchangeSpec>());
  return *Interchanges.back();
}

TEDISEFSegment& TEDISEFSegment::AddElement(const String& Id, const String& Type, Integer MaximumLength) {
  auto E = std::make_unique<TEDISEFElement>();
  E->Id = Id;
  E->ElementType = Type;
  E->MaximumLength = MaximumLength;
  // Elements and composites share this one list of base pointers, so call order is their order in
  // the segment.
  Elements.push_back(std::move(E));
  return *this;
}

TEDISEFSegment& TEDISEFSegment::AddComposite(const String& Id) {
  auto C = std::make_unique<TEDISEFComposite>();
  C->Id = Id;
  Elements.push_back(std::move(C));
  return *this;
}

TEDISEFSegment& TEDISEFSet::AddSegment(const String& Id, const String& OwnerLoop, const String& ParentLoop) {
  auto S = std::make_unique<TEDISEFSegment>();
  S->SegmentId = Id;
  S->OwnerLoopId = OwnerLoop;
  S->ParentLoopId = ParentLoop;
  Segments.push_back(std::move(S));
  return *Segments.back();
}

TEDISEFSet& TEDISEFFile::AddSet(const String& Id) {
  Sets.push_back(std::make_unique<TEDISEFSet>());
  Sets.back()->Id = Id;
  return *Sets.back();
}

}  // namespace kx
