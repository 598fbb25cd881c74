/*
 * A fixed-size about dialog built in code: a painted banner, labels, a read-only notice and two
 * buttons. The constructor creates the widgets and layouts, then calls Form_Load, which writes the
 * build and edition texts and centres the dialog. The system-information button goes through
 * StartSysInfo. StartSysInfo looks up the program path with GetKeyValue and shows a message when
 * nothing can be started. ShowAbout runs the dialog modally.
 */
#include "frmAbout.h"

#include "Edition.h"
#include "core/BuildVersion.h"
#include "platform/MsgBox.h"
#include "platform/cRegistry.h"
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// The banner across the top.
QPixmap banner()
{
    // The gradient fills the whole 420×64 pixmap, so its uninitialised contents never show.
    QPixmap pm(420, 64);
    QPainter p(&pm);
    // The gradient runs horizontally across the full width: dark blue at the left edge, light blue
    // at the right.
    QLinearGradient g(0, 0, pm.width(), 0);
    g.setColorAt(0, QColor(0, 84, 166));
    g.setColorAt(1, QColor(120, 190, 240));
    p.fillRect(pm.rect(), g);
    p.setPen(Qt::white);
    QFont f(QStringLiteral("宋体"), 16);
    f.setBold(true);
    p.setFont(f);
    // The text is inset 16 pixels from the left edge and centred vertically.
    p.drawText(pm.rect().adjusted(16, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, QStringLiteral("纯净水配送管理系统 V2.0"));
    return pm;
}

const QString kUnavailable = QStringLiteral("此时系统信息不可用");
}  // namespace

frmAbout::frmAbout(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("关于纯净水等配送行业软件"));
    // The flags give a title bar with only a close button, and a frame that cannot be resized.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setPixmap(banner());
    lblTitle = new QLabel(QStringLiteral("沃岚-纯净水配送行业软件方案"), this);
    lblTitle->setObjectName(QStringLiteral("lblTitle"));
    QFont tf(QStringLiteral("宋体"), 12);
    tf.setBold(true);
    lblTitle->setFont(tf);
    lblTitle->setStyleSheet(QStringLiteral("color: black"));
    lblVersion = new QLabel(QStringLiteral("版本：V2.0网络版"), this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblBuild = new QLabel(this);
    lblBuild->setObjectName(QStringLiteral("lblBuild"));
    auto* notice = new QLabel(QStringLiteral("本软件受著作权法保护。未经许可，不得复制或传播本软件的全部或部分。"), this);
    notice->setWordWrap(true);
    auto* agents = new QPlainTextEdit(this);
    agents->setObjectName(QStringLiteral("txtAgents"));
    agents->setReadOnly(true);
    agents->setPlainText(QStringLiteral("各地销售代理：\n请向软件供应商咨询您所在地区的代理商。"));
    agents->setFixedHeight(60);
    agents->setFrameShape(QFrame::Box);

    cmdOK = new QPushButton(QStringLiteral("确定"), this);
    cmdOK->setObjectName(QStringLiteral("cmdOK"));
    cmdOK->setDefault(true);
    cmdSysInfo = new QPushButton(QStringLiteral("系统信息(&S)..."), this);
    cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    cmdSysInfo->setAutoDefault(false);

    auto* text = new QVBoxLayout;
    text->addWidget(lblTitle);
    text->addWidget(lblVersion);
    text->addWidget(lblBuild);
    text->addWidget(notice);
    text->addWidget(agents);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(cmdOK);
    buttons->addWidget(cmdSysInfo);
    buttons->addStretch();
    auto* body = new QHBoxLayout;
    body->addLayout(text, 1);
    body->addLayout(buttons);
    auto* lay = new QVBoxLayout(this);
    lay->addWidget(Image2);
    lay->addLayout(body);
    // SetFixedSize makes the dialog exactly as large as its layout needs.
    lay->setSizeConstraint(QLayout::SetFixedSize);

    connect(cmdOK, &QPushButton::clicked, this, &frmAbout::cmdOK_Click);
    connect(cmdSysInfo, &QPushButton::clicked, this, &frmAbout::cmdSysInfo_Click);
    // Form_Load runs last because it writes to lblBuild and lblVersion and measures the finished
    // layout.
    Form_Load();
}

void frmAbout::Form_Load()
{
    // The three version macros become, for example, 2, 0 and 7 → "Build 2.0.7".
    lblBuild->setText(QStringLiteral("Build %1.%2.%3").arg(DORVEX_VERSION_MAJOR).arg(DORVEX_VERSION_MINOR).arg(DORVEX_VERSION_PATCH));
    // This replaces the version text set in the constructor with the edition actually running.
    lblVersion->setText(IsNetworkEdition ? QStringLiteral("版本： V2.0 （网络版）") : QStringLiteral("版本： V2.0 （标准版）"));
    // The size must be final before centring, because rect() gives the centre that is moved onto
    // the screen's available area. Without a screen, the position is left alone.
    adjustSize();
    if (const QScreen* s = screen()) move(s->availableGeometry().center() - rect().center());
}

// Esc closes the dialog as the cancel button: QDialog's own Esc handling rejects it.
void frmAbout::cmdOK_Click() { accept(); }

void frmAbout::cmdSysInfo_Click() { StartSysInfo(); }

bool GetKeyValue(quint32 keyRoot, const QString& keyName, const QString& subKeyRef, QString& keyVal)
{
    // Clearing the value first is what leaves keyVal empty on every false return.
    keyVal.clear();
    cRegistry reg;
    reg.setClassKey(keyRoot);
    reg.setSectionKey(keyName);
    reg.setValueKey(subKeyRef);
    if (!reg.KeyExists()) return false;
    const QVariant v = reg.Value();   // Default (invalid) when the value cannot be read
    // Only the string value types are accepted. A number or binary value gives false even when it
    // can be read.
    if (!v.isValid() || (reg.ValueType() != cRegistry::REG_SZ && reg.ValueType() != cRegistry::REG_EXPAND_SZ &&
                         reg.ValueType() != cRegistry::REG_MULTI_SZ))
        return false;
    // The text is cut to at most 1,024 characters, then at its first NUL character.
    QString text = v.toString().left(1024);
    const int nul = text.indexOf(QChar(0));
    if (nul >= 0) text.truncate(nul);
    keyVal = text;
    return true;
}

void StartSysInfo()
{
    QString value;
    // The second key is looked up only when the first cannot be read. If the first is found but
    // its program is empty or fails to start, the message is shown without trying the second.
    if (GetKeyValue(cRegistry::HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools\\MSINFO"),
                    QStringLiteral("PATH"), value)) {
        if (!value.isEmpty() && QProcess::startDetached(value, {})) return;
    } else if (GetKeyValue(cRegistry::HKEY_LOCAL_MACHINE, QStringLiteral("SOFTWARE\\Microsoft\\Shared Tools Location"),
                           QStringLiteral("MSINFO"), value)) {
        // The second key names a folder: MSINFO32.EXE is joined to it and must exist as a file.
        const QString program = QDir(value).filePath(QStringLiteral("MSINFO32.EXE"));
        if (QFileInfo(program).isFile() && QProcess::startDetached(program, {})) return;
    }
    MsgBox::Show(kUnavailable, MsgBox::OKOnly, MsgBox::NoIcon, QCoreApplication::applicationName());
}

void ShowAbout()
{
    // The dialog lives on the stack for as long as Modal::Exec runs.
    frmAbout dlg;
    Modal::Exec(&dlg);
}
