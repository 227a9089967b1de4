/*
 * Drives the main client window through its widgets, keys, mouse clicks and handlers, and checks
 * its layout, keyword entry, result-list shortcuts, opened pages, image preview and friends
 * handling. Each test gets a fresh temporary working directory, a fake configuration server, a
 * recording web opener and a modal catcher, and init builds a new window from them. cleanup tears
 * these down in reverse order and restores the working directory. Most tests first call
 * ShowAndSettle, which waits for the bootstrap to be applied and then forces connection state 1.
 * AddEntry then feeds keywords and result rows straight into the core, bypassing the network.
 */
#include "client/TClientFM.h"

#include "about/TAboutBox.h"
#include "client/TpTabSheet.h"
#include "client/core/TClientCore.h"
#include "client/core/TFriendsList.h"
#include "client/core/TKeywordModel.h"
#include "client/core/TResultModel.h"
#include "client/core/TSearchEntry.h"
#include "fakes/TFakeHttpServer.h"
#include "fakes/TModalCatcher.h"
#include "fakes/TRecordingWebOpener.h"
#include "imgview/TImgFm.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStringEncoder>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>

#include <memory>

namespace {

// The same id goes into the fake configuration page and into the settings, so the page and the
// window agree on the product.
const QByteArray ProductId = "{5A3C9E71-2B4D-4F86-9D1E-7C0B3A6F2E58}";
// Result rows hold comma-separated fields, and the first field is the user id that file-box links
// and friends use. Only this row carries an image address in its last field, which the preview
// tests rely on.
const QByteArray RowWithImage = "alice,Title,file.txt,doc,700K,2024-01-01,http://127.0.0.1:9/a.png";
// A quoted second field and an empty last field: a row with no image, so clicking it hides the
// preview.
const QByteArray RowWithoutImage = "bob,\"Other title\",f2.zip,zip,1.2M,2024-02-02,";

// Encodes text in code page 949, the byte form in which the core holds keywords and friend ids, so
// expected values compare equal to what the models store.
QByteArray Cp949(const QString &text)
{
    QStringEncoder encoder("CP949");
    return encoder(text);
}

} // namespace

class tst_TClientFM : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();

    void StartsAsLaidOut();
    void WideningMovesRightAnchoredControls();
    void EnterInKeywordBoxRunsTheEntry();
    void ShortcutsActOnlyInResultLists();
    void DeleteKeyInKeywordList();
    void SelectionActivatesTheEntrysTab();
    void PagesOpenThroughTheBrowser_data();
    void PagesOpenThroughTheBrowser();
    void FileBoxFromResultListAndFriends();
    void BrowserFailureIsReported();
    void MenuItemsWithoutSelectionDoNothing();
    void PreviewFollowsClicks();
    void FriendsPageAddsAndDeletes();
    void FriendsFileErrorShowsErrorBox();
    void AboutBoxIsModeless();

private:
    void MakeWindow();
    void ShowAndSettle();
    TSearchEntry *AddEntry(const QString &keyword, const QList<QByteArray> &rows = {});
    // Looks a widget up by object name anywhere under the window. It stops the whole run with
    // qFatal when the widget is missing or of another type, since findChild returns null in both
    // cases.
    template<typename T> T *Control(const char *name) const
    {
        T *control = FWindow->findChild<T *>(QString::fromLatin1(name));
        if (!control)
            qFatal("no control %s", name);
        return control;
    }

    // Working directory from before the tests, restored in cleanup because init moves into each
    // test's temporary directory.
    QString FOldCurrent;
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TFakeHttpServer> FConfig;
    // Records every address the window asks it to open, and its Succeeds flag lets a test make
    // opening fail.
    TRecordingWebOpener FOpener;
    std::unique_ptr<TModalCatcher> FBoxes;
    // Declared last, so the language destroys it before the catcher, opener and fake server it was
    // built with.
    std::unique_ptr<TClientFM> FWindow;
};

void tst_TClientFM::initTestCase()
{
    // Qt test mode points the standard locations at test folders, keeping the user's real files
    // out of the tests.
    QStandardPaths::setTestModeEnabled(true);
    FOldCurrent = QDir::currentPath();
}

void tst_TClientFM::init()
{
    FDir = std::make_unique<QTemporaryDir>();
    // The friends file is used by a relative name, so each test reads and writes it in its own
    // empty directory.
    QVERIFY(QDir::setCurrent(FDir->path()));
    // Reassigned as a plain member, which drops whatever the last test recorded or set on it.
    FOpener = TRecordingWebOpener();
    // Created before the window, so boxes raised during construction are caught rather than left
    // blocking.
    FBoxes = std::make_unique<TModalCatcher>();

    // A configuration page that names no server: the bootstrap ends quietly in state 0.
    FConfig = std::make_unique<TFakeHttpServer>();
    TFakeHttpServer::TResponse page;
    page.Body = "prog_id=" + ProductId + "\r\nprog_ver=1.3.0.0\r\nserver_num=0\r\n";
    FConfig->SetResponse(page);
    // Built here, and again by any test that needs the window to read a friends file prepared
    // beforehand.
    MakeWindow();
}

void tst_TClientFM::MakeWindow()
{
    // Drops any previous window first, so only one window and its core exist at a time.
    FWindow.reset();
    TClientSettings settings;
    settings.ConfigHost = FConfig->HostPort();
    settings.ProductId = ProductId;
    settings.FileboxBase = "http://files.test";
    settings.CommunityUrl = "http://community.test/";
    settings.UdpPort = 0;
    settings.UdpBindAddress = QHostAddress::LocalHost;
    // Ten minutes is far longer than any test here, so the periodic tick does not come round
    // mid-test.
    settings.TickIntervalMs = 600000;
    // Always reports being online, so results do not depend on the machine's network state.
    settings.IsOnline = [] { return true; };
    FWindow = std::make_unique<TClientFM>(settings, FOpener);
}

void tst_TClientFM::cleanup()
{
    // The window goes first, while the catcher and fake server it was made with still exist.
    FWindow.reset();
    FBoxes.reset();
    FConfig.reset();
    // Leave the temporary directory before it is removed on the next line.
    QDir::setCurrent(FOldCurrent);
    FDir.reset();
}

void tst_TClientFM::ShowAndSettle()
{
    // The spy is set up before show, because showing starts the bootstrap and the signal could
    // arrive before a later spy existed.
    QSignalSpy applied(&FWindow->Core(), &TClientCore::BootstrapApplied);
    FWindow->show();
    QVERIFY(QTest::qWaitForWindowActive(FWindow.get()));
    QVERIFY(applied.wait());
    QCOMPARE(FWindow->Core().ConnState(), 0);
    // With no server named the state stays 0; forcing 1 lets actions that need a connection
    // proceed.
    FWindow->Core().SetConnState(1);
}

TSearchEntry *tst_TClientFM::AddEntry(const QString &keyword, const QList<QByteArray> &rows)
{
    // Keywords are stored with a leading plus in code page 949. The new entry is read back from
    // row 0 because new keywords go on top of the keyword list.
    FWindow->Core().AddKeyword(Cp949(QStringLiteral("+") + keyword));
    TSearchEntry *entry = FWindow->Core().Keywords()->EntryAt(0);
    for (const QByteArray &row : rows)
        FWindow->Core().AddResultRow(entry, row);
    return entry;
}

void tst_TClientFM::StartsAsLaidOut()
{
    // Fixed starting size, panel heights and texts; the status panels read as disconnected and
    // still initialising until the bootstrap runs.
    QCOMPARE(FWindow->windowTitle(), QStringLiteral("  라폰봇 Client V1.3베타"));
    QCOMPARE(FWindow->size(), QSize(951, 592));
    QCOMPARE(Control<QWidget>("Panel1")->height(), 49);
    QCOMPARE(Control<QStatusBar>("StatusBar")->height(), 25);
    QCOMPARE(Control<QLabel>("StatusPanel0")->text(), QStringLiteral("라폰봇 Client 1.3"));
    QCOMPARE(Control<QLabel>("StatusPanel1")->text(), QStringLiteral("Disconnected"));
    QCOMPARE(Control<QLabel>("StatusPanel2")->text(), QStringLiteral("초기화중입니다."));
    QCOMPARE(Control<QComboBox>("ComboBox1")->currentText(), QStringLiteral("OR"));
    QVERIFY(Control<QLineEdit>("Edit1")->text().isEmpty());
    QVERIFY(!Control<QCheckBox>("ImgOk")->isChecked());
    QCOMPARE(Control<QTabWidget>("PageControl1")->currentIndex(), 0);
    QCOMPARE(Control<QTabWidget>("Page")->count(), 0);
    QCOMPARE(Control<QPushButton>("Button1")->toolTip(), QStringLiteral("검색을 실행합니다."));
    // Before show, the search timer is idle and nothing has been fetched.
    QVERIFY(!FWindow->Core().SrchTimer().isActive());
    QCOMPARE(FWindow->Core().FetchCount(), 0);

    ShowAndSettle();
    QCOMPARE(QApplication::focusWidget(), Control<QLineEdit>("Edit1"));
    // Showing fetches the configuration page once and puts focus in the keyword box.
    QCOMPARE(FWindow->Core().FetchCount(), 1);
    FWindow->hide();
    FWindow->show();
    // Hiding and showing again must not fetch a second time. The short wait gives a second request
    // time to arrive, yet the fake server still sees only one.
    QTest::qWait(20);
    QCOMPARE(FWindow->Core().FetchCount(), 1);
    QCOMPARE(FConfig->Requests().size(), 1);
}

void tst_TClientFM::WideningMovesRightAnchoredControls()
{
    ShowAndSettle();
    // Right-anchored buttons, which must move by the full widening and keep their size.
    const char *anchored[] = {"Button1", "Button2", "Button3", "Button4", "Button5"};
    QList<QRect> before;
    for (const char *name : anchored)
        before.append(Control<QWidget>(name)->geometry());
    const QRect edit = Control<QWidget>("Edit1")->geometry();
    const int statusWidth = Control<QWidget>("StatusPanel2")->width();

    // Widening by 120 pixels stretches the keyword box by 120 from a fixed left edge, and the last
    // status panel takes all of the extra width.
    FWindow->resize(FWindow->width() + 120, FWindow->height());
    // QTRY is used because the layout catches up only after the resize event is processed.
    QTRY_COMPARE(Control<QWidget>("Edit1")->width(), edit.width() + 120);
    QCOMPARE(Control<QWidget>("Edit1")->x(), edit.x());
    for (int i = 0; i < 5; ++i)
        QCOMPARE(Control<QWidget>(anchored[i])->geometry(), before[i].translated(120, 0));
    QTRY_COMPARE(Control<QWidget>("StatusPanel2")->width(), statusWidth + 120);
}

void tst_TClientFM::EnterInKeywordBoxRunsTheEntry()
{
    auto *edit = Control<QLineEdit>("Edit1");
    // A count of zero at the end shows that Return and Enter were taken by the window before the
    // line edit could emit returnPressed.
    QSignalSpy returned(edit, &QLineEdit::returnPressed);

    // Still initialising: refused, and the text stays.
    edit->setText(QStringLiteral(" movie "));
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(FBoxes->Texts(), QStringList{QStringLiteral("서버에 연결되지 않았습니다.")});
    // The refusal box has the client caption, no icon and a single button.
    QCOMPARE(FBoxes->Seen.first().Title, QStringLiteral("라폰봇 Client"));
    QCOMPARE(FBoxes->Seen.first().Icon, QMessageBox::NoIcon);
    QCOMPARE(FBoxes->Seen.first().Buttons, 1);
    QCOMPARE(edit->text(), QStringLiteral(" movie "));

    ShowAndSettle();
    FBoxes->Clear();
    // Keypad Enter acts like Return once connected. The blanks around the text are trimmed, the
    // box empties, and the keyword gets a leading plus and its own tab.
    QTest::keyClick(edit, Qt::Key_Enter);
    QVERIFY(FBoxes->Seen.isEmpty());
    QVERIFY(edit->text().isEmpty());
    QCOMPARE(FWindow->Core().Keywords()->Count(), 1);
    QCOMPARE(FWindow->Core().Keywords()->EntryAt(0)->Text, QByteArray("+movie"));
    QCOMPARE(Control<QTabWidget>("Page")->tabText(0), QStringLiteral("+movie"));

    // The same keyword again: refused as a duplicate, and the box empties.
    edit->setText(QStringLiteral("MOVIE"));
    // The duplicate check ignores case: MOVIE matches the stored +movie.
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(FBoxes->Texts(), QStringList{QStringLiteral("이미 검색 목록에 존재합니다.")});
    QVERIFY(edit->text().isEmpty());
    QCOMPARE(returned.size(), 0);
}

void tst_TClientFM::ShortcutsActOnlyInResultLists()
{
    ShowAndSettle();
    AddEntry(QStringLiteral("movie"), {RowWithImage, RowWithoutImage});
    auto *page = Control<QTabWidget>("Page");
    TpTabSheet *tab = FWindow->ResultTab(0);
    QVERIFY(tab);
    QTreeView *list = tab->List();
    // Row 0 belongs to alice.
    list->setCurrentIndex(list->model()->index(0, 1));
    QCOMPARE(tab->SelectedRow(), 0);

    auto *edit = Control<QLineEdit>("Edit1");
    edit->setText(QStringLiteral("copied"));
    edit->selectAll();
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    // With focus in the keyword box, Ctrl+C, Ctrl+F and Ctrl+G keep their usual meaning. Only the
    // copy of the edit text happens: no tab closes, no friend is added and nothing opens.
    for (const auto key : {Qt::Key_C, Qt::Key_F, Qt::Key_G})
        QTest::keyClick(edit, key, Qt::ControlModifier);
    QCOMPARE(page->count(), 1);
    QCOMPARE(FWindow->Friends().Count(), 0);
    QVERIFY(FOpener.Opened.isEmpty());
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("copied"));

    list->setFocus();
    QTRY_VERIFY(list->hasFocus());
    // In the result list the same keys act on the selected row. Ctrl+F adds its user as a friend,
    // Ctrl+G opens that user's file box under the file-box base, and Ctrl+C closes the tab and
    // removes its keyword.
    QTest::keyClick(list, Qt::Key_F, Qt::ControlModifier);
    QCOMPARE(FWindow->Friends().Entries(), QList<QByteArray>{"alice"});
    QTest::keyClick(list, Qt::Key_G, Qt::ControlModifier);
    QCOMPARE(FOpener.Opened, QList<QUrl>{QUrl(QStringLiteral("http://files.test/filebox/alice"))});
    QTest::keyClick(list, Qt::Key_C, Qt::ControlModifier);
    QCOMPARE(page->count(), 0);
    QCOMPARE(FWindow->Core().Keywords()->Count(), 0);
}

void tst_TClientFM::DeleteKeyInKeywordList()
{
    ShowAndSettle();
    AddEntry(QStringLiteral("first"));
    AddEntry(QStringLiteral("second"));
    auto *kList = Control<QTreeView>("kList");
    kList->setFocus();
    kList->selectionModel()->clearSelection();
    // Delete with no keyword selected removes nothing.
    QTest::keyClick(kList, Qt::Key_Delete);
    QCOMPARE(FWindow->Core().Keywords()->Count(), 2);

    QTest::mouseClick(kList->viewport(), Qt::LeftButton, {},
                      kList->visualRect(kList->model()->index(1, 0)).center());
    // Row 1 holds the older entry, first, because newer keywords sit above it.
    QCOMPARE(FWindow->SelectedKeywordRow(), 1);
    QTest::keyClick(kList, Qt::Key_Delete);
    QCOMPARE(FWindow->Core().Keywords()->Count(), 1);
    QCOMPARE(FWindow->Core().Keywords()->EntryAt(0)->Text, QByteArray("+second"));
    // The deleted entry's tab goes with it, leaving one.
    QCOMPARE(Control<QTabWidget>("Page")->count(), 1);
}

void tst_TClientFM::SelectionActivatesTheEntrysTab()
{
    ShowAndSettle();
    AddEntry(QStringLiteral("oldest"));
    AddEntry(QStringLiteral("middle"));
    AddEntry(QStringLiteral("newest"));
    auto *page = Control<QTabWidget>("Page");
    auto *kList = Control<QTreeView>("kList");
    // Each new entry's tab becomes current, so the tab of the one added last is at index 2.
    QCOMPARE(page->currentIndex(), 2);

    auto clickRow = [kList](int row) {
        QTest::mouseClick(kList->viewport(), Qt::LeftButton, {},
                          kList->visualRect(kList->model()->index(row, 0)).center());
    };
    // Keyword rows run newest first while tabs run oldest first, so row 2, the oldest entry,
    // selects tab 0.
    clickRow(2);
    QCOMPARE(page->currentIndex(), 0);
    clickRow(1);
    QCOMPARE(page->currentIndex(), 1);
    QCOMPARE(page->tabText(page->currentIndex()), QStringLiteral("+middle"));

    // Empty space below the rows leaves the last entry's tab active.
    const QRect last = kList->visualRect(kList->model()->index(2, 0));
    // The point is 30 pixels below the last row, where no item lies.
    QTest::mouseClick(kList->viewport(), Qt::LeftButton, {}, QPoint(5, last.bottom() + 30));
    QCOMPARE(page->currentIndex(), 1);
}

void tst_TClientFM::PagesOpenThroughTheBrowser_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("address");
    // Help and update open fixed pages under the community address; the community button opens the
    // address itself.
    QTest::newRow("help") << "Button2" << "http://community.test/page6.msnw";
    QTest::newRow("update") << "Button3" << "http://community.test/page5.msnw";
    QTest::newRow("community") << "Button5" << "http://community.test/";
}

void tst_TClientFM::PagesOpenThroughTheBrowser()
{
    QFETCH(QString, button);
    QFETCH(QString, address);
    // The window is never shown here, so opening these pages does not wait for the bootstrap.
    Control<QPushButton>(button.toLatin1().constData())->click();
    QCOMPARE(FOpener.Opened, QList<QUrl>{QUrl(address)});
    // A successful open raises no box.
    QVERIFY(FBoxes->Seen.isEmpty());
}

void tst_TClientFM::FileBoxFromResultListAndFriends()
{
    // A friends file, written in code page 949 with CRLF in the working directory before the
    // window is rebuilt.
    QFile file(TFriendsList::DefaultFileName());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(Cp949(QStringLiteral("라폰 친구\r\n")));
    file.close();
    MakeWindow(); // one that loads the file above
    ShowAndSettle();
    QCOMPARE(FWindow->Friends().Count(), 1);

    // This row order puts alice second, so row 1 is hers.
    AddEntry(QStringLiteral("movie"), {RowWithoutImage, RowWithImage});
    QTreeView *list = FWindow->ResultTab(0)->List();
    // Enlarged so that y = 280 lies below both rows.
    list->resize(700, 300);
    const QPoint row1 = list->visualRect(list->model()->index(1, 1)).center();
    // A double click on empty space opens nothing.
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, QPoint(5, 280));
    QVERIFY(FOpener.Opened.isEmpty());
    // The click selects alice's row, and the double click then opens her file box.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, row1);
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, row1);
    QCOMPARE(FOpener.Opened, QList<QUrl>{QUrl(QStringLiteral("http://files.test/filebox/alice"))});

    FOpener.Opened.clear();
    // With no friend selected, the handler opens nothing.
    FWindow->FListDblClick();
    QVERIFY(FOpener.Opened.isEmpty());
    auto *fList = Control<QListView>("FList");
    fList->setCurrentIndex(fList->model()->index(0, 0));
    FWindow->FListDblClick();
    QCOMPARE(FOpener.Opened.size(), 1);
    // The id, read from the file as code page 949 bytes, appears as text in the address.
    QCOMPARE(FOpener.Opened.first().toString(), QStringLiteral("http://files.test/filebox/라폰 친구"));
}

void tst_TClientFM::BrowserFailureIsReported()
{
    FOpener.Succeeds = false;
    // The opener reports failure, so the window shows a critical box naming the address it tried.
    FWindow->Button5Click();
    QCOMPARE(FBoxes->Seen.size(), 1);
    QCOMPARE(FBoxes->Seen.first().Icon, QMessageBox::Critical);
    QCOMPARE(FBoxes->Seen.first().Title, QStringLiteral("라폰봇 Client"));
    QVERIFY(FBoxes->Seen.first().Text.contains(QStringLiteral("http://community.test/")));
}

void tst_TClientFM::MenuItemsWithoutSelectionDoNothing()
{
    ShowAndSettle();
    // With nothing selected, these handlers do nothing; after a row is added but not selected,
    // they still add no friend, open nothing, write no friends file and close no tab.
    FWindow->N1Click();
    FWindow->N2Click();
    FWindow->Core().N3Click();
    AddEntry(QStringLiteral("movie"), {RowWithImage});
    FWindow->N1Click();
    FWindow->N2Click();
    QCOMPARE(FWindow->Friends().Count(), 0);
    QVERIFY(FOpener.Opened.isEmpty());
    QVERIFY(!QFile::exists(TFriendsList::DefaultFileName()));
    QCOMPARE(Control<QTabWidget>("Page")->count(), 1);
}

void tst_TClientFM::PreviewFollowsClicks()
{
    ShowAndSettle();
    AddEntry(QStringLiteral("movie"), {RowWithImage, RowWithoutImage});
    QTreeView *list = FWindow->ResultTab(0)->List();
    auto clickRow = [list](int row) {
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                          list->visualRect(list->model()->index(row, 1)).center());
    };
    TImgFm &preview = FWindow->ImgFm();

    // With the preview box unticked, a click shows nothing.
    clickRow(0);
    QVERIFY(!preview.isVisible());

    Control<QCheckBox>("ImgOk")->setChecked(true);
    // Once ticked, a row with an image shows it, and a row without one hides the preview.
    clickRow(0);
    QVERIFY(preview.isVisible());
    QCOMPARE(preview.CurrentUrl(), QUrl(QStringLiteral("http://127.0.0.1:9/a.png")));
    clickRow(1);
    QVERIFY(!preview.isVisible());
    clickRow(0);
    QVERIFY(preview.isVisible());

    // Unticking changes nothing in the preview window, and clicks are ignored.
    Control<QCheckBox>("ImgOk")->setChecked(false);
    QVERIFY(preview.isVisible());
    clickRow(1);
    QVERIFY(preview.isVisible());

    // Keyboard moves are no clicks.
    Control<QCheckBox>("ImgOk")->setChecked(true);
    list->setFocus();
    QTest::keyClick(list, Qt::Key_Down);
    // The selection moves to the imageless row, yet the preview stays shown.
    QCOMPARE(FWindow->ResultTab(0)->SelectedRow(), 1);
    QVERIFY(preview.isVisible());
}

void tst_TClientFM::FriendsPageAddsAndDeletes()
{
    // The catcher answers the input dialog with this text and records the dialog's title, label
    // and length limit.
    FBoxes->InputText = QStringLiteral("zed");
    FWindow->ToolButton2Click();
    QCOMPARE(FBoxes->Seen.size(), 1);
    QCOMPARE(FBoxes->Seen.first().Title, QStringLiteral("친구 ID를 입력하세요"));
    QCOMPARE(FBoxes->Seen.first().Text, QStringLiteral("ID"));
    QCOMPARE(FBoxes->InputMaxLength, 255);
    FBoxes->InputText = QStringLiteral("라폰");
    FWindow->ToolButton2Click();
    // Each new id goes on top and is stored in code page 949.
    QCOMPARE(FWindow->Friends().Entries(), (QList<QByteArray>{Cp949(QStringLiteral("라폰")), "zed"}));

    // A cancelled dialog and an accepted empty answer both leave the count at 2.
    FBoxes->AcceptInput = false;
    FBoxes->InputText = QStringLiteral("cancelled");
    FWindow->ToolButton2Click();
    FBoxes->AcceptInput = true;
    FBoxes->InputText.clear();
    FWindow->ToolButton2Click();
    QCOMPARE(FWindow->Friends().Count(), 2);

    // Delete without a selected friend does nothing. Then row 1, zed, is removed, and the file is
    // rewritten with the one remaining id and CRLF.
    FWindow->ToolButton3Click();
    QCOMPARE(FWindow->Friends().Count(), 2);
    auto *fList = Control<QListView>("FList");
    fList->setCurrentIndex(fList->model()->index(1, 0));
    FWindow->ToolButton3Click();
    QCOMPARE(FWindow->Friends().Entries(), QList<QByteArray>{Cp949(QStringLiteral("라폰"))});
    QFile file(TFriendsList::DefaultFileName());
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.readAll(), Cp949(QStringLiteral("라폰\r\n")));
}

void tst_TClientFM::FriendsFileErrorShowsErrorBox()
{
    // A directory under the friends file's name keeps the file from being created. The add still
    // happens, and a critical box follows the input dialog, so two boxes are seen.
    QVERIFY(QDir().mkdir(TFriendsList::DefaultFileName()));
    FBoxes->InputText = QStringLiteral("kept");
    FWindow->ToolButton2Click();
    QCOMPARE(FBoxes->Seen.size(), 2);
    const TModalCatcher::TSeen error = FBoxes->Seen.last();
    QCOMPARE(error.Text, QStringLiteral("Cannot create file 라폰친구.ini."));
    QCOMPARE(error.Icon, QMessageBox::Critical);
    QCOMPARE(error.Title, QStringLiteral("라폰봇 Client"));
    // The id stays in the list even though saving failed.
    QCOMPARE(FWindow->Friends().Entries(), QList<QByteArray>{"kept"});
}

void tst_TClientFM::AboutBoxIsModeless()
{
    ShowAndSettle();
    // The box is shown without blocking: it is not modal and no modal widget is active.
    FWindow->Button4Click();
    TAboutBox &about = FWindow->AboutBox();
    QVERIFY(about.isVisible());
    QVERIFY(!about.isModal());
    QVERIFY(!QApplication::activeModalWidget());
    QCOMPARE(about.windowTitle(), QStringLiteral("라폰봇이란?"));
    // The label's accessible name carries the community address without its trailing slash.
    QCOMPARE(about.findChild<QLabel *>(QStringLiteral("Label1"))->accessibleName(),
             QStringLiteral("커뮤니티: http://community.test"));
    // OK only hides the box, so the same box can be shown again.
    about.findChild<QPushButton *>(QStringLiteral("OKButton"))->click();
    QVERIFY(!about.isVisible());
    FWindow->Button4Click();
    QVERIFY(about.isVisible());
}

// QTEST_MAIN creates a full application object, which the widgets under test need.
QTEST_MAIN(tst_TClientFM)
#include "tst_TClientFM.moc"
