/*
 * Builds the settings dialog's two tabs and OK/Cancel buttons, and moves its eight settings
 * between the controls and the SysValue store. Form_Load resets the controls, creates a new
 * telephone line object through InitModemList, then fills the controls from stored values and
 * opens the stored line. btnOk_Click writes every control back and closes. Every way of closing
 * goes through done, which clears mLoaded so the next showEvent loads again. Stored numbers are
 * read through LeadingWhole16, so text that is unreadable or out of range leaves the reset default
 * in place.
 */
#include "frmSystemSetup.h"
#include "core/mDatabase.h"
#include "telephony/cTAPILine.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTabWidget>
#include <QVBoxLayout>
#include <optional>

namespace {

// The number a stored text begins with (blanks, a sign, digits, a decimal fraction; nothing numeric
// gives 0), rounded halves to even, as a 16-bit whole number; empty when it does not fit.
std::optional<qint16> LeadingWhole16(const QString& text)
{
    int i = 0;
    const int n = int(text.size());
    while (i < n && (text[i] == QLatin1Char(' ') || text[i] == QLatin1Char('\t'))) ++i;
    bool negative = false;
    if (i < n && (text[i] == QLatin1Char('-') || text[i] == QLatin1Char('+'))) negative = text[i++] == QLatin1Char('-');
    qint64 whole = 0;
    for (; i < n && text[i].isDigit() && text[i].unicode() < 128; ++i) {
        whole = whole * 10 + (text[i].unicode() - '0');
        // Stops before long digit strings can overflow the 64-bit sum; any value past this bound
        // would fail the 16-bit check anyway.
        if (whole > 100000) return std::nullopt;   // far outside 16 bits already
    }
    if (i < n && text[i] == QLatin1Char('.')) {
        ++i;
        // Only the first fraction digit and whether any later digit is non-zero decide the
        // rounding; a bare "." counts as a zero fraction.
        const int first = i < n && text[i].isDigit() && text[i].unicode() < 128 ? text[i].unicode() - '0' : 0;
        bool restNonZero = false;
        for (int j = i + 1; j < n && text[j].isDigit() && text[j].unicode() < 128; ++j)
            restNonZero = restNonZero || text[j] != QLatin1Char('0');
        // Rounds the magnitude before the sign is applied, so halves go to even in both
        // directions: "12.5" gives 12, "13.5" gives 14, "-2.51" gives -3.
        if (first > 5 || (first == 5 && (restNonZero || whole % 2 == 1))) ++whole;
    }
    const qint64 value = negative ? -whole : whole;
    // Example: "40000" passes the digit loop (not above 100000) but is out of 16-bit range, so the
    // caller gets nothing and keeps its default.
    if (value < -32768 || value > 32767) return std::nullopt;
    return qint16(value);
}

// Writes "1" or "0", the same text Form_Load compares against when it checks the boxes.
QString Flag(const QCheckBox* box) { return box->isChecked() ? QStringLiteral("1") : QStringLiteral("0"); }

}  // namespace

frmSystemSetup::frmSystemSetup(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmSystemSetup"));
    setWindowTitle(QStringLiteral("系统参数设置"));

    SSTab1 = new QTabWidget(this);
    SSTab1->setObjectName(QStringLiteral("SSTab1"));

    // Tab "基本设置".
    auto* basic = new QWidget;
    basic->setObjectName(QStringLiteral("tabBasic"));
    Frame1 = new QGroupBox(QStringLiteral("&K、开票时同时执行以下操作："), basic);
    Frame1->setObjectName(QStringLiteral("Frame1"));
    const char* autoCaptions[3] = {"自动全额收款", "自动全数出库", "自动空瓶回收"};
    auto* frame1Layout = new QVBoxLayout(Frame1);
    for (int i = 0; i < 3; ++i) {
        chkAutoDo[i] = new QCheckBox(QString::fromUtf8(autoCaptions[i]), Frame1);
        // Each box gets its own index-suffixed name, e.g. chkAutoDo(0), because the three share a
        // single array.
        chkAutoDo[i]->setObjectName(QStringLiteral("chkAutoDo(%1)").arg(i));
        frame1Layout->addWidget(chkAutoDo[i]);
    }
    chkSearchAddress = new QCheckBox(QStringLiteral("启用地址自动检索功能。"), basic);
    chkSearchAddress->setObjectName(QStringLiteral("chkSearchAddress"));
    chkAutoDataRefresh = new QCheckBox(QStringLiteral("启用自动刷新数据显示模式"), basic);
    chkAutoDataRefresh->setObjectName(QStringLiteral("chkAutoDataRefresh"));
    Image1 = new QLabel(basic);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(48, 48));
    Image1->setAlignment(Qt::AlignTop | Qt::AlignHCenter);
    auto* basicLayout = new QGridLayout(basic);
    basicLayout->addWidget(Frame1, 0, 0);
    basicLayout->addWidget(Image1, 0, 1, 3, 1);
    basicLayout->addWidget(chkSearchAddress, 1, 0);
    basicLayout->addWidget(chkAutoDataRefresh, 2, 0);
    basicLayout->setRowStretch(3, 1);
    SSTab1->addTab(basic, QStringLiteral("基本设置"));

    // Tab "来电感知".
    auto* phone = new QWidget;
    phone->setObjectName(QStringLiteral("tabPhone"));
    Frame2 = new QGroupBox(QStringLiteral("&L、请选择需要启用来电感知的设备："), phone);
    Frame2->setObjectName(QStringLiteral("Frame2"));
    cboModem = new QComboBox(Frame2);
    cboModem->setObjectName(QStringLiteral("cboModem"));
    cboModem->setEditable(false);
    cboModem->setMinimumWidth(260);
    auto* frame2Layout = new QVBoxLayout(Frame2);
    frame2Layout->addWidget(cboModem);
    Label1 = new QLabel(QStringLiteral("所属地区长途编号："), phone);
    Label1->setObjectName(QStringLiteral("Label1"));
    txtAreaCode = new QLineEdit(phone);
    txtAreaCode->setObjectName(QStringLiteral("txtAreaCode"));
    txtAreaCode->setAlignment(Qt::AlignRight);
    Label2 = new QLabel(QStringLiteral("当地电话号码位数："), phone);
    Label2->setObjectName(QStringLiteral("Label2"));
    txtNumberLen = new QLineEdit(phone);
    txtNumberLen->setObjectName(QStringLiteral("txtNumberLen"));
    txtNumberLen->setAlignment(Qt::AlignRight);
    auto* phoneLayout = new QGridLayout(phone);
    phoneLayout->addWidget(Frame2, 0, 0, 1, 2);
    phoneLayout->addWidget(Label1, 1, 0);
    phoneLayout->addWidget(txtAreaCode, 1, 1);
    phoneLayout->addWidget(Label2, 2, 0);
    phoneLayout->addWidget(txtNumberLen, 2, 1);
    phoneLayout->setRowStretch(3, 1);
    SSTab1->addTab(phone, QStringLiteral("来电感知"));

    btnOk = new QPushButton(QStringLiteral("确定"), this);
    btnOk->setObjectName(QStringLiteral("btnOk"));
    btnOk->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    btnCancel->setAutoDefault(false);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btnOk);
    buttons->addWidget(btnCancel);
    buttons->addStretch(1);

    auto* main = new QHBoxLayout(this);
    main->addWidget(SSTab1, 1);
    main->addLayout(buttons);
    // Fixes the dialog at the layout's size hint, so the user cannot resize it.
    main->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnOk, &QPushButton::clicked, this, &frmSystemSetup::btnOk_Click);
    connect(btnCancel, &QPushButton::clicked, this, &frmSystemSetup::btnCancel_Click);
    // Gives the controls their default state before the first loading fills them.
    ResetControls();
}

frmSystemSetup::~frmSystemSetup()
{
    // Closes the call and port before the shared pointer member releases the object after this
    // body.
    if (mTapiline) mTapiline->Teardown();
}

void frmSystemSetup::ResetControls()
{
    SSTab1->setCurrentIndex(0);
    for (QCheckBox* box : chkAutoDo) box->setChecked(false);
    chkSearchAddress->setChecked(false);
    chkAutoDataRefresh->setChecked(false);
    cboModem->clear();
    txtAreaCode->clear();
    // Seven is the default local number length; Form_Load replaces it only with a stored value
    // that parses as non-negative.
    txtNumberLen->setText(QStringLiteral("7"));
}

void frmSystemSetup::InitModemList()
{
    cboModem->clear();
    // The previous line closes before the new object looks for devices (its port would not answer).
    if (mTapiline) mTapiline->Teardown();
    // The line object must live in a QSharedPointer, because its dispatch calls sharedFromThis to
    // stay alive during its own events.
    mTapiline = QSharedPointer<cTAPILine>::create();
    cTAPILine* line = mTapiline.data();
    // Emitted before Create so receivers connect to the new object before it can report anything.
    emit TapilineChanged(line);

    line->setLowAPI(0x10003);
    line->setHiAPI(0x30000);
    // If the first registration fails, a second attempt is made with a narrower upper version
    // bound.
    bool created = line->Create();
    if (!created) {
        line->setLowAPI(0x10003);
        line->setHiAPI(0x10004);
        created = line->Create();
    }
    if (!created) return;
    for (qint32 id = 0; id < line->numLines(); ++id) {
        try {
            line->setCurrentLineID(id);
            if (line->NegotiatedAPIVersion() != 0) cboModem->addItem(line->LineName(), id);
        } catch (const LineUsageError&) {
            // the next line still gets its turn
        }
    }
}

void frmSystemSetup::Form_Load()
{
    ResetControls();
    InitModemList();

    QCheckBox* boxes[5] = {chkAutoDo[0], chkAutoDo[1], chkAutoDo[2], chkSearchAddress, chkAutoDataRefresh};
    const char* names[5] = {"AutoOutAmount", "AutoInMoney", "AutoInContainer", "SearchAddress", "AutoDataRefresh"};
    // Only the exact text "1" checks a box; any other stored text leaves it unchecked.
    for (int i = 0; i < 5; ++i) boxes[i]->setChecked(GetSysValue(QString::fromLatin1(names[i])) == QLatin1String("1"));

    // A stored position that names no entry (the modem list got shorter) selects and opens nothing.
    const std::optional<qint16> modem = LeadingWhole16(GetSysValue(QStringLiteral("ModemIndex")));
    // ModemIndex holds the combo position that btnOk_Click saved, not the device number. A stored
    // -1 (nothing chosen) fails the lower bound and leaves the list unselected.
    if (modem && *modem >= 0 && *modem < cboModem->count()) {
        cboModem->setCurrentIndex(*modem);
        try {
            // The item's data maps the position back to the device number.
            mTapiline->setCurrentLineID(cboModem->currentData().toInt());
            mTapiline->OpenLine(Tapi::LINECALLPRIVILEGE_OWNER, Tapi::LINEMEDIAMODE_DATAMODEM);
        } catch (const LineUsageError&) {
            // no caller identification until the next loading
        }
    } else {
        cboModem->setCurrentIndex(-1);
    }

    // The field shows the parsed number, not the stored text: "12.5" shows 12, and a negative or
    // unreadable value leaves the field empty.
    if (const auto v = LeadingWhole16(GetSysValue(QStringLiteral("AreaCode"))); v && *v >= 0)
        txtAreaCode->setText(QString::number(*v));
    if (const auto v = LeadingWhole16(GetSysValue(QStringLiteral("NumberLen"))); v && *v >= 0)
        txtNumberLen->setText(QString::number(*v));
    // Set only after every step has run, so EnsureLoaded does not load the dialog twice.
    mLoaded = true;
}

void frmSystemSetup::EnsureLoaded()
{
    if (!mLoaded) Form_Load();
}

void frmSystemSetup::showEvent(QShowEvent* e)
{
    // Loads before the base class shows the dialog, so the first painted frame already holds the
    // stored values.
    EnsureLoaded();
    QDialog::showEvent(e);
    // Centres the dialog on its screen's available area only after it is shown, once its fixed
    // size is known.
    if (QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

void frmSystemSetup::btnOk_Click()
{
    SetSysValue(QStringLiteral("AutoOutAmount"), Flag(chkAutoDo[0]));
    SetSysValue(QStringLiteral("AutoInMoney"), Flag(chkAutoDo[1]));
    SetSysValue(QStringLiteral("AutoInContainer"), Flag(chkAutoDo[2]));
    SetSysValue(QStringLiteral("SearchAddress"), Flag(chkSearchAddress));
    SetSysValue(QStringLiteral("AutoDataRefresh"), Flag(chkAutoDataRefresh));
    // Saves the combo position, which is -1 when no entry is selected.
    SetSysValue(QStringLiteral("ModemIndex"), QString::number(cboModem->currentIndex()));
    // Both text fields are stored as typed; the next loading keeps only their leading number.
    SetSysValue(QStringLiteral("AreaCode"), txtAreaCode->text());
    SetSysValue(QStringLiteral("NumberLen"), txtNumberLen->text());
    done(QDialog::Accepted);   // the open line stays as it is until the next loading
}

void frmSystemSetup::btnCancel_Click() { done(QDialog::Rejected); }

void frmSystemSetup::done(int r)
{
    // Qt's accept, reject (Escape) and the close box all end in done, so each of them unloads the
    // dialog.
    mLoaded = false;
    QDialog::done(r);
}
