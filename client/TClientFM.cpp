/*
 * Main window of the search client, built in code rather than from a form. It has a top band with
 * the search box, the OR/AND mode and link buttons; a splitter holding a keyword list and a
 * friends list on tabs; a bottom-tabbed area with one result list per search entry; and a
 * three-panel status bar. Search logic lives in TClientCore, which is created first and given a
 * reference to this window. Its keyword model and slots are wired into the widgets, and it is
 * reached through tab, status and selection methods such as AddResultTab, ResultTabChanged and
 * SetStatusText. The lifecycle runs in order: BindUdp then FormCreate at construction, FormShow
 * deferred after each show event, and FormDestroy at most once before the core is released.
 */
#include "client/TClientFM.h"

#include "about/TAboutBox.h"
#include "client/TWebOpener.h"
#include "client/TpTabSheet.h"
#include "client/core/Cp949Text.h"
#include "client/core/TClientCore.h"
#include "client/core/TFriendsList.h"
#include "client/core/TKeywordEntry.h"
#include "client/core/TKeywordModel.h"
#include "client/core/TResultModel.h"
#include "client/core/TSearchEntry.h"
#include "imgview/TImgFm.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <utility>

// Q_INIT_RESOURCE cannot be used inside a namespace, hence this global helper. The constructor
// calls it before any ":/raponbot" icon is loaded.
static void InitClientResources()
{
    Q_INIT_RESOURCE(raponbot);
}

namespace {

// Layout of the top band at its designed width; controls anchored to the
// right keep their distance from the right edge.
constexpr int DesignedWidth = 951;
constexpr int Panel1Height = 49;
constexpr int StatusBarHeight = 25;
// Background given to the keyword and friend lists by KeepSelectionVisible.
const QColor ListBackground(192, 220, 192);

// Geometry at the designed width; LayoutPanel1 adds the width difference to Left only, so the
// control keeps its size and its distance from the right edge.
struct TRightAnchored
{
    int Left, Top, Width, Height;
};

// A tab caption is shown as it stands: "&" is no access key here.
QString TabText(const QByteArray &caption)
{
    // The CP949 caption is decoded first; doubling makes "A&B" display as "A&B" instead of
    // underlining B.
    return FromCp949(caption).replace(u'&', QStringLiteral("&&"));
}

// Returns the first selected row, or -1 when nothing is selected; both lists use single selection.
int SelectedRow(const QAbstractItemView *view)
{
    const QModelIndexList rows = view->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// Copies the active highlight colours into the inactive group, so the selected row keeps its
// colour after the list loses focus.
void KeepSelectionVisible(QWidget *view)
{
    QPalette palette = view->palette();
    palette.setColor(QPalette::Base, ListBackground);
    for (const auto role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    view->setPalette(palette);
}

// Fixed and not movable, and with the context menu blocked, so the user cannot drag, float or hide
// the bar.
QToolBar *MakeToolBar(const QString &name, int height, QWidget *parent)
{
    auto *bar = new QToolBar(parent);
    bar->setObjectName(name);
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->setFixedHeight(height);
    bar->setContextMenuPolicy(Qt::PreventContextMenu);
    return bar;
}

QAction *AddToolButton(QToolBar *bar, const QString &name, const QString &caption, int minWidth)
{
    QAction *action = bar->addAction(caption);
    action->setObjectName(name);
    // The button widget is looked up and guarded, so a missing one leaves only the action.
    if (QWidget *button = bar->widgetForAction(action)) {
        button->setObjectName(name);
        button->setMinimumWidth(minWidth);
        button->setFixedHeight(21);
    }
    return action;
}

// Fixed-width blank widget used as spacing between toolbar groups.
void AddToolSeparator(QToolBar *bar, const QString &name, int width)
{
    auto *gap = new QWidget(bar);
    gap->setObjectName(name);
    gap->setFixedWidth(width);
    bar->addWidget(gap);
}

} // namespace

// Order matters here. FCore and FFriends must exist before BuildPanel2, which sets their models on
// kList and FList and connects slots to FCore.get(). BindUdp precedes FormCreate, and the image
// viewer and about box are created last.
TClientFM::TClientFM(TClientSettings settings, TWebOpener &webOpener, QWidget *parent)
    : QMainWindow(parent)
    , FWebOpener(webOpener)
    , FWebPages(settings.FileboxBase, settings.CommunityUrl)
{
    InitClientResources();
    setObjectName(QStringLiteral("ClientFm"));
    setWindowTitle(Caption());
    FProgramIcon = QIcon(QStringLiteral(":/raponbot/icon32.png"));
    FBulbOff = QIcon(QStringLiteral(":/raponbot/bulb_off.png"));
    FBulbOn = QIcon(QStringLiteral(":/raponbot/bulb_on.png"));
    setWindowIcon(FProgramIcon);

    FCore = std::make_unique<TClientCore>(std::move(settings), *this);
    FFriends = new TFriendsList(*this, TFriendsList::DefaultFileName(), this);

    auto *client = new QWidget(this);
    auto *bands = new QVBoxLayout(client);
    bands->setContentsMargins(0, 0, 0, 0);
    bands->setSpacing(0);
    setCentralWidget(client);
    BuildPanel1();
    BuildPanel2();
    bands->addWidget(Panel1);
    bands->addWidget(Panel2, 1);
    BuildStatusBar();
    BuildListMenu();

    // Designed size, centered on the available area of the window's screen when one is known.
    resize(DesignedWidth, 592);
    if (const QScreen *desktop = screen())
        move(desktop->availableGeometry().center() - rect().center());

    FCore->BindUdp();
    FormCreate();
    FImgFm = std::make_unique<TImgFm>();
    FAboutBox = std::make_unique<TAboutBox>(FCore->Settings().CommunityUrl,
                                            FProgramIcon.pixmap(32, 32), this);
    Edit1->setFocus();
}

// FAboutBox is parented to the window but owned by its unique_ptr. Deleting a QObject detaches it
// from its parent, so the later child cleanup does not delete it again.
TClientFM::~TClientFM()
{
    FormDestroy();
    // The logic goes first, while every widget it might still name exists.
    FCore.reset();
    FAboutBox.reset();
    FImgFm.reset();
}

QString TClientFM::ApplicationTitle()
{
    return QStringLiteral("라폰봇 Client");
}

QString TClientFM::Caption()
{
    return QStringLiteral("  라폰봇 Client V1.3베타");
}

// Controls are placed by absolute geometry, not a layout. The filter on Panel1 re-runs
// LayoutPanel1 on each resize, and the filter on Edit1 turns Enter into a search.
void TClientFM::BuildPanel1()
{
    Panel1 = new QFrame(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Panel1->setFixedHeight(Panel1Height);
    Panel1->installEventFilter(this);

    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // Editable, but NoInsert keeps typed text out of the item list; Button1Click passes whatever
    // currentText holds, typed or picked.
    ComboBox1->setEditable(true);
    ComboBox1->addItems({QStringLiteral("OR"), QStringLiteral("AND")});
    ComboBox1->setCurrentIndex(0);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    ComboBox1->setToolTip(QStringLiteral("검색 종류를 선택하세요."));
    ComboBox1->setGeometry(8, 14, 49, 23);

    Edit1 = new QLineEdit(Panel1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->installEventFilter(this);

    auto makeButton = [this](const QString &name, const QString &caption, const QString &tip) {
        auto *button = new QPushButton(caption, Panel1);
        button->setObjectName(name);
        button->setToolTip(tip);
        button->setAutoDefault(false);
        return button;
    };
    Button1 = makeButton(QStringLiteral("Button1"), QStringLiteral("예약"),
                         QStringLiteral("검색을 실행합니다."));
    Button2 = makeButton(QStringLiteral("Button2"), QStringLiteral("도움말"),
                         QStringLiteral("도움말 사이트로 이동합니다."));
    Button3 = makeButton(QStringLiteral("Button3"), QStringLiteral("업데이트"),
                         QStringLiteral("프로그램 업데이트 사이트로 이용합니다."));
    Button4 = makeButton(QStringLiteral("Button4"), QStringLiteral("라폰봇?"), QString());
    Button5 = makeButton(QStringLiteral("Button5"), QStringLiteral("커뮤니티"),
                         QStringLiteral("커뮤니티 사이트로 이동합니다."));
    connect(Button1, &QPushButton::clicked, this, &TClientFM::Button1Click);
    connect(Button2, &QPushButton::clicked, this, &TClientFM::Button2Click);
    connect(Button3, &QPushButton::clicked, this, &TClientFM::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &TClientFM::Button4Click);
    connect(Button5, &QPushButton::clicked, this, &TClientFM::Button5Click);

    QWidget::setTabOrder(Edit1, Button1);
    QWidget::setTabOrder(Button1, ComboBox1);
    QWidget::setTabOrder(ComboBox1, Button2);
    QWidget::setTabOrder(Button2, Button3);
    QWidget::setTabOrder(Button3, Button4);
    QWidget::setTabOrder(Button4, Button5);
    LayoutPanel1();
}

// The width difference shifts the right-anchored buttons and widens Edit1. At width 1051 the shift
// is 100, so Edit1 becomes 487 wide and Button1 sits at 558. At width 600 the shift is −351, and
// Edit1 is held at its floor of 40.
void TClientFM::LayoutPanel1()
{
    const int shift = Panel1->width() - DesignedWidth;
    Edit1->setGeometry(64, 15, std::max(387 + shift, 40), 21);
    const std::pair<QPushButton *, TRightAnchored> buttons[] = {
        {Button1, {458, 14, 71, 25}}, {Button5, {709, 16, 67, 25}}, {Button3, {773, 16, 59, 25}},
        {Button2, {829, 16, 57, 25}}, {Button4, {885, 16, 59, 25}},
    };
    for (const auto &[button, place] : buttons)
        button->setGeometry(place.Left + shift, place.Top, place.Width, place.Height);
}

// The left splitter pane holds the keyword and friend tabs, and the right one holds the result
// toolbar over the bottom-tabbed result lists. The pages are created without a parent and are
// reparented by addTab.
void TClientFM::BuildPanel2()
{
    Panel2 = new QFrame(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    Panel2->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto *band = new QHBoxLayout(Panel2);
    band->setContentsMargins(1, 1, 1, 1);
    band->setSpacing(0);

    Splitter1 = new QSplitter(Qt::Horizontal, Panel2);
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setHandleWidth(8);
    Splitter1->setChildrenCollapsible(false);
    band->addWidget(Splitter1);

    PageControl1 = new QTabWidget(Splitter1);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));

    TabSheet6 = new QWidget;
    TabSheet6->setObjectName(QStringLiteral("TabSheet6"));
    auto *keywordPage = new QVBoxLayout(TabSheet6);
    keywordPage->setContentsMargins(0, 0, 0, 0);
    keywordPage->setSpacing(0);
    ToolBar1 = MakeToolBar(QStringLiteral("ToolBar1"), 25, TabSheet6);
    ToolButton6 = AddToolButton(ToolBar1, QStringLiteral("ToolButton6"), QStringLiteral("삭제"), 31);
    kList = new QTreeView(TabSheet6);
    kList->setObjectName(QStringLiteral("kList"));
    kList->setModel(FCore->Keywords());
    kList->setRootIsDecorated(false);
    kList->setItemsExpandable(false);
    kList->setUniformRowHeights(true);
    kList->setSelectionMode(QAbstractItemView::SingleSelection);
    kList->setSelectionBehavior(QAbstractItemView::SelectRows);
    kList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    kList->setAllColumnsShowFocus(true);
    // Fixed, non-clickable headers sized for at least two columns, 130 and 38 pixels wide.
    kList->header()->setSectionsClickable(false);
    kList->header()->setSectionsMovable(false);
    kList->header()->setStretchLastSection(false);
    kList->header()->resizeSection(0, 130);
    kList->header()->resizeSection(1, 38);
    KeepSelectionVisible(kList);
    // The filter makes the Delete key call the same core slot as ToolButton6.
    kList->installEventFilter(this);
    connect(kList->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &TClientFM::kListSelectionChanged);
    keywordPage->addWidget(ToolBar1);
    keywordPage->addWidget(kList, 1);
    PageControl1->addTab(TabSheet6, QStringLiteral("검색"));
    connect(ToolButton6, &QAction::triggered, FCore.get(), &TClientCore::ToolButton6Click);

    TabSheet1 = new QWidget;
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    auto *friendsPage = new QVBoxLayout(TabSheet1);
    friendsPage->setContentsMargins(0, 0, 0, 0);
    friendsPage->setSpacing(0);
    ToolBar2 = MakeToolBar(QStringLiteral("ToolBar2"), 25, TabSheet1);
    ToolButton2 = AddToolButton(ToolBar2, QStringLiteral("ToolButton2"), QStringLiteral("추가"), 33);
    ToolButton3 = AddToolButton(ToolBar2, QStringLiteral("ToolButton3"), QStringLiteral("삭제"), 33);
    FList = new QListView(TabSheet1);
    FList->setObjectName(QStringLiteral("FList"));
    FList->setModel(FFriends);
    FList->setSelectionMode(QAbstractItemView::SingleSelection);
    FList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Entries flow top to bottom and wrap into further columns; the viewport filter calls
    // FitFListColumns on resize so each column is as wide as the box.
    FList->setFlow(QListView::TopToBottom);
    FList->setWrapping(true);
    FList->setResizeMode(QListView::Adjust);
    FList->setUniformItemSizes(true);
    FList->setHorizontalScrollMode(QAbstractItemView::ScrollPerItem);
    KeepSelectionVisible(FList);
    FList->viewport()->installEventFilter(this);
    friendsPage->addWidget(ToolBar2);
    friendsPage->addWidget(FList, 1);
    PageControl1->addTab(TabSheet1, QStringLiteral("친구"));
    connect(ToolButton2, &QAction::triggered, this, &TClientFM::ToolButton2Click);
    connect(ToolButton3, &QAction::triggered, this, &TClientFM::ToolButton3Click);
    connect(FList, &QListView::doubleClicked, this, &TClientFM::FListDblClick);
    PageControl1->setCurrentIndex(0);

    Panel3 = new QFrame(Splitter1);
    Panel3->setObjectName(QStringLiteral("Panel3"));
    Panel3->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    auto *resultPanel = new QVBoxLayout(Panel3);
    resultPanel->setContentsMargins(1, 1, 1, 1);
    resultPanel->setSpacing(0);
    ToolBar3 = MakeToolBar(QStringLiteral("ToolBar3"), 29, Panel3);
    ToolButton5 = AddToolButton(ToolBar3, QStringLiteral("ToolButton5"), QStringLiteral("친구 추가"), 97);
    ToolButton8 = AddToolButton(ToolBar3, QStringLiteral("ToolButton8"),
                                QStringLiteral("파일박스로 가기"), 97);
    AddToolSeparator(ToolBar3, QStringLiteral("ToolButton10"), 87);
    ToolButton7 = AddToolButton(ToolBar3, QStringLiteral("ToolButton7"),
                                QStringLiteral("선택 목록창 닫기"), 97);
    ToolButton9 = AddToolButton(ToolBar3, QStringLiteral("ToolButton9"),
                                QStringLiteral("모든 목록창 닫기"), 97);
    AddToolSeparator(ToolBar3, QStringLiteral("ToolButton4"), 22);
    ImgOk = new QCheckBox(QStringLiteral("이미지 보기"), ToolBar3);
    ImgOk->setObjectName(QStringLiteral("ImgOk"));
    ImgOk->setMinimumSize(89, 21);
    ToolBar3->addWidget(ImgOk);
    // These toolbar actions reach the same slots as the context-menu items N1 to N3.
    connect(ToolButton5, &QAction::triggered, this, &TClientFM::N1Click);
    connect(ToolButton8, &QAction::triggered, this, &TClientFM::N2Click);
    connect(ToolButton7, &QAction::triggered, FCore.get(), &TClientCore::N3Click);
    connect(ToolButton9, &QAction::triggered, FCore.get(), &TClientCore::ToolButton9Click);

    // Result tabs sit at the bottom and scroll rather than elide when too many are open.
    Page = new QTabWidget(Panel3);
    Page->setObjectName(QStringLiteral("Page"));
    Page->setTabPosition(QTabWidget::South);
    Page->setIconSize(QSize(16, 16));
    Page->setUsesScrollButtons(true);
    Page->setElideMode(Qt::ElideNone);
    Page->setMovable(false);
    resultPanel->addWidget(ToolBar3);
    resultPanel->addWidget(Page, 1);

    // With 185 for the left pane, the 8-pixel handle and 758 for the rest, the panes fill the
    // designed width of 951. Only the result pane takes extra width on resize.
    Splitter1->addWidget(PageControl1);
    Splitter1->addWidget(Panel3);
    Splitter1->setStretchFactor(0, 0);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({185, DesignedWidth - 185 - 8});
}

// Three labels: the version, the connection state (initially "Disconnected") and a stretching
// message panel, stored in StatusPanel for SetStatusText.
void TClientFM::BuildStatusBar()
{
    StatusBar = new QStatusBar(this);
    StatusBar->setObjectName(QStringLiteral("StatusBar"));
    StatusBar->setFixedHeight(StatusBarHeight);
    StatusBar->setSizeGripEnabled(true);
    const struct
    {
        const char16_t *Text;
        int Width;
        Qt::Alignment Align;
    } panels[] = {
        {u"라폰봇 Client 1.3", 100, Qt::AlignCenter},
        {u"Disconnected", 90, Qt::AlignCenter},
        {u"", 0, Qt::AlignLeft | Qt::AlignVCenter},
    };
    // A width of 0 marks the last panel, which stretches instead of having a fixed width.
    for (int i = 0; i < 3; ++i) {
        auto *label = new QLabel(QString::fromUtf16(panels[i].Text), StatusBar);
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        label->setAlignment(panels[i].Align);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setTextFormat(Qt::PlainText);
        if (panels[i].Width > 0) {
            label->setFixedWidth(panels[i].Width);
            StatusBar->addWidget(label);
        } else {
            label->setMinimumWidth(1);
            StatusBar->addWidget(label, 1);
        }
        StatusPanel[i] = label;
    }
    setStatusBar(StatusBar);
}

// One menu is shared by every result list. AddResultTab adds these actions to each list, so
// Ctrl+F, Ctrl+G and Ctrl+C act on the focused list.
void TClientFM::BuildListMenu()
{
    ListMenu = new QMenu(this);
    ListMenu->setObjectName(QStringLiteral("ListMenu"));
    auto addItem = [this](const QString &name, const QString &caption, const QKeySequence &keys) {
        QAction *item = ListMenu->addAction(caption);
        item->setObjectName(name);
        item->setShortcut(keys);
        // Acts only while the focus is in the result list the item is attached to.
        item->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        return item;
    };
    N1 = addItem(QStringLiteral("N1"), QStringLiteral("친구 추가"), QKeySequence(Qt::CTRL | Qt::Key_F));
    N2 = addItem(QStringLiteral("N2"), QStringLiteral("파일 박스로 가기"),
                 QKeySequence(Qt::CTRL | Qt::Key_G));
    N3 = addItem(QStringLiteral("N3"), QStringLiteral("검색 목록창 닫기"),
                 QKeySequence(Qt::CTRL | Qt::Key_C));
    connect(N1, &QAction::triggered, this, &TClientFM::N1Click);
    connect(N2, &QAction::triggered, this, &TClientFM::N2Click);
    connect(N3, &QAction::triggered, FCore.get(), &TClientCore::N3Click);
}

// The core is set up first, then the friends list is loaded from its file.
void TClientFM::FormCreate()
{
    FCore->FormCreate();
    FFriends->Load();
}

void TClientFM::FormShow()
{
    FCore->FormShow();
}

// FDestroyed makes repeat calls do nothing. The preview is unticked and the viewer hidden before
// the core tears down.
void TClientFM::FormDestroy()
{
    if (FDestroyed)
        return;
    FDestroyed = true;
    ImgOk->setChecked(false);
    if (FImgFm)
        FImgFm->hide();
    FCore->FormDestroy();
}

// This runs on every show event; nothing here limits FormShow to the first one.
void TClientFM::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    // After the window has painted, so a slow bootstrap never meets a blank window.
    QTimer::singleShot(0, this, &TClientFM::FormShow);
}

// Enter in Edit1 is consumed after starting a search. Delete in kList triggers the core but still
// passes on. FList is null-checked because events can arrive before BuildPanel2 creates it.
bool TClientFM::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Panel1 && event->type() == QEvent::Resize) {
        LayoutPanel1();
    } else if (watched == Edit1 && event->type() == QEvent::KeyPress) {
        const auto key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            Button1Click();
            return true;
        }
    } else if (watched == kList && event->type() == QEvent::KeyPress) {
        if (static_cast<QKeyEvent *>(event)->key() == Qt::Key_Delete && SelectedKeywordRow() >= 0)
            FCore->ToolButton6Click();
    } else if (FList && watched == FList->viewport() && event->type() == QEvent::Resize) {
        FitFListColumns();
    }
    return QMainWindow::eventFilter(watched, event);
}

void TClientFM::FitFListColumns()
{
    // One column as wide as the box: entries that do not fit its height
    // continue in the next column, reached by scrolling sideways.
    const int rowHeight = FList->fontMetrics().height() + 2;
    // Clamped to 1 so a zero-width viewport never yields an empty grid size.
    FList->setGridSize(QSize(std::max(FList->viewport()->width(), 1), rowHeight));
}

// Restores a minimized window before raising and activating it.
void TClientFM::BringToFront()
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

// When the opener reports failure, the address is shown in an error box.
void TClientFM::OpenWebPage(const QString &address)
{
    const QUrl url(address);
    if (!FWebOpener.OpenUrl(url))
        ShowError(QStringLiteral("웹 브라우저에서 %1 주소를 열 수 없습니다.").arg(address));
}

// Check weighs the connection state, the typed text, the mode and the existing keywords. It may
// clear the box even when it returns a message, and a message stops the keyword from being added.
void TClientFM::Button1Click()
{
    const TKeywordEntry::TOutcome outcome = TKeywordEntry::Check(
        FCore->ConnState(), Edit1->text(), ComboBox1->currentText(), *FCore->Keywords());
    if (outcome.ClearBox)
        Edit1->clear();
    if (!outcome.Message.isEmpty()) {
        ShowMessage(outcome.Message);
        return;
    }
    FCore->AddKeyword(outcome.EntryText);
}

void TClientFM::Button2Click()
{
    OpenWebPage(FWebPages.Help());
}

void TClientFM::Button3Click()
{
    OpenWebPage(FWebPages.Update());
}

void TClientFM::Button4Click()
{
    FAboutBox->ShowBox();
}

void TClientFM::Button5Click()
{
    OpenWebPage(FWebPages.Community());
}

void TClientFM::ToolButton2Click()
{
    QInputDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("친구 ID를 입력하세요"));
    dialog.setLabelText(QStringLiteral("ID"));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextValue(QString());
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("Cancel"));
    // The 255-character limit is set on the dialog's own line edit, found as its child; the ID is
    // then stored as CP949 bytes.
    if (auto *field = dialog.findChild<QLineEdit *>())
        field->setMaxLength(255);
    // Cancel passes the empty text, which adds nothing.
    const QString id = dialog.exec() == QDialog::Accepted ? dialog.textValue() : QString();
    FFriends->AddFriend(ToCp949(id));
}

void TClientFM::ToolButton3Click()
{
    const int row = SelectedFriendRow();
    if (row >= 0)
        FFriends->Delete(row);
}

void TClientFM::FListDblClick()
{
    const int row = SelectedFriendRow();
    if (row >= 0)
        OpenWebPage(FWebPages.FileBox(FFriends->At(row)));
}

// Adds column 0 of the active result list's selected row as a friend; with no tab, no selection or
// no model, nothing happens.
void TClientFM::N1Click()
{
    TpTabSheet *tab = ActiveTab();
    const int row = tab ? tab->SelectedRow() : -1;
    if (row >= 0 && tab->Model())
        FFriends->AddFriend(tab->Model()->SubItem(row, 0));
}

void TClientFM::N2Click()
{
    TpTabSheet *tab = ActiveTab();
    if (tab)
        sListDblClick(tab);
}

// Previews only while "이미지 보기" is ticked. The row's caption is used as the image address: an empty
// one hides the viewer, and any other is decoded and passed to ShowImage.
void TClientFM::sListClick(TpTabSheet *tab)
{
    const int row = tab->SelectedRow();
    if (!ImgOk->isChecked() || row < 0 || !tab->Model())
        return;
    const QByteArray address = tab->Model()->Caption(row);
    if (address.isEmpty()) {
        FImgFm->hide();
        return;
    }
    FImgFm->ShowImage(FromCp949(address));
}

void TClientFM::sListDblClick(TpTabSheet *tab)
{
    const int row = tab->SelectedRow();
    if (row >= 0 && tab->Model())
        OpenWebPage(FWebPages.FileBox(tab->Model()->SubItem(row, 0)));
}

// Indexes outside 0 to 2, the three status labels, are ignored.
void TClientFM::SetStatusText(int panel, const QString &text)
{
    if (panel >= 0 && panel < 3)
        StatusPanel[panel]->setText(text);
}

// Modal and titled with ApplicationTitle; returns once OK is pressed.
void TClientFM::ShowMessage(const QString &text)
{
    QMessageBox box(QMessageBox::NoIcon, ApplicationTitle(), text, QMessageBox::Ok, this);
    box.exec();
}

void TClientFM::ShowError(const QString &text)
{
    QMessageBox box(QMessageBox::Critical, ApplicationTitle(), text, QMessageBox::Ok, this);
    box.exec();
}

int TClientFM::SelectedKeywordRow() const
{
    return SelectedRow(kList);
}

// Invalid rows are ignored. A successful call changes the selection and so goes through
// kListSelectionChanged to the core.
void TClientFM::SelectKeywordRow(int row)
{
    const QModelIndex index = FCore->Keywords()->index(row, 0);
    if (!index.isValid())
        return;
    kList->selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// Row selection yields one index per column, so only column 0 is used, giving one call per row.
void TClientFM::kListSelectionChanged(const QItemSelection &selected,
                                      const QItemSelection &deselected)
{
    // Unselected first, so the tab of the newly selected row ends up active.
    for (const QModelIndex &index : deselected.indexes())
        if (index.isValid() && index.column() == 0)
            FCore->kListSelectItem(index.row(), false);
    for (const QModelIndex &index : selected.indexes())
        if (index.isValid() && index.column() == 0)
            FCore->kListSelectItem(index.row(), true);
}

// The new tab shows the entry's list model, and the Page takes ownership of it. ImageIndex 0 shows
// the unlit bulb and any other value the lit one. The shared menu is popped up at the clicked
// point mapped to global coordinates.
void TClientFM::AddResultTab(TSearchEntry *entry)
{
    auto *tab = new TpTabSheet(entry, entry->List.get());
    Page->addTab(tab, entry->ImageIndex == 0 ? FBulbOff : FBulbOn, TabText(entry->TabCaption));
    QTreeView *list = tab->List();
    for (QAction *item : {N1, N2, N3})
        list->addAction(item);
    list->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(list, &QWidget::customContextMenuRequested, this, [this, list](const QPoint &pos) {
        ListMenu->popup(list->viewport()->mapToGlobal(pos));
    });
    connect(tab, &TpTabSheet::ListClick, this, &TClientFM::sListClick);
    connect(tab, &TpTabSheet::ListDblClick, this, &TClientFM::sListDblClick);
}

// removeTab does not delete the page widget, so it is deleted here.
void TClientFM::RemoveResultTab(TSearchEntry *entry)
{
    const int index = TabIndexOf(entry);
    if (index < 0)
        return;
    QWidget *tab = Page->widget(index);
    Page->removeTab(index);
    delete tab;
}

int TClientFM::ResultTabCount() const
{
    return Page->count();
}

// Null for an out-of-range index or a page that is not a TpTabSheet.
TSearchEntry *TClientFM::ResultTabAt(int index) const
{
    TpTabSheet *tab = ResultTab(index);
    return tab ? tab->Item() : nullptr;
}

TpTabSheet *TClientFM::ResultTab(int index) const
{
    return qobject_cast<TpTabSheet *>(Page->widget(index));
}

// Returns −1 when no result tab is open.
int TClientFM::ActiveResultTab() const
{
    return Page->currentIndex();
}

void TClientFM::SetActiveResultTab(int index)
{
    if (index >= 0 && index < Page->count())
        Page->setCurrentIndex(index);
}

// Refreshes the caption and bulb icon from the entry; unknown entries are ignored.
void TClientFM::ResultTabChanged(TSearchEntry *entry)
{
    const int index = TabIndexOf(entry);
    if (index < 0)
        return;
    Page->setTabText(index, TabText(entry->TabCaption));
    Page->setTabIcon(index, entry->ImageIndex == 0 ? FBulbOff : FBulbOn);
}

bool TClientFM::PreviewTicked() const
{
    return ImgOk->isChecked();
}

void TClientFM::UntickPreview()
{
    ImgOk->setChecked(false);
}

// Linear scan comparing each tab's entry by pointer; returns −1 when absent.
int TClientFM::TabIndexOf(const TSearchEntry *entry) const
{
    for (int i = 0; i < Page->count(); ++i)
        if (ResultTabAt(i) == entry)
            return i;
    return -1;
}

int TClientFM::SelectedFriendRow() const
{
    return SelectedRow(FList);
}

// Null when no result tab is open.
TpTabSheet *TClientFM::ActiveTab() const
{
    return ResultTab(Page->currentIndex());
}
