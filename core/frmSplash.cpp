/*
 * Splash dialog that draws its picture in code, overlays the edition label, and closes itself
 * after 20 ticks of a 100 ms timer, about two seconds. It also closes on a mouse release over the
 * picture. The constructor calls Form_Load, so the countdown starts when the dialog is built, not
 * when it is shown. Both ways out go through Unload, which stops the timer before accepting.
 */
#include "frmSplash.h"

#include <QEvent>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QTimer>

namespace {

constexpr int kWidth = 397;    // 5955 x 3750 twips at 15 twips a pixel
constexpr int kHeight = 250;

QPixmap SplashPicture()
{
    QPixmap pm(kWidth, kHeight);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, kHeight);
    sky.setColorAt(0, QColor(0x1c, 0x5d, 0xa8));
    sky.setColorAt(1, QColor(0x9f, 0xd3, 0xf5));
    p.fillRect(pm.rect(), sky);

    // A drop of water.
    QPainterPath drop;
    drop.moveTo(80, 40);
    drop.cubicTo(110, 95, 130, 120, 130, 150);
    // The arc's box at (30,100), 100 pixels square, gives centre (80,150) and radius 50. Going
    // from 0 to -180 degrees, the arc sweeps clockwise under the centre from (130,150) to
    // (30,150), forming the round bottom between the two curves.
    drop.arcTo(30, 100, 100, 100, 0, -180);
    drop.cubicTo(30, 120, 50, 95, 80, 40);
    QLinearGradient water(30, 40, 130, 200);
    water.setColorAt(0, QColor(255, 255, 255, 230));
    water.setColorAt(1, QColor(0x5b, 0xb8, 0xf0, 230));
    p.setPen(QPen(Qt::white, 2));
    p.setBrush(water);
    p.drawPath(drop);

    p.setPen(Qt::white);
    QFont title(QStringLiteral("Noto Sans CJK SC"), 28, QFont::Bold);
    p.setFont(title);
    p.drawText(QRect(150, 60, kWidth - 160, 50), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Dorvex"));
    QFont sub(QStringLiteral("Noto Sans CJK SC"), 12);
    p.setFont(sub);
    p.drawText(QRect(152, 110, kWidth - 160, 24), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("V2.0"));
    p.setPen(QColor(255, 255, 255, 160));
    p.drawLine(150, 134, kWidth - 20, 134);
    return pm;
}

}  // namespace

frmSplash::frmSplash(const QString& editionLabel, QWidget* parent)
    : QDialog(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      mEditionLabel(editionLabel)
{
    setObjectName(QStringLiteral("frmSplash"));
    setFixedSize(kWidth, kHeight);

    Picture1 = new QLabel(this);
    Picture1->setObjectName(QStringLiteral("Picture1"));
    Picture1->setPixmap(SplashPicture());
    Picture1->setGeometry(0, 0, kWidth, kHeight);
    Picture1->installEventFilter(this);

    // Because it is parented to Picture1, the timer is deleted along with the picture.
    Timer1 = new QTimer(Picture1);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
    connect(Timer1, &QTimer::timeout, this, &frmSplash::Timer1_Timer);

    lblVersion = new QLabel(QStringLiteral("（网络版）"), Picture1);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));
    lblVersion->move(240, 136);   // 3600,2040 twips
    lblVersion->setAttribute(Qt::WA_TranslucentBackground);
    lblVersion->setAttribute(Qt::WA_TransparentForMouseEvents);   // a click on the label is a click on the picture
    lblVersion->setStyleSheet(QStringLiteral("color: #FF8000; background: transparent;"));
    QFont font(QStringLiteral("宋体"), 9);
    font.setBold(true);
    lblVersion->setFont(font);

    Form_Load();
}

void frmSplash::Form_Load()
{
    mTickCount = 0;
    lblVersion->setText(mEditionLabel);
    // Resizes the label to fit the handed-in text, which replaces the placeholder set in the
    // constructor.
    lblVersion->adjustSize();
    Timer1->start();
}

void frmSplash::Timer1_Timer()
{
    ++mTickCount;
    // Example: the 20th tick arrives at about 2000 ms. Unload then stops the timer, so the count
    // never passes 20.
    if (mTickCount >= 20) Unload();
}

void frmSplash::Picture1_Click() { Unload(); }

void frmSplash::Unload()
{
    Timer1->stop();
    accept();
}

bool frmSplash::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Picture1 && event->type() == QEvent::MouseButtonRelease) {
        Picture1_Click();
        // Returning true consumes the release, so the picture gets no further handling of it.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
