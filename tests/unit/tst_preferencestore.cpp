/*
 * Exercises PreferenceStore on real SQLite files and checks where SessionStore leaves its token.
 * Typed values are written and read back, both within one store and after reopening the file, and
 * unreadable files must be moved aside for a fresh one. For the crash test the program starts
 * itself a second time with --writer, kills that process and compares what the file holds with
 * what the child had reported. The token tests search the raw bytes of the database and its side
 * files, since a deleted value can outlive its row there.
 */
#include "diagnostics.h"
#include "preferencestore.h"
#include "sessionstore.h"
#include "testenv.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace
{
// The child side of the crash test: writes a stream of values and reports each one after
// the write has returned, until it is killed.
int runWriter(const QString &path)
{
    PreferenceStore store(path);
    // The loop has no exit; the process ends when the parent kills it. In each round the counter
    // is written first and the report comes last, and the bounds checked by the parent rest on
    // that order.
    for (qint64 i = 0;; ++i) {
        store.setInt(u"counter"_s, i);
        // Fifty keys are reused in turn, so the stream mixes inserts with overwrites: round 123
        // replaces text_23.
        store.setString(u"text_%1"_s.arg(i % 50), u"value %1"_s.arg(i));
        store.setStringList(u"list"_s, { QString::number(i), u"x"_s });
        std::printf("done %lld\n", static_cast<long long>(i));
        // Output to a pipe is normally buffered in blocks. Without the flush, reports would reach
        // the parent late, and some finished writes would be lost from its count at the kill.
        std::fflush(stdout);
    }
}

// In write-ahead mode recent changes may sit in the -wal file and not yet in the main one, so a
// search of the database file alone could miss them. Side files that don't exist are skipped.
QByteArray fileBytes(const QString &path)
{
    QByteArray all;
    for (const QString &suffix : { u""_s, u"-wal"_s, u"-shm"_s }) {
        QFile f(path + suffix);
        if (f.open(QIODevice::ReadOnly)) {
            all += f.readAll();
        }
    }
    return all;
}
}

class TestPreferenceStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void typedValues()
    {
        QTemporaryDir dir;
        PreferenceStore store(dir.filePath(u"p.sqlite"_s));
        QVERIFY(store.getString(u"name"_s).isMissing());

        store.setString(u"name"_s, u"值"_s);
        store.setBool(u"flag"_s, false);
        // Too large for 32 bits, so a narrowing anywhere between the call and the file would
        // change it.
        store.setInt(u"big"_s, 9'000'000'000'000LL);
        store.setDouble(u"ratio"_s, 2.5);
        // The empty element in the middle and the unsorted order must both survive the round trip.
        store.setStringList(u"ids"_s, { u"3"_s, u""_s, u"1"_s });

        QCOMPARE(store.getString(u"name"_s).value(), u"值"_s);
        // A stored false has to be told apart from a key that was never set, which is why presence
        // is checked before the value.
        QVERIFY(store.getBool(u"flag"_s).has());
        QCOMPARE(store.getBool(u"flag"_s).value(), false);
        QCOMPARE(store.getInt(u"big"_s).value(), 9'000'000'000'000LL);
        QCOMPARE(store.getDouble(u"ratio"_s).value(), 2.5);
        QCOMPARE(store.getStringList(u"ids"_s).value(), QStringList({ u"3"_s, u""_s, u"1"_s }));

        // An empty text and an empty list are values, not missing keys.
        store.setString(u"empty"_s, QString());
        store.setStringList(u"none"_s, {});
        QVERIFY(store.getString(u"empty"_s).has());
        QVERIFY(store.getStringList(u"none"_s).has());

        // Reading a key as another type is an error the caller sees.
        Diagnostics::startCapture();
        const auto wrong = store.getBool(u"name"_s);
        QVERIFY(wrong.isWrongType());
        QVERIFY(!wrong.has());
        // No conversion takes place between number types: 2.5 is not cut down to 2 for an integer
        // read. This read and the boolean one above leave one diagnostic line each, which makes
        // the two counted next.
        QCOMPARE(store.getInt(u"ratio"_s).state(), PrefValue<qint64>::State::WrongType);
        QCOMPARE(Diagnostics::stopCapture().size(), 2);

        store.remove(u"name"_s);
        QVERIFY(store.getString(u"name"_s).isMissing());
    }

    void durableAcrossReopen()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"p.sqlite"_s);
        {
            // The inner scope destroys this store before the file is opened again, so the values
            // below must come from disk and not from memory.
            PreferenceStore store(path);
            store.setBool(u"app_theme"_s, false);
            store.setStringList(u"favorites"_s, { u"12"_s, u"7"_s });
            store.setInt(u"gone"_s, 1);
            store.remove(u"gone"_s);
            // Overwriting with another type replaces the value and its type.
            store.setString(u"daily_time_limit"_s, u"x"_s);
            store.setInt(u"daily_time_limit"_s, 90);
        }
        PreferenceStore reopened(path);
        QCOMPARE(reopened.getBool(u"app_theme"_s).value(), false);
        QCOMPARE(reopened.getStringList(u"favorites"_s).value(), QStringList({ u"12"_s, u"7"_s }));
        QVERIFY(reopened.getInt(u"gone"_s).isMissing());
        QCOMPARE(reopened.getInt(u"daily_time_limit"_s).value(), 90);
    }

    void unreadableFileIsMovedAside_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("newerVersion");
        QTest::addRow("garbage") << QByteArray("this is not a database at all, just text\n").repeated(200) << false;
        // The explicit length keeps the closing zero byte, which belongs to SQLite's 16-byte
        // signature. The file therefore starts like a database and ends right there.
        QTest::addRow("truncated header") << QByteArray("SQLite format 3\0", 16) << false;
        // Carries no content because the test builds a genuine database for this row and then
        // raises its version number.
        QTest::addRow("written by a newer version") << QByteArray() << true;
    }

    void unreadableFileIsMovedAside()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, newerVersion);
        QTemporaryDir dir;
        const QString path = dir.filePath(u"p.sqlite"_s);
        if (newerVersion) {
            {
                PreferenceStore store(path);
                store.setBool(u"app_theme"_s, false);
            }
            {
                // The handle lives in its own block because a connection must have no users left
                // when removeDatabase is called.
                QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, u"raw"_s);
                db.setDatabaseName(path);
                QVERIFY(db.open());
                QSqlQuery(db).exec(u"PRAGMA user_version = 99"_s);
                db.close();
            }
            QSqlDatabase::removeDatabase(u"raw"_s);
        } else {
            // Leaving this block closes the file and flushes the content before the store opens
            // it.
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }

        Diagnostics::startCapture();
        PreferenceStore store(path);
        const QStringList lines = Diagnostics::stopCapture();
        QCOMPARE(lines.size(), 1);
        QVERIFY(lines.first().contains(u"已移至"_s));
        // For the newer-version row this key was really stored as false; finding it missing shows
        // that the store began with a fresh file.
        QVERIFY(store.getBool(u"app_theme"_s).isMissing());
        // The store works on the fresh file and the old one is kept for inspection.
        QVERIFY(store.setInt(u"after"_s, 1));
        QCOMPARE(QDir(dir.path()).entryList({ u"p.sqlite.unreadable-*"_s }).filter(u"-wal"_s).size()
                    + QDir(dir.path()).entryList({ u"p.sqlite.unreadable-*"_s }).size()
                > 0,
            true);
    }

    void killedWriterLeavesEveryCompletedWrite()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(u"p.sqlite"_s);
        QProcess child;
        child.start(QCoreApplication::applicationFilePath(), { u"--writer"_s, path });
        QVERIFY(child.waitForStarted());

        qint64 lastDone = -1;
        QByteArray pending;
        // Past round 300 each of the fifty text keys has been overwritten several times, so the
        // kill hits a file in steady use.
        while (lastDone < 300) {
            QVERIFY(child.waitForReadyRead(10000));
            pending += child.readAllStandardOutput();
            qsizetype nl;
            // A read can end in the middle of a line, for example "done 12" and then "3\n". Only
            // text up to a newline is parsed; the remainder waits in pending for the next read.
            while ((nl = pending.indexOf('\n')) >= 0) {
                const QByteArray line = pending.left(nl);
                pending.remove(0, nl + 1);
                if (line.startsWith("done ")) {
                    lastDone = line.mid(5).toLongLong();
                }
            }
        }
        // Ends the child without running destructors, so the store gets no chance to close its
        // file properly.
        child.kill();
        child.waitForFinished();
        // Lines that arrived after the kill are completed writes too.
        for (const QByteArray &line : child.readAllStandardOutput().split('\n')) {
            if (line.startsWith("done ")) {
                lastDone = line.mid(5).toLongLong();
            }
        }

        PreferenceStore store(path);
        const qint64 counter = store.getInt(u"counter"_s).value();
        QVERIFY2(counter >= lastDone, qPrintable(u"counter %1, last reported %2"_s.arg(counter).arg(lastDone)));
        // After its last report the child can have begun at most one more round. If the last
        // report was 412, the counter is 412 or 413.
        QVERIFY(counter <= lastDone + 1);
        QCOMPARE(store.getString(u"text_%1"_s.arg(lastDone % 50)).value().isEmpty(), false);
        const QStringList list = store.getStringList(u"list"_s).value();
        // Both elements must be there, as the list is replaced as a whole or not at all.
        QCOMPARE(list.size(), 2);
        QVERIFY(list.first().toLongLong() >= lastDone);
    }

    void tokenNeverInTheFile()
    {
        TestEnv env;
        const QString token = u"tok-7f3a9c1e5b2d4e6f8a0b1c2d3e4f5a6b"_s;
        Diagnostics::startCapture();
        PreferenceStore *store = PreferenceStore::instance();
        store->setString(u"user_data"_s, u"{}"_s);
        SessionStore *session = SessionStore::instance();
        session->setToken(token);
        QCOMPARE(session->token(), std::optional<QString>(token));
        // Writes to the credential store finish in the background, so reopening without this wait
        // could come too early to find the token.
        QVERIFY(session->waitForCredentialWrites());
        const QString path = store->filePath();
        QVERIFY(!fileBytes(path).contains(token.toUtf8()));
        for (const QString &line : Diagnostics::stopCapture()) {
            QVERIFY(!line.contains(token));
        }

        // The next run finds the token again when the operating system keeps it.
        const bool kept = session->credentialStoreAvailable();
        TestEnv::reopenStore();
        QCOMPARE(TestEnv::loadedToken(), kept ? std::optional<QString>(token) : std::nullopt);
        SessionStore::instance()->clearToken();
        QVERIFY(SessionStore::instance()->waitForCredentialWrites());
        TestEnv::reopenStore();
        QVERIFY(!TestEnv::loadedToken());
        QVERIFY(!fileBytes(path).contains(token.toUtf8()));
    }

    // A preference file of an earlier version holds the token as a plain key: the first start
    // takes it out of the file for good (no trace left in freed pages) and keeps the sign-in,
    // in the credential store from then on.
    void tokenOfAnEarlierVersionLeavesTheFile()
    {
        TestEnv env;
        const QString token = u"tok-of-an-earlier-version-5b2d4e6f8a0b"_s;
        // Plants the token directly through the preference store to recreate the old layout,
        // bypassing SessionStore.
        PreferenceStore::instance()->setString(SessionStore::TokenKey, token);
        PreferenceStore::instance()->setString(u"user_data"_s, u"{}"_s);
        const QString path = PreferenceStore::instance()->filePath();
        TestEnv::reopenStore();
        // Proves that the search can find the token while it is stored; without this, the negative
        // checks further down would mean little.
        QVERIFY(fileBytes(path).contains(token.toUtf8()));

        // Loading the token is what triggers the move: the file still held it just before, and the
        // key is gone right after. The account beside it must stay.
        QCOMPARE(TestEnv::loadedToken(), std::optional<QString>(token));
        QVERIFY(!PreferenceStore::instance()->contains(SessionStore::TokenKey));
        QVERIFY(PreferenceStore::instance()->contains(u"user_data"_s));
        const bool kept = SessionStore::instance()->credentialStoreAvailable();
        QVERIFY(SessionStore::instance()->waitForCredentialWrites());
        TestEnv::reopenStore();
        QVERIFY(!fileBytes(path).contains(token.toUtf8()));
        QCOMPARE(TestEnv::loadedToken(), kept ? std::optional<QString>(token) : std::nullopt);
        // Searched again because loading the token a second time must not write it back into the
        // file.
        QVERIFY(!fileBytes(path).contains(token.toUtf8()));
    }
};

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    // Handled before the test library sees the arguments, since it would not know --writer. The
    // application object already exists here, as Qt's database drivers are loaded as plugins and
    // need it.
    if (argc == 3 && qstrcmp(argv[1], "--writer") == 0) {
        return runWriter(QString::fromLocal8Bit(argv[2]));
    }
    TestPreferenceStore test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_preferencestore.moc"
