// The formula language of calculated custom fields: parse a formula into a
// tree (ParseExpression), check its type against the known field names
// (TYLNode::CheckType) and translate it into a Firebird SQL expression
// (TYLNode::ToSQL). Nothing here evaluates a formula: the database server
// does, in the procedure that the calculated-field compiler generates.
// Errors of a bad formula are ESyntaxError. Main thread only.
#pragma once

#include "client/filters/ExprFunctions.h"
#include "client/filters/ExprNode.h"
#include "client/filters/ExprParser.h"
#include "client/filters/ExprTypes.h"
