// The registry store: how texts, numbers and bytes are stored and read back, keys and their enumeration,
// the store file's permissions, and a store that cannot be written.
#include "cRegistry.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>

namespace {

// Builds a handle on the local-machine root for one section and one value name, typed as text. An
// empty value name addresses the key's default value, which enumerateAndDelete lists as an empty
// name. Tests write through one handle and read through a fresh one, so values are checked as
// stored.
cRegistry Key(const QString& section, const QString& value = QString())
{
    cRegistry reg;
    reg.setClassKey(cRegistry::HKEY_LOCAL_MACHINE);
    reg.setSectionKey(section);
    reg.setValueKey(value);
    reg.setValueType(cRegistry::REG_SZ);
    return reg;
}

// Returns the file's permission bits, with setuid, setgid and sticky kept by the 07777 mask. It
// returns 0 when stat fails, so a missing path never matches 0600 or 0700.
mode_t Mode(const QString& path)
{
    struct stat st {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

// A section path with backslash separators, shared by the text, owner and unwritable tests.
const QString kSection = QStringLiteral("Software\\Morvath\\Dorvex20\\3\\DBSERVER_HOST");

}  // namespace

// Each test function runs against its own temporary store, because init and cleanup wrap every
// slot.
class TestRegistry : public QObject {
    Q_OBJECT
    QTemporaryDir* mDir = nullptr;

    // The store expected for the local-machine root: this folder and file name under the first
    // XDG_CONFIG_DIRS entry, which init points at the temporary folder.
    QString storeFile() const { return mDir->filePath(QStringLiteral("Dorvex/HKEY_LOCAL_MACHINE.ini")); }

private slots:
    void init()
    {
        // A fresh folder for each test function, so no store survives into the next test; cleanup
        // deletes it with its contents.
        mDir = new QTemporaryDir;
        QVERIFY(mDir->isValid());
        // With the temporary folder first, the store lands there and not in /etc/xdg, which
        // storeLocation shows is the fallback once the variable is unset.
        qputenv("XDG_CONFIG_DIRS", (mDir->path() + QStringLiteral(":/etc/xdg")).toLocal8Bit());
    }
    void cleanup()
    {
        delete mDir;
        mDir = nullptr;
    }

    void storeLocation()
    {
        QCOMPARE(cRegistry::storeFile(cRegistry::HKEY_LOCAL_MACHINE), storeFile());
        // A relative entry is passed over, so the absolute folder after it is chosen.
        qputenv("XDG_CONFIG_DIRS", ("relative:" + mDir->path()).toLocal8Bit());
        QCOMPARE(cRegistry::storeFile(cRegistry::HKEY_LOCAL_MACHINE), storeFile());
        qunsetenv("XDG_CONFIG_DIRS");
        QCOMPARE(cRegistry::storeFile(cRegistry::HKEY_LOCAL_MACHINE),
                 QStringLiteral("/etc/xdg/Dorvex/HKEY_LOCAL_MACHINE.ini"));
        // Root key 0 is no known root, so there is no store path at all.
        QCOMPARE(cRegistry::storeFile(0), QString());
    }

    void texts_data()
    {
        QTest::addColumn<QString>("written");
        QTest::addColumn<QString>("readBack");
        QTest::addColumn<int>("storedType");
        // An empty text is stored as one blank, so reading back gives " " and not an empty string.
        QTest::newRow("empty is one blank") << "" << " " << int(cRegistry::REG_SZ);
        QTest::newRow("one percent sign") << "100%" << "100%" << int(cRegistry::REG_SZ);
        // A name between two percent signs makes the text REG_EXPAND_SZ. Two signs side by side
        // enclose nothing and stay REG_SZ. "%%x%" counts because "x" stands between its second and
        // third sign.
        QTest::newRow("name in percent signs")
            << "%PATH_FOR_TEST%" << "%PATH_FOR_TEST%" << int(cRegistry::REG_EXPAND_SZ);
        QTest::newRow("percent signs side by side") << "a%%b" << "a%%b" << int(cRegistry::REG_SZ);
        QTest::newRow("second sign one apart") << "%x%" << "%x%" << int(cRegistry::REG_EXPAND_SZ);
        QTest::newRow("pair after the first sign") << "%%x%" << "%%x%" << int(cRegistry::REG_EXPAND_SZ);
        QTest::newRow("chinese") << "服务器主机名：测试" << "服务器主机名：测试" << int(cRegistry::REG_SZ);
        QTest::newRow("layout characters") << "  p;a}s{s=w[o]rd@#  " << "  p;a}s{s=w[o]rd@#  "
                                           << int(cRegistry::REG_SZ);
        QTest::newRow("line break") << "a\nb\r\tc" << "a\nb\r\tc" << int(cRegistry::REG_SZ);
    }
    void texts()
    {
        QFETCH(QString, written);
        QFETCH(QString, readBack);
        QFETCH(int, storedType);
        // The variable exists during the read, yet readBack equals written for the REG_EXPAND_SZ
        // rows: reading returns the text unexpanded.
        qputenv("PATH_FOR_TEST", "expanded");

        cRegistry writer = Key(kSection);
        writer.setValue(written);
        QCOMPARE(writer.RegError(), QString());

        cRegistry reader = Key(kSection);
        // Type 0 asks for whatever is stored; after the read, ValueType() holds the stored type.
        reader.setValueType(0);
        const QVariant v = reader.Value();
        QCOMPARE(v.typeId(), int(QMetaType::QString));   // REG_EXPAND_SZ too reads back as text
        QCOMPARE(v.toString(), readBack);
        QCOMPARE(int(reader.ValueType()), storedType);

        // A named value of the same key is a value of its own.
        cRegistry named = Key(kSection, QStringLiteral("@"));
        // "@" has no special meaning here: the default value written above is not returned under
        // it.
        QCOMPARE(named.Value(), QVariant());
    }

    void missingKeyOrValue()
    {
        cRegistry reg = Key(QStringLiteral("Software\\Nowhere"));
        QVERIFY(!reg.KeyExists());
        // An unlikely type shows that a failed read leaves ValueType untouched.
        reg.setValueType(99);
        QCOMPARE(reg.Value(), QVariant());
        QCOMPARE(int(reg.ValueType()), 99);
        reg.setDefault(QStringLiteral("fallback"));
        QCOMPARE(reg.Value(), QVariant(QStringLiteral("fallback")));
        QVERIFY(!QFile::exists(storeFile()));   // reading creates nothing

        // Creating the key also makes its parents, so "Software" exists afterwards.
        QCOMPARE(reg.CreateKey(), long(cRegistry::ERROR_SUCCESS));
        QVERIFY(reg.KeyExists());
        QVERIFY(Key(QStringLiteral("software\\NOWHERE")).KeyExists());   // key names ignore letter case
        QVERIFY(Key(QStringLiteral("Software")).KeyExists());
        QCOMPARE(reg.Value(), QVariant(QStringLiteral("fallback")));   // the key has no value yet
        QCOMPARE(int(reg.ValueType()), 99);
    }

    void numbersAndBytes()
    {
        cRegistry reg = Key(QStringLiteral("Software\\Types"), QStringLiteral("n"));
        reg.setValueType(cRegistry::REG_DWORD);
        // Stored as a 32-bit signed number, so it reads back as qint32 -5.
        reg.setValue(-5);
        reg.setValueType(0);
        QCOMPARE(reg.Value(), QVariant(qint32(-5)));
        QCOMPARE(int(reg.ValueType()), int(cRegistry::REG_DWORD));

        reg.setValueType(cRegistry::REG_DWORD);
        reg.setValue(QStringLiteral("not a number"));   // writes nothing
        // The refused text left the number as it was.
        QCOMPARE(reg.Value(), QVariant(qint32(-5)));

        // The bytes include a zero and a line break, so a store that cut values at either would
        // fail the comparison.
        const QByteArray bytes("\x00\x01\xff\n", 4);
        reg.setValueKey(QStringLiteral("b"));
        reg.setValueType(cRegistry::REG_BINARY);
        reg.setValue(bytes);
        QCOMPARE(reg.Value(), QVariant(bytes));
        reg.setValue(QStringLiteral("text"));   // bytes only: nothing written, the failure noted
        // The refusal puts the ERROR_INVALID_DATA text into RegError.
        QCOMPARE(reg.RegError(), cRegistry::errorText(cRegistry::ERROR_INVALID_DATA));
        QCOMPARE(reg.Value(), QVariant(bytes));

        reg.setValueType(7);   // no such write type
        reg.setValue(QStringLiteral("x"));
        QCOMPARE(reg.Value(), QVariant(bytes));
    }

    void enumerateAndDelete()
    {
        cRegistry a = Key(QStringLiteral("Software\\A"));
        a.setValue(QStringLiteral("default"));
        a.setValueKey(QStringLiteral("Second"));
        a.setValue(QStringLiteral("2"));
        Key(QStringLiteral("Software\\A\\Sub2\\Deep")).CreateKey();
        Key(QStringLiteral("Software\\A\\sub1")).CreateKey();

        QStringList names;
        long count = -1;
        // The default value comes first as an empty name, then the named values; count holds the
        // number of names.
        QCOMPARE(a.EnumerateValues(names, count), 0L);
        QCOMPARE(names, QStringList({QString(), QStringLiteral("Second")}));
        QCOMPARE(count, 2L);
        QCOMPARE(a.EnumerateSections(names, count), 0L);
        // Sections are ordered without regard to letter case, "sub1" before "Sub2". Only direct
        // children are listed, so "Deep" under Sub2 does not appear.
        QCOMPARE(names, QStringList({QStringLiteral("sub1"), QStringLiteral("Sub2")}));
        QCOMPARE(count, 2L);
        // An unknown key gives ERROR_FILE_NOT_FOUND and resets count from 2 to 0.
        QCOMPARE(Key(QStringLiteral("Software\\Missing")).EnumerateValues(names, count),
                 long(cRegistry::ERROR_FILE_NOT_FOUND));
        QCOMPARE(count, 0L);

        // DeleteValue removes the value the handle names, here "Second"; the next call finds
        // nothing.
        QCOMPARE(a.DeleteValue(), 0L);
        QCOMPARE(a.DeleteValue(), long(cRegistry::ERROR_FILE_NOT_FOUND));
        QCOMPARE(a.Value(), QVariant());
        a.setValueKey(QString());
        QCOMPARE(a.Value(), QVariant(QStringLiteral("default")));

        cRegistry sub2 = Key(QStringLiteral("Software\\A\\Sub2"));
        QCOMPARE(sub2.DeleteKey(), long(cRegistry::ERROR_ACCESS_DENIED));   // still has a sub-key
        QVERIFY(!sub2.RegError().isEmpty());
        QCOMPARE(Key(QStringLiteral("Software\\A\\Sub2\\Deep")).DeleteKey(), 0L);
        // Once its only child is gone the key can be deleted, and its parent A stays.
        QCOMPARE(sub2.DeleteKey(), 0L);
        QVERIFY(!sub2.KeyExists());
        QVERIFY(a.KeyExists());
        QCOMPARE(sub2.DeleteKey(), long(cRegistry::ERROR_FILE_NOT_FOUND));
    }

    // The store holds the database password: only its owner may read it, also after a rewrite of a file
    // that someone made readable by others.
    void ownerOnly()
    {
        Key(kSection).setValue(QStringLiteral("secret"));
        // The first write creates the folder as 0700 and the file as 0600.
        QCOMPARE(Mode(storeFile()), mode_t(0600));
        QCOMPARE(Mode(mDir->filePath(QStringLiteral("Dorvex"))), mode_t(0700));
        // The file is now 0604; the next write must bring it back to 0600.
        QVERIFY(QFile::setPermissions(storeFile(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
        Key(kSection, QStringLiteral("x")).setValue(QStringLiteral("y"));
        QCOMPARE(Mode(storeFile()), mode_t(0600));
        // The rewrite kept the earlier value of the same key.
        QCOMPARE(Key(kSection).Value(), QVariant(QStringLiteral("secret")));
        // No temporary files are left behind.
        QCOMPARE(QDir(mDir->filePath(QStringLiteral("Dorvex"))).entryList(QDir::Files),
                 QStringList({QStringLiteral("HKEY_LOCAL_MACHINE.ini")}));
    }

    // A store that cannot be written behaves like a registry without rights: nothing is stored, the
    // operations report access denied, and reads fall back to Default.
    void unwritableStore()
    {
        QFile blocker(mDir->filePath(QStringLiteral("Dorvex")));   // a file where the folder should be
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();

        cRegistry reg = Key(kSection);
        // A file named like the store folder stops the folder from being made. CreateKey then
        // answers ERROR_ACCESS_DENIED with the access-denied text.
        QCOMPARE(reg.CreateKey(), long(cRegistry::ERROR_ACCESS_DENIED));
        QCOMPARE(reg.RegError(), QStringLiteral("拒绝访问。"));
        QVERIFY(!reg.KeyExists());
        reg.setValue(QStringLiteral("host"));
        QCOMPARE(reg.RegError(), QStringLiteral("拒绝访问。"));
        // The failed write stored nothing, and with no Default set the read gives an empty
        // QVariant.
        QCOMPARE(reg.Value(), QVariant());

        // The same when the store's file cannot be read or replaced (here a folder stands in its place).
        QVERIFY(blocker.remove());
        // mkpath makes the store folder plus a folder bearing the store file's name.
        QVERIFY(QDir(mDir->path()).mkpath(QStringLiteral("Dorvex/HKEY_LOCAL_MACHINE.ini")));
        cRegistry reg2 = Key(kSection);
        QCOMPARE(reg2.CreateKey(), long(cRegistry::ERROR_ACCESS_DENIED));
        QVERIFY(!reg2.KeyExists());
        reg2.setValue(QStringLiteral("host"));
        QCOMPARE(reg2.RegError(), QStringLiteral("拒绝访问。"));
    }

    void unknownRootKey()
    {
        cRegistry reg = Key(kSection);
        // Root key 0 means no key exists, CreateKey answers ERROR_INVALID_HANDLE, and reads give
        // an empty QVariant.
        reg.setClassKey(0);
        QVERIFY(!reg.KeyExists());
        QCOMPARE(reg.CreateKey(), long(cRegistry::ERROR_INVALID_HANDLE));
        QCOMPARE(reg.Value(), QVariant());
    }
};

// The registry needs no widgets, so a GUI-less application is enough.
QTEST_GUILESS_MAIN(TestRegistry)
#include "tst_registry.moc"
