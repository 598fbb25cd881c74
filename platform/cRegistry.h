#pragma once
// Registry access: a cRegistry object is pointed at a root key, a key path and a value name, and then
// tests whether the key exists, creates it, or reads and writes the value.
//
// On Linux the keys of one root key live in one INI file under the first folder of XDG_CONFIG_DIRS
// (default /etc/xdg), e.g. /etc/xdg/Dorvex/HKEY_LOCAL_MACHINE.ini. The file is written with owner-only
// permissions (0600): it holds the database password. Every operation reads the file afresh and every
// change replaces it atomically, so two processes never see half a file. A store that cannot be read or
// written behaves like a registry without the rights: reads fall back to Default, writes and key
// operations return ERROR_ACCESS_DENIED (5) and leave its text in RegError.
#include <QString>
#include <QStringList>
#include <QVariant>

class cRegistry {
public:
    // Root keys.
    enum : quint32 {
        HKEY_CLASSES_ROOT = 0x80000000u,
        HKEY_CURRENT_USER = 0x80000001u,
        HKEY_LOCAL_MACHINE = 0x80000002u,
        HKEY_USERS = 0x80000003u,
        HKEY_CURRENT_CONFIG = 0x80000005u,
    };
    // Value types.
    enum : long { REG_SZ = 1, REG_EXPAND_SZ = 2, REG_BINARY = 3, REG_DWORD = 4, REG_MULTI_SZ = 7 };
    // Result codes.
    enum : long {
        ERROR_SUCCESS = 0,
        ERROR_FILE_NOT_FOUND = 2,
        ERROR_ACCESS_DENIED = 5,
        ERROR_INVALID_HANDLE = 6,
        ERROR_INVALID_DATA = 13,
        ERROR_REGISTRY_IO_FAILED = 1016,
    };

    // True when the key SectionKey under ClassKey exists and can be read.
    bool KeyExists() const;
    // Creates the key (and the keys above it) or opens it when it exists; 0 on success, else the code.
    long CreateKey();
    // Deletes the key; a key that still has sub-keys is not deleted (ERROR_ACCESS_DENIED).
    long DeleteKey();
    // Deletes the value ValueKey of the key.
    long DeleteValue();

    // The value ValueKey of the key: text for REG_SZ, REG_EXPAND_SZ (not expanded) and REG_MULTI_SZ (its
    // first string), a signed 32-bit number for REG_DWORD, bytes for every other type. Sets ValueType to the
    // type found. When the value cannot be read: Default, and ValueType is left as it was.
    QVariant Value();
    // Creates the key when needed and stores v as ValueType says: 1 or 2 text (an empty text as one blank;
    // REG_EXPAND_SZ when a "%" is followed, at least one character later, by another "%"), 4 a whole number
    // that fits 32 bits, 3 bytes. Anything else writes nothing. Failures leave their text in RegError.
    void setValue(const QVariant& v);

    // Names of the key's values (the default value as ""), or of its sub-keys; count gets their number.
    // 0, or the code when the key cannot be opened.
    long EnumerateValues(QStringList& names, long& count) const;
    long EnumerateSections(QStringList& names, long& count) const;

    // The system's text for the last failed operation.
    QString RegError() const { return mRegError; }

    long ValueType() const { return mValueType; }
    void setValueType(long t) { mValueType = t; }
    quint32 ClassKey() const { return mClassKey; }
    void setClassKey(quint32 k) { mClassKey = k; }
    QString SectionKey() const { return mSectionKey; }
    void setSectionKey(const QString& s) { mSectionKey = s; }
    QString ValueKey() const { return mValueKey; }
    void setValueKey(const QString& s) { mValueKey = s; }
    QVariant Default() const { return mDefault; }
    void setDefault(const QVariant& v) { mDefault = v; }

    // The file that holds the keys of a root key; empty for an unknown root key.
    static QString storeFile(quint32 classKey);
    // The system's text for a result code.
    static QString errorText(long code);

private:
    long fail(long code);

    quint32 mClassKey = 0;
    QString mSectionKey;
    QString mValueKey;
    long mValueType = 0;
    QVariant mDefault;
    QString mRegError;
};
