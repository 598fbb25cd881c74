/*
 * Keeps a registry in files. Each root key is one UTF-8 text file under the first absolute XDG
 * config folder; it is read whole into a Store of keys and their values and written whole again.
 * Reads load the file without a lock, while every change goes through modifyStore. modifyStore
 * locks the store's folder, loads the file and applies a lambda, then saves through a temporary
 * file and a rename, but only when the lambda reports a change. Key paths are separated by
 * backslashes and compared without regard to case, with the root as the empty path; fail turns a
 * non-success code into the text kept in mRegError.
 */
#include "cRegistry.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QVector>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

// File layout (UTF-8): one section per key, named by its path below the root; one line per value,
// "name=type:data", the default value named "@". Names and text data are percent-encoded where they hold
// control characters, "%", blanks at their ends or characters that would break the layout.
//
//   [Software\Morvath\Dorvex20\3\DBSERVER_HOST]
//   @=sz:dbserver
//
// Types: sz, expand_sz, multi_sz (text), dword (8 hex digits), hex (REG_BINARY bytes), hex(N) (bytes of
// any other type N).

namespace {

// One value as parsed from a line. An empty name is the default value, which is written as "@".
struct RegValue {
    QString name;
    long type = cRegistry::REG_SZ;
    QVariant data;   // QString for the text types, quint32 for REG_DWORD, QByteArray otherwise
};

// A key's normalised path (empty for the root) and its values in file order.
struct RegKey {
    QString path;
    QVector<RegValue> values;
};

// Drops empty parts, so leading, trailing and doubled backslashes disappear: "\A\\B\" becomes
// "A\B".
QString normalPath(const QString& path)
{
    return path.split(QLatin1Char('\\'), Qt::SkipEmptyParts).join(QLatin1Char('\\'));
}

// Paths and value names match without regard to case.
bool samePath(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// True when path lies below parent (parent "" is the root).
bool isBelow(const QString& path, const QString& parent)
{
    // Every non-empty path lies below the root.
    if (parent.isEmpty()) return !path.isEmpty();
    // The character just after the parent's length must be a backslash, so "Soft\X" (or "SOFT\X")
    // is below "Soft" but "Software" is not.
    return path.size() > parent.size() && path.at(parent.size()) == QLatin1Char('\\') &&
           samePath(path.left(parent.size()), parent);
}

// All keys of one root, in file order; lookups are linear and ignore case. A key can exist without
// its own entry, implied by a key below it.
struct Store {
    QVector<RegKey> keys;

    int indexOf(const QString& path) const
    {
        for (int i = 0; i < keys.size(); ++i)
            if (samePath(keys[i].path, path)) return i;
        return -1;
    }
    bool exists(const QString& path) const
    {
        // The root always exists, and a key with no section of its own exists when some key lies
        // below it.
        if (path.isEmpty() || indexOf(path) >= 0) return true;
        for (const RegKey& k : keys)
            if (isBelow(k.path, path)) return true;
        return false;
    }
    bool hasSubKeys(const QString& path) const
    {
        for (const RegKey& k : keys)
            if (isBelow(k.path, path)) return true;
        return false;
    }
    // Creates the key and every key above it; returns the key.
    RegKey& create(const QString& path)
    {
        const QStringList parts = path.split(QLatin1Char('\\'), Qt::SkipEmptyParts);
        QString p;
        // The root entry is added only for an empty path; for a non-empty path, idx ends on the
        // last part.
        int idx = indexOf(QString());
        // prepend keeps the root section first in the file.
        if (parts.isEmpty() && idx < 0) { keys.prepend(RegKey()); idx = 0; }
        for (const QString& part : parts) {
            p = p.isEmpty() ? part : p + QLatin1Char('\\') + part;
            idx = indexOf(p);
            // Missing keys above are appended in order: "A\B\C" on an empty store adds "A", "A\B"
            // and "A\B\C".
            if (idx < 0) {
                keys.append(RegKey{p, {}});
                idx = keys.size() - 1;
            }
        }
        return keys[idx];
    }
    // Value names compare like paths, ignoring case; the empty name finds the default value.
    static int valueIndex(const RegKey& k, const QString& name)
    {
        for (int i = 0; i < k.values.size(); ++i)
            if (samePath(k.values[i].name, name)) return i;
        return -1;
    }
};

// Percent-encodes the UTF-8 bytes that would break a line: control bytes, DEL, "%", a blank as the
// first or last byte, and the ASCII characters listed in extra. Bytes from 0x80 up (parts of
// multi-byte characters) pass unchanged and never reach strchr. Example: "a=b " with kNameExtra
// becomes "a%3Db%20".
QByteArray encode(const QString& text, const char* extra)
{
    const QByteArray utf8 = text.toUtf8();
    QByteArray out;
    out.reserve(utf8.size());
    for (int i = 0; i < utf8.size(); ++i) {
        const uchar c = uchar(utf8[i]);
        const bool edgeBlank = c == ' ' && (i == 0 || i == utf8.size() - 1);
        if (c < 0x20 || c == 0x7f || c == '%' || edgeBlank || (c < 0x80 && std::strchr(extra, char(c)))) {
            out += '%';
            out += QByteArray::number(c, 16).rightJustified(2, '0').toUpper();
        } else {
            out += char(c);
        }
    }
    return out;
}

// Percent-decodes first, then reads the bytes as UTF-8.
QString decode(const QByteArray& text) { return QString::fromUtf8(QByteArray::fromPercentEncoding(text)); }

// Value names would otherwise end early at "=", read as the default at "@", or look like a section
// header or comment at "[", "]", ";" and "#".
const char* const kNameExtra = "=@[];#";
// Key paths only need their brackets encoded to stay inside "[...]".
const char* const kKeyExtra = "[]";

// Any other type keeps its number in the token, so type 11 gives "hex(11)", which parseValueLine
// reads back.
QByteArray typeToken(long type)
{
    switch (type) {
    case cRegistry::REG_SZ: return "sz";
    case cRegistry::REG_EXPAND_SZ: return "expand_sz";
    case cRegistry::REG_MULTI_SZ: return "multi_sz";
    case cRegistry::REG_DWORD: return "dword";
    case cRegistry::REG_BINARY: return "hex";
    default: return "hex(" + QByteArray::number(qlonglong(type)) + ")";
    }
}

// Splits at the first "=" and at the first ":" after it; a line with no name, no "=" or no ":" is
// rejected. The data keeps everything after that colon, so text may hold further colons. Encoded
// names never hold "=".
bool parseValueLine(const QByteArray& line, RegValue& v)
{
    const int eq = line.indexOf('=');
    const int colon = eq < 0 ? -1 : line.indexOf(':', eq + 1);
    if (eq <= 0 || colon < 0) return false;
    const QByteArray name = line.left(eq);
    const QByteArray type = line.mid(eq + 1, colon - eq - 1).trimmed();
    const QByteArray data = line.mid(colon + 1);
    // Only the bare "@" is the default value; a value really named "@" is written as "%40" and
    // decodes back to "@".
    v.name = name == "@" ? QString() : decode(name);
    if (type == "sz" || type == "expand_sz" || type == "multi_sz") {
        v.type = type == "sz" ? cRegistry::REG_SZ
                 : type == "expand_sz" ? cRegistry::REG_EXPAND_SZ : cRegistry::REG_MULTI_SZ;
        v.data = decode(data);
    } else if (type == "dword") {
        bool ok = false;
        // dword data is hex with its blanks trimmed; anything toUInt cannot read drops the line.
        const uint n = data.trimmed().toUInt(&ok, 16);
        if (!ok) return false;
        v.type = cRegistry::REG_DWORD;
        v.data = quint32(n);
    } else if (type == "hex" || (type.startsWith("hex(") && type.endsWith(')'))) {
        bool ok = true;
        // For "hex(N)", the number between the brackets becomes the type; if it is not a number,
        // the line is dropped.
        v.type = type == "hex" ? long(cRegistry::REG_BINARY) : type.mid(4, type.size() - 5).toLong(&ok);
        if (!ok) return false;
        v.data = QByteArray::fromHex(data.trimmed());
    } else {
        return false;
    }
    return true;
}

QByteArray serialise(const Store& s, const QString& rootName)
{
    // A comment line heads the file; loadStore skips lines that start with ";".
    QByteArray out = "; Dorvex registry store: " + rootName.toUtf8() +
                     ". Written by the program; keep this file readable by its owner only.\n";
    for (const RegKey& k : s.keys) {
        out += '[' + encode(k.path, kKeyExtra) + "]\n";
        for (const RegValue& v : k.values) {
            out += v.name.isEmpty() ? QByteArray("@") : encode(v.name, kNameExtra);
            out += '=' + typeToken(v.type) + ':';
            // Text types are encoded with no extra characters. A dword is written as eight
            // zero-padded hex digits (255 gives 000000ff), and any other type as plain hex bytes.
            if (v.type == cRegistry::REG_SZ || v.type == cRegistry::REG_EXPAND_SZ ||
                v.type == cRegistry::REG_MULTI_SZ)
                out += encode(v.data.toString(), "");
            else if (v.type == cRegistry::REG_DWORD)
                out += QByteArray::number(v.data.toUInt(), 16).rightJustified(8, '0');
            else
                out += v.data.toByteArray().toHex();
            out += '\n';
        }
    }
    return out;
}

// An unknown class key gives an empty name, which storeFile turns into no file.
QString rootName(quint32 classKey)
{
    switch (classKey) {
    case cRegistry::HKEY_CLASSES_ROOT: return QStringLiteral("HKEY_CLASSES_ROOT");
    case cRegistry::HKEY_CURRENT_USER: return QStringLiteral("HKEY_CURRENT_USER");
    case cRegistry::HKEY_LOCAL_MACHINE: return QStringLiteral("HKEY_LOCAL_MACHINE");
    case cRegistry::HKEY_USERS: return QStringLiteral("HKEY_USERS");
    case cRegistry::HKEY_CURRENT_CONFIG: return QStringLiteral("HKEY_CURRENT_CONFIG");
    default: return QString();
    }
}

// Permission and path errors map to access denied; anything else maps to an I/O failure.
long codeForErrno(int e)
{
    switch (e) {
    case EACCES: case EPERM: case EROFS: case ENOTDIR: case EISDIR: case ENOENT: case ELOOP:
        return cRegistry::ERROR_ACCESS_DENIED;
    default:
        return cRegistry::ERROR_REGISTRY_IO_FAILED;
    }
}

// Reads the store of a root key. A missing file is an empty store; a file that cannot be read gives
// ERROR_ACCESS_DENIED.
long loadStore(quint32 classKey, Store& s)
{
    s.keys.clear();
    const QString path = cRegistry::storeFile(classKey);
    if (path.isEmpty()) return cRegistry::ERROR_INVALID_HANDLE;
    QFile f(path);
    // A failed open counts as an empty store only when the file is absent.
    if (!f.open(QIODevice::ReadOnly)) {
        if (!f.exists()) return cRegistry::ERROR_SUCCESS;
        return cRegistry::ERROR_ACCESS_DENIED;
    }
    // Value lines before the first section header have no key and are skipped.
    int current = -1;   // index of the section being read
    while (!f.atEnd()) {
        QByteArray line = f.readLine();
        while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
        if (line.isEmpty() || line.startsWith(';') || line.startsWith('#')) continue;
        // A header creates its key and any keys above it; a repeated header goes back to the key
        // already there.
        if (line.startsWith('[') && line.endsWith(']')) {
            s.create(normalPath(decode(line.mid(1, line.size() - 2))));
            current = s.indexOf(normalPath(decode(line.mid(1, line.size() - 2))));
            continue;
        }
        RegValue v;
        // A line that fails to parse is skipped; when one section names a value twice, the later
        // value is kept.
        if (current >= 0 && parseValueLine(line, v)) {
            RegKey& key = s.keys[current];
            const int i = Store::valueIndex(key, v.name);
            if (i >= 0) key.values[i] = v; else key.values.append(v);
        }
    }
    return cRegistry::ERROR_SUCCESS;
}

// Replaces the store file at once (temporary file and rename), owner-only.
long saveStore(quint32 classKey, const Store& s)
{
    const QString path = cRegistry::storeFile(classKey);
    // The temporary file sits beside the target in the same folder, so the rename replaces the
    // store in one step.
    QByteArray tmpl = QFile::encodeName(path) + ".XXXXXX";
    const int fd = ::mkstemp(tmpl.data());   // created with mode 0600
    if (fd < 0) return codeForErrno(errno);
    const QByteArray data = serialise(s, rootName(classKey));
    qsizetype done = 0;
    while (done < data.size()) {
        // write may take only part of the data, so the loop resumes at done, and EINTR retries.
        const ssize_t n = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (n < 0) {
            if (errno == EINTR) continue;
            const long code = codeForErrno(errno);
            ::close(fd);
            ::unlink(tmpl.constData());
            return code;
        }
        done += n;
    }
    // fchmod sets owner-only read and write, and fsync puts the data on disk before the rename
    // makes it the store. On any failure the temporary file is removed and the old store stays.
    if (::fchmod(fd, S_IRUSR | S_IWUSR) != 0 || ::fsync(fd) != 0 || ::close(fd) != 0 ||
        ::rename(tmpl.constData(), QFile::encodeName(path).constData()) != 0) {
        const long code = codeForErrno(errno);
        ::unlink(tmpl.constData());
        return code;
    }
    return cRegistry::ERROR_SUCCESS;
}

// Runs change on the store under an exclusive lock of its folder and writes the result when change
// succeeds and reports that it changed something.
template <typename F>
long modifyStore(quint32 classKey, F change)
{
    const QString file = cRegistry::storeFile(classKey);
    if (file.isEmpty()) return cRegistry::ERROR_INVALID_HANDLE;
    // dir is the store's own folder and base is its parent. base may be created with all its
    // parents; dir is created owner-only, and one that already exists is used as it is.
    const QString dir = QFileInfo(file).absolutePath();
    const QString base = QFileInfo(dir).absolutePath();
    if (!QDir(base).exists() && !QDir().mkpath(base)) return cRegistry::ERROR_ACCESS_DENIED;
    if (::mkdir(QFile::encodeName(dir).constData(), S_IRWXU) != 0 && errno != EEXIST)
        return codeForErrno(errno);
    // The lock is taken on the folder, not the file, because saveStore replaces the file by
    // rename, and a lock on the old file would not cover the new one.
    const int dirFd = ::open(QFile::encodeName(dir).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0) return codeForErrno(errno);
    ::flock(dirFd, LOCK_EX);
    Store s;
    long code = loadStore(classKey, s);
    bool changed = false;
    // change runs only on a store that loaded, and sets changed when the store must be written.
    if (code == cRegistry::ERROR_SUCCESS) code = change(s, changed);
    if (code == cRegistry::ERROR_SUCCESS && changed) code = saveStore(classKey, s);
    ::flock(dirFd, LOCK_UN);
    ::close(dirFd);
    return code;
}

bool isTextType(long t)
{
    return t == cRegistry::REG_SZ || t == cRegistry::REG_EXPAND_SZ || t == cRegistry::REG_MULTI_SZ;
}

}  // namespace

QString cRegistry::storeFile(quint32 classKey)
{
    const QString root = rootName(classKey);
    if (root.isEmpty()) return QString();
    // The first folder of the list; relative entries are ignored, as the XDG rules say.
    QString dir = QStringLiteral("/etc/xdg");
    // XDG_CONFIG_DIRS is split at colons, and the first absolute entry wins; /etc/xdg stays when
    // there is none. ":rel:/opt/conf" gives /opt/conf/Dorvex/HKEY_CURRENT_USER.ini for the
    // current-user root.
    for (const QString& entry : qEnvironmentVariable("XDG_CONFIG_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        if (QDir::isAbsolutePath(entry)) {
            dir = entry;
            break;
        }
    }
    return dir + QStringLiteral("/Dorvex/") + root + QStringLiteral(".ini");
}

QString cRegistry::errorText(long code)
{
    switch (code) {
    case ERROR_SUCCESS: return QStringLiteral("操作成功完成。");
    case ERROR_FILE_NOT_FOUND: return QStringLiteral("系统找不到指定的文件。");
    case ERROR_ACCESS_DENIED: return QStringLiteral("拒绝访问。");
    case ERROR_INVALID_HANDLE: return QStringLiteral("句柄无效。");
    case ERROR_INVALID_DATA: return QStringLiteral("数据无效。");
    case ERROR_REGISTRY_IO_FAILED:
        return QStringLiteral("注册表启动的 I/O 操作发生不可恢复的错误。注册表无法读入、写出或清除包含注册表映像的文件。");
    default: return QStringLiteral("未知错误 %1。").arg(code);
    }
}

long cRegistry::fail(long code)
{
    // Keeps the previous mRegError when the code is success.
    if (code != ERROR_SUCCESS) mRegError = errorText(code);
    return code;
}

bool cRegistry::KeyExists() const
{
    Store s;
    // Reads without the lock; a file that cannot be read counts as no key.
    return loadStore(mClassKey, s) == ERROR_SUCCESS && s.exists(normalPath(mSectionKey));
}

long cRegistry::CreateKey()
{
    const QString path = normalPath(mSectionKey);
    return fail(modifyStore(mClassKey, [&](Store& s, bool& changed) {
        // An existing key leaves the file untouched; otherwise the key and all keys above it are
        // made.
        if (s.indexOf(path) < 0) {
            s.create(path);
            changed = true;
        }
        return long(ERROR_SUCCESS);
    }));
}

long cRegistry::DeleteKey()
{
    const QString path = normalPath(mSectionKey);
    return fail(modifyStore(mClassKey, [&](Store& s, bool& changed) {
        if (!s.exists(path)) return long(ERROR_FILE_NOT_FOUND);
        // The root and any key with keys below it are refused as access denied.
        if (path.isEmpty() || s.hasSubKeys(path)) return long(ERROR_ACCESS_DENIED);
        // A key implied only by keys below it has already failed the subkey test, so indexOf
        // always finds an entry here.
        s.keys.remove(s.indexOf(path));
        changed = true;
        return long(ERROR_SUCCESS);
    }));
}

long cRegistry::DeleteValue()
{
    const QString path = normalPath(mSectionKey);
    return fail(modifyStore(mClassKey, [&](Store& s, bool& changed) {
        const int k = s.indexOf(path);
        // A missing key and a missing value both give file not found.
        const int v = k < 0 ? -1 : Store::valueIndex(s.keys[k], mValueKey);
        if (v < 0) return long(ERROR_FILE_NOT_FOUND);
        s.keys[k].values.remove(v);
        changed = true;
        return long(ERROR_SUCCESS);
    }));
}

QVariant cRegistry::Value()
{
    Store s;
    // mDefault comes back when the file cannot be read or the key or value is missing; mValueType
    // is then left as it was.
    if (loadStore(mClassKey, s) != ERROR_SUCCESS) return mDefault;
    const int k = s.indexOf(normalPath(mSectionKey));
    const int i = k < 0 ? -1 : Store::valueIndex(s.keys[k], mValueKey);
    if (i < 0) return mDefault;
    const RegValue& v = s.keys[k].values[i];
    mValueType = v.type;
    if (isTextType(v.type)) {
        const QString t = v.data.toString();
        // Text stops at the first NUL character, so a multi_sz value read here gives only its
        // first string.
        const int nul = t.indexOf(QChar(0));
        return nul < 0 ? t : t.left(nul);
    }
    // A dword comes back signed: ffffffff reads as -1.
    if (v.type == REG_DWORD) return qint32(v.data.toUInt());
    return v.data.toByteArray();
}

void cRegistry::setValue(const QVariant& value)
{
    const QString path = normalPath(mSectionKey);
    fail(modifyStore(mClassKey, [&](Store& s, bool& changed) {
        RegKey& key = s.create(path);
        changed = true;
        RegValue v;
        v.name = mValueKey;
        // mValueType chooses how the value is stored; the value's own type is then checked against
        // it.
        switch (mValueType) {
        case REG_SZ:
        case REG_EXPAND_SZ: {
            QString text = value.toString();
            // An empty text is stored as a single blank, which encode writes as %20 so it survives
            // a read.
            if (text.isEmpty()) text = QStringLiteral(" ");
            const int first = text.indexOf(QLatin1Char('%'));
            // A text holding two "%" signs at least two characters apart is stored as expand_sz,
            // and any other text as sz, whichever of the two mValueType named. "%PATH%" becomes
            // expand_sz, while "50%" and "%%" stay sz.
            v.type = first >= 0 && text.indexOf(QLatin1Char('%'), first + 2) >= 0 ? REG_EXPAND_SZ : REG_SZ;
            v.data = text;
            break;
        }
        case REG_DWORD: {
            bool ok = false;
            const qlonglong n = value.toLongLong(&ok);
            // Only whole-number variant types are taken; a double or a numeric string is refused
            // even if toLongLong can read it.
            const bool whole = value.typeId() == QMetaType::Int || value.typeId() == QMetaType::Short ||
                               value.typeId() == QMetaType::UShort || value.typeId() == QMetaType::UInt ||
                               value.typeId() == QMetaType::Long || value.typeId() == QMetaType::LongLong ||
                               value.typeId() == QMetaType::SChar || value.typeId() == QMetaType::UChar;
            // The range covers both signed and unsigned 32-bit values, so -1 and 4294967295 both
            // store as ffffffff.
            if (!ok || !whole || n < std::numeric_limits<qint32>::min() ||
                n > std::numeric_limits<quint32>::max())
                return long(ERROR_SUCCESS);   // not a 16- or 32-bit number: nothing is written
            v.type = REG_DWORD;
            v.data = quint32(n);
            break;
        }
        case REG_BINARY:
            // Binary data must arrive as a QByteArray. Other variant types here, and any
            // mValueType besides sz, expand_sz, dword and binary, give invalid data, and nothing
            // is saved.
            if (value.typeId() != QMetaType::QByteArray) return long(ERROR_INVALID_DATA);
            v.type = REG_BINARY;
            v.data = value.toByteArray();
            break;
        default:
            return long(ERROR_INVALID_DATA);
        }
        const int i = Store::valueIndex(key, v.name);
        // An existing value with the same name in any case is replaced in place, and the new
        // name's spelling is the one kept.
        if (i >= 0) key.values[i] = v; else key.values.append(v);
        return long(ERROR_SUCCESS);
    }));
}

long cRegistry::EnumerateValues(QStringList& names, long& count) const
{
    names.clear();
    count = 0;
    Store s;
    const long code = loadStore(mClassKey, s);
    if (code != ERROR_SUCCESS) return code;
    const QString path = normalPath(mSectionKey);
    // A key implied only by keys below it exists but has no values, which gives an empty list with
    // success.
    if (!s.exists(path)) return ERROR_FILE_NOT_FOUND;
    const int k = s.indexOf(path);
    if (k >= 0)
        for (const RegValue& v : s.keys[k].values) names << v.name;
    count = names.size();
    return ERROR_SUCCESS;
}

long cRegistry::EnumerateSections(QStringList& names, long& count) const
{
    names.clear();
    count = 0;
    Store s;
    const long code = loadStore(mClassKey, s);
    if (code != ERROR_SUCCESS) return code;
    const QString path = normalPath(mSectionKey);
    if (!s.exists(path)) return ERROR_FILE_NOT_FOUND;
    // skip drops the parent path and its backslash, and the first remaining part is the child
    // name: below "A", the key "A\B\C" gives "B".
    const int skip = path.isEmpty() ? 0 : path.size() + 1;
    for (const RegKey& k : s.keys) {
        if (!isBelow(k.path, path)) continue;
        const QString child = k.path.mid(skip).section(QLatin1Char('\\'), 0, 0);
        bool seen = false;
        // A child reached through several deeper keys is listed once, compared without case,
        // keeping the first spelling met.
        for (const QString& n : names) seen = seen || samePath(n, child);
        if (!seen) names << child;
    }
    names.sort(Qt::CaseInsensitive);
    count = names.size();
    return ERROR_SUCCESS;
}
