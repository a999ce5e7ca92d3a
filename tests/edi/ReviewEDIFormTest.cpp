// Affixes set to empty, where the defaults are not empty, come back from a
// form file.
#include <gtest/gtest.h>

#include <memory>

#include "../platform/FormTextSupport.h"
#include "KxEDIDBBuffering.h"

using namespace vcl;
using namespace kx;

namespace {

// Sends a buffer through form text and back with empty, default and other affixes mixed. An affix
// missing from the text keeps the default of the newly created buffer, so an empty one has to be
// written out: a skipped empty suffix would come back as "_Id". The mixed cases show that each
// affix is handled independently of the other two.
TEST(ReviewEDIForm, EmptyKeySuffixAndPrefixesComeBack) {
  RegisterClasses({TKxEDIDBBuffer::StaticClass()});
  struct Case {
    const char* Suffix;
    const char* LoopPrefix;
    const char* ElementPrefix;
  } Cases[] = {{"", "", ""}, {"", "Loop_", "E"}, {"_Id", "", "E"}, {"_Id", "Loop_", ""}, {"_K", "L", "X"}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(testing::Message() << C.Suffix << "|" << C.LoopPrefix << "|" << C.ElementPrefix);
    std::unique_ptr<TForm> F(CreateNewForm<TForm>(nullptr));
    auto* B = new TKxEDIDBBuffer(F.get());
    B->SetName("Buffer1");
    B->SetKeySuffix(C.Suffix);
    B->SetLoopKeyPrefix(C.LoopPrefix);
    B->SetElementNonKeyPrefix(C.ElementPrefix);
    auto Back = formtext::ReadForm(formtext::TextOf(F.get()));
    auto* B2 = dynamic_cast<TKxEDIDBBuffer*>(Back->FindComponent("Buffer1"));
    ASSERT_NE(B2, nullptr);
    EXPECT_EQ(B2->GetKeySuffix(), C.Suffix);
    EXPECT_EQ(B2->GetLoopKeyPrefix(), C.LoopPrefix);
    EXPECT_EQ(B2->GetElementNonKeyPrefix(), C.ElementPrefix);
  }
}

}  // namespace
