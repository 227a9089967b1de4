/*
 * Builds a fixed-size, non-modal about dialog with absolute geometry: a sunken panel holds the
 * program icon, the product name, a red community-address label and a read-only note, and an OK
 * button sits below the panel. All layout happens in the constructor. ShowBox places and raises
 * the box, and OKButtonClick only hides it, so one instance is reused across showings.
 * CommunityText turns the address bytes into the label text.
 */
#include "about/TAboutBox.h"

#include "client/core/Cp949Text.h"

#include <QFrame>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

// CustomizeWindowHint drops the default decorations, so only the title, system menu and close
// button listed here appear.
TAboutBox::TAboutBox(const QByteArray &communityUrl, const QPixmap &programIcon, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint
                          | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                          | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("AboutBox"));
    setWindowTitle(QStringLiteral("라폰봇이란?"));
    setModal(false);
    // Closing or hiding this box must never end the application, even when it is the last visible
    // window.
    setAttribute(Qt::WA_QuitOnClose, false);
    // Children are placed by fixed geometry with no layout, so the box size must stay at this
    // value to match them.
    setFixedSize(298, 250);

    auto *panel1 = new QFrame(this);
    panel1->setObjectName(QStringLiteral("Panel1"));
    panel1->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel1->setGeometry(8, 8, 281, 209);

    ProgramIcon = new QLabel(panel1);
    ProgramIcon->setObjectName(QStringLiteral("ProgramIcon"));
    ProgramIcon->setGeometry(16, 8, 32, 32);
    ProgramIcon->setPixmap(programIcon);
    ProgramIcon->setScaledContents(true);

    ProductName = new QLabel(QStringLiteral("프로그램명:  라폰봇 Client V1.3 베타"), panel1);
    ProductName->setObjectName(QStringLiteral("ProductName"));
    ProductName->setGeometry(56, 8, 217, 16);

    const QString community = CommunityText(communityUrl);
    Label1 = new QLabel(panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    // The width must be set before the eliding below, which measures against it (217 pixels).
    Label1->setGeometry(56, 24, 217, 16);
    Label1->setStyleSheet(QStringLiteral("color: red;"));
    // Plain text keeps characters such as '<' or '&' in the address from being read as markup.
    Label1->setTextFormat(Qt::PlainText);
    // A long address is shortened on the label and shown whole in its tooltip.
    const QString shown = Label1->fontMetrics().elidedText(community, Qt::ElideRight, Label1->width());
    Label1->setText(shown);
    if (shown != community)
        Label1->setToolTip(community);
    // Screen readers get the whole address even when the visible text is cut short.
    Label1->setAccessibleName(community);

    Memo1 = new QPlainTextEdit(panel1);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setGeometry(8, 48, 265, 153);
    Memo1->setReadOnly(true);
    Memo1->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The text area paints with the Base colour, so Base is set to the Button colour to make the
    // note blend into the panel.
    Memo1->setBackgroundRole(QPalette::Button);
    QPalette memoPalette = Memo1->palette();
    memoPalette.setColor(QPalette::Base, memoPalette.color(QPalette::Button));
    Memo1->setPalette(memoPalette);
    Memo1->setPlainText(QStringLiteral(
        "라폰봇은 라폰 파일박스(rapon.example) 회원 여러분이 다른 회원들이 올린 파일의 "
        "정보를 편리하게 찾아볼 수 있도록 만든 검색 프로그램입니다.\n"
        "\n"
        "이 프로그램은 아무런 제한 없이 자유롭게 사용하실 수 있으나, 어떠한 종류의 보증도 "
        "제공하지 않습니다. 개인이 운영하는 프로그램이므로 별도의 공지 없이 사용이 중단될 수 "
        "있습니다."));

    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(111, 220, 75, 25);
    // Enter presses OK.
    OKButton->setDefault(true);
    connect(OKButton, &QPushButton::clicked, this, &TAboutBox::OKButtonClick);
}

TAboutBox::~TAboutBox() = default;

void TAboutBox::ShowBox()
{
    // Only a hidden box is re-centred, so a shown box keeps the place it has; without a parent the
    // position is left alone.
    if (!isVisible() && parentWidget()) {
        // Example: a frame at (100,100) sized 800x600 has its centre at (500,400), so the 298x250
        // box goes to (351,275).
        const QRect over = parentWidget()->window()->frameGeometry();
        move(over.center() - QPoint(width() / 2, height() / 2));
    }
    show();
    raise();
    activateWindow();
}

void TAboutBox::OKButtonClick()
{
    // Hiding rather than closing keeps the object and its contents for the next ShowBox.
    hide();
}

QString TAboutBox::CommunityText(const QByteArray &communityUrl)
{
    QByteArray address = communityUrl;
    // At most one slash is cut: "a/b//" becomes "a/b/".
    if (address.endsWith('/'))
        address.chop(1);
    return QStringLiteral("커뮤니티: ") + FromCp949(address);
}
