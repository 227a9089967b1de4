/*
 * Checks for and builds the SQLite catalogue file. EnsureBuilt first asks IsBuilt, which opens the
 * file read-only and compares the meta rows for schema and size. If they do not match, it creates
 * the folder and Build has WriteCatalogue fill a ".building" side file, which is then renamed over
 * the real path. WriteCatalogue stores each TDemoCatalogue row with its first six fields already
 * encoded in code page 949 as the head blob. It then fills the FTS5 index and the meta rows in the
 * same transaction. Every connection is named and lives inside a TConnectionScope that removes it
 * when the scope ends.
 */
#include "service/TCatalogue.h"

#include "service/ResultLineWriter.h"
#include "service/ServiceLog.h"
#include "service/TDemoCatalogue.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringEncoder>

#include <cstdio>
#include <utility>

namespace {

// Closes and forgets a named connection once every handle on it is gone.
class TConnectionScope
{
public:
    explicit TConnectionScope(QString name)
        : FName(std::move(name))
    {
    }
    // Callers declare the scope before their QSqlDatabase and QSqlQuery objects. Those objects are
    // destroyed first, so no handle is still alive when removeDatabase runs.
    ~TConnectionScope()
    {
        if (QSqlDatabase::contains(FName)) {
            // Passing false fetches the handle without opening it, so the connection is only
            // closed here.
            QSqlDatabase::database(FName, false).close();
            QSqlDatabase::removeDatabase(FName);
        }
    }
    TConnectionScope(const TConnectionScope &) = delete;
    TConnectionScope &operator=(const TConnectionScope &) = delete;

    const QString &Name() const { return FName; }

private:
    QString FName;
};

// Builds the connection name from the purpose and the owner's address in hex, so connections with
// different owners get different names.
QString UniqueName(const char *purpose, const void *owner)
{
    return QStringLiteral("raponbot-%1-%2").arg(QLatin1String(purpose)).arg(quintptr(owner), 0, 16);
}

bool Exec(QSqlDatabase &db, const QString &statement, QString &error)
{
    QSqlQuery query(db);
    if (query.exec(statement))
        return true;
    // The failing statement is put in front of the driver's text so the caller can see which step
    // failed.
    error = QStringLiteral("%1: %2").arg(statement, query.lastError().text());
    return false;
}

// Encodes the six shown fields in order and appends each one through the result-line quoting with
// a comma after it. For example, owner sky3 and title a,b start the head as sky3,"a,b",. This is
// the trailing-comma form that the search visitor receives.
QByteArray Head(QStringEncoder &encoder, const TCatalogueRow &row)
{
    QByteArray head;
    head.reserve(160);
    for (const QString *field : {&row.Owner, &row.Title, &row.FileName, &row.Kind, &row.Size, &row.ValidUntil}) {
        const QByteArray bytes = encoder.encode(*field);
        AppendResultField(head, bytes);
        head.append(',');
    }
    return head;
}

// A null QString binds as SQL NULL; the columns want the empty text.
QString Text(const QString &text)
{
    return text.isNull() ? QStringLiteral("") : text;
}

// Writes the whole catalogue into `path`, a file of its own.
bool WriteCatalogue(const QString &path, int size, int schemaVersion, QString &error)
{
    // The scope is created before db so that it outlives db and the insert query.
    const TConnectionScope scope(UniqueName("build", &path));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), scope.Name());
    db.setDatabaseName(path);
    if (!db.open()) {
        error = QStringLiteral("cannot create %1: %2").arg(path, db.lastError().text());
        return false;
    }
    // The side file is thrown away if anything goes wrong, so the build
    // needs neither a journal nor waits for the disk.
    for (const char *pragma : {"PRAGMA journal_mode=OFF", "PRAGMA synchronous=OFF",
                               "PRAGMA locking_mode=EXCLUSIVE", "PRAGMA cache_size=-65536"}) {
        if (!Exec(db, QString::fromLatin1(pragma), error))
            return false;
    }
    // All inserts and index steps run in one transaction, so nothing is committed until the final
    // commit succeeds.
    if (!db.transaction()) {
        error = db.lastError().text();
        return false;
    }
    const QStringList schema = {
        QStringLiteral("CREATE TABLE meta(key TEXT PRIMARY KEY, value TEXT NOT NULL)"),
        QStringLiteral("CREATE TABLE files(id INTEGER PRIMARY KEY, owner TEXT NOT NULL, title TEXT NOT NULL, "
                       "file_name TEXT NOT NULL, kind TEXT NOT NULL, size TEXT NOT NULL, "
                       "valid_until TEXT NOT NULL, preview TEXT NOT NULL, head BLOB NOT NULL)"),
        QStringLiteral("CREATE VIRTUAL TABLE files_fts USING fts5(title, file_name, content='files', "
                       "content_rowid='id')"),
    };
    for (const QString &statement : schema) {
        if (!Exec(db, statement, error)) {
            // The FTS5 statement is the only one here that depends on how the SQLite library was
            // compiled, so its failure gets an explanatory prefix.
            if (statement.contains(QLatin1String("fts5")))
                error.prepend(QStringLiteral("the SQLite library has no FTS5 full-text index: "));
            return false;
        }
    }

    QStringEncoder encoder("CP949");
    const TDemoCatalogue demo(size);
    QSqlQuery insert(db);
    insert.prepare(QStringLiteral("INSERT INTO files(id, owner, title, file_name, kind, size, valid_until, "
                                  "preview, head) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (int index = 0; index < size; ++index) {
        const TCatalogueRow row = demo.Row(index);
        // Ids run from 1 to size, matching TDemoCatalogue's index + 1. files_fts points at these
        // ids through content_rowid.
        insert.bindValue(0, index + 1);
        insert.bindValue(1, Text(row.Owner));
        insert.bindValue(2, Text(row.Title));
        insert.bindValue(3, Text(row.FileName));
        insert.bindValue(4, Text(row.Kind));
        insert.bindValue(5, Text(row.Size));
        insert.bindValue(6, Text(row.ValidUntil));
        insert.bindValue(7, Text(row.PreviewPath));
        // The head is bound as a QByteArray, so it is stored in the BLOB column as raw code page
        // 949 bytes.
        insert.bindValue(8, Head(encoder, row));
        if (!insert.exec()) {
            error = insert.lastError().text();
            return false;
        }
    }
    // Releases the prepared insert before the finishing statements run on the same connection.
    insert.finish();

    // The owner index is built after the bulk insert. 'rebuild' fills the external-content FTS
    // table from files, and 'optimize' merges its segments. The meta rows that IsBuilt checks are
    // written last.
    const QStringList finish = {
        QStringLiteral("CREATE INDEX files_owner ON files(owner)"),
        QStringLiteral("INSERT INTO files_fts(files_fts) VALUES('rebuild')"),
        QStringLiteral("INSERT INTO files_fts(files_fts) VALUES('optimize')"),
        QStringLiteral("INSERT INTO meta VALUES('schema', '%1'), ('size', '%2')").arg(schemaVersion).arg(size),
    };
    for (const QString &statement : finish) {
        if (!Exec(db, statement, error))
            return false;
    }
    // If the commit fails, Build deletes the side file, so the old catalogue stays in place.
    if (!db.commit()) {
        error = db.lastError().text();
        return false;
    }
    return true;
}

} // namespace

TCatalogue::TCatalogue(QString filePath)
    : FFilePath(std::move(filePath))
{
}

bool TCatalogue::IsBuilt(int size) const
{
    // A missing path is reported as not built without opening a connection.
    if (!QFileInfo(FFilePath).isFile())
        return false;
    const TConnectionScope scope(UniqueName("check", this));
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), scope.Name());
    db.setDatabaseName(FFilePath);
    // Read-only, so the check cannot create or change the file.
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!db.open())
        return false;
    QSqlQuery query(db);
    // A file without a meta table fails here and is treated as not built, which leads to a
    // rebuild.
    if (!query.exec(QStringLiteral("SELECT key, value FROM meta")))
        return false;
    QString schema;
    QString files;
    while (query.next()) {
        const QString key = query.value(0).toString();
        if (key == QLatin1String("schema"))
            schema = query.value(1).toString();
        else if (key == QLatin1String("size"))
            files = query.value(1).toString();
    }
    // Meta stores text, so both sides are compared as strings. For example, size 5000 must match
    // the value '5000'.
    return schema == QString::number(SchemaVersion) && files == QString::number(size);
}

bool TCatalogue::EnsureBuilt(int size, QString &error)
{
    if (IsBuilt(size))
        return true;
    const QFileInfo info(FFilePath);
    // mkpath also succeeds when the folder already exists.
    if (!QDir().mkpath(info.absolutePath())) {
        error = QStringLiteral("cannot create the folder %1").arg(info.absolutePath());
        return false;
    }
    return Build(size, error);
}

bool TCatalogue::Build(int size, QString &error)
{
    QElapsedTimer clock;
    clock.start();
    const QString sideFile = FFilePath + QStringLiteral(".building");
    // Removes any side file left by an interrupted build. Otherwise its existing tables would make
    // CREATE TABLE fail.
    QFile::remove(sideFile);
    if (!WriteCatalogue(sideFile, size, SchemaVersion, error)) {
        QFile::remove(sideFile);
        return false;
    }
    // rename(2) replaces the old catalogue in one step.
    if (std::rename(QFile::encodeName(sideFile).constData(), QFile::encodeName(FFilePath).constData()) != 0) {
        // On failure the side file is removed and any catalogue already at FFilePath stays
        // unchanged.
        error = QStringLiteral("cannot move %1 into place").arg(sideFile);
        QFile::remove(sideFile);
        return false;
    }
    qCInfo(lcService) << "built a catalogue of" << size << "files in" << clock.elapsed() << "ms";
    return true;
}
