#include "service/TCatalogueReader.h"

#include <QAtomicInteger>
#include <QSqlDatabase>
#include <QSqlError>
#include <QVariant>

namespace {

// The atomic counter gives readers created on different threads different connection names.
QAtomicInteger<quint64> NextReader;

} // namespace

TCatalogueReader::TCatalogueReader(const QString &filePath)
    : FConnectionName(QStringLiteral("raponbot-reader-%1").arg(NextReader.fetchAndAddRelaxed(1)))
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FConnectionName);
    db.setDatabaseName(filePath);
    db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
    if (!db.open()) {
        FError = db.lastError().text();
        return;
    }
    QSqlQuery pragmas(db);
    // query_only backs up the read-only open; the map lets every reader
    // share the file's pages through the operating system's cache.
    for (const char *pragma : {"PRAGMA query_only=ON", "PRAGMA mmap_size=268435456", "PRAGMA cache_size=-8192"})
        pragmas.exec(QString::fromLatin1(pragma));

    FSearch = QSqlQuery(db);
    // Forward-only lets the driver step through rows without keeping earlier ones for scrolling
    // back.
    FSearch.setForwardOnly(true);
    FMember = QSqlQuery(db);
    FMember.setForwardOnly(true);
    if (!FSearch.prepare(QStringLiteral("SELECT f.head, f.preview FROM files_fts JOIN files AS f "
                                        "ON f.id = files_fts.rowid WHERE files_fts MATCH ? LIMIT ?"))
        || !FMember.prepare(QStringLiteral("SELECT title, file_name, kind, size, valid_until, preview FROM files "
                                           "WHERE owner = ? ORDER BY id LIMIT ?"))) {
        // Reports the error from whichever of the two prepares failed.
        FError = FSearch.lastError().isValid() ? FSearch.lastError().text() : FMember.lastError().text();
        return;
    }
    FOpen = true;
}

TCatalogueReader::~TCatalogueReader()
{
    // Both queries are released first, because removeDatabase expects no statement to still be
    // using the connection.
    FSearch = QSqlQuery();
    FMember = QSqlQuery();
    QSqlDatabase::database(FConnectionName, false).close();
    QSqlDatabase::removeDatabase(FConnectionName);
}

int TCatalogueReader::Search(const QString &matchExpression, int limit, const TRowVisitor &visitor)
{
    if (!FOpen)
        return -1;
    FSearch.bindValue(0, matchExpression);
    FSearch.bindValue(1, limit);
    if (!FSearch.exec()) {
        FError = FSearch.lastError().text();
        return -1;
    }
    int rows = 0;
    while (FSearch.next()) {
        const QVariant head = FSearch.value(0);
        const QVariant preview = FSearch.value(1);
        // The head view points into a temporary QByteArray that ends with this statement, so a
        // visitor that keeps the bytes must copy them.
        visitor(head.toByteArray(), preview.toString());
        ++rows;
    }
    // Ends the read so the statement can be bound and run again on the next call.
    FSearch.finish();
    return rows;
}

QList<TCatalogueRow> TCatalogueReader::MemberFiles(const QString &owner, int limit)
{
    QList<TCatalogueRow> files;
    if (!FOpen)
        return files;
    FMember.bindValue(0, owner);
    FMember.bindValue(1, limit);
    if (!FMember.exec()) {
        FError = FMember.lastError().text();
        return files;
    }
    while (FMember.next()) {
        TCatalogueRow row;
        // The member query does not select the owner, so the argument fills it.
        row.Owner = owner;
        row.Title = FMember.value(0).toString();
        row.FileName = FMember.value(1).toString();
        row.Kind = FMember.value(2).toString();
        row.Size = FMember.value(3).toString();
        row.ValidUntil = FMember.value(4).toString();
        row.PreviewPath = FMember.value(5).toString();
        files.append(row);
    }
    FMember.finish();
    return files;
}

int TCatalogueReader::FileCount()
{
    if (!FOpen)
        return 0;
    // Runs a fresh, unprepared count each call on the reader's own connection.
    QSqlQuery count(QSqlDatabase::database(FConnectionName, false));
    if (!count.exec(QStringLiteral("SELECT count(*) FROM files")) || !count.next())
        return 0;
    return count.value(0).toInt();
}
