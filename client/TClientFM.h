#pragma once

#include "client/core/TClientSettings.h"
#include "client/core/TClientView.h"
#include "client/core/TWebPages.h"

#include <QIcon>
#include <QMainWindow>

#include <memory>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QItemSelection;
class QLabel;
class QLineEdit;
class QListView;
class QMenu;
class QPushButton;
class QSplitter;
class QStatusBar;
class QTabWidget;
class QToolBar;
class QTreeView;
class TAboutBox;
class TClientCore;
class TFriendsList;
class TImgFm;
class TpTabSheet;
class TWebOpener;

// The main window: the keyword box and its buttons, the keyword and friends
// pages, the result tabs and the status bar. It owns the client's logic
// (TClientCore, built from the settings it is given), the friends list, the
// preview window and the about box, and shows the logic's changes as the
// logic's view.
//
// Construction binds the control port and runs FormCreate; the first showing
// runs FormShow (the bootstrap); destruction runs FormDestroy. Every control
// carries its name as objectName, so tests find them with findChild.
class TClientFM final : public QMainWindow, public TClientView
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TClientFM)

public:
    TClientFM(TClientSettings settings, TWebOpener &webOpener, QWidget *parent = nullptr);
    ~TClientFM() override;

    static QString ApplicationTitle(); // "라폰봇 Client": message boxes and the single-instance key
    static QString Caption(); // "  라폰봇 Client V1.3베타"

    TClientCore &Core() const { return *FCore; }
    TFriendsList &Friends() const { return *FFriends; }
    TImgFm &ImgFm() const { return *FImgFm; }
    TAboutBox &AboutBox() const { return *FAboutBox; }
    TpTabSheet *ResultTab(int index) const; // nullptr when out of range

    // Restores the window when minimised and brings it to the front (another copy was started).
    void BringToFront();

    // Opens the address in the user's browser; a browser that cannot be
    // started is reported in the error box.
    void OpenWebPage(const QString &address);

    // Handlers, named after control and event.
    void Button1Click();
    void Button2Click();
    void Button3Click();
    void Button4Click();
    void Button5Click();
    void ToolButton2Click();
    void ToolButton3Click();
    void FListDblClick();
    void N1Click();
    void N2Click();
    void sListClick(TpTabSheet *tab);
    void sListDblClick(TpTabSheet *tab);

    // TClientView
    void SetStatusText(int panel, const QString &text) override;
    void ShowMessage(const QString &text) override;
    void ShowError(const QString &text) override; // shows `text` as it stands
    int SelectedKeywordRow() const override;
    void SelectKeywordRow(int row) override;
    void AddResultTab(TSearchEntry *entry) override;
    void RemoveResultTab(TSearchEntry *entry) override;
    int ResultTabCount() const override;
    TSearchEntry *ResultTabAt(int index) const override;
    int ActiveResultTab() const override;
    void SetActiveResultTab(int index) override;
    void ResultTabChanged(TSearchEntry *entry) override;
    bool PreviewTicked() const override;
    void UntickPreview() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void BuildPanel1();
    void BuildPanel2();
    void BuildStatusBar();
    void BuildListMenu();
    void LayoutPanel1();
    void FitFListColumns();
    void FormCreate();
    void FormShow();
    void FormDestroy();
    void kListSelectionChanged(const QItemSelection &selected,
                               const QItemSelection &deselected);
    int TabIndexOf(const TSearchEntry *entry) const;
    int SelectedFriendRow() const;
    TpTabSheet *ActiveTab() const;

    std::unique_ptr<TClientCore> FCore;
    TWebOpener &FWebOpener;
    TWebPages FWebPages;
    TFriendsList *FFriends = nullptr;
    std::unique_ptr<TImgFm> FImgFm;
    std::unique_ptr<TAboutBox> FAboutBox;
    bool FDestroyed = false;

    QIcon FProgramIcon;
    QIcon FBulbOff; // image 0: the search is finished
    QIcon FBulbOn; // image 1: the search waits or runs

    QFrame *Panel1 = nullptr;
    QLineEdit *Edit1 = nullptr;
    QPushButton *Button1 = nullptr;
    QComboBox *ComboBox1 = nullptr;
    QPushButton *Button2 = nullptr;
    QPushButton *Button3 = nullptr;
    QPushButton *Button4 = nullptr;
    QPushButton *Button5 = nullptr;

    QFrame *Panel2 = nullptr;
    QTabWidget *PageControl1 = nullptr;
    QWidget *TabSheet6 = nullptr;
    QToolBar *ToolBar1 = nullptr;
    QAction *ToolButton6 = nullptr;
    QTreeView *kList = nullptr;
    QWidget *TabSheet1 = nullptr;
    QToolBar *ToolBar2 = nullptr;
    QAction *ToolButton2 = nullptr;
    QAction *ToolButton3 = nullptr;
    QListView *FList = nullptr;
    QSplitter *Splitter1 = nullptr;
    QFrame *Panel3 = nullptr;
    QToolBar *ToolBar3 = nullptr;
    QAction *ToolButton5 = nullptr;
    QAction *ToolButton8 = nullptr;
    QAction *ToolButton7 = nullptr;
    QAction *ToolButton9 = nullptr;
    QCheckBox *ImgOk = nullptr;
    QTabWidget *Page = nullptr;

    QStatusBar *StatusBar = nullptr;
    QLabel *StatusPanel[3] = {};

    QMenu *ListMenu = nullptr;
    QAction *N1 = nullptr;
    QAction *N2 = nullptr;
    QAction *N3 = nullptr;
};
