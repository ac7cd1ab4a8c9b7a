#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>

// The result of reading one key: a missing key is distinct from every value, and a key that
// holds another type is an error the caller sees (valueOr() then also falls back, but the
// store has written a diagnostic line and the caller can ask wrongType()).
template<typename T>
class PrefValue
{
public:
    enum class State {
        Missing,
        Ok,
        WrongType,
    };

    static PrefValue missing() { return PrefValue(State::Missing, T {}); }
    static PrefValue wrongType() { return PrefValue(State::WrongType, T {}); }
    static PrefValue of(T value) { return PrefValue(State::Ok, std::move(value)); }

    [[nodiscard]] State state() const { return m_state; }
    [[nodiscard]] bool has() const { return m_state == State::Ok; }
    [[nodiscard]] bool isMissing() const { return m_state == State::Missing; }
    [[nodiscard]] bool isWrongType() const { return m_state == State::WrongType; }
    [[nodiscard]] const T &value() const { return m_value; }
    [[nodiscard]] T valueOr(T fallback) const { return m_state == State::Ok ? m_value : std::move(fallback); }
    [[nodiscard]] std::optional<T> optional() const { return has() ? std::optional<T>(m_value) : std::nullopt; }

private:
    PrefValue(State state, T value)
        : m_state(state)
        , m_value(std::move(value))
    {
    }
    State m_state;
    T m_value;
};

// The key-value preference store that holds every piece of local state.
//
// It is an SQLite database in WAL mode with synchronous=FULL: each write is one committed
// transaction, so a write is durable when the call returns, and a process killed at any
// instant leaves a file that opens with every completed write (the WAL is replayed or
// discarded atomically). A flat JSON or INI file would need a write-and-rename of the whole
// store for every progress update of a download; SQLite rewrites only the changed page.
//
// Reads come from an in-memory copy, so they are immediate. Every key is an ordinary one: the
// sign-in token is not kept here but in the session store (the operating system's credential
// store).
class PreferenceStore : public QObject
{
    Q_OBJECT

public:
    enum class Type {
        Text = 0,
        Bool = 1,
        Int = 2,
        Double = 3,
        TextList = 4,
    };

    // The process-wide store in the state folder, opened on first use.
    static PreferenceStore *instance();
    // Drops the process-wide store so that a test can reopen the same folder.
    static void resetInstanceForTesting();

    // Opens (or creates) a store at filePath. A file that cannot be read (corrupt, or written
    // by a newer version of the program) is moved aside and the store starts empty.
    explicit PreferenceStore(const QString &filePath, QObject *parent = nullptr);
    ~PreferenceStore() override;

    [[nodiscard]] PrefValue<QString> getString(const QString &key) const;
    [[nodiscard]] PrefValue<bool> getBool(const QString &key) const;
    [[nodiscard]] PrefValue<qint64> getInt(const QString &key) const;
    [[nodiscard]] PrefValue<double> getDouble(const QString &key) const;
    [[nodiscard]] PrefValue<QStringList> getStringList(const QString &key) const;
    [[nodiscard]] bool contains(const QString &key) const;

    // Each write is visible to the next read at once and on disk when it returns true.
    bool setString(const QString &key, const QString &value);
    bool setBool(const QString &key, bool value);
    bool setInt(const QString &key, qint64 value);
    bool setDouble(const QString &key, double value);
    bool setStringList(const QString &key, const QStringList &value);
    bool remove(const QString &key);

    // Changes of several keys written as one transaction: after a crash, a power cut or a
    // failed write either every change of the batch is on disk or none is, and a failed batch
    // leaves the values in memory as they were too. Relaxed does not wait for the disk: a
    // crash may lose that batch (never an earlier durable one), which suits figures that are
    // rewritten every moment, not which list a record is in.
    enum class Durability {
        Durable,
        Relaxed,
    };
    class Batch
    {
    public:
        Batch &setString(const QString &key, const QString &value) { return add(key, Type::Text, value); }
        Batch &setBool(const QString &key, bool value) { return add(key, Type::Bool, value); }
        Batch &setInt(const QString &key, qint64 value) { return add(key, Type::Int, value); }
        Batch &setDouble(const QString &key, double value) { return add(key, Type::Double, value); }
        [[nodiscard]] bool isEmpty() const { return m_changes.isEmpty(); }

    private:
        friend class PreferenceStore;
        struct Change
        {
            QString key;
            Type type;
            QVariant value;
        };
        Batch &add(const QString &key, Type type, const QVariant &value)
        {
            m_changes.append({ key, type, value });
            return *this;
        }
        QList<Change> m_changes;
    };
    bool commit(const Batch &batch, Durability durability = Durability::Durable);
    // Makes every database write of this key fail (empty: none), as a disk that fails midway
    // through a batch would.
    void failWritesForTesting(const QString &key) { m_failingKey = key; }

    [[nodiscard]] QString filePath() const { return m_filePath; }

Q_SIGNALS:
    void valueChanged(const QString &key);

private:
    struct Entry
    {
        Type type;
        QVariant value;
    };

    void open();
    bool openDatabase();
    void moveAside(const QString &reason);
    bool persist(const QString &key, const Entry &entry);
    bool writeEntry(const QString &key, Type type, const QVariant &value);
    template<typename T>
    PrefValue<T> read(const QString &key, Type type) const;

    QString m_filePath;
    QString m_connectionName;
    QHash<QString, Entry> m_values;
    QString m_failingKey;
};
