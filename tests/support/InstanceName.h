#pragma once
// Whether a copy of the program started with DORVEX_INSTANCE_NAME=instance holds its workstation's name yet:
// the abstract socket it binds at start ("@dorvex-std-<hex>" or "@dorvex-net-<hex>" in /proc/net/unix).
// Tests wait on this, not on a time, before they start a second copy.
#include <QByteArray>
#include <QFile>
#include <QString>

inline bool InstanceNameHeld(bool network, const QString& instance)
{
    const QByteArray name = QByteArray(network ? "@dorvex-net-" : "@dorvex-std-") + instance.trimmed().left(40).toUtf8().toHex();
    QFile f(QStringLiteral("/proc/net/unix"));
    if (!f.open(QIODevice::ReadOnly)) return false;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.endsWith(' ' + name)) return true;
    return false;
}
