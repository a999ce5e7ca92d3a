// Pieces of the expression evaluator shared by its token-reading and its
// kept (pre-read) forms.
#pragma once

#include "KxInterpreter.h"

namespace kx {

// Literals and names: the tokens an operand starts with.
bool KxIsOperandToken(TTokenKind T);
bool KxIsBinaryOperator(TTokenKind T);
// A binary operator applied to two values, as scripts define it.
Variant KxApplyOperator(TTokenKind Op, const Variant& L, const Variant& R);

}  // namespace kx
