#pragma once

#include "service/TCatalogueRow.h"

#include <QByteArrayView>
#include <QList>
#include <QSqlQuery>
#include <QString>
#include <QStringView>

#include <functional>

// A read-only connection to the catalogue, for the thread that creates it:
// searches and member listings cannot change the file. Each thread that
// reads makes its own reader (SQLite connections are not shared).
class TCatalogueReader
{
public:
    // Called once per found file: the file's first six result-line fields,
    // already in wire form with the trailing comma, and its preview path.
    using TRowVisitor = std::function<void(QByteArrayView head, QStringView previewPath)>;

    explicit TCatalogueReader(const QString &filePath);
    ~TCatalogueReader();
    TCatalogueReader(const TCatalogueReader &) = delete;
    TCatalogueReader &operator=(const TCatalogueReader &) = delete;

    bool IsOpen() const { return FOpen; }
    const QString &ErrorText() const { return FError; }

    // Runs a full-text MATCH expression, at most `limit` rows, in file order.
    // Returns the number of rows visited, or -1 when the query failed.
    int Search(const QString &matchExpression, int limit, const TRowVisitor &visitor);

    // The files of one member, in file order, at most `limit` of them.
    QList<TCatalogueRow> MemberFiles(const QString &owner, int limit);

    // Number of files in the catalogue.
    int FileCount();

private:
    QString FConnectionName;
    QString FError;
    bool FOpen = false;
    QSqlQuery FSearch;
    QSqlQuery FMember;
};
