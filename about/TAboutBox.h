#pragma once

#include <QByteArray>
#include <QDialog>
#include <QPixmap>

class QLabel;
class QPlainTextEdit;
class QPushButton;

// The "라폰봇이란?" box: program name, community address and a short note.
// Shown without being modal; OK or the title-bar button only hides it.
class TAboutBox final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TAboutBox)

public:
    // `communityUrl` ends in "/", which the box leaves out.
    TAboutBox(const QByteArray &communityUrl, const QPixmap &programIcon, QWidget *parent = nullptr);
    ~TAboutBox() override;

    // Shows the box centred over its parent, or brings it to the front when shown.
    void ShowBox();
    void OKButtonClick();

    static QString CommunityText(const QByteArray &communityUrl);

private:
    QLabel *ProgramIcon = nullptr;
    QLabel *ProductName = nullptr;
    QLabel *Label1 = nullptr;
    QPlainTextEdit *Memo1 = nullptr;
    QPushButton *OKButton = nullptr;
};
