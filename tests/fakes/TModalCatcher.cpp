/*
 * Polls every 5 ms for the application's active modal widget and answers it, so a widget test is
 * not blocked by a dialog waiting for a user. A message box is recorded in Seen and closed with
 * done(QMessageBox::Ok). An input dialog is recorded, given InputText, then accepted or rejected
 * according to AcceptInput. The timer starts in the constructor, so catching runs while the object
 * lives and the event loop spins.
 */
#include "fakes/TModalCatcher.h"

#include <QApplication>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>

TModalCatcher::TModalCatcher()
{
    FTimer.setInterval(5);
    connect(&FTimer, &QTimer::timeout, this, &TModalCatcher::Poll);
    FTimer.start();
}

TModalCatcher::~TModalCatcher() = default;

QStringList TModalCatcher::Texts() const
{
    QStringList texts;
    for (const TSeen &seen : Seen)
        texts.append(seen.Text);
    return texts;
}

void TModalCatcher::Poll()
{
    QWidget *modal = QApplication::activeModalWidget();
    if (!modal || !modal->isVisible())
        return;
    TSeen seen;
    seen.Title = modal->windowTitle();
    if (auto *box = qobject_cast<QMessageBox *>(modal)) {
        seen.Text = box->text();
        seen.Icon = box->icon();
        seen.Buttons = int(box->buttons().size());
        Seen.append(seen);
        box->done(QMessageBox::Ok);
    } else if (auto *dialog = qobject_cast<QInputDialog *>(modal)) {
        seen.Text = dialog->labelText();
        seen.Input = true;
        // Only the first QLineEdit child is read; if there is none, InputMaxLength keeps its
        // earlier value.
        if (auto *field = dialog->findChild<QLineEdit *>())
            InputMaxLength = field->maxLength();
        Seen.append(seen);
        dialog->setTextValue(InputText);
        if (AcceptInput)
            dialog->accept();
        else
            dialog->reject();
    }
}
