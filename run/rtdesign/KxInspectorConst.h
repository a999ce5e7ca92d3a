// Message texts of the property inspector, its data layer and registers.
#pragma once

#include "System.h"

namespace kx {
using namespace vcl;

extern const String RsKxInspItemUnInitialized;
extern const String RsKxInspItemNoValue;
extern const String RsKxInspItemUnassigned;
extern const String RsKxInspItemValueException;  // followed by class name, ": " and message
extern const String RsEKxInspItemHasParent;
extern const String RsEInspectorInternalError;
extern const String RsEKxInspDataNotInit;
extern const String RsEKxInspDataNotAssigned;
extern const String RsEKxInspDataNoValue;
extern const String RsEKxInspDataNoAccessAs;  // type word
extern const String RsEKxInspDataStrTooLong;
extern const String RsEKxInspDataSetTooLarge;
extern const String RsEKxAssertPropInfo;
extern const String RsEKxInspDataForeignProp;  // property name, class name
extern const String RsEKxAssertClassInfo;
extern const String RsEKxAssertDataParent;
extern const String RsEKxAssertParent;
extern const String RsEKxInspPaintNotActive;
extern const String RsEKxInspReleaseNoWindow;
extern const String RsEKxInspPaintOnlyUsedOnce;
extern const String RsEKxAssertSetTopIndex;
extern const String RsKxInspCategoryTest;
extern const String RsEKxInspItemReadOnly;

}  // namespace kx
