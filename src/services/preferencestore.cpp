/*
 * Serves typed settings from a hash in memory and writes changes through to one SQLite table.
 * Opening checks the file, prepares the table and loads its rows into m_values; a file that fails
 * on the way is renamed and opening is tried once more on the free path. Reads use the hash alone.
 * Single writes and removals change the hash first, then the table, then emit valueChanged, while
 * a batch wraps its rows in one transaction and puts the hash back if that fails. The methods
 * share the database through m_connectionName, so a closed connection leaves the settings working
 * in memory with writes returning false.
 */
#include "preferencestore.h"

#include "appsettings.h"
#include "diagnostics.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

using namespace Qt::StringLiterals;

namespace
{
// Bumped when the table layout changes; a file with a higher number was written by a newer
// program and is moved aside rather than misread.
constexpr int SchemaVersion = 1;

PreferenceStore *s_instance = nullptr;

// Compact JSON keeps the item boundaries whatever the strings contain: the items a and b become
// ["a","b"], and an empty list becomes [].
QString listToText(const QStringList &list)
{
    return QString::fromUtf8(QJsonDocument(QJsonArray::fromStringList(list)).toJson(QJsonDocument::Compact));
}

// Reverses listToText. An empty array gives an empty list, whereas text that isn't a JSON array
// gives nullopt, so the caller can tell the two apart.
std::optional<QStringList> textToList(const QString &text)
{
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8());
    if (!doc.isArray()) {
        return std::nullopt;
    }
    QStringList list;
    for (const QJsonValue &v : doc.array()) {
        // One element of another type rejects the whole list: ["a",1] gives nullopt, not a list
        // holding just a.
        if (!v.isString()) {
            return std::nullopt;
        }
        list.append(v.toString());
    }
    return list;
}
}

PreferenceStore *PreferenceStore::instance()
{
    if (!s_instance) {
        // The folder has to exist before SQLite can create a file in it.
        const QString dir = AppSettings::stateDir();
        QDir().mkpath(dir);
        s_instance = new PreferenceStore(QDir(dir).filePath(u"preferences.sqlite"_s));
    }
    return s_instance;
}

void PreferenceStore::resetInstanceForTesting()
{
    delete s_instance;
    s_instance = nullptr;
}

// The object's address goes into the connection name, so two stores alive at once don't share or
// replace each other's connection.
PreferenceStore::PreferenceStore(const QString &filePath, QObject *parent)
    : QObject(parent)
    , m_filePath(filePath)
    , m_connectionName(u"preferences-%1"_s.arg(reinterpret_cast<quintptr>(this)))
{
    open();
}

PreferenceStore::~PreferenceStore()
{
    // Without this, instance() would go on returning the deleted store instead of opening a new
    // one.
    if (s_instance == this) {
        s_instance = nullptr;
    }
    {
        // The handle lives in its own block because Qt expects no QSqlDatabase copy to be in use
        // when removeDatabase runs. The false argument stops the lookup from opening a closed
        // connection.
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        if (db.isOpen()) {
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(m_connectionName);
}

void PreferenceStore::open()
{
    if (openDatabase()) {
        return;
    }
    {
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    // The failed connection is dropped so that the second attempt can register the same name
    // afresh.
    QSqlDatabase::removeDatabase(m_connectionName);
    m_values.clear();
    // If this attempt fails too, the connection stays closed and m_values stays empty; later
    // writes then reach memory only.
    if (!openDatabase()) {
        Diagnostics::line(u"DEBUG: 偏好设置无法写入磁盘，本次运行的设置只保存在内存中"_s);
    }
}

bool PreferenceStore::openDatabase()
{
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    QSqlDatabase db = QSqlDatabase::addDatabase(u"QSQLITE"_s, m_connectionName);
    db.setDatabaseName(m_filePath);
    if (!db.open()) {
        moveAside(db.lastError().text());
        return false;
    }
    QSqlQuery q(db);
    // quick_check answers with a single row "ok" when it finds no damage; another text, or no row
    // at all, counts as damaged.
    if (!q.exec(u"PRAGMA quick_check"_s) || !q.next() || q.value(0).toString() != u"ok"_s) {
        moveAside(u"damaged"_s);
        return false;
    }
    q.finish();
    if (!q.exec(u"PRAGMA user_version"_s) || !q.next()) {
        moveAside(u"unreadable version"_s);
        return false;
    }
    // A newly created file reports version 0, passes the test below and is stamped with
    // SchemaVersion once the table exists.
    const int version = q.value(0).toInt();
    q.finish();
    if (version > SchemaVersion) {
        moveAside(u"written by a newer version"_s);
        return false;
    }
    // secure_delete: a removed value is overwritten, not left readable in a free page.
    if (!q.exec(u"PRAGMA journal_mode=WAL"_s) || !q.exec(u"PRAGMA synchronous=FULL"_s) || !q.exec(u"PRAGMA secure_delete=ON"_s)
        || !q.exec(u"CREATE TABLE IF NOT EXISTS preferences (key TEXT PRIMARY KEY NOT NULL, type INTEGER NOT NULL, value)"_s)
        || !q.exec(u"PRAGMA user_version = %1"_s.arg(SchemaVersion))) {
        moveAside(q.lastError().text());
        return false;
    }
    if (!q.exec(u"SELECT key, type, value FROM preferences"_s)) {
        moveAside(q.lastError().text());
        return false;
    }
    while (q.next()) {
        const QString key = q.value(0).toString();
        const int type = q.value(1).toInt();
        const QVariant raw = q.value(2);
        switch (static_cast<Type>(type)) {
        case Type::Text:
            m_values.insert(key, { Type::Text, raw.toString() });
            break;
        case Type::Bool:
            m_values.insert(key, { Type::Bool, raw.toLongLong() != 0 });
            break;
        case Type::Int:
            m_values.insert(key, { Type::Int, raw.toLongLong() });
            break;
        case Type::Double:
            m_values.insert(key, { Type::Double, raw.toDouble() });
            break;
        case Type::TextList:
            // A list that can't be parsed is left out of memory, so its key reads as missing while
            // its row stays in the table.
            if (const auto list = textToList(raw.toString())) {
                m_values.insert(key, { Type::TextList, *list });
            }
            break;
        // A type number outside the enum is skipped in the same way, and the remaining rows still
        // load.
        default:
            break;
        }
    }
    return true;
}

void PreferenceStore::moveAside(const QString &reason)
{
    {
        // The file is closed before it is renamed, since some platforms refuse to rename an open
        // file.
        QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
        db.close();
    }
    const QString stamp = QDateTime::currentDateTimeUtc().toString(u"yyyyMMdd-HHmmss-zzz"_s);
    const QString target = m_filePath + u".unreadable-"_s + stamp;
    QFile::rename(m_filePath, target);
    // The -wal and -shm companions keep their suffix after the new name, so they still belong to
    // the moved database and a new file at the old path doesn't meet a foreign log.
    for (const QString &suffix : { u"-wal"_s, u"-shm"_s }) {
        if (QFile::exists(m_filePath + suffix)) {
            QFile::rename(m_filePath + suffix, target + suffix);
        }
    }
    Q_UNUSED(reason)
    Diagnostics::line(u"DEBUG: 偏好设置文件无法读取，已移至 %1，使用默认设置启动"_s.arg(QFileInfo(target).fileName()));
}

// The stored type must match exactly, with no conversion: a key written by setInt and read by
// getDouble gives wrongType, even for a whole number such as 3.
template<typename T>
PrefValue<T> PreferenceStore::read(const QString &key, Type type) const
{
    const auto it = m_values.constFind(key);
    if (it == m_values.constEnd()) {
        return PrefValue<T>::missing();
    }
    if (it->type != type) {
        Diagnostics::line(u"DEBUG: 偏好设置 %1 的类型与读取的类型不符"_s.arg(key));
        return PrefValue<T>::wrongType();
    }
    return PrefValue<T>::of(it->value.value<T>());
}

PrefValue<QString> PreferenceStore::getString(const QString &key) const
{
    return read<QString>(key, Type::Text);
}

PrefValue<bool> PreferenceStore::getBool(const QString &key) const
{
    return read<bool>(key, Type::Bool);
}

PrefValue<qint64> PreferenceStore::getInt(const QString &key) const
{
    return read<qint64>(key, Type::Int);
}

PrefValue<double> PreferenceStore::getDouble(const QString &key) const
{
    return read<double>(key, Type::Double);
}

PrefValue<QStringList> PreferenceStore::getStringList(const QString &key) const
{
    return read<QStringList>(key, Type::TextList);
}

bool PreferenceStore::contains(const QString &key) const
{
    return m_values.contains(key);
}

// Memory keeps the new value even when persist fails, so false means the setting holds for this
// run but isn't on disk. The signal is emitted in both cases, also when the value is unchanged.
bool PreferenceStore::writeEntry(const QString &key, Type type, const QVariant &value)
{
    Entry entry { type, value };
    m_values.insert(key, entry);
    const bool ok = persist(key, entry);
    Q_EMIT valueChanged(key);
    return ok;
}

// Writes one row and leaves m_values alone. Called from writeEntry it commits by itself; called
// from commit it joins the transaction already open.
bool PreferenceStore::persist(const QString &key, const Entry &entry)
{
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    if (!db.isOpen()) {
        return false;
    }
    if (!m_failingKey.isEmpty() && key == m_failingKey) {
        Diagnostics::line(u"DEBUG: 偏好设置 %1 写入失败: 测试中的磁盘故障"_s.arg(key));
        return false;
    }
    QSqlQuery q(db);
    // The upsert replaces type as well as value, so a key can change its type without being
    // removed first.
    q.prepare(u"INSERT INTO preferences (key, type, value) VALUES (?, ?, ?) "
              "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value"_s);
    q.addBindValue(key);
    q.addBindValue(static_cast<int>(entry.type));
    // Lists are bound as JSON text and booleans as 1 or 0, the forms openDatabase reads back; the
    // other types are bound as they are.
    switch (entry.type) {
    case Type::TextList:
        q.addBindValue(listToText(entry.value.toStringList()));
        break;
    case Type::Bool:
        q.addBindValue(entry.value.toBool() ? 1 : 0);
        break;
    default:
        q.addBindValue(entry.value);
        break;
    }
    if (!q.exec()) {
        Diagnostics::line(u"DEBUG: 偏好设置 %1 写入失败: %2"_s.arg(key, q.lastError().text()));
        return false;
    }
    return true;
}

bool PreferenceStore::commit(const Batch &batch, Durability durability)
{
    // Holds each key's entry from before the batch, with nullopt for a key that didn't exist. Only
    // the first change of a key records it: if a stored 3 is set to 5 and then 7, the rollback
    // must return to 3, not 5.
    QHash<QString, std::optional<Entry>> before;
    for (const Batch::Change &change : batch.m_changes) {
        if (!before.contains(change.key)) {
            const auto it = m_values.constFind(change.key);
            before.insert(change.key, it == m_values.constEnd() ? std::nullopt : std::optional<Entry>(*it));
        }
        m_values.insert(change.key, Entry { change.type, change.value });
    }
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    bool ok = false;
    if (db.isOpen()) {
        QSqlQuery pragma(db);
        // SQLite can't change synchronous inside a transaction, so it is lowered before the
        // transaction begins and raised again after it has ended.
        if (durability == Durability::Relaxed) {
            pragma.exec(u"PRAGMA synchronous=NORMAL"_s);
        }
        ok = db.transaction();
        for (const Batch::Change &change : batch.m_changes) {
            // The first failed row, or a transaction that didn't start, stops the loop, and ok
            // stays false for the rollback below.
            if (!ok) {
                break;
            }
            ok = persist(change.key, Entry { change.type, change.value });
        }
        if (ok) {
            ok = db.commit();
        }
        if (!ok) {
            db.rollback();
            // What is in memory matches the file again: the batch never happened.
            for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
                if (it.value()) {
                    m_values.insert(it.key(), *it.value());
                } else {
                    m_values.remove(it.key());
                }
            }
        }
        if (durability == Durability::Relaxed) {
            pragma.exec(u"PRAGMA synchronous=FULL"_s);
        }
    }
    // Signals wait until the outcome is settled, so a slot reading the store doesn't see a
    // half-applied batch. Each key is announced once, however often the batch set it, and also
    // after a rollback.
    for (auto it = before.constBegin(); it != before.constEnd(); ++it) {
        Q_EMIT valueChanged(it.key());
    }
    return ok;
}

bool PreferenceStore::setString(const QString &key, const QString &value)
{
    return writeEntry(key, Type::Text, value);
}

bool PreferenceStore::setBool(const QString &key, bool value)
{
    return writeEntry(key, Type::Bool, value);
}

bool PreferenceStore::setInt(const QString &key, qint64 value)
{
    return writeEntry(key, Type::Int, value);
}

bool PreferenceStore::setDouble(const QString &key, double value)
{
    return writeEntry(key, Type::Double, value);
}

bool PreferenceStore::setStringList(const QString &key, const QStringList &value)
{
    return writeEntry(key, Type::TextList, value);
}

bool PreferenceStore::remove(const QString &key)
{
    m_values.remove(key);
    QSqlDatabase db = QSqlDatabase::database(m_connectionName, false);
    bool ok = false;
    if (db.isOpen()) {
        QSqlQuery q(db);
        q.prepare(u"DELETE FROM preferences WHERE key = ?"_s);
        q.addBindValue(key);
        // Deleting a key that has no row still succeeds, so true doesn't mean that the key
        // existed.
        ok = q.exec();
    }
    Q_EMIT valueChanged(key);
    return ok;
}
