#pragma once
// The splash window: shown modally at start-up for about two seconds, or until its picture is clicked.
#include <QDialog>

class QLabel;
class QTimer;

class frmSplash : public QDialog {
    Q_OBJECT
public:
    // editionLabel: the edition's EditionLabel(), shown in lblVersion. (Handed in by start-up so that this
    // window does not tie the core library to one edition's objects at link time.)
    explicit frmSplash(const QString& editionLabel, QWidget* parent = nullptr);

    QLabel* Picture1 = nullptr;
    QTimer* Timer1 = nullptr;
    QLabel* lblVersion = nullptr;

public slots:
    void Timer1_Timer();
    void Picture1_Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void Form_Load();
    void Unload();
    short mTickCount = 0;
    QString mEditionLabel;
};
