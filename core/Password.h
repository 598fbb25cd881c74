#pragma once
// Operator passwords. SysUser.pwd holds an Argon2id hash of the trimmed password, so blanks typed
// around a password never matter. Older databases may still hold plain values; they keep working.
#include <QString>
#include <QVariant>

// The text to store in SysUser.pwd for a password: an Argon2id hash ("$argon2id$...") of the trimmed
// text. Empty on failure (out of memory).
QString HashPassword(const QString& password);

// True when a stored password value is one of our hashes.
bool IsPasswordHash(const QVariant& stored);

// Whether the typed password opens the stored value. A hash is verified against the trimmed typed text;
// any other value (Null, empty, a plain value) is trimmed and compared with the trimmed typed text,
// exactly and with letter case.
bool PasswordMatches(const QVariant& stored, const QString& typed);
