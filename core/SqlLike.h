#pragma once
// The one way a condition is built from text the operator typed into a "contains" box: the text is bound, and
// every character in it matches itself, so that '%', '_', the escape character and (on SQL Server) '[' typed
// by the operator are no wildcards.
#include "Sql.h"

enum class LetterCase { AsTyped, Ignored };

// " <column> LIKE ? ESCAPE '\'" (both sides in upper case when letters = Ignored) with "%<text>%" bound.
Sql ContainsText(const QString& column, const QString& text, LetterCase letters = LetterCase::AsTyped);
