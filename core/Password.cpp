/*
 * Hashes and checks operator passwords with libsodium's Argon2id string format. Both paths trim
 * the password and hash its UTF-8 bytes, which are wiped after use. A stored value without the
 * Argon2id prefix is compared as trimmed plain text instead. Either function can be called first,
 * since sodiumReady initialises the library on first use.
 */
#include "Password.h"

#include <sodium.h>

namespace {

bool sodiumReady()
{
    // sodium_init runs once, on the first call, through a function-local static. If it fails,
    // HashPassword returns empty and every hash check returns false.
    static const bool ready = sodium_init() >= 0;
    return ready;
}

const QString kHashPrefix = QStringLiteral("$argon2id$");

}  // namespace

QString HashPassword(const QString& password)
{
    if (!sodiumReady()) return QString();
    QByteArray plain = password.trimmed().toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // The interactive limits are libsodium's presets. out receives a NUL-terminated string, which
    // fromLatin1 copies before the buffer is wiped.
    const int rc = crypto_pwhash_str_alg(out, plain.constData(), static_cast<unsigned long long>(plain.size()),
                                         crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
                                         crypto_pwhash_ALG_ARGON2ID13);
    sodium_memzero(plain.data(), static_cast<size_t>(plain.size()));
    if (rc != 0) return QString();
    const QString hash = QString::fromLatin1(out);
    sodium_memzero(out, sizeof out);
    return hash;
}

bool IsPasswordHash(const QVariant& stored)
{
    return !stored.isNull() && stored.toString().startsWith(kHashPrefix);
}

bool PasswordMatches(const QVariant& stored, const QString& typed)
{
    if (IsPasswordHash(stored)) {
        if (!sodiumReady()) return false;
        const QByteArray hash = stored.toString().toLatin1();
        // crypto_pwhash_str_verify reads a NUL-terminated string that fits in
        // crypto_pwhash_STRBYTES. A stored text of that length or longer cannot be such a string
        // and is refused.
        if (hash.size() >= crypto_pwhash_STRBYTES) return false;
        QByteArray plain = typed.trimmed().toUtf8();
        const bool ok = crypto_pwhash_str_verify(hash.constData(), plain.constData(),
                                                 static_cast<unsigned long long>(plain.size())) == 0;
        sodium_memzero(plain.data(), static_cast<size_t>(plain.size()));
        return ok;
    }
    // For example, stored "abc " opens with typed " abc". A Null stored value becomes empty, so it
    // matches an empty or all-blank entry.
    const QString plainStored = stored.isNull() ? QString() : stored.toString();
    return plainStored.trimmed() == typed.trimmed();
}
