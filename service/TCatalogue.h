#pragma once

#include <QString>

// The catalogue file: an SQLite database of files with a full-text index
// over their titles and file names. It is written once, when it is missing
// or was made for another size, and only read afterwards.
class TCatalogue
{
public:
    static constexpr int SchemaVersion = 1;
    static constexpr const char *FileName = "catalogue.sqlite";

    explicit TCatalogue(QString filePath);

    const QString &FilePath() const { return FFilePath; }

    // True when the file exists and holds a complete catalogue of `size` files.
    bool IsBuilt(int size) const;

    // Makes sure the file holds the demo catalogue of `size` files, building
    // it when needed. A build goes to a side file that replaces the old one
    // only once complete, so an interrupted build leaves nothing half made.
    bool EnsureBuilt(int size, QString &error);

private:
    bool Build(int size, QString &error);

    QString FFilePath;
};
