/*
 * Builds a contains condition with the pattern bound, from the open connection's dialect or else
 * SQLite's.
 */
#include "SqlLike.h"

#include "mDatabase.h"

Sql ContainsText(const QString& column, const QString& text)
{
    static const Dialect standard(Dialect::Engine::SQLite);
    const Dialect& dialect = gConnection ? gConnection->dialect() : standard;
    return Sql(dialect.contains(column), {dialect.containsPattern(text)});
}
