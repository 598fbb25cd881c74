#include "SqlLike.h"

#include "mDatabase.h"

Sql ContainsText(const QString& column, const QString& text, LetterCase letters)
{
    const bool sqlServer = gConnection && gConnection->dialect().engine() == Dialect::Engine::SQLServer;
    QString pattern = QStringLiteral("%");
    for (const QChar c : text) {
        if (c == QLatin1Char('\\') || c == QLatin1Char('%') || c == QLatin1Char('_') || (sqlServer && c == QLatin1Char('[')))
            pattern += QLatin1Char('\\');
        pattern += c;
    }
    pattern += QLatin1Char('%');
    if (letters == LetterCase::Ignored)
        return Sql(QStringLiteral(" UPPER(") + column + QStringLiteral(") LIKE UPPER(?) ESCAPE '\\'"), {pattern});
    return Sql(QLatin1Char(' ') + column + QStringLiteral(" LIKE ? ESCAPE '\\'"), {pattern});
}
