#include "CustomerAddress.h"

#include "mDatabase.h"
#include <QCryptographicHash>
#include <QtEndian>

const QString kAddressBlanks = QStringLiteral(" \t\u00A0\u3000");

namespace {

Dialect::Engine engine()
{
    return gConnection ? gConnection->dialect().engine() : Dialect::Engine::SQLite;
}

}  // namespace

QString NormalizeAddress(const QString& typed)
{
    qsizetype begin = 0, end = typed.size();
    while (begin < end && kAddressBlanks.contains(typed[begin])) ++begin;
    while (end > begin && kAddressBlanks.contains(typed[end - 1])) --end;
    return typed.mid(begin, end - begin);
}

QString AddressKeyColumn(const QString& column)
{
    // Written exactly as the schema's index on it, so that the engines use that index.
    switch (engine()) {
    case Dialect::Engine::PostgreSQL:
        return QStringLiteral("btrim(%1, E' \\t\\u00A0\\u3000')").arg(column);
    case Dialect::Engine::SQLServer:
        return QStringLiteral("TRIM(N' \t\u00A0\u3000' FROM %1)").arg(column);
    case Dialect::Engine::SQLite:
        break;
    }
    return QStringLiteral("trim(%1, char(32, 9, 160, 12288))").arg(column);
}

Sql AddressEquals(const QString& typed, const QString& column)
{
    return Sql(QLatin1Char(' ') + AddressKeyColumn(column) + QStringLiteral("=?"), {NormalizeAddress(typed)});
}

bool LockAddress(const QString& typed)
{
    // A stable 64-bit key of the normalised address; two addresses sharing a key only wait for each other.
    const QByteArray digest =
        QCryptographicHash::hash(NormalizeAddress(typed).toUtf8(), QCryptographicHash::Sha1);
    const qint64 key = qFromBigEndian<qint64>(digest.constData());
    switch (engine()) {
    case Dialect::Engine::PostgreSQL:
        return OpenRecordset(Sql("select count(*) as Locked from (select pg_advisory_xact_lock(?)) l", {key})) != nullptr;
    case Dialect::Engine::SQLServer:
        return ExecuteSQL(Sql("exec sp_getapplock @Resource=?, @LockMode='Exclusive', @LockOwner='Transaction'",
                              {QStringLiteral("Dorvex.Customer.") + QString::number(key, 16)}));
    case Dialect::Engine::SQLite:
        break;
    }
    // A standard-edition transaction holds the file's write lock from its start: nothing to add.
    return true;
}
