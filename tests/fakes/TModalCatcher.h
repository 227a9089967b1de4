#pragma once

#include <QList>
#include <QMessageBox>
#include <QObject>
#include <QString>
#include <QTimer>

// Answers the modal boxes a widget test would otherwise wait on forever.
// While it exists it watches for the application's modal widget: a message
// box is recorded and closed with its default button; an input dialog gets
// `InputText` and is accepted, or is cancelled when `AcceptInput` is false.
//
//   TModalCatcher boxes;
//   window.Button1Click();                   // shows a message box
//   QCOMPARE(boxes.Texts(), {"..."});
class TModalCatcher final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TModalCatcher)

public:
    struct TSeen
    {
        QString Title;
        QString Text; // message text, or the input dialog's label
        QMessageBox::Icon Icon = QMessageBox::NoIcon;
        bool Input = false; // an input dialog
        int Buttons = 0; // buttons of a message box
    };

    TModalCatcher();
    ~TModalCatcher() override;

    QStringList Texts() const;
    void Clear() { Seen.clear(); }

    QList<TSeen> Seen;
    QString InputText;
    bool AcceptInput = true;
    int InputMaxLength = -1; // the input field's limit, as last seen

private:
    void Poll();

    QTimer FTimer;
};
