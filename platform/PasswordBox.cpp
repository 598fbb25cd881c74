#include "PasswordBox.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QProxyStyle>

namespace {

// The application's style, except for the mask character of password boxes.
class StarMaskStyle : public QProxyStyle {
public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter) return int(u'*');
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

}  // namespace

void MakePasswordBox(QLineEdit* box)
{
    static StarMaskStyle* style = [] {
        auto* s = new StarMaskStyle;
        s->setParent(QCoreApplication::instance());   // goes with the application
        return s;
    }();
    box->setEchoMode(QLineEdit::Password);
    box->setStyle(style);
}
