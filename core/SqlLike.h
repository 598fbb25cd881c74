#pragma once
// The one way a condition is built from text the operator typed into a "contains" box: the text is bound, every
// character in it matches itself (a typed '%', '_', the escape character or, on SQL Server, '[' is no wildcard),
// and letters match whatever their case, on every engine (the connection's dialect says how).
#include "Sql.h"

// " <column> LIKE ? ESCAPE '\'" in the connection's dialect, with "%<text>%" bound.
Sql ContainsText(const QString& column, const QString& text);
